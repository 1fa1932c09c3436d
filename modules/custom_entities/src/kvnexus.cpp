#include "kvnexus.h"

#include "customobjectsmodule.h"

#include "dwgobj/dwgfiler.h"
#include "dwgobj/dxffiler.h"

#include <algorithm>

DWGOBJ_DEFINE_MEMBERS(KvNexus, OdDbObject, 23, 0, 0, u"KVNEXUS", KV_APP_NAME(KV_DATA_OBJECT_DESCRIPTION))

const OdInt32 KvNexus::lastKnownVersion = 1;

OdInt32 KvNexus::getVersion() {
    return lastKnownVersion;
}

KvNexus::KvNexus() = default;
KvNexus::~KvNexus() = default;

void KvNexus::clear() {
    m_values.clear();
}

void KvNexus::append(OdUInt32 value) {
    m_values.append(value);
}

OdUInt32 KvNexus::count() const {
    return m_values.size();
}

OdUInt32 KvNexus::get(OdUInt32 index) const {
    return index < m_values.size() ? m_values[index] : 0;
}

OdResult KvNexus::dwgInFields(OdDbDwgFiler* filer) {
    if (OdResult r = OdDbObject::dwgInFields(filer); r != eOk) return r;
    const OdInt16 version = filer->rdInt16();
    if (filer->filerStatus() != eOk) return filer->filerStatus();
    if (version > lastKnownVersion) return eReadError;
    m_values.clear();
    // Values until the count is reached or the stream fails: a count beyond what the stream holds
    // is the filer's read error, never a reservation of that many.
    const auto n = static_cast<OdUInt32>(filer->rdInt32());
    for (OdUInt32 i = 0; i < n && filer->filerStatus() == eOk; ++i) {
        const auto value = static_cast<OdUInt32>(filer->rdInt32());
        if (filer->filerStatus() == eOk) m_values.append(value);
    }
    return filer->filerStatus();
}

void KvNexus::dwgOutFields(OdDbDwgFiler* filer) const {
    OdDbObject::dwgOutFields(filer);
    filer->wrInt16(static_cast<OdInt16>(lastKnownVersion));
    filer->wrInt32(static_cast<OdInt32>(m_values.size()));
    for (OdUInt32 value : m_values) filer->wrInt32(static_cast<OdInt32>(value));
}

OdResult KvNexus::dxfInFields(OdDbDxfFiler* filer) {
    if (OdResult r = OdDbObject::dxfInFields(filer); r != eOk) return r;
    if (!filer->atSubclassData(u"KvNexus")) return eBadDxfSequence;
    // Each group must have its code (70, 90, then a 90 per value): another code, or an object that
    // ends early, answers eBadDxfSequence with the list as far as it was read.
    OdResBuf item;
    auto next = [&](int code) {
        if (filer->nextItem(item) == code) return true;
        filer->pushBackItem();
        return false;
    };
    if (!next(70)) return eBadDxfSequence;
    if (item.getInt16() > lastKnownVersion) return eReadError;
    m_values.clear();
    if (!next(90)) return eBadDxfSequence;
    const auto n = static_cast<OdUInt32>(item.getInt32());
    m_values.reserve(std::min(n, filer->groupsLeft()));
    for (OdUInt32 i = 0; i < n; ++i) {
        if (!next(90)) return eBadDxfSequence;
        m_values.append(static_cast<OdUInt32>(item.getInt32()));
    }
    return eOk;
}

void KvNexus::dxfOutFields(OdDbDxfFiler* filer) const {
    OdDbObject::dxfOutFields(filer);
    filer->wrSubclassMarker(u"KvNexus");
    filer->wrInt16(70, static_cast<OdInt16>(lastKnownVersion));
    filer->wrInt32(90, static_cast<OdInt32>(m_values.size()));
    // Values above the signed range go out as their 32-bit pattern (4294967295 as -1).
    for (OdUInt32 value : m_values) filer->wrInt32(90, static_cast<OdInt32>(value));
}
