// The host's own drawing form: what it holds comes back the same, what it cannot hold is refused by
// name, and damaged bytes are refused without reading outside them.
#include "coredb_fixture.h"
#include "modeler/occtmodel.h"

#include <coredb.h>
#include <coredb/blocks.h>
#include <coredb/drawingdb.h>
#include <coredb/drawings.h>
#include <coredb/eed.h>
#include <coredb/graphicprops.h>
#include <coredb/layouts.h>
#include <coredb/properties.h>
#include <coredb/redraw.h>
#include <coredb/services.h>
#include <coredb/styles.h>
#include <coredb/text.h>
#include <coredb/views.h>

#include <gx_test_cost.h>

#include <BRepPrimAPI_MakeBox.hxx>
#include <BRepPrimAPI_MakeCylinder.hxx>
#include <objidl.h>
#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

namespace {

// Drives the host's drawing form from both ends: a drawing is written to bytes or to a compound
// file, read into a fresh drawing, and the two are compared by dump and by writing the copy again.
// Fill makes one broad drawing on the fixture's d_, while KeptCases pairs a maker with a check for
// each narrower subject; the round trip and damage tests draw on both. The refusal tests either
// build drawings the writer must reject or patch good bytes the reader must reject, and compare
// the reason text. Every read goes into a new drawing, which the test closes itself.
class DrawingFileTest : public DrawingTest {
protected:
    // A drawing with something in every part the form holds.
    void Fill() {
        // What Fill makes is tied to a stored file: ContentsOfTheFirstVersionStillRead compares
        // the dump of drawingfile_version1.gxdc with a drawing filled here. Adding or changing
        // something that the dump shows breaks that test, so new kinds of content belong in
        // KeptCases.
        TableSetIntVar(DrawingGetTableEx(d_, DRAWING_TABLE_VARIABLES), 20669, 7);
        TableSetNumericVar(DrawingGetTableEx(d_, DRAWING_TABLE_VARIABLES), 31000, 2.5);
        const TableEntry red = LayerNew(d_, "Red", 1, 0, 1, 0xFF, HOST_LINESTYLE_SOLID, 3, 0.25, 0, 2);
        const TableEntry hidden = LayerNew(d_, "Hidden", 0, 1, 0, 0x00FF00, HOST_LINESTYLE_SOLID);
        // The list is passed without a count, so the closing zero marks its end. It has to stay
        // last when layers are added.
        const LONG layers[] = {red, hidden, 0};
        LayerSetNew(d_, "Both", layers);
        const double dashes[] = {0.5, -0.25};
        LineStyleNew(LineStyleGetHandle(d_), "Dashed", 1, 0, 2, dashes);
        // One matrix serves twice, for the coordinate system here and for the line's own matrix
        // further down, and is disposed only after both uses.
        MatrixStruct* m = MatrixNewEx();
        MatrixSetElement(m, 3, 0, 10.0);
        UcsNew(d_, "Shifted", m);
        ViewportStruct* vp = ViewportNewEx(nullptr, 0);
        CameraStruct* cam = CameraNewEx();
        CameraSetAngle(cam, 0.5);
        const CameraRenderSettings render{3, 2, 1};
        CameraSetRenderSettings(cam, &render);
        ViewportSetCamera(vp, cam);
        ViewportSetExtentsEx(vp, 0, 0, 0, 4, 5, 6, 0);
        NamedViewNew(d_, "Front", vp);
        ViewportDispose(&vp);

        GraphicStruct* line = NewGraphic(GRAPHIC_KIND_PLAIN);
        AddPoint(line, 0, 0, 0);
        AddPoint(line, 1, 2, 3);
        GraphicSetLayer(line, red);
        GraphicSetPenColor(line, 0x123456);
        GraphicSetPenWidth(line, 0.5);
        GraphicSetBrushStyle(line, 2);
        GraphicSetMatrix(line, m);
        GraphicAdd(DrawingGetModelRoot(d_), line);
        // The id is set once the line is in the drawing. WhatItHoldsComesBackTheSame looks for 40
        // in the copy, which shows that ids are carried over and not handed out afresh on reading.
        GraphicSetID(line, 40);
        MatrixDispose(&m);

        GraphicStruct* group = NewGraphic(GRAPHIC_KIND_GROUP);
        GraphicStruct* arc = NewGraphic(GRAPHIC_KIND_ARC);
        ArcSetXYRSE(arc, 1, 1, 0, 2, 0.25, 1.5);
        GraphicAdd(group, arc);
        GraphicStruct* mesh = NewGraphic(GRAPHIC_KIND_SURFACE);
        for (int i = 0; i < 5; ++i)
            AddPoint(mesh, i, i * i, 0);
        // One index is negative, so the form has to carry facet indices with their sign. The two
        // facets also differ in length, four entries and five, so a reader that assumed one fixed
        // size would lose its place at the second.
        const int quad[] = {0, 1, -3, 3};
        FacetSet(SurfaceFacetAdd(mesh, nullptr), quad, 4);
        const int five[] = {0, 1, 2, 3, 4};
        FacetSet(SurfaceFacetAdd(mesh, nullptr), five, 5);
        GraphicAdd(group, mesh);
        GraphicAdd(DrawingGetModelRoot(d_), group);
        GraphicGetID(arc);

        GraphicStruct* spin = NewGraphic(GRAPHIC_KIND_CUSTOM);
        const LONG spinClass = RegenMethodFromName(app_, "KVW40SPIN");
        // A fatal assertion leaves Fill only, not the test that called it. If the class is not
        // registered, the test goes on with a drawing that lacks the custom graphic and the
        // extended data below, and later mismatches follow from this first failure.
        ASSERT_NE(spinClass, 0);
        GraphicSetRegenMethod(spin, spinClass);
        const double angle = 1.25;
        // The property's id is counted from the class's base id, so it is worked out at run time
        // and not written as a fixed number. This value belongs to the class, while "Remark" below
        // is added to this one graphic by name; the form has to keep both sorts.
        ASSERT_TRUE(RegenMethodSetProperty(app_, spinClass, spin, RegenMethodGetBaseID(app_, spinClass) + 3, VT_R8, &angle));
        VARIANT text;
        VariantInit(&text);
        text.vt = VT_BSTR;
        text.bstrVal = SysAllocString(u"note");
        ASSERT_TRUE(GraphicAddProperty(spin, "Remark", &text));
        VariantClear(&text);
        // This graphic goes under the paper root while the others go under the model root, so a
        // form that wrote only one of the two trees would show up in the dump.
        GraphicAdd(DrawingGetPaperRoot(d_), spin);

        GraphicStruct* data = NewGraphic(GRAPHIC_KIND_EED);
        const int32_t value = 99;
        void* rec = EEDFromPtr(EED_INT32, &value);
        EEDNew(GraphicRecEEDTable(data), EED_INT32, rec);
        GraphicAdd(DrawingGetModelRoot(d_), data);
    }

