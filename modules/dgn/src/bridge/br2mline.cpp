/*
 * Writes a multiline element as an MLINE entity and makes the MLINESTYLE objects such entities
 * refer to. Convert gathers the lines' offsets, colours, line types and cap settings into one
 * profile, and GetStyle sorts it and finds or makes its style. Convert then writes a position,
 * direction and miter for each vertex, followed by the numbers WriteParameters works out for the
 * lines there. Both halves share the sorted profile, so the style has to be had before the
 * parameters are written. RegisterStyles enters the styles made so far in a dictionary, so it
 * belongs after the last multiline.
 */
#include "bridge/br2mline.h"

#include "bridge/br2adwrapper.h"
#include "bridge/br2errors.h"

#include <strings.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <iterator>
#include <new>

using Dgn8::Error;
using Dgn8::Point3D;
using Dgn8::Vector3D;

namespace br2mline {

// Keeps each line's mask bit inside a positive short: the 15th line's is 1 << 14 = 16384.
constexpr int kMaxLines = 15;
constexpr double kPi = 3.14159265358979323846;
constexpr double kRightAngle = 1.5707963267948966;
// Below this sine the miter counts as parallel to the segment, and dividing an offset by it would
// blow up.
constexpr double kMinimumScale = 1e-9;
constexpr double kTinyParameter = 1e-8;
constexpr double kNoLength = 1e-12;

// Bits of a style's flags. The end cap's bits are the start cap's shifted left by four, as 16 << 4
// = 256.
enum ProfileFlags : short {
    kFill = 1,
    kStartLine = 16,
    kStartInner = 32,
    kStartOuter = 64,
    kEndLine = 256,
    kEndInner = 512,
    kEndOuter = 1024,
};

// The shifted seed makes the order of the values count, so the same offsets in another order
// normally hash differently.
void Mix(size_t& seed, size_t value) {
    seed ^= value + 0x9E3779B97F4A7C15ull + (seed << 6) + (seed >> 2);
}
// 0.0 and -0.0 compare equal, so they must hash alike, or equal profiles could miss each other in
// the index.
size_t HashReal(double value) {
    return value == 0 ? 0 : std::hash<double>()(value);
}

// A cap angle brought into [0, pi].
double CapAngle(double angle) {
    // An angle that is not finite becomes a square cap. Others wrap by pi: 3pi/2 gives pi/2, and
    // -pi/4 stays so in fmod and then becomes 3pi/4. Exactly pi is kept.
    if (!std::isfinite(angle)) return kRightAngle;
    if (angle < 0 || angle > kPi) angle = std::fmod(angle, kPi);
    if (angle < 0) angle += kPi;
    return angle;
}

Vector3D Unit(Vector3D v) {
    return v.Normalize();
}

} // namespace br2mline

namespace bm = br2mline;

// --- profiles ---------------------------------------------------------------------------------
void MlineProfile::Sort() {
    // Insertion sort, stable, in place: at most 15 lines, and no allocation per multiline.
    const size_t count = std::min(static_cast<size_t>(std::max(lineCount, 0)), offsets.size());
    // An array shorter than the line count is left in its order, since swapping in it would run
    // past its end.
    auto fits = [&](const auto& values) { return values.size() >= count; };
    for (size_t i = 1; i < count; ++i)
        for (size_t j = i; j > 0 && offsets[j] > offsets[j - 1]; --j) {
            // Larger offsets move to the front, and each line's colour, line type and mask move
            // with it. Offsets 0 and 1 with masks 1 and 2 become 1 and 0 with masks 2 and 1, so a
            // mask still names the line by its place in the element.
            std::swap(offsets[j], offsets[j - 1]);
            if (fits(colors)) std::swap(colors[j], colors[j - 1]);
            if (fits(lineTypes)) std::swap(lineTypes[j], lineTypes[j - 1]);
            if (fits(masks)) std::swap(masks[j], masks[j - 1]);
        }
}

// Reals are compared exactly, and the arrays by position, so profiles are comparable only once
// sorted. Masks count too: the same lines stored in another order make another profile and get a
// style of their own.
bool MlineProfile::operator==(const MlineProfile& o) const {
    return flags == o.flags && fillColor == o.fillColor && lineCount == o.lineCount &&
           startAngle == o.startAngle && endAngle == o.endAngle && startCapColor == o.startCapColor &&
           endCapColor == o.endCapColor && offsets == o.offsets && colors == o.colors &&
           lineTypes == o.lineTypes && masks == o.masks;
}

