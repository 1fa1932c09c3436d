/*
 * Lets a dragger of this library treat a tool owned by the host as an ordinary EDBaseDragger.
 * Nearly every method passes its call to a function in the host's export table, with the host's
 * own tool pointer as first argument, and local-menu ids are shifted between the two numberings on
 * the way. DraggersInterruptedFor makes such a proxy and stores it in a module-wide list under the
 * dragger that receives it. DraggersHostPointer turns a stored proxy back into the host's pointer,
 * and DraggersForgetInterrupted destroys it. The proxy is therefore valid only as long as its list
 * entry, or the `released` pointer it is moved into, lives.
 */
#include "hosttooldragger.h"

#include "draggers/toolstrings.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace {

// The CHostToolDragger each dragger of this library holds as its interrupted tool.
// An object of the module's own (a library unloads with nothing left allocated).
std::vector<std::pair<EDBaseDragger*, std::unique_ptr<CHostToolDragger>>>& Kept() {
    // Built on the first call and shared by the three Draggers functions at the end. Nothing here
    // locks it, so calls from several threads would need their own guard.
    static std::vector<std::pair<EDBaseDragger*, std::unique_ptr<CHostToolDragger>>> kept;
    return kept;
}

// Local-menu ids between this library's numbering and the host's.
int ToHostMenuId(int moduleId) {
    // Undoes the shift of ToModuleMenuId: a host id 5 is known here as 5 + kLocalMenuShift and
    // goes back to the host as 5.
    return moduleId - kLocalMenuShift;
}
int ToModuleMenuId(INT_PTR hostId) {
    // Ids whose low word is zero, such as 0 or 0x10000, stay as they are. A 0 from the host thus
    // still reads as 0 here instead of looking like a real menu id.
    return (hostId & 0xFFFF) ? int(hostId) + kLocalMenuShift : int(hostId);
}

} // namespace

// `info.exports` is dereferenced in the initializer list, so it must not be null;
// DraggersInterruptedFor checks that before it builds a proxy. The tool is only pointed to: the
// destructor does not release it, and it has to outlive the proxy.
CHostToolDragger::CHostToolDragger(EDBaseDragger* tool, const HostOwnTool& info)
    : EDBaseDragger(nullptr), m_hostTool(tool), m_e(*info.exports) {
    SetIds(int(info.firstCommandId), int(info.commandId));
    m_drawing = info.drawing;
}

CHostToolDragger::~CHostToolDragger() {
    // The host's tool keeps its own state: the base's clean-up has nothing of it to undo.
    m_drawing = nullptr;
}

// `params` carries its own parentheses, which lets a list with commas pass as one macro argument.
// `call` is pasted after `m_e.` and must name m_hostTool itself. The static_cast narrows the
// export's result to the declared type but cannot make a pointer out of an integer, so the methods
// that need reinterpret_cast are written out by hand further down.
#define HOST_TOOL_OP(type, name, params, call) \
    type CHostToolDragger::name params { return static_cast<type>(m_e.call); }

// This line becomes a CanEditSelect that returns
// `static_cast<int>(m_e.EDDCanEditSelect(m_hostTool))`, and the others follow the pattern. A
// parameter called moduleId is converted with ToHostMenuId before it reaches the host, whereas
// GetLMHelpID receives a hostId and passes it on unshifted. ExtInquiry and ExtInquiryData share
// one export, the former with null for data and result. A new method that takes a local-menu id
// must keep to the same split, or the host will act on the wrong item.
HOST_TOOL_OP(int, CanEditSelect, (), EDDCanEditSelect(m_hostTool))
HOST_TOOL_OP(int, SetMainFrameWnd, (HWND frame), EDDSetMainFrameWnd(m_hostTool, frame))
HOST_TOOL_OP(int, AccessToGlyphDC, (GlyphDCAccessProc callback), EDDAccessToGlyphDC(m_hostTool, callback))
HOST_TOOL_OP(EDBaseDragger*, Sleep, (), EDDsleep(m_hostTool))
HOST_TOOL_OP(int, WakeUp, (int value, int value2), EDDwakeup(m_hostTool, value, value2))
HOST_TOOL_OP(int, SaveServerItemPointer, (void* serverItem), EDDSaveServerItemPointer(m_hostTool, serverItem))
HOST_TOOL_OP(int, NextPoint, (VertexStruct * vertex, WORD flags), EDDnextpoint(m_hostTool, vertex, flags))
HOST_TOOL_OP(int, Drag, (VertexStruct * vertex, WORD flags), EDDdrag(m_hostTool, vertex, flags))
HOST_TOOL_OP(int, CanCancel, (), EDDcancancel(m_hostTool))
HOST_TOOL_OP(int, Cancel, (), EDDcancel(m_hostTool))
HOST_TOOL_OP(EDBaseDragger*, ByeBye, (), EDDbyebye(m_hostTool))
HOST_TOOL_OP(int, GetLastPoint, (VertexStruct * vertex), EDDGetLastPoint(m_hostTool, vertex))
HOST_TOOL_OP(int, OnEditFieldLock, (int fieldId, int lock), EDDOnEditFieldLock(m_hostTool, fieldId, lock))
HOST_TOOL_OP(int, OnEditFieldChange, (int fieldId, const char* text), EDDOnEditFieldChange(m_hostTool, fieldId, text))
HOST_TOOL_OP(int, OnUCEditFieldChange, (int fieldId, const OLECHAR* text),
             EDDOnUCEditFieldChange(m_hostTool, fieldId, text))
