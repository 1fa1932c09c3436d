#include "draggers/edbasedragger.h"

#include "draggers/dimdata.h"

#include "draggers/toolhelpers.h"
#include "draggers/toolstrings.h"

#include <coredb/drawingdb.h>
#include <coredb/drawings.h>
#include <coredb/layouts.h>
#include <coredb/properties.h>
#include <coredb/redraw.h>
#include <coredb/views.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// Variables the base reads.
enum {
    kVarDrawingUnit = 20531,      // string: the drawing's linear unit
    kVarPaperUnit = 20532,        // string: the paper's linear unit
    kVarScaleUnitChanges = 20778, // int: rescale points when the drawing unit changes
    kVarDrawingUnitCentre = 20485,
    kVarPaperUnitCentre = 20574,
    kVarPickScene = 20959, // int (application): pick through the host's pick scene
};

// Change codes of OnDBAPIChange.
enum : WORD {
    kChangeReattach = 20569,
    kChangePickScene = 20959,
};

constexpr int kIntLimit = 32700;
// The largest single-precision value but one unit in the last place: 2^127 - 2^103.
const double kDoubleLimit = std::ldexp(1.0, 127) - std::ldexp(1.0, 103);

// A number typed into a field: non-zero in *ok when the whole text is one.
double ParseNumber(const char* text, int* ok) {
    *ok = 0;
    if (!text) return 0.0;
    return StringToDouble('.', text, ok);
}

} // namespace

EDBaseDragger::EDBaseDragger(GraphicStruct* target) : m_target(target), m_targetGiven(target ? 1 : 0) {
    m_positionFlags = 0;
    m_scratch = VertexNewEx(0.0, 0.0, 0.0);
    ReadDynDimSettings();
}

EDBaseDragger::~EDBaseDragger() {
    Cleanup();
    FreeSetupArgs();
    DeleteDynDims();
    VertexDispose(&m_scratch);
}

// ---- chaining, attachment and lifecycle ---------------------------------------------------------

int EDBaseDragger::CanEditSelect() {
    return m_prevDragger ? m_prevDragger->CanEditSelect() : 0;
}

HINSTANCE EDBaseDragger::SetResourceInstance(HINSTANCE module) {
    return DraggersSetResourceInstance(module);
}

int EDBaseDragger::SetMainFrameWnd(HWND frame) {
    m_frameWnd = frame;
    return 0;
}

int EDBaseDragger::AccessToGlyphDC(GlyphDCAccessProc callback) {
    DraggersSetGlyphDC(callback);
    return 0;
}

EDBaseDragger* EDBaseDragger::Sleep() {
    EDBaseDragger* answer = m_prevDragger ? m_prevDragger->Sleep() : this;
    m_asleep1 = 1;
    m_asleep2 = 1;
    return answer;
}

int EDBaseDragger::WakeUp(int value, int value2) {
    m_asleep1 = 0;
    m_asleep2 = 0;
    MarkFieldsChanged();
    int answer = kWakeUp;
    if (m_prevDragger) answer |= m_prevDragger->WakeUp(value, value2);
    return answer;
}

int EDBaseDragger::SaveServerItemPointer(void* serverItem) {
    m_serverItem = serverItem;
    return 0;
}

int EDBaseDragger::SetPrevDragger(EDBaseDragger* interrupted) {
    m_prevDragger = interrupted;
    return 0;
}

void EDBaseDragger::ReadPickSceneFlag() {
    int value = 0;
    TableGetIntVar(AppGetTableEx(AppGetCurrentApp(), APP_TABLE_VARIABLES), kVarPickScene, &value);
    m_pickScene = value != 0 ? 1 : 0;
}

void EDBaseDragger::ReadUnitNames() {
    TableStruct* vars = m_drawing ? DrawingRecVarTable(m_drawing) : nullptr;
    m_unitName1[0] = m_unitName2[0] = '\0';
    if (!vars) return;
    TableGetStringVar(vars, kVarDrawingUnit, m_unitName1, sizeof m_unitName1);
    TableGetStringVar(vars, kVarPaperUnit, m_unitName2, sizeof m_unitName2);
}

