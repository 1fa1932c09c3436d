// Editing brush styles as the brush-style editor does: whole data records copied, compared and
// swapped, gradient blocks of a fixed byte layout, patterns changed and removed, styles removed and
// renamed, the table's changed mark, notifications 4 and 5 on the brush table, and default styles
// saved to the INI file and read back by every new drawing.
#include "coredb_fixture.h"

#include <commandtest.h>
#include <coredb.h>
#include <tracelib.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace brushedit_test {

class BrushEditTest : public DrawingTest {
protected:
    void SetUp() override {
        DrawingTest::SetUp();
        t_ = BrushStyleGetHandle(d_);
        ASSERT_TRUE(t_);
    }
    // A hatch style of two patterns, the first one dashed.
    LONG Hatch(const char* name) {
        const LONG id = BrushStyleNew(t_, name, BRUSH_KIND_HATCH);
        const double dashes[] = {0.5, -0.25};
        BrushStyleAddPattern(t_, id, BrushPatternNew(1.5, 0, 0, 0, 2.0, 0, nullptr));
        BrushStyleAddPattern(t_, id, BrushPatternNew(0.25, 1, 2, 0.5, 1.0, 2, dashes));
        return id;
    }
    // The bytes of a gradient block of `type`.
    static std::vector<BYTE> DefaultGradient(int type) {
        std::vector<BYTE> bytes(size_t(gdpInitDefaultGradientBrush(type, nullptr)));
        gdpInitDefaultGradientBrush(type, bytes.data());
        return bytes;
    }
    static void* HostBlock(const std::vector<BYTE>& bytes) {
        void* block = DBAPINewEx(bytes.size());
        std::memcpy(block, bytes.data(), bytes.size());
        return block;
    }
    // A gradient-fill style holding the default gradient of `type`.
    LONG Gradient(const char* name, int type) {
        const LONG id = BrushStyleNew(t_, name, BRUSH_KIND_GRADIENT);
        void* block = HostBlock(DefaultGradient(type));
        EXPECT_EQ(BrushStyleSetBitmap(t_, id, block, 0, 0, 0, 0), 1);
        DBAPIDisposeEx(block);
        return id;
    }
    std::vector<double> PatternValues(LONG id, int index) {
        HostPosition pos = 0;
        BrushPatternStruct* p = BrushStyleGetFirstPattern(t_, id, &pos);
        for (int i = 0; p && i < index; ++i)
            p = BrushStyleGetNextPattern(t_, id, &pos);
        if (!p) return {};
        std::vector<double> v(5);
        int count = 0;
        const double* dashes = nullptr;
        BrushPatternGetData(p, &v[0], &v[1], &v[2], &v[3], &v[4], &count, &dashes);
        v.insert(v.end(), dashes, dashes + count);
        return v;
    }
    // Every style of a drawing's table by name: "name:kind".
    static std::vector<std::string> Listed(DrawingStruct* d) {
        TableStruct* t = BrushStyleGetHandle(d);
        std::vector<std::string> out;
        HostPosition pos = 0;
        for (TableEntry id = TableEntryFirst(t, &pos); id; id = TableEntryNext(t, &pos)) {
            char name[260];
            TableEntryGetName(t, id, name, sizeof name);
            out.push_back(std::string(name) + ":" + std::to_string(BrushStyleGetFlags(t, id) & BRUSH_FLAG_KIND_MASK));
        }
        return out;
    }
    std::string Section() const {
        char section[128];
        DBAPILoadString(HOST_STRING_BRUSH_DEFAULTS_SECTION, section, sizeof section);
        return section;
    }
    TableStruct* t_ = nullptr;
};

