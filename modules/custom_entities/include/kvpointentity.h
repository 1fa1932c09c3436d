// KvPointEntity: the host's point graphic as a DWG point (its kind and size come with its drawing).
#pragma once

#include "customobjectsmodule.h"

#include "dwgobj/dbentity.h"

class CUSTOMENTITIES_API KvPointEntity : public OdDbPoint {
    DWGOBJ_DECLARE_MEMBERS(KvPointEntity)
public:
    static const OdInt16 lastKnownVersion;
    static OdInt16 getVersion();

    KvPointEntity();
    ~KvPointEntity() override;
};
using KvPointEntityPtr = OdSmartPtr<KvPointEntity>;
