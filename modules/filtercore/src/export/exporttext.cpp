// The text route of the dispatcher: attribute filter, flexible texts, text objects line by line with
// their frame and decoration lines, and outlines.
#include "exportimpl.h"
#include "dbutil/dbapiadd.h"
#include "dbutil/hostnumeric.h"
#include "generator.h"
#include "model/arraygr.h"
#include "model/hgraphic.h"
#include "model/polylinegr.h"
#include "model/textgr.h"

#include <cmath>
#include <memory>
#include <optional>
#include <string_view>

using namespace exportimpl;

namespace {

// Bits of the attribute flag word and of a text's style and format words.
constexpr WORD kAttributeInvisible = 0x2;
constexpr WORD kAttributeDefinition = TEXT_ATTRIBUTE_DEFINITION;
constexpr WORD kStyleUnderline = 0x4;
constexpr WORD kStyleUpper = 0x40;
constexpr WORD kStyleLower = 0x80;
constexpr WORD kStyleOverline = 0x100;
constexpr WORD kStyleFrame = 0x1000;
constexpr WORD kFormatCentred = 0x2;
constexpr WORD kFormatRight = 0x4;
// Children of a text outline group that get its thickness.
constexpr DWORD kOutlineMemberMask = 0xFE7E27FF;
// Group kind of the groups of texts.
constexpr int kGroupText = 4;

// The lines of a text: separated by "\n" or "\r\n"; a lone "\r" is an ordinary character.
std::vector<std::string_view> SplitLines(std::string_view text) {
    // Even an empty text yields one line, so callers can rely on lines[0]. A closing "\n" adds an
    // empty last line: "a\r\nb\n" becomes "a", "b" and "". The views point into the caller's
    // buffer, which must outlive them.
    std::vector<std::string_view> lines;
    size_t start = 0;
    for (;;) {
        const size_t nl = text.find('\n', start);
        if (nl == std::string_view::npos) {
            lines.push_back(text.substr(start));
            return lines;
        }
        size_t end = nl;
        // The end > start test keeps the look-back inside the current line. For a text that begins
        // with "\n", end is 0 and text[end - 1] would lie before the buffer.
        if (end > start && text[end - 1] == '\r') --end;
        lines.push_back(text.substr(start, end - start));
        start = nl + 1;
    }
}

// A line in the case the style asks for (upper case wins over lower case).
CString Cased(std::string_view line, WORD style) {
    // A line view has no terminating zero of its own, so it is copied into a std::string before
    // CString reads it as a C string.
    CString text(std::string(line).c_str());
    if (style & kStyleUpper)
        text.MakeUpper();
    else if (style & kStyleLower)
        text.MakeLower();
    return text;
}

} // namespace

// Sorts a text by what the writer can take. Attributes may be dropped first, flexible texts go out
// as their children, and the rest become text objects or outlines. M is the transform into export
// coordinates.
void CExport::ExportTextGraphic(const CParserContext& context, const CHMatrix& M) {
    GraphicStruct* graphic = context.GetGraphic();
    CSupport* support = GetSupport();
    if (GraphicTextIsAttribute(graphic)) {
        const TextRecordStruct* record = GraphicRecTextRecord(graphic);
        // An attribute without a text record counts as having no flags set, so neither of the two
        // filters below drops it.
        const WORD flags = record ? record->attributeFlags : 0;
        // An invisible attribute that is no definition is left out whatever KeepAttributes says.
        // Flags of 0x2 alone return here, while an invisible definition passes both filters.
        if (!(flags & kAttributeDefinition) && (flags & kAttributeInvisible)) return;
        // Definitions inside a block definition (not under a space root).
        if (!support->KeepAttributes() && (flags & kAttributeDefinition) && !(flags & kAttributeInvisible) &&
            TopAncestorIsNotKind1(graphic))
            return;
    }
    if (GraphicGetTextMode(graphic, 0) == TEXT_MODE_FLEXIBLE) {
        CGroup3D group{CPropertyGr()};
        MakeGroup(group, context, kGroupText, "Flexible Text");
        OpenExplodedGroup(group);
        if (GraphicRecFlags(graphic) & GRAPHIC_FLAG_REGEN_TEXT)
            RegenMethodRegen(GetApp(), GraphicRecRegenID(graphic), graphic);
        // The children's mask is widened by kGeneratedMask so that the walk also takes the classes
        // it names. The regeneration above has to come first, since this call walks the children
        // it leaves behind.
        ExportChildren(context, M, context.GetMask() | kGeneratedMask);
        CloseExplodedGroup(group);
        return;
    }
    const bool planar = MatrixIsPlanar(M.GetHandle()) != 0;
    // Text objects are possible when the writer takes transformed text itself, or when M is planar
    // and can be worked into position, height and angle. A tilted text for a writer without
    // transformed text has to become outlines, as does every text when outlines are wanted.
    if (!GetGenerator()->WantsTextOutlines() && (support->SupportsTransformedText() || planar))
        ExportTextObjects(context, M, planar);
    else
        ExportTextOutlines(context, M);
}

