// The counting every memento of this library shares: born with the one reference the undo engine
// takes over, deleted with the last.
#pragma once

#include "undo.h"

#include <atomic>
#include <memory>
#include <string>

namespace hostdb {

class CountedMemento : public UndoMemento {
public:
    STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        if (!IsEqualIID(iid, IID_IUnknown)) return E_NOINTERFACE;
        *out = static_cast<IUnknown*>(this);
        AddRef();
        return S_OK;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ++m_refs; }
    STDMETHODIMP_(ULONG) Release() override {
        const ULONG left = --m_refs;
        if (!left) delete this;
        return left;
    }

protected:
    virtual ~CountedMemento() = default;

private:
    std::atomic<ULONG> m_refs{1};
};

// One entry of a table, present or kept aside with its payload while it is out of the table: each
// swap takes it out or puts it back under its ID and at its place.
class EntryPresenceSwap final : public CountedMemento {
public:
    EntryPresenceSwap(TableStruct* table, TableEntry id) : m_table(RefOf(table)), m_id(id) {}
    void Swap() override {
        TableStruct* table = Resolve(m_table);
        if (!table) return;
        if (TableEntryRec* e = FindEntry(table, m_id)) {
            m_name = e->name;
            m_serial = table->serialOf[m_id];
            m_kept = std::move(e->payload);
            RemoveEntry(table, m_id);
        } else if (m_kept) {
            AddEntry(table, m_name, std::move(m_kept), m_id, m_serial);
        }
    }

private:
    TableRef m_table;
    TableEntry m_id;
    std::string m_name;
    uint64_t m_serial = 0;
    std::unique_ptr<EntryPayload> m_kept;
};

// An entry just made in a table of a drawing whose edits are recorded: undo takes it out again.
inline void RecordEntryAdded(TableStruct* table, TableEntry id) {
    if (table && id && UndoRecordingEdits(table->drawing))
        UndoAnnounceMemento(table->drawing, new EntryPresenceSwap(table, id));
}

// Removes an entry; while the edits of the table's drawing are recorded it goes aside instead, so that
// undo puts it back. Whether there was one.
inline bool RemoveEntryRecorded(TableStruct* table, TableEntry id) {
    if (!table || !FindEntry(table, id)) return false;
    if (!UndoRecordingEdits(table->drawing)) return RemoveEntry(table, id);
    auto* swap = new EntryPresenceSwap(table, id);
    swap->Swap();
    UndoAnnounceMemento(table->drawing, swap);
    return true;
}

// One entry of a table: whether it exists, its name and its payload's state, swapped with the live
// ones. A kind supplies the copy of its payload's state (Snapshot) and its writing back (Restore).
class EntryMemento : public CountedMemento {
public:
    void Swap() override {
        State current;
        Read(current);
        Write(m_state);
        m_state = std::move(current);
    }

protected:
    // Starts with the entry's state now (absent for an entry not made yet).
    EntryMemento(TableStruct* table, TableEntry id) : m_table(RefOf(table)), m_id(id) {}
    void Init() { Read(m_state); }
    // A payload that holds the live payload's state (the one the table gets for an entry made again).
    virtual std::unique_ptr<EntryPayload> Snapshot(const EntryPayload& live) = 0;
    virtual void Restore(const EntryPayload& kept, EntryPayload& live) = 0;

private:
    struct State {
        bool present = false;
        std::string name;
        std::unique_ptr<EntryPayload> payload;
    };
    void Read(State& out) {
        out = State{};
        const TableEntryRec* e = FindEntry(Resolve(m_table), m_id);
        if (!e || !e->payload) return;
        out.present = true;
        out.name = e->name;
        out.payload = Snapshot(*e->payload);
    }
    void Write(const State& state) {
        TableStruct* table = Resolve(m_table);
        if (!table) return;
        if (!state.present) {
            RemoveEntry(table, m_id);
            return;
        }
        if (!FindEntry(table, m_id)) AddEntry(table, state.name, Snapshot(*state.payload), m_id);
        if (TableEntrySetName(table, m_id, state.name.c_str()) != m_id) return;
        if (TableEntryRec* e = FindEntry(table, m_id); e && e->payload) Restore(*state.payload, *e->payload);
    }

    TableRef m_table;
    TableEntry m_id;
    State m_state;
};

} // namespace hostdb
