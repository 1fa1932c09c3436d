// CBlock3D, a block definition, and CXReferenceGr, a block that refers to another drawing.
#pragma once

#include "model/commongr.h"
#include "model/propertygr.h"
#include "model/rect3d.h"
#include "model/vertex3d.h"

// A block definition (kind 5): its own properties (always colour by block and the host's by-block
// line style), name, extents and base point. It carries no graphic properties: GetProperties is null
// and GetBlockProperties answers the block's.
class CBlock3D : public CCommonGr {
    DECLARE_DYNAMIC(CBlock3D)

public:
    // Copies the properties, then sets colour HOST_COLOR_BYBLOCK and the by-block line-style name.
    explicit CBlock3D(const CBrushedPropertyGr& properties);
    ~CBlock3D() override;

    // Block properties, name, extents and base point.
    void Assign(const CCommonGr& source) override;
    CCommonGr* CreateDefault() const override;
    BYTE GetKind() const override;

    // Slot 11: the block's properties.
    virtual CBrushedPropertyGr* GetBlockProperties();
    // A block root (kind 5) with the block's pen and brush (brush colour HOST_COLOR_PEN), added to the
    // drawing's blocks under the name with the base point and moved by the block's transform; it is
    // not added to `parent`. The members are created into it afterwards.
    GraphicStruct* CreateGraphic(AppStruct* app, GraphicStruct* parent, DrawingStruct* drawing) override;

    void SetName(const char* name) { m_name = name ? name : ""; }
    const CString& GetName() const { return m_name; }
    void SetExtents(const CRect3D& extents) { m_extents.Assign(extents); }
    const CRect3D& GetExtents() const { return m_extents; }
    void SetBasePoint(const CVertex& point) { m_basePoint.CVertex::operator=(point); }
    const CVertex3D& GetBasePoint() const { return m_basePoint; }

protected:
    CBlock3D(const CBlock3D&) = delete;
    CBlock3D& operator=(const CBlock3D&) = delete;

    CBrushedPropertyGr m_properties;
    CString m_name;
    CRect3D m_extents;
    CVertex3D m_basePoint;
};

// An external reference: a block whose contents come from the drawing file it names.
class CXReferenceGr : public CBlock3D {
    DECLARE_DYNAMIC(CXReferenceGr)

public:
    // The block part is built from the default brushed properties whatever `properties` says.
    explicit CXReferenceGr(const CBrushedPropertyGr& properties);
    ~CXReferenceGr() override;

    // The block part, file name and reference flag.
    void Assign(const CCommonGr& source) override;
    CCommonGr* CreateDefault() const override;
    // A reference block root (CreateXRef) added to the drawing's blocks with the base point. With the
    // reference flag set the referenced drawing is read (ReadXRef, which may rewrite the file name)
    // and the root moved by the transform; when it cannot be read the block is removed again and
    // the answer is null.
    GraphicStruct* CreateGraphic(AppStruct* app, GraphicStruct* parent, DrawingStruct* drawing) override;

    void SetFileName(const char* path) { m_fileName = path ? path : ""; }
    const CString& GetFileName() const { return m_fileName; }
    // Set by the DGN importer for a reference-file attachment.
    void SetReferenceFlag(int flag) { m_referenceFlag = flag; }
    int GetReferenceFlag() const { return m_referenceFlag; }

private:
    int m_referenceFlag = 0;
    CString m_fileName;
};