void CExport::ExportTextObjects(const CParserContext& context, const CHMatrix& M, bool planar) {
    GraphicStruct* graphic = context.GetGraphic();
    CSupport* support = GetSupport();
    CGenerator* generator = GetGenerator();
    const CHMatrix none;
    // With a planar M, position, height, angle and width are taken through M here and the object
    // carries an empty matrix. Otherwise they stay in the text's own coordinates and the object
    // carries M. Applying both would transform the text twice.
    const CHMatrix& T = planar ? M : none;
    auto throughT = [&](const VertexStruct* v) {
        CVertex point(v);
        if (!T.IsEmpty()) point.Transform(T.GetHandle());
        return point;
    };
    auto throughM = [&](CVertex point) {
        if (!M.IsEmpty()) point.Transform(M.GetHandle());
        return point;
    };

    const double widthFactor = GraphicGetTextMode(graphic, 0) == TEXT_MODE_FIXED_WIDTH ? 1.0 : TextGetXScale(graphic);
    const CVertex p0 = throughT(GraphicVertexAt(graphic, 0));
    const CVertex p2 = throughT(GraphicVertexAt(graphic, 2));
    const int length = GraphicGetInfoString(graphic, nullptr, 0, 0);
    // The first call, without a buffer, asks for the length alone. A negative length ends the
    // export of this text before any group is opened or object sent.
    if (length < 0) return;
    std::vector<char> buffer(static_cast<size_t>(length) + 1, '\0');
    GraphicGetInfoString(graphic, buffer.data(), length + 1, 0);
    const std::string_view text(buffer.data());
    char fontName[1040] = "";
    GraphicGetTextFont(graphic, fontName, sizeof fontName, 0);
    void* fonts = FontGetHandle(AppGetCurrentApp());
    char face[256] = "";
    FontGetName(fonts, FontGetID(fonts, fontName, 0, 0), face, sizeof face, 0, 1);
    const BYTE charSet = GraphicGetFontCharSet(graphic);
    const double h = TextGetH(graphic, T.GetHandle());
    const double a = TextGetA(graphic, T.GetHandle());
    const double w = TextGetW(graphic, T.GetHandle());
    const WORD justification = GraphicTextGetRefPointJustEx(graphic);
    const std::vector<std::string_view> lines = SplitLines(text);
    const size_t L = lines.size();
    size_t K = 0;
    // K is the index of the longest line in bytes, and the first one wins a tie. SplitLines gives
    // at least one line, so lines[K] exists.
    for (size_t i = 1; i < L; ++i)
        if (lines[i].size() > lines[K].size()) K = i;
    const int N = static_cast<int>(lines[K].size());

    double lh = L ? h / static_cast<double>(L) : 0.0;
    const double absLh = std::fabs(lh), tiny = kNearZero;
    // A line height smaller in size than kNearZero is replaced by kNearZero, so that a flattened
    // text still gives the text object and the width measurement a usable height.
    if (DoubleVsDouble(&absLh, &tiny) < 0) lh = kNearZero;
    // (s, -c) is the step from one line to the next, at right angles to the writing direction.
    // With a = 0 and lh = 2 it is (0, -2), straight down by one line height.
    const double s = std::sin(a) * lh, c = std::cos(a) * lh;

    CPropertyGr pen;
    GetPenProperties(pen, context);
    const WORD style = GraphicGetTextStyle(graphic);
    // The object starts with an empty string and serves for the whole text. The code below sets
    // its string and points anew before each ExportText call.
    CText3D object(pen, p0, "", face, a, lh, w, justification, style, TEXT_MODE_DEFAULT);
    object.SetCharCount(N);
    object.SetWidthFactor(widthFactor);
    object.SetMatrix(planar ? CHMatrix() : M);
    CGroup3D group{CPropertyGr()};
    MakeGroup(group, context, kGroupText, "Exploded Text");

    // Decoration lines: the text object's pen without brush or source graphic, in export coordinates.
    CBrushedPropertyGr lineProperties(object, "", HOST_COLOR_PEN, 1);
    lineProperties.SetSourceGraphic(nullptr);
    lineProperties.SetMatrix(CHMatrix());
    auto sendLine = [&](std::initializer_list<CVertex> points) {
        CPolyLine3D line(lineProperties, 0);
        for (const CVertex& p : points)
            line.AddVertex(CVertex3D(p));
        generator->ExportPolyline(line);
    };

    // Remembers whether the group was opened, because it is opened for a frame alone. Without a
    // frame the text and its decoration lines go out with no group around them, and the close at
    // the end must not run.
    bool opened = false;
    if ((style & kStyleFrame) && support->ExplodeUnsupported()) {
        OpenExplodedGroup(group);
        opened = true;
        CVertex corner[5];
        // The corners are read untransformed and taken through M itself, not T, because frame
        // lines carry no matrix and need export coordinates in the planar case as well as in the
        // tilted one.
        for (LONG i = 0; i < 5; ++i)
            corner[i] = throughM(CVertex(GraphicVertexAt(graphic, i)));
        sendLine({corner[2], corner[3], corner[4], corner[1], corner[2]});
    }

    const double above = static_cast<double>(L) - 1.0;
    // Vertex 2 belongs to the last line, so the first line starts L - 1 steps back from it. With a
    // = 0, lh = 2, L = 3 and p2 at y = 0, the lines start at y = 4, 2 and 0.
    CVertex lineStart(p2.GetX() - above * s, p2.GetY() + above * c, p2.GetZ());
    object.SetAlignmentPoint(lineStart);
    // A writer with multiline text gets the whole string in one object, its line breaks included.
    // The loop below still runs for it, but then adds only the decoration lines.
    if (support->SupportsMultilineText()) {
        object.SetText(Cased(text, style));
        generator->ExportText(object);
    }

    TextIsGreek(graphic, 0, DrawingGetActiveViewport(GetDrawing(), 0));
    auto measure = [&](const CString& line) {
        double width = TextEngineWidthOf(nullptr, lh, 0.0, a, 0.0, 0.0, 0.0, face, style, line, justification,
                                         graphic, 0, charSet) *
                       widthFactor;
        // The text's own width w is the upper bound for a line, and it also stands in when the
        // engine answers with a negative width. Alignment offsets computed from w - wl therefore
        // do not push a line out of the box.
        if (width > w || width < 0.0) width = w;
        return width;
    };
    // Average character width, from the longest line: a width of 12 over 8 characters gives 1.5. A
    // text of empty lines has N = 0 and gets 0 instead of a division by zero.
    object.SetCharWidth(N ? measure(Cased(lines[K], style)) / N : 0.0);

    for (size_t i = 0; i < L; ++i) {
        const CString line = Cased(lines[i], style);
        const double wl = measure(line);
        double dx = 0.0, dy = 0.0;
        // The free space w - wl goes before the line, along the writing direction. With a = 0, w =
        // 10 and wl = 6 a right-aligned line moves by 4 and a centred one by 2. If both bits are
        // set, centred wins.
        if (GraphicGetTextFormat(graphic) & (kFormatCentred | kFormatRight)) {
            dx = std::cos(a) * (w - wl);
            dy = std::sin(a) * (w - wl);
            if (GraphicGetTextFormat(graphic) & kFormatCentred) {
                dx /= 2;
                dy /= 2;
            }
        }
        const double ax = std::cos(a) * wl, ay = std::sin(a) * wl;
        const CVertex current(lineStart.GetX() + dx, lineStart.GetY() + dy, lineStart.GetZ());
        object.SetAlignmentPoint(current);
        if (!support->SupportsMultilineText()) {
            object.SetText(line);
            generator->ExportText(object);
        }
        // Draws a line as long as the measured text line, shifted by k line heights at right
        // angles to the writing direction. In the planar case the points already lie in export
        // coordinates; otherwise throughM has to bring them there, as the line carries no matrix.
        auto decoration = [&](double k) {
            CVertex from(current.GetX() - k * s, current.GetY() + k * c, p2.GetZ());
            CVertex to(current.GetX() + ax - k * s, current.GetY() + ay + k * c, p2.GetZ());
            if (!planar) {
                from = throughM(from);
                to = throughM(to);
            }
            sendLine({from, to});
        };
        // Decorations are drawn as separate lines only for a writer that wants unsupported things
        // exploded and cannot express this style itself. Otherwise they would appear twice.
        if ((style & kStyleUnderline) && support->ExplodeUnsupported() && !support->SupportsUnderline()) decoration(0.45);
        if ((style & kStyleOverline) && support->ExplodeUnsupported() && !support->SupportsOverline()) decoration(0.1);
        lineStart = CVertex(lineStart.GetX() + s, lineStart.GetY() - c, lineStart.GetZ());
        const CVertex3D& insertion = object.GetInsertionPoint();
        // The alignment point is set afresh from lineStart for each line, but the insertion point
        // is moved relative to its last value. It therefore has to advance by the same step at the
        // end of each pass.
        object.SetInsertionPoint(CVertex(insertion.GetX() + s, insertion.GetY() - c, insertion.GetZ()));
    }
    if (opened) CloseExplodedGroup(group);
}

