// The text route: lines, case, alignment, decorations, attributes, flexible texts and outlines; and
// the traversal contexts.
#include "exportfixture.h"
#include "model/blockgr.h"
#include "model/insertgr.h"
#include "model/textgr.h"

#include <cstring>
#include <set>

namespace {

class ExportTextTest : public ExportTest {
protected:
    GraphicStruct* Text(const char* text, double height = 1.0, WORD style = 0, const CVertex& at = CVertex(0, 0, 0)) {
        CText3D t(CPropertyGr(), at, text, "", 0.0, height, 0.0, 0, style, 2);
        return t.CreateGraphic(app_, Model(), drawing_);
    }
    // The text of every Text line of a trace, in order.
    static std::vector<std::string> Texts(const CRecorder& r) {
        std::vector<std::string> out;
        for (const std::string& l : r.lines)
            if (l.rfind("Text '", 0) == 0) out.push_back(l.substr(6, l.find('\'', 6) - 6));
        return out;
    }
    // The value of a field ("n=", "h=" ...) of the first Text line.
    static std::string Field(const CRecorder& r, const char* name) {
        for (const std::string& l : r.lines) {
            if (l.rfind("Text '", 0) != 0) continue;
            const size_t at = l.find(std::string(" ") + name);
            return l.substr(at + std::strlen(name) + 1, l.find(' ', at + 1) - at - std::strlen(name) - 1);
        }
        return "";
    }
};

TEST_F(ExportTextTest, LinesAndCharacterCounts) {
    const struct {
        const char* text;
        std::vector<std::string> lines;
        const char* n;
    } rows[] = {
        {"AB\r\nC", {"AB", "C"}, "2"},
        {"A\rB", {"A\rB"}, "3"},
        {"AB\n", {"AB", ""}, "2"},
        {"x\nlong\nmid", {"x", "long", "mid"}, "4"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        GraphicStruct* g = Text(row.text);
        CRecorder r(drawing_);
        Run(r);
        EXPECT_EQ(Texts(r), row.lines);
        EXPECT_EQ(Field(r, "n="), row.n);
        GraphicDispose(&g);
    }
}

TEST_F(ExportTextTest, AOneLineTextIsAlignedAtItsSecondPoint) {
    GraphicStruct* g = Text("Hello", 2.0, 0, CVertex(3, 4, 0));
    CRecorder r(drawing_);
    Run(r);
    EXPECT_EQ(Field(r, "align="), Pt(CVertex(GraphicVertexAt(g, 2))));
    EXPECT_EQ(Field(r, "h="), "2");
    // Measured twice with the same result: the character width is the width over the count.
    EXPECT_EQ(Field(r, "cw="), Num(TextGetW(g) / 5));
}

TEST_F(ExportTextTest, AHeightBelowTheToleranceIsTheSmallestLineHeight) {
    Text("tiny", 1e-9);
    CRecorder r(drawing_);
    Run(r);
    EXPECT_EQ(Field(r, "h="), "1e-07");
}

TEST_F(ExportTextTest, CaseAndFormat) {
    const struct {
        const char* text;
        WORD style, format;
        std::vector<std::string> lines;
        double shiftOfSecondLine; // in units of the longest line's width minus the second's
    } rows[] = {
        {"aBcD\nx", 0x40, 0, {"ABCD", "X"}, 0.0},
        {"aBcD\nx", 0x80, 0, {"abcd", "x"}, 0.0},
        {"aBcD\nx", 0xC0, 0, {"ABCD", "X"}, 0.0}, // upper case wins
        {"ABCD\nA", 0, 0x2, {"ABCD", "A"}, 0.5},
        {"ABCD\nA", 0, 0x4, {"ABCD", "A"}, 1.0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        GraphicStruct* g = Text(row.text, 1.0, row.style);
        GraphicSetTextFormat(g, row.format);
        CRecorder r(drawing_);
        Run(r);
        EXPECT_EQ(Texts(r), row.lines);
        const double w = TextGetW(g);
        const double second = TextEngineWidthOf(nullptr, 1.0, 0, 0, 0, 0, 0, "", 0, row.lines[1].c_str(), 0, g, 0, 0);
        const double x = CVertex(GraphicVertexAt(g, 2)).GetX() + row.shiftOfSecondLine * (w - second);
        const std::string& line = r.lines[2];
        EXPECT_NE(line.find("align=" + Num(x) + ","), std::string::npos) << line;
        GraphicDispose(&g);
    }
}

TEST_F(ExportTextTest, WholeTextOnceAndDecorationsPerLine) {
    GraphicStruct* g = Text("AB\nC", 1.0, 0x4 | 0x100 | 0x1000);
    RecorderAnswers whole;
    whole.multilineText = 1;
    CRecorder r(drawing_, whole);
    Run(r);
    EXPECT_EQ(Texts(r), (std::vector<std::string>{"AB\nC"}));
    // The frame first, in its group; then underline and overline of each line.
    EXPECT_EQ(r.lines[1], "BeginGroup 4 'Exploded Text'");
    EXPECT_EQ(r.Count("Polyline"), 1 + 2 * 2) << r.Trace();
    EXPECT_EQ(r.lines.back(), "EndExport");
    EXPECT_EQ(r.lines[r.lines.size() - 2], "EndGroup");
    RecorderAnswers drawing;
    drawing.underline = 1;
    drawing.overline = 1;
    CRecorder own(drawing_, drawing);
    Run(own);
    EXPECT_EQ(own.Count("Polyline"), 1); // the writer draws the decorations itself
    EXPECT_EQ(Texts(own).size(), 2u);
    GraphicDispose(&g);
}

TEST_F(ExportTextTest, AttributeFilter) {
    CBlock3D block(CBrushedPropertyGr{});
    block.SetName("Tagged");
    GraphicStruct* root = block.CreateGraphic(app_, Model(), drawing_);
    auto attribute = [&](GraphicStruct* parent, WORD flags, const char* text) {
        CText3D t(CPropertyGr(), CVertex(0, 0, 0), text, "", 0.0, 1.0, 0.0, 0, 0, 2);
        GraphicStruct* g = t.CreateGraphic(app_, parent, drawing_);
        GraphicTextSetAttribute(g, &flags, "TAG");
        return g;
    };
    attribute(Model(), 0x2, "hidden value");
    attribute(Model(), 0x0, "shown value");
    attribute(Model(), 0x80, "definition in model space");
    attribute(root, 0x80, "definition in a block");
    CInsert3D insert(Pen());
    insert.SetBlockName("Tagged");
    insert.CreateGraphic(app_, Model(), drawing_);
    CRecorder r(drawing_);
    Run(r);
    EXPECT_EQ(Texts(r), (std::vector<std::string>{"shown value", "definition in model space"}));
    RecorderAnswers keeping;
    keeping.keepAttributes = 1;
    CRecorder kept(drawing_, keeping);
    Run(kept);
    EXPECT_EQ(Texts(kept),
              (std::vector<std::string>{"shown value", "definition in model space", "definition in a block"}));
}

TEST_F(ExportTextTest, FlexibleTextsGoOutThroughTheirChildren) {
    GraphicStruct* g = Text("flex");
    GraphicSetTextMode(g, TEXT_MODE_FLEXIBLE);
    Line(g, {CVertex(0, 0, 0), CVertex(1, 0, 0)});
    for (int outlines : {0, 1}) {
        RecorderAnswers answers;
        answers.wantsOutlines = outlines;
        CRecorder r(drawing_, answers);
        Run(r);
        EXPECT_EQ(r.Trace(), "BeginExport\n"
                             "BeginGroup 4 'Flexible Text'\n"
                             "Polyline: 0,0,0 1,0,0\n"
                             "EndGroup\n"
                             "EndExport\n");
        EXPECT_EQ(r.GetOpenGroupDepth(), 0);
    }
}

TEST_F(ExportTextTest, OutlinesAreMadeOncePerTextAndKeyedByTheText) {
    CBlock3D block(CBrushedPropertyGr{});
    block.SetName("Label");
    GraphicStruct* root = block.CreateGraphic(app_, Model(), drawing_);
    CText3D t(CPropertyGr(), CVertex(0, 0, 0), "AB", "", 0.0, 1.0, 0.0, 0, 0, 2);
    GraphicStruct* text = t.CreateGraphic(app_, root, drawing_);
    for (double x : {0.0, 10.0}) {
        CInsert3D insert(Pen());
        insert.SetBlockName("Label");
        CHMatrix at(1);
        at.Set30(x);
        insert.GetProperties()->SetMatrix(at);
        insert.CreateGraphic(app_, Model(), drawing_);
    }
    RecorderAnswers outlines;
    outlines.wantsOutlines = 1;
    // The outline groups the boxes come from: one for both inserts.
    struct COutlineRecorder : CRecorder {
        using CRecorder::CRecorder;
        void ExportPolyline(CPolyLine3D& p) override {
            groups.insert(GraphicRecParent(p.GetBrushedProperties().GetSourceGraphic()));
            CRecorder::ExportPolyline(p);
        }
        std::set<GraphicStruct*> groups;
    } r(drawing_, outlines);
    Run(r);
    EXPECT_EQ(r.groups.size(), 1u);
    // One box per character, in each of the two inserts; the group of the outline is the text's.
    EXPECT_EQ(r.Count("BeginGroup 15 'Exploded Text'"), 2);
    EXPECT_EQ(r.Count("Polyline closed brush='No Fill': 0,0,0"), 1) << r.Trace();
    EXPECT_EQ(r.Count("Polyline closed brush='No Fill': 10,0,0"), 1) << r.Trace();
    EXPECT_EQ(r.Count("Polyline closed"), 4);
    char info[8] = "";
    GraphicGetInfoString(text, info, sizeof info, 0);
    EXPECT_STREQ(info, "AB"); // the text itself is left alone

    // Within one export: a text disposed during it (here by the writer, after its first outline) and
    // replaced by another gets an outline of its own, whatever address the new text has.
    CRecorder again(drawing_, outlines);
    again.onRecord = [&](const std::string& line) {
        if (!text || line.rfind("Polyline", 0) != 0) return;
        GraphicDispose(&text);
        CText3D other(CPropertyGr(), CVertex(0, 0, 0), "ABC", "", 0.0, 1.0, 0.0, 0, 0, 2);
        other.CreateGraphic(app_, root, drawing_);
    };
    Run(again);
    EXPECT_EQ(again.Count("Polyline closed"), 2 + 3) << again.Trace();
}

TEST_F(ExportTextTest, TextUnderAMatrixLeavingThePlane) {
    CText3D t(CPropertyGr(), CVertex(0, 0, 0), "AB", "", 0.0, 1.0, 0.0, 0, 0, 2);
    GraphicStruct* g = t.CreateGraphic(app_, Model(), drawing_);
    CHMatrix tilt(1);
    tilt.RotateX(1.0, CHVertex(0, 0, 0));
    GraphicSetMatrix(g, tilt.GetHandle());
    CRecorder outlines(drawing_);
    Run(outlines); // outlines, since the writer cannot take the transform
    EXPECT_EQ(Texts(outlines).size(), 0u);
    EXPECT_EQ(outlines.Count("Polyline closed"), 2);
    RecorderAnswers transformed;
    transformed.transformedText = 1;
    CRecorder r(drawing_, transformed);
    Run(r);
    EXPECT_EQ(Texts(r), (std::vector<std::string>{"AB"}));
}

TEST(ParserContextTest, StackOfLiveContexts) {
    EXPECT_EQ(CParserContext::GetCurrent(), nullptr);
    CHMatrix shift(1);
    shift.Set30(1.0);
    CParserContext a(nullptr, shift, 1, 2, 3, 4, CRect3D(), 1, 1);
    EXPECT_EQ(CParserContext::GetCurrent(), &a);
    const CParserContext& self = a;
    a = self; // copying into itself changes nothing
    EXPECT_EQ(a.GetMatrix().GetElement(3, 0), 1.0);
    EXPECT_EQ(a.GetLineStyle(), 4);
    {
        CParserContext b(a);
        EXPECT_EQ(CParserContext::GetCurrent(), &b);
        b.GetMatrix().SetElement(5.0, 3, 0); // a copy has its own transform
        EXPECT_EQ(a.GetMatrix().GetElement(3, 0), 1.0);
        EXPECT_EQ(b.GetPenColor(), 2);
    }
    EXPECT_EQ(CParserContext::GetCurrent(), &a);
}

} // namespace
