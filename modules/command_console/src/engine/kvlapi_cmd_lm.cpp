// Local-menu options: the records of the tools' local menus as the host describes them, choosing an
// option by name, the names for the prompt and the echo of an option chosen in the menu.
#include "kvlapi_cmd_lm.h"

#include "kvlapi_cmd_drag.h"
#include "prompt.h"
#include "recent.h"

#include <gxole.h>
#include <oleauto.h>
#include <tracelib.h>

#include <utility>

namespace {

// Turns the host's description of a tool's local menu into a record and answers the command line
// from those records. A description enters through commandLocalMenuUpdate, is parsed by Build and
// stored by Set. Names typed by the user are then looked up across the records and passed to the
// running tool. A pick made in the menu itself takes the reverse path, from id to name. All of it
// shares the one CKvlLocalMenus object behind commandLocalMenus().
constexpr const char* kLocalMenuTraceSource = "kvlapi_cmd_lm";

// The caller passes its own __LINE__, so the trace tells a malformed description from an unknown
// command id.
void TraceWrongInfo(int line) {
    if (g_bKVDebugEnable) KVDebugLine(kLocalMenuTraceSource, line, "Wrong Local Menu Info");
}

// Element `index` of the array converted to `type`; FALSE when it cannot be read or converted.
BOOL ReadElement(SAFEARRAY* array, LONG index, VARTYPE type, VARIANT* out) {
    VARIANT element;
    VariantInit(&element);
    // SafeArrayGetElement hands out a copy, which this function owns and must clear whether or not
    // the conversion works.
    if (FAILED(SafeArrayGetElement(array, &index, &element))) return FALSE;
    const HRESULT hr = VariantChangeType(out, &element, 0, type);
    VariantClear(&element);
    return SUCCEEDED(hr);
}

BOOL ReadUi4(SAFEARRAY* array, LONG index, UINT* value) {
    VARIANT v;
    VariantInit(&v);
    if (!ReadElement(array, index, VT_UI4, &v)) return FALSE;
    *value = v.ulVal;
    // A VT_UI4 value owns no memory, so v needs no VariantClear here, unlike the string in
    // ReadText.
    return TRUE;
}

BOOL ReadText(SAFEARRAY* array, LONG index, CString* text) {
    VARIANT v;
    VariantInit(&v);
    if (!ReadElement(array, index, VT_BSTR, &v)) return FALSE;
    *text = gx::BstrToAnsi(v.bstrVal).c_str();
    // The converted BSTR belongs to v; its text has been copied into the CString by now.
    VariantClear(&v);
    return TRUE;
}

} // namespace

// ---- one tool's options ---------------------------------------------------------------------------

BOOL CKvlLocalMenuInfo::Build(const VARIANT* menu) {
    // The type must match exactly: an array passed by reference (VT_BYREF) or one with typed
    // elements is refused.
    if (!menu || menu->vt != (VT_ARRAY | VT_VARIANT) || !menu->parray || SafeArrayGetDim(menu->parray) != 1)
        return FALSE;
    SAFEARRAY* array = menu->parray;
    LONG first = 0, last = -1;
    // The bounds come from the array itself, so a lower bound other than 0 works too. An empty
    // array has its last index below the first, and reading the tool id then fails.
    if (FAILED(SafeArrayGetLBound(array, 1, &first)) || FAILED(SafeArrayGetUBound(array, 1, &last))) return FALSE;
    if (!ReadUi4(array, first, &m_toolId)) return FALSE;
    // Whole triples only: a cut one would leave the arrays of different lengths.
    if ((last - first) % 3 != 0) return FALSE;
    // With bounds 0 to 6 the triples start at 1 and 4. Bounds 0 to 0 give a tool without options,
    // and 0 to 5 was refused above because 5 % 3 is 2.
    for (LONG i = first + 1; i + 2 <= last; i += 3) {
        UINT id = 0, state = 0;
        CString name;
        // A failure here leaves the earlier triples in the record, so the caller must discard it,
        // as commandLocalMenuAdd does.
        if (!ReadUi4(array, i, &id) || !ReadText(array, i + 1, &name) || !ReadUi4(array, i + 2, &state)) return FALSE;
        m_optionIds.Add(id);
        m_names.Add(name);
        m_states.Add(state);
    }
    return TRUE;
}

BOOL CKvlLocalMenuInfo::Holds(UINT id) const {
    if (m_toolId == id) return TRUE;
    for (INT_PTR i = 0; i < m_optionIds.GetSize(); ++i)
        if (m_optionIds[i] == id) return TRUE;
    return FALSE;
}

// Callers use the result to index m_optionIds and m_states, so a position beyond the ids counts as
// not found.
int CKvlLocalMenuInfo::FindOption(const char* name) const {
    const int index = m_names.Find(name);
    return index >= 0 && index < m_optionIds.GetSize() ? index : -1;
}

// The text is appended to what `out` already holds. Names "A", "B", "C" with states 0, 4, 0 give
// "A/C": the separator depends on `added`, not on the index, so a skipped first option leaves no
// leading "/".
BOOL CKvlLocalMenuInfo::GetNames(CString* out) const {
    BOOL added = FALSE;
    for (int i = 0; i < m_names.GetCount() && i < m_states.GetSize(); ++i) {
        if (m_states[i] & kLocalMenuUnlisted) continue;
        if (added) *out += "/";
        *out += m_names.GetAt(i);
        added = TRUE;
    }
    return added;
}

