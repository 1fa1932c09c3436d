// The result of the last call as modules set it.
#include "records.h"

#include "coredb/dbresult.h"

extern "C" {

void DBAPISetResult(int code) {
    hostdb::SetResult(code == 0);
}

} // extern "C"
