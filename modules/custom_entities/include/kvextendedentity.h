// KvExtendedEntity: carries any host graphic without a DWG equivalent (its fields come with its
// drawing).
#pragma once

#include "customobjectsmodule.h"

#include "dwgobj/dbentity.h"

class CUSTOMENTITIES_API KvExtendedEntity : public OdDbEntity {
    DWGOBJ_DECLARE_MEMBERS(KvExtendedEntity)
public:
    static const OdInt16 lastKnownVersion;
    static OdInt16 getVersion();

    KvExtendedEntity();
    ~KvExtendedEntity() override;
};
using KvExtendedEntityPtr = OdSmartPtr<KvExtendedEntity>;
