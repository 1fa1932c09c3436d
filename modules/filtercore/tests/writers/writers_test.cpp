// The export road through every translator's writer, each module loaded as the host loads it: a
// graphic holding a number that is not finite is left out (the file is the one written without it),
// and a drawing nested thousands of levels deep is written, or refused beyond the walk's bound.
#include "filtererror.h"
#include "translatorfixture.h"

#include <coredb/blocks.h>
#include <hostapp.h>
#include <tracelib.h>

#include <functional>
#include <limits>
#include <regex>
#include <sstream>

namespace {

using namespace translatortest;

struct WriterCase {
    const char* name;
    const char* module;
    const char* extension;
    const char* iniKey; // a [section] key set to 0 for this case, or null
    int success;        // what WRITE answers when it wrote the file
    bool text;          // a text file
};
const WriterCase kWriters[] = {
    {"binary STL", "StlTranslator.so", "stl", nullptr, 1, false},
    {"ASCII STL", "StlTranslator.so", "stl", "Stl_Export.varBin", 1, true},
    {"OBJ", "ObjTranslator.so", "obj", nullptr, 1, true},
    {"IGES", "IgesTranslator.so", "igs", nullptr, 0, true},
    {"DGN", "DgnTranslator.so", "dgn", nullptr, 0, false},
    {"MTS", "MtsTranslator.so", "mtx", nullptr, 1, false},
};

// Whether the format holds lines, points and arcs (STL and MTS hold facets alone).
bool HoldsLines(const WriterCase& w) {
    const std::string ext = w.extension;
    return ext != "stl" && ext != "mtx";
}

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// A DGN file's elements without its named-level table (type 66): a layer is named there when a graphic
// of the drawing is on it, written or not. Each element is its two header words and the words its
// second word counts.
std::string DgnElementsBut66(const std::string& bytes) {
    std::string kept;
    for (size_t at = 0; at + 4 <= bytes.size();) {
        const auto* p = reinterpret_cast<const unsigned char*>(bytes.data() + at);
        if (p[0] == 0xFF && p[1] == 0xFF) break;
        const size_t size = 4 + 2 * (size_t{p[2]} | size_t{p[3]} << 8);
        if ((p[1] & 0x7F) != 66) kept += bytes.substr(at, size);
        at += size;
    }
    return kept;
}

// The file as compared: an IGES file without its global section, which holds the file's name and the
// time it was written.
std::string Comparable(const WriterCase& w, const std::string& bytes) {
    if (std::string(w.extension) == "dgn") return DgnElementsBut66(bytes);
    if (std::string(w.extension) != "igs") return bytes;
    std::istringstream in(bytes);
    std::string kept, line;
    while (std::getline(in, line))
        if (line.size() < 73 || line[72] != 'G') kept += line + "\n";
    return kept;
}

class WritersTest : public TranslatorHostTest {
public:
    GraphicStruct* Model() const { return DrawingGetModelRoot(d_); }
    DrawingStruct* Drawing() const { return d_; }
    // Writes model space through the case's writer (its option set for this write only); WRITE's
    // answer, the file's bytes in `bytes` and EXPLAIN's text of the answer in `explained` (when given).
    int Write(const WriterCase& w, std::string& bytes, std::string* explained = nullptr) {
        const auto t = LoadModule(w.module);
        if (!t) return HostTranslator::kNoEntry;
        std::string section, key;
        if (w.iniKey) {
            const std::string setting = w.iniKey;
            section = setting.substr(0, setting.find('.'));
            key = setting.substr(setting.find('.') + 1);
            dbWritePrivateProfileString(section.c_str(), key.c_str(), "0", Ini().c_str());
        }
        const std::string path = File(std::string("out.") + w.extension);
        std::filesystem::remove(path);
        const int answer = t->Write(path.c_str(), 0, DrawingGetModelRoot(d_), d_, app_, 1);
        if (w.iniKey) dbWritePrivateProfileString(section.c_str(), key.c_str(), nullptr, Ini().c_str());
        bytes = ReadFile(path);
        if (explained) *explained = t->Explain(answer);
        return answer;
    }
    std::string Path(const WriterCase& w) const { return File(std::string("out.") + w.extension); }
    // A triangle at x + (0, 0, 0), (1, 0, 0), (0, 1, 0) under `parent` (model space when null).
    GraphicStruct* Triangle(double x, GraphicStruct* parent = nullptr) {
        return AddSurface({{x, 0, 0}, {x + 1, 0, 0}, {x, 1, 0}}, {{0, 1, 2}}, 0x0000FF, parent);
    }
    // A group under model space.
    GraphicStruct* Group() {
        GraphicStruct* g = GraphicNewEx(nullptr, -1, GRAPHIC_KIND_GROUP, 0, 1);
        GraphicAdd(Model(), g);
        return g;
    }
    void ClearModel() {
        GraphicStruct* root = Model();
        HostPosition position = 0;
        while (GraphicStruct* g = GraphicFirst(root, &position)) {
            GraphicDispose(&g);
            position = 0;
        }
    }
};

// A graphic beside the good one that a writer must not see, and the good content alone.
struct Spoiler {
    const char* name;
    std::function<void(WritersTest&, bool spoil)> build;
};

TEST_F(WritersTest, AGraphicHoldingANonFiniteNumberIsLeftOutOfEveryFile) {
    const Spoiler spoilers[] = {
        {"a vertex at infinity", [](WritersTest& t, bool spoil) {
             t.Triangle(0);
             if (spoil) VertexSet(GraphicVertexAt(t.Triangle(2), 1), kInf, 0, 0);
         }},
        {"a vertex at minus infinity, below the good ones", [](WritersTest& t, bool spoil) {
             t.Triangle(0);
             if (spoil) VertexSet(GraphicVertexAt(t.Triangle(2), 0), -kInf, 0, 0);
         }},
        {"a vertex with a NaN, first in the drawing", [](WritersTest& t, bool spoil) {
             if (spoil) VertexSet(GraphicVertexAt(t.Triangle(2), 2), 2, 1, kNaN);
             t.Triangle(0);
         }},
        {"a matrix with a NaN", [](WritersTest& t, bool spoil) {
             t.Triangle(0);
             if (!spoil) return;
             MatrixStruct* m = MatrixNewEx();
             MatrixSetElement(m, 0, 0, kNaN);
             GraphicSetMatrix(t.Triangle(2), m);
             MatrixDispose(&m);
         }},
        {"a normal at infinity", [](WritersTest& t, bool spoil) {
             t.Triangle(0);
             if (!spoil) return;
             VertexStruct* n = VertexNewEx(0, 0, -kInf);
             SurfaceNormalAdd(t.Triangle(2), n);
             VertexDispose(&n);
         }},
        {"a line with a vertex at infinity", [](WritersTest& t, bool spoil) {
             t.Triangle(0);
             if (!spoil) return;
             GraphicStruct* line = GraphicNewEx(nullptr, -1, GRAPHIC_KIND_PLAIN, 0, 1);
             for (double x : {2.0, kInf}) {
                 VertexStruct* v = VertexNewEx(x, 1, 0);
                 GraphicVertexAdd(line, v);
                 VertexDispose(&v);
             }
             GraphicAdd(t.Model(), line);
         }},
        {"a member of a group", [](WritersTest& t, bool spoil) {
             GraphicStruct* group = t.Group();
             t.Triangle(0, group);
             if (spoil) VertexSet(GraphicVertexAt(t.Triangle(2, group), 0), 2, kInf, 0);
         }},
    };
    for (const WriterCase& w : kWriters) {
        for (const Spoiler& s : spoilers) {
            SCOPED_TRACE(std::string(w.name) + ", " + s.name);
            ClearModel();
            s.build(*this, false);
            std::string good;
            ASSERT_EQ(Write(w, good), w.success);
            ClearModel();
            s.build(*this, true);
            HostTraceClear();
            HostTakeNotices();
            const int tracing = g_bKVDebugEnable;
            g_bKVDebugEnable = 1;
            std::string spoilt;
            const int answer = Write(w, spoilt);
            g_bKVDebugEnable = tracing;
            ASSERT_EQ(answer, w.success);
            EXPECT_EQ(Comparable(w, spoilt), Comparable(w, good));
            if (w.text) {
                EXPECT_FALSE(std::regex_search(spoilt, std::regex(R"(\b(inf|infinity|nan)\b)", std::regex::icase)));
            }
            bool traced = false;
            for (const HostTraceLine& line : HostTraceLines())
                traced = traced || line.text.find("is not a finite number") != std::string::npos;
            EXPECT_TRUE(traced);
            EXPECT_EQ(HostTakeNotices(),
                      std::vector<std::string>{Path(w) + ": 1 graphic with a number that is no finite number left out"});
        }
    }
}

// What a writer leaves out on purpose is no part of the file and is told: the graphics on layers
// that are not visible (a graphic counted once, with what it holds), OBJ's texts.
TEST_F(WritersTest, GraphicsOnHiddenLayersAreLeftOutOfEveryFileAndTold) {
    struct Case {
        const char* name;
        // Builds the drawing, with the graphics on the layer when `hide` is set.
        std::function<void(WritersTest&, TableEntry layer, bool hide)> build;
        const char* told;
    };
    // The graphics hidden lie in the box of the one shown: the DGN export's resolution follows the
    // drawing's extents.
    const Case cases[] = {
        {"a surface",
         [](WritersTest& t, TableEntry layer, bool hide) {
             t.Triangle(0);
             if (hide) GraphicSetLayer(t.Triangle(0), layer);
         },
         "1 graphic on a hidden layer left out"},
        {"a group holding two surfaces",
         [](WritersTest& t, TableEntry layer, bool hide) {
             t.Triangle(0);
             if (!hide) return;
             GraphicStruct* group = t.Group();
             GraphicSetLayer(group, layer);
             t.Triangle(0, group);
             t.Triangle(0, group);
         },
         "1 graphic on a hidden layer left out"},
        {"two surfaces of a visible group",
         [](WritersTest& t, TableEntry layer, bool hide) {
             GraphicStruct* group = t.Group();
             t.Triangle(0, group);
             if (!hide) return;
             GraphicSetLayer(t.Triangle(0, group), layer);
             GraphicSetLayer(t.Triangle(0, group), layer);
         },
         "2 graphics on hidden layers left out"},
    };
    const TableEntry off = LayerNew(d_, "Off", 0, 0, 0, 0, HOST_LINESTYLE_SOLID, 0, 0.0);
    ASSERT_NE(off, 0);
    for (const WriterCase& w : kWriters) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(w.name) + ", " + c.name);
            ClearModel();
            c.build(*this, off, false);
            std::string good;
            HostTakeNotices();
            ASSERT_EQ(Write(w, good), w.success);
            EXPECT_EQ(HostTakeNotices(), std::vector<std::string>{});
            ClearModel();
            c.build(*this, off, true);
            std::string hidden;
            ASSERT_EQ(Write(w, hidden), w.success);
            EXPECT_TRUE(Comparable(w, hidden) == Comparable(w, good));
            EXPECT_EQ(HostTakeNotices(), std::vector<std::string>{Path(w) + ": " + c.told});
            // Shown again, the layer's graphics are written, and nothing is told.
            LayerSetVisible(d_, off, 1);
            std::string shown;
            ASSERT_EQ(Write(w, shown), w.success);
            EXPECT_TRUE(Comparable(w, shown) != Comparable(w, good));
            EXPECT_EQ(HostTakeNotices(), std::vector<std::string>{});
            LayerSetVisible(d_, off, 0);
        }
    }
}

