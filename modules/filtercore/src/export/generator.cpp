// The capability defaults and the output operations every writer starts from.
#include "generator.h"

// Read from a member, so two exporters can answer differently; the other capability answers in
// this file are constants.
int CSupport::SupportsHiddenSegments() {
    return m_hiddenSegments;
}
int CSupport::ExportsHiddenGraphics() {
    return 0;
}
int CSupport::ExportsHiddenLayers() {
    return 0;
}
// Answers 1 while fill, blocks, spheres and multi-lines answer 0 by default, so this default is
// the one in force alongside those refusals.
int CSupport::ExplodeUnsupported() {
    return 1;
}
int CSupport::SupportsMultilineText() {
    return 0;
}
int CSupport::SupportsOverline() {
    return 0;
}
int CSupport::SupportsUnderline() {
    return 0;
}
int CSupport::KeepAttributes() {
    return 0;
}
int CSupport::SupportsBlocks() {
    return 0;
}
int CSupport::Reserved9() {
    return 0;
}
int CSupport::SupportsViewports() {
    return 0;
}
int CSupport::SharesViewportContent() {
    return 0;
}
// The two space answers are opposites by default: 0 here and 1 from ExportActiveSpace.
int CSupport::ExportModelSpace() {
    return 0;
}
int CSupport::ExportActiveSpace() {
    return 1;
}
// Line widths and line styles are both on by default, whereas SupportsFill is off.
int CSupport::SupportsLineWidths() {
    return 1;
}
int CSupport::SupportsFill() {
    return 0;
}
int CSupport::SupportsSpheres() {
    return 0;
}
int CSupport::KeepsArcTransform() {
    return 0;
}
int CSupport::SupportsTransformedText() {
    return 0;
}
int CSupport::SupportsRotatedArcs() {
    return 0;
}
int CSupport::KeepsPolylineTransform() {
    return 0;
}
int CSupport::SupportsLineStyles() {
    return 1;
}
int CSupport::SupportsMultiLines() {
    return 0;
}
int CSupport::Reserved23() {
    return 0;
}
int CSupport::SupportsLights() {
    return 0;
}
int CSupport::SupportsUnboundedLines() {
    return 0;
}
int CSupport::HoldsTexts() {
    return 1;
}
int CSupport::IgnoreLayerOrder() {
    return 0;
}

// The matrix arrives by value and is moved into CExport, so code added to this constructor must
// not read the parameter afterwards.
CGenerator::CGenerator(AppStruct* app, GraphicStruct* spaceRoot, DrawingStruct* drawing, CHMatrix transform,
                       DWORD selectionMask, const char* title, const CBrushedPropertyGr& defaults)
    : CExport(app, spaceRoot, drawing, std::move(transform), selectionMask, title), m_defaults(defaults) {}

CGenerator::~CGenerator() = default;

// From here on the void operations do nothing, except that EndGroup calls CloseGroup. The int ones
// return 0 without touching their argument, except Reserved46, which returns 1.
void CGenerator::BeginExport() {}
void CGenerator::EndExport() {}
int CGenerator::ExportArc(CArc3D&) {
    return 0;
}
int CGenerator::ExportPoint(CPoint3D&) {
    return 0;
}
void CGenerator::ExportCurve(CCurve3D&) {}
int CGenerator::ExportSpline(CCurve3D&) {
    return 0;
}
void CGenerator::ExportPolyline(CPolyLine3D&) {}
void CGenerator::ExportText(CText3D&) {}
int CGenerator::WantsTextOutlines() {
    return 0;
}
void CGenerator::ExportBitmap(CBitmap3D&) {}
int CGenerator::ExportSurface(CSurface&) {
    return 0;
}
int CGenerator::ExportMesh(C3DMesh&) {
    return 0;
}
void CGenerator::BeginBlock(CBlock3D&) {}
void CGenerator::EndBlock(CBlock3D&) {}
void CGenerator::ExportInsert(CInsert3D&) {}
int CGenerator::ExportXReference(CXReferenceGr&) {
    return 0;
}
void CGenerator::SetExtents(CRect3D&) {}
void CGenerator::ExportViewport(GraphicStruct*) {}
void CGenerator::BeginGroup(CGroup3D&) {}
// The group argument is dropped and the work passes to CloseGroup. A replacement for EndGroup that
// skips this call also skips whatever CloseGroup does.
void CGenerator::EndGroup(CGroup3D&) {
    CloseGroup();
}
void CGenerator::CloseGroup() {}
int CGenerator::ExportSphere(CSphere&) {
    return 0;
}
int CGenerator::ExportMultiLine(CMultiLine3D&) {
    return 0;
}
int CGenerator::ExportLight(const CParserContext&) {
    return 0;
}
// Answers 1 whatever the argument, unlike the other int operations here.
int CGenerator::Reserved46(int) {
    return 1;
}
// Null stands for no palette, so a caller has to test the result before using it.
CDrawingPalette* CGenerator::GetPalette() {
    return nullptr;
}