// The kind the editor reads in the low two bits: 3 hatch, 0 bitmap, 1 gradient fill, 2 not editable;
// "Solid Fill" is a gradient-fill style without gradient data.
TEST_F(BrushEditTest, TheLowTwoFlagBitsAreTheEditorsKind) {
    const struct {
        const char* name;
        int kind;
        DWORD low;
    } rows[] = {{"H", BRUSH_KIND_HATCH, 3}, {"B", BRUSH_KIND_BITMAP, 0}, {"G", BRUSH_KIND_GRADIENT, 1},
                {"W", BRUSH_KIND_WINHATCH, 2}};
    for (const auto& r : rows) {
        const LONG id = BrushStyleNew(t_, r.name, r.kind);
        ASSERT_NE(id, 0) << r.name;
        EXPECT_EQ(BrushStyleGetFlags(t_, id) & BRUSH_FLAG_KIND_MASK, r.low) << r.name;
        EXPECT_EQ(BrushStyleGetKind(t_, id), WORD(r.kind)) << r.name;
    }
    EXPECT_EQ(BrushStyleGetFlags(t_, 1) & BRUSH_FLAG_KIND_MASK, 1u);
    void* block = reinterpret_cast<void*>(1);
    EXPECT_EQ(BrushStyleGetBitmap(t_, 1, &block), 0);
    EXPECT_EQ(block, nullptr);
}

// The gradient block, byte for byte: header fields at their offsets, 12-byte points, the trailing
// block's position, and the default of every type.
TEST_F(BrushEditTest, GradientBlocksHaveTheirFixedLayout) {
    const std::vector<BYTE> radial = DefaultGradient(GRADIENT_TYPE_RADIAL);
    ASSERT_EQ(radial.size(), 28u + 2 * 12);
    auto i32 = [](const BYTE* p) { return INT32(p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24); };
    auto f32 = [](const BYTE* p) {
        float f;
        std::memcpy(&f, p, 4);
        return f;
    };
    EXPECT_EQ(i32(&radial[8]), GRADIENT_TYPE_RADIAL);
    EXPECT_EQ(radial[24] | radial[25] << 8, 2);  // the point count
    EXPECT_EQ(f32(&radial[16]), 1.0f);           // focus scale
    EXPECT_EQ(f32(&radial[28]), 0.0f);           // the centre
    EXPECT_EQ(f32(&radial[28 + 12]), 1.0f);      // the radius: x of point 1
    EXPECT_EQ(i32(&radial[28 + 8]), 0x0000FF);   // red, blue, green by index as stored
    EXPECT_EQ(i32(&radial[28 + 20]), 0x00FF00);
    EXPECT_EQ(gdpGetGradBrushDataStructSize(radial.data(), 0), 52);
    EXPECT_EQ(gdpGetGradBrushDataStructSize(radial.data(), 1), 52);

    std::vector<BYTE> trailed = radial;
    trailed[0] |= GRADIENT_FLAG_TRAILER;
    EXPECT_EQ(gdpGetGradBrushDataStructSize(trailed.data(), 0), 52 + 128);
    EXPECT_EQ(gdpGetGradBrushDataStructSize(trailed.data(), 1), 52);
    trailed[24] = 0xFF; // a count of -1 counts as none
    trailed[25] = 0xFF;
    EXPECT_EQ(gdpGetGradBrushDataStructSize(trailed.data(), 1), 28);
    EXPECT_EQ(gdpGetGradBrushDataStructSize(nullptr, 0), 0);

    const int points[] = {2, 2, 2, 2, 2, 5, 5};
    for (int type = 0; type <= 6; ++type) {
        const std::vector<BYTE> b = DefaultGradient(type);
        EXPECT_EQ(b.size(), size_t(28 + 12 * points[type])) << type;
        EXPECT_EQ(gdpGetGradBrushDataStructSize(b.data(), 0), int(b.size())) << type;
    }
    const std::vector<BYTE> diamond = DefaultGradient(GRADIENT_TYPE_DIAMOND);
    EXPECT_EQ(f32(&diamond[28 + 12]), 1.0f); // the radius vector (1, 0)
    EXPECT_EQ(f32(&diamond[28 + 12 + 4]), 0.0f);
    EXPECT_EQ(gdpInitDefaultGradientBrush(7, nullptr), 0);
    EXPECT_EQ(gdpInitDefaultGradientBrush(-1, nullptr), 0);
}

