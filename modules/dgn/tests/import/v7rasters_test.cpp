// Fills and rasters of V7 files on the import road: smalltest's filled shape through the DGN library
// and the bridge gives one solid HATCH of the colour map's entry for its fill colour, bounded by the
// shape's vertices as GDAL reads them; a host bitmap of palette colours written by the V7 writer (rows
// 87/88) and read through DGNREAD gives a BMP beside the file equal to the raster written pixel for
// pixel, in the bitmap's colours, and an image graphic of it. A missing peer skips locally and fails under CI=true.
#include "bridge/br2colormap.h"
#include "bridge/br2functions.h"
#include "import/toolkitio.h"
#include "peer/ogrinfo.h"

#include "v7/dgnloader.h"
#include "v7/isffraster.h"
#include "v7/isffstream.h"
#include "v7feed/v7feed.h"

#include "commandtest.h"
#include "dgnhostfixture.h"

#include "dgnlib/design.h"
#include "dwgdb/dwgdb.h"

#include <coredb.h>
#include <coredb/images.h>
#include <hostapp.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace v7rasters_test {

using V7Rasters = DgnHostTest;

// A packed 24-bit DIB (bottom-up rows) of `width` x `height` colours given top row first.
HGLOBAL Dib(int width, int height, const std::vector<COLORREF>& colors) {
    const int row = (width * 3 + 3) & ~3;
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, 40 + static_cast<size_t>(row) * height);
    auto* bytes = static_cast<uint8_t*>(GlobalLock(block));
    std::memset(bytes, 0, 40 + static_cast<size_t>(row) * height);
    const int32_t header[] = {40, width, height};
    std::memcpy(bytes, header, sizeof header);
    bytes[12] = 1;
    bytes[14] = 24;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const COLORREF c = colors[static_cast<size_t>((height - 1 - y) * width + x)];
            uint8_t* p = bytes + 40 + static_cast<size_t>(y) * row + 3 * x;
            p[0] = GetBValue(c);
            p[1] = GetGValue(c);
            p[2] = GetRValue(c);
        }
    GlobalUnlock(block);
    return block;
}

