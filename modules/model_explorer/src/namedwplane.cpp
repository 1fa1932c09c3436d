// A named work plane over one entry of a drawing's coordinate-system table.
#include "namedwplane.h"

#include "auxnames.h"
#include "hosthelpers.h"
#include "kindhelpers.h"
#include "notifysinks.h"
#include "textarrays.h"

#include <gxole.h>

#include <cmath>
#include <cstring>

namespace wplane {

// Holds a work plane as three text arrays, an origin and the X and Z directions measured from it,
// and converts between them and the matrix of a coordinate-system entry. SetFromMatrix fills the
// arrays when the plane is attached or made from the drawing's current plane; GetMatrix goes the
// other way for storing, activating and comparing. The change flags that OnSetPropValue sets make
// GetMatrix build from the arrays; without an edit an attached plane takes the matrix its entry
// stores. The Y axis is not kept, as it follows from Z and X.
VertexStruct Point(double x, double y, double z) {
    VertexStruct v;
    VertexSet(&v, x, y, z);
    return v;
}

// With from given, a direction becomes an end point: from (1, 2, 3) the vector (1, 0, 0) gives (2,
// 2, 3). GetMatrix needs this form, because its helpers work on points.
VertexStruct Read(SAFEARRAY* array, const VertexStruct* from = nullptr) {
    VertexStruct v = Point(TextArrayNumber(array, 0), TextArrayNumber(array, 1), TextArrayNumber(array, 2));
    if (from) VertexSet(&v, v.x + from->x, v.y + from->y, v.z + from->z);
    return v;
}

// The end point of the unit axis from o towards p (p itself for a zero axis).
VertexStruct UnitEnd(const VertexStruct& o, const VertexStruct& p) {
    const double dx = p.x - o.x, dy = p.y - o.y, dz = p.z - o.z;
    const double length = std::sqrt(dx * dx + dy * dy + dz * dz);
    // The negated test catches a length that is not a number as well as zero, which could not be
    // divided by. From (1, 0, 0) towards (4, 4, 0) the length is 5 and the end point (1.6, 0.8,
    // 0).
    if (!(length > 0.0)) return p;
    return Point(o.x + dx / length, o.y + dy / length, o.z + dz / length);
}

VARIANT ArrayValue(SAFEARRAY* array) {
    VARIANT v;
    VariantInit(&v);
    if (array && SUCCEEDED(SafeArrayCopy(array, &v.parray))) v.vt = VT_ARRAY | VT_BSTR;
    return v;
}

} // namespace wplane

// Clear has to run first, since CommonConstruct creates only the arrays whose pointers are null,
// and InitProps last, since it reads them.
CNamedWPlane::CNamedWPlane(LPCSTR name, LONG, int kind)
    : CDrawingKind(kind ? kind : NOBJ_KIND_WORKPLANE, name) {
    Clear();
    CNamedWPlane::CommonConstruct();
    CNamedWPlane::InitProps();
}

CNamedWPlane::~CNamedWPlane() {
    for (SAFEARRAY* array : {m_position, m_xVector, m_upVector})
        if (array) SafeArrayDestroy(array);
}

// Only for an object that owns no arrays yet: the pointers are set to null without freeing what
// they pointed to.
void CNamedWPlane::Clear() {
    m_drawing = nullptr;
    m_ucsId = 0;
    m_position = m_xVector = m_upVector = nullptr;
    m_xChanged = m_upChanged = m_positionChanged = m_creating = 0;
}

void CNamedWPlane::CommonConstruct() {
    CNamedObject::CommonConstruct();
    m_viewByWorkPlane = 0;
    // Existing arrays are kept, so a second call does not bring back the default plane, which has
    // its origin at 0 and the X and Z axes of the world.
    if (!m_position) m_position = CreateTextArray({"0.0", "0.0", "0.0"});
    if (!m_xVector) m_xVector = CreateTextArray({"1.0", "0.0", "0.0"});
    if (!m_upVector) m_upVector = CreateTextArray({"0.0", "0.0", "1.0"});
}

// Returns the member itself by reference, so callers can replace the array through it. An id other
// than the two tested gives the position, so pass only the three array ids.
SAFEARRAY*& CNamedWPlane::ArrayOf(UINT id) {
    if (id == NOBJ_PROP_X_VECTOR) return m_xVector;
    if (id == NOBJ_PROP_UP_VECTOR) return m_upVector;
    return m_position;
}

