// IGESREAD of surfaces and solids through the host's own 3D modeller (Open CASCADE's IGES reader):
// every temporary file the import hands it is kept and loaded by Open CASCADE on its own, which must
// find there, entity by entity, what it finds of the same entity in the original file.
#include "commandtest.h"
#include "igesocct.h"
#include "importfixture.h"

#include <modeler3d.h>

#include <iostream>
#include <set>

namespace igestest {
namespace {

class OcctModellerTest : public ImportTest {
protected:
    void SetUp() override {
        ImportTest::SetUp();
        HostSet3DModelerAvailable(true);
        HostSetIgesReadHook([this](const char* path) {
            const std::string copy = File("kept_" + std::to_string(copies_++) + ".igs");
            std::filesystem::copy_file(path, copy);
            kept_.push_back(copy);
        });
    }
    void TearDown() override {
        HostSetIgesReadHook(nullptr);
        ImportTest::TearDown();
    }
    // The types the modeller made nothing of, one entry per entity.
    static std::multiset<int> Refused() {
        std::multiset<int> out;
        int type = 0;
        for (const HostTraceLine& l : HostTraceLines())
            if (std::sscanf(l.text.c_str(), "The 3D modeller made nothing of object type %d.", &type) == 1)
                out.insert(type);
        return out;
    }
    // The solid graphics under a graphic, at any depth.
    int Solids(GraphicStruct* parent) const {
        int n = 0;
        for (GraphicStruct* g : Children(parent))
            n += (GraphicRecRegenID(g) == RegenMethodFromName(app_, "KVW60ACISSOLID")) + Solids(g);
        return n;
    }