// Mixes the fields that operator== compares. A field hashed here but not compared there would let
// equal profiles hash apart and be given two styles.
size_t CMLStyles::KeyHash::operator()(const MlineProfile& p) const {
    size_t h = 0;
    for (int v : {int{p.flags}, int{p.fillColor}, p.lineCount, p.startCapColor, p.endCapColor})
        bm::Mix(h, std::hash<int>()(v));
    bm::Mix(h, bm::HashReal(p.startAngle));
    bm::Mix(h, bm::HashReal(p.endAngle));
    for (double v : p.offsets)
        bm::Mix(h, bm::HashReal(v));
    for (int v : p.colors)
        bm::Mix(h, std::hash<int>()(v));
    for (short v : p.lineTypes)
        bm::Mix(h, std::hash<int>()(v));
    for (short v : p.masks)
        bm::Mix(h, std::hash<int>()(v));
    return h;
}

// --- styles -----------------------------------------------------------------------------------
Error CMLStyles::GetStyle(MlineProfile& profile, TkHandle* handle) {
    // The caller's profile is sorted in place, and Convert relies on that: the style's elements
    // and the parameters written later must follow the same order.
    if (!handle) return BR2_ERROR(br2::kInvalidParameter);
    *handle = TkHandle{};
    profile.Sort();
    if (const auto found = m_index.find(profile); found != m_index.end()) {
        *handle = m_entries[found->second].handle;
        return BR2_ERROR(br2::kSuccess);
    }
    TkHandle made{};
    if (Error code = CreateStyle(profile, &made); code != br2::kSuccess) return code;
    try {
        m_entries.push_back(Entry{profile, made});
        m_index.emplace(profile, m_entries.size() - 1);
    } catch (const std::bad_alloc&) {
        return BR2_ERROR(br2::kNotEnoughMemory);
    }
    *handle = made;
    return BR2_ERROR(br2::kSuccess);
}

Error CMLStyles::CreateStyle(const MlineProfile& profile, TkHandle* handle) {
    TkDatabase* db = m_wrapper.Database();
    if (!db) return BR2_ERROR(br2::kInternalError);
    TkMlineStyle style{};
    if (!TkMlineStyleDefaults(db, &style)) return BR2_TOOLKIT_FAILURE();
    // The number is the count of styles cached before this one, so the first is Custom0 and the
    // next Custom1. GetStyle adds the entry only after this succeeds.
    std::snprintf(style.name, sizeof style.name, "Custom%ld", static_cast<long>(m_entries.size()));
    style.flags = profile.flags;
    style.fillColor = profile.fillColor;
    style.startAngle = profile.startAngle;
    style.endAngle = profile.endAngle;
    // Lines beyond the toolkit's element array are left out, which keeps the loop below within
    // style.elements.
    style.elementCount = static_cast<int16_t>(std::min(profile.lineCount, int{TK_MAX_MLINE_ELEMENTS}));
    for (int i = 0; i < style.elementCount; ++i) {
        const auto at = static_cast<size_t>(i);
        TkMlineStyleElement& e = style.elements[i];
        e.offset = at < profile.offsets.size() ? profile.offsets[at] : 0.5;
        e.color = static_cast<int16_t>(at < profile.colors.size() ? profile.colors[at] : 0);
        // What a line without a stored line type gets; likewise a missing offset becomes 0.5 and a
        // missing colour 0.
        int index = TK_MLINE_BYBLOCK;
        if (at < profile.lineTypes.size()) m_wrapper.GetLineTypeIndex(profile.lineTypes[at], &index);
        e.lineType = static_cast<int16_t>(index);
    }
    // The handle is drawn before the style is added, so that the same one can go to the caller and
    // into m_made for RegisterStyles.
    TkNextHandle(db, &style.handle);
    if (!TkAddMlineStyle(db, &style)) return BR2_TOOLKIT_FAILURE();
    try {
        m_made.push_back(Made{style.name, style.handle});
    } catch (const std::bad_alloc&) {
        return BR2_ERROR(br2::kNotEnoughMemory);
    }
    *handle = style.handle;
    return BR2_ERROR(br2::kSuccess);
}

