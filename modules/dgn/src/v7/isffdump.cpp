// DumpElementTree: an element tree as text, for tests and the dgndump tool.
#include "v7/dgnloader.h"
#include "v7/isffattrib.h"
#include "v7/isffbasic.h"
#include "v7/isffcell.h"
#include "v7/isffcurve.h"
#include "v7/isffdim.h"
#include "v7/isffraster.h"

#include <cstdarg>
#include <cstdio>

namespace {

// Builds the dump in one string, a line per element. Nodes walks the tree, Element writes what
// records have in common, and Fields adds what belongs to the concrete class.
class Printer {
public:
    explicit Printer(bool offsets) : m_offsets(offsets) {}

    // A parent's line comes before those of its children, which are indented one level deeper.
    // Elements without children have a null child list.
    void Nodes(const CIsffNodeList& nodes, int depth) {
        for (const CIsffNode& node : nodes) {
            Element(node.GetElement(), depth);
            if (node.GetChildren()) Nodes(*node.GetChildren(), depth + 1);
        }
    }

    std::string text;

private:
    // Each call passes through a 512-byte buffer, so a longer piece is cut to 511 characters;
    // lists are therefore added item by item. Arguments go through varargs and must match the
    // format exactly, which is why sizes are cast to int and strings passed through GetString.
    void Add(const char* format, ...) {
        char buffer[512];
        va_list args;
        va_start(args, format);
        std::vsnprintf(buffer, sizeof buffer, format, args);
        va_end(args);
        text += buffer;
    }
    void Point(const char* name, const DPoint3& p) { Add(" %s=(%.10g,%.10g,%.10g)", name, p.x, p.y, p.z); }
    void Vertex(const CVertex& v) { Add(" (%.10g,%.10g,%.10g)", v.GetX(), v.GetY(), v.GetZ()); }
    // Rotations with the precision that survives a quaternion.
    void Matrix(const char* name, const double m[9]) {
        Add(" %s=[", name);
        // Negative zero also equals 0 and is replaced, so it prints as 0.000000 and not -0.000000.
        // A tiny negative value such as -1e-9 still shows the minus sign.
        for (int i = 0; i < 9; ++i)
            Add(i ? ",%.6f" : "%.6f", m[i] == 0 ? 0.0 : m[i]);
        Add("]");
    }

    void Element(CRecHeader* e, int depth) {
        text.append(static_cast<size_t>(depth) * 2, ' ');
        // The offset is counted back 4 from the position kept with the words-to-follow value. With
        // offsets off, the text does not depend on where the records lie.
        if (m_offsets) Add("@%ld ", e->GetWordsToFollow().m_position - 4);
        Add("type=%d level=%d complex=%d", e->GetType(), e->GetLevel(), e->IsComplex());
        // Null for records without a display header; their line goes straight from the common
        // values to Fields.
        if (CDispHeader* d = e->GetDispHeader()) {
            Add(" props=0x%04X color=%d weight=%d style=%d gg=%u", d->GetProperties(), d->GetColor(), d->GetWeight(),
                d->GetLineStyle(), d->m_graphicGroup);
            Add(" range=(%.10g,%.10g,%.10g)-(%.10g,%.10g,%.10g)", d->m_range[0], d->m_range[1], d->m_range[2],
                d->m_range[3], d->m_range[4], d->m_range[5]);
            for (const CBaseAttrib* l : d->GetLinkages())
                Add(" linkage=%u/%u", l->m_userId, l->m_linkWords);
        }
        Fields(e);
        text += '\n';
    }

