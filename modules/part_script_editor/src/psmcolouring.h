// The colouring pass the palette runs over the script's edit control: the text read without CRs, its
// class words from the host's reader, and the formats applied to the positions whose look changed.
#pragma once

#include "psmsyntax.h"

#include <windows.h>

#include <richedit.h>

// For its scope the edit control sends no change notification (ENM_CHANGE off) and, when asked, keeps
// its modified flag.
class PsmQuietEdit {
public:
    explicit PsmQuietEdit(HWND edit, bool keepModified = true);
    ~PsmQuietEdit();
    PsmQuietEdit(const PsmQuietEdit&) = delete;
    PsmQuietEdit& operator=(const PsmQuietEdit&) = delete;

private:
    HWND m_edit;
    DWORD m_mask;
    bool m_keepModified;
    BOOL m_modified;
};

// The colour snapshot: the text as last coloured (CRs removed, NUL-terminated heap copy) and one class
// word per character plus a terminating 0.
struct PsmColourSnapshot {
    char* text = nullptr;
    WORD* classes = nullptr;
    LONG length = 0;

    PsmColourSnapshot() = default;
    ~PsmColourSnapshot() { Free(); }
    PsmColourSnapshot(const PsmColourSnapshot&) = delete;
    PsmColourSnapshot& operator=(const PsmColourSnapshot&) = delete;

    bool HasText() const { return text && length > 0; }
    void Free();
    // Takes over a new text and class array, freeing the old ones.
    void Replace(char* newText, WORD* newClasses, LONG newLength);
};

// The edit control's text with every CR removed, as a new NUL-terminated heap copy (delete[]).
char* PsmReadEditText(HWND edit, LONG* length);
// The class words of a text from an expression space "PPM_SYNTAX_COLORING" and its reader: a new
// array (delete[]) of length + 1 words.
WORD* PsmReadClasses(const char* text, LONG length);
// Applies the format runs of the changed positions to the edit control (selection, then
// EM_SETCHARFORMAT with colour, bold and italic), quietly and keeping the modified flag. Answers how
// many formats were set.
int PsmApplyFormats(HWND edit, const PsmColourSnapshot& previous, const char* text, LONG length, const WORD* classes);
