// Drawing variables: typed values (int, numeric, string, vertex) keyed by id, and the descriptions
// of the properties they stand for.
#include "records.h"

#include <objbase.h>

#include <cstring>

namespace {

Variable* Find(TableStruct* vars, int id) {
    if (!vars || vars->kind != TableKind::Variables) return nullptr;
    auto it = vars->variables.find(id);
    return it == vars->variables.end() ? nullptr : &it->second;
}

Variable* Slot(TableStruct* vars, int id, Variable::Type type) {
    if (!vars || vars->kind != TableKind::Variables) {
        hostdb::SetResult(false);
        return nullptr;
    }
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
    if (!v || v->type != Variable::Type::String) {
        hostdb::CopyText("", buf, size);
        return 0;
    }
    hostdb::CopyText(v->s, buf, size);
    return 1;
}

int TableGetVertexVar(TableStruct* vars, int id, VertexStruct* out) {
    Variable* v = Find(vars, id);
    if (!v || v->type != Variable::Type::Vertex) return 0;
    if (out) VertexSet(out, v->v[0], v->v[1], v->v[2]);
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
    else
        return 0;
    if (out) *out = d;
    return 1;
}

int TableGetIntVar(TableStruct* vars, int id, int* out) {
    Variable* v = Find(vars, id);
    if (!v) return 0;
    int i;
    if (v->type == Variable::Type::Int)
        i = v->i;
    else if (v->type == Variable::Type::Numeric && v->d >= INT32_MIN && v->d <= INT32_MAX)
        i = static_cast<int>(v->d); // truncated toward zero, as a C cast does
    else
        return 0;
    if (out) *out = i;
    return 1;
}

int TableSetStringVar(TableStruct* vars, int id, const char* text) {
    Variable* v = Slot(vars, id, Variable::Type::String);
    if (!v) return 0;
    v->s = text ? text : "";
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
