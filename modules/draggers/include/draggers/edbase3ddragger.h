// The base of tools that take points in three co-ordinates: the host's point and drag events become
// calls with plain x, y and z (NextPoint3D, Drag3D), optionally with dotted projection lines (the
// tripod) from the point's foot on the work plane to the plane's two axes and up to the point.
#pragma once

#include "draggers/edbasedragger.h"

class EDBase3DDragger : public EDBaseDragger {
public:
    // The tripod's pen colour (green).
    static constexpr LONG kTripodColour = 0x00FF00;
    // Draw mode of the tripod (an outline that a second draw erases), and of an erase by invalidation.
    static constexpr int kTripodDrawMode = 7;
    static constexpr int kInvalidateMode = 3;
    // The co-ordinate mode after construction and every Reset.
    static constexpr int kDefaultCoordMode = 4;

    explicit EDBase3DDragger(GraphicStruct* target = nullptr);
    ~EDBase3DDragger() override;

    // ---- overridden operations ----------------------------------------------------------------
    int Reset(DrawingStruct* drawing) override;
    int NextPoint(VertexStruct* vertex, WORD flags) override;
    int Drag(VertexStruct* vertex, WORD flags) override;
    int OnEnter() override;
    int OnDBAPIChange(int mode, ToolChangeRecord* record, VertexStruct* vertex) override;
    int AllowsChangeWorkPlane() override;
    int Draw() override;
    int ExtInquiry(int code) override;

    // ---- own operations, after the base's --------------------------------------------------------
    virtual int Drag3D(double x, double y, double z, WORD flags);
    virtual int NextPoint3D(double x, double y, double z, WORD flags);

    // ---- members ------------------------------------------------------------------------------------
    // Sends the last mouse position in viewport co-ordinates (message 4525, 0) with the fourth value
    // 1.0 when `flag` is set, else 0.0.
    void SendViewportPoint(int flag);
    // Stores the vertex (when given) as the last mouse position and sends it as a world point (4525, 1).
    void SendWorldPoint(const VertexStruct* vertex);
    // A viewport point into work-plane co-ordinates, stored as the last mouse position; 0 on failure.
    int ViewportToUser(const VertexStruct* point, VertexStruct* out);
    // A work-plane point into viewport co-ordinates; 0 on failure.
    int UserToViewport(const VertexStruct* point, VertexStruct* out);
    // Work-plane to world co-ordinates and back.
    void UserToWorld(const VertexStruct* point, VertexStruct* out);
    void WorldToUser(const VertexStruct* point, VertexStruct* out);
    // Shows (non-zero) or hides the tripod from the next point on; a tripod present is erased and
    // takes the current work plane.
    void SetTripod(int flag);
    GraphicStruct* Tripod() const { return m_tripod; }

protected:
    // Takes the vertex's position (or, held, x and y with z 0), moves the tripod.
    void TakePosition(const VertexStruct* vertex);
    void BuildTripod();
    void MoveTripod();
    void DrawTripod(int mode);
    void DisposeTripod();

public:
    int m_tripodOn = 0;
    GraphicStruct* m_tripod = nullptr;
    GraphicStruct* m_tripodAxes[3] = {nullptr, nullptr, nullptr};
    VertexStruct* m_scratch1 = nullptr;
    VertexStruct* m_scratch2 = nullptr;
    int m_holdPosition = 0;
    // The input state.
    int m_inputWord = 0;
    int m_coordMode = kDefaultCoordMode;
    int m_inputZero1 = 0;
    int m_inputZero2 = 0;
    int m_inputOne = 1;
};
