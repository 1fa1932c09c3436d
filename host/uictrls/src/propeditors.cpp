// The in-place editors of the property list: an edit box (numbers, texts), a colour choice, one box
// per coordinate and a drop list of a choice.
#include "propeditors.h"

#include <uictrls/namedobject.h>
#include <uictrls/narray.h>
#include <uictrls/nobjlist.h>

#include <gxole.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// Every editor window gets this same control id, so the id cannot tell the parts of one editor
// apart. Their position in m_windows does that.
constexpr UINT kEditorId = 0x7F00;

std::string WindowText(HWND window) {
    // Starts empty, so a window that gives no text reads as an empty string. The buffer holds 511
    // characters and the terminator; longer text is cut there.
    char text[512] = "";
    GetWindowTextA(window, text, sizeof text);
    return text;
}

// The whole text as a number (blanks around it allowed).
bool ParseNumber(const std::string& text, double* number) {
    const char* begin = text.c_str();
    char* end = nullptr;
    // strtod sets errno on a range error but does not reset it on success, so a value left by an
    // earlier call would otherwise reject a good number.
    errno = 0;
    const double d = std::strtod(begin, &end);
    // Rejects text with no number at its start, numbers out of range such as 1e400, and the words
    // inf and nan, which strtod itself accepts.
    if (end == begin || errno == ERANGE || !std::isfinite(d)) return false;
    while (*end == ' ' || *end == '\t')
        ++end;
    // Anything but blanks after the number makes the whole text invalid: "12 " gives 12, "12mm"
    // fails. On failure the caller's number stays as it was.
    if (*end) return false;
    *number = d;
    return true;
}

// One edit box for both numbers and texts. The kind decides how the text is read back: texts are
// returned as typed, numbers must parse and then take the type of the original value.
class CTextEditor : public CPropEditor {
public:
    CTextEditor(int kind, CWnd* list, const RECT& cell, const VARIANT& value) : CPropEditor(value), m_kind(kind) {
        AddWindow("EDIT", WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL, list, cell,
                  CPropCollList::FormatValue(kind, value));
    }
    BOOL GetValue(VARIANT* out) const override {
        const std::string text = WindowText(m_windows[0]);
        // VariantChangeType clears its destination before writing, so a variant the caller left
        // uninitialised has to be made empty first.
        VariantInit(out);
        // A text is always returned as a string, whatever type the original had, and an empty box
        // is a valid empty text. For a number an empty box is a failure.
        if (m_kind == NOBJ_EDIT_TEXT) {
            out->vt = VT_BSTR;
            out->bstrVal = gx::BstrFromAnsi(text);
            return TRUE;
        }
        double d = 0;
        if (!ParseNumber(text, &d)) return FALSE;
        VARIANT number;
        number.vt = VT_R8;
        number.dblVal = d;
        // The value keeps the property's type (an integer property takes the rounded number).
        const VARTYPE vt = m_original.vt == VT_EMPTY ? VARTYPE(VT_R8) : m_original.vt;
        // With a VT_I4 original, "3.7" comes back as 4, and "1e10" fails because it does not fit,
        // so the caller gets FALSE rather than a wrapped number.
        return SUCCEEDED(VariantChangeType(out, &number, 0, vt)) ? TRUE : FALSE;
    }

private:
    int m_kind;
};

// The colour choice: a drop list of the basic colours, the current colour first when it is none of them.
struct NamedColor {
    const char* name;
    COLORREF color;
};
constexpr NamedColor kBasicColors[] = {
    {"Black", RGB(0, 0, 0)},       {"White", RGB(255, 255, 255)}, {"Red", RGB(255, 0, 0)},
    {"Green", RGB(0, 255, 0)},     {"Blue", RGB(0, 0, 255)},      {"Yellow", RGB(255, 255, 0)},
    {"Cyan", RGB(0, 255, 255)},    {"Magenta", RGB(255, 0, 255)}, {"Maroon", RGB(128, 0, 0)},
    {"Dark Green", RGB(0, 128, 0)}, {"Navy", RGB(0, 0, 128)},     {"Olive", RGB(128, 128, 0)},
    {"Teal", RGB(0, 128, 128)},    {"Purple", RGB(128, 0, 128)},  {"Grey", RGB(128, 128, 128)},
    {"Silver", RGB(192, 192, 192)},
};

