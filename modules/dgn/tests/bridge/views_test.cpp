// Views: the open views of the first view group as VIEW records and the active viewport.
#include "bridgefixture.h"

#include "bridge/br2errors.h"
#include "bridge/br2main.h"

#include <cstring>
#include <string>
#include <vector>

using namespace bridgetest;

namespace {

using BridgeViews = Bridge;

Dgn8::ViewEntry MakeViewEntry(int32_t number, Dgn8::Point3D origin, double dx, double dy,
                              const Dgn8::Matrix3D& rotation = {}) {
    Dgn8::ViewEntry view;
    view.number = number;
    view.origin = origin;
    view.dx = dx;
    view.dy = dy;
    view.rotation = rotation;
    view.left = static_cast<uint16_t>(100 * number);
    view.top = 0;
    view.right = static_cast<uint16_t>(100 * number + 100);
    view.bottom = 80;
    return view;
}

std::vector<TkTableRecord> ViewRecords(TkDatabase* db, TkTable table) {
    std::vector<TkTableRecord> records;
    TkRewindTable(db, table);
    TkTableRecord record{};
    while (TkNextTableRecord(db, table, &record))
        records.push_back(record);
    TkClearError();
    return records;
}

// Runs the converter on model 0 and keeps it for a look at its view entries.
struct ViewRun {
    std::shared_ptr<Dgn8::Design> design;
    BR2Tuner tuner;
    std::unique_ptr<BR2Main> converter;
    TkDatabase* db = nullptr;
    explicit ViewRun(Dgn8::DesignBuilder& b) : design(b.Build()) {
        converter = std::make_unique<BR2Main>(design->Model(0), &tuner);
        code = converter->Run(&db);
    }
    ~ViewRun() {
        if (db) TkCloseDatabase(db);
    }
    Dgn8::Error code;
};

TEST_F(BridgeViews, TopViewGivesItsViewAndTheActiveViewport) {
    Dgn8::DesignBuilder b;
    b.ViewGroup("Plan", {MakeViewEntry(0, {10, 20, 0}, 100, 50)});
    ViewRun run(b);
    ASSERT_EQ(run.code, 0u);

    const auto views = ViewRecords(run.db, TK_TABLE_VIEW);
    ASSERT_EQ(views.size(), 1u);
    EXPECT_STREQ(views[0].name, "Plan (1)");
    EXPECT_DOUBLE_EQ(views[0].view.center[0], 60);
    EXPECT_DOUBLE_EQ(views[0].view.center[1], 45);
    EXPECT_DOUBLE_EQ(views[0].view.width, 100);
    EXPECT_DOUBLE_EQ(views[0].view.height, 50);
    EXPECT_DOUBLE_EQ(views[0].view.direction[2], 1);
    EXPECT_DOUBLE_EQ(views[0].view.target[0], 0);
    EXPECT_NE(TkHandleValue(views[0].handle), 0u);

    const auto ports = ViewRecords(run.db, TK_TABLE_VPORT);
    ASSERT_EQ(ports.size(), 1u);
    const TkViewportFields& v = ports[0].viewport;
    EXPECT_STREQ(ports[0].name, "*ACTIVE");
    EXPECT_DOUBLE_EQ(v.target[0], 60);
    EXPECT_DOUBLE_EQ(v.target[1], 45);
    EXPECT_DOUBLE_EQ(v.target[2], 0);
    EXPECT_DOUBLE_EQ(v.height, 50);
    EXPECT_DOUBLE_EQ(v.aspect, 2);
    EXPECT_DOUBLE_EQ(v.center[0], 0);
    EXPECT_DOUBLE_EQ(v.lowerLeft[0], 0);
    EXPECT_DOUBLE_EQ(v.upperRight[1], 1);
    // The fields the views do not set keep those of the database's record.
    EXPECT_EQ(v.circleZoom, 1000);
}

TEST_F(BridgeViews, OpenViewsAreNamedByNumberNewestFirstAndTheLowestIsActive) {
    // Front view: view x is world x, view y world z, view z world -y.
    Dgn8::Matrix3D front;
    front.m[1][1] = 0;
    front.m[1][2] = 1;
    front.m[2][1] = -1;
    front.m[2][2] = 0;
    Dgn8::ViewEntry closed = MakeViewEntry(2, {0, 0, 0}, 5, 5);
    closed.open = false;
    Dgn8::DesignBuilder b;
    b.ViewGroup("Plan",
                {MakeViewEntry(3, {0, 0, 0}, 10, 10), closed, MakeViewEntry(1, {1, 2, 3}, 40, 20, front)});
    b.ViewGroup("Second", {MakeViewEntry(0, {0, 0, 0}, 1, 1)});
    ViewRun run(b);
    ASSERT_EQ(run.code, 0u);

    const auto views = ViewRecords(run.db, TK_TABLE_VIEW);
    ASSERT_EQ(views.size(), 2u);
    EXPECT_STREQ(views[0].name, "Plan (2)");
    EXPECT_STREQ(views[1].name, "Plan (4)");
    // The centre in the view's own axes (x, z of the world for a front view), as DXF readers take it.
    EXPECT_DOUBLE_EQ(views[0].view.center[0], 21);
    EXPECT_DOUBLE_EQ(views[0].view.center[1], 13);
    EXPECT_DOUBLE_EQ(views[0].view.direction[1], -1);
    EXPECT_DOUBLE_EQ(views[0].view.direction[2], 0);

    const auto ports = ViewRecords(run.db, TK_TABLE_VPORT);
    ASSERT_EQ(ports.size(), 1u);
    EXPECT_DOUBLE_EQ(ports[0].viewport.target[0], 21);
    EXPECT_DOUBLE_EQ(ports[0].viewport.target[2], 13);
    EXPECT_DOUBLE_EQ(ports[0].viewport.direction[1], -1);
    EXPECT_DOUBLE_EQ(ports[0].viewport.aspect, 2);

    // Windows normalised to the open views' screen window (100-400 by 0-80).
    const BR2View::Entry* head = run.converter->Views().Entries();
    ASSERT_NE(head, nullptr);
    EXPECT_EQ(head->number, 1);
    EXPECT_DOUBLE_EQ(head->lowerLeft[0], 0);
    EXPECT_DOUBLE_EQ(head->upperRight[0], 1.0 / 3.0);
    EXPECT_DOUBLE_EQ(head->lowerLeft[1], 0);
    EXPECT_DOUBLE_EQ(head->upperRight[1], 1);
}

TEST_F(BridgeViews, UnnamedGroupsAndMissingGroupsAndDegenerateViews) {
    {
        Dgn8::DesignBuilder b;
        b.ViewGroup(nullptr, {MakeViewEntry(0, {0, 0, 0}, 4, 2)});
        ViewRun run(b);
        const auto views = ViewRecords(run.db, TK_TABLE_VIEW);
        ASSERT_EQ(views.size(), 1u);
        EXPECT_STREQ(views[0].name, "Default (1)");
    }
    // No group at all, or no collection: no VIEW, the first VPORT keeps its view and gets the corners.
    for (const bool withheld : {false, true}) {
        Dgn8::DesignBuilder b;
        if (withheld) b.WithoutViewGroups();
        ViewRun run(b);
        ASSERT_EQ(run.code, 0u);
        EXPECT_TRUE(ViewRecords(run.db, TK_TABLE_VIEW).empty());
        const auto ports = ViewRecords(run.db, TK_TABLE_VPORT);
        ASSERT_EQ(ports.size(), 1u);
        EXPECT_DOUBLE_EQ(ports[0].viewport.lowerLeft[0], 0);
        EXPECT_DOUBLE_EQ(ports[0].viewport.lowerLeft[1], 0);
        EXPECT_DOUBLE_EQ(ports[0].viewport.upperRight[0], 1);
        EXPECT_DOUBLE_EQ(ports[0].viewport.upperRight[1], 1);
        EXPECT_DOUBLE_EQ(ports[0].viewport.height, 9);
        BR2Main again(run.design->Model(0), &run.tuner);
        EXPECT_EQ(again.Views().ConvertViews(run.design->Model(0)), withheld ? 8u : 0u);
        EXPECT_EQ(again.Views().ConvertViews(nullptr), 87u);
    }
    // A view without height or width writes no VIEW and is not active; a screen window without
    // width or height normalises to the unit square.
    {
        Dgn8::ViewEntry flat = MakeViewEntry(0, {0, 0, 0}, 10, 0);
        Dgn8::ViewEntry thin = MakeViewEntry(1, {0, 0, 0}, 0, 10);
        Dgn8::ViewEntry kept = MakeViewEntry(2, {0, 0, 0}, 8, 4);
        for (Dgn8::ViewEntry* v : {&flat, &thin, &kept})
            v->left = v->right = 7;
        Dgn8::DesignBuilder b;
        b.ViewGroup("G", {flat, thin, kept});
        ViewRun run(b);
        ASSERT_EQ(run.code, 0u);
        const auto views = ViewRecords(run.db, TK_TABLE_VIEW);
        ASSERT_EQ(views.size(), 1u);
        EXPECT_STREQ(views[0].name, "G (3)");
        const auto ports = ViewRecords(run.db, TK_TABLE_VPORT);
        EXPECT_DOUBLE_EQ(ports.at(0).viewport.aspect, 2);
        const BR2View::Entry* entry = run.converter->Views().ActiveEntry();
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->number, 2);
        EXPECT_DOUBLE_EQ(entry->lowerLeft[0], 0);
        EXPECT_DOUBLE_EQ(entry->upperRight[0], 1);
    }
}

} // namespace