void EDBaseDragger::DisposeUnitMatrices() {
    MatrixDispose(&m_unitScale1);
    MatrixDispose(&m_unitScale2);
}

int EDBaseDragger::Reset(DrawingStruct* drawing) {
    ReadPickSceneFlag();
    const bool awake = !m_asleep2;
    if (awake) {
        if (m_viewport) Erase();
        m_inProgress = 0;
    }
    if (drawing) {
        DrawingRecSetToolState(drawing, 0);
        bool attached = false;
        if (drawing != m_drawing || m_reattachPending) {
            const int mode = m_treeRestoreMode;
            m_treeRestoreMode = 0;
            Cleanup();
            m_treeRestoreMode = mode;
            m_drawing = drawing;
            m_viewport = DrawingGetActiveViewport(drawing);
            m_viewWnd = m_viewport ? ViewportGetWindow(m_viewport) : nullptr;
            m_reattachPending = 0;
            attached = true;
        }
        if (attached) {
            const int mode = m_treeRestoreMode;
            if (!awake) m_treeRestoreMode = 0;
            if (const DraggerDefaultTreeInfo* info = GetDefaultTreeInfo()) {
                InstallDefaultTree(info->name, info->kind, m_regenMethod);
            } else {
                m_toolTree = nullptr;
                // The host's insert answers success only: the tree it replaces is read first.
                m_prevDefaultTree = DrawingGetDefaultTree(drawing);
                DrawingInsertDefaultTree(drawing, nullptr, 1);
            }
            if (!m_prevDragger) m_prevDefaultTree = nullptr; // nothing is put back
            if (!awake) m_treeRestoreMode = mode;
        }
        ReadUnitNames();
        if (awake) return CanRun() ? kResetRunning : kEnd;
    }
    if (m_drawing) DrawingRecSetToolState(m_drawing, 0);
    DisposeUnitMatrices();
    return awake && !CanRun() ? kEnd : 1;
}

void EDBaseDragger::Cleanup() {
    if (m_drawing) {
        if (m_viewport) ViewportDetachDC(m_viewport);
        RestoreDefaultTree();
    }
    m_viewport = nullptr;
    m_viewWnd = nullptr;
    DisposeUnitMatrices();
    MatrixDispose(&m_lastPlane);
    DraggerDestroyAccelerators(&m_accelTable);
}

int EDBaseDragger::NextPoint(VertexStruct*, WORD) {
    return 0;
}

int EDBaseDragger::Drag(VertexStruct*, WORD) {
    return 0;
}

int EDBaseDragger::CanCancel() {
    return m_inProgress;
}

int EDBaseDragger::Cancel() {
    DrawDynDims(m_viewport); // erases them
    DeleteDynDims();
    return Reset(m_drawing);
}

EDBaseDragger* EDBaseDragger::ByeBye() {
    m_leaving = 1;
    Reset(nullptr);
    return m_prevDragger;
}

int EDBaseDragger::GetLastPoint(VertexStruct* vertex) {
    if (vertex) VertexSet(vertex, m_lastPoint[0], m_lastPoint[1], m_lastPoint[2]);
    return 1;
}

// ---- edit fields --------------------------------------------------------------------------------

int EDBaseDragger::FieldCount() {
    const int n = VarNumber();
    return n < 0 ? 0 : (n > kDraggerMaxFields ? kDraggerMaxFields : n);
}

bool EDBaseDragger::OwnField(int fieldId, int* index) const {
    // Ids past the tables are another tool's, like ids below the first.
    if (m_firstFieldId == -1 || fieldId < m_firstFieldId || fieldId - m_firstFieldId >= kDraggerMaxFields) return false;
    *index = fieldId - m_firstFieldId;
    return true;
}