// The drop list keeps each COLORREF as item data beside its name, so GetValue reads the colour
// from the chosen item and never has to parse a name.
class CColorEditor : public CPropEditor {
public:
    CColorEditor(CWnd* list, const RECT& cell, const VARIANT& value) : CPropEditor(value) {
        RECT drop = cell;
        // The height of a drop-down combo box includes its opened list, so the window is made
        // taller than the cell to leave room for the entries.
        drop.bottom = drop.top + 200;
        HWND box = AddWindow("COMBOBOX", WS_CHILD | WS_VISIBLE | WS_VSCROLL | CBS_DROPDOWNLIST, list, drop, "");
        VARIANT i4;
        VariantInit(&i4);
        // A value that does not convert to a number leaves known false, so no entry is selected
        // and GetValue returns FALSE until the user picks one. An empty value converts to 0 and
        // therefore selects Black.
        const bool known = SUCCEEDED(VariantChangeType(&i4, &value, 0, VT_I4));
        const COLORREF current = known ? COLORREF(i4.lVal) : 0;
        int selected = -1;
        bool basic = false;
        for (const NamedColor& c : kBasicColors)
            basic = basic || c.color == current;
        // A colour outside the table needs an entry of its own, otherwise the list could neither
        // show it nor give it back. It is added before the others, so its index is 0.
        if (known && !basic) {
            AddColor(box, CPropCollList::FormatValue(NOBJ_EDIT_COLOR, value), current);
            selected = 0;
        }
        for (const NamedColor& c : kBasicColors) {
            // The index comes from the box because it shifts by one when a custom colour stands
            // first. Red as the current colour is at 2, since no custom entry is added then.
            const int at = AddColor(box, c.name, c.color);
            if (known && c.color == current) selected = at;
        }
        SendMessageA(box, CB_SETCURSEL, WPARAM(selected), 0);
    }
    BOOL GetValue(VARIANT* out) const override {
        const LRESULT at = SendMessageA(m_windows[0], CB_GETCURSEL, 0, 0);
        // CB_GETCURSEL returns CB_ERR, which is -1, when nothing is selected.
        if (at < 0) return FALSE;
        VARIANT color;
        color.vt = VT_I4;
        color.lVal = LONG(SendMessageA(m_windows[0], CB_GETITEMDATA, WPARAM(at), 0));
        VariantInit(out);
        // The colour goes back in the type it came in: a VT_BSTR original receives the decimal
        // text of the COLORREF, so Red becomes "255". An empty original takes VT_I4.
        const VARTYPE vt = m_original.vt == VT_EMPTY ? VARTYPE(VT_I4) : m_original.vt;
        return SUCCEEDED(VariantChangeType(out, &color, 0, vt)) ? TRUE : FALSE;
    }

private:
    static int AddColor(HWND box, LPCSTR name, COLORREF color) {
        // The box has no CBS_SORT style, so entries stay in the order they are added.
        const LRESULT at = SendMessageA(box, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
        SendMessageA(box, CB_SETITEMDATA, WPARAM(at), LPARAM(color));
        return int(at);
    }
};

// The coordinates of a vector value, one edit box each: an array of three number texts, or a
// named-value array of one to four (the views' coordinates and extents), whose names stay.
class CVectorEditor : public CPropEditor {
public:
    CVectorEditor(CWnd* list, const RECT& cell, const VARIANT& value, int count) : CPropEditor(value), m_count(count) {
        // count is at least 1, because Create makes no vector editor when VectorCount gives 0.
        // Integer division may leave a few pixels over.
        const LONG width = (cell.right - cell.left) / count;
        // Two dimensions mark a named-value array, one dimension a plain array of texts. GetValue
        // makes the same test to build its answer in the same form.
        const bool named = SafeArrayGetDim(value.parray) == 2;
        for (LONG i = 0; i < count; ++i) {
            std::string shown;
            if (named) {
                CString text;
                NArrayGetElement(value.parray, int(i), nullptr, &text);
                shown = static_cast<LPCSTR>(text);
            } else {
                BSTR text = nullptr;
                // SafeArrayGetElement hands out a copy of the string, which is freed below. If the
                // call fails, text is still null, which SysFreeString accepts, and the box starts
                // empty.
                if (SUCCEEDED(SafeArrayGetElement(value.parray, &i, &text))) shown = gx::BstrToAnsi(text);
                SysFreeString(text);
            }
            // The last box runs to the cell's right edge and takes up the remainder. A cell from
            // 10 to 110 with three parts gives 10-43, 43-76 and 76-110.
            const RECT part{cell.left + i * width, cell.top, i == count - 1 ? cell.right : cell.left + (i + 1) * width,
                            cell.bottom};
            // Boxes are added from left to right, which puts coordinate i into m_windows[i];
            // GetValue relies on that order.
            AddWindow("EDIT", WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL, list, part, shown.c_str());
        }
    }
    BOOL GetValue(VARIANT* out) const override {
        // All texts are read and checked before out is touched, so one bad coordinate rejects the
        // whole vector. The number itself is dropped and the text kept as typed: "1.50" stays
        // "1.50".
        std::string texts[kMaxParts];
        for (int i = 0; i < m_count; ++i) {
            texts[i] = WindowText(m_windows[i]);
            double ignored = 0;
            if (!ParseNumber(texts[i], &ignored)) return FALSE;
        }
        VariantInit(out);
        if (SafeArrayGetDim(m_original.parray) == 2) {
            // VariantCopy duplicates the array, so the new texts go into the copy, the names come
            // along, and m_original stays unchanged for another call.
            if (FAILED(VariantCopy(out, &m_original))) return FALSE;
            for (int i = 0; i < m_count; ++i)
                if (!NArrayPutElement(out->parray, i, nullptr, texts[i].c_str())) {
                    // Drops the half-changed copy, so the caller receives an empty variant along
                    // with FALSE.
                    VariantClear(out);
                    return FALSE;
                }
            return TRUE;
        }
        out->vt = VT_ARRAY | VT_BSTR;
        out->parray = SafeArrayCreateVector(VT_BSTR, 0, ULONG(m_count));
        for (LONG i = 0; i < m_count; ++i) {
            BSTR text = gx::BstrFromAnsi(texts[i]);
            // SafeArrayPutElement stores its own copy of the string, so the local one must be
            // freed in each round.
            SafeArrayPutElement(out->parray, &i, text);
            SysFreeString(text);
        }
        return TRUE;
    }

private:
    int m_count;
};

// A choice: the element names of a radio array in a drop list; the answer is the array with the
// chosen element selected.
class CChoiceEditor : public CPropEditor {
public:
    CChoiceEditor(CWnd* list, const RECT& cell, const VARIANT& value) : CPropEditor(value) {
        RECT drop = cell;
        drop.bottom = drop.top + 200;
        HWND box = AddWindow("COMBOBOX", WS_CHILD | WS_VISIBLE | WS_VSCROLL | CBS_DROPDOWNLIST, list, drop, "");
        // Names are added in array order to an unsorted box, so a list index is also an element
        // index. GetValue passes it on unchanged; sorting the box would select the wrong element.
        const int count = NArrayGetCount(value.parray);
        for (int i = 0; i < count; ++i) {
            CString name, state;
            NArrayGetElement(value.parray, i, &name, &state);
            SendMessageA(box, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(static_cast<LPCSTR>(name)));
        }
        SendMessageA(box, CB_SETCURSEL, WPARAM(NRadioArrayGetSelection(value.parray)), 0);
    }
    BOOL GetValue(VARIANT* out) const override {
        const LRESULT at = SendMessageA(m_windows[0], CB_GETCURSEL, 0, 0);
        if (at < 0) return FALSE;
        VariantInit(out);
        // The selection is changed in a copy of the array, so m_original keeps the choice that was
        // set when editing began.
        if (FAILED(VariantCopy(out, &m_original))) return FALSE;
        if (!NRadioArraySetSelection(out->parray, int(at))) {
            VariantClear(out);
            return FALSE;
        }
        return TRUE;
    }
};

// The number of coordinates a vector value holds: 3 for an array of three texts, one to four for a
// named-value array; 0 for another value.
int VectorCount(const VARIANT& value) {
    // The type is checked first because parray has a meaning only when the variant holds an array.
    if (value.vt != (VT_ARRAY | VT_BSTR) || !value.parray) return 0;
    if (SafeArrayGetDim(value.parray) == 2) {
        const int count = NArrayGetCount(value.parray);
        // More than kMaxParts elements are refused, since m_windows has no slot for a fifth box.
        return count >= 1 && count <= CPropEditor::kMaxParts ? count : 0;
    }
    LONG lower = 0, upper = -1;
    // The bounds must be exactly 0 to 2, because the editor reads the elements with indexes from
    // 0. An array from 1 to 3 also has three texts but gives 0.
    return SafeArrayGetDim(value.parray) == 1 && SUCCEEDED(SafeArrayGetLBound(value.parray, 1, &lower)) &&
                   SUCCEEDED(SafeArrayGetUBound(value.parray, 1, &upper)) && lower == 0 && upper == 2
               ? 3
               : 0;
}

} // namespace