TEST_F(WritersTest, AFormatThatHoldsNoTextLeavesTextsOutAndTellsHowMany) {
    auto text = [this](double x, GraphicStruct* parent) {
        GraphicStruct* g = GraphicNewEx(nullptr, -1, GRAPHIC_KIND_TEXT, 0, 1);
        VertexStruct* at = VertexNewEx(x, 3, 0);
        EXPECT_NE(TextSetVWHAEx(g, at, 0, 1, 0, "Title block", 0), 0);
        VertexDispose(&at);
        TextUpdate(g);
        GraphicAdd(parent ? parent : Model(), g);
    };
    for (const WriterCase& w : kWriters) {
        SCOPED_TRACE(w.name);
        const bool holds = std::string(w.extension) != "obj";
        ClearModel();
        Triangle(0);
        std::string alone;
        HostTakeNotices();
        ASSERT_EQ(Write(w, alone), w.success);
        text(0, nullptr);
        text(5, Group());
        std::string withTexts;
        ASSERT_EQ(Write(w, withTexts), w.success);
        const std::vector<std::string> told = HostTakeNotices();
        if (!HoldsLines(w)) {
            // A format of facets alone makes nothing of a text (its outline is a line).
            EXPECT_TRUE(withTexts == alone);
            EXPECT_EQ(told, std::vector<std::string>{Path(w) + ": 2 graphics left out: the format holds nothing of them"});
        } else if (holds) {
            EXPECT_EQ(told, std::vector<std::string>{});
        } else {
            EXPECT_TRUE(withTexts == alone);
            EXPECT_EQ(told, std::vector<std::string>{Path(w) + ": 2 texts left out: the format holds no text"});
        }
    }
}

