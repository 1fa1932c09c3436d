// Structure entities: layouts written and read back, their accessors and the relations between
// associativity instances, views and members.
#include "igestest.h"

#include "factory.h"
#include "structureimpl.h"

#include "igeslib/igeslib.h"

using namespace IgesLib;
using namespace igestest;

namespace {

// Entities a sequence can point at: DE 7, 9 and 11 (a line, a view and an arc).
struct Targets {
    // Members are destroyed in reverse order, so the directory goes before the entities registered
    // in it.
    Owned line{CreateEntityImpl(110)};
    Owned view{CreateEntityImpl(410)};
    Owned arc{CreateEntityImpl(100)};
    Directory dir;
    Targets() {
        dir.Put(7, line.get());
        dir.Put(9, view.get());
        dir.Put(11, arc.get());
    }
};

// Each row: a sequence read into a new entity of the type (after the form is set) is written back
// as `written` with this own-parameter count.
TEST(IgesStructure, LayoutsReadAndWritten) {
    // The own-parameter count includes the entity type number: the bare "304" of form 5 counts 1,
    // and a pattern of four segments counts type, segment count, four lengths and the hexadecimal
    // text, 1 + 1 + 4 + 1 = 7.
    struct Case {
        int type, form;
        const char* read;
        const char* written;
        INT_PTR ownCount;
    };
    // The pointers 7, 9 and 11 resolve to the entities of Targets. Form 3 of 402 gives both counts
    // before either list, so 1,2,9,7,11 is one view and two entities, then view 9 and entities 7
    // and 11. Form 1 of 404 has one more real for each view than form 0, here the 0.5 after the
    // origin 10.,20.
    const Case cases[] = {
        // Line font patterns: lengths unsigned, signs in the pattern (first segment the high bit).
        {304, 2, "304,4,1.,0.5,0.25,0.25,1HA", "304,4,1.,0.5,0.25,0.25,1HA", 7},
        {304, 2, "304,3,2.,1.,1.,1H5", "304,3,2.,1.,1.,1H5", 6},
        {304, 1, "304,1,7,2.5,1.5", "304,1,7,2.5,1.5", 5},
        {304, 5, "304,1,2,3", "304", 1},
        {308, 0, "308,1,4HNAME,2,7,11", "308,1,4HNAME,2,7,11", 6},
        {308, 0, "308,0,0,0", "308,0,0H,0", 4}, // an empty name is written as an empty parameter
        {314, 0, "314,100.,50.,0.,3HRED", "314,100.,50.,0.,3HRED", 5},
        {314, 0, "314,10.,20.,30.", "314,10.,20.,30.", 4},
        {402, 1, "402,3,7,9,11", "402,3,7,9,11", 5},
        {402, 7, "402,1,11", "402,1,11", 3},
        {402, 3, "402,1,2,9,7,11", "402,1,2,9,7,11", 6},
        {402, 16, "402,2,2,5,7,11", "402,2,2,5,7,11", 6},
        {402, 19, "402,2,7,11,1", "402,2", 2},
        {404, 0, "404,1,9,10.,20.,0", "404,1,9,10.,20.,0", 6},
        {404, 1, "404,1,9,10.,20.,0.5,2,7,11", "404,1,9,10.,20.,0.5,2,7,11", 9},
        {406, 1, "406,3,1,2.5,2HAB", "406,3,1,2.5,2HAB", 5},
        // Form 27 skips its third parameter on reading.
        {406, 27, "406,2,5,99,6", "406,2,5,6", 4},
        {408, 0, "408,7,1.,2.,3.,2.", "408,7,1.,2.,3.,2.", 6},
        {410, 0, "410,3,2.,7,0,0,0,0,0", "410,3,2.,7,0,0,0,0,0", 9},
        {410, 1,
         "410,1,1.,0.,0.,1.,1.,2.,3.,4.,5.,6.,0.,1.,0.,10.,-1.,1.,-2.,2.,1,-5.,5.",
         "410,1,1.,0.,0.,1.,1.,2.,3.,4.,5.,6.,0.,1.,0.,10.,-1.,1.,-2.,2.,1,-5.,5.", 23},
    };
    for (const Case& c : cases) {
        // New targets for each row keep the links made by one row out of the next. They are
        // declared before the entity, so the entity that points at them is destroyed first.
        Targets t;
        Owned e(CreateEntityImpl(c.type));
        // The form selects the layout, so it has to be set before Feed: a 406 keeps its third
        // parameter in form 1 and drops it in form 27.
        e->SetForm(c.form);
        Feed(e.get(), c.read, t.dir.Resolve());
        EXPECT_EQ(Walk(e.get()), c.written) << c.read;
        EXPECT_EQ(e->m_nOwnCount, c.ownCount) << c.read;
    }
}

TEST(IgesStructure, LineFontSegments) {
    Owned e(CreateEntityImpl(304));
    auto* font = Pub<CIgesLineFontDefinition>(e.get());
    EXPECT_EQ(e->m_nForm, 2);
    EXPECT_EQ(e->m_wDEMask, 0xCCA5);
    EXPECT_EQ(e->m_nEntityUse, 2);
    EXPECT_TRUE(font->SetSegment(0, 1.0, true));
    EXPECT_TRUE(font->SetSegment(1, 0.5, false));
    EXPECT_TRUE(font->SetSegment(2, 0.25, true));
    EXPECT_TRUE(font->SetSegment(3, 0.25, false));
    // Segments are added in order, each at the index equal to the current count. With four
    // present, 5 would leave a gap and is refused with false, while a negative index further down
    // fails as invalid data.
    EXPECT_FALSE(font->SetSegment(5, 1.0, true));
    EXPECT_EQ(font->GetSegmentCount(), 4);
    // Visible, blank, visible, blank is binary 1010, written as the hexadecimal digit A.
    EXPECT_EQ(Walk(e.get()), "304,4,1.,0.5,0.25,0.25,1HA");
    double length;
    bool visible;
    EXPECT_TRUE(font->GetSegment(1, length, visible));
    EXPECT_EQ(length, 0.5);
    EXPECT_FALSE(visible);
    EXPECT_FALSE(font->GetSegment(4, length, visible));
    EXPECT_TRUE(FailsInvalid([&] { font->SetSegment(-1, 1, true); }));

    // More segments than a 32-bit pattern holds: the hexadecimal text simply grows.
    Owned longer(CreateEntityImpl(304));
    auto* f40 = Pub<CIgesLineFontDefinition>(longer.get());
    for (int i = 0; i < 40; ++i)
        f40->SetSegment(i, 1.0 + i, i % 3 != 1);
    std::vector<Value> values = Parse(Walk(longer.get()));
    // Type number, segment count, 40 lengths and the pattern make 1 + 1 + 40 + 1 = 43 values,
    // which puts the pattern at index 42.
    ASSERT_EQ(values.size(), 43u);
    // Segments 0..39 with every third blank from 1: 1011011011...; 40 bits as 10 hex digits.
    EXPECT_EQ(Format(values[42].v), "10HB6DB6DB6DB");
    Owned back(CreateEntityImpl(304));
    Feed(back.get(), values);
    for (int i = 0; i < 40; ++i) {
        ASSERT_TRUE(Pub<CIgesLineFontDefinition>(back.get())->GetSegment(i, length, visible));
        EXPECT_EQ(visible, i % 3 != 1) << i;
        EXPECT_EQ(length, 1.0 + i);
    }
    // A pattern that is no hexadecimal number leaves every segment visible.
    Feed(back.get(), "304,2,1.,1.,2HZZ");
    // Two visible segments are binary 11, hence the digit 3. The entity held 40 segments before
    // this read, so reading replaces the old list and does not add to it.
    EXPECT_EQ(Walk(back.get()), "304,2,1.,1.,1H3");
}

TEST(IgesStructure, SubfigureKeepsCurvesAndSurfaces) {
    Owned e(CreateEntityImpl(308));
    auto* sub = Pub<CIgesSubfigureDefinition>(e.get());
    sub->SetName("PART");
    sub->SetDepth(2);
    ASSERT_NE(sub->AddMember(110), nullptr);
    EXPECT_EQ(sub->AddMember(999), nullptr);
    EXPECT_EQ(sub->GetMemberCount(), 1);
    Owned point(CreateEntityImpl(116));
    // The point is put straight into the list, past AddMember, so that Prepare is what has to take
    // it out. The AddRef below stands for the reference a member holds; Prepare gives it back,
    // which is why the count ends at 0.
    static_cast<CIgesSubfigureDefinitionImpl*>(e.get())->m_members.Add(point.get());
    point->AddRef();
    e->Prepare();
    EXPECT_EQ(sub->GetMemberCount(), 1);
    EXPECT_EQ(sub->GetMember(0)->GetType(), 110);
    EXPECT_EQ(point->m_nRefCount, 0);
    EXPECT_STREQ(sub->GetName(), "PART");
}

TEST(IgesStructure, AssociativityViewsAndMembers) {
    Targets t;
    Owned layer(CreateEntityImpl(402));
    auto* a = Pub<CIgesAssociativityInstance>(layer.get());
    a->SetForm(3);
    a->AddView(t.view->GetEntity());
    a->AddView(t.view->GetEntity());
    a->AddEntity(t.line->GetEntity());
    // Adding the same view twice has the effect of adding it once: one view listed, one back
    // pointer in the view and one reference on the layer.
    EXPECT_EQ(a->GetViewCount(), 1);
    EXPECT_EQ(t.view->m_backPointers.GetSize(), 1);
    EXPECT_EQ(layer->m_nRefCount, 1);
    // A layer records no membership.
    EXPECT_TRUE(t.line->m_memberOf.IsEmpty());
    EXPECT_EQ(Walk(layer.get()), "402,1,1,9,7");

    // Leaving form 3 drops the views.
    a->SetForm(1);
    // Changing the form has to undo both sides of the link: the list in the instance, and the back
    // pointer in the view together with its reference on the layer.
    EXPECT_EQ(a->GetViewCount(), 0);
    EXPECT_TRUE(t.view->m_backPointers.IsEmpty());
    EXPECT_EQ(layer->m_nRefCount, 0);

    // A group records its membership; destroying a member leaves the group.
    Owned group(CreateEntityImpl(402));
    auto* g = Pub<CIgesAssociativityInstance>(group.get());
    g->AddEntity(t.arc->GetEntity());
    // A plain pointer rather than an Owned, because the test deletes this member itself while the
    // group still lists it.
    CIgesEntityImpl* loose = CreateEntityImpl(116);
    g->AddEntity(loose->GetEntity());
    EXPECT_EQ(t.arc->m_memberOf.GetSize(), 1);
    delete loose;
    EXPECT_EQ(g->GetEntityCount(), 1);
    EXPECT_EQ(g->GetEntity(0), t.arc->GetEntity());

    // Destroying a view removes it from the instances that list it.
    Owned layer2(CreateEntityImpl(402));
    layer2->SetForm(3);
    CIgesEntityImpl* view = CreateEntityImpl(410);
    static_cast<CIgesAssociativityInstanceImpl*>(layer2.get())->AddView(view);
    layer2->m_nOwnerSlots++; // as in a table
    delete view;
    EXPECT_EQ(Pub<CIgesAssociativityInstance>(layer2.get())->GetViewCount(), 0);
    // Takes back the slot added above, so layer2 leaves the scope with the count it had before.
    layer2->m_nOwnerSlots--;
}

TEST(IgesStructure, DrawingViewsAndAnnotations) {
    Owned e(CreateEntityImpl(404));
    auto* d = Pub<CIgesDrawing>(e.get());
    CIgesView* v = d->AddView();
    ASSERT_NE(v, nullptr);
    v->SetViewNumber(4);
    d->SetViewOrigin(0, {10, 20});
    // The drawing has one view, so index 3 matches nothing and no view is added: the child walk
    // below still finds one view and one annotation. Reading the origin of a missing view gives
    // zero.
    d->SetViewOrigin(3, {1, 1});
    EXPECT_EQ(d->GetViewOrigin(0).y, 20);
    EXPECT_EQ(d->GetViewOrigin(2).x, 0);
    CIgesEntity* note = d->AddAnnotation(110);
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(d->AddAnnotation(124), nullptr);
    EXPECT_EQ(d->AddAnnotation(999), nullptr);
    EXPECT_EQ(d->GetAnnotationCount(), 1);
    CIgesEntityImpl* child = nullptr;
    // Children come in the order views, then annotations, and GetChild returns false one past the
    // last.
    EXPECT_TRUE(e->GetChild(0, child));
    EXPECT_EQ(child->GetEntity(), v);
    EXPECT_TRUE(e->GetChild(1, child));
    EXPECT_EQ(child->GetEntity(), note);
    EXPECT_FALSE(e->GetChild(2, child));
    d->RemoveAllAnnotations();
    EXPECT_EQ(d->GetAnnotationCount(), 0);
    EXPECT_EQ(e->m_wDEMask, 0xC099);
}

TEST(IgesStructure, PropertyForms) {
    Owned e(CreateEntityImpl(406));
    auto* p = Pub<CIgesProperty>(e.get());
    struct Case {
        int form;
        const char* types; // i, r, s per value
        WORD mask;
        int subordinate, use;
    };
    const Case cases[] = {
        {17, "is", 0xCC89, 0, 0}, {15, "s", 0xCC89, 0, 0},     {16, "rr", 0xCC89, 0, 0},
        {22, "iiirrrrii", 0xCC89, 0, 0}, {1, "", 0xCC89, 0, 0}, {12, "", 0xCC89, 0, 0},
        {29, "iiirriii", 0xCC81, 2, 2},  {32, "sss", 0xCC81, 1, 1}, {36, "ii", 0xCC81, 1, 3},
        {40, "", 0xCC89, 0, 0},
    };
    for (const Case& c : cases) {
        // One entity goes through all the forms, so the rows also check that SetForm clears what
        // the previous form left: form 1 has no values after the nine of form 22, and form 40
        // returns to 0, 0 after the 1, 3 of form 36.
        p->SetForm(c.form);
        std::string types;
        for (int i = 0; i < p->GetValueCount(); ++i)
            types += p->IsInteger(i) ? 'i' : p->IsReal(i) ? 'r' : p->IsString(i) ? 's' : '?';
        EXPECT_EQ(types, c.types) << c.form;
        EXPECT_EQ(e->m_wDEMask, c.mask) << c.form;
        EXPECT_EQ(e->m_nSubordinate, c.subordinate) << c.form;
        EXPECT_EQ(e->m_nEntityUse, c.use) << c.form;
    }
    p->SetForm(17);
    // Value 0 of form 17 is an integer. A real set there is not converted, so GetInteger gives 0
    // and not 2.
    p->SetReal(0, 2.5);
    EXPECT_EQ(p->GetInteger(0), 0);
    p->SetInteger(0, 2);
    EXPECT_EQ(p->GetInteger(0), 2);
    // The length limits what is taken: 2 keeps "MM" of the longer text. GetString returns that
    // length and ends the text with a null, as the comparison with the previously filled buffer
    // shows.
    p->SetString(1, "MMETERS", 2);
    char buffer[16] = "untouched";
    EXPECT_EQ(p->GetString(1, buffer), 2);
    EXPECT_STREQ(buffer, "MM");
    // Asking for the string of an integer value, or of an index past the end, returns 0.
    EXPECT_EQ(p->GetString(0, buffer), 0);
    EXPECT_EQ(p->GetString(9, nullptr), 0);
    EXPECT_EQ(Walk(e.get()), "406,2,2,2HMM");
    // Form 11 keeps what it holds.
    p->SetForm(11);
    EXPECT_EQ(p->GetValueCount(), 2);
}

TEST(IgesStructure, ViewPlanesAndSubfigureInstance) {
    Owned e(CreateEntityImpl(410));
    auto* v = Pub<CIgesView>(e.get());
    CIgesPlane* left = v->CreatePlane(0);
    ASSERT_NE(left, nullptr);
    CIgesEntityImpl* first = CIgesEntityImpl::Of(left);
    // A plane is written as its DE number, so it is given one by hand. It appears in the first of
    // the six plane positions, after view number 0 and scale 1.
    first->m_nDENumber = 13;
    EXPECT_EQ(Walk(e.get()), "410,0,1.,13,0,0,0,0,0");
    // A second plane at the same place replaces (and frees) the first.
    CIgesPlane* again = v->CreatePlane(0);
    EXPECT_NE(again, left);
    EXPECT_EQ(v->GetPlane(0), again);
    EXPECT_EQ(v->GetPlane(1), nullptr);
    EXPECT_TRUE(FailsInvalid([&] { v->CreatePlane(6); }));
    int children = 0;
    CIgesEntityImpl* child;
    // The walk counts positions, not planes: all six are reported although only the first is
    // filled. A caller must therefore expect null children.
    while (e->GetChild(children, child))
        ++children;
    EXPECT_EQ(children, 6);

    Owned inst(CreateEntityImpl(408));
    Owned def(CreateEntityImpl(308));
    auto* s = Pub<CIgesSingularSubfigureInstance>(inst.get());
    s->SetDefinition(def->GetEntity());
    s->SetScale(2);
    EXPECT_EQ(def->m_nRefCount, 1);
    EXPECT_EQ(s->GetDefinition(), def->GetEntity());
    // Clearing the definition returns the reference taken by SetDefinition. As def is declared
    // after inst it is destroyed first, and by then inst no longer points at it.
    s->SetDefinition(nullptr);
    EXPECT_EQ(def->m_nRefCount, 0);
}

TEST(IgesStructure, Colours) {
    struct Case {
        int number;
        int rgb;
    };
    // The published table: 1 black and 8 white.
    const Case table[] = {{1, 0x000000}, {2, 0x0000FF}, {3, 0x00FF00}, {4, 0xFF0000},
                          {5, 0x00FFFF}, {6, 0xFF00FF}, {7, 0xFFFF00}, {8, 0xFFFFFF}, {0, 0x000000}};
    // Red is the low byte and blue the high one, so colour 2, red, is 0x0000FF and colour 4, blue,
    // is 0xFF0000. Number 0 gives black.
    for (const Case& c : table)
        EXPECT_EQ(StandardColor(c.number), c.rgb) << c.number;
    // Every byte survives a trip through percentages.
    for (int b = 0; b < 256; ++b)
        EXPECT_EQ(PercentToColor(ColorToPercent(b | b << 8 | (255 - b) << 16)), b | b << 8 | (255 - b) << 16) << b;
    // Percentages are clamped to 0 to 100 before scaling: 120 becomes 255, -3 becomes 0, and 40
    // becomes 0.4 * 255 = 102.
    EXPECT_EQ(PercentToColor(CIgesTriple(120, -3, 40)), 255 | 0 << 8 | 102 << 16);

    Owned e(CreateEntityImpl(314));
    auto* def = static_cast<CIgesColorDefinitionImpl*>(e.get());
    // From the low byte up, 0x99 is 153 or 60 percent red, 0x66 is 102 or 40 percent green, and
    // 0x33 is 51 or 20 percent blue. The name lists the percentages in that order.
    def->m_color = ColorToPercent(0x336699);
    def->SetNameFromColor();
    EXPECT_STREQ(def->m_name.GetString(), "RGB(60,40,20)");
}

} // namespace
