// The dragger base through the exports: every operation's default, the edit fields, text and number
// limits, attaching and re-attaching, sleep and wake-up across two tools, the inquiries, unit changes
// and the frame messages.
#include "dragtest.h"
#include "testtools_res.h"

#include <coredb/drawings.h>
#include <coredb/layouts.h>
#include <coredb/toolsupport.h>
#include <gxwin.h>

#include <cmath>
#include <functional>
#include <string>

namespace {

enum { kPoints = 0, kLines = 1, kBare = 2, kZoom = 3 };

// A dragger that records what the base hands its overridable operations.
class Recorder : public EDBaseDragger {
public:
    explicit Recorder(int fields = 3) : m_fields(fields) {}
    ~Recorder() override {
        if (m_deleted) *m_deleted = m_deleteFlag;
    }
    int VarNumber() override { return m_fields; }
    int OnFieldChange(int index, const char* text) override {
        calls.push_back("change " + std::to_string(index) + " " + (text ? text : "(null)"));
        return 5;
    }
    int OnUCFieldChange(int index, const OLECHAR* text) override {
        calls.push_back("wide change " + std::to_string(index) + " " + std::to_string(text ? text[0] : 0));
        return 6;
    }
    int OnFieldLock(int index) override {
        calls.push_back("lock " + std::to_string(index));
        return 7;
    }
    int OnFieldUnlock(int index) override {
        calls.push_back("unlock " + std::to_string(index));
        return 8;
    }
    int GetFieldContents(int index, CString* text, int* flags) override {
        calls.push_back("contents " + std::to_string(index));
        *text = std::to_string(index * 10).c_str();
        if (index == setsFlags) *flags = 0x40;
        return index == silent ? 0 : 1;
    }
    int GetUCFieldContents(int index, BSTR* text, int*) override {
        calls.push_back("wide contents " + std::to_string(index));
        *text = SysAllocString(u"w");
        return 1;
    }
    int CanRun() override { return canRun; }
    const DraggerDefaultTreeInfo* GetDefaultTreeInfo() override {
        static const DraggerDefaultTreeInfo info{"Tool Tree", 3};
        return &info;
    }
    int InstallDefaultTree(const char* name, BYTE, LONG) override {
        calls.push_back(std::string("install ") + name);
        return 1;
    }
    int AllowsChangeWorkPlane() override { return allowsPlane; }