void CNamedWPlane::InitProps() {
    CNamedObject::InitProps();
    VARIANT v = I4Value(m_viewByWorkPlane);
    AddProperty(NOBJ_PROP_VIEW_BY_WORKPLANE, v);
    for (UINT id : {NOBJ_PROP_POSITION, NOBJ_PROP_X_VECTOR, NOBJ_PROP_UP_VECTOR}) {
        v = wplane::ArrayValue(ArrayOf(id));
        AddProperty(id, v);
        VariantClear(&v);
    }
}

// The change flags stay set after this method returns, so GetMatrix goes on building from the
// arrays until the next property is written.
BOOL CNamedWPlane::OnSetPropValue(UINT id, const VARIANT& value) {
    // Only the property written now counts as changed: a later build without an edit takes the
    // stored matrix.
    m_xChanged = m_upChanged = m_positionChanged = 0;
    BOOL answer = TRUE;
    switch (id) {
    case NOBJ_PROP_POSITION:
    case NOBJ_PROP_X_VECTOR:
    case NOBJ_PROP_UP_VECTOR: {
        if (value.vt != (VT_ARRAY | VT_BSTR) || !value.parray) break; // other types are ignored
        (id == NOBJ_PROP_POSITION ? m_positionChanged : id == NOBJ_PROP_X_VECTOR ? m_xChanged : m_upChanged) = 1;
        SAFEARRAY*& member = ArrayOf(id);
        // When the caller passes the member itself there is nothing to copy, and freeing it would
        // destroy the value. Otherwise the copy is made first, so a failure leaves the old array
        // in place.
        if (member != value.parray) {
            SAFEARRAY* copy = nullptr;
            if (FAILED(SafeArrayCopy(value.parray, &copy))) return FALSE;
            if (member) SafeArrayDestroy(member);
            member = copy;
        }
        m_nLastPropId = id;
        if (m_pProps) m_pProps->SetValue(id, value);
        break;
    }
    case NOBJ_PROP_VIEW_BY_WORKPLANE: {
        VARIANT number;
        VariantInit(&number);
        if (FAILED(VariantChangeType(&number, &value, 0, VT_I4))) return FALSE;
        m_viewByWorkPlane = number.lVal;
        m_nLastPropId = id;
        if (m_pProps) m_pProps->SetValue(id, number);
        Notify(NOBJ_NOTIFY_VALUE);
        if (m_drawing && m_viewByWorkPlane) {
            MatrixStruct* matrix = MatrixNewEx();
            if (GetMatrix(matrix)) ViewAlongMatrix(0, matrix);
            MatrixDispose(&matrix);
        }
        break;
    }
    default:
        answer = CNamedObject::OnSetPropValue(id, value);
        break;
    }
    if (answer) {
        // The result is ignored, so a plane without an entry accepts the property as well. An
        // array property given a value of an ignored type also gets here.
        UpdateAttachment();
        RedrawActiveViewport();
    }
    return answer;
}

BOOL CNamedWPlane::GetPropValue(UINT id, VARIANT* value) {
    if (!value) return FALSE;
    switch (id) {
    case NOBJ_PROP_POSITION:
    case NOBJ_PROP_X_VECTOR:
    case NOBJ_PROP_UP_VECTOR:
        VariantClear(value);
        *value = wplane::ArrayValue(ArrayOf(id));
        return TRUE;
    case NOBJ_PROP_VIEW_BY_WORKPLANE:
        VariantClear(value);
        *value = I4Value(m_viewByWorkPlane);
        return TRUE;
    case NOBJ_PROP_ACTIVE:
        // Worked out on each request, because the answer depends on the drawing's current work
        // plane and not on a flag stored earlier.
        m_bActive = IsActivePlane();
        VariantClear(value);
        *value = I4Value(m_bActive ? 1 : 0);
        return TRUE;
    default:
        return CNamedObject::GetPropValue(id, value);
    }
}

CNamedWPlane* CNamedWPlane::CreateCopy(LPCSTR name, DWORD flags, DrawingStruct*, DWORD) {
    auto* copy = new CNamedWPlane(CopyName(this, name), 0, m_nKind);
    CopyTo(copy, flags | NOBJ_COPY_NOATTACH); // a copy never attaches
    return copy;
}

