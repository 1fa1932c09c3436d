// The export road through every translator's writer, each module loaded as the host loads it: a
// graphic holding a number that is not finite is left out (the file is the one written without it),
// and a drawing nested thousands of levels deep is written, or refused beyond the walk's bound.
#include "translatorfixture.h"

#include <coredb/blocks.h>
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

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The file as compared: an IGES file without its global section, which holds the file's name and the
// time it was written.
std::string Comparable(const WriterCase& w, const std::string& bytes) {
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
    // Writes model space through the case's writer (its option set for this write only); WRITE's
    // answer, and the file's bytes in `bytes`.
    int Write(const WriterCase& w, std::string& bytes) {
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
        return answer;
    }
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
        }
    }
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
