// Drawing variables: typed values (int, numeric, string, vertex) keyed by id, and the descriptions
// of the properties they stand for.
#include "currentlayer.h"
#include "mementos.h"
#include "records.h"
#include "appapi/dbnotifications.h"

#include <objbase.h>

#include <charconv>
#include <cstdlib>
#include <cstring>
#include <optional>

namespace {

// A number as text that reads back as the same double.
std::string NumberText(double d) {
    char buf[32];
    return std::string(buf, std::to_chars(buf, buf + sizeof buf, d).ptr);
}

// The text of a value, as TableGetStringVar gives it.
std::string ValueText(const Variable& v) {
    switch (v.type) {
    case Variable::Type::Int:
        return std::to_string(v.i);
    case Variable::Type::Numeric:
        return NumberText(v.d);
    case Variable::Type::Vertex:
        return NumberText(v.v[0]) + "," + NumberText(v.v[1]) + "," + NumberText(v.v[2]);
    default:
        return v.s;
    }
}

// A text that is wholly one number (blanks around it aside).
bool TextNumber(const std::string& text, double* out) {
    int whole = 0;
    const double d = StringToDouble('.', text.c_str(), &whole);
    if (!whole) return false;
    *out = d;
    return true;
}

// Three numbers separated by commas.
bool TextVertex(const std::string& text, double out[3]) {
    size_t from = 0;
    for (int k = 0; k < 3; ++k) {
        const size_t comma = k < 2 ? text.find(',', from) : std::string::npos;
        if (k < 2 && comma == std::string::npos) return false;
        if (!TextNumber(text.substr(from, comma == std::string::npos ? std::string::npos : comma - from), &out[k]))
            return false;
        from = comma + 1;
    }
    return true;
}

Variable* Find(TableStruct* vars, int id) {
    if (!vars || vars->kind != TableKind::Variables) return nullptr;
    auto it = vars->variables.find(id);
    return it == vars->variables.end() ? nullptr : &it->second;
}

// One variable of a drawing's table as it was before an edit (none: not set), swapped with the live
// one on undo and redo.
class VariableSwap final : public hostdb::CountedMemento {
public:
    VariableSwap(TableStruct* vars, int id) : m_table(hostdb::RefOf(vars)), m_id(id) {
        if (Variable* v = Find(vars, id)) m_kept = *v;
    }
    void Swap() override {
        TableStruct* vars = hostdb::Resolve(m_table);
        if (!vars) return;
        std::optional<Variable> live;
        if (Variable* v = Find(vars, m_id)) live = *v;
        if (m_kept)
            vars->variables[m_id] = *m_kept;
        else
            vars->variables.erase(m_id);
        m_kept = std::move(live);
    }

private:
    hostdb::TableRef m_table;
    int m_id;
    std::optional<Variable> m_kept;
};

Variable* Slot(TableStruct* vars, int id, Variable::Type type) {
    if (!vars || vars->kind != TableKind::Variables) {
        hostdb::SetResult(false);
        return nullptr;
    }
    // A variable of a drawing whose edits are recorded is kept for undo before it changes.
    if (vars->drawing && hostdb::UndoRecordingEdits(vars->drawing))
        hostdb::UndoAnnounceMemento(vars->drawing, new VariableSwap(vars, id));
    Variable& v = vars->variables[id];
    v = Variable{};
    v.type = type;
    hostdb::SetResult(true);
    return &v;
}

} // namespace

