// The palette's data through the host's own drawing file: a drawing whose collection holds a layer set
// and a camera set is saved, the application ends, and a fresh application opening the file finds the
// sets and the layers again; so does a drawing with texts, blocks and inserts find its named graphics
// and views.
#include "auxnames.h"
#include "namedcamera.h"
#include "namedgraphic.h"
#include "namedlayer.h"
#include "namedview.h"
#include "nobjmanager.h"
#include "notifysinks.h"
#include "registration.h"

#include "metest.h"

#include <commandtest.h>
#include <gx_test_cost.h>
#include <gxstorage.h>
#include <gxwin.h>
#include <hostapp.h>
#include <hostfixture.h>

#include <afxwin.h>
#include <coredb/blocks.h>
#include <coredb/text.h>
#include <coredb/views.h>
#include <uictrls/narray.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace drawingfiletest {

// The info stream of a saved file.
std::vector<unsigned char> InfoBytes(const std::string& path) {
    std::vector<unsigned char> bytes;
    IStorage* root = nullptr;
    if (FAILED(StgOpenStorage(gx::Utf8ToWide(path).c_str(), nullptr, 0x10, nullptr, 0, &root)) || !root) return bytes;
    IStream* stream = nullptr;
    if (SUCCEEDED(root->OpenStream(NOBJ_INFO_STREAM, nullptr, 0x10, 0, &stream)) && stream) {
        unsigned char chunk[4096];
        ULONG got = 0;
        while (SUCCEEDED(stream->Read(chunk, sizeof chunk, &got)) && got)
            bytes.insert(bytes.end(), chunk, chunk + got);
        stream->Release();
    }
    root->Release();
    return bytes;
}

class PaletteInDrawingFile : public HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        kinds_.emplace();
        Start();
    }
    void TearDown() override {
        End();
        kinds_.reset();
        HostTest::TearDown();
    }
    // The palette started in the current application, following one new drawing.
    void Start() {
        manager_ = std::make_unique<CNamedObjectsManager>();
        manager_->SetDisconnectHandler([] {});
        drawing_ = HostDrawingNew(AppGetCurrentApp());
        manager_->HookDrawing(drawing_);
    }
    // The drawing closed and the palette gone.
    void End() {
        if (!drawing_) return;
        metest::Unhook(*manager_, drawing_);
        HostDrawingClose(&drawing_);
        manager_.reset();
    }
    // The drawing saved in the host's own file.
    testing::AssertionResult Save(const std::string& path) {
        char error[1024] = "";
        if (GraphicFileSaveEx(nullptr, drawing_, AppGetCurrentApp(), path.c_str(), 0, error, sizeof error, 33,
                              0, nullptr) == 1)
            return testing::AssertionSuccess();
        return testing::AssertionFailure() << "saving " << path << ": " << error;
    }
    // The palette and application ended, then a fresh application whose new drawing opens the file.
    testing::AssertionResult Reopen(const std::string& path) {
        End();
        HostResetApplication();
        Start();
        char error[1024] = "";
        if (GraphicFileOpenEx(nullptr, drawing_, AppGetCurrentApp(), path.c_str(), 0, error, sizeof error,
                              35) == 1)
            return testing::AssertionSuccess();
        return testing::AssertionFailure() << "opening " << path << ": " << error;
    }
    std::vector<std::string> Names(int kind) {
        CNObjDwg* collection = manager_->GetCollection(drawing_);
        std::vector<std::string> names;
        for (int i = collection->StartIndex(kind); i < collection->EndIndex(kind); ++i)
            names.push_back(static_cast<LPCSTR>(collection->GetAt(i)->GetName()));
        return names;
    }

    std::optional<metest::RegisteredKinds> kinds_;
    std::unique_ptr<CNamedObjectsManager> manager_;
    DrawingStruct* drawing_ = nullptr;
};

