// The output wrapper: its database's life, the model-space block every entity goes into, the entity
// header filled from an element, the header and face-colour answers for the solid converter, and the
// arbitrary axis matrix.
#include "bridgefixture.h"

#include "bridge/br2adwrapper.h"
#include "bridge/br2errors.h"

#include <cmath>

namespace bridge_wrapper_test {

using namespace bridgetest;
using Dgn8::DesignBuilder;
using Dgn8::IDPElement;
using Dgn8::Ref;

std::vector<Ref<IDPElement>> ElementsOf(const std::shared_ptr<Dgn8::Design>& design) {
    std::vector<Ref<IDPElement>> out;
    IDPElement* raw = nullptr;
    Dgn8::IDPElementList* list = nullptr;
    if (design->Model(0)->GetElementList(0, &list) != 0) return out;
    Ref<Dgn8::IDPElementList> walk(list);
    for (walk->GoFirst(0); !walk->IsAtEnd(); walk->GoNext(0))
        if (walk->GetCurrent(&raw) == 0) out.emplace_back(raw);
    return out;
}

// A wrapper with the database's standard line types read, as the model converter leaves it.
struct Wrapped {
    BR2Tuner tuner;
    BR2ADWrapper wrapper{&tuner};
    Wrapped() { wrapper.SetLineStyleTables(nullptr, nullptr); }
};

TkEntityHeader LineHeader(TkDatabase* db, TkEntityBody& body) {
    TkEntityHeader header{};
    header.kind = TK_LINE;
    TkEntityDefaults(db, &header, &body);
    return header;
}

using BridgeWrapper = Bridge;

TEST_F(BridgeWrapper, ArbitraryAxisMatrix) {
    Dgn8::Matrix3D m;
    BR2ADWrapper::ArbitraryAxisMatrix(m, {0, 0, 1});
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(m.m[r][c], r == c ? 1 : 0, 1e-15) << r << c;
    // x and y below 1/64: the auxiliary axis is Y, so X = Y x N.
    const Dgn8::Vector3D n = Dgn8::Vector3D{0.01, 0, 1}.Normalize();
    BR2ADWrapper::ArbitraryAxisMatrix(m, n);
    const double s = std::sqrt(1 + 0.0001);
    EXPECT_NEAR(m.m[0][0], 1 / s, 1e-12);
    EXPECT_NEAR(m.m[1][0], 0, 1e-12);
    EXPECT_NEAR(m.m[2][0], -0.01 / s, 1e-12);
    EXPECT_NEAR(m.m[0][1], 0, 1e-12);
    EXPECT_NEAR(m.m[1][1], 1, 1e-12);
    EXPECT_NEAR(m.m[2][1], 0, 1e-12);
    EXPECT_NEAR(m.Z().x, n.x, 1e-12);
    EXPECT_NEAR(m.Z().z, n.z, 1e-12);
    // Beyond 1/64 the auxiliary axis is Z.
    BR2ADWrapper::ArbitraryAxisMatrix(m, {1, 0, 0});
    EXPECT_NEAR(m.m[1][0], 1, 1e-15); // X = Z x N = (0, 1, 0)
    EXPECT_NEAR(m.m[2][1], 1, 1e-15); // Y = N x X = (0, 0, 1)
}

TEST_F(BridgeWrapper, EntityHeaderFromTheElement) {
    DesignBuilder b;
    b.TableLevel(3, "Walls", 2, 4);
    b.Line({0, 0, 0}, {1, 0, 0}).Level(3).Color(3).Weight(-2).LineStyle(1, 0);
    b.Line({0, 0, 0}, {1, 0, 0}).Color(-1).Weight(-1).LineStyle(0, 0).Flags(0x80);
    b.Line({0, 0, 0}, {1, 0, 0}).Color(1000).Weight(5).LineStyle(2, 3);
    b.Line({0, 0, 0}, {1, 0, 0}).Withhold(Dgn8::IDPDisplayHeader::m_iid);
    std::shared_ptr<Dgn8::Design> design = b.Build();
    const auto elements = ElementsOf(design);
    ASSERT_EQ(elements.size(), 4u);
    Wrapped w;
    TkDatabase* db = w.wrapper.Database();
    ASSERT_NE(db, nullptr);
    TkEntityBody body;
    TkEntityHeader h[4];
    for (int i = 0; i < 4; ++i)
        h[i] = LineHeader(db, body);
    const TkEntityHeader preset = h[3];
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(w.wrapper.ApplyElementHeader(elements[i].Get(), &h[i]), 0u) << i;

    EXPECT_EQ(RecordName(db, h[0].layer), "Walls");
    EXPECT_EQ(h[0].color, 1);       // DGN 3 (red) -> 1
    EXPECT_EQ(h[0].lineWeight, -2); // by cell kept
    EXPECT_EQ(RecordName(db, h[0].lineType), "ByLayer");
    EXPECT_EQ(h[0].invisible, 0);
    EXPECT_EQ(RecordName(db, h[1].layer), "0"); // no level: the current layer stays
    EXPECT_EQ(h[1].color, 256);
    EXPECT_EQ(h[1].lineWeight, -1);
    EXPECT_EQ(RecordName(db, h[1].lineType), "ByBlock");
    EXPECT_EQ(h[1].invisible, 1);
    EXPECT_EQ(h[2].color, 0);
    EXPECT_EQ(h[2].lineWeight, 70);
    EXPECT_EQ(RecordName(db, h[2].lineType), "LDash");
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(TkIsNullHandle(h[i].handle)) << i;

    // Without a display header: 0x80004002, a handle allocated, nothing else changed.
    EXPECT_EQ(w.wrapper.ApplyElementHeader(elements[3].Get(), &h[3]), 0x80004002u);
    EXPECT_FALSE(TkIsNullHandle(h[3].handle));
    EXPECT_EQ(h[3].layer, preset.layer);
    EXPECT_EQ(h[3].lineType, preset.lineType);
    EXPECT_EQ(h[3].color, preset.color);
    EXPECT_EQ(w.wrapper.ApplyElementHeader(nullptr, &h[3]), br2::kInvalidParameter);
    EXPECT_EQ(w.wrapper.ApplyElementHeader(elements[0].Get(), nullptr), br2::kInvalidParameter);

    // The headers make entities of model space.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(w.wrapper.AddEntity(&h[i], &body), 0u) << i;
    EXPECT_EQ(ModelEntities(db).size(), 4u);
    EXPECT_EQ(w.wrapper.AddEntity(nullptr, &body), br2::kInvalidParameter);
    EXPECT_EQ(w.wrapper.AddEntity(&h[0], nullptr), br2::kInvalidParameter);
    TkEntityHeader fresh = LineHeader(db, body);
    fresh.handle = TkHandle{};
    EXPECT_EQ(w.wrapper.AddEntity(&fresh, &body), 0u);
    EXPECT_FALSE(TkIsNullHandle(fresh.handle));
}

TEST_F(BridgeWrapper, ConvertHeaderAndFaceColorActOnTheCurrentElement) {
    DesignBuilder b;
    const std::vector<uint8_t> ole = {1, 2, 3};
    b.Line({0, 0, 0}, {1, 0, 0}).Color(3);
    b.Line({0, 0, 0}, {1, 0, 0}).Color(-1);
    b.Line({0, 0, 0}, {1, 0, 0}).Color(1000);
    b.BeginSmartData(1, ole).End().Color(7);
    b.BeginSmartData(1, ole).End().Color(-2);
    b.BeginSmartData(1, ole).End().Color(300);
    b.Line({0, 0, 0}, {1, 0, 0}).Withhold(Dgn8::IDPDisplayHeader::m_iid);
    std::shared_ptr<Dgn8::Design> design = b.Build();
    const auto elements = ElementsOf(design);
    ASSERT_EQ(elements.size(), 7u);
    Wrapped w;
    TkEntityBody body;
    TkEntityHeader header = LineHeader(w.wrapper.Database(), body);
    const TkEntityHeader before = header;

    int color = -99;
    EXPECT_EQ(w.wrapper.ConvertHeader(nullptr, &header), 3); // between elements
    EXPECT_EQ(header.handle, before.handle);
    EXPECT_FALSE(w.wrapper.GetFaceColor(&color));

    const struct {
        bool answered;
        int color;
    } expected[] = {{true, 1}, {false, 0}, {true, 0}, {true, 4}, {false, 0}, {true, 0}, {false, 0}};
    for (size_t i = 0; i < elements.size(); ++i) {
        ASSERT_EQ(w.wrapper.SetElement(elements[i].Get()), 0u);
        color = -99;
        EXPECT_EQ(w.wrapper.GetFaceColor(&color), expected[i].answered) << i;
        if (expected[i].answered) {
            EXPECT_EQ(color, expected[i].color) << i;
        }
        EXPECT_EQ(w.wrapper.ConvertHeader(nullptr, &header), i == 6 ? 13 : 0) << i;
        w.wrapper.ReleaseElement();
    }
    EXPECT_EQ(w.wrapper.SetElement(nullptr), br2::kInvalidParameter);
    EXPECT_EQ(w.wrapper.CurrentElement(), nullptr);
}

TEST_F(BridgeWrapper, ModelSpaceContextAndTheDatabasesLife) {
    const long live = TkGetCounters().liveDatabases;
    {
        Wrapped w;
        EXPECT_EQ(TkGetCounters().liveDatabases, live + 1);
        TkDatabase* db = w.wrapper.Database();
        TkHandle model{};
        ASSERT_TRUE(TkSpaceBlockHandle(db, &model, 1));
        TkBlockRecord record{};
        ASSERT_TRUE(TkGetBlockRecord(db, model, &record));
        TkEntityList* list = nullptr;
        EXPECT_EQ(w.wrapper.GetBlockEntityList(&list), 0u);
        EXPECT_EQ(list, record.entities);
        EXPECT_EQ(w.wrapper.GetBlockEntityList(nullptr), br2::kInvalidParameter);
        EXPECT_EQ(w.wrapper.BlockDepth(), 1u);
        // Model space is DGN world space.
        Dgn8::Point3D p;
        w.wrapper.ToBlockPoint(p, {1.5, -2, 3});
        EXPECT_EQ(p.x, 1.5);
        EXPECT_EQ(p.y, -2);
        EXPECT_EQ(p.z, 3);
        Dgn8::Matrix3D r;
        const Dgn8::Matrix3D turn = Dgn8::Matrix3D::MakeRotation(0.5);
        w.wrapper.ToBlockRotation(r, turn);
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                EXPECT_DOUBLE_EQ(r.m[i][j], turn.m[i][j]);
        EXPECT_DOUBLE_EQ(w.wrapper.GetBlockRotation().m[0][0], 1);
        EXPECT_DOUBLE_EQ(w.wrapper.GetBlockOrigin().x, 0);
        TkHandle reserved = TkMakeHandle(5);
        EXPECT_EQ(w.wrapper.GetReservedHandle(&reserved), 0u);
        EXPECT_TRUE(TkIsNullHandle(reserved));

        // Closed once: by ReleaseDatabase, not again at destruction.
        EXPECT_EQ(w.wrapper.ReleaseDatabase(), 0u);
        EXPECT_EQ(TkGetCounters().liveDatabases, live);
        EXPECT_EQ(w.wrapper.ReleaseDatabase(), 0u);
        EXPECT_EQ(w.wrapper.Database(), nullptr);
    }
    EXPECT_EQ(TkGetCounters().liveDatabases, live);
    TkDatabase* detached = nullptr;
    {
        Wrapped w;
        EXPECT_EQ(w.wrapper.DetachDatabase(nullptr), br2::kInvalidParameter);
        EXPECT_EQ(w.wrapper.DetachDatabase(&detached), 0u);
        EXPECT_EQ(w.wrapper.Database(), nullptr);
    }
    ASSERT_NE(detached, nullptr);
    EXPECT_EQ(TkGetCounters().liveDatabases, live + 1); // the caller's now
    TkCloseDatabase(detached);
}

TEST_F(BridgeWrapper, WithoutADatabaseThereIsNoBlockToWriteInto) {
    TkShutdown(); // TkNewDatabase fails
    {
        Wrapped w;
        EXPECT_EQ(w.wrapper.Database(), nullptr);
        EXPECT_EQ(w.wrapper.BlockDepth(), 0u);
        TkEntityList* list = nullptr;
        EXPECT_EQ(w.wrapper.GetBlockEntityList(&list), br2::kNoData);
        TkEntityHeader header{};
        TkEntityBody body{};
        EXPECT_EQ(w.wrapper.AddEntity(&header, &body), br2::kInternalError);
        Dgn8::Point3D p;
        w.wrapper.ToBlockPoint(p, {4, 5, 6});
        EXPECT_EQ(p.y, 5);
        EXPECT_DOUBLE_EQ(w.wrapper.GetBlockRotation().m[1][1], 1);
    }
    int16_t error = 0;
    ASSERT_TRUE(TkInitialize((TempFolder() / "adinit.dat").c_str(), &error));
}

} // namespace bridge_wrapper_test