CPropEditor::CPropEditor(const VARIANT& value) {
    // VariantCopy clears its destination first, so m_original must be a valid empty variant before
    // the copy.
    VariantInit(&m_original);
    VariantCopy(&m_original, &value);
}

CPropEditor::~CPropEditor() {
    for (HWND& window : m_windows)
        if (window) {
            // The editor owns its windows, so destroying the object removes them from the list.
            // Windows allows this only on the thread that created them.
            DestroyWindow(window);
            window = nullptr;
        }
    VariantClear(&m_original);
}

CWnd* CPropEditor::GetWindow(int nPart) const {
    // FromHandle may return a temporary MFC object, so callers should use the pointer at once and
    // not store it.
    return nPart >= 0 && nPart < kMaxParts && m_windows[nPart] ? CWnd::FromHandle(m_windows[nPart]) : nullptr;
}

HWND CPropEditor::AddWindow(LPCSTR lpszClass, DWORD dwStyle, CWnd* pList, const RECT& rect, LPCSTR lpszText) {
    // Takes the first free slot, so the order of calls sets the part numbers. The result is null
    // when creation fails or all slots are taken.
    for (HWND& slot : m_windows) {
        if (slot) continue;
        slot = CreateWindowExA(0, lpszClass, lpszText, dwStyle, rect.left, rect.top, rect.right - rect.left,
                               rect.bottom - rect.top, pList->m_hWnd, reinterpret_cast<HMENU>(UINT_PTR(kEditorId)),
                               nullptr, nullptr);
        // Each new window takes the focus, so an editor with several boxes ends with the focus in
        // its last one.
        if (slot) SetFocus(slot);
        return slot;
    }
    return nullptr;
}

std::unique_ptr<CPropEditor> CPropEditor::Create(int nEditKind, CWnd* pList, const RECT& cell, const VARIANT& value) {
    switch (nEditKind) {
    case NOBJ_EDIT_NUMBER:
    case NOBJ_EDIT_TEXT:
        return std::make_unique<CTextEditor>(nEditKind, pList, cell, value);
    case NOBJ_EDIT_COLOR:
        return std::make_unique<CColorEditor>(pList, cell, value);
    case NOBJ_EDIT_VECTOR: {
        const int count = VectorCount(value);
        // Stops here for a value that is no vector, before the constructor would divide the cell
        // width by zero.
        if (!count) return nullptr;
        return std::make_unique<CVectorEditor>(pList, cell, value, count);
    }
    case NOBJ_EDIT_CHOICE:
        // A count of 0 is let through and gives an empty drop list, whose GetValue returns FALSE
        // because nothing can be selected.
        if (value.vt != (VT_ARRAY | VT_BSTR) || NArrayGetCount(value.parray) < 0) return nullptr;
        return std::make_unique<CChoiceEditor>(pList, cell, value);
    default:
        return nullptr;
    }
}
