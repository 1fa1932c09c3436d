/*
 * Stands between the host and a wrapped tool, telling the command console's drag site about
 * selected events. Most operations check Forwarding first: with a tool wrapped and the tracker
 * awake they go to m_prevDragger, otherwise, as a rule, to EDBaseDragger. A run starts in
 * SetPrevDragger, which negates the module-wide level and switches the library's resource instance
 * to the wrapped tool's, and ends in ByeBye, which undoes both. In between, some answers gain
 * extra bits on their way back. The site can be null, so reports are guarded by Site().
 */
#include "zozozidragger.h"

#include <draggers/toolstrings.h>
#include <draggers/tooltable.h>

#include <coredb.h>
#include <gxole.h>
#include <toolinquiry.h>
#include <zemogx.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace zozozi {

// Shared by the whole module, not held per tracker: 1000 between runs and -1000 during one.
// SetPrevDragger or the first Level call flips the sign, and ByeBye flips it back.
int g_level = kTrackerStartLevel;
// Nonzero while g_level holds the negated value. The two change together, so a second start during
// a run cannot turn the level positive again.
int g_levelNegated = 0;
// The most recently constructed tracker. It is a plain pointer without ownership.
CZOZOziDragger* g_current = nullptr;

// Answers of these operations of a wrapped tool carry the tracker's mark when they carry its own.
int Marked(int answer) {
    // An answer of 0x80001 becomes 0x480001, while 0x1 carries no mark and comes back unchanged.
    return (answer & kTrackerMarked) ? answer | kTrackerSeen : answer;
}

typedef CZOZOziDrag* (*QueryDragSiteProc)();

// The console's drag site when the console is loaded (it is never loaded here).
CZOZOziDrag* FindDragSite() {
    // GetModuleHandleA takes no reference, so this lookup does not keep the console loaded. A
    // missing export gives null just as a missing module does.
    HMODULE console = GetModuleHandleA("CommandConsole.dll");
    if (!console) return nullptr;
    auto query = reinterpret_cast<QueryDragSiteProc>(reinterpret_cast<void*>(GetProcAddress(console, "PltKVLQueryDragSite")));
    return query ? query() : nullptr;
}

// Inquiry codes with a behaviour of their own.
enum : int {
    kInquiryTypedText = 20,
    kInquiryFirst = 49,
    kInquiryMenuCommand = 50,
    kInquiryItemText = 51,
    kInquiryItemFlags = 52,
    kInquiryTool = 54,
};
// The value of the first-inquiry flag's write.
constexpr int kFirstInquiryAnswer = 3;
// Texts loaded for the console are read into 255 bytes.
constexpr int kTextSize = 255;

// A pointer-sized -1 that is only compared with inquiry arguments, never dereferenced.
void* const kAllValues = reinterpret_cast<void*>(INT_PTR(-1));

} // namespace zozozi

using namespace zozozi;

int TrackerLevel() {
    return g_level;
}
int TrackerLevelNegated() {
    return g_levelNegated;
}
CZOZOziDragger* CurrentTracker() {
    return g_current;
}

// The resource instance is saved now because SetPrevDragger later points the library at the
// wrapped tool's. ByeBye, and a start without a tool, need the saved value to put it back.
CZOZOziDragger::CZOZOziDragger() : EDBaseDragger(nullptr) {
    g_current = this;
    m_site = FindDragSite();
    m_ownResource = DraggersResourceInstance();
}

// While the site is null each call looks it up again, so a console window opened later is picked
// up by the next report. Once found, the pointer is kept and not queried again.
CZOZOziDrag* CZOZOziDragger::Site() {
    if (!m_site) m_site = FindDragSite();
    return m_site;
}

CZOZOziDragger::~CZOZOziDragger() {
    // A newer tracker may have taken over g_current; clearing it without this test would drop that
    // one.
    if (g_current == this) g_current = nullptr;
    // The clean-up puts back the tree the wrapped tool installed.
    if (m_prevDragger) m_prevDefaultTree = m_prevDragger->m_toolTree;
}

// ---- plain forwarding ---------------------------------------------------------------------------

#define TRACKER_FORWARD(type, name, params, args)                                                              \
    type CZOZOziDragger::name params { return Forwarding() ? m_prevDragger->name args : EDBaseDragger::name args; }
