// Host graphics of surfaces, meshes, cones, lofts, spins, polylines built by their own object, and
// images with their pixel rows and rendering.
#include "dbutil/linetype.h"
#include "filtererror.h"
#include "geometry/holders.h"
#include "create_fixture.h"
#include "model/acadpolylinegr.h"
#include "model/bitmapgr.h"
#include "model/meshgr.h"
#include "model/polylinegr.h"
#include "model/solidgr.h"
#include "model/surfacegr.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// Adds one helper to the shared fixture, whose app_, drawing_, Paper() and Model() the tests below
// pass on to CreateGraphic.
class CreateSurfaceTest : public CreateTest {
protected:
    // Wraps the corners in a facet polyline and hands that to the surface. The facet is a local
    // that dies on return, so the surface has to take over what it needs during AddPolylineFacet.
    static void AddTriangle(CSurface& surface, const std::vector<CVertex>& corners) {
        CPolyLine3D facet(CBrushedPropertyGr(), 1);
        for (const CVertex& v : corners)
            facet.AddVertex(CVertex3D(v));
        surface.AddPolylineFacet(facet);
    }
};

// Takes one CSurface through two full rounds. CreateGraphic gives away the graphic built so far
// and the object starts another, so indexes and counts must begin again at 0.
TEST_F(CreateSurfaceTest, SurfaceIsAddedAndTheNextStartsEmpty) {
    CBrushedPropertyGr pen;
    CHMatrix shift;
    shift.Translate(CHVertex(0, 0, 2));
    // The matrix has to be in the pen before the surface is constructed from it; the check on
    // matrix element (3, 2) below depends on that order.
    pen.SetMatrix(shift);
    CSurface surface(pen);
    AddTriangle(surface, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
    // Deliberately of length 2: the z of 1.0 read back below can then only come from scaling the
    // normal to unit length.
    CHVertex up(0, 0, 2);
    // AddNormal answers the index of the new normal, so the first one is 0.
    EXPECT_EQ(surface.AddNormal(up.GetHandle()), 0);
    GraphicStruct* first = surface.CreateGraphic(app_, Paper(), drawing_);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(GraphicRecParent(first), Paper());
    EXPECT_EQ(GraphicRecKind(first), GRAPHIC_KIND_SURFACE);
    // Row 3 holds the translation, so column 2 is the shift of 2 along z. The polyline in
    // PolylineBuiltByItsOwnObject differs: there the shift ends up in the vertices.
    EXPECT_EQ(MatrixGetElement(GraphicGetMatrix(first), 3, 2), 2.0); // always its own matrix
    EXPECT_EQ(GraphicGetSolid(first), 0);
    EXPECT_EQ(VertexGetZ(SurfaceNormalAt(first, 0)), 1.0); // healed to a unit normal
    EXPECT_TRUE(GraphicGetDirty(first));

    // The object builds a new surface: numbering starts again for vertices and normals.
    GraphicStruct* next = surface.GetGraphic().GetGraphic();
    // The object already holds a different graphic here, while the first one stays with Paper().
    EXPECT_NE(next, first);
    EXPECT_EQ(GraphicVertexCount(next), 0);
    AddTriangle(surface, {{0, 0, 0}, {2, 0, 0}, {0, 2, 0}});
    // The index would be 1 if the numbering ran on from the first surface.
    EXPECT_EQ(surface.AddNormal(up.GetHandle()), 0);
    EXPECT_EQ(SurfaceNormalCount(next), 1);
    EXPECT_EQ(GraphicVertexCount(next), 3);
    // The graphic added is the very one that was being built, not a copy, so a pointer fetched
    // beforehand stays usable as the result.
    EXPECT_EQ(surface.CreateGraphic(app_, Paper(), drawing_), next);
    // Both rounds left their surface in paper space: first and next.
    EXPECT_EQ(GraphicCount(Paper(), 0, GRAPHIC_CHILD_ALL), 2);

    // A surface that cannot be added is none: null, and nothing is left over.
    EXPECT_EQ(surface.CreateGraphic(app_, nullptr, drawing_), nullptr);
}

// Same hand-over as for the surface: the graphic filled through GetGraphic is the one that
// CreateGraphic adds and returns.
TEST_F(CreateSurfaceTest, MeshAnswersTheMeshAdded) {
    // The braces matter: with round ones the line would declare a function that returns a C3DMesh,
    // and no object would exist.
    C3DMesh mesh{CBrushedPropertyGr()};
    // Fetched before CreateGraphic, because the same call afterwards answers the replacement, as
    // the last check shows.
    GraphicStruct* built = mesh.GetGraphic().GetGraphic();
    GraphicRecSetMeshSize(built, 2, 2);
    for (int i = 0; i < 4; ++i) {
        // Integer division gives the vertices row by row: i = 0 to 3 makes (0,0), (1,0), (0,1),
        // (1,1), the four that a 2 by 2 mesh needs.
        CHVertex v(i % 2, i / 2, 0);
        GraphicVertexAdd(built, v.GetHandle());
    }
    GraphicStruct* added = mesh.CreateGraphic(app_, Model(), drawing_);
    EXPECT_EQ(added, built);
    EXPECT_EQ(GraphicRecParent(added), Model());
    // The replacement is again a mesh, so the object can be filled a second time.
    EXPECT_EQ(GraphicRecKind(mesh.GetGraphic().GetGraphic()), GRAPHIC_KIND_MESH);
    EXPECT_NE(mesh.GetGraphic().GetGraphic(), built);
}

// A cone becomes a spin graphic: two vertices give the axis, and a child graphic gives the profile
// that runs from the base rim to the top rim.
TEST_F(CreateSurfaceTest, Cones) {
    // Each rim is its centre plus the radius times the cross product of axis and reference. In
    // "along x" the top is (4,0,0) + 3 * (0,-1,0) = (4,-3,0); in "cylinder" the base is (1,1,1) +
    // 0.5 * (-1,0,0) = (0.5,1,1).
    const struct {
        const char* name;
        CVertex base, top;
        double baseRadius, topRadius;
        CVertex baseRim, topRim;
    } rows[] = {
        // Along z the reference is (0, 1, 0): the rims lie towards -x.
        {"along z", {0, 0, 0}, {0, 0, 5}, 2, 1, {-2, 0, 0}, {-1, 0, 5}},
        // Along x the reference is (0, 0, 1): x cross z is -y.
        {"along x", {0, 0, 0}, {4, 0, 0}, 1, 3, {0, -1, 0}, {4, -3, 0}},
        // A point at the base: the profile starts on the axis, and no coordinate is lost.
        {"pointed", {0, 0, 0}, {0, 0, 5}, 0, 1, {0, 0, 0}, {-1, 0, 5}},
        {"cylinder", {1, 1, 1}, {1, 1, 2}, 0.5, 0.5, {0.5, 1, 1}, {0.5, 1, 2}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        CCone3D cone{CBrushedPropertyGr()};
        cone.SetGeometry(row.base, row.baseRadius, row.top, row.topRadius);
        GraphicStruct* spin = cone.CreateGraphic(app_, Model(), drawing_);
        ASSERT_NE(spin, nullptr);
        EXPECT_EQ(GraphicRecRegenID(spin), RegenMethodFromName(app_, "KVW40SPIN"));
        EXPECT_FALSE(GraphicRecFlags(spin) & GRAPHIC_FLAG_FLAT);
        // Asserted rather than expected, since vertex 1 is read on the next line.
        ASSERT_EQ(GraphicVertexCount(spin), 2);
        EXPECT_TRUE(CVertex(GraphicVertexAt(spin, 1)).IsSamePoint(row.top));
        HostPosition position = 0;
        // The profile is the first child of the spin; position only serves the host's walk through
        // the children.
        GraphicStruct* profile = GraphicFirst(spin, &position, 0, GRAPHIC_CHILD_ALL);
        ASSERT_NE(profile, nullptr);
        // The order counts: profile vertex 0 lies on the base rim and vertex 1 on the top rim.
        for (int i = 0; i < 2; ++i) {
            const CVertex rim(GraphicVertexAt(profile, i));
            const CVertex& expected = i == 0 ? row.baseRim : row.topRim;
            // The rims come out of floating-point vector arithmetic, so they are compared within a
            // tolerance.
            EXPECT_NEAR(rim.GetX(), expected.GetX(), 1e-12) << i;
            EXPECT_NEAR(rim.GetY(), expected.GetY(), 1e-12) << i;
            EXPECT_NEAR(rim.GetZ(), expected.GetZ(), 1e-12) << i;
        }
    }
    // An axis of no length makes no cone.
    CCone3D flat{CBrushedPropertyGr()};
    // Both radii are valid here; only the coinciding centres, which leave no axis direction, make
    // the cone impossible.
    flat.SetGeometry(CVertex(1, 1, 1), 2, CVertex(1, 1, 1), 1);
    // The cones of the loop are already in model space, so the count is compared with its earlier
    // value and not with a fixed number.
    const LONG before = GraphicCount(Model(), 0, GRAPHIC_CHILD_ALL);
    EXPECT_EQ(flat.CreateGraphic(app_, Model(), drawing_), nullptr);
    EXPECT_EQ(GraphicCount(Model(), 0, GRAPHIC_CHILD_ALL), before);
}

// Solid and angle settings are read back through the regen method's properties, which shows that
// they reached the host graphic and did not just stay in the C++ object.
TEST_F(CreateSurfaceTest, LoftsAndSpins) {
    CLoft3D loft{CBrushedPropertyGr()};
    loft.SetSolid(1);
    // Gives the loft a child before it is created; the count of 1 further down shows that the
    // child goes along with the graphic.
    GraphicAdd(loft.GetGraphic().GetGraphic(), GraphicNewEx(nullptr, -1, GRAPHIC_KIND_PLAIN, 0, 1));
    GraphicStruct* l = loft.CreateGraphic(app_, Model(), drawing_);
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(GraphicRecRegenID(l), RegenMethodFromName(app_, "KVW40LOFT"));
    // Property ids are offsets from the method's base id, and they differ by method: solid is base
    // + 3 for the loft but base + 5 for the spin, where base + 3 is the angle.
    const LONG loftBase = RegenMethodGetBaseID(app_, GraphicRecRegenID(l), 0);
    // Starts at 0, so the 1 expected below has to come from the property read.
    int solid = 0;
    RegenMethodGetPropertyEx(app_, GraphicRecRegenID(l), l, loftBase + 3, 0, VT_BOOL, &solid, 0, 0);
    EXPECT_EQ(solid, 1);
    EXPECT_EQ(GraphicCount(l, 0, GRAPHIC_CHILD_ALL), 1);

    CSpin3D spin{CBrushedPropertyGr()};
    spin.SetAxisStart(CVertex(0, 0, 0));
    spin.SetAxisEnd(CVertex(0, 0, 1));
    // The angle is stored as given: 270 goes in and 270 comes back, with no change of unit.
    spin.SetAngle(270);
    spin.SetSolid(1);
    GraphicStruct* s = spin.CreateGraphic(app_, Model(), drawing_);
    ASSERT_NE(s, nullptr);
    // The two vertices are the start and end of the axis.
    EXPECT_EQ(GraphicVertexCount(s), 2);
    EXPECT_EQ(GraphicGetSolid(s), 1);
    const LONG spinBase = RegenMethodGetBaseID(app_, GraphicRecRegenID(s), 0);
    double angle = 0;
    RegenMethodGetPropertyEx(app_, GraphicRecRegenID(s), s, spinBase + 3, 0, VT_R8, &angle, 0, 0);
    EXPECT_EQ(angle, 270);
    RegenMethodGetPropertyEx(app_, GraphicRecRegenID(s), s, spinBase + 5, 0, VT_BOOL, &solid, 0, 0);
    EXPECT_EQ(solid, 1);
}

// Here the graphic comes from a separate builder object. The polyline adds the pen's colour, brush
// and matrix to it when it is created.
TEST_F(CreateSurfaceTest, PolylineBuiltByItsOwnObject) {
    // Shared ownership, because the polyline, its clone and this test all refer to the same
    // builder.
    auto builder = std::make_shared<CHeldPolylineGraphic>();
    CHVertex a(0, 0, 0), b(1, 0, 0);
    GraphicVertexAdd(builder->GetGraphic(), a.GetHandle());
    GraphicVertexAdd(builder->GetGraphic(), b.GetHandle());
    CBrushedPropertyGr pen(CPropertyGr(0x0000FF, "", 0.0, "0"), "Solid Fill");
    CHMatrix shift;
    shift.Translate(CHVertex(3, 0, 0));
    pen.SetMatrix(shift);
    CAcadPolyline polyline(pen, builder);
    // Cloned before the graphic is created. The copy points at the same builder, as checked below,
    // so cloning does not duplicate the vertices.
    std::unique_ptr<CCommonGr> copy(polyline.Clone());
    GraphicStruct* g = polyline.CreateGraphic(app_, Paper(), drawing_);
    ASSERT_EQ(g, builder->GetGraphic());
    EXPECT_EQ(GraphicRecParent(g), Paper());
    EXPECT_EQ(GraphicGetPenColor(g), 0x0000FF);
    // The brush name "Solid Fill" arrives as brush style 1.
    EXPECT_EQ(GraphicGetBrushStyle(g), 1);
    // Vertex 1 was added at x = 1 and the pen shifts by 3: 1 + 3 = 4.
    EXPECT_EQ(VertexGetX(GraphicVertexAt(g, 1)), 4); // moved in paper space
    EXPECT_EQ(static_cast<CAcadPolyline&>(*copy).GetGraphicBuilder(), builder.get());
    // A missing builder is accepted by the constructor and shows up only as a null result of
    // CreateGraphic.
    CAcadPolyline none(pen, nullptr);
    EXPECT_EQ(none.CreateGraphic(app_, Paper(), drawing_), nullptr);
}

// A suite name of its own for the image tests; the fixture is unchanged.
class BitmapTest : public CreateSurfaceTest {};

TEST_F(BitmapTest, PaletteEntriesAndRowsAreChecked) {
    CBitmap3D image;
    // 8 bits a pixel bring a palette of 256 entries, so 0 and 255 are the outermost valid indexes
    // and 256 and -1 must be refused.
    image.CreateDib(3, 2, 8);
    EXPECT_TRUE(image.SetPaletteEntry(0, RGB(0x10, 0x20, 0x30)));
    EXPECT_TRUE(image.SetPaletteEntry(255, RGB(1, 2, 3)));
    EXPECT_FALSE(image.SetPaletteEntry(256, 0));
    EXPECT_FALSE(image.SetPaletteEntry(-1, 0));
    // The palette follows directly after the 40-byte bitmap info header.
    const BYTE* entry = reinterpret_cast<const BYTE*>(image.GetBitmapInfo()) + 40;
    EXPECT_EQ(entry[0], 0x30); // blue, green, red, 0
    EXPECT_EQ(entry[1], 0x20);
    EXPECT_EQ(entry[2], 0x10);
    EXPECT_EQ(entry[3], 0);
    // The pixels start behind the palette: 256 entries of 4 bytes are 1024 bytes.
    EXPECT_EQ(image.GetRowPointer(0), reinterpret_cast<const BYTE*>(image.GetBitmapInfo()) + 40 + 1024);
    EXPECT_EQ(image.GetRowPointer(1) - image.GetRowPointer(0), 4); // 3 bytes padded to 4
    EXPECT_EQ(image.GetRowPointer(2), nullptr);
    EXPECT_EQ(image.GetRowPointer(-1), nullptr);
    const BYTE row[] = {0, 255, 0, 9};
    // With a height of 2 the valid rows are 0 and 1, so row 2 is refused although the data itself
    // would fit.
    EXPECT_FALSE(image.SetRow(2, row, 4));
    BYTE rgb[9];
    EXPECT_FALSE(image.GetRowRgb(5, rgb));
    // Without CreateDib there is no image: the setter answers false and the row pointer is null.
    CBitmap3D empty;
    EXPECT_FALSE(empty.SetPaletteEntry(0, 0));
    EXPECT_EQ(empty.GetRowPointer(0), nullptr);
}

// SetRow works out the source row's length from width, bits and alignment, copies as many bytes as
// both rows hold, and sets the rest of the image's row to zero.
TEST_F(BitmapTest, RowsCopyWhatBothHold) {
    const struct {
        const char* name;
        int width, bits, alignment;
        std::vector<BYTE> source;
        std::vector<BYTE> row; // the image's row afterwards
    } rows[] = {
        {"24 bits of width 3: 9 bytes padded to 12",
         3,
         24,
         4,
         std::vector<BYTE>(12, 7),
         {7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7}},
        {"rows packed to 1 byte", 3, 24, 1, std::vector<BYTE>(9, 5), {5, 5, 5, 5, 5, 5, 5, 5, 5, 0, 0, 0}},
        {"source padded to 8: only 12 fit",
         3,
         24,
         8,
         std::vector<BYTE>(16, 9),
         {9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9}},
        {"1 bit, width 9, packed to 2", 9, 1, 2, {0xFF, 0x80}, {0xFF, 0x80, 0, 0}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        CBitmap3D image;
        image.CreateDib(row.width, 1, row.bits);
        // Filled with a value that no case expects, so the zeros in the padding must have been
        // written by SetRow and cannot be left from CreateDib.
        std::memset(image.GetRowPointer(0), 0xEE, row.row.size());
        ASSERT_TRUE(image.SetRow(0, row.source.data(), row.alignment));
        const BYTE* p = image.GetRowPointer(0);
        EXPECT_EQ(std::vector<BYTE>(p, p + row.row.size()), row.row);
    }
}

TEST_F(BitmapTest, RowsAsRgb) {
    // 24 bits: blue-green-red turned into red-green-blue.
    CBitmap3D rgb24;
    rgb24.CreateDib(2, 1, 24);
    // Two pixels take 6 bytes, and the row is padded to 8.
    const BYTE bgr[] = {1, 2, 3, 4, 5, 6, 0, 0};
    rgb24.SetRow(0, bgr, 4);
    BYTE out[6];
    ASSERT_TRUE(rgb24.GetRowRgb(0, out));
    EXPECT_EQ(std::vector<BYTE>(out, out + 6), (std::vector<BYTE>{3, 2, 1, 6, 5, 4}));

    // Palette images through their palette: 1, 4 and 8 bits.
    const struct {
        // The first pixel sits in the high bits: 0x40 is 01 000000 in binary and gives indexes 0
        // and 1, and 0x1F splits into the nibbles 1 and 15.
        int bits;
        BYTE packed;
        BYTE indexes[2];
    } rows[] = {{1, 0x40, {0, 1}}, {4, 0x1F, {1, 15}}, {8, 200, {200, 0}}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.bits);
        CBitmap3D image;
        image.CreateDib(2, 1, row.bits);
        // Red equals the index and green its complement, so the colour tells which entry was used:
        // index 200 reads as (200, 55, 7).
        for (int i = 0; i < image.GetPaletteSize(); ++i)
            image.SetPaletteEntry(i, RGB(i, 255 - i, 7));
        BYTE packed[4] = {row.packed, 0, 0, 0};
        // At 8 bits the second pixel has a byte of its own; at 1 and 4 bits both pixels share the
        // first one.
        if (row.bits == 8) packed[1] = row.indexes[1];
        image.SetRow(0, packed, 4);
        BYTE pixels[6];
        ASSERT_TRUE(image.GetRowRgb(0, pixels));
        for (int x = 0; x < 2; ++x) {
            EXPECT_EQ(pixels[x * 3], row.indexes[x]) << x;
            EXPECT_EQ(pixels[x * 3 + 1], 255 - row.indexes[x]) << x;
            EXPECT_EQ(pixels[x * 3 + 2], 7) << x;
        }
    }

    // 16 and 32 bits read 2 and 4 bytes a pixel.
    CBitmap3D high;
    high.CreateDib(2, 1, 16);
    // Low byte first: 0x7C00 has the five red bits set and 0x001F the five blue ones. The full
    // value 31 is widened to 255.
    const BYTE words[] = {0x00, 0x7C, 0x1F, 0x00}; // red, blue (5-5-5)
    high.SetRow(0, words, 4);
    ASSERT_TRUE(high.GetRowRgb(0, out));
    EXPECT_EQ(std::vector<BYTE>(out, out + 6), (std::vector<BYTE>{255, 0, 0, 0, 0, 255}));
    CBitmap3D full;
    full.CreateDib(1, 1, 32);
    // Blue, green, red and a fourth byte that does not appear in the result.
    const BYTE quad[] = {10, 20, 30, 40};
    full.SetRow(0, quad, 4);
    ASSERT_TRUE(full.GetRowRgb(0, out));
    EXPECT_EQ(std::vector<BYTE>(out, out + 3), (std::vector<BYTE>{30, 20, 10}));
}

TEST_F(BitmapTest, RenderAndPreview) {
    CPolyLine3D line(CBrushedPropertyGr(), 0);
    line.AddVertex(CVertex3D(0, 0, 0));
    line.AddVertex(CVertex3D(10, 5, 0));
    GraphicStruct* source = line.CreateGraphic(app_, Paper(), drawing_);

    // A placement 10 wide and 5 high previews as 400 x 200 (the host's picture is one pixel more).
    CBitmap3D preview(CVertex(0, 0, 0), CVertex(10, 5, 0), source);
    // The longer side becomes 400 and the other follows in proportion: 10 by 5 is scaled by 40 to
    // 400 by 200.
    ASSERT_EQ(preview.RenderPreview(), 1);
    EXPECT_EQ(preview.GetPixelWidth(), 401);
    EXPECT_EQ(preview.GetPixelHeight(), 201);
    EXPECT_EQ(preview.GetBitCount(), 24);
    // The taller side gets the 400 just as well. At 1000 by 1 the height would be 0.4 of a pixel,
    // and the extra pixel is all that remains of it.
    const struct {
        CVertex corner;
        int width, height;
    } shapes[] = {
        {{5, 10, 0}, 201, 401}, {{1000, 1, 0}, 401, 1}, {{1, 1000, 0}, 1, 401}, {{4, 4, 0}, 401, 401}};
    for (const auto& shape : shapes) {
        CBitmap3D p(CVertex(0, 0, 0), shape.corner, source);
        ASSERT_EQ(p.RenderPreview(), 1);
        EXPECT_EQ(p.GetPixelWidth(), shape.width);
        EXPECT_EQ(p.GetPixelHeight(), shape.height);
    }
    CBitmap3D point(CVertex(1, 1, 0), CVertex(1, 1, 0), source);
    // Coinciding corners have no proportion to scale from, so there is no preview, while Render
    // with an explicit size still works.
    EXPECT_EQ(point.RenderPreview(), 0);
    EXPECT_EQ(point.Render(0, 0), 1); // coinciding corners: the size as asked, at least 1
    // The least size of 1 plus the host's extra pixel.
    EXPECT_EQ(point.GetPixelWidth(), 2);

    // No source, no picture; a copy renders its own.
    CBitmap3D orphan(CVertex(0, 0, 0), CVertex(2, 1, 0), nullptr);
    EXPECT_EQ(orphan.Render(40, 20), 0);
    std::unique_ptr<CCommonGr> copy(preview.Clone());
    auto& rendered = static_cast<CBitmap3D&>(*copy);
    // The clone has a DIB of its own and does not share the one of the original.
    EXPECT_NE(rendered.GetDib(), preview.GetDib());
    EXPECT_EQ(rendered.GetPixelWidth(), 402); // rendered again at the source's size, one pixel more
    // An image read from a file (no source) is copied byte for byte.
    CBitmap3D read(CVertex(0, 0, 0), CVertex(2, 1, 0), nullptr);
    read.CreateDib(2, 1, 24);
    // Marks one byte directly in the image, past SetRow, to recognise it in the copy.
    read.GetRowPointer(0)[0] = 77;
    std::unique_ptr<CCommonGr> twin(read.Clone());
    EXPECT_EQ(static_cast<CBitmap3D&>(*twin).GetRowPointer(0)[0], 77);
}

TEST_F(BitmapTest, ImageGraphics) {
    CBitmap3D image(CVertex(1, 2, 0), CVertex(5, 4, 0), nullptr);
    image.CreateDib(2, 2, 24);
    GraphicStruct* g = image.CreateGraphic(app_, Paper(), drawing_);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(GraphicRecKind(g), GRAPHIC_KIND_IMAGE);
    VertexStruct *a = nullptr, *b = nullptr;
    // The host answers the two placement corners, a being the first given to the constructor and b
    // the second.
    ASSERT_TRUE(OleGraphicGetVertices(g, &a, &b));
    EXPECT_EQ(VertexGetX(a), 1);
    EXPECT_EQ(VertexGetY(b), 4);
    DWORD size = 0;
    EXPECT_NE(OleGraphicGetBitmap(g, &size), nullptr);
    // Without an image the host refuses: no graphic is left behind.
    CBitmap3D blank(CVertex(0, 0, 0), CVertex(1, 1, 0), nullptr);
    // The corners are valid; what is missing is the CreateDib call.
    EXPECT_EQ(blank.CreateGraphic(app_, Paper(), drawing_), nullptr);
    // The one graphic left is the image created first.
    EXPECT_EQ(GraphicCount(Paper(), 0, GRAPHIC_CHILD_ALL), 1);
}

} // namespace
