// The ruled body builder: side faces between two contours of matching curves and the caps of a
// solid of projection, the edge and loop builders beneath them, and prisms read by ezdxf as closed
// meshes of the right volume.
#include "convert/acisfixture.h"

#include <cmath>
#include <cstdarg>

namespace ruled_test {

using acisfixture::Body;
using acisfixture::CoedgeCount;
using acisfixture::LoopCount;
using SDA::Vector;

using acisfixture::Curves;

// Contour B as the projection passes it: A's curves under the placement (I, d).
void Project(const SDA::Contour& a, SDA::Contour& b, const Vector& d) {
    for (unsigned i = 0; i < a.GetCurveCount(); ++i)
        b.AddCurve(a.GetCurve(i));
    // Only the translation is set, and A's own placement is not carried over. A caller that has
    // placed A must add that shift to d, or B will not lie at d from A.
    b.Placement().t = d;
}

int Ruled(Body& body, SDA::Contour& a, SDA::Contour& b) {
    SDA::AcisConverter converter(nullptr);
    // The last argument asks for caps, and only a profile of more than one curve gets them. A lone
    // circle therefore ends up with its side face alone, while a square gives 4 sides and 2 caps.
    return converter.AddRuledFaces(&body.container, body.shell, &a, &b, a.GetCurveCount() > 1);
}

std::vector<size_t> LoopsPerFace(const Body& body) {
    std::vector<size_t> loops;
    // The counts follow the shell's own order, where a face made later stands earlier, so the
    // caps, which are made first, come out at the end of the list.
    for (const ACIS::Face* f : body.Faces())
        loops.push_back(LoopCount(f));
    return loops;
}

TEST(RuledBuilder, TwoCirclesMakeOneSideFace) {
    Curves c;
    SDA::Contour a, b;
    a.AddCurve(c.Circle({0, 0, 0}, 2));
    b.AddCurve(c.Circle({0, 0, 5}, 1));
    Body body;
    ASSERT_EQ(Ruled(body, a, b), 0);
    ASSERT_EQ(body.Faces().size(), 1u);
    const ACIS::Face* face = body.Faces()[0];
    EXPECT_EQ(LoopCount(face), 2u);
    EXPECT_EQ(CoedgeCount(face->loop), 1u);
    auto* cone = dynamic_cast<const ACIS::Cone*>(face->surface);
    ASSERT_NE(cone, nullptr);
    // The radius falls from 2 to 1 over a height of 5, so the slant is sqrt(1 + 25) = sqrt(26)
    // long and the sine is (1 - 2) / sqrt(26). It is negative because the cone narrows along its
    // normal, which points from A to B.
    EXPECT_NEAR(cone->sine, -1 / std::sqrt(26.0), 1e-12);
    EXPECT_NEAR(cone->normal.z, 1, 1e-12);
    // A whole-turn side is bounded by its two circles alone, each a loop of one coedge. No
    // straight seam edge joins them.
    EXPECT_EQ(body.container.Count("straight-curve"), 0u);
}

TEST(RuledBuilder, TriangleSideHasThreeCoedges) {
    Curves c;
    SDA::Contour a, b;
    a.AddCurve(c.Make<SDA::Segment>(Vector(0, 0, 0), Vector(2, 0, 0)));
    // Both segments end at (2, 0, 0), so the side that would join their ends has no length and is
    // left out: the two segments and the join of the starts make three coedges.
    b.AddCurve(c.Make<SDA::Segment>(Vector(0, 0, 3), Vector(2, 0, 0)));
    Body body;
    ASSERT_EQ(Ruled(body, a, b), 0);
    ASSERT_EQ(body.Faces().size(), 1u);
    EXPECT_EQ(LoopCount(body.Faces()[0]), 1u);
    EXPECT_EQ(CoedgeCount(body.Faces()[0]->loop), 3u);
    // The same when the starts meet.
    SDA::Contour a2, b2;
    // Here the shared point is (0, 0, 0), and the join that drops out is the one between the
    // starts.
    a2.AddCurve(c.Make<SDA::Segment>(Vector(0, 0, 0), Vector(2, 0, 0)));
    b2.AddCurve(c.Make<SDA::Segment>(Vector(0, 0, 0), Vector(2, 0, 3)));
    Body body2;
    ASSERT_EQ(Ruled(body2, a2, b2), 0);
    ASSERT_EQ(body2.Faces().size(), 1u);
    EXPECT_EQ(CoedgeCount(body2.Faces()[0]->loop), 3u);
    EXPECT_NE(dynamic_cast<const ACIS::Plane*>(body2.Faces()[0]->surface), nullptr);
}

TEST(RuledBuilder, SplinesMakeStrips) {
    Curves c;
    const std::vector<Vector> poles = {{0, 0, 0}, {1, 1, 0}, {2, 0, 0}, {3, 1, 0}, {4, 0, 0}};
    std::vector<Vector> raised;
    // Each pole is raised by the same vector, so every strip is a parallelogram and fits a plane.
    // Five poles give four spans, hence four faces, and a single curve gets no caps.
    for (const Vector& p : poles)
        raised.push_back(p + Vector(0, 0, 2));
    SDA::Contour a, b;
    a.AddCurve(c.Spline(poles));
    b.AddCurve(c.Spline(raised));
    Body body;
    ASSERT_EQ(Ruled(body, a, b), 0);
    ASSERT_EQ(body.Faces().size(), 4u);
    for (const ACIS::Face* f : body.Faces()) {
        EXPECT_NE(dynamic_cast<const ACIS::Plane*>(f->surface), nullptr);
        EXPECT_EQ(CoedgeCount(f->loop), 4u);
    }
}

// Pairs without a surface of their own stop the build with 12: a B-spline or an ellipse opposite a
// segment.
TEST(RuledBuilder, UnmatchedKindsStop) {
    Curves c;
    SDA::Linear* splineA = c.Spline({{0, 0, 0}, {1, 1, 0}, {2, 0, 0}, {3, 1, 0}, {4, 0, 0}});
    SDA::Linear* segmentB = c.Make<SDA::Segment>(Vector(0, 0, 2), Vector(4, 0, 2));
    SDA::Linear* arcA = c.Make<SDA::Arc>(*c.Circle({0, 0, 0}, 2), 0.0, SDA::kPi);
    // The segment runs from above the arc's start (2, 0, 0) to above its end (-2, 0, 0). The ends
    // match, so it is the pairing of kinds that is refused and not the positions.
    SDA::Linear* segmentB2 = c.Make<SDA::Segment>(Vector(2, 0, 2), Vector(-2, 0, 2));
    // Each pair is tried both ways round, since either contour may hold the curve that has no
    // partner.
    for (auto pair : {std::pair{splineA, segmentB}, std::pair{segmentB, splineA}, std::pair{arcA, segmentB2},
                      std::pair{segmentB2, arcA}}) {
        SDA::Contour a, b;
        a.AddCurve(pair.first);
        b.AddCurve(pair.second);
        Body body;
        EXPECT_EQ(Ruled(body, a, b), SDA::kUnsupportedInput);
        // A refused pair must leave the shell as it was, with no face half added.
        EXPECT_TRUE(body.Faces().empty());
    }
}

// Saves at 400 and 700 and restores: the same counts of faces, loops, coedges and edges.
void RoundTrip(const ACIS::Container& container) {
    class Text : public ACIS::AUXStreamOutImp {
    public:
        // The text form arrives through Print. Anything sent here is dropped and reported as 0
        // items written.
        size_t Write(const void*, size_t, size_t) override { return 0; }
        int Print(const char* format, ...) override {
            va_list args;
            va_start(args, format);
            // This relies on the save handing over each piece as one finished string under "%s".
            // Were it to print with other conversions, this single read of a string would no
            // longer match the arguments.
            const std::string piece = va_arg(args, const char*);
            va_end(args);
            EXPECT_STREQ(format, "%s");
            text += piece;
            return static_cast<int>(piece.size());
        }
        std::string text;
    };
    std::vector<std::string> paths;
    for (long version : {400L, 700L}) {
        Text out;
        container.Save(out, version, false, true, true);
        ACIS::Container again;
        AUXFileIN in(out.text.data(), out.text.size());
        again.Restore(in);
        for (const char* kind : {"face", "loop", "coedge", "edge", "vertex", "plane-surface"})
            EXPECT_EQ(again.Count(kind), container.Count(kind)) << kind << " at " << version;
        // The version is part of the file name, so the text at 700 does not overwrite the one at
        // 400 before both are read below.
        paths.push_back(acisfixture::WriteScratch("roundtrip" + std::to_string(version) + ".sat", out.text));
    }
    // ezdxf reads the same topology (every loop of every face).
    if (!acisfixture::HaveEzdxf()) return;
    const std::string report = acisfixture::EzdxfReport(paths, "");
    // The line lists faces, loops, coedges, edges and vertices in that order. For the square with
    // a hole it starts "body 10 12": eight sides with one loop each and two caps with two. Both
    // versions must give the same line, hence the vector of two equal strings.
    const std::string expected =
        "body " + std::to_string(container.Count("face")) + " " + std::to_string(container.Count("loop")) +
        " " + std::to_string(container.Count("coedge")) + " " + std::to_string(container.Count("edge")) +
        " " + std::to_string(container.Count("vertex"));
    EXPECT_EQ(acisfixture::Lines(report, "body"), std::vector<std::string>(2, expected)) << report;
}

TEST(RuledBuilder, HoleFlagsSplitIntoSubContours) {
    Curves c;
    SDA::Contour a, b;
    // The outer square runs counter-clockwise. The hole runs clockwise, from (1, 1) by (1, 3) to
    // (3, 3), and its curves carry the hole value 1, which is where the split into two
    // sub-contours falls.
    c.Polygon(a, {{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}});
    c.Polygon(a, {{1, 1, 0}, {1, 3, 0}, {3, 3, 0}, {3, 1, 0}}, 1);
    Project(a, b, {0, 0, 2});
    SDA::AcisConverter converter(nullptr);
    SDA::SubContours subs;
    ASSERT_EQ(converter.SplitContour(&a, subs, true), 0);
    ASSERT_EQ(subs.contours.size(), 2u);
    EXPECT_EQ(subs.contours[0]->hole, 0);
    EXPECT_EQ(subs.contours[1]->hole, 1);
    // Both polygons end where they start, so no joining segment had to be added.
    EXPECT_TRUE(subs.closing.empty());

    Body body;
    ASSERT_EQ(Ruled(body, a, b), 0);
    // Eight side faces, then the two caps (the newest face comes first) with two loops each.
    EXPECT_EQ(LoopsPerFace(body), (std::vector<size_t>{1, 1, 1, 1, 1, 1, 1, 1, 2, 2}));
    // A's cap is made first and stands last, at index 9. B's cap follows it and stands just
    // before, at index 8.
    const ACIS::Face* top = body.Faces()[9 - 1];
    EXPECT_EQ(CoedgeCount(top->loop), 4u);
    EXPECT_EQ(CoedgeCount(top->loop->next), 4u);
    // B's cap lies at B's height.
    auto* plane = dynamic_cast<const ACIS::Plane*>(top->surface);
    ASSERT_NE(plane, nullptr);
    EXPECT_DOUBLE_EQ(plane->root.z, 2);
    EXPECT_DOUBLE_EQ(plane->normal.z, 1);
    // Side planes face away from the material: out of the outer square, into the hole.
    const std::vector<ACIS::Face*> faces = body.Faces();
    for (size_t i = 0; i < 8; ++i) {
        auto* side = dynamic_cast<const ACIS::Plane*>(faces[i]->surface);
        ASSERT_NE(side, nullptr);
        // The offset is taken from (2, 2), the centre of both squares, with the height removed.
        // For the outer side x = 4 the normal (1, 0, 0) gives a product of 2. For the hole's side
        // x = 3 the normal into the hole is (-1, 0, 0) and the product is -1, so the sign alone
        // tells the two apart.
        const ACIS::Vec3 out = side->root - ACIS::Vec3(2, 2, side->root.z);
        // The first four faces made (the last in the shell) are the outer square's.
        EXPECT_EQ(side->normal.Dot(out) > 0, i >= 4) << i;
    }
    // The kit restores what it saved with the same topology.
    RoundTrip(body.container);
}

TEST(RuledBuilder, ClockwiseArcGetsAReversedEdge) {
    Curves c;
    // The arc starts at a quarter turn and sweeps a quarter turn back. With centre (1, 2) and
    // radius 3 it runs from (1, 5) to (4, 2), the two ends checked below.
    SDA::Arc* arc = c.Make<SDA::Arc>(*c.Circle({1, 2, 0}, 3), SDA::kPi / 2, -SDA::kPi / 2);
    SDA::AcisConverter converter(nullptr);
    ACIS::Container container;
    ACIS::Edge* edge = nullptr;
    ASSERT_EQ(converter.MakeCurveEdge(&container, arc, &edge), 0);
    EXPECT_TRUE(edge->reversed);
    auto* curve = dynamic_cast<const ACIS::Ellipse*>(edge->curve);
    ASSERT_NE(curve, nullptr);
    // The ellipse keeps its whole period and its counter-clockwise direction. The part the arc
    // covers is given by the edge's vertices, and the way it is run by the edge's reversed flag.
    EXPECT_DOUBLE_EQ(curve->low, 0);
    EXPECT_DOUBLE_EQ(curve->high, 2 * SDA::kPi);
    EXPECT_NEAR(edge->start->point->position.y, 5, 1e-12);
    EXPECT_NEAR(edge->end->point->position.x, 4, 1e-12);
    // Counter-clockwise: forward.
    SDA::Arc* ccw = c.Make<SDA::Arc>(*c.Circle({1, 2, 0}, 3), 0.0, SDA::kPi / 2);
    ASSERT_EQ(converter.MakeCurveEdge(&container, ccw, &edge), 0);
    EXPECT_FALSE(edge->reversed);
}

TEST(RuledBuilder, EdgeAndLoopBuilders) {
    SDA::AcisConverter converter(nullptr);
    ACIS::Container container;
    Curves c;
    ACIS::Edge* edge = nullptr;
    // A line edge, or a degenerate one without curve for points within resabs.
    ASSERT_EQ(converter.MakeLineEdge(&container, Vector(0, 0, 0), Vector(1, 0, 0), &edge), 0);
    EXPECT_NE(edge->curve, nullptr);
    EXPECT_NE(edge->start, edge->end);
    // A length of 5e-8 counts as none. The call still succeeds and gives an edge, but one without
    // a curve and with a single vertex at both ends, so code that follows edge->curve has to allow
    // for null.
    ASSERT_EQ(converter.MakeLineEdge(&container, Vector(0, 0, 0), Vector(5e-8, 0, 0), &edge), 0);
    EXPECT_EQ(edge->curve, nullptr);
    EXPECT_EQ(edge->start, edge->end);
    EXPECT_EQ(converter.MakeLineEdge(&container, Vector(), Vector(), nullptr), SDA::kNullArgument);
    // Curve kinds.
    ACIS::Curve* curve = nullptr;
    // The length that gives a degenerate line edge above is an error here, because a curve alone
    // needs a direction. A circle that is too small has its own code, and a spline is refused
    // outright, since it goes through MakePolylineEdges instead.
    EXPECT_EQ(converter.MakeAcisCurve(&container, c.Make<SDA::Segment>(Vector(), Vector(5e-8, 0, 0)), &curve),
              SDA::kDegenerateEdge);
    EXPECT_EQ(converter.MakeAcisCurve(&container, c.Circle({}, 5e-8), &curve), SDA::kRadiusTooSmall);
    EXPECT_EQ(converter.MakeAcisCurve(&container, c.Spline({{0, 0, 0}, {1, 0, 0}}), &curve),
              SDA::kUnsupportedInput);
    // A full ellipse: one vertex at both ends; under an outer placement.
    SDA::Transform outer(SDA::Matrix(), Vector(0, 0, 7));
    // The circle begins at its zero angle, (1 + 2, 0, 0), and the outer placement lifts that point
    // by 7, which gives (3, 0, 7).
    ASSERT_EQ(converter.MakeCurveEdge(&container, c.Circle({1, 0, 0}, 2), &edge, outer), 0);
    EXPECT_EQ(edge->start, edge->end);
    EXPECT_DOUBLE_EQ(edge->start->point->position.x, 3);
    EXPECT_DOUBLE_EQ(edge->start->point->position.z, 7);
    // Polyline edges of a spline: one per span.
    std::vector<ACIS::Edge*> edges;
    ASSERT_EQ(converter.MakePolylineEdges(&container, c.Spline({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}), edges), 0);
    EXPECT_EQ(edges.size(), 2u);

    // Loops: one per run of present coedges, starting after the first gap.
    struct Case {
        std::vector<int> present; // 1 present, 0 missing
        int result;
        std::vector<size_t> runs; // coedges per loop, in loop order
        int firstIndex;           // the entry the first loop starts on
    };
    // The array is read as a ring. In {1, 1, 0, 1} the first gap is entry 2, so the run starts at
    // 3 and goes on through 0 and 1 as one loop of three; starting at 0 would have cut it in two.
    // In {1, 0, 1, 0} the first loop starts at 2 and the second holds entry 0. With no gap the
    // start is entry 0.
    const Case cases[] = {
        {{1, 1, 1, 1}, 0, {4}, 0},
        {{1, 0, 1, 0}, 0, {1, 1}, 2},
        {{1, 1, 0, 1}, 0, {3}, 3},
        {{0, 1, 1, 0}, 0, {2}, 1},
        {{0, 0, 0}, SDA::kNothingToBuild, {}, -1},
    };
    for (const Case& k : cases) {
        std::vector<ACIS::Coedge*> coedges;
        for (int p : k.present) {
            ACIS::Edge* e = nullptr;
            converter.MakeLineEdge(&container, Vector(0, 0, 0), Vector(1, 0, 0), &e);
            // A missing coedge is a null entry that keeps its place, since the position of the
            // gaps decides where loops begin and end.
            coedges.push_back(p ? container.Make<ACIS::Coedge>(e, false) : nullptr);
        }
        ACIS::Loop* loop = nullptr;
        ASSERT_EQ(converter.MakeLoops(&container, coedges.data(), coedges.size(), &loop), k.result);
        std::vector<size_t> runs;
        for (ACIS::Loop* l = loop; l; l = l->next)
            runs.push_back(CoedgeCount(l));
        EXPECT_EQ(runs, k.runs);
        // The case with nothing present has -1 here, as there is no first loop to look into.
        if (k.firstIndex >= 0) {
            EXPECT_EQ(loop->coedge, coedges[static_cast<size_t>(k.firstIndex)]);
        }
    }
    ACIS::Loop* loop = nullptr;
    EXPECT_EQ(converter.MakeLoops(&container, nullptr, 3, &loop), SDA::kNullArgument);

    // Mode 2 reverses order and sense.
    std::vector<ACIS::Edge*> three(3);
    for (auto*& e : three)
        converter.MakeLineEdge(&container, Vector(0, 0, 0), Vector(1, 0, 0), &e);
    // The edges come out as 2, 1, 0. Each coedge has to be reversed along with the order, or the
    // end of one would no longer meet the start of the next. Mode 1 below keeps both order and
    // sense.
    ASSERT_EQ(converter.MakeLoopFromEdges(&container, three.data(), 3, 2, &loop), 0);
    EXPECT_EQ(loop->coedge->edge, three[2]);
    EXPECT_TRUE(loop->coedge->reversed);
    EXPECT_EQ(loop->coedge->next->edge, three[1]);
    ASSERT_EQ(converter.MakeLoopFromEdges(&container, three.data(), 3, 1, &loop), 0);
    EXPECT_EQ(loop->coedge->edge, three[0]);
    EXPECT_FALSE(loop->coedge->reversed);
    // An empty list is refused with the same code as a null pointer.
    EXPECT_EQ(converter.MakeLoopFromEdges(&container, three.data(), 0, 1, &loop), SDA::kNullArgument);

    // outer o inner.
    SDA::Transform inner(SDA::Matrix::FromColumns({0, 1, 0}, {-1, 0, 0}, {0, 0, 1}), Vector(1, 0, 0));
    const SDA::Transform both = SDA::AcisConverter::ComposeTransforms(outer, inner);
    Vector p;
    // The inner placement acts first: its quarter turn takes (1, 0, 0) to (0, 1, 0) and its shift
    // to (1, 1, 0). The outer one then raises the point to (1, 1, 7).
    both.ToGlobal(p, Vector(1, 0, 0));
    EXPECT_DOUBLE_EQ(p.x, 1);
    EXPECT_DOUBLE_EQ(p.y, 1);
    EXPECT_DOUBLE_EQ(p.z, 7);
}

// Many sub-contours and long cap loops are built whole (no fixed capacities).
TEST(RuledBuilder, NoFixedCapacities) {
    Curves c;
    SDA::Contour a, b;
    // Unit circles 3 apart do not touch, and each is closed by itself, so each forms a
    // sub-contour. That makes 40 side faces and two caps, 42 in all, with every circle giving one
    // loop to each cap.
    for (int i = 0; i < 40; ++i)
        a.AddCurve(c.Circle({i * 3.0, 0, 0}, 1, static_cast<uint8_t>(i % 2)));
    Project(a, b, {0, 0, 1});
    Body body;
    ASSERT_EQ(Ruled(body, a, b), 0);
    const std::vector<size_t> loops = LoopsPerFace(body);
    ASSERT_EQ(loops.size(), 42u);
    EXPECT_EQ(loops[41], 40u);
    EXPECT_EQ(loops[40], 40u);

    SDA::Contour polygonA, polygonB;
    std::vector<Vector> points;
    for (int i = 0; i < 1500; ++i)
        points.emplace_back(std::cos(i * 2 * SDA::kPi / 1500), std::sin(i * 2 * SDA::kPi / 1500), 0);
    c.Polygon(polygonA, points);
    Project(polygonA, polygonB, {0, 0, 1});
    Body prism;
    ASSERT_EQ(Ruled(prism, polygonA, polygonB), 0);
    // One side for each of the 1500 edges and two caps, which stand last at 1500 and 1501.
    ASSERT_EQ(prism.Faces().size(), 1502u);
    EXPECT_EQ(CoedgeCount(prism.Faces()[1501]->loop), 1500u);
    EXPECT_EQ(CoedgeCount(prism.Faces()[1500]->loop), 1500u);
}

// Curves of a solid's profile that do not meet are joined: the cap loops close.
TEST(RuledBuilder, GapsAreJoined) {
    Curves c;
    SDA::Contour a, b;
    a.AddCurve(c.Make<SDA::Segment>(Vector(0, 0, 0), Vector(1, 0, 0)));
    a.AddCurve(c.Make<SDA::Segment>(Vector(1, 0, 0), Vector(1, 1, 0)));
    // This segment starts at (0.5, 1) although the one before ends at (1, 1), and it ends at (0,
    // 1) although the profile starts at (0, 0). Two joining segments close these gaps, so three
    // curves become five, and the body has five sides and two caps.
    a.AddCurve(c.Make<SDA::Segment>(Vector(0.5, 1, 0), Vector(0, 1, 0)));
    Project(a, b, {0, 0, 1});
    SDA::AcisConverter converter(nullptr);
    SDA::SubContours subs;
    ASSERT_EQ(converter.SplitContour(&a, subs, true), 0);
    ASSERT_EQ(subs.contours.size(), 1u);
    EXPECT_EQ(subs.contours[0]->GetCurveCount(), 5u);
    EXPECT_EQ(subs.closing.size(), 2u);
    Body body;
    ASSERT_EQ(Ruled(body, a, b), 0);
    ASSERT_EQ(body.Faces().size(), 7u);
    EXPECT_EQ(CoedgeCount(body.Faces()[6]->loop), 5u);
}

// ---------------------------------------------------------------------------------------------
// Prisms saved through the stream into a toolkit buffer and read by ezdxf as meshes.

class RuledPrism : public convertfixture::ConvertTest {};

// All the prisms are built and saved before ezdxf reads them in one run. The paths, face counts
// and mesh lines are matched to the cases by index alone, so every case must add exactly one of
// each, in order.
TEST_F(RuledPrism, ClosedWithTheirVolume) {
    struct Case {
        const char* name;
        std::vector<Vector> points;
        double area;
    };
    std::vector<Vector> gon;
    for (int i = 0; i < 200; ++i)
        gon.emplace_back(3 * std::cos(i * 2 * SDA::kPi / 200), 3 * std::sin(i * 2 * SDA::kPi / 200), 0);
    std::vector<Vector> clockwise = {{0, 0, 0}, {0, 2, 0}, {2, 2, 0}, {2, 0, 0}};
    // The areas are worked out by hand: the L-shape is 3 x 1 plus 1 x 1, and the 200-gon is 200
    // triangles of 0.5 * 3 * 3 * sin(2 pi / 200). The clockwise square must give the same positive
    // volume as the other one.
    const Case cases[] = {
        {"triangle", {{0, 0, 0}, {4, 0, 0}, {0, 3, 0}}, 6},
        {"square", {{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}}, 4},
        {"clockwise square", clockwise, 4},
        {"L-shape", {{0, 0, 0}, {3, 0, 0}, {3, 1, 0}, {1, 1, 0}, {1, 2, 0}, {0, 2, 0}}, 4},
        {"200-gon", gon, 200 * 0.5 * 9 * std::sin(2 * SDA::kPi / 200)},
    };
    const double height = 2.5;
    std::vector<std::string> paths;
    std::vector<size_t> faces;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Curves c;
        SDA::Contour a, b;
        c.Polygon(a, k.points);
        // Away from the origin, raised along a slanted direction.
        a.Placement().t = Vector(0, 0, 0);
        // The offset goes into the curves' own placements. Project does not copy A's placement to
        // B, so an offset set there would move A alone and change the height between the two.
        for (auto& curve : c.owned)
            curve->Placement().t = Vector(10, -4, 1);
        // The sideways shift (1, 0.5) only shears the prism. Its volume stays area times height,
        // for the triangle 6 * 2.5 = 15.
        Project(a, b, {1, 0.5, height});
        Body body;
        ASSERT_EQ(Ruled(body, a, b), 0);
        faces.push_back(body.Faces().size());
        TkDataBuffer* buffer = TkNewDataBuffer(4096);
        {
            // The stream lives in a block of its own, so it has been finished and destroyed before
            // the buffer is read and then freed.
            SDA::AcisStreamOut out(buffer);
            body.container.Save(out, 400, false, false, true);
            ASSERT_TRUE(out.Finish());
        }
        std::string text;
        for (const std::string& item : acisfixture::Items(buffer))
            text += item + "\n";
        TkFreeDataBuffer(buffer);
        paths.push_back(acisfixture::WriteScratch("prism" + std::to_string(paths.size()) + ".sat", text));
    }
    if (!acisfixture::HaveEzdxf()) GTEST_SKIP() << "ezdxf is missing";
    const std::string report = acisfixture::EzdxfReport(paths, "--mesh");
    const auto meshes = acisfixture::Lines(report, "mesh");
    ASSERT_EQ(meshes.size(), std::size(cases)) << report;
    for (size_t i = 0; i < meshes.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        // The values start out as failing ones, so a field that was not read could not pass for a
        // closed mesh without broken edges.
        int n = 0, closed = 0, broken = 1;
        double volume = 0;
        ASSERT_EQ(std::sscanf(meshes[i].c_str(), "mesh %d %d %d %lf", &n, &closed, &broken, &volume), 4)
            << meshes[i];
        EXPECT_EQ(static_cast<size_t>(n), faces[i]);
        EXPECT_EQ(closed, 1);
        EXPECT_EQ(broken, 0);
        EXPECT_NEAR(volume, cases[i].area * height, 1e-6 * cases[i].area * height);
    }
}

} // namespace ruled_test
