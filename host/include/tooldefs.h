// The tool-library protocol as the host and a tool library share it: the records a library hands the
// host (tool records with their extra and local-tree information), the records the host hands a
// dragger (shortcut texts, the availability request), the records of the frame messages a dragger
// sends, and one function type per export, which the host binds by name.
//
// Conventions:
// - Every dragger export takes the dragger first. Dragger exports answer pointer-sized integers
//   (INT_PTR); `EDDsleep` and `EDDbyebye` answer draggers. Values that the library passes through
//   unchanged are the host's (their meaning is the host's).
// - Local-menu command ids: a library numbers its local-menu items from 100; the host sees every
//   such id lowered by 99 (library id 100 is host id 1). The high word of an answer of
//   `EDDgetfirstLMIDS` / `EDDgetnextLMIDS` carries the item's flags (TOOL_LM_CHECKED,
//   TOOL_LM_GRAYED).
// - Records that a dragger sends with a frame message are allocated by the dragger and belong to the
//   host: TOOL_MSG_SETWORKPLANE carries the main window's HostWorkPlaneRequest (coredb/mainwindow.h,
//   a DBAPINewEx block), TOOL_MSG_REQUEST with TOOL_REQ_POINT / TOOL_REQ_WORLDPOINT a ToolPointRecord
//   made with `new`, with TOOL_REQ_COMMAND a ToolCommandRequest made with `CoTaskMemAlloc`.
#pragma once

#include "coredb.h"
#include "coredb/mainwindow.h"

#include <afxtempl.h>
#include <commctrl.h>
#include <oleauto.h>
#include <unknwn.h>
#include <windows.h>

class CString;
class EDBaseDragger;
struct tagACCEL;

// ---- frame messages -------------------------------------------------------------------------------
enum : UINT {
    TOOL_MSG_SETWORKPLANE = 4519, // lParam: a HostWorkPlaneRequest (coredb/mainwindow.h)
    TOOL_MSG_RUNTOOL = 4522,      // run a tool by command name
    TOOL_MSG_REQUEST = 4525,      // wParam: one of TOOL_REQ_*
};
// wParam of TOOL_MSG_REQUEST.
enum : WPARAM {
    TOOL_REQ_POINT = 0,      // lParam: a new ToolPointRecord, viewport co-ordinates and a fourth value
    TOOL_REQ_WORLDPOINT = 1, // lParam: a new ToolPointRecord, world co-ordinates (x, y, z)
    TOOL_REQ_FIELDS = 8,     // lParam 0: the running tool's edit fields changed; read them again
    TOOL_REQ_COMMAND = 20,   // lParam: a ToolCommandRequest (CoTaskMemAlloc)
    TOOL_REQ_PICKSCENE = 21, // lParam 0: answers the pick-scene argument of the host's pick calls
};

// Flags in the high word of a local-menu id.
enum : DWORD {
    TOOL_LM_GRAYED = 0x20000,
    TOOL_LM_CHECKED = 0x80000,
};

// Vertex kind words (the vertex's flag word) of a mouse position.
enum : WORD {
    TOOL_VERTEX_POSITION = 243,     // a valid position
    TOOL_VERTEX_NO_POSITION = 0xFFFF // -1: no position
};

// The lParam of TOOL_MSG_REQUEST with TOOL_REQ_POINT (x, y in viewport co-ordinates, `z` the fourth
// value) or TOOL_REQ_WORLDPOINT (x, y, z).
struct ToolPointRecord {
    DrawingStruct* drawing = nullptr;
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
};

// The lParam of TOOL_MSG_REQUEST with TOOL_REQ_COMMAND. Request words: 0x4000 finish the tool of
// `commandId`, 0x6000 finish the running tool (command id 0), 16 refresh the tool of `commandId`.
struct ToolCommandRequest {
    DWORD request;
    LONG commandId;
    LONG one; // 1
};

