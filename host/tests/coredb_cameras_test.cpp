// Camera frames and moves: each move of a camera standing at (0, 0, 10), looking at (0, 0, 2) with
// +y up, against where it leaves position, point of interest and frame.
#include "coredb_fixture.h"

#include <coredb/cameras.h>

#include <array>
#include <cmath>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

namespace {

using Vec = std::array<double, 3>;
constexpr double kQuarter = std::numbers::pi / 2;

// Returns a camera the caller must dispose. The three vertices serve only to pass the values in
// and are gone before any test reads the camera back. A refused setup is reported here but does
// not stop the test.
CameraStruct* Camera(const Vec& position, const Vec& point, const Vec& up) {
    CameraStruct* c = CameraNewEx();
    VertexStruct* p = VertexNewEx(position[0], position[1], position[2]);
    VertexStruct* t = VertexNewEx(point[0], point[1], point[2]);
    VertexStruct* u = VertexNewEx(up[0], up[1], up[2]);
    EXPECT_EQ(CameraSetParameters(c, p, t, u), 1);
    VertexDispose(&p);
    VertexDispose(&t);
    VertexDispose(&u);
    return c;
}

// Takes over the vertex: the coordinates are read first, then it is disposed. Pass only a vertex
// the caller owns, such as the frame vectors the camera getters hand out, and do not use it
// afterwards.
Vec Taken(VertexStruct* v) {
    Vec out{VertexGetX(v), VertexGetY(v), VertexGetZ(v)};
    VertexDispose(&v);
    return out;
}

// Compares to within 1e-9 because turns go through sines and cosines. A failure names the case and
// the failing coordinate's index.
void ExpectNear(const Vec& a, const Vec& b, const std::string& what) {
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(a[i], b[i], 1e-9) << what << " [" << i << "]";
}

using CamerasTest = HostTest;

TEST_F(CamerasTest, FrameOfACamera) {
    CameraStruct* c = Camera({0, 0, 10}, {0, 0, 2}, {0, 1, 0});
    ExpectNear(Taken(CameraGetZVector(c)), {0, 0, -1}, "direction");
    ExpectNear(Taken(CameraGetXVector(c)), {1, 0, 0}, "right");
    ExpectNear(Taken(CameraGetYVector(c)), {0, 1, 0}, "up");
    // Unlike the z vector above, this one keeps its length: 2 - 10 = -8 along z, where the unit
    // direction has -1.
    ExpectNear({CameraGetDirectionX(c), CameraGetDirectionY(c), CameraGetDirectionZ(c)}, {0, 0, -8}, "to the point");
    EXPECT_EQ(CameraGetXVector(nullptr), nullptr);

    // Perspective comes back with the angle it had.
    EXPECT_FALSE(CameraIsPerspective(c));
    CameraSetPerspective(c, 1);
    // No angle was set before this, so pi / 4 is what perspective starts with. Below, switching it
    // off makes the angle read 0 without losing the stored 0.5.
    EXPECT_DOUBLE_EQ(CameraGetAngle(c), std::numbers::pi / 4);
    CameraSetAngle(c, 0.5);
    CameraSetPerspective(c, 0);
    EXPECT_EQ(CameraGetAngle(c), 0.0);
    CameraSetPerspective(c, 1);
    EXPECT_DOUBLE_EQ(CameraGetAngle(c), 0.5);

    // A copy is a camera of its own: without the wrapper.
    auto* sink = reinterpret_cast<IWrapperNotifySink*>(this);
    // Only the address matters: it is stored and compared, and nothing in this test calls through
    // it.
    CameraSetWrapper(c, sink);
    EXPECT_EQ(CameraGetWrapper(c), sink);
    CameraStruct* copy = CameraCopyEx(c);
    EXPECT_EQ(CameraGetWrapper(copy), nullptr);
    // The copy has no wrapper, so this also shows that copying from a camera leaves the source's
    // own wrapper in place.
    CameraCopyFrom(copy, c);
    EXPECT_EQ(CameraGetWrapper(c), sink);
    CameraDispose(&copy);
    CameraDispose(&c);
}

TEST_F(CamerasTest, MovesKeepTheFrameAndTheFocus) {
    struct Row {
        const char* what;
        std::function<void(CameraStruct*)> move;
        Vec position, point, up;
    };
    // Expected values follow from the start frame, where the view direction is -z and the point
    // lies 8 away. MoveZ by 3 takes z from 10 to 7 and from 2 to -1. The quarter turn about y
    // keeps the position and swings (0, 0, -8) to (-8, 0, 0), so the point lands at (-8, 0, 10).
    const Row rows[] = {
        {"MoveX 2", [](CameraStruct* c) { CameraMoveX(c, 2); }, {2, 0, 10}, {2, 0, 2}, {0, 1, 0}},
        {"MoveY 1", [](CameraStruct* c) { CameraMoveY(c, 1); }, {0, 1, 10}, {0, 1, 2}, {0, 1, 0}},
        {"MoveZ 3 goes forward", [](CameraStruct* c) { CameraMoveZ(c, 3); }, {0, 0, 7}, {0, 0, -1}, {0, 1, 0}},
        // A positive turn about y takes +z to +x: the view turns from -z to -x.
        {"TurnOverY a quarter", [](CameraStruct* c) { CameraTurnOverYCentered(c, kQuarter); }, {0, 0, 10},
         {-8, 0, 10}, {0, 1, 0}},
        // About x +y goes to +z: the camera looks up.
        {"TurnOverX a quarter", [](CameraStruct* c) { CameraTurnOverXCentered(c, kQuarter); }, {0, 0, 10},
         {0, 8, 10}, {0, 0, 1}},
        {"Rotate by a half turn about the point's z line",
         [](CameraStruct* c) {
             // The axis runs parallel to z through x = 1, so a half turn maps (x, y) to (2 - x,
             // -y). Position and point both move from x = 0 to x = 2, and up flips to -y.
             VertexStruct* a = VertexNewEx(1, 0, 2);
             VertexStruct* b = VertexNewEx(1, 0, 3);
             MatrixStruct* m = MatrixRotateAxis(a, b, std::numbers::pi);
             CameraRotate(c, m);
             MatrixDispose(&m);
             VertexDispose(&a);
             VertexDispose(&b);
         },
         {2, 0, 10}, {2, 0, 2}, {0, -1, 0}},
        {"Rotate with no matrix", [](CameraStruct* c) { CameraRotate(c, nullptr); }, {0, 0, 10}, {0, 0, 2}, {0, 1, 0}},
        {"MoveX NaN is refused", [](CameraStruct* c) { CameraMoveX(c, std::nan("")); }, {0, 0, 10}, {0, 0, 2}, {0, 1, 0}},
    };
    for (const Row& row : rows) {
        // Each row gets a fresh camera, so moves do not add up and the rows can stand in any
        // order.
        CameraStruct* c = Camera({0, 0, 10}, {0, 0, 2}, {0, 1, 0});
        row.move(c);
        ExpectNear({CameraGetPositionX(c), CameraGetPositionY(c), CameraGetPositionZ(c)}, row.position, row.what);
        ExpectNear({CameraGetPointX(c), CameraGetPointY(c), CameraGetPointZ(c)}, row.point, row.what);
        ExpectNear(Taken(CameraGetYVector(c)), row.up, row.what);
        CameraDispose(&c);
    }
}

TEST_F(CamerasTest, RotationFromOneVectorToAnother) {
    struct Row {
        const char* what;
        Vec from, to;
        Vec image; // where (centre + from) goes
        bool made;
    };
    // Only the direction of "to" counts; the turned vector keeps the length of "from". In the
    // first row (1, 0, 0) lands on (0, 1, 0), not (0, 3, 0). Opposite directions leave the axis
    // open but not the image. A zero vector has no direction, so no matrix is made.
    const Row rows[] = {
        {"a quarter turn", {1, 0, 0}, {0, 3, 0}, {0, 1, 0}, true},
        {"the same direction", {0, 0, 2}, {0, 0, 5}, {0, 0, 2}, true},
        {"the opposite direction", {0, 0, 1}, {0, 0, -4}, {0, 0, -1}, true},
        {"no length", {0, 0, 0}, {1, 0, 0}, {}, false},
    };
    // Off the origin on purpose: a rotation about the origin would move the centre and fail the
    // last check.
    const Vec centre{5, -1, 2};
    for (const Row& row : rows) {
        VertexStruct* c = VertexNewEx(centre[0], centre[1], centre[2]);
        VertexStruct* f = VertexNewEx(centre[0] + row.from[0], centre[1] + row.from[1], centre[2] + row.from[2]);
        VertexStruct* t = VertexNewEx(centre[0] + row.to[0], centre[1] + row.to[1], centre[2] + row.to[2]);
        MatrixStruct* m = MatrixRotateVector1ToVector2(c, f, t);
        EXPECT_EQ(m != nullptr, row.made) << row.what;
        if (m) {
            VertexTransform(f, m);
            // Taken disposes what it is given, so it gets a copy and f stays valid for its own
            // disposal below.
            ExpectNear(Taken(VertexCopy(f, nullptr)),
                       {centre[0] + row.image[0], centre[1] + row.image[1], centre[2] + row.image[2]}, row.what);
            VertexTransform(c, m);
            ExpectNear(Taken(VertexCopy(c, nullptr)), centre, row.what + std::string(": the centre stays"));
        }
        // In the "no length" row m is null here, so this call has to accept a null matrix.
        MatrixDispose(&m);
        VertexDispose(&c);
        VertexDispose(&f);
        VertexDispose(&t);
    }
}

TEST_F(CamerasTest, FocusOfAViewport) {
    ViewportStruct* vp = ViewportNewEx(nullptr, 0);
    EXPECT_EQ(ViewportGetFocus(vp), 0.0);
    // The viewport holds this camera from here on; the test keeps no pointer to it. Both points
    // share y = 3, so the focus is the plain distance 10 - 2 = 8, while a viewport without a
    // camera set answers 0.
    ViewportSetCamera(vp, Camera({0, 3, 10}, {0, 3, 2}, {0, 1, 0}));
    EXPECT_DOUBLE_EQ(ViewportGetFocus(vp), 8.0);
    ViewportDispose(&vp);
}

} // namespace
