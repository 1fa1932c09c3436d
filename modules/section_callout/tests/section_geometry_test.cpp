// The section line's geometry through the host's roads: its five vertices, the regeneration into a
// line and a flat or extruded region, the drawing in plan and other views, the section-geometry
// request and node editing with the host's driver.
#include "section_fixture.h"

#include <appapi.h>
#include <coredb/redraw.h>
#include <entityext.h>
#include <geomlib/surface.h>
#include <hostapp.h>

#include <gxwin.h>
#include <windows.h>

#include <cmath>
#include <tuple>

namespace {

constexpr DWORD kPlanView = 0x10000000;
constexpr WORD kPenDown = 0x1, kSnappable = 0x20, kEditable = 0x80;

struct P {
    double x, y, z;
};

std::vector<P> Points(GraphicStruct* g) {
    std::vector<P> out;
    HostPosition pos = 0;
    for (VertexStruct* v = GraphicVertexFirst(g, &pos); v; v = GraphicVertexNext(g, &pos))
        out.push_back({VertexGetX(v), VertexGetY(v), VertexGetZ(v)});
    return out;
}

std::vector<WORD> Flags(GraphicStruct* g) {
    std::vector<WORD> out;
    HostPosition pos = 0;
    for (VertexStruct* v = GraphicVertexFirst(g, &pos); v; v = GraphicVertexNext(g, &pos))
        out.push_back(VertexGetFlags(v));
    return out;
}

void ExpectPoints(GraphicStruct* g, const std::vector<P>& expected) {
    const std::vector<P> seen = Points(g);
    ASSERT_EQ(seen.size(), expected.size());
    for (size_t i = 0; i < seen.size(); ++i) {
        EXPECT_NEAR(seen[i].x, expected[i].x, 1e-12) << "vertex " << i;
        EXPECT_NEAR(seen[i].y, expected[i].y, 1e-12) << "vertex " << i;
        EXPECT_NEAR(seen[i].z, expected[i].z, 1e-12) << "vertex " << i;
    }
}

std::vector<GraphicStruct*> Drawn(GraphicStruct* g) {
    std::vector<GraphicStruct*> out;
    HostPosition pos = 0;
    for (GraphicStruct* c = GraphicFirst(g, &pos, 0, GRAPHIC_CHILD_GENERATED); c;
         c = GraphicNext(g, &pos, 0, GRAPHIC_CHILD_GENERATED))
        out.push_back(c);
    return out;
}

// A camera's frame as world -> view matrix, from a position looking at a target.
MatrixStruct* ViewFrom(P position, P target, P up, bool perspective = false, CameraStruct** keep = nullptr) {
    CameraStruct* camera = CameraNewEx();
    VertexStruct* a = VertexNewEx(position.x, position.y, position.z);
    VertexStruct* b = VertexNewEx(target.x, target.y, target.z);
    VertexStruct* c = VertexNewEx(up.x, up.y, up.z);
    CameraSetParameters(camera, a, b, c);
    CameraSetPerspective(camera, perspective ? 1 : 0);
    MatrixStruct* m = CameraGetMatrix(camera);
    VertexDispose(&a), VertexDispose(&b), VertexDispose(&c);
    if (keep)
        *keep = camera;
    else
        CameraDispose(&camera);
    return m;
}

class SectionGeometryTest : public SectionTest {
protected:
    // A section line through the given points (free: null drawing), its method set.
    GraphicStruct* WithVertices(const std::vector<P>& points) {
        GraphicStruct* g = NewSection();
        for (const P& p : points) {
            VertexStruct* v = VertexNewEx(p.x, p.y, p.z);
            GraphicVertexAdd(g, v);
            VertexDispose(&v);
        }
        return g;
    }
    int Regen(GraphicStruct* g) { return ops_->regen(g); }
};

TEST_F(SectionGeometryTest, ANewSectionLineIsTheDefaultLineWithItsSideOnTheRight) {
    AppRecSetActiveDrawing(app_, d_); // the defaults come with an active drawing
    GraphicStruct* g = NewSection();
    ExpectPoints(g, {{0, 0, 0}, {1, 0, 0}, {1, -1, 0}, {0, -1, 0}, {0, 0, 0}});
    const std::vector<WORD> flags = Flags(g);
    EXPECT_EQ(flags[0] & (kPenDown | kSnappable | kEditable), kSnappable | kEditable);
    EXPECT_EQ(flags[1] & (kSnappable | kEditable), kSnappable | kEditable);
    for (int i = 2; i < 5; ++i)
        EXPECT_EQ(flags[i] & (kPenDown | kSnappable | kEditable | 0x800), 0) << i;
    EXPECT_EQ(GetDouble(g, 3), 1.0);
}

// $SIDE on graphics of 0 to 6 vertices, degenerate lines and depths of any sign.
TEST_F(SectionGeometryTest, SettingTheSideOnAnyVertexCount) {
    struct Row {
        std::vector<P> given;
        double depth;
        std::vector<P> expected;
        double side; // $SIDE read back
    };
    const P a{0, 0, 0}, b{2, 0, 0};
    const Row rows[] = {
        {{}, 3.0, {{0, 0, 0}, {1, 0, 0}, {1, -3, 0}, {0, -3, 0}, {0, 0, 0}}, 3.0},
        {{a}, 3.0, {a}, 0.0},
        {{a, b}, 1.5, {a, b, {2, -1.5, 0}, {0, -1.5, 0}, a}, 1.5},
        // Three and four vertices: made five from copies of vertex 0 first.
        {{a, b, {7, 7, 7}}, 1.0, {a, b, {2, -1, 0}, {0, -1, 0}, a}, 1.0},
        {{a, b, {7, 7, 7}, {8, 8, 8}}, 1.0, {a, b, {2, -1, 0}, {0, -1, 0}, a}, 1.0},
        {{a, b, {7, 7, 7}, {8, 8, 8}, {9, 9, 9}}, 0.0, {a, b, b, a, a}, 0.0},
        {{a, b, {7, 7, 7}, {8, 8, 8}, {9, 9, 9}, {5, 5, 5}}, 1.0, {a, b, {2, -1, 0}, {0, -1, 0}, a, {5, 5, 5}}, 1.0},
        // A negative depth: the far corners on the left.
        {{a, b}, -2.0, {a, b, {2, 2, 0}, {0, 2, 0}, a}, 2.0},
        // A line of one point: its direction is taken as +x.
        {{b, b}, 1.0, {b, b, {2, 1, 0}, {2, 1, 0}, b}, 1.0},
        // A line in 3D: n stays in the x-y plane.
        {{{0, 0, 1}, {0, 3, 1}}, 1.0, {{0, 0, 1}, {0, 3, 1}, {1, 3, 1}, {1, 0, 1}, {0, 0, 1}}, 1.0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.given.size() << " vertices, depth " << row.depth);
        GraphicStruct* g = WithVertices(row.given);
        EXPECT_EQ(SetDouble(g, 3, row.depth), 1);
        ExpectPoints(g, row.expected);
        EXPECT_NEAR(GetDouble(g, 3), row.side, 1e-12);
    }
}

TEST_F(SectionGeometryTest, RegenerationBringsANegativeSideBackToTheRight) {
    GraphicStruct* g = WithVertices({{0, 0, 0}, {1, 0, 0}});
    SetDouble(g, 3, -2.0);
    EXPECT_EQ(Points(g)[2].y, 2.0);
    EXPECT_EQ(RegenMethodRegen(app_, method_, g), 1);
    ExpectPoints(g, {{0, 0, 0}, {1, 0, 0}, {1, -2, 0}, {0, -2, 0}, {0, 0, 0}});
    EXPECT_EQ(GraphicGetDirty(g), 0);
}

TEST_F(SectionGeometryTest, RegenerationMakesTheLineAndAFlatOrExtrudedRegion) {
    for (double height : {0.0, 10.0, -4.0, 1e-9}) {
        SCOPED_TRACE(height);
        GraphicStruct* g = WithVertices({{0, 0, 0}, {4, 0, 0}});
        SetDouble(g, 3, 2.0);
        SetDouble(g, 4, height);
        GraphicSetPenColor(g, RGB(10, 20, 30));
        GraphicSetPenWidth(g, 0.5);
        GraphicSetPenStyle(g, HOST_LINESTYLE_SOLID);
        GraphicStruct* data = nullptr;
        HostPosition pos = 0;
        data = GraphicFirst(g, &pos, 0, GRAPHIC_CHILD_NORMAL);
        ASSERT_NE(data, nullptr);
        for (int round = 0; round < 2; ++round) { // a second regeneration replaces the first one's children
            GraphicSetDirty(g, 1);
            EXPECT_EQ(Regen(g), 1); // GraphicSetDirty's answer
            EXPECT_EQ(GraphicGetDirty(g), 0);
            EXPECT_NE(GraphicRecFlags(g) & kPlanView, 0u);
            const std::vector<GraphicStruct*> drawn = Drawn(g);
            ASSERT_EQ(drawn.size(), 2u);
            GraphicStruct* line = drawn[0];
            GraphicStruct* region = drawn[1];
            EXPECT_EQ(GraphicRecFlags(line) & (kPlanView | 0x80), kPlanView | 0x80);
            ExpectPoints(line, {{0, 0, 0}, {4, 0, 0}});
            EXPECT_EQ(Flags(line)[0] & kPenDown, 0);
            EXPECT_EQ(Flags(line)[1] & kPenDown, kPenDown);
            for (GraphicStruct* child : drawn) {
                EXPECT_EQ(GraphicGetPenColor(child), LONG(RGB(10, 20, 30)));
                EXPECT_EQ(GraphicGetPenWidth(child), 0.5);
                EXPECT_EQ(GraphicGetPenStyle(child), HOST_LINESTYLE_SOLID);
            }
            EXPECT_EQ(GraphicRecFlags(region) & (kPlanView | 0x80), 0x80u);
            if (height == 0.0) {
                EXPECT_EQ(GraphicRecKind(region), GRAPHIC_KIND_CUSTOM);
                EXPECT_NE(GraphicRecClosed(region) & GRAPHIC_CLOSED, 0);
                ExpectPoints(region, {{0, 0, 0}, {0, -2, 0}, {4, -2, 0}, {4, 0, 0}, {0, 0, 0}});
                for (WORD f : Flags(region))
                    EXPECT_EQ(f & kPenDown, kPenDown);
            } else {
                ASSERT_EQ(GraphicRecKind(region), GRAPHIC_KIND_SURFACE);
                EXPECT_EQ(SurfaceVertexCount(region), 8);
                EXPECT_EQ(SurfaceFacetCount(region), 6);
                const std::vector<P> points = Points(region);
                EXPECT_EQ(points[4].z, height);
                EXPECT_EQ(points[0].z, 0.0);
                ASSERT_NE(G3Surface::Of(region), nullptr);
                EXPECT_EQ(G3Surface::Of(region)->GetFlags() & G3SURFACE_FLAG_CHECKED, G3SURFACE_FLAG_CHECKED);
            }
            // The data child stays, the one record.
            pos = 0;
            EXPECT_EQ(GraphicFirst(g, &pos, 0, GRAPHIC_CHILD_NORMAL), data);
            EXPECT_EQ(GraphicCount(g, 0, GRAPHIC_CHILD_NORMAL), 1);
            EXPECT_EQ(GetDouble(g, 4), height);
        }
        // The transparency mark: a VT_BOOL of 1.
        LONG id = 0;
        ASSERT_EQ(GraphicGetIDsOfNames(g, "#$AUX@_TRANSPARENCY", 1, 0, &id), 1);
        VARIANT v;
        VariantInit(&v);
        ASSERT_EQ(GraphicGetPropertyEx(g, id, 1, VT_VARIANT, &v, 0, 0), 1);
        EXPECT_EQ(v.vt, VT_BOOL);
        EXPECT_EQ(v.boolVal, 1);
        VariantClear(&v);
    }
}

TEST_F(SectionGeometryTest, RegenerationOfADegenerateOrDeletedLine) {
    // One point: the line alone, the outline request refusing.
    GraphicStruct* g = WithVertices({{3, 3, 0}, {3, 3, 0}});
    EXPECT_EQ(Regen(g), 1);
    ASSERT_EQ(Drawn(g).size(), 1u);
    EXPECT_NE(GraphicRecFlags(Drawn(g)[0]) & kPlanView, 0u);
    // Fewer than two vertices: no line either.
    GraphicStruct* lone = WithVertices({{3, 3, 0}});
    EXPECT_EQ(Regen(lone), 1);
    EXPECT_TRUE(Drawn(lone).empty());
    // A deleted graphic is left alone.
    GraphicStruct* gone = WithVertices({{0, 0, 0}, {1, 0, 0}});
    GraphicSetNormal(gone, 0);
    GraphicSetDirty(gone, 1);
    EXPECT_EQ(Regen(gone), 0);
    EXPECT_TRUE(Drawn(gone).empty());
    EXPECT_EQ(GraphicGetDirty(gone), 1);
    EXPECT_EQ(GraphicRecFlags(gone) & kPlanView, 0u);
}

TEST_F(SectionGeometryTest, SectionGeometryRequestOutlineAndCameras) {
    GraphicStruct* g = WithVertices({{0, 0, 0}, {4, 0, 0}});
    SetDouble(g, 3, 2.0);
    SetDouble(g, 4, 6.0);
    // The outline at widths 0 and 0.5.
    for (double w : {0.0, 0.5}) {
        RegenSectionGeometryRequest r;
        r.subCode = 1;
        r.value = w;
        ASSERT_EQ(Request(g, kRegenRequestSectionGeometry, &r), 1);
        ASSERT_NE(r.graphic, nullptr);
        ExpectPoints(r.graphic, {{0, -w, 0}, {0, -2, 0}, {4, -2, 0}, {4, -w, 0}, {0, -w, 0}});
        EXPECT_NE(GraphicRecClosed(r.graphic) & GRAPHIC_CLOSED, 0);
        GraphicDispose(&r.graphic);
    }
    struct Camera {
        int subCode;
        P position, target, up;
    };
    const Camera cameras[] = {{2, {2, 0, 0}, {2, -1, 0}, {0, 0, 1}}, {3, {2, -1, 6}, {2, -1, 0}, {-1, 0, 0}}};
    for (const Camera& c : cameras) {
        SCOPED_TRACE(c.subCode);
        RegenSectionGeometryRequest r;
        r.subCode = c.subCode;
        ASSERT_EQ(Request(g, kRegenRequestSectionGeometry, &r), 1);
        ASSERT_NE(r.camera, nullptr);
        EXPECT_EQ(r.value, 4.0);
        EXPECT_NEAR(CameraGetPositionX(r.camera), c.position.x, 1e-12);
        EXPECT_NEAR(CameraGetPositionY(r.camera), c.position.y, 1e-12);
        EXPECT_NEAR(CameraGetPositionZ(r.camera), c.position.z, 1e-12);
        EXPECT_NEAR(CameraGetPointX(r.camera), c.target.x, 1e-12);
        EXPECT_NEAR(CameraGetPointY(r.camera), c.target.y, 1e-12);
        EXPECT_NEAR(CameraGetPointZ(r.camera), c.target.z, 1e-12);
        VertexStruct* up = CameraGetYVector(r.camera);
        EXPECT_NEAR(VertexGetX(up), c.up.x, 1e-12);
        EXPECT_NEAR(VertexGetY(up), c.up.y, 1e-12);
        EXPECT_NEAR(VertexGetZ(up), c.up.z, 1e-12);
        VertexDispose(&up);
        CameraDispose(&r.camera);
    }
    // A line without direction: no outline (-1), no camera (0); an unknown sub-code -1.
    GraphicStruct* point = WithVertices({{1, 1, 0}, {1, 1, 0}});
    for (auto [subCode, answer] : {std::pair{1, -1}, {2, 0}, {3, 0}, {0, -1}, {4, -1}}) {
        SCOPED_TRACE(subCode);
        RegenSectionGeometryRequest r;
        r.subCode = subCode;
        EXPECT_EQ(Request(point, kRegenRequestSectionGeometry, &r), answer);
        EXPECT_EQ(r.graphic, nullptr);
        EXPECT_EQ(r.camera, nullptr);
    }
    EXPECT_EQ(Request(g, kRegenRequestSectionGeometry, nullptr), -1);
}

// Which children a draw shows: the line in a plan view, the region in any other, the frame of a
// selected one (or in modes 2 and 4) in a plan view only.
TEST_F(SectionGeometryTest, DrawingInPlanAndOtherViews) {
    GraphicStruct* g = WithVertices({{0, 0, 0}, {4, 0, 0}});
    SetDouble(g, 3, 2.0);
    ASSERT_EQ(Regen(g), 1);
    GraphicStruct* line = Drawn(g)[0];
    GraphicStruct* region = Drawn(g)[1];
    MatrixStruct* plan = ViewFrom({0, 0, 10}, {0, 0, 0}, {0, 1, 0});
    MatrixStruct* iso = ViewFrom({1, -1, 1}, {0, 0, 0}, {0, 0, 1});
    struct Row {
        const char* name;
        MatrixStruct* matrix;
        bool perspective, selected;
        int mode;
        bool lineDrawn, regionDrawn, frameDrawn;
    };
    const Row rows[] = {
        {"plan", plan, false, false, 1, true, false, false},
        {"plan, identity", nullptr, false, false, 1, true, false, false},
        {"plan selected", plan, false, true, 1, true, false, true},
        {"plan mode 2", plan, false, false, 2, true, false, true},
        {"plan mode 4", plan, false, false, 4, true, false, true},
        {"plan mode 3", plan, false, false, 3, true, false, false},
        {"plan in perspective", plan, true, true, 2, false, true, false},
        {"iso", iso, false, true, 2, false, true, false},
    };
    ViewportStruct* vp = ViewportNewEx();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CameraStruct* camera = nullptr;
        MatrixStruct* unused = ViewFrom({0, 0, 10}, {0, 0, 0}, {0, 1, 0}, row.perspective, &camera);
        MatrixDispose(&unused);
        ViewportSetCamera(vp, camera);
        GraphicSetSelected(g, row.selected ? 1 : 0);
        HostClearGraphicDrawCalls();
        const size_t blocks = HostBlockCount();
        RegenDrawRecord record; // no redraw: each child through a copy of the viewport
        EXPECT_EQ(ops_->draw(g, vp, row.matrix, row.mode, &record), 1);
        EXPECT_EQ(HostBlockCount(), blocks); // the copy went when the draw ended
        bool lineSeen = false, regionSeen = false;
        int others = 0;
        for (const HostGraphicDrawCall& call : HostGraphicDrawCalls()) {
            EXPECT_NE(call.viewport, vp); // the private copy
            EXPECT_EQ(call.mode, row.mode);
            if (call.graphic == line)
                lineSeen = true;
            else if (call.graphic == region)
                regionSeen = true;
            else
                ++others;
        }
        EXPECT_EQ(lineSeen, row.lineDrawn);
        EXPECT_EQ(regionSeen, row.regionDrawn);
        EXPECT_EQ(others, row.frameDrawn ? 1 : 0);
    }
    // Without a drawing nothing is drawn.
    GraphicStruct* free = RegenMethodNewGraphic(app_, method_, GRAPHIC_KIND_CUSTOM, nullptr, 0);
    SetDouble(free, 3, 1.0);
    HostClearGraphicDrawCalls();
    EXPECT_EQ(ops_->draw(free, vp, nullptr, 1, nullptr), 0);
    EXPECT_TRUE(HostGraphicDrawCalls().empty());
    GraphicDispose(&free);
    ViewportDispose(&vp);
    MatrixDispose(&plan);
    MatrixDispose(&iso);
}

