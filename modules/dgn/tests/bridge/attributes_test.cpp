// Tags: as TEXTs where they stay alone, and as ATTDEFs in their cell's block with ATTRIBs after the
// cell's INSERT when tags are converted; their values by type, justification and placement.
#include "bridgefixture.h"

#include "bridge/br2errors.h"
#include "bridge/br2text.h"

#include <cmath>
#include <numbers>

namespace bridge_attributes_test {

using namespace bridgetest;
using Dgn8::DesignBuilder;
using Dgn8::TagDefinitionEntry;
using Dgn8::TagValues;

using BridgeAttributes = Bridge;

std::vector<Entity> ListEntities(TkDatabase* db, TkEntityList* list) {
    std::vector<Entity> out;
    TkRewindEntities(db, list);
    for (;;) {
        Entity e{};
        e.body = std::make_shared<TkEntityBody>();
        if (!TkNextEntity(db, list, &e.header, e.body.get())) break;
        out.push_back(e);
    }
    return out;
}

std::vector<Entity> BlockEntities(TkDatabase* db, const char* name) {
    TkHandle block{};
    if (!TkFindBlockRecord(db, name, &block)) return {};
    TkBlockRecord record{};
    TkGetBlockRecord(db, block, &record);
    return ListEntities(db, record.entities);
}

std::string Kinds(const std::vector<Entity>& entities) {
    std::string out;
    for (const Entity& e : entities) {
        const TkSchema* schema = TkEntitySchema(e.header.kind);
        out += (out.empty() ? "" : " ") + std::string(schema && schema->dxfName ? schema->dxfName : "?");
    }
    return out;
}

TagValues Value(const char* text, uint32_t definition = 1) {
    TagValues values;
    values.definition = definition;
    values.text = text;
    values.size1 = 100;
    values.size2 = 50;
    values.placement1 = {1, 2, 0};
    values.placement2 = {0.5, 0.5, 0};
    values.justification = 2;
    return values;
}

TagDefinitionEntry Definition(uint32_t id, const char* name, int32_t type = Dgn8::kAttributeString) {
    TagDefinitionEntry d;
    d.id = id;
    d.name = name;
    d.prompt = std::string(name) + "?";
    d.type = type;
    return d;
}

TEST_F(BridgeAttributes, ValueTextsByType) {
    struct Case {
        int32_t type;
        const char* text;
        int16_t int16;
        int32_t int32;
        double real;
        const char* expected;
        uint32_t code;
    };
    const std::vector<Case> cases = {
        {Dgn8::kAttributeString, "plain \\ text", 0, 0, 0, "plain \\ text", 0},
        {Dgn8::kAttributeInt16, "", -32768, 0, 0, "-32768", 0},
        {Dgn8::kAttributeInt32, "", 0, 2147483647, 0, "2147483647", 0},
        {Dgn8::kAttributeDouble, "", 0, 0, 0.5, "0.5", 0},
        {Dgn8::kAttributeDouble, "", 0, 0, 42, "42", 0},
        {Dgn8::kAttributeBinary, "", 0, 0, 0, "", br2::kNotSupported},
    };
    for (const Case& c : cases) {
        DesignBuilder b;
        TagValues values = Value(c.text);
        values.type = c.type;
        values.int16 = c.int16;
        values.int32 = c.int32;
        values.real = c.real;
        b.Flat().Tag(1, values);
        auto design = b.Build();
        Dgn8::IDPElement* raw = nullptr;
        design->Model(0)->GetElementById(1, &raw);
        Dgn8::Ref<Dgn8::IDPElement> element(raw);
        Dgn8::Ref<Dgn8::IDPAttribute> tag(Dgn8::Query<Dgn8::IDPAttribute>(raw));
        char out[64];
        EXPECT_EQ(br2text::TagValueText(tag.Get(), 2048, out, sizeof out), c.code) << c.expected;
        EXPECT_STREQ(out, c.expected);
    }
}

TEST_F(BridgeAttributes, TagsThatStayAloneBecomeTextsAtTheirPlacement) {
    DesignBuilder b;
    b.TableFont(100, "Arial").TableFont(3, "Courier");
    b.Flat().Line({0, 0, 0}, {1, 0, 0}).Id(5);
    TagValues left = Value("left");
    b.Tag(5, left).Id(10); // on a line: no block, a TEXT
    TagValues centred = Value("centred");
    centred.justification = 7;
    centred.font = 3;
    b.Tag(5, centred).Id(11);
    TagValues raw = Value("");
    raw.type = Dgn8::kAttributeBinary;
    b.Tag(5, raw).Id(12);
    RecordingTuner tuner;
    auto run = Convert(b, &tuner);
    ASSERT_EQ(run->code, 0u);
    std::vector<Entity> texts;
    for (const Entity& e : ModelEntities(run->db))
        if (e.header.kind == TK_TEXT) texts.push_back(e);
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(tuner.errors, (std::vector<std::pair<int, uint64_t>>{{int(br2::kNotSupported), 12}}));

    const TkTextBody& a = texts[0].body->text;
    EXPECT_STREQ(a.value, "left");
    EXPECT_DOUBLE_EQ(a.height, 0.6);
    EXPECT_DOUBLE_EQ(a.widthFactor, 2);
    EXPECT_EQ(a.horizontal, 0);
    EXPECT_EQ(a.vertical, 1);
    EXPECT_EQ(RecordName(run->db, a.style), "Arial"); // no font of its own: 100
    // Bottom: moved down by Arial's descent (0.21 of the height).
    EXPECT_DOUBLE_EQ(a.alignment[0], 1.5);
    EXPECT_DOUBLE_EQ(a.alignment[1], 2.5);
    EXPECT_DOUBLE_EQ(a.insertion[0], 1.5);
    EXPECT_NEAR(a.insertion[1], 2.5 - 0.21 * 0.6, 1e-12);

    const TkTextBody& c = texts[1].body->text;
    EXPECT_EQ(RecordName(run->db, c.style), "Courier");
    EXPECT_EQ(c.horizontal, 4);
    EXPECT_EQ(c.vertical, 2);
    // Centred on the alignment point by the metric: 7 characters of 0.6 x height x width factor.
    EXPECT_NEAR(c.insertion[0], 1.5 - 7 * 0.6 * 0.6 * 2 / 2, 1e-12);
    EXPECT_NEAR(c.insertion[1], 2.5 - 0.3, 1e-12);
}

TEST_F(BridgeAttributes, TagsOfACellStayTextsWhenTagsAreNotConverted) {
    DesignBuilder b;
    b.TableTagDefinition(Definition(1, "NAME"));
    b.Flat().BeginCell("C").Line({0, 0, 0}, {1, 0, 0}).End().Id(10);
    TagValues flat = Value("v");
    flat.size2 = 0; // no width reference: width factor 1
    b.Tag(10, flat).Id(11);
    RecordingTuner tuner;
    tuner.answers["GetConvertTags"] = 0;
    auto run = Convert(b, &tuner);
    ASSERT_EQ(run->code, 0u);
    const std::vector<Entity> model = ModelEntities(run->db);
    EXPECT_EQ(Kinds(model), "INSERT TEXT");
    ASSERT_EQ(model.size(), 2u);
    EXPECT_EQ(model[0].body->insert.attributesFollow, 0);
    EXPECT_STREQ(model[1].body->text.value, "v");
    EXPECT_EQ(model[1].body->text.widthFactor, 1);
}

TEST_F(BridgeAttributes, JustificationTable) {
    const int16_t expected[16][2] = {{0, 3}, {0, 2}, {0, 1}, {0, 3}, {0, 2}, {0, 1}, {4, 3}, {4, 2},
                                     {4, 1}, {2, 3}, {2, 2}, {2, 1}, {2, 3}, {2, 2}, {2, 1}, {-1, -1}};
    for (int j = 0; j < 16; ++j) {
        int16_t h = -1, v = -1;
        EXPECT_EQ(br2text::TagAlignment(j, &h, &v), j < 15) << j;
        EXPECT_EQ(h, expected[j][0]) << j;
        EXPECT_EQ(v, expected[j][1]) << j;
    }
}

TEST_F(BridgeAttributes, DeferredTagsBecomeDefinitionsAndAttributesOfTheirInsert) {
    DesignBuilder b;
    b.TableTagDefinition(Definition(1, "OWNER"));
    TagDefinitionEntry count = Definition(2, "COUNT", Dgn8::kAttributeInt32);
    count.int32 = 42;
    b.TableTagDefinition(count);
    TagDefinitionEntry ratio = Definition(7, "RATIO", Dgn8::kAttributeDouble);
    ratio.real = 0.5;
    ratio.set = 1;
    b.TableTagDefinition(ratio);
    b.Flat();
    b.Tag(10, Value("first", 1)).Id(1); // before its cell
    b.BeginCell("C").Line({0, 0, 0}, {1, 0, 0}).End().Id(10);
    TagValues number = Value("", 2);
    number.type = Dgn8::kAttributeInt32;
    number.int32 = 7;
    b.Tag(10, number).Id(2);
    b.Tag(10, Value("third", 7)).Id(3);
    b.Tag(10, Value("none", 99)).Id(4); // no definition has the id
    RecordingTuner tuner;
    tuner.answers["GetConvertTags"] = 1;
    auto run = Convert(b, &tuner);
    ASSERT_EQ(run->code, 0u);
    EXPECT_EQ(tuner.errors, (std::vector<std::pair<int, uint64_t>>{{int(br2::kInternalError), 4}}));

    const std::vector<Entity> block = BlockEntities(run->db, "C(10)");
    EXPECT_EQ(Kinds(block), "BLOCK LINE ATTDEF ATTDEF ATTDEF ENDBLK");
    ASSERT_EQ(block.size(), 6u);
    const TkAttributeBody& owner = block[2].body->attribute;
    EXPECT_STREQ(owner.tag, "OWNER");
    EXPECT_STREQ(owner.prompt, "OWNER?");
    EXPECT_STREQ(owner.value, "");
    EXPECT_EQ(owner.insertion[0], 0);
    EXPECT_STREQ(block[3].body->attribute.value, "42");
    EXPECT_STREQ(block[4].body->attribute.value, "0.5");
    EXPECT_STREQ(block[4].body->attribute.tag, "RATIO");

    const std::vector<Entity> model = ModelEntities(run->db);
    EXPECT_EQ(Kinds(model), "INSERT ATTRIB ATTRIB ATTRIB SEQEND");
    ASSERT_EQ(model.size(), 5u);
    EXPECT_EQ(model[0].body->insert.attributesFollow, 1);
    // Newest first.
    EXPECT_STREQ(model[1].body->attribute.tag, "RATIO");
    EXPECT_STREQ(model[1].body->attribute.value, "third");
    EXPECT_STREQ(model[2].body->attribute.value, "7");
    EXPECT_STREQ(model[3].body->attribute.value, "first");
    EXPECT_EQ(model[3].body->attribute.vertical, 1);
    EXPECT_DOUBLE_EQ(model[3].body->attribute.alignment[0], 1.5);
    EXPECT_EQ(TkCheck(run->db), 0u);
}

TEST_F(BridgeAttributes, TagsOfANestedCellLandOnTheirWorldPlacement) {
    const double quarter = std::numbers::pi / 2;
    DesignBuilder b;
    b.TableTagDefinition(Definition(1, "NAME"));
    b.Flat();
    b.BeginCell("OUTER", Dgn8::Matrix3D::MakeRotation(quarter), {100, 0, 0});
    b.Line({100, 0, 0}, {100, 1, 0});
    b.BeginCell("INNER", Dgn8::Matrix3D::MakeRotation(quarter), {100, 10, 0}).Line({100, 10, 0}, {99, 10, 0});
    b.End().Id(20);
    b.End().Id(21);
    TagValues values = Value("v");
    values.justification = 0; // top left
    values.placement1 = {100, 20, 0};
    values.placement2 = {0, 0, 0};
    values.rotation = quarter;
    b.Tag(20, values).Id(1);
    RecordingTuner tuner;
    tuner.answers["GetConvertTags"] = 1;
    auto run = Convert(b, &tuner);
    ASSERT_EQ(run->code, 0u);
    const std::vector<Entity> outer = BlockEntities(run->db, "OUTER(21)");
    EXPECT_EQ(Kinds(outer), "BLOCK LINE INSERT ATTRIB SEQEND ENDBLK");
    ASSERT_EQ(outer.size(), 6u);
    // The INSERT lies in OUTER's coordinates (turned a quarter about (100, 0)): so does its
    // attribute, with the tag's angle relative to OUTER.
    const TkAttributeBody& a = outer[3].body->attribute;
    EXPECT_NEAR(a.alignment[0], 20, 1e-9);
    EXPECT_NEAR(a.alignment[1], 0, 1e-9);
    EXPECT_NEAR(a.rotation, 0, 1e-12);
    EXPECT_NEAR(a.insertion[0], 20, 1e-9);
    EXPECT_NEAR(a.insertion[1], -a.height, 1e-9); // top: down by the height
    EXPECT_EQ(TkCheck(run->db), 0u);
}

} // namespace bridge_attributes_test