// A gradient-fill style keeps a copy of the block it is given; "Solid Fill" takes none, and a block
// smaller than its header says is refused.
TEST_F(BrushEditTest, GradientStylesCopyTheBlockTheyAreGiven) {
    const LONG id = BrushStyleNew(t_, "Sunset", BRUSH_KIND_GRADIENT);
    std::vector<BYTE> bytes = DefaultGradient(GRADIENT_TYPE_LINEAR);
    void* block = HostBlock(bytes);
    ASSERT_EQ(BrushStyleSetBitmap(t_, id, block, 0, 0, 0, 0), 1);
    static_cast<BYTE*>(block)[8] = 3; // the caller's block is still the caller's
    void* held = nullptr;
    ASSERT_EQ(BrushStyleGetBitmap(t_, id, &held), int(bytes.size()));
    EXPECT_NE(held, block);
    EXPECT_EQ(std::memcmp(held, bytes.data(), bytes.size()), 0);
    EXPECT_EQ(BrushStyleGetFlags(t_, id), DWORD(BRUSH_FLAG_GRADIENT));

    EXPECT_EQ(BrushStyleSetBitmap(t_, 1, block, 0, 0, 0, 0), 0);
    EXPECT_EQ(BrushStyleGetBitmap(t_, 1, nullptr), 0);
    DBAPIDisposeEx(block);
    // Claims ten points in a block of two.
    bytes[24] = 10;
    void* lying = HostBlock(bytes);
    EXPECT_EQ(BrushStyleSetBitmap(t_, id, lying, 0, 0, 0, 0), 0);
    DBAPIDisposeEx(lying);
    int stack[16] = {};
    EXPECT_EQ(BrushStyleSetBitmap(t_, id, stack, 0, 0, 0, 0), 0); // not a host block
    EXPECT_EQ(BrushStyleGetBitmap(t_, id, nullptr), 52);
    EXPECT_EQ(BrushStyleSetBitmap(t_, id, nullptr, 0, 0, 0, 0), 1); // back to solid
    EXPECT_EQ(BrushStyleGetBitmap(t_, id, nullptr), 0);
}

// The editor's working copy: the current style's record copied into a hidden style, compared, edited
// and written back by swapping records.
TEST_F(BrushEditTest, WorkingCopiesAreCopiedComparedAndWrittenBack) {
    const LONG current = Hatch("Brick");
    const LONG working = BrushStyleNew(t_, "\2\2Brush_Style_1", BRUSH_KIND_HATCH);
    void* empty = TableEntryGetData(t_, working);
    BrushStyleDataDisposeEx(&empty, 1);
    EXPECT_EQ(empty, nullptr);
    EXPECT_EQ(TableEntryGetData(t_, working), nullptr); // the style let go of the freed record
    ASSERT_EQ(TableEntrySetData(t_, working, BrushStyleDataCopy(TableEntryGetData(t_, current))), 1);
    EXPECT_EQ(BrushStyleCheck(t_, current, TableEntryGetData(t_, working)), 1);
    EXPECT_EQ(PatternValues(working, 0), PatternValues(current, 0));

    // An edit of the copy leaves the style alone and makes them differ.
    HostPosition pos = 0;
    BrushPatternStruct* p = BrushStyleGetFirstPattern(t_, working, &pos);
    const double dash[] = {1.0, -1.0};
    ASSERT_EQ(BrushPatternSetData(p, 0.5, 3, 4, 0, 1.5, 2, dash), 1);
    EXPECT_EQ(BrushStyleCheck(t_, current, TableEntryGetData(t_, working)), 0);
    EXPECT_EQ(PatternValues(current, 0), (std::vector<double>{0.25, 1, 2, 0.5, 1.0, 0.5, -0.25}));
    EXPECT_EQ(PatternValues(working, 0), (std::vector<double>{0.5, 3, 4, 0, 1.5, 1.0, -1.0}));

    // The commit: the old record freed, a copy of the working copy's put in its place.
    void* old = TableEntryGetData(t_, current);
    BrushStyleDataDisposeEx(&old, 1);
    EXPECT_EQ(BrushStyleGetFlags(t_, current), 0u);
    ASSERT_EQ(TableEntrySetData(t_, current, BrushStyleDataCopy(TableEntryGetData(t_, working))), 1);
    EXPECT_EQ(BrushStyleCheck(t_, current, TableEntryGetData(t_, working)), 1);
    EXPECT_EQ(PatternValues(current, 0), (std::vector<double>{0.5, 3, 4, 0, 1.5, 1.0, -1.0}));
    EXPECT_EQ(BrushStyleGetFlags(t_, current), DWORD(BRUSH_FLAG_HATCH));
    EXPECT_EQ(BrushStyleDispose(t_, working), 1);
}