// Adds the styles made here to the first dictionary that already names a multiline style, or makes
// a new dictionary when there is none. Without a database there is nothing to register, which
// counts as success.
Error CMLStyles::RegisterStyles() {
    TkDatabase* db = m_wrapper.Database();
    if (!db) return BR2_ERROR(br2::kSuccess);
    std::vector<TkDictionaryEntry> entries;
    auto readEntries = [&](const TkHandle& dictionary) {
        // The first call, without a buffer, only asks for the count; a count of zero or less
        // leaves the list empty.
        const long count = TkDictionaryEntries(db, dictionary, nullptr, 0);
        entries.resize(count > 0 ? static_cast<size_t>(count) : 0);
        if (count > 0) TkDictionaryEntries(db, dictionary, entries.data(), count);
    };
    auto isStyle = [&](const TkHandle& handle) {
        TkObject object;
        return TkGetObject(db, handle, &object) && strcasecmp(object.dxfName, "MLINESTYLE") == 0;
    };
    // The first dictionary naming a multiline style.
    TkHandle dictionary{};
    bool found = false;
    TkObject object;
    TkRewindObjects(db);
    while (!found && TkNextObject(db, &object)) {
        if (strcasecmp(object.dxfName, "DICTIONARY") != 0) continue;
        readEntries(object.handle);
        for (const TkDictionaryEntry& e : entries)
            if (isStyle(e.handle)) {
                dictionary = object.handle;
                found = true;
                break;
            }
    }
    // Drops any error the scan left, because Convert reads TkLastError to tell a toolkit failure
    // from bad data.
    TkClearError();
    if (found) {
        readEntries(dictionary);
        const size_t before = entries.size();
        for (const Made& made : m_made) {
            // Handle and name must both match. This lets a second call find its styles listed and
            // return without writing the dictionary again.
            const bool listed = std::any_of(entries.begin(), entries.end(), [&](const TkDictionaryEntry& e) {
                return e.handle == made.handle && made.name == e.name;
            });
            if (listed) continue;
            TkDictionaryEntry e{};
            std::snprintf(e.name, sizeof e.name, "%s", made.name.c_str());
            e.handle = made.handle;
            entries.push_back(e);
        }
        if (entries.size() == before) return BR2_ERROR(br2::kSuccess);
        if (!TkSetDictionaryEntries(db, dictionary, entries.data(), static_cast<long>(entries.size())))
            return BR2_TOOLKIT_FAILURE();
        return BR2_ERROR(br2::kSuccess);
    }
    // No dictionary names one: a new one names them all.
    entries.clear();
    TkRewindObjects(db);
    // Takes the multiline styles of the whole database, not just those in m_made, so styles that
    // were there before are named too.
    while (TkNextObject(db, &object)) {
        TkMlineStyle style;
        if (strcasecmp(object.dxfName, "MLINESTYLE") != 0 || !TkGetMlineStyle(db, object.handle, &style))
            continue;
        TkDictionaryEntry e{};
        std::snprintf(e.name, sizeof e.name, "%s", style.name);
        e.handle = object.handle;
        entries.push_back(e);
    }
    TkClearError();
    TkHandle made{};
    TkNextHandle(db, &made);
    if (!TkAddDictionary(db, TkHandle{}, entries.data(), static_cast<long>(entries.size()), &made))
        return BR2_TOOLKIT_FAILURE();
    return BR2_ERROR(br2::kSuccess);
}

