/*
 * Checks what a filter object takes from its host application and drawing: table handles, root
 * graphics, regeneration method ids, unit names and the progress meter. Most tests build a filter
 * on the fixture's application and drawing, then compare its getters with direct host calls.
 * Others pass a null application or drawing, or change the host's unit table before construction,
 * to show which values come from which source.
 */
#include "filter.h"
#include "hostfixture.h"

#include <cstring>

namespace {

class ComFilterTest : public DrawingTest {
protected:
};

TEST_F(ComFilterTest, CapturesTheDrawingAtConstruction) {
    CComFilter filter(app_, drawing_, "in.dgn");
    EXPECT_EQ(filter.GetApp(), app_);
    EXPECT_EQ(filter.GetDrawing(), drawing_);

    EXPECT_EQ(filter.GetViewTable(), ViewGetHandle(drawing_));
    EXPECT_EQ(filter.GetBlocks(), BlocksFromDrawing(drawing_));
    EXPECT_EQ(filter.GetLayerTable(), LayerGetHandle(drawing_));
    EXPECT_EQ(filter.GetLineStyleTable(), LineStyleGetHandle(drawing_));
    EXPECT_EQ(filter.GetBrushStyleTable(), DrawingGetTableEx(drawing_, 10));
    // The comparisons above would also hold if both sides were null, so the handles are checked
    // for that separately.
    for (auto* table : {filter.GetViewTable(), filter.GetBlocks(), filter.GetLayerTable(),
                        filter.GetLineStyleTable(), filter.GetBrushStyleTable()})
        EXPECT_NE(table, nullptr);

    ASSERT_NE(filter.GetModelRoot(), nullptr);
    EXPECT_EQ(filter.GetModelRoot(), DrawingGetModelRoot(drawing_));
    EXPECT_EQ(filter.GetPaperRoot(), DrawingGetPaperRoot(drawing_));
    // If the two roots were the same graphic, the setter check that follows would prove nothing.
    EXPECT_NE(filter.GetModelRoot(), filter.GetPaperRoot());
    filter.SetModelRoot(filter.GetPaperRoot());
    EXPECT_EQ(filter.GetModelRoot(), DrawingGetPaperRoot(drawing_));
    filter.SetPaperRoot(nullptr);
    EXPECT_EQ(filter.GetPaperRoot(), nullptr);

    char ini[256] = {};
    AppGetINIFileName(app_, ini, sizeof ini);
    // Keeps the comparison below from passing on two empty strings.
    EXPECT_FALSE(filter.GetIniFileName().IsEmpty());
    EXPECT_EQ(filter.GetIniFileName(), CString(ini));
    EXPECT_EQ(filter.GetModelBackground(), DrawingGetModelBackground(drawing_));

    CProgressMeter* meter = filter.GetMeter();
    ASSERT_NE(meter, nullptr);
    EXPECT_EQ(meter->GetTitle(), CString("in.dgn"));
    EXPECT_EQ(meter->GetRange(), 100u);
    // Giving the meter its title and range sends the host no event; that starts with Start.
    EXPECT_TRUE(HostMeterEvents().empty());
}

TEST_F(ComFilterTest, RegenMethodIdsFollowTheHostRegistry) {
    CComFilter filter(app_, drawing_, "");
    const int* ids = filter.GetRegenMethods();
    EXPECT_EQ(ids[0], RegenMethodFromName(app_, "Internal"));
    EXPECT_EQ(ids[3], RegenMethodFromName(app_, "KVW30CURVE"));
    // Entries 24 and 25 share the id of entry 3, so the table may hold repeated ids and cannot be
    // searched backwards for a unique index.
    EXPECT_EQ(ids[24], ids[3]);
    EXPECT_EQ(ids[25], ids[3]);
    EXPECT_EQ(ids[18], RegenMethodFromName(app_, "KVW25DimLin"));
    EXPECT_EQ(ids[41], RegenMethodFromName(app_, "ACPROXY"));
    EXPECT_EQ(ids[52], RegenMethodFromName(app_, "KVlandscape"));
    EXPECT_EQ(ids[54], RegenMethodFromName(app_, "KVW160TWISTEDEXTRUDE"));
    EXPECT_EQ(filter.RegenIdDoubleLine(), RegenMethodFromName(app_, "KVW25DblLine"));
    EXPECT_EQ(filter.RegenIdPolyline(), RegenMethodFromName(app_, "KVW50Polyline"));
    EXPECT_EQ(filter.RegenIdWall(), RegenMethodFromName(app_, "KVW60Wall"));
    EXPECT_EQ(filter.RegenIdRegion(), RegenMethodFromName(app_, "KVW70Region"));
    // Guards against a registry that answers the same id for every name, which would satisfy the
    // comparisons above.
    EXPECT_NE(filter.RegenIdDoubleLine(), filter.RegenIdPolyline());
    for (int i = 0; i < CComFilter::kRegenMethodCount; ++i)
        EXPECT_NE(ids[i], 0) << "entry " << i << " is a host class";
}

TEST_F(ComFilterTest, LinearUnitNamesInHostOrderAtMost15Characters) {
    HostSetLinearUnits(
        app_, {{"mm", 1.0, 0}, {"ft", 304.8, 1}, {"a-very-long-unit-name", 2.0, 0}, {"in", 25.4, 1}});
    CComFilter filter(app_, drawing_, "");
    const CStringArray& names = filter.GetLinearUnitNames();
    ASSERT_EQ(names.GetSize(), 4);
    EXPECT_EQ(names.GetAt(0), CString("mm"));
    EXPECT_EQ(names.GetAt(1), CString("ft"));
    // The 21-character name is cut after 15 characters. The names around it keep their positions.
    EXPECT_EQ(names.GetAt(2), CString("a-very-long-uni"));
    EXPECT_EQ(names.GetAt(3), CString("in"));
}

TEST_F(ComFilterTest, NullDrawingLeavesTablesZero) {
    CComFilter filter(app_, nullptr, "");
    EXPECT_EQ(filter.GetDrawing(), nullptr);
    EXPECT_EQ(filter.GetViewTable(), nullptr);
    EXPECT_EQ(filter.GetBlocks(), nullptr);
    EXPECT_EQ(filter.GetLayerTable(), nullptr);
    EXPECT_EQ(filter.GetLineStyleTable(), nullptr);
    EXPECT_EQ(filter.GetBrushStyleTable(), nullptr);
    EXPECT_EQ(filter.GetModelRoot(), nullptr);
    EXPECT_EQ(filter.GetPaperRoot(), nullptr);
    EXPECT_TRUE(filter.GetUnitName().IsEmpty());
    // Unit names come from the application, not the drawing, so they are filled even here.
    EXPECT_GT(filter.GetLinearUnitNames().GetSize(), 0);
}

TEST_F(ComFilterTest, NullApplicationLeavesUnitNamesEmpty) {
    CFilter filter(nullptr, drawing_, "");
    EXPECT_EQ(filter.GetApp(), nullptr);
    EXPECT_EQ(filter.GetLinearUnitNames().GetSize(), 0);
    // The reverse of the null drawing case: tables depend on the drawing alone.
    EXPECT_NE(filter.GetLayerTable(), nullptr);
}

TEST_F(ComFilterTest, EmptyOrMissingUnitTableLeavesUnitNamesEmpty) {
    HostSetLinearUnits(app_, {});
    CComFilter empty(app_, drawing_, "");
    EXPECT_EQ(empty.GetLinearUnitNames().GetSize(), 0);
    // The list has an entry, but the last argument makes the table count as absent, so no name may
    // appear.
    HostSetLinearUnits(app_, {{"mm", 1.0, 0}}, false);
    CComFilter missing(app_, drawing_, "");
    EXPECT_EQ(missing.GetLinearUnitNames().GetSize(), 0);
}

TEST_F(ComFilterTest, UnitNameIsTheDrawingVariable) {
    TableStruct* vars = DrawingRecVarTable(drawing_);
    ASSERT_NE(vars, nullptr);
    TableSetStringVar(vars, DRAWING_VAR_UNIT_NAME, "cm");
    CComFilter filter(app_, drawing_, "");
    EXPECT_EQ(filter.GetUnitName(), CString("cm"));
    // Read through a 32-character buffer.
    TableSetStringVar(vars, DRAWING_VAR_UNIT_NAME, "0123456789012345678901234567890123456789");
    // The variable changed after the filter was built, so this also shows that the name is read at
    // each call and not captured. A 32-character buffer leaves 31 characters beside the
    // terminator.
    EXPECT_EQ(filter.GetUnitName(), CString("0123456789012345678901234567890"));
}

TEST_F(ComFilterTest, LayerAndViewNames) {
    CComFilter filter(app_, drawing_, "");
    // A non-empty start value shows that the call replaces the string.
    CString name("stale");
    filter.GetLayerName(LayerGetID(drawing_, "0"), name);
    EXPECT_EQ(name, CString("0"));

    TableStruct* views = filter.GetViewTable();
    int count = TableCount(views);
    int seen = 0;
    TableEntry entry{};
    // FirstView and NextView answer true at the end, not on success, so the loop runs while the
    // answer is false. At the end the entry is left at zero, as checked below.
    for (bool end = filter.FirstView(entry); !end; end = filter.NextView(entry)) {
        char expected[260] = {};
        TableEntryGetName(views, entry, expected, sizeof expected);
        filter.GetViewName(entry, name);
        EXPECT_EQ(name, CString(expected));
        ++seen;
    }
    EXPECT_EQ(seen, count);
    EXPECT_FALSE(entry);
}

TEST_F(ComFilterTest, FilterAddsTheUnitTableOfItsApplication) {
    HostSetLinearUnits(app_, {{"ft", 304.8, 1}});
    CFilter filter(app_, drawing_, "x");
    // 304.8 / 25.4 = 12. Inches are not in the list set above, so the filter must know them from
    // elsewhere.
    EXPECT_DOUBLE_EQ(filter.GetMetrics().ConversionFactor("ft", "in"), 12.0);
    CComFilter* base = &filter;
    EXPECT_EQ(base->GetDrawing(), drawing_);
}

TEST_F(ComFilterTest, DestructionStopsARunningMeter) {
    {
        CFilter filter(app_, drawing_, "t");
        filter.GetMeter()->Start(3);
    }
    // The inner scope has destroyed the filter by now. Start accounts for one event and the
    // destructor for the other, which must be the kill.
    ASSERT_EQ(HostMeterEvents().size(), 2u);
    EXPECT_EQ(HostMeterEvents().back().kind, HostMeterEvent::Kill);
}

} // namespace