HOST_TOOL_OP(int, VarNumber, (), EDDvarnumber(m_hostTool))
HOST_TOOL_OP(int, VarNameLength, (int value), EDDvarnamelength(m_hostTool, value))
HOST_TOOL_OP(int, VarName, (int value, int value2), EDDvarname(m_hostTool, value, value2))
HOST_TOOL_OP(int, VarInfo, (int value), EDDvarinfo(m_hostTool, value))
HOST_TOOL_OP(int, CanDragDepressed, (), EDDcandragdepressed(m_hostTool))
HOST_TOOL_OP(int, CanGetImmediate, (), EDDcangetimmediate(m_hostTool))
HOST_TOOL_OP(int, WantsNextPointFiltered, (), EDDwantsnextpointfiltered(m_hostTool))
HOST_TOOL_OP(int, CanOleSupport, (), EDDCanOleSupport(m_hostTool))
HOST_TOOL_OP(int, CanEditFacet, (), EDDCanEditFacet(m_hostTool))
HOST_TOOL_OP(int, CanEditProperty, (), EDDCanEditProperty(m_hostTool))
HOST_TOOL_OP(int, ShiftDown, (int value), EDDshiftdown(m_hostTool, value))
HOST_TOOL_OP(int, ShiftUp, (int value), EDDshiftup(m_hostTool, value))
HOST_TOOL_OP(int, SupportsTemporaryORTHO, (), EDDsupportsTemporaryORTHO(m_hostTool))
HOST_TOOL_OP(int, GetFirstChangedContents, (CString * text, int* flags), EDDgetfirstchangedcontents(m_hostTool, text, flags))
HOST_TOOL_OP(int, GetNextChangedContents, (CString * text, int* flags), EDDgetnextchangedcontents(m_hostTool, text, flags))
HOST_TOOL_OP(int, GetFirstChangedUCContents, (BSTR * text, int* flags),
             EDDgetfirstchangedUCcontents(m_hostTool, text, flags))
HOST_TOOL_OP(int, GetNextChangedUCContents, (BSTR * text, int* flags), EDDgetnextchangedUCcontents(m_hostTool, text, flags))
HOST_TOOL_OP(int, Level, (), EDDlevel(m_hostTool))
HOST_TOOL_OP(int, OnEnter, (), EDDonenter(m_hostTool))
HOST_TOOL_OP(int, OnCtrlEnter, (), EDDonctrlenter(m_hostTool))
HOST_TOOL_OP(int, CanHaveLocalMenu, (), EDDcanhavelocalmenu(m_hostTool))
HOST_TOOL_OP(int, OnLocalMenu, (int code, int moduleId, int value, int value2),
             EDDonLocalMenu(m_hostTool, code, ToHostMenuId(moduleId), value, value2))
HOST_TOOL_OP(int, OnDblClk, (), EDDondblclk(m_hostTool))
HOST_TOOL_OP(int, OnDBAPIChange, (int mode, ToolChangeRecord* record, VertexStruct* vertex),
             EDDonDBAPIchange(m_hostTool, mode, record, vertex))
