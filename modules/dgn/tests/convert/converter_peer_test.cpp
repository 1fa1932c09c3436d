// ezdxf reads what the converters made: the saved file passes its audit; the world points of each
// INSERT's virtual entities (ezdxf's own arithmetic of the OCS, the arbitrary axis and ELLIPSE)
// equal the solid's points taken from the SDA geometry (lines' ends, ellipses at eight parameters);
// the tessellated cone reads as a 10 x 10 polygon mesh closed in M. A missing ezdxf skips locally and
// fails under CI=true.
#include "convert/convertfixture.h"

#include "commandtest.h"

#include <cmath>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace converter_peer_test {

using convertfixture::ConvertTest;
using SDA::Vector;

// Prints one line per item, each led by a word: the audit counts, INSERT, L with 6 numbers, E with
// 27, ? with a type name, and MESH. Parse and the test below read exactly this order. 17
// significant digits bring a double back unchanged. A full ellipse has a span of 0 after the
// modulo, or nearly so, and is set to a whole turn; without that its nine points would fall on one
// spot.
const char* const kScript = R"PY(
import sys, math, ezdxf
doc = ezdxf.readfile(sys.argv[1])
a = doc.audit()
print("audit", len(a.errors), len(a.fixes))
def p(v): return " ".join("%.17g" % c for c in v)
for e in doc.modelspace():
    t = e.dxftype()
    if t == "INSERT":
        print("INSERT")
        for v in e.virtual_entities():
            k = v.dxftype()
            if k == "LINE": print("L", p(v.dxf.start), p(v.dxf.end))
            elif k == "ELLIPSE":
                s = v.dxf.start_param
                span = (v.dxf.end_param - s) % (2 * math.pi)
                if span < 1e-12: span = 2 * math.pi
                print("E", " ".join(p(q) for q in v.vertices([s + span * i / 8 for i in range(9)])))
            else: print("?", k)
    elif t == "POLYLINE":
        print("MESH", e.get_mode(), e.dxf.m_count, e.dxf.n_count, e.is_m_closed, e.is_n_closed, len(e.vertices))
)PY";

// One drawn primitive: a line's two ends or an ellipse's nine points.
struct Primitive {
    // 'L' has 2 points and 'E' has 9. Parse also stores '?' with no points, which can't equal a
    // wanted kind and so fails in Compare.
    char kind;
    std::vector<Vector> points;
};
using Expected = std::vector<std::vector<Primitive>>; // per INSERT

// Copies both points, so callers may pass scratch vectors that they overwrite for the next line.
Primitive Line(const Vector& a, const Vector& b) {
    return {'L', {a, b}};
}
// The ellipse at eight steps of its parameter (and the end again), world points.
Primitive EllipsePoints(const SDA::Ellipse& e) {
    Primitive p{'E', {}};
    // Step 8 meets step 0 on a closed ellipse; it is kept so that the count equals the nine points
    // the script prints.
    for (int i = 0; i <= 8; ++i) {
        Vector v;
        p.points.push_back(e.PointAt(v, i / 8.0));
    }
    return p;
}

// A random rotation (unit quaternion) and translation.
SDA::Transform RandomPlacement(std::mt19937& rng) {
    // Four independent normal values, divided by their length, give a rotation with no preferred
    // direction.
    std::normal_distribution<double> normal;
    std::uniform_real_distribution<double> offset(-20, 20);
    double q[4];
    double n = 0;
    for (double& c : q) {
        c = normal(rng);
        n += c * c;
    }
    n = std::sqrt(n);
    // With length 1 the rows below form a pure rotation without scale, which the converters
    // require: a scaled placement is refused with 21. For example w = 1 and x = y = z = 0 give the
    // identity.
    const double w = q[0] / n, x = q[1] / n, y = q[2] / n, z = q[3] / n;
    const double rows[9] = {1 - 2 * (y * y + z * z), 2 * (x * y - w * z),     2 * (x * z + w * y),
                            2 * (x * y + w * z),     1 - 2 * (x * x + z * z), 2 * (y * z - w * x),
                            2 * (x * z - w * y),     2 * (y * z + w * x),     1 - 2 * (x * x + y * y)};
    SDA::Transform t;
    t.Set(rows, offset(rng), offset(rng), offset(rng));
    return t;
}

