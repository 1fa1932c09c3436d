// The tool protocol's exports: the module-level ones and one shim per dragger operation. Each shim
// passes its arguments to the dragger unchanged and answers the operation's answer as a
// pointer-sized integer; local-menu ids are shifted between the host's numbering and the module's.
#include "draggers/edbasedragger.h"
#include "draggers/exports.h"
#include "draggers/toolhelpers.h"
#include "draggers/toolstrings.h"
#include "draggers/tooltable.h"
#include "hosttooldragger.h"

#include <cstring>
#include <new>

#define EDD_EXPORT extern "C" GX_API

// ---- module-level exports -----------------------------------------------------------------------

EDD_EXPORT BOOL DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH)
        DraggersAttach(instance);
    else if (reason == DLL_PROCESS_DETACH)
        DraggersDetach();
    return TRUE;
}

namespace {

// A text of a tool record: a new buffer of exactly its length plus one.
char* NewText(void (*load)(int, char*, int), int index) {
    char work[255];
    load(index, work, sizeof work);
    const size_t n = std::strlen(work);
    char* text = new char[n + 1];
    std::memcpy(text, work, n + 1);
    return text;
}

} // namespace

EDD_EXPORT int ETRegisterTools(ToolRecord** records, int* word) {
    if (records) *records = nullptr;
    const int count = g_draggerToolCount;
    if (!records) return count;
    ToolRecord* array = new ToolRecord[size_t(count > 0 ? count : 0)];
    for (int i = 0; i < count; ++i) {
        const DraggerToolEntry& tool = g_draggerTools[i];
        ToolRecord& r = array[i];
        r.reserved0 = 0;
        r.name = NewText(LoadToolName, i);
        r.commandName = NewText(LoadToolCommandName, i);
        r.menuText = NewText(LoadToolMenuText, i);
        r.prompt = NewText(LoadToolPrompt, i);
        r.toolTip = NewText(LoadToolTip, i);
        r.option = tool.option;
        r.flagB = tool.flagB;
        r.flagD = 1;
        r.flagC = tool.flagC;
        std::memset(r.reserved28, 0, sizeof r.reserved28);
        r.valueA = tool.valueA;
        r.reserved76 = 0;
        auto* extra = new ToolExtraInfo;
        if (tool.marked) extra->flags |= TOOL_EXTRA_MARKED;
        if (DraggerLocalTree(i, &extra->localTree)) extra->flags |= TOOL_EXTRA_LOCAL_TREE;
        r.helpId = tool.helpId;
        r.extra = extra;
    }
    *records = array;
    if (word) *word = 1;
    return count;
}

EDD_EXPORT int ETGetImageID(int kind) {
    if (kind < 0 || kind > 3) return 0;
    const int id = 46 + kind;
    return FindResourceA(DraggersResourceInstance(), MAKEINTRESOURCEA(id), RT_BITMAP) ? id : 0;
}

EDD_EXPORT int EDDGetDraggersCount() {
    return g_draggerToolCount;
}

EDD_EXPORT EDBaseDragger* EDDCDragger(int firstId, int commandId, void*) {
    const unsigned index = unsigned(commandId) - unsigned(firstId);
    if (index >= unsigned(g_draggerToolCount) || !g_draggerTools[index].create) return nullptr;
    EDBaseDragger* dragger = g_draggerTools[index].create();
    if (dragger) dragger->SetIds(firstId, commandId);
    return dragger;
}

EDD_EXPORT void EDDDDragger(EDBaseDragger* dragger, int deleteFlag) {
    if (!dragger) return;
    if (!dragger->PrevDragger()) dragger->SetDeleteFlag(deleteFlag);
    delete dragger;
    DraggersForgetInterrupted(dragger);
}

namespace {
const DraggerMemberCalls* g_memberCalls = nullptr;
} // namespace

void DraggersSetMemberCalls(const DraggerMemberCalls* calls) {
    g_memberCalls = calls;
}

EDD_EXPORT void EDDcleanup(EDBaseDragger* d) {
    if (!d) return;
    if (g_memberCalls && g_memberCalls->cleanup)
        g_memberCalls->cleanup(d);
    else
        d->Cleanup();
}