// The lParam of TOOL_MSG_RUNTOOL (posted with wParam 0): run the tool of a command name with set-up
// values. The sender makes the record with `new`, the name with array new and the values with
// `CoTaskMemAlloc`; the frame then owns all three and frees them (the values cleared first).
struct RunToolRequest {
    char* name = nullptr;       // the tool's command name ("#CMD_PICKPOINT"), zero-terminated
    WORD count = 0;             // the number of values
    WORD unused = 0;
    VARIANT* values = nullptr;  // `count` VARIANTs, or null when there are none
    DWORD reserved1 = 0;
    DWORD reserved2 = 0;
};

// Message 4537, posted with wParam a ViewCenterRequest (made with `new`; the frame frees it) and
// lParam 0: the active view of the current drawing is centred on (x, y), its extents shrunk by
// `zoom` (1: the same size).
enum : UINT { TOOL_MSG_CENTERVIEW = 4537 };
struct ViewCenterRequest {
    LONG reserved = 0; // 0
    LONG centre = 1;   // 1: centre the view on the point
    LONG redraw = 1;   // 1: redraw the view
    LONG unused = 0;
    double zoom = 1.0;
    double x = 0.0;
    double y = 0.0;
};
static_assert(sizeof(ViewCenterRequest) == 40, "the centre request is 40 bytes");

// ---- the records of ETRegisterTools ---------------------------------------------------------------
// A tool's local property tree as the host reads it.
struct LocalTreeInfo {
    LONG kind = 1;                                 // 1: built by the library's default
    CList<DWORD, DWORD> propertyIds{10};            // property ids; one id 0 after construction
    LONG count = 0;
    WORD treeNumber = 215;
    WORD value = 3;
    CList<int, int> nodeTypes{10};                  // enumDBGTreeNodeTypes values
    DWORD flags = 0;                                // bits 0x200 and 0x1000: see EDDMyCanYou
    DWORD word1 = 0;
    DWORD word2 = 0;

    LocalTreeInfo() { propertyIds.AddTail(DWORD(0)); }
    LocalTreeInfo(const LocalTreeInfo&) = delete;
    LocalTreeInfo& operator=(const LocalTreeInfo&) = delete;
};

enum : WORD {
    TOOL_EXTRA_MARKED = 0x1,     // set by the tool table
    TOOL_EXTRA_LOCAL_TREE = 0x2, // the tool has a local property tree
};

// Owned by its ToolRecord.
struct ToolExtraInfo {
    DWORD reserved = 0;
    WORD flags = 0; // TOOL_EXTRA_*
    LocalTreeInfo localTree;

    ToolExtraInfo() {
        localTree.kind = 0;
        localTree.count = 0;
        localTree.treeNumber = 0;
        localTree.value = 0;
        localTree.flags = 0;
        localTree.word1 = 0;
        localTree.word2 = 0;
    }
    ToolExtraInfo(const ToolExtraInfo&) = delete;
    ToolExtraInfo& operator=(const ToolExtraInfo&) = delete;
};

// One tool of a library. ETRegisterTools answers an array made with `new ToolRecord[count]`; the
// array, its texts (`new char[]`) and its extra information belong to the host, which frees them all
// with `delete[]` of the array.
struct ToolRecord {
    DWORD reserved0 = 0;
    char* name = nullptr;        // the menu path, one level per line ("Format\nPainter")
    char* commandName = nullptr; // without its "#" ("CMD_COPYPROPERTIES")
    char* menuText = nullptr;    // with '&' before the access key
    char* prompt = nullptr;
    char* toolTip = nullptr;
    BYTE option = 0;
    DWORD reserved28[4] = {0, 0, 0, 0};
    LONG valueA = 0;
    DWORD reserved48 = 0;
    BYTE reserved52 = 0;
    LONG flagB = 0;
    DWORD reserved60 = 0;
    LONG reserved64 = -1;
    BYTE reserved68 = 0;
    LONG flagC = 0;
    DWORD reserved76 = 0;
    BYTE flagD = 1;
    LONG helpId = 0;
    ToolExtraInfo* extra = nullptr;
    DWORD reserved92[2] = {0, 0};
    IUnknown* object = nullptr; // released with the record when set

    ToolRecord() = default;
    ~ToolRecord() {
        delete[] name;
        delete[] commandName;
        delete[] menuText;
        delete[] prompt;
        delete[] toolTip;
        delete extra;
        if (object) object->Release();
    }
    ToolRecord(const ToolRecord&) = delete;
    ToolRecord& operator=(const ToolRecord&) = delete;
};

