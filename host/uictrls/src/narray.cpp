// Named-value arrays and radio arrays.
#include <uictrls/narray.h>

#include <gxole.h>

#include <cstdint>
#include <string>

namespace {

// The bounds of a named-value array: rows from `row0`, columns from `column0`; false for another shape.
bool Shape(SAFEARRAY* array, LONG& row0, LONG& rows, LONG& column0) {
    VARTYPE vt = VT_EMPTY;
    // The null, dimension and type tests come first, because the bound calls below and the BSTR
    // reads and writes elsewhere rely on them.
    if (!array || SafeArrayGetDim(array) != 2 || FAILED(SafeArrayGetVartype(array, &vt)) || vt != VT_BSTR)
        return false;
    LONG rowEnd = 0, columnEnd = 0;
    if (FAILED(SafeArrayGetLBound(array, 1, &row0)) || FAILED(SafeArrayGetUBound(array, 1, &rowEnd)) ||
        FAILED(SafeArrayGetLBound(array, 2, &column0)) || FAILED(SafeArrayGetUBound(array, 2, &columnEnd)))
        return false;
    // Exactly two columns pass, such as bounds 0 to 1 or 1 to 2. The subtraction is done in 64
    // bits so that extreme bounds cannot overflow a LONG.
    if (int64_t(columnEnd) - column0 != 1) return false;
    rows = LONG(int64_t(rowEnd) - row0 + 1);
    // Bounds 0 to 4 give 5 rows, and 0 to -1 give 0, which is a valid empty array.
    return rows >= 0;
}

// Writes one cell, cutting the text to NARRAY_MAX_TEXT bytes. The text must not be null, as a
// std::string is built from it.
bool PutCell(SAFEARRAY* array, LONG row, LONG column, LPCSTR text) {
    LONG at[2] = {row, column};
    BSTR cell = gx::BstrFromAnsi(std::string(text).substr(0, NARRAY_MAX_TEXT));
    const HRESULT hr = SafeArrayPutElement(array, at, cell);
    // SafeArrayPutElement stores its own copy, so this string is freed whether or not the call
    // succeeded.
    SysFreeString(cell);
    return SUCCEEDED(hr);
}

// A cell that cannot be read comes back as an empty string. SafeArrayGetElement hands out a copy,
// which is freed here.
CString GetCell(SAFEARRAY* array, LONG row, LONG column) {
    LONG at[2] = {row, column};
    BSTR cell = nullptr;
    if (FAILED(SafeArrayGetElement(array, at, &cell))) return CString();
    const std::string text = gx::BstrToAnsi(cell);
    SysFreeString(cell);
    return CString(text.c_str());
}

} // namespace

SAFEARRAY* CreateNArray(int count) {
    if (count < 0) return nullptr;
    SAFEARRAYBOUND bounds[2] = {{static_cast<ULONG>(count), 0}, {2, 0}};
    return SafeArrayCreate(VT_BSTR, 2, bounds);
}

// Gives -1 for an array of the wrong shape, which callers can tell from 0 for an empty one.
int NArrayGetCount(SAFEARRAY* array) {
    LONG row0 = 0, rows = 0, column0 = 0;
    return Shape(array, row0, rows, column0) ? static_cast<int>(rows) : -1;
}

// The index counts from 0 whatever the array's lower bound is. A null name or value leaves that
// cell unchanged.
BOOL NArrayPutElement(SAFEARRAY* array, int index, LPCSTR name, LPCSTR value) {
    LONG row0 = 0, rows = 0, column0 = 0;
    if (!Shape(array, row0, rows, column0) || index < 0 || index >= rows) return FALSE;
    const LONG row = row0 + index;
    if (name && !PutCell(array, row, column0, name)) return FALSE;
    if (value && !PutCell(array, row, column0 + 1, value)) return FALSE;
    return TRUE;
}

// Both outputs are emptied first, so a failed call never leaves old text in them. Either pointer
// may be null.
BOOL NArrayGetElement(SAFEARRAY* array, int index, CString* name, CString* value) {
    if (name) name->Empty();
    if (value) value->Empty();
    LONG row0 = 0, rows = 0, column0 = 0;
    if (!Shape(array, row0, rows, column0) || index < 0 || index >= rows) return FALSE;
    if (name) *name = GetCell(array, row0 + index, column0);
    if (value) *value = GetCell(array, row0 + index, column0 + 1);
    return TRUE;
}

// Rows are matched by position, so the lower bounds may differ but the counts may not. A failure
// part way leaves the earlier rows copied.
BOOL NArrayCopyData(SAFEARRAY* source, SAFEARRAY* target) {
    const int count = NArrayGetCount(source);
    if (count < 0 || count != NArrayGetCount(target)) return FALSE;
    if (source == target) return TRUE;
    for (int i = 0; i < count; ++i) {
        CString name, value;
        NArrayGetElement(source, i, &name, &value);
        if (!NArrayPutElement(target, i, name, value)) return FALSE;
    }
    return TRUE;
}

// Every row is rewritten, so at most one holds "1". An index outside the array, such as -1, clears
// the selection.
BOOL NRadioArraySetSelection(SAFEARRAY* array, int index) {
    const int count = NArrayGetCount(array);
    if (count < 0) return FALSE;
    for (int i = 0; i < count; ++i)
        if (!NArrayPutElement(array, i, nullptr, i == index ? "1" : "0")) return FALSE;
    return TRUE;
}

int NRadioArrayGetSelection(SAFEARRAY* array) {
    const int count = NArrayGetCount(array);
    // A wrongly shaped array has count -1, so the loop is skipped and the result is -1, the same
    // as for no selection.
    for (int i = 0; i < count; ++i) {
        CString value;
        NArrayGetElement(array, i, nullptr, &value);
        if (value == "1") return i;
    }
    return -1;
}
