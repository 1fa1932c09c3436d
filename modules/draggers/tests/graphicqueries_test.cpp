// What tools ask of graphics: changeable, pickable, plain, one work plane, explodable; vertices from a
// viewport to the user's system; ties linked from tie information; cut lines of double lines.
#include "testtools_res.h"

#include <coredb/doublelines.h>
#include <coredb/graphicstates.h>
#include <coredb/layers.h>
#include <coredb/toolsupport.h>
#include <coredb/views.h>
#include <draggers/graphichelpers.h>
#include <draggers/graphicqueries.h>
#include <draggers/tieinfo.h>
#include <draggers/toolstrings.h>
#include <gtest/gtest.h>
#include <gxole.h>
#include <gxwin.h>
#include <hostapp.h>
#include <hostfixture.h>
#include <hosttools.h>
#include <tieapi.h>

#include <map>
#include <string>
#include <vector>

namespace graphicqueries_test {

// The answers of the test class "TestQueries" to request codes (absent: not handled).
std::map<int, int> g_answers;

// Adds to the drawing fixture a custom graphic class, "TestQueries", whose replies a test chooses
// by filling g_answers. That lets a case decide how a graphic responds to the requests the queries
// send, such as 114, 44 or 38.
class QueriesTest : public DrawingTest {
protected:
    void SetUp() override {
        DrawingTest::SetUp();
        // The map outlives a single test, so replies left by an earlier one have to go first.
        g_answers.clear();
        HostRegenClass cls;
        cls.name = "TestQueries";
        cls.request = [](GraphicStruct*, int code, void*) {
            const auto it = g_answers.find(code);
            // -1 means the class does not handle the request, which the queries treat differently
            // from a refusal, 0.
            return it == g_answers.end() ? -1 : it->second;
        };
        queries_ = HostRegisterRegenClass(cls);
        HostSetRegenCallbacks("TestQueries", nullptr, cls.request);
    }
    // Puts the graphic into the model, or under the given parent. A null method leaves it without
    // a class, which several queries judge differently from a graphic that has one.
    GraphicStruct* Add(BYTE kind, const char* method = nullptr, GraphicStruct* parent = nullptr) {
        GraphicStruct* g = GraphicNewEx(nullptr, -1, kind, 0, 1);
        if (method) GraphicSetRegenMethod(g, RegenMethodFromName(app_, method));
        GraphicAdd(parent ? parent : DrawingGetModelRoot(drawing_), g);
        return g;
    }
    // A vertex with the flags (VERTEX_FLAG_DRAWN, 1, by default).
    static void Point(GraphicStruct* g, double x, double y, double z = 0, WORD flags = VERTEX_FLAG_DRAWN) {
        VertexStruct* v = VertexNewEx(x, y, z);
        VertexSetFlags(v, flags);
        GraphicVertexAdd(g, v);
        // The graphic keeps its own copy of the vertex, so this one must be freed here.
        VertexDispose(&v);
    }
    // The numbers are visible, frozen and read-only, in that order: 1, 0, 1 makes a visible,
    // unfrozen layer that cannot be changed.
    TableEntry Layer(const char* name, int visible, int frozen, int readOnly) {
        return LayerNew(drawing_, name, visible, frozen, readOnly, 0, 1);
    }
    LONG queries_ = 0;
};

// Kind and class come first, and a hidden, frozen or read-only layer rules out even an arc. Flag
// 0x200 does the same unless 0x100000 is set too. A viewport needs two contour vertices; one is
// not enough. Reply 2 to request 114 makes a custom graphic plain but not a polyline, which passes
// with 1.
TEST_F(QueriesTest, PlainGraphicsByKindClassFlagsAndLayer) {
    struct Case {
        const char* what;
        BYTE kind;
        const char* method;
        DWORD flags;
        int vertices;
        int answer114; // -1: not handled
        const char* layer;
        BOOL plain;
    };
    Layer("hidden", 0, 0, 0);
    Layer("frozen", 1, 1, 0);
    Layer("locked", 1, 0, 1);
    const Case cases[] = {
        {"arc", GRAPHIC_KIND_ARC, nullptr, 0, 0, -1, nullptr, TRUE},
        {"surface", GRAPHIC_KIND_SURFACE, nullptr, 0, 0, -1, nullptr, TRUE},
        {"arc on a hidden layer", GRAPHIC_KIND_ARC, nullptr, 0, 0, -1, "hidden", FALSE},
        {"arc on a frozen layer", GRAPHIC_KIND_ARC, nullptr, 0, 0, -1, "frozen", FALSE},
        {"arc on a read-only layer", GRAPHIC_KIND_ARC, nullptr, 0, 0, -1, "locked", FALSE},
        {"arc flagged 0x200", GRAPHIC_KIND_ARC, nullptr, 0x200, 0, -1, nullptr, FALSE},
        {"arc flagged 0x200 and 0x100000", GRAPHIC_KIND_ARC, nullptr, 0x100200, 0, -1, nullptr, TRUE},
        {"viewport with a contour", GRAPHIC_KIND_VIEWPORT, nullptr, 0, 2, -1, nullptr, TRUE},
        {"viewport without", GRAPHIC_KIND_VIEWPORT, nullptr, 0, 1, -1, nullptr, FALSE},
        {"group", GRAPHIC_KIND_CUSTOM, nullptr, 0, 0, -1, nullptr, TRUE},
        {"text", GRAPHIC_KIND_CUSTOM, "KVW40TEXT", 0, 0, 1, nullptr, FALSE},
        {"multi-text", GRAPHIC_KIND_CUSTOM, "KVMultiText", 0, 0, 1, nullptr, FALSE},
        {"solid", GRAPHIC_KIND_CUSTOM, "KVW60ACISSOLID", 0, 0, 1, nullptr, FALSE},
        {"loft", GRAPHIC_KIND_CUSTOM, "KVW40LOFT", 0, 0, 1, nullptr, FALSE},
        {"image", GRAPHIC_KIND_CUSTOM, "KVW90Image", 0, 0, 1, nullptr, FALSE},
        {"custom answering 114", GRAPHIC_KIND_CUSTOM, "TestQueries", 0, 0, 2, nullptr, TRUE},
        {"custom refusing 114", GRAPHIC_KIND_CUSTOM, "TestQueries", 0, 0, 0, nullptr, FALSE},
        {"custom not handling 114", GRAPHIC_KIND_CUSTOM, "TestQueries", 0, 0, -1, nullptr, FALSE},
        {"polyline answering 1", GRAPHIC_KIND_PLAIN, "TestQueries", 0, 0, 1, nullptr, TRUE},
        {"polyline answering 2", GRAPHIC_KIND_PLAIN, "TestQueries", 0, 0, 2, nullptr, FALSE},
        {"polyline without a method", GRAPHIC_KIND_PLAIN, nullptr, 0, 0, -1, nullptr, FALSE},
    };
    for (const Case& c : cases) {
        g_answers.clear();
        // For -1 nothing is stored, so the handler itself reports the request as not handled.
        if (c.answer114 >= 0) g_answers[114] = c.answer114;
        GraphicStruct* g = Add(c.kind, c.method);
        // Added to the flags already present, so those set at creation stay.
        GraphicRecSetFlags(g, GraphicRecFlags(g) | c.flags);
        for (int i = 0; i < c.vertices; ++i)
            Point(g, i, 0);
        if (c.layer) GraphicSetLayer(g, LayerGetID(drawing_, c.layer));
        EXPECT_EQ(IsPlainGraphic(g), c.plain) << c.what;
    }
    EXPECT_FALSE(IsPlainGraphic(nullptr));
}

// Without a reply to request 44 a graphic can be picked; only a reply of 0 refuses it. Flag 0x200
// blocks a graphic without a method but not one with a method. A parent group can also refuse,
// through request 38.
TEST_F(QueriesTest, PickableByRequestsLayerFlagsAndTheViewportsLayerSet) {
    struct Case {
        const char* what;
        const char* method;
        DWORD flags;
        std::map<int, int> answers;
        const char* layer;
        bool inGroupWithMethod;
        BOOL pickable;
    };
    Layer("frozen", 1, 1, 0);
    Layer("other", 1, 0, 0);
    const Case cases[] = {
        {"plain line", nullptr, 0, {}, nullptr, false, TRUE},
        {"custom not handling 44", "TestQueries", 0, {}, nullptr, false, TRUE},
        {"custom answering 44", "TestQueries", 0, {{44, 1}}, nullptr, false, TRUE},
        {"custom refusing 44", "TestQueries", 0, {{44, 0}}, nullptr, false, FALSE},
        {"on a frozen layer", nullptr, 0, {}, "frozen", false, FALSE},
        {"flagged 0x200 without method", nullptr, 0x200, {}, nullptr, false, FALSE},
        {"flagged 0x200 with method", "TestQueries", 0x200, {}, nullptr, false, TRUE},
        {"on a layer the viewport's set leaves out", nullptr, 0, {}, "other", false, FALSE},
        {"in a group refusing 38", nullptr, 0, {{38, 0}}, nullptr, true, FALSE},
        {"in a group allowing 38", nullptr, 0, {{38, 1}}, nullptr, true, TRUE},
    };
    ViewportStruct* vp = ViewportNewEx();
    // The list carries no count and ends with 0. The frozen layer is included so that its case
    // fails because of the freezing, not because the set leaves it out; "other" is the layer left
    // out.
    const LONG shown[] = {LONG(LayerGetID(drawing_, "0")), LONG(LayerGetID(drawing_, "frozen")), 0};
    ViewportRecSetLayerSetID(vp, LayerSetNew(drawing_, "shown", shown));
    for (const Case& c : cases) {
        g_answers = c.answers;
        // The group has the test class while the child has no method, so the reply to 38 has to
        // come from the parent.
        GraphicStruct* parent = c.inGroupWithMethod ? Add(GRAPHIC_KIND_CUSTOM, "TestQueries") : nullptr;
        GraphicStruct* g = Add(GRAPHIC_KIND_PLAIN, c.method, parent);
        GraphicRecSetFlags(g, GraphicRecFlags(g) | c.flags);
        // Cases without a layer go to "0", which the viewport's set contains, so the layer cannot
        // be what refuses them.
        GraphicSetLayer(g, LayerGetID(drawing_, c.layer ? c.layer : "0"));
        EXPECT_EQ(IsGraphicPickable(g, vp), c.pickable) << c.what;
    }
    // The viewport was made on its own and not added to the drawing, so the test frees it.
    ViewportDispose(&vp);
}

// Known classes are decided by name: a dimension or a wall stays whole even with flag 0x10000000,
// while a curve can be exploded without it. For the test class that flag decides. A polyline is
// refused as soon as one vertex has 0x2000 or 0x4000. A custom graphic without a method needs flag
// 1 on each vertex after the first, so {0, 1, 1} passes and {1, 1, 0} does not.
TEST_F(QueriesTest, ExplodableByClassKindAndVertexFlags) {
    struct Case {
        const char* what;
        BYTE kind;
        const char* method;
        DWORD flags;
        std::vector<WORD> vertexFlags;
        // Passed on as the second argument. The helix is the class tried with both values: refused
        // with 0, allowed with 1.
        int flag;
        BOOL explodable;
    };
    const Case cases[] = {
        {"dimension", GRAPHIC_KIND_CUSTOM, "KVW25DimLin", 0x10000000, {}, 0, FALSE},
        {"symbol", GRAPHIC_KIND_CUSTOM, "KVSYMBOL", 0, {}, 0, FALSE},
        {"wall", GRAPHIC_KIND_CUSTOM, "KVW60Wall", 0x10000000, {}, 0, FALSE},
        {"point", GRAPHIC_KIND_CUSTOM, "KVW30POINT", 0, {}, 0, FALSE},
        {"curve", GRAPHIC_KIND_CUSTOM, "KVW30CURVE", 0, {}, 0, TRUE},
        {"helix", GRAPHIC_KIND_CUSTOM, "KVW160HELIX", 0, {}, 0, FALSE},
        {"helix with the flag", GRAPHIC_KIND_CUSTOM, "KVW160HELIX", 0, {}, 1, TRUE},
        {"other class", GRAPHIC_KIND_CUSTOM, "TestQueries", 0, {}, 0, FALSE},
        {"other class flagged flat", GRAPHIC_KIND_CUSTOM, "TestQueries", 0x10000000, {}, 0, TRUE},
        {"mesh", GRAPHIC_KIND_MESH, nullptr, 0, {}, 0, FALSE},
        {"text", GRAPHIC_KIND_TEXT, nullptr, 0, {}, 0, FALSE},
        {"surface", GRAPHIC_KIND_SURFACE, nullptr, 0, {}, 0, FALSE},
        {"group", GRAPHIC_KIND_GROUP, nullptr, 0, {}, 0, FALSE},
        {"flagged 0x200", GRAPHIC_KIND_PLAIN, nullptr, 0x200, {}, 0, FALSE},
        {"polyline", GRAPHIC_KIND_PLAIN, "KVW50Polyline", 0x10000000, {0, 0}, 0, TRUE},
        {"polyline with a 0x2000 vertex",
         GRAPHIC_KIND_PLAIN,
         "KVW50Polyline",
         0x10000000,
         {0, 0x2000},
         0,
         FALSE},
        {"polyline with a 0x4000 vertex",
         GRAPHIC_KIND_PLAIN,
         "KVW50Polyline",
         0x10000000,
         {0x4000},
         0,
         FALSE},
        {"kind 11 without method, flags 1 after the first",
         GRAPHIC_KIND_CUSTOM,
         nullptr,
         0,
         {0, 1, 1},
         0,
         TRUE},
        {"kind 11 without method, one without", GRAPHIC_KIND_CUSTOM, nullptr, 0, {1, 1, 0}, 0, FALSE},
        {"line", GRAPHIC_KIND_PLAIN, nullptr, 0, {0, 0}, 0, TRUE},
        {"arc", GRAPHIC_KIND_ARC, nullptr, 0, {}, 0, TRUE},
    };
    for (const Case& c : cases) {
        GraphicStruct* g = Add(c.kind, c.method);
        GraphicRecSetFlags(g, GraphicRecFlags(g) | c.flags);
        double x = 0;
        // Vertices are spaced one unit apart, and their flags are given outright, so 0 really
        // means no flag, not the default of drawn.
        for (WORD f : c.vertexFlags)
            Point(g, x++, 0, 0, f);
        EXPECT_EQ(CanExplodeToGeometry(g, c.flag), c.explodable) << c.what;
    }
}

// The check answers 1 as soon as a graphic in the list cannot be changed, with one message and one
// beep, and 0 otherwise. A null list counts as changeable.
TEST_F(QueriesTest, ChangeableListsSayTheFirstThatIsNot) {
    // Both logs are counted at the end, so entries from earlier tests must not be in them.
    gx::ClearMessageBoxLog();
    gx::ClearBeepLog();
    // Message texts are loaded through this instance; the former one is kept so that it can be put
    // back at the end.
    const HINSTANCE before = DraggersSetResourceInstance(DraggersOwnInstance());
    // Answers each message box with OK, so the test does not wait for a user. The earlier
    // responder is kept for restoring.
    const auto previous =
        gx::SetMessageBoxResponder([](HWND, const std::string&, const std::string&, UINT) { return IDOK; });
    Layer("locked", 1, 0, 1);
    struct Case {
        const char* what;
        DWORD flags;
        const char* layer;
        // With 1, a graphic flagged 0x200 is passed over even if it is not editable; with 0 it is
        // reported like the others.
        int filter;
        int answer;
    };
    const Case cases[] = {
        {"a plain line", 0, nullptr, 0, 0},
        {"not editable", GRAPHIC_FLAG_NOT_EDITABLE, nullptr, 0, 1},
        {"on a read-only layer", 0, "locked", 0, 1},
        {"not editable, flagged 0x200, filter 1", GRAPHIC_FLAG_NOT_EDITABLE | 0x200, nullptr, 1, 0},
        {"not editable, flagged 0x200, filter 0", GRAPHIC_FLAG_NOT_EDITABLE | 0x200, nullptr, 0, 1},
    };
    int boxes = 0;
    for (const Case& c : cases) {
        // The list holds a changeable graphic, then the probe (its ordinary children).
        GraphicStruct* list = GraphicNewEx(nullptr, -1, GRAPHIC_KIND_PLAIN, 0, 1);
        // The list is tied to the drawing but not added to its model, so the test disposes of it
        // at the end of each round.
        GraphicAttach(list, drawing_);
        GraphicAdd(list, GraphicNewEx(nullptr, -1, GRAPHIC_KIND_PLAIN, 0, 1));
        GraphicStruct* probe = GraphicNewEx(nullptr, -1, GRAPHIC_KIND_PLAIN, 0, 1);
        GraphicAdd(list, probe);
        GraphicRecSetFlags(probe, GraphicRecFlags(probe) | c.flags);
        if (c.layer) GraphicSetLayer(probe, LayerGetID(drawing_, c.layer));
        EXPECT_EQ(CheckChangeable(list, c.filter), c.answer) << c.what;
        // The answer doubles as the number of messages expected: three of the five cases add 1.
        boxes += c.answer;
        GraphicDispose(&list);
    }
    EXPECT_EQ(CheckChangeable(nullptr, 0), 0) << "no list";
    // Read after the call with no list, so the count also shows that null raised no message.
    const auto log = gx::MessageBoxLog();
    // Fatal on a mismatch, because the next check reads the first entry.
    ASSERT_EQ(int(log.size()), boxes);
    EXPECT_EQ(log[0].text, "This graphic cannot be changed.");
    EXPECT_EQ(int(gx::BeepLog().size()), boxes);
    gx::SetMessageBoxResponder(previous);
    DraggersSetResourceInstance(before);
}

// The second argument picks the graphics to compare: 0 takes the selection, 1 those with edit
// points. An empty selection gives false, as does a graphic that is not plain.
TEST_F(QueriesTest, OneWorkPlaneForTheSelectionOrTheEditPoints) {
    // Makes an arc, a kind that counts as plain without a method, and lifts it along z by its own
    // matrix. An offset of 5 puts it on a parallel but different plane.
    auto line = [&](double zOffset) {
        GraphicStruct* g = Add(GRAPHIC_KIND_ARC);
        if (zOffset != 0) {
            VertexStruct offset;
            VertexSet(&offset, 0, 0, zOffset);
            MatrixStruct* m = MatrixNewOSRzEx(&offset, nullptr, nullptr, 0);
            GraphicSetMatrix(g, m); // a copy
            MatrixDispose(&m);
        }
        return g;
    };
    GraphicStruct* a = line(0);
    GraphicStruct* b = line(0);
    GraphicStruct* c = line(5);
    EXPECT_FALSE(SameWorkPlane(drawing_, 0)) << "nothing selected";
    GraphicSetSelected(a, 1);
    GraphicSetSelected(b, 1);
    EXPECT_TRUE(SameWorkPlane(drawing_, 0));
    GraphicSetSelected(c, 1);
    EXPECT_FALSE(SameWorkPlane(drawing_, 0)) << "another plane";
    // The selection still spans two planes here, so a true result shows that mode 1 does not look
    // at it.
    HostSetEditPointGraphics(drawing_, {c});
    EXPECT_TRUE(SameWorkPlane(drawing_, 1));
    GraphicStruct* group = Add(GRAPHIC_KIND_CUSTOM, "KVW40TEXT");
    HostSetEditPointGraphics(drawing_, {c, group});
    EXPECT_FALSE(SameWorkPlane(drawing_, 1)) << "a text is not plain";
}

// Vertices are changed in place, first by the inverse of the viewport's matrix and then by the
// user's. From (1, 2, 3), x becomes 1 - 10 = -9 and z becomes 3 + 100 = 103.
TEST_F(QueriesTest, VerticesFromTheViewportToTheUsersSystem) {
    GraphicStruct* g = Add(GRAPHIC_KIND_PLAIN);
    Point(g, 1, 2, 3);
    ViewportStruct* vp = ViewportNewEx();
    VertexStruct shift;
    VertexSet(&shift, 10, 0, 0);
    ViewportSetMatrix(vp, MatrixNewOSRzEx(&shift, nullptr, nullptr, 0)); // world -> view: x + 10
    // The vector can be reused, as the viewport's matrix has already been built from it.
    VertexSet(&shift, 0, 0, 100);
    MatrixStruct* user = MatrixNewOSRzEx(&shift, nullptr, nullptr, 0);
    ASSERT_EQ(ViewportToUserVertices(vp, user, g), 1);
    HostPosition pos = 0;
    const VertexStruct* v = GraphicVertexFirst(g, &pos);
    EXPECT_DOUBLE_EQ(v->x, -9);
    EXPECT_DOUBLE_EQ(v->y, 2);
    EXPECT_DOUBLE_EQ(v->z, 103);
    EXPECT_EQ(ViewportToUserVertices(nullptr, user, g), 0);
    MatrixDispose(&user);
    ViewportDispose(&vp);
}

TEST_F(QueriesTest, TiesAreLinkedThroughTheHostsMethods) {
    // Has the host record the tie method calls so the test can inspect them; it is switched off
    // again at the end.
    HostRecordTieMethods(true);
    GraphicStruct* sketch = Add(GRAPHIC_KIND_PLAIN);
    GraphicStruct* source = Add(GRAPHIC_KIND_PLAIN);
    // Comes before the methods are entered in the servers table, since linking must answer 0 while
    // they are missing.
    EXPECT_EQ(LinkSketchTie(source, sketch), 0) << "the host has no such method yet";
    for (const char* method : {kSketchTieMethod, kProfileTieMethod})
        TableEntryNew(TieGetServersTable(), method, DBAPINewEx(sizeof(TieServerRecord)));
    ASSERT_EQ(LinkSketchTie(source, sketch), 1);
    EXPECT_TRUE(GraphicRecFlags(sketch) & GRAPHIC_FLAG_TIED);
    EXPECT_TRUE(GraphicRecFlags(source) & GRAPHIC_FLAG_TIED);
    // Taking the calls also empties the record, so the later check for two calls does not count
    // this one.
    auto calls = HostTakeTieMethodCalls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].method, kSketchTieMethod);
    // The source is the subject of the tie and the sketch its subordinate; swapping the arguments
    // of LinkSketchTie would reverse the dependence.
    EXPECT_EQ(calls[0].subject, GraphicGetID(source));
    EXPECT_EQ(calls[0].subordinate, GraphicGetID(sketch));

    // A profile of three parts: tie information naming two graphics, information that does not read,
    // and information naming a graphic that is not there.
    GraphicStruct* profile = Add(GRAPHIC_KIND_CUSTOM);
    GraphicStruct* edge1 = Add(GRAPHIC_KIND_PLAIN);
    GraphicStruct* edge2 = Add(GRAPHIC_KIND_PLAIN);
    GraphicStruct* parts[3];
    for (GraphicStruct*& p : parts)
        p = Add(GRAPHIC_KIND_PLAIN, nullptr, profile);
    const LONG ids[2] = {GraphicGetID(edge1), GraphicGetID(edge2)};
    ASSERT_TRUE(WriteProfileTieInfo(parts[0], ids, 2, 3, nullptr, nullptr, nullptr));
    VARIANT text;
    VariantInit(&text);
    text.vt = VT_BSTR;
    text.bstrVal = gx::BstrFromAnsi("99999 1 2");
    GraphicAddProperty(parts[1], kProfileTieInfo, &text);
    // Releases the string allocated above, which the variant owns through its type VT_BSTR.
    VariantClear(&text);
    const LONG gone = 424242;
    ASSERT_TRUE(WriteProfileTieInfo(parts[2], &gone, 1, kTieValueAxis, nullptr, nullptr, nullptr));
    // This asks whether the information can be read, not whether its graphics exist: the third
    // part passes although its number matches no graphic.
    EXPECT_TRUE(HasProfileTieInfo(parts[0]));
    EXPECT_FALSE(HasProfileTieInfo(parts[1])) << "a text that does not read";
    EXPECT_TRUE(HasProfileTieInfo(parts[2]));
    // Counts the ties made, not the parts: two from the first part, none from the unreadable text
    // and none from the missing graphic.
    EXPECT_EQ(LinkProfileTies(profile), 2);
    calls = HostTakeTieMethodCalls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].method, kProfileTieMethod);
    EXPECT_EQ(calls[0].subject, ids[0]);
    EXPECT_EQ(calls[1].subject, ids[1]);
    // The subordinate is the part that carries the information, not the profile that contains it.
    EXPECT_EQ(calls[1].subordinate, GraphicGetID(parts[0]));
    EXPECT_EQ(LinkProfileTies(nullptr), 0);
    HostRecordTieMethods(false);
}

