// KvNexus: an extension data object that keeps an ordered list of unsigned 32-bit values for the
// host. DWG: Int16 version 1, Int32 count, the values as Int32. DXF: 100 "KvNexus", 70 version,
// 90 count, a 90 per value.
#pragma once

#include "customobjectsmodule.h"

#include "dwgobj/dbobject.h"

class CUSTOMENTITIES_API KvNexus : public OdDbObject {
    DWGOBJ_DECLARE_MEMBERS(KvNexus)
public:
    // The record version this build writes and the highest it reads.
    static const OdInt32 lastKnownVersion;
    static OdInt32 getVersion();

    KvNexus();
    ~KvNexus() override;

    OdResult dwgInFields(OdDbDwgFiler* filer) override;
    void dwgOutFields(OdDbDwgFiler* filer) const override;
    OdResult dxfInFields(OdDbDxfFiler* filer) override;
    void dxfOutFields(OdDbDxfFiler* filer) const override;

    // None of the four runs the read or write check: changing the list records no undo and does
    // not mark the object modified.
    virtual void clear();
    virtual void append(OdUInt32 value);
    virtual OdUInt32 count() const;
    // The value at the index, or 0 when the index is not below the count.
    virtual OdUInt32 get(OdUInt32 index) const;

private:
    OdArray<OdUInt32> m_values;
};
using KvNexusPtr = OdSmartPtr<KvNexus>;