void EDBaseDragger::MarkFieldsChanged() {
    const int n = FieldCount();
    for (int i = 0; i < n; ++i)
        m_fieldChanged[i] = 1;
}

int EDBaseDragger::OnEditFieldLock(int fieldId, int lock) {
    int index = 0;
    if (!OwnField(fieldId, &index)) return m_prevDragger ? m_prevDragger->OnEditFieldLock(fieldId, lock) : 0;
    m_fieldLock[index] = lock;
    return lock ? OnFieldLock(index) : OnFieldUnlock(index);
}

int EDBaseDragger::OnEditFieldChange(int fieldId, const char* text) {
    int index = 0;
    if (!OwnField(fieldId, &index)) return m_prevDragger ? m_prevDragger->OnEditFieldChange(fieldId, text) : 1;
    if (m_fieldEcho[index]) {
        m_fieldEcho[index] = 0; // the echo of a value the tool reported itself
        return 0;
    }
    return OnFieldChange(index, text);
}

int EDBaseDragger::OnUCEditFieldChange(int fieldId, const OLECHAR* text) {
    int index = 0;
    if (!OwnField(fieldId, &index)) return m_prevDragger ? m_prevDragger->OnUCEditFieldChange(fieldId, text) : 1;
    if (m_fieldEcho[index]) {
        m_fieldEcho[index] = 0;
        return 0;
    }
    if (m_wideFields) return OnUCFieldChange(index, text);
    if (!text) return OnFieldChange(index, nullptr);
    int length = 0;
    while (text[length])
        ++length;
    std::vector<char> narrow(size_t(2) * size_t(length + 1));
    const int n = WideCharToMultiByte(CP_ACP, 0, text, -1, narrow.data(), int(narrow.size()), nullptr, nullptr);
    return OnFieldChange(index, n > 0 ? narrow.data() : nullptr);
}

// From the cursor, the next field whose changed flag is set: the flag is cleared and the echo flag
// set, and `contents` asked for it; flags it leaves alone become the field's lock flag. Its id when
// it answered, else the walk goes on; 0 at the end.
template <class Contents>
int EDBaseDragger::WalkChangedFields(int* flags, Contents contents) {
    const int n = FieldCount();
    for (; m_fieldCursor < n; ++m_fieldCursor) {
        const int i = m_fieldCursor;
        if (!m_fieldChanged[i]) continue;
        m_fieldChanged[i] = 0;
        m_fieldEcho[i] = 1;
        const int before = flags ? *flags : 0;
        const int answer = contents(i);
        if (flags && *flags == before) *flags = m_fieldLock[i];
        if (answer) return m_firstFieldId + i;
    }
    return 0;
}

int EDBaseDragger::NextChangedField(CString* text, int* flags) {
    return WalkChangedFields(flags, [&](int i) { return GetFieldContents(i, text, flags); });
}

int EDBaseDragger::GetFirstChangedContents(CString* text, int* flags) {
    m_fieldCursor = 0;
    return GetNextChangedContents(text, flags);
}

int EDBaseDragger::GetNextChangedContents(CString* text, int* flags) {
    return NextChangedField(text, flags);
}

int EDBaseDragger::GetFirstChangedUCContents(BSTR* text, int* flags) {
    m_fieldCursor = 0;
    return GetNextChangedUCContents(text, flags);
}

int EDBaseDragger::GetNextChangedUCContents(BSTR* text, int* flags) {
    if (m_wideFields) return WalkChangedFields(flags, [&](int i) { return GetUCFieldContents(i, text, flags); });
    CString narrow;
    const int id = NextChangedField(&narrow, flags);
    if (id && text) {
        const char* bytes = narrow;
        const int n = MultiByteToWideChar(CP_ACP, 0, bytes, -1, nullptr, 0);
        *text = SysAllocStringLen(nullptr, UINT(n > 1 ? n - 1 : 0));
        if (*text && n > 1) MultiByteToWideChar(CP_ACP, 0, bytes, -1, *text, n);
    }
    return id;
}