// The host's redraw hands the graphic to the module: a plan view shows the line, a view from aside
// the region (its far side), each in the section's pen colour.
TEST_F(SectionGeometryTest, TheRedrawDrawsThroughTheModule) {
    constexpr int kW = 120, kH = 120;
    HDC dc = CreateCompatibleDC(nullptr);
    BITMAPINFO info{};
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), kW, kH, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
    BYTE* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, reinterpret_cast<void**>(&bits), nullptr, 0);
    HGDIOBJ old = SelectObject(dc, bitmap);
    auto ink = [&] {
        GdiFlush();
        int count = 0;
        for (int i = 0; i < kW * kH * 3; i += 3)
            count += bits[i] == 0 && bits[i + 1] == 0 && bits[i + 2] == 255; // red, stored blue-green-red
        return count;
    };
    GraphicStruct* g = WithVertices({{0, 0, 0}, {10, 0, 0}});
    SetDouble(g, 3, 5.0);
    SetDouble(g, 4, 0.0);
    GraphicSetPenColor(g, RGB(255, 0, 0));
    ASSERT_EQ(Regen(g), 1);
    ViewportStruct* vp = ViewportNewEx();
    ViewportSetDrawing(vp, d_);
    ViewportSetGDIStuff(vp, nullptr, dc);
    const RECT rect{0, 0, kW, kH};
    ViewportSetRect(vp, &rect);
    // Plan: the line along the top of the box (0, -6) - (10, 1), one row of red.
    ViewportSetExtentsEx(vp, -1, -6, -1, 11, 1, 1, VIEWPORT_EXTENTS_MODEL);
    PatBlt(dc, 0, 0, kW, kH, WHITENESS);
    ASSERT_EQ(DrawingRedraw(d_, vp, nullptr, 1), 1);
    const int planInk = ink();
    EXPECT_GT(planInk, 50);
    EXPECT_LT(planInk, 150); // the line alone, not the region's three other sides
    // From the front (looking along +y): the flat region shows as the line at the same height, seen
    // edge on; the line child is not drawn. Both run across: the count is alike.
    ViewportSetMatrix(vp, ViewFrom({5, -20, 0}, {5, 0, 0}, {0, 0, 1}));
    ViewportSetExtentsEx(vp, -6, -1, -30, 6, 1, 30, VIEWPORT_EXTENTS_MODEL);
    PatBlt(dc, 0, 0, kW, kH, WHITENESS);
    ASSERT_EQ(DrawingRedraw(d_, vp, nullptr, 1), 1);
    EXPECT_GT(ink(), 50);
    // A deleted section line is not drawn at all.
    GraphicSetNormal(g, 0);
    PatBlt(dc, 0, 0, kW, kH, WHITENESS);
    ASSERT_EQ(DrawingRedraw(d_, vp, nullptr, 1), 1);
    EXPECT_EQ(ink(), 0);
    ViewportDispose(&vp);
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
}