// Records are checked before they are taken: a record another style holds, a pointer that is no
// record, and a bad pattern change are refused; emptying a record and disposing a style's record.
TEST_F(BrushEditTest, RecordsThatAreNotFreeToTakeAreRefused) {
    const LONG a = Hatch("A");
    const LONG b = Gradient("B", GRADIENT_TYPE_RADIAL);
    EXPECT_EQ(TableEntrySetData(t_, a, TableEntryGetData(t_, b)), 0);
    int notARecord[8] = {};
    EXPECT_EQ(TableEntrySetData(t_, a, notARecord), 0);
    EXPECT_EQ(BrushStyleDataCopy(notARecord), nullptr);
    EXPECT_EQ(BrushStyleCheck(t_, a, notARecord), 0);
    EXPECT_EQ(TableEntrySetData(t_, a, TableEntryGetData(t_, a)), 1); // its own: nothing changes
    EXPECT_EQ(PatternValues(a, 1), (std::vector<double>{1.5, 0, 0, 0, 2.0}));

    // A gradient record copied compares equal through its block; emptied, it differs.
    void* copy = BrushStyleDataCopy(TableEntryGetData(t_, b));
    EXPECT_EQ(BrushStyleCheck(t_, b, copy), 1);
    BrushStyleDataDisposeEx(&copy, 0);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(static_cast<BrushStyleData*>(copy)->bitmap, nullptr);
    EXPECT_EQ(BrushStyleCheck(t_, b, copy), 0);
    BrushStyleDataDisposeEx(&copy, 1);

    BrushStyleDataDispose(t_, b);
    EXPECT_EQ(TableEntryGetData(t_, b), nullptr);
    EXPECT_EQ(BrushStyleGetBitmap(t_, b, nullptr), 0);
    EXPECT_EQ(BrushStyleCheck(t_, b, nullptr), 1);
    ASSERT_EQ(TableEntrySetData(t_, b, BrushStyleDataCopy(TableEntryGetData(t_, a))), 1);
    EXPECT_EQ(BrushStyleCheck(t_, b, TableEntryGetData(t_, a)), 1);

    HostPosition pos = 0;
    BrushPatternStruct* p = BrushStyleGetFirstPattern(t_, a, &pos);
    EXPECT_EQ(BrushPatternSetData(p, 9, 9, 9, 9, 9, -1, nullptr), 0);
    EXPECT_EQ(BrushPatternSetData(p, 9, 9, 9, 9, 9, 2, nullptr), 0);
    EXPECT_EQ(BrushPatternSetData(nullptr, 9, 9, 9, 9, 9, 0, nullptr), 0);
    EXPECT_EQ(PatternValues(a, 0)[0], 0.25);
}

