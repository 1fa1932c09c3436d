/*
 * Turns the element ids in association records into points on the elements that carry them. An
 * element is known by the id in its association linkage or, for types 33, 35, 36 and 37, by a
 * field of its own. CAssocTargets maps the ids on the first lookup; Named then picks a point of
 * the element found, according to the record's kind. Multi-line points can be association records
 * themselves, so Named and MultiLinePoint call each other down to a depth limit. TagOrigin tries
 * this route first and otherwise works the position back from the tag's range.
 */
#include "v7/isffassoc.h"

#include "v7/isffattrib.h"
#include "v7/isffbasic.h"
#include "v7/isffcell.h"
#include "v7/isffcurve.h"
#include "v7/isffsettings.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace {

// The element's units of resolution per unit, 1 for none.
double UorFactorOf(const CDispHeader& element) {
    return element.GetUorFactor() != 0 ? element.GetUorFactor() : 1.0;
}

} // namespace

// On false, id is left untouched. A linkage id of 0 counts as found, whereas GetElementOwnId uses
// 0 for none.
bool GetElementLinkageId(CRecHeader& element, uint32_t& id) {
    const CDispHeader* display = element.GetDispHeader();
    if (!display) return false;
    const auto* linkage = dynamic_cast<const CAssocAttrib*>(FindAttribLinkage(display->GetLinkages(), ASSOC_LINKAGE_ID));
    if (!linkage) return false;
    id = static_cast<uint32_t>(linkage->m_assocId);
    return true;
}

// The signed field is returned as unsigned so that it compares with linkage ids: -1 becomes
// 4294967295.
uint32_t GetElementOwnId(CRecHeader& element) {
    int32_t id = 0;
    switch (element.GetType()) {
    case 33:
        if (const auto* dimension = dynamic_cast<const CIsffDimension*>(&element)) id = dimension->m_dimFlags3;
        break;
    case 35:
        if (const auto* instance = dynamic_cast<const CIsffSharedCellInst*>(&element)) id = instance->m_value;
        break;
    case 36:
        if (const auto* multiline = dynamic_cast<const CIsffMultiLine*>(&element)) id = multiline->m_long;
        break;
    case 37:
        if (const auto* tag = dynamic_cast<const CIsffTag*>(&element)) id = tag->m_long;
        break;
    default:
        break;
    }
    return static_cast<uint32_t>(id);
}

// An element can answer to two different ids, its linkage's and its own. Id 0 can match only
// through the linkage.
bool ElementHasId(CRecHeader& element, uint32_t id) {
    if (!element.GetDispHeader()) return false;
    uint32_t linked = 0;
    if (GetElementLinkageId(element, linked) && linked == id) return true;
    const uint32_t own = GetElementOwnId(element);
    return own != 0 && own == id;
}

// Walks depth first, a header before its components, and returns the first match or null. This is
// the order in which Index fills its map, so both ways settle a duplicate id alike, but this one
// walks the list on each call.
CRecHeader* FindElementById(const CIsffNodeList& list, uint32_t id) {
    for (const CIsffNode& node : list) {
        if (ElementHasId(*node.GetElement(), id)) return node.GetElement();
        if (const CIsffNodeList* components = node.GetChildren())
            if (CRecHeader* found = FindElementById(*components, id)) return found;
    }
    return nullptr;
}

// ---- CAssocTargets ------------------------------------------------------------------------------

void CAssocTargets::Index(const CIsffNodeList& list) const {
    for (const CIsffNode& node : list) {
        CRecHeader& element = *node.GetElement();
        if (element.GetDispHeader()) {
            // The first element of an id keeps it; its linkage's id before its own field.
            uint32_t id = 0;
            if (GetElementLinkageId(element, id)) m_byId.emplace(id, &element);
            id = GetElementOwnId(element);
            if (id != 0) m_byId.emplace(id, &element);
        }
        if (const CIsffNodeList* components = node.GetChildren()) Index(*components);
    }
}