TEST_F(PaletteInDrawingFile, SetsComeBackInAFreshApplication) {
    const std::string path = (home_ / "plan.gxd").string();
    LayerNew(drawing_, "Walls", 1, 0, 0, 0xFF, 0);
    CNObjDwg* collection = manager_->GetCollection(drawing_);
    collection->Add(new CNamedLayersSet("Ground floor", 0, NOBJ_KIND_LAYERSET));
    collection->Add(new CNamedCamerasSet("Tour", 0, NOBJ_KIND_CAMERASET));
    ASSERT_TRUE(Save(path));
    if (translatortest::HavePythonModule("olefile")) {
        // The peer finds the palette's elements beside "Contents", the info stream's bytes as written
        // and a set's section as INI text.
        std::string out;
        ASSERT_EQ(translatortest::RunCommand(
                      "/usr/bin/python3 -c \"import olefile; f = olefile.OleFileIO('" + path +
                          "'); print(sorted(f.listdir())); print(f.openstream('ModelExplorerInfo').read().hex()); "
                          "print(f.openstream('ModelExplorerExtra/LayerSets').read().decode('cp1252'))\"",
                      out),
                  0)
            << out;
        std::string hex;
        char digits[3];
        for (const unsigned char b : InfoBytes(path)) {
            std::snprintf(digits, sizeof digits, "%02x", b);
            hex += digits;
        }
        EXPECT_EQ(out.rfind("[['Contents'], ['ModelExplorerExtra', 'CamerasSets'], ['ModelExplorerExtra', 'LayerSets'], "
                            "['ModelExplorerInfo']]\n" + hex + "\n[Objects]",
                            0),
                  0u)
            << out;
        EXPECT_NE(out.find("Ground floor"), std::string::npos) << out;
    }
    ASSERT_TRUE(Reopen(path));
    EXPECT_EQ(Names(NOBJ_KIND_LAYERSET), std::vector<std::string>{"Ground floor"});
    EXPECT_EQ(Names(NOBJ_KIND_CAMERASET), std::vector<std::string>{"Tour"});
    EXPECT_EQ(Names(NOBJ_KIND_LAYER), (std::vector<std::string>{"0", "Walls"}));
}

// A named-value array of three coordinates.
VARIANT Vector(double x, double y, double z) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_ARRAY | VT_BSTR;
    v.parray = CreateNArray(3);
    const double values[] = {x, y, z};
    const char* names[] = {"x", "y", "z"};
    for (int i = 0; i < 3; ++i)
        NArrayPutElement(v.parray, i, names[i], std::to_string(values[i]).c_str());
    return v;
}

// Sets come back with their members: each member keeps its own name (not its kind's template name)
// and its values, arrays of texts among them, and activating the set reaches the layer it names.
TEST_F(PaletteInDrawingFile, SetsComeBackWithTheirMembersNamesAndValues) {
    const std::string path = (home_ / "members.gxd").string();
    LayerNew(drawing_, "Walls", 1, 0, 0, 0xFF, 0);
    CNObjDwg* collection = manager_->GetCollection(drawing_);
    collection->Reload(NOBJ_DIRTY_ALL | NOBJ_RELOAD_FULL);
    CNamedObject* wallsObject = collection->FindByName(NOBJ_KIND_LAYER, "Walls");
    ASSERT_NE(wallsObject, nullptr);
    auto* floor = new CNamedLayersSet("Ground floor", 0, NOBJ_KIND_LAYERSET);
    floor->GetMembers()->Add(wallsObject->CreateCopy(0x105));
    collection->Add(floor);
    CNamedCamera camera("Entrance", 0, NOBJ_KIND_CAMERA);
    VARIANT position = Vector(1.5, -2, 30);
    ASSERT_TRUE(camera.SetPropValue(NOBJ_PROP_POSITION, position));
    VariantClear(&position);
    const std::string positionText = metest::ArrayText(&camera, NOBJ_PROP_POSITION);
    ASSERT_NE(positionText.find("1.5"), std::string::npos) << positionText;
    auto* tour = new CNamedCamerasSet("Tour", 0, NOBJ_KIND_CAMERASET);
    tour->GetMembers()->Add(camera.CreateCopy(0x105));
    collection->Add(tour);
    ASSERT_TRUE(Save(path));
    ASSERT_TRUE(Reopen(path));
    collection = manager_->GetCollection(drawing_);
    CNamedObject* set = collection->FindByName(NOBJ_KIND_LAYERSET, "Ground floor");
    ASSERT_NE(set, nullptr);
    ASSERT_EQ(set->GetMembers()->GetSize(), 1);
    CNamedObject* member = set->GetMembers()->GetAt(0);
    EXPECT_EQ(std::string(member->GetName()), "Walls");
    VARIANT colour;
    VariantInit(&colour);
    ASSERT_TRUE(member->GetPropValue(NOBJ_PROP_COLOR, &colour));
    EXPECT_EQ(colour.lVal, 0xFF);
    CNamedObject* cameras = collection->FindByName(NOBJ_KIND_CAMERASET, "Tour");
    ASSERT_NE(cameras, nullptr);
    ASSERT_EQ(cameras->GetMembers()->GetSize(), 1);
    EXPECT_EQ(std::string(cameras->GetMembers()->GetAt(0)->GetName()), "Entrance");
    EXPECT_EQ(metest::ArrayText(cameras->GetMembers()->GetAt(0), NOBJ_PROP_POSITION), positionText);

    // Activating the set gives the layer the colour its member keeps.
    const TableEntry reopened = LayerGetID(drawing_, "Walls");
    ASSERT_NE(reopened, 0);
    LayerSetColor(drawing_, reopened, 0x00FF00);
    EXPECT_TRUE(set->OnActivate());
    EXPECT_EQ(LayerGetColor(drawing_, reopened), 0xFF);
}

