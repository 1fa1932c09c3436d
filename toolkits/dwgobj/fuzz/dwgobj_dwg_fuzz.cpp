// The input as a DWG filer stream, read by each registered class's dwgInFields (the framework's own
// and the modules'); what a class read it writes out again, reads back into a new object and writes
// out the same, and an entity is drawn and exploded. No crash, no block left behind.
#include "fuzzframework.h"

#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    dwgobjfuzz::Start();
    dwgobjfuzz::LedgerCheck ledger;
    for (OdRxClass* c : dwgobjfuzz::ObjectClasses()) {
        OdDbObjectPtr object = OdDbObject::cast(c->create().get());
        OdDwgStreamFiler in;
        in.setData(data, static_cast<OdUInt32>(size));
        if (object->dwgInFields(&in) != eOk) continue;
        OdDwgStreamFiler out;
        object->dwgOutFields(&out);
        out.rewind();
        OdDbObjectPtr back = OdDbObject::cast(c->create().get());
        if (back->dwgInFields(&out) != eOk) gxfuzz::Finding("what a class wrote does not read back");
        OdDwgStreamFiler again;
        back->dwgOutFields(&again);
        if (again.data().size() != out.data().size() ||
            (out.data().size() != 0 && std::memcmp(again.data().asArrayPtr(), out.data().asArrayPtr(), out.data().size()) != 0))
            gxfuzz::Finding("a record read back writes other bytes");
        if (OdDbEntityPtr entity = OdDbEntity::cast(object.get()); !entity.isNull()) dwgobjfuzz::Exercise(entity);
    }
    return 0;
}