// Routes like TRACKER_FORWARD but passes the wrapped tool's answer through Marked; the library's
// own answers stay unmarked. The qualified EDBaseDragger call bypasses virtual dispatch, which
// would lead straight back into the same override.
#define TRACKER_MARKED(name, params, args)                                                                     \
    int CZOZOziDragger::name params { return Forwarding() ? Marked(m_prevDragger->name args) : EDBaseDragger::name args; }

// Nothing in this list is reported to the site. An operation that needs a report, a bit beyond
// Marked or a different idle answer is written out by hand further down.
TRACKER_FORWARD(int, CanEditSelect, (), ())
TRACKER_FORWARD(int, SetMainFrameWnd, (HWND frame), (frame))
TRACKER_FORWARD(int, AccessToGlyphDC, (GlyphDCAccessProc callback), (callback))
TRACKER_FORWARD(int, SaveServerItemPointer, (void* serverItem), (serverItem))
TRACKER_MARKED(Drag, (VertexStruct * vertex, WORD flags), (vertex, flags))
TRACKER_FORWARD(int, CanCancel, (), ())
TRACKER_FORWARD(int, GetLastPoint, (VertexStruct * vertex), (vertex))
TRACKER_FORWARD(int, VarNumber, (), ())
TRACKER_FORWARD(int, VarNameLength, (int value), (value))
TRACKER_FORWARD(int, VarName, (int value, int value2), (value, value2))
TRACKER_FORWARD(int, VarInfo, (int value), (value))
TRACKER_FORWARD(int, CanDragDepressed, (), ())
TRACKER_FORWARD(int, CanGetImmediate, (), ())
TRACKER_FORWARD(int, WantsNextPointFiltered, (), ())
TRACKER_FORWARD(int, CanOleSupport, (), ())
TRACKER_FORWARD(int, CanEditFacet, (), ())
TRACKER_FORWARD(int, CanEditProperty, (), ())
TRACKER_MARKED(ShiftDown, (int value), (value))
TRACKER_MARKED(ShiftUp, (int value), (value))
TRACKER_FORWARD(int, SupportsTemporaryORTHO, (), ())
TRACKER_FORWARD(int, GetFirstChangedContents, (CString * text, int* flags), (text, flags))
TRACKER_FORWARD(int, GetNextChangedContents, (CString * text, int* flags), (text, flags))
TRACKER_FORWARD(int, GetFirstChangedUCContents, (BSTR * text, int* flags), (text, flags))
TRACKER_FORWARD(int, GetNextChangedUCContents, (BSTR * text, int* flags), (text, flags))
TRACKER_FORWARD(GraphicStruct*, GetAddedGraphic, (), ())
TRACKER_FORWARD(int, InstallDefaultTree, (const char* name, BYTE kind, LONG regenMethod), (name, kind, regenMethod))
TRACKER_FORWARD(int, RestoreDefaultTree, (), ())
TRACKER_FORWARD(double, TextToNumeric, (const char* text), (text))
TRACKER_FORWARD(double, TextToAngle, (const char* text, int mode), (text, mode))
TRACKER_FORWARD(int, TextToInt, (const char* text, int defaultValue), (text, defaultValue))
TRACKER_FORWARD(double, TextToDouble, (const char* text, double defaultValue), (text, defaultValue))
TRACKER_FORWARD(int, NumericToText, (double value, CString* text), (value, text))
TRACKER_FORWARD(int, AngleToText, (double angle, CString* text, int mode), (angle, text, mode))
TRACKER_FORWARD(int, IntToText, (int value, CString* text), (value, text))
TRACKER_FORWARD(int, DoubleToText, (double value, CString* text), (value, text))
TRACKER_FORWARD(int, CanRun, (), ())
TRACKER_MARKED(OnFieldChange, (int index, const char* text), (index, text))
TRACKER_MARKED(OnUCFieldChange, (int index, const OLECHAR* text), (index, text))
TRACKER_MARKED(OnFieldLock, (int index), (index))
TRACKER_MARKED(OnFieldUnlock, (int index), (index))
TRACKER_MARKED(GetFieldContents, (int index, CString* text, int* flags), (index, text, flags))
TRACKER_MARKED(HandleLocalMenu, (int code, int value), (code, value))
TRACKER_FORWARD(int, CanHaveLocalMenu, (), ())
TRACKER_FORWARD(int, OnDBAPIChange, (int mode, ToolChangeRecord* record, VertexStruct* vertex), (mode, record, vertex))
TRACKER_FORWARD(int, CurrentCursor, (), ())
TRACKER_FORWARD(int, WantsPredefined, (int value), (value))
TRACKER_FORWARD(int, Predefined, (int value), (value))
TRACKER_FORWARD(int, YourFirstIDIs, (int firstId), (firstId))
TRACKER_FORWARD(int, PrefersToHidePrevious, (), ())
TRACKER_FORWARD(int, MyFirstIDIs, (), ())
TRACKER_FORWARD(int, GetFirstID, (), ())
TRACKER_FORWARD(int, GetNextID, (), ())
TRACKER_FORWARD(int, GetORTHOOrigin, (), ())
TRACKER_MARKED(CanYou, (int value, int value2), (value, value2))
TRACKER_FORWARD(int, AllowsUndo, (), ())
TRACKER_FORWARD(int, AllowsChangeWorkPlane, (), ())
TRACKER_FORWARD(int, GetCommandID, (), ())
TRACKER_FORWARD(int, LoadLMString, (char* buffer, int moduleId, int size), (buffer, moduleId, size))
TRACKER_FORWARD(int, LoadLMImages, (HIMAGELIST * list, int* index, int moduleId), (list, index, moduleId))
TRACKER_FORWARD(int, LoadPromptString, (char* buffer, int id, int size), (buffer, id, size))
TRACKER_FORWARD(int, LoadLMPromptString, (char* buffer, int moduleId, int size), (buffer, moduleId, size))
TRACKER_FORWARD(int, PaintD, (DrawingStruct * drawing), (drawing))
TRACKER_FORWARD(int, GetRegenMethod, (), ())
TRACKER_FORWARD(int, Draw, (), ())
TRACKER_FORWARD(int, Paint, (), ())
TRACKER_FORWARD(int, Erase, (), ())
TRACKER_FORWARD(int, SaveLastMousePos, (VertexStruct * vertex, const MatrixStruct* plane), (vertex, plane))
TRACKER_FORWARD(int, GetLastMousePos, (VertexStruct * vertex, MatrixStruct** plane), (vertex, plane))
TRACKER_FORWARD(int, SaveUnfilteredMousePos, (VertexStruct * vertex), (vertex))
TRACKER_FORWARD(ViewportStruct*, GetActiveViewport, (), ())
TRACKER_FORWARD(int, ReservedQuery, (int value), (value))
TRACKER_FORWARD(int, GetSelRect, (), ())
TRACKER_FORWARD(int, GetRefPoint, (VertexStruct * vertex), (vertex))
TRACKER_FORWARD(int, GetRotPoint, (VertexStruct * vertex), (vertex))
TRACKER_FORWARD(int, OnCommandCoordModes, (), ())
TRACKER_FORWARD(int, OnDrawingChar, (int value), (value))
TRACKER_FORWARD(ViewportStruct*, GetViewport, (), ())
TRACKER_FORWARD(int, ExtInquiry, (int code), (code))
TRACKER_FORWARD(int, GetAccTableLength, (), ())
TRACKER_FORWARD(LRESULT, SetWorkPlane, (const MatrixStruct* matrix, int value), (matrix, value))
TRACKER_FORWARD(int, ReservedFlag, (), ())
TRACKER_FORWARD(int, GetLMHelpID, (int hostId), (hostId))

