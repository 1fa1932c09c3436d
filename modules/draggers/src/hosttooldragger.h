// A dragger in front of one of the host's own tools. The host's tools are no dragger objects: a tool
// of this library handed one as its interrupted tool (EDDSetPrevDragger) is given this dragger instead,
// which runs each operation the protocol exports on the host's tool through the host's exports, so
// that chaining to it (sleep, wake-up, painting, a tracker standing in front) works as with a
// library's tool.
#pragma once

#include "draggers/edbasedragger.h"

#include <hosttools.h>

#include <memory>

class CHostToolDragger : public EDBaseDragger {
public:
    CHostToolDragger(EDBaseDragger* tool, const HostOwnTool& info);
    // The host's tool installed no tree of this dragger: nothing is put back at its end.
    ~CHostToolDragger() override;

    // The host's pointer of the tool.
    EDBaseDragger* HostTool() const { return m_hostTool; }

    int CanEditSelect() override;
    int SetMainFrameWnd(HWND frame) override;
    int AccessToGlyphDC(GlyphDCAccessProc callback) override;
    EDBaseDragger* Sleep() override;
    int WakeUp(int value, int value2) override;
    int SaveServerItemPointer(void* serverItem) override;
    int Reset(DrawingStruct* drawing) override;
    int NextPoint(VertexStruct* vertex, WORD flags) override;
    int Drag(VertexStruct* vertex, WORD flags) override;
    int CanCancel() override;
    int Cancel() override;
    EDBaseDragger* ByeBye() override;
    int GetLastPoint(VertexStruct* vertex) override;
    int OnEditFieldLock(int fieldId, int lock) override;
    int OnEditFieldChange(int fieldId, const char* text) override;
    int OnUCEditFieldChange(int fieldId, const OLECHAR* text) override;
    int VarNumber() override;
    int VarNameLength(int value) override;
    int VarName(int value, int value2) override;
    int VarInfo(int value) override;
    int CanDragDepressed() override;
    int CanGetImmediate() override;
    int WantsNextPointFiltered() override;
    int CanOleSupport() override;
    int CanEditFacet() override;
    int CanEditProperty() override;
    int ShiftDown(int value) override;
    int ShiftUp(int value) override;
    int SupportsTemporaryORTHO() override;
    int GetFirstChangedContents(CString* text, int* flags) override;
    int GetNextChangedContents(CString* text, int* flags) override;
    int GetFirstChangedUCContents(BSTR* text, int* flags) override;
    int GetNextChangedUCContents(BSTR* text, int* flags) override;
    GraphicStruct* GetAddedGraphic() override;
    int InstallDefaultTree(const char* name, BYTE kind, LONG regenMethod) override;
    int RestoreDefaultTree() override;
    int Level() override;
    int OnEnter() override;
    int OnCtrlEnter() override;
    int CanHaveLocalMenu() override;
    int OnLocalMenu(int code, int moduleId, int value, int value2) override;
    int OnDblClk() override;
    int OnDBAPIChange(int mode, ToolChangeRecord* record, VertexStruct* vertex) override;
    int CurrentCursor() override;
    int WantsPredefined(int value) override;
    int Predefined(int value) override;
    int YourFirstIDIs(int firstId) override;
    int PrefersToHidePrevious() override;
    int MyFirstIDIs() override;
    int GetFirstID() override;
    int GetNextID() override;
    int GetORTHOOrigin() override;
    int GetPromptID() override;
    int GetHelpID() override;
    int GetFirstLMIDS() override;
    int GetNextLMIDS() override;
    int CanYou(int value, int value2) override;
    int AllowsUndo() override;
    int AllowsChangeWorkPlane() override;
    int AllowsBRender() override;
    int IsRenderChangedWhileDrag() override;
    int GetCommandID() override;
    int LoadLMString(char* buffer, int moduleId, int size) override;
    int LoadLMImages(HIMAGELIST* list, int* index, int moduleId) override;
    int LoadTitleString(char* buffer, int id, int size) override;
    int LoadPromptString(char* buffer, int id, int size) override;
    int LoadLMPromptString(char* buffer, int moduleId, int size) override;
    int Setup(short count, VARIANT* args) override;
    int PaintD(DrawingStruct* drawing) override;
    int GetRegenMethod() override;
    int Draw() override;
    int Paint() override;
    int Erase() override;
    int SaveLastMousePos(VertexStruct* vertex, const MatrixStruct* plane) override;
    int GetLastMousePos(VertexStruct* vertex, MatrixStruct** plane) override;
    int SaveUnfilteredMousePos(VertexStruct* vertex) override;
    ViewportStruct* GetActiveViewport() override;
    int GetSelRect() override;
    int GetRefPoint(VertexStruct* vertex) override;
    int GetRotPoint(VertexStruct* vertex) override;
    int TakeThisChar(int value, int value2, int value3, int value4) override;
    int OnCommandCoordModes() override;
    int OnDrawingChar(int value) override;
    DrawingStruct* GetTargetDrawing() override;
    ViewportStruct* GetViewport() override;
    int ExtInquiryData(int code, void* data, INT_PTR* out) override;
    int ExtInquiry(int code) override;
    int GetAccTableLength() override;
    int GetAccTable(struct tagACCEL* table) override;
    int OnTimer(int value) override;
    int GetLMHelpID(int hostId) override;

private:
    EDBaseDragger* m_hostTool;
    const HostToolExports& m_e;
};

// What EDDSetPrevDragger gives `dragger` for `interrupted`: a CHostToolDragger kept for `dragger`
// when the interrupted tool is one of the host's own, else `interrupted` itself. The one kept before
// for `dragger` is handed to `released` (freed by the caller once the dragger no longer holds it).
EDBaseDragger* DraggersInterruptedFor(EDBaseDragger* dragger, EDBaseDragger* interrupted,
                                      std::unique_ptr<EDBaseDragger>& released);
// Frees the CHostToolDragger kept for a dragger that was destroyed.
void DraggersForgetInterrupted(EDBaseDragger* dragger);
// A dragger the host is answered (EDDsleep, EDDbyebye): the host's own pointer for a CHostToolDragger.
EDBaseDragger* DraggersHostPointer(EDBaseDragger* answer);