int EDBaseDragger::VarNumber() {
    return 0;
}
int EDBaseDragger::VarNameLength(int) {
    return 0;
}
int EDBaseDragger::VarName(int, int) {
    return 0;
}
int EDBaseDragger::VarInfo(int) {
    return 0;
}

int EDBaseDragger::YourFirstIDIs(int firstId) {
    m_firstFieldId = firstId;
    return 0;
}

int EDBaseDragger::MyFirstIDIs() {
    return m_firstFieldId;
}

int EDBaseDragger::GetFirstID() {
    if (FieldCount() == 0) return 0;
    m_fieldCursor = 0;
    return m_firstFieldId;
}

int EDBaseDragger::GetNextID() {
    ++m_fieldCursor;
    if (m_fieldCursor >= FieldCount()) return 0; // after the last field
    return m_firstFieldId + m_fieldCursor;
}

int EDBaseDragger::OnFieldChange(int, const char*) {
    return 1;
}
int EDBaseDragger::OnUCFieldChange(int, const OLECHAR*) {
    return 1;
}
int EDBaseDragger::OnFieldLock(int) {
    return 0;
}
int EDBaseDragger::OnFieldUnlock(int) {
    return 0;
}
int EDBaseDragger::GetFieldContents(int, CString*, int*) {
    return 0;
}
int EDBaseDragger::GetUCFieldContents(int, BSTR* text, int*) {
    if (text) *text = nullptr;
    return 0;
}

// ---- simple answers -----------------------------------------------------------------------------