extern "C" {

int TableGetStringVar(TableStruct* vars, int id, char* buf, int size) {
    Variable* v = Find(vars, id);
    if (!v) {
        hostdb::CopyText("", buf, size);
        return 0;
    }
    hostdb::CopyText(ValueText(*v), buf, size);
    return 1;
}

int TableGetVertexVar(TableStruct* vars, int id, VertexStruct* out) {
    Variable* v = Find(vars, id);
    double xyz[3];
    if (v && v->type == Variable::Type::Vertex)
        std::memcpy(xyz, v->v, sizeof xyz);
    else if (!v || v->type != Variable::Type::String || !TextVertex(v->s, xyz))
        return 0;
    if (out) VertexSet(out, xyz[0], xyz[1], xyz[2]);
    return 1;
}

int TableGetNumericVar(TableStruct* vars, int id, double* out) {
    Variable* v = Find(vars, id);
    if (!v) return 0;
    double d;
    if (v->type == Variable::Type::Numeric)
        d = v->d;
    else if (v->type == Variable::Type::Int)
        d = v->i;
    else if (v->type != Variable::Type::String || !TextNumber(v->s, &d))
        return 0;
    if (out) *out = d;
    return 1;
}

int TableGetIntVar(TableStruct* vars, int id, int* out) {
    Variable* v = Find(vars, id);
    if (!v) return 0;
    int i;
    double d;
    if (v->type == Variable::Type::Int)
        i = v->i;
    else if ((v->type == Variable::Type::Numeric || v->type == Variable::Type::String) &&
             TableGetNumericVar(vars, id, &d) && d >= INT32_MIN && d <= INT32_MAX)
        i = static_cast<int>(d); // truncated toward zero, as a C cast does
    else
        return 0;
    if (out) *out = i;
    return 1;
}

int TableSetStringVar(TableStruct* vars, int id, const char* text) {
    const bool drawingVars = vars && vars->drawing && vars == vars->drawing->variables;
    // A drawing's current layer has two variables, "$CLAYER" (the layer new graphics take, the
    // scripts' "Layer") and "$CLayer" (the one announced): setting one sets both.
    if (drawingVars && id == hostdb::kVariableLayerName) {
        if (!TableSetStringVar(vars, hostdb::kVariableCurrentLayer, text)) return 0;
    } else if (drawingVars && id == hostdb::kVariableCurrentLayer) {
        Variable* twin = Slot(vars, hostdb::kVariableLayerName, Variable::Type::String);
        if (!twin) return 0;
        twin->s = text ? text : "";
    }
    // The current layer of a drawing changing its name is announced.
    bool announced = false;
    if (id == hostdb::kVariableCurrentLayer && drawingVars) {
        // Until it is set, the current layer is layer 1.
        const auto old = vars->variables.find(id);
        char first[260] = "";
        if (old == vars->variables.end()) LayerGetName(vars->drawing, 1, first, sizeof first);
        announced = (old != vars->variables.end() ? old->second.s : std::string(first)) != (text ? text : "");
    }
    Variable* v = Slot(vars, id, Variable::Type::String);
    if (!v) return 0;
    v->s = text ? text : "";
    if (announced) hostdb::AnnounceVariable(vars->drawing, id);
    hostdb::KeepAppStringVariable(vars, id, text);
    return 1;
}

int TableSetVertexVar(TableStruct* vars, int id, const VertexStruct* vertex) {
    Variable* v = Slot(vars, id, Variable::Type::Vertex);
    if (!v) return 0;
    if (vertex) {
        v->v[0] = vertex->x;
        v->v[1] = vertex->y;
        v->v[2] = vertex->z;
    }
    return 1;
}

int TableSetNumericVar(TableStruct* vars, int id, double value) {
    Variable* v = Slot(vars, id, Variable::Type::Numeric);
    if (!v) return 0;
    v->d = value;
    return 1;
}

int TableSetIntVar(TableStruct* vars, int id, int value) {
    Variable* v = Slot(vars, id, Variable::Type::Int);
    if (!v) return 0;
    v->i = value;
    return 1;
}

int TableGetPropertyInfo(TableStruct* table, int index, HostPropertyInfo* record, int, DWORD* flags) {
    if (!table || table->kind != TableKind::Variables || !record) return 0;
    auto it = table->propertyInfo.find(index);
    if (it == table->propertyInfo.end()) return 0;
    const HostPropertyInfoDef& info = it->second;
    char* text = nullptr;
    if (!info.text.empty()) {
        text = static_cast<char*>(CoTaskMemAlloc(info.text.size() + 1));
        if (!text) return 0;
        std::memcpy(text, info.text.c_str(), info.text.size() + 1);
    }
    record->text = text;
    record->count = info.count;
    record->type = info.type;
    hostdb::CopyText(info.name, record->name, sizeof record->name);
    if (flags) *flags = info.writable ? 1 : 0;
    return 1;
}

} // extern "C"

int HostSetPropertyInfo(TableStruct* vars, int id, const HostPropertyInfoDef& info) {
    if (!vars || vars->kind != TableKind::Variables) return 0;
    vars->propertyInfo[id] = info;
    return 1;
}

int HostNameVariable(TableStruct* vars, int id, const std::string& name) {
    if (!vars || vars->kind != TableKind::Variables || id == 0 || name.empty() ||
        hostdb::FindEntryByName(vars, name) || hostdb::FindEntry(vars, id))
        return 0;
    if (!vars->variables.count(id)) vars->variables[id].type = Variable::Type::String;
    hostdb::AddEntry(vars, name, nullptr, id);
    return 1;
}