#undef TRACKER_FORWARD
#undef TRACKER_MARKED

// ---- answers of the tracker's own -------------------------------------------------------------------

int CZOZOziDragger::GetHelpID() {
    // With nothing to forward to, the answer is 0 and the library's implementation is not
    // consulted.
    return Forwarding() ? m_prevDragger->GetHelpID() : 0;
}

// The idle answer of 0 leaves the table unwritten.
int CZOZOziDragger::GetAccTable(struct tagACCEL* table) {
    return Forwarding() ? m_prevDragger->GetAccTable(table) : 0;
}

DrawingStruct* CZOZOziDragger::GetTargetDrawing() {
    // The tracker's own drawing, even while forwarding. It can differ from the wrapped tool's,
    // because Reset may store a new drawing without passing it on.
    return m_drawing;
}

int CZOZOziDragger::OnTimer(int value) {
    if (Forwarding())
        m_prevDragger->OnTimer(value);
    else
        EDBaseDragger::OnTimer(value);
    // What the tool or the library answered is dropped; the result is 1 on both paths.
    return 1;
}

// The first call outside a run answers the positive level and leaves it negated: 1000 first, then
// -1000 until ByeBye. After SetPrevDragger the answer is -1000 from the start. An asleep tracker
// only reads the value and never flips it.
int CZOZOziDragger::Level() {
    if (m_asleep2 || g_levelNegated) return g_level;
    g_levelNegated = 1;
    const int answer = g_level;
    g_level = -g_level;
    return answer;
}

