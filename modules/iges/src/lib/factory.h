// The entity factories: one implementation per supported type number, null for any other.
#pragma once

namespace IgesLib {

class CIgesEntityImpl;

CIgesEntityImpl* CreateEntityImpl(int type);
// Children of the curve and surface families.
CIgesEntityImpl* CreateCurveImpl(int type);
CIgesEntityImpl* CreateSurfaceImpl(int type);
bool IsCurveType(const CIgesEntityImpl* entity);
bool IsSurfaceType(const CIgesEntityImpl* entity);

} // namespace IgesLib