// Places a local frame inside a placed one: m turns first, then outer, and the origin is local
// carried through outer. With outer a plain shift by (1, 2, 3) and local (0, 0, 4), the new origin
// is (1, 2, 7).
SDA::Transform Compose(const SDA::Transform& outer, const SDA::Matrix& m, const Vector& local) {
    Vector origin;
    return SDA::Transform(outer.GetMatrix() * m, outer.ToGlobal(origin, local));
}

// Reads the primitives of one INSERT. It stops at the first word that isn't a primitive and leaves
// it in word, so the caller goes on from there with the next INSERT or MESH; at the end of the
// output the stream has failed instead.
std::vector<Primitive> Parse(std::istringstream& in, std::string& word) {
    std::vector<Primitive> prims;
    while (in >> word && (word == "L" || word == "E" || word == "?")) {
        Primitive p{word[0], {}};
        // The counts must match what the script prints, or the following words are read out of
        // step.
        const int count = word == "L" ? 2 : word == "E" ? 9 : 0;
        for (int i = 0; i < count; ++i) {
            Vector v;
            in >> v.x >> v.y >> v.z;
            p.points.push_back(v);
        }
        // Takes the type name off the stream, as the loop would otherwise stop on it and lose the
        // rest of the INSERT.
        if (word == "?") in >> word;
        prims.push_back(p);
    }
    return prims;
}

// An absolute distance in drawing units. A NaN coordinate makes the comparison false and so counts
// as a mismatch.
bool Near(const Vector& a, const Vector& b) {
    return (a - b).Length() <= 1e-9;
}

// Primitives are matched by index, so the expected lists must follow the order in which the
// converter draws. An ASSERT here leaves only this function; the test goes on with the next
// INSERT.
void Compare(const std::vector<Primitive>& got, const std::vector<Primitive>& want, size_t insert) {
    ASSERT_EQ(got.size(), want.size()) << "insert " << insert;
    for (size_t i = 0; i < want.size(); ++i) {
        ASSERT_EQ(got[i].kind, want[i].kind) << "insert " << insert << " entity " << i;
        if (want[i].kind == 'L') {
            // The direction counts: a line drawn from the other end fails.
            EXPECT_TRUE(Near(got[i].points[0], want[i].points[0]) &&
                        Near(got[i].points[1], want[i].points[1]))
                << "insert " << insert << " line " << i;
            continue;
        }
        // The same eight points, whichever way the reader runs its parameter.
        for (const Vector& w : want[i].points) {
            // The reader counts from the major axis, so an ellipse whose second radius is the
            // longer one starts a quarter turn away. That is two of the eight steps, and the
            // points still coincide.
            bool found = false;
            for (const Vector& g : got[i].points)
                found = found || Near(g, w);
            EXPECT_TRUE(found) << "insert " << insert << " ellipse " << i << " misses " << w.x << " " << w.y
                               << " " << w.z;
        }
    }
}