// Deleting a pattern: the style's own walk goes on with the next one; a pattern of another style is
// not removed.
TEST_F(BrushEditTest, DeletedPatternsLeaveTheWalkOnTheNextOne) {
    const LONG a = Hatch("A");
    const LONG other = Hatch("Other");
    BrushPatternStruct* foreign = BrushStyleGetFirstPattern(t_, other);
    EXPECT_EQ(BrushStyleDeletePattern(t_, a, foreign), 0);
    BrushPatternStruct* first = BrushStyleGetFirstPattern(t_, a);
    ASSERT_EQ(BrushStyleDeletePattern(t_, a, first), 1);
    BrushPatternStruct* next = BrushStyleGetNextPattern(t_, a);
    ASSERT_TRUE(next);
    double angle = 0;
    BrushPatternGetData(next, &angle, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(angle, 1.5);
    EXPECT_EQ(BrushStyleDeletePattern(t_, a, next), 1);
    EXPECT_EQ(BrushStyleGetFirstPattern(t_, a), nullptr);
    EXPECT_EQ(BrushStyleDeletePattern(t_, a, nullptr), 0);
}

// Removing and renaming styles: the reserved entries stay, removal is announced, a rename is found
// under its new name only; the changed mark and its calls.
TEST_F(BrushEditTest, StylesAreRemovedRenamedAndMarkedChanged) {
    const LONG id = Hatch("Brick");
    HostAdviseTestListener(t_, {3});
    EXPECT_EQ(BrushStyleDispose(t_, 0), 0);
    EXPECT_EQ(BrushStyleDispose(t_, 1), 0);
    EXPECT_EQ(BrushStyleDispose(t_, 999), 0);
    EXPECT_EQ(BrushStyleDispose(LayerGetHandle(d_), 1), 0);
    EXPECT_TRUE(HostTestNotifications().empty());

    EXPECT_EQ(TableEntrySetName(t_, id, "Brick_Red"), id);
    EXPECT_EQ(BrushStyleGetID(t_, "Brick"), 0);
    EXPECT_EQ(BrushStyleGetID(t_, "Brick_Red"), id);
    EXPECT_EQ(TableEntrySetName(t_, id, "Solid Fill"), 0); // another style's name

    ASSERT_EQ(BrushStyleDispose(t_, id), 1);
    EXPECT_FALSE(IsTableEntryExists(t_, id));
    const std::vector<HostNotification> heard = HostTestNotifications();
    ASSERT_EQ(heard.size(), 2u); // before and after
    EXPECT_EQ(heard[0].args[1].value, ULONG(id));
    HostResetNotifyEngine();

    EXPECT_EQ(TableGetChanged(t_), 0);
    TableSetChanged(t_, 1);
    TableSetChanged(t_, 1);
    EXPECT_EQ(TableGetChanged(t_), 1);
    EXPECT_EQ(TableGetChangedCalls(t_), 2);
    TableSetChanged(t_, 0);
    EXPECT_EQ(TableGetChanged(t_), 0);
    EXPECT_EQ(TableGetChangedCalls(t_), 2);
}

// What a listener advised on the brush table hears of the editor's commit: code 4 with the style id
// and code 5 with the id, 0 and the new block as bytes, inside one notify record on the table.
struct Heard {
    int code;
    int flag;
    void* object;
    ULONG id;
    std::vector<BYTE> bytes;
};
int Listen(int code, void* sink, int argc, DbNotifyRecord* record, int flags) {
    Heard h{code, flags, record->object, argc > 1 ? record->args[1]->ulVal : 0, {}};
    if (argc > 3 && record->args[3]->vt == (VT_ARRAY | VT_UI1)) {
        SAFEARRAY* a = record->args[3]->parray;
        void* data = nullptr;
        SafeArrayAccessData(a, &data);
        h.bytes.assign(static_cast<BYTE*>(data), static_cast<BYTE*>(data) + a->rgsabound[0].cElements);
        SafeArrayUnaccessData(a);
    }
    static_cast<std::vector<Heard>*>(sink)->push_back(std::move(h));
    return 0;
}

TEST_F(BrushEditTest, NotificationsFourAndFiveOnTheBrushTableReachItsListeners) {
    const LONG id = Gradient("Glow", GRADIENT_TYPE_RADIAL);
    std::vector<Heard> heard;
    const int cookie = NotifyEngineAdviseDbNotify(t_, Listen, &heard, 2, 4, 5);
    ASSERT_GT(cookie, 0);
    void* block = nullptr;
    const int size = BrushStyleGetBitmap(t_, id, &block);
    {
        CDbnfGraphicVariant name("");
        CDbnfDrawingNotifyRecord record(t_, &name);
        CDbnfGraphicVariant style{ULONG(id)}, zero{ULONG(0)}, bytes{DbnfHeapBlock{block}};
        EXPECT_EQ(NotifyEngineNotify(nullptr, __FILE__, __LINE__, 4, 1, 2, &record.m_drawing, &style), 1);
        EXPECT_EQ(NotifyEngineNotify(nullptr, __FILE__, __LINE__, 5, 0, 4, &record.m_drawing, &style, &zero, &bytes),
                  1);
    }
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_EQ(heard[0].code, 4);
    EXPECT_EQ(heard[0].flag, 1);
    EXPECT_EQ(heard[0].object, t_);
    EXPECT_EQ(heard[0].id, ULONG(id));
    EXPECT_EQ(heard[1].code, 5);
    EXPECT_EQ(heard[1].flag, 0);
    EXPECT_EQ(heard[1].bytes, std::vector<BYTE>(static_cast<BYTE*>(block), static_cast<BYTE*>(block) + size));
    NotifyEngineUnadviseDbNotify(t_, cookie, nullptr, 0);
}

// The brush editor tool's advise: count 1 and code 5 (a trailing 5 beyond the count is not read).
// Its callback hears the commit's code 5 with the argument count (4) in the third place and the
// sender's flag; code 4, another drawing's table and anything after the unadvise reach it no more.
struct PhaseHeard {
    int code, phase, flags;
    void* sink;
    ULONG first;
};
int ListenPhase(int code, void* sink, int phase, DbNotifyRecord* record, int flags) {
    const ULONG first = phase > 0 && record->args[0]->vt == VT_UI4 ? record->args[0]->ulVal : 0;
    static_cast<std::vector<PhaseHeard>*>(sink)->push_back({code, phase, flags, sink, first});
    return 0;
}

TEST_F(BrushEditTest, TheEditorToolsAdviseHearsTheCommitsCodeFiveUntilUnadvised) {
    ASSERT_EQ(BrushStyleGetHandle(d_), t_); // the same table each time
    const LONG id = Hatch("Bricks");
    std::vector<PhaseHeard> heard;
    const int cookie = NotifyEngineAdviseDbNotify(BrushStyleGetHandle(d_), ListenPhase, &heard, 1, 5, 5);
    ASSERT_GT(cookie, 0);
    DrawingStruct* other = HostDrawingNew(app_);
    TableStruct* otherTable = BrushStyleGetHandle(other);
    ASSERT_NE(otherTable, t_);
    auto commit = [&](TableStruct* table) {
        CDbnfGraphicVariant name("");
        CDbnfDrawingNotifyRecord record(table, &name);
        CDbnfGraphicVariant style{ULONG(id)}, zero{ULONG(0)}, empty(DbnfHeapBlock{nullptr});
        NotifyEngineNotify(nullptr, __FILE__, __LINE__, 4, 1, 2, &record.m_drawing, &style);
        NotifyEngineNotify(nullptr, __FILE__, __LINE__, 5, 0, 4, &record.m_drawing, &style, &zero, &empty);
    };
    commit(t_);
    commit(otherTable);
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].code, 5);
    EXPECT_EQ(heard[0].phase, 4);
    EXPECT_EQ(heard[0].flags, 0);
    EXPECT_EQ(heard[0].sink, &heard);
    EXPECT_EQ(I4ToHostHandle(INT32(heard[0].first)), static_cast<void*>(t_));

    int out = 0;
    EXPECT_EQ(NotifyEngineUnadviseDbNotify(BrushStyleGetHandle(d_), cookie, &out, 1, 5), 1);
    commit(t_);
    EXPECT_EQ(heard.size(), 1u);
    EXPECT_EQ(NotifyEngineUnadviseDbNotify(t_, cookie, &out, 1, 5), 0); // gone already
    HostDrawingClose(&other);
}