// What a writer makes nothing of is told with its count: lines for a format of facets alone, and a
// surface's malformed facets (two corners, a corner on no vertex) for every mesh format.
TEST_F(WritersTest, WhatAWriterMakesNothingOfIsToldWithItsCount) {
    auto line = [this](double x) {
        GraphicStruct* g = GraphicNewEx(nullptr, -1, GRAPHIC_KIND_PLAIN, 0, 1);
        for (double y : {0.0, 1.0, 2.0}) {
            VertexStruct* v = VertexNewEx(x, y, 0);
            GraphicVertexAdd(g, v);
            VertexDispose(&v);
        }
        GraphicAdd(Model(), g);
    };
    struct Case {
        const char* name;
        std::function<void(WritersTest&)> build;
        std::vector<std::string> stlAndMts, obj; // what is told after the file's name
    };
    const Case cases[] = {
        {"two lines beside a surface",
         [&](WritersTest& t) {
             t.Triangle(0);
             line(3);
             line(4);
         },
         {"2 graphics left out: the format holds nothing of them"}, {}},
        {"a surface with malformed facets",
         [this](WritersTest&) {
             AddSurface({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}}, {{0, 1, 2}, {1, 3}, {1, 3, 7}, {1, 3, 2}});
         },
         {"2 facets of fewer than three corners, or with a corner on no vertex, left out"},
         {"2 facets of fewer than three corners, or with a corner on no vertex, left out"}},
    };
    for (const WriterCase& w : kWriters) {
        const std::string ext = w.extension;
        if (ext == "igs" || ext == "dgn") continue;
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(w.name) + ", " + c.name);
            ClearModel();
            c.build(*this);
            HostTakeNotices();
            std::string bytes;
            ASSERT_EQ(Write(w, bytes), w.success);
            std::vector<std::string> told;
            for (const std::string& t : HoldsLines(w) ? c.obj : c.stlAndMts)
                told.push_back(Path(w) + ": " + t);
            EXPECT_EQ(HostTakeNotices(), told);
        }
    }
}