TEST_F(ConvertTest, EzdxfSeesTheSolidsWhereTheGeometryPutsThem) {
    REQUIRE_PYTHON_MODULE("ezdxf");
    SDA::SDAConverter* c = Make(1);
    // The fixed seed repeats the same placements from run to run, so a failing INSERT number can
    // be traced.
    std::mt19937 rng(20261213);
    std::vector<SDA::Transform> placements;
    for (int i = 0; i < 5; ++i)
        placements.push_back(RandomPlacement(rng));
    // Normals along +Z (no extrusion written) and -Z.
    const double turnZ[9] = {0.6, -0.8, 0, 0.8, 0.6, 0, 0, 0, 1};
    // A half turn about X: Z goes to -Z while the determinant stays +1, so it is a rotation and
    // not a mirror.
    const double flip[9] = {1, 0, 0, 0, -1, 0, 0, 0, -1};
    placements.emplace_back(SDA::Matrix(turnZ), Vector(3, -4, 5));
    placements.emplace_back(SDA::Matrix(flip), Vector(-3, 4, 5));

    // Gets five entries per placement, in the order of the Convert calls: ellipsoid, cone, prism,
    // revolution, torus. Seven placements make 35 INSERTs, and Compare relies on this order.
    Expected expected;
    for (const SDA::Transform& p : placements) {
        // Ellipsoid of radii 1, 2, 3.
        const Vector radii(1, 2, 3);
        ASSERT_EQ(c->ConvertEllipsoid(&p, &radii, &info), 0);
        std::vector<Primitive> sphere;
        // Three sections through the X axis. Here t is the parameter on the YZ ellipse and a the
        // true direction of its point, which differ because the radii do: t = 60 degrees gives y =
        // 1, z = 2.598, so a is about 69 degrees and the second radius 2.784.
        for (int i = 0; i < 3; ++i) {
            const double t = i * SDA::kPi / 3, y = 2 * std::cos(t), z = 3 * std::sin(t);
            const double a = std::atan2(z, y);
            // The columns are the images of the local axes: X stays, Y points at the computed
            // point, and Z is the normal of the section.
            const SDA::Matrix m = SDA::Matrix::FromColumns({1, 0, 0}, {0, std::cos(a), std::sin(a)},
                                                           {0, -std::sin(a), std::cos(a)});
            sphere.push_back(EllipsePoints(SDA::Ellipse(Compose(p, m, {}), 1, std::hypot(y, z))));
        }
        sphere.push_back(EllipsePoints(SDA::Ellipse(Compose(p, SDA::Matrix(), {}), 1, 2)));
        // Local X lies on Z and local Y on X, so radius 3 belongs to Z and radius 1 to X. The next
        // one puts 2 on Y and 3 on Z.
        sphere.push_back(EllipsePoints(
            SDA::Ellipse(Compose(p, SDA::Matrix::FromColumns({0, 0, 1}, {1, 0, 0}, {0, 1, 0}), {}), 3, 1)));
        sphere.push_back(EllipsePoints(
            SDA::Ellipse(Compose(p, SDA::Matrix::FromColumns({0, 1, 0}, {0, 0, 1}, {1, 0, 0}), {}), 2, 3)));
        expected.push_back(sphere);

        // Cone between two ellipses of one frame.
        const SDA::Ellipse base(p, 2, 1.5);
        // The radii keep the base's ratio, 2 : 1.5 as 1 : 0.75, and the centre lies on the base's
        // normal, 4 above it.
        const SDA::Ellipse top(Compose(p, SDA::Matrix(), {0, 0, 4}), 1, 0.75);
        ASSERT_EQ(c->ConvertCone(&base, &top, &info), 0);
        std::vector<Primitive> cone = {EllipsePoints(base), EllipsePoints(top)};
        for (double u : {0.0, 0.25, 0.5, 0.75}) {
            Vector a, b;
            cone.push_back(Line(base.PointAt(a, u), top.PointAt(b, u)));
        }
        expected.push_back(cone);

        // Square prism: both profiles, then the rulings.
        const Vector corners[4] = {{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}};
        std::vector<SDA::Segment> bottom, top2;
        for (int i = 0; i < 4; ++i) {
            bottom.emplace_back(corners[i], corners[(i + 1) % 4]);
            top2.emplace_back(corners[i] + Vector(0, 0, 2), corners[(i + 1) % 4] + Vector(0, 0, 2));
        }
        // The placement sits on the contour while the segments stay in local coordinates. Both
        // vectors are complete by now, so no growth moves a segment whose address is handed to
        // AddCurve.
        SDA::Contour c1, c2;
        c1.CopyFrom(p);
        c2.CopyFrom(p);
        for (int i = 0; i < 4; ++i) {
            c1.AddCurve(&bottom[i]);
            c2.AddCurve(&top2[i]);
        }
        ASSERT_EQ(c->ConvertRuled(&c1, &c2, &info), 0);
        std::vector<Primitive> prism;
        Vector a, b;
        // Each end has its own scratch vector, as both results must be intact when Line copies
        // them.
        for (auto* side : {&bottom, &top2})
            for (const SDA::Segment& s : *side)
                prism.push_back(Line(p.ToGlobal(a, s.a), p.ToGlobal(b, s.b)));
        for (int i = 0; i < 4; ++i)
            prism.push_back(Line(p.ToGlobal(a, bottom[i].a), p.ToGlobal(b, top2[i].a)));
        expected.push_back(prism);

        // Revolution of an L from 0.3 to 2.0 radians.
        SDA::Segment s1({1, 0, 0}, {3, 0, 0}), s2({3, 0, 0}, {3, 0, 2});
        SDA::Contour profile;
        profile.CopyFrom(p);
        profile.AddCurve(&s1);
        profile.AddCurve(&s2);
        const double from = 0.3, to = 2.0;
        ASSERT_EQ(c->ConvertRevolution(&profile, from, to, &info), 0);
        std::vector<Primitive> revolution;
        // The vertices have y = 0, so x is the radius of the circle each one runs on. On a circle
        // the ellipse parameter equals the angle, hence even steps of the angle match the script's
        // points; step 4 lies at 1.15 radians.
        for (const Vector& v : {Vector(1, 0, 0), Vector(3, 0, 0), Vector(3, 0, 2)}) {
            Primitive arc{'E', {}};
            for (int i = 0; i <= 8; ++i) {
                const double angle = from + (to - from) * i / 8;
                arc.points.push_back(p.ToGlobal(a, {v.x * std::cos(angle), v.x * std::sin(angle), v.z}));
            }
            revolution.push_back(arc);
        }
        // Both segments at the start angle come first, then both at the end angle.
        for (double angle : {from, to})
            for (const SDA::Segment* s : {&s1, &s2}) {
                auto turn = [&](const Vector& v) {
                    return Vector(v.x * std::cos(angle) - v.y * std::sin(angle),
                                  v.x * std::sin(angle) + v.y * std::cos(angle), v.z);
                };
                revolution.push_back(Line(p.ToGlobal(a, turn(s->a)), p.ToGlobal(b, turn(s->b))));
            }
        expected.push_back(revolution);

        // Torus R = 5, r = 1.
        ASSERT_EQ(c->ConvertTorus(&p, 5, 1, &info), 0);
        std::vector<Primitive> torus;
        // The angle t runs around the tube from its top: heights 1, 0, -1, 0 with radii 5, 6, 5,
        // 4.
        for (int k = 0; k < 4; ++k) {
            const double t = k * SDA::kPi / 2;
            torus.push_back(EllipsePoints(SDA::Ellipse(Compose(p, SDA::Matrix(), {0, 0, std::cos(t)}),
                                                       5 + std::sin(t), 5 + std::sin(t))));
        }
        for (int k = 0; k < 4; ++k) {
            const double f = k * SDA::kPi / 2;
            // Points of the meridian: (5 + cos w) along the centre's direction, sin w up (set compared).
            Primitive meridian{'E', {}};
            for (int i = 0; i <= 8; ++i) {
                const double w = 2 * SDA::kPi * i / 8;
                meridian.points.push_back(p.ToGlobal(
                    a, {(5 + std::cos(w)) * std::cos(f), (5 + std::cos(w)) * std::sin(f), std::sin(w)}));
            }
            torus.push_back(meridian);
        }
        expected.push_back(torus);
    }
    // Converted after all the solids, so its POLYLINE follows the INSERTs in model space and MESH
    // ends the output.
    SDA::SDAConverter* mesh = Make(3);
    const SDA::Ellipse base(placements[0], 2, 2);
    const SDA::Ellipse top(Compose(placements[0], SDA::Matrix(), {0, 0, 3}), 1, 1);
    info.placement.t = {};
    ASSERT_EQ(mesh->ConvertCone(&base, &top, &info), 0);

    const std::string file = Save("peer_solids");
    const std::string script = file + ".py";
    // The temporary stream closes at the end of this statement, so the script is complete on disk
    // before Python starts.
    std::ofstream(script) << kScript;
    std::string out;
    ASSERT_EQ(translatortest::RunCommand("/usr/bin/python3 '" + script + "' '" + file + "'", out), 0) << out;
    std::istringstream in(out);
    std::string word, line;
    std::getline(in, line);
    EXPECT_EQ(line, "audit 0 0");
    size_t inserts = 0;
    in >> word;
    // word holds one word of lookahead: Parse has already read the word that follows the INSERT.
    while (in && word == "INSERT") {
        const std::vector<Primitive> got = Parse(in, word);
        // Guards the index below if the file holds more INSERTs than were converted; too few show
        // up after the loop.
        ASSERT_LT(inserts, expected.size());
        Compare(got, expected[inserts], inserts);
        ++inserts;
    }
    EXPECT_EQ(inserts, expected.size());
    std::string rest;
    // rest begins with the blank after the word, so the two together rebuild the whole line.
    std::getline(in, rest);
    EXPECT_EQ(word + rest, "MESH AcDbPolygonMesh 10 10 True False 100");
}

} // namespace converter_peer_test
