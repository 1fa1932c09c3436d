// The targets of association records: the ids that name an element (its element-id linkage and the
// id field some elements have of their own), the elements of a tree found by id, and where the point
// an association record names lies.
#pragma once

#include "v7/dgnloader.h"
#include "v7/isffdim.h"

#include <cstdint>
#include <optional>
#include <unordered_map>

class CIsffMultiLine;
class CIsffTag;

// The value of a displayable element's element-id linkage (user id 32047): false when it has none.
bool GetElementLinkageId(CRecHeader& element, uint32_t& id);
// The id field of a multiline, shared-cell instance, dimension or tag of its own: the 32-bit value
// after the multiline's joint data, before the shared cell's name, after the dimension's terminator
// flags, and the tag's association value. 0 (no id) for other elements and for a zero field.
uint32_t GetElementOwnId(CRecHeader& element);
// Whether `id` names the element: its linkage holds it or its own id field equals it. Elements that
// are not displayable are never named.
bool ElementHasId(CRecHeader& element, uint32_t id);
// The first element of the list, in file order and depth first (a node's components right after
// it), that the id names; null when none.
CRecHeader* FindElementById(const CIsffNodeList& list, uint32_t id);

// The elements of a tree by id, indexed when first asked (the tree must outlive the object), and
// the points association records name among them. Points come in the units the element classes
// give theirs (a multiline's stored units of resolution divided by its factor); a record that names
// no element, or no point of it, gives (0, 0, 0).
class CAssocTargets {
public:
    // Associative points that name associative points resolve this deep at the most: a chain that
    // comes back to itself ends in (0, 0, 0).
    static constexpr int kMaxDepth = 8;

    CAssocTargets(const CIsffNodeList& list, BOOL is3D) : m_list(list), m_is3D(is3D) {}

    // The element FindElementById finds.
    CRecHeader* Find(uint32_t id) const;
    // Kinds 1, 4 and 6 on a line, line string, shape or multiline: the vertex, or the point the
    // fraction (kind 1, numerator / divisor; a zero divisor leaves the vertex) or the projection
    // (kind 4) gives on the segment from it to the next; kind 3 on an arc or ellipse: its centre, the
    // point at the record's angle, or the start or end of its swept range; kind 7: the origin of a
    // cell, text node, text or shared-cell instance.
    CVertex Resolve(const CAssocPoint& record) const { return Named(record, 0).value_or(CVertex(0, 0, 0)); }
    // The same, telling whether the record names an element and a point of it (`point` is set then).
    bool Resolve(const CAssocPoint& record, CVertex& point) const;
    // Point `index` of a multiline: kinds 0 and 2 scaled down by its units of resolution, kind 3 as
    // stored, an associative one (kind 1) as its record resolves.
    CVertex MultiLinePoint(const CIsffMultiLine& multiline, INT_PTR index) const {
        return MultiLinePoint(multiline, index, 0);
    }

private:
    // The point the record names, none when it names no element or no point of it.
    std::optional<CVertex> Named(const CAssocPoint& record, int depth) const;
    CVertex MultiLinePoint(const CIsffMultiLine& multiline, INT_PTR index, int depth) const;
    void Index(const CIsffNodeList& list) const;

    const CIsffNodeList& m_list;
    BOOL m_is3D;
    mutable bool m_indexed = false;
    mutable std::unordered_map<uint32_t, CRecHeader*> m_byId;
};

// The association record a tag's origin holds: it names the tag's target and the point of it that
// the tag's text hangs from.
CAssocPoint TagOriginRecord(const CIsffTag& tag);
// The point a tag's text is placed from, its offset still to be added: the point its origin's record
// names; when the record names none, the point from which the text (offset, justified and turned as
// the tag says) spans the range the element stores, which is the box of its text.
CVertex TagOrigin(const CIsffTag& tag, const CAssocTargets& targets);
