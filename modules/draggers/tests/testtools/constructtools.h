// The test tool module's construct and 3D tools: a line of two points with its length and angle as
// edit fields, and a tool that shows the tripod while it takes points in three co-ordinates.
#pragma once

#include "draggers/edbase3ddragger.h"
#include "draggers/edbaseconstructdragger.h"

// Builds a two-point polyline (a plain graphic): the first point starts it, the drag moves its end
// (unless a typed or locked length or angle holds it), the second point or Enter places it.
class LineDragger : public EDBaseConstructDragger {
public:
    enum Field { kLength = 0, kAngle = 1 };
    LineDragger();

    int VarNumber() override { return 2; }
    int GetFieldContents(int index, CString* text, int* flags) override;
    int OnFieldChange(int index, const char* text) override;
    int OnFieldLock(int index) override;
    int OnFieldUnlock(int index) override;
    int NextPoint(VertexStruct* vertex, WORD flags) override;
    int Drag(VertexStruct* vertex, WORD flags) override;
    int Reset(DrawingStruct* drawing) override;
    int GetPromptID() override;
    int IsConstructReady() override { return m_started; }

    double Length() const { return m_value[kLength]; }
    double Angle() const { return m_value[kAngle]; }

private:
    // The end from the pointer, a typed or locked length and angle keeping theirs.
    void Follow(const VertexStruct* vertex);
    void PlaceEnd();
    // The linear dynamic dimension of the length, from the start to the end (drawn over the view).
    void ShowLength();
    void DropLength();

    int m_started = 0;
    double m_start[3] = {0.0, 0.0, 0.0};
    double m_value[2] = {0.0, 0.0};
    int m_held[2] = {0, 0}; // typed or locked
    int m_lengthShown = 0;  // the length's dimension is drawn
};

// Takes points in three co-ordinates with the tripod shown; its fields are the point's x, y and z.
class TripodDragger : public EDBase3DDragger {
public:
    TripodDragger() { SetTripod(1); }
    int VarNumber() override { return 3; }
    int GetFieldContents(int index, CString* text, int* flags) override;
    int Drag3D(double x, double y, double z, WORD flags) override;
    int NextPoint3D(double x, double y, double z, WORD flags) override;
    int GetPromptID() override;
    // The points taken, in order.
    int PointCount() const { return m_points; }

private:
    int m_points = 0;
};

EDBaseDragger* MakeLineDragger();
EDBaseDragger* MakeTripodDragger();
