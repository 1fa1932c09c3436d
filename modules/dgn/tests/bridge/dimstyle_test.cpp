// Dimension styles: parameters from a dimension's settings groups, the cache's DIMSTYLE records
// with their names, variables and arrowheads, and the DSTYLE extended data.
#include "bridgefixture.h"

#include "bridge/br2dimstyle.h"
#include "bridge/br2errors.h"
#include "bridge/br2main.h"

namespace bridge_dimstyle_test {

using namespace bridgetest;
using Dgn8::DesignBuilder;
using Dgn8::DimensionValues;

using BridgeDimStyle = Bridge;

// A converter over a design with the dimensions given, for the cache and the filling.
struct StyleRun {
    std::shared_ptr<Dgn8::Design> design;
    BR2Tuner tuner;
    std::unique_ptr<BR2Main> converter;

    explicit StyleRun(DesignBuilder& b) : design(b.Build()) {
        converter = std::make_unique<BR2Main>(design->Model(0), &tuner);
    }
    TkDatabase* Db() { return converter->Wrapper().Database(); }
    BR2DimStyleCache& Cache() { return converter->DimStyles(); }
    DimStyleParams Fill(uint64_t id) {
        Dgn8::IDPElement* raw = nullptr;
        design->Model(0)->GetElementById(id, &raw);
        Dgn8::Ref<Dgn8::IDPElement> element(raw);
        DimStyleParams params;
        EXPECT_EQ(FillDimStyleParams(converter->Wrapper(), element.Get(), params), 0u);
        return params;
    }
    TkDimStyleVars Vars(const DimStyleParams& params, std::string* name = nullptr) {
        TkHandle handle{};
        EXPECT_TRUE(Cache().GetDimStyle(params, &handle));
        TkDimStyleVars vars;
        EXPECT_TRUE(TkGetDimStyle(Db(), handle, &vars));
        if (name) *name = RecordName(Db(), handle);
        return vars;
    }
    std::string BlockName(const TkHandle& handle) {
        TkBlockRecord record{};
        if (TkIsNullHandle(handle) || !TkGetBlockRecord(Db(), handle, &record)) return "";
        return record.name;
    }
};

TEST_F(BridgeDimStyle, AccuracyAndTerminatorTables) {
    const struct {
        int code;
        double rounding;
        int digits;
    } accuracies[] = {{1, 0.5, 1},      {3, 0.16666666666666666, 0},
                      {8, 0.0625, 3},   {32, 0.015625, 4},
                      {129, 0.1, 1},    {66, 0.001, 3},
                      {136, 0.0001, 4}, {128, 1e-8, 8},
                      {5, 0.0001, 0},   {-1, 0.0001, 0}};
    for (const auto& a : accuracies) {
        double rounding = 0;
        int digits = -1;
        DimAccuracy(a.code, &rounding, &digits);
        EXPECT_EQ(rounding, a.rounding) << a.code;
        EXPECT_EQ(digits, a.digits) << a.code;
    }
    for (int first = -1; first <= 5; ++first)
        for (int second = -1; second <= 5; ++second) {
            const double tick = DimTickSize(first, second, 2);
            double expected = 0;
            if (first == 0 && second == 0)
                expected = 0.0001;
            else if ((second == 2 && (first == 0 || first >= 2) && first <= 4) || (first == 2 && second == 0))
                expected = 2;
            EXPECT_EQ(tick, expected) << first << " " << second;
        }
    EXPECT_EQ(DimArrowCode(0), 0);
    EXPECT_EQ(DimArrowCode(2), 4);
    EXPECT_EQ(DimArrowCode(3), 2);
    EXPECT_EQ(DimArrowCode(4), 1);
    EXPECT_EQ(DimArrowCode(1), 3);
}

TEST_F(BridgeDimStyle, ParametersFromTheSettingsGroups) {
    DesignBuilder b;
    b.TableColor(0, 0, 255);
    DimensionValues full;
    full.accuracy = 66;
    full.scale = 2;
    full.text.height = 0.5;
    full.text.color = 0;
    full.text.capsule = 1;
    full.text.fraction = 1;
    full.text.justification = 0;
    full.text.decimalComma = 1;
    full.text.trailingZeros = 0;
    full.geometry = {0.25, 0.1, 0.2};
    full.terminators = {0, 2, 1, 3, 1, 0};
    full.hasTolerance = true;
    full.tolerance = {0.25, 0.1, 0.05};
    full.toleranceLimits = 1;
    full.extensionColor = -1;
    full.dimensionLineMode = 3;
    b.Dimension(full).Color(5).Id(1);
    DimensionValues bare;
    bare.hasText = bare.hasTerminators = bare.hasGeometry = bare.hasDimension2 = false;
    bare.hasTolerance = true;
    bare.tolerance = {0.5, 0.1, 0.1};
    b.Dimension(bare).Color(-2).Id(2);
    StyleRun run(b);

    const DimStyleParams p = run.Fill(1);
    EXPECT_EQ(p.rounding, 0.001);
    EXPECT_EQ(p.measurementScale, 2);
    EXPECT_EQ(p.textHeight, 0.5);
    EXPECT_EQ(p.textColor, 5); // DGN 0 is blue here
    EXPECT_EQ(p.boxedText, 1);
    EXPECT_EQ(p.fractionFlag, 1);
    EXPECT_EQ(p.textMode, 3);
    EXPECT_EQ(p.textLift, 0.25);
    EXPECT_EQ(p.decimalComma, 1);
    EXPECT_EQ(p.suppressTrailingZeros, 1);
    EXPECT_EQ(p.suppressLeadingZeros, 0);
    EXPECT_EQ(p.extensionColor, 256);
    EXPECT_EQ(p.extensionOffset, 0.1);
    EXPECT_EQ(p.extensionBeyond, 0.2);
    EXPECT_EQ(p.arrowSize, 3); // the terminator's width: the arrowhead's length
    EXPECT_EQ(p.tickSize, 2);  // the mean of its height and width
    EXPECT_EQ(p.firstArrow, 0);
    EXPECT_EQ(p.secondArrow, 4);
    EXPECT_EQ(p.suppressExt1, 0);
    EXPECT_EQ(p.suppressExt2, 1);
    EXPECT_EQ(p.suppressDimLines, 1);
    EXPECT_EQ(p.toleranceMode, 2);
    EXPECT_EQ(p.toleranceTextFactor, 0.5);
    EXPECT_EQ(p.upperTolerance, 0.1);
    EXPECT_EQ(p.lowerTolerance, 0.05);

    // Missing groups (IDPDimension2, text, terminators, geometry) leave their fields as they were.
    const DimStyleParams q = run.Fill(2);
    const DimStyleParams d;
    EXPECT_EQ(q.textHeight, d.textHeight);
    EXPECT_EQ(q.textMode, d.textMode);
    EXPECT_EQ(q.extensionColor, 0);
    EXPECT_EQ(q.dimensionColor, 256);
    EXPECT_EQ(q.arrowSize, d.arrowSize);
    EXPECT_EQ(q.firstArrow, 3);
    EXPECT_EQ(q.extensionOffset, d.extensionOffset);
    EXPECT_EQ(q.toleranceMode, 1);
    EXPECT_DOUBLE_EQ(q.toleranceTextFactor, 0.5 / 0.18);

    DimStyleParams out;
    EXPECT_EQ(FillDimStyleParams(run.converter->Wrapper(), nullptr, out), br2::kInvalidParameter);
}

TEST_F(BridgeDimStyle, LinearUnitFormatFollowsTheMasterUnitSystem) {
    struct Case {
        const char* what;
        bool own, ownMaster, ownSub;
        int32_t ownSystem;
        bool modelMaster, modelSub;
        int32_t modelSystem;
        int32_t kind;
        double scale;
        int format;
    };
    const Case cases[] = {
        {"own English units", true, true, true, 1, false, false, 0, 1, 1, 4},
        {"own metric units", true, true, true, 2, false, false, 0, 1, 1, 2},
        {"own English, angular", true, true, true, 1, false, false, 0, 5, 1, 2},
        {"own English, model master, scaled", true, true, true, 1, true, true, 1, 1, 2, 2},
        {"own English, scaled without model master", true, true, true, 1, false, false, 0, 1, 2, 4},
        {"model English units", false, false, false, 0, true, true, 1, 1, 1, 4},
        {"own master English, model sub", true, true, false, 1, false, true, 2, 1, 1, 4},
        {"model metric", false, false, false, 0, true, true, 2, 1, 1, 2},
        {"no units at all", false, false, false, 0, false, false, 0, 1, 1, 2},
    };
    for (const Case& c : cases) {
        DesignBuilder b;
        b.ModelUnits({c.modelMaster, c.modelSystem, c.modelSub, c.modelSystem});
        DimensionValues values;
        values.kind = c.kind;
        values.scale = c.scale;
        values.hasUnits = c.own;
        values.units = {c.ownMaster, c.ownSystem, c.ownSub, c.ownSystem};
        b.Dimension(values).Id(1);
        StyleRun run(b);
        EXPECT_EQ(run.Fill(1).linearUnitFormat, c.format) << c.what;
    }
}

TEST_F(BridgeDimStyle, StylesByParametersWithTheirVariables) {
    DesignBuilder b;
    StyleRun run(b);
    std::string name;
    DimStyleParams base;
    base.measurementScale = 3;
    TkDimStyleVars v = run.Vars(base, &name);
    EXPECT_EQ(name, "MSSTYLE");
    EXPECT_EQ(v.linearFactor, 3);
    EXPECT_EQ(v.textInside, 0); // text mode 2
    EXPECT_EQ(v.gap, 0.09);
    EXPECT_EQ(v.fraction, 1);
    EXPECT_EQ(v.decimalSeparator, 46);
    EXPECT_EQ(v.tolerance, 0);
    EXPECT_EQ(v.separateArrows, 1);
    EXPECT_TRUE(TkIsNullHandle(v.block));
    EXPECT_EQ(run.BlockName(v.block1), "_OPEN30");
    EXPECT_EQ(run.BlockName(v.leaderBlock), "_OPEN30");
    EXPECT_EQ(v.altFactor, 25.4);
    EXPECT_EQ(v.lineWeight, -2);
    EXPECT_EQ(v.fit, 3);

    // Differing in the measurement scale only: the same style, whose DIMLFAC is the first one's.
    DimStyleParams scaled = base;
    scaled.measurementScale = 5;
    run.Vars(scaled, &name);
    EXPECT_EQ(name, "MSSTYLE");
    EXPECT_EQ(run.Cache().Count(), 1u);

    struct Case {
        const char* what;
        void (*change)(DimStyleParams&);
        void (*check)(const TkDimStyleVars&, StyleRun&);
    };
    const Case cases[] = {
        {"text mode 1 boxed",
         [](DimStyleParams& p) {
             p.textMode = 1;
             p.boxedText = 1;
         },
         [](const TkDimStyleVars& v, StyleRun&) {
             EXPECT_EQ(v.textInside, 1);
             EXPECT_EQ(v.textOutside, 1);
             EXPECT_EQ(v.gap, -0.09);
         }},
        {"text mode 3 boxed",
         [](DimStyleParams& p) {
             p.textMode = 3;
             p.textLift = 0.3;
             p.boxedText = 1;
         },
         [](const TkDimStyleVars& v, StyleRun&) {
             EXPECT_EQ(v.textAbove, 1);
             EXPECT_EQ(v.gap, -0.3);
             EXPECT_EQ(v.textVertical, 0.3);
         }},
        {"zeros, comma, fraction, move",
         [](DimStyleParams& p) {
             p.suppressTrailingZeros = p.suppressLeadingZeros = 1;
             p.decimalComma = 1;
             p.fractionFlag = 1;
             p.moveTextWithoutLeader = 1;
         },
         [](const TkDimStyleVars& v, StyleRun&) {
             EXPECT_EQ(v.zeroSuppress, 12);
             EXPECT_EQ(v.angularZeros, 3);
             EXPECT_EQ(v.decimalSeparator, 44);
             EXPECT_EQ(v.fraction, 0);
             EXPECT_EQ(v.textMove, 2);
         }},
        {"terminators none",
         [](DimStyleParams& p) {
             p.firstArrow = p.secondArrow = 0;
             p.tickSize = DimTickSize(0, 0, 1);
         },
         [](const TkDimStyleVars& v, StyleRun& r) {
             EXPECT_EQ(v.tickSize, 0.0001);
             EXPECT_EQ(r.BlockName(v.block1), "_NONE");
             EXPECT_EQ(r.BlockName(v.block2), "_NONE");
         }},
        {"dot and filled",
         [](DimStyleParams& p) {
             p.firstArrow = 1;
             p.secondArrow = 4;
         },
         [](const TkDimStyleVars& v, StyleRun& r) {
             EXPECT_EQ(r.BlockName(v.block1), "_DOT");
             EXPECT_EQ(r.BlockName(v.block2), "");
         }},
        {"plus/minus, equal",
         [](DimStyleParams& p) {
             p.toleranceMode = 1;
             p.toleranceTextFactor = 0.8;
             p.upperTolerance = p.lowerTolerance = 0.1;
         },
         [](const TkDimStyleVars& v, StyleRun&) {
             EXPECT_EQ(v.tolerance, 1);
             EXPECT_EQ(v.limits, 0);
             EXPECT_EQ(v.toleranceFactor, 0.8);
             EXPECT_EQ(v.toleranceDecimals, 4);
             EXPECT_EQ(v.tolerancePlus, 0.1);
         }},
        {"limits, different",
         [](DimStyleParams& p) {
             p.toleranceMode = 2;
             p.toleranceTextFactor = 0.8;
             p.upperTolerance = 0.2;
             p.lowerTolerance = 0.1;
         },
         [](const TkDimStyleVars& v, StyleRun&) {
             EXPECT_EQ(v.tolerance, 0);
             EXPECT_EQ(v.limits, 1);
             EXPECT_EQ(v.toleranceFactor, 0.4);
             EXPECT_EQ(v.toleranceMinus, 0.1);
         }},
    };
    size_t n = 1;
    for (const Case& c : cases) {
        DimStyleParams p;
        c.change(p);
        const TkDimStyleVars vars = run.Vars(p, &name);
        EXPECT_EQ(name, "MSSTYLE(" + std::to_string(n++) + ")") << c.what;
        c.check(vars, run);
    }
    // A record the table refuses gives false and is not counted.
    TkDimStyleVars taken;
    TkDimStyleDefaults(run.Db(), &taken);
    ASSERT_TRUE(TkAddDimStyle(run.Db(), ("MSSTYLE(" + std::to_string(n) + ")").c_str(), &taken, nullptr));
    DimStyleParams refused;
    refused.spare = 1;
    TkHandle handle = TkMakeHandle(5);
    EXPECT_FALSE(run.Cache().GetDimStyle(refused, &handle));
    EXPECT_TRUE(TkIsNullHandle(handle));
    EXPECT_EQ(run.Cache().Count(), n);
}

TEST_F(BridgeDimStyle, DstyleDataOverridesOneDimension) {
    DesignBuilder b;
    StyleRun run(b);
    BR2XData data;
    EXPECT_EQ(run.Cache().DstyleTextMove(data), br2::kInvalidParameter);
    ASSERT_EQ(run.Cache().BeginDstyle(data), 0u);
    EXPECT_EQ(run.Cache().DstyleTextMove(data), 0u);
    EXPECT_EQ(run.Cache().DstylePost(data, "R", nullptr), 0u);
    EXPECT_EQ(run.Cache().EndDstyle(data), 0u);
    std::vector<std::string> items;
    TkDataReader* reader = TkOpenDataBufferForReading(data.buffer);
    TkDataItem item;
    while (TkReadDataItem(reader, &item)) {
        if (item.code == 1001)
            items.push_back("1001 " + RecordName(run.Db(), item.handle));
        else if (item.code == 1070)
            items.push_back("1070 " + std::to_string(item.integer));
        else
            items.push_back(std::to_string(item.code) + " " + std::string(item.text, item.length));
    }
    TkCloseDataBuffer(reader);
    TkFreeDataBuffer(data.buffer);
    EXPECT_EQ(items, (std::vector<std::string>{"1001 ACAD", "1000 DSTYLE", "1002 {", "1070 279", "1070 2",
                                               "1070 3", "1000 R<>", "1002 }"}));
}

} // namespace bridge_dimstyle_test
