// The bytes of the host's own drawing file's "Contents" stream: a little-endian form of the host's
// own, written and read section by section. The file starts with the magic "GXDC" and a 16-bit
// version; each section is a 16-bit tag and a 32-bit length, so a reader skips sections it does not
// know, and no section may come twice; from version 2 on an empty end section closes the contents. The reader checks every count and length against the bytes
// left and builds nothing from a value it cannot check; trees are read without recursion, however
// deep, nested arrays and bodies to a fixed depth. Version 1 (before texts, inserts, images, solids,
// viewport graphics, style trees, arrays, blocks, brush and text styles, property trees, print spaces
// and the drawing's other records) still reads: its records are those of version 2 without the parts
// it did not have.
// This file holds the order of the sections and the entries of the plain tables; what it shares with
// the other parts (values, graphics, the other tables and records) is declared in drawingfileformat.h.
#include "drawingfileformat.h"

#include <coredb/drawingfile.h>
#include <coredb/properties.h>

#include <coredb/blocks.h>

#include <set>
#include <type_traits>

namespace drawingfile {
namespace {

// ---- tables -------------------------------------------------------------------------------------
// A table: its next id and its entries (id, name, payload). `payload` writes an entry's payload and
// answers false (the reason given) when it cannot.
template <class Payload>
bool WriteTable(Writer& w, uint16_t tag, TableStruct* t, Payload&& payload) {
    const size_t at = w.Begin(tag);
    w.I32(t->nextId);
    w.U32(uint32_t(t->entries.size()));
    for (auto& [serial, e] : t->entries) {
        w.I32(e.id);
        w.Str(e.name);
        if constexpr (std::is_same_v<decltype(payload(e)), bool>) {
            if (!payload(e)) return false;
        } else {
            payload(e);
        }
    }
    w.End(at);
    return true;
}

// Replaces a table's entries by those read; `payload` makes each entry's payload from the entry's id
// and name (null: bad input).
// Ids grow by one for each entry added or renamed: no drawing comes near this, and ids read below it
// leave the adds and renames of a session room before they could reach the end of 32 bits.
constexpr int32_t kIdLimit = 1 << 30;

template <class Payload>
bool ReadTable(Reader& r, TableStruct* t, Payload&& payload) {
    const int32_t nextId = r.I32();
    if (r.ok() && nextId >= kIdLimit) return r.Fail("a table's next entry id out of range");
    const size_t count = r.Count(8, "table entries");
    if (!r.ok()) return false;
    std::vector<LONG> ids;
    for (auto& [serial, e] : t->entries)
        ids.push_back(e.id);
    for (LONG id : ids)
        hostdb::RemoveEntry(t, id);
    for (size_t i = 0; i < count && r.ok(); ++i) {
        const int32_t id = r.I32();
        std::string name = r.Str();
        if (!r.ok()) return false;
        if (id >= kIdLimit) return r.Fail("a table entry id out of range");
        if (id == hostdb::kAutoId || hostdb::FindEntry(t, id)) return r.Fail("a table entry id given twice");
        std::unique_ptr<EntryPayload> p = payload(LONG(id), name);
        if (!r.ok() || !p) return r.Fail("a table entry that is not well formed");
        hostdb::AddEntry(t, std::move(name), std::move(p), id);
    }
    if (nextId > t->nextId) t->nextId = nextId;
    return r.ok();
}

} // namespace
} // namespace drawingfile

