// A drawing of GxAutomation.so for the capture and picking tests: graphics drawn through the object
// model or built in the host with their children, the tool's state pointed at the drawing, and the
// refusals the user saw.
#pragma once

#include "capture/capturesteps.h"
#include "localtext.h"
#include "resultgraphic.h"

#include "moduletest.h"

#include <atlbase.h>
#include <coredb/arcs.h>
#include <coredb/redraw.h>
#include <coredb/views.h>
#include <hostapp.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace capturetest {

using regionbool::Contour;

struct Vtx {
    double x, y;
    bool penDown = true;
};

class CaptureDrawing : public ClientAppTest {
protected:
    void SetUp() override {
        ClientAppTest::SetUp();
        HostClearLanguageTexts();
        gx::ClearMessageBoxLog();
        gx::ClearBeepLog();
        IDispatch* drawing = Obj(Obj(app_object_, u"Drawings"), u"Add");
        ASSERT_NE(drawing, nullptr);
        ASSERT_EQ(drawing->QueryInterface(IID_IDrawing, reinterpret_cast<void**>(&drawing_)), S_OK);
        ASSERT_EQ(drawing_->get_Graphics(&graphics_), S_OK);
        LONG handle = 0;
        ASSERT_EQ(drawing_->get__Handle(&handle), S_OK);
        host_ = static_cast<DrawingStruct*>(I4ToHostHandle(handle));
        ASSERT_NE(host_, nullptr);
        figure_ = std::make_unique<regionbool::PlaneFigureState>();
        tool_ = std::make_unique<regionbool::ToolState>();
        tool_->HostApp = app_object_;
        tool_->ActiveDrawing = drawing_;
        tool_->DrawingGraphics = graphics_;
        tool_->Epsilon = 1e-7;
    }
    void TearDown() override {
        if (tool_) {
            regionbool::ReleaseAll(*figure_, *tool_);
            tool_->HostApp.Release();
        }
        tool_.reset();
        figure_.reset();
        graphics_.Release();
        drawing_.Release();
        ClientAppTest::TearDown();
    }

    // A polyline of the drawing through the points (pen flags as given), closed when asked.
    CComPtr<IGraphic> Draw(const std::vector<Vtx>& points, bool closed = false) {
        CComPtr<IGraphic> g;
        CComVariant type;
        type.vt = VT_I2;
        type.iVal = 11;
        VARIANT m = moduletest::VarMissing();
        EXPECT_EQ(graphics_->Add(&type, &m, &m, &m, &m, &m, &g), S_OK);
        if (!g) return g;
        CComPtr<Vertices> vertices;
        EXPECT_EQ(g->get_Vertices(&vertices), S_OK);
        for (const Vtx& p : points) {
            CComVariant x(p.x), y(p.y), z(0.0), pen(p.penDown);
            CComPtr<IVertex> v;
            EXPECT_EQ(vertices->Add(&x, &y, &z, &pen, &m, &m, &m, &m, &m, &m, &m, &v), S_OK);
        }
        if (closed) {
            EXPECT_EQ(g->put_Closed(VARIANT_TRUE), S_OK);
        }
        return g;
    }
    // The rectangle (x0, y0)-(x1, y1) as five vertices, the last repeating the first.
    static std::vector<Vtx> Rect(double x0, double y0, double x1, double y1, bool firstPenDown = true) {
        return {{x0, y0, firstPenDown}, {x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}};
    }
    static std::vector<HostOutlinePoint> Outline(const std::vector<Vtx>& points) {
        std::vector<HostOutlinePoint> out;
        for (const Vtx& p : points)
            out.push_back({p.x, p.y, p.penDown});
        return out;
    }
    // The object-model Graphic of a host graphic of the drawing.
    CComPtr<IGraphic> Wrap(GraphicStruct* g) {
        CComPtr<IGraphic> out;
        EXPECT_NE(g, nullptr);
        if (!g) return out;
        EXPECT_EQ(graphics_->GraphicFromID(GraphicGetID(g), &out), S_OK);
        return out;
    }
    // A circle or an ellipse (ratio of the axes, major axis turned by `rotation`) in the host.
    CComPtr<IGraphic> Ellipse(double cx, double cy, double r, double ratio, double rotation) {
        GraphicStruct* g = GraphicNewEx(nullptr, -1, GRAPHIC_KIND_ARC, 0, 1);
        ArcSetXYRRSERot(g, cx, cy, 0, r, r * ratio, 0, 6.28318530718, rotation);
        GraphicAdd(DrawingGetModelRoot(host_), g);
        return Wrap(g);
    }

    // A View of the drawing over its active viewport, showing (0, 0)-(20, 10).
    CComPtr<View> OpenView() {
        ViewportStruct* settings = ViewportNewEx();
        ViewportSetExtentsEx(settings, 0, 0, 0, 20, 10, 0, VIEWPORT_EXTENTS_MODEL);
        const RECT rect{0, 0, 200, 100};
        ViewportSetRect(settings, &rect);
        HostDrawingSetActiveViewport(host_, settings);
        ViewportDispose(&settings);
        CComPtr<Views> views;
        CComPtr<View> view;
        CComVariant first(LONG(0));
        EXPECT_EQ(drawing_->get_Views(&views), S_OK);
        if (views) {
            EXPECT_EQ(views->get_Item(&first, &view), S_OK);
        }
        return view;
    }

    bool CaptureFirst(IGraphic* g) { return regionbool::CaptureFigure(*tool_, g, regionbool::FirstFigure(*figure_)); }

    // The texts of the boxes shown since the last look, and whether each came after a beep.
    std::vector<std::u16string> Shown() {
        std::vector<std::u16string> texts;
        for (const gx::MessageBoxRecord& r : gx::MessageBoxLog()) {
            EXPECT_EQ(r.wideCaption, r.wideText == regionbool::kSelfIntersectsText ||
                                             r.wideText == regionbool::kNotClosedText
                                         ? std::u16string(regionbool::kFixedCaption)
                                         : regionbool::LoadLocalText(118));
            EXPECT_EQ(r.type & 0xF, UINT(MB_OK));
            texts.push_back(r.wideText);
        }
        EXPECT_EQ(gx::BeepLog().size(), texts.size()) << "a beep before every box";
        gx::ClearMessageBoxLog();
        gx::ClearBeepLog();
        return texts;
    }
    static std::u16string Text(int32_t id) { return regionbool::LoadLocalText(id); }

    CComPtr<IDrawing> drawing_;
    CComPtr<Graphics> graphics_;
    DrawingStruct* host_ = nullptr;
    std::unique_ptr<regionbool::PlaneFigureState> figure_;
    std::unique_ptr<regionbool::ToolState> tool_;
};

} // namespace capturetest
