/*
 * Gives plain CVertex coordinates the assignment and creation interface of CCommonGr; a source of
 * another class throws.
 */
#include "model/vertex3d.h"

IMPLEMENT_DYNAMIC(CVertex3D, CCommonGr)

CVertex3D::~CVertex3D() = default;

void CVertex3D::Assign(const CCommonGr& source) {
    const auto* other = dynamic_cast<const CVertex3D*>(&source);
    if (!other) AfxThrowInvalidArgException();
    CVertex::operator=(*other);
}

CCommonGr* CVertex3D::CreateDefault() const {
    return new CVertex3D();
}