// The named objects of a drawing that holds texts, a block and its inserts: the named text and insert
// and the named view come back with the sets in a fresh application.
TEST_F(PaletteInDrawingFile, NamedObjectsOfADrawingWithTextsAndInsertsComeBack) {
    const std::string path = (home_ / "site.gxd").string();
    GraphicStruct* model = DrawingGetModelRoot(drawing_);
    GraphicStruct* label = GraphicNewEx(nullptr, -1, GRAPHIC_KIND_TEXT);
    VertexStruct* at = VertexNewEx(1, 1, 0);
    ASSERT_TRUE(TextSetVWHAEx(label, at, 0, 1, 0, "Entrance", 0));
    VertexDispose(&at);
    GraphicAdd(model, label);
    SetGraphicAuxName(label, "Door label");
    GraphicStruct* door = GraphicNewEx(nullptr, -1, GRAPHIC_KIND_BLOCK);
    GraphicStruct* leaf = GraphicNewEx(nullptr, -1, GRAPHIC_KIND_PLAIN);
    for (double x : {0.0, 1.0}) {
        VertexStruct* v = VertexNewEx(x, 0, 0);
        GraphicVertexAdd(leaf, v);
        VertexDispose(&v);
    }
    GraphicAdd(door, leaf);
    TableStruct* blocks = BlocksFromDrawing(drawing_);
    const TableEntry block = BlocksAddBlock(blocks, "Door", door);
    GraphicStruct* insert = GraphicNewEx(nullptr, -1, GRAPHIC_KIND_INSERT);
    ASSERT_TRUE(InsertSetData(insert, blocks, block, nullptr));
    GraphicAdd(model, insert);
    SetGraphicAuxName(insert, "Front door");
    ViewportStruct* settings = ViewportNewEx();
    NamedViewNew(drawing_, "Plan", settings);
    ViewportDispose(&settings);
    manager_->GetCollection(drawing_)->Add(new CNamedLayersSet("Ground floor", 0, NOBJ_KIND_LAYERSET));
    ASSERT_TRUE(Save(path));
    ASSERT_TRUE(Reopen(path));
    // As the palette reads the drawing when it is shown.
    manager_->GetCollection(drawing_)->Reload(NOBJ_DIRTY_ALL | NOBJ_RELOAD_FULL);
    std::vector<std::string> graphics = Names(NOBJ_KIND_GRAPHIC);
    std::sort(graphics.begin(), graphics.end());
    EXPECT_EQ(graphics, (std::vector<std::string>{"Door label", "Front door"}));
    const std::vector<std::string> views = Names(NOBJ_KIND_VIEW);
    EXPECT_NE(std::find(views.begin(), views.end(), "Plan"), views.end());
    EXPECT_EQ(Names(NOBJ_KIND_LAYERSET), std::vector<std::string>{"Ground floor"});
    GraphicStruct* back = nullptr;
    HostPosition pos = 0;
    for (GraphicStruct* g = GraphicFirst(DrawingGetModelRoot(drawing_), &pos); g;
         g = GraphicNext(DrawingGetModelRoot(drawing_), &pos))
        if (GraphicRecKind(g) == GRAPHIC_KIND_INSERT) back = g;
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(InsertGetBlockGraphic(back), BlockGetGraphic(BlocksFromDrawing(drawing_), block));
}

