// The consistency check: what the save relies on before it writes a byte.
#include "buffer.h"
#include "database.h"
#include "hatch.h"
#include "schema.h"
#include "state.h"

#include <cmath>
#include <cstring>
#include <unordered_map>

namespace {

using dwgdb::kNone;
using dwgdb::RefKind;

// Counts every finding but stores no more than capacity of them, so a null array can be passed
// just to learn the count. With room for 2 and 5 findings, 2 are written and Count gives 5. The
// first handle is kept apart because TkCheck needs it even when nothing is stored.
class Findings {
public:
    Findings(TkCheckFinding* out, size_t capacity) : out_(out), capacity_(capacity) {}
    void Add(TkCheckKind kind, const TkHandle& handle) {
        if (count_ == 0) first_ = handle;
        if (out_ && count_ < capacity_) out_[count_] = TkCheckFinding{kind, handle};
        ++count_;
    }
    size_t Count() const { return count_; }
    const TkHandle& First() const { return first_; }

private:
    TkCheckFinding* out_;
    size_t capacity_;
    size_t count_ = 0;
    TkHandle first_{};
};

bool NameAllowed(const TkDatabase* db, const char* name, bool starAllowed) {
    return dwgdb::ValidName(name, starAllowed, db->codePage);
}

bool Finite(const double* values, int n) {
    for (int i = 0; i < n; ++i)
        if (!std::isfinite(values[i])) return false;
    return true;
}

// Every double of a record the schema describes is finite.
bool SchemaFinite(const TkSchema& schema, const void* base, const void* header) {
    for (size_t i = 0; i < schema.fieldCount; ++i) {
        const TkField& f = schema.fields[i];
        int n = 0;
        switch (f.type) {
        case TK_FIELD_DOUBLE:
        case TK_FIELD_ANGLE: n = 1; break;
        case TK_FIELD_POINT2: n = 2; break;
        case TK_FIELD_POINT3: n = 3; break;
        default: break;
        }
        if (f.type == TK_FIELD_EXTRUSION) continue;  // the header's, checked with the header
        if (n == 0) continue;
        double v[3];
        std::memcpy(v, static_cast<const uint8_t*>(base) + f.offset, n * sizeof(double));
        if (!Finite(v, n)) return false;
    }
    (void)header;
    return true;
}

// Reads 64 doubles at a time and would ignore a last partial one, so callers first compare the
// byte size with the record's counts. A null buffer counts as finite.
bool BufferDoublesFinite(const TkDataBuffer* buffer) {
    if (!buffer) return true;
    TkDataReader* reader = TkOpenDataBufferForReading(buffer);
    double chunk[64];
    bool finite = true;
    size_t got;
    while (finite && (got = TkReadData(reader, chunk, sizeof chunk)) > 0) finite = Finite(chunk, static_cast<int>(got / sizeof(double)));
    TkCloseDataBuffer(reader);
    return finite;
}

enum class MlineLayout { Good, Count, NotFinite };

// Walks an MLINE's buffer by its vertex and line counts: it must end exactly at the buffer's end.
MlineLayout WalkMline(const TkMlineBody& m) {
    if (m.vertexCount < 0 || m.lineCount < 0) return MlineLayout::Count;
    const size_t size = TkDataBufferSize(m.data);
    if (!m.data) return m.vertexCount == 0 ? MlineLayout::Good : MlineLayout::Count;
    TkDataReader* reader = TkOpenDataBufferForReading(m.data);
    size_t read = 0;
    bool finite = true, complete = true;
    // Reads n doubles in pieces of at most 9, so a run of 20 goes as 9, 9 and 2. A short read
    // clears complete, which stops all the loops.
    auto doubles = [&](size_t n) {
        double v[9];
        while (complete && n > 0) {
            const size_t k = n < 9 ? n : 9;
            complete = TkReadData(reader, v, k * sizeof(double)) == k * sizeof(double);
            if (complete) finite = finite && Finite(v, static_cast<int>(k));
            read += k * sizeof(double);
            n -= k;
        }
    };
    // Each vertex has 9 doubles, then for each line two runs, each a 16-bit count followed by that
    // many doubles. One vertex with one line and runs of 2 and 0 doubles takes 72 + 2 + 16 + 2 =
    // 92 bytes.
    for (int vertex = 0; complete && vertex < m.vertexCount; ++vertex) {
        doubles(9);
        for (int line = 0; complete && line < m.lineCount * 2; ++line) {
            int16_t count = 0;
            complete = TkReadData(reader, &count, sizeof count) == sizeof count && count >= 0;
            read += sizeof count;
            if (complete) doubles(static_cast<size_t>(count));
        }
    }
    TkCloseDataBuffer(reader);
    // The layout is judged first, since after a wrong count the values read as doubles mean
    // nothing. Bytes left over are as wrong as bytes missing.
    if (!complete || read != size) return MlineLayout::Count;
    return finite ? MlineLayout::Good : MlineLayout::NotFinite;
}

bool Resolves(TkDatabase* db, const TkHandle& handle, RefKind kind, int table = -1) {
    const dwgdb::Ref* ref = db->Find(handle);
    if (!ref || ref->kind != kind) return false;
    return table < 0 || ref->table == table;
}

// A non-null reference to a table record that resolves to nothing (or to another table).
bool Dangles(TkDatabase* db, const TkHandle& handle, int table) {
    return !TkIsNullHandle(handle) && !Resolves(db, handle, RefKind::Table, table);
}

void CheckXdata(TkDatabase* db, const TkDataBuffer* xdata, const TkHandle& owner, Findings& f) {
    if (!xdata) return;
    // An open writer may have stored only part of an item, so the content is not examined until
    // the writer is closed.
    if (xdata->writer) {
        f.Add(TK_CHECK_BUFFER, owner);
        return;
    }
    TkDataReader* reader = TkOpenDataBufferForReading(xdata);
    // A failing read sets lastError. It is put back after the loop, so that the check reports
    // through its findings and not through a reader's error.
    int16_t saved = dwgdb::GetState().lastError;
    TkDataItem item;
    int read;
    // Flags, so that a record gets at most one finding of each sort however many of its items are
    // at fault.
    bool dangling = false, infinite = false;
    while ((read = TkReadDataItem(reader, &item)) == 1) {
        if (item.code == 1001 && !Resolves(db, item.handle, RefKind::Table, TK_TABLE_APPID)) dangling = true;
        // The range takes in the points 1010 to 1013 and the reals 1040 to 1042. A real fills only
        // point[0]; TkReadDataItem resets the item each time, so no coordinate of an earlier point
        // is left behind.
        if (item.code >= 1010 && item.code <= 1042 && !Finite(item.point, 3)) infinite = true;
    }
    bool malformed = !TkAtEndOfData(reader);
    TkCloseDataBuffer(reader);
    dwgdb::GetState().lastError = saved;
    if (malformed) f.Add(TK_CHECK_BUFFER, owner);
    if (dangling) f.Add(TK_CHECK_DANGLING_HANDLE, owner);
    if (infinite) f.Add(TK_CHECK_NOT_FINITE, owner);
}

// The order matters. Open writers end the check, since sizes would be compared with unfinished
// data. The extended data is checked for every kind, and TK_OTHER stops there. The buffer checks
// further down compare sizes with the record's counts before they look at the values.
void CheckEntity(TkDatabase* db, const TkEntityHeader& h, const TkEntityBody& b, Findings& f) {
    const TkHandle& self = h.handle;
    TkDataBuffer* buffers[dwgdb::kMaxBodyBuffers];
    size_t nb = dwgdb::BodyBuffers(h.kind, &b, buffers);
    for (size_t i = 0; i < nb; ++i) {
        if (buffers[i]->writer) {
            // Still being written: its content is not yet the record's.
            f.Add(TK_CHECK_BUFFER, self);
            return;
        }
    }
    CheckXdata(db, h.xdata, self, f);
    if (h.kind == TK_OTHER) return;

    if (Dangles(db, h.layer, TK_TABLE_LAYER) || Dangles(db, h.lineType, TK_TABLE_LTYPE))
        f.Add(TK_CHECK_DANGLING_HANDLE, self);
    const TkSchema* schema = TkEntitySchema(h.kind);
    if (!std::isfinite(h.lineTypeScale) || !Finite(h.extrusion, 3) || (schema && !SchemaFinite(*schema, &b, &h)))
        f.Add(TK_CHECK_NOT_FINITE, self);

    switch (h.kind) {
    case TK_LWPOLYLINE: {
        const TkLwPolylineBody& p = b.lwpolyline;
        // Doubles per vertex: 2, plus 2 with widths, plus 1 with bulges. Four vertices with bulges
        // only need 4 * 3 * 8 = 96 bytes. The sign of count is tested before the cast, which would
        // turn a negative count into a huge size.
        size_t stride = 2 + ((p.layout & TK_LWPOLY_WIDTHS) ? 2 : 0) + ((p.layout & TK_LWPOLY_BULGES) ? 1 : 0);
        if (p.count < 0 || (p.layout & ~3) || TkDataBufferSize(p.vertices) != static_cast<size_t>(p.count) * stride * 8)
            f.Add(TK_CHECK_COUNT, self);
        else if (!BufferDoublesFinite(p.vertices))
            f.Add(TK_CHECK_NOT_FINITE, self);
        break;
    }
    case TK_OLE2FRAME:
        if (b.ole2frame.length < 0 || TkDataBufferSize(b.ole2frame.data) != static_cast<size_t>(b.ole2frame.length))
            f.Add(TK_CHECK_COUNT, self);
        break;
    case TK_SPLINE: {
        const TkSplineBody& s = b.spline;
        bool bad = s.knotCount < 0 || s.controlCount < 0 || s.fitCount < 0 || s.degree < 1 ||
                   (s.controlCount == 0 && s.fitCount == 0);
        if (!bad) {
            // Degree 3 with 4 control points, 8 knots and no fit points needs 8 + 4 * 3 = 20
            // doubles, or 160 bytes; with flag 4 set it needs 24 doubles. The knot count must be 4
            // + 3 + 1 = 8, a rule not applied to a spline with fit points alone.
            size_t perControl = (s.flags & 4) ? 4 : 3;
            size_t doubles = static_cast<size_t>(s.knotCount) + static_cast<size_t>(s.controlCount) * perControl +
                             static_cast<size_t>(s.fitCount) * 3;
            bad = TkDataBufferSize(s.data) != doubles * 8 ||
                  (s.controlCount > 0 && s.knotCount != s.controlCount + s.degree + 1);
        }
        if (bad)
            f.Add(TK_CHECK_SPLINE, self);
        else if (!BufferDoublesFinite(s.data))
            f.Add(TK_CHECK_NOT_FINITE, self);
        break;
    }
    case TK_INSERT:
        // Unlike the optional references, a null block handle is not excused here, and the model
        // and paper space blocks may not be inserted.
        if (!Resolves(db, b.insert.block, RefKind::Block) || b.insert.block == db->modelSpace ||
            b.insert.block == db->paperSpace)
            f.Add(TK_CHECK_DANGLING_HANDLE, self);
        break;
    case TK_TEXT:
        if (Dangles(db, b.text.style, TK_TABLE_STYLE)) f.Add(TK_CHECK_DANGLING_HANDLE, self);
        break;
    case TK_DIMENSION:
        if (Dangles(db, b.dimension.style, TK_TABLE_DIMSTYLE) ||
            (!TkIsNullHandle(b.dimension.block) && !Resolves(db, b.dimension.block, RefKind::Block)))
            f.Add(TK_CHECK_DANGLING_HANDLE, self);
        break;
    case TK_LEADER: {
        const TkLeaderBody& l = b.leader;
        if (l.count < 0 || TkDataBufferSize(l.vertices) != static_cast<size_t>(l.count) * 3 * sizeof(double))
            f.Add(TK_CHECK_COUNT, self);
        else if (!BufferDoublesFinite(l.vertices))
            f.Add(TK_CHECK_NOT_FINITE, self);
        if (Dangles(db, l.style, TK_TABLE_DIMSTYLE) ||
            (!TkIsNullHandle(l.annotation) && !Resolves(db, l.annotation, RefKind::Entity)))
            f.Add(TK_CHECK_DANGLING_HANDLE, self);
        break;
    }
    case TK_MLINE: {
        const TkMlineBody& m = b.mline;
        const MlineLayout layout = WalkMline(m);
        if (layout == MlineLayout::Count) f.Add(TK_CHECK_COUNT, self);
        if (layout == MlineLayout::NotFinite) f.Add(TK_CHECK_NOT_FINITE, self);
        TkObject style;
        const int16_t saved = dwgdb::GetState().lastError;
        // The name is compared only when the object was found. A failed lookup may record an error
        // of its own, so lastError is restored afterwards and the finding alone reports the miss.
        if (!TkGetObject(db, m.style, &style) || std::strcmp(style.dxfName, "MLINESTYLE") != 0)
            f.Add(TK_CHECK_DANGLING_HANDLE, self);
        dwgdb::GetState().lastError = saved;
        break;
    }
    case TK_BLOCK:
        if (!NameAllowed(db, b.block.name, true)) f.Add(TK_CHECK_NAME, self);
        break;
    case TK_HATCH: {
        bool finite = true;
        const TkHatchBody& hatch = b.hatch;
        // HatchLayout also reports through finite, so it has to run before finite is tested. A
        // hatch may have one seed at most.
        if (hatch.seedCount < 0 || hatch.seedCount > 1 || !dwgdb::HatchLayout(hatch, finite))
            f.Add(TK_CHECK_COUNT, self);
        else if (!finite || !Finite(hatch.seed, 2))
            f.Add(TK_CHECK_NOT_FINITE, self);
        break;
    }
    case TK_IMAGE: {
        TkObject definition;
        const int16_t saved = dwgdb::GetState().lastError;
        if (!TkGetObject(db, b.image.imageDef, &definition) || std::strcmp(definition.dxfName, "IMAGEDEF") != 0 ||
            (!TkIsNullHandle(b.image.reactor) && !Resolves(db, b.image.reactor, RefKind::Object)))
            f.Add(TK_CHECK_DANGLING_HANDLE, self);
        dwgdb::GetState().lastError = saved;
        if (b.image.clipCount < 0) f.Add(TK_CHECK_COUNT, self);
        break;
    }
    default: break;
    }
}

// POLYLINE ... VERTEX ... SEQEND and INSERT ... ATTRIB ... SEQEND, with the face records of a
// polyface mesh inside its vertices.
class Sequence {
public:
    Sequence(Findings& f) : f_(f) {}
    // Takes the entities of one block in list order. A VERTEX or ATTRIB out of place is reported
    // but leaves the state alone; SEQEND closes whichever sequence is open; other entities first
    // end an open sequence as unfinished. A POLYLINE always opens one, an INSERT only when
    // attributesFollow is set.
    void Next(const TkEntityHeader& h, const TkEntityBody& b) {
        bool attrib = h.kind == TK_ATTRIB || (h.kind == TK_OTHER && std::strcmp(b.other.dxfName, "ATTRIB") == 0);
        if (h.kind == TK_VERTEX) {
            if (state_ != State::Polyline) {
                f_.Add(TK_CHECK_SEQUENCE, h.handle);
                return;
            }
            const TkVertexBody& v = b.vertex;
            if (polyface_ && (v.flags & 128) && !(v.flags & 64)) {
                bool bad = false;
                for (int i = 0; i < 4; ++i) {
                    // Indices count from 1 and may be negative, so the sign is dropped. After 4
                    // vertices a face of 1, -2, 3, 0 is good, as the fourth may be 0; 1, 2, 5, 0
                    // and 1, 0, 3, 4 are not. Only vertices already met count, so faces must
                    // follow the vertices they use.
                    int index = std::abs(static_cast<int>(v.index[i]));
                    if ((i < 3 && index == 0) || index > vertices_) bad = true;
                }
                if (bad) f_.Add(TK_CHECK_FACE_INDEX, h.handle);
            } else {
                ++vertices_;
            }
            return;
        }
        if (attrib) {
            if (state_ != State::Insert) f_.Add(TK_CHECK_SEQUENCE, h.handle);
            return;
        }
        if (h.kind == TK_SEQEND) {
            if (state_ == State::None) f_.Add(TK_CHECK_SEQUENCE, h.handle);
            state_ = State::None;
            return;
        }
        End();
        if (h.kind == TK_POLYLINE) {
            state_ = State::Polyline;
            owner_ = h.handle;
            polyface_ = (b.polyline.flags & 64) != 0;
            vertices_ = 0;
        } else if (h.kind == TK_INSERT && b.insert.attributesFollow) {
            state_ = State::Insert;
            owner_ = h.handle;
        }
    }
    // An open sequence without its SEQEND.
    void End() {
        // Reported against the POLYLINE or INSERT that opened the sequence, not the entity that
        // cut it short. TkCheck also calls this at the end of a block, which no sequence may
        // cross.
        if (state_ != State::None) f_.Add(TK_CHECK_SEQUENCE, owner_);
        state_ = State::None;
    }

private:
    enum class State { None, Polyline, Insert };
    Findings& f_;
    State state_ = State::None;
    TkHandle owner_{};
    bool polyface_ = false;
    int vertices_ = 0;
};

// Handles added twice, counted again over the live records (a deleted twin no longer counts).
void DuplicateHandles(TkDatabase* db, Findings& f) {
    // The list only names candidates: if a handle was given to two entities and one was deleted,
    // its count below is 1 and nothing is reported. Without candidates the walk over the database
    // is spared.
    if (db->duplicates.empty()) return;
    std::unordered_map<uint64_t, int> counts;
    for (const TkHandle& h : db->duplicates) counts.emplace(TkHandleValue(h), 0);
    auto count = [&counts](const TkHandle& h) {
        auto it = counts.find(TkHandleValue(h));
        if (it != counts.end()) ++it->second;
    };
    dwgdb::ForEachLiveEntity(*db, [&count](const dwgdb::StoredEntity& e) { count(e.handle); });
    for (const dwgdb::BlockSlot& b : db->blocks) {
        if (!b.alive) continue;
        count(b.handle);
        if (!TkIsNullHandle(b.beginHandle)) count(b.beginHandle);
        if (!TkIsNullHandle(b.endHandle)) count(b.endHandle);
    }
    for (const auto& table : db->tables)
        for (const dwgdb::TableSlot& t : table) count(t.record.handle);
    for (const TkHandle& t : db->tableHandles) count(t);
    count(db->blockTable);
    for (const dwgdb::ObjectSlot& o : db->objects)
        if (o.alive) count(o.object.handle);
    for (const TkHandle& h : db->duplicates) {
        auto it = counts.find(TkHandleValue(h));
        if (it != counts.end() && it->second > 1) {
            f.Add(TK_CHECK_DUPLICATE_HANDLE, h);
            it->second = 0;  // once per handle
        }
    }
}

} // namespace