int EDBaseDragger::CanDragDepressed() {
    return 0;
}
int EDBaseDragger::CanGetImmediate() {
    return 0;
}
int EDBaseDragger::WantsNextPointFiltered() {
    return 1;
}
int EDBaseDragger::CanOleSupport() {
    return 0;
}
int EDBaseDragger::CanEditFacet() {
    return 0;
}
int EDBaseDragger::CanEditProperty() {
    return 0;
}
int EDBaseDragger::ShiftDown(int) {
    return 0;
}
int EDBaseDragger::ShiftUp(int) {
    return 0;
}
int EDBaseDragger::SupportsTemporaryORTHO() {
    return 0;
}
GraphicStruct* EDBaseDragger::GetAddedGraphic() {
    return nullptr;
}
int EDBaseDragger::CanRun() {
    return 1;
}
int EDBaseDragger::HandleLocalMenu(int, int) {
    return 0;
}
int EDBaseDragger::Level() {
    return 1;
}
int EDBaseDragger::OnEnter() {
    return 0;
}
int EDBaseDragger::OnCtrlEnter() {
    return OnEnter();
}
int EDBaseDragger::CanHaveLocalMenu() {
    return 1;
}
int EDBaseDragger::OnLocalMenu(int code, int, int, int value2) {
    return HandleLocalMenu(code, value2);
}
int EDBaseDragger::OnDblClk() {
    return OnLocalMenu(-8, 0, 0, 0);
}
int EDBaseDragger::CurrentCursor() {
    return 32515;
}
int EDBaseDragger::WantsPredefined(int) {
    return 1;
}
int EDBaseDragger::Predefined(int) {
    return 0;
}
int EDBaseDragger::PrefersToHidePrevious() {
    return 1;
}
int EDBaseDragger::GetORTHOOrigin() {
    return 0;
}
int EDBaseDragger::GetPromptID() {
    return m_commandId;
}
int EDBaseDragger::GetHelpID() {
    return 0;
}
int EDBaseDragger::GetFirstLMIDS() {
    return 0;
}
int EDBaseDragger::GetNextLMIDS() {
    return 0;
}
int EDBaseDragger::CanYou(int, int) {
    return kCanYouDefault;
}
int EDBaseDragger::AllowsUndo() {
    return m_inProgress ? 0 : 1;
}
int EDBaseDragger::AllowsChangeWorkPlane() {
    return m_inProgress ? 0 : 1;
}
int EDBaseDragger::AllowsBRender() {
    return 0;
}
int EDBaseDragger::IsRenderChangedWhileDrag() {
    return 0;
}
int EDBaseDragger::GetCommandID() {
    return m_commandId;
}
int EDBaseDragger::LoadLMString(char*, int, int) {
    return 0;
}
int EDBaseDragger::LoadLMImages(HIMAGELIST*, int*, int) {
    return 0;
}
int EDBaseDragger::LoadTitleString(char*, int, int) {
    return 0;
}
int EDBaseDragger::LoadPromptString(char*, int, int) {
    return 0;
}
int EDBaseDragger::LoadLMPromptString(char*, int, int) {
    return 0;
}
int EDBaseDragger::GetRegenMethod() {
    return int(m_regenMethod);
}
int EDBaseDragger::Draw() {
    return 0;
}
int EDBaseDragger::Erase() {
    return 0;
}
const DraggerDefaultTreeInfo* EDBaseDragger::GetDefaultTreeInfo() {
    return nullptr;
}
int EDBaseDragger::ReservedQuery(int) {
    return 0;
}
int EDBaseDragger::GetSelRect() {
    return 0;
}
int EDBaseDragger::GetRefPoint(VertexStruct*) {
    return 0;
}
int EDBaseDragger::GetRotPoint(VertexStruct*) {
    return 0;
}
int EDBaseDragger::TakeThisChar(int, int, int, int) {
    return 0;
}
int EDBaseDragger::OnCommandCoordModes() {
    return m_prevDragger ? m_prevDragger->OnCommandCoordModes() : 0;
}
int EDBaseDragger::OnDrawingChar(int value) {
    return m_prevDragger ? m_prevDragger->OnDrawingChar(value) : 0;
}
DrawingStruct* EDBaseDragger::GetTargetDrawing() {
    return m_drawing;
}
ViewportStruct* EDBaseDragger::GetViewport() {
    return m_viewport;
}
int EDBaseDragger::GetAccTableLength() {
    return 0;
}
int EDBaseDragger::ReservedFlag() {
    return 0;
}
int EDBaseDragger::OnTimer(int) {
    return 1;
}
int EDBaseDragger::GetLMHelpID(int) {
    return 0;
}
int EDBaseDragger::IsPickable(GraphicStruct*) {
    return 1;
}
int EDBaseDragger::PickFilter(void* value1, void* value2, void*, void*, double) {
    return IsPickable(static_cast<GraphicStruct*>(value2 ? value2 : value1)) ? 1 : 0;
}

// ---- default property trees ---------------------------------------------------------------------

int EDBaseDragger::InstallDefaultTree(const char* name, BYTE kind, LONG regenMethod) {
    if (m_toolTree || !m_drawing) return 0;
    m_toolTree = GetStyleTree(m_drawing, name, kind, regenMethod);
    if (!m_toolTree) return 0;
    m_prevDefaultTree = DrawingGetDefaultTree(m_drawing);
    DrawingInsertDefaultTree(m_drawing, m_toolTree, 1);
    return 1;
}

int EDBaseDragger::RestoreDefaultTree() {
    if (!m_deleteFlag && m_drawing) DrawingInsertDefaultTree(m_drawing, m_prevDefaultTree, m_treeRestoreMode);
    m_prevDefaultTree = nullptr;
    m_toolTree = nullptr;
    return 0;
}

// ---- text and numbers ---------------------------------------------------------------------------

double EDBaseDragger::TextToNumeric(const char* text) {
    double value = 0.0;
    DrawingStdTextToNumeric(m_drawing, text, &value);
    return value;
}

double EDBaseDragger::TextToAngle(const char* text, int mode) {
    double value = 0.0;
    DrawingStdTextToAngle(m_drawing, text, &value, mode);
    return value;
}

int EDBaseDragger::TextToInt(const char* text, int defaultValue) {
    int ok = 0;
    const double value = ParseNumber(text, &ok);
    if (ok && std::fabs(value) < kIntLimit) return int(value);
    MessageBeep(MB_ICONWARNING); // out of range, or no number at all
    return defaultValue;
}