    std::vector<std::string> calls;
    int canRun = 1;
    int setsFlags = -1;
    int silent = -1;
    int allowsPlane = 1;
    int* m_deleted = nullptr;

private:
    int m_fields;
};

// An interrupted tool that records the field ids handed down to it.
class Interrupted : public EDBaseDragger {
public:
    int OnEditFieldChange(int fieldId, const char* text) override {
        calls.push_back("field " + std::to_string(fieldId) + " " + text);
        return 9;
    }
    int OnEditFieldLock(int fieldId, int) override {
        calls.push_back("lock field " + std::to_string(fieldId));
        return 9;
    }
    std::vector<std::string> calls;
};

// Every operation a tool leaves alone answers the base's default (tool 2 has no strings and no
// overrides).
TEST_F(DraggerTest, EveryOperationHasItsDefault) {
    EDBaseDragger* d = Start(kBare, drawing_);
    VertexStruct v;
    struct Row {
        const char* name;
        std::function<INT_PTR()> call;
        INT_PTR answer;
    };
    const Row rows[] = {
        {"EDDCanEditSelect", [&] { return EDDCanEditSelect(d); }, 0},
        {"EDDcancancel", [&] { return EDDcancancel(d); }, 0},
        {"EDDvarnumber", [&] { return EDDvarnumber(d); }, 0},
        {"EDDvarnamelength", [&] { return EDDvarnamelength(d, 1); }, 0},
        {"EDDvarname", [&] { return EDDvarname(d, 1, 2); }, 0},
        {"EDDvarinfo", [&] { return EDDvarinfo(d, 1); }, 0},
        {"EDDcandragdepressed", [&] { return EDDcandragdepressed(d); }, 0},
        {"EDDcangetimmediate", [&] { return EDDcangetimmediate(d); }, 0},
        {"EDDwantsnextpointfiltered", [&] { return EDDwantsnextpointfiltered(d); }, 1},
        {"EDDCanOleSupport", [&] { return EDDCanOleSupport(d); }, 0},
        {"EDDCanEditFacet", [&] { return EDDCanEditFacet(d); }, 0},
        {"EDDCanEditProperty", [&] { return EDDCanEditProperty(d); }, 0},
        {"EDDshiftdown", [&] { return EDDshiftdown(d, 1); }, 0},
        {"EDDshiftup", [&] { return EDDshiftup(d, 1); }, 0},
        {"EDDsupportsTemporaryORTHO", [&] { return EDDsupportsTemporaryORTHO(d); }, 0},
        {"EDDgetAddedGraphic", [&] { return EDDgetAddedGraphic(d); }, 0},
        {"EDDlevel", [&] { return EDDlevel(d); }, 1},
        {"EDDonenter", [&] { return EDDonenter(d); }, 0},
        {"EDDonctrlenter", [&] { return EDDonctrlenter(d); }, 0},
        {"EDDcanhavelocalmenu", [&] { return EDDcanhavelocalmenu(d); }, 1},
        {"EDDonLocalMenu", [&] { return EDDonLocalMenu(d, 0, 1, 0, 0); }, 0},
        {"EDDondblclk", [&] { return EDDondblclk(d); }, 0},
        {"EDDcurrentcursor", [&] { return EDDcurrentcursor(d); }, 32515},
        {"EDDwantspredefined", [&] { return EDDwantspredefined(d, 1); }, 1},
        {"EDDpredefined", [&] { return EDDpredefined(d, 1); }, 0},
        {"EDDpreferstohideprevious", [&] { return EDDpreferstohideprevious(d); }, 1},
        {"EDDmyfirstIDis", [&] { return EDDmyfirstIDis(d); }, 2000},
        {"EDDgetfirstID", [&] { return EDDgetfirstID(d); }, 0},
        {"EDDgetORTHOOrigin", [&] { return EDDgetORTHOOrigin(d); }, 0},
        {"EDDgetpromptID", [&] { return EDDgetpromptID(d); }, kFirst + kBare},
        {"EDDgetHelpID", [&] { return EDDgetHelpID(d); }, 0},
        {"EDDgetfirstLMIDS", [&] { return EDDgetfirstLMIDS(d); }, 0},
        {"EDDgetnextLMIDS", [&] { return EDDgetnextLMIDS(d); }, 0},
        {"EDDCanYou", [&] { return EDDCanYou(d, 1, 2); }, 0x8000},
        {"EDDallowsUndo", [&] { return EDDallowsUndo(d); }, 1},
        {"EDDAllowsChangeWorkPlane", [&] { return EDDAllowsChangeWorkPlane(d); }, 1},
        {"EDDAllowsBRender", [&] { return EDDAllowsBRender(d); }, 0},
        {"EDDIsRenderChangedWhileDrag", [&] { return EDDIsRenderChangedWhileDrag(d); }, 0},
        {"EDDGetCommandID", [&] { return EDDGetCommandID(d); }, kFirst + kBare},
        {"EDDGetRegenMethod", [&] { return EDDGetRegenMethod(d); }, 0},
        {"EDDnextpoint", [&] { return EDDnextpoint(d, &v, 0); }, 0},
        {"EDDdrag", [&] { return EDDdrag(d, &v, 0); }, 0},
        {"EDDdraw", [&] { return EDDdraw(d); }, 0},
        {"EDDpaint", [&] { return EDDpaint(d); }, 0},
        {"EDDerase", [&] { return EDDerase(d); }, 0},
        {"EDDGetSelRect", [&] { return EDDGetSelRect(d); }, 0},
        {"EDDGetRefPoint", [&] { return EDDGetRefPoint(d, &v); }, 0},
        {"EDDGetRotPoint", [&] { return EDDGetRotPoint(d, &v); }, 0},
        {"EDDTakeThisChar", [&] { return EDDTakeThisChar(d, 1, 2, 3, 4); }, 0},
        {"EDDOnCommandCoordModes", [&] { return EDDOnCommandCoordModes(d); }, 0},
        {"EDDOnDrawingChar", [&] { return EDDOnDrawingChar(d, 'a'); }, 0},
        {"EDDGetTargetDrawing", [&] { return EDDGetTargetDrawing(d); }, reinterpret_cast<INT_PTR>(drawing_)},
        {"EDDGetViewport", [&] { return EDDGetViewport(d); },
         reinterpret_cast<INT_PTR>(DrawingGetActiveViewport(drawing_))},
        {"EDDGetActiveViewport", [&] { return EDDGetActiveViewport(d); },
         reinterpret_cast<INT_PTR>(DrawingGetActiveViewport(drawing_))},
        {"EDDGetAccTableLength", [&] { return EDDGetAccTableLength(d); }, 0},
        {"EDDGetAccTable", [&] { return EDDGetAccTable(d, nullptr); }, 0},
        {"EDDOnTimer", [&] { return EDDOnTimer(d, 1); }, 1},
        {"EDDGetLMHelpID", [&] { return EDDGetLMHelpID(d, 1); }, 0},
        {"EDDGetLastPoint", [&] { return EDDGetLastPoint(d, &v); }, 1},
        {"EDDGetShotKeyInfo", [&] { return EDDGetShotKeyInfo(d, 1, nullptr); }, 0},
        {"EDDpaintD of another drawing", [&] { return EDDpaintD(d, nullptr); }, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.call(), row.answer);
    }
    EXPECT_EQ(frame_.Take().size(), 0u); // none of them talks to the frame
}

// The answers of Reset, and the default tree installed once per attachment.
TEST_F(DraggerTest, ResetAttachesOnceAndAgainWhenAsked) {
    auto* r = new Recorder;
    draggers_.push_back(r);
    EDDSetMainFrameWnd(r, frame_.Window());
    EXPECT_EQ(EDDreset(r, drawing_), 4);
    EXPECT_EQ(EDDreset(r, drawing_), 4); // the same drawing: nothing installed again
    EXPECT_EQ(r->calls, (std::vector<std::string>{"install Tool Tree"}));
    EXPECT_EQ(EDDExtInquiry(r, 35, nullptr, nullptr), 1); // re-attach pending
    EDDreset(r, drawing_);
    ToolChangeRecord reattach{20569};
    EXPECT_EQ(EDDonDBAPIchange(r, 0, &reattach, nullptr), 0);
    EDDreset(r, drawing_);
    EXPECT_EQ(r->calls.size(), 3u);
    DrawingRecSetToolState(drawing_, 0x55);
    r->canRun = 0;
    EXPECT_EQ(EDDreset(r, drawing_), 0x4000); // a tool that cannot run ends
    EXPECT_EQ(DrawingRecToolState(drawing_), 0u);
    EXPECT_EQ(EDDreset(r, nullptr), 0x4000);
    r->canRun = 1;
    EXPECT_EQ(EDDreset(r, nullptr), 1);
    EDDsleep(r);
    EXPECT_EQ(EDDreset(r, drawing_), 1); // asleep
    // ByeBye keeps the drawing attached; the destructor detaches.
    EXPECT_EQ(EDDbyebye(r), nullptr);
    EXPECT_EQ(EDDGetTargetDrawing(r), reinterpret_cast<INT_PTR>(drawing_));
    EXPECT_TRUE(r->IsLeaving());
}

// Sleep and wake-up run down the chain; ByeBye answers the interrupted tool; the delete flag is kept
// only by a tool that interrupted nothing.
TEST_F(DraggerTest, SleepAndWakeAcrossTwoTools) {
    EDBaseDragger* points = Start(kPoints, drawing_);
    EDBaseDragger* zoom = Start(kZoom, nullptr);
    EXPECT_EQ(EDDsleep(points), points);
    EDDSetPrevDragger(zoom, points);
    EDDreset(zoom, drawing_);
    EXPECT_TRUE(points->IsAsleep());
    EXPECT_EQ(EDDsleep(zoom), points); // the chain answers its innermost tool
    EXPECT_EQ(EDDwakeup(zoom, 0, 0), 0x10000);
    EXPECT_FALSE(points->IsAsleep());
    CString text;
    int flags = 0;
    EXPECT_EQ(EDDgetfirstchangedcontents(points, &text, &flags), 2000); // woken fields are re-read
    EXPECT_EQ(EDDCanEditSelect(zoom), 1);
    EXPECT_EQ(EDDbyebye(zoom), points);
    draggers_.pop_back();
    int deleted = -1;
    auto* alone = new Recorder;
    alone->m_deleted = &deleted;
    EDDDDragger(alone, 1);
    EXPECT_EQ(deleted, 1);
    auto* chained = new Recorder;
    chained->m_deleted = &deleted;
    EDDSetPrevDragger(chained, points);
    EDDDDragger(chained, 1);
    EXPECT_EQ(deleted, 0);
    EDDDDragger(zoom, 0);
    EDDDDragger(nullptr, 1); // ignored
}

// Edit fields: the walk after WakeUp, the echo answered once, locks, and the two mends: the id walk
// ends after the last field, and ids past the 16-entry tables are another tool's.
TEST_F(DraggerTest, EditFieldsWalkEchoAndLock) {
    auto* prev = new Interrupted;
    draggers_.push_back(prev);
    auto* r = new Recorder(3);
    draggers_.push_back(r);
    EDDSetPrevDragger(r, prev);
    EDDyourfirstIDis(r, 2000);
    EXPECT_EQ(EDDgetfirstID(r), 2000);
    EXPECT_EQ(EDDgetnextID(r), 2001);
    EXPECT_EQ(EDDgetnextID(r), 2002);
    EXPECT_EQ(EDDgetnextID(r), 0); // after the last field
    EXPECT_EQ(EDDgetnextID(r), 0);

    EDDwakeup(r, 0, 0);
    prev->calls.clear();
    EDDOnEditFieldLock(r, 2001, 1);
    r->calls.clear();
    r->setsFlags = 2;
    CString text;
    std::vector<std::pair<INT_PTR, int>> walk;
    int flags = -5;
    for (INT_PTR id = EDDgetfirstchangedcontents(r, &text, &flags); id; id = EDDgetnextchangedcontents(r, &text, &flags)) {
        walk.push_back({id, flags});
        flags = -5;
    }
    // Flags a field leaves alone become its lock flag; field 2 writes its own.
    EXPECT_EQ(walk, (std::vector<std::pair<INT_PTR, int>>{{2000, 0}, {2001, 1}, {2002, 0x40}}));
    EXPECT_EQ(EDDgetnextchangedcontents(r, &text, &flags), 0);
    EXPECT_EQ(std::string(static_cast<const char*>(text)), "20");

    r->calls.clear();
    struct Row {
        const char* name;
        std::function<INT_PTR()> call;
        INT_PTR answer;
        std::vector<std::string> own, prev;
    };
    const Row rows[] = {
        {"echo of a reported value", [&] { return EDDOnEditFieldChange(r, 2000, "1"); }, 0, {}, {}},
        {"the next change", [&] { return EDDOnEditFieldChange(r, 2000, "2"); }, 5, {"change 0 2"}, {}},
        {"lock", [&] { return EDDOnEditFieldLock(r, 2002, 1); }, 7, {"lock 2"}, {}},
        {"unlock", [&] { return EDDOnEditFieldLock(r, 2002, 0); }, 8, {"unlock 2"}, {}},
        {"below the first id", [&] { return EDDOnEditFieldChange(r, 1999, "x"); }, 9, {}, {"field 1999 x"}},
        {"last table entry", [&] { return EDDOnEditFieldChange(r, 2015, "y"); }, 5, {"change 15 y"}, {}},
        {"past the tables", [&] { return EDDOnEditFieldChange(r, 2016, "z"); }, 9, {}, {"field 2016 z"}},
        {"lock past the tables", [&] { return EDDOnEditFieldLock(r, 2100, 1); }, 9, {}, {"lock field 2100"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        r->calls.clear();
        prev->calls.clear();
        EXPECT_EQ(row.call(), row.answer);
        EXPECT_EQ(r->calls, row.own);
        EXPECT_EQ(prev->calls, row.prev);
    }
    // Without an interrupted tool a foreign id answers the no-dragger answer.
    EDDSetPrevDragger(r, nullptr);
    EXPECT_EQ(EDDOnEditFieldChange(r, 2016, "z"), 1);
    EXPECT_EQ(EDDOnEditFieldLock(r, 2016, 1), 0);
    EXPECT_EQ(EDDOnUCEditFieldChange(r, 2016, u"z"), 1);
}

// A field that reports nothing still takes the echo; walks over 20 declared fields stop at 16.
TEST_F(DraggerTest, FieldWalksStopAtSixteen) {
    auto* r = new Recorder(20);
    draggers_.push_back(r);
    EDDyourfirstIDis(r, 100);
    int count = 0;
    for (INT_PTR id = EDDgetfirstID(r); id; id = EDDgetnextID(r))
        ++count;
    EXPECT_EQ(count, 16);
    EDDwakeup(r, 0, 0);
    r->silent = 1;
    CString text;
    int flags = 0;
    count = 0;
    for (INT_PTR id = EDDgetfirstchangedcontents(r, &text, &flags); id; id = EDDgetnextchangedcontents(r, &text, &flags))
        ++count;
    EXPECT_EQ(count, 15); // field 1 answered nothing
}

// Wide texts: in wide mode the tool gets them as they are, else converted to the ANSI code page; the
// wide walk hands out new BSTRs.
TEST_F(DraggerTest, WideFieldTexts) {
    auto* r = new Recorder(2);
    draggers_.push_back(r);
    EDDyourfirstIDis(r, 10);
    EXPECT_EQ(EDDOnUCEditFieldChange(r, 11, u"\u00e9t\u00e9"), 5);
    EXPECT_EQ(r->calls.back(), "change 1 \xe9t\xe9");
    EXPECT_EQ(EDDOnUCEditFieldChange(r, 11, nullptr), 5);
    EXPECT_EQ(r->calls.back(), "change 1 (null)");
    r->m_wideFields = 1;
    EXPECT_EQ(EDDOnUCEditFieldChange(r, 10, u"A"), 6);
    EXPECT_EQ(r->calls.back(), "wide change 0 65");
    EDDwakeup(r, 0, 0);
    BSTR text = nullptr;
    int flags = 0;
    EXPECT_EQ(EDDgetfirstchangedUCcontents(r, &text, &flags), 10);
    EXPECT_EQ(std::u16string(text), u"w");
    SysFreeString(text);
    r->m_wideFields = 0;
    EDDwakeup(r, 0, 0);
    EXPECT_EQ(EDDgetfirstchangedUCcontents(r, &text, &flags), 10);
    EXPECT_EQ(std::u16string(text), u"0");
    SysFreeString(text);
    EXPECT_EQ(EDDgetnextchangedUCcontents(r, &text, &flags), 11);
    EXPECT_EQ(std::u16string(text), u"10");
    SysFreeString(text);
}

// Numbers typed into fields: the limits and, for a text that is no number, the default with the beep.
TEST_F(DraggerTest, TextToIntAndDoubleLimits) {
    EDBaseDragger* d = Start(kBare, drawing_);
    const double limit = std::ldexp(1.0, 127) - std::ldexp(1.0, 103);
    struct Row {
        const char* text;
        double answer;
        bool beep;
        bool isInt;
    };
    char limitText[64];
    std::snprintf(limitText, sizeof limitText, "%.17g", limit);
    char belowText[64];
    std::snprintf(belowText, sizeof belowText, "%.17g", std::nextafter(limit, 0.0));
    const Row rows[] = {
        {"32699", 32699, false, true},  {"-32699", -32699, false, true}, {"32700", -1, true, true},
        {"12.9", 12, false, true},      {"abc", -1, true, true},         {"", -1, true, true},
        {"7 apples", -1, true, true},   {"1e38", 1e38, false, false},    {limitText, -1, true, false},
        {belowText, std::nextafter(limit, 0.0), false, false},           {"-1e39", -1, true, false},
        {"x", -1, true, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        gx::ClearBeepLog();
        const double answer = row.isInt ? double(d->TextToInt(row.text, -1)) : d->TextToDouble(row.text, -1.0);
        EXPECT_EQ(answer, row.answer);
        EXPECT_EQ(gx::BeepLog(), row.beep ? std::vector<UINT>{MB_ICONWARNING} : std::vector<UINT>{});
    }
}

// Every inquiry code, with and without data.
TEST_F(DraggerTest, Inquiries) {
    EDBaseDragger* d = Start(kBare, drawing_);
    VertexStruct last;
    VertexSet(&last, 3, 4, 5);
    EDDSaveLastMousePos(d, &last, nullptr);
    frame_.Take();
    struct Row {
        int code;
        INT_PTR answer;
    };
    for (const Row& row : {Row{0, 1}, Row{13, 1}, Row{40, 1}, Row{63, 1}, Row{16, 0}, Row{34, 1}, Row{35, 1},
                           Row{1, 0}, Row{99, 0}}) {
        SCOPED_TRACE(row.code);
        EXPECT_EQ(EDDExtInquiry(d, row.code, nullptr, nullptr), row.answer);
    }
    const auto sent = frame_.Take();
    ASSERT_EQ(sent.size(), 1u); // code 13: the last position in the viewport's co-ordinates
    EXPECT_EQ(sent[0].wParam, TOOL_REQ_POINT);
    EXPECT_EQ(sent[0].drawing, drawing_);
    EXPECT_EQ(sent[0].values[2], 0.0);

    GraphicStruct* g = GraphicNewEx(drawing_, 0, GRAPHIC_KIND_ARC);
    GraphicAdd(DrawingGetModelRoot(drawing_), g);
    GraphicSetLayer(g, LayerNew(drawing_, "marks", 1, 0, 0, 0, 1));
    ASSERT_NE(GraphicGetLayer(g), 0);
    MatrixStruct* held = MatrixCopyEx(nullptr);
    void* words[3] = {nullptr, nullptr, &held};
    VertexStruct scratch;
    VertexSet(&scratch, 1, 2, 3);
    INT_PTR out = 99;
    struct DataRow {
        int code;
        void* data;
        INT_PTR answer;
    };
    const DataRow rows[] = {{34, g, 0},       {3, g, 1},       {63, g, 1},        {46, g, 0},
                            {70, words, 0},   {71, &scratch, 1}, {78, &scratch, 0}, {79, g, 1},
                            {44, g, 1},       {5, g, 0}};
    for (const DataRow& row : rows) {
        SCOPED_TRACE(row.code);
        EXPECT_EQ(EDDExtInquiry(d, row.code, row.data, &out), row.answer);
    }
    EXPECT_EQ(held, nullptr); // code 70 disposed the matrix it was given
    EXPECT_EQ(out, 0);
    // Code 46 for the target's layer cancels the tool.
    EXPECT_EQ(EDDExtInquiry(d, 34, g, &out), 0);
    EXPECT_EQ(EDDExtInquiry(d, 46, reinterpret_cast<void*>(INT_PTR(GraphicGetLayer(g))), &out), 1);
    EXPECT_EQ(out, 4 | 0x10);
    // Code 44 with the attached viewport forgets it.
    EXPECT_EQ(EDDExtInquiry(d, 44, DrawingGetActiveViewport(drawing_), &out), 1);
    EXPECT_EQ(EDDGetViewport(d), 0);
}

// Unit changes rescale points about the unit's centre and ask the host to read the fields again.
TEST_F(DraggerTest, UnitChangesRescalePoints) {
    EDBaseDragger* d = Start(kBare, drawing_);
    TableStruct* vars = DrawingRecVarTable(drawing_);
    frame_.Take();
    struct Row {
        const char* name;
        WORD code;
        int scaleVar;
        const char* unit;
        int space;
        INT_PTR answer;
        double x;
        size_t messages;
    };
    char inch[32] = {};
    TableGetStringVar(vars, 20531, inch, sizeof inch);
    double inchMm = 0;
    AppGetLUnitValue(app_, inch, 0, &inchMm, nullptr);
    double mm = 0;
    AppGetLUnitValue(app_, "mm", 0, &mm, nullptr);
    ASSERT_GT(inchMm, 0);
    ASSERT_GT(mm, 0);
    const Row rows[] = {
        {"drawing unit, rescaling off", 20531, 0, "mm", 1, 8, 1.0, 1},
        {"drawing unit, rescaling on", 20531, 1, inch, 1, 8, mm / inchMm, 1},
        {"the same unit again", 20531, 1, inch, 1, 0, 1.0, 1},
        {"paper unit in paper space", 20532, 0, "mm", 0, 8, inchMm / mm, 1},
        {"another change code", 20478, 0, "", 1, 0, 1.0, 1},
        {"a code the base ignores", 1234, 0, "", 1, 0, 1.0, 0},
    };
    TableSetStringVar(vars, 20532, inch);
    VertexStruct origin;
    VertexSet(&origin, 0, 0, 0);
    TableSetVertexVar(vars, 20485, &origin);
    TableSetVertexVar(vars, 20574, &origin);
    EDDreset(d, drawing_); // the names as the tool saw them
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TableSetIntVar(vars, 20778, row.scaleVar);
        if (*row.unit) TableSetStringVar(vars, row.code, row.unit);
        DrawingSetSpaceMode(drawing_, row.space);
        VertexStruct v;
        VertexSet(&v, 1, 0, 0);
        ToolChangeRecord change{row.code};
        EXPECT_EQ(EDDonDBAPIchange(d, 0, &change, &v), row.answer);
        EXPECT_NEAR(v.x, row.x, 1e-12);
        const auto sent = frame_.Take();
        ASSERT_EQ(sent.size(), row.messages);
        if (row.messages) {
            EXPECT_EQ(sent[0].wParam, TOOL_REQ_FIELDS);
        }
    }
    EXPECT_EQ(EDDonDBAPIchange(d, 0, nullptr, nullptr), 0);
}

// The last mouse position: a vertex of kind -1 keeps the old one and makes it unknown.
TEST_F(DraggerTest, LastMousePosition) {
    EDBaseDragger* d = Start(kBare, drawing_);
    VertexStruct v;
    VertexSet(&v, 1, 2, 3);
    EDDSaveLastMousePos(d, &v, nullptr);
    VertexStruct none;
    VertexSet(&none, 7, 7, 7);
    VertexSetFlags(&none, TOOL_VERTEX_NO_POSITION);
    EDDSaveLastMousePos(d, &none, nullptr);
    VertexStruct out;
    MatrixStruct* plane = nullptr;
    EXPECT_EQ(EDDGetLastMousePos(d, &out, &plane), 1);
    EXPECT_EQ(VertexGetFlags(&out), TOOL_VERTEX_NO_POSITION);
    EXPECT_EQ(out.x, 1.0);
    EXPECT_NE(plane, nullptr); // the drawing's work plane, kept by the tool
    // A new position's plane goes into the kept matrix: the one handed out stays good.
    MatrixStruct* shifted = MatrixSingle();
    MatrixSetElement(shifted, 3, 0, 5.0);
    EDDSaveLastMousePos(d, &v, shifted);
    MatrixDispose(&shifted);
    MatrixStruct* again = nullptr;
    EXPECT_EQ(EDDGetLastMousePos(d, &out, &again), 0);
    EXPECT_EQ(again, plane);
    EXPECT_EQ(MatrixGetElement(plane, 3, 0), 5.0);
    EXPECT_EQ(VertexGetFlags(&out), TOOL_VERTEX_POSITION);
}

// Set-up arguments are kept as copies; a new set replaces them, a count of 0 keeps none.
TEST_F(DraggerTest, SetupKeepsCopies) {
    EDBaseDragger* d = Start(kBare, drawing_);
    VARIANT args[2];
    VariantInit(&args[0]);
    args[0].vt = VT_BSTR;
    args[0].bstrVal = SysAllocString(u"first");
    VariantInit(&args[1]);
    args[1].vt = VT_I4;
    args[1].lVal = 42;
    EDDSetup(d, 2, args);
    VariantClear(&args[0]);
    ASSERT_EQ(d->m_setupCount, 2);
    EXPECT_EQ(std::u16string(d->m_setupArgs[0].bstrVal), u"first");
    EXPECT_EQ(d->m_setupArgs[1].lVal, 42);
    EDDSetup(d, 1, &args[1]);
    EXPECT_EQ(d->m_setupCount, 1);
    EDDSetup(d, 0, args);
    EXPECT_EQ(d->m_setupCount, 0);
    EXPECT_EQ(d->m_setupArgs, nullptr);
    EDDSetup(d, -3, args);
    EXPECT_EQ(d->m_setupCount, 0);
}

// The work plane goes to the frame as the main window's request.
TEST_F(DraggerTest, SetWorkPlaneSendsTheRequest) {
    EDBaseDragger* d = Start(kBare, drawing_);
    frame_.Take();
    EXPECT_EQ(d->SetWorkPlane(nullptr, 6), 1);
    const auto sent = frame_.Take();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].message, UINT(TOOL_MSG_SETWORKPLANE));
    EXPECT_EQ(sent[0].value, HostHandleToI4(drawing_));
    EXPECT_EQ(sent[0].flag, 6);
}

// Local-menu ids and accelerators of the point tool, as the host sees them.
TEST_F(DraggerTest, LocalMenuShiftAndAccelerators) {
    EDBaseDragger* d = Start(kPoints, drawing_);
    EXPECT_EQ(EDDgetfirstLMIDS(d), 1 | 0x20000); // grey without points, the flag kept
    EXPECT_EQ(EDDgetnextLMIDS(d), 2);
    EXPECT_EQ(EDDgetnextLMIDS(d), 0);
    EXPECT_EQ(EDDGetAccTableLength(d), 2);
    ACCEL table[2] = {};
    EXPECT_EQ(EDDGetAccTable(d, table), 1);
    EXPECT_EQ(table[0].cmd, 1);
    EXPECT_EQ(table[1].cmd, 2);
    char key[128] = "x";
    char prompt[128] = "x";
    ToolShotKeyInfo info{key, nullptr, prompt};
    EXPECT_EQ(EDDGetShotKeyInfo(d, 1, &info), 1);
    EXPECT_EQ(std::string(key), "Clearall"); // the item text without blanks
    EXPECT_EQ(std::string(prompt), "Clear the points");
    EXPECT_EQ(EDDGetShotKeyInfo(d, 7, &info), 0); // no string 106
    EXPECT_EQ(std::string(key), "");
    // Option 2 is the tool's item 101: Finish ends the tool.
    EXPECT_EQ(EDDonLocalMenu(d, 0, 2, 0, 0), 0x4000);
}

} // namespace