    std::vector<std::string> kept_;
    int copies_ = 0;
};

// Open CASCADE on every temporary file: no fail message, each entity of it a root of the transfer,
// and what each gives is what it gives of the same entity transferred alone from the original file
// (a valid shape of the same tight box, or nothing where it makes nothing of that entity). Each
// file's refusals by the modeller are listed.
TEST_F(OcctModellerTest, EveryTemporaryFileHoldsTheEntityAsTheOriginalDoes) {
    GX_REQUIRE_OCCT();
    const std::string data = std::string(GX_TEST_DATA_DIR) + "/";
    std::vector<std::string> files = {data + "kinds_surfaces.igs", data + "kinds_solids.igs"};
    for (const char* shape : {"box", "cylinder", "sphere_hole", "torus"})
        for (const char* mode : {"_faces", "_brep"})
            files.push_back(data + "occt/" + shape + mode + ".igs");
    for (const char* sample : {"single_rounded_cube.igs", "RLF_12545.igs", "unit_sphere.igs"})
        if (std::filesystem::exists(SamplePath(sample))) files.push_back(SamplePath(sample));

    for (const std::string& file : files) {
        const std::string name = std::filesystem::path(file).filename().string();
        HostDrawingClose(&d_);
        d_ = HostDrawingNew(app_);
        HostTraceClear();
        kept_.clear();
        ASSERT_EQ(Read(file), 1) << name;
        const OcctReport original = RunOcct(file, "--each");
        std::vector<bool> used(original.each.size(), false);
        int shapes = 0, handed = 0;
        for (const std::string& copy : kept_) {
            DbHolder db;
            ASSERT_EQ(db->Read(copy.c_str()), 0) << name;
            const OcctReport whole = RunOcct(copy, "--roots");
            EXPECT_EQ(whole.status, 0) << copy;
            EXPECT_TRUE(UnexpectedFails(whole).empty()) << copy << ": " << whole.fails[0];
            ASSERT_EQ(static_cast<int>(whole.each.size()), db->GetEntityCount()) << copy;
            handed += db->GetEntityCount();
            for (const OcctReport::Each& r : whole.each) {
                const int type = r.type;
                const std::string what =
                    name + " " + std::to_string(type) + " " + copy + " " + std::to_string(r.de);
                // The entity of the same type in the original that gives the same (or nothing alike).
                size_t match = original.each.size();
                for (size_t i = 0; i < original.each.size() && match == original.each.size(); ++i) {
                    const OcctReport::Each& e = original.each[i];
                    if (used[i] || e.type != type || e.hasBox != r.hasBox) continue;
                    bool same = true;
                    if (r.hasBox) {
                        double diagonal = 0;
                        for (int k = 0; k < 3; ++k)
                            diagonal += std::pow(e.box[3 + k] - e.box[k], 2);
                        const double tolerance = 1e-6 * std::max(1.0, std::sqrt(diagonal));
                        for (int k = 0; k < 6; ++k)
                            same = same && std::fabs(r.box[k] - e.box[k]) <= tolerance;
                    }
                    if (same) match = i;
                }
                if (match == original.each.size()) {
                    std::string boxes;
                    for (const OcctReport::Each& e : original.each) {
                        if (e.type != type) continue;
                        boxes += "\n  " + std::to_string(e.de) + ":";
                        for (double v : e.box)
                            boxes += " " + std::to_string(v);
                    }
                    std::string ours;
                    for (double v : r.box)
                        ours += " " + std::to_string(v);
                    FAIL() << what << ": no entity of the original gives" << ours
                           << "; those of its type:" << boxes;
                }
                used[match] = true;
                if (r.hasBox) ++shapes;
            }
            // The file whole: a valid shape where its entities give any.
            if (whole.hasBox) {
                EXPECT_EQ(whole.valid, 1) << copy;
            }
        }
        // Every entity handed over gives a body or nothing; a body at least for each that Open
        // CASCADE makes a shape of.
        const int bodies = Solids(Model());
        EXPECT_LE(bodies, handed) << name;
        EXPECT_GE(bodies, shapes) << name;
        std::string refused;
        for (int type : Refused())
            refused += " " + std::to_string(type);
        std::cout << name << ": " << handed << " entities to the modeller in " << kept_.size() << " files, "
                  << bodies << " bodies" << (refused.empty() ? "" : ", refused:" + refused) << "\n";
    }
}

// The samples: one body per entity the modeller can represent (the rounded cube's seven trimmed
// faces, the 47 trimmed surfaces of RLF_12545 in its nested groups, the sphere's B-rep solid), none
// refused.
TEST_F(OcctModellerTest, TheSamplesImportOneBodyPerEntity) {
    GX_REQUIRE_OCCT();
    const struct {
        const char* name;
        int bodies;
        int groups;
    } samples[] = {{"single_rounded_cube.igs", 7, 0}, {"RLF_12545.igs", 47, 1}, {"unit_sphere.igs", 1, 0}};
    for (const auto& s : samples) {
        REQUIRE_SAMPLE(SamplePath(s.name));
        HostDrawingClose(&d_);
        d_ = HostDrawingNew(app_);
        HostTraceClear();
        kept_.clear();
        ASSERT_EQ(Read(SamplePath(s.name)), 1) << s.name;
        EXPECT_EQ(Solids(Model()), s.bodies) << s.name;
        int handed = 0;
        for (const std::string& copy : kept_) {
            DbHolder db;
            ASSERT_EQ(db->Read(copy.c_str()), 0) << s.name;
            handed += db->GetEntityCount();
        }
        EXPECT_EQ(handed, s.bodies) << s.name;
        EXPECT_EQ(ModelGraphics(GRAPHIC_KIND_GROUP).size(), static_cast<size_t>(s.groups)) << s.name;
        EXPECT_TRUE(Refused().empty()) << s.name;
    }
}

// A sphere (158) comes back from the modeller in millimetres and lands in the drawing in the file's
// unit: radius 2 about (10, 0, 0) in an inch file and in a millimetre file alike.
TEST_F(OcctModellerTest, ASphereArrivesInTheFilesUnit) {
    GX_REQUIRE_OCCT();
    for (const int flag : {1, 2}) {
        HostDrawingClose(&d_);
        d_ = HostDrawingNew(app_);
        ASSERT_EQ(Import([&](CIgesDB* db) {
                      db->GetGlobal()->nUnitsFlag = flag;
                      std::strcpy(db->GetGlobal()->szUnitsName, flag == 1 ? "INCH" : "MM");
                      auto* s = static_cast<CIgesSphere*>(db->AddEntity(158));
                      s->SetRadius(2);
                      s->SetCenter(CIgesTriple(10, 0, 0));
                  }),
                  1)
            << flag;
        const auto graphics = Children(Model());
        ASSERT_EQ(graphics.size(), 1u) << flag;
        ASSERT_EQ(Solids(Model()), 1) << flag;
        // The body's tessellation, in the graphic's coordinates (the body moves with the graphic).
        GraphicStruct* mesh = nullptr;
        ASSERT_EQ(RegenMethodRequest(app_, graphics[0], kRegenRequestMesh, &mesh), 0) << flag;
        ExtentsStruct* e = ExtentsNewEx();
        GraphicGetExactExtents(mesh, e);
        GraphicDispose(&mesh);
        const double box[6] = {ExtentsGetX1(e), ExtentsGetY1(e), ExtentsGetZ1(e),
                               ExtentsGetX2(e), ExtentsGetY2(e), ExtentsGetZ2(e)};
        ExtentsDispose(&e);
        const double expected[6] = {8, -2, -2, 12, 2, 2};
        for (int i = 0; i < 6; ++i)
            EXPECT_NEAR(box[i], expected[i], 0.02) << flag << " " << i;
    }
}

} // namespace
} // namespace igestest