// Makes the outline of a text once and keeps it in m_graphicMap under the text's handle. The map
// owns it, so callers must not free it, and the pointer is good only until ReleaseOutlines. A
// failed outline is not remembered and is tried again on the next call.
GraphicStruct* CExport::TextOutline(GraphicStruct* text) {
    const INT32 key = HostHandleToI4(text);
    CHGraphic* held = nullptr;
    if (m_graphicMap.Lookup(key, held)) return held->GetGraphic();
    GraphicStruct* outline = TextOutLine(text, 0);
    if (!outline) return nullptr;
    auto owner = std::make_unique<CHGraphic>(outline);
    const double thickness = GraphicGetThickness(outline);
    if (GraphicGetIsGroup(outline) && std::fabs(thickness) > kNearZero) {
        // The thickness moves to the members, which the host then draws as bodies.
        GraphicSetThickness(outline, 0.0);
        // The members are regenerated while the outline hangs in the drawing. The scope guard
        // takes it out again on leaving this block, also when a regeneration throws.
        GraphicAttach(outline, GetDrawing());
        ScopeExit detach([outline] { GraphicAttach(outline, nullptr); });
        const LONG base = AppRecBaseRegenID(GetApp());
        HostPosition position = 0;
        for (GraphicStruct* member = GraphicFirst(outline, &position, 0, kOutlineMemberMask); member;
             member = GraphicNext(outline, &position, 0, kOutlineMemberMask)) {
            GraphicSetThickness(member, thickness);
            GraphicSetThicknessBody(member, 1);
            GraphicSetDirty(member, 1);
            GraphicRecSetFlags(member, GraphicRecFlags(member) | GRAPHIC_FLAG_OUTLINE_HIDDEN);
            GraphicSetPenStyle(member, HOST_LINESTYLE_SOLID);
            // A member that already has a regeneration method keeps it; one without gets the
            // application's base method, so that the GraphicRegen call below has something to run.
            // That call comes last because it must see the new thickness, flags and pen style.
            if (GraphicRecRegenID(member) == 0) GraphicSetRegenMethod(member, base);
            GraphicRegen(member, 0);
        }
    }
    TextIsGreek(text, 0, DrawingGetActiveViewport(GetDrawing(), 0));
    // Ownership is given up only as an argument of SetAt, after all changes to the outline are
    // done. Until then the unique_ptr frees it if a step throws.
    m_graphicMap.SetAt(key, owner.release());
    return outline;
}

