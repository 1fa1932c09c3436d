/*
 * Writes a grid's settings into the variables of a drawing. No graphic comes of it, so
 * CreateGraphic returns null when it succeeds as well. The kind chooses the variable that receives
 * the value and decides which origin, angle and spacing variables are filled besides.
 */
#include "model/gridgr.h"

namespace {

constexpr double kDegreesPerRadian = 57.29577951308232;

} // namespace

IMPLEMENT_DYNAMIC(CGrid3D, CVertex3D)

CGrid3D::CGrid3D(int kind, int value, double x, double y, double z, int valuesGiven)
    : m_kind(kind), m_value(value) {
    Set(x, y, z);
    // The vertex's pen flag records whether values were given: 0 if they were, 1 if not.
    SetPenUp(valuesGiven ? 0 : 1);
}

CGrid3D::~CGrid3D() = default;

void CGrid3D::Assign(const CCommonGr& source) {
    const auto* other = dynamic_cast<const CGrid3D*>(&source);
    if (!other) AfxThrowInvalidArgException();
    if (other == this) return;
    CVertex::operator=(*other);
    m_kind = other->m_kind;
    m_value = other->m_value;
    for (int i = 0; i < 3; ++i)
        m_numbers[i] = other->m_numbers[i];
    m_colors[0] = other->m_colors[0];
    m_colors[1] = other->m_colors[1];
}

CCommonGr* CGrid3D::CreateDefault() const {
    return new CGrid3D(0, 0, 0.0, 0.0, 0.0, 1);
}

BYTE CGrid3D::GetKind() const {
    return static_cast<BYTE>(m_kind);
}

void CGrid3D::SetNumbers(double first, double second, double third) {
    m_numbers[0] = first;
    m_numbers[1] = second;
    m_numbers[2] = third;
}

void CGrid3D::SetColors(COLORREF first, COLORREF second) {
    m_colors[0] = first;
    m_colors[1] = second;
}

// Kinds other than 1 and 2, 0 included, share one variable.
int CGrid3D::GetVariableBase() const {
    switch (m_kind) {
    case 1:
        return DRAWING_VAR_GRID_KIND1;
    case 2:
        return DRAWING_VAR_GRID_KIND2;
    default:
        return DRAWING_VAR_GRID_OTHER;
    }
}

GraphicStruct* CGrid3D::CreateGraphic(AppStruct*, GraphicStruct*, DrawingStruct* drawing) {
    // A grid that is not set leaves the drawing's variables alone, the one that turns the grid on
    // included.
    if (!IsSet()) return nullptr;
    TableStruct* vars = DrawingRecVarTable(drawing);
    const int base = GetVariableBase();
    TableSetIntVar(vars, DRAWING_VAR_GRID_KIND, m_kind);
    TableSetIntVar(vars, base, m_value);
    // The two vertex variables change roles with the kind: kind 0 puts the location in the first
    // and zero in the second, while kind 2 puts the angle pair in the first and the location in
    // the second. Other kinds touch neither.
    if (m_kind == 0) {
        CHVertex origin(GetX(), GetY(), GetZ());
        CHVertex zero(0.0, 0.0, 0.0);
        TableSetVertexVar(vars, GetOriginVariable(), origin.GetHandle());
        TableSetVertexVar(vars, GetSecondOriginVariable(), zero.GetHandle());
    } else if (m_kind == 2) {
        // For kind 2, numbers of 5, 0.5236 and 10 give spacing 10 and an angle vertex of about
        // (30, 5).
        TableSetNumericVar(vars, GetSpacingVariable(), m_numbers[2]);
        // The angle goes in degrees, beside the first number.
        CHVertex angle(m_numbers[1] * kDegreesPerRadian, m_numbers[0], 0.0);
        CHVertex origin(GetX(), GetY(), GetZ());
        TableSetVertexVar(vars, GetOriginVariable(), angle.GetHandle());
        TableSetVertexVar(vars, GetSecondOriginVariable(), origin.GetHandle());
    }
    TableSetIntVar(vars, DRAWING_VAR_GRID_ON, 1);
    return nullptr;
}
