#include "import/v7reader.h"

#include "v7/isffattrib.h"
#include "v7/isffcell.h"
#include "v7/isffcurve.h"
#include "v7/isffsettings.h"

#include "dbutil/linetype.h"
#include "model/dimensiongr.h"
#include "model/propertygr.h"

#include <cmath>

namespace {

// A point this far off the plane of the others shows that they lie in none.
constexpr double kOffPlane = 0.0001;

double SquaredLength(const CVertex& v) {
    return v.GetX() * v.GetX() + v.GetY() * v.GetY() + v.GetZ() * v.GetZ();
}

CVertex Cross(const CVertex& a, const CVertex& b) {
    return CVertex(a.GetY() * b.GetZ() - a.GetZ() * b.GetY(), a.GetZ() * b.GetX() - a.GetX() * b.GetZ(),
                   a.GetX() * b.GetY() - a.GetY() * b.GetX());
}

// The inverse of a matrix, or an empty one when it has none (an empty one is its own inverse).
CHMatrix Inverse(const CHMatrix& matrix) {
    CHMatrix inverse;
    if (!matrix.IsEmpty()) inverse.Attach(MatrixInvert(matrix.GetHandle()));
    return inverse;
}

bool IsPlanar(const CHMatrix& m) {
    return std::fabs(m.GetElement(0, 2)) <= kV7Tiny && std::fabs(m.GetElement(1, 2)) <= kV7Tiny &&
           std::fabs(m.GetElement(2, 0)) <= kV7Tiny && std::fabs(m.GetElement(2, 1)) <= kV7Tiny;
}

// The host's frame of a plane through three points with its rotation turned so that the plane's x
// axis keeps the direction of the world's, and the plane's origin at the first point: plane to
// world. Empty when the points give no plane.
CHMatrix PlaneFrame(const CVertex& t, const CVertex& u, const CVertex& w) {
    BOOL ok = FALSE;
    CHMatrix toPlane;
    toPlane.Attach(MatrixPlaneTo(CHVertex(t).GetHandle(), CHVertex(u).GetHandle(), CHVertex(w).GetHandle(), &ok));
    if (!ok) return CHMatrix();
    return toPlane;
}

} // namespace

CPropertyGr V7DefaultPen() {
    return CPropertyGr(-3, "CONTINUOUS", 0.0, "0", 2, 1, 0, 0, 0);
}

CBrushedPropertyGr V7DefaultProperties() {
    return CBrushedPropertyGr(V7DefaultPen(), "", -5, 1);
}

// ---- cursor -------------------------------------------------------------------------------------

CIsffNode* CIsffNodeCursor::Next() {
    if (AtEnd()) return nullptr;
    m_current = m_next++;
    return &*m_current;
}

void CIsffNodeCursor::ExpandCurrent() {
    if (m_current == m_list->end()) return;
    std::unique_ptr<CIsffNodeList> components = m_current->DetachChildren();
    if (!components || components->empty()) return;
    const CIsffNodeList::iterator first = components->begin();
    m_list->splice(std::next(m_current), *components);
    m_next = first;
}

// ---- names --------------------------------------------------------------------------------------

const char* GetDgnLineStyleName(int code) {
    // The framework's standard line types, by DGN code: their names follow the drawing's own styles.
    static CLineType* const kTypes[8] = {&GetLineTypeContinuous(), &GetLineTypeDot(),     &GetLineTypeDashed(),
                                         &GetLineTypeBorder(),     &GetLineTypeDashDot(), &GetLineTypeHidden(),
                                         &GetLineTypeDivide(),     &GetLineTypeCenter()};
    return kTypes[code >= 0 && code < 8 ? code : 0]->GetName();
}

CDgnPatternNames& CDgnPatternNames::Get() {
    static CDgnPatternNames names;
    return names;
}

CString CDgnPatternNames::Next(TableStruct* brushStyles) {
    CString name, previous;
    for (;;) {
        name.Format(m_format, m_counter++);
        // A pattern without a number gives one name only: it is taken as it is.
        if (!brushStyles || name == previous || BrushStyleGetID(brushStyles, name) == 0) return name;
        previous = name;
    }
}

// ---- geometry -----------------------------------------------------------------------------------