EDD_EXPORT INT_PTR EDDMyCanYou(EDBaseDragger* d, int flag, ToolAvailabilityRequest* request) {
    if (!d) return EDBaseDragger::kNotAvailable;
    if (g_memberCalls && g_memberCalls->myCanYou) return g_memberCalls->myCanYou(d, flag, request);
    return d->MyCanYou(flag, request);
}

EDD_EXPORT INT_PTR EDDGetShotKeyInfo(EDBaseDragger* d, int hostId, ToolShotKeyInfo* info) {
    if (!d) return 0;
    if (g_memberCalls && g_memberCalls->getShotKeyInfo) return g_memberCalls->getShotKeyInfo(d, hostId, info);
    return d->GetShotKeyInfo(hostId, info);
}

// ---- the string loaders -------------------------------------------------------------------------

EDD_EXPORT INT_PTR EDDLoadLMString(EDBaseDragger* d, char* buffer, int hostId, int size) {
    const int moduleId = hostId + kLocalMenuShift;
    if (d && d->LoadLMString(buffer, moduleId, size)) return 1;
    return LoadResourceLine(moduleId, 1, buffer, size);
}

EDD_EXPORT INT_PTR EDDLoadLMPromptString(EDBaseDragger* d, char* buffer, int hostId, int size) {
    const int moduleId = hostId + kLocalMenuShift;
    if (d && d->LoadLMPromptString(buffer, moduleId, size)) return 1;
    return LoadResourceLine(moduleId, 0, buffer, size);
}

EDD_EXPORT INT_PTR EDDLoadTitleString(EDBaseDragger* d, char* buffer, int id, int size) {
    if (d && d->LoadTitleString(buffer, id, size)) return 1;
    return LoadResourceLine(id, 1, buffer, size);
}

EDD_EXPORT INT_PTR EDDLoadPromptString(EDBaseDragger* d, char* buffer, int id, int size) {
    if (d && d->LoadPromptString(buffer, id, size)) return 1;
    return LoadResourceLine(id, 0, buffer, size);
}

EDD_EXPORT INT_PTR EDDLoadLMImages(EDBaseDragger* d, HIMAGELIST* list, int* index, int hostId) {
    if (d && d->LoadLMImages(list, index, hostId + kLocalMenuShift)) return 1;
    if (!list) return 0;
    if (!*list) *list = LoadLocalMenuImages();
    if (*list) {
        if (index) *index = hostId - 1;
        return 1;
    }
    if (index) *index = -1;
    return 0;
}

// ---- dragger shims ------------------------------------------------------------------------------

#define EDD_SHIM0(name, op)                                                                                  \
    EDD_EXPORT INT_PTR name(EDBaseDragger* d) { return d ? INT_PTR(d->op()) : 0; }
#define EDD_SHIM1(name, op, T1)                                                                              \
    EDD_EXPORT INT_PTR name(EDBaseDragger* d, T1 a) { return d ? INT_PTR(d->op(a)) : 0; }
#define EDD_SHIM2(name, op, T1, T2)                                                                          \
    EDD_EXPORT INT_PTR name(EDBaseDragger* d, T1 a, T2 b) { return d ? INT_PTR(d->op(a, b)) : 0; }
#define EDD_SHIM4(name, op, T1, T2, T3, T4)                                                                  \
    EDD_EXPORT INT_PTR name(EDBaseDragger* d, T1 a, T2 b, T3 c, T4 e) { return d ? INT_PTR(d->op(a, b, c, e)) : 0; }