CNamedWPlane* CNamedWPlane::CreateNew(LPCSTR name, DWORD flags, DrawingStruct* drawing, DWORD id) {
    CNamedWPlane* copy = CreateCopy(name, flags, drawing, id);
    if (drawing && copy) {
        // With no current matrix, SetFromMatrix changes nothing and the copied values stay. The
        // new plane is still detached; CreateAttachment gives it an entry.
        copy->SetFromMatrix(DrawingGetWorkPlaneMatrix(drawing));
        copy->FireChangeValue(0);
    }
    return copy;
}

BOOL CNamedWPlane::CopyTo(CNamedObject* target, DWORD flags) {
    if (!CNamedObject::CopyTo(target, flags)) return FALSE;
    auto* plane = dynamic_cast<CNamedWPlane*>(target);
    if (plane && (flags & NOBJ_COPY_VALUES)) {
        for (UINT id : {NOBJ_PROP_POSITION, NOBJ_PROP_X_VECTOR, NOBJ_PROP_UP_VECTOR}) {
            SAFEARRAY*& to = plane->ArrayOf(id);
            SAFEARRAY* copy = nullptr;
            if (ArrayOf(id) && SUCCEEDED(SafeArrayCopy(ArrayOf(id), &copy))) {
                if (to) SafeArrayDestroy(to);
                to = copy;
            }
        }
        plane->m_viewByWorkPlane = m_viewByWorkPlane;
    }
    return TRUE;
}

BOOL CNamedWPlane::OnChangeName(LPCSTR name) {
    if (!CheckAttachment()) return FALSE;
    if (name && std::strlen(name) < 256) return CNamedObject::OnChangeName(name);
    // Refused: the old name stays (the framework keeps the name only when this answers TRUE).
    RefuseName(this);
    return FALSE;
}

BOOL CNamedWPlane::OnActivate() {
    if (!GetOwner()) return FALSE;
    if (m_pProps && m_drawing) {
        CopyNObjCollectionTo(GetOwner(), m_pProps, 1);
        GraphicStruct* plane = DrawingGetWorkPlaneGraphic(m_drawing);
        const MatrixStruct* current = plane ? GraphicGetMatrix(plane) : nullptr;
        if (current && MatrixIsOrtho(current)) {
            // Starts as a copy of the current matrix because GetMatrix can fail without writing;
            // the host is then sent the plane it already has.
            MatrixStruct* matrix = MatrixCopyEx(current);
            GetMatrix(matrix);
            SendWorkPlaneMatrix(HostHandleToI4(m_drawing), MatrixIsIdentity(matrix) ? nullptr : matrix, 0);
            MatrixDispose(&matrix);
        }
    }
    if (m_drawing) MarkDrawingModified(m_drawing);
    return CNamedObject::OnActivate();
}

BOOL CNamedWPlane::OnDelete() {
    DeleteAttachment();
    return TRUE;
}

BOOL CNamedWPlane::GetAttachment(void** handle, DWORD* id) {
    if (handle) *handle = m_drawing;
    if (id) *id = static_cast<DWORD>(m_ucsId);
    return TRUE;
}

BOOL CNamedWPlane::CanDelete() {
    TableStruct* table = m_drawing ? UcsGetHandle(m_drawing) : nullptr;
    // The table keeps at least one entry: with a count of 1 the answer is FALSE.
    return table && TableCount(table) > 1;
}

BOOL CNamedWPlane::Attach(void* drawing, DWORD id) {
    m_drawing = static_cast<DrawingStruct*>(drawing);
    m_ucsId = static_cast<TableEntry>(id);
    CNamedObject::Attach(drawing, id); // the collection finds it by its attachment
    InitFromAttachment(FALSE);
    return TRUE;
}

BOOL CNamedWPlane::IsAttached(DrawingStruct* drawing, DWORD id, int kind) {
    const int k = kind & 0xFFFF;
    return (k == 0 || k == m_nKind) && drawing == m_drawing && static_cast<TableEntry>(id) == m_ucsId;
}

