// The class members of the optional-data class: DWG version 23 (the toolkit's numbering of the
// AC1015 format), maintenance 0.
#include "customobjectsmodule.h"
#include "kvoptionaldata.h"

DWGOBJ_DEFINE_MEMBERS(KvOptionalData, OdDbObject, 23, 0, 0, u"KVOPTIONALDATA", KV_APP_NAME(KV_DATA_OBJECT_DESCRIPTION))

const OdInt32 KvOptionalData::lastKnownVersion = 1;

OdInt32 KvOptionalData::getVersion() {
    return lastKnownVersion;
}

KvOptionalData::KvOptionalData() = default;
KvOptionalData::~KvOptionalData() = default;
