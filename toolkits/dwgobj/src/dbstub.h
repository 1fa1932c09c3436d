// What an object id stands for: a record of a database, with the framework's object when there is one.
#pragma once

#include "dwgobj/database.h"

struct OdDbStub {
    OdDbDatabase* database;
    OdUInt64 handle;
    OdDbObject* object;  // the database's reference, or null for a record the framework does not hold
};

namespace dwgobj {

// Whether the toolkit's drawing holds a record (object, entity, block or table record) of the handle.
bool RecordExists(TkDatabase* db, OdUInt64 handle);

} // namespace dwgobj
