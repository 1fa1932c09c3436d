// gxhost dwgobj run as a user runs it: the classes the build's DWG modules register, the nexus
// fixture's records, and a copy that ezdxf reads (its classes, each KVNEXUS record's groups after the
// marker, an audit with nothing to report); a record its class cannot read is copied as it was.
#include "commandtest.h"
#include "test_util.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using gxhost_test::ReadFile;
using gxhost_test::TempDir;
using gxhost_test::WriteFile;
using translatortest::RunCommand;

const std::string kGxhost = std::string(GX_BIN_DIR) + "/gxhost";
const std::string kNexus = std::string(GX_SOURCE_DIR) + "/modules/custom_entities/tests/data/nexus.dxf";

// ezdxf's reading: the audit, the classes, then each KVNEXUS record's groups after its marker.
const char* const kEzdxfScript = R"PY(
import sys, ezdxf
doc = ezdxf.readfile(sys.argv[1])
a = doc.audit()
print("audit", len(a.errors), len(a.fixes))
for c in doc.classes:
    print("class", c.dxf.name, c.dxf.cpp_class_name, c.dxf.flags, c.dxf.is_an_entity)
for o in doc.objects.query("KVNEXUS"):
    tags = o.xtags.get_subclass("KvNexus")
    print(o.dxf.handle, " ".join("%d:%s" % (t.code, t.value) for t in tags[1:]))
)PY";

TEST(GxhostDwgObj, ClassesDumpAndCopyRunAsTheUserSeesThem) {
    std::string output;
    ASSERT_EQ(RunCommand(kGxhost + " dwgobj classes", output), 0) << output;
    EXPECT_EQ(output,
              "KvPointEntity      parent OdDbPoint   dxf KVPOINTENTITY     proxy 1023  dwg 23.0  CustomEntities|Description: Korvan point\n"
              "KvExtendedEntity   parent OdDbEntity  dxf KVEXTENDEDENTITY  proxy 1023  dwg 23.0  CustomEntities|Description: Korvan extended entity\n"
              "KvOptionalData     parent OdDbObject  dxf KVOPTIONALDATA    proxy 0     dwg 23.0  CustomEntities|Description: Korvan extension data object\n"
              "KvNexus            parent OdDbObject  dxf KVNEXUS           proxy 0     dwg 23.0  CustomEntities|Description: Korvan extension data object\n");
    ASSERT_EQ(RunCommand(kGxhost + " dwgobj --load CustomEntities.drx dump " + kNexus, output), 0) << output;
    EXPECT_EQ(output, "KVNEXUS 2A (KvNexus): 100 KvNexus | 70 1 | 90 3 | 90 7 | 90 -1 | 90 0\n"
                      "KVNEXUS 2B (KvNexus): 100 KvNexus | 70 1 | 90 0\n"
                      "KVNEXUS 2C (KvNexus): 100 KvNexus | 70 1 | 90 10 | 90 1 | 90 2 | 90 3 | 90 4 | 90 5 | "
                      "90 6 | 90 7 | 90 8 | 90 9 | 90 10\n");

    TempDir dir;
    const std::string out = dir.File("out.dxf");
    ASSERT_EQ(RunCommand(kGxhost + " dwgobj copy " + kNexus + " " + out, output), 0) << output;
    EXPECT_EQ(ReadFile(out), ReadFile(kNexus));

    REQUIRE_PYTHON_MODULE("ezdxf");
    WriteFile(dir.File("check.py"), kEzdxfScript);
    ASSERT_EQ(RunCommand("/usr/bin/python3 " + dir.File("check.py") + " " + out, output), 0) << output;
    EXPECT_EQ(output, "audit 0 0\n"
                      "class KVPOINTENTITY KvPointEntity 1023 1\n"
                      "class KVEXTENDEDENTITY KvExtendedEntity 1023 1\n"
                      "class KVOPTIONALDATA KvOptionalData 0 0\n"
                      "class KVNEXUS KvNexus 0 0\n"
                      "2A 70:1 90:3 90:7 90:-1 90:0\n"
                      "2B 70:1 90:0\n"
                      "2C 70:1 90:10 90:1 90:2 90:3 90:4 90:5 90:6 90:7 90:8 90:9 90:10\n");
}

TEST(GxhostDwgObj, RecordsTheirClassCannotReadAreCopiedAsTheyWere) {
    // The first nexus's values under another code, and a module that only --load names.
    std::string text = ReadFile(kNexus);
    const std::string good = "100\nKvNexus\n 70\n1\n 90\n3\n 90\n7\n";
    ASSERT_NE(text.find(good), std::string::npos);
    text.replace(text.find(good), good.size(), "100\nKvNexus\n 70\n1\n 90\n3\n 91\n7\n");
    TempDir dir;
    WriteFile(dir.File("in.dxf"), text);
    std::string output;
    ASSERT_EQ(RunCommand(kGxhost + " dwgobj dump " + dir.File("in.dxf"), output), 0) << output;
    EXPECT_NE(output.find("KVNEXUS 2A (KvNexus): not read (eBadDxfSequence), kept as read\n"), std::string::npos)
        << output;
    ASSERT_EQ(RunCommand(kGxhost + " dwgobj copy " + dir.File("in.dxf") + " " + dir.File("out.dxf"), output), 0)
        << output;
    EXPECT_NE(output.find("2 records read through their classes, 1 kept as read"), std::string::npos) << output;
    EXPECT_EQ(ReadFile(dir.File("out.dxf")), text);

    // A --load that does not load fails the run; so do bad command lines and a missing file.
    const std::string notAModule = std::string(GX_BIN_DIR) + "/../lib/libgxdwgdb.so";
    ASSERT_EQ(RunCommand(kGxhost + " dwgobj --load " + notAModule + " dump " + kNexus, output), 1) << output;
    EXPECT_NE(output.find("does not load (eNotAModule)"), std::string::npos) << output;
    EXPECT_EQ(RunCommand(kGxhost + " dwgobj --load NoSuchModule.drx classes", output), 1) << output;
    EXPECT_EQ(RunCommand(kGxhost + " dwgobj copy " + kNexus, output), 2) << output;
    EXPECT_EQ(RunCommand(kGxhost + " dwgobj --frobnicate classes", output), 2) << output;
    EXPECT_EQ(RunCommand(kGxhost + " dwgobj dump " + dir.File("missing.dxf"), output), 1) << output;
    EXPECT_NE(output.find("cannot load"), std::string::npos) << output;
    ASSERT_EQ(RunCommand(kGxhost + " --help", output), 0);
    EXPECT_NE(output.find("dwgobj [--load MODULE]... classes | dump IN.dxf | copy IN.dxf OUT.dxf"), std::string::npos);
}

} // namespace
