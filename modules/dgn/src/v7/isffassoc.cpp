#include "v7/isffassoc.h"

#include "v7/isffattrib.h"
#include "v7/isffbasic.h"
#include "v7/isffcell.h"
#include "v7/isffcurve.h"
#include "v7/isffsettings.h"

namespace {

// The element's units of resolution per unit, 1 for none.
double UorFactorOf(const CDispHeader& element) {
    return element.GetUorFactor() != 0 ? element.GetUorFactor() : 1.0;
}

} // namespace

bool GetElementLinkageId(CRecHeader& element, uint32_t& id) {
    const CDispHeader* display = element.GetDispHeader();
    if (!display) return false;
    const auto* linkage = dynamic_cast<const CAssocAttrib*>(FindAttribLinkage(display->GetLinkages(), ASSOC_LINKAGE_ID));
    if (!linkage) return false;
    id = static_cast<uint32_t>(linkage->m_assocId);
    return true;
}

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

bool ElementHasId(CRecHeader& element, uint32_t id) {
    if (!element.GetDispHeader()) return false;
    uint32_t linked = 0;
    if (GetElementLinkageId(element, linked) && linked == id) return true;
    const uint32_t own = GetElementOwnId(element);
    return own != 0 && own == id;
}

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
        m_indexed = true;
        Index(m_list);
    }
    const auto found = m_byId.find(id);
    return found != m_byId.end() ? found->second : nullptr;
}

CVertex CAssocTargets::MultiLinePoint(const CIsffMultiLine& multiline, INT_PTR index, int depth) const {
    const CIsffMultiLine::MLPoint& point = multiline.m_points.GetAt(index);
    switch (point.m_flags & 3) {
    case 1:
        return depth + 1 > kMaxDepth ? CVertex(0, 0, 0)
                                     : Resolve(CAssocPoint(point.m_x, point.m_y, point.m_z), depth + 1);
    case 3:
        return CVertex(point.m_x, point.m_y, point.m_z);
    default:
        return CVertex(point.m_x, point.m_y, point.m_z) * (1.0 / UorFactorOf(multiline));
    }
}

CVertex CAssocTargets::Resolve(const CAssocPoint& record, int depth) const {
    CRecHeader* target = Find(record.GetElementId());
    if (!target) return CVertex(0, 0, 0);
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
            if (v >= count) return CVertex(0, 0, 0);
            p = shape->GetVertex(v);
            q = v + 1 < count ? shape->GetVertex(v + 1) : p;
        } else if (const auto* multiline = type == 36 ? dynamic_cast<const CIsffMultiLine*>(target) : nullptr) {
            const INT_PTR count = multiline->m_points.GetSize();
            if (v >= count) return CVertex(0, 0, 0);
            p = MultiLinePoint(*multiline, v, depth);
            q = v + 1 < count ? MultiLinePoint(*multiline, v + 1, depth) : p;
        } else {
            return CVertex(0, 0, 0);
        }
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
        if (!arc) return CVertex(0, 0, 0);
        switch (record.GetArcPoint()) {
        case CAssocPoint::ARC_CENTER:
            return arc->GetOrigin();
        case CAssocPoint::ARC_ANGLE:
            return arc->GetPointAtAngle(record.GetAngleRadians(), m_is3D);
        case CAssocPoint::ARC_START:
            return arc->GetPointAtAngle(arc->GetLowAngle(), m_is3D);
        case CAssocPoint::ARC_END:
            return arc->GetPointAtAngle(arc->GetHighAngle(), m_is3D);
        default:
            return CVertex(0, 0, 0);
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
        case 35:
            if (const auto* instance = dynamic_cast<const CIsffSharedCellInst*>(target))
                return instance->GetOriginPoint() * (1.0 / UorFactorOf(*instance));
            break;
        default:
            break;
        }
        return CVertex(0, 0, 0);
    default:
        return CVertex(0, 0, 0);
    }
}
