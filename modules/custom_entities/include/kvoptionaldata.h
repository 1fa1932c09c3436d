// KvOptionalData: the optional attributes of a host graphic (its fields come with its encodings).
#pragma once

#include "customobjectsmodule.h"

#include "dwgobj/dbobject.h"

class CUSTOMENTITIES_API KvOptionalData : public OdDbObject {
    DWGOBJ_DECLARE_MEMBERS(KvOptionalData)
public:
    static const OdInt32 lastKnownVersion;
    static OdInt32 getVersion();

    KvOptionalData();
    ~KvOptionalData() override;
};
using KvOptionalDataPtr = OdSmartPtr<KvOptionalData>;
