#include "toolkit_fixture.h"

#include "dwgdb/dwgdb.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <vector>

namespace {

class Check : public dwgtest::Toolkit {
public:
    TkDataWriter* pending = nullptr;  // a writer a case leaves open

    TkDataBuffer* Doubles(const std::vector<double>& values) {
        TkDataBuffer* b = TkNewDataBuffer(256);
        TkDataWriter* w = TkOpenDataBuffer(b);
        if (!values.empty()) TkWriteData(w, values.data(), values.size() * sizeof(double));
        TkCloseDataBuffer(w);
        return b;
    }
    TkHandle Polyline(int16_t flags) {
        return Add(TK_POLYLINE, [&](TkEntityHeader&, TkEntityBody& b) { b.polyline.flags = flags; });
    }
    TkHandle Vertex(double x, int16_t flags, int16_t i0 = 0, int16_t i1 = 0, int16_t i2 = 0, int16_t i3 = 0) {
        return Add(TK_VERTEX, [&](TkEntityHeader&, TkEntityBody& b) {
            b.vertex.position[0] = x;
            b.vertex.flags = flags;
            b.vertex.index[0] = i0;
            b.vertex.index[1] = i1;
            b.vertex.index[2] = i2;
            b.vertex.index[3] = i3;
        });
    }
    TkHandle Seqend() {
        return Add(TK_SEQEND, [](TkEntityHeader&, TkEntityBody&) {});
    }
    TkHandle Spline(int16_t flags, int16_t degree, int32_t knots, int32_t controls, int32_t fits, size_t doubles) {
        return Add(TK_SPLINE, [&](TkEntityHeader&, TkEntityBody& b) {
            b.spline.flags = flags;
            b.spline.degree = degree;
            b.spline.knotCount = knots;
            b.spline.controlCount = controls;
            b.spline.fitCount = fits;
            b.spline.data = Doubles(std::vector<double>(doubles, 1.0));
        });
    }
    TkHandle Block(const char* name) {
        TkBlockRecord r;
        TkBlockRecordDefaults(&r);
        std::strcpy(r.name, name);
        EXPECT_TRUE(TkAddBlockRecord(db, &r));
        Add(
            TK_BLOCK, [&](TkEntityHeader&, TkEntityBody& b) { std::strcpy(b.block.name, name); }, r.entities);
        AddLine(0, 0, 1, 1, r.entities);
        Add(TK_ENDBLK, [](TkEntityHeader&, TkEntityBody&) {}, r.entities);
        return r.handle;
    }
    TkHandle Layer(const char* name) {
        TkHandle h{};
        EXPECT_TRUE(TkFindTableRecord(db, TK_TABLE_LAYER, name, &h));
        return h;
    }
    TkHandle Attrib() {
        return Add(TK_OTHER, [](TkEntityHeader&, TkEntityBody& b) {
            std::strcpy(b.other.dxfName, "ATTRIB");
            b.other.tags = TkNewDataBuffer(64);
        });
    }
};

TEST_F(Check, AWellFormedDatabasePasses) {
    // Every kind, built the way its callers build it.
    AddLine(0, 0, 1, 1);
    Add(TK_LWPOLYLINE, [&](TkEntityHeader&, TkEntityBody& b) {
        b.lwpolyline.count = 2;
        b.lwpolyline.vertices = Doubles({0, 0, 1, 1});
    });
    Add(TK_LWPOLYLINE, [&](TkEntityHeader&, TkEntityBody& b) {
        b.lwpolyline.count = 2;
        b.lwpolyline.layout = TK_LWPOLY_BULGES | TK_LWPOLY_WIDTHS;
        b.lwpolyline.vertices = Doubles({0, 0, 0, 0, 0.5, 1, 1, 0, 0, 0});
    });
    Polyline(64);  // a polyface mesh: four vertices, two faces
    for (double x : {0.0, 1.0, 2.0, 3.0}) Vertex(x, 192);
    Vertex(0, 128, 1, 2, -3);
    Vertex(0, 128, -1, 3, 4);
    Seqend();
    Polyline(8);
    Vertex(0, 32);
    Vertex(1, 32);
    Seqend();
    Spline(8, 3, 8, 4, 0, 8 + 4 * 3);
    Spline(8 | 4, 2, 6, 3, 0, 6 + 3 * 4);
    Spline(8, 3, 0, 0, 3, 9);  // fit points only
    TkHandle block = Block("Door");
    Add(TK_INSERT, [&](TkEntityHeader&, TkEntityBody& b) {
        b.insert.block = block;
        b.insert.attributesFollow = 1;
    });
    Attrib();
    Seqend();
    Add(TK_OLE2FRAME, [&](TkEntityHeader&, TkEntityBody& b) {
        b.ole2frame.length = 3 * 8;
        b.ole2frame.data = Doubles({1, 2, 3});
    });
    Add(TK_3DSOLID, [&](TkEntityHeader&, TkEntityBody& b) { b.solid3d.data = Doubles({}); });
    Add(TK_TEXT, [&](TkEntityHeader& h, TkEntityBody& b) {
        std::strcpy(b.text.value, "Text");
        TkHandle acad{};
        TkFindTableRecord(db, TK_TABLE_APPID, "ACAD", &acad);
        h.xdata = TkNewDataBuffer(64);
        TkDataWriter* w = TkOpenDataBuffer(h.xdata);
        TkWriteDataItem(w, 1001, acad);
        TkWriteDataItem(w, 1000, "Arial");
        TkWriteDataItem(w, 1071, int32_t{0});
        TkCloseDataBuffer(w);
    });
    TkClearError();
    std::vector<TkCheckFinding> findings(8);
    EXPECT_EQ(TkCheck(db, findings.data(), findings.size()), 0u) << findings[0].kind;
    EXPECT_EQ(TkLastError(), TK_OK);
}

TEST_F(Check, EachInconsistencyIsFoundAndNamesItsRecord) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* what;
        TkCheckKind kind;
        std::function<TkHandle(Check&)> damage;  // answers the record at fault
    } cases[] = {
        {"a vertex count above the buffer's points", TK_CHECK_COUNT,
         [](Check& t) {
             return t.Add(TK_LWPOLYLINE, [&](TkEntityHeader&, TkEntityBody& b) {
                 b.lwpolyline.count = 3;
                 b.lwpolyline.vertices = t.Doubles({0, 0, 1, 1});
             });
         }},
        {"bulges announced but not stored", TK_CHECK_COUNT,
         [](Check& t) {
             return t.Add(TK_LWPOLYLINE, [&](TkEntityHeader&, TkEntityBody& b) {
                 b.lwpolyline.count = 2;
                 b.lwpolyline.layout = TK_LWPOLY_BULGES;
                 b.lwpolyline.vertices = t.Doubles({0, 0, 1, 1});
             });
         }},
        {"an OLE length other than its data's", TK_CHECK_COUNT,
         [](Check& t) {
             return t.Add(TK_OLE2FRAME, [&](TkEntityHeader&, TkEntityBody& b) {
                 b.ole2frame.length = 200;
                 b.ole2frame.data = t.Doubles(std::vector<double>(16, 0.0));
             });
         }},
        {"a polyline without its SEQEND", TK_CHECK_SEQUENCE,
         [](Check& t) {
             TkHandle p = t.Polyline(8);
             t.Vertex(0, 32);
             t.AddLine(0, 0, 1, 1);
             return p;
         }},
        {"a polyline at the end of its list without SEQEND", TK_CHECK_SEQUENCE,
         [](Check& t) {
             TkHandle p = t.Polyline(8);
             t.Vertex(0, 32);
             return p;
         }},
        {"a vertex outside a polyline", TK_CHECK_SEQUENCE, [](Check& t) { return t.Vertex(0, 32); }},
        {"a SEQEND without a sequence", TK_CHECK_SEQUENCE, [](Check& t) { return t.Seqend(); }},
        {"an attribute without its INSERT", TK_CHECK_SEQUENCE, [](Check& t) { return t.Attrib(); }},
        {"a face index beyond the vertices", TK_CHECK_FACE_INDEX,
         [](Check& t) {
             t.Polyline(64);
             for (double x : {0.0, 1.0, 2.0}) t.Vertex(x, 192);
             TkHandle face = t.Vertex(0, 128, 1, 2, 4);
             t.Seqend();
             return face;
         }},
        {"a face without its third index", TK_CHECK_FACE_INDEX,
         [](Check& t) {
             t.Polyline(64);
             for (double x : {0.0, 1.0, 2.0}) t.Vertex(x, 192);
             TkHandle face = t.Vertex(0, 128, 1, 2, 0);
             t.Seqend();
             return face;
         }},
        {"knots other than control points + degree + 1", TK_CHECK_SPLINE,
         [](Check& t) { return t.Spline(8, 3, 7, 4, 0, 7 + 12); }},
        {"a rational spline without its weights", TK_CHECK_SPLINE,
         [](Check& t) { return t.Spline(8 | 4, 3, 8, 4, 0, 8 + 12); }},
        {"a spline buffer shorter than its counts", TK_CHECK_SPLINE,
         [](Check& t) { return t.Spline(8, 3, 8, 4, 0, 8 + 11); }},
        {"a spline without points", TK_CHECK_SPLINE, [](Check& t) { return t.Spline(8, 3, 0, 0, 0, 0); }},
        {"two records with one handle", TK_CHECK_DUPLICATE_HANDLE,
         [](Check& t) {
             TkHandle h = t.AddLine(0, 0, 1, 1);
             t.Add(TK_POINT, [&](TkEntityHeader& e, TkEntityBody&) { e.handle = h; });
             return h;
         }},
        {"an INSERT of a missing block", TK_CHECK_DANGLING_HANDLE,
         [](Check& t) {
             return t.Add(TK_INSERT, [](TkEntityHeader&, TkEntityBody& b) { b.insert.block = TkMakeHandle(0xBEEF); });
         }},
        {"an INSERT naming a layer for its block", TK_CHECK_DANGLING_HANDLE,
         [](Check& t) {
             TkHandle layer = t.Layer("0");
             return t.Add(TK_INSERT, [&](TkEntityHeader&, TkEntityBody& b) { b.insert.block = layer; });
         }},
        {"an INSERT of model space", TK_CHECK_DANGLING_HANDLE,
         [](Check& t) {
             TkHandle model{};
             TkSpaceBlockHandle(t.db, &model, 1);
             return t.Add(TK_INSERT, [&](TkEntityHeader&, TkEntityBody& b) { b.insert.block = model; });
         }},
        {"a layer handle naming a line type", TK_CHECK_DANGLING_HANDLE,
         [](Check& t) {
             TkHandle continuous{};
             TkFindTableRecord(t.db, TK_TABLE_LTYPE, "Continuous", &continuous);
             return t.Add(TK_LINE, [&](TkEntityHeader& h, TkEntityBody&) { h.layer = continuous; });
         }},
        {"a text style that does not exist", TK_CHECK_DANGLING_HANDLE,
         [](Check& t) {
             return t.Add(TK_TEXT, [](TkEntityHeader&, TkEntityBody& b) { b.text.style = TkMakeHandle(0xFFFF); });
         }},
        {"a layer whose line type does not exist", TK_CHECK_DANGLING_HANDLE,
         [](Check& t) {
             TkTableRecord r;
             TkLayerDefaults(t.db, &r);
             std::strcpy(r.name, "L");
             r.layer.lineType = TkMakeHandle(0xABCDE);
             TkAddLayer(t.db, &r);
             return r.handle;
         }},
        {"extended data of an unregistered application", TK_CHECK_DANGLING_HANDLE,
         [](Check& t) {
             return t.Add(TK_LINE, [](TkEntityHeader& h, TkEntityBody&) {
                 h.xdata = TkNewDataBuffer(64);
                 TkDataWriter* w = TkOpenDataBuffer(h.xdata);
                 TkWriteDataItem(w, 1001, TkMakeHandle(0x7777));
                 TkCloseDataBuffer(w);
             });
         }},
        {"a NaN coordinate", TK_CHECK_NOT_FINITE,
         [nan](Check& t) { return t.AddLine(nan, 0, 1, 1); }},
        {"an infinite polyline vertex", TK_CHECK_NOT_FINITE,
         [inf](Check& t) {
             return t.Add(TK_LWPOLYLINE, [&](TkEntityHeader&, TkEntityBody& b) {
                 b.lwpolyline.count = 2;
                 b.lwpolyline.vertices = t.Doubles({0, 0, inf, 1});
             });
         }},
        {"an infinite line type scale", TK_CHECK_NOT_FINITE,
         [inf](Check& t) {
             return t.Add(TK_CIRCLE, [&](TkEntityHeader& h, TkEntityBody&) { h.lineTypeScale = inf; });
         }},
        {"a NaN dash", TK_CHECK_NOT_FINITE,
         [nan](Check& t) {
             TkTableRecord r;
             TkLineTypeDefaults(t.db, &r);
             std::strcpy(r.name, "Bad");
             r.lineType.dashCount = 2;
             r.lineType.dashes[1] = nan;
             TkAddLineType(t.db, &r);
             return r.handle;
         }},
        {"a block name DXF forbids", TK_CHECK_NAME,
         [](Check& t) {
             return t.Add(TK_BLOCK, [](TkEntityHeader&, TkEntityBody& b) { std::strcpy(b.block.name, "a|b"); });
         }},
        {"a buffer still being written", TK_CHECK_BUFFER,
         [](Check& t) {
             return t.Add(TK_3DSOLID, [&](TkEntityHeader&, TkEntityBody& b) {
                 b.solid3d.data = TkNewDataBuffer(64);
                 t.pending = TkOpenDataBuffer(b.solid3d.data);
             });
         }},
        {"extended data that holds no items", TK_CHECK_BUFFER,
         [](Check& t) {
             return t.Add(TK_LINE, [](TkEntityHeader& h, TkEntityBody&) {
                 h.xdata = TkNewDataBuffer(64);
                 TkDataWriter* w = TkOpenDataBuffer(h.xdata);
                 const char junk[5] = {1, 2, 3, 4, 5};
                 TkWriteData(w, junk, sizeof junk);
                 TkCloseDataBuffer(w);
             });
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TkCloseDatabase(db);
        db = TkNewDatabase(nullptr, nullptr, 0, 7);
        ASSERT_NE(db, nullptr);
        TkHandle culprit = c.damage(*this);
        TkClearError();
        TkCheckFinding findings[4];
        size_t n = TkCheck(db, findings, 4);
        ASSERT_EQ(n, 1u);
        EXPECT_EQ(findings[0].kind, c.kind);
        EXPECT_EQ(TkHandleValue(findings[0].handle), TkHandleValue(culprit));
        EXPECT_EQ(TkLastError(), TK_ERR_INCONSISTENT);
        EXPECT_EQ(TkHandleValue(TkErrorHandle()), TkHandleValue(culprit));
        if (pending) TkCloseDataBuffer(pending);
        pending = nullptr;
    }
}

TEST_F(Check, ADuplicateHandleGoneWithItsTwinIsNoLongerFound) {
    TkHandle h = AddLine(0, 0, 1, 1);
    TkHandle second = Add(TK_POINT, [&](TkEntityHeader& e, TkEntityBody&) { e.handle = h; });
    EXPECT_TRUE(second == h);
    EXPECT_EQ(TkCheck(db), 1u);
    ASSERT_TRUE(TkDeleteEntity(db, ModelSpace(), h));
    EXPECT_EQ(TkCheck(db), 0u);
    // The twin left behind is found by the handle again.
    TkEntityHeader e;
    TkEntityBody b;
    ASSERT_TRUE(TkGetEntity(db, h, &e, &b));
    EXPECT_EQ(e.kind, TK_POINT);
}

TEST_F(Check, ManyTwinsOfAHandleTakeItOverInTurnInLinearTime) {
    // Each deletion of the holder hands the handle to the next twin: the work per deletion must not
    // grow with the twins (a quadratic walk takes many seconds here even in an optimised build).
    constexpr int kTwins = 100000;
    const auto start = std::chrono::steady_clock::now();
    TkHandle h = Add(TK_POINT, [](TkEntityHeader&, TkEntityBody&) {});
    for (int i = 1; i < kTwins; ++i)
        Add(TK_POINT, [&](TkEntityHeader& e, TkEntityBody& b) {
            e.handle = h;
            b.point.position[0] = i;
        });
    TkEntityHeader e;
    TkEntityBody b;
    for (int i = 1; i < kTwins; ++i) {
        ASSERT_TRUE(TkDeleteEntity(db, ModelSpace(), h));
        ASSERT_TRUE(TkGetEntity(db, h, &e, &b));
        ASSERT_EQ(b.point.position[0], i); // the first twin left, by the order they were added
    }
    ASSERT_TRUE(TkDeleteEntity(db, ModelSpace(), h));
    EXPECT_FALSE(TkGetEntity(db, h, &e, &b));
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_LT(seconds, 8.0);
}

TEST_F(Check, FindingsBeyondTheCapacityAreStillCounted) {
    for (int i = 0; i < 5; ++i) Vertex(i, 32);
    TkCheckFinding two[2];
    EXPECT_EQ(TkCheck(db, two, 2), 5u);
    EXPECT_EQ(TkCheck(db), 5u);
}

} // namespace