EDD_SHIM0(EDDCanEditSelect, CanEditSelect)
EDD_SHIM1(EDDSetMainFrameWnd, SetMainFrameWnd, HWND)
EDD_SHIM1(EDDAccessToGlyphDC, AccessToGlyphDC, GlyphDCAccessProc)
EDD_EXPORT EDBaseDragger* EDDsleep(EDBaseDragger* d) {
    return d ? DraggersHostPointer(d->Sleep()) : nullptr;
}
EDD_SHIM2(EDDwakeup, WakeUp, int, int)
EDD_SHIM1(EDDSaveServerItemPointer, SaveServerItemPointer, void*)
// One of the host's own tools is chained to through a dragger of this library (hosttooldragger.h).
EDD_EXPORT INT_PTR EDDSetPrevDragger(EDBaseDragger* d, EDBaseDragger* interrupted) {
    if (!d) return 0;
    std::unique_ptr<EDBaseDragger> released;
    return d->SetPrevDragger(DraggersInterruptedFor(d, interrupted, released));
}
EDD_SHIM1(EDDreset, Reset, DrawingStruct*)
EDD_SHIM2(EDDnextpoint, NextPoint, VertexStruct*, WORD)
EDD_SHIM2(EDDdrag, Drag, VertexStruct*, WORD)
EDD_SHIM0(EDDcancancel, CanCancel)
EDD_SHIM0(EDDcancel, Cancel)
EDD_EXPORT EDBaseDragger* EDDbyebye(EDBaseDragger* d) {
    return d ? DraggersHostPointer(d->ByeBye()) : nullptr;
}
EDD_SHIM1(EDDGetLastPoint, GetLastPoint, VertexStruct*)
EDD_SHIM2(EDDOnEditFieldLock, OnEditFieldLock, int, int)
EDD_SHIM2(EDDOnEditFieldChange, OnEditFieldChange, int, const char*)
EDD_SHIM2(EDDOnUCEditFieldChange, OnUCEditFieldChange, int, const OLECHAR*)
EDD_SHIM0(EDDvarnumber, VarNumber)
EDD_SHIM1(EDDvarnamelength, VarNameLength, int)
EDD_SHIM2(EDDvarname, VarName, int, int)
EDD_SHIM1(EDDvarinfo, VarInfo, int)
EDD_SHIM0(EDDcandragdepressed, CanDragDepressed)
EDD_SHIM0(EDDcangetimmediate, CanGetImmediate)
EDD_SHIM0(EDDwantsnextpointfiltered, WantsNextPointFiltered)
EDD_SHIM0(EDDCanOleSupport, CanOleSupport)
EDD_SHIM0(EDDCanEditFacet, CanEditFacet)
EDD_SHIM0(EDDCanEditProperty, CanEditProperty)
EDD_SHIM1(EDDshiftdown, ShiftDown, int)
EDD_SHIM1(EDDshiftup, ShiftUp, int)
EDD_SHIM0(EDDsupportsTemporaryORTHO, SupportsTemporaryORTHO)
EDD_SHIM2(EDDgetfirstchangedcontents, GetFirstChangedContents, CString*, int*)
EDD_SHIM2(EDDgetnextchangedcontents, GetNextChangedContents, CString*, int*)
EDD_SHIM2(EDDgetfirstchangedUCcontents, GetFirstChangedUCContents, BSTR*, int*)
EDD_SHIM2(EDDgetnextchangedUCcontents, GetNextChangedUCContents, BSTR*, int*)
EDD_EXPORT INT_PTR EDDgetAddedGraphic(EDBaseDragger* d) {
    return d ? reinterpret_cast<INT_PTR>(d->GetAddedGraphic()) : 0;
}
EDD_SHIM0(EDDlevel, Level)
EDD_SHIM0(EDDonenter, OnEnter)
EDD_SHIM0(EDDonctrlenter, OnCtrlEnter)
EDD_SHIM0(EDDcanhavelocalmenu, CanHaveLocalMenu)
EDD_EXPORT INT_PTR EDDonLocalMenu(EDBaseDragger* d, int code, int hostId, int value, int value2) {
    return d ? d->OnLocalMenu(code, hostId + kLocalMenuShift, value, value2) : 0;
}
EDD_SHIM0(EDDondblclk, OnDblClk)
EDD_EXPORT INT_PTR EDDonDBAPIchange(EDBaseDragger* d, int mode, ToolChangeRecord* record, VertexStruct* vertex) {
    return d ? d->OnDBAPIChange(mode, record, vertex) : 0;
}
EDD_SHIM0(EDDcurrentcursor, CurrentCursor)
EDD_SHIM1(EDDwantspredefined, WantsPredefined, int)
EDD_SHIM1(EDDpredefined, Predefined, int)
EDD_SHIM1(EDDyourfirstIDis, YourFirstIDIs, int)
EDD_SHIM0(EDDpreferstohideprevious, PrefersToHidePrevious)
EDD_SHIM0(EDDmyfirstIDis, MyFirstIDIs)
EDD_SHIM0(EDDgetfirstID, GetFirstID)
EDD_SHIM0(EDDgetnextID, GetNextID)
EDD_SHIM0(EDDgetORTHOOrigin, GetORTHOOrigin)
EDD_SHIM0(EDDgetpromptID, GetPromptID)
EDD_SHIM0(EDDgetHelpID, GetHelpID)