double EDBaseDragger::TextToDouble(const char* text, double defaultValue) {
    int ok = 0;
    const double value = ParseNumber(text, &ok);
    if (ok && std::fabs(value) < kDoubleLimit) return value;
    MessageBeep(MB_ICONWARNING);
    return defaultValue;
}

int EDBaseDragger::NumericToText(double value, CString* text) {
    char buffer[256];
    const int n = DrawingStdNumericToText(m_drawing, value, buffer, sizeof buffer);
    if (text) *text = buffer;
    return n;
}

int EDBaseDragger::AngleToText(double angle, CString* text, int mode) {
    char buffer[256];
    const int n = DrawingStdAngleToText(m_drawing, angle, buffer, sizeof buffer, mode, 1);
    if (text) *text = buffer;
    return n;
}

int EDBaseDragger::IntToText(int value, CString* text) {
    char buffer[16];
    const int n = std::snprintf(buffer, sizeof buffer, "%d", value);
    if (text) *text = buffer;
    return n;
}

int EDBaseDragger::DoubleToText(double value, CString* text) {
    TableStruct* vars = m_drawing ? DrawingRecVarTable(m_drawing) : nullptr;
    const int digits = vars ? UnitsGetLinearPrec(vars) : 7;
    char buffer[64];
    const int n = DoubleToString('.', value, digits, buffer, 0, 0, 1);
    if (text) *text = buffer;
    return n;
}

// ---- drawing changes ----------------------------------------------------------------------------

int EDBaseDragger::OnDBAPIChange(int, ToolChangeRecord* record, VertexStruct* vertex) {
    if (!record && m_targetGiven && m_drawing && (DrawingRecFlags(m_drawing) & DRAWING_FLAG_EDIT_POINTS)) {
        HostPosition pos = 0;
        m_target = DrawingEPGraphicFirst(m_drawing, &pos);
    }
    DisposeUnitMatrices();
    if (!record) return 0;
    switch (record->code) {
    case kChangeReattach:
        m_reattachPending = 1;
        return 0;
    case kChangePickScene:
        ReadPickSceneFlag();
        return 0;
    case 20478:
    case 20528:
    case 20529:
    case kVarDrawingUnit:
    case kVarPaperUnit:
    case 20533:
    case 20640:
        break;
    default:
        return 0;
    }
    int answer = 0;
    TableStruct* vars = m_drawing ? DrawingRecVarTable(m_drawing) : nullptr;
    AppStruct* app = m_drawing ? DrawingGetApp(m_drawing) : nullptr;
    if (!app) app = AppGetCurrentApp();
    // A unit variable that names another unit: points typed in the old unit are rescaled into the new
    // one about the unit's centre vertex.
    auto rescale = [&](int id, char (&stored)[32], int centreVar, MatrixStruct** matrix, bool build, double newMm) {
        char name[32] = {};
        TableGetStringVar(vars, id, name, sizeof name);
        if (std::strcmp(name, stored) == 0) return;
        if (build) {
            double oldMm = 0.0;
            AppGetLUnitValue(app, stored, 0, &oldMm, nullptr);
            if (oldMm != 0.0 && newMm != 0.0) {
                const double factor = oldMm / newMm;
                VertexStruct scale;
                VertexSet(&scale, factor, factor, factor);
                VertexStruct centre;
                VertexSet(&centre, 0.0, 0.0, 0.0);
                TableGetVertexVar(vars, centreVar, &centre);
                *matrix = MatrixScaleEx(nullptr, &scale, &centre);
            }
        }
        std::memcpy(stored, name, sizeof stored);
        answer = kFieldsChanged;
    };
    if (vars && record->code == kVarDrawingUnit) {
        int scaleChanges = 0;
        TableGetIntVar(vars, kVarScaleUnitChanges, &scaleChanges);
        rescale(kVarDrawingUnit, m_unitName1, kVarDrawingUnitCentre, &m_unitScale1, scaleChanges != 0,
                UnitsGetLinearUnitInMm(vars));
    }
    if (vars && record->code == kVarPaperUnit) {
        double paperMm = 0.0;
        UnitsGetLUnitValue(vars, kVarPaperUnit, &paperMm);
        rescale(kVarPaperUnit, m_unitName2, kVarPaperUnitCentre, &m_unitScale2, true, paperMm);
    }
    if (vertex && m_drawing) {
        MatrixStruct* matrix = DrawingGetSpaceMode(m_drawing) ? m_unitScale1 : m_unitScale2;
        if (matrix) VertexTransform(vertex, matrix);
    }
    MarkFieldsChanged();
    SendFrame(TOOL_MSG_REQUEST, TOOL_REQ_FIELDS, 0);
    return answer;
}