    // Writes the drawing's contents, reads them into a fresh drawing, and answers that drawing.
    DrawingStruct* RoundTrip(std::vector<BYTE>* bytes = nullptr) {
        // Failures here are recorded without stopping, since a fatal assertion cannot be used in a
        // function that returns a value. The caller gets a drawing even when the read failed, has
        // to close it, and may see further mismatches that stem from that failure.
        std::vector<BYTE> out;
        std::string why;
        EXPECT_TRUE(HostWriteDrawingContents(d_, out, why)) << why;
        DrawingStruct* copy = HostDrawingNew(app_);
        EXPECT_TRUE(HostReadDrawingContents(copy, out.data(), out.size(), why)) << why;
        if (bytes) *bytes = out;
        return copy;
    }
};

TEST_F(DrawingFileTest, WhatItHoldsComesBackTheSame) {
    // Two comparisons are needed. The dump names what differs in readable form but leaves some
    // records out; the byte comparison covers those too, and also requires the writer to put the
    // same content out in the same order each time.
    Fill();
    std::vector<BYTE> first;
    DrawingStruct* copy = RoundTrip(&first);
    EXPECT_EQ(HostDumpDrawing(copy), HostDumpDrawing(d_));
    // What the dump does not show (UCS, cameras' render records, ids) comes back too: the copy
    // writes the same bytes.
    std::vector<BYTE> second;
    std::string why;
    ASSERT_TRUE(HostWriteDrawingContents(copy, second, why)) << why;
    EXPECT_EQ(second, first);
    EXPECT_NE(DrawingGetGraphicFromID(copy, 40), nullptr);
    HostDrawingClose(&copy);
}

TEST_F(DrawingFileTest, AnEmptyDrawingComesBackTheSame) {
    // Nothing is added to d_, so this covers what a new drawing brings with it: reading into a
    // drawing that already has those defaults must neither double nor drop them.
    DrawingStruct* copy = RoundTrip();
    EXPECT_EQ(HostDumpDrawing(copy), HostDumpDrawing(d_));
    HostDrawingClose(&copy);
}

// A VARIANT holding a new SAFEARRAY of `vt` with the given dimensions (lower bound, count).
VARIANT ArrayValue(VARTYPE vt, std::vector<SAFEARRAYBOUND> bounds) {
    // Each bound is a SAFEARRAYBOUND, whose first member is the element count and whose second is
    // the lower bound: {3, 1} means three elements numbered 1 to 3. The caller owns the array and
    // passes it on to AddValue or releases it with VariantClear.
    VARIANT v;
    VariantInit(&v);
    v.vt = VARTYPE(VT_ARRAY | vt);
    v.parray = SafeArrayCreate(vt, UINT(bounds.size()), bounds.data());
    return v;
}

VARIANT TextValue(const char16_t* text) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BSTR;
    v.bstrVal = SysAllocString(text);
    return v;
}

// A property added to a graphic, the value cleared after.
void AddValue(GraphicStruct* g, const char* name, VARIANT value) {
    // The parameter is a flat copy of the caller's VARIANT, pointing at the same string or array.
    // Clearing it here frees that data, so the caller's variable must not be used or cleared
    // afterwards.
    EXPECT_TRUE(GraphicAddProperty(g, name, &value)) << name;
    VariantClear(&value);
}

// The value of a graphic's named property (VT_EMPTY without one).
VARIANT ValueOf(GraphicStruct* g, const char* name) {
    // The answer starts as VT_EMPTY and stays so if the name is not found, so a test that checks
    // the type notices a lost property. The value handed back is the caller's to clear.
    VARIANT v;
    VariantInit(&v);
    LONG id = -1;
    if (GraphicGetIDsOfNames(g, name, 1, 0, &id)) GraphicGetPropertyEx(g, id, 0, VT_VARIANT, &v);
    return v;
}

// A packed 2x2 DIB of 24 bits in global memory.
HGLOBAL SmallDib() {
    // A row of two pixels takes 2 x 3 = 6 bytes and is padded to a multiple of four, giving 8.
    // With the 40-byte header and two rows that makes 56 bytes, the size the image case expects
    // back.
    const size_t size = 40 + 8 * 2;
    HGLOBAL mem = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size);
    auto* p = static_cast<BYTE*>(GlobalLock(mem));
    // Only the low byte of each header field is written. GMEM_ZEROINIT has cleared the rest, so
    // the little-endian fields read as header size 40, width 2, height 2, one plane and 24 bits.
    p[0] = 40;
    p[4] = 2;
    p[8] = 2;
    p[12] = 1;
    p[14] = 24;
    // The pixel bytes, padding included, differ from their neighbours, so a shifted or shortened
    // copy is noticed. The last one is 55 * 7 = 385, which is 129 in a byte; the image case
    // compares exactly that one.
    for (size_t i = 40; i < size; ++i)
        p[i] = BYTE(i * 7);
    GlobalUnlock(mem);
    return mem;
}

// The n-th child of a graphic (0 first), or null.
GraphicStruct* NthChild(GraphicStruct* parent, int n) {
    HostPosition pos = 0;
    GraphicStruct* g = GraphicFirst(parent, &pos);
    // The loop stops as soon as the children run out, so an n past the last child gives null and
    // not the last child.
    for (; g && n > 0; --n)
        g = GraphicNext(parent, &pos);
    return g;
}

void AddVertex(GraphicStruct* g, double x, double y, double z) {
    VertexStruct* v = VertexNewEx(x, y, z);
    GraphicVertexAdd(g, v);
    VertexDispose(&v);
}

// One of each kind of graphic and value the host keeps: made in a drawing, and what the drawing read
// back answers.
struct KeptCase {
    const char* name;
    // The maker may assert fatally, but that leaves the maker alone: the test that called it
    // carries on with a half-made drawing. It must not rely on an empty drawing either, because
    // DamagedBytesAreRefused runs all the makers one after another in a single drawing.
    std::function<void(DrawingStruct*)> make;
    // Checks find graphics by their place under a root, so they hold only for a drawing made by
    // this case alone. They get the copy that was read back, not the drawing the maker worked on.
    std::function<void(DrawingStruct*)> check;
};

