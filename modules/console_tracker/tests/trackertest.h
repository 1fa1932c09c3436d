// What the tracker's tests share: ConsoleTracker.so loaded as the host loads it, a recording drag site
// served by the stand-in console module, and a recording tool the tracker stands in front of.
#pragma once

#include <draggers/edbasedragger.h>
#include <hostfixture.h>
#include <hosttools.h>
#include <toolmouse.h>
#include <zozozidrag.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace trackertest {

// Every call of the console's drag site, as "Operation arguments".
class RecordingSite : public CZOZOziDrag {
public:
    void SetPrevTool(UINT toolId) override;
    void SpyEnd() override;
    int ToolNotify(INT32 point, short code) override;
    int NextPoint(void* point, int flags, int result) override;
    int Cancel() override;
    int LocalMenuCommand(int a, UINT commandId, int b) override;
    int Enter() override;
    int CtrlEnter() override;
    int DoubleClick() override;
    int LocalMenuInfo(int id, const char* text) override;
    int SetBarTitle(const char* text) override;
    int PromptText(const char* text) override;
    int Char(int character, int repeat, int a, int b) override;
    int EditFieldText(int field, const char* text) override;
    int PropertyText(const char* name, const char* text) override;
    int LockField(UINT toolId, int propertyId, int lock) override;
    int PropertyState(const char* name, int a, int b) override;
    void Sleep(UINT toolId) override;
    void WakeUp(UINT toolId) override;

    std::vector<std::string> Take();
    std::vector<std::string> calls;
    // NextPoint answers this when set, else the answer it is given.
    int nextPointAnswer = 0;
    bool answerNextPoint = false;
    // The point record ToolNotify found behind its handle (x of it), -1 for none.
    double notifiedX = -1;
};

// A tool of the test: each operation it overrides is recorded ("Name args") and answers `answer`.
class Tracked : public EDBaseDragger {
public:
    Tracked();
    ~Tracked() override;
    static constexpr int kCommandId = 33500;
    int answer = 0x80000 | 7;
    std::vector<std::string> calls;
    std::vector<std::string> Take();

