// A deterministic text dump of a drawing: the graphic trees (one line per graphic, indented by
// depth), the tables and the variables. Numbers are written in the C convention in the shortest form
// that reads back as the same double.
#include "records.h"

#include <charconv>
#include <cstdio>
#include <cstring>

namespace {

// The prefix is written literally, so zero gives "0x0" and 255 gives "0xff". A 64-bit value needs
// at most 16 digits, which with the prefix fits the buffer.
std::string Hex(unsigned long v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "0x%lx", v);
    return buf;
}

// The text goes in unescaped: a quote or line break inside a name appears as it is, so the dump
// suits comparing and reading rather than parsing back.
std::string Quote(std::string_view s) {
    return "\"" + std::string(s) + "\"";
}

// An id without an entry yields an empty name, which the callers then show as "" while the dump
// goes on.
std::string EntryName(TableStruct* table, LONG id) {
    TableEntryRec* e = hostdb::FindEntry(table, id);
    return e ? e->name : std::string();
}

std::string Num(double v) {
    // std::to_chars ignores the locale, so the decimal separator is a point on any machine. 0.1
    // gives "0.1" and 1e100 gives "1e+100". The shortest form of a double is far below 64
    // characters, which is why the error code in r is not looked at.
    if (v == 0.0) return "0"; // also folds -0
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

// A single-precision value in the shortest form that reads back as the same float.
std::string Num(float v) {
    // A separate overload is needed because widening first would expose the float's rounding: 0.1f
    // prints as "0.1" here, but as "0.10000000149011612" once converted to double.
    if (v == 0.0f) return "0";
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

// Writes the 16 elements in storage order, with a space before each but the first.
std::string Matrix(const MatrixStruct& m) {
    std::string s = "[";
    for (int i = 0; i < 16; ++i)
        s += (i ? " " : "") + Num(m.m[i]);
    return s + "]";
}

// At most this many facets, data bytes or hex bytes are listed; the rest is counted.
constexpr size_t kListLimit = 16;

// Lists up to 32 bytes, twice kListLimit, as two lower-case digits each, high half first: 0xA5
// becomes "a5". With 33 bytes the result is 64 digits followed by "...".
std::string HexBytes(const BYTE* p, size_t n) {
    static const char digits[] = "0123456789abcdef";
    std::string s;
    for (size_t i = 0; i < n && i < kListLimit * 2; ++i) {
        s += digits[p[i] >> 4];
        s += digits[p[i] & 0xF];
    }
    if (n > kListLimit * 2) s += "...";
    return s;
}

// One extended-data value as text.
std::string EedValue(const EedData& d) {
    const std::vector<BYTE>& b = d.bytes;
    // A chunk keeps its length byte in front of the data, as ValueSize in eed.cpp sizes it, so the
    // first byte is left out: 02 AB CD prints as <abcd>. The empty test must come first, since
    // b.size() - 1 would wrap around on an empty vector.
    if (d.group == EED_CHUNK) return b.empty() ? "<>" : "<" + HexBytes(b.data() + 1, b.size() - 1) + ">";
    // Numeric groups are decoded only if the byte count matches the type exactly; otherwise
    // control falls through to the quoted text at the end. The bytes are copied out with memcpy
    // because a byte vector's data may not be read through a pointer to double.
    if (d.group >= EED_POINT && d.group <= EED_POINT4 && b.size() == 24) {
        double v[3];
        std::memcpy(v, b.data(), sizeof v);
        return "(" + Num(v[0]) + " " + Num(v[1]) + " " + Num(v[2]) + ")";
    }
    if (d.group >= EED_REAL && d.group <= EED_REAL3 && b.size() == 8) {
        double v;
        std::memcpy(&v, b.data(), sizeof v);
        return Num(v);
    }
    if (d.group == EED_INT16 && b.size() == 2) {
        int16_t v;
        std::memcpy(&v, b.data(), sizeof v);
        return std::to_string(v);
    }
    if (d.group == EED_INT32 && b.size() == 4) {
        int32_t v;
        std::memcpy(&v, b.data(), sizeof v);
        return std::to_string(v);
    }
    // Reached by the text groups and by values whose size did not fit their group. The bytes are
    // stored without a terminator, so the vector's size sets the length.
    return "\"" + std::string(b.begin(), b.end()) + "\"";
}

std::string FacetText(const FacetStruct& f) {
    std::string s = "[";
    for (LONG i = 0; i < f.count; ++i) {
        // A negative index is shown as "~" and its bitwise complement: -1 becomes ~0 and -5
        // becomes ~4, so index 0 can carry the mark too. Adding 1 before negating keeps the lowest
        // LONG from overflowing.
        const LONG v = f.Indices()[i];
        s += (i ? " " : "") + std::string(v < 0 ? "~" : "") + std::to_string(v < 0 ? -(v + 1) : v);
    }
    return s + "]";
}

// Holds the state of one dump: the drawing read, the text built so far and the number last given
// to a graphic. The counter runs on through the spaces, the graphic list and the blocks, so a
// graphic added early shifts the numbers of those after it.
struct Dumper {
    DrawingStruct* d;
    std::string out;
    int serial = 0;

    void Line(int depth, const std::string& text) {
        out.append(static_cast<size_t>(depth) * 2, ' ');
        out += text;
        out += '\n';
    }

    // A property added to the graphic itself carries its own name. For the others the graphic's
    // class is looked up by regenId, and propertyAt turns the property id into an index into the
    // class's property list. If the class or the id is not found, the id stands in for the name,
    // as in "#7".
    std::string PropertyName(const GraphicStruct* g, const GraphicProperty& p) {
        if (p.added) return p.name;
        if (RegenClassRec* cls = hostdb::FindRegenClass(d->app, g->regenId))
            if (auto it = cls->propertyAt.find(p.id); it != cls->propertyAt.end())
                return cls->cls.properties[it->second].name;
        return "#" + std::to_string(p.id);
    }

    // Writes one graphic and then its children, depth first. The number is taken before the
    // children are visited, so a parent comes before its subtree: a root with two children, the
    // first having a child of its own, gives #1, #2, #3 for the grandchild and #4 for the second
    // child. Most parts are added only when they differ from a default, which keeps plain graphics
    // short.
    void Graphic(const GraphicStruct* g, int depth) {
        const GraphicRare& r = hostdb::Rare(g);
        std::string s =
            "#" + std::to_string(++serial) + " kind " + std::to_string(g->kind) + " flags " + Hex(g->flags);
        if (g->childClass != GRAPHIC_CHILD_NORMAL) s += " child " + Hex(g->childClass);
        if (g->layer) s += " layer " + Quote(EntryName(d->layers, g->layer));
        // The class is shown by its table name, or by its bare number when the application has no
        // entry for that id.
        if (g->regenId) {
            TableEntryRec* e = hostdb::FindEntry(d->app->regenMethods, g->regenId);
            s += " class " + (e ? Quote(e->name) : std::to_string(g->regenId));
        }
        // One differing value brings out all three, so a number's position after "pen" tells which
        // it is. The brush and the groups in Extras follow the same scheme.
        if (g->penColor != HOST_COLOR_BYLAYER || g->penStyle != HOST_LINESTYLE_BYLAYER || g->penWidth != 0.0)
            s += " pen " + std::to_string(g->penColor) + " " + std::to_string(g->penStyle) + " " +
                 Num(g->penWidth);
        if (g->brushStyle != 0 || g->brushColor != HOST_COLOR_PEN ||
            r.brushBackground != HOST_COLOR_NO_BACKGROUND)
            s += " brush " + std::to_string(g->brushStyle) + " " + std::to_string(g->brushColor) + " " +
                 std::to_string(r.brushBackground);
        if (g->closed) s += " closed " + Hex(g->closed);
        if (g->meshRows || g->meshCols)
            s += " mesh " + std::to_string(g->meshRows) + "x" + std::to_string(g->meshCols);
        // The info block need not end in a zero: strnlen stops at the first zero byte or at
        // infoLength, whichever comes first.
        if (r.info && r.infoLength > 0)
            s += " info " + Quote(std::string_view(r.info, strnlen(r.info, r.infoLength)));
        if (g->matrix) s += " matrix " + Matrix(*g->matrix);
        if (!g->vertices.empty()) {
            s += " vertices";
            for (const VertexStruct& v : g->vertices) {
                s += " (" + Num(v.x) + " " + Num(v.y) + " " +
                     Num(v.z);
                // Marks a vertex whose drawn flag is clear, giving for example "(1 2 0 up)".
                if (!(v.flags & VERTEX_FLAG_DRAWN)) s += " up";
                s += ")";
            }
        }
        if (!r.properties.empty()) {
            s += " props {";
            bool first = true;
            for (const GraphicProperty& p : r.properties) {
                // A block property shows the bytes of its block, not the handle (which varies by run).
                const std::string value =
                    p.block ? "block[" + std::to_string(DBAPIGetSize(p.block)) + " " +
                                  HexBytes(static_cast<const BYTE*>(p.block), DBAPIGetSize(p.block)) + "]"
                            : hostdb::VariantText(p.value);
                s += (first ? "" : ", ") + PropertyName(g, p) + "=" + value;
                first = false;
            }
            s += "}";
        }
        if (r.eed) {
            s += " eed {";
            bool first = true;
            for (auto& [serial_, e] : r.eed->entries) {
                auto* rec = dynamic_cast<EedEntryRec*>(e.payload.get());
                // Entries without a record are passed over before `first` is cleared, so the list
                // does not start with a comma when the leading entry is empty.
                if (!rec || !rec->data) continue;
                s += (first ? "" : ", ") + std::to_string(rec->data->group) + " " + EedValue(*rec->data);
                first = false;
            }
            s += "}";
        }
        // Must come before Line, as it appends to the same line of text; the children follow on
        // lines of their own.
        Extras(g, s);
        Line(depth, s);
        // A skipped child drops out with its whole subtree and uses up no number, so the numbering
        // has no gaps.
        for (const GraphicStruct* c = g->first; c; c = c->next)
            if (!hostdb::Skipped(c)) Graphic(c, depth + 1);
    }

    // The data of the later areas, each only when it differs from a new graphic's.
    void Extras(const GraphicStruct* g, std::string& s) {
        const GraphicRare& r = hostdb::Rare(g);
        if (g->penScale != 1.0 || r.scaleSystem != SCALE_SYSTEM_DEFAULT || r.widthGeometric)
            s += " penx " + Num(g->penScale) + " " + std::to_string(r.scaleSystem) + " " +
                 std::to_string(r.widthGeometric);
        if (g->brushWinding != 1 || r.brushScale != 1.0 || r.brushAngle != 0.0 || r.brushOriginX != 0.0 ||
            r.brushOriginY != 0.0 || r.hatchCross)
            s += " brushx " + std::to_string(g->brushWinding) + " " + Num(r.brushScale) + " " +
                 Num(r.brushAngle) + " " + Num(r.brushOriginX) + " " + Num(r.brushOriginY) + " " +
                 std::to_string(r.hatchCross);
        if (r.thickness != 0.0 || r.thicknessBody || r.solid)
            s += " thickness " + Num(r.thickness) + " " + std::to_string(r.thicknessBody) + " solid " +
                 std::to_string(r.solid);
        if (!r.hyperlink.empty()) s += " hyperlink " + Quote(r.hyperlink);
        if (!r.material.empty()) s += " material " + Quote(r.material);
        // These three marks reflect the graphic's present state, so dumping before and after a
        // redraw or a selection can give different text for the same geometry.
        if (g->dirty || g->extentsDirty || g->selected)
            s += std::string(" marks") + (g->dirty ? " dirty" : "") + (g->extentsDirty ? " extents" : "") +
                 (g->selected ? " selected" : "");
        // A negative mode counts as unset and is left out, while 0 is a real value and is written.
        if (g->spaceMode >= 0) s += " space " + std::to_string(g->spaceMode);
        if (r.textStyleId) s += " textstyle " + std::to_string(r.textStyleId);
        if (const TextData* t = g->text.get()) {
            if (t->mode != TEXT_MODE_DEFAULT || t->style || t->format || t->hasFont || t->slant != 0.0)
                s += " text " + std::to_string(t->mode) + " " + Hex(t->style) + " " + Hex(t->format) +
                     " font " + (t->hasFont ? Quote(t->font) : std::string("-")) + " " +
                     std::to_string(t->charSet) + " slant " + Num(t->slant);
            // The measures are written only once the text has been laid out; until then there is
            // no result to show.
            if (t->laidOut)
                s += " layout w " + Num(t->width) + " h " + Num(t->height) + " a " + Num(t->angle) +
                     " just " + Hex(t->justification);
            if (t->attribute)
                s += " attribute " + Hex(t->record.attributeFlags) + " " + Quote(t->tag) + " " +
                     Quote(t->prompt);
        }
        if (const ArcData* a = g->arc.get())
            s += " arc (" + Num(a->cx) + " " + Num(a->cy) + " " + Num(a->cz) + ") r " + Num(a->r1) + " " +
                 Num(a->r2) + " t " + Num(a->start) + " " + Num(a->end) + " rot " + Num(a->rotation) +
                 (a->closed ? " closed" : "");
        if (const SurfaceData* sd = g->surface.get()) {
            // The full count is written first and then up to 16 facets. For 20 facets that is
            // "facets 20", sixteen index lists and "...". Of the normals just the number is given.
            s += " facets " + std::to_string(sd->FacetCount());
            for (size_t i = 0; i < sd->FacetCount() && i < kListLimit; ++i)
                s += " " + FacetText(*sd->FacetAt(i));
            if (sd->FacetCount() > kListLimit) s += " ...";
            if (!sd->normals.empty()) s += " normals " + std::to_string(sd->normals.size());
        }
        // The block's name is looked up in the table the insert itself refers to, which need not
        // be the blocks table of the drawing being dumped.
        if (const InsertData* ins = g->insert.get())
            s += " insert " + Quote(EntryName(hostdb::Resolve(ins->blocks), ins->block)) + " " +
                 Matrix(ins->matrix);
        if (const ViewportGraphicData* v = r.viewportGraphic.get()) {
            s += " view " + std::to_string(v->view) + " layerset " + std::to_string(v->layerSet) +
                 " vpspace " + std::to_string(v->viewport.spaceMode);
            PaperData(*v, s);
        }
        if (const ImageData* im = g->image.get()) {
            hostdb::DibLayout layout;
            // The layout check must succeed before the header is read. The fixed offsets are those
            // of a BITMAPINFOHEADER: width at 4, height at 8 and bit count at 14. The height is
            // signed, so a top-down bitmap shows as, say, 640x-480x24. The pixels themselves are
            // not written, just the total size.
            if (!im->dib.empty() && hostdb::ReadDibLayout(im->dib.data(), im->dib.size(), &layout)) {
                int32_t w, h;
                uint16_t bits;
                std::memcpy(&w, im->dib.data() + 4, 4);
                std::memcpy(&h, im->dib.data() + 8, 4);
                std::memcpy(&bits, im->dib.data() + 14, 2);
                s += " image " + std::to_string(w) + "x" + std::to_string(h) + "x" + std::to_string(bits) +
                     " " + std::to_string(im->dib.size()) + " bytes";
            }
        }
        if (!r.xrefPath.empty()) s += " xref " + Quote(r.xrefPath);
    }

    // A viewport graphic's page data, only what differs from a new one's.
    static void PaperData(const ViewportGraphicData& v, std::string& s) {
        const ViewportPaperData& p = v.paper;
        if (!p.visibleLayers.empty()) {
            s += " shows";
            for (const std::string& name : p.visibleLayers)
                s += " " + Quote(name);
        }
        if (!p.scaleText.empty()) s += " scale " + Quote(p.scaleText);
        if (p.scaleFixed) s += " fixed";
        if (p.corner[0] != 0.0f || p.corner[1] != 0.0f)
            s += " corner " + Num(p.corner[0]) + " " + Num(p.corner[1]);
        if (const CameraStruct* c = v.viewport.camera.get())
            if (c->modes[0] || c->modes[1]) s += " modes " + Hex(c->modes[0]) + " " + Hex(c->modes[1]);
    }

    // The title is written even when there is no root, so the section stays visible in the dump as
    // an empty one.
    void Tree(const char* title, const GraphicStruct* root) {
        Line(0, title);
        if (root) Graphic(root, 1);
    }

    // Writes the title, then one line per entry: id, quoted name and whatever `detail` returns,
    // which therefore starts with its own space. The callbacks cast the payload with static_cast,
    // so each must be paired with the table whose record type it expects. A null table leaves just
    // the title.
    template <class F>
    void Table(const char* title, TableStruct* table, F&& detail) {
        Line(0, title);
        if (!table) return;
        for (auto& [serial_, e] : table->entries)
            Line(1, std::to_string(e.id) + " " + Quote(e.name) + detail(e));
    }

    // Shared by the named views and the active view, so both read alike. Matrix and camera are
    // optional parts of a viewport and are tested before use.
    static std::string ViewText(const ViewportStruct& view) {
        const ViewportStruct* vp = &view;
        std::string s = " space " + std::to_string(vp->spaceMode);
        if (vp->matrix) s += " matrix " + Matrix(*vp->matrix);
        if (vp->camera)
            s += " camera (" + Num(vp->camera->position[0]) + " " + Num(vp->camera->position[1]) + " " +
                 Num(vp->camera->position[2]) + ") (" + Num(vp->camera->target[0]) + " " +
                 Num(vp->camera->target[1]) + " " + Num(vp->camera->target[2]) + ")";
        // Extents that hold no valid box are left out rather than printed as numbers without
        // meaning.
        if (ExtentsValid(&vp->extents))
            s += " extents " + Num(vp->extents.x1) + " " + Num(vp->extents.y1) + " " + Num(vp->extents.z1) +
                 " " + Num(vp->extents.x2) + " " + Num(vp->extents.y2) + " " + Num(vp->extents.z2);
        return s;
    }

    // Writes the sections in a fixed order. That order also decides the graphics' numbers, so
    // moving a section that holds graphics renumbers those after it and breaks comparison with
    // earlier dumps.
    void Run() {
        Line(0, "drawing paper " + std::to_string(d->paperWidth) + "x" + std::to_string(d->paperHeight) +
                    " space " + std::to_string(d->spaceMode) + " background " + Hex(d->background));
        Tree("model space", d->modelRoot);
        Tree("paper space", d->paperRoot);
        Tree("graphic list", d->graphicList);
        // Print spaces beyond the paper space, and names and the active one where they were set.
        for (const PrintSpaceRec& space : d->printSpaces) {
            // Space 1 is the paper space, whose tree is already written above; it gets a line here
            // only if it has a name.
            if (space.id == 1 && space.name.empty()) continue;
            Line(0, "print space " + std::to_string(space.id) + " " + Quote(space.name) +
                        (space.id == d->activePaperSpace ? " active" : ""));
            // Writing space 1 again would list its graphics twice and give them a second set of
            // numbers.
            if (space.id != 1) Graphic(space.root, 1);
        }
        Table("layers", d->layers, [](TableEntryRec& e) {
            auto* l = static_cast<LayerRec*>(e.payload.get());
            return " colour " + std::to_string(l->colour) + " style " + std::to_string(l->lineStyle) +
                   " visible " + std::to_string(l->visible) + " order " + std::to_string(l->order) +
                   " width " + Num(l->width);
        });
        Table("line styles", d->lineStyles, [](TableEntryRec& e) {
            auto* l = static_cast<LineStyleRec*>(e.payload.get());
            std::string s = " items " + std::to_string(l->dashes.size());
            for (double v : l->dashes)
                s += " " + Num(v);
            return s;
        });
        Table("brush styles", d->brushStyles, [](TableEntryRec& e) {
            auto* b = static_cast<BrushStyleRec*>(e.payload.get());
            static const BrushStyleBlock kNone;
            // A style without data is read through one shared empty block, so the code below needs
            // no null tests and prints the default flags and no patterns.
            const BrushStyleBlock& data = b->data ? *b->data : kNone;
            std::string s = " flags " + Hex(data.flags);
            for (const auto& p : data.patterns) {
                s += " pattern (" + Num(p->angle) + " " + Num(p->originX) + " " + Num(p->originY) + " " +
                     Num(p->shift) + " " + Num(p->spacing);
                for (double v : p->dashes)
                    s += " " + Num(v);
                s += ")";
            }
            if (data.bitmap) s += " bitmap " + std::to_string(DBAPIGetSize(data.bitmap)) + " bytes";
            return s;
        });
        Table("text styles", d->textStyles, [](TableEntryRec& e) {
            return " font " + std::to_string(static_cast<TextStyleRec*>(e.payload.get())->style.font);
        });
        Table("layer sets", d->layerSets, [](TableEntryRec& e) {
            std::string s = " layers";
            for (LONG id : static_cast<LayerSetRec*>(e.payload.get())->layers)
                if (id) s += " " + std::to_string(id);
            return s;
        });
        Table("views", d->views,
              [](TableEntryRec& e) { return ViewText(*static_cast<ViewRec*>(e.payload.get())->viewport); });
        // The view the drawing shows, once a camera looks at it (a named view activated, a view set).
        if (const ViewportStruct* active = d->activeViewport.get(); active && active->camera)
            Line(0, "active view" + ViewText(*active));
        Line(0, "blocks");
        for (auto& [serial_, e] : d->blocks->entries) {
            auto* b = static_cast<BlockRec*>(e.payload.get());
            Line(1, std::to_string(e.id) + " " + Quote(e.name) + " base " + Num(b->base[0]) +
                        " " + Num(b->base[1]) + " " + Num(b->base[2]));
            // Depth 2 places the block's graphics under its own line, which is at depth 1.
            if (b->root) Graphic(b->root, 2);
        }
        Line(0, "variables");
        // Variables appear by id, not by name. The type word comes before the value, so an integer
        // 1 and a numeric 1 stay distinguishable: "int 1" against "numeric 1".
        for (auto& [id, v] : d->variables->variables) {
            std::string s = std::to_string(id);
            switch (v.type) {
            case Variable::Type::Int:
                s += " int " + std::to_string(v.i);
                break;
            case Variable::Type::Numeric:
                s += " numeric " + Num(v.d);
                break;
            case Variable::Type::String:
                s += " string " + Quote(v.s);
                break;
            case Variable::Type::Vertex:
                s += " vertex " + Num(v.v[0]) + " " + Num(v.v[1]) + " " +
                     Num(v.v[2]);
                break;
            }
            Line(1, s);
        }
    }
};

} // namespace

// A null drawing gives an empty string. Each call starts a fresh Dumper with its counter at 0, so
// two dumps of an unchanged drawing number the graphics alike.
std::string HostDumpDrawing(DrawingStruct* drawing) {
    if (!drawing) return {};
    Dumper dumper{drawing, {}, 0};
    dumper.Run();
    return dumper.out;
}