// ---- the tracking run ---------------------------------------------------------------------------

int CZOZOziDragger::SetPrevDragger(EDBaseDragger* interrupted) {
    // Level may have negated the value already; flipping it again would turn -1000 back into 1000.
    if (!g_levelNegated) {
        g_level = -g_level;
        g_levelNegated = 1;
    }
    // The library's SetPrevDragger runs last, so the command id and the resource instance are read
    // from the argument, not from m_prevDragger.
    if (interrupted) {
        if (Site()) Site()->SetPrevTool(UINT(interrupted->m_commandId));
        // Titles, prompts and local-menu texts come from the wrapped tool's module from now on.
        DraggersSetResourceInstance(interrupted->SetResourceInstance(nullptr));
    } else {
        DraggersSetResourceInstance(m_ownResource);
    }
    return EDBaseDragger::SetPrevDragger(interrupted);
}

int CZOZOziDragger::Reset(DrawingStruct* drawing) {
    if (!Forwarding()) return EDBaseDragger::Reset(drawing) | kTrackerIdleReset;
    DrawingStruct* wrappedDrawing = m_prevDragger->Drawing();
    // The tool already works on this drawing, so its Reset is not called and its state stays as it
    // was. This applies only while m_drawing is null; a repeated Reset on the same drawing goes
    // through to the tool.
    if (!m_drawing && wrappedDrawing == drawing) {
        m_drawing = drawing;
        return kTrackerFirstReset;
    }
    if (drawing) {
        m_drawing = drawing;
        // The tool holds another drawing: the tracker has stored the new one but answers 1 without
        // resetting the tool.
        if (wrappedDrawing && wrappedDrawing != drawing) return 1;
    }
    // Reached when the tool's drawing is the given one or null, or when the given drawing is null,
    // which leaves m_drawing unchanged. A tool answer of 0x10 returns as 0x400011.
    return m_prevDragger->Reset(drawing) | kTrackerReset;
}

// Puts only the wrapped tool to sleep. Forwarding tests the tracker's own m_asleep2, not
// m_wrappedAsleep, so later operations, WakeUp among them, still reach the tool.
EDBaseDragger* CZOZOziDragger::Sleep() {
    if (!Forwarding()) return EDBaseDragger::Sleep();
    m_wrappedAsleep = 1;
    EDBaseDragger* answer = m_prevDragger->Sleep();
    if (Site()) Site()->Sleep(UINT(m_prevDragger->GetCommandID()));
    return answer;
}

int CZOZOziDragger::WakeUp(int value, int value2) {
    if (!Forwarding()) return EDBaseDragger::WakeUp(value, value2);
    m_wrappedAsleep = 0;
    const int answer = m_prevDragger->WakeUp(value, value2);
    if (Site()) Site()->WakeUp(UINT(m_prevDragger->GetCommandID()));
    // A tool answer of 0x1 returns as 0x5.
    return answer | kTrackerWakeUp;
}

// Restores the module-wide state before the library ends the run: the tracker's own resource
// instance, then the positive level. The flag makes a repeated call leave the level alone.
EDBaseDragger* CZOZOziDragger::ByeBye() {
    DraggersSetResourceInstance(m_ownResource);
    if (g_levelNegated) {
        g_levelNegated = 0;
        if (g_level < 0) g_level = -g_level;
    }
    if (Site()) Site()->SpyEnd();
    return EDBaseDragger::ByeBye();
}

// ---- reported events ----------------------------------------------------------------------------

