// The base class of every tool object (dragger) of the tool protocol. The export layer turns each
// host event or query into one virtual operation of this class; a tool overrides the operations it
// needs. The base gives every operation a default answer and carries what all tools share: chaining
// to an interrupted tool, attaching to a drawing and its active viewport, the drawing's default
// property tree, the edit-field bookkeeping, text and number conversion, the last mouse position,
// unit-change rescaling, accelerators and shortcut texts, the availability test and picking, and the
// messages to the host's frame window.
#pragma once

#include <afx.h>
#include <afxtempl.h>
#include <coredb.h>
#include <tooldefs.h>
#include <windows.h>

struct CDimData;
struct RenderSceneStruct;

// What a tool answers from GetDefaultTreeInfo: the property style whose tree the tool installs.
struct DraggerDefaultTreeInfo {
    const char* name;
    BYTE kind;
};

// The most edit fields a tool has: ids at or above the first id plus this are not the tool's.
inline constexpr int kDraggerMaxFields = 16;

class EDBaseDragger {
public:
    // Answer bits the base gives (their meaning is the host's).
    enum : int {
        kResetRunning = 4,
        kEnd = 0x4000,
        kWakeUp = 0x10000,
        kCanYouDefault = 0x8000,
        kNotAvailable = 0x400,
        kFieldsChanged = 8,
    };

    // A tool edits `target` (null: none given at construction).
    explicit EDBaseDragger(GraphicStruct* target = nullptr);
    virtual ~EDBaseDragger();
    EDBaseDragger(const EDBaseDragger&) = delete;
    EDBaseDragger& operator=(const EDBaseDragger&) = delete;

    // ---- virtual operations, in slot order ------------------------------------------------------
    virtual int CanEditSelect();
    virtual HINSTANCE SetResourceInstance(HINSTANCE module);
    virtual int SetMainFrameWnd(HWND frame);
    virtual int AccessToGlyphDC(GlyphDCAccessProc callback);
    virtual EDBaseDragger* Sleep();
    virtual int WakeUp(int value, int value2);
    virtual int SaveServerItemPointer(void* serverItem);
    virtual int SetPrevDragger(EDBaseDragger* interrupted);
    virtual int Reset(DrawingStruct* drawing);
    virtual int NextPoint(VertexStruct* vertex, WORD flags);
    virtual int Drag(VertexStruct* vertex, WORD flags);
    virtual int CanCancel();
    virtual int Cancel();
    virtual EDBaseDragger* ByeBye();
    virtual int GetLastPoint(VertexStruct* vertex);
    virtual int OnEditFieldLock(int fieldId, int lock);
    virtual int OnEditFieldChange(int fieldId, const char* text);
    virtual int OnUCEditFieldChange(int fieldId, const OLECHAR* text);
    virtual int VarNumber();
    virtual int VarNameLength(int value);
    virtual int VarName(int value, int value2);
    virtual int VarInfo(int value);
    virtual int CanDragDepressed();
    virtual int CanGetImmediate();
    virtual int WantsNextPointFiltered();
    virtual int CanOleSupport();
    virtual int CanEditFacet();
    virtual int CanEditProperty();
    virtual int ShiftDown(int value);
    virtual int ShiftUp(int value);
    virtual int SupportsTemporaryORTHO();
    virtual int GetFirstChangedContents(CString* text, int* flags);
    virtual int GetNextChangedContents(CString* text, int* flags);
    virtual int GetFirstChangedUCContents(BSTR* text, int* flags);
    virtual int GetNextChangedUCContents(BSTR* text, int* flags);
    virtual GraphicStruct* GetAddedGraphic();
    virtual int InstallDefaultTree(const char* name, BYTE kind, LONG regenMethod);
    virtual int RestoreDefaultTree();
    virtual double TextToNumeric(const char* text);
    virtual double TextToAngle(const char* text, int mode);
    virtual int TextToInt(const char* text, int defaultValue);
    virtual double TextToDouble(const char* text, double defaultValue);
    virtual int NumericToText(double value, CString* text);
    virtual int AngleToText(double angle, CString* text, int mode);
    virtual int IntToText(int value, CString* text);
    virtual int DoubleToText(double value, CString* text);
    virtual int CanRun();
    virtual int OnFieldChange(int index, const char* text);
    virtual int OnUCFieldChange(int index, const OLECHAR* text);
    virtual int OnFieldLock(int index);
    virtual int OnFieldUnlock(int index);
    virtual int GetFieldContents(int index, CString* text, int* flags);
    virtual int GetUCFieldContents(int index, BSTR* text, int* flags);
    virtual int HandleLocalMenu(int code, int value);
    virtual int Level();
    virtual int OnEnter();
    virtual int OnCtrlEnter();
    virtual int CanHaveLocalMenu();
    virtual int OnLocalMenu(int code, int moduleId, int value, int value2);
    virtual int OnDblClk();
    virtual int OnDBAPIChange(int mode, ToolChangeRecord* record, VertexStruct* vertex);
    virtual int CurrentCursor();
    virtual int WantsPredefined(int value);
    virtual int Predefined(int value);
    virtual int YourFirstIDIs(int firstId);
    virtual int PrefersToHidePrevious();
    virtual int MyFirstIDIs();
    virtual int GetFirstID();
    virtual int GetNextID();
    virtual int GetORTHOOrigin();
    virtual int GetPromptID();
    virtual int GetHelpID();
    virtual int GetFirstLMIDS();
    virtual int GetNextLMIDS();
    virtual int CanYou(int value, int value2);
    virtual int AllowsUndo();
    virtual int AllowsChangeWorkPlane();
    virtual int AllowsBRender();
    virtual int IsRenderChangedWhileDrag();
    virtual int GetCommandID();
    virtual int LoadLMString(char* buffer, int moduleId, int size);
    virtual int LoadLMImages(HIMAGELIST* list, int* index, int moduleId);
    virtual int LoadTitleString(char* buffer, int id, int size);
    virtual int LoadPromptString(char* buffer, int id, int size);
    virtual int LoadLMPromptString(char* buffer, int moduleId, int size);
    virtual int Setup(short count, VARIANT* args);
    virtual int PaintD(DrawingStruct* drawing);
    virtual int GetRegenMethod();
    virtual int Draw();
    virtual int Paint();
    virtual int Erase();
    virtual int SaveLastMousePos(VertexStruct* vertex, const MatrixStruct* plane);
    virtual int GetLastMousePos(VertexStruct* vertex, MatrixStruct** plane);
    virtual int SaveUnfilteredMousePos(VertexStruct* vertex);
    virtual const DraggerDefaultTreeInfo* GetDefaultTreeInfo();
    virtual ViewportStruct* GetActiveViewport();
    virtual int ReservedQuery(int value);
    virtual int GetSelRect();
    virtual int GetRefPoint(VertexStruct* vertex);
    virtual int GetRotPoint(VertexStruct* vertex);
    virtual int TakeThisChar(int value, int value2, int value3, int value4);
    virtual int OnCommandCoordModes();
    virtual int OnDrawingChar(int value);
    virtual DrawingStruct* GetTargetDrawing();
    virtual ViewportStruct* GetViewport();
    virtual int ExtInquiryData(int code, void* data, INT_PTR* out);
    virtual int ExtInquiry(int code);
    virtual int GetAccTableLength();
    virtual LRESULT SetWorkPlane(const MatrixStruct* matrix, int value);
    virtual int GetAccTable(struct tagACCEL* table);
    virtual int ReservedFlag();
    virtual int OnTimer(int value);
    virtual int GetLMHelpID(int hostId);
    virtual int IsPickable(GraphicStruct* graphic);
    virtual int PickFilter(void* value1, void* value2, void* value3, void* value4, double distance);

