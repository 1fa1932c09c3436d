// The colouring pass's steps over the edit control.
#include "psmcolouring.h"

#include "exprlib.h"

#include <cstring>

PsmQuietEdit::PsmQuietEdit(HWND edit, bool keepModified)
    : m_edit(edit),
      m_mask(static_cast<DWORD>(SendMessageA(edit, EM_GETEVENTMASK, 0, 0))),
      m_keepModified(keepModified),
      m_modified(static_cast<BOOL>(SendMessageA(edit, EM_GETMODIFY, 0, 0))) {
    // Only the change bit is cleared; key and mouse events still arrive.
    SendMessageA(m_edit, EM_SETEVENTMASK, 0, m_mask & ~ENM_CHANGE);
}

// The mask is restored last, so the control stays quiet until its modified flag is back.
PsmQuietEdit::~PsmQuietEdit() {
    if (m_keepModified)
        SendMessageA(m_edit, EM_SETMODIFY, m_modified, 0);
    SendMessageA(m_edit, EM_SETEVENTMASK, 0, m_mask);
}

void PsmColourSnapshot::Free() {
    delete[] text;
    delete[] classes;
    text = nullptr;
    classes = nullptr;
    length = 0;
}

// The old arrays are freed first, so the new ones must be separate, allocated with new[], and
// belong to the snapshot from here on.
void PsmColourSnapshot::Replace(char* newText, WORD* newClasses, LONG newLength) {
    Free();
    text = newText;
    classes = newClasses;
    length = newLength;
}

char* PsmReadEditText(HWND edit, LONG* length) {
    const LONG size = static_cast<LONG>(SendMessageA(edit, WM_GETTEXTLENGTH, 0, 0));
    char* text = new char[size + 1];
    const LONG got = static_cast<LONG>(SendMessageA(edit, WM_GETTEXT, size + 1, reinterpret_cast<LPARAM>(text)));
    text[got < 0 ? 0 : got] = '\0';
    LONG out = 0;
    // Compacts in place, since out cannot overtake in: "ab\r\ncd" becomes "ab\ncd", length 5. A
    // line break then counts as one character, as in the rich edit's own positions.
    for (LONG in = 0; in < got; ++in)
        if (text[in] != '\r')
            text[out++] = text[in];
    text[out] = '\0';
    *length = out;
    return text;
}

WORD* PsmReadClasses(const char* text, LONG length) {
    // Zero-filled, so a character the reader gives no class keeps 0.
    WORD* classes = new WORD[length + 1]();
    KVExprSpace* space = new KVExprSpace("PPM_SYNTAX_COLORING");
    KVExprReadEx* reader = new KVExprReadEx(space, text, classes);
    reader->ReadComFile(nullptr);
    space->CollectGarbage();
    // The reader was built on the space, so it goes first.
    delete reader;
    delete space;
    return classes;
}

int PsmApplyFormats(HWND edit, const PsmColourSnapshot& previous, const char* text, LONG length, const WORD* classes) {
    // Setting a format counts as a change of the text, so the guard spans all runs until the
    // return.
    PsmQuietEdit quiet(edit);
    int formats = 0;
    PsmForEachFormatRun(std::string_view(previous.text ? previous.text : "", previous.text ? previous.length : 0),
                        previous.classes, std::string_view(text, length), classes, [&](const PsmFormatRun& run) {
                            CHARRANGE range{run.start, run.end};
                            // The selection is moved for each run and not put back here; a caller
                            // that needs the old one must save it.
                            SendMessageA(edit, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&range));
                            CHARFORMATA format{};
                            format.cbSize = sizeof format;
                            format.dwMask = CFM_COLOR | CFM_BOLD | CFM_ITALIC;
                            format.dwEffects = run.effects;
                            format.crTextColor = run.colour;
                            SendMessageA(edit, EM_SETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&format));
                            ++formats;
                        });
    return formats;
}
