// Implementations of the solid entities: constructive primitives and the boundary representation.
#pragma once

#include "curvesimpl.h"

#include "igeslib/igessolids.h"

#include <vector>

namespace IgesLib {

class CIgesBlockImpl : public CIgesEntityImpl {
public:
    CIgesBlockImpl();
    void GetParameter(VARIANT& value) override;
    bool SetParameter(const VARIANT& value) override;
    // Only the x and z axes are kept; y follows as z cross x, which for these defaults gives (0,
    // 1, 0). A change to one axis has to keep it perpendicular to the other, or the implied frame
    // is no longer orthogonal.
    double m_lx = 1.0, m_ly = 1.0, m_lz = 1.0;
    CIgesTriple m_corner, m_xAxis{1, 0, 0}, m_zAxis{0, 0, 1};
};

class CIgesRightAngularWedgeImpl : public CIgesEntityImpl {
public:
    CIgesRightAngularWedgeImpl();
    void GetParameter(VARIANT& value) override;
    bool SetParameter(const VARIANT& value) override;
    // m_ltx starts equal to m_lx, so a new wedge has no taper until one of the two changes.
    double m_lx = 1.0, m_ly = 1.0, m_lz = 1.0, m_ltx = 1.0;
    CIgesTriple m_corner, m_xAxis{1, 0, 0}, m_zAxis{0, 0, 1};
};

class CIgesRightCircularCylinderImpl : public CIgesEntityImpl {
public:
    CIgesRightCircularCylinderImpl();
    void GetParameter(VARIANT& value) override;
    bool SetParameter(const VARIANT& value) override;
    // Both sizes start at zero, so the object encloses no volume until height and radius are set.
    double m_height = 0.0, m_radius = 0.0;
    CIgesTriple m_center, m_axis;
};

class CIgesRightCircularConeFrustumImpl : public CIgesEntityImpl {
public:
    CIgesRightCircularConeFrustumImpl();
    void GetParameter(VARIANT& value) override;
    bool SetParameter(const VARIANT& value) override;
    // A zero small radius is the full cone: the defaults give a base of radius 1 that closes to a
    // point at height 1.
    double m_height = 1.0, m_large = 1.0, m_small = 0.0;
    CIgesTriple m_center, m_axis{0, 0, 1};
};

class CIgesSphereImpl : public CIgesEntityImpl {
public:
    CIgesSphereImpl();
    void GetParameter(VARIANT& value) override;
    bool SetParameter(const VARIANT& value) override;
    double m_radius = 1.0;
    CIgesTriple m_center;
};

class CIgesTorusImpl : public CIgesEntityImpl {
public:
    CIgesTorusImpl();
    void GetParameter(VARIANT& value) override;
    bool SetParameter(const VARIANT& value) override;
    // With the minor radius below the major one the tube stays clear of the axis: the defaults
    // reach from 0.5 to 1.5 around m_center.
    double m_major = 1.0, m_minor = 0.5;
    CIgesTriple m_center, m_axis{0, 0, 1};
};

// A solid swept from a curve (162 and 164): the curve is its one child, its position present even
// while empty.
class CIgesSweptSolidImpl : public CIgesEntityImpl {
public:
    ~CIgesSweptSolidImpl() override;
    // The result tells whether index is a position and child what it holds, so an empty curve
    // position has to be told apart from the end of the children.
    bool GetChild(int index, CIgesEntityImpl*& child) override;
    void ReleaseReferences() override;
    CIgesEntity* NewCurve(int type);
    // A raw pointer held here for both derived solids, which keeps the reference handling in this
    // class and leaves them only their own numbers.
    CIgesEntityImpl* m_pCurve = nullptr;

protected:
    // Protected, so that only a derived solid can be made and the type number comes from it.
    explicit CIgesSweptSolidImpl(int type) : CIgesEntityImpl(type) {}
};

class CIgesSolidOfRevolutionImpl : public CIgesSweptSolidImpl {
public:
    CIgesSolidOfRevolutionImpl();
    void GetParameter(VARIANT& value) override;
    bool SetParameter(const VARIANT& value) override;
    // Part of a full turn, not an angle: 1.0 sweeps the whole 360 degrees and 0.25 a quarter of
    // it.
    double m_fraction = 1.0;
    CIgesTriple m_axisPoint, m_axisDirection{0, 0, 1};
};

class CIgesSolidOfLinearExtrusionImpl : public CIgesSweptSolidImpl {
public:
    CIgesSolidOfLinearExtrusionImpl();
    void GetParameter(VARIANT& value) override;
    bool SetParameter(const VARIANT& value) override;
    double m_length = 1.0;
    CIgesTriple m_direction{0, 0, 1};
};

class CIgesEllipsoidImpl : public CIgesEntityImpl {
public:
    CIgesEllipsoidImpl();
    void GetParameter(VARIANT& value) override;
    bool SetParameter(const VARIANT& value) override;
    // Three equal lengths make a sphere, and the axes then have no effect on the shape; they
    // matter once the lengths differ.
    double m_lx = 1.0, m_ly = 1.0, m_lz = 1.0;
    CIgesTriple m_center, m_xAxis{1, 0, 0}, m_zAxis{0, 0, 1};
};

// ---- boundary representation ----------------------------------------------------------------------

struct SVoidShell {
    // Neither member has an initializer, unlike those of SEdgeCurve and SLoop, so code that adds a
    // void has to give both.
    CIgesEntityImpl* pShell;
    int nOrientation;
};

class CIgesMSBOImpl : public CIgesEntityImpl {
public:
    CIgesMSBOImpl();
    ~CIgesMSBOImpl() override;
    bool GetChild(int index, CIgesEntityImpl*& child) override;
    void GetParameter(VARIANT& value) override;
    bool SetParameter(const VARIANT& value) override;
    void ReleaseReferences() override;
    // CArray knows nothing of references: a bare SetSize on m_voids would drop shell pointers
    // without releasing what they refer to.
    void ResetVoids(INT_PTR count);

