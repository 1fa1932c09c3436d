// The console tracker: a tool that stands in front of the running tool. It passes every operation on
// to that tool and returns its answers, and reports what the user does with the tool (its start,
// points, cancels, local-menu picks, keys, prompts and titles, typed characters, edit-field input,
// sleep and wake-up) to the command console's drag site.
#pragma once

#include <draggers/edbasedragger.h>

#include <zozozidrag.h>

// Answer bits the tracker adds.
enum : int {
    kTrackerMarked = 0x80000,        // in a wrapped tool's answer: the tracker adds kTrackerSeen
    kTrackerSeen = 0x400000,
    kTrackerKey = 0x10,              // Enter, Ctrl+Enter and local-menu picks of a wrapped tool
    kTrackerWakeUp = 0x4,
    kTrackerFirstReset = 0x600041,   // attached to the wrapped tool's own drawing
    kTrackerReset = 0x400001,        // with the wrapped tool's Reset answer
    kTrackerIdleReset = 0x200001,    // asleep or with nothing wrapped, with the library's answer
    kTrackerMenuClosed = 0x804000,   // OnLocalMenu(-1, 98)
};

// The level the tracker answers to Level: held negated while a tracking run goes on.
inline constexpr int kTrackerStartLevel = 1000;
// A level at which no tracker is made.
inline constexpr int kTrackerForbidden = -1;
// Local-menu ids reach the console raised by this much.
inline constexpr int kConsoleMenuOffset = 36901;

class CZOZOziDragger : public EDBaseDragger {
public:
    CZOZOziDragger();
    ~CZOZOziDragger() override;

    // The console's drag site: found at construction, or once the console has made it (a tracker
    // started before the console's window hears the user from then on); null without a console.
    CZOZOziDrag* Site();
    // The tool the tracker stands in front of, or null.
    EDBaseDragger* Wrapped() const { return m_prevDragger; }
    HINSTANCE OwnResourceInstance() const { return m_ownResource; }

    // ---- overridden operations ------------------------------------------------------------------
    int CanEditSelect() override;
    int SetMainFrameWnd(HWND frame) override;
    int AccessToGlyphDC(GlyphDCAccessProc callback) override;
    EDBaseDragger* Sleep() override;
    int WakeUp(int value, int value2) override;
    int SaveServerItemPointer(void* serverItem) override;
    int SetPrevDragger(EDBaseDragger* interrupted) override;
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
    double TextToNumeric(const char* text) override;
    double TextToAngle(const char* text, int mode) override;
    int TextToInt(const char* text, int defaultValue) override;
    double TextToDouble(const char* text, double defaultValue) override;
    int NumericToText(double value, CString* text) override;
    int AngleToText(double angle, CString* text, int mode) override;
    int IntToText(int value, CString* text) override;
    int DoubleToText(double value, CString* text) override;
    int CanRun() override;
    int OnFieldChange(int index, const char* text) override;
    int OnUCFieldChange(int index, const OLECHAR* text) override;
    int OnFieldLock(int index) override;
    int OnFieldUnlock(int index) override;
    int GetFieldContents(int index, CString* text, int* flags) override;
    int HandleLocalMenu(int code, int value) override;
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
    int GetCommandID() override;
    int LoadLMString(char* buffer, int moduleId, int size) override;
    int LoadLMImages(HIMAGELIST* list, int* index, int moduleId) override;
    int LoadTitleString(char* buffer, int id, int size) override;
    int LoadPromptString(char* buffer, int id, int size) override;
    int LoadLMPromptString(char* buffer, int moduleId, int size) override;
    int PaintD(DrawingStruct* drawing) override;
    int GetRegenMethod() override;
    int Draw() override;
    int Paint() override;
    int Erase() override;
    int SaveLastMousePos(VertexStruct* vertex, const MatrixStruct* plane) override;
    int GetLastMousePos(VertexStruct* vertex, MatrixStruct** plane) override;
    int SaveUnfilteredMousePos(VertexStruct* vertex) override;
    ViewportStruct* GetActiveViewport() override;
    int ReservedQuery(int value) override;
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
    LRESULT SetWorkPlane(const MatrixStruct* matrix, int value) override;
    int GetAccTable(struct tagACCEL* table) override;
    int ReservedFlag() override;
    int OnTimer(int value) override;
    int GetLMHelpID(int hostId) override;

    // ---- added operations: the library members, run on the wrapped tool -------------------------
    virtual void CleanupTracked();
    virtual int MyCanYouTracked(int flag, ToolAvailabilityRequest* request);
    virtual int GetShotKeyInfoTracked(int hostId, ToolShotKeyInfo* info);

private:
    // A tool is wrapped and the tracker itself is awake: operations go to the wrapped tool.
    bool Forwarding() const { return m_prevDragger && !m_asleep2; }
    // The text of string `id` (line `line`) from the wrapped tool's resource instance into buffer.
    bool WrappedStringLine(int id, int line, char* buffer, int size) const;
    // Reports local-menu item `id` (with its text) after the wrapped tool answered it.
    int ReportMenuItem(int id);
    // The three inquiries on a host inquiry object (51, 52) and on an automation tool (54).
    void ReportInquiryItem(IUnknown* object, bool flags);
    void ReportAutomationTool(IUnknown* object);

public:
    // Own fields, in order.
    int m_wrappedAsleep = 0;
    HINSTANCE m_ownResource = nullptr;
    int m_firstInquiry = 1;
    CZOZOziDrag* m_site = nullptr;
};

// Module state: the level and whether it is held negated, and the one live tracker.
int TrackerLevel();
int TrackerLevelNegated();
CZOZOziDragger* CurrentTracker();
