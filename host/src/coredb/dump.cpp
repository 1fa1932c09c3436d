// A deterministic text dump of a drawing: the graphic trees (one line per graphic, indented by
// depth), the tables and the variables. Numbers are written %.6g-style in the C convention.
#include "records.h"

#include <cstdio>
#include <cstring>

namespace {

std::string Hex(unsigned long v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "0x%lx", v);
    return buf;
}

std::string Quote(std::string_view s) {
    return "\"" + std::string(s) + "\"";
}

std::string EntryName(TableStruct* table, LONG id) {
    TableEntryRec* e = hostdb::FindEntry(table, id);
    return e ? e->name : std::string();
}

struct Dumper {
    DrawingStruct* d;
    std::string out;
    int serial = 0;

    void Line(int depth, const std::string& text) {
        out.append(static_cast<size_t>(depth) * 2, ' ');
        out += text;
        out += '\n';
    }

    std::string PropertyName(const GraphicStruct* g, const GraphicProperty& p) {
        if (p.added) return p.name;
        if (RegenClassRec* cls = hostdb::FindRegenClass(d->app, g->regenId))
            if (auto it = cls->propertyAt.find(p.id); it != cls->propertyAt.end())
                return cls->cls.properties[it->second].name;
        return "#" + std::to_string(p.id);
    }

    void Graphic(const GraphicStruct* g, int depth) {
        std::string s =
            "#" + std::to_string(++serial) + " kind " + std::to_string(g->kind) + " flags " + Hex(g->flags);
        if (g->childClass != GRAPHIC_CHILD_NORMAL) s += " child " + Hex(g->childClass);
        if (g->layer) s += " layer " + Quote(EntryName(d->layers, g->layer));
        if (g->regenId) {
            TableEntryRec* e = hostdb::FindEntry(d->app->regenMethods, g->regenId);
            s += " class " + (e ? Quote(e->name) : std::to_string(g->regenId));
        }
        if (g->penColor != HOST_COLOR_BYLAYER || g->penStyle != HOST_LINESTYLE_BYLAYER || g->penWidth != 0.0)
            s += " pen " + std::to_string(g->penColor) + " " + std::to_string(g->penStyle) + " " +
                 hostdb::FormatNumber(g->penWidth);
        if (g->brushStyle != 0 || g->brushColor != HOST_COLOR_PEN ||
            g->brushBackground != HOST_COLOR_NO_BACKGROUND)
            s += " brush " + std::to_string(g->brushStyle) + " " + std::to_string(g->brushColor) + " " +
                 std::to_string(g->brushBackground);
        if (g->closed) s += " closed " + Hex(g->closed);
        if (g->meshRows || g->meshCols)
            s += " mesh " + std::to_string(g->meshRows) + "x" + std::to_string(g->meshCols);
        if (g->info && g->infoLength > 0)
            s += " info " + Quote(std::string_view(g->info, strnlen(g->info, g->infoLength)));
        if (g->matrix) {
            s += " matrix [";
            for (int i = 0; i < 16; ++i)
                s += (i ? " " : "") + hostdb::FormatNumber(g->matrix->m[i]);
            s += "]";
        }
        if (!g->vertices.empty()) {
            s += " vertices";
            for (const VertexStruct& v : g->vertices) {
                s += " (" + hostdb::FormatNumber(v.x) + " " + hostdb::FormatNumber(v.y) + " " +
                     hostdb::FormatNumber(v.z);
                if (!(v.flags & VERTEX_FLAG_DRAWN)) s += " up";
                s += ")";
            }
        }
        if (!g->properties.empty()) {
            s += " props {";
            bool first = true;
            for (const GraphicProperty& p : g->properties) {
                s += (first ? "" : ", ") + PropertyName(g, p) + "=" + hostdb::VariantText(p.value);
                first = false;
            }
            s += "}";
        }
        if (g->eed) s += " eed " + std::to_string(g->eed->entries.size());
        Line(depth, s);
        for (const GraphicStruct* c = g->first; c; c = c->next)
            Graphic(c, depth + 1);
    }

    void Tree(const char* title, const GraphicStruct* root) {
        Line(0, title);
        if (root) Graphic(root, 1);
    }

    template <class F>
    void Table(const char* title, TableStruct* table, F&& detail) {
        Line(0, title);
        if (!table) return;
        for (auto& [serial_, e] : table->entries)
            Line(1, std::to_string(e.id) + " " + Quote(e.name) + detail(e));
    }

    void Run() {
        Line(0, "drawing paper " + std::to_string(d->paperWidth) + "x" + std::to_string(d->paperHeight) +
                    " space " + std::to_string(d->spaceMode) + " background " + Hex(d->background));
        Tree("model space", d->modelRoot);
        Tree("paper space", d->paperRoot);
        Tree("graphic list", d->graphicList);
        Table("layers", d->layers, [](TableEntryRec& e) {
            auto* l = static_cast<LayerRec*>(e.payload.get());
            return " colour " + std::to_string(l->colour) + " style " + std::to_string(l->lineStyle) +
                   " visible " + std::to_string(l->visible) + " order " + std::to_string(l->order) +
                   " width " + hostdb::FormatNumber(l->width);
        });
        Table("line styles", d->lineStyles, [](TableEntryRec& e) {
            auto* l = static_cast<LineStyleRec*>(e.payload.get());
            std::string s = " items " + std::to_string(l->dashes.size());
            for (double v : l->dashes)
                s += " " + hostdb::FormatNumber(v);
            return s;
        });
        Table("brush styles", d->brushStyles, [](TableEntryRec& e) {
            return " flags " + Hex(static_cast<BrushStyleRec*>(e.payload.get())->data.flags);
        });
        Table("layer sets", d->layerSets, [](TableEntryRec& e) {
            std::string s = " layers";
            for (LONG id : static_cast<LayerSetRec*>(e.payload.get())->layers)
                if (id) s += " " + std::to_string(id);
            return s;
        });
        Table("views", d->views, [](TableEntryRec&) { return std::string(); });
        Line(0, "blocks");
        for (auto& [serial_, e] : d->blocks->entries) {
            auto* b = static_cast<BlockRec*>(e.payload.get());
            Line(1, std::to_string(e.id) + " " + Quote(e.name) + " base " + hostdb::FormatNumber(b->base[0]) +
                        " " + hostdb::FormatNumber(b->base[1]) + " " + hostdb::FormatNumber(b->base[2]));
            if (b->root) Graphic(b->root, 2);
        }
        Line(0, "variables");
        for (auto& [id, v] : d->variables->variables) {
            std::string s = std::to_string(id);
            switch (v.type) {
            case Variable::Type::Int:
                s += " int " + std::to_string(v.i);
                break;
            case Variable::Type::Numeric:
                s += " numeric " + hostdb::FormatNumber(v.d);
                break;
            case Variable::Type::String:
                s += " string " + Quote(v.s);
                break;
            case Variable::Type::Vertex:
                s += " vertex " + hostdb::FormatNumber(v.v[0]) + " " + hostdb::FormatNumber(v.v[1]) + " " +
                     hostdb::FormatNumber(v.v[2]);
                break;
            }
            Line(1, s);
        }
    }
};

} // namespace

std::string HostDumpDrawing(DrawingStruct* drawing) {
    if (!drawing) return {};
    Dumper dumper{drawing, {}, 0};
    dumper.Run();
    return dumper.out;
}