const std::vector<KeptCase>& KeptCases() {
    // The list is built on the first call and shared by the tests that use it. The solids case
    // needs the modeler, so those tests call HostSet3DModelerAvailable(true) before running any
    // maker.
    static const std::vector<KeptCase> cases = {
        {"a text and an attribute",
         [](DrawingStruct* d) {
             GraphicStruct* text = GraphicNewEx(nullptr, -1, GRAPHIC_KIND_TEXT);
             VertexStruct* at = VertexNewEx(1, 2, 0);
             ASSERT_TRUE(TextSetVWHAEx(text, at, 0, 2.5, 0.5, "Door\nlabel", TEXT_JUST_CENTRE));
             VertexDispose(&at);
             GraphicSetTextFont(text, "Courier");
             GraphicSetTextGlyphSlant(text, 0.25);
             GraphicSetStyle(text, d, HOST_TEXTSTYLE_STANDARD);
             GraphicAdd(DrawingGetModelRoot(d), text);
             GraphicStruct* attribute = GraphicNewEx(nullptr, -1, GRAPHIC_KIND_TEXT);
             const WORD flags = TEXT_ATTRIBUTE_DEFINITION;
             ASSERT_TRUE(GraphicTextSetAttribute(attribute, &flags, "NUMBER", "Which number?"));
             GraphicAdd(DrawingGetModelRoot(d), attribute);
         },
         [](DrawingStruct* d) {
             char tag[32] = "";
             GraphicTextGetAttributeTag(NthChild(DrawingGetModelRoot(d), 1), tag, sizeof tag);
             EXPECT_STREQ(tag, "NUMBER");
             EXPECT_NEAR(TextGetH(NthChild(DrawingGetModelRoot(d), 0)), 5, 1e-12); // two lines of 2.5
         }},
        {"a block, its inserts and an external reference",
         [](DrawingStruct* d) {
             GraphicStruct* root = GraphicNewEx(nullptr, -1, GRAPHIC_KIND_BLOCK);
             GraphicStruct* line = GraphicNewEx(nullptr, -1, GRAPHIC_KIND_PLAIN);
             AddVertex(line, 0, 0, 0);
             AddVertex(line, 1, 1, 0);
             GraphicAdd(root, line);
             TableStruct* blocks = BlocksFromDrawing(d);
             // The block's graphic is handed to the block table and not added to the model root.
             // That leaves the two inserts made below as the model root's children, which is why
             // the check can take child 1 as the second insert.
             const TableEntry door = BlocksAddBlock(blocks, "Door", root);
             VertexStruct* base = VertexNewEx(0.5, 0, 0);
             BlockSetBasePoint(blocks, door, base);
             VertexDispose(&base);
             MatrixStruct* m = MatrixNewEx();
             MatrixSetElement(m, 3, 0, 10.0);
             // Two inserts of one block show that the form keeps a reference to the block. The
             // check compares pointers, so a reader that gave each insert its own copy of the
             // graphic would fail it.
             for (int i = 0; i < 2; ++i) {
                 GraphicStruct* insert = GraphicNewEx(nullptr, -1, GRAPHIC_KIND_INSERT);
                 ASSERT_TRUE(InsertSetData(insert, blocks, door, m));
                 GraphicAdd(DrawingGetModelRoot(d), insert);
             }
             MatrixDispose(&m);
             GraphicStruct* xref = nullptr;
             ASSERT_TRUE(CreateXRef(&xref, d, "site.gxd", "Site"));
             BlocksAddBlock(blocks, "Site", xref);
         },
         [](DrawingStruct* d) {
             TableStruct* blocks = BlocksFromDrawing(d);
             GraphicStruct* insert = NthChild(DrawingGetModelRoot(d), 1);
             EXPECT_EQ(InsertGetBlockGraphic(insert), BlockGetGraphic(blocks, BlocksFindBlock(blocks, "Door")));
             char path[64] = "";
             XRefGetFileName(BlockGetGraphic(blocks, BlocksFindBlock(blocks, "Site")), path, sizeof path);
             EXPECT_STREQ(path, "site.gxd");
         }},
        {"an image",
         [](DrawingStruct* d) {
             GraphicStruct* image = GraphicNewEx(nullptr, -1, GRAPHIC_KIND_IMAGE);
             OleGraphicSetCallback(image, DrawingGetApp(d));
             HGLOBAL dib = SmallDib();
             ASSERT_TRUE(OleGraphicSetBitmap(image, dib, 1, 2, 11, 12));
             // The test still frees its own memory after the bitmap was set, so the check on the
             // copy cannot be looking at this block.
             GlobalFree(dib);
             GraphicAdd(DrawingGetModelRoot(d), image);
         },
         [](DrawingStruct* d) {
             DWORD size = 0;
             const BYTE* bits = OleGraphicGetBitmap(NthChild(DrawingGetModelRoot(d), 0), &size);
             ASSERT_EQ(size, 56u);
             EXPECT_EQ(bits[55], BYTE(55 * 7));
         }},
        {"solids",
         [](DrawingStruct* d) {
             for (TopoDS_Shape shape : {BRepPrimAPI_MakeBox(1, 2, 3).Shape(), BRepPrimAPI_MakeCylinder(1, 2).Shape()}) {
                 auto* body = new ModelerBody;
                 body->shape = shape;
                 GraphicAdd(DrawingGetModelRoot(d), hostmodeler::NewSolidGraphic(DrawingGetApp(d), body));
             }
         },
         [](DrawingStruct* d) {
             ExtentsStruct* e = ExtentsNewEx();
             ASSERT_TRUE(GraphicAddBodyExtents(NthChild(DrawingGetModelRoot(d), 0), e, nullptr));
             // The box of 1 x 2 x 3 was added first and is child 0, so its upper z is 3. The
             // tolerance leaves room for the small margins a modeling kernel adds to its bounds.
             EXPECT_NEAR(ExtentsGetZ2(e), 3, 1e-6);
             ExtentsDispose(&e);
         }},
        {"a viewport graphic",
         [](DrawingStruct* d) {
             GraphicStruct* vp = GraphicNewEx(nullptr, -1, GRAPHIC_KIND_VIEWPORT);
             TableStruct* views = DrawingGetTableEx(d, DRAWING_TABLE_VIEWS);
             HostPosition pos = 0;
             // The viewport shows the first entry of the views table, so the maker depends on the
             // drawing already having a view; it adds none itself.
             ASSERT_TRUE(ViewportGraphicSetData(vp, views, TableEntryFirst(views, &pos)));
             ViewportGraphicSetVertices(vp, 1, 1, 5, 4);
             GraphicAdd(DrawingGetPaperRoot(d), vp);
         },
         [](DrawingStruct* d) { EXPECT_NE(ViewportGraphicGetViewport(NthChild(DrawingGetPaperRoot(d), 0)), nullptr); }},
        {"a style tree",
         [](DrawingStruct* d) {
             GraphicStruct* tree = DrawingGetDefaultsTree(d, "Walls", GRAPHIC_KIND_PLAIN, 0);
             GraphicStruct* wall = GraphicNewEx(nullptr, -1, GRAPHIC_KIND_PLAIN);
             GraphicAdd(DrawingGetModelRoot(d), wall);
             ASSERT_TRUE(GraphicSetStyleTree(wall, tree));
         },
         [](DrawingStruct* d) {
             GraphicStruct* tree = GraphicGetStyleTree(NthChild(DrawingGetModelRoot(d), 0));
             // Without this line the comparison below would also pass if both calls answered null.
             // Together they show that the wall points to the drawing's own "Walls" tree and not
             // to a separate copy of it.
             EXPECT_NE(tree, nullptr);
             EXPECT_EQ(tree, DrawingGetDefaultsTree(d, "Walls", GRAPHIC_KIND_PLAIN, 0));
         }},
        {"array values",
         [](DrawingStruct* d) {
             GraphicStruct* g = GraphicNewEx(nullptr, -1, GRAPHIC_KIND_PLAIN);
             // Two dimensions with lower bounds other than zero: indices 1 to 3 and -1 to 0. A
             // form that kept only the counts would bring the array back numbered from zero, which
             // the check on the second dimension's lower bound would catch.
             VARIANT ranks = ArrayValue(VT_R8, {{3, 1}, {2, -1}});
             double* r = nullptr;
             SafeArrayAccessData(ranks.parray, reinterpret_cast<void**>(&r));
             for (int i = 0; i < 6; ++i)
                 r[i] = i * 1.5;
             SafeArrayUnaccessData(ranks.parray);
             AddValue(g, "Ranks", ranks);
             VARIANT names = ArrayValue(VT_BSTR, {{2, 0}});
             // Only element 1 is filled. Element 0 stays a null string, so the form also has to
             // cope with a string array that has a gap.
             LONG i = 1;
             BSTR name = SysAllocString(u"east");
             SafeArrayPutElement(names.parray, &i, name);
             SysFreeString(name);
             AddValue(g, "Names", names);
             VARIANT mixed = ArrayValue(VT_VARIANT, {{3, 0}});
             VARIANT inner = ArrayValue(VT_I2, {{4, 0}});
             VARIANT label = TextValue(u"north");
             VARIANT number;
             VariantInit(&number);
             number.vt = VT_I4;
             number.lVal = 7;
             for (LONG k = 0; k < 3; ++k)
                 SafeArrayPutElement(mixed.parray, &k, k == 0 ? &number : k == 1 ? &label : &inner);
             VariantClear(&inner);
             VariantClear(&label);
             AddValue(g, "Mixed", mixed);
             // VARIANTs under the type of an array of doubles, as the curve class keeps a curve's knots.
             VARIANT knots = ArrayValue(VT_VARIANT, {{2, 0}});
             // Only the type word changes; the array's elements remain VARIANTs. Type and element
             // size now disagree, so a writer that trusted the type would step through the data in
             // 8-byte doubles. The check therefore asks for the element size as well as the type.
             knots.vt = VT_ARRAY | VT_R8;
             AddValue(g, "Knots", knots);
             GraphicAdd(DrawingGetModelRoot(d), g);
         },
         [](DrawingStruct* d) {
             GraphicStruct* g = NthChild(DrawingGetModelRoot(d), 0);
             VARIANT ranks = ValueOf(g, "Ranks");
             ASSERT_EQ(ranks.vt, VT_ARRAY | VT_R8);
             LONG low = 0;
             SafeArrayGetLBound(ranks.parray, 2, &low);
             EXPECT_EQ(low, -1);
             // Indices count from each lower bound: 2 is one past 1 and 0 is one past -1. The
             // offset is 1 + 1 * 3 = 4, and element 4 was filled with 4 * 1.5 = 6.
             const LONG at[] = {2, 0};
             double v = 0;
             SafeArrayGetElement(ranks.parray, const_cast<LONG*>(at), &v);
             EXPECT_EQ(v, 6); // element 4: the first dimension runs fastest
             VariantClear(&ranks);
             VARIANT mixed = ValueOf(g, "Mixed");
             ASSERT_EQ(mixed.vt, VT_ARRAY | VT_VARIANT);
             LONG k = 2;
             VARIANT inner;
             VariantInit(&inner);
             SafeArrayGetElement(mixed.parray, &k, &inner);
             EXPECT_EQ(inner.vt, VT_ARRAY | VT_I2);
             VariantClear(&inner);
             VariantClear(&mixed);
             VARIANT knots = ValueOf(g, "Knots");
             ASSERT_EQ(knots.vt, VT_ARRAY | VT_R8);
             EXPECT_EQ(SafeArrayGetElemsize(knots.parray), sizeof(VARIANT));
             VariantClear(&knots);
         }},
        {"brush and text styles",
         [](DrawingStruct* d) {
             TableStruct* brushes = BrushStyleGetHandle(d);
             const LONG hatch = BrushStyleNew(brushes, "Bricks", BRUSH_KIND_HATCH);
             const double dashes[] = {0.5, -0.25};
             // One pattern has two dashes and the next has none and a null pointer, so both the
             // filled and the empty dash list pass through the form.
             BrushStyleAddPattern(brushes, hatch, BrushPatternNew(0.5, 1, 2, 0.1, 0.3, 2, dashes));
             BrushStyleAddPattern(brushes, hatch, BrushPatternNew(1.5, 0, 0, 0, 0.6, 0, nullptr));
             HostTextStyleNew(d, 65538, "Titles", FontGetID(FontGetHandle(DrawingGetApp(d)), "Arial"));
         },
         [](DrawingStruct* d) {
             EXPECT_NE(BrushStyleGetID(BrushStyleGetHandle(d), "Bricks"), 0);
             // The lookup uses the very id given in the maker, so the reader has to keep text
             // style ids and may not number the styles anew.
             EXPECT_NE(TableEntryGetData(DrawingGetTableEx(d, DRAWING_TABLE_TEXTSTYLES), 65538), nullptr);
         }},
        {"print spaces",
         [](DrawingStruct* d) {
             DrawingSetPrintSpaceName(d, 1, "Sheet 1");
             const LONG second = HostDrawingNewPrintSpace(d, "Sheet 2", 3);
             GraphicStruct* frame = GraphicNewEx(nullptr, -1, GRAPHIC_KIND_PLAIN);
             AddVertex(frame, 0, 0, 0);
             GraphicAdd(DrawingGetPrintSpaceGraphic(d, second), frame);
             DrawingSetPaperBackground(d, second, 0x123456);
             DrawingSetActivePaperSpace(d, second);
         },
         [](DrawingStruct* d) {
             // The space is found by its name and the other values are then asked for by its id.
             // The active space must equal that id, so the reference between the two records has
             // to survive along with the records themselves.
             const LONG second = DrawingGetPrintSpaceID(d, "Sheet 2");
             EXPECT_EQ(DrawingGetActivePaperSpace(d), second);
             EXPECT_EQ(GraphicCount(DrawingGetPrintSpaceGraphic(d, second)), 1);
             EXPECT_EQ(DrawingGetPaperBackground(d, second), COLORREF(0x123456));
         }},
        {"the drawing's other records",
         [](DrawingStruct* d) {
             DrawingRegisterBlueprintStyleName(d, "Blue");
             HostDrawingSetFloatingModelSpace(d, true);
             ViewportStruct* view = ViewportNewEx();
             ViewportSetExtentsEx(view, 0, 0, 0, 8, 6, 0, VIEWPORT_EXTENTS_MODEL);
             HostDrawingSetActiveViewport(d, view);
             ViewportDispose(&view);
             AddValue(DrawingGetDefaults(d), "Height", TextValue(u"tall"));
             void* path = DBAPINewEx(8);
             // Six bytes are the five characters and the closing zero, which the check needs in
             // order to compare the entry's data as a string.
             std::memcpy(path, "m.bas", 6);
             TableEntryNew(DrawingGetTableEx(d, 16), "Macros", path);
             PropertyStyleGetID(d, "Walls");
         },
         [](DrawingStruct* d) {
             char name[16] = "";
             DrawingGetBlueprintStyleName(d, 1, name, sizeof name);
             EXPECT_STREQ(name, "Blue");
             EXPECT_TRUE(DrawingStateIsFloatingModelSpace(d));
             ViewportStruct* view = DrawingGetActiveViewport(d);
             ASSERT_NE(view, nullptr);
             EXPECT_EQ(ExtentsGetX2(ViewportGetExtents(view)), 8);
             VARIANT height = ValueOf(DrawingGetDefaults(d), "Height");
             EXPECT_EQ(height.vt, VT_BSTR);
             VariantClear(&height);
             TableStruct* macros = DrawingGetTableEx(d, 16);
             HostPosition pos = 0;
             EXPECT_STREQ(static_cast<const char*>(TableEntryGetData(macros, TableEntryFirst(macros, &pos))), "m.bas");
             // The maker only asked for the id of "Walls" and dropped the answer. The count of one
             // relies on that question having entered the name in the table.
             EXPECT_EQ(TableCount(DrawingGetPropertyStyles(d)), 1);
         }},
    };
    return cases;
}