// A cut at either end point replaces the group "Start" or "End" and stores the value as that end's
// cap. A null cut removes the group but still sets the cap. A point at neither end is refused with
// 0 and leaves groups and caps as they were.
TEST_F(QueriesTest, DoubleLineCutsReplaceTheEndGroupAndSetTheCap) {
    GraphicStruct* dbl = Add(GRAPHIC_KIND_CUSTOM, "KVW25DblLine");
    Point(dbl, 0, 0);
    Point(dbl, 10, 0);
    const LONG base = RegenMethodGetBaseID(app_, GraphicRecRegenID(dbl));
    // Reads a property numbered from the class's base: 3 is the start cap and 4 the end cap. The
    // value begins at -1, so a read that stores nothing does not pass for cap 0.
    auto cap = [&](LONG prop) {
        LONG v = -1;
        RegenMethodGetPropertyEx(app_, GraphicRecRegenID(dbl), dbl, base + prop, 0, VT_I4, &v);
        return v;
    };
    // Counts the children instead of looking for one, because a second cut at the same end must
    // not leave two groups.
    auto groups = [&](const char* name) {
        int n = 0;
        HostPosition pos = 0;
        for (GraphicStruct* c = GraphicFirst(dbl, &pos); c; c = GraphicNext(dbl, &pos)) {
            char info[16] = "";
            GraphicGetInfoString(c, info, sizeof info);
            n += std::string(info) == name;
        }
        return n;
    };
    VertexStruct start, end, middle;
    VertexSet(&start, 0, 0, 0);
    VertexSet(&end, 10, 0, 0);
    VertexSet(&middle, 5, 0, 0);
    struct Case {
        const VertexStruct* at;
        bool cut;
        LONG value;
        int answer;
        int starts, ends;
        // -1 leaves a cap unchecked, as for the end cap before a case has set it.
        LONG startCap, endCap;
    };
    const Case cases[] = {
        {&start, true, 2, 1, 1, 0, 2, -1}, {&start, true, 3, 1, 1, 0, 3, -1}, // replaced, not added
        {&end, true, 1, 1, 1, 1, 3, 1},    {&end, false, 0, 1, 1, 0, 3, 0},   // deleted
        {&middle, true, 5, 0, 1, 0, 3, 0},
    };
    // The cases build on one another: all work on the same double line, so the expected counts and
    // caps include what earlier rows left behind. Changing their order would change the results.
    for (const Case& c : cases) {
        GraphicStruct* cut = c.cut ? GraphicNewEx(nullptr, -1, GRAPHIC_KIND_CUSTOM, 0, 1) : nullptr;
        EXPECT_EQ(SetDoubleLineCut(dbl, c.at, cut, c.value, 0), c.answer);
        // On success the double line takes over the cut graphic; after a refusal it still belongs
        // to the caller and has to be freed here.
        if (!c.answer && cut) GraphicDispose(&cut);
        EXPECT_EQ(groups("Start"), c.starts);
        EXPECT_EQ(groups("End"), c.ends);
        if (c.startCap >= 0) {
            EXPECT_EQ(cap(3), c.startCap);
        }
        if (c.endCap >= 0) {
            EXPECT_EQ(cap(4), c.endCap);
        }
    }
    GraphicStruct* line = Add(GRAPHIC_KIND_PLAIN);
    EXPECT_EQ(SetDoubleLineCut(line, &start, nullptr, 1, 0), 0) << "no double line";
    EXPECT_EQ(DoubleLineDeleteCutLine(dbl, 5), 0);
}

} // namespace graphicqueries_test