// ---- records the host hands a dragger -------------------------------------------------------------
// EDDonDBAPIchange: what changed in the drawing (the host's change code, such as 20531 for the
// drawing unit or 20569 for a drawing the tool must attach to again).
struct ToolChangeRecord {
    WORD code = 0;
};

// EDDGetShotKeyInfo: the first and third pointers are buffers of at least 128 bytes; the dragger
// writes the key text (line 1 of the item's string, blanks removed) into the first and the item's
// prompt (line 0) into the third; the second is the host's.
struct ToolShotKeyInfo {
    char* keyText = nullptr;
    void* reserved = nullptr;
    char* promptText = nullptr;
};

// One allowed regen method of an availability request; method 0 means "any".
struct ToolRegenMethodEntry {
    ToolRegenMethodEntry* next = nullptr;
    LONG regenMethod = 0;
};

// The host's tool-availability request (EDDMyCanYou). The dragger stores its answer and the drawing
// change counter it belongs to; a request whose counter differs from the drawing's is evaluated
// again (a new request carries -1).
struct ToolAvailabilityRequest {
    DWORD selectionFlags = 0;
    DWORD requestFlags = 0;
    WORD spaceMask = 0;
    WORD kindMask = 0;
    LONG requiredCount = 0;
    ToolRegenMethodEntry* regenMethods = nullptr;
    LONG answer = 0;         // the selection test's result, stored by the dragger
    LONG changeCounter = -1; // the drawing change counter of `answer`
};

// ---- the exports ----------------------------------------------------------------------------------
// The glyph-DC access callback the host hands every dragger: answers its memory device context.
typedef HDC (*GlyphDCAccessProc)();

// Module-level exports.
typedef int (*ETRegisterToolsProc)(ToolRecord** records, int* word);
typedef int (*ETGetImageIDProc)(int kind);
typedef int (*EDDGetDraggersCountProc)();
typedef EDBaseDragger* (*EDDCDraggerProc)(int firstId, int commandId, void* third);
typedef int (*EDDIsSelectorProc)(int value);
typedef int (*EDDFindLocalTreeProc)(int value, int value2);
typedef void (*EDDDDraggerProc)(EDBaseDragger* dragger, int deleteFlag);
typedef void (*EDDcleanupProc)(EDBaseDragger* dragger);
typedef INT_PTR (*EDDMyCanYouProc)(EDBaseDragger* dragger, int flag, ToolAvailabilityRequest* request);
typedef INT_PTR (*EDDGetShotKeyInfoProc)(EDBaseDragger* dragger, int hostId, ToolShotKeyInfo* info);

