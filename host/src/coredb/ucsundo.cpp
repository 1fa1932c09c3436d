// The named coordinate systems' deletion and owned copies, and the undo of what changes them (a new
// entry, a matrix, a deletion) and of renaming a table entry.
#include "mementos.h"

#include "appapi/dbnotifications.h"

#include <coredb/propertyundo.h>

#include <string>

namespace ucsundo {

UcsRec* UcsEntryOf(DrawingStruct* d, TableEntry id) {
    return d ? hostdb::Payload<UcsRec>(d->ucs, id) : nullptr;
}

// One entry of a drawing's coordinate-system table: whether it exists, its name and its matrix.
class UcsSwap final : public hostdb::EntryMemento {
public:
    // `added`: the entry was just made (undo removes it), else its state now.
    UcsSwap(DrawingStruct* d, TableEntry id, bool added) : EntryMemento(d->ucs, id) {
        if (!added) Init();
    }

private:
    std::unique_ptr<EntryPayload> Snapshot(const EntryPayload& live) override {
        auto copy = std::make_unique<UcsRec>();
        Restore(live, *copy);
        return copy;
    }
    void Restore(const EntryPayload& kept, EntryPayload& live) override {
        const auto* from = dynamic_cast<const UcsRec*>(&kept);
        if (auto* to = dynamic_cast<UcsRec*>(&live); from && to)
            to->matrix = from->matrix ? std::make_unique<MatrixStruct>(*from->matrix) : nullptr;
    }
};

// The name of one table entry. A table that gives a renamed entry a new id is followed.
class EntryNameSwap final : public hostdb::CountedMemento {
public:
    EntryNameSwap(TableStruct* table, TableEntry id, std::string name)
        : m_table(hostdb::RefOf(table)), m_id(id), m_name(std::move(name)) {}
    void Swap() override {
        TableStruct* table = hostdb::Resolve(m_table);
        const TableEntryRec* e = hostdb::FindEntry(table, m_id);
        if (!e) return;
        std::string current = e->name;
        if (const TableEntry id = TableEntrySetName(table, m_id, m_name.c_str())) {
            m_id = id;
            m_name = std::move(current);
        }
    }

private:
    hostdb::TableRef m_table;
    TableEntry m_id;
    std::string m_name;
};

} // namespace ucsundo

namespace hostdb {

void UndoRecordEntryName(TableStruct* table, TableEntry entry, const char* name) {
    DrawingStruct* d = table ? table->drawing : nullptr;
    const TableEntryRec* e = FindEntry(table, entry);
    if (!e || !name || e->name == name || !UndoRecordingEdits(d)) return;
    UndoAnnounceMemento(d, new ucsundo::EntryNameSwap(table, entry, e->name));
}

void UndoRecordUcs(DrawingStruct* d, TableEntry id, bool added) {
    if (d && d->ucs && UndoRecordingEdits(d)) UndoAnnounceMemento(d, new ucsundo::UcsSwap(d, id, added));
}

} // namespace hostdb

extern "C" {

int UcsDelete(DrawingStruct* d, TableEntry id) {
    if (!ucsundo::UcsEntryOf(d, id)) return 0;
    const hostdb::TableEntryNotice notice(d->ucs, hostdb::kNotifyTableEntryDeleted, id);
    hostdb::UndoRecordUcs(d, id, false);
    return hostdb::RemoveEntry(d->ucs, id) ? 1 : 0;
}

MatrixStruct* UcsGetCopyOfMatrix(DrawingStruct* d, TableEntry id) {
    const UcsRec* rec = ucsundo::UcsEntryOf(d, id);
    if (!rec) return nullptr;
    return rec->matrix ? MatrixCopyEx(rec->matrix.get()) : MatrixSingle();
}

} // extern "C"