// Each case made in a drawing of its own: the drawing read back from its contents dumps the same,
// writes the same bytes again, and answers the case's check.
TEST_F(DrawingFileTest, EveryKindAndValueComesBackTheSame) {
    HostSet3DModelerAvailable(true);
    for (const KeptCase& c : KeptCases()) {
        SCOPED_TRACE(c.name);
        // A new pair of drawings for each case keeps the positions the checks use right, and lets
        // the trace name the one case that broke.
        DrawingStruct* d = HostDrawingNew(app_);
        c.make(d);
        std::vector<BYTE> first, second;
        std::string why;
        ASSERT_TRUE(HostWriteDrawingContents(d, first, why)) << why;
        DrawingStruct* copy = HostDrawingNew(app_);
        ASSERT_TRUE(HostReadDrawingContents(copy, first.data(), first.size(), why)) << why;
        EXPECT_EQ(HostDumpDrawing(copy), HostDumpDrawing(d));
        ASSERT_TRUE(HostWriteDrawingContents(copy, second, why)) << why;
        // Compared as a plain truth value, so a failure does not print both byte lists. The dump
        // comparison above is the one that shows what differs.
        EXPECT_TRUE(second == first);
        c.check(copy);
        HostDrawingClose(&copy);
        HostDrawingClose(&d);
    }
}