bool HostWriteDrawingContents(DrawingStruct* d, std::vector<BYTE>& out, std::string& why, GraphicStruct* selectionOf) {
    using namespace drawingfile;
    out.clear();
    why.clear();
    if (!d) {
        why = "no drawing";
        return false;
    }
    Writer w;
    w.bytes.insert(w.bytes.end(), std::begin(kMagic), std::end(kMagic));
    w.U16(kVersion);
    WriteSettings(w, d);
    WriteVariables(w, d);
    WriteTable(w, kLayers, d->layers, [&](TableEntryRec& e) {
        const auto& l = *static_cast<LayerRec*>(e.payload.get());
        w.I32(l.colour);
        w.I32(l.lineStyle);
        w.I32(l.visible);
        w.U16(l.order);
        w.F64(l.width);
        w.I32(l.frozen);
        w.I32(l.readOnly);
        w.I32(l.blueprintStyle);
    });
    WriteTable(w, kLayerSets, d->layerSets, [&](TableEntryRec& e) {
        const auto& s = *static_cast<LayerSetRec*>(e.payload.get());
        std::vector<LONG> layers;
        for (LONG id : s.layers)
            if (id) layers.push_back(id);
        w.U32(uint32_t(layers.size()));
        for (LONG id : layers)
            w.I32(id);
    });
    WriteTable(w, kLineStyles, d->lineStyles, [&](TableEntryRec& e) {
        const auto& s = *static_cast<LineStyleRec*>(e.payload.get());
        w.U16(s.kind);
        w.I32(s.second);
        w.U32(uint32_t(s.dashes.size()));
        for (double v : s.dashes)
            w.F64(v);
    });
    if (!WriteTable(w, kBrushStyles, d->brushStyles, [&](TableEntryRec& e) { return WriteBrushStyle(w, e, why); }))
        return false;
    WriteTable(w, kTextStyles, d->textStyles, [&](TableEntryRec& e) { WriteTextStyle(w, e, d); });
    WriteTable(w, kUcs, d->ucs, [&](TableEntryRec& e) {
        WriteOptionalMatrix(w, static_cast<UcsRec*>(e.payload.get())->matrix.get());
    });
    WriteTable(w, kViews, d->views, [&](TableEntryRec& e) {
        WriteViewport(w, *static_cast<ViewRec*>(e.payload.get())->viewport);
    });
    GraphicWriter graphics(w, d, why);
    if (d->db && d->db->propertyTrees &&
        !WriteTable(w, kPropertyTrees, d->db->propertyTrees,
                    [&](TableEntryRec& e) { return WritePropertyTree(w, e, d, graphics); }))
        return false;
    if (!WriteTable(w, kBlocks, d->blocks, [&](TableEntryRec& e) {
            const auto* b = static_cast<BlockRec*>(e.payload.get());
            for (double v : b->base)
                w.F64(v);
            w.U8(b->root ? 1 : 0);
            return !b->root || graphics.Tree(b->root);
        }))
        return false;
    const size_t trees = w.Begin(kTrees);
    using Children = GraphicWriter::Children;
    for (const GraphicStruct* root : {d->modelRoot, d->paperRoot, d->graphicList}) {
        const Children children = !selectionOf ? Children::All : root == selectionOf ? Children::Selected : Children::None;
        if (!graphics.Tree(root, children)) return false;
    }
    w.End(trees);
    bool ok = true;
    WritePrintSpaces(w, d, graphics, ok);
    if (!ok) return false;
    for (auto [tag, table] : {std::pair{kMacros, d->db ? d->db->macros : nullptr},
                              std::pair{kPropertyStyles, d->db ? d->db->propertyStyles : nullptr}})
        if (table && !WriteTable(w, tag, table, [&](TableEntryRec& e) { return WriteBlockEntry(w, e, why); }))
            return false;
    if (!WriteDrawingRecords(w, d, graphics)) return false;
    w.End(w.Begin(kEnd));
    out = std::move(w.bytes);
    return true;
}