void EDBaseDragger::SendFrame(UINT message, WPARAM wParam, LPARAM lParam) {
    if (m_frameWnd) SendMessageA(m_frameWnd, message, wParam, lParam);
}

// ---- set-up arguments, painting and positions ---------------------------------------------------

int EDBaseDragger::Setup(short count, VARIANT* args) {
    FreeSetupArgs();
    if (count <= 0 || !args) return 0;
    m_setupArgs = new VARIANT[size_t(count)];
    for (short i = 0; i < count; ++i) {
        VariantInit(&m_setupArgs[i]);
        VariantCopy(&m_setupArgs[i], &args[i]);
    }
    m_setupCount = count;
    return 0;
}

void EDBaseDragger::FreeSetupArgs() {
    for (short i = 0; i < m_setupCount; ++i)
        VariantClear(&m_setupArgs[i]);
    delete[] m_setupArgs;
    m_setupArgs = nullptr;
    m_setupCount = 0;
}

int EDBaseDragger::PaintD(DrawingStruct* drawing) {
    return drawing && drawing == m_drawing ? Paint() : 0;
}

int EDBaseDragger::Paint() {
    if (m_prevDragger) m_prevDragger->Paint();
    DrawDynDims(m_viewport);
    return 0;
}

int EDBaseDragger::SaveLastMousePos(VertexStruct* vertex, const MatrixStruct* plane) {
    if (!vertex) return 0;
    if (VertexGetFlags(vertex) == TOOL_VERTEX_NO_POSITION) {
        m_positionFlags |= 1;
        return 0;
    }
    m_positionFlags &= ~1;
    m_lastMouse[0] = vertex->x;
    m_lastMouse[1] = vertex->y;
    m_lastMouse[2] = vertex->z;
    // The kept plane takes the given one's values in place (a pointer handed out stays good), or the
    // drawing's work plane when none is given.
    const MatrixStruct* source = plane ? plane : (m_drawing ? DrawingGetWorkPlaneMatrix(m_drawing) : nullptr);
    if (!source)
        MatrixDispose(&m_lastPlane);
    else if (m_lastPlane)
        std::memcpy(MatrixGetData(m_lastPlane), MatrixGetData(const_cast<MatrixStruct*>(source)), 16 * sizeof(double));
    else
        m_lastPlane = MatrixCopyEx(source);
    return 0;
}

int EDBaseDragger::GetLastMousePos(VertexStruct* vertex, MatrixStruct** plane) {
    if (vertex) {
        VertexSet(vertex, m_lastMouse[0], m_lastMouse[1], m_lastMouse[2]);
        VertexSetFlags(vertex, (m_positionFlags & 1) ? TOOL_VERTEX_NO_POSITION : TOOL_VERTEX_POSITION);
    }
    if (plane && m_lastPlane) *plane = m_lastPlane;
    return m_positionFlags & 1;
}

int EDBaseDragger::SaveUnfilteredMousePos(VertexStruct* vertex) {
    if (!vertex) return 0;
    m_unfilteredMouse[0] = vertex->x;
    m_unfilteredMouse[1] = vertex->y;
    m_unfilteredMouse[2] = vertex->z;
    return 0;
}