    // ---- non-virtual members --------------------------------------------------------------------
    void Cleanup();
    // The availability test: see the export EDDMyCanYou.
    int MyCanYou(int flag, ToolAvailabilityRequest* request);
    int GetShotKeyInfo(int hostId, ToolShotKeyInfo* info);
    void FreeSetupArgs();
    // Loads accelerator table `resourceId` of the resource instance and keeps `answer` for GetAccTable;
    // answers the number of entries (0: none, the id is forgotten).
    int LoadAccelerators(int resourceId, int answer);
    // A new graphic outside every drawing, put into the attached drawing's space mode.
    GraphicStruct* NewTempGraphic(int id, BYTE kind, int value);
    // The dynamic dimensions of the edit fields (more members at the end of the class).
    void DeleteDynDims();
    void DrawDynDims(ViewportStruct* viewport);
    void UpdateDynDimsVisibility();

    // Picking through the host's pick functions, directly or through the pick scene (see the
    // host's toolpicking.h for the arguments).
    double PickDistance2D(GraphicStruct* root, const VertexStruct* point, ViewportStruct* viewport,
                          VertexStruct* closestPoint, GraphicStruct* closestPart, GraphicStruct** found, double limit,
                          int flags);
    double PickClosestSegment(GraphicStruct* root, const VertexStruct* point, ViewportStruct* viewport,
                              VertexStruct* closestPoint, GraphicStruct* closestPart, GraphicStruct** found,
                              LONG* segment, double limit, int flags);
    double PickDistance(GraphicStruct* root, const VertexStruct* point, const MatrixStruct* viewMatrix,
                        VertexStruct* closestPoint, GraphicStruct* closestPart, GraphicStruct** found, double limit,
                        int flags, ViewportStruct* viewport, int renderScene = 0);
    double PickDistanceEx(GraphicStruct* root, const VertexStruct* point, const MatrixStruct* viewMatrix,
                          VertexStruct* closestPoint, GraphicStruct* closestPart, GraphicStruct** found,
                          LONG* segment, double limit, int flags, ViewportStruct* viewport);
    // The filter handed to the host: the dragger's PickFilter, 0 without a dragger.
    static int PickFilterCallback(void* candidate, void* measured, void* viewport, void* drawing, double distance,
                                  void* dragger);

