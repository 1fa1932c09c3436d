// The class members of the point, extended and optional-data classes: DWG version 23 (the
// toolkit's numbering of the AC1015 format), maintenance 0.
#include "customobjectsmodule.h"
#include "kvextendedentity.h"
#include "kvoptionaldata.h"
#include "kvpointentity.h"

DWGOBJ_DEFINE_MEMBERS(KvPointEntity, OdDbPoint, 23, 0, 1023, u"KVPOINTENTITY", KV_APP_NAME(u"Korvan point"))

const OdInt16 KvPointEntity::lastKnownVersion = 1;

OdInt16 KvPointEntity::getVersion() {
    return lastKnownVersion;
}

KvPointEntity::KvPointEntity() = default;
KvPointEntity::~KvPointEntity() = default;

DWGOBJ_DEFINE_MEMBERS(KvExtendedEntity, OdDbEntity, 23, 0, 1023, u"KVEXTENDEDENTITY",
                      KV_APP_NAME(u"Korvan extended entity"))

const OdInt16 KvExtendedEntity::lastKnownVersion = 1;

OdInt16 KvExtendedEntity::getVersion() {
    return lastKnownVersion;
}

KvExtendedEntity::KvExtendedEntity() = default;
KvExtendedEntity::~KvExtendedEntity() = default;

DWGOBJ_DEFINE_MEMBERS(KvOptionalData, OdDbObject, 23, 0, 0, u"KVOPTIONALDATA", KV_APP_NAME(KV_DATA_OBJECT_DESCRIPTION))

const OdInt32 KvOptionalData::lastKnownVersion = 1;

OdInt32 KvOptionalData::getVersion() {
    return lastKnownVersion;
}

KvOptionalData::KvOptionalData() = default;
KvOptionalData::~KvOptionalData() = default;
