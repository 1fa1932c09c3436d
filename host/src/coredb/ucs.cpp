// Named coordinate systems (the drawing's "_Ucs_" table) and the drawing's work plane.
#include "records.h"
#include "undo.h"
#include "appapi/dbnotifications.h"

#include <cstring>

namespace {

// A null matrix stays null, so an entry can exist without a matrix of its own.
std::unique_ptr<MatrixStruct> CopyOf(const MatrixStruct* m) {
    return m ? std::make_unique<MatrixStruct>(*m) : nullptr;
}

UcsRec* UcsOf(DrawingStruct* d, TableEntry id) {
    // A missing drawing, an unknown id and a payload of another type all end as null, so callers
    // need one test.
    TableEntryRec* e = d ? hostdb::FindEntry(d->ucs, id) : nullptr;
    return e ? dynamic_cast<UcsRec*>(e->payload.get()) : nullptr;
}

} // namespace

TableStruct* DrawingGetTable(DrawingStruct* d, const char* name) {
    if (!d || !name) return nullptr;
    if (std::strcmp(name, "_Views_") == 0) return d->views;
    return std::strcmp(name, "_Ucs_") == 0 ? d->ucs : nullptr;
}

TableStruct* UcsGetHandle(DrawingStruct* d) {
    return d ? d->ucs : nullptr;
}

TableEntry UcsNew(DrawingStruct* d, const char* name, const MatrixStruct* matrix) {
    // The name must be non-empty and not yet in the table. The outcome goes to SetResult on both
    // paths.
    const bool ok = d && d->ucs && name && *name && !hostdb::FindEntryByName(d->ucs, name);
    hostdb::SetResult(ok);
    if (!ok) return 0;
    auto rec = std::make_unique<UcsRec>();
    rec->matrix = CopyOf(matrix);
    const TableEntry id = hostdb::AddEntry(d->ucs, name, std::move(rec)).id;
    // Recorded after the entry is added because the id is needed; `true` makes undo remove the
    // entry.
    hostdb::UndoRecordUcs(d, id, true);
    hostdb::AnnounceEntryAdded(d->ucs, id);
    return id;
}

// The matrix is borrowed. Null means either no such entry or an entry without a matrix.
MatrixStruct* UcsGetMatrix(DrawingStruct* d, TableEntry id) {
    UcsRec* rec = UcsOf(d, id);
    return rec ? rec->matrix.get() : nullptr;
}

int UcsSetMatrix(DrawingStruct* d, TableEntry id, const MatrixStruct* matrix) {
    UcsRec* rec = UcsOf(d, id);
    if (!rec) return 0;
    const hostdb::TableEntryNotice notice(d->ucs, hostdb::kNotifyTableEntryChanged, id);
    hostdb::UndoRecordUcs(d, id, false);
    // The old matrix is recorded before this line replaces it. The copy is built before the old
    // one is freed, so the entry's own borrowed matrix may be passed in; that pointer dangles
    // afterwards.
    rec->matrix = CopyOf(matrix);
    return id;
}

MatrixStruct* DrawingGetWorkPlaneMatrix(DrawingStruct* d) {
    if (!d) return nullptr;
    // A drawing that never had one works on the identity, kept from the first request on.
    if (!d->workPlane) d->workPlane = std::make_unique<MatrixStruct>();
    return d->workPlane.get();
}

void WorkPlaneSetMatrix(DrawingStruct* d, const MatrixStruct* matrix) {
    if (!d) return;
    // Null puts the work plane back to the identity.
    const MatrixStruct value = matrix ? *matrix : MatrixStruct{};
    // Written in place: a borrowed work plane stays valid.
    if (d->workPlane)
        *d->workPlane = value;
    else
        d->workPlane = std::make_unique<MatrixStruct>(value);
    hostdb::AnnounceVariable(d, hostdb::kVariableWorkPlane);
}
