/*
 * Places a named block in a drawing as an insert graphic. CreateGraphic finds or makes the block,
 * adds the insert to its parent, copies the block's attribute definitions to it and then creates
 * the insert's own attributes beneath it. The definitions are found by walking the block's tree.
 * While a CAttributeDefinitionCache exists, the result of that walk is kept for each block and
 * used again, except for blocks marked open.
 */
#include "model/insertgr.h"

#include "creation.h"

IMPLEMENT_DYNAMIC(CInsert3D, CCommonGr)

CInsert3D::CInsert3D(const CBrushedPropertyGr& properties) : m_properties(properties) {}

CInsert3D::~CInsert3D() = default;

void CInsert3D::Assign(const CCommonGr& source) {
    const auto* other = dynamic_cast<const CInsert3D*>(&source);
    if (!other) AfxThrowInvalidArgException();
    if (other == this) return;
    m_properties = other->m_properties; // the transform comes with the properties
    m_blockName = other->m_blockName;
    m_attributes = other->m_attributes;
}

CCommonGr* CInsert3D::CreateDefault() const {
    return new CInsert3D(CBrushedPropertyGr());
}

BYTE CInsert3D::GetKind() const {
    return GRAPHIC_KIND_INSERT;
}

CPropertyGr* CInsert3D::GetProperties() {
    return &m_properties;
}

// ---- host graphic creation ------------------------------------------------------------------------

namespace {

// Children of a graphic that the attribute walk visits: every child class but those the host keeps to
// itself.
constexpr DWORD kWalkMask = 0xFE7E27FF;
// The attribute flags a definition needs to be given to inserts.
constexpr WORD kCopiedDefinition = TEXT_ATTRIBUTE_DEFINITION | 0x2;

// The cache made last, or null. Each cache remembers the one before it and puts it back when
// destroyed, so caches must go in the reverse order of their making, as locals in nested scopes
// do.
CAttributeDefinitionCache* g_currentCache = nullptr;

// Both parts of the mask must be present, hence the comparison with the whole mask and not with 0.
bool IsCopiedDefinition(GraphicStruct* graphic) {
    if (GraphicRecKind(graphic) != GRAPHIC_KIND_TEXT || !GraphicTextIsAttribute(graphic)) return false;
    const TextRecordStruct* record = GraphicRecTextRecord(graphic);
    return record && (record->attributeFlags & kCopiedDefinition) == kCopiedDefinition;
}

// Calls `found` with every definition under `graphic`, in walk order.
template <class F>
void WalkDefinitions(GraphicStruct* graphic, F&& found) {
    HostPosition position = 0;
    for (GraphicStruct* child = GraphicFirst(graphic, &position, 0, kWalkMask); child;
         child = GraphicNext(graphic, &position, 0, kWalkMask)) {
        // A definition is reported and not searched further; other children are walked in turn, so
        // definitions inside nested graphics are found as well.
        if (IsCopiedDefinition(child))
            found(child);
        else
            WalkDefinitions(child, found);
    }
}

} // namespace

CAttributeDefinitionCache::CAttributeDefinitionCache() : m_previous(g_currentCache) {
    g_currentCache = this;
}

CAttributeDefinitionCache::~CAttributeDefinitionCache() {
    g_currentCache = m_previous;
}

CAttributeDefinitionCache* CAttributeDefinitionCache::Current() {
    return g_currentCache;
}

void CAttributeDefinitionCache::Open(GraphicStruct* graphic) {
    m_open.insert(graphic);
}

// Takes out one entry, and does nothing for a graphic that is not open.
void CAttributeDefinitionCache::Close(GraphicStruct* graphic) {
    if (auto it = m_open.find(graphic); it != m_open.end()) m_open.erase(it);
}

bool CAttributeDefinitionCache::IsOpen(GraphicStruct* graphic) const {
    return m_open.count(graphic) != 0;
}

// The block is walked only when try_emplace adds a new entry. A block without definitions keeps
// its empty list and is not walked again either. The list does not follow later changes to the
// block.
const std::vector<GraphicStruct*>& CAttributeDefinitionCache::DefinitionsOf(GraphicStruct* block) {
    const INT32 handle = HostHandleToI4(block);
    auto [it, added] = m_definitions.try_emplace(handle);
    if (added) WalkDefinitions(block, [&list = it->second](GraphicStruct* d) { list.push_back(d); });
    return it->second;
}

// An open block bypasses the cache and is walked each time, because a list stored now would miss
// definitions added to it later.
void CopyAttributeDefinitions(GraphicStruct* block, GraphicStruct* insert) {
    if (!block) return;
    CAttributeDefinitionCache* cache = CAttributeDefinitionCache::Current();
    if (cache && !cache->IsOpen(block)) {
        for (GraphicStruct* definition : cache->DefinitionsOf(block))
            AttributeInsert_w(insert, definition, 0);
        return;
    }
    WalkDefinitions(block, [insert](GraphicStruct* definition) { AttributeInsert_w(insert, definition, 0); });
}

GraphicStruct* CInsert3D::CreateGraphic(AppStruct* app, GraphicStruct* parent, DrawingStruct* drawing) {
    CHGraphic holder(GetKind(), -1);
    GraphicStruct* graphic = holder.GetGraphic();
    m_properties.ApplyTo(graphic, drawing);
    TableStruct* blocks = BlocksFromDrawing(drawing);
    TableEntry block = BlocksFindBlock(blocks, m_blockName);
    // An unknown name gets an empty block, so that the insert has an entry to refer to.
    if (block == 0) {
        CHGraphic empty(GRAPHIC_KIND_BLOCK, -1);
        block = BlocksAddBlock(blocks, m_blockName, empty.GetGraphic());
    }
    InsertSetData(graphic, blocks, block, m_properties.GetMatrix().GetHandle());
    // The insert needs a parent before `holder` goes out of scope, since the last holder to let go
    // disposes of a graphic that has none.
    GraphicAdd(parent, graphic);
    CopyAttributeDefinitions(BlockGetGraphic(blocks, block), graphic);
    // The insert itself is passed as the parent, so the attributes become its children, after the
    // copied definitions.
    for (INT_PTR i = 0; i < m_attributes.GetSize(); ++i)
        m_attributes.GetItem(i)->CreateGraphic(app, graphic, drawing);
    return creategr::Added(graphic);
}