// --- multilines -------------------------------------------------------------------------------
Error ConvMultiLine::Convert(Dgn8::IDPElement* element, Dgn8::IDPMultiLine* multiline, TkEntityHeader* header,
                             TkEntityBody* body) {
    // The header must already carry the element's colour, since lines and caps without a colour of
    // their own take it from there.
    if (!element || !multiline || !header || !body) return BR2_ERROR(br2::kInvalidParameter);
    const uint32_t stored = multiline->GetVertexCount();
    if (element->GetType() != 36 || stored < 2) return BR2_ERROR(br2::kInvalidData);
    const uint32_t lines = multiline->GetLineCount();
    if (lines > bm::kMaxLines) return BR2_ERROR(br2::kInternalError);
    // WriteParameters reads the breaks through this pointer, so it is set before the vertices are
    // written.
    m_multiline = multiline;

    // The lines' profile.
    MlineProfile& p = m_profile;
    p.lineCount = static_cast<int>(lines);
    try {
        p.offsets.assign(lines, 0);
        p.colors.assign(lines, 0);
        p.lineTypes.assign(lines, 0);
        p.masks.assign(lines, 0);
        m_vertices.clear();
        // Room for all stored vertices is taken inside the try, so that filling the vertices and
        // directions later needs no allocation.
        m_vertices.reserve(stored);
        m_directions.reserve(stored);
    } catch (const std::bad_alloc&) {
        return BR2_ERROR(br2::kNotEnoughMemory);
    }
    // Stays 0 without a display header or with style number -1; lines without a style of their own
    // take this number.
    int elementStyle = 0;
    if (Dgn8::Ref<Dgn8::IDPDisplayHeader> display(Dgn8::Query<Dgn8::IDPDisplayHeader>(element)); display) {
        switch (display->GetLineStyleKind()) {
        case Dgn8::IDPDisplayHeader::kLineStyleByCell:
            elementStyle = BR2LineStyleManager::kByBlockNumber;
            break;
        case Dgn8::IDPDisplayHeader::kLineStyleByLevel:
            elementStyle = BR2LineStyleManager::kByLayerNumber;
            break;
        default:
            if (display->GetLineStyleNumber() != -1)
                m_wrapper.GetLineTypeNumber(display->GetLineStyleNumber(), &elementStyle);
            break;
        }
    }
    auto colorOf = [&](int32_t has, int32_t color) {
        return has ? m_wrapper.TranslateColor(color) : int{header->color};
    };
    for (uint32_t i = 0; i < lines; ++i) {
        Dgn8::MultiLineProfile line;
        multiline->GetLineProfile(i, line);
        if (!std::isfinite(line.offset)) return BR2_ERROR(br2::kInvalidData);
        p.offsets[i] = line.offset;
        p.colors[i] = colorOf(line.hasColor, line.color);
        int number = elementStyle;
        if (line.hasStyle) m_wrapper.GetLineTypeNumber(line.style, &number);
        p.lineTypes[i] = static_cast<short>(number);
        // The bit is the line's place in the element, as the breaks' line masks count it, and it
        // survives the sorting.
        p.masks[i] = static_cast<short>(1 << i);
    }

    // Vertices, in the current block; a closed multiline's last vertex repeats its first.
    const Dgn8::Matrix3D toBlock = BR2ADWrapper::InverseOf(m_wrapper.GetBlockRotation());
    const bool closed = multiline->IsClosed() != 0;
    // A closed square stored with 5 vertices keeps 4, and its last segment wraps round to the
    // first. A closed multiline of 2 stored vertices keeps one, has no segment with length and is
    // refused below.
    const uint32_t count = closed ? stored - 1 : stored;
    for (uint32_t i = 0; i < count; ++i) {
        Point3D world, mapped;
        multiline->GetVertex(i, world);
        m_wrapper.ToBlockPoint(mapped, world);
        if (!std::isfinite(mapped.x) || !std::isfinite(mapped.y) || !std::isfinite(mapped.z))
            return BR2_ERROR(br2::kInvalidData);
        m_vertices.push_back(mapped);
    }
    // A normal of no length or not finite leaves the plane of the drawing.
    Vector3D normal = bm::Unit(toBlock * multiline->GetNormal());
    if (!std::isfinite(normal.x) || !std::isfinite(normal.y) || !std::isfinite(normal.z) ||
        normal.GetNorm() == 0)
        normal = Vector3D{0, 0, 1};

    // Fill, caps and their angles.
    p.flags = 0;
    p.fillColor = 256;
    if (Dgn8::Ref<Dgn8::IDPFillStyle> fill(Dgn8::Query<Dgn8::IDPFillStyle>(element)); fill) {
        p.flags |= bm::kFill;
        p.fillColor = static_cast<short>(m_wrapper.TranslateColor(fill->GetFillColor()));
    }
    Dgn8::MultiLineCap start, end;
    multiline->GetCap(0, start);
    multiline->GetCap(1, end);
    p.startCapColor = colorOf(start.hasColor, start.color);
    p.endCapColor = colorOf(end.hasColor, end.color);
    if (closed) {
        // Closed multilines have no ends: fixed angles and no cap bits keep stored cap angles from
        // splitting otherwise equal styles.
        p.startAngle = p.endAngle = bm::kRightAngle;
    } else {
        // The order follows the cap's shape array: inner, outer, line. Only the value 1 sets a
        // bit, so an end cap of shapes {1, 0, 1} adds 512 + 256 = 768.
        const short startBits[3] = {bm::kStartInner, bm::kStartOuter, bm::kStartLine};
        const short endBits[3] = {bm::kEndInner, bm::kEndOuter, bm::kEndLine};
        for (int k = 0; k < 3; ++k) {
            if (start.shape[k] == 1) p.flags |= startBits[k];
            if (end.shape[k] == 1) p.flags |= endBits[k];
        }
        p.startAngle = bm::CapAngle(multiline->GetCapAngle(0));
        p.endAngle = bm::CapAngle(multiline->GetCapAngle(1));
    }

    // Segment directions: a segment of no length takes its neighbour's.
    const size_t segments = closed ? m_vertices.size() : m_vertices.size() - 1;
    m_directions.assign(segments, Vector3D{});
    std::vector<char>& known = m_known;
    known.assign(segments, 0);
    bool any = false;
    for (size_t j = 0; j < segments; ++j) {
        const Vector3D d = m_vertices[(j + 1) % m_vertices.size()] - m_vertices[j];
        if (d.GetNorm() > bm::kNoLength) {
            m_directions[j] = bm::Unit(d);
            known[j] = 1;
            any = true;
        }
    }
    if (!any) return BR2_ERROR(br2::kInvalidData);
    // Forward first, then backward: with only the middle of three segments known, this pass fills
    // the third and the next one the first. As at least one is known, none stays without a
    // direction.
    for (size_t j = 1; j < segments; ++j)
        if (!known[j] && known[j - 1]) m_directions[j] = m_directions[j - 1], known[j] = 1;
    for (size_t j = segments; j-- > 1;)
        if (!known[j - 1] && known[j]) m_directions[j - 1] = m_directions[j], known[j - 1] = 1;

    // The style first: it orders the lines as the parameters are written.
    TkHandle style{};
    // The style stays in the database and the cache even if the multiline fails later, and the
    // next equal profile gets it.
    if (Error code = m_styles.GetStyle(p, &style); code != br2::kSuccess) return code;

    // One block for the frames and the lines' parameters without breaks.
    const size_t n = m_vertices.size();
    // Without breaks a vertex takes 72 bytes for its frame and 20 for each line, so 2 vertices
    // with 3 lines take 2 * (72 + 60) = 264.
    TkDataBuffer* data =
        TkNewDataBuffer(n * (9 * sizeof(double) + lines * (2 * sizeof(int16_t) + 2 * sizeof(double))));
    TkDataWriter* writer = data ? TkOpenDataBuffer(data) : nullptr;
    bool written = writer != nullptr;
    for (size_t k = 0; written && k < n; ++k) {
        Vector3D d, miter;
        if (!closed && k == 0) {
            d = m_directions[0];
            // Turns the segment direction about the normal by the cap angle. At a right angle this
            // is the normal's cross product with the direction: for (1,0,0) and normal (0,0,1) it
            // is (0,1,0).
            miter = bm::Unit(d * std::cos(p.startAngle) + normal.CrossProduct(d) * std::sin(p.startAngle));
        } else if (!closed && k == n - 1) {
            d = m_directions[n - 2];
            miter = bm::Unit(d * std::cos(p.endAngle) + normal.CrossProduct(d) * std::sin(p.endAngle));
        } else {
            d = m_directions[k];
            // The segment arriving at the vertex; for vertex 0 of a closed multiline the index
            // wraps to the last one.
            const Vector3D in = m_directions[(k + segments - 1) % segments];
            const Vector3D u1 = bm::Unit(normal.CrossProduct(d)), u0 = bm::Unit(normal.CrossProduct(in));
            // Averages the two segments' perpendiculars. Turning from (1,0,0) to (0,1,0) about
            // (0,0,1), they are (0,1,0) and (-1,0,0), and the miter is (-0.707, 0.707, 0).
            miter = bm::Unit((u0 + u1) * 0.5);
            // A reversal has no bisector: the miter runs along the segment.
            if (miter.GetNorm() == 0) miter = d;
        }
        const double c = miter.DotProduct(d);
        // The sine of the angle between miter and segment, by which offsets are divided. The max
        // guards the root against rounding below zero. A miter along the segment gets 1, which
        // leaves offsets as they are.
        double s = std::sqrt(std::max(0.0, 1 - c * c));
        if (s < bm::kMinimumScale) s = 1;
        const Point3D& v = m_vertices[k];
        const double frame[9] = {v.x, v.y, v.z, d.x, d.y, d.z, miter.x, miter.y, miter.z};
        // Vertices so far apart that their directions overflow are no multiline to write.
        written =
            std::all_of(std::begin(frame), std::end(frame), [](double x) { return std::isfinite(x); }) &&
            TkWriteData(writer, frame, sizeof frame) &&
            WriteParameters(writer, static_cast<uint32_t>(k), s, c > 0);
    }
    if (writer) TkCloseDataBuffer(writer);
    if (!written) {
        // Parameters past what a count holds, or not finite, fail without a toolkit error.
        const Error failure = TkLastError() != TK_OK ? BR2_TOOLKIT_FAILURE() : BR2_ERROR(br2::kInvalidData);
        if (data) TkFreeDataBuffer(data);
        return failure;
    }

    TkMlineBody& mline = body->mline;
    mline.style = style;
    mline.justification = 1;
    mline.flags = closed ? 2 : 0;
    mline.vertexCount = static_cast<int16_t>(std::min<size_t>(n, INT16_MAX));
    mline.lineCount = static_cast<int16_t>(lines);
    mline.start[0] = m_vertices[0].x;
    mline.start[1] = m_vertices[0].y;
    mline.start[2] = m_vertices[0].z;
    mline.data = data;
    TkEntityList* list = nullptr;
    // The list itself is not used here; the call's code decides whether the entity is added. More
    // than 32767 vertices are refused, as the count above was clamped.
    Error code = n > INT16_MAX ? BR2_ERROR(br2::kInvalidData) : m_wrapper.GetBlockEntityList(&list);
    if (code == br2::kSuccess) code = m_wrapper.AddEntity(header, body);
    if (code != br2::kSuccess) {
        // The buffer is freed here only when adding failed. The code is already taken, so clearing
        // the toolkit's error keeps it from being blamed on a later multiline.
        TkFreeDataBuffer(data);
        TkClearError();
    }
    // The body is the caller's, so it must not keep pointing at a buffer that was freed or went
    // with the entity.
    mline.data = nullptr;
    return code;
}