size_t TkCheck(TkDatabase* db, TkCheckFinding* findings, size_t capacity) {
    if (!db) return dwgdb::Fail(TK_ERR_BAD_ARGUMENT);
    Findings f(findings, capacity);
    // Duplicates are looked for first, so when there are any, one of them becomes the first
    // finding and so the errorHandle.
    DuplicateHandles(db, f);

    for (int t = 0; t < TK_TABLE_COUNT; ++t) {
        const TkSchema* schema = TkTableSchema(static_cast<TkTable>(t));
        for (const dwgdb::TableSlot& slot : db->tables[t]) {
            const TkTableRecord& r = slot.record;
            if (!NameAllowed(db, r.name, t == TK_TABLE_VPORT)) f.Add(TK_CHECK_NAME, r.handle);
            if (!SchemaFinite(*schema, &r, nullptr)) f.Add(TK_CHECK_NOT_FINITE, r.handle);
            if (t == TK_TABLE_LTYPE) {
                // dashCount is checked first because it bounds the read of the dashes array.
                if (r.lineType.dashCount < 0 || r.lineType.dashCount > TK_MAX_DASHES)
                    f.Add(TK_CHECK_COUNT, r.handle);
                else if (!Finite(r.lineType.dashes, r.lineType.dashCount))
                    f.Add(TK_CHECK_NOT_FINITE, r.handle);
            }
            if (t == TK_TABLE_LAYER && Dangles(db, r.layer.lineType, TK_TABLE_LTYPE))
                f.Add(TK_CHECK_DANGLING_HANDLE, r.handle);
            if (dwgdb::KeepsTags(t) && r.tags && r.tags->writer)
                f.Add(TK_CHECK_BUFFER, r.handle);
            CheckXdata(db, r.xdata, r.handle, f);
        }
    }

    // Reused from one entity to the next, so neither CheckEntity nor Sequence may keep a pointer
    // into it.
    TkEntityBody body;
    for (const dwgdb::BlockSlot& block : db->blocks) {
        if (!block.alive) continue;
        if (!NameAllowed(db, block.name.c_str(), true)) f.Add(TK_CHECK_NAME, block.handle);
        if (!TkIsNullHandle(block.layout) && !Resolves(db, block.layout, RefKind::Object))
            f.Add(TK_CHECK_DANGLING_HANDLE, block.handle);
        // A new Sequence for each block keeps a polyline left open in one from taking in the
        // vertices of the next.
        Sequence sequence(f);
        for (uint32_t i = block.list.head; i != kNone; i = db->entities[i].next) {
            const dwgdb::StoredEntity& e = db->entities[i];
            TkEntityHeader header;
            dwgdb::LoadHeader(*db, e, &header);
            if (const TkSchema* schema = TkEntitySchema(e.kind))
                dwgdb::UnpackBody(*schema, e.bodySize ? db->bodies.At(e.bodyOffset) : nullptr, e.bodySize, &body);
            CheckEntity(db, header, body, f);
            sequence.Next(header, body);
        }
        sequence.End();
    }
    for (const dwgdb::ObjectSlot& o : db->objects)
        if (o.alive && o.object.tags && o.object.tags->writer) f.Add(TK_CHECK_BUFFER, o.object.handle);

    // The error state changes only when something was found; otherwise lastError is not set here.
    if (f.Count()) {
        dwgdb::State& state = dwgdb::GetState();
        state.lastError = TK_ERR_INCONSISTENT;
        state.errorHandle = f.First();
    }
    return f.Count();
}