// What the form cannot hold is refused by name, with nothing written.
TEST_F(DrawingFileTest, WhatItCannotHoldIsRefusedByName) {
    const struct {
        const char* name;
        std::function<void(GraphicStruct*)> make;
        // A fragment of the reason that must appear in the writer's message. Rewording a message
        // in the writer means changing it here as well.
        const char* why;
    } cases[] = {
        {"an object value",
         [](GraphicStruct* g) {
             VARIANT v;
             VariantInit(&v);
             v.vt = VT_UNKNOWN;
             // A null pointer is enough, because the value is to be refused for its type.
             // VT_UNKNOWN is 13, which the message gives as 0xd.
             v.punkVal = nullptr;
             GraphicAddProperty(g, "Object", &v);
         },
         "property value of type 0xd"},
        {"an array of objects",
         [](GraphicStruct* g) { AddValue(g, "Objects", ArrayValue(VT_DISPATCH, {{1, 0}})); }, "array value"},
        {"arrays nested too deep",
         [](GraphicStruct* g) {
             // The innermost array is the first level and the loop wraps it eight times, making
             // nine levels, one more than the eight the message allows.
             VARIANT v = ArrayValue(VT_I4, {{1, 0}});
             for (int depth = 0; depth < 8; ++depth) {
                 VARIANT outer = ArrayValue(VT_VARIANT, {{1, 0}});
                 LONG i = 0;
                 SafeArrayPutElement(outer.parray, &i, &v);
                 // The outer array holds its own copy by now, so the inner value is released
                 // before v takes over the outer one. Clearing after the assignment would destroy
                 // the new value and leak the old.
                 VariantClear(&v);
                 v = outer;
             }
             AddValue(g, "Deep", v);
         },
         "nested deeper than 8"},
        {"a graphic of a class the application does not have",
         [](GraphicStruct* g) { GraphicSetRegenMethod(g, 987654); }, "unregistered class"},
        // What no reader takes back.
        {"a mesh size below zero", [](GraphicStruct* g) { GraphicRecSetMeshSize(g, -2, -2); }, "mesh size below zero"},
        {"a point that is no number",
         [](GraphicStruct* g) { AddPoint(g, 0, std::nan(""), 0); }, "point is no finite number"},
        {"an infinite move",
         [](GraphicStruct* g) {
             MatrixStruct* m = MatrixNewEx();
             MatrixSetElement(m, 3, 0, HUGE_VAL);
             GraphicSetMatrix(g, m);
             MatrixDispose(&m);
         },
         "matrix is no finite number"},
        {"graphics nested deeper than a reader takes",
         [](GraphicStruct* g) {
             // The loop moves g down with each step, so every group lands inside the one before.
             // The holder and the first graphic already take two levels, which puts the last group
             // at 2002, past the limit of 2000.
             for (int i = 0; i < HOST_MAX_NESTING; ++i) {
                 GraphicStruct* inner = GraphicNewEx(nullptr, -1, GRAPHIC_KIND_GROUP, 0, 1);
                 GraphicAdd(g, inner);
                 g = inner;
             }
         },
         "nested deeper than 2000"},
    };
    for (const auto& c : cases) {
        GraphicStruct* g = NewGraphic(GRAPHIC_KIND_PLAIN);
        c.make(g);
        // The offending graphic sits inside a group, so the writer has to find it below the top
        // level. The holder also gives a single graphic to remove once the case is done.
        GraphicStruct* holder = NewGraphic(GRAPHIC_KIND_GROUP);
        GraphicAdd(holder, g);
        GraphicAdd(DrawingGetModelRoot(d_), holder);
        // The bytes put in beforehand show that a refused write empties the list. Starting with an
        // empty one would prove nothing.
        std::vector<BYTE> out{1, 2, 3};
        std::string why;
        EXPECT_FALSE(HostWriteDrawingContents(d_, out, why)) << c.name;
        EXPECT_NE(why.find(c.why), std::string::npos) << c.name << ": " << why;
        EXPECT_TRUE(out.empty());
        // All cases share d_. If the holder stayed in the drawing, the next write could be refused
        // for this case's reason and not its own.
        GraphicDelete(DrawingGetModelRoot(d_), holder);
        GraphicDispose(&holder);
    }
}

// Contents written before the form held texts, inserts and the rest still read, and write as the
// current version.
TEST_F(DrawingFileTest, ContentsOfTheFirstVersionStillRead) {
    std::ifstream in(std::string(GX_TEST_DATA_DIR) + "/drawingfile_version1.gxdc", std::ios::binary);
    const std::vector<BYTE> old{std::istreambuf_iterator<char>(in), {}};
    ASSERT_GT(old.size(), 6u);
    // The version follows the four opening letters, so byte 4 is its low half. The assertion
    // guards against the stored file being replaced by one written in the current version, which
    // would leave the old form untested.
    ASSERT_EQ(old[4], 1); // version 1
    DrawingStruct* copy = HostDrawingNew(app_);
    std::string why;
    ASSERT_TRUE(HostReadDrawingContents(copy, old.data(), old.size(), why)) << why;
    // The stored file holds the same content that Fill makes, so d_ serves as the expected result.
    // It is filled only now because the read goes into a separate drawing.
    Fill();
    EXPECT_EQ(HostDumpDrawing(copy), HostDumpDrawing(d_));
    std::vector<BYTE> now;
    ASSERT_TRUE(HostWriteDrawingContents(copy, now, why)) << why;
    EXPECT_EQ(now[4], 2);
    HostDrawingClose(&copy);
}

