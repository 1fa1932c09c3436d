// The OBJ reader: statements, references, continued lines, groups, free-form entities and what makes
// a file fail.
#include "objfixture.h"

#include <cmath>
#include <unistd.h>

namespace objtest {
namespace {

using namespace ObjLib;

class ObjReaderTest : public ObjTest {
protected:
    // Reads text into a new database; answers Read's result.
    int ReadDb(const std::string& text) {
        db_ = std::make_unique<CObjDB>();
        WriteFile(File("r.obj"), text);
        return db_->Read(File("r.obj").c_str());
    }
    // The entities of all groups, in order.
    std::vector<CObjEntity*> Entities() const {
        std::vector<CObjEntity*> out;
        for (int g = 0; g < db_->GetGroupCount(); ++g)
            for (int e = 0; e < db_->GetGroup(g)->GetEntityCount(); ++e)
                out.push_back(db_->GetGroup(g)->GetEntity(e));
        return out;
    }
    // "t:n n n" for each point, line or face ("t" its type code).
    std::string Elements() const {
        std::string out;
        for (CObjEntity* e : Entities()) {
            if (e->GetType() < OBJ_POINT || e->GetType() > OBJ_FACE) continue;
            auto* el = static_cast<CObjElement*>(e);
            out += (out.empty() ? "" : "|") + std::to_string(e->GetType()) + ":";
            for (int i = 0; i < el->GetVertexCount(); ++i)
                out += (i ? " " : "") + std::to_string(el->GetVertexNumber(i));
        }
        return out;
    }
    std::unique_ptr<CObjDB> db_;
};

// Three vertices, as a literal that the statements after it join at compile time.
#define TRIANGLE "v 0 0 0\nv 1 0 0\nv 0 1 0\n"

TEST_F(ObjReaderTest, Statements) {
    struct Case {
        const char* what;
        std::string text;
        int result;
        std::string elements;
    } cases[] = {
        {"references with texture and normal", TRIANGLE "f 1/1/1 2/2/2 3/3/3\nf 1//3 2/5 3\n",
         0, "102:1 2 3|102:1 2 3"},
        {"relative references count back", TRIANGLE "f -1 -2 -3\nv 5 5 5\nl -1 -4\n", 0,
         "102:3 2 1|101:4 1"},
        {"continued line", TRIANGLE "v 1 1 0\nf 1 2 3 \\\n4\n", 0, "102:1 2 3 4"},
        {"continued twice, a comment and a blank line between",
         TRIANGLE "p 1\\\n# x\n\n 2 \\\n\t3\n", 0, "100:1 2 3"},
        {"two blanks and a trailing comment", TRIANGLE "f  1  2   3 # a face\n", 0,
         "102:1 2 3"},
        {"tabs", TRIANGLE "f\t1\t2 \t3\n", 0, "102:1 2 3"},
        {"CR LF line ends", "v 0 0 0\r\nv 1 0 0\r\nv 0 1 0\r\nf 1 2 3\r\n", 0, "102:1 2 3"},
        {"a vertex of colour numbers keeps its number", "v 1 2 3\nv 3 4 5 0.5 0.5 1\np 2\n", 0, "100:2"},
        {"a short vertex is refused", "v 1 2\nv 3 4 5\np 1\n", -1, ""},
        {"what is not read changes nothing",
         TRIANGLE "vt 0 0\nvn 0 0 1\no thing\ns 1\nmg 1\nusemtl m\nmtllib m.mtl\nbmat u "
                                  "1\nstep 1\ncon 1 0 1 1 2 0 1 1\n"
                                  "ctech cparm 1\nf 1/1/1 2/1/1 3/1/1\nlongword 1 2 3\ncurv2xx 1\n",
         0, "102:1 2 3"},
        {"a face and end", TRIANGLE "f 1 2 3\nend\n", 0, "102:1 2 3"},
        {"an empty face", "f\n", 0, "102:"},
        {"a reference 0", TRIANGLE "f 0 1 2\n", -1, ""},
        {"a reference beyond the list", TRIANGLE "f 1 2 4\n", -1, ""},
        {"a relative reference beyond the list", TRIANGLE "f -1 -2 -4\n", -1, ""},
        {"a reference without a number", TRIANGLE "f 1 2 /3\n", -1, ""},
        {"a reference before its vertex", "v 0 0 0\nf 1 2\nv 1 1 1\n", -1, ""},
        {"a triple cut short", "vp 0 0\nvp 1 0\ncurv2 1 2\nparm u 0 0 1 1\nend\nsurf 0 1 0 1\ntrim 0 1\n", -1,
         ""},
        {"a 2D curve number beyond the list", "surf 0 1 0 1\ntrim 0 1 1\n", -1, ""},
        {"a parameter reference to nothing", "vp 0 0\ncurv2 1 2\n", -1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ReadDb(c.text), c.result);
        if (c.result == 0) {
            EXPECT_EQ(Elements(), c.elements);
        }
    }
    // What was read before a failure stays.
    EXPECT_EQ(ReadDb(TRIANGLE "p 1\nf 1 2 9\n"), -1);
    EXPECT_EQ(Elements(), "100:1|102:1 2");
    // A file that cannot be read.
    db_ = std::make_unique<CObjDB>();
    EXPECT_EQ(db_->Read(File("missing.obj").c_str()), -1);
}

TEST_F(ObjReaderTest, VertexNumbers) {
    ASSERT_EQ(ReadDb("v 1 2.5 -3 0.5\nv +1 2. -.5\nv 1e2 1E-1 3.1e2\nv -0 1e999 -1e999\nv 4 5 6 0.1 0.2 0.3\n"
                     "vp 0.5\nvp 1 2 3\n"),
              0);
    ASSERT_EQ(db_->GetVertexListSize(), 6);
    const ObjVertex& a = db_->Vertex(1);
    EXPECT_EQ(a.x, 1);
    EXPECT_EQ(a.y, 2.5);
    EXPECT_EQ(a.z, -3);
    EXPECT_EQ(a.w, 0.5);
    EXPECT_EQ(db_->Vertex(2).w, 1.0);
    EXPECT_EQ(db_->Vertex(2).z, -0.5);
    EXPECT_EQ(db_->Vertex(3).x, 100);
    EXPECT_EQ(db_->Vertex(3).y, 0.1);
    EXPECT_EQ(db_->Vertex(3).z, 310);
    EXPECT_TRUE(std::signbit(db_->Vertex(4).x));
    EXPECT_EQ(db_->Vertex(4).y, HUGE_VAL);
    EXPECT_EQ(db_->Vertex(4).z, -HUGE_VAL);
    // A colour after x y z is read and not kept: the weight stays 1.
    EXPECT_EQ(db_->Vertex(5).z, 6);
    EXPECT_EQ(db_->Vertex(5).w, 1.0);
    ASSERT_EQ(db_->GetParamVertexListSize(), 3);
    EXPECT_EQ(db_->ParamVertex(1).u, 0.5);
    EXPECT_EQ(db_->ParamVertex(1).v, 0.0);
    EXPECT_EQ(db_->ParamVertex(1).w, 1.0);
    EXPECT_EQ(db_->ParamVertex(2).w, 3.0);
}

TEST_F(ObjReaderTest, GroupsOpenAtEveryGroupStatement) {
    ASSERT_EQ(ReadDb(TRIANGLE "g wall\nf 1 2 3\ng wall\ng\np 1\n"), 0);
    ASSERT_EQ(db_->GetGroupCount(), 4);
    EXPECT_EQ(db_->GetGroup(1)->GetName(), "g_1"); // the name wall is not kept
    EXPECT_EQ(db_->GetGroup(1)->GetEntityCount(), 1);
    EXPECT_EQ(db_->GetGroup(2)->GetEntityCount(), 0);
    EXPECT_EQ(db_->GetGroup(3)->GetName(), "g_3");
    EXPECT_EQ(db_->GetGroup(3)->GetEntityCount(), 1);
}

TEST_F(ObjReaderTest, FreeFormEntities) {
    const std::string text =
        "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\n"
        "vp 0 0\nvp 1 0 2\nvp 1 1\nvp 0 1\n"
        "parm u 5 5\n" // nothing open: ignored
        "cstype rat bspline\ndeg 3\ncurv 0.5 2 1 2 3 4\nparm u 0 0 0 0 1 1 1 1\nparm v 7 7\n"
        "sp 1 2\nend\n"
        "deg 1\ncurv2 1 2\nparm u 0 0 1 1\nend\n"
        "curv2 2 3\nparm u 0 0 1 1\nend\n"
        "curv2 3 4\nparm u 0 0 1 1\nend\n"
        "curv2 4 1\nparm u 0 0 1 1\nend\n"
        "cstype bspline\ndeg 1 1\nsurf 0 1 0 2 1 2 4 3\nparm u 0 0 1 1\nparm v 0 0 1 1\n"
        "trim 0 1 1 0 1 3 0 1 4 0 1 2\nhole 0 1 -1\nscrv 0 1 1\nend\n"
        "curv 0 1 1 2\nf 1 2 3\nend\n"; // a curve without end: the face is current
    ASSERT_EQ(ReadDb(text), 0);
    std::vector<CObjEntity*> e = Entities();
    ASSERT_EQ(e.size(), 8u);
    auto* curve = static_cast<CObjCurve*>(e[0]);
    ASSERT_EQ(curve->GetType(), OBJ_CURVE);
    EXPECT_TRUE(curve->IsRational());
    EXPECT_EQ(curve->GetDegree(), 3);
    EXPECT_EQ(curve->u0, 0.5);
    EXPECT_EQ(curve->u1, 2.0);
    EXPECT_EQ(curve->GetKnots(), (std::vector<double>{0, 0, 0, 0, 1, 1, 1, 1})); // "parm v" not taken
    EXPECT_EQ(curve->GetVertexCount(), 4);
    auto* line = static_cast<CObj2DCurve*>(e[1]);
    ASSERT_EQ(line->GetType(), OBJ_2DCURVE);
    EXPECT_EQ(line->GetIndex(), 1);
    EXPECT_FALSE(line->IsRational()); // end cleared the rational flag
    EXPECT_EQ(line->GetDegree(), 1);
    EXPECT_EQ(line->GetWeights(), (std::vector<double>{1, 2}));
    auto* surface = static_cast<CObjSurface*>(e[5]);
    ASSERT_EQ(surface->GetType(), OBJ_SURFACE);
    EXPECT_EQ(surface->t1, 2.0);
    EXPECT_EQ(surface->GetDegreeU(), 1);
    EXPECT_EQ(surface->GetDegreeV(), 1);
    EXPECT_EQ(surface->GetCountU(), 2);
    EXPECT_EQ(surface->GetCountV(), 2);
    // The trim records were put in order as they came: 1 2 3 4.
    ASSERT_EQ(surface->GetTrimCount(), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(surface->GetTrim(i, nullptr, nullptr)->GetIndex(), i + 1);
    ASSERT_EQ(surface->GetHoleCount(), 1);
    EXPECT_EQ(surface->GetHole(0)->GetItem(0, nullptr, nullptr)->GetIndex(), 4);
    auto* open = static_cast<CObjCurve*>(e[6]);
    EXPECT_EQ(open->GetDegree(), 0); // its end never came
    EXPECT_FALSE(open->IsRational());
    EXPECT_EQ(e[7]->GetType(), OBJ_FACE);
    EXPECT_EQ(static_cast<CObjFace*>(e[7])->GetVertexCount(), 3);
}

TEST_F(ObjReaderTest, BytesThatAreNotTextAreRefusedWhenNoElementIsRead) {
    struct Case {
        const char* what;
        std::string bytes;
        bool text;
    } cases[] = {
        {"nothing", "", true},
        {"comments and statements not read", "# made by hand\nvt 0 0\nusemtl steel\n", true},
        {"UTF-8 in a comment", "# Gr\xc3\xb6\xc3\x9f" "e \xe2\x80\x94 \xf0\x9f\x93\x90\n", true},
        {"Windows-1252 in a comment", "# Gr\xf6\xdf" "e\r\n", true},
        {"a form feed, a tab and the end-of-file mark", "v 1 2 3\f\t\n\x1a", true},
        {"one NUL", std::string("v 1 2 3\n\0", 10), false},
        {"half control characters", "\x01\x02" "ab", true},
        {"more than half", "\x01\x02\x7f" "a", false},
        {"bytes above 127 in no UTF-8 sequence", "\xff\xfe\xc3" "a", false},
        {"a sequence cut short at the end", "ab\xe2\x80", true},
        {"UTF-16", std::string("#\0 \0a\0", 6), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ObjIsText(c.bytes), c.text);
        // The file is refused only when it holds no element.
        EXPECT_EQ(ReadDb(c.bytes), c.text ? 0 : -1);
        EXPECT_EQ(ReadDb(TRIANGLE "f 1 2 3\n" + c.bytes), 0);
    }
}

TEST_F(ObjReaderTest, AFileCutShortWhileItIsReadIsAReadError) {
    // Faces over many pages: the file is cut to one page between opening and reading.
    std::string text = TRIANGLE;
    while (text.size() < (1u << 20))
        text += "f 1 2 3\n";
    WriteFile(File("cut.obj"), text);
    CObjDB db;
    CObjReader reader(File("cut.obj").c_str(), &db);
    ASSERT_TRUE(reader.IsOpen());
    ASSERT_EQ(truncate(File("cut.obj").c_str(), 4096), 0);
    EXPECT_EQ(reader.ReadAll(), CObjReader::kReadError);
    // Read whole, the short file is fine.
    CObjDB again;
    CObjReader whole(File("cut.obj").c_str(), &again);
    EXPECT_EQ(whole.ReadAll(), 0);
    EXPECT_EQ(again.GetEntityCount(), (4096 - 24) / 8);
}

TEST_F(ObjReaderTest, TheSamplesOfOtherPrograms) {
    struct Case {
        const char* file;
        int result;
        int vertices;
        int faces;
    } cases[] = {
        {"box.obj", 0, 8, 6},
        {"box_without_lineending.obj", 0, 8, 6},
        {"cube_usemtl.obj", 0, 8, 12},
        {"cube_with_vertexcolors.obj", 0, 8, 12},
        // "3.1+e2" at line 11 is no number: the 7 vertices before it stay.
        {"number_formats.obj", -1, 7, 0},
        {"spider.obj", 0, 762, 1368},
        {"malformed.obj", -1, 8, 1}, // the face being read stays
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        db_ = std::make_unique<CObjDB>();
        EXPECT_EQ(db_->Read(Sample(c.file).c_str()), c.result);
        EXPECT_EQ(db_->GetVertexListSize() - 1, c.vertices);
        int faces = 0;
        for (CObjEntity* e : Entities())
            faces += e->GetType() == OBJ_FACE;
        EXPECT_EQ(faces, c.faces);
    }
}

} // namespace
} // namespace objtest