// A writer left with nothing to write fails in words: OBJ for any drawing it makes nothing of, IGES
// for one without a graphic it holds, STL and MTS (their own words) for one without surfaces. A DGN
// design of nothing is a design (a seed): written. Through the command-line host an existing file of
// that name stays as it was.
TEST_F(WritersTest, AWriterLeftWithNothingFailsInWords) {
    const TableEntry off = LayerNew(d_, "Off", 0, 0, 0, 0, HOST_LINESTYLE_SOLID, 0, 0.0);
    ASSERT_NE(off, 0);
    LayerSetVisible(d_, off, 0);
    const std::string nothing = "Nothing to export: the drawing holds no graphic to export";
    struct Case {
        const char* name;
        std::function<void(WritersTest&)> build;
        std::string words; // OBJ's (and IGES's, when it fails)
        bool igesWrites;   // IGES holds texts
    };
    const Case cases[] = {
        {"an empty drawing", [](WritersTest&) {}, nothing, false},
        {"texts alone",
         [](WritersTest& t) {
             for (double x : {0.0, 5.0}) {
                 GraphicStruct* g = GraphicNewEx(nullptr, -1, GRAPHIC_KIND_TEXT, 0, 1);
                 VertexStruct* at = VertexNewEx(x, 3, 0);
                 TextSetVWHAEx(g, at, 0, 1, 0, "Title block", 0);
                 VertexDispose(&at);
                 TextUpdate(g);
                 GraphicAdd(t.Model(), g);
             }
         },
         nothing + " (2 texts left out: the format holds no text)", true},
        {"a surface on a hidden layer", [off](WritersTest& t) { GraphicSetLayer(t.Triangle(0), off); },
         nothing + " (1 graphic on a hidden layer left out)", false},
    };
    for (const WriterCase& w : kWriters) {
        const std::string ext = w.extension;
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(w.name) + ", " + c.name);
            ClearModel();
            c.build(*this);
            HostTakeNotices();
            std::string bytes, explained;
            const int answer = Write(w, bytes, &explained);
            if (ext == "dgn" || (ext == "igs" && c.igesWrites)) {
                EXPECT_EQ(answer, w.success);
                continue;
            }
            EXPECT_LT(answer, 0);
            if (ext == "obj" || ext == "igs") {
                EXPECT_EQ(answer, FILTER_ERR_VALUE);
                EXPECT_EQ(explained, c.words);
                // Nothing is made before the walk ends: no file. What was left out is in the words.
                EXPECT_FALSE(std::filesystem::exists(Path(w)));
                EXPECT_EQ(HostTakeNotices(), std::vector<std::string>{});
            }
            if (w.iniKey) continue; // the same file through the host
            const std::string source = File("nothing.gxd"), target = File("kept." + ext);
            char error[512] = "";
            ASSERT_EQ(GraphicFileSaveEx(nullptr, d_, app_, source.c_str(), 0, error, sizeof error, 0, 0, nullptr), 1)
                << error;
            WriteFile(target, "kept");
            std::string output;
            EXPECT_EQ(RunHost("convert " + source + " " + target, output), 1) << output;
            EXPECT_NE(output.find(explained), std::string::npos) << output;
            EXPECT_EQ(ReadFile(target), "kept");
        }
    }
    LayerSetVisible(d_, off, 1);
}