    EDBaseDragger* Sleep() override;
    int WakeUp(int value, int value2) override;
    int Reset(DrawingStruct* drawing) override;
    int NextPoint(VertexStruct* vertex, WORD flags) override;
    int Drag(VertexStruct* vertex, WORD flags) override;
    int CanCancel() override;
    int Cancel() override;
    int OnEditFieldLock(int fieldId, int lock) override;
    int OnEditFieldChange(int fieldId, const char* text) override;
    int OnUCEditFieldChange(int fieldId, const OLECHAR* text) override;
    int VarNumber() override;
    int ShiftDown(int value) override;
    int ShiftUp(int value) override;
    int OnFieldChange(int index, const char* text) override;
    int OnFieldLock(int index) override;
    int OnFieldUnlock(int index) override;
    int GetFieldContents(int index, CString* text, int* flags) override;
    int HandleLocalMenu(int code, int value) override;
    int OnEnter() override;
    int OnCtrlEnter() override;
    int OnLocalMenu(int code, int moduleId, int value, int value2) override;
    int OnDblClk() override;
    int CurrentCursor() override;
    int GetPromptID() override;
    int GetHelpID() override;
    int GetFirstLMIDS() override;
    int GetNextLMIDS() override;
    int CanYou(int value, int value2) override;
    int AllowsUndo() override;
    int LoadTitleString(char* buffer, int id, int size) override;
    int TakeThisChar(int value, int value2, int value3, int value4) override;
    int ExtInquiryData(int code, void* data, INT_PTR* out) override;
    int ExtInquiry(int code) override;
    int GetAccTable(struct tagACCEL* table) override;
    int OnTimer(int value) override;
    int GetLMHelpID(int hostId) override;
    // Operations the tracker only passes on.
    int CanEditSelect() override;
    int SetMainFrameWnd(HWND) override;
    int SaveServerItemPointer(void*) override;
    int GetLastPoint(VertexStruct*) override;
    int VarNameLength(int) override;
    int VarName(int, int) override;
    int VarInfo(int) override;
    int CanDragDepressed() override;
    int CanGetImmediate() override;
    int WantsNextPointFiltered() override;
    int CanOleSupport() override;
    int CanEditFacet() override;
    int CanEditProperty() override;
    int SupportsTemporaryORTHO() override;
    int CanRun() override;
    int CanHaveLocalMenu() override;
    int WantsPredefined(int) override;
    int Predefined(int) override;
    int YourFirstIDIs(int) override;
    int PrefersToHidePrevious() override;
    int MyFirstIDIs() override;
    int GetFirstID() override;
    int GetNextID() override;
    int GetORTHOOrigin() override;
    int AllowsChangeWorkPlane() override;
    int PaintD(DrawingStruct*) override;
    int GetRegenMethod() override;
    int Draw() override;
    int Paint() override;
    int Erase() override;
    int GetSelRect() override;
    int GetRefPoint(VertexStruct*) override;
    int GetRotPoint(VertexStruct*) override;
    int OnCommandCoordModes() override;
    int OnDrawingChar(int) override;
    int GetAccTableLength() override;
    int ReservedFlag() override;
    int ReservedQuery(int) override;
    int SaveUnfilteredMousePos(VertexStruct*) override;
    int SaveLastMousePos(VertexStruct*, const MatrixStruct*) override;
    int GetLastMousePos(VertexStruct*, MatrixStruct**) override;
    int LoadLMString(char*, int, int) override;
    int LoadLMImages(HIMAGELIST*, int*, int) override;
    int OnDBAPIChange(int, ToolChangeRecord*, VertexStruct*) override;
    int InstallDefaultTree(const char*, BYTE, LONG) override;
    int RestoreDefaultTree() override;
    int TextToInt(const char*, int) override;
    int IntToText(int, CString*) override;
    int NumericToText(double, CString*) override;
    int AngleToText(double, CString*, int) override;
    int DoubleToText(double, CString*) override;
    int GetFirstChangedContents(CString*, int*) override;
    int GetNextChangedContents(CString*, int*) override;
    int GetFirstChangedUCContents(BSTR*, int*) override;
    int GetNextChangedUCContents(BSTR*, int*) override;
    int AccessToGlyphDC(GlyphDCAccessProc) override;
    int OnUCFieldChange(int index, const OLECHAR*) override;
    double TextToNumeric(const char*) override;
    double TextToAngle(const char*, int mode) override;
    double TextToDouble(const char*, double) override;
    ViewportStruct* GetActiveViewport() override;
    ViewportStruct* GetViewport() override;
    LRESULT SetWorkPlane(const MatrixStruct*, int value) override;
    // Recorded, then the library's loaders (the texts of the resource instance).
    int LoadPromptString(char* buffer, int id, int size) override;
    int LoadLMPromptString(char* buffer, int moduleId, int size) override;

    // What GetPromptID, GetFirstLMIDS and GetNextLMIDS answer (string ids of the test's resources).
    int promptId = 7001;
    int firstMenuId = 0;
    int nextMenuId = 0;
};

// ConsoleTracker.so, loaded once for the whole test program, with its own exports.
struct TrackerLibrary {
    std::unique_ptr<HostToolLibrary> library;
    int (*changeLevel)(int) = nullptr;
    ETNotifyToolProc notifyTool = nullptr;
    const HostToolExports& E() const { return library->Exports(); }
    LONG First() const { return library->BaseId(); }
};
TrackerLibrary& Tracker();

// A drawing, the stand-in console loaded with a recording site (unless a test says there is no
// console), and helpers that make trackers as the host does.
class TrackerTest : public DrawingTest {
protected:
    void SetUp() override;
    void TearDown() override;
    // Loads the stand-in console with the recording site.
    void LoadConsole();
    // A tracker as the host makes one (EDDCDragger with equal ids), in front of `wrapped` when given.
    EDBaseDragger* NewTracker(EDBaseDragger* wrapped = nullptr);
    // Ends a tracker as the host does (ByeBye, then EDDDDragger).
    void EndTracker(EDBaseDragger* tracker);
    const HostToolExports& E() const { return Tracker().E(); }

    RecordingSite site_;
    HMODULE console_ = nullptr;
    std::unique_ptr<Tracked> tracked_;
};

} // namespace trackertest
