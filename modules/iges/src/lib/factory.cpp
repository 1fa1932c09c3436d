/*
 * Turns IGES entity type numbers into freshly allocated implementation objects, and keeps the two
 * lists that say which types count as curves or surfaces. General creation goes through a switch
 * behind a guard that turns memory exhaustion into null; the curve and surface creators first
 * consult their list and then take the same route. The type predicates read those same lists, so
 * an entity's family is judged by one rule at creation and afterwards. Nothing here counts a
 * reference or joins a pool: that is left to the caller.
 */
#include "factory.h"

#include "annotationimpl.h"
#include "curvesimpl.h"
#include "solidsimpl.h"
#include "structureimpl.h"
#include "surfacesimpl.h"

#include <new>

namespace IgesLib {

namespace {

// Allocation failures leave here as exceptions, so callers go through CreateEntityImpl, which
// turns them into null. A new type needs its case here, and also an entry in a list below if the
// curve or surface creator is to make it.
CIgesEntityImpl* Make(int type) {
    switch (type) {
    case 100:
        return new CIgesCircularArcImpl;
    case 102:
        return new CIgesCompositeCurveImpl;
    case 104:
        return new CIgesConicArcImpl;
    case 106:
        return new CIgesCopiousDataImpl;
    case 108:
        return new CIgesPlaneImpl;
    case 110:
        return new CIgesLineImpl;
    case 112:
        return new CIgesParametricSplineCurveImpl;
    case 114:
        return new CIgesParametricSplineSurfaceImpl;
    case 116:
        return new CIgesPointImpl;
    case 118:
        return new CIgesRuledSurfaceImpl;
    case 120:
        return new CIgesSurfaceOfRevolutionImpl;
    case 122:
        return new CIgesTabulatedCylinderImpl;
    case 123:
        return new CIgesDirectionImpl;
    case 124:
        return new CIgesTransformationMatrixImpl;
    case 126:
        return new CIgesRationalBSplineCurveImpl;
    case 128:
        return new CIgesRationalBSplineSurfaceImpl;
    case 141:
        return new CIgesBoundaryImpl;
    case 142:
        return new CIgesCurveOnAParametricSurfaceImpl;
    case 143:
        return new CIgesBoundedSurfaceImpl;
    case 144:
        return new CIgesTrimmedSurfaceImpl;
    case 150:
        return new CIgesBlockImpl;
    case 152:
        return new CIgesRightAngularWedgeImpl;
    case 154:
        return new CIgesRightCircularCylinderImpl;
    case 156:
        return new CIgesRightCircularConeFrustumImpl;
    case 158:
        return new CIgesSphereImpl;
    case 160:
        return new CIgesTorusImpl;
    case 162:
        return new CIgesSolidOfRevolutionImpl;
    case 164:
        return new CIgesSolidOfLinearExtrusionImpl;
    case 168:
        return new CIgesEllipsoidImpl;
    case 186:
        return new CIgesMSBOImpl;
    case 190:
        return new CIgesPlaneSurfaceImpl;
    case 192:
        return new CIgesRightCircularCylindricalSurfaceImpl;
    case 194:
        return new CIgesRightCircularConicalSurfaceImpl;
    case 196:
        return new CIgesSphericalSurfaceImpl;
    case 198:
        return new CIgesToroidalSurfaceImpl;
    // These numbers share one class, so the object is told which of them it stands for; the other
    // classes are built without an argument.
    case 202: case 204: case 206: case 210: case 216: case 218: case 220: case 222: case 228:
        return new CIgesAnnotationImpl(type);
    case 212:
        return new CIgesGeneralNoteImpl;
    case 214:
        return new CIgesLeaderArrowImpl;
    case 230:
        return new CIgesSectionedAreaImpl;
    case 304:
        return new CIgesLineFontDefinitionImpl;
    case 308:
        return new CIgesSubfigureDefinitionImpl;
    case 314:
        return new CIgesColorDefinitionImpl;
    case 402:
        return new CIgesAssociativityInstanceImpl;
    case 404:
        return new CIgesDrawingImpl;
    case 406:
        return new CIgesPropertyImpl;
    case 408:
        return new CIgesSingularSubfigureInstanceImpl;
    case 410:
        return new CIgesViewImpl;
    case 502:
        return new CIgesVertexListImpl;
    case 504:
        return new CIgesEdgeImpl;
    case 508:
        return new CIgesLoopImpl;
    case 510:
        return new CIgesFaceImpl;
    case 514:
        return new CIgesShellImpl;
    default:
        return nullptr;
    }
}

// Narrower than the switch above: 142 can be made as an entity, but it is not listed here, so
// CreateCurveImpl(142) answers null. Each number listed must also have a case in Make, or creation
// yields null.
bool InCurveList(int type) {
    switch (type) {
    case 100:
    case 102:
    case 104:
    case 106:
    case 110:
    case 112:
    case 126:
        return true;
    default:
        return false;
    }
}

// Membership follows this list, not the class name: 186 is in it, while 108 and 190 to 198 are
// left out although Make builds them.
bool InSurfaceList(int type) {
    switch (type) {
    case 114:
    case 118:
    case 120:
    case 122:
    case 128:
    case 143:
    case 144:
    case 186:
        return true;
    default:
        return false;
    }
}

} // namespace

// Null has two meanings that the caller cannot tell apart: an unsupported type number or no
// memory. Exceptions other than the two memory ones pass through.
CIgesEntityImpl* CreateEntityImpl(int type) {
    try {
        return Make(type);
    } catch (const std::bad_alloc&) {
        return nullptr;
    } catch (CMemoryException* e) {
        // MFC throws its exceptions by pointer, so the handler has to dispose of the object
        // itself.
        e->Delete();
        return nullptr;
    }
}

CIgesEntityImpl* CreateCurveImpl(int type) {
    return InCurveList(type) ? CreateEntityImpl(type) : nullptr;
}

CIgesEntityImpl* CreateSurfaceImpl(int type) {
    return InSurfaceList(type) ? CreateEntityImpl(type) : nullptr;
}

// Null answers false. The form number plays no part, so a 106 entity counts as a curve whatever
// its form.
bool IsCurveType(const CIgesEntityImpl* entity) {
    return entity && InCurveList(entity->m_nType);
}

bool IsSurfaceType(const CIgesEntityImpl* entity) {
    return entity && InSurfaceList(entity->m_nType);
}

} // namespace IgesLib
