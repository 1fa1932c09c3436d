#include "model/hgraphic.h"

#include "geometry/matrix.h"

#include <unordered_map>

namespace {

// The number of holders of each graphic, by the graphic's number in the host's handle table; that
// number also tells whether the host still has the graphic when the last holder lets go. An object of
// the module, not of the heap: a translator module unloaded with FreeLibrary takes it along.
std::unordered_map<INT32, int>& Holders() {
    static std::unordered_map<INT32, int> holders;
    return holders;
}

} // namespace

CHGraphic::CHGraphic(GraphicStruct* graphic) {
    Hold(graphic);
}

CHGraphic::CHGraphic(int kind, int flag) {
    Create(kind, flag);
}

CHGraphic::CHGraphic(const CHGraphic& other) {
    Hold(other.m_graphic);
}

CHGraphic::CHGraphic(CHGraphic&& other) noexcept : m_graphic(other.m_graphic), m_handle(other.m_handle) {
    other.m_graphic = nullptr;
    other.m_handle = 0;
}

CHGraphic& CHGraphic::operator=(const CHGraphic& other) {
    if (other.m_graphic != m_graphic) {
        GraphicStruct* graphic = other.m_graphic;
        Release();
        Hold(graphic);
    }
    return *this;
}

CHGraphic& CHGraphic::operator=(CHGraphic&& other) noexcept {
    if (&other != this) {
        Release();
        m_graphic = other.m_graphic;
        m_handle = other.m_handle;
        other.m_graphic = nullptr;
        other.m_handle = 0;
    }
    return *this;
}

CHGraphic::~CHGraphic() {
    Release();
}

void CHGraphic::Create(int kind, int second) {
    Release();
    GraphicStruct* graphic = GraphicNewEx(nullptr, second, static_cast<BYTE>(kind), 0, 1);
    if (!graphic) AfxThrowMemoryException();
    Hold(graphic);
}

void CHGraphic::Attach(GraphicStruct* graphic) {
    if (graphic == m_graphic) return;
    Release();
    Hold(graphic);
}

void CHGraphic::Hold(GraphicStruct* graphic) {
    m_graphic = graphic;
    m_handle = 0;
    if (!graphic) return;
    m_handle = HostHandleToI4(graphic);
    ++Holders()[m_handle];
}

void CHGraphic::Release() {
    GraphicStruct* graphic = m_graphic;
    const INT32 handle = m_handle;
    if (!graphic) return;
    m_graphic = nullptr;
    m_handle = 0;

    auto& holders = Holders();
    auto it = holders.find(handle);
    if (it == holders.end()) return;
    if (--it->second > 0) return;
    holders.erase(it);

    // The graphic went with its parent (or its drawing): nothing left to dispose.
    if (I4ToHostHandle(handle) != graphic) return;
    const DWORD flags = GraphicRecFlags(graphic);
    const bool noParent = (flags & GRAPHIC_FLAG_NO_PARENT) != 0 || GraphicRecParent(graphic) == nullptr;
    if (noParent && (flags & GRAPHIC_FLAG_KEEP) == 0) GraphicDispose(&graphic);
}

void CHGraphic::Transform(const CHMatrix& matrix) {
    if (!IsEmpty() && !matrix.IsIdentity()) GraphicTransform(m_graphic, matrix.GetHandle(), 0, 0, 0, 0);
}

int CHGraphic::HolderCount(const GraphicStruct* graphic) {
    for (const auto& [handle, count] : Holders())
        if (I4ToHostHandle(handle) == graphic) return count;
    return 0;
}