BOOL CNamedWPlane::IsKind(DrawingStruct*, GraphicStruct* graphic) {
    MatrixStruct* plane = MatrixNewEx();
    GetMatrix(plane);
    const MatrixStruct* own = graphic ? GraphicGetMatrix(graphic) : nullptr;
    // A graphic without a matrix, or no graphic at all, counts as lying in the world plane, so it
    // matches when this plane's matrix is the identity.
    const BOOL answer = own ? MatrixEqual(own, plane) : MatrixIsIdentity(plane);
    MatrixDispose(&plane);
    return answer;
}

BOOL CNamedWPlane::CheckAttachment() {
    if (!m_drawing || !m_ucsId) return FALSE;
    MatrixStruct* copy = UcsGetCopyOfMatrix(m_drawing, m_ucsId);
    const BOOL exists = copy != nullptr;
    MatrixDispose(&copy);
    return exists;
}

BOOL CNamedWPlane::InitFromAttachment(BOOL fire) {
    TableStruct* table = m_drawing ? UcsGetHandle(m_drawing) : nullptr;
    if (!CheckAttachment() || !table) return FALSE;
    MatrixStruct* copy = UcsGetCopyOfMatrix(m_drawing, m_ucsId);
    if (SetFromMatrix(copy)) {
        char name[260] = "";
        TableEntryGetName(table, m_ucsId, name, sizeof name);
        m_strName = name;
        ShowNameProperty(this, name);
        if (fire) FireChangeValue(0);
    }
    MatrixDispose(&copy);
    return TRUE;
}

BOOL CNamedWPlane::UpdateAttachment() {
    if (!m_drawing || !m_ucsId) return FALSE;
    TableStruct* table = UcsGetHandle(m_drawing);
    char name[260] = "";
    TableEntryGetName(table, m_ucsId, name, sizeof name);
    if (m_strName != name) TableEntrySetName(table, m_ucsId, m_strName);
    MatrixStruct* matrix = MatrixNewEx();
    // GetMatrix fails when the axes give no basis; the name is still stored, and the matrix in the
    // entry stays as it was.
    const BOOL built = GetMatrix(matrix);
    if (built && MatrixIsOrtho(matrix)) {
        if (MatrixIsIdentity(matrix)) {
            MatrixDispose(&matrix);
            matrix = MatrixSingle();
        }
        m_ucsId = UcsSetMatrix(m_drawing, m_ucsId, matrix);
    }
    MatrixDispose(&matrix);
    // UcsSetMatrix may answer with another id, so the name is written once more under the id that
    // is now stored.
    TableEntrySetName(DrawingGetTableEx(m_drawing, DRAWING_TABLE_UCS), m_ucsId, m_strName);
    MarkDrawingModified(m_drawing);
    return built;
}

BOOL CNamedWPlane::CreateAttachment(void* drawing, DWORD) {
    m_drawing = static_cast<DrawingStruct*>(drawing);
    if (!m_drawing) return FALSE;
    // Makes GetMatrix build from the arrays even if the id of an earlier entry is still stored.
    m_creating = 1;
    MatrixStruct* matrix = MatrixNewEx();
    GetMatrix(matrix);
    {
        CNotifySinkLock lock(UcsGetHandle(m_drawing));
        m_ucsId = UcsNew(m_drawing, m_strName, MatrixIsIdentity(matrix) ? nullptr : matrix);
    }
    MatrixDispose(&matrix);
    if (m_ucsId) CNamedObject::Attach(m_drawing, static_cast<DWORD>(m_ucsId));
    return m_ucsId != 0;
}

BOOL CNamedWPlane::DeleteAttachment() {
    if (!m_drawing) return FALSE;
    UcsDelete(m_drawing, m_ucsId);
    MarkDrawingModified(m_drawing);
    return TRUE;
}

BOOL CNamedWPlane::IsActivePlane() {
    if (!m_drawing) return FALSE;
    const MatrixStruct* current = DrawingGetWorkPlaneMatrix(m_drawing);
    MatrixStruct* plane = MatrixNewEx();
    GetMatrix(plane);
    const BOOL active = MatrixEqual(current, plane) || IsMatrixOnWorkPlane(current, plane, 1);
    MatrixDispose(&plane);
    return active;
}

// Gives the end point, measured from a, of the cross product of b - a and c - a. The order of b
// and c sets the direction: with a at the origin, (0, 0, 1) and (1, 0, 0) give (0, 1, 0), and
// swapped they give (0, -1, 0).
VertexStruct CNamedWPlane::CrossPoint(const VertexStruct& a, const VertexStruct& b, const VertexStruct& c) {
    const double ux = b.x - a.x, uy = b.y - a.y, uz = b.z - a.z;
    const double vx = c.x - a.x, vy = c.y - a.y, vz = c.z - a.z;
    return wplane::Point(a.x + uy * vz - uz * vy, a.y + uz * vx - ux * vz, a.z + ux * vy - uy * vx);
}