// Frees the outlines that TextOutline put in the map. It runs at the end of ExportDrawing and
// again in the destructor; emptying the map makes the second run harmless.
void CExport::ReleaseOutlines() {
    for (POSITION at = m_graphicMap.GetStartPosition(); at;) {
        INT32 key = 0;
        CHGraphic* held = nullptr;
        m_graphicMap.GetNextAssoc(at, key, held);
        delete held;
    }
    m_graphicMap.RemoveAll();
}

void CExport::ExportTextOutlines(const CParserContext& context, const CHMatrix& M) {
    GraphicStruct* graphic = context.GetGraphic();
    // A text with thickness is outlined without its solid setting, which comes back on every way out.
    bool solidOff = false;
    // The solid setting must be off before TextOutline is called, since the outline is derived
    // from the text as it stands at that moment.
    if (GraphicGetThickness(graphic) > 0.0 && GraphicGetSolid(graphic) == 1) {
        GraphicSetSolid(graphic, 0);
        solidOff = true;
    }
    ScopeExit restore([&] {
        if (solidOff) GraphicSetSolid(graphic, 1);
    });
    GraphicStruct* outline = TextOutline(graphic);
    if (!outline) return;
    const bool isGroup = GraphicGetIsGroup(outline) != 0;
    CGroup3D group{CPropertyGr()};
    // An outline that is itself a group is only named here. A single graphic has no group of its
    // own, so one is opened around it and closed after the walk.
    if (isGroup) {
        GraphicSetInfoString(outline, "Exploded Text", 0);
    } else {
        MakeGroup(group, context, kGroupText, "Exploded Text");
        OpenExplodedGroup(group);
    }
    {
        GraphicAttach(outline, GetDrawing());
        ScopeExit detach([outline] { GraphicAttach(outline, nullptr); });
        // The counting pass saw the text and not its outline, so the outline's parts must not move
        // the meter beyond its total.
        MeterSuspension suspended(GetMeter());
        // The copy keeps the caller's colours, layer and mask for the outline and replaces just
        // the graphic and the matrix. The caller's context stays untouched.
        CParserContext outlineContext(context);
        outlineContext.SetGraphic(outline);
        outlineContext.SetMatrix(M);
        ExportGraphic(outlineContext);
    }
    if (!isGroup) CloseExplodedGroup(group);
}
