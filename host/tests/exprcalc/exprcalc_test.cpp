// Running part scripts into parametric parts: the statements and what they make, the errors with their
// lines, includes, identifier values and labels, the inserted part and its undo step.
#include "../coredb_fixture.h"

#include "appapi.h"
#include "coredb.h"
#include "coredb/arcs.h"
#include "coredb/blocks.h"
#include "coredb/notify.h"
#include "coredb/properties.h"
#include "exprcalc.h"
#include "hostcom.h"

#include <gxwin.h>

#include <chrono>
#include <cmath>
#include <fstream>
#include <string>
#include <vector>

namespace exprcalc_test {

// A context that writes down what the run tells it: "enter NAME", "leave", "error LINE: MESSAGE".
class Recorder : public CKVPSMGeomContext {
public:
    explicit Recorder(DrawingStruct* drawing) : CKVPSMGeomContext(drawing) {}
    void error_line(const RValue& message, int line) override {
        // The number is written straight after "error " and ends at the first colon; ErrorLines
        // cuts it out by that layout, so the two must change together.
        events.push_back("error " + std::to_string(line) + ": " + message.text());
    }
    void leave_file() override { events.push_back("leave"); }
    void enter_file(const char* name) override { events.push_back(std::string("enter ") + name); }
    // Only the lines of the errors, "LINE" each.
    std::vector<std::string> ErrorLines() const {
        std::vector<std::string> out;
        // "error " is six characters long, so "error 12: text" has its first colon at index 8 and
        // gives the two characters "12". Colons inside the message come later and do not matter.
        for (const std::string& e : events)
            if (e.rfind("error ", 0) == 0) out.push_back(e.substr(6, e.find(':') - 6));
        return out;
    }
    // All three kinds of event share one list, so a test can check their order as well as their
    // text.
    std::vector<std::string> events;
};

// Gives each test a drawing, a folder for scripts and the label of the latest run. The fixture
// owns the label: it is freed before the next run and at tear-down.
class ExprcalcTest : public DrawingTest {
protected:
    void SetUp() override {
        DrawingTest::SetUp();
        // The trailing slash lets Write and the tests append a file name directly.
        dir_ = home_ + "/scripts/";
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override {
        if (label_) DBAPIDisposeEx(label_);
        label_ = nullptr;
        // Operations registered by a test are kept outside the fixture, so they are cleared here
        // to keep them from reaching the next test.
        HostClearScriptOperations();
        DrawingTest::TearDown();
    }
    // Writes a file below the scripts folder (with its folders).
    std::string Write(const std::string& name, const std::string& text) {
        const std::string path = dir_ + name;
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        // Binary mode keeps newlines and NUL bytes as given. The unnamed stream closes at the end
        // of the statement, so the file is complete before its path is returned. An existing file
        // is replaced.
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    // Runs a script text written as "part.ppm".
    GraphicStruct* RunText(Recorder& context, const std::string& text, const char* identifier = nullptr) {
        return RunFile(context, Write("part.ppm", text), identifier);
    }
    GraphicStruct* RunFile(Recorder& context, const std::string& path, const char* identifier = nullptr) {
        if (label_) DBAPIDisposeEx(label_);
        // Reset after freeing, so that a run which hands out no label leaves a null pointer here
        // and not the freed one.
        label_ = nullptr;
        return KVCheckAndInsertParaSymbol(d_, path.c_str(), &context, 0, identifier, &label_);
    }
    GraphicStruct* Root() { return DrawingGetModelRoot(d_); }
    std::vector<GraphicStruct*> Children(GraphicStruct* g) {
        std::vector<GraphicStruct*> out;
        HostPosition pos = 0;
        // The position carries the walk from one call to the next, so it must be the same variable
        // in GraphicFirst and GraphicNext.
        for (GraphicStruct* c = GraphicFirst(g, &pos); c; c = GraphicNext(g, &pos)) out.push_back(c);
        return out;
    }
    std::string dir_;
    char* label_ = nullptr;
};

TEST_F(ExprcalcTest, EachOperationAddsItsGraphicToOnePartInModelSpace) {
    Recorder context(d_);
    GraphicStruct* part = RunText(context,
                                  "// a bracket\n"
                                  "a = Point(0, 0);\n"
                                  "b = Point(10, 0, 2);\n"
                                  "Line(a, b);\n"
                                  "Arc(a, 5, 0, 90);\n"
                                  "Circle(b, 2.5);\n"
                                  "Polyline(a, b, Point(10, 10), a + Point(0, 4) * 2);\n"
                                  "Rect(Point(1, 1), Point(3, 4));\n"
                                  "Text(a, \"bracket\", 2, 45);\n");
    EXPECT_TRUE(context.events.empty()) << context.events.front();
    ASSERT_NE(part, nullptr);
    // Comparing the whole list shows that the part is the only child of model space; the graphics
    // of the script hang below the part and not beside it.
    EXPECT_EQ(Children(Root()), std::vector<GraphicStruct*>{part});
    AppStruct* app = DrawingGetApp(d_);
    const LONG method = RegenMethodFromName(app, "KVSYMBOL");
    EXPECT_EQ(GraphicRecRegenID(part), method);
    // The property after the class's base id reads 0: a part the script may update.
    VARIANT v;
    // The variant starts out empty, so the type checked below can only come from the property
    // call.
    VariantInit(&v);
    ASSERT_NE(GraphicGetPropertyEx(part, RegenMethodGetBaseID(app, method) + 1, 0, VT_VARIANT, &v), 0);
    EXPECT_EQ(v.vt, VT_UI4);
    EXPECT_EQ(v.ulVal, 0u);

    const std::vector<GraphicStruct*> made = Children(part);
    // The script has eight statements after its comment, but the two assignments of points draw
    // nothing, which leaves six graphics in statement order.
    ASSERT_EQ(made.size(), 6u);
    // A circle has the same kind as an arc, and lines, polylines and rectangles share the custom
    // kind, so the checks on vertices and flags below tell these apart.
    const int kinds[] = {GRAPHIC_KIND_CUSTOM, GRAPHIC_KIND_ARC, GRAPHIC_KIND_ARC,
                         GRAPHIC_KIND_CUSTOM, GRAPHIC_KIND_CUSTOM, GRAPHIC_KIND_TEXT};
    for (size_t i = 0; i < made.size(); ++i) EXPECT_EQ(GraphicRecKind(made[i]), kinds[i]) << i;
    // The line's ends, the polyline's computed corner and the rectangle's corners.
    ASSERT_EQ(GraphicVertexCount(made[0]), 2);
    // The z of 2 comes from the third coordinate of b, which the line takes over for its second
    // end.
    EXPECT_EQ(VertexGetZ(GraphicVertexAt(made[0], 1)), 2);
    ASSERT_EQ(GraphicVertexCount(made[3]), 4);
    // The fourth corner is a + Point(0, 4) * 2, that is (0, 0) + (0, 8), so its y is 8.
    EXPECT_EQ(VertexGetY(GraphicVertexAt(made[3], 3)), 8);
    // A polyline stays open while the rectangle below is closed, though both have four vertices.
    EXPECT_FALSE(GraphicRecClosed(made[3]) & GRAPHIC_CLOSED);
    ASSERT_EQ(GraphicVertexCount(made[4]), 4);
    EXPECT_TRUE(GraphicRecClosed(made[4]) & GRAPHIC_CLOSED);
    // Vertex 2 is the corner opposite the first one, so it has to be the second point given to
    // Rect, (3, 4).
    EXPECT_EQ(VertexGetX(GraphicVertexAt(made[4], 2)), 3);
    EXPECT_EQ(VertexGetY(GraphicVertexAt(made[4], 2)), 4);
    ArcRecord arc{};
    ASSERT_NE(ArcGetCRRSERotF(made[1], nullptr, &arc), 0);
    EXPECT_NEAR(arc.r1, 5, 1e-12);
    // The script gives the angles in degrees and the record holds radians: 0 to 90 becomes a sweep
    // of pi / 2.
    EXPECT_NEAR(arc.end - arc.start, M_PI / 2, 1e-12);
}

TEST_F(ExprcalcTest, AFailingStatementIsReportedAtItsLineAndTheRunGoesOn) {
    // Registering the name makes Bolt a known operation, so its statement passes the reader and
    // fails only when it is run. An unregistered name would be a syntax error, and then no part
    // would be inserted at all.
    HostRegisterScriptOperation("Bolt");
    struct Row {
        const char* what;
        const char* script;
        const char* error; // "LINE: part of the message"
    } rows[] = {
        {"wrong argument count", "\n\nLine(Point(0,0));", "2: Line takes 2 arguments, not 1"},
        {"too many coordinates", "p = Point(1, 2, 3, 4);", "0: Point takes 2 to 3 arguments, not 4"},
        {"an argument of another kind", "Circle(3, 4);", "0: an argument is no point"},
        {"division by zero", "a = 1;\nb = a / (a - 1);", "1: division by zero"},
        {"a point divided by zero", "p = Point(1, 1) / 0;", "0: division by zero"},
        {"a number too large to hold", "x = 1e999;", "0: the value is no finite number"},
        {"an overflow", "x = 1e300 * 1e300;", "0: the value is no finite number"},
        {"an identifier without value", "Line(a, Point(1, 1));", "0: \"a\" has no value"},
        {"a text in arithmetic", "x = \"a\" + 1;", "0: \"+\" does not apply to these values"},
        {"a shape of no size", "Circle(Point(0, 0), 0);", "0: Circle: the radius is not positive"},
        {"coinciding points", "Line(Point(1, 1), Point(1, 1));", "0: Line: the points coincide"},
        {"a host operation", "\nBolt(1);", "1: the operation Bolt cannot be run here"},
        {"an unknown property", "SetProperties(Line(Point(0,0), Point(1,0)), \"Weight\" = 2);",
         "0: no property is named \"Weight\""},
        {"a brush style the drawing lacks", "SetProperties(Line(Point(0,0), Point(1,0)), \"BrushStyle\" = \"Nope\");",
         "0: no brush style is named \"Nope\""},
    };
    for (const Row& row : rows) {
        // A fresh recorder for each row keeps the count of events to that row. The drawing is
        // shared by the rows and collects their parts, which is why the checks look into the
        // returned part and not into model space.
        Recorder context(d_);
        // The added statement stands on a line of its own and is valid, so it shows whether the
        // run goes on after the error.
        const std::string script = std::string(row.script) + "\nLine(Point(0, 0), Point(1, 0));";
        GraphicStruct* part = RunText(context, script);
        ASSERT_EQ(context.events.size(), 1u) << row.what;
        // Searching backwards from position 0 can only match at the start, so this is a test for a
        // prefix; the rest of the message is free to differ.
        EXPECT_EQ(context.events[0].rfind(std::string("error ") + row.error, 0), 0u)
            << row.what << ": " << context.events[0];
        // The statement after it still ran; the failing one left nothing in the part.
        ASSERT_NE(part, nullptr) << row.what;
        // In the SetProperties rows the inner Line belongs to the failing statement, so it must be
        // gone too. The one graphic counted is the Line added to each script.
        EXPECT_EQ(GraphicCount(part), 1) << row.what;
    }
}

TEST_F(ExprcalcTest, ASyntaxErrorOrNothingMadeInsertsNothing) {
    struct Row {
        const char* what;
        const char* script;
        std::vector<std::string> lines;
    } rows[] = {
        {"an unknown operation", "Line(Point(0,0), Point(1,0));\nFrobnicate(1);\nx = 1 / 0;", {"1", "2"}},
        {"a missing semicolon", "Line(Point(0,0), Point(1,0))\nLine(Point(0,0), Point(2,0));", {"1"}},
        {"an open comment", "Line(Point(0,0), Point(1,0)); /* never closed", {}},
        {"nothing made", "a = 1;\nb = Point(a, a);", {}},
        {"an empty script", "", {}},
        {"a number with letters", "x = 12ab;\nLine(Point(0,0), Point(1,0));", {"0"}},
    };
    for (const Row& row : rows) {
        Recorder context(d_);
        EXPECT_EQ(RunText(context, row.script), nullptr) << row.what;
        EXPECT_EQ(context.ErrorLines(), row.lines) << row.what;
        // No row may insert anything, so model space stays empty through the whole loop and one
        // count serves for each row.
        EXPECT_EQ(GraphicCount(Root()), 0) << row.what;
    }
}

TEST_F(ExprcalcTest, IncludesRunRelativeToTheIncludingFileBetweenEnterAndLeave) {
    Write("lib/shapes.ppm", "include \"inner.ppm\";\nw = w * 2;\nLine(Point(0, 0), Point(w, 0));\nbad = 1 / 0;");
    Write("lib/inner.ppm", "\n\nw = 5;");
    Recorder context(d_);
    // The backslash in the path is accepted as a folder separator. The second Line reads w after
    // the include, so identifiers set in an included file have to be visible in the including one.
    GraphicStruct* part = RunText(context, "include \"lib\\shapes.ppm\";\nLine(Point(0, 1), Point(w, 1));", "w");
    EXPECT_EQ(context.events, (std::vector<std::string>{"enter lib\\shapes.ppm", "enter lib\\inner.ppm", "leave",
                                                        "error 3: division by zero", "leave"}));
    ASSERT_NE(part, nullptr);
    // One line comes from shapes.ppm and one from part.ppm; the failing statement in the included
    // file holds back neither.
    EXPECT_EQ(GraphicCount(part), 2);
    RValue value;
    ASSERT_NE(context.get_result(value), 0);
    EXPECT_EQ(value.kind(), RValue::kNumber);
    // inner.ppm sets w to 5 and shapes.ppm doubles it, so the value left at the end of the run is
    // 10.
    EXPECT_EQ(value.number(), 10);
}

TEST_F(ExprcalcTest, BadIncludesAreErrorsOfTheIncludeStatement) {
    // A cycle through two files, a file including itself, a missing file and a folder.
    Write("a.ppm", "include \"b.ppm\";");
    Write("b.ppm", "\ninclude \"lib/../a.ppm\";");
    Write("self.ppm", "include \"self.ppm\";");
    std::filesystem::create_directories(dir_ + "folder.ppm");
    Recorder context(d_);
    RunText(context,
            "include \"a.ppm\";\ninclude \"self.ppm\";\ninclude \"missing.ppm\";\ninclude \"folder.ppm\";\n"
            "include \"\";\nLine(Point(0, 0), Point(1, 0));");
    EXPECT_EQ(context.ErrorLines(), (std::vector<std::string>{"1", "0", "2", "3", "4"}));
    EXPECT_EQ(context.events[0], "enter a.ppm");
    EXPECT_EQ(context.events[1], "enter b.ppm");
    EXPECT_EQ(context.events[2].rfind("error 1: \"lib/../a.ppm\" includes itself", 0), 0u) << context.events[2];

    // Seventeen files each including the next: the sixteenth nested include still runs, the
    // seventeenth is refused at its statement.
    for (int i = 1; i <= 17; ++i)
        Write("n" + std::to_string(i) + ".ppm",
              i < 17 ? "include \"n" + std::to_string(i + 1) + ".ppm\";" : std::string("Line(Point(0,0), Point(1,0));"));
    Recorder nested(d_);
    // The only Line of the chain stands in n17.ppm, the file that is refused, so nothing is made
    // and no part comes back.
    EXPECT_EQ(RunText(nested, "include \"n1.ppm\";"), nullptr);
    EXPECT_EQ(nested.ErrorLines(), std::vector<std::string>{"0"});
    int entered = 0;
    for (const std::string& e : nested.events) entered += e.rfind("enter ", 0) == 0;
    // The script itself is not entered as an include, so the events name n1.ppm to n16.ppm.
    EXPECT_EQ(entered, 16);
}

TEST_F(ExprcalcTest, RepeatedIncludesStopAtAWorkBoundInsteadOfGrowingWithoutEnd) {
    // Each file includes the next one ten times: 10^12 runs of the last file if nothing bounded them.
    for (int i = 0; i < 12; ++i) {
        std::string text;
        // Every include has a line of its own and names the same next file, which is no cycle, so
        // the check for files including themselves does not stop it.
        for (int k = 0; k < 10; ++k) text += "include \"d" + std::to_string(i + 1) + ".ppm\";\n";
        Write("d" + std::to_string(i) + ".ppm", text);
    }
    // The chain from d0.ppm to d12.ppm is 13 includes deep, below the 16 allowed, so the limit on
    // depth does not end this run either.
    Write("d12.ppm", "Line(Point(0,0), Point(1,0));");
    Recorder context(d_);
    const auto start = std::chrono::steady_clock::now();
    RunText(context, "include \"d0.ppm\";");
    // The time limit is generous; it is there to tell a bounded run from one that would not end in
    // practice.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
    bool bounded = false;
    for (const std::string& e : context.events)
        bounded |= e.find("the includes repeat more often") != std::string::npos;
    // The message is looked for in all events, since the test does not fix where in the run the
    // bound is reached.
    EXPECT_TRUE(bounded);
}

TEST_F(ExprcalcTest, WorkGrowsWithTheBytesOfTheScript) {
    // Many statements, and a long text copied over and over: each costs what its bytes do.
    std::string many = "a = 0;\nt = \"" + std::string(1 << 20, 'x') + "\";\n";
    // Each round adds 18 bytes, so the whole script is just under 3 MB and stays below the size
    // limit tested further down.
    for (int i = 0; i < 100000; ++i) many += "a = a + 1;\nu = t;\n";
    many += "Line(Point(0, 0), Point(a, 0));";
    Recorder context(d_);
    const auto start = std::chrono::steady_clock::now();
    GraphicStruct* part = RunText(context, many, "a");
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
    ASSERT_NE(part, nullptr);
    RValue a;
    context.get_result(a);
    // Each of the 100000 additions has to have run exactly once for the count to come out.
    EXPECT_EQ(a.number(), 100000);
    // A file too large to be a script is refused at its include.
    const std::string huge = Write("huge.ppm", "");
    // The file is made one byte larger than 16 MiB by resizing, which saves writing out the
    // contents.
    std::filesystem::resize_file(huge, (size_t(16) << 20) + 1);
    Recorder refused(d_);
    RunText(refused, "\ninclude \"huge.ppm\";");
    // The error is the only event, so a refused file is never announced with "enter".
    ASSERT_EQ(refused.events.size(), 1u);
    EXPECT_NE(refused.events[0].find("error 1: cannot read"), std::string::npos) << refused.events[0];
    EXPECT_NE(refused.events[0].find("too large"), std::string::npos) << refused.events[0];
}

TEST_F(ExprcalcTest, TheIdentifierAskedForGivesTheResultAndALabel) {
    struct Row {
        const char* identifier;
        int kind;
    } rows[] = {{"n", RValue::kNumber}, {"t", RValue::kText}, {"p", RValue::kPoint},
                {"g", RValue::kGraphic}, {"missing", RValue::kNone}};
    for (const Row& row : rows) {
        Recorder context(d_);
        GraphicStruct* part =
            RunText(context, "n = 2.5;\nt = \"steel\";\np = Point(1, 2, 3);\ng = Line(p, Point(0, 0));", row.identifier);
        ASSERT_NE(part, nullptr);
        ASSERT_NE(label_, nullptr);
        // The label is the file name without its folder, a bar and the identifier, such as
        // "part.ppm|n". It is given for "missing" too, although that identifier has no value.
        EXPECT_STREQ(label_, (std::string("part.ppm|") + row.identifier).c_str());
        RValue value;
        EXPECT_EQ(context.get_result(value), row.kind != RValue::kNone) << row.identifier;
        EXPECT_EQ(value.kind(), row.kind) << row.identifier;
        if (row.kind == RValue::kNumber) {
            EXPECT_EQ(value.number(), 2.5);
        } else if (row.kind == RValue::kText) {
            EXPECT_STREQ(value.text(), "steel");
        } else if (row.kind == RValue::kPoint) {
            EXPECT_EQ(value.z(), 3);
        } else if (row.kind == RValue::kGraphic) {
            // The graphic handed back is the one inside the inserted part and no copy outside it.
            EXPECT_EQ(GraphicRecParent(value.graphic()), part);
        }
    }
    // Without an identifier: no label and no result.
    Recorder plain(d_);
    RunText(plain, "g = Line(Point(1, 0), Point(0, 0));");
    EXPECT_EQ(label_, nullptr);
    RValue none;
    EXPECT_EQ(plain.get_result(none), 0);
    // A graphic of a part that was not kept is no graphic any more.
    Recorder broken(d_);
    // The Line can be made, but the unknown operation after it is a syntax error, so the part is
    // not kept.
    EXPECT_EQ(RunText(broken, "g = Line(Point(1, 0), Point(0, 0));\nNope();", "g"), nullptr);
    RValue gone;
    broken.get_result(gone);
    EXPECT_EQ(gone.kind(), RValue::kGraphic);
    // The value still says that it is a graphic, so a caller has to check the pointer as well as
    // the kind before using it.
    EXPECT_EQ(gone.graphic(), nullptr);
}

TEST_F(ExprcalcTest, ThePartIsOneUndoStepInsideTheCallersRecord) {
    Recorder context(d_);
    // Alone: a step of its own.
    ASSERT_NE(RunText(context, "Line(Point(0, 0), Point(1, 0));"), nullptr);
    EXPECT_EQ(UndoEngineGetStepCount(d_, 0), 1);
    // Inside the caller's undo record: the part and the caller's own change are one step.
    {
        // The record covers the inner block and closes at its brace; the steps are counted only
        // after that.
        CDbUndoRecord record(d_, "Insert part Parametric Part");
        ASSERT_NE(RunText(context, "Line(Point(0, 0), Point(2, 0));\nCircle(Point(0, 0), 1);"), nullptr);
    }
    EXPECT_EQ(UndoEngineGetStepCount(d_, 0), 2);
    EXPECT_EQ(GraphicCount(Root()), 2);
    ASSERT_NE(UndoEngineUndo(d_), 0);
    // Undoing the newer step takes away the second part with both its graphics and leaves the
    // first one.
    EXPECT_EQ(GraphicCount(Root()), 1);
    ASSERT_NE(UndoEngineUndo(d_), 0);
    EXPECT_EQ(GraphicCount(Root()), 0);
    ASSERT_NE(UndoEngineRedo(d_), 0);
    EXPECT_EQ(GraphicCount(Root()), 1);
}

TEST_F(ExprcalcTest, ThePartIsFoundByIdAndBySelectionAsTheEditorLooksForIt) {
    Recorder context(d_);
    GraphicStruct* first = RunText(context, "Line(Point(0, 0), Point(1, 0));");
    GraphicStruct* second = RunText(context, "Line(Point(0, 0), Point(2, 0));");
    ASSERT_NE(second, nullptr);
    // The id is taken while the part is still there, because it is used again after the deletion.
    const LONG id = GraphicGetID(first);
    EXPECT_NE(id, 0);
    EXPECT_EQ(DrawingGetGraphicFromID(d_, id), first);
    // The selected children of model space, through mask 4.
    EXPECT_EQ(GraphicCount(Root(), 0, 4), 0);
    GraphicSetSelected(second, 1);
    EXPECT_EQ(GraphicCount(Root(), 0, 4), 1);
    HostPosition pos = 0;
    EXPECT_EQ(GraphicFirst(Root(), &pos, 0, 4), second);
    // A deleted part is found no more.
    GraphicSetNormal(first, 0);
    EXPECT_EQ(DrawingGetGraphicFromID(d_, id), nullptr);
    // The viewport request of the editor's redraw is accepted.
    EXPECT_EQ(DrawingGetActiveViewport(d_, 3, 1, 0), DrawingGetActiveViewport(d_));
    // The selection refresh through the application's interface (of an application with its COM
    // object) is recorded.
    IUnknown* object = nullptr;
    AppStruct* app = AppNewEx(nullptr, 0, "", 0, "x", 0, nullptr, &object);
    ASSERT_NE(app, nullptr);
    // Creating the application may already have recorded calls, so the log is emptied before the
    // one that is tested.
    HostClearSlotCalls();
    IHostCustomApplication* custom = AppGetCustomInterface(app);
    ASSERT_NE(custom, nullptr);
    IHostApplication* host = nullptr;
    ASSERT_EQ(custom->QueryInterface(IID_IHostApplication, reinterpret_cast<void**>(&host)), S_OK);
    // QueryInterface gave host a reference of its own, so this one can be released at once.
    custom->Release();
    EXPECT_EQ(host->SelectionChanged(1), S_OK);
    host->Release();
    bool refreshed = false;
    // The log may hold other calls, so it is searched for one to slot 46 with the single argument
    // 1, the value passed to SelectionChanged.
    for (const HostSlotCall& call : HostSlotCalls()) refreshed |= call.slot == 46 && call.args == std::vector<LONG>{1};
    EXPECT_TRUE(refreshed);
    // The last interface reference is given back before the application is disposed of.
    object->Release();
    AppDispose(&app);
}

TEST_F(ExprcalcTest, PropertiesAndOddBytesOfAScript) {
    Recorder context(d_);
    GraphicStruct* part = RunText(context,
                                  "g = SetProperties(Line(Point(0,0), Point(1,0)), \"Color\" = 0xff, "
                                  "\"Layer\" = \"Parts\", \"Material\" = \"Steel\");\n"
                                  "x = -(-3) + 0x10 * .5 + 1e+2 - 2E2 + 5. + 1.e2 - 1e-999 - 5;\n"
                                  "Line(Point(0, 0), Point(x, 0));\n",
                                  "x");
    EXPECT_TRUE(context.events.empty()) << context.events.front();
    ASSERT_NE(part, nullptr);
    GraphicStruct* line = GraphicFirst(part, nullptr);
    EXPECT_EQ(GraphicGetPenColor(line), 0xff);
    // The script names the layer while the graphic keeps an id, so the name is looked up for the
    // comparison.
    EXPECT_EQ(GraphicGetLayer(line), LayerGetID(d_, "Parts"));
    char material[32] = {};
    GraphicGetMaterial(line, material, sizeof material);
    EXPECT_STREQ(material, "Steel");
    RValue x;
    context.get_result(x);
    // The terms are 3 + 8 + 100 - 200 + 5 + 100 - 0 - 5 = 11. The number 1e-999 is too small to
    // hold and counts as 0, while 1e999 is an error.
    EXPECT_EQ(x.number(), 11);

    // A script ends at a NUL byte, as its reader reads it; a missing script is an error of line 0.
    Recorder nul(d_);
    // The length has to be given, since a string built from the bare literal would end at the
    // first NUL. If the reader went past that byte, "Nope(" would be a syntax error and no part
    // would be returned.
    EXPECT_NE(RunText(nul, std::string("Line(Point(0,0), Point(1,0));\0Nope(", 36)), nullptr);
    EXPECT_TRUE(nul.events.empty());
    Recorder missing(d_);
    EXPECT_EQ(RunFile(missing, dir_ + "none.ppm"), nullptr);
    EXPECT_EQ(missing.ErrorLines(), std::vector<std::string>{"0"});
    // No drawing or no context: nothing.
    EXPECT_EQ(KVCheckAndInsertParaSymbol(nullptr, (dir_ + "part.ppm").c_str(), &context, 0, nullptr, nullptr), nullptr);
    EXPECT_EQ(KVCheckAndInsertParaSymbol(d_, (dir_ + "part.ppm").c_str(), nullptr, 0, nullptr, nullptr), nullptr);
}

TEST_F(ExprcalcTest, TheWarningIsAMessageBoxThroughTheResponder) {
    gx::ClearMessageBoxLog();
    // The responder answers in place of a user, so no box waits for a click.
    gx::SetMessageBoxResponder([](HWND, const std::string&, const std::string&, UINT) { return IDNO; });
    int out = 0;
    EXPECT_EQ(KVWarning("SymbolScriptChanged.", "Save?", nullptr, MB_YESNOCANCEL, &out), IDNO);
    // Removed before the checks, so the answer does not stay in force for later tests.
    gx::SetMessageBoxResponder({});
    // The answer arrives both as the return value and through the pointer; out starts at 0, which
    // is not IDNO, so it has to have been written.
    EXPECT_EQ(out, IDNO);
    const auto log = gx::MessageBoxLog();
    ASSERT_EQ(log.size(), 1u);
    // The box shows the second argument; the first one appears in neither the text nor the
    // caption.
    EXPECT_EQ(log[0].text, "Save?");
    EXPECT_EQ(log[0].caption, "Warning");
    EXPECT_EQ(log[0].type, UINT(MB_YESNOCANCEL));
}

} // namespace exprcalc_test