// A drawing the walk refuses is refused with its reason in EXPLAIN's words, through every writer; a
// drawing written afterwards leaves the code its own text.
TEST_F(WritersTest, ADrawingRefusedOverALimitSaysWhy) {
    const std::string refused = "the drawing cannot be exported: ";
    struct Case {
        const char* name;
        std::function<void(WritersTest&)> build;
        std::string words;
    };
    const Case cases[] = {
        {"nested past the bound",
         [](WritersTest& t) {
             GraphicStruct* parent = t.Model();
             for (int i = 0; i < HOST_MAX_NESTING; ++i) {
                 GraphicStruct* g = GraphicNewEx(nullptr, -1, GRAPHIC_KIND_GROUP, 0, 1);
                 GraphicAdd(parent, g);
                 parent = g;
             }
             t.Triangle(0, parent);
         },
         refused + "its blocks and groups nest deeper than " + std::to_string(HOST_MAX_NESTING) + " levels"},
        {"inserts spelling out 2^25 surfaces",
         [](WritersTest& t) {
             // Block i inserts block i - 1 twice; block 0 holds a surface.
             TableStruct* blocks = BlocksFromDrawing(t.Drawing());
             TableEntry previous = 0;
             for (int i = 0; i <= 25; ++i) {
                 GraphicStruct* root = GraphicNewEx(nullptr, -1, GRAPHIC_KIND_BLOCK, 0, 1);
                 if (i == 0) t.Triangle(0, root);
                 for (int k = 0; i > 0 && k < 2; ++k) {
                     GraphicStruct* insert = GraphicNewEx(nullptr, -1, GRAPHIC_KIND_INSERT, 0, 1);
                     InsertSetData(insert, blocks, previous, nullptr);
                     GraphicAdd(root, insert);
                 }
                 previous = BlocksAddBlock(blocks, ("B" + std::to_string(i)).c_str(), root);
             }
             GraphicStruct* insert = GraphicNewEx(nullptr, -1, GRAPHIC_KIND_INSERT, 0, 1);
             InsertSetData(insert, blocks, previous, nullptr);
             GraphicAdd(t.Model(), insert);
         },
         // Spelled out of B25: two inserts and what two inserts of B24 spell out, ... B0 its surface.
         refused + "its inserts spell out " + std::to_string(3 * (int64_t(1) << 25) - 2) + " graphics, more than the " +
             std::to_string(HOST_MAX_SPELLED_GRAPHICS) + " an export writes"},
        {"a block inserting itself",
         [](WritersTest& t) {
             TableStruct* blocks = BlocksFromDrawing(t.Drawing());
             GraphicStruct* root = GraphicNewEx(nullptr, -1, GRAPHIC_KIND_BLOCK, 0, 1);
             t.Triangle(0, root);
             const TableEntry self = BlocksAddBlock(blocks, "Self", root);
             GraphicStruct* inner = GraphicNewEx(nullptr, -1, GRAPHIC_KIND_INSERT, 0, 1);
             InsertSetData(inner, blocks, self, nullptr);
             GraphicAdd(root, inner);
             GraphicStruct* insert = GraphicNewEx(nullptr, -1, GRAPHIC_KIND_INSERT, 0, 1);
             InsertSetData(insert, blocks, self, nullptr);
             GraphicAdd(t.Model(), insert);
         },
         refused + "a block inserts itself"},
    };
    for (const WriterCase& w : kWriters)
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(w.name) + ", " + c.name);
            HostDrawingClose(&d_);
            d_ = HostDrawingNew(app_);
            c.build(*this);
            std::string bytes, explained;
            EXPECT_EQ(Write(w, bytes, &explained), -32762);
            EXPECT_EQ(explained, c.words);
        }
    // The words belong to the refusal: a write that succeeds after it, through the same module, leaves
    // the code its own text.
    const auto t = LoadModule("ObjTranslator.so");
    ASSERT_TRUE(t);
    const std::string path = File("again.obj");
    EXPECT_EQ(t->Write(path.c_str(), 0, Model(), d_, app_, 1), -32762);
    EXPECT_EQ(t->Explain(-32762), refused + "a block inserts itself");
    ClearModel();
    Triangle(0);
    ASSERT_EQ(t->Write(path.c_str(), 0, Model(), d_, app_, 1), 1);
    EXPECT_EQ(t->Explain(-32762), "Illegal Format");
}