// Works with the end points of the axes and writes into the caller's matrix, which is left
// untouched when the answer is FALSE.
BOOL CNamedWPlane::GetMatrix(MatrixStruct* matrix) {
    if (!m_position || !m_xVector || !m_upVector || !matrix) {
        m_creating = 0;
        return FALSE;
    }
    const VertexStruct o = wplane::Read(m_position);
    VertexStruct x = wplane::Read(m_xVector, &o);
    VertexStruct z = wplane::Read(m_upVector, &o);
    VertexStruct y = CrossPoint(o, z, x);
    // An edit can leave the axes askew, and the one not edited then gives way. With Z at (0, 0, 1)
    // and X changed to (1, 0, 1), Y is (0, 1, 0) and Z becomes (-1, 0, 1), perpendicular to X
    // again. The arrays keep their texts; only the matrix gets the corrected axis.
    if (!IsOrtoBasis(&o, &x, &y, &z)) {
        if (m_xChanged)
            z = CrossPoint(o, x, y); // the Z axis stands perpendicular to the new X axis
        else if (m_upChanged)
            x = CrossPoint(o, y, z); // the X axis stands perpendicular to the new Z axis
        if (!IsOrtoBasis(&o, &x, &y, &z)) return FALSE;
    }
    if (m_positionChanged || m_xChanged || m_upChanged || m_creating || !m_ucsId) {
        // Unit axes: a plane is a rotation and an offset, whatever the lengths typed.
        const VertexStruct xe = wplane::UnitEnd(o, x), ye = wplane::UnitEnd(o, y), ze = wplane::UnitEnd(o, z);
        MatrixStruct* basis = MatrixBasisFm(&o, &xe, &ye, &ze);
        for (int i = 0; i < 16; ++i)
            MatrixSetElement(matrix, i / 4, i % 4, MatrixGetElement(basis, i / 4, i % 4));
        MatrixDispose(&basis);
    } else if (const MatrixStruct* stored = UcsGetMatrix(m_drawing, m_ucsId)) {
        for (int i = 0; i < 16; ++i)
            MatrixSetElement(matrix, i / 4, i % 4, MatrixGetElement(stored, i / 4, i % 4));
    } else {
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                MatrixSetElement(matrix, r, c, r == c ? 1.0 : 0.0);
    }
    m_creating = 0;
    return TRUE;
}

BOOL CNamedWPlane::SetFromMatrix(const MatrixStruct* matrix) {
    if (!m_position || !m_xVector || !m_upVector || !matrix) return FALSE;
    MatrixStruct* copy = MatrixCopyEx(matrix);
    // Three points are enough to get the plane back: for a pure offset of (5, 0, 0) they land on
    // (5, 0, 0), (6, 0, 0) and (5, 0, 1), and the differences from the first give X (1, 0, 0) and
    // Z (0, 0, 1).
    VertexStruct o = wplane::Point(0, 0, 0), x = wplane::Point(1, 0, 0), z = wplane::Point(0, 0, 1);
    for (VertexStruct* v : {&o, &x, &z})
        VertexTransform(v, copy);
    MatrixDispose(&copy);
    const double values[3][3] = {{o.x, o.y, o.z}, {x.x - o.x, x.y - o.y, x.z - o.z}, {z.x - o.x, z.y - o.y, z.z - o.z}};
    SAFEARRAY* arrays[3] = {m_position, m_xVector, m_upVector};
    for (int a = 0; a < 3; ++a)
        for (LONG i = 0; i < 3; ++i)
            TextArrayPutNumber(arrays[a], i, values[a][i]);
    // The property collection shows the new texts.
    if (m_pProps)
        for (UINT id : {NOBJ_PROP_POSITION, NOBJ_PROP_X_VECTOR, NOBJ_PROP_UP_VECTOR}) {
            VARIANT v = wplane::ArrayValue(ArrayOf(id));
            m_pProps->SetValue(id, v);
            VariantClear(&v);
        }
    return TRUE;
}