CRecHeader* CAssocTargets::Find(uint32_t id) const {
    if (!m_indexed) {
        // The map is filled once and holds plain pointers, so the elements of the list must
        // outlive it, and one added after the first lookup is not found here.
        m_indexed = true;
        Index(m_list);
    }
    const auto found = m_byId.find(id);
    return found != m_byId.end() ? found->second : nullptr;
}

CVertex CAssocTargets::MultiLinePoint(const CIsffMultiLine& multiline, INT_PTR index, int depth) const {
    const int i = static_cast<int>(index);
    if (!multiline.IsPointAssociative(i)) return multiline.GetPoint(i);
    const CIsffMultiLine::MLPoint& point = multiline.m_points.GetAt(index);
    // The limit ends a cycle, such as two multi-lines whose points name each other. A point given
    // up here, or one that names nothing, becomes the origin, so the caller cannot tell it from a
    // real point at 0,0,0.
    if (depth + 1 > kMaxDepth) return CVertex(0, 0, 0);
    return Named(CAssocPoint(point.m_x, point.m_y, point.m_z), depth + 1).value_or(CVertex(0, 0, 0));
}

// On false, point keeps the value the caller gave it.
bool CAssocTargets::Resolve(const CAssocPoint& record, CVertex& point) const {
    const std::optional<CVertex> named = Named(record, 0);
    if (named) point = *named;
    return named.has_value();
}

std::optional<CVertex> CAssocTargets::Named(const CAssocPoint& record, int depth) const {
    CRecHeader* target = Find(record.GetElementId());
    if (!target) return std::nullopt;
    const int type = target->GetType();
    switch (record.GetKind()) {
    case CAssocPoint::KIND_VERTEX:
    case CAssocPoint::KIND_PROJECTION:
    case CAssocPoint::KIND_SEGMENT: {
        const int v = record.GetVertexIndex();
        CVertex p(0, 0, 0), q(0, 0, 0);
        // A vertex past the element's count names nothing.
        if (const auto* shape = type == 3 || type == 4 || type == 6 ? dynamic_cast<const CIsffShape*>(target) : nullptr) {
            const int count = shape->GetVertexCount();
            if (v >= count) return std::nullopt;
            p = shape->GetVertex(v);
            // The last vertex has no successor; q = p makes the fraction below add nothing.
            q = v + 1 < count ? shape->GetVertex(v + 1) : p;
        } else if (const auto* multiline = type == 36 ? dynamic_cast<const CIsffMultiLine*>(target) : nullptr) {
            const INT_PTR count = multiline->m_points.GetSize();
            if (v >= count) return std::nullopt;
            p = MultiLinePoint(*multiline, v, depth);
            q = v + 1 < count ? MultiLinePoint(*multiline, v + 1, depth) : p;
        } else {
            return std::nullopt;
        }
        // With p at x = 0, q at x = 8, numerator 1 and divisor 4, the point lies at x = 2. A
        // KIND_SEGMENT record takes neither branch and gives p.
        if (record.GetKind() == CAssocPoint::KIND_VERTEX) {
            // A zero divisor leaves the vertex itself.
            if (record.GetNumerator() != 0 && record.GetDivisor() != 0)
                p += (q - p) * (static_cast<double>(record.GetNumerator()) / record.GetDivisor());
        } else if (record.GetKind() == CAssocPoint::KIND_PROJECTION) {
            p += (q - p) * record.GetProjectionFraction();
        }
        return p;
    }
    case CAssocPoint::KIND_ARC: {
        const auto* arc = type == 15 || type == 16 ? dynamic_cast<const CIsffArc*>(target) : nullptr;
        if (!arc) return std::nullopt;
        switch (record.GetArcPoint()) {
        case CAssocPoint::ARC_CENTER:
            return arc->GetOrigin();
        case CAssocPoint::ARC_ANGLE:
            return arc->GetPointAtAngle(record.GetAngleRadians(), m_is3D);
        // Start and end mean the lower and higher angle, not the drawing direction: from 90
        // degrees with a sweep of -60, the start is at 30 and the end at 90.
        case CAssocPoint::ARC_START:
            return arc->GetPointAtAngle(arc->GetLowAngle(), m_is3D);
        case CAssocPoint::ARC_END:
            return arc->GetPointAtAngle(arc->GetHighAngle(), m_is3D);
        default:
            return std::nullopt;
        }
    }
    case CAssocPoint::KIND_ORIGIN:
        switch (type) {
        case 2:
            if (const auto* cell = dynamic_cast<const CIsffCellInst*>(target)) return cell->m_origin.ToVertex();
            break;
        case 7:
            if (const auto* node = dynamic_cast<const CIsffTextNode*>(target)) return node->m_origin.ToVertex();
            break;
        case 17:
            if (const auto* text = dynamic_cast<const CIsffText*>(target)) return text->GetOrigin();
            break;
        // Unlike the other origins, this one is divided here by the element's own units of
        // resolution.
        case 35:
            if (const auto* instance = dynamic_cast<const CIsffSharedCellInst*>(target))
                return instance->GetOriginPoint() * (1.0 / UorFactorOf(*instance));
            break;
        default:
            break;
        }
        return std::nullopt;
    default:
        return std::nullopt;
    }
}