ViewportStruct* EDBaseDragger::GetActiveViewport() {
    if (!m_drawing) return nullptr;
    ViewportStruct* active = DrawingGetActiveViewport(m_drawing);
    if (active != m_viewport) {
        DrawDynDims(m_viewport); // erases them there
        m_viewport = active;
        DrawDynDims(m_viewport);
    }
    return m_viewport;
}

// ---- inquiries ----------------------------------------------------------------------------------

int EDBaseDragger::ExtInquiry(int code) {
    switch (code) {
    case 0:
        return m_drawing && DrawingGetSpaceMode(m_drawing) ? 1 : 0;
    case 13: {
        // The last mouse position in the viewport's co-ordinates, for the host to show.
        VertexStruct in;
        VertexSet(&in, m_lastMouse[0], m_lastMouse[1], 0.0);
        VertexStruct out;
        if (m_frameWnd && m_drawing &&
            WorkPlaneToWorld(m_drawing, &in, &out, m_viewport ? ViewportGetMatrix(m_viewport) : nullptr, m_viewport)) {
            auto* record = new ToolPointRecord{m_drawing, out.x, out.y, 0.0};
            SendFrame(TOOL_MSG_REQUEST, TOOL_REQ_POINT, reinterpret_cast<LPARAM>(record));
        }
        return 1;
    }
    case 40:
    case 63:
        return 1;
    case 16:
        return m_toolTree && !m_asleep2 ? 1 : 0;
    case 34:
        m_target = nullptr;
        m_targetGiven = 0;
        return 1;
    case 35:
        m_reattachPending = 1;
        return 1;
    default:
        return 0;
    }
}

int EDBaseDragger::ExtInquiryData(int code, void* data, INT_PTR* out) {
    switch (code) {
    case 34:
        m_target = static_cast<GraphicStruct*>(data);
        if (out) *out = 0;
        return 0;
    case 44:
        if (data == m_viewport) m_viewport = nullptr;
        return 1;
    case 3:
    case 63:
        return 1;
    case 46:
        if (m_target && reinterpret_cast<INT_PTR>(data) == INT_PTR(GraphicGetLayer(m_target))) {
            const int answer = Cancel();
            if (out) *out = answer | 0x10;
            return 1;
        }
        return 0;
    case 70: {
        if (out) *out = 0;
        auto** slot = static_cast<MatrixStruct***>(data)[2];
        if (slot && *slot) MatrixDispose(slot);
        return 0;
    }
    case 71:
        VertexSetFrom(m_scratch, static_cast<const VertexStruct*>(data));
        return 1;
    case 78:
        return DynDimInquiry(this, static_cast<const DynDimInquiryRecord*>(data), out);
    case 79:
        ReadDynDimSettings();
        UpdateDynDimsVisibility();
        return 1;
    default:
        return 0;
    }
}

LRESULT EDBaseDragger::SetWorkPlane(const MatrixStruct* matrix, int value) {
    if (!m_frameWnd) return 0;
    auto* request = static_cast<HostWorkPlaneRequest*>(DBAPINewEx(sizeof(HostWorkPlaneRequest)));
    if (!request) return 0;
    request->value = HostHandleToI4(m_drawing);
    request->matrix = const_cast<MatrixStruct*>(matrix);
    request->flag = value;
    return SendMessageA(m_frameWnd, TOOL_MSG_SETWORKPLANE, 0, reinterpret_cast<LPARAM>(request));
}

// ---- temporary graphics and dynamic dimensions --------------------------------------------------

GraphicStruct* EDBaseDragger::NewTempGraphic(int id, BYTE kind, int value) {
    GraphicStruct* graphic = GraphicNewEx(nullptr, id, kind, value, 1);
    if (graphic && m_drawing) GraphicSetSpaceMode(graphic, DrawingGetSpaceMode(m_drawing) ? 1 : 0);
    return graphic;
}