    CIgesEntityImpl* m_pShell = nullptr;
    int m_nOrientation = 0;
    CArray<SVoidShell> m_voids;
};

// Holds plain coordinates and no references, which is why it overrides neither GetChild nor
// ReleaseReferences. Edges name a vertex by this list and an index, so reordering m_vertices
// changes the edges that use it.
class CIgesVertexListImpl : public CIgesEntityImpl {
public:
    CIgesVertexListImpl();
    void GetParameter(VARIANT& value) override;
    bool SetParameter(const VARIANT& value) override;

    CArray<CIgesTriple> m_vertices;
};

// Each end is a vertex list plus an index into it, so the two ends may lie in different lists, and
// edges meet in a vertex by naming the same list and index. An index means nothing without its
// list.
struct SIgesEdgeTuple {
    CIgesEntityImpl* pCurve;
    CIgesEntityImpl* pStartList;
    int nStart;
    CIgesEntityImpl* pEndList;
    int nEnd;
};

class CIgesEdgeImpl : public CIgesEntityImpl {
public:
    CIgesEdgeImpl();
    ~CIgesEdgeImpl() override;
    bool GetChild(int index, CIgesEntityImpl*& child) override;
    void GetParameter(VARIANT& value) override;
    bool SetParameter(const VARIANT& value) override;
    void ReleaseReferences() override;
    void ResetEdges(INT_PTR count);
    // The vertex list of a slot, made (empty) when the slot holds none.
    CIgesEntityImpl* VertexList(CIgesEntityImpl*& slot);

    // One tuple carries up to three references, and the start and end list may be the same entity,
    // referred to twice. Growing the array can move the tuples, so no pointer to a slot may be
    // kept across a resize.
    CArray<SIgesEdgeTuple> m_edges;
};

struct SEdgeCurve {
    int nIsoparametric = 1;
    CIgesEntityImpl* pCurve = nullptr;
};

struct SLoop {
    CIgesEntityImpl* pEdge = nullptr; // an edge list or a vertex list
    int nIndex = 0;
    int nOrientation = 1;
    // This vector makes the size of an entry variable and its copy nontrivial. SLoop therefore
    // belongs in a std::vector, which moves elements through their constructors, and not in a
    // CArray, which relocates them as raw bytes.
    std::vector<SEdgeCurve> curves;
};

class CIgesLoopImpl : public CIgesEntityImpl {
public:
    CIgesLoopImpl();
    ~CIgesLoopImpl() override;
    bool GetChild(int index, CIgesEntityImpl*& child) override;
    void GetParameter(VARIANT& value) override;
    bool SetParameter(const VARIANT& value) override;
    void ReleaseReferences() override;
    void ResetEntries(INT_PTR count);
    // The entry and its offset an index of the parameter walk falls on; false past the entries.
    bool Locate(INT_PTR index, size_t& entry, INT_PTR& offset) const;
    INT_PTR GetOwnCount() const;
    // After a change of the entries or of their curve counts.
    void InvalidateWalk() const {
        // Entries differ in length, so one added curve shifts the parameters and children of the
        // entries after it. Both walks have to be dropped together, or a remembered position would
        // point into the wrong entry.
        m_walk.Reset();
        m_curveWalk.Reset();
    }

    std::vector<SLoop> m_entries;

private:
    // The walks of the parameters and of the children.
    mutable CSpanWalk m_walk, m_curveWalk;
};

class CIgesFaceImpl : public CIgesEntityImpl {
public:
    CIgesFaceImpl();
    ~CIgesFaceImpl() override;
    bool GetChild(int index, CIgesEntityImpl*& child) override;
    void GetParameter(VARIANT& value) override;
    bool SetParameter(const VARIANT& value) override;
    void ReleaseReferences() override;

    CIgesEntityImpl* m_pSurface = nullptr;
    // In the standard this flag says whether the first loop is the outer boundary, so the order of
    // m_loops carries meaning.
    int m_nOuter = 0;
    CArray<CIgesEntityImpl*> m_loops;
};

// The orientation belongs to the shell's use of the face and not to the face, so two shells can
// use one face in opposite directions.
struct SFaces {
    CIgesEntityImpl* pFace;
    int nOrientation;
};

class CIgesShellImpl : public CIgesEntityImpl {
public:
    CIgesShellImpl();
    ~CIgesShellImpl() override;
    bool GetChild(int index, CIgesEntityImpl*& child) override;
    void GetParameter(VARIANT& value) override;
    bool SetParameter(const VARIANT& value) override;
    void ReleaseReferences() override;
    void ResetFaces(INT_PTR count);

    CArray<SFaces> m_faces;
};

} // namespace IgesLib
