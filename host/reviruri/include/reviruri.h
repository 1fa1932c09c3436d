// RevIruri: the shell entity of the DWG module "RevIruri.drx". It holds a shell of the host's geometry
// library (its vertices, facets and edge visibility) through a geometry holder, with a material name,
// a matrix that places the shell in the world, an information text, extents, and the flags "edges
// visible" and "cast shadow". It draws the visible edges of its shell.
//
// Its record, after the entity's own, DXF (subclass "RevIruri") and DWG alike, in this order:
//   version (70 / Int16: 1); material (1 / String); information (3 / String); edges visible
//   (290 / Bool); cast shadow (291 / Bool); the matrix's 16 entries row by row (40 each / Double);
//   extents minimum and maximum (12, 13 / Point3d); the vertex count (90 / Int32) and each vertex
//   (10 / Point3d); the facet count (91 / Int32) and each facet: its corner count (92 / Int32) and
//   its corners (93 / Int32 each: vertex v, or -(v + 1) when the edge from that corner to the next
//   is hidden).
// A record of a later version is refused with eReadError and a DXF record without the subclass marker
// with eBadDxfSequence. A facet of fewer than three corners or with a corner naming no vertex is left
// out; a shell that is left with no facet is dropped. The material is cut to 1999 bytes, the
// information to 255.
#pragma once

#include "dwgobj/dbentity.h"
#include "dwgobj/rxmodule.h"
#include "geomlib.h"

// The shell an entity draws, counted: the holder adds a reference to a shell it is given and
// releases it when it lets it go.
class RevIruriGeometry {
public:
    RevIruriGeometry() = default;
    RevIruriGeometry(const RevIruriGeometry& other) : m_shell(other.m_shell) {
        if (m_shell) m_shell->AddRef();
    }
    RevIruriGeometry& operator=(const RevIruriGeometry& other) {
        setShell(other.m_shell);
        return *this;
    }
    ~RevIruriGeometry() { setShell(nullptr); }

    void setShell(G3Shell* shell) {
        if (shell) shell->AddRef();
        if (m_shell) m_shell->Release();
        m_shell = shell;
    }
    G3Shell* shell() const { return m_shell; }

private:
    G3Shell* m_shell = nullptr;
};

class GX_API RevIruri : public OdDbEntity {
    DWGOBJ_DECLARE_MEMBERS(RevIruri)
public:
    static const OdInt16 lastKnownVersion;
    // Longest material and information texts, in bytes.
    enum { kMaxMaterial = 1999, kMaxInfo = 255 };

    RevIruri();
    ~RevIruri() override;

    OdResult dwgInFields(OdDbDwgFiler* filer) override;
    void dwgOutFields(OdDbDwgFiler* filer) const override;
    OdResult dxfInFields(OdDbDxfFiler* filer) override;
    void dxfOutFields(OdDbDxfFiler* filer) const override;
    // The visible edges of the shell, each a line, placed by the matrix. Answers true.
    bool worldDraw(OdGiWorldDraw* draw) const override;
    // The matrix moves on by the transform.
    OdResult transformBy(const OdGeMatrix3d& xform) override;
    // The shell's vertices placed by the matrix; eInvalidExtents without vertices.
    OdResult getGeomExtents(OdGeExtents3d& extents) const override;

    // The geometry holder (no read or write check).
    RevIruriGeometry& geometry() { return m_geometry; }
    const RevIruriGeometry& geometry() const { return m_geometry; }

    // Its own operations, after OdDbEntity's. Getters run the read check, setters the write check.
    virtual OdString materialName() const;
    // 8-bit text (the drawing code page); null clears it.
    virtual void setMaterialName(const char* name);
    virtual bool edgesVisible() const;
    virtual void setEdgesVisible(bool visible);
    // The entity's layer.
    virtual OdString layerName() const;
    virtual void setMatrix(const OdGeMatrix3d& matrix);
    virtual OdGeMatrix3d matrix() const;
    virtual void setInfo(const OdString& info);
    virtual OdString info() const;
    virtual void setExtents(OdGeExtents3d extents);
    virtual OdGeExtents3d extents() const;
    virtual void setCastShadow(bool castShadow);
    virtual bool castShadow() const;

private:
    RevIruriGeometry m_geometry;
    OdString m_material;
    OdString m_info;
    OdGeMatrix3d m_matrix;
    OdGeExtents3d m_extents;
    bool m_edgesVisible = true;
    bool m_castShadow = false;
};
using RevIruriPtr = OdSmartPtr<RevIruri>;

// The module class: initApp registers RevIruri, uninitApp removes it.
class RevIruriModule : public OdRxModule {
public:
    void initApp() override;
    void uninitApp() override;
};
