// The material table: blocks of material text in, the table and the material file out.
#include "coredb_fixture.h"

#include <fstream>
#include <sstream>

namespace materialstest {

// Feeds text to the reader and looks at what reached the application's material table.
class MaterialTest : public HostTest {
protected:
    TableStruct* Table() { return AppGetTableEx(app_, APP_TABLE_MATERIALS); }
    // Answers the number of blocks read, or -1 when the text is refused.
    int Read(const std::string& text) {
        std::istringstream in(text);
        return dbReadMaterial(&in);
    }
    // The pointer leads into the table's own data, so look the material up again after a further
    // Read, which may replace it. A missing name gives null.
    const HostMaterial* Find(const char* name) {
        const TableEntry e = TableEntryGetIDFirst(Table(), nullptr, name);
        return e ? static_cast<const HostMaterial*>(TableEntryGetData(Table(), e)) : nullptr;
    }
};

// Every item, the last included, ends in a semicolon and a space, so blocks can be joined by plain
// concatenation.
const char kRedMaterial[] = "<Material>; MTS, MTS0, -1; LW Version, 5a0; <Shader>; plain, 1; <Properties>; "
                    "colour, 4, 255, 0, 0; <EndProperties>; <EndShader>; <Shader>; plain coverage, 3; "
                    "<Properties>; coverage, 2, 0, 1, 0.7500; <EndProperties>; <EndShader>; <EndMaterial>; ";

TEST_F(MaterialTest, BlocksFillTheTableAndARepeatedNameReplaces) {
    EXPECT_TRUE(dbIsMaterialSupportPresent());
    EXPECT_EQ(TableCount(Table()), 0);
    const std::string two = std::string(kRedMaterial) +
                            "<Material>; MTS, MTS1, -1; <Shader>; none, 4; <Properties>; <EndProperties>; "
                            "<EndShader>; <EndMaterial>; ";
    ASSERT_EQ(Read(two), 2);
    ASSERT_EQ(TableCount(Table()), 2);
    // The table's key is the library and the name joined by a backslash, not the name alone.
    const HostMaterial* m = Find("MTS\\MTS0");
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->library, "MTS");
    EXPECT_EQ(m->name, "MTS0");
    EXPECT_EQ(m->id, -1);
    // The version is read as hexadecimal: "5a0" is 1440.
    EXPECT_EQ(m->version, 0x5a0ul);
    ASSERT_EQ(m->shaders.size(), 2u);
    EXPECT_EQ(m->shaders[0].name, "plain");
    EXPECT_EQ(m->shaders[0].slot, 1);
    ASSERT_EQ(m->shaders[0].properties.size(), 1u);
    EXPECT_EQ(m->shaders[0].properties[0].name, "colour");
    EXPECT_EQ(m->shaders[0].properties[0].type, 4);
    EXPECT_EQ(m->shaders[0].properties[0].values, (std::vector<std::string>{"255", "0", "0"}));
    // Values stay as text, so "0.7500" keeps its trailing zeros and can be written back unchanged.
    EXPECT_EQ(m->shaders[1].properties[0].values, (std::vector<std::string>{"0", "1", "0.7500"}));

    std::string green = kRedMaterial;
    // Both colour texts are nine characters long, and the first match is the colour property of
    // the first shader.
    green.replace(green.find("255, 0, 0"), 9, "0, 255, 0");
    ASSERT_EQ(Read(green), 1);
    // One block was read, but it took the place of the old MTS\MTS0, so the count stays at 2.
    EXPECT_EQ(TableCount(Table()), 2);
    EXPECT_EQ(Find("MTS\\MTS0")->shaders[0].properties[0].values[1], "255");

    // The material file holds one block a line, as read.
    ASSERT_TRUE(dbUpdateMaterialFile(0, 0));
    std::ifstream file(HostMaterialFilePath());
    std::string line;
    std::getline(file, line);
    // The replaced material keeps its place ahead of MTS1, and the line matches down to the space
    // after the last semicolon.
    EXPECT_EQ(line, green);
    std::getline(file, line);
    EXPECT_EQ(line.substr(0, 30), "<Material>; MTS, MTS1, -1; <Sh");
}

TEST_F(MaterialTest, MalformedTextIsRefusedWhole) {
    const char* bad[] = {
        "colour, 4, 1, 2, 3; ",                     // no block
        "<Material>; MTS, MTS0; <EndMaterial>; ",   // header without id
        "<Material>; MTS, MTS0, -1; ",              // no end
        "<Material>; MTS, MTS0, -1; <EndMaterial>", // end without ';'
        "<Material>; MTS, MTS0, -1; <Shader>; plain, 1; <Properties>; colour, 4, 256, 0, 0; "
        "<EndProperties>; <EndShader>; <EndMaterial>; ", // colour out of range
        "<Material>; MTS, MTS0, -1; <Shader>; plain, 1; <Properties>; coverage, 2, 0, 1; "
        "<EndProperties>; <EndShader>; <EndMaterial>; ", // three reals expected
        "<Material>; MTS, MTS0, -1; <Shader>; plain, x; <Properties>; <EndProperties>; <EndShader>; "
        "<EndMaterial>; ", // slot no number
        "<Material>; MTS, MTS0, -1; LW Version, zz; <EndMaterial>; ",
    };
    for (const char* text : bad) {
        // A good block goes in front of each bad one. The empty table afterwards shows that
        // nothing is stored until the whole text has been accepted.
        EXPECT_EQ(Read(std::string(kRedMaterial) + text), -1) << text;
        EXPECT_EQ(TableCount(Table()), 0) << text;
    }
    EXPECT_EQ(dbReadMaterial(nullptr), -1);
    // An empty text is valid and holds no blocks, unlike a null stream, which is an error.
    EXPECT_EQ(Read(""), 0);
    HostSetMaterialSupport(false);
    EXPECT_FALSE(dbIsMaterialSupportPresent());
    // The switch is not tied to app_, so it is put back before the test ends.
    HostSetMaterialSupport(true);
}

} // namespace materialstest
