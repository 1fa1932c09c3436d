// OdDbHatch over the toolkit's HATCH body: boundary loops in the plane of its normal at its elevation,
// filled solid or outlined. A loop is a polyline (vertices with bulges) or a chain of edges (line
// segments and circular arcs). The toolkit keeps every loop as a chain of edges: a polyline loop comes
// back from it as line and arc edges.
#pragma once

#include "dwgobj/dbentity.h"

class DWGOBJ_API OdDbHatch : public OdDbToolkitEntity {
    DWGOBJ_DECLARE_MEMBERS(OdDbHatch)
public:
    enum HatchPatternType { kUserDefined = 0, kPreDefined = 1, kCustomDefined = 2 };
    enum HatchStyle { kNormal = 0, kOuter = 1, kIgnore = 2 };
    enum HatchLoopType { kDefault = 0, kExternal = 1, kPolyline = 2, kDerived = 4, kTextbox = 8, kOutermost = 0x10 };
    using EdgeArray = OdArray<OdGeCurve2d*>;

    OdDbHatch();
    ~OdDbHatch() override;

    bool associative() const;
    void setAssociative(bool associative);
    HatchPatternType patternType() const;
    OdString patternName() const;
    // The predefined pattern "SOLID" makes a solid fill; any other a pattern (drawn as its outlines:
    // the stand-in draws no pattern lines).
    void setPattern(HatchPatternType type, const OdString& name);
    bool isSolidFill() const;
    HatchStyle hatchStyle() const;
    void setHatchStyle(HatchStyle style);
    OdGeVector3d normal() const;
    void setNormal(const OdGeVector3d& normal);
    double elevation() const;
    void setElevation(double elevation);

    int numLoops() const;
    // The loop's type bits; OdError_InvalidIndex for another index.
    OdInt32 loopTypeAt(int index) const;
    // A polyline loop (kPolyline is added to the type): its vertices and their bulges (an empty
    // array: none).
    void appendLoop(OdInt32 loopType, const OdGePoint2dArray& vertices, const OdGeDoubleArray& bulges);
    // A loop of edges: the hatch takes the curves (they must come from new) and frees them.
    void appendLoop(OdInt32 loopType, const EdgeArray& edges);
    // A polyline loop's vertices and bulges (nothing for an edge loop).
    void getLoopAt(int index, OdGePoint2dArray& vertices, OdGeDoubleArray& bulges) const;
    // An edge loop's curves (still the hatch's; nothing for a polyline loop).
    void getLoopAt(int index, EdgeArray& edges) const;

    // A solid fill: its loops filled together (even-odd); a pattern: each loop as a closed polyline.
    bool worldDraw(OdGiWorldDraw* draw) const override;
    // Loops moved in the world. A transform that distorts arcs is refused (eCannotScaleNonUniformly).
    OdResult transformBy(const OdGeMatrix3d& xform) override;
    bool isPlanar() const override;

protected:
    OdResult dwgInExtra(OdDbDwgFiler* filer) override;
    void dwgOutExtra(OdDbDwgFiler* filer) const override;
    void clearExtra() override;
    OdResult bodyFromToolkit(TkDatabase* db, const TkEntityHeader& header, const TkEntityBody& body) override;
    bool bodyToToolkit(TkDatabase* db, TkEntityBody& body) const override;
    void dropBuffers(TkEntityBody& body) const override;
    void dxfOutField(const TkField& field, OdDbDxfFiler* filer) const override;
    bool dxfWritesField(const TkField& field) const override;
    bool dxfInGroup(const OdResBuf& item, OdDbDxfFiler* filer, OdResult* result) override;

private:
    class Loop;
    // The world points of each loop (arcs as chords), one loop after the other.
    void sample(OdGePoint3dArray& points, OdArray<OdInt32>& sizes) const;
    OdResult readDxfLoop(const OdResBuf& first, OdDbDxfFiler* filer);
    OdResult readDxfPatternLine(const OdResBuf& first, OdDbDxfFiler* filer);
    OdArray<Loop*> m_loops;        // owned
    OdBinaryData m_patternLines;   // the toolkit's layout of the pattern lines
    OdGePoint2d m_seed;
    bool m_readingSeeds = false;
};
using OdDbHatchPtr = OdSmartPtr<OdDbHatch>;