int CZOZOziDragger::NextPoint(VertexStruct* vertex, WORD flags) {
    // The tool runs first because the site is handed its marked answer, and the site's return
    // value then replaces that answer for the host. Points handled by the library while the
    // tracker is idle are reported too.
    const int answer = Forwarding() ? Marked(m_prevDragger->NextPoint(vertex, flags)) : EDBaseDragger::NextPoint(vertex, flags);
    return Site() ? Site()->NextPoint(vertex, flags, answer) : answer;
}

int CZOZOziDragger::Cancel() {
    if (!Forwarding()) return EDBaseDragger::Cancel();
    // Reported before the tool handles it, so the site hears of the cancel whatever the tool
    // answers.
    if (Site()) Site()->Cancel();
    return Marked(m_prevDragger->Cancel());
}

// While forwarding, the lock is reported to the site and answered with 0; the wrapped tool's own
// handler is not called. The two change handlers below follow the same pattern.
int CZOZOziDragger::OnEditFieldLock(int fieldId, int lock) {
    if (!Forwarding()) return EDBaseDragger::OnEditFieldLock(fieldId, lock);
    if (Site()) Site()->LockField(UINT(m_prevDragger->m_commandId), fieldId, lock);
    return 0;
}

int CZOZOziDragger::OnEditFieldChange(int fieldId, const char* text) {
    if (!Forwarding()) return EDBaseDragger::OnEditFieldChange(fieldId, text);
    if (Site()) Site()->EditFieldText(fieldId, text);
    return 0;
}

int CZOZOziDragger::OnUCEditFieldChange(int fieldId, const OLECHAR* text) {
    if (!Forwarding()) return EDBaseDragger::OnUCEditFieldChange(fieldId, text);
    if (!Site()) return 0;
    std::string narrow;
    if (text) {
        // The whole text, however long, in the thread's ANSI code page.
        const int n = WideCharToMultiByte(CP_THREAD_ACP, 0, text, -1, nullptr, 0, nullptr, nullptr);
        // The count includes the terminator: "ab" gives n = 3, so the string is sized to 3 for the
        // conversion and then cut to 2. Null text, empty text (1) and a failed conversion (0) all
        // leave narrow empty, and the site still receives that empty string.
        if (n > 1) {
            narrow.resize(size_t(n));
            WideCharToMultiByte(CP_THREAD_ACP, 0, text, -1, narrow.data(), n, nullptr, nullptr);
            narrow.resize(size_t(n - 1));
        }
    }
    Site()->EditFieldText(fieldId, narrow.c_str());
    return 0;
}

// Unlike Ctrl+Enter, this sends no report to the site. A tool answer of 0x80000 becomes 0x480000
// through Marked and then 0x480010.
int CZOZOziDragger::OnEnter() {
    if (!Forwarding()) return EDBaseDragger::OnEnter();
    return Marked(m_prevDragger->OnEnter()) | kTrackerKey;
}

int CZOZOziDragger::OnCtrlEnter() {
    if (!Forwarding()) return EDBaseDragger::OnCtrlEnter();
    if (Site()) Site()->CtrlEnter();
    return Marked(m_prevDragger->OnCtrlEnter()) | kTrackerKey;
}

int CZOZOziDragger::OnDblClk() {
    if (!Forwarding()) return EDBaseDragger::OnDblClk();
    if (Site()) Site()->DoubleClick();
    return Marked(m_prevDragger->OnDblClk());
}

int CZOZOziDragger::OnLocalMenu(int code, int moduleId, int value, int value2) {
    // Tested before Forwarding, so this pair gets the fixed answer even with the tracker asleep or
    // no tool wrapped, and neither tool nor site sees it.
    if (code == -1 && moduleId == 98) return kTrackerMenuClosed;
    if (!Forwarding()) return EDBaseDragger::OnLocalMenu(code, moduleId, value, value2);
    // Only the site gets the raised id: item 1 is reported as 36902, while the tool still receives
    // 1.
    if (Site()) Site()->LocalMenuCommand(code, UINT(moduleId + kConsoleMenuOffset), value);
    return Marked(m_prevDragger->OnLocalMenu(code, moduleId, value, value2)) | kTrackerKey;
}

