// The Macros collection and Macro: names and project-file paths of a drawing's macro projects.
#include "macroobj.h"

#include <coredb/properties.h>

#include <cstring>

namespace {

// A host copy of ANSI text: length + 1 bytes, NUL-terminated; null when no memory is left.
char* HostCopy(const std::string& text) {
    // The block comes from the host's allocator because a table entry may keep it, so it is
    // released with DBAPIDisposeEx and not with delete or free. A text of 5 characters takes 6
    // bytes, with the NUL at index 5; an empty text takes 1.
    auto* copy = static_cast<char*>(DBAPINewEx(text.size() + 1));
    if (!copy) return nullptr;
    std::memcpy(copy, text.data(), text.size());
    copy[text.size()] = '\0';
    return copy;
}

} // namespace

HRESULT CreateMacrosObject(IDrawing* owner, Macros** out) {
    // The lambda picks the macro table for OwnerTable, which calls it with the drawing; the other
    // collections pass a host function in its place.
    return CreateTableCollection<CMacrosObject>(
        CLSID_XDrawing, gxauto::OwnerTable(owner, [](DrawingStruct* d) { return DrawingGetTableEx(d, DRAWING_TABLE_MACROS); }),
        out);
}

// The host table decides whether the name may be used.
STDMETHODIMP CMacrosObject::Add(BSTR Name, BSTR Path, Macro** pVal) {
    if (!pVal) return Err_Report_InvalidPointer(CLSID_XDrawing, __LINE__, __FILE__);
    const gxauto::AnsiText name(Name);
    const gxauto::AnsiText path(Path);
    *pVal = nullptr;
    if (!m_table) return Err_Report_ObjectDeleted(CLSID_XDrawing, __LINE__, __FILE__);
    if (const HRESULT refused = name.Held(CLSID_XDrawing); FAILED(refused)) return refused;
    // Made after the checks, so the early returns above have nothing to free.
    char* copy = HostCopy(path.str());
    if (!copy) return Err_Report_OutOfMemory(CLSID_XDrawing, __LINE__, __FILE__);
    const TableEntry id = TableEntryNew(m_table, name.c_str(), copy, 0);
    if (!id) {
        // Without an entry the copy still belongs to this function. After a success the entry's
        // data holds it, and it must not be freed here.
        DBAPIDisposeEx(copy);
        return gxauto::Said(Err_Report_DbapiFail(CLSID_XDrawing, __LINE__, __FILE__),
                            name.str().empty()
                                ? std::string("A macro needs a name.")
                                : "The drawing has a macro named \"" + name.str() + "\" already.");
    }
    return _ObjectFromID(LONG(id), pVal);
}

STDMETHODIMP CMacroObject::get_Drawing(IDrawing** pVal) {
    if (!pVal) return Err_Report_InvalidPointer(CLSID_XDrawing, __LINE__, __FILE__);
    *pVal = nullptr;
    // Starts as null so that a failed lookup passes a null parent on together with its error code.
    IDispatch* parent = nullptr;
    const HRESULT hr = CollectionParent(&parent);
    return gxauto::ParentDrawing(parent, hr, pVal);
}

STDMETHODIMP CMacroObject::get_Path(BSTR* pVal) {
    if (!pVal) return Err_Report_InvalidPointer(CLSID_XDrawing, __LINE__, __FILE__);
    *pVal = nullptr;
    // The data is read only for a bound entry; an unbound object and an entry without data get the
    // same error.
    const char* data = m_id ? static_cast<const char*>(Data()) : nullptr;
    if (!data) return Err_Report_Unexpected(CLSID_XDrawing, __LINE__, __FILE__);
    *pVal = gxauto::AnsiToBstr(data, -1);
    // Gives the caller an empty string in place of a null BSTR when the conversion returned none.
    if (!*pVal) *pVal = SysAllocString(u"");
    return S_OK;
}

// An unbound object changes nothing.
STDMETHODIMP CMacroObject::put_Path(BSTR value) {
    if (!value) return Err_Report_InvalidPointer(CLSID_XDrawing, __LINE__, __FILE__);
    TableStruct* table = Table();
    if (!m_id || !table) return S_OK;
    // The new copy is made before the old one is freed, so running out of memory leaves the stored
    // path untouched.
    char* copy = HostCopy(gxauto::AnsiText(value).str());
    if (!copy) return Err_Report_OutOfMemory(CLSID_XDrawing, __LINE__, __FILE__);
    DBAPIDisposeEx(TableEntryGetData(table, m_id));
    // The entry is emptied first, so the call that stores the new copy replaces null and not the
    // pointer just freed.
    TableEntrySetData(table, m_id, nullptr);
    TableEntrySetData(table, m_id, copy);
    return S_OK;
}