// ---- tags ---------------------------------------------------------------------------------------

CAssocPoint TagOriginRecord(const CIsffTag& tag) {
    // The three origin coordinates are taken as an association record; whether they name anything
    // shows only when Resolve looks for the target.
    return CAssocPoint(tag.m_origin.m_x, tag.m_origin.m_y, tag.m_origin.m_z);
}

CVertex TagOrigin(const CIsffTag& tag, const CAssocTargets& targets) {
    CVertex named;
    if (targets.Resolve(TagOriginRecord(tag), named)) return named;
    // The text's box spans its width along its x axis and its height along its y axis from its
    // justification point (codes 0-5 at its left, 6-8 at its middle, 9-14 at its right; in each group
    // of three at its top, middle and bottom; other codes at its lower left), and the range is that
    // box's extent. The width is what the range leaves along the axis the text runs most along.
    const int code = tag.GetJustification();
    // Code 7 gives 0.5 and 0.5, the middle of the box; code 9 gives 1 and 1, its top right corner.
    const double fx = code > 14 ? 0 : code < 6 ? 0 : code < 9 ? 0.5 : 1;
    const double fy = code > 14 ? 0 : code % 3 == 0 ? 1 : code % 3 == 1 ? 0.5 : 0;
    const double* m = tag.m_rotation.m;
    const double x[3] = {m[0], m[3], m[6]}, y[3] = {m[1], m[4], m[7]};
    const double low[3] = {tag.m_range[0], tag.m_range[1], tag.m_range[2]};
    const double high[3] = {tag.m_range[3], tag.m_range[4], tag.m_range[5]};
    const double height = std::fabs(tag.GetHeightMultiplier());
    // Dividing by the largest component keeps the quotient stable. For a unit axis it is at least
    // 0.577, so the 1e-9 test below catches only a degenerate matrix.
    int along = 0;
    for (int i = 1; i < 3; ++i)
        if (std::fabs(x[i]) > std::fabs(x[along])) along = i;
    const double run = std::fabs(x[along]);
    // The extent along an axis is width * |x| + height * |y|. At 30 degrees, an extent of 9.66 and
    // a height of 2 give (9.66 - 1) / 0.866 = 10. A range smaller than the height's share gives 0.
    const double width =
        run > 1e-9 ? std::max(0.0, (high[along] - low[along] - height * std::fabs(y[along])) / run) : 0.0;
    // Each min is how far the box reaches below the justification point on that axis; taking it
    // from the low corner gives the point. Unrotated, with code 7, width 10, height 2 and the low
    // corner at 0,0, the point is 5,1.
    double at[3];
    for (int i = 0; i < 3; ++i)
        at[i] = low[i] - std::min(-fx * width * x[i], (1 - fx) * width * x[i]) -
                std::min(-fy * height * y[i], (1 - fy) * height * y[i]);
    // The range gives the point with the tag's offset included; removing it leaves the origin, as
    // the named point above does.
    return CVertex(at[0], at[1], at[2]) - tag.GetOffset();
}
