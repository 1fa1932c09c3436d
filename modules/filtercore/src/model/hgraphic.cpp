#include "model/hgraphic.h"

#include <unordered_map>

namespace {

// Holders of one graphic, and the graphic's number in the host's handle table, which tells whether the
// host still has the graphic when the last holder lets go.
struct HolderEntry {
    int count = 0;
    INT32 handle = 0;
};

std::unordered_map<const GraphicStruct*, HolderEntry>& Holders() {
    static auto* holders = new std::unordered_map<const GraphicStruct*, HolderEntry>;
    return *holders;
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

CHGraphic::CHGraphic(CHGraphic&& other) noexcept : m_graphic(other.m_graphic) {
    other.m_graphic = nullptr;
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
        other.m_graphic = nullptr;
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
    if (!graphic) return;
    HolderEntry& entry = Holders()[graphic];
    if (entry.count++ == 0) entry.handle = HostHandleToI4(graphic);
}

void CHGraphic::Release() {
    GraphicStruct* graphic = m_graphic;
    if (!graphic) return;
    m_graphic = nullptr;

    auto& holders = Holders();
    auto it = holders.find(graphic);
    if (it == holders.end()) return;
    if (--it->second.count > 0) return;
    const INT32 handle = it->second.handle;
    holders.erase(it);

    // The graphic went with its parent (or its drawing): nothing left to dispose.
    if (I4ToHostHandle(handle) != graphic) return;
    const DWORD flags = GraphicRecFlags(graphic);
    const bool noParent = (flags & GRAPHIC_FLAG_NO_PARENT) != 0 || GraphicRecParent(graphic) == nullptr;
    if (noParent && (flags & GRAPHIC_FLAG_KEEP) == 0) GraphicDispose(&graphic);
}

int CHGraphic::HolderCount(const GraphicStruct* graphic) {
    auto& holders = Holders();
    auto it = holders.find(graphic);
    return it == holders.end() ? 0 : it->second.count;
}