TEST_F(V7Rasters, AHostBitmapComesBackAsABmpBesideTheFile) {
    // Colours of the default DGN table, so that the writer's nearest entry is the colour itself. (The
    // writer renders the picture at its own size.)
    const COLORREF red = RGB(255, 0, 0), green = RGB(0, 255, 0), blue = RGB(0, 0, 255), white = RGB(255, 255, 255);
    const std::vector<COLORREF> colors = {red, green, blue, white, white, red, blue, green, green, green};
    GraphicStruct* root = DrawingGetModelRoot(d_);
    GraphicStruct* image = GraphicNewEx(nullptr, -1, GRAPHIC_KIND_IMAGE, 0, 1);
    ASSERT_TRUE(GraphicAdd(root, image));
    OleGraphicSetCallback(image, app_);
    HGLOBAL dib = Dib(5, 2, colors);
    ASSERT_TRUE(OleGraphicSetBitmap(image, dib, 10, 20, 15, 22));
    GlobalFree(dib);
    const std::string dgn = File("picture.dgn");
    ASSERT_EQ(Module().Write(dgn.c_str(), 0, root, d_, app_, 1), 0);

    // The raster as the writer wrote it: rows of palette indexes plus 1, in the file's colour table.
    CIsffStream stream;
    ASSERT_TRUE(stream.Open(dgn.c_str()));
    CDgnLoader loader;
    loader.Load(stream);
    int width = 0, height = 0;
    double pixel = 0, left = 0, top = 0;
    std::map<int, std::vector<uint8_t>> rows;
    for (const CIsffNode& node : loader.GetElements()) {
        if (const auto* header = dynamic_cast<const CIsffRasterHeader*>(node.GetElement())) {
            width = header->GetWidth();
            height = header->GetHeight();
            pixel = header->GetPixelSize();
            left = header->GetOrigin().GetX();
            top = header->GetOrigin().GetY();
        } else if (auto* row = dynamic_cast<CIsffRasterData*>(node.GetElement())) {
            rows[row->m_offsets[1]].assign(row->GetData().GetData(), row->GetData().GetData() + width);
        }
    }
    ASSERT_GT(width, 0);
    ASSERT_EQ(static_cast<int>(rows.size()), height);

    DrawingStruct* back = HostDrawingNew(app_);
    EXPECT_EQ(Module().Read(dgn.c_str(), 0, 0, back, app_, nullptr, 0), 1);
    const std::string bmpPath = File("EmbeddedImage000.bmp");
    ASSERT_TRUE(std::filesystem::exists(bmpPath));
    std::ifstream in(bmpPath, std::ios::binary);
    const std::vector<uint8_t> bmp((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t stride = (static_cast<size_t>(width) + 3) & ~size_t{3};
    ASSERT_GE(bmp.size(), 1078u + stride * height);
    EXPECT_EQ(bmp[28], 8);
    int32_t fileWidth = 0, fileRows = 0;
    std::memcpy(&fileWidth, bmp.data() + 18, 4);
    std::memcpy(&fileRows, bmp.data() + 22, 4);
    EXPECT_EQ(fileWidth, width);
    EXPECT_EQ(fileRows, -height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const uint8_t index = bmp[1078 + static_cast<size_t>(y) * stride + x];
            const uint8_t* entry = bmp.data() + 54 + 4 * index;
            const COLORREF got = RGB(entry[2], entry[1], entry[0]);
            const COLORREF want = loader.GetPalette().GetColor(rows[y][static_cast<size_t>(x)] - 1);
            EXPECT_EQ(got, want) << x << "," << y;
        }
    // The drawing read back shows it as an image graphic of the raster's corners (upper left its origin).
    int images = 0;
    HostPosition pos = 0;
    GraphicStruct* space = DrawingGetModelRoot(back);
    for (GraphicStruct* g = GraphicFirst(space, &pos); g; g = GraphicNext(space, &pos)) {
        VertexStruct* a = nullptr;
        VertexStruct* b = nullptr;
        if (!OleGraphicGetVertices(g, &a, &b)) continue;
        ++images;
        EXPECT_NEAR(VertexGetX(a), left, 1e-6);
        EXPECT_NEAR(VertexGetY(a), top - height * pixel, 1e-6);
        EXPECT_NEAR(VertexGetX(b), left + width * pixel, 1e-6);
        EXPECT_NEAR(VertexGetY(b), top, 1e-6);
        EXPECT_NE(OleGraphicGetBitmap(g, nullptr), nullptr);
    }
    EXPECT_EQ(images, 1);
    HostDrawingClose(&back);
}

TEST_F(V7Rasters, SmalltestsFilledShapeBecomesOneSolidHatch) {
    REQUIRE_OGRINFO();
    const std::string sample = std::string(GX_SAMPLES_DIR) + "/dgn/smalltest.dgn";
    REQUIRE_SAMPLE(sample);
    TkHooks hooks{};
    FillToolkitHooks(hooks);
    TkSetHooks(&hooks);
    translatortest::WriteFile(File("adinit.dat"), "adinit\n");
    int16_t error = 0;
    ASSERT_TRUE(TkInitialize(File("adinit.dat").c_str(), &error));
    ASSERT_EQ(BR2Initialize(nullptr), 0u);
    Dgn8::Ref<Dgn8::IDPString> path(Dgn8::IDPString::CreateA(sample.c_str()));
    Dgn8::IDPFile7* rawFile = nullptr;
    const Dgn8::V7FeedInstalled feed;
    ASSERT_EQ(Dgn8::IDPFile7::CreateFromFile(path.Get(), &rawFile).Code(), 0u);
    Dgn8::Ref<Dgn8::IDPFile7> file(rawFile);
    Dgn8::IDPDesignFile* created = nullptr;
    Dgn8::IDPDesignFile::Create(&created);
    Dgn8::Ref<Dgn8::IDPDesignFile> design(created);
    ASSERT_EQ(design->LoadV7(file.Get()).Code(), 0u);
    Dgn8::Ref<Dgn8::IDPModels> models(Dgn8::Query<Dgn8::IDPModels>(design.Get()));
    Dgn8::IDPModel* rawModel = nullptr;
    ASSERT_EQ(models->GetModel(0, &rawModel).Code(), 0u);
    Dgn8::Ref<Dgn8::IDPModel> model0(rawModel);
    TkDatabase* db = nullptr;
    ASSERT_EQ(BR2ConvertModel(model0.Get(), &db, nullptr), 0u);

    // The colour map of the file's table, and its entry for the shape's fill colour.
    Dgn8::IDPFileObject* rawObject = nullptr;
    ASSERT_EQ(model0->GetFileObject(&rawObject).Code(), 0u);
    Dgn8::Ref<Dgn8::IDPFileObject> fileObject(rawObject);
    Dgn8::IDPColorTable* raw = nullptr;
    ASSERT_EQ(fileObject->GetColorTable(&raw).Code(), 0u);
    Dgn8::Ref<Dgn8::IDPColorTable> table(raw);
    std::vector<uint8_t> entries(4 * table->GetCount());
    table->GetEntries(table->GetCount(), entries.data());
    BR2ColorMap map;
    map.BuildColorMap(table->GetCount(), entries.data());

    std::vector<TkEntityHeader> hatches;
    std::vector<std::vector<double>> boundary;
    TkHandle model{};
    TkSpaceBlockHandle(db, &model, 1);
    TkBlockRecord record{};
    TkGetBlockRecord(db, model, &record);
    TkRewindEntities(db, record.entities);
    TkEntityHeader header{};
    auto body = std::make_unique<TkEntityBody>();
    while (TkNextEntity(db, record.entities, &header, body.get())) {
        if (header.kind != TK_HATCH) continue;
        hatches.push_back(header);
        EXPECT_STREQ(body->hatch.pattern, "_U");
        EXPECT_EQ(body->hatch.solid, 1);
        std::vector<double> points;
        TkWalkHatchPaths(
            &body->hatch, nullptr,
            [](void* c, const TkHatchPath*, const TkHatchEdge* e) {
                auto& out = *static_cast<std::vector<double>*>(c);
                if (e->type == 1) out.insert(out.end(), {e->start[0], e->start[1]});
                return 1;
            },
            nullptr, &points);
        boundary.push_back(points);
    }
    ASSERT_EQ(hatches.size(), 1u);
    EXPECT_EQ(hatches[0].color, map.TranslateColor(83));

    // The shape's vertices as GDAL lists them.
    const ogrinfo::Listing listing = ogrinfo::Run(sample);
    std::vector<double> shape;
    for (const ogrinfo::Feature& f : listing.features)
        if (f.Int("Type") == 6) shape = f.Numbers();
    ASSERT_FALSE(shape.empty());
    const size_t dimensions = shape.size() % 3 == 0 && shape.size() / 3 * 2 != boundary[0].size() ? 3 : 2;
    ASSERT_EQ(shape.size() / dimensions - 1, boundary[0].size() / 2);
    for (size_t i = 0; i < boundary[0].size() / 2; ++i) {
        EXPECT_NEAR(boundary[0][2 * i], shape[dimensions * i], 1e-6) << i;
        EXPECT_NEAR(boundary[0][2 * i + 1], shape[dimensions * i + 1], 1e-6) << i;
    }
    BR2FreeDatabase(&db);
    TkShutdown();
}

} // namespace v7rasters_test