int CZOZOziDragger::TakeThisChar(int value, int value2, int value3, int value4) {
    if (!Forwarding()) return EDBaseDragger::TakeThisChar(value, value2, value3, value4);
    if (Site()) Site()->Char(value, value2, value3, value4);
    return Marked(m_prevDragger->TakeThisChar(value, value2, value3, value4));
}

// ---- texts of the wrapped tool ------------------------------------------------------------------

bool CZOZOziDragger::WrappedStringLine(int id, int line, char* buffer, int size) const {
    // Callers must have checked Forwarding, since m_prevDragger is used without a test. Ids
    // outside 0 to 0xFFFF are refused before the string lookup.
    if (!buffer || size <= 0 || id < 0 || id > 0xFFFF) return false;
    char text[kTextSize + 1] = "";
    if (LoadStringA(m_prevDragger->SetResourceInstance(nullptr), UINT(id), text, kTextSize) <= 0) return false;
    // The copy is limited by the smaller of the caller's size and 255: 64 stays 64, 1000 becomes
    // 255.
    return ExtractTextLine(buffer, text, std::min(size, kTextSize), line, 0) != 0;
}

int CZOZOziDragger::GetPromptID() {
    if (!Forwarding()) return EDBaseDragger::GetPromptID();
    const int id = m_prevDragger->GetPromptID();
    char text[kTextSize + 1] = "";
    if (!m_prevDragger->LoadPromptString(text, id, kTextSize)) {
        text[0] = '\0';
        WrappedStringLine(id, 0, text, kTextSize);
    }
    // The byte after the 255 offered to the loaders, so the text ends here even if the tool filled
    // its buffer without a terminator.
    text[kTextSize] = '\0';
    if (Site() && text[0]) Site()->PromptText(text);
    return id;
}

int CZOZOziDragger::ReportMenuItem(int id) {
    // An id of 0 is returned unreported; LocalMenuInfo with 0 is what GetFirstLMIDS sends ahead of
    // the items.
    if (!id || !Site()) return id;
    char text[kTextSize + 1] = "";
    // Texts are looked up by the low 16 bits, while the site and the host get the full id: 0x20005
    // loads text 5. An item without a text is still reported, with an empty one.
    const int moduleId = id & 0xFFFF;
    if (!m_prevDragger->LoadLMPromptString(text, moduleId, kTextSize)) {
        text[0] = '\0';
        WrappedStringLine(moduleId, 1, text, kTextSize);
    }
    text[kTextSize] = '\0';
    Site()->LocalMenuInfo(id, text);
    return id;
}

int CZOZOziDragger::GetFirstLMIDS() {
    if (!Forwarding()) return EDBaseDragger::GetFirstLMIDS();
    // Sent before the first item, so the site can tell a new listing from a continued one.
    if (Site()) Site()->LocalMenuInfo(0, nullptr);
    return ReportMenuItem(m_prevDragger->GetFirstLMIDS());
}

int CZOZOziDragger::GetNextLMIDS() {
    if (!Forwarding()) return EDBaseDragger::GetNextLMIDS();
    return ReportMenuItem(m_prevDragger->GetNextLMIDS());
}

int CZOZOziDragger::LoadTitleString(char* buffer, int id, int size) {
    if (!Forwarding()) return EDBaseDragger::LoadTitleString(buffer, id, size);
    if (const int answer = m_prevDragger->LoadTitleString(buffer, id, size)) return answer;
    if (!WrappedStringLine(id, 1, buffer, size)) return 0;
    if (Site()) Site()->SetBarTitle(buffer);
    return 1;
}

// ---- inquiries ----------------------------------------------------------------------------------