TEST_F(WritersTest, ADrawingNestedThousandsDeepIsWrittenUpToTheWalksBound) {
    // As deep as the host's walks follow is written (plain graphics take their children in layer-order
    // passes on the way); the walk refuses a graphic deeper below the space root.
    struct Case {
        int depth;
        int kind;
        bool written;
    };
    for (const Case c : {Case{HOST_MAX_NESTING, GRAPHIC_KIND_GROUP, true},
                         Case{HOST_MAX_NESTING, GRAPHIC_KIND_PLAIN, true},
                         Case{HOST_MAX_NESTING + 1, GRAPHIC_KIND_GROUP, false}}) {
        ClearModel();
        GraphicStruct* parent = Model();
        for (int i = 1; i < c.depth; ++i) {
            GraphicStruct* g = GraphicNewEx(nullptr, -1, c.kind, 0, 1);
            GraphicAdd(parent, g);
            parent = g;
        }
        Triangle(0, parent);
        for (const WriterCase& w : kWriters) {
            SCOPED_TRACE(std::string(w.name) + ", " + std::to_string(c.depth) + " levels of kind " +
                         std::to_string(c.kind));
            std::string bytes;
            EXPECT_EQ(Write(w, bytes), c.written ? w.success : -32762);
            if (c.written) {
                EXPECT_FALSE(bytes.empty());
            }
        }
    }
}

} // namespace