class SectionEditTest : public SectionGeometryTest {
protected:
    // The line (0, 0) - (4, 0) with depth 2 and the height given, regenerated.
    GraphicStruct* Section(double height) {
        GraphicStruct* g = WithVertices({{0, 0, 0}, {4, 0, 0}});
        SetDouble(g, 3, 2.0);
        SetDouble(g, 4, height);
        Regen(g);
        return g;
    }
};

TEST_F(SectionEditTest, TheEntityIsCountedAndReleased) {
    const LONG before = HostEditEntityCount();
    GraphicStruct* g = Section(10.0);
    {
        HostNodeEditDriver driver(g);
        EXPECT_EQ(driver.StartAnswer(), 0);
        ASSERT_NE(driver.Entity(), nullptr);
        EXPECT_EQ(driver.Entity()->AddRef(), 2u); // the host holds the one reference
        EXPECT_EQ(driver.Entity()->Release(), 1u);
        IBaseEditEntity* asked = nullptr;
        EXPECT_EQ(driver.Entity()->QueryInterface(IID_IBaseEditEntity, reinterpret_cast<void**>(&asked)), S_OK);
        EXPECT_EQ(asked->Release(), 1u);
        EXPECT_EQ(driver.Build(), 0);
        // Two vertex handles, two arrows and the height handle, each held by the collection.
        EXPECT_EQ(driver.Handles().size(), 5u);
        EXPECT_EQ(HostEditEntityCount(), before + 6);
        EXPECT_EQ(driver.Build(), 0); // built anew: the old handles went
        EXPECT_EQ(HostEditEntityCount(), before + 6);
        EXPECT_TRUE(driver.Entity()->WantsChangeZ());
        EXPECT_TRUE(driver.Entity()->supportsEntityOrthoOrigin());
    }
    EXPECT_EQ(HostEditEntityCount(), before);
    // Without a graphic the start fails: nothing is handed over, nothing is left.
    RegenNodeEditRequest request;
    EXPECT_EQ(Request(nullptr, kRegenRequestNodeEdit, &request), 1);
    EXPECT_EQ(request.entity, nullptr);
    EXPECT_EQ(HostEditEntityCount(), before);
    EXPECT_EQ(Request(g, kRegenRequestNodeEdit, nullptr), 1);
}