    void Fields(CRecHeader* e) {
        // The first cast that succeeds decides the branch, so a derived class has to be tested
        // before its base. A class with no branch prints just the common part of the line.
        if (auto* s = dynamic_cast<CIsffShape*>(e)) {
            Add(" vertices=%d", s->GetVertexCount());
            for (int i = 0; i < s->GetVertexCount(); ++i)
                Vertex(s->GetVertex(i));
        } else if (auto* a = dynamic_cast<CIsffArc*>(e)) {
            // Angles print as stored integers, free of rounding. The rotation angle has 360000
            // units to the degree, so 90 degrees shows as 32400000.
            Add(" start=%d sweep=%d axes=%.10g,%.10g angle=%d", a->m_startAngle.Get(), a->m_sweepAngle.Get(),
                a->m_primaryAxis, a->m_secondaryAxis, a->m_rotation.m_angle.Get());
            Point("origin", a->m_origin);
            Matrix("rotation", a->m_rotation.m);
        } else if (auto* t = dynamic_cast<CIsffText*>(e)) {
            // The string is not escaped: a quote or line break inside the text appears as it is.
            Add(" font=%d just=%d size=%.8g,%.8g text=\"%s\"", t->GetFontNumber(), t->GetJustification(),
                t->GetLengthMultiplier(), t->GetHeightMultiplier(), t->GetText().GetString());
            Point("origin", t->m_origin);
            Matrix("rotation", t->m_rotation.m);
        } else if (auto* c = dynamic_cast<CIsffComplexShape*>(e)) {
            Add(" count=%u", c->m_elementCount);
        } else if (auto* n = dynamic_cast<CIsffTextNode*>(e)) {
            Add(" count=%u node=%u", n->m_elementCount, n->m_nodeNumber);
            Point("origin", n->m_origin);
        } else if (auto* cell = dynamic_cast<CIsffCellInst*>(e)) {
            Add(" name=\"%s\" class=%u", cell->GetName().GetString(), cell->m_class);
            Point("origin", cell->m_origin);
            Matrix("transform", cell->m_transform);
        } else if (auto* lib = dynamic_cast<CIsffCellHeader*>(e)) {
            Add(" name=\"%s\" celltype=%d", lib->GetName().GetString(), lib->m_cellType);
        } else if (auto* def = dynamic_cast<CIsffSharedCellDef*>(e)) {
            Add(" name=\"%s\"", def->GetName().GetString());
            Point("origin", def->m_origin);
        } else if (auto* inst = dynamic_cast<CIsffSharedCellInst*>(e)) {
            // This origin is printed from its integer members, unlike the floating-point origins
            // that go through Point.
            Add(" name=\"%s\" overrides=0x%X origin=(%d,%d,%d)", inst->GetName().GetString(), inst->m_overrides,
                inst->m_originPoint.m_x, inst->m_originPoint.m_y, inst->m_originPoint.m_z);
        } else if (auto* ref = dynamic_cast<CIsffReference*>(e)) {
            Add(" file=\"%s\" scale=%.10g clip=%d", ref->GetFileName().GetString(), ref->m_scale,
                static_cast<int>(ref->m_clipPoints.GetSize()));
        } else if (auto* sur = dynamic_cast<CIsffSurface3D*>(e)) {
            Add(" count=%u surface=%u", sur->m_elementCount, sur->m_surfaceType);
        } else if (auto* cone = dynamic_cast<CIsffCone3D*>(e)) {
            Add(" radii=%.10g,%.10g", cone->m_radius1, cone->m_radius2);
            Point("c1", cone->m_center1);
            Point("c2", cone->m_center2);
        } else if (auto* b = dynamic_cast<CIsffBSplineCurve*>(e)) {
            // The loops below run to the same counts that are printed here, so a reader can split
            // the list: poles in parentheses, then knots marked k and weights marked w, both as
            // stored integers.
            Add(" order=%d closed=%d rational=%d poles=%d knots=%d weights=%d", b->GetOrder(), b->IsClosed(),
                b->IsRational(), b->GetPoleCount(), b->GetKnotCount(), b->GetWeightCount());
            for (int i = 0; i < b->GetPoleCount(); ++i)
                Vertex(b->GetPoles()[i]);
            for (int i = 0; i < b->GetKnotCount(); ++i)
                Add(" k%d", b->m_knots.m_values[i]);
            for (int i = 0; i < b->GetWeightCount(); ++i)
                Add(" w%d", b->m_weights.m_values[i]);
        } else if (auto* dim = dynamic_cast<CIsffDimension*>(e)) {
            Add(" kind=%d points=%d blocks=%d", dim->GetDimensionType(), dim->GetPointCount(),
                static_cast<int>(dim->GetBlocks().GetSize()));
            for (int i = 0; i < dim->GetPointCount(); ++i) {
                // The unscaled form suits points of every kind: coordinates show as stored
                // integers, and association words are not spoiled by the UOR factor.
                Vertex(dim->GetAssocPoint(i));
                // GetText returns an empty string for a point without text, so each point still
                // gets its pair of quotes. It reads the first of the six text slots; the other
                // five are not shown.
                Add(" \"%s\"", dim->GetText(i).GetString());
            }
        } else if (auto* ml = dynamic_cast<CIsffMultiLine*>(e)) {
            Add(" lines=%d points=%d breaks=%d", ml->GetLineCount(), static_cast<int>(ml->m_points.GetSize()),
                static_cast<int>(ml->m_breaks.GetSize()));
            for (INT_PTR i = 0; i < ml->m_points.GetSize(); ++i)
                Add(" (%d,%d,%d)", ml->m_points[i].m_x, ml->m_points[i].m_y, ml->m_points[i].m_z);
        } else if (auto* rh = dynamic_cast<CIsffRasterHeader*>(e)) {
            Add(" format=%d size=%dx%d pixel=%.10g", rh->GetFormat(), rh->GetWidth(), rh->GetHeight(), rh->GetPixelSize());
            Point("origin", rh->m_origin);
        } else if (auto* rd = dynamic_cast<CIsffRasterData*>(e)) {
            Add(" row=%u pixels=%u bytes=%d", rd->m_offsets[1], rd->GetPixelCount(), static_cast<int>(rd->m_data.GetSize()));
        } else if (auto* s9 = dynamic_cast<CIsffSettings*>(e)) {
            Add(" units=%d/%d \"%s\"/\"%s\"", s9->GetSubunitsPerMaster(), s9->GetUorPerSubunit(),
                s9->GetMasterUnitName().GetString(), s9->GetSubUnitName().GetString());
            Point("origin", s9->m_globalOrigin);
        } else if (auto* nl = dynamic_cast<CIsffNamedLevel*>(e)) {
            // One call per level keeps a long table clear of the buffer limit, which then applies
            // to each name alone.
            for (INT_PTR i = 0; i < nl->m_levels.GetSize(); ++i)
                Add(" %u:\"%s\"", nl->m_levels[i].m_levelNumber, nl->m_levels[i].m_name.Get().GetString());
        } else if (auto* ts = dynamic_cast<CIsffTagSet*>(e)) {
            Add(" set=\"%s\" id=%d tags=%d", ts->GetSetName().GetString(), ts->GetSetId(), ts->GetTagCount());
        } else if (auto* tag = dynamic_cast<CIsffTag*>(e)) {
            // The value is shown through GetStringValue whatever its type; the type number before
            // it tells how to take the result.
            Add(" set=%d tag=%d value=%d:\"%s\"", tag->GetSetId(), tag->GetTagId(), tag->GetValueType(),
                tag->GetStringValue().GetString());
        } else if (auto* u = dynamic_cast<CIsffUnknown*>(e)) {
            // The size stands in for the content, so two unknown records of equal length with
            // different bytes look the same here.
            Add(" bytes=%d", static_cast<int>(u->m_body.GetSize()));
        }
    }

    bool m_offsets;
};

} // namespace

std::string DumpElementTree(const CIsffNodeList& nodes, bool offsets) {
    // A fresh printer per call, so no text carries over from an earlier dump. The roots are at
    // depth 0, and an empty list gives an empty string.
    Printer printer(offsets);
    printer.Nodes(nodes, 0);
    return printer.text;
}
