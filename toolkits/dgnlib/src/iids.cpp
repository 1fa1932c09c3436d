// The interfaces' ids. Each is unique: the query tells interfaces apart by it.
#include "dgnlib/elements.h"

namespace Dgn8 {

const Iid IDPElement::m_iid{0x00000201};
const Iid IDPLevel::m_iid{0x00000202};
const Iid IDPElementHeader::m_iid{0x00000203};
const Iid IDPDisplayHeader::m_iid{0x00000204};
const Iid IDPComplexElement::m_iid{0x00000205};
const Iid IDPComplexShape::m_iid{0x00000206};
const Iid IDPExtensiveElement::m_iid{0x00000207};
const Iid IDPSmartDataCell::m_iid{0x00000208};
const Iid IDPSmartDataCell2::m_iid{0x00000209};
const Iid IDPBRepCell::m_iid{0x0000020A};
const Iid IDPLine2D::m_iid{0x0000020B};
const Iid IDPLine3D::m_iid{0x0000020C};
const Iid IDPMultiVertices::m_iid{0x0000020D};
const Iid IDPMultiVertices2D::m_iid{0x0000020E};
const Iid IDPMultiVertices3D::m_iid{0x0000020F};
const Iid IDPEllipse::m_iid{0x00000210};
const Iid IDPEllipse2D::m_iid{0x00000211};
const Iid IDPEllipse3D::m_iid{0x00000212};
const Iid IDPArc::m_iid{0x00000213};
const Iid IDPArc2D::m_iid{0x00000214};
const Iid IDPArc3D::m_iid{0x00000215};
const Iid IDPMeshHeader::m_iid{0x00000216};
const Iid IDPMeshHeaderNonIndexed::m_iid{0x00000217};
const Iid IDPMeshHeaderIndexed::m_iid{0x00000218};
const Iid IDPCell::m_iid{0x00000219};
const Iid IDPSharedCellDefinition::m_iid{0x0000021A};
const Iid IDPSharedCellInstance::m_iid{0x0000021B};
const Iid IDPTextNode::m_iid{0x0000021C};
const Iid IDPTextNode2D::m_iid{0x0000021D};
const Iid IDPTextNode3D::m_iid{0x0000021E};
const Iid IDPElementRef::m_iid{0x0000021F};
const Iid IDPAttribute::m_iid{0x00000220};
const Iid IDPElementList::m_iid{0x00000221};
const Iid IDPText::m_iid{0x00000222};
const Iid IDPText2D::m_iid{0x00000223};
const Iid IDPText3D::m_iid{0x00000224};
const Iid IDPAttribute2D::m_iid{0x00000225};
const Iid IDPAttribute3D::m_iid{0x00000226};
const Iid IDPDimension::m_iid{0x00000227};
const Iid IDPDimension2::m_iid{0x00000228};
// Curve facets keep a block of their own.
const Iid IDPCurve2D::m_iid{0x00000238};
const Iid IDPCurve3D::m_iid{0x00000239};
const Iid IDPBSpline::m_iid{0x0000023A};
const Iid IDPReferenceElement2::m_iid{0x00000230};
// Dimension orientations, multilines and fills.
const Iid IDPDimension2D::m_iid{0x00000231};
const Iid IDPDimension3D::m_iid{0x00000232};
const Iid IDPMultiLine::m_iid{0x00000233};
const Iid IDPFillStyle::m_iid{0x00000234};
// Cones, B-spline surfaces, 3D surfaces and solids: facets in a block of their own, the value
// objects they hand out in another.
const Iid IDPElementProperties::m_iid{0x0000023B};
const Iid IDPCone::m_iid{0x0000023C};
const Iid IDPBSplineSurface::m_iid{0x0000023D};
const Iid IDP3DObject::m_iid{0x0000023E};
const Iid IDPRuleArc::m_iid{0x0000023F};
const Iid IDPPoint::m_iid{0x00000350};
const Iid IDPRotation::m_iid{0x00000351};
const Iid IDPFlagWord::m_iid{0x00000352};
// Dimension points are objects of their own, no element facets.
const Iid IDPDimensionPoint::m_iid{0x00000360};
const Iid IDPDimensionPoint2::m_iid{0x00000361};

} // namespace Dgn8
