// The named coordinate systems' deletion and owned copies, and the undo of what changes them (a new
// entry, a matrix, a deletion) and of renaming a table entry.
#include "mementos.h"

#include "appapi/dbnotifications.h"

#include <coredb/propertyundo.h>

#include <optional>
#include <string>

namespace ucsundo {

UcsRec* UcsEntryOf(DrawingStruct* d, TableEntry id) {
    return d ? hostdb::Payload<UcsRec>(d->ucs, id) : nullptr;
}

// One entry of a drawing's coordinate-system table: whether it exists, its name and its matrix.
class UcsSwap final : public hostdb::CountedMemento {
public:
    // `added`: the entry was just made (undo removes it), else its state now.
    UcsSwap(DrawingStruct* d, TableEntry id, bool added) : m_table(hostdb::RefOf(d->ucs)), m_id(id) {
        if (!added) Read(m_state);
    }
    void Swap() override {
        State current;
        Read(current);
        Write(m_state);
        m_state = std::move(current);
    }

private:
    struct State {
        bool present = false;
        std::string name;
        std::optional<MatrixStruct> matrix;
    };
    void Read(State& out) {
        out = State{};
        TableStruct* table = hostdb::Resolve(m_table);
        const TableEntryRec* e = hostdb::FindEntry(table, m_id);
        if (!e) return;
        out.present = true;
        out.name = e->name;
        if (const auto* rec = dynamic_cast<const UcsRec*>(e->payload.get()); rec && rec->matrix) out.matrix = *rec->matrix;
    }
    void Write(const State& state) {
        TableStruct* table = hostdb::Resolve(m_table);
        if (!table) return;
        if (!state.present) {
            hostdb::RemoveEntry(table, m_id);
            return;
        }
        if (!hostdb::FindEntry(table, m_id)) hostdb::AddEntry(table, state.name, std::make_unique<UcsRec>(), m_id);
        if (TableEntrySetName(table, m_id, state.name.c_str()) != m_id) return;
        if (auto* rec = hostdb::Payload<UcsRec>(table, m_id))
            rec->matrix = state.matrix ? std::make_unique<MatrixStruct>(*state.matrix) : nullptr;
    }

    hostdb::TableRef m_table;
    TableEntry m_id;
    State m_state;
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
    if (!e || !name || e->name == name || !UndoRecording(d)) return;
    UndoAnnounceMemento(d, new ucsundo::EntryNameSwap(table, entry, e->name));
}

void UndoRecordUcs(DrawingStruct* d, TableEntry id, bool added) {
    if (d && d->ucs && UndoRecording(d)) UndoAnnounceMemento(d, new ucsundo::UcsSwap(d, id, added));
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
