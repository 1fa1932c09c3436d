// The test tool module's tools: a point tool that adds a polyline (two edit fields, two local-menu
// items, accelerators), a tool named by two lines without "#", a tool without any string, and a tool
// that runs over another one for a single point.
#include "testtools.h"

#include "constructtools.h"
#include "testtools_res.h"

#include <appapi.h>
#include <coredb/drawings.h>
#include <dbnfapi.h>
#include <undoapi.h>

#include <vector>

namespace {

// Picks points; Enter or Finish adds a polyline through them to the model space. Its fields are the
// x and y of the next point; a field value typed in takes the place of the next point's co-ordinate.
class PointsDragger : public EDBaseDragger {
public:
    // Attaching cleans up what the tool held: its keys are loaded once it is attached.
    int Reset(DrawingStruct* drawing) override {
        const int answer = EDBaseDragger::Reset(drawing);
        if (drawing && !m_accelTable) LoadAccelerators(IDR_POINTS_KEYS, 1);
        return answer;
    }

    int VarNumber() override { return 2; }
    // The fields' names (string ids of the module) and their kind: numbers that lock.
    int VarName(int fieldId, int) override {
        const int index = fieldId - MyFirstIDIs();
        return index == 0 ? IDS_FIELD_X : index == 1 ? IDS_FIELD_Y : 0;
    }
    int VarInfo(int fieldId) override {
        const int index = fieldId - MyFirstIDIs();
        return index == 0 || index == 1 ? 6 : 0;
    }
    int GetFieldContents(int index, CString* text, int*) override {
        DoubleToText(m_next[index], text);
        return 1;
    }
    int OnFieldChange(int index, const char* text) override {
        m_next[index] = TextToDouble(text, m_next[index]);
        m_typed[index] = 1;
        return 1;
    }
    int OnFieldLock(int index) override {
        m_locked[index] = 1;
        return 1;
    }
    int OnFieldUnlock(int index) override {
        m_locked[index] = 0;
        return 1;
    }
    int Drag(VertexStruct* vertex, WORD) override {
        Follow(vertex);
        MarkFieldsChanged();
        return 0;
    }
    int NextPoint(VertexStruct* vertex, WORD) override {
        Follow(vertex);
        m_points.push_back({m_next[0], m_next[1], vertex ? vertex->z : 0.0});
        m_lastPoint[0] = m_next[0];
        m_lastPoint[1] = m_next[1];
        m_typed[0] = m_typed[1] = 0;
        m_inProgress = 1;
        MarkFieldsChanged();
        return 0;
    }
    int OnEnter() override { return Finish(); }
    int Cancel() override {
        m_points.clear();
        return EDBaseDragger::Cancel();
    }
    int GetFirstLMIDS() override {
        m_menuCursor = 0;
        return IDM_POINTS_CLEAR | (m_points.empty() ? int(TOOL_LM_GRAYED) : 0);
    }
    int GetNextLMIDS() override { return ++m_menuCursor == 1 ? IDM_POINTS_FINISH : 0; }
    int OnLocalMenu(int, int moduleId, int, int) override {
        if (moduleId == IDM_POINTS_CLEAR) {
            m_points.clear();
            m_inProgress = 0;
            return 0;
        }
        return moduleId == IDM_POINTS_FINISH ? Finish() : 0;
    }
    int GetPromptID() override { return m_points.empty() ? IDS_PROMPT_FIRST : IDS_PROMPT_NEXT; }
    int GetHelpID() override { return kTestPointsHelpId; }
    int GetAccTableLength() override { return m_accelCount; }

private:
    struct Point {
        double x, y, z;
    };

    // The pointer's position, except for a locked or typed co-ordinate.
    void Follow(const VertexStruct* vertex) {
        if (!vertex) return;
        const double at[2] = {vertex->x, vertex->y};
        for (int i = 0; i < 2; ++i)
            if (!m_locked[i] && !m_typed[i]) m_next[i] = at[i];
    }

    int Finish() {
        if (m_points.size() >= 2 && m_drawing) {
            CUndoRecord undo(m_drawing, IDS_TITLE_POLYLINE, 0);
            CRenderSceneUpdate update;
            CDbnfGraphicVariant title(ULONG(IDS_TITLE_POLYLINE));
            CDbnfDrawingNotifyRecord record(m_drawing, &title);
            GraphicStruct* line = GraphicNewEx(m_drawing, 0, GRAPHIC_KIND_PLAIN);
            VertexStruct* v = VertexNewEx();
            for (const Point& p : m_points) {
                VertexSet(v, p.x, p.y, p.z);
                GraphicVertexAdd(line, v);
            }
            VertexDispose(&v);
            GraphicStruct* root = DrawingGetModelRoot(m_drawing);
            GraphicAdd(root, line);
            kvNotifyEngineAddGraphicAddNotify(m_drawing, line, nullptr, 0);
            CDbnfGraphicVariant parent(root);
            CDbnfGraphicVariant added(line);
            NotifyEngineNotify(nullptr, __FILE__, __LINE__, NOTIFY_CODE_GRAPHIC_ADDED, 0, 3, &record.m_drawing, &parent,
                               &added);
        }
        m_points.clear();
        m_inProgress = 0;
        return kEnd;
    }

    std::vector<Point> m_points;
    double m_next[2] = {0.0, 0.0};
    int m_typed[2] = {0, 0};
    int m_locked[2] = {0, 0};
    int m_menuCursor = 0;
};

// Draws nothing: a tool whose name is two lines without "#".
class LinesDragger : public EDBaseDragger {};

// A tool without strings.
class BareDragger : public EDBaseDragger {};

// Runs over another tool for one point, then ends; the interrupted tool goes on.
class ZoomDragger : public EDBaseDragger {
public:
    int NextPoint(VertexStruct* vertex, WORD) override {
        if (vertex) VertexSet(vertex, vertex->x, vertex->y, vertex->z);
        return kEnd;
    }
    int GetPromptID() override { return IDS_PROMPT_ZOOM; }
    int CanEditSelect() override { return 1; }
};

template <class T>
EDBaseDragger* Make() {
    return new (std::nothrow) T;
}

} // namespace

const DraggerToolEntry g_draggerTools[] = {
    {"#CMD_TESTPOINTS", 20, 0, 1, 1, kTestPointsHelpId, 0, &Make<PointsDragger>},
    {"#CMD_TESTLINES", 0, 7, 0, 0, 0, 1, &Make<LinesDragger>},
    {"#CMD_TESTBARE", 0, 0, 0, 0, 0, 0, &Make<BareDragger>},
    {"#CMD_TESTZOOM", 0, 0, 0, 0, 0, 0, &Make<ZoomDragger>},
    {"#CMD_TESTLINE", 0, 0, 0, 0, 0, 0, &MakeLineDragger},
    {"#CMD_TESTTRIPOD", 0, 0, 0, 0, 0, 0, &MakeTripodDragger},
};
const int g_draggerToolCount = int(sizeof g_draggerTools / sizeof g_draggerTools[0]);

int DraggerLocalTree(int toolIndex, LocalTreeInfo* info) {
    if (toolIndex != 0 || !info) return 0;
    info->kind = 1;
    info->count = 1;
    info->treeNumber = 4055;
    info->value = 3;
    info->flags = 0x1000;
    return 1;
}

extern "C" GX_API int EDDIsSelector(int) {
    return 0;
}

extern "C" GX_API int EDDFindLocalTree(int, int) {
    return 0;
}
