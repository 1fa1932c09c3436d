// CInsert3D: a reference to a block (kind 17) with its attribute values.
#pragma once

#include "model/commongr.h"
#include "model/containergr.h"
#include "model/propertygr.h"

class CInsert3D : public CCommonGr {
    DECLARE_DYNAMIC(CInsert3D)

public:
    // Empty block name, no attributes. The transform of the properties places the block.
    explicit CInsert3D(const CBrushedPropertyGr& properties);
    ~CInsert3D() override;

    // Properties, block name and clones of the attributes.
    void Assign(const CCommonGr& source) override;
    CCommonGr* CreateDefault() const override;
    BYTE GetKind() const override;
    CPropertyGr* GetProperties() override;

    // The name of the block, or of the referenced file for an external reference.
    void SetBlockName(const char* name) { m_blockName = name ? name : ""; }
    const CString& GetBlockName() const { return m_blockName; }
    // The attribute values (CAttrib3D objects).
    CContainerGr& GetAttributes() { return m_attributes; }
    const CContainerGr& GetAttributes() const { return m_attributes; }

private:
    CInsert3D(const CInsert3D&) = delete;
    CInsert3D& operator=(const CInsert3D&) = delete;

    CBrushedPropertyGr m_properties;
    CString m_blockName;
    CContainerGr m_attributes;
};