TEST_F(SectionEditTest, HandlesByHeight) {
    struct Row {
        double height;
        bool handle;
    };
    for (const Row& row : {Row{0.0, false}, Row{1e-7, false}, Row{-1e-7, false}, Row{2e-7, true}, Row{-3.0, true}}) {
        SCOPED_TRACE(row.height);
        HostNodeEditDriver driver(Section(row.height));
        ASSERT_EQ(driver.Build(), 0);
        CBaseEditEntity* height = driver.HandleOfType(4);
        ASSERT_EQ(height != nullptr, row.handle);
        int arrows = 0;
        for (CBaseEditEntity* h : driver.Handles())
            if (h->GetEEType() == EE_TYPE_ARROW) {
                ++arrows;
                EXPECT_EQ(static_cast<CEEVertex*>(h)->GetColour(), COLORREF(0xff0000));
            }
        EXPECT_EQ(arrows, 2);
        if (!height) continue;
        auto* vertex = static_cast<CEEVertex*>(height);
        EXPECT_EQ(vertex->GetColour(), COLORREF(0xff0000));
        EXPECT_EQ(vertex->GetDrawMode(), 1);
        EXPECT_NEAR(VertexGetZ(vertex->GetSourceVertex()), row.height, 1e-15);
        EXPECT_EQ(VertexGetX(vertex->GetSourceVertex()), 2.0);
        GraphicStruct* shape = vertex->GetCustomShape();
        ASSERT_NE(shape, nullptr);
        EXPECT_EQ(GraphicGetBrushColor(shape), 0xff0000);
        // The arrow stands up at the handle, 3 long, across the line (in x-z).
        ASSERT_EQ(GraphicVertexCount(shape), 7);
        EXPECT_NE(GraphicRecClosed(shape) & GRAPHIC_CLOSED, 0);
        double low = HUGE_VAL, high = -HUGE_VAL;
        for (const P& p : Points(shape)) {
            EXPECT_NEAR(p.y, 0.0, 1e-12);
            low = std::min(low, p.z), high = std::max(high, p.z);
        }
        EXPECT_NEAR(high - low, 3.0, 1e-12);
        EXPECT_NEAR((high + low) / 2, row.height, 1e-12);
    }
    // Fewer than five vertices: no arrows, no height handle, and a vertex handle's drag moves its vertex.
    GraphicStruct* short_ = WithVertices({{0, 0, 0}, {4, 0, 0}, {4, -1, 0}});
    VertexSetFlags(GraphicVertexAt(short_, 1), VERTEX_FLAG_DRAWN | kEditable);
    HostNodeEditDriver driver(short_);
    ASSERT_EQ(driver.Build(), 0);
    ASSERT_EQ(driver.Handles().size(), 1u);
    EXPECT_EQ(driver.HandleOfType(EE_TYPE_ARROW), nullptr);
    EXPECT_EQ(driver.HandleOfType(4), nullptr);
    driver.Select(driver.HandleOfType(EE_TYPE_VERTEX));
    EXPECT_EQ(driver.Drag(1, 2, 0), 1);
    EXPECT_EQ(Points(short_)[1].x, 5.0);
    EXPECT_EQ(Points(short_)[1].y, 2.0);
}