TEST_F(DrawingFileTest, DamagedBytesAreRefused) {
    HostSet3DModelerAvailable(true);
    Fill();
    DrawingStruct* everything = HostDrawingNew(app_);
    for (const KeptCase& c : KeptCases())
        c.make(everything);
    std::string why;
    // Two sources are used because Fill and the kept cases exercise different records; damage to a
    // record can only be tried where that record occurs.
    for (DrawingStruct* d : {d_, everything}) {
        std::vector<BYTE> good;
        ASSERT_TRUE(HostWriteDrawingContents(d, good, why)) << why;
        // Every shortened form ends early.
        for (size_t n = 0; n < good.size(); n += 7) {
            DrawingStruct* copy = HostDrawingNew(app_);
            EXPECT_FALSE(HostReadDrawingContents(copy, good.data(), n, why)) << n;
            EXPECT_FALSE(why.empty());
            HostDrawingClose(&copy);
        }
        // Counts and lengths larger than the bytes left: every 32-bit field set to all ones in turn.
        for (size_t at = 6; at + 4 <= good.size(); ++at) {
            std::vector<BYTE> bad = good;
            std::memset(bad.data() + at, 0xFF, 4);
            DrawingStruct* copy = HostDrawingNew(app_);
            // The answer is not checked, since some patches only change a value, such as a colour,
            // and leave contents that can still be read. What matters is that the call returns and
            // the drawing can be closed afterwards.
            HostReadDrawingContents(copy, bad.data(), bad.size(), why); // no crash, no read outside
            HostDrawingClose(&copy);
        }
    }
    HostDrawingClose(&everything);
    const struct {
        // Contents open with four letters and a two-byte version, followed by sections of a
        // two-byte tag, a four-byte length and that many bytes, low byte first. The fourth case
        // claims 0x7FFFFFFF bytes with none left, and the fifth gives section 2 twice with four
        // bytes each.
        std::vector<BYTE> bytes;
        // In version 2 a section tagged 0xFFFF with length zero closes the contents. Leaving it
        // out gives "end early", and a single byte after it gives "more follows". The version 1
        // case without sections is refused for having no graphics instead.
        const char* why;
    } cases[] = {
        {{'X', 'X', 'D', 'C', 1, 0}, "not the contents"},
        {{'G', 'X', 'D', 'C', 9, 0}, "version 9"},
        {{'G', 'X', 'D', 'C', 1, 0}, "no graphics"},
        {{'G', 'X', 'D', 'C', 1, 0, 8, 0, 0xFF, 0xFF, 0xFF, 0x7F}, "past the end"},
        {{'G', 'X', 'D', 'C', 2, 0, 2, 0, 4, 0, 0, 0, 0, 0, 0, 0, 2, 0, 4, 0, 0, 0, 0, 0, 0, 0}, "given twice"},
        {{'G', 'X', 'D', 'C', 2, 0, 2, 0, 4, 0, 0, 0, 0, 0, 0, 0}, "end early"},
        {{'G', 'X', 'D', 'C', 2, 0, 0xFF, 0xFF, 0, 0, 0, 0, 1}, "more follows"},
        // A graphic part of version 2 in contents of version 1.
        {{'G', 'X', 'D', 'C', 1, 0, 8, 0, 5, 0, 0, 0, 1, 0x80, 0, 0, 0}, "parts the file cannot hold"},
    };
    for (const auto& c : cases) {
        DrawingStruct* copy = HostDrawingNew(app_);
        EXPECT_FALSE(HostReadDrawingContents(copy, c.bytes.data(), c.bytes.size(), why));
        EXPECT_NE(why.find(c.why), std::string::npos) << why;
        HostDrawingClose(&copy);
    }
}