// Add To Defaults: the style is written under the section of string 21903, and a new drawing lists
// it with the same data; python's configparser finds it there too.
TEST_F(BrushEditTest, DefaultStylesSavedToTheIniReachNewDrawings) {
    EXPECT_EQ(Section(), "Default Brush Styles");
    const LONG hatch = Hatch("Brick: 45=red%");
    const LONG gradient = Gradient("Glow", GRADIENT_TYPE_CUSTOM);
    const LONG winhatch = BrushStyleNew(t_, " Cross ", BRUSH_KIND_WINHATCH);
    BrushStyleSetBitmap(t_, winhatch, reinterpret_cast<void*>(intptr_t(4)), 0, 0, 0, 0);
    const LONG plain = BrushStyleNew(t_, "Plain", BRUSH_KIND_GRADIENT);
    const LONG hidden = BrushStyleNew(t_, "\2\2Brush_Style_1", BRUSH_KIND_HATCH);
    char ini[1024];
    AppGetINIFileName(app_, ini, sizeof ini);
    for (LONG id : {hatch, gradient, winhatch, plain})
        EXPECT_EQ(BrushStyleSaveToINI(t_, ini, Section().c_str(), id, 1), 1) << id;
    EXPECT_EQ(BrushStyleSaveToINI(t_, ini, Section().c_str(), hidden, 1), 0);
    EXPECT_EQ(BrushStyleSaveToINI(t_, ini, Section().c_str(), 999, 1), 0);
    // Saved again after an edit: the key is replaced, not repeated.
    BrushPatternSetData(BrushStyleGetFirstPattern(t_, hatch), 0.75, 1, 2, 0.5, 1.0, 0, nullptr);
    EXPECT_EQ(BrushStyleSaveToINI(t_, ini, Section().c_str(), hatch, 1), 1);

    DrawingStruct* made = HostDrawingNew(app_);
    TableStruct* t = BrushStyleGetHandle(made);
    EXPECT_EQ(Listed(made), (std::vector<std::string>{"Solid Fill:1", "Brick: 45=red%:3", "Glow:1", " Cross :2",
                                                      "Plain:1"}));
    for (const char* name : {"Brick: 45=red%", "Glow", " Cross ", "Plain"}) {
        const LONG here = BrushStyleGetID(t_, name), there = BrushStyleGetID(t, name);
        EXPECT_EQ(BrushStyleCheck(t, there, TableEntryGetData(t_, here)), 1) << name;
    }
    EXPECT_EQ(BrushStyleGetHatchStyle(t, BrushStyleGetID(t, " Cross ")), 4);
    HostDrawingClose(&made);

    REQUIRE_PYTHON_MODULE("configparser");
    const std::string script = home_ + "/read.py";
    std::ofstream(script) << "import configparser, sys, urllib.parse\n"
                             "c = configparser.RawConfigParser()\n"
                             "c.optionxform = str\n"
                             "c.read(sys.argv[1])\n"
                             "for k, v in c.items(sys.argv[2]):\n"
                             "    print(urllib.parse.unquote(k) + '|' + v.split(';')[0])\n";
    std::string out;
    ASSERT_EQ(translatortest::RunCommand("/usr/bin/python3 " + script + " '" + std::string(ini) + "' '" + Section() + "'",
                                         out),
              0)
        << out;
    EXPECT_EQ(out, "Brick: 45=red%|3\nGlow|1\n Cross |2\nPlain|1\n");
}