TEST_F(SectionEditTest, DraggingTheArrowsAndTheHeight) {
    struct Row {
        const char* name;
        int type; // the handle: EE_TYPE_ARROW first or second, or the height handle (4)
        int arrow;
        P offset;
        int answer;
        std::vector<P> vertices; // after the release (regenerated)
        double height;
    };
    const Row rows[] = {
        // The side arrow at (2, -2): to the right of the line the depth follows it, to the left it stays.
        {"side arrow further right", EE_TYPE_ARROW, 0, {0.5, -1, 0}, 1,
         {{0, 0, 0}, {4, 0, 0}, {4, -3, 0}, {0, -3, 0}, {0, 0, 0}}, 10},
        {"side arrow onto the line", EE_TYPE_ARROW, 0, {0, 2, 0}, 1,
         {{0, 0, 0}, {4, 0, 0}, {4, 0, 0}, {0, 0, 0}, {0, 0, 0}}, 10},
        {"side arrow to the left", EE_TYPE_ARROW, 0, {0, 5, 0}, 1,
         {{0, 0, 0}, {4, 0, 0}, {4, -2, 0}, {0, -2, 0}, {0, 0, 0}}, 10},
        // The line arrow at (2, 0): the line moves parallel, the far side stays.
        {"line arrow away", EE_TYPE_ARROW, 1, {3, 1, 0}, 1,
         {{0, 1, 0}, {4, 1, 0}, {4, -2, 0}, {0, -2, 0}, {0, 1, 0}}, 10},
        {"line arrow towards the far side", EE_TYPE_ARROW, 1, {0, -1.5, 0}, 1,
         {{0, -1.5, 0}, {4, -1.5, 0}, {4, -2, 0}, {0, -2, 0}, {0, -1.5, 0}}, 10},
        {"line arrow beyond the far side", EE_TYPE_ARROW, 1, {0, -3, 0}, 1,
         {{0, 0, 0}, {4, 0, 0}, {4, -2, 0}, {0, -2, 0}, {0, 0, 0}}, 10},
        // The height handle at (2, 0, 10): the height follows z.
        {"height up", 4, 0, {7, 7, 2.5}, 4, {{0, 0, 0}, {4, 0, 0}, {4, -2, 0}, {0, -2, 0}, {0, 0, 0}}, 12.5},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        GraphicStruct* g = Section(10.0);
        HostNodeEditDriver driver(g);
        ASSERT_EQ(driver.Build(), 0);
        CBaseEditEntity* handle = nullptr;
        int seen = 0;
        for (CBaseEditEntity* h : driver.Handles())
            if (h->GetEEType() == row.type && seen++ == row.arrow) {
                handle = h;
                break;
            }
        ASSERT_NE(handle, nullptr);
        driver.Select(handle);
        EXPECT_EQ(driver.Drag(row.offset.x, row.offset.y, row.offset.z), row.answer);
        driver.Release();
        ExpectPoints(g, row.vertices);
        EXPECT_EQ(GetDouble(g, 4), row.height);
        EXPECT_EQ(GraphicGetDirty(g), 0);
    }
}

