// The host's own drawing form: what it holds comes back the same, what it cannot hold is refused by
// name, and damaged bytes are refused without reading outside them.
#include "coredb_fixture.h"

#include <coredb.h>
#include <coredb/drawingdb.h>
#include <coredb/eed.h>
#include <coredb/redraw.h>

#include <objidl.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

class DrawingFileTest : public DrawingTest {
protected:
    // A drawing with something in every part the form holds.
    void Fill() {
        TableSetIntVar(DrawingGetTableEx(d_, DRAWING_TABLE_VARIABLES), 20669, 7);
        TableSetNumericVar(DrawingGetTableEx(d_, DRAWING_TABLE_VARIABLES), 31000, 2.5);
        const TableEntry red = LayerNew(d_, "Red", 1, 0, 1, 0xFF, HOST_LINESTYLE_SOLID, 3, 0.25, 0, 2);
        const TableEntry hidden = LayerNew(d_, "Hidden", 0, 1, 0, 0x00FF00, HOST_LINESTYLE_SOLID);
        const LONG layers[] = {red, hidden, 0};
        LayerSetNew(d_, "Both", layers);
        const double dashes[] = {0.5, -0.25};
        LineStyleNew(LineStyleGetHandle(d_), "Dashed", 1, 0, 2, dashes);
        MatrixStruct* m = MatrixNewEx();
        MatrixSetElement(m, 3, 0, 10.0);
        UcsNew(d_, "Shifted", m);
        ViewportStruct* vp = ViewportNewEx(nullptr, 0);
        CameraStruct* cam = CameraNewEx();
        CameraSetAngle(cam, 0.5);
        const CameraRenderSettings render{3, 2, 1};
        CameraSetRenderSettings(cam, &render);
        ViewportSetCamera(vp, cam);
        ViewportSetExtentsEx(vp, 0, 0, 0, 4, 5, 6, 0);
        NamedViewNew(d_, "Front", vp);
        ViewportDispose(&vp);

        GraphicStruct* line = NewGraphic(GRAPHIC_KIND_PLAIN);
        AddPoint(line, 0, 0, 0);
        AddPoint(line, 1, 2, 3);
        GraphicSetLayer(line, red);
        GraphicSetPenColor(line, 0x123456);
        GraphicSetPenWidth(line, 0.5);
        GraphicSetBrushStyle(line, 2);
        GraphicSetMatrix(line, m);
        GraphicAdd(DrawingGetModelRoot(d_), line);
        GraphicSetID(line, 40);
        MatrixDispose(&m);

        GraphicStruct* group = NewGraphic(GRAPHIC_KIND_GROUP);
        GraphicStruct* arc = NewGraphic(GRAPHIC_KIND_ARC);
        ArcSetXYRSE(arc, 1, 1, 0, 2, 0.25, 1.5);
        GraphicAdd(group, arc);
        GraphicStruct* mesh = NewGraphic(GRAPHIC_KIND_SURFACE);
        for (int i = 0; i < 5; ++i)
            AddPoint(mesh, i, i * i, 0);
        const int quad[] = {0, 1, -3, 3};
        FacetSet(SurfaceFacetAdd(mesh, nullptr), quad, 4);
        const int five[] = {0, 1, 2, 3, 4};
        FacetSet(SurfaceFacetAdd(mesh, nullptr), five, 5);
        GraphicAdd(group, mesh);
        GraphicAdd(DrawingGetModelRoot(d_), group);
        GraphicGetID(arc);

        GraphicStruct* spin = NewGraphic(GRAPHIC_KIND_CUSTOM);
        const LONG spinClass = RegenMethodFromName(app_, "KVW40SPIN");
        ASSERT_NE(spinClass, 0);
        GraphicSetRegenMethod(spin, spinClass);
        const double angle = 1.25;
        ASSERT_TRUE(RegenMethodSetProperty(app_, spinClass, spin, RegenMethodGetBaseID(app_, spinClass) + 3, VT_R8, &angle));
        VARIANT text;
        VariantInit(&text);
        text.vt = VT_BSTR;
        text.bstrVal = SysAllocString(u"note");
        ASSERT_TRUE(GraphicAddProperty(spin, "Remark", &text));
        VariantClear(&text);
        GraphicAdd(DrawingGetPaperRoot(d_), spin);

        GraphicStruct* data = NewGraphic(GRAPHIC_KIND_EED);
        const int32_t value = 99;
        void* rec = EEDFromPtr(EED_INT32, &value);
        EEDNew(GraphicRecEEDTable(data), EED_INT32, rec);
        GraphicAdd(DrawingGetModelRoot(d_), data);
    }