// The defaults reader takes what it can: unreadable entries are left out with a trace line each, a
// name the drawing has already stays the drawing's, and what it reads saves back the same.
TEST_F(BrushEditTest, UnreadableDefaultStylesAreLeftOutWithATrace) {
    const std::vector<BYTE> grad = DefaultGradient(GRADIENT_TYPE_LINEAR);
    std::string hex;
    for (BYTE b : grad) {
        char two[3];
        std::snprintf(two, sizeof two, "%02X", b);
        hex += two;
    }
    const std::string section = "Good=3;0,0,0,0,1;0.5,1,1,0,2,0.25,-0.25\n"
                                "Solid Fill=1\n"          // the drawing's own
                                "NoKind=\n"               // no kind
                                "Odd=7\n"                 // an unknown kind
                                "Huge=2e25\n"             // a kind beyond any int
                                "Half=2.5\n"
                                "Short=3;1,2,3\n"         // a pattern of three values
                                "Infinite=3;0,0,0,0,1e999\n"
                                "BadHex=1;0G\n"
                                "Lying=1;" + hex.substr(0, hex.size() - 24) + "\n" // a point short
                                "NotDib=0;00112233\n"
                                "NoBytes=0;\n"           // an empty block: no bitmap
                                "NoGradient=1;\n"
                                "%zz=3\n"
                                "%02Hidden=3\n"
                                "just text\n"
                                "Grad=1;" + hex + "\n"
                                "Hatch=2;4\n"
                                "Empty=-1\n";
    const std::string ini = IniPath();
    {
        std::ofstream out(ini);
        out << "[" << Section() << "]\n" << section;
    }
    HostTraceClear();
    DrawingStruct* made = HostDrawingNew(app_);
    EXPECT_EQ(Listed(made), (std::vector<std::string>{"Solid Fill:1", "Good:3", "Grad:1", "Hatch:2", "Empty:0"}));
    size_t traced = 0, empty = 0;
    for (const HostTraceLine& line : HostTraceLines()) {
        if (line.text.find("default brush style") != std::string::npos) ++traced;
        if (line.text.find("left out: the data block is empty") != std::string::npos) ++empty;
    }
    EXPECT_EQ(traced, 15u);
    EXPECT_EQ(empty, 2u);

    // Saving what was read, in place of the section, gives entries that read back into equal styles.
    TableStruct* t = BrushStyleGetHandle(made);
    ASSERT_TRUE(dbWritePrivateProfileString(Section().c_str(), nullptr, nullptr, ini.c_str()));
    HostPosition pos = 0;
    for (TableEntry id = TableEntryFirst(t, &pos); id; id = TableEntryNext(t, &pos))
        if (id != 1) {
            EXPECT_EQ(BrushStyleSaveToINI(t, ini.c_str(), Section().c_str(), id, 1), 1);
        }
    HostTraceClear();
    DrawingStruct* reread = HostDrawingNew(app_);
    EXPECT_EQ(Listed(reread), Listed(made));
    EXPECT_TRUE(HostTraceLines().empty());
    TableStruct* r = BrushStyleGetHandle(reread);
    for (const char* name : {"Good", "Grad", "Hatch", "Empty"})
        EXPECT_EQ(BrushStyleCheck(r, BrushStyleGetID(r, name), TableEntryGetData(t, BrushStyleGetID(t, name))), 1)
            << name;
    HostDrawingClose(&reread);
    HostDrawingClose(&made);
}

} // namespace brushedit_test