CHMatrix PlaneMatrixOfPoints(CVertex* first, CVertex* end) {
    if (first == end) return CHMatrix();
    const CVertex t = *first;
    const CVertex* u = nullptr;
    const CVertex* w = nullptr;
    for (const CVertex* p = first + 1; p != end && !u; ++p)
        if (!p->IsSamePoint(t)) u = p;
    for (const CVertex* p = u ? u + 1 : end; p != end && !w; ++p)
        if (!p->IsSamePoint(*u)) w = p;

    // World to the plane.
    CHMatrix toPlane;
    if (!u) {
        toPlane = CHMatrix(1);
        toPlane.Translate(CHVertex(0.0, 0.0, -t.GetZ()));
    } else if (!w) {
        const CVertex d = *u - t;
        const CVertex side = std::fabs(d.GetX()) <= kV7Tiny && std::fabs(d.GetY()) <= kV7Tiny
                                 ? CVertex(d.GetX(), -d.GetZ(), d.GetY())
                                 : CVertex(-d.GetY(), d.GetX(), d.GetZ());
        toPlane = PlaneFrame(t, *u, t + side);
    } else {
        const CVertex* far = u;
        for (const CVertex* p = first + 1; p != end; ++p)
            if (SquaredLength(*p - t) > SquaredLength(*far - t)) far = p;
        const CVertex axis = *far - t;
        const CVertex* wide = w;
        double widest = -1.0;
        for (const CVertex* p = first + 1; p != end; ++p) {
            const double d = SquaredLength(Cross(*p - t, axis));
            if (d > widest) {
                widest = d;
                wide = p;
            }
        }
        toPlane = PlaneFrame(t, *far, *wide);
    }
    if (toPlane.IsEmpty()) return CHMatrix();

    // The plane back to the world, turned about its own z so that its x axis keeps the world's
    // direction; a plane parallel to XY is only moved.
    CHMatrix frame = Inverse(toPlane);
    if (frame.IsEmpty()) return CHMatrix();
    const double tx = frame.Get30(), ty = frame.Get31(), tz = frame.Get32();
    frame.Set30(0.0);
    frame.Set31(0.0);
    frame.Set32(0.0);
    if (IsPlanar(frame)) {
        frame = CHMatrix(1);
    } else {
        const double x = frame.GetElement(0, 0), y = frame.GetElement(0, 1);
        const double h = std::hypot(x, y);
        if (h > kV7Tiny) {
            CHMatrix turn(1);
            turn.Set00(x / h);
            turn.Set01(y / h);
            turn.Set10(-y / h);
            turn.Set11(x / h);
            frame = frame * turn;
        }
    }
    frame.Set30(tx);
    frame.Set31(ty);
    frame.Set32(tz);

    // Into the plane; a point off it puts back what was moved.
    const CHMatrix back = Inverse(frame);
    if (back.IsEmpty()) return CHMatrix();
    const bool move = !frame.IsIdentity();
    for (CVertex* p = first; p != end; ++p) {
        if (move) p->TransformBy(back);
        if (std::fabs(p->GetZ()) >= kOffPlane) {
            if (move)
                for (CVertex* q = first; q <= p; ++q)
                    q->TransformBy(frame);
            return CHMatrix();
        }
    }
    for (CVertex* p = first; p != end; ++p)
        p->SetZ(0.0);
    return frame;
}

CVertex LeaderTextDirection(const CVertex& v, const CHMatrix& view) {
    CVertex d = v * view;
    d.SetZ(0.0);
    d = d.GetX() > 0 ? CVertex(-d.GetY(), d.GetX(), 0.0) : CVertex(d.GetY(), -d.GetX(), 0.0);
    d.TransformBy(Inverse(view));
    d.Normalize();
    return d;
}

int MapTerminatorStyle(int code, const CIsffDimension& dimension) {
    switch (code) {
    case 1: {
        int style = dimension.IsTerminatorFilled() ? 1 : dimension.IsTerminatorFillClear() ? 2 : 3;
        const double w = std::fabs(dimension.GetTerminatorWidth());
        const double hgt = dimension.GetTerminatorHeight();
        if (w > kV7Tiny) {
            if (w <= hgt / 2)
                style += 6;
            else if (w * hgt / 2 > 0.5773502691896257)
                style += 3;
        }
        return style;
    }
    case 2: return 10;
    case 3:
    case 4: return 11;
    default: return 0;
    }
}

void SetDimensionText(const CIsffDimension& dimension, int i, CDimension3D& host) {
    const CString text = dimension.GetText(i);
    if (text.IsEmpty()) return;
    const int star = text.Find('*');
    if (star < 0) {
        host.SetPrefix(text);
        return;
    }
    if (star > 0) host.SetPrefix(text.Left(star));
    host.SetSuffix(text.Mid(star + 1));
}