// Dragger shims, in the order of the dragger's operations.
typedef INT_PTR (*EDDCanEditSelectProc)(EDBaseDragger* d);
typedef INT_PTR (*EDDSetMainFrameWndProc)(EDBaseDragger* d, HWND frame);
typedef INT_PTR (*EDDAccessToGlyphDCProc)(EDBaseDragger* d, GlyphDCAccessProc callback);
typedef EDBaseDragger* (*EDDsleepProc)(EDBaseDragger* d);
typedef INT_PTR (*EDDwakeupProc)(EDBaseDragger* d, int value, int value2);
typedef INT_PTR (*EDDSaveServerItemPointerProc)(EDBaseDragger* d, void* serverItem);
typedef INT_PTR (*EDDSetPrevDraggerProc)(EDBaseDragger* d, EDBaseDragger* interrupted);
typedef INT_PTR (*EDDresetProc)(EDBaseDragger* d, DrawingStruct* drawing);
typedef INT_PTR (*EDDnextpointProc)(EDBaseDragger* d, VertexStruct* vertex, WORD flags);
typedef INT_PTR (*EDDdragProc)(EDBaseDragger* d, VertexStruct* vertex, WORD flags);
typedef INT_PTR (*EDDcancancelProc)(EDBaseDragger* d);
typedef INT_PTR (*EDDcancelProc)(EDBaseDragger* d);
typedef EDBaseDragger* (*EDDbyebyeProc)(EDBaseDragger* d);
typedef INT_PTR (*EDDGetLastPointProc)(EDBaseDragger* d, VertexStruct* vertex);
typedef INT_PTR (*EDDOnEditFieldLockProc)(EDBaseDragger* d, int fieldId, int lock);
typedef INT_PTR (*EDDOnEditFieldChangeProc)(EDBaseDragger* d, int fieldId, const char* text);
typedef INT_PTR (*EDDOnUCEditFieldChangeProc)(EDBaseDragger* d, int fieldId, const OLECHAR* text);
typedef INT_PTR (*EDDvarnumberProc)(EDBaseDragger* d);
typedef INT_PTR (*EDDvarnamelengthProc)(EDBaseDragger* d, int value);
typedef INT_PTR (*EDDvarnameProc)(EDBaseDragger* d, int value, int value2);
typedef INT_PTR (*EDDvarinfoProc)(EDBaseDragger* d, int value);
typedef INT_PTR (*EDDcandragdepressedProc)(EDBaseDragger* d);
typedef INT_PTR (*EDDcangetimmediateProc)(EDBaseDragger* d);
typedef INT_PTR (*EDDwantsnextpointfilteredProc)(EDBaseDragger* d);
typedef INT_PTR (*EDDCanOleSupportProc)(EDBaseDragger* d);
typedef INT_PTR (*EDDCanEditFacetProc)(EDBaseDragger* d);
typedef INT_PTR (*EDDCanEditPropertyProc)(EDBaseDragger* d);
typedef INT_PTR (*EDDshiftdownProc)(EDBaseDragger* d, int value);
typedef INT_PTR (*EDDshiftupProc)(EDBaseDragger* d, int value);
typedef INT_PTR (*EDDsupportsTemporaryORTHOProc)(EDBaseDragger* d);
typedef INT_PTR (*EDDgetfirstchangedcontentsProc)(EDBaseDragger* d, CString* text, int* flags);
typedef INT_PTR (*EDDgetnextchangedcontentsProc)(EDBaseDragger* d, CString* text, int* flags);
typedef INT_PTR (*EDDgetfirstchangedUCcontentsProc)(EDBaseDragger* d, BSTR* text, int* flags);
typedef INT_PTR (*EDDgetnextchangedUCcontentsProc)(EDBaseDragger* d, BSTR* text, int* flags);
typedef INT_PTR (*EDDgetAddedGraphicProc)(EDBaseDragger* d);
typedef INT_PTR (*EDDlevelProc)(EDBaseDragger* d);
typedef INT_PTR (*EDDonenterProc)(EDBaseDragger* d);
typedef INT_PTR (*EDDonctrlenterProc)(EDBaseDragger* d);
typedef INT_PTR (*EDDcanhavelocalmenuProc)(EDBaseDragger* d);
typedef INT_PTR (*EDDonLocalMenuProc)(EDBaseDragger* d, int code, int hostId, int value, int value2);
typedef INT_PTR (*EDDondblclkProc)(EDBaseDragger* d);
typedef INT_PTR (*EDDonDBAPIchangeProc)(EDBaseDragger* d, int mode, ToolChangeRecord* record, VertexStruct* vertex);
typedef INT_PTR (*EDDcurrentcursorProc)(EDBaseDragger* d);
typedef INT_PTR (*EDDwantspredefinedProc)(EDBaseDragger* d, int value);
typedef INT_PTR (*EDDpredefinedProc)(EDBaseDragger* d, int value);
typedef INT_PTR (*EDDyourfirstIDisProc)(EDBaseDragger* d, int firstId);
typedef INT_PTR (*EDDpreferstohidepreviousProc)(EDBaseDragger* d);
typedef INT_PTR (*EDDmyfirstIDisProc)(EDBaseDragger* d);
typedef INT_PTR (*EDDgetfirstIDProc)(EDBaseDragger* d);
typedef INT_PTR (*EDDgetnextIDProc)(EDBaseDragger* d);
typedef INT_PTR (*EDDgetORTHOOriginProc)(EDBaseDragger* d);
typedef INT_PTR (*EDDgetpromptIDProc)(EDBaseDragger* d);
typedef INT_PTR (*EDDgetHelpIDProc)(EDBaseDragger* d);
typedef INT_PTR (*EDDgetfirstLMIDSProc)(EDBaseDragger* d);
typedef INT_PTR (*EDDgetnextLMIDSProc)(EDBaseDragger* d);
typedef INT_PTR (*EDDCanYouProc)(EDBaseDragger* d, int value, int value2);
typedef INT_PTR (*EDDallowsUndoProc)(EDBaseDragger* d);
typedef INT_PTR (*EDDAllowsChangeWorkPlaneProc)(EDBaseDragger* d);
typedef INT_PTR (*EDDAllowsBRenderProc)(EDBaseDragger* d);
typedef INT_PTR (*EDDIsRenderChangedWhileDragProc)(EDBaseDragger* d);
typedef INT_PTR (*EDDGetCommandIDProc)(EDBaseDragger* d);
// The string loaders take a null dragger too (the library's own resources answer then); `size` is
// the buffer's size in bytes. The local-menu forms take the host's id.
typedef INT_PTR (*EDDLoadLMStringProc)(EDBaseDragger* d, char* buffer, int hostId, int size);
typedef INT_PTR (*EDDLoadLMImagesProc)(EDBaseDragger* d, HIMAGELIST* list, int* index, int hostId);
typedef INT_PTR (*EDDLoadTitleStringProc)(EDBaseDragger* d, char* buffer, int id, int size);
typedef INT_PTR (*EDDLoadPromptStringProc)(EDBaseDragger* d, char* buffer, int id, int size);
typedef INT_PTR (*EDDLoadLMPromptStringProc)(EDBaseDragger* d, char* buffer, int hostId, int size);
typedef INT_PTR (*EDDSetupProc)(EDBaseDragger* d, short count, VARIANT* args);
typedef INT_PTR (*EDDpaintDProc)(EDBaseDragger* d, DrawingStruct* drawing);
typedef INT_PTR (*EDDGetRegenMethodProc)(EDBaseDragger* d);
typedef INT_PTR (*EDDdrawProc)(EDBaseDragger* d);
typedef INT_PTR (*EDDpaintProc)(EDBaseDragger* d);
typedef INT_PTR (*EDDeraseProc)(EDBaseDragger* d);
typedef INT_PTR (*EDDSaveLastMousePosProc)(EDBaseDragger* d, VertexStruct* vertex, MatrixStruct* plane);
typedef INT_PTR (*EDDGetLastMousePosProc)(EDBaseDragger* d, VertexStruct* vertex, MatrixStruct** plane);
typedef INT_PTR (*EDDSaveUnfilteredMousePosProc)(EDBaseDragger* d, VertexStruct* vertex);
typedef INT_PTR (*EDDGetActiveViewportProc)(EDBaseDragger* d);
typedef INT_PTR (*EDDGetSelRectProc)(EDBaseDragger* d);
typedef INT_PTR (*EDDGetRefPointProc)(EDBaseDragger* d, VertexStruct* vertex);
typedef INT_PTR (*EDDGetRotPointProc)(EDBaseDragger* d, VertexStruct* vertex);
typedef INT_PTR (*EDDTakeThisCharProc)(EDBaseDragger* d, int value, int value2, int value3, int value4);
typedef INT_PTR (*EDDOnCommandCoordModesProc)(EDBaseDragger* d);
typedef INT_PTR (*EDDOnDrawingCharProc)(EDBaseDragger* d, int value);
typedef INT_PTR (*EDDGetTargetDrawingProc)(EDBaseDragger* d);
typedef INT_PTR (*EDDGetViewportProc)(EDBaseDragger* d);
// data null: ExtInquiry(code); else ExtInquiryData(code, data, out).
typedef INT_PTR (*EDDExtInquiryProc)(EDBaseDragger* d, int code, void* data, INT_PTR* out);
typedef INT_PTR (*EDDGetAccTableLengthProc)(EDBaseDragger* d);
typedef INT_PTR (*EDDGetAccTableProc)(EDBaseDragger* d, struct tagACCEL* table);
typedef INT_PTR (*EDDOnTimerProc)(EDBaseDragger* d, int value);
typedef INT_PTR (*EDDGetLMHelpIDProc)(EDBaseDragger* d, int hostId);