// Writes, for each line in the style's order, a count, its parameters and a zero fill count. Scale
// is the sine from Convert, and side tells whether the miter leans forward along the segment.
bool ConvMultiLine::WriteParameters(TkDataWriter* writer, uint32_t vertex, double scale, bool side) {
    const uint32_t breaks = m_multiline->GetBreakCount(vertex);
    m_breaks.clear();
    for (uint32_t j = 0; j < breaks; ++j) {
        Dgn8::MultiLineBreak b;
        // A break that cannot be read or is not finite is dropped, and the line runs on through
        // it.
        if (m_multiline->GetBreak(vertex, j, b) == br2::kSuccess && std::isfinite(b.start) &&
            std::isfinite(b.length))
            m_breaks.push_back(b);
    }
    for (int i = 0; i < m_profile.lineCount; ++i) {
        const double o = m_profile.offsets[static_cast<size_t>(i)];
        const auto mask =
            static_cast<uint32_t>(static_cast<uint16_t>(m_profile.masks[static_cast<size_t>(i)]));
        // The distance along the miter at which the line lies o from the path: offset 1 at a
        // right-angled corner, scale 0.7071, gives 1.4142.
        double first = o / scale;
        if (std::fabs(first) < bm::kTinyParameter) first = 0;
        const double t = std::sqrt(std::max(0.0, first * first - o * o));
        const bool correct = scale != 1 && t != 0;
        // Breaks are measured from the vertex but written from where the line meets the miter,
        // which lies t further along or back. With offset 1, first 1.4142 and a forward miter, t
        // is 1, so a break at 3 of length 2 is written as 2 and 4.
        const double shift = (o > 0 && side) || (o < 0 && !side) ? -t : t;
        m_values.clear();
        m_values.push_back(first);
        m_values.push_back(0);
        for (const Dgn8::MultiLineBreak& b : m_breaks) {
            // A break applies only to the lines whose bits it carries; the others get no pair for
            // it.
            if (!(b.lines & mask)) continue;
            m_values.push_back(b.start + (correct ? shift : 0));
            m_values.push_back(b.start + b.length + (correct ? shift : 0));
        }
        // Offsets so large that the miter overflows them are no parameters to write.
        if (m_values.size() > INT16_MAX ||
            !std::all_of(m_values.begin(), m_values.end(), [](double x) { return std::isfinite(x); }))
            return false;
        const auto count = static_cast<int16_t>(m_values.size());
        const int16_t fills = 0;
        if (!TkWriteData(writer, &count, sizeof count) ||
            !TkWriteData(writer, m_values.data(), m_values.size() * sizeof(double)) ||
            !TkWriteData(writer, &fills, sizeof fills))
            return false;
    }
    return true;
}