// A named view activated is the view the drawing shows and keeps: the drawing is modified and its dump
// shows the active view; opened again in a fresh application, the palette finds that view active and
// no other.
TEST_F(PaletteInDrawingFile, AnActivatedViewIsKeptWithTheDrawing) {
    const std::string path = (home_ / "views.gxd").string();
    const auto newView = [&](const char* name, double x, double y, double z) {
        ViewportStruct* settings = ViewportNewEx();
        CameraStruct* camera = CameraNewEx();
        VertexStruct position, target;
        VertexSet(&position, x, y, z);
        VertexSet(&target, 0, 0, 0);
        CameraSetParameters(camera, &position, &target);
        ViewportSetCamera(settings, camera);
        ExtentsSet(ViewportGetExtents(settings), -x - 1, -1, 0, 2, 3, 0);
        NamedViewNew(drawing_, name, settings);
        ViewportDispose(&settings);
    };
    newView("Plan", 0, -30, 80);
    newView("Side", 40, 0, 5);
    AppRecSetActiveDrawing(AppGetCurrentApp(), drawing_);
    CNObjDwg* collection = manager_->GetCollection(drawing_);
    collection->Reload(NOBJ_DIRTY_ALL | NOBJ_RELOAD_FULL);
    ASSERT_NE(collection->FindByName(NOBJ_KIND_VIEW, "Plan"), nullptr);
    DrawingRecSetFlags(drawing_, DrawingRecFlags(drawing_) & ~DWORD(DRAWING_FLAG_MODIFIED));
    const std::string before = HostDumpDrawing(drawing_);
    ASSERT_TRUE(collection->FindByName(NOBJ_KIND_VIEW, "Plan")->OnActivate());
    EXPECT_TRUE(DrawingRecFlags(drawing_) & DRAWING_FLAG_MODIFIED);
    const std::string dump = HostDumpDrawing(drawing_);
    EXPECT_NE(dump, before);
    const size_t active = dump.find("\nactive view space ");
    ASSERT_NE(active, std::string::npos) << dump;
    const std::string line = dump.substr(active + 1, dump.find('\n', active + 1) - active - 1);
    EXPECT_NE(line.find(" camera (0 -30 80) (0 0 0)"), std::string::npos) << line;
    ASSERT_TRUE(Save(path));
    ASSERT_TRUE(Reopen(path));
    EXPECT_EQ(HostDumpDrawing(drawing_), dump);
    collection = manager_->GetCollection(drawing_);
    collection->Reload(NOBJ_DIRTY_ALL | NOBJ_RELOAD_FULL);
    for (const char* name : {"Plan", "Side"}) {
        CNamedObject* view = collection->FindByName(NOBJ_KIND_VIEW, name);
        ASSERT_NE(view, nullptr) << name;
        EXPECT_EQ(bool(view->IsActive()), std::string(name) == "Plan") << name;
    }
}

// A reload costs each graphic the same whatever its depth: groups nested 50,000 deep (deeper than a
// file holds, as a drawing may be built) reload at once, and a named graphic at the bottom is found.
TEST_F(PaletteInDrawingFile, AReloadCostsNoWorkPerLevelOfNesting) {
    GraphicStruct* parent = DrawingGetModelRoot(drawing_);
    for (int i = 0; i < 50000; ++i) {
        GraphicStruct* group = GraphicNewEx(nullptr, -1, GRAPHIC_KIND_GROUP);
        GraphicAdd(parent, group);
        parent = group;
    }
    GraphicStruct* label = GraphicNewEx(nullptr, -1, GRAPHIC_KIND_TEXT);
    VertexStruct* at = VertexNewEx(1, 1, 0);
    ASSERT_TRUE(TextSetVWHAEx(label, at, 0, 1, 0, "Deep", 0));
    VertexDispose(&at);
    GraphicAdd(parent, label);
    SetGraphicAuxName(label, "Bottom");
    const gxtest::Cost cost =
        gxtest::CostOf([&] { manager_->GetCollection(drawing_)->Reload(NOBJ_DIRTY_ALL | NOBJ_RELOAD_FULL); });
    EXPECT_LT(cost.seconds, 1.0);
    EXPECT_EQ(Names(NOBJ_KIND_GRAPHIC), std::vector<std::string>{"Bottom"});
}

} // namespace drawingfiletest
