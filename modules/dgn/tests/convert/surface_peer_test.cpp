// ezdxf reads the wireframe of a trimmed surface: the saved file passes its audit, the block holds the
// expected SPLINE and 3D POLYLINE entities, and on a square with a round hole the isolines stop at the
// hole. A missing ezdxf skips locally and fails under CI=true.
#include "convert/convertfixture.h"
#include "convert/surfacefixture.h"

#include "commandtest.h"

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace surface_peer_test {

using convertfixture::ConvertTest;

const char* const kSurfaceScript = R"PY(
import sys, ezdxf
doc = ezdxf.readfile(sys.argv[1])
a = doc.audit()
print("audit", len(a.errors))
for e in doc.modelspace():
    if e.dxftype() != "INSERT": continue
    for m in doc.blocks.get(e.dxf.name):
        t = m.dxftype()
        if t == "SPLINE":
            print("SPLINE", int(m.closed), len(m.fit_points), " ".join("%.17g %.17g" % (p[0], p[1]) for p in m.fit_points))
        elif t == "POLYLINE":
            print("POLYLINE", int(m.is_3d_polyline), len(m.vertices))
)PY";

TEST_F(ConvertTest, EzdxfSeesIsolinesStopAtARoundHole) {
    REQUIRE_PYTHON_MODULE("ezdxf");
    // 6 x 6 bicubic poles at the Greville points of the uniform knots: the surface maps (u, v) to
    // (u, v, z), so the drawing's x and y are the parameters.
    SDA::BSSWireframe s;
    surfacefixture::Recipe recipe;
    recipe.nu = recipe.nv = 6;
    ASSERT_EQ(surfacefixture::Fill(s, recipe), 0);
    const double greville[] = {0, 1 / 9.0, 1 / 3.0, 2 / 3.0, 8 / 9.0, 1};
    for (unsigned i = 0; i < 6; ++i)
        for (unsigned j = 0; j < 6; ++j)
            s.Poles().At(i, j) = SDA::Vector(greville[i], greville[j], 0.1 * std::sin(3.0 * i + j));
    const double r = 0.3;
    const int sides = 64;
    surfacefixture::AddLoop(s, surfacefixture::Circle(0.5, 0.5, r, sides));
    SDA::SDAConverter* c = Make(1);
    SDA::Transform placement;
    ASSERT_EQ(c->ConvertBSplineSurface(&s, &placement, &info), 0);
    const std::string path = Save("surface_round_hole");

    const std::string script = path + ".py";
    std::ofstream(script) << kSurfaceScript;
    std::string out;
    ASSERT_EQ(translatortest::RunCommand("/usr/bin/python3 " + script + " " + path, out), 0) << out;
    std::istringstream lines(out);
    std::string kind;
    int splines = 0, polylines = 0, ends = 0;
    double nearest = 1;
    const double inradius = r * std::cos(3.14159265358979323846 / sides);
    while (lines >> kind) {
        if (kind == "audit") {
            int errors = -1;
            lines >> errors;
            EXPECT_EQ(errors, 0);
        } else if (kind == "SPLINE") {
            int closed = 0, n = 0;
            lines >> closed >> n;
            EXPECT_EQ(closed, 0);
            ++splines;
            for (int k = 0; k < n; ++k) {
                double x = 0, y = 0;
                lines >> x >> y;
                const double d = std::hypot(x - 0.5, y - 0.5);
                nearest = std::min(nearest, d);
                ends += d < r + 1e-9;
            }
        } else if (kind == "POLYLINE") {
            int is3d = 0, n = 0;
            lines >> is3d >> n;
            EXPECT_EQ(is3d, 1);
            EXPECT_EQ(n, sides + 3); // the last point of the loop, its points, the first again
            ++polylines;
        }
    }
    // Lines at 0, 0.25, 0.5, 0.75, 1 each way; the three inner ones are cut in two by the hole.
    EXPECT_EQ(splines, 16);
    EXPECT_EQ(polylines, 1);
    // No fit point inside the hole; the six cut lines end on its boundary at both sides.
    EXPECT_GE(nearest, inradius - 1e-9);
    EXPECT_EQ(ends, 12);
}

} // namespace surface_peer_test