// ---- the module's records -------------------------------------------------------------------------

int CKvlLocalMenus::FindTool(UINT id) const {
    for (size_t i = 0; i < m_menus.size(); ++i)
        if (m_menus[i]->Holds(id)) return int(i);
    return -1;
}

int CKvlLocalMenus::FindOption(const char* name, int* option) const {
    for (size_t i = 0; i < m_menus.size(); ++i) {
        const int found = m_menus[i]->FindOption(name);
        if (found < 0) continue;
        if (option) *option = found;
        return int(i);
    }
    return -1;
}

void CKvlLocalMenus::Set(std::unique_ptr<CKvlLocalMenuInfo> menu) {
    const int found = FindTool(menu->m_toolId);
    if (found >= 0)
        m_menus[size_t(found)] = std::move(menu);
    else
        m_menus.push_back(std::move(menu));
}

// The index is not checked and must come from a lookup made just before; later records move down
// by one.
void CKvlLocalMenus::RemoveAt(int index) {
    m_menus.erase(m_menus.begin() + index);
}

void CKvlLocalMenus::RemoveAll() {
    m_menus.clear();
}

// Created at the first call and kept until the program ends.
CKvlLocalMenus& commandLocalMenus() {
    static CKvlLocalMenus menus;
    return menus;
}

// ---- the operations -------------------------------------------------------------------------------

void commandLocalMenuUpdate(VARIANT* menu, int add) {
    if (add)
        commandLocalMenuAdd(menu);
    else
        commandLocalMenuRemove(menu);
}

void commandLocalMenuAdd(VARIANT* menu) {
    // The record is built aside, so a malformed description leaves the tool's present record in
    // place.
    auto info = std::make_unique<CKvlLocalMenuInfo>();
    if (!info->Build(menu)) {
        TraceWrongInfo(__LINE__);
        return;
    }
    commandLocalMenus().Set(std::move(info));
}

int commandLocalMenuRemove(VARIANT* tool) {
    if (!tool) return 0;
    VARIANT id;
    VariantInit(&id);
    if (FAILED(VariantChangeType(&id, tool, 0, VT_UI4))) return 0;
    CKvlLocalMenus& menus = commandLocalMenus();
    // This test follows the conversion, so an id that cannot be converted gives 0 even when there
    // are no records.
    if (menus.GetCount() == 0) return 1;
    const int found = menus.FindTool(id.ulVal);
    if (found < 0) return 0;
    menus.RemoveAt(found);
    return 1;
}

int commandLocalMenuIsOption(const char* name) {
    int option = -1;
    const int found = commandLocalMenus().FindOption(name, &option);
    // An option found by name but carrying the id UINT(-1) is reported as no option.
    return found >= 0 && commandLocalMenus().GetAt(found).m_optionIds[option] != UINT(-1) ? 1 : 0;
}

int commandLocalMenuChoose(const char* name) {
    int option = -1;
    const int found = commandLocalMenus().FindOption(name, &option);
    if (found < 0) return 0;
    const CKvlLocalMenuInfo& menu = commandLocalMenus().GetAt(found);
    UINT id = menu.m_optionIds[option];
    const DWORD state = menu.m_states[option];
    // Host id 37000 becomes 99 and 37499 becomes 598; ids outside the range go to the tool
    // unchanged.
    if (id >= kFirstLocalMenuId && id <= kLastLocalMenuId) id -= kLocalMenuIdShift;
    return commandChooseToolOption(int(id), int(state));
}

int commandLocalMenuGetNames(UINT toolId, CString* out) {
    if (!out) return 0;
    CKvlLocalMenus& menus = commandLocalMenus();
    if (toolId != 0) {
        const int found = menus.FindTool(toolId);
        return found >= 0 && menus.GetAt(found).GetNames(out) ? 1 : 0;
    }
    int any = 0;
    for (int i = 0; i < menus.GetCount(); ++i) {
        // Each list is gathered in its own string, so a tool with nothing listed adds no blank
        // line: lists "A/B", none and "C" give "A/B\r\nC".
        CString names;
        if (!menus.GetAt(i).GetNames(&names)) continue;
        if (any) *out += "\r\n";
        *out += names;
        any = 1;
    }
    return any;
}

void commandLocalMenuCommand(UINT commandId) {
    CKvlLocalMenus& menus = commandLocalMenus();
    const int found = menus.FindTool(commandId);
    CString name;
    if (found >= 0) {
        const CKvlLocalMenuInfo& menu = menus.GetAt(found);
        // FindTool also matches a tool's own id. In that case no option may match here, the name
        // stays empty and the id is treated as unknown below.
        for (INT_PTR i = 0; i < menu.m_optionIds.GetSize(); ++i)
            if (menu.m_optionIds[i] == commandId) {
                name = menu.m_names.GetAt(int(i));
                break;
            }
    }
    if (!name.IsEmpty()) {
        promptShow(name, 0);
        recentAdd(2, int(commandGetCurrentTool()), name);
        return;
    }
    if (commandHasAccelerator(commandId)) return;
    TraceWrongInfo(__LINE__);
}
