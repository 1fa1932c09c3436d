// gxhost dwgobj fromhost and tohost as a user runs them: the pyramid's surface to a shell entity of a
// DXF drawing that ezdxf reads (its class record, an audit with nothing to report), and back to an
// STL file in which admesh finds the pyramid's six facets and its volume.
#include "commandtest.h"
#include "test_util.h"

#include <gtest/gtest.h>

#include <string>

namespace dwgconvert_test {

using gxhost_test::TempDir;
using gxhost_test::WriteFile;
using translatortest::RunCommand;

const std::string kGxhost = std::string(GX_BIN_DIR) + "/gxhost";
const std::string kPyramid = std::string(GX_SOURCE_DIR) + "/modules/stl/tests/data/pyramid.stl";

const char* const kEzdxfScript = R"PY(
import sys, ezdxf
doc = ezdxf.readfile(sys.argv[1])
a = doc.audit()
print("audit", len(a.errors), len(a.fixes))
print("classes", " ".join(c.dxf.name for c in doc.classes))
for e in doc.modelspace():
    tags = e.xtags.get_subclass("RevIruri")
    print(e.dxftype(), "vertices", tags.get_first_value(90), "facets", tags.get_first_value(91))
)PY";

TEST(GxhostDwgConvert, APyramidGoesToShellEntitiesAndBack) {
    TempDir dir;
    const std::string env = "GX_HOME=" + dir.File("home") + " ";
    const std::string dxf = dir.File("pyramid.dxf");
    const std::string stl = dir.File("pyramid2.stl");
    std::string output;
    ASSERT_EQ(RunCommand(env + kGxhost + " dwgobj --load RevIruriHost.krx fromhost " + kPyramid + " " + dxf, output), 0) << output;
    EXPECT_EQ(output, kPyramid + " -> " + dxf + ": 1 converted, 0 without an extension, 0 failed\n");
    ASSERT_EQ(RunCommand(env + kGxhost + " dwgobj tohost " + dxf + " " + stl, output), 0) << output;
    EXPECT_EQ(output, dxf + " -> " + stl + ": 1 converted, 0 without an extension, 0 failed\n");

    REQUIRE_PYTHON_MODULE("ezdxf");
    WriteFile(dir.File("check.py"), kEzdxfScript);
    ASSERT_EQ(RunCommand("/usr/bin/python3 " + dir.File("check.py") + " " + dxf, output), 0) << output;
    EXPECT_EQ(output, "audit 0 0\nclasses REVIRURI\nREVIRURI vertices 18 facets 6\n");

    REQUIRE_TOOL("admesh");
    ASSERT_EQ(RunCommand("admesh " + stl + " < /dev/null", output), 0) << output;
    EXPECT_NE(output.find("Number of facets                 :     6                   6"), std::string::npos) << output;
    EXPECT_NE(output.find("Volume   :  2.000000"), std::string::npos) << output;
}

} // namespace dwgconvert_test
