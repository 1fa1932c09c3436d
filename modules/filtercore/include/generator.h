// CGenerator: the class every writer derives from: an export (CExport) with a capability table
// (CSupport) and the output operations the dispatcher sends the graphics of a drawing to. Every output
// operation does nothing, or answers false (refused), until a writer overrides it.
#pragma once

#include "export.h"
#include "model/propertygr.h"
#include "model/rect3d.h"
#include "model/vertex3d.h"
#include "support.h"

class C3DMesh;
class CArc3D;
class CBitmap3D;
class CBlock3D;
class CCurve3D;
class CDrawingPalette;
class CInsert3D;
class CMultiLine3D;
class CPoint3D;
class CSphere;
class CText3D;
class CXReferenceGr;

class CGenerator : public CExport, public CSupport {
public:
    // The arguments of CExport; `defaults` are default brushed properties a writer may keep (a copy is
    // kept).
    CGenerator(AppStruct* app, GraphicStruct* spaceRoot, DrawingStruct* drawing, CHMatrix transform,
               DWORD selectionMask, const char* title, const CBrushedPropertyGr& defaults = CBrushedPropertyGr());
    ~CGenerator() override;

    CGenerator* GetGenerator() override { return this; }
    CSupport* GetSupport() override { return this; }

    // Slots 22-47.
    virtual void BeginExport();
    virtual void EndExport();
    virtual int ExportArc(CArc3D& arc);
    virtual int ExportPoint(CPoint3D& point);
    virtual void ExportCurve(CCurve3D& curve);
    virtual int ExportSpline(CCurve3D& curve);
    virtual void ExportPolyline(CPolyLine3D& polyline);
    virtual void ExportText(CText3D& text);
    virtual int WantsTextOutlines();
    virtual void ExportBitmap(CBitmap3D& bitmap);
    virtual int ExportSurface(CSurface& surface);
    virtual int ExportMesh(C3DMesh& mesh);
    virtual void BeginBlock(CBlock3D& block);
    virtual void EndBlock(CBlock3D& block);
    virtual void ExportInsert(CInsert3D& insert);
    virtual int ExportXReference(CXReferenceGr& reference);
    virtual void SetExtents(CRect3D& extents);
    virtual void ExportViewport(GraphicStruct* viewport);
    virtual void BeginGroup(CGroup3D& group);
    // Calls CloseGroup.
    virtual void EndGroup(CGroup3D& group);
    virtual void CloseGroup();
    virtual int ExportSphere(CSphere& sphere);
    virtual int ExportMultiLine(CMultiLine3D& multiLine);
    virtual int ExportLight(const CParserContext& context);
    // Answers 1; nothing asks.
    virtual int Reserved46(int value);
    // The writer's palette, which the walk fills with the drawing's colours; none by default.
    virtual CDrawingPalette* GetPalette();

    // Drawing-wide values, set by the walk before BeginExport.
    void SetDrawingExtents(const CRect3D& extents) { m_extents.Assign(extents); }
    const CRect3D& GetDrawingExtents() const { return m_extents; }
    // (-x, -y, 0) of the page's first corner.
    void SetOrigin(const CVertex& origin) { m_origin = origin; }
    const CVertex3D& GetOrigin() const { return m_origin; }
    // Paper size in inches.
    void SetPaperSize(double width, double height) {
        m_paperWidth = width;
        m_paperHeight = height;
    }
    double GetPaperWidth() const { return m_paperWidth; }
    double GetPaperHeight() const { return m_paperHeight; }
    // The size of the drawing's unit in inches.
    void SetUnitFactor(double factor) { m_unitFactor = factor; }
    double GetUnitFactor() const { return m_unitFactor; }
    // The scale that fits the page on the paper.
    void SetFitScale(double scale) { m_fitScale = scale; }
    double GetFitScale() const { return m_fitScale; }
    const CBrushedPropertyGr& GetDefaultProperties() const { return m_defaults; }

private:
    CVertex3D m_origin;
    double m_paperHeight = 0.0;
    double m_paperWidth = 0.0;
    double m_unitFactor = 0.0;
    double m_fitScale = 1.0;
    CRect3D m_extents;
    CBrushedPropertyGr m_defaults;
};