    // Writes the drawing's contents, reads them into a fresh drawing, and answers that drawing.
    DrawingStruct* RoundTrip(std::vector<BYTE>* bytes = nullptr) {
        std::vector<BYTE> out;
        std::string why;
        EXPECT_TRUE(HostWriteDrawingContents(d_, out, why)) << why;
        DrawingStruct* copy = HostDrawingNew(app_);
        EXPECT_TRUE(HostReadDrawingContents(copy, out.data(), out.size(), why)) << why;
        if (bytes) *bytes = out;
        return copy;
    }
};

TEST_F(DrawingFileTest, WhatItHoldsComesBackTheSame) {
    Fill();
    std::vector<BYTE> first;
    DrawingStruct* copy = RoundTrip(&first);
    EXPECT_EQ(HostDumpDrawing(copy), HostDumpDrawing(d_));
    // What the dump does not show (UCS, cameras' render records, ids) comes back too: the copy
    // writes the same bytes.
    std::vector<BYTE> second;
    std::string why;
    ASSERT_TRUE(HostWriteDrawingContents(copy, second, why)) << why;
    EXPECT_EQ(second, first);
    EXPECT_NE(DrawingGetGraphicFromID(copy, 40), nullptr);
    HostDrawingClose(&copy);
}

TEST_F(DrawingFileTest, AnEmptyDrawingComesBackTheSame) {
    DrawingStruct* copy = RoundTrip();
    EXPECT_EQ(HostDumpDrawing(copy), HostDumpDrawing(d_));
    HostDrawingClose(&copy);
}

TEST_F(DrawingFileTest, KindsItCannotHoldAreRefusedByName) {
    const struct {
        int kind;
        const char* name;
    } cases[] = {
        {GRAPHIC_KIND_TEXT, "text"},
        {GRAPHIC_KIND_INSERT, "insert"},
        {GRAPHIC_KIND_IMAGE, "image"},
        {GRAPHIC_KIND_VIEWPORT, "viewport"},
    };
    for (const auto& c : cases) {
        GraphicStruct* g = NewGraphic(c.kind);
        GraphicStruct* holder = NewGraphic(GRAPHIC_KIND_GROUP);
        GraphicAdd(holder, g);
        GraphicAdd(DrawingGetModelRoot(d_), holder);
        std::vector<BYTE> out{1, 2, 3};
        std::string why;
        EXPECT_FALSE(HostWriteDrawingContents(d_, out, why)) << c.name;
        EXPECT_NE(why.find(c.name), std::string::npos) << why;
        EXPECT_TRUE(out.empty());
        GraphicDelete(DrawingGetModelRoot(d_), holder);
        GraphicDispose(&holder);
    }
}

