/*
 * Holds the lifetime link between a public object and its implementation, the arithmetic of a 3 by
 * 4 transformation matrix, and the owned text of a string record. Either half of an object pair
 * may be destroyed first, and each destructor clears the other's pointer. Matrices are stored row
 * by row, with the translation in the fourth column.
 */
#include "objectimpl.h"

#include <cmath>
#include <cstring>
#include <new>

namespace IgesLib {

CIgesObject::~CIgesObject() {
    if (m_pImpl) m_pImpl->m_pPublic = nullptr;
}

CIgesObjectImpl::~CIgesObjectImpl() {
    if (m_pPublic) {
        // Cut the link before the delete, so that the public destructor does not reach back into
        // this half-destroyed object.
        m_pPublic->m_pImpl = nullptr;
        delete m_pPublic;
        m_pPublic = nullptr;
    }
}

// ---- CIgesMatrix ----------------------------------------------------------------------------------

CIgesMatrix::CIgesMatrix() : m{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0} {}

bool CIgesMatrix::IsIdentity() const {
    return IsEqual(CIgesMatrix());
}

bool CIgesMatrix::IsFinite() const {
    for (double v : m)
        if (!std::isfinite(v)) return false;
    return true;
}

// Exact comparison without tolerance; a matrix holding a NaN is not even equal to itself.
bool CIgesMatrix::IsEqual(const CIgesMatrix& other) const {
    for (int i = 0; i < 12; ++i)
        if (m[i] != other.m[i]) return false;
    return true;
}

CIgesMatrix CIgesMatrix::Compose(const CIgesMatrix& other) const {
    // (R1, T1) after (R2, T2): p -> R1 (R2 p + T2) + T1.
    CIgesMatrix r;
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 3; ++col) {
            double s = 0.0;
            for (int k = 0; k < 3; ++k)
                s += m[row * 4 + k] * other.m[k * 4 + col];
            r.m[row * 4 + col] = s;
        }
        // Order matters: with a scale of 2 and x shift 1 here, and a pure x shift of 3 in other,
        // the shift is 1 + 2 * 3 = 7; swapped, it is 3 + 1 = 4.
        double t = m[row * 4 + 3];
        for (int k = 0; k < 3; ++k)
            t += m[row * 4 + k] * other.m[k * 4 + 3];
        r.m[row * 4 + 3] = t;
    }
    return r;
}

CIgesTriple CIgesMatrix::Apply(const CIgesTriple& p) const {
    return CIgesTriple(m[0] * p.x + m[1] * p.y + m[2] * p.z + m[3], m[4] * p.x + m[5] * p.y + m[6] * p.z + m[7],
                       m[8] * p.x + m[9] * p.y + m[10] * p.z + m[11]);
}

// ---- CIgesString ----------------------------------------------------------------------------------

CIgesString::CIgesString(const CIgesString& other)
    : dBoxWidth(other.dBoxWidth), dBoxHeight(other.dBoxHeight), nFontCode(other.nFontCode),
      dSlantAngle(other.dSlantAngle), dRotationAngle(other.dRotationAngle), nMirror(other.nMirror),
      nRotateInternal(other.nRotateInternal), start(other.start) {
    SetText(other.m_pText);
}

CIgesString& CIgesString::operator=(const CIgesString& other) {
    if (this == &other) return *this;
    // The text goes first because its allocation can throw, and then no field has changed yet.
    SetText(other.m_pText);
    dBoxWidth = other.dBoxWidth;
    dBoxHeight = other.dBoxHeight;
    nFontCode = other.nFontCode;
    dSlantAngle = other.dSlantAngle;
    dRotationAngle = other.dRotationAngle;
    nMirror = other.nMirror;
    nRotateInternal = other.nRotateInternal;
    start = other.start;
    return *this;
}

CIgesString::~CIgesString() {
    delete[] m_pText;
}

// Null and empty text are both stored as null. The copy is made before the old buffer goes, so
// text may point into that buffer.
void CIgesString::SetText(LPCSTR text) {
    char* copy = nullptr;
    if (text && *text) {
        size_t n = std::strlen(text);
        copy = new char[n + 1];
        std::memcpy(copy, text, n + 1);
    }
    delete[] m_pText;
    m_pText = copy;
}

} // namespace IgesLib