TEST_F(SectionEditTest, LockFlagAndOrthoOriginWithOneAndTwoEndsDragged) {
    GraphicStruct* g = Section(10.0);
    HostNodeEditDriver driver(g);
    ASSERT_EQ(driver.Build(), 0);
    // The handles of the ends, as built now (each release builds them anew).
    auto end = [&](int i) {
        std::vector<CBaseEditEntity*> ends;
        for (CBaseEditEntity* h : driver.Handles())
            if (h->GetEEType() == EE_TYPE_VERTEX) ends.push_back(h);
        EXPECT_EQ(ends.size(), 2u);
        return ends.at(size_t(i));
    };
    WORD word = 0;
    // Nothing dragged: no lock, the ortho origin free.
    EXPECT_EQ(driver.LockFlag(0x4, &word), 0);
    EXPECT_EQ(word, 0x4);
    EXPECT_TRUE(driver.CanOrthoOrigin());
    EXPECT_EQ(driver.OrthoOrigin(), nullptr);
    // One end dragged: the other end is the origin.
    driver.Select(end(1));
    driver.Drag(1, 1, 0);
    EXPECT_TRUE(driver.CanOrthoOrigin());
    EXPECT_EQ(driver.OrthoOrigin(), GraphicVertexAt(g, 0));
    EXPECT_EQ(driver.LockFlag(0x4, &word), 0);
    driver.Release();
    driver.Select(end(0));
    driver.Drag(0, 1, 0);
    EXPECT_EQ(driver.OrthoOrigin(), GraphicVertexAt(g, 1));
    driver.Release();
    // Both ends: no origin.
    driver.Select(end(0));
    driver.Select(end(1), true);
    driver.Drag(0, 1, 0);
    EXPECT_FALSE(driver.CanOrthoOrigin());
    EXPECT_EQ(driver.OrthoOrigin(), nullptr);
    driver.Release();
    // The height handle dragged: 0x4 cleared, 0x1 and 0x2 set.
    driver.Select(driver.HandleOfType(4));
    driver.Drag(0, 0, 1);
    EXPECT_EQ(driver.LockFlag(0x4 | 0x100, &word), 1);
    EXPECT_EQ(word, 0x103);
    driver.Release();
}

} // namespace
