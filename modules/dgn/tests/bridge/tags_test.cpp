// The tag manager: INSERTs recorded while tags are to be converted, tags kept only when their target
// forms a block, and each kept tag finding the INSERT of its target wherever it stands in the model.
#include "bridgefixture.h"

#include "bridge/br2errors.h"
#include "bridge/br2main.h"

namespace bridge_tags_test {

using namespace bridgetest;
using Dgn8::DesignBuilder;
using Dgn8::Ref;

using BridgeTags = Bridge;

// A converter run on model 0, its database closed at the end; the tag manager keeps what the run
// recorded.
struct TagRun {
    std::shared_ptr<Dgn8::Design> design;
    BR2Tuner tuner;
    std::unique_ptr<BR2Main> converter;
    TkDatabase* db = nullptr;

    TagRun(DesignBuilder& b, BR2Dgn2DwgTuner* caller) : design(b.Build()), tuner(caller) {
        converter = std::make_unique<BR2Main>(design->Model(0), &tuner);
        EXPECT_EQ(converter->Run(&db), 0u);
    }
    ~TagRun() {
        converter.reset();
        if (db) TkCloseDatabase(db);
    }
    BR2TagManager& Tags() { return converter->Wrapper().TagManager(); }
    // The top-level element with the id.
    Ref<Dgn8::IDPElement> Element(uint64_t id) {
        Dgn8::IDPElement* raw = nullptr;
        design->Model(0)->GetElementById(id, &raw);
        return Ref<Dgn8::IDPElement>(raw);
    }
};

TEST_F(BridgeTags, EveryInsertIsRecordedOnlyWhenTagsAreConverted) {
    for (const int convert : {1, 0}) {
        DesignBuilder b;
        b.BeginSharedCellDefinition("S").Line({0, 0, 0}, {1, 0, 0}).End();
        b.BeginCell("A").Line({0, 0, 0}, {1, 0, 0}).BeginCell("B").Line({0, 0, 0}, {1, 0, 0}).End().End();
        b.SharedCellInstance("S", {}, {3, 0, 0});
        RecordingTuner caller;
        caller.answers["GetConvertTags"] = convert;
        TagRun run(b, &caller);
        EXPECT_EQ(run.Tags().GetInsertRecordCount(), convert == 1 ? 3u : 0u) << convert;
    }
}

TEST_F(BridgeTags, KeptTagsFindTheInsertOfTheirTarget) {
    DesignBuilder b;
    b.Tag(10).Id(1);                              // before its cell
    b.BeginCell("EMPTY").Element(99).End().Id(5); // its block is removed
    b.Line({0, 0, 0}, {1, 0, 0}).Id(6);           // not a block
    b.BeginCell("C").Line({0, 0, 0}, {1, 0, 0}).End().Id(10);
    b.Tag(10).Id(11); // a second tag on the same cell
    b.Tag(6).Id(12);
    b.Tag(5).Id(13);
    b.Tag(999).Id(14); // no target
    TagRun run(b, nullptr);
    BR2TagManager& tags = run.Tags();
    // The run kept 1, 11 and 13 (tags are converted by default); the others are refused.
    for (const uint64_t id : {12, 14})
        EXPECT_EQ(tags.AddTag(run.Element(id).Get()), br2::kInvalidParameter) << id;
    EXPECT_EQ(tags.AddTag(nullptr), br2::kInvalidParameter);
    ASSERT_EQ(tags.GetTagCount(), 3u);

    BR2InsertRecord first, second;
    ASSERT_EQ(tags.FindInsertForTag(0, &first), 0u);
    ASSERT_EQ(tags.FindInsertForTag(1, &second), 0u);
    EXPECT_EQ(first.id, 10u);
    EXPECT_EQ(TkHandleValue(first.insert), TkHandleValue(second.insert));
    TkEntityHeader header{};
    TkEntityBody body;
    ASSERT_TRUE(TkGetEntity(run.db, first.insert, &header, &body));
    EXPECT_EQ(header.kind, TK_INSERT);
    EXPECT_EQ(TkHandleValue(body.insert.block), TkHandleValue(first.block));

    BR2InsertRecord untouched;
    untouched.id = 77;
    EXPECT_EQ(tags.FindInsertForTag(2, &untouched), br2::kNotFound); // the removed block
    EXPECT_EQ(untouched.id, 77u);
    EXPECT_EQ(tags.FindInsertForTag(3, &untouched), br2::kInvalidIndex);
    EXPECT_EQ(tags.FindInsertForTag(0, nullptr), br2::kInvalidParameter);

    Dgn8::IDPElement* raw = nullptr;
    ASSERT_EQ(tags.GetTag(1, &raw), 0u);
    Ref<Dgn8::IDPElement> tag(raw);
    EXPECT_EQ(tag->GetId(), 11u);
    EXPECT_EQ(tags.GetTag(3, &raw), br2::kInvalidIndex);
    EXPECT_EQ(tags.GetTag(0, nullptr), br2::kInvalidParameter);

    Dgn8::IDPElement* target = nullptr;
    EXPECT_FALSE(tags.GetTagTarget(run.Element(12).Get(), &target)); // the line: told, and given
    ASSERT_NE(target, nullptr);
    EXPECT_EQ(target->GetId(), 6u);
    target->Release();

    tags.ClearTags();
    EXPECT_EQ(tags.GetTagCount(), 0u);
    EXPECT_EQ(tags.GetInsertRecordCount(), 0u);
}

} // namespace bridge_tags_test
