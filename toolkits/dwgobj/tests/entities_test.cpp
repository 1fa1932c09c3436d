// Entities in memory: colours, the common properties and their copy, what each kind draws through the
// recording draw (with the model transforms and traits), what it explodes into, how it moves, and
// its extents.
#include "dwgobj_fixture.h"

#include <cmath>
#include <functional>
#include <numbers>

namespace {

// Uses a new recording draw for each call, so no traits, transforms or primitives are left over
// from an earlier entity. The result has one text per primitive in drawing order; withTraits adds
// the colour and layer in brackets.
std::vector<std::string> Drawn(const OdDbEntity* entity, bool withTraits = false) {
    OdGiRecordingDraw draw;
    draw.draw(entity);
    return draw.describeAll(withTraits);
}

// Runs each setter on a newly constructed colour and checks the method, the index and the three
// channels together, since one setter can change all of them.
TEST_F(DwgObj, ColoursGoByLayerByBlockByIndexOrByTheirOwnValues) {
    struct Case {
        const char* name;
        std::function<void(OdCmColor&)> set;
        OdCmEntityColor::ColorMethod method;
        // Expected from colorIndex() whatever the method: 256 for by layer, 0 for by block, and
        // the nearest palette index for a colour with its own value.
        OdUInt16 index;
        OdUInt8 rgb[3];
    };
    // The setters that change one channel start from the channels the colour already shows. Index
    // 5 is (0,0,255), so setting red to 255 gives (255,0,255), whose nearest index is 6, and the
    // method turns to by colour. A by-layer colour shows (0,0,0), so setting its blue gives
    // (0,0,255) and index 5. An index beyond 256, such as 300, falls back to by layer.
    const Case cases[] = {
        {"new", [](OdCmColor&) {}, OdCmEntityColor::kByLayer, 256, {0, 0, 0}},
        {"index 0", [](OdCmColor& c) { c.setColorIndex(0); }, OdCmEntityColor::kByBlock, 0, {0, 0, 0}},
        {"index 256", [](OdCmColor& c) { c.setColorIndex(256); }, OdCmEntityColor::kByLayer, 256, {0, 0, 0}},
        {"index 1", [](OdCmColor& c) { c.setColorIndex(1); }, OdCmEntityColor::kByACI, 1, {255, 0, 0}},
        {"index 300", [](OdCmColor& c) { c.setColorIndex(300); }, OdCmEntityColor::kByLayer, 256, {0, 0, 0}},
        {"rgb: the nearest index", [](OdCmColor& c) { c.setRGB(10, 20, 30); }, OdCmEntityColor::kByColor, 168, {10, 20, 30}},
        {"red of blue", [](OdCmColor& c) { c.setColorIndex(5), c.setRed(255); }, OdCmEntityColor::kByColor, 6, {255, 0, 255}},
        {"blue of layer", [](OdCmColor& c) { c.setBlue(255); }, OdCmEntityColor::kByColor, 5, {0, 0, 255}},
        {"method by colour: black", [](OdCmColor& c) { c.setColorMethod(OdCmEntityColor::kByColor); }, OdCmEntityColor::kByColor, 18, {0, 0, 0}},
        {"raw index", [](OdCmColor& c) { c.setColor(0xC3000003); }, OdCmEntityColor::kByACI, 3, {0, 255, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OdCmColor color;
        c.set(color);
        EXPECT_EQ(color.colorMethod(), c.method);
        // Comparing all four predicates with the one expected method also proves that exactly one
        // of them is true for a row.
        EXPECT_EQ(color.isByLayer(), c.method == OdCmEntityColor::kByLayer);
        EXPECT_EQ(color.isByBlock(), c.method == OdCmEntityColor::kByBlock);
        EXPECT_EQ(color.isByColor(), c.method == OdCmEntityColor::kByColor);
        EXPECT_EQ(color.isByACI(), c.method == OdCmEntityColor::kByACI);
        EXPECT_EQ(color.colorIndex(), c.index);
        // Widened to int so that a mismatch prints as numbers, with the three channels side by
        // side.
        EXPECT_EQ((std::vector<int>{color.red(), color.green(), color.blue()}),
                  (std::vector<int>{c.rgb[0], c.rgb[1], c.rgb[2]}));
    }
}

// Copies the common properties from a line to a solid, draws the solid with its traits, then sends
// it through DXF and back to see that its colour survives.
TEST_F(DwgObj, PropertiesCopyFromEntityToEntityAndTravelWithWhatTheyDraw) {
    OdDbLinePtr from = OdDbLine::createObject();
    OdCmColor orange;
    orange.setRGB(255, 128, 0);
    from->setColor(orange);
    from->setLayer(OdString(u"Walls"));
    from->setLinetype(OdString(u"Dashed"));
    from->setLinetypeScale(2.5);
    from->setLineWeight(OdDb::kLnWt050);
    from->setVisibility(OdDb::kInvisible);
    // A different class from the source on purpose: what arrives can only be what all entities
    // share, not the line's geometry.
    OdDbSolidPtr to = OdDbSolid::createObject();
    to->setPropertiesFrom(from.get());
    EXPECT_EQ(to->color(), orange);
    EXPECT_EQ(to->layer(), OdString(u"Walls"));
    EXPECT_EQ(to->linetype(), OdString(u"Dashed"));
    EXPECT_EQ(to->linetypeScale(), 2.5);
    EXPECT_EQ(to->lineWeight(), OdDb::kLnWt050);
    EXPECT_EQ(to->visibility(), OdDb::kInvisible);
    // The solid's corners were never set, so all four lie at the origin. It is recorded although
    // it is invisible: visibility is a property for the receiver and does not stop the drawing.
    EXPECT_EQ(Drawn(to.get(), true),
              (std::vector<std::string>{"polygon (0,0,0) (0,0,0) (0,0,0) (0,0,0) [rgb 255,128,0, Walls]"}));

    // A colour of its own goes out as 420 beside the nearest index, and comes back.
    OdDxfTagFiler dxf;
    to->dxfOutFields(&dxf);
    const std::vector<std::string> groups = GroupsOf(dxf);
    // Group 420 packs the channels as red * 65536 + green * 256 + blue: 255 * 65536 + 128 * 256 +
    // 0 = 16744448.
    EXPECT_NE(std::find(groups.begin(), groups.end(), "420 16744448"), groups.end());
    EXPECT_NE(std::find(groups.begin(), groups.end(), "62 30"), groups.end());
    // The same filer is used for both directions; this turns it from writing to reading, starting
    // at the first group.
    dxf.startReading();
    OdDbSolidPtr back = OdDbSolid::createObject();
    ASSERT_EQ(back->dxfInFields(&dxf), eOk);
    EXPECT_EQ(back->color(), orange);
    // By index drops the colour of its own.
    back->setColorIndex(3);
    // If the old value survived setColorIndex, the colour would still answer as by colour here.
    EXPECT_TRUE(back->color().isByACI());
    EXPECT_EQ(back->colorIndex(), 3);
}

// Each kind's drawing, as the recording draw gets it.
TEST_F(DwgObj, EachKindDrawsItsPrimitives) {
    struct Case {
        const char* name;
        std::function<OdDbEntityPtr()> make;
        // Expected texts. An empty list stands either for a drawing with nothing in it or for one
        // whose points are checked by geometry in the loop below.
        std::vector<std::string> drawn;
    };
    const Case cases[] = {
        {"a line", [] {
             OdDbLinePtr l = OdDbLine::createObject();
             l->setStartPoint(OdGePoint3d(1, 2, 3));
             l->setEndPoint(OdGePoint3d(4, 5, 6));
             return OdDbEntityPtr(l);
         },
         {"polyline (1,2,3) (4,5,6)"}},
        {"a point: a dot", [] {
             OdDbPointPtr p = OdDbPoint::createObject();
             p->setPosition(OdGePoint3d(1, 1, 0));
             return OdDbEntityPtr(p);
         },
         {"polyline (1,1,0) (1,1,0)"}},
        {"a solid, corners 0, 1, 3, 2", [] {
             OdDbSolidPtr s = OdDbSolid::createObject();
             // Corners 2 and 3 lie above 0 and 1, so the outline has to run 0, 1, 3, 2. Drawn in
             // index order it would cross itself like a bow tie.
             const OdGePoint3d corners[4] = {{0, 0, 0}, {2, 0, 0}, {0, 1, 0}, {2, 1, 0}};
             for (OdUInt16 i = 0; i < 4; ++i) s->setPointAt(i, corners[i]);
             return OdDbEntityPtr(s);
         },
         {"polygon (0,0,0) (2,0,0) (2,1,0) (0,1,0)"}},
        {"a solid in a tilted plane keeps its world corners", [] {
             OdDbSolidPtr s = OdDbSolid::createObject();
             // The plane is x = 5 with its normal along x. The corners are given in world
             // coordinates and must come out unchanged, not turned into the plane's own axes.
             s->setNormal(OdGeVector3d(1, 0, 0));
             const OdGePoint3d corners[4] = {{5, 0, 0}, {5, 1, 0}, {5, 0, 1}, {5, 1, 1}};
             for (OdUInt16 i = 0; i < 4; ++i) s->setPointAt(i, corners[i]);
             return OdDbEntityPtr(s);
         },
         {"polygon (5,0,0) (5,1,0) (5,1,1) (5,0,1)"}},
        {"a closed 3D polyline", [] {
             OdDb3dPolylinePtr p = OdDb3dPolyline::createObject();
             for (const OdGePoint3d& at : {OdGePoint3d(0, 0, 0), OdGePoint3d(1, 0, 1), OdGePoint3d(1, 1, 2)}) {
                 OdDb3dPolylineVertexPtr v = OdDb3dPolylineVertex::createObject();
                 v->setPosition(at);
                 // The local smart pointer is gone after each round, so the polyline itself must
                 // keep hold of what it needs from the vertex.
                 p->appendVertex(v.get());
             }
             // Closing adds no vertex; the drawing repeats the first point at the end, so three
             // vertices give four points.
             p->makeClosed();
             return OdDbEntityPtr(p);
         },
         {"polyline (0,0,0) (1,0,1) (1,1,2) (0,0,0)"}},
        {"a polyline with a half circle", [] {
             OdDbPolylinePtr p = OdDbPolyline::createObject();
             // A bulge is the tangent of a quarter of the arc's angle: for a half turn, tan(180 /
             // 4 degrees) = tan(45 degrees) = 1. A positive bulge runs counter-clockwise.
             p->addVertexAt(0, OdGePoint2d(0, 0), 1.0);  // a half turn counter-clockwise to the next
             p->addVertexAt(1, OdGePoint2d(2, 0));
             p->setElevation(3);
             return OdDbEntityPtr(p);
         },
         {}},
        {"a solid hatch of a square and a circle", [] {
             OdDbHatchPtr h = OdDbHatch::createObject();
             h->setPattern(OdDbHatch::kPreDefined, OdString(u"SOLID"));
             // The empty array of bulges makes all sides of the square straight.
             h->appendLoop(OdDbHatch::kExternal, {{0, 0}, {4, 0}, {4, 4}, {0, 4}}, OdGeDoubleArray());
             OdDbHatch::EdgeArray edges;
             edges.append(new OdGeCircArc2d(OdGePoint2d(2, 2), 1));
             h->appendLoop(OdDbHatch::kDefault, edges);
             h->setElevation(1);
             return OdDbEntityPtr(h);
         },
         {}},
        {"a 3D solid's box", [] {
             OdDb3dSolidPtr s = OdDb3dSolid::createObject();
             // The box is centred on the origin, so sizes 2, 4, 6 give corners at ±1, ±2, ±3. The
             // twelve edges are expected corner by corner, with x running fastest, then y, then z,
             // and from each corner just the edges that lead in a positive direction. That way no
             // edge appears twice.
             s->createBox(2, 4, 6);
             return OdDbEntityPtr(s);
         },
         {"polyline (-1,-2,-3) (1,-2,-3)", "polyline (-1,-2,-3) (-1,2,-3)", "polyline (-1,-2,-3) (-1,-2,3)",
          "polyline (1,-2,-3) (1,2,-3)", "polyline (1,-2,-3) (1,-2,3)", "polyline (-1,2,-3) (1,2,-3)",
          "polyline (-1,2,-3) (-1,2,3)", "polyline (1,2,-3) (1,2,3)", "polyline (-1,-2,3) (1,-2,3)",
          "polyline (-1,-2,3) (-1,2,3)", "polyline (1,-2,3) (1,2,3)", "polyline (-1,2,3) (1,2,3)"}},
        {"a region without a box draws nothing", [] { return OdDbEntityPtr(OdDbRegion::createObject()); }, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OdDbEntityPtr e = c.make();
        OdGiRecordingDraw draw;
        draw.draw(e.get());
        // Rows with texts, and drawings that recorded nothing, are compared as text. The rest have
        // curves whose chord points carry rounding, so they go on to the checks with tolerances.
        if (!c.drawn.empty() || draw.size() == 0) {
            EXPECT_EQ(draw.describeAll(), c.drawn);
            continue;
        }
        ASSERT_EQ(draw.size(), 1u);
        const OdGiRecordingDraw::Primitive& p = draw.at(0);
        const OdGePoint3d* points = draw.pointsOf(p);
        if (p.kind == OdGiBaseDraw::kPolyline) {
            // The half circle: chords from (0,0) to (2,0) through (1,-1) (counter-clockwise above
            // the chord's right), at the elevation.
            EXPECT_EQ(p.pointCount, OdGiBaseDraw::kCircleChords / 2 + 1);
            // The start is the vertex itself and compares exactly; the end and the middle are
            // compared with a tolerance, as points computed along the arc.
            EXPECT_EQ(points[0], OdGePoint3d(0, 0, 3));
            EXPECT_TRUE(points[p.pointCount - 1].isEqualTo(OdGePoint3d(2, 0, 3), OdGeTol(1e-9)));
            // The arc is centred on (1,0) and runs counter-clockwise from 180 to 360 degrees, so
            // halfway it is at 270 degrees, which is (1,-1). The index hits the middle when the
            // chord count is a multiple of four: 4k chords to a circle give 2k + 1 points here,
            // and point k is the middle one.
            EXPECT_TRUE(points[p.pointCount / 2].isEqualTo(OdGePoint3d(1, -1, 3), OdGeTol(1e-9)));
        } else {
            // The square's four corners, then the circle's chords (the loop closes on itself).
            ASSERT_EQ(p.kind, OdGiBaseDraw::kFilledLoops);
            // Asserted, not just expected, because the lines below index into both loops.
            ASSERT_EQ(p.loopCount, 2u);
            EXPECT_EQ(draw.loopsOf(p)[0], 4);
            EXPECT_EQ(draw.loopsOf(p)[1], OdGiBaseDraw::kCircleChords);
            EXPECT_EQ(points[2], OdGePoint3d(4, 4, 1));
            // The points of the loops lie one after the other in a single array, so the circle
            // starts behind the square's four corners. The chord ends must lie on the circle of
            // radius 1 around (2,2), at the hatch's elevation 1.
            for (OdInt32 i = 0; i < draw.loopsOf(p)[1]; ++i)
                EXPECT_NEAR(points[4 + i].distanceTo(OdGePoint3d(2, 2, 1)), 1.0, 1e-12);
        }
    }
}

// Records four primitives under changing transforms and traits. The expected texts depend on the
// exact order of the pushes, pops and trait calls.
TEST_F(DwgObj, ModelTransformsMoveWhatIsDrawnAndTraitsGoWithEachPrimitive) {
    OdGiRecordingDraw draw;
    OdGeMatrix3d move;
    move.setToTranslation(OdGeVector3d(10, 0, 0));
    OdGeMatrix3d twice;
    twice.setToScaling(2);
    draw.pushModelTransform(move);
    draw.pushModelTransform(twice);  // after the move: scaled first
    // The centre (1,0,0) is doubled to (2,0,0) and then moved to (12,0,0); the radius becomes 2.
    // With the two transforms the other way round the centre would be (22,0,0).
    draw.circle(OdGePoint3d(1, 0, 0), 1, OdGeVector3d::kZAxis);
    draw.popModelTransform();
    OdCmColor red;
    red.setColorIndex(1);
    // Set after the circle, which must keep the default traits: they are stored with a primitive
    // when it is drawn.
    draw.setTrueColor(red);
    draw.setLayer(OdString(u"Red"));
    const OdGePoint3d line[2] = {{0, 0, 0}, {1, 1, 0}};
    draw.polyline(2, line);
    draw.popModelTransform();
    draw.popModelTransform();  // one too many: nothing
    // Colour and layer are separate: the polygon gets layer 0 but stays red, and popping the
    // transforms has not reset the colour either.
    draw.setLayer(OdString(u"0"));
    draw.polygon(2, line);
    // A squashing transform turns a circle into its chords.
    OdGeMatrix3d squash;
    squash.setCoordSystem(OdGePoint3d::kOrigin, OdGeVector3d(2, 0, 0), OdGeVector3d(0, 1, 0), OdGeVector3d::kZAxis);
    draw.pushModelTransform(squash);
    draw.circle(OdGePoint3d::kOrigin, 1, OdGeVector3d::kZAxis);
    const std::vector<std::string> described = draw.describeAll(true);
    // The first three primitives compare as text. The fourth is a polyline of many chord points
    // and is checked by its kind and its first point.
    EXPECT_EQ(std::vector<std::string>(described.begin(), described.begin() + 3),
              (std::vector<std::string>{"circle (12,0,0) 2 (0,0,1) [bylayer, 0]",
                                        "polyline (10,0,0) (11,1,0) [aci 1, Red]",
                                        "polygon (0,0,0) (1,1,0) [aci 1, 0]"}));
    ASSERT_EQ(draw.size(), 4u);
    EXPECT_EQ(draw.at(3).kind, OdGiBaseDraw::kPolyline);
    EXPECT_EQ(draw.pointsOf(draw.at(3))[0], OdGePoint3d(2, 0, 0));
    // The first circle spans x from 10 to 14 and y from -2 to 2; the stretched one spans x from -2
    // to 2 and y from -1 to 1. The extents are taken over everything recorded, after the
    // transforms.
    EXPECT_EQ(draw.extents(), OdGeExtents3d(OdGePoint3d(-2, -2, 0), OdGePoint3d(14, 2, 0)));
}

TEST_F(DwgObj, KindsExplodeIntoSimplerOnes) {
    // Makes a vertex for the 3D polyline row, which captures this lambda by reference; that works
    // because the rows are used up before the test returns.
    auto vertex = [](const OdGePoint3d& at) {
        OdDb3dPolylineVertexPtr v = OdDb3dPolylineVertex::createObject();
        v->setPosition(at);
        return v;
    };
    struct Case {
        const char* name;
        std::function<OdDbEntityPtr()> make;
        OdResult result;
        std::vector<std::string> parts;  // each part's drawing
    };
    const Case cases[] = {
        {"a line: none", [] { return OdDbEntityPtr(OdDbLine::createObject()); }, eOk, {}},
        {"a polyline: its segments", [] {
             OdDbPolylinePtr p = OdDbPolyline::createObject();
             p->addVertexAt(0, OdGePoint2d(0, 0));
             p->addVertexAt(1, OdGePoint2d(1, 0));
             p->addVertexAt(2, OdGePoint2d(1, 1));
             p->setClosed(true);
             // A layer other than the default shows that the parts take over the properties of the
             // entity they come from.
             p->setLayer(OdString(u"Edges"));
             return OdDbEntityPtr(p);
         },
         eOk,
         {"polyline (0,0,0) (1,0,0) [bylayer, Edges]", "polyline (1,0,0) (1,1,0) [bylayer, Edges]",
          "polyline (1,1,0) (0,0,0) [bylayer, Edges]"}},
        {"a polyline with an arc: the stand-in makes no arcs", [] {
             OdDbPolylinePtr p = OdDbPolyline::createObject();
             p->addVertexAt(0, OdGePoint2d(0, 0), 0.5);
             p->addVertexAt(1, OdGePoint2d(1, 0));
             return OdDbEntityPtr(p);
         },
         eNotApplicable, {}},
        {"a 3D polyline: its segments", [&] {
             // Left open, so three vertices give two segments; the closed polyline above gives
             // three.
             OdDb3dPolylinePtr p = OdDb3dPolyline::createObject();
             p->appendVertex(vertex(OdGePoint3d(0, 0, 0)).get());
             p->appendVertex(vertex(OdGePoint3d(0, 0, 5)).get());
             p->appendVertex(vertex(OdGePoint3d(3, 0, 5)).get());
             return OdDbEntityPtr(p);
         },
         eOk, {"polyline (0,0,0) (0,0,5) [bylayer, 0]", "polyline (0,0,5) (3,0,5) [bylayer, 0]"}},
        {"a solid does not explode", [] { return OdDbEntityPtr(OdDbSolid::createObject()); }, eNotApplicable, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OdDbEntityPtr e = c.make();
        OdRxObjectPtrArray parts;
        EXPECT_EQ(e->explode(parts), c.result);
        std::vector<std::string> drawn;
        for (const OdRxObjectPtr& part : parts) {
            // Each part must be a line. The cast gives null for another class, which ends the test
            // before the part is drawn.
            OdDbEntityPtr line = OdDbLine::cast(part.get());
            ASSERT_FALSE(line.isNull());
            for (const std::string& d : Drawn(line.get(), true)) drawn.push_back(d);
        }
        EXPECT_EQ(drawn, c.parts);
    }
}

// Uses one hatch throughout, so the order matters: the polyline loop goes through the first two
// transforms alone, and the loop with the arc is added as loop 1 afterwards.
TEST_F(DwgObj, HatchesMoveTheirLoopsAndRefuseToDistortArcs) {
    OdDbHatchPtr h = OdDbHatch::createObject();
    EXPECT_TRUE(h->isSolidFill());
    h->setPattern(OdDbHatch::kPreDefined, OdString(u"ANSI31"));
    EXPECT_FALSE(h->isSolidFill());
    h->appendLoop(OdDbHatch::kPolyline, {{0, 0}, {1, 0}, {0, 1}}, OdGeDoubleArray());
    OdGeMatrix3d scale, move;
    scale.setToScaling(3);
    move.setToTranslation(OdGeVector3d(1, 2, 5));
    // The right-hand matrix applies first. (1,0) is scaled to (3,0) and moved to (4,2); the
    // elevation goes from 0 to 5 with the z part of the move.
    ASSERT_EQ(h->transformBy(move * scale), eOk);
    EXPECT_EQ(h->elevation(), 5);
    EXPECT_EQ(Drawn(h.get()), (std::vector<std::string>{"polyline (1,2,5) (4,2,5) (1,5,5) (1,2,5)"}));  // a pattern: outlines
    // Scaled to nothing, the loop falls on one point.
    OdGeMatrix3d none;
    none.setToScaling(0);
    ASSERT_EQ(h->transformBy(none), eOk);
    EXPECT_EQ(Drawn(h.get()), (std::vector<std::string>{"polyline (0,0,0) (0,0,0) (0,0,0) (0,0,0)"}));

    OdDbHatch::EdgeArray edges;
    edges.append(new OdGeCircArc2d(OdGePoint2d(0, 0), 1));
    h->appendLoop(OdDbHatch::kDefault, edges);
    OdGeMatrix3d stretch;
    stretch.setCoordSystem(OdGePoint3d::kOrigin, OdGeVector3d(2, 0, 0), OdGeVector3d(0, 1, 0), OdGeVector3d::kZAxis);
    // Doubling x alone would make an ellipse, which a circular arc cannot hold, so the hatch
    // refuses the transform.
    EXPECT_EQ(h->transformBy(stretch), eCannotScaleNonUniformly);
    // A quarter turn about z keeps the arc an arc: its reference axis turns.
    OdGeMatrix3d turn;
    turn.setCoordSystem(OdGePoint3d::kOrigin, OdGeVector3d(0, 1, 0), OdGeVector3d(-1, 0, 0), OdGeVector3d::kZAxis);
    ASSERT_EQ(h->transformBy(turn), eOk);
    OdDbHatch::EdgeArray moved;
    h->getLoopAt(1, moved);
    ASSERT_EQ(moved.size(), 1u);
    // The array holds pointers to the base edge type. The cast rests on this loop having been
    // built from a single circular arc.
    const auto* arc = static_cast<const OdGeCircArc2d*>(moved[0]);
    // The reference direction starts as (1,0) and must now be (0,1). It is lifted to 3D to compare
    // with a tolerance.
    EXPECT_TRUE(OdGeVector3d(arc->refVec().x, arc->refVec().y, 0).isEqualTo(OdGeVector3d(0, 1, 0)));
    EXPECT_EQ(h->loopTypeAt(0), OdDbHatch::kPolyline);
    // There are two loops, so 2 is the first index past the end.
    EXPECT_THROW(h->loopTypeAt(2), OdError_InvalidIndex);
}

TEST_F(DwgObj, ExtentsAreTheBoxOfWhatAnEntityDraws) {
    OdDb3dSolidPtr solid = OdDb3dSolid::createObject();
    OdGeExtents3d box;
    // Without a box the solid draws nothing, and there are no extents to report.
    EXPECT_EQ(solid->getGeomExtents(box), eInvalidExtents);
    ASSERT_EQ(solid->createBox(2, 2, 2), eOk);
    // A refused size must leave the earlier box alone: the extents below are still those of the 2
    // by 2 by 2 box.
    EXPECT_EQ(solid->createBox(-1, 2, 2), eInvalidInput);
    OdGeMatrix3d move;
    move.setToTranslation(OdGeVector3d(5, 0, 0));
    ASSERT_EQ(solid->transformBy(move), eOk);
    ASSERT_EQ(solid->getGeomExtents(box), eOk);
    // The box reaches from -1 to 1 on each axis, and the move by 5 takes x to 4 through 6.
    EXPECT_EQ(box, OdGeExtents3d(OdGePoint3d(4, -1, -1), OdGePoint3d(6, 1, 1)));
    // The entity that draws nothing of its own: none.
    OdDbEntityPtr plain = OdDbEntity::cast(OdDbRegion::createObject().get());
    // The variable still holds the solid's extents from above, so the status is what tells a
    // caller that there are none.
    EXPECT_EQ(plain->getGeomExtents(box), eInvalidExtents);
}

} // namespace