void CZOZOziDragger::ReportInquiryItem(IUnknown* object, bool flags) {
    IHostInquiryItem* item = nullptr;
    if (!object || FAILED(object->QueryInterface(IID_IHostInquiryItem, reinterpret_cast<void**>(&item))) || !item) return;
    VARIANT value;
    VariantInit(&value);
    BSTR name = nullptr;
    LONG word = 0;
    // Each call runs only if the previous one succeeded, and a failure skips the report but not
    // the release of name, value and item at the end.
    HRESULT hr = item->GetValue(&value);
    if (SUCCEEDED(hr)) hr = item->GetName(&name);
    if (SUCCEEDED(hr) && flags) hr = item->GetFlags(&word);
    if (SUCCEEDED(hr) && Site()) {
        const std::string nameText = gx::BstrToAnsi(name);
        if (flags) {
            // The bits are passed masked, not reduced to 0 or 1: a word of 6 gives 2 and 4.
            Site()->PropertyState(nameText.c_str(), int(word & 0x2), int(word & 0x4));
        } else {
            VARIANT shown;
            VariantInit(&shown);
            std::string valueText;
            // A value that cannot be converted to text is reported with an empty string, so its
            // name still reaches the site.
            if (SUCCEEDED(VariantChangeType(&shown, &value, 0, VT_BSTR))) valueText = gx::BstrToAnsi(shown.bstrVal);
            VariantClear(&shown);
            Site()->PropertyText(nameText.c_str(), valueText.c_str());
        }
    }
    SysFreeString(name);
    VariantClear(&value);
    item->Release();
}

void CZOZOziDragger::ReportAutomationTool(IUnknown* object) {
    ::Tool* tool = nullptr;
    if (!object || FAILED(object->QueryInterface(IID_Tool, reinterpret_cast<void**>(&tool))) || !tool) return;
    LONG id = 0;
    // Uses the same site call as SetPrevDragger, here with the id read from the automation object.
    if (SUCCEEDED(tool->get_ID(&id)) && Site()) Site()->SetPrevTool(UINT(id));
    tool->Release();
}

int CZOZOziDragger::ExtInquiryData(int code, void* data, INT_PTR* out) {
    if (!Forwarding()) return EDBaseDragger::ExtInquiryData(code, data, out);
    // A case that breaks out falls to the wrapped tool at the end; the cases that return on
    // EDBaseDragger keep the inquiry from the tool.
    switch (code) {
    case kInquiryTypedText:
        if (!Site()) break;
        // The cast keeps characters above 127 positive: byte 0xE9 is reported as 233, not -23.
        if (const auto* text = static_cast<const CString*>(data))
            for (const char* c = *text; *c; ++c)
                Site()->Char(static_cast<unsigned char>(*c), 1, 0, 0);
        return m_prevDragger->ExtInquiryData(code, data, out);
    case kInquiryFirst:
        // Taken once per tracker, as the flag is cleared below; later inquiries with this code go
        // to the tool. Only 32 bits are written through out.
        if (data != kAllValues || !m_firstInquiry) break;
        if (out) *reinterpret_cast<INT32*>(out) = kFirstInquiryAnswer;
        m_firstInquiry = 0;
        return EDBaseDragger::ExtInquiryData(code, data, out);
    case kInquiryMenuCommand:
        // data carries the command id itself, not a pointer, and is reported without the menu
        // offset that OnLocalMenu adds.
        if (!out && Site()) Site()->LocalMenuCommand(0, UINT(reinterpret_cast<INT_PTR>(data)), 0);
        return EDBaseDragger::ExtInquiryData(code, data, out);
    case kInquiryItemText:
    case kInquiryItemFlags:
        ReportInquiryItem(static_cast<IUnknown*>(data), code == kInquiryItemFlags);
        return EDBaseDragger::ExtInquiryData(code, data, out);
    case kInquiryTool:
        // For this code out carries the object to be asked, not a place for a result.
        if (data == kAllValues) ReportAutomationTool(reinterpret_cast<IUnknown*>(out));
        return EDBaseDragger::ExtInquiryData(code, data, out);
    default:
        break;
    }
    return m_prevDragger->ExtInquiryData(code, data, out);
}

// ---- the library members, on the wrapped tool ---------------------------------------------------

void CZOZOziDragger::CleanupTracked() {
    // Calling Cleanup directly on the tracker would act on the tracker itself; this entry, like
    // the two below, redirects the call to the wrapped tool while forwarding.
    if (Forwarding())
        m_prevDragger->Cleanup();
    else
        Cleanup();
}

int CZOZOziDragger::MyCanYouTracked(int flag, ToolAvailabilityRequest* request) {
    return Forwarding() ? Marked(m_prevDragger->MyCanYou(flag, request)) : MyCanYou(flag, request);
}

int CZOZOziDragger::GetShotKeyInfoTracked(int hostId, ToolShotKeyInfo* info) {
    return Forwarding() ? m_prevDragger->GetShotKeyInfo(hostId, info) : GetShotKeyInfo(hostId, info);
}