bool HostReadDrawingContents(DrawingStruct* d, const BYTE* data, size_t size, std::string& why) {
    using namespace drawingfile;
    why.clear();
    if (!d || (!data && size)) {
        why = "no drawing";
        return false;
    }
    Reader r(data, size);
    BYTE magic[4];
    for (BYTE& b : magic)
        b = r.U8();
    const uint16_t version = r.U16();
    if (!r.ok() || std::memcmp(magic, kMagic, 4) != 0) {
        why = "not the contents of a drawing";
        return false;
    }
    if (version < kOldestVersion || version > kVersion) {
        why = "contents of version " + std::to_string(version) + ", which this host cannot read";
        return false;
    }
    r.version = version;
    CrossReferences refs;
    std::set<uint16_t> seen;
    bool trees = false, ended = false;
    while (r.ok() && r.left() > 0 && !ended) {
        const uint16_t tag = r.U16();
        const uint32_t length = r.U32();
        Reader s = r.Sub(length);
        if (!r.ok()) break;
        if (!seen.insert(tag).second) {
            why = "a section given twice";
            return false;
        }
        GraphicReader graphics(s, d, refs);
        bool ok = true;
        switch (tag) {
        case kSettings:
            ok = ReadSettings(s, d);
            break;
        case kVariables:
            ok = ReadVariables(s, d);
            break;
        case kLayers:
            ok = ReadTable(s, d->layers, [&](LONG, const std::string&) -> std::unique_ptr<EntryPayload> {
                auto l = std::make_unique<LayerRec>();
                l->colour = s.I32();
                l->lineStyle = s.I32();
                l->visible = s.I32();
                l->order = s.U16();
                l->width = s.F64();
                l->frozen = s.I32();
                l->readOnly = s.I32();
                l->blueprintStyle = s.I32();
                return l;
            });
            break;
        case kLayerSets:
            ok = ReadTable(s, d->layerSets, [&](LONG, const std::string&) -> std::unique_ptr<EntryPayload> {
                auto set = std::make_unique<LayerSetRec>();
                const size_t n = s.Count(4, "layers of a set");
                for (size_t i = 0; i < n && s.ok(); ++i) {
                    const int32_t id = s.I32();
                    if (id == 0) return nullptr;
                    set->layers.push_back(id);
                }
                set->layers.push_back(0);
                return set;
            });
            break;
        case kLineStyles:
            ok = ReadTable(s, d->lineStyles, [&](LONG, const std::string&) -> std::unique_ptr<EntryPayload> {
                auto style = std::make_unique<LineStyleRec>();
                style->kind = s.U16();
                style->second = s.I32();
                const size_t n = s.Count(8, "dash items");
                for (size_t i = 0; i < n && s.ok(); ++i)
                    style->dashes.push_back(s.F64());
                return style;
            });
            break;
        case kBrushStyles:
            ok = ReadTable(s, d->brushStyles, [&](LONG, const std::string&) { return ReadBrushStyle(s); });
            break;
        case kTextStyles:
            ok = ReadTable(s, d->textStyles, [&](LONG, const std::string&) { return ReadTextStyle(s, d); });
            break;
        case kUcs:
            ok = ReadTable(s, d->ucs, [&](LONG, const std::string&) -> std::unique_ptr<EntryPayload> {
                auto ucs = std::make_unique<UcsRec>();
                ucs->matrix = ReadOptionalMatrix(s);
                return ucs;
            });
            break;
        case kViews:
            ok = ReadTable(s, d->views, [&](LONG, const std::string&) -> std::unique_ptr<EntryPayload> {
                auto view = std::make_unique<ViewRec>();
                view->viewport = std::make_unique<ViewportStruct>();
                view->viewport->owned = true;
                ReadViewport(s, *view->viewport);
                return view;
            });
            break;
        case kPropertyTrees: {
            TableStruct* table = DrawingGetPropertyTrees(d);
            DropPropertyTrees(d, table);
            ok = ReadTable(s, table, [&](LONG, const std::string& name) {
                return ReadPropertyTree(s, d, graphics, name);
            });
            break;
        }
        case kBlocks:
            ok = ReadTable(s, d->blocks, [&](LONG, const std::string&) -> std::unique_ptr<EntryPayload> {
                auto b = std::make_unique<BlockRec>();
                for (double& v : b->base)
                    v = s.F64();
                if (s.ok() && !Finite({b->base[0], b->base[1], b->base[2]})) {
                    s.Fail("a block whose base point is no finite number");
                    return nullptr;
                }
                if (s.Bool()) {
                    b->root = s.ok() ? graphics.NewTree() : nullptr;
                    if (!b->root) return nullptr;
                    b->root->owned = true;
                }
                return s.ok() ? std::move(b) : nullptr;
            });
            break;
        case kTrees:
            for (GraphicStruct* root : {d->modelRoot, d->paperRoot, d->graphicList})
                if (!graphics.Tree(root)) break;
            ok = s.ok();
            trees = ok;
            break;
        case kPrintSpaces:
            ok = ReadPrintSpaces(s, d, graphics);
            break;
        case kMacros:
        case kPropertyStyles:
            ok = ReadTable(s, tag == kMacros ? hostdb::DrawingMacroTable(d) : DrawingGetPropertyStyles(d),
                           [&](LONG, const std::string&) { return ReadBlockEntry(s); });
            break;
        case kDrawingRecords:
            ok = ReadDrawingRecords(s, d, graphics, refs);
            break;
        case kEnd:
            ended = true;
            break;
        default: // a section of a later version: skipped
            break;
        }
        if (!ok || !s.ok()) {
            why = s.why().empty() ? "the contents are damaged" : s.why();
            return false;
        }
    }
    if (!r.ok()) {
        why = r.why();
        return false;
    }
    if (version >= 2 && (!ended || r.left() > 0)) {
        why = ended ? "more follows the end of the contents" : "the contents end early";
        return false;
    }
    if (!trees) {
        why = "the contents hold no graphics";
        return false;
    }
    return SettleCrossReferences(d, refs, why);
}

bool HostIsOwnDrawingFile(const char* path) {
    if (!path) return false;
    const std::string_view p(path);
    const size_t n = std::strlen(kDrawingFileExtension);
    return p.size() > n && hostdb::EqualNoCase(p.substr(p.size() - n), kDrawingFileExtension);
}