HOST_TOOL_OP(int, CurrentCursor, (), EDDcurrentcursor(m_hostTool))
HOST_TOOL_OP(int, WantsPredefined, (int value), EDDwantspredefined(m_hostTool, value))
HOST_TOOL_OP(int, Predefined, (int value), EDDpredefined(m_hostTool, value))
HOST_TOOL_OP(int, YourFirstIDIs, (int firstId), EDDyourfirstIDis(m_hostTool, firstId))
HOST_TOOL_OP(int, PrefersToHidePrevious, (), EDDpreferstohideprevious(m_hostTool))
HOST_TOOL_OP(int, MyFirstIDIs, (), EDDmyfirstIDis(m_hostTool))
HOST_TOOL_OP(int, GetFirstID, (), EDDgetfirstID(m_hostTool))
HOST_TOOL_OP(int, GetNextID, (), EDDgetnextID(m_hostTool))
HOST_TOOL_OP(int, GetORTHOOrigin, (), EDDgetORTHOOrigin(m_hostTool))
HOST_TOOL_OP(int, GetPromptID, (), EDDgetpromptID(m_hostTool))
HOST_TOOL_OP(int, GetHelpID, (), EDDgetHelpID(m_hostTool))
HOST_TOOL_OP(int, CanYou, (int value, int value2), EDDCanYou(m_hostTool, value, value2))
HOST_TOOL_OP(int, AllowsUndo, (), EDDallowsUndo(m_hostTool))
HOST_TOOL_OP(int, AllowsChangeWorkPlane, (), EDDAllowsChangeWorkPlane(m_hostTool))
HOST_TOOL_OP(int, AllowsBRender, (), EDDAllowsBRender(m_hostTool))
HOST_TOOL_OP(int, IsRenderChangedWhileDrag, (), EDDIsRenderChangedWhileDrag(m_hostTool))
HOST_TOOL_OP(int, LoadLMString, (char* buffer, int moduleId, int size),
             EDDLoadLMString(m_hostTool, buffer, ToHostMenuId(moduleId), size))
HOST_TOOL_OP(int, LoadLMImages, (HIMAGELIST * list, int* index, int moduleId),
             EDDLoadLMImages(m_hostTool, list, index, ToHostMenuId(moduleId)))
HOST_TOOL_OP(int, LoadTitleString, (char* buffer, int id, int size), EDDLoadTitleString(m_hostTool, buffer, id, size))
HOST_TOOL_OP(int, LoadPromptString, (char* buffer, int id, int size), EDDLoadPromptString(m_hostTool, buffer, id, size))
HOST_TOOL_OP(int, LoadLMPromptString, (char* buffer, int moduleId, int size),
             EDDLoadLMPromptString(m_hostTool, buffer, ToHostMenuId(moduleId), size))
HOST_TOOL_OP(int, Setup, (short count, VARIANT* args), EDDSetup(m_hostTool, count, args))
HOST_TOOL_OP(int, PaintD, (DrawingStruct * drawing), EDDpaintD(m_hostTool, drawing))
HOST_TOOL_OP(int, GetRegenMethod, (), EDDGetRegenMethod(m_hostTool))
HOST_TOOL_OP(int, Draw, (), EDDdraw(m_hostTool))
HOST_TOOL_OP(int, Paint, (), EDDpaint(m_hostTool))
HOST_TOOL_OP(int, Erase, (), EDDerase(m_hostTool))
HOST_TOOL_OP(int, SaveLastMousePos, (VertexStruct * vertex, const MatrixStruct* plane),
             EDDSaveLastMousePos(m_hostTool, vertex, const_cast<MatrixStruct*>(plane)))
HOST_TOOL_OP(int, GetLastMousePos, (VertexStruct * vertex, MatrixStruct** plane), EDDGetLastMousePos(m_hostTool, vertex, plane))
HOST_TOOL_OP(int, SaveUnfilteredMousePos, (VertexStruct * vertex), EDDSaveUnfilteredMousePos(m_hostTool, vertex))
HOST_TOOL_OP(int, GetSelRect, (), EDDGetSelRect(m_hostTool))
HOST_TOOL_OP(int, GetRefPoint, (VertexStruct * vertex), EDDGetRefPoint(m_hostTool, vertex))
HOST_TOOL_OP(int, GetRotPoint, (VertexStruct * vertex), EDDGetRotPoint(m_hostTool, vertex))
HOST_TOOL_OP(int, TakeThisChar, (int value, int value2, int value3, int value4),
             EDDTakeThisChar(m_hostTool, value, value2, value3, value4))
HOST_TOOL_OP(int, OnCommandCoordModes, (), EDDOnCommandCoordModes(m_hostTool))
HOST_TOOL_OP(int, OnDrawingChar, (int value), EDDOnDrawingChar(m_hostTool, value))
HOST_TOOL_OP(int, ExtInquiryData, (int code, void* data, INT_PTR* out), EDDExtInquiry(m_hostTool, code, data, out))
HOST_TOOL_OP(int, ExtInquiry, (int code), EDDExtInquiry(m_hostTool, code, nullptr, nullptr))
HOST_TOOL_OP(int, GetAccTableLength, (), EDDGetAccTableLength(m_hostTool))
HOST_TOOL_OP(int, GetAccTable, (struct tagACCEL * table), EDDGetAccTable(m_hostTool, table))
HOST_TOOL_OP(int, OnTimer, (int value), EDDOnTimer(m_hostTool, value))
HOST_TOOL_OP(int, GetLMHelpID, (int hostId), EDDGetLMHelpID(m_hostTool, hostId))

