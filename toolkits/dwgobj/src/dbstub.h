// What an object id stands for: a record of a database, with the framework's object when there is one.
#pragma once

#include "dwgobj/database.h"

struct OdDbStub {
    OdDbDatabase* database;
    OdUInt64 handle;
    OdDbObject* object;  // the database's reference, or null for a record the framework does not hold
    bool tried = false;  // the record was looked at for an object of the framework (and had none)
    bool gone = false;   // the record was removed (an erased object saved)
};

namespace dwgobj {

// Whether the toolkit's drawing holds a record (object, entity, block or table record, a table) of the
// handle.
bool RecordExists(TkDatabase* db, OdUInt64 handle);

} // namespace dwgobj