TEST_F(DrawingFileTest, DamagedBytesAreRefused) {
    Fill();
    std::vector<BYTE> good;
    std::string why;
    ASSERT_TRUE(HostWriteDrawingContents(d_, good, why));
    // Every shortened form ends early.
    for (size_t n = 0; n < good.size(); n += 7) {
        DrawingStruct* copy = HostDrawingNew(app_);
        EXPECT_FALSE(HostReadDrawingContents(copy, good.data(), n, why)) << n;
        EXPECT_FALSE(why.empty());
        HostDrawingClose(&copy);
    }
    // Counts and lengths larger than the bytes left: every 32-bit field set to all ones in turn.
    for (size_t at = 6; at + 4 <= good.size(); ++at) {
        std::vector<BYTE> bad = good;
        std::memset(bad.data() + at, 0xFF, 4);
        DrawingStruct* copy = HostDrawingNew(app_);
        HostReadDrawingContents(copy, bad.data(), bad.size(), why); // no crash, no read outside
        HostDrawingClose(&copy);
    }
    const struct {
        std::vector<BYTE> bytes;
        const char* why;
    } cases[] = {
        {{'X', 'X', 'D', 'C', 1, 0}, "not the contents"},
        {{'G', 'X', 'D', 'C', 9, 0}, "version 9"},
        {{'G', 'X', 'D', 'C', 1, 0}, "no graphics"},
        {{'G', 'X', 'D', 'C', 1, 0, 8, 0, 0xFF, 0xFF, 0xFF, 0x7F}, "past the end"},
    };
    for (const auto& c : cases) {
        DrawingStruct* copy = HostDrawingNew(app_);
        EXPECT_FALSE(HostReadDrawingContents(copy, c.bytes.data(), c.bytes.size(), why));
        EXPECT_NE(why.find(c.why), std::string::npos) << why;
        HostDrawingClose(&copy);
    }
}

TEST_F(DrawingFileTest, OwnFilesAreKnownByTheirExtension) {
    EXPECT_TRUE(HostIsOwnDrawingFile("/a/plan.gxd"));
    EXPECT_TRUE(HostIsOwnDrawingFile("PLAN.GXD"));
    EXPECT_FALSE(HostIsOwnDrawingFile(".gxd.dgn"));
    EXPECT_FALSE(HostIsOwnDrawingFile(".gxd"));
    EXPECT_FALSE(HostIsOwnDrawingFile(nullptr));
}

// A compound file at path holding the given streams (name, bytes).
void WriteCompoundFile(const std::string& path, const std::vector<std::pair<std::u16string, std::string>>& streams) {
    IStorage* root = nullptr;
    const std::u16string wide(path.begin(), path.end());
    ASSERT_EQ(StgCreateDocfile(wide.c_str(), STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, &root), S_OK);
    for (const auto& [name, bytes] : streams) {
        IStream* stream = nullptr;
        ASSERT_EQ(root->CreateStream(name.c_str(), STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, 0, &stream), S_OK);
        ULONG written = 0;
        stream->Write(bytes.data(), ULONG(bytes.size()), &written);
        stream->Release();
    }
    root->Commit(0);
    root->Release();
}

std::string FileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST_F(DrawingFileTest, SavedAndOpenedThroughTheFileCallsItComesBackTheSame) {
    Fill();
    const std::string path = home_ + "/plan.GXD";
    char error[512] = "x";
    ASSERT_EQ(GraphicFileSaveEx(nullptr, d_, app_, path.c_str(), 0, error, sizeof error, 33, 0, nullptr), 1) << error;
    EXPECT_STREQ(error, "");
    const std::u16string wide(path.begin(), path.end());
    EXPECT_EQ(StgIsStorageFile(wide.c_str()), S_OK);
    DrawingStruct* copy = HostDrawingNew(app_);
    ASSERT_EQ(GraphicFileOpenEx(nullptr, copy, app_, path.c_str(), 0, error, sizeof error, 35), 1) << error;
    EXPECT_EQ(HostDumpDrawing(copy), HostDumpDrawing(d_));
    EXPECT_EQ(DrawingRecFlags(copy) & DRAWING_FLAG_MODIFIED, 0u);
    HostDrawingClose(&copy);
}

