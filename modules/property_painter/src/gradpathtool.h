// The gradient path tool: while the brush-style editor edits a gradient brush style, the drawing view
// shows the gradient's geometry (a darkened frame, a disc filled with the brush itself and handles on
// the edges, the centre or the control points). A click on a handle tells the editor which point was
// chosen; a control point of a custom gradient can be dragged to a new place. The editor rebuilds the
// handles after each change (code 29) and ends the tool with code 22 and its exact command name.
#pragma once

#include "draggers/edbaseconstructdragger.h"

#include <oaidl.h>
#include <windows.h>

#include <vector>

class CGBEListener;

class GradBrushEditDragger : public EDBaseConstructDragger {
public:
    // Answers, request words and cursors (their meaning is the host's).
    enum : int {
        kAnswerEnd = 0x4000,
        kAnswerMoveStarted = 0x10,
        kAnswerHoverChanged = 2,
        kRequestRefresh = 16,
        kCursorAway = 32515,
        kCursorOver = 32512,
        kCursorMoving = 1106,
    };
    // Draw modes of GraphicDrawEx2.
    enum : int { kDrawShow = 1, kDrawRemove = 3, kDrawRubber = 4 };
    enum Hover : int { kAway = 0, kOverHandle = 1, kMoving = 2 };
    static constexpr double kPenWidth = 0.05;
    static constexpr double kHandleFactor = 0.1;
    static constexpr double kApertureShare = 0.6;
    static constexpr int kHandlePickFlags = 2303;

    GradBrushEditDragger();
    ~GradBrushEditDragger() override;

    // ---- overridden operations, in slot order ---------------------------------------------------
    int Reset(DrawingStruct* drawing) override;
    int NextPoint(VertexStruct* vertex, WORD flags) override;
    int Drag(VertexStruct* vertex, WORD flags) override;
    int CanCancel() override;
    int Cancel() override;
    int CanDragDepressed() override;
    int Level() override;
    int CurrentCursor() override;
    int GetPromptID() override;
    int Draw() override;
    int Paint() override;
    int Erase() override;
    const DraggerDefaultTreeInfo* GetDefaultTreeInfo() override;

    // ---- own operations -----------------------------------------------------------------------------
    // Code 22 with exactly this tool's command name: the image goes and the frame ends the tool.
    void StopRequested();
    // Code 29 {"#CMD_GBPATHEDIT", 1, style index}: the handles are built again from the style.
    void OnEditorRecord(WORD count, const VARIANT* args);

    // The gradient block of brush style `index` of the drawing (borrowed) and its size in bytes; null
    // for index 0 or 1, a style that is no gradient or a block whose header does not fit its size.
    static const BYTE* GetGradientData(DrawingStruct* drawing, LONG index, int* size);
    // True when the block's point count (and with the trailer flag the trailing 128 bytes) lies within
    // `size` bytes and the values the tool draws from are finite.
    static bool IsDrawableGradient(const BYTE* block, int size);
    // The outline grey of a handle filled with `colour` (red in the low byte): all three bytes 255 - v,
    // v = int(0.3 r + 0.59 g + 0.11 b).
    static COLORREF ContrastGrey(COLORREF colour);

    // Builds the model from the block (false, with no model, when the type has no handles).
    bool BuildModel(const BYTE* block, LONG index);
    void FreeModel();
    void DrawModel(int mode);
    // The point index of the handle under the work-plane point, -1 when none.
    int HitHandle(double x, double y);

    struct HandleEntry {
        GraphicStruct* graphic;
        LONG index;
    };

    // Members, in order.
    GraphicStruct* m_model = nullptr;
    std::vector<HandleEntry> m_handles;
    CGBEListener* m_listener = nullptr;
    DWORD m_cookie = 0;
    int m_hover = kAway;
    const BYTE* m_data = nullptr;
    int m_dataSize = 0;
    LONG m_type = 0;
    double m_cx = 0.0, m_cy = 0.0;
    double m_handleRadius = 1.0;
    double m_handleFactor = kHandleFactor;
    double m_dragX = 0.0, m_dragY = 0.0;
    int m_moving = -1;
    double m_grabX = 0.0, m_grabY = 0.0;
    double m_moveX = 0.0, m_moveY = 0.0;
    double m_baseX = 0.0, m_baseY = 0.0;
    GraphicStruct* m_circle = nullptr;
    double m_circleX = 0.0, m_circleY = 0.0; // where the moving circle was put

private:
    bool SelectPoint(int index);
    int MoveHandle(double x, double y, WORD flags);
    void AddFrame(double size, LONG index);
    void AdviseListener();
    void UnadviseListener();
    // A new temporary graphic of `kind` in the drawing's space mode (polylines with `vertices` vertices
    // at the origin).
    GraphicStruct* NewPart(BYTE kind);
    GraphicStruct* Line(double x0, double y0, double x1, double y1, COLORREF colour);
    GraphicStruct* Polygon(const double* xy, int points, COLORREF colour);
    GraphicStruct* Circle(double x, double y, double r, COLORREF colour);
    void FillHandle(GraphicStruct* graphic, COLORREF colour);
    void AddHandle(GraphicStruct* graphic, LONG index);
    // Code 29 {"#CMD_BRUSHEDITOR", action, index[, x, y]}.
    static void NotifyPath(int action, int index, const double* xy);
};

// The tool table's maker of tool 13.
EDBaseDragger* NewGradBrushEditDragger();
