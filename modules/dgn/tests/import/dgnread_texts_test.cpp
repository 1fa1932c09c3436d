// DGNREAD through the bridge and the host's DWG translator on a built design holding texts in the
// design's fonts and in one the import substitutes, a tolerance frame and tags on a cell and on a
// line: host texts with their fonts, heights and angles, and the cell's tags as attributes of its
// insert.
#include "dgnlib/builder.h"
#include "translatorfixture.h"

#include <coredb.h>
#include <gxwin.h>
#include <hostapp.h>

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

namespace dgnread_texts_test {

class DgnReadTextsTest : public TranslatorHostTest {
protected:
    void SetUp() override {
        TranslatorHostTest::SetUp();
        HostSetPlugInDir(GX_MODULE_DIR);
        Dgn8::Registry::Clear();
    }
    void TearDown() override {
        module_.reset();
        Dgn8::Registry::Clear();
        HostSetPlugInDir("");
        TranslatorHostTest::TearDown();
    }
    int Read(const std::string& path) {
        if (!module_) module_ = translatortest::LoadModule("DgnTranslator.so");
        return module_->Read(path.c_str(), 0, 0, d_, app_, nullptr, 0);
    }
    static std::string Info(GraphicStruct* g) {
        char text[128] = "";
        GraphicGetInfoString(g, text, sizeof text);
        return text;
    }
    static std::string Font(GraphicStruct* g) {
        char font[64] = "";
        GraphicGetTextFont(g, font, sizeof font);
        return font;
    }
    std::unique_ptr<HostTranslator> module_;
};

TEST_F(DgnReadTextsTest, TextsKeepTheirFontsAndTagsBecomeAttributesOfTheirInsert) {
    Dgn8::DesignBuilder b;
    b.TableFont(3, "Arial").TableFont(200, "Arial").TableFont(201, "Courier");
    Dgn8::TagDefinitionEntry owner;
    owner.id = 1;
    owner.name = "OWNER";
    owner.prompt = "Owner";
    b.TableTagDefinition(owner);
    Dgn8::TagDefinitionEntry count;
    count.id = 2;
    count.name = "COUNT";
    count.type = Dgn8::kAttributeInt32;
    b.TableTagDefinition(count);
    b.Flat();
    Dgn8::TextValues plain;
    plain.text = "Demo Text";
    plain.font = 200;
    plain.height = 2.5;
    plain.width = 2.5;
    b.Text(plain, {1, 2, 0}, std::numbers::pi / 6);
    Dgn8::TextValues substituted; // the file names "Arial", the import's font map "romans.shx"
    substituted.text = "mapped";
    substituted.font = 3;
    b.Text(substituted, {0, 0, 0});
    Dgn8::TextValues frame;
    frame.text = "[j|0.1|A]";
    frame.font = 101;
    frame.height = 0.5;
    b.Text(frame, {5, 5, 0});
    b.BeginCell("DOOR", {}, {20, 0, 0}).Line({20, 0, 0}, {21, 0, 0}).End().Id(50);
    b.Line({0, 10, 0}, {1, 10, 0}).Id(60);
    Dgn8::TagValues first;
    first.definition = 1;
    first.text = "me";
    first.font = 201;
    first.size1 = first.size2 = 100;
    first.placement1 = {21, 1, 0};
    b.Tag(50, first);
    Dgn8::TagValues second;
    second.definition = 2;
    second.type = Dgn8::kAttributeInt32;
    second.int32 = 7;
    second.font = 201;
    b.Tag(50, second);
    Dgn8::TagValues onLine;
    onLine.definition = 1;
    onLine.text = "line tag";
    onLine.placement1 = {0, 11, 0};
    b.Tag(60, onLine);
    const std::string path = File("texts.dgn");
    b.Register(path, Dgn8::DesignVersion::V8);
    ASSERT_EQ(Read(path), 1);

    const std::vector<GraphicStruct*> texts = ModelGraphics(GRAPHIC_KIND_TEXT);
    ASSERT_EQ(texts.size(), 4u);
    EXPECT_EQ(Info(texts[0]), "Demo Text");
    EXPECT_EQ(Font(texts[0]), "Arial");
    EXPECT_NEAR(TextGetH(texts[0]), 2.5, 1e-9);
    EXPECT_NEAR(TextGetA(texts[0]), std::numbers::pi / 6, 1e-9);
    EXPECT_EQ(Info(texts[1]), "mapped");
    EXPECT_EQ(Font(texts[1]), "romans.shx");
    // The frame: its text in the tolerance font's codes, at its height.
    EXPECT_NE(Info(texts[2]).find("%%v0.1%%v"), std::string::npos) << Info(texts[2]);
    EXPECT_NEAR(TextGetH(texts[2]), 0.5, 1e-9);
    EXPECT_EQ(Info(texts[3]), "line tag");

    const std::vector<GraphicStruct*> inserts = ModelGraphics(GRAPHIC_KIND_INSERT);
    ASSERT_EQ(inserts.size(), 1u);
    std::vector<GraphicStruct*> attributes;
    HostPosition pos = 0;
    for (GraphicStruct* a = GraphicFirst(inserts[0], &pos); a; a = GraphicNext(inserts[0], &pos))
        if (GraphicTextIsAttribute(a)) attributes.push_back(a);
    ASSERT_EQ(attributes.size(), 2u);
    const struct {
        const char* tag;
        const char* value;
    } expected[] = {{"COUNT", "7"}, {"OWNER", "me"}}; // the newer tag first
    for (size_t i = 0; i < attributes.size(); ++i) {
        char tag[32] = "";
        GraphicTextGetAttributeTag(attributes[i], tag, sizeof tag);
        EXPECT_STREQ(tag, expected[i].tag);
        EXPECT_EQ(Info(attributes[i]), expected[i].value);
        EXPECT_EQ(Font(attributes[i]), "Courier");
    }
    // The owner's tag where the design put it, 100 units of size tall in the tag's scale.
    const VertexStruct* at = GraphicVertexAt(attributes[1], 0);
    EXPECT_NEAR(VertexGetX(at), 21, 1e-9);
    EXPECT_NEAR(VertexGetY(at), 1, 1e-9);
    EXPECT_NEAR(TextGetH(attributes[1]), 0.6, 1e-9);
}

} // namespace dgnread_texts_test