namespace {
// A local-menu id the tool answers, as the host numbers it: lowered by 99 when its low word is not 0,
// the flags of the high word kept.
INT_PTR HostLocalMenuId(int moduleId) {
    return (moduleId & 0xFFFF) ? INT_PTR(moduleId - kLocalMenuShift) : INT_PTR(moduleId);
}
} // namespace

EDD_EXPORT INT_PTR EDDgetfirstLMIDS(EDBaseDragger* d) {
    return d ? HostLocalMenuId(d->GetFirstLMIDS()) : 0;
}
EDD_EXPORT INT_PTR EDDgetnextLMIDS(EDBaseDragger* d) {
    return d ? HostLocalMenuId(d->GetNextLMIDS()) : 0;
}
EDD_SHIM2(EDDCanYou, CanYou, int, int)
EDD_SHIM0(EDDallowsUndo, AllowsUndo)
EDD_SHIM0(EDDAllowsChangeWorkPlane, AllowsChangeWorkPlane)
EDD_SHIM0(EDDAllowsBRender, AllowsBRender)
EDD_SHIM0(EDDIsRenderChangedWhileDrag, IsRenderChangedWhileDrag)
EDD_SHIM0(EDDGetCommandID, GetCommandID)
EDD_SHIM2(EDDSetup, Setup, short, VARIANT*)
EDD_SHIM1(EDDpaintD, PaintD, DrawingStruct*)
EDD_SHIM0(EDDGetRegenMethod, GetRegenMethod)
EDD_SHIM0(EDDdraw, Draw)
EDD_SHIM0(EDDpaint, Paint)
EDD_SHIM0(EDDerase, Erase)
EDD_SHIM2(EDDSaveLastMousePos, SaveLastMousePos, VertexStruct*, MatrixStruct*)
EDD_SHIM2(EDDGetLastMousePos, GetLastMousePos, VertexStruct*, MatrixStruct**)
EDD_SHIM1(EDDSaveUnfilteredMousePos, SaveUnfilteredMousePos, VertexStruct*)
EDD_EXPORT INT_PTR EDDGetActiveViewport(EDBaseDragger* d) {
    return d ? reinterpret_cast<INT_PTR>(d->GetActiveViewport()) : 0;
}
EDD_SHIM0(EDDGetSelRect, GetSelRect)
EDD_SHIM1(EDDGetRefPoint, GetRefPoint, VertexStruct*)
EDD_SHIM1(EDDGetRotPoint, GetRotPoint, VertexStruct*)
EDD_SHIM4(EDDTakeThisChar, TakeThisChar, int, int, int, int)
EDD_SHIM0(EDDOnCommandCoordModes, OnCommandCoordModes)
EDD_SHIM1(EDDOnDrawingChar, OnDrawingChar, int)
EDD_EXPORT INT_PTR EDDGetTargetDrawing(EDBaseDragger* d) {
    return d ? reinterpret_cast<INT_PTR>(d->GetTargetDrawing()) : 0;
}
EDD_EXPORT INT_PTR EDDGetViewport(EDBaseDragger* d) {
    return d ? reinterpret_cast<INT_PTR>(d->GetViewport()) : 0;
}
EDD_EXPORT INT_PTR EDDExtInquiry(EDBaseDragger* d, int code, void* data, INT_PTR* out) {
    if (!d) return 0;
    return data ? d->ExtInquiryData(code, data, out) : d->ExtInquiry(code);
}
EDD_SHIM0(EDDGetAccTableLength, GetAccTableLength)
EDD_SHIM1(EDDGetAccTable, GetAccTable, struct tagACCEL*)
EDD_SHIM1(EDDOnTimer, OnTimer, int)
EDD_SHIM1(EDDGetLMHelpID, GetLMHelpID, int)
