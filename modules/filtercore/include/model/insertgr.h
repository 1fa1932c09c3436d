// CInsert3D: a reference to a block (kind 17) with its attribute values.
#pragma once

#include "model/commongr.h"
#include "model/containergr.h"
#include "model/propertygr.h"

#include <unordered_map>
#include <unordered_set>
#include <vector>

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

    // An insert (kind 17) of the named block (an empty block of that name is made when the drawing has
    // none) placed by the transform, with the attribute values of the block's definitions and then the
    // insert's own attribute objects.
    GraphicStruct* CreateGraphic(AppStruct* app, GraphicStruct* parent, DrawingStruct* drawing) override;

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

// Gives `insert` an attribute value (AttributeInsert_w) for every attribute definition of `block` that
// carries TEXT_ATTRIBUTE_DEFINITION and 0x2, found in walk order through the block's children and
// theirs. While a CAttributeDefinitionCache is current, the definitions of a block that is not open
// are found once and kept.
void CopyAttributeDefinitions(GraphicStruct* block, GraphicStruct* insert);

// The attribute definitions of blocks, each found once: made current by its construction for its
// lifetime (the one current before comes back after). A block is walked again for every insert while
// it is open, that is while its contents are being created.
class CAttributeDefinitionCache {
public:
    CAttributeDefinitionCache();
    ~CAttributeDefinitionCache();
    CAttributeDefinitionCache(const CAttributeDefinitionCache&) = delete;
    CAttributeDefinitionCache& operator=(const CAttributeDefinitionCache&) = delete;

    static CAttributeDefinitionCache* Current();

    // Marks a graphic as being filled until Close.
    void Open(GraphicStruct* graphic);
    void Close(GraphicStruct* graphic);
    bool IsOpen(GraphicStruct* graphic) const;

    // The definitions of a block, in walk order.
    const std::vector<GraphicStruct*>& DefinitionsOf(GraphicStruct* block);

private:
    CAttributeDefinitionCache* m_previous;
    std::unordered_multiset<const GraphicStruct*> m_open;
    // By the block's host handle number, which is never reused.
    std::unordered_map<INT32, std::vector<GraphicStruct*>> m_definitions;
};
