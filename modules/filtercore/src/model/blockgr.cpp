#include "model/blockgr.h"

#include "dbutil/linetype.h"
#include "geometry/holders.h"
#include "model/hgraphic.h"

#include <cstring>
#include <vector>

namespace {

// Room the host may use to rewrite a reference's file name, and the size of its message.
constexpr size_t kPathRoom = MAX_PATH;
constexpr int kMessageSize = 256;
// The flags the framework reads references with.
constexpr int kReadXRefFlags = 37;

} // namespace

IMPLEMENT_DYNAMIC(CBlock3D, CCommonGr)
IMPLEMENT_DYNAMIC(CXReferenceGr, CBlock3D)

CBlock3D::CBlock3D(const CBrushedPropertyGr& properties) : m_properties(properties) {
    m_properties.SetColor(HOST_COLOR_BYBLOCK);
    m_properties.SetLineStyleName(GetByBlockLineStyleName());
}

CBlock3D::~CBlock3D() = default;

void CBlock3D::Assign(const CCommonGr& source) {
    const auto* other = dynamic_cast<const CBlock3D*>(&source);
    if (!other) AfxThrowInvalidArgException();
    if (other == this) return;
    m_properties = other->m_properties;
    m_name = other->m_name;
    m_extents.Assign(other->m_extents);
    m_basePoint.Assign(other->m_basePoint);
}

CCommonGr* CBlock3D::CreateDefault() const {
    return new CBlock3D(CBrushedPropertyGr());
}

BYTE CBlock3D::GetKind() const {
    return GRAPHIC_KIND_BLOCK;
}

CBrushedPropertyGr* CBlock3D::GetBlockProperties() {
    return &m_properties;
}

CXReferenceGr::CXReferenceGr(const CBrushedPropertyGr&) : CBlock3D(CBrushedPropertyGr()) {}

CXReferenceGr::~CXReferenceGr() = default;

void CXReferenceGr::Assign(const CCommonGr& source) {
    const auto* other = dynamic_cast<const CXReferenceGr*>(&source);
    if (!other) AfxThrowInvalidArgException();
    if (other == this) return;
    CBlock3D::Assign(*other);
    m_fileName = other->m_fileName;
    m_referenceFlag = other->m_referenceFlag;
}

CCommonGr* CXReferenceGr::CreateDefault() const {
    return new CXReferenceGr(CBrushedPropertyGr());
}

// ---- host graphic creation ------------------------------------------------------------------------

GraphicStruct* CBlock3D::CreateGraphic(AppStruct*, GraphicStruct*, DrawingStruct* drawing) {
    CHGraphic holder(GetKind(), -1);
    GraphicStruct* graphic = holder.GetGraphic();
    m_properties.ApplyTo(graphic, drawing);
    GraphicSetBrushColor(graphic, HOST_COLOR_PEN);
    TableStruct* blocks = BlocksFromDrawing(drawing);
    // No search for a block of that name: a second block of a name is a block of its own.
    const TableEntry id = BlocksAddBlock(blocks, m_name, graphic);
    if (id == 0) return nullptr; // the holder disposes of the block root nobody took
    CHVertex base(m_basePoint);
    BlockSetBasePoint(blocks, id, base.GetHandle());
    holder.Transform(m_properties.GetMatrix());
    return graphic;
}

GraphicStruct* CXReferenceGr::CreateGraphic(AppStruct* app, GraphicStruct*, DrawingStruct* drawing) {
    GraphicStruct* graphic = nullptr;
    if (!CreateXRef(&graphic, drawing, m_fileName, m_name)) return graphic;
    TableStruct* blocks = BlocksFromDrawing(drawing);
    const TableEntry id = BlocksAddBlock(blocks, m_name, graphic);
    if (id == 0) {
        GraphicDispose(&graphic);
        return nullptr;
    }
    CHVertex base(m_basePoint);
    BlockSetBasePoint(blocks, id, base.GetHandle());
    if (m_referenceFlag) {
        // The host may rewrite the file name (it finds the file); the name takes what it wrote.
        std::vector<char> path(static_cast<size_t>(m_fileName.GetLength()) + kPathRoom, '\0');
        std::memcpy(path.data(), m_fileName.GetString(), static_cast<size_t>(m_fileName.GetLength()));
        char message[kMessageSize] = {};
        const int read =
            ReadXRef(m_name, drawing, app, path.data(), 0, 0, message, kMessageSize, kReadXRefFlags, 0, 0);
        m_fileName = path.data();
        if (read) {
            GraphicTransform(graphic, m_properties.GetMatrix().GetHandle(), 0, 0, 0, 0);
        } else {
            BlockDispose(blocks, id); // takes the root with it
            graphic = nullptr;
        }
    }
    return graphic;
}
