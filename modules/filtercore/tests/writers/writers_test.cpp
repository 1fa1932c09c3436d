// The export road through every translator's writer, each module loaded as the host loads it: a
// drawing nested thousands of levels deep is written, or refused beyond the walk's bound.
#include "translatorfixture.h"

namespace {

using namespace translatortest;

struct WriterCase {
    const char* name;
    const char* module;
    const char* extension;
    const char* iniKey; // a [section] key set to 0 for this case, or null
    int success;        // what WRITE answers when it wrote the file
};
const WriterCase kWriters[] = {
    {"binary STL", "StlTranslator.so", "stl", nullptr, 1},
    {"ASCII STL", "StlTranslator.so", "stl", "Stl_Export.varBin", 1},
    {"OBJ", "ObjTranslator.so", "obj", nullptr, 1},
    {"IGES", "IgesTranslator.so", "igs", nullptr, 0},
    {"DGN", "DgnTranslator.so", "dgn", nullptr, 0},
    {"MTS", "MtsTranslator.so", "mtx", nullptr, 1},
};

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
    void ClearModel() {
        GraphicStruct* root = Model();
        HostPosition position = 0;
        while (GraphicStruct* g = GraphicFirst(root, &position)) {
            GraphicDispose(&g);
            position = 0;
        }
    }
};

TEST_F(WritersTest, ADrawingNestedThousandsDeepIsWrittenUpToTheWalksBound) {
    // 5,000 levels are written (plain graphics take their children in layer-order passes on the way);
    // the walk refuses a graphic more than 6,000 levels below the space root.
    struct Case {
        int depth;
        int kind;
        bool written;
    };
    for (const Case c : {Case{5000, GRAPHIC_KIND_GROUP, true}, Case{5000, GRAPHIC_KIND_PLAIN, true},
                         Case{6001, GRAPHIC_KIND_GROUP, false}}) {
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