    // ---- what the export layer sets and reads ---------------------------------------------------
    void SetIds(int firstCommandId, int commandId) {
        m_firstCommandId = firstCommandId;
        m_commandId = commandId;
    }
    int ToolIndex() const { return m_commandId - m_firstCommandId; }
    EDBaseDragger* PrevDragger() const { return m_prevDragger; }
    void SetDeleteFlag(int flag) { m_deleteFlag = flag; }
    DrawingStruct* Drawing() const { return m_drawing; }
    int IsAsleep() const { return m_asleep2; }
    int IsLeaving() const { return m_leaving; }
    HWND FrameWindow() const { return m_frameWnd; }

protected:
    // True for an id of one of this tool's own fields; its index into *index.
    bool OwnField(int fieldId, int* index) const;
    int FieldCount();
    void MarkFieldsChanged();
    void ReadUnitNames();
    void DisposeUnitMatrices();
    void ReadPickSceneFlag();
    void SendFrame(UINT message, WPARAM wParam, LPARAM lParam);
    // Walks the changed fields from the cursor (narrow contents).
    int NextChangedField(CString* text, int* flags);
    template <class Contents>
    int WalkChangedFields(int* flags, Contents contents);

public:
    // Fields, in declaration order.
    int m_deleteFlag = 0;
    int m_treeRestoreMode = 1;
    void* m_serverItem = nullptr;
    int m_asleep1 = 0;
    int m_asleep2 = 0;
    int m_leaving = 0;
    int m_pickScene = 0;
    int m_wideFields = 0;
    short m_setupCount = 0;
    VARIANT* m_setupArgs = nullptr;
    HWND m_viewWnd = nullptr;
    HWND m_frameWnd = nullptr;
    ViewportStruct* m_viewport = nullptr;
    EDBaseDragger* m_prevDragger = nullptr;
    GraphicStruct* m_target = nullptr;
    int m_targetGiven = 0;
    DrawingStruct* m_drawing = nullptr;
    int m_inProgress = 0;
    int m_firstFieldId = -1;
    int m_firstCommandId = 0;
    int m_commandId = 0;
    int m_fieldLock[kDraggerMaxFields] = {};
    int m_fieldChanged[kDraggerMaxFields] = {};
    int m_fieldEcho[kDraggerMaxFields] = {};
    int m_fieldCursor = 0;
    double m_lastMouse[3] = {0.0, 0.0, 0.0};
    MatrixStruct* m_lastPlane = nullptr;
    double m_unfilteredMouse[3] = {0.0, 0.0, 0.0};
    int m_positionFlags = 1; // bit 0: no position known
    double m_lastPoint[3] = {0.0, 0.0, 0.0};
    LONG m_regenMethod = 0;
    GraphicStruct* m_prevDefaultTree = nullptr;
    GraphicStruct* m_toolTree = nullptr;
    int m_accelId = 0;
    HACCEL m_accelTable = nullptr;
    int m_accelCount = 0;
    int m_accelAnswer = 0;
    int m_reattachPending = 0;
    char m_unitName1[32] = {};
    char m_unitName2[32] = {};
    MatrixStruct* m_unitScale1 = nullptr;
    MatrixStruct* m_unitScale2 = nullptr;
    VertexStruct* m_scratch = nullptr;
    CMap<int, int, CDimData*, CDimData*> m_dynDims{10};
    int m_dynDimCount = 0;
    int m_flyBars = 0;

    // ---- dynamic dimensions: one per edit field (field = own edit-field index) -------------------
    // Reads the "FlyBars" settings of the application's profile: the shown count and the fly-bars flag.
    void ReadDynDimSettings();
    // Makes a dimension of `type` (CDimData::kLinear, kAngular) for the field unless it has one.
    void AddDynDim(int type, int field);
    // Build or update the field's dimension on the attached drawing (offset in pixels, -1: 50).
    void SetLinearDynDim(int field, const VertexStruct* start, const VertexStruct* end, int offset = -1);
    void SetAngularDynDim(int field, const VertexStruct* centre, const VertexStruct* first,
                          const VertexStruct* second = nullptr, int offset = -1);
    int HasDynDim(int field);
    // A new vertex (the caller disposes it): the field's text point in work-plane co-ordinates.
    VertexStruct* GetDynDimTextPoint(int field);
    // A copy of the field's dimension matrix (the caller disposes it); null without one.
    MatrixStruct* GetDynDimMatrix(int field);
    int SetDynDimMatrix(const MatrixStruct* matrix, int field);
    // Draws (exclusive-or) the field's dimension on the viewport, the attached one when null.
    void DrawDynDim(int field, ViewportStruct* viewport = nullptr);
};
