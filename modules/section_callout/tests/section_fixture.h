// The section line's test fixture: SectionCallout.so loaded through the host's regen-module loader
// and a drawing to put section lines in.
#pragma once

#include <hostfixture.h>

#include <afxwin.h>

#include <vector>

inline constexpr const char* kType = "SectionCallout";

class SectionTest : public DrawingTest {
protected:
    void SetUp() override {
        DrawingTest::SetUp();
        d_ = drawing_;
        ASSERT_EQ(HostLoadRegenModule("SectionCallout"), 1);
        method_ = RegenMethodFromName(app_, kType);
        ASSERT_NE(method_, 0);
        base_ = RegenMethodGetBaseID(app_, method_, 0);
        ops_ = RegenMethodModuleOps(app_, method_);
        ASSERT_NE(ops_, nullptr);
        // No active drawing: a new section line gets no defaults (DefaultsOnly... sets one).
        AppRecSetActiveDrawing(app_, nullptr);
    }
    // A new section line in model space, as the automation Add makes it.
    GraphicStruct* NewSection() {
        GraphicStruct* g = RegenMethodNewGraphic(app_, method_, GRAPHIC_KIND_CUSTOM, nullptr, 0);
        EXPECT_NE(GraphicAdd(DrawingGetModelRoot(d_), g), nullptr);
        return g;
    }
    // The data child holding the record, null when there is none.
    static GraphicStruct* DataChild(GraphicStruct* g) {
        HostPosition pos = 0;
        for (GraphicStruct* c = GraphicFirst(g, &pos, 0, 1); c; c = GraphicNext(g, &pos, 0, 1))
            if (GraphicRecKind(c) == GRAPHIC_KIND_HIDDEN && GraphicDataGetSize(c) == 76) return c;
        return nullptr;
    }
    static std::vector<unsigned char> RecordBytes(GraphicStruct* g) {
        GraphicStruct* c = DataChild(g);
        if (!c) return {};
        auto* p = static_cast<unsigned char*>(GraphicDataGetBlock(c));
        return {p, p + 76};
    }
    VARIANT Get(GraphicStruct* g, LONG id) {
        VARIANT v;
        VariantInit(&v);
        GraphicGetPropertyEx(g, id, 1, VT_VARIANT, &v, 0, 0);
        return v;
    }
    double GetDouble(GraphicStruct* g, int index) {
        double value = -1;
        ops_->getProperty(g, base_ + index, 0, VT_R8, &value, 0, 0);
        return value;
    }
    int SetDouble(GraphicStruct* g, int index, double value) {
        return ops_->setProperty(g, base_ + index, VT_R8, &value, 0);
    }
    int Request(GraphicStruct* g, int code, void* record) { return ops_->request(g, code, record); }

    DrawingStruct* d_ = nullptr;
    LONG method_ = 0;
    LONG base_ = 0;
    const HostRegenModuleOps* ops_ = nullptr;
};