// A table entry's id near the end of 32 bits would make the next id wrap: such ids, and a next id
// there, are refused naming them; an id well below still reads. The first case is the fuzzer's find,
// kept in the fuzz target's seeds.
TEST_F(DrawingFileTest, TableIdsNearTheEndOf32BitsAreRefused) {
    Fill();
    std::vector<BYTE> good;
    std::string why;
    ASSERT_TRUE(HostWriteDrawingContents(d_, good, why)) << why;
    // The user coordinate system "Shifted": no other record names its id.
    const std::string ucs("\x07\0\0\0Shifted", 11);
    const auto at = std::search(good.begin(), good.end(), ucs.begin(), ucs.end());
    ASSERT_NE(at, good.end());
    // The entry's id is the four bytes just before the name's length.
    const size_t idAt = size_t(at - good.begin()) - 4;
    const struct {
        // The limit lies at 1 << 30 = 1073741824, which is itself refused. The last case is 1000
        // below it and reads, leaving room for further ids to be handed out.
        int32_t id;
        const char* why; // null: the contents read
    } cases[] = {
        {INT32_MAX, "a table entry id out of range"},
        {1 << 30, "a table entry id out of range"},
        {(1 << 30) - 1000, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        std::vector<BYTE> bytes = good;
        std::memcpy(bytes.data() + idAt, &c.id, 4);
        DrawingStruct* copy = HostDrawingNew(app_);
        EXPECT_EQ(HostReadDrawingContents(copy, bytes.data(), bytes.size(), why), c.why == nullptr) << why;
        if (c.why) {
            EXPECT_NE(why.find(c.why), std::string::npos) << why;
        } else {
            // The next one takes the id after it.
            MatrixStruct* m = MatrixNewEx();
            // Reading has to move the table's next id past the largest one read. With 1073740824
            // in the file the new entry gets 1073740825; a lower number could meet an id already
            // in use.
            EXPECT_EQ(UcsNew(copy, "Next", m), c.id + 1);
            MatrixDispose(&m);
        }
        HostDrawingClose(&copy);
    }
}

// Contents made to cost work or memory beyond their bytes (a mesh promising more vertices than it
// holds, groups nested deeper than the host's walks go) or to carry numbers no walk can use are
// refused with the reason, at once; groups as deep as the walks go still read.
class HostileContents {
public:
    // The pens serve as markers to search for, so each one's bytes may occur only once in the
    // contents. Find answers the first match, and a colour used elsewhere would send a patch to
    // the wrong place.
    static constexpr uint32_t kMeshPen = 0x00A1B2C3, kOuterPen = 0x00C4D5E6, kInnerPen = 0x00E7F809;
    // The value has an exact binary form, so its eight bytes in the file equal those of this
    // constant and can be found by comparing bytes.
    static constexpr double kMarkedX = 12345.5;
    std::vector<BYTE> good;

    // The offset of the record of the graphic drawn in `pen` (its kind byte; the pen colour lies 35
    // bytes in).
    size_t Record(uint32_t pen) const { return Find(&pen, 4) - 35; }
    size_t Find(const void* what, size_t n) const {
        const auto* b = static_cast<const BYTE*>(what);
        const auto at = std::search(good.begin(), good.end(), b, b + n);
        EXPECT_NE(at, good.end());
        return size_t(at - good.begin());
    }
    static void Put(std::vector<BYTE>& bytes, size_t at, const void* value, size_t n) {
        std::memcpy(bytes.data() + at, value, n);
    }
    // The mesh's size set to rows x columns.
    std::vector<BYTE> MeshOf(int32_t rows, int32_t columns) const {
        // Each patch works on a copy, so good stays as written and the cases do not build on one
        // another. Rows and columns are overwritten in place, so no section length has to change.
        std::vector<BYTE> bytes = good;
        const size_t at = Record(kMeshPen);
        Put(bytes, at + 19, &rows, 4);
        Put(bytes, at + 23, &columns, 4);
        return bytes;
    }
    // The mesh's marked coordinate set to v.
    std::vector<BYTE> PointOf(double v) const {
        std::vector<BYTE> bytes = good;
        // Two of the mesh's vertices carry the marked x; only the first is changed. One bad number
        // among good ones must be enough to refuse the contents.
        Put(bytes, Find(&kMarkedX, 8), &v, 8);
        return bytes;
    }
    // The outer group repeated `outer` times, each inside the one before, the inner group inside the
    // last: the inner one lies outer + 1 levels deep.
    std::vector<BYTE> NestedOf(size_t outer) const {
        // The bytes from a up to b are the outer group's own part, up to where its only child
        // begins. Repeating them works because each copy announces one child, and the next copy,
        // or finally the inner group, takes that place.
        const size_t a = Record(kOuterPen), b = Record(kInnerPen);
        std::vector<BYTE> bytes(good.begin(), good.begin() + ptrdiff_t(a));
        bytes.reserve(good.size() + (b - a) * outer);
        for (size_t i = 0; i < outer; ++i)
            bytes.insert(bytes.end(), good.begin() + ptrdiff_t(a), good.begin() + ptrdiff_t(b));
        bytes.insert(bytes.end(), good.begin() + ptrdiff_t(b), good.end());
        // The graphics' section grows by the added records: its length is set anew.
        for (size_t at = 6; at + 6 <= a;) {
            uint16_t tag = 0;
            uint32_t length = 0;
            std::memcpy(&tag, &bytes[at], 2);
            std::memcpy(&length, &bytes[at + 2], 4);
            if (tag == 8) {
                // One copy of the outer group was already counted in the length, so only outer - 1
                // are added: with outer = 1 the bytes come out as they were. Without this the
                // length would disagree with the content, and the read would be refused for that
                // and not for its depth.
                length += uint32_t((b - a) * (outer - 1));
                Put(bytes, at + 2, &length, 4);
                break;
            }
            at += 6 + length;
        }
        return bytes;
    }
};

TEST_F(DrawingFileTest, HostileContentsAreRefusedWithoutTheWorkTheyAskFor) {
    GraphicStruct* root = DrawingGetModelRoot(d_);
    GraphicStruct* mesh = NewGraphic(GRAPHIC_KIND_MESH);
    // Gives the four vertices (12345.5, 0), (12345.5, 1), (1, 0) and (1, 1), which match the 2 x 2
    // size set below. The unpatched contents are therefore valid and each refusal comes from the
    // patch alone.
    for (double x : {HostileContents::kMarkedX, 1.0})
        for (double y : {0.0, 1.0})
            AddPoint(mesh, x, y, 0);
    GraphicRecSetMeshSize(mesh, 2, 2);
    GraphicSetPenColor(mesh, HostileContents::kMeshPen);
    GraphicAdd(root, mesh);
    GraphicStruct* outer = NewGraphic(GRAPHIC_KIND_GROUP);
    GraphicStruct* inner = NewGraphic(GRAPHIC_KIND_GROUP);
    GraphicSetPenColor(outer, HostileContents::kOuterPen);
    GraphicSetPenColor(inner, HostileContents::kInnerPen);
    // The inner group has to be the outer one's only child, because NestedOf takes everything
    // between the two records as the part to repeat.
    GraphicAdd(outer, inner);
    GraphicAdd(root, outer);
    HostileContents h;
    std::string why;
    ASSERT_TRUE(HostWriteDrawingContents(d_, h.good, why)) << why;
    // The sizes are picked to mislead 32-bit arithmetic: 65536 x 65536 is 2^32 and wraps to 0, and
    // 2147483000 x 2 is 4294966000, past the signed range. The size -2 x -2 gives 4, the true
    // vertex count, so the sign has to be checked apart from the product.
    const struct {
        const char* name;
        // NestedOf(1999) puts the inner group at level 2000, the deepest that still reads, and
        // NestedOf(2000) puts it at 2001. The pair fixes the limit from both sides.
        std::vector<BYTE> bytes;
        const char* why; // null: the contents read
    } cases[] = {
        {"as written", h.good, nullptr},
        {"a mesh of 20,000 x 20,000 on four vertices", h.MeshOf(20000, 20000), "rows x columns are not its vertices"},
        {"a mesh whose 32-bit rows x columns overflow", h.MeshOf(2147483000, 2), "rows x columns are not its vertices"},
        {"a mesh of 65,536 x 65,536 (zero in 32 bits)", h.MeshOf(65536, 65536), "rows x columns are not its vertices"},
        {"a mesh of -2 x -2 (four, as its vertices)", h.MeshOf(-2, -2), "mesh size below zero"},
        {"a point that is no number", h.PointOf(std::nan("")), "point is no finite number"},
        {"an infinite point", h.PointOf(-HUGE_VAL), "point is no finite number"},
        {"groups nested as deep as the walks go", h.NestedOf(HOST_MAX_NESTING - 1), nullptr},
        {"groups nested a level deeper", h.NestedOf(HOST_MAX_NESTING), "nested deeper than 2000 levels"},
        {"groups nested 50,000 deep", h.NestedOf(50000), "nested deeper than 2000 levels"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DrawingStruct* copy = HostDrawingNew(app_);
        bool read = false;
        // Only the read is measured; the damaged bytes and the empty drawing exist beforehand. The
        // bounds apply to the cases that read as well as to the refused ones.
        const gxtest::Cost cost = gxtest::CostOf([&] { read = HostReadDrawingContents(copy, c.bytes.data(), c.bytes.size(), why); });
        EXPECT_EQ(read, c.why == nullptr) << why;
        if (c.why) {
            EXPECT_NE(why.find(c.why), std::string::npos) << why;
        }
        EXPECT_LT(cost.seconds, 1.0);
        EXPECT_LT(cost.megabytes, 100.0);
        HostDrawingClose(&copy);
    }
}

TEST_F(DrawingFileTest, OwnFilesAreKnownByTheirExtension) {
    // The ending counts whatever its case, and only as the last one, so ".gxd.dgn" is not an own
    // file. A name that is nothing but the ending does not count, and null answers false.
    EXPECT_TRUE(HostIsOwnDrawingFile("/a/plan.gxd"));
    EXPECT_TRUE(HostIsOwnDrawingFile("PLAN.GXD"));
    EXPECT_FALSE(HostIsOwnDrawingFile(".gxd.dgn"));
    EXPECT_FALSE(HostIsOwnDrawingFile(".gxd"));
    EXPECT_FALSE(HostIsOwnDrawingFile(nullptr));
}

// A compound file at path holding the given streams (name, bytes).
void WriteCompoundFile(const std::string& path, const std::vector<std::pair<std::u16string, std::string>>& streams) {
    IStorage* root = nullptr;
    // Each char is widened as it stands, which gives the right name for plain ASCII paths only.
    const std::u16string wide(path.begin(), path.end());
    // A fatal assertion here leaves only this helper. The test then goes on to open a file that
    // was not made, and its own expectations report the rest.
    ASSERT_EQ(StgCreateDocfile(wide.c_str(), STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, &root), S_OK);
    for (const auto& [name, bytes] : streams) {
        IStream* stream = nullptr;
        ASSERT_EQ(root->CreateStream(name.c_str(), STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, 0, &stream), S_OK);
        ULONG written = 0;
        stream->Write(bytes.data(), ULONG(bytes.size()), &written);
        // Each stream is released before the storage is committed and released, so nothing still
        // holds the file open when the test reads it.
        stream->Release();
    }
    root->Commit(0);
    root->Release();
}

std::string FileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A solid whose body passed the body's scanner and then kept the kernel reading for ever (a vertex with
// a point on a curve, which the kernel read from the words after it) is refused at once, naming why.
TEST_F(DrawingFileTest, ASolidWhoseBodyWouldKeepTheKernelIsRefusedAtOnce) {
    HostSet3DModelerAvailable(true);
    std::ifstream in(std::string(GX_TEST_DATA_DIR) + "/drawingfile_body_vertex_on_curve.gxdc", std::ios::binary);
    const std::vector<BYTE> bytes{std::istreambuf_iterator<char>(in), {}};
    ASSERT_GT(bytes.size(), 6u);
    DrawingStruct* copy = HostDrawingNew(app_);
    std::string why;
    // Starts as true so that the expectation below can only pass if the read ran and answered
    // false.
    bool read = true;
    const gxtest::Cost cost = gxtest::CostOf([&] { read = HostReadDrawingContents(copy, bytes.data(), bytes.size(), why); });
    EXPECT_FALSE(read);
    EXPECT_NE(why.find("a solid whose body cannot be read: a vertex with points on curves"), std::string::npos) << why;
    EXPECT_LT(cost.seconds, 2.0);
    HostDrawingClose(&copy);
    // Opened as a file, the error names the file and why.
    const std::string path = home_ + "/body.gxd";
    // The same bytes go in as the "Contents" stream, the place the file calls read from. This
    // follows the reason from the byte reader up to the message the caller of an open gets.
    WriteCompoundFile(path, {{u"Contents", std::string(bytes.begin(), bytes.end())}});
    DrawingStruct* d = HostDrawingNew(app_);
    char error[512] = "";
    EXPECT_EQ(GraphicFileOpenEx(nullptr, d, app_, path.c_str(), 0, error, sizeof error, 35), 0);
    EXPECT_NE(std::string(error).find(path), std::string::npos) << error;
    EXPECT_NE(std::string(error).find("a vertex with points on curves"), std::string::npos) << error;
    HostDrawingClose(&d);
}

TEST_F(DrawingFileTest, SavedAndOpenedThroughTheFileCallsItComesBackTheSame) {
    Fill();
    // The ending is in capitals, so saving and opening both have to recognise it whatever its
    // case.
    const std::string path = home_ + "/plan.GXD";
    // The buffer starts with text in it, so the empty string expected after the save shows that
    // success clears an old message.
    char error[512] = "x";
    ASSERT_EQ(GraphicFileSaveEx(nullptr, d_, app_, path.c_str(), 0, error, sizeof error, 33, 0, nullptr), 1) << error;
    EXPECT_STREQ(error, "");
    const std::u16string wide(path.begin(), path.end());
    EXPECT_EQ(StgIsStorageFile(wide.c_str()), S_OK);
    DrawingStruct* copy = HostDrawingNew(app_);
    ASSERT_EQ(GraphicFileOpenEx(nullptr, copy, app_, path.c_str(), 0, error, sizeof error, 35), 1) << error;
    EXPECT_EQ(HostDumpDrawing(copy), HostDumpDrawing(d_));
    // Reading fills the drawing through changes to it, yet a drawing just opened must not count as
    // modified.
    EXPECT_EQ(DrawingRecFlags(copy) & DRAWING_FLAG_MODIFIED, 0u);
    HostDrawingClose(&copy);
}

TEST_F(DrawingFileTest, ASelectionSaveHoldsTheSelectedGraphicsOnly) {
    GraphicStruct* root = DrawingGetModelRoot(d_);
    GraphicStruct* picked = NewGraphic(GRAPHIC_KIND_GROUP);
    GraphicAdd(picked, NewGraphic(GRAPHIC_KIND_PLAIN)); // below a selected graphic: kept with it
    GraphicAdd(root, picked);
    GraphicAdd(root, NewGraphic(GRAPHIC_KIND_PLAIN));
    // Only the group is selected. Its child is not, and must still be saved; the sibling under the
    // model root and the graphic on paper must both stay out.
    GraphicSetSelected(picked, 1);
    GraphicAdd(DrawingGetPaperRoot(d_), NewGraphic(GRAPHIC_KIND_PLAIN));
    const std::string path = home_ + "/picked.gxd";
    char error[512];
    ASSERT_EQ(GraphicFileSaveEx(root, d_, app_, path.c_str(), 0, error, sizeof error, 37, 0, nullptr), 1) << error;
    DrawingStruct* copy = HostDrawingNew(app_);
    ASSERT_EQ(GraphicFileOpenEx(nullptr, copy, app_, path.c_str(), 0, error, sizeof error, 35), 1) << error;
    GraphicStruct* copyRoot = DrawingGetModelRoot(copy);
    // One graphic at the top and one below it: the first count shows that the unselected sibling
    // was left out, the second that the group kept its child.
    ASSERT_EQ(GraphicCount(copyRoot), 1);
    HostPosition pos = 0;
    EXPECT_EQ(GraphicCount(GraphicFirst(copyRoot, &pos)), 1);
    EXPECT_EQ(GraphicCount(DrawingGetPaperRoot(copy)), 0);
    HostDrawingClose(&copy);
}

TEST_F(DrawingFileTest, ASaveThatCannotHoldTheDrawingLeavesTheFileAsItWas) {
    const std::string path = home_ + "/plan.gxd";
    char error[512];
    // A good save comes first, so that there is a file the refused save could spoil. Its bytes are
    // kept to compare with afterwards.
    ASSERT_EQ(GraphicFileSaveEx(nullptr, d_, app_, path.c_str(), 0, error, sizeof error, 33, 0, nullptr), 1) << error;
    const std::string before = FileBytes(path);
    GraphicStruct* holder = NewGraphic(GRAPHIC_KIND_PLAIN);
    VARIANT object;
    VariantInit(&object);
    object.vt = VT_DISPATCH;
    object.pdispVal = nullptr;
    GraphicAddProperty(holder, "Object", &object);
    GraphicAdd(DrawingGetModelRoot(d_), holder);
    EXPECT_EQ(GraphicFileSaveEx(nullptr, d_, app_, path.c_str(), 0, error, sizeof error, 33, 0, nullptr), 0);
    EXPECT_NE(std::string(error).find(path), std::string::npos) << error;
    EXPECT_NE(std::string(error).find("property value"), std::string::npos) << error;
    EXPECT_EQ(FileBytes(path), before);
    // Nothing is left beside it.
    int files = 0;
    // Only files ending in .tmp are counted, since plan.gxd itself is meant to be there.
    for (const auto& entry : std::filesystem::directory_iterator(home_))
        files += entry.path().extension() == ".tmp" ? 1 : 0;
    EXPECT_EQ(files, 0);
}

TEST_F(DrawingFileTest, AFileThatHoldsNoDrawingIsRefusedNamingTheFileAndWhy) {
    std::vector<BYTE> good;
    std::string ignored;
    ASSERT_TRUE(HostWriteDrawingContents(d_, good, ignored));
    // Half the contents still begin with the right letters and version, so this case gets past the
    // first check and fails for ending too soon.
    good.resize(good.size() / 2);
    const struct {
        const char* name;
        // A stream named "-" stands for no file at all: the loop below then writes nothing and the
        // open meets a missing path.
        std::vector<std::pair<std::u16string, std::string>> streams; // empty: a plain text file
        const char* why;
    } cases[] = {
        {"text.gxd", {}, "no compound file"},
        {"other.gxd", {{u"Other", "x"}}, "no \"Contents\""},
        {"junk.gxd", {{u"Contents", "junk"}}, "not the contents of a drawing"},
        {"short.gxd", {{u"Contents", std::string(good.begin(), good.end())}}, "end"},
        {"missing.gxd", {{u"-", ""}}, "not there"},
    };
    for (const auto& c : cases) {
        const std::string path = home_ + "/" + c.name;
        if (c.streams.empty())
            std::ofstream(path) << "not a drawing\n";
        else if (c.streams[0].first != u"-")
            WriteCompoundFile(path, c.streams);
        DrawingStruct* d = HostDrawingNew(app_);
        char error[512] = "";
        EXPECT_EQ(GraphicFileOpenEx(nullptr, d, app_, path.c_str(), 0, error, sizeof error, 35), 0) << c.name;
        // Both the path and the reason are required, so a user who opens several files can tell
        // which one failed and why.
        EXPECT_NE(std::string(error).find(path), std::string::npos) << error;
        EXPECT_NE(std::string(error).find(c.why), std::string::npos) << error;
        HostDrawingClose(&d);
    }
}

} // namespace