TEST_F(DrawingFileTest, ASelectionSaveHoldsTheSelectedGraphicsOnly) {
    GraphicStruct* root = DrawingGetModelRoot(d_);
    GraphicStruct* picked = NewGraphic(GRAPHIC_KIND_GROUP);
    GraphicAdd(picked, NewGraphic(GRAPHIC_KIND_PLAIN)); // below a selected graphic: kept with it
    GraphicAdd(root, picked);
    GraphicAdd(root, NewGraphic(GRAPHIC_KIND_PLAIN));
    GraphicSetSelected(picked, 1);
    GraphicAdd(DrawingGetPaperRoot(d_), NewGraphic(GRAPHIC_KIND_PLAIN));
    const std::string path = home_ + "/picked.gxd";
    char error[512];
    ASSERT_EQ(GraphicFileSaveEx(root, d_, app_, path.c_str(), 0, error, sizeof error, 37, 0, nullptr), 1) << error;
    DrawingStruct* copy = HostDrawingNew(app_);
    ASSERT_EQ(GraphicFileOpenEx(nullptr, copy, app_, path.c_str(), 0, error, sizeof error, 35), 1) << error;
    GraphicStruct* copyRoot = DrawingGetModelRoot(copy);
    ASSERT_EQ(GraphicCount(copyRoot), 1);
    HostPosition pos = 0;
    EXPECT_EQ(GraphicCount(GraphicFirst(copyRoot, &pos)), 1);
    EXPECT_EQ(GraphicCount(DrawingGetPaperRoot(copy)), 0);
    HostDrawingClose(&copy);
}

TEST_F(DrawingFileTest, ASaveThatCannotHoldTheDrawingLeavesTheFileAsItWas) {
    const std::string path = home_ + "/plan.gxd";
    char error[512];
    ASSERT_EQ(GraphicFileSaveEx(nullptr, d_, app_, path.c_str(), 0, error, sizeof error, 33, 0, nullptr), 1) << error;
    const std::string before = FileBytes(path);
    GraphicStruct* text = NewGraphic(GRAPHIC_KIND_TEXT);
    GraphicAdd(DrawingGetModelRoot(d_), text);
    EXPECT_EQ(GraphicFileSaveEx(nullptr, d_, app_, path.c_str(), 0, error, sizeof error, 33, 0, nullptr), 0);
    EXPECT_NE(std::string(error).find(path), std::string::npos) << error;
    EXPECT_NE(std::string(error).find("text"), std::string::npos) << error;
    EXPECT_EQ(FileBytes(path), before);
    // Nothing is left beside it.
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(home_))
        files += entry.path().extension() == ".tmp" ? 1 : 0;
    EXPECT_EQ(files, 0);
}

TEST_F(DrawingFileTest, AFileThatHoldsNoDrawingIsRefusedNamingTheFileAndWhy) {
    std::vector<BYTE> good;
    std::string ignored;
    ASSERT_TRUE(HostWriteDrawingContents(d_, good, ignored));
    good.resize(good.size() / 2);
    const struct {
        const char* name;
        std::vector<std::pair<std::u16string, std::string>> streams; // empty: a plain text file
        const char* why;
    } cases[] = {
        {"text.gxd", {}, "no compound file"},
        {"other.gxd", {{u"Other", "x"}}, "no \"Contents\""},
        {"junk.gxd", {{u"Contents", "junk"}}, "not the contents of a drawing"},
        {"short.gxd", {{u"Contents", std::string(good.begin(), good.end())}}, "end"},
        {"missing.gxd", {{u"-", ""}}, "not there"},
    };
    for (const auto& c : cases) {
        const std::string path = home_ + "/" + c.name;
        if (c.streams.empty())
            std::ofstream(path) << "not a drawing\n";
        else if (c.streams[0].first != u"-")
            WriteCompoundFile(path, c.streams);
        DrawingStruct* d = HostDrawingNew(app_);
        char error[512] = "";
        EXPECT_EQ(GraphicFileOpenEx(nullptr, d, app_, path.c_str(), 0, error, sizeof error, 35), 0) << c.name;
        EXPECT_NE(std::string(error).find(path), std::string::npos) << error;
        EXPECT_NE(std::string(error).find(c.why), std::string::npos) << error;
        HostDrawingClose(&d);
    }
}

} // namespace