#undef HOST_TOOL_OP

int CHostToolDragger::Reset(DrawingStruct* drawing) {
    // The proxy's own m_drawing is updated along with the host's tool, so it follows each reset
    // and does not stay at the drawing given at construction.
    m_drawing = drawing;
    return int(m_e.EDDreset(m_hostTool, drawing));
}

// The result comes straight from the host's tool; the proxy neither keeps the graphic nor takes it
// over.
GraphicStruct* CHostToolDragger::GetAddedGraphic() {
    return reinterpret_cast<GraphicStruct*>(m_e.EDDgetAddedGraphic(m_hostTool));
}

// Not forwarded: this and RestoreDefaultTree answer 0 without calling the host's tool, so its
// state is left alone.
int CHostToolDragger::InstallDefaultTree(const char*, BYTE, LONG) {
    return 0;
}

int CHostToolDragger::RestoreDefaultTree() {
    return 0;
}

// Ids handed out here and by GetNextLMIDS are in this library's numbering. They are meant to come
// back through OnLocalMenu and the LoadLM methods, which shift them down again, so both directions
// must use the same shift.
int CHostToolDragger::GetFirstLMIDS() {
    return ToModuleMenuId(m_e.EDDgetfirstLMIDS(m_hostTool));
}

int CHostToolDragger::GetNextLMIDS() {
    return ToModuleMenuId(m_e.EDDgetnextLMIDS(m_hostTool));
}

int CHostToolDragger::GetCommandID() {
    const int id = int(m_e.EDDGetCommandID(m_hostTool));
    // When the host's tool reports 0, the proxy's own m_commandId is given instead.
    return id ? id : m_commandId;
}

ViewportStruct* CHostToolDragger::GetActiveViewport() {
    return reinterpret_cast<ViewportStruct*>(m_e.EDDGetActiveViewport(m_hostTool));
}

// Asks the host's tool each time and does not fall back on the proxy's m_drawing.
DrawingStruct* CHostToolDragger::GetTargetDrawing() {
    return reinterpret_cast<DrawingStruct*>(m_e.EDDGetTargetDrawing(m_hostTool));
}

ViewportStruct* CHostToolDragger::GetViewport() {
    return reinterpret_cast<ViewportStruct*>(m_e.EDDGetViewport(m_hostTool));
}

// Returns what `dragger` should hold as its interrupted tool: a new proxy if `interrupted` is the
// host's own, otherwise `interrupted` itself. An earlier proxy of the same dragger is taken off
// the list first in both cases, so a dragger has at most one entry. If there was none, `released`
// is left as it came.
EDBaseDragger* DraggersInterruptedFor(EDBaseDragger* dragger, EDBaseDragger* interrupted,
                                      std::unique_ptr<EDBaseDragger>& released) {
    auto& kept = Kept();
    const auto it = std::find_if(kept.begin(), kept.end(), [dragger](const auto& k) { return k.first == dragger; });
    if (it != kept.end()) {
        // Moved out before the erase, which would otherwise destroy the proxy at once. The caller
        // now decides when it goes and can first replace pointers that still lead to it.
        released = std::move(it->second);
        kept.erase(it);
    }
    HostOwnTool info;
    // A tool that is not found, or has no exports, is handed back unchanged. This also keeps the
    // constructor from dereferencing a null table.
    if (!HostFindOwnTool(interrupted, &info) || !info.exports) return interrupted;
    auto proxy = std::make_unique<CHostToolDragger>(interrupted, info);
    // The raw pointer is taken before the unique_ptr is moved into the list. It stays good when
    // the vector grows, because only the unique_ptrs move and not the proxy they own.
    EDBaseDragger* given = proxy.get();
    kept.emplace_back(dragger, std::move(proxy));
    return given;
}

// Destroys the proxy held for this dragger, so the pointer given out by DraggersInterruptedFor
// must not be used afterwards. A dragger without an entry changes nothing.
void DraggersForgetInterrupted(EDBaseDragger* dragger) {
    auto& kept = Kept();
    kept.erase(std::remove_if(kept.begin(), kept.end(), [dragger](const auto& k) { return k.first == dragger; }),
               kept.end());
}

// For pointers on their way to the host, which must see its own tool and not the proxy. Anything
// that is not a listed proxy, null included, comes back unchanged. A proxy already moved into
// `released` is no longer on the list and would not be translated, so the conversion has to happen
// while the entry still exists.
EDBaseDragger* DraggersHostPointer(EDBaseDragger* answer) {
    for (const auto& k : Kept())
        if (k.second.get() == answer) return k.second->HostTool();
    return answer;
}
