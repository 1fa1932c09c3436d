// The pick tools the brush-style editor starts to take a value from the drawing view: a point, an
// angle, an offset, an angle with an offset, a length, a space length, a list of dashes or a fence
// (PickDragger), and a line, a circle or a closed polyline (PickSelDragger). Each reports on the
// application's notify manager while the user drags and when a pick is fixed, cancelled or the tool
// ends; the editor ends a running pick tool by sending code 22 with its command name.
#pragma once

#include "draggers/edbasedragger.h"

class CPickListener;
class KVMark;

// What the pick tools share: the listener on the application's notify manager, the tool's index and
// command name, the point marker and the notifications.
class PickToolBase : public EDBaseDragger {
public:
    // Answers (their meaning is the host's).
    enum : int {
        kAnswerEnd = 0x6000,
        kAnswerRefused = 0xC000,
        kAnswerPicking = 6,
        kAnswerPickingMore = 70,
        kAnswerDragged = 4,
        kAnswerIdle = 1,
        kAnswerToggled = 67,
        kResetAdded = 4,
    };
    // Draw modes of GraphicDrawEx2 for rubber images.
    enum : int {
        kDrawFixed = 0,
        kDrawRepaint = 1,
        kDrawRemove = 3,
        kDrawRubber = 4,
    };
    static constexpr COLORREF kRed = 255;
    static constexpr COLORREF kGreen = 65280;
    static constexpr double kRedWidth = 0.03;
    static constexpr DWORD kTempFlag = 0x20000;
    static constexpr LONG kHelpId = 100698;
    static constexpr double kZero = 1e-7;

    explicit PickToolBase(int tool);
    ~PickToolBase() override;

    int GetHelpID() override;
    int Level() override;
    int Erase() override;
    int Paint() override;

    int Tool() const { return m_tool; }
    const char* CommandName() const { return m_command; }
    // The editor asked this tool to stop (code 22 with its command name): the tool asks the frame to
    // finish it.
    void StopRequested();

    // Codes on the application's notify manager: doubles as VT_R8 after an optional VT_I4 count; the
    // command name as a BSTR.
    static void NotifyDoubles(DWORD code, const double* values, int count, bool withCount);
    void NotifyName(DWORD code);

    // Members, in order.
    CPickListener* m_listener = nullptr;
    DWORD m_cookie = 0;
    int m_tool = 0;
    char m_command[64] = {};
    KVMark* m_marker = nullptr;
    int m_menuCursor = 0;

protected:
    void AdviseListener();
    void UnadviseListener();
    void DeleteMarker();
    // Hides the marker or makes it, moves it to (x, y) and shows it.
    void MarkPoint(double x, double y);
    void ShowMarker();
    // The graphic drawn on the tool's viewport (nothing without one or without a viewport).
    void DrawGraphic(GraphicStruct* graphic, int mode);
    // A new temporary polyline (or arc) of the drawing with the tool's pen settings, `vertices` vertices
    // at (x, y, 0); null when the host makes none.
    GraphicStruct* NewRubber(BYTE kind, int vertices, double x, double y, COLORREF colour, double width);
};

class PickDragger : public PickToolBase {
public:
    // At most this many dash segments; the dash points are one more.
    static constexpr int kMaxSegments = 32;

    explicit PickDragger(int tool);
    ~PickDragger() override;

    // ---- overridden operations, in slot order ---------------------------------------------------
    int Reset(DrawingStruct* drawing) override;
    int NextPoint(VertexStruct* vertex, WORD flags) override;
    int Drag(VertexStruct* vertex, WORD flags) override;
    int CanCancel() override;
    int Cancel() override;
    int OnLocalMenu(int code, int moduleId, int value, int value2) override;
    int CurrentCursor() override;
    int GetPromptID() override;
    int GetFirstLMIDS() override;
    int GetNextLMIDS() override;
    int Draw() override;

    int DashCount() const { return m_dashCount; }
    // The dash (positive) and space (negative) lengths of the first `segments` segments; with
    // `checked`, false when any is within 1e-7.
    bool DashLengths(int segments, double* lengths, bool checked) const;

    // Members, in order.
    double m_x0 = 0.0, m_y0 = 0.0, m_angle = 0.0;
    double m_dragX = 0.0, m_dragY = 0.0;
    GraphicStruct* m_line = nullptr;
    GraphicStruct* m_line2 = nullptr;
    int m_dashCount = 0;
    double m_dash[kMaxSegments + 1][2] = {};

private:
    int DragDashes(double x, double y);
    int NextDash(double x, double y);
    // Sets the first (or second) rubber line at (x, y), made when missing.
    void SetRubberLine(double x, double y, bool first);
    void SetLineEnd(GraphicStruct* line, int vertex, double x, double y);
    void SetPen(GraphicStruct* line, bool dash);
    // Draws dash segment i (dash red, space green) with the rubber line, which keeps its own ends.
    void DrawSegment(int i, int mode);
    void RemoveImages();
    void DisposeLines();
    int FixDashes();
    int StepBack();
    int MenuItem(int index);
};

class PickSelDragger : public PickToolBase {
public:
    explicit PickSelDragger(int tool);
    ~PickSelDragger() override;

    // ---- overridden operations, in slot order ---------------------------------------------------
    int Reset(DrawingStruct* drawing) override;
    int NextPoint(VertexStruct* vertex, WORD flags) override;
    int Drag(VertexStruct* vertex, WORD flags) override;
    int CanCancel() override;
    int Cancel() override;
    int OnLocalMenu(int code, int moduleId, int value, int value2) override;
    int CurrentCursor() override;
    int GetPromptID() override;
    int GetFirstLMIDS() override;
    int GetNextLMIDS() override;
    int Draw() override;

    // The graphic of the drawing under the work-plane point that the tool takes: kind 2 (an arc) or a
    // polyline, not unbounded, without a regen method, closed when asked; null when none.
    GraphicStruct* FindPickable(double x, double y, DWORD kindMask, bool closed);

    // Members, in order.
    int m_selectMode = 0;
    double m_x0 = 0.0, m_y0 = 0.0;
    GraphicStruct* m_shape = nullptr;
    GraphicStruct* m_closing = nullptr;

private:
    void ClearTemp();
    // Takes a copy of the picked graphic as the shape, drawn fixed.
    void TakeCopy(GraphicStruct* graphic);
    void NotifyVertices(GraphicStruct* graphic);
    void SetVertex(GraphicStruct* graphic, int i, double x, double y);
    void DisposeShapes(int shapeMode, int closingMode);
    // The shapes of the last pick go (the marker of this click stays).
    void ClearShapesKeepMarker();
};

// Factory of the pick tools: tool index 2 to 12.
template <int Tool>
EDBaseDragger* NewPickTool() {
    if constexpr (Tool >= 8 && Tool <= 10)
        return new PickSelDragger(Tool);
    else
        return new PickDragger(Tool);
}
