// gxidl's outputs: the type-library model, the header, the invokers, the recorder and the source that
// registers the blob as a TYPELIB resource.
#include "idl.h"

#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <set>
#include <sstream>

namespace gxidl {

namespace {

using namespace gx::ole::tlb;

// The library id BuildLibrary writes into the import entries of IUnknown and IDispatch, which are
// known here without an imported library.
DEFINE_GUID(kStdOle, 0x00020430, 0x0000, 0x0000, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46);

// Gives the eleven numbers as a bare argument list, without braces, because DEFINE_GUID takes them
// one by one. The text is 74 characters long, so the buffer has room to spare.
std::string GuidInit(const GUID& g) {
    char buf[120];
    std::snprintf(buf, sizeof buf,
                  "0x%08X, 0x%04X, 0x%04X, 0x%02X, 0x%02X, 0x%02X, 0x%02X, 0x%02X, 0x%02X, 0x%02X, 0x%02X",
                  g.Data1, g.Data2, g.Data3, g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4],
                  g.Data4[5], g.Data4[6], g.Data4[7]);
    return buf;
}

// One row per type name known without a declaration. The second pair of columns is used when the
// source writes the type as unsigned.
struct Builtin {
    const char* name;
    VARTYPE vt;
    VARTYPE unsignedVt;
    const char* cpp;
    const char* unsignedCpp;
};
// A name that already fixes its sign repeats the same type in both pairs: unsigned long becomes
// VT_UI4 and ULONG, while unsigned LONG stays VT_I4 and LONG. BOOL is a 32-bit integer here;
// VARIANT_BOOL is the one that maps to VT_BOOL.
const Builtin kBuiltinTypes[] = {
    {"long", VT_I4, VT_UI4, "LONG", "ULONG"},
    {"LONG", VT_I4, VT_I4, "LONG", "LONG"},
    {"BOOL", VT_I4, VT_I4, "BOOL", "BOOL"},
    {"ULONG", VT_UI4, VT_UI4, "ULONG", "ULONG"},
    {"short", VT_I2, VT_UI2, "SHORT", "USHORT"},
    {"SHORT", VT_I2, VT_I2, "SHORT", "SHORT"},
    {"USHORT", VT_UI2, VT_UI2, "USHORT", "USHORT"},
    {"int", VT_INT, VT_UINT, "INT", "UINT"},
    {"INT", VT_INT, VT_INT, "INT", "INT"},
    {"UINT", VT_UINT, VT_UINT, "UINT", "UINT"},
    {"char", VT_I1, VT_UI1, "CHAR", "BYTE"},
    {"BYTE", VT_UI1, VT_UI1, "BYTE", "BYTE"},
    {"hyper", VT_I8, VT_UI8, "LONGLONG", "ULONGLONG"},
    {"double", VT_R8, VT_R8, "DOUBLE", "DOUBLE"},
    {"DOUBLE", VT_R8, VT_R8, "DOUBLE", "DOUBLE"},
    {"float", VT_R4, VT_R4, "FLOAT", "FLOAT"},
    {"FLOAT", VT_R4, VT_R4, "FLOAT", "FLOAT"},
    {"BSTR", VT_BSTR, VT_BSTR, "BSTR", "BSTR"},
    {"VARIANT", VT_VARIANT, VT_VARIANT, "VARIANT", "VARIANT"},
    {"VARIANT_BOOL", VT_BOOL, VT_BOOL, "VARIANT_BOOL", "VARIANT_BOOL"},
    {"DATE", VT_DATE, VT_DATE, "DATE", "DATE"},
    {"CY", VT_CY, VT_CY, "CY", "CY"},
    {"HRESULT", VT_HRESULT, VT_HRESULT, "HRESULT", "HRESULT"},
    {"void", VT_VOID, VT_VOID, "void", "void"},
    {"SCODE", VT_ERROR, VT_ERROR, "SCODE", "SCODE"},
};

// The comparison is case-sensitive, so "long" and "LONG" find different rows. Null means the name
// must be looked up among the declarations and imports.
const Builtin* FindBuiltin(const std::string& name) {
    for (const Builtin& b : kBuiltinTypes)
        if (name == b.name) return &b;
    return nullptr;
}

// The VARIANT member that holds a value of a scalar type.
const char* Member(VARTYPE vt) {
    // EmitInvokers handles references, variants, interfaces, arrays and enums before it asks for a
    // member, so only scalars should get here. A type without a case of its own is read through
    // lVal.
    switch (vt) {
    case VT_I4:
        return "lVal";
    case VT_UI4:
        return "ulVal";
    case VT_I2:
        return "iVal";
    case VT_UI2:
        return "uiVal";
    case VT_INT:
        return "intVal";
    case VT_UINT:
        return "uintVal";
    case VT_I1:
        return "cVal";
    case VT_UI1:
        return "bVal";
    case VT_I8:
        return "llVal";
    case VT_UI8:
        return "ullVal";
    case VT_R8:
        return "dblVal";
    case VT_R4:
        return "fltVal";
    case VT_BSTR:
        return "bstrVal";
    case VT_BOOL:
        return "boolVal";
    case VT_DATE:
        return "date";
    case VT_CY:
        return "cyVal";
    case VT_ERROR:
        return "scode";
    default:
        return "lVal";
    }
}

// What a written type is, as the emitters need it.
struct Shape {
    // The kind picks how EmitInvokers reads an argument and how BuildLibrary reads a default
    // value; vt alone would not tell an enum from a long.
    enum Kind { Scalar, Enum, Variant, Interface, Array, Void } kind = Scalar;
    VARTYPE vt = VT_I4; // Scalar: the type; Interface: VT_UNKNOWN or VT_DISPATCH
    std::string cpp;    // the C++ spelling of the value
    std::string iid;    // Interface: the IID constant
};

// Answers what a written type name means, from the built-in table, the file's own declarations and
// the imported libraries, in that order. It keeps references to the file and the import list, so
// both must outlive it; each emitter makes one as a local.
class Types {
public:
    Types(const File& f, const std::vector<ImportedLib>& imports) : m_file(f), m_imports(imports) {}

    // Null means that the file does not declare the name. The pointer goes into the file's own
    // vector and holds as long as that vector is not changed.
    const Decl* Local(const std::string& name) const {
        auto it = m_file.byName.find(name);
        return it == m_file.byName.end() ? nullptr : &m_file.decls[it->second];
    }
    // (library, type) of an imported name.
    std::pair<const ImportedLib*, const Type*> Imported(const std::string& name) const {
        // Libraries are searched in import order and the first match wins. The stored names are
        // UTF-16 and are narrowed for the comparison.
        for (const ImportedLib& im : m_imports)
            for (const Type& t : im.lib.types)
                if (Narrow(im.lib.Text(t.name)) == name) return {&im, &t};
        return {nullptr, nullptr};
    }
    bool IsInterface(const std::string& name) const {
        if (name == "IUnknown" || name == "IDispatch") return true;
        // A local declaration settles the question, even if an imported library has a type of the
        // same name.
        if (const Decl* d = Local(name))
            return d->kind == DeclKind::Interface || d->kind == DeclKind::Dispinterface;
        auto [lib, t] = Imported(name);
        return t && (t->kind == TKIND_INTERFACE || t->kind == TKIND_DISPATCH);
    }

    // The shape of a value of the named type (no pointer).
    Shape ValueShape(const TypeRef& t, int depth = 0) const {
        // The shape starts as a VT_I4 scalar, and the branches below change only what differs.
        // Pointers on the written type are ignored here; Cpp and Pass deal with them.
        Shape s;
        if (t.name == "SAFEARRAY") {
            s.kind = Shape::Array;
            // The star is part of the spelling, since a SAFEARRAY is handled through its pointer
            // even when the source writes none.
            s.cpp = "SAFEARRAY*";
            return s;
        }
        if (const Builtin* b = FindBuiltin(t.name)) {
            s.vt = t.isUnsigned ? b->unsignedVt : b->vt;
            s.cpp = t.isUnsigned ? b->unsignedCpp : b->cpp;
            if (s.vt == VT_VARIANT) s.kind = Shape::Variant;
            if (s.vt == VT_VOID) s.kind = Shape::Void;
            return s;
        }
        s.cpp = t.name;
        if (IsInterface(t.name)) {
            s.kind = Shape::Interface;
            s.vt = Dispatchable(t.name) ? VT_DISPATCH : VT_UNKNOWN;
            s.iid = t.name == "IUnknown"    ? "IID_IUnknown"
                    : t.name == "IDispatch" ? "IID_IDispatch"
                                            : IidName(t.name);
            return s;
        }
        if (const Decl* d = Local(t.name)) {
            if (d->kind == DeclKind::Enum) {
                s.kind = Shape::Enum;
                s.vt = VT_I4;
                return s;
            }
            // The depth limit ends the recursion for typedefs that lead back to themselves; no
            // more than eight levels are followed.
            if (d->kind == DeclKind::Typedef && depth < 8) {
                Shape inner = ValueShape(d->aliased, depth + 1);
                // A typedef of a plain value takes over the shape behind it but keeps its own
                // name: for a typedef Id of long, the result is VT_I4 spelled "Id".
                if (d->aliased.pointers == 0) {
                    inner.cpp = t.name;
                    return inner;
                }
            }
        }
        auto [lib, imp] = Imported(t.name);
        if (imp && imp->kind == TKIND_ENUM) {
            s.kind = Shape::Enum;
            return s;
        }
        if (imp && imp->kind == TKIND_ALIAS) {
            // The alias is an index into the imported library's own descriptor table, so it must
            // be looked up there and not in the library being built.
            const TypeDesc& d = lib->lib.typeDescs[imp->alias];
            s.vt = d.vt;
            return s;
        }
        // A name nobody declares is not reported here; it passes as a VT_I4 scalar under its own
        // name. The error for unknown types is raised by importRef in BuildLibrary.
        return s;
    }
    // Decides between VT_DISPATCH and VT_UNKNOWN for an interface pointer. A local interface is
    // judged by its own declaration: its kind, the dual attribute, or IDispatch as its direct
    // base.
    bool Dispatchable(const std::string& name) const {
        if (name == "IDispatch") return true;
        if (const Decl* d = Local(name))
            return d->kind == DeclKind::Dispinterface || d->dual || d->base == "IDispatch";
        auto [lib, t] = Imported(name);
        return t && (t->kind == TKIND_DISPATCH || (t->flags & (TYPEFLAG_FDUAL | TYPEFLAG_FDISPATCHABLE)));
    }
    // Must give the same prefixes as EmitHeader, which defines these constants. An imported dual
    // interface can be listed as TKIND_DISPATCH, so the dual flag is tested to keep it under
    // "IID_".
    std::string IidName(const std::string& name) const {
        const Decl* d = Local(name);
        if (d && d->kind == DeclKind::Dispinterface) return "DIID_" + name;
        auto [lib, t] = Imported(name);
        if (t && t->kind == TKIND_DISPATCH && !(t->flags & TYPEFLAG_FDUAL)) return "DIID_" + name;
        return "IID_" + name;
    }

    // The C++ spelling of a written type.
    std::string Cpp(const TypeRef& t) const {
        // The shape leaves out the written stars, so they are added here: BSTR with one pointer
        // becomes "BSTR*", and SAFEARRAY with one pointer becomes "SAFEARRAY**".
        std::string s = t.name == "SAFEARRAY" ? "SAFEARRAY*" : ValueShape(t).cpp;
        if (s.empty()) s = t.name;
        for (int i = 0; i < t.pointers; ++i)
            s += "*";
        return s;
    }

private:
    const File& m_file;
    const std::vector<ImportedLib>& m_imports;
};

// How a parameter crosses: by value, an interface by value (IFoo*), or by reference.
struct Passing {
    bool byref = false;
    Shape value;            // by value: the value's shape
    std::string cppPointee; // by reference: the C++ type pointed at
};

Passing Pass(const Types& types, const TypeRef& t) {
    Passing p;
    // One star on an interface is the normal way to pass it and counts as by value. IFoo** has
    // two, so it goes on to the by-reference case with "IFoo*" as the type pointed at.
    if (t.pointers == 1 && t.name != "SAFEARRAY" && types.IsInterface(t.name)) {
        p.value = types.ValueShape(t);
        return p;
    }
    if (t.pointers == 0) {
        p.value = types.ValueShape(t);
        return p;
    }
    TypeRef pointee = t;
    // One star is taken off to name what the reference leads to: BSTR* gives "BSTR". The shape of
    // the named type is kept as well, because BuildLibrary uses it to read a default value.
    --pointee.pointers;
    p.byref = true;
    p.cppPointee = types.Cpp(pointee);
    p.value = types.ValueShape(t);
    return p;
}

// The get and put functions of a property share one name in the source, so the prefix tells them
// apart. The header, the invokers and the recorder all take names from here, which keeps generated
// calls and overrides in step with the declarations.
std::string MethodName(const FuncDecl& f) {
    switch (f.invkind) {
    case INVOKE_PROPERTYGET:
        return "get_" + f.name;
    case INVOKE_PROPERTYPUT:
        return "put_" + f.name;
    case INVOKE_PROPERTYPUTREF:
        return "putref_" + f.name;
    default:
        return f.name;
    }
}

// Used for both the header and the recorder, so an override has the same parameter list as the
// function it implements.
std::string Signature(const Types& types, const FuncDecl& f) {
    std::string s;
    for (size_t i = 0; i < f.params.size(); ++i) {
        if (i) s += ", ";
        s += types.Cpp(f.params[i].type) + " " + f.params[i].name;
    }
    return s;
}

// Interfaces in an order where each base comes before what derives from it.
std::vector<const Decl*> InterfacesInOrder(const File& f) {
    std::vector<const Decl*> out;
    std::set<std::string> done;
    std::function<void(const Decl&)> visit = [&](const Decl& d) {
        // The name is marked before its base is visited, so a circular chain ends and no interface
        // is listed twice. With C, B and A declared in that order, C deriving from B and B from A,
        // the result is A, B, C. A base outside the file is skipped.
        if (done.count(d.name)) return;
        done.insert(d.name);
        if (auto it = f.byName.find(d.base); it != f.byName.end()) visit(f.decls[it->second]);
        out.push_back(&d);
    };
    for (const Decl& d : f.decls)
        if (d.kind == DeclKind::Interface) visit(d);
    return out;
}

// Interfaces with invokers: dual or vtable interfaces of the library.
bool HasInvokers(const Decl& d) {
    // An invoker table is registered by IID, so an interface without a uuid cannot have one.
    // Dispinterfaces have no vtable functions to call.
    return d.kind == DeclKind::Interface && d.inLibrary && d.hasUuid;
}

} // namespace

// ---- the library model ------------------------------------------------------------------------------

Library BuildLibrary(const File& file, const std::vector<ImportedLib>& imports) {
    Types types(file, imports);
    Library l;
    std::map<std::u16string, uint32_t> strings;
    // Stores each distinct text once and returns its index. The index is the table's size before
    // the insert, so it fits only if the text is pushed right away, as the next step does.
    auto S = [&](const std::string& s) {
        const std::u16string w = Widen(s);
        auto [it, fresh] = strings.emplace(w, uint32_t(l.strings.size()));
        if (fresh) l.strings.push_back(w);
        return it->second;
    };
    l.libid = file.libid;
    l.major = file.major;
    l.minor = file.minor;
    l.lcid = file.lcid;
    l.name = S(file.libName);
    l.help = file.libHelp.empty() ? kNone : S(file.libHelp);
    std::map<std::string, uint32_t> typeIndex;
    // Indexes are given out before any type is built, so a type can refer to one declared later.
    // The building loop must take the same declarations in the same order, and names must be
    // unique, or the indexes would not match positions in l.types.
    for (const Decl& d : file.decls)
        if (d.inLibrary) typeIndex.emplace(d.name, uint32_t(typeIndex.size()));
    std::map<std::string, uint32_t> importIndex;
    // Adds an imported type on its first use and returns the same reference afterwards. The bit
    // marks the number as an index into l.imports and not l.types: the third import gives
    // kImportBit | 2.
    auto importRef = [&](const std::string& name) -> uint32_t {
        auto it = importIndex.find(name);
        if (it != importIndex.end()) return kImportBit | it->second;
        Import im;
        if (name == "IUnknown" || name == "IDispatch") {
            im.libid = kStdOle;
            im.major = 2;
            im.guid = name == "IUnknown" ? IID_IUnknown : IID_IDispatch;
            im.kind = name == "IUnknown" ? TKIND_INTERFACE : TKIND_DISPATCH;
        } else {
            auto [lib, t] = types.Imported(name);
            // A type declared in the file but outside the library block has no index of its own,
            // so it also ends up here unless an import supplies the name.
            if (!t) throw Error(file.path + ": unknown type '" + name + "'");
            im.libid = lib->lib.libid;
            im.major = lib->lib.major;
            im.minor = lib->lib.minor;
            im.guid = t->guid;
            im.kind = t->kind;
            im.flags = t->flags;
        }
        im.typeName = S(name);
        importIndex[name] = uint32_t(l.imports.size());
        l.imports.push_back(im);
        return kImportBit | uint32_t(l.imports.size() - 1);
    };
    // The library's own types come first; a name is treated as an import only when it is not among
    // them.
    auto refOf = [&](const std::string& name) -> uint32_t {
        auto it = typeIndex.find(name);
        return it != typeIndex.end() ? it->second : importRef(name);
    };
    std::map<std::string, uint32_t> descs;
    // Equal descriptors share one entry, found by a key made of the three numbers. The inner
    // descriptor must already have its index, so types are built from the inside out.
    auto desc = [&](VARTYPE vt, uint32_t inner, uint32_t ref) {
        const std::string key = std::to_string(vt) + "/" + std::to_string(inner) + "/" + std::to_string(ref);
        auto [it, fresh] = descs.emplace(key, uint32_t(l.typeDescs.size()));
        if (fresh) l.typeDescs.push_back({vt, inner, ref});
        return it->second;
    };
    // A std::function, because the lambda calls itself for the element type of a SAFEARRAY. That
    // element must be set, since it is dereferenced without a test.
    std::function<uint32_t(const TypeRef&)> typeDesc = [&](const TypeRef& t) -> uint32_t {
        uint32_t d;
        int pointers = t.pointers;
        if (t.name == "SAFEARRAY") {
            d = desc(VT_SAFEARRAY, typeDesc(*t.element), kNone);
        } else if (t.name == "IUnknown" || t.name == "IDispatch") {
            if (pointers == 0)
                throw Error(file.path + ":" + std::to_string(t.line) + ": " + t.name + " by value");
            // VT_UNKNOWN and VT_DISPATCH already stand for a pointer, so they use up one written
            // star: IUnknown* is plain VT_UNKNOWN and IUnknown** is one VT_PTR around it. With no
            // star there is nothing to use up, hence the error above.
            d = desc(t.name == "IUnknown" ? VT_UNKNOWN : VT_DISPATCH, kNone, kNone);
            --pointers;
        } else if (const Builtin* b = FindBuiltin(t.name)) {
            d = desc(t.isUnsigned ? b->unsignedVt : b->vt, kNone, kNone);
        } else {
            d = desc(VT_USERDEFINED, kNone, refOf(t.name));
        }
        // Each remaining star wraps the descriptor once more. In an empty table BSTR* first adds
        // VT_BSTR at index 0, then a VT_PTR whose inner index is 0.
        for (int i = 0; i < pointers; ++i)
            d = desc(VT_PTR, d, kNone);
        return d;
    };

    for (const Decl& d : file.decls) {
        if (!d.inLibrary) continue;
        Type t;
        t.guid = d.uuid;
        t.name = S(d.name);
        t.help = d.help.empty() ? kNone : S(d.help);
        switch (d.kind) {
        case DeclKind::Enum:
            t.kind = TKIND_ENUM;
            // A type refers to its members by first index and count, here and for impls, funcs and
            // params below. The entries must therefore be consecutive, with nothing else pushed to
            // the same table in between.
            t.firstVar = uint32_t(l.vars.size());
            for (const auto& [name, value] : d.values)
                l.vars.push_back({S(name), kNone, value});
            t.varCount = uint32_t(d.values.size());
            break;
        case DeclKind::Typedef:
            t.kind = TKIND_ALIAS;
            t.alias = typeDesc(d.aliased);
            break;
        case DeclKind::Coclass:
            t.kind = TKIND_COCLASS;
            t.flags = d.noncreatable ? 0 : TYPEFLAG_FCANCREATE;
            t.firstImpl = uint32_t(l.impls.size());
            // The interfaces may be the library's own or imported, since refOf handles both. An
            // item without attributes gets flags of 0.
            for (const CoclassItem& item : d.items)
                l.impls.push_back({refOf(item.name), (item.isDefault ? IMPLTYPEFLAG_FDEFAULT : 0) |
                                                         (item.source ? IMPLTYPEFLAG_FSOURCE : 0) |
                                                         (item.restricted ? IMPLTYPEFLAG_FRESTRICTED : 0)});
            t.implCount = uint32_t(d.items.size());
            break;
        case DeclKind::Interface:
        case DeclKind::Dispinterface: {
            const bool disp = d.kind == DeclKind::Dispinterface;
            t.kind = disp ? TKIND_DISPATCH : TKIND_INTERFACE;
            // A dual interface is marked as OLE Automation compatible too, even if the source does
            // not say so.
            t.flags = uint16_t(
                (d.dual ? TYPEFLAG_FDUAL | TYPEFLAG_FOLEAUTOMATION : 0) |
                (d.oleautomation ? TYPEFLAG_FOLEAUTOMATION : 0) | (d.hidden ? TYPEFLAG_FHIDDEN : 0) |
                (d.nonextensible ? TYPEFLAG_FNONEXTENSIBLE : 0) | (disp ? TYPEFLAG_FDISPATCHABLE : 0));
            t.firstImpl = uint32_t(l.impls.size());
            // The base is recorded as the single implemented type. Functions inherited from it are
            // not copied into this type's range.
            l.impls.push_back({refOf(d.base), 0});
            t.implCount = 1;
            t.firstFunc = uint32_t(l.funcs.size());
            for (const FuncDecl& fd : d.funcs) {
                Func f;
                f.memid = fd.memid;
                f.invkind = fd.invkind;
                f.funckind = disp ? FUNC_DISPATCH : FUNC_PUREVIRTUAL;
                f.flags =
                    uint16_t((fd.restricted ? FUNCFLAG_FRESTRICTED : 0) | (fd.hidden ? FUNCFLAG_FHIDDEN : 0));
                f.slot = fd.slot;
                f.name = S(fd.name);
                f.help = fd.help.empty() ? kNone : S(fd.help);
                f.ret = typeDesc(fd.ret);
                f.firstParam = uint32_t(l.params.size());
                uint16_t optional = 0;
                for (const ParamDecl& pd : fd.params) {
                    Param p;
                    p.name = S(pd.name);
                    p.type = typeDesc(pd.type);
                    p.flags = uint16_t((pd.in ? PARAMFLAG_FIN : 0) | (pd.out ? PARAMFLAG_FOUT : 0) |
                                       (pd.retval ? PARAMFLAG_FRETVAL : 0) | (pd.lcid ? PARAMFLAG_FLCID : 0) |
                                       (pd.optional || pd.defaultValue ? PARAMFLAG_FOPT : 0));
                    // A default value makes a parameter optional even without the attribute, which
                    // matches the FOPT flag set above.
                    if (pd.optional || pd.defaultValue) ++optional;
                    if (pd.defaultValue) {
                        p.flags |= PARAMFLAG_FHASDEFAULT;
                        // Pass looks through one level of reference, so the default of a BSTR*
                        // parameter is read as a BSTR.
                        const Shape shape = Pass(types, pd.type).value;
                        const std::string& v = *pd.defaultValue;
                        if (shape.kind == Shape::Interface) {
                            // Only the type is recorded for an interface; the written value is not
                            // read.
                            p.defVt = shape.vt;
                        } else if (shape.vt == VT_BSTR) {
                            p.defVt = VT_BSTR;
                            // A quoted value loses its first and last character: the five
                            // characters of "abc" with its quotes become the three of abc. The
                            // length test keeps a lone quote from being cut. An empty text is
                            // stored as kNone.
                            const std::string text =
                                v.size() >= 2 && v.front() == '"' ? v.substr(1, v.size() - 2) : v;
                            p.defText = text.empty() ? kNone : S(text);
                        } else if (shape.vt == VT_R8 || shape.vt == VT_R4) {
                            p.defVt = shape.vt;
                            p.defReal = std::strtod(v.c_str(), nullptr);
                        } else if (shape.kind == Shape::Variant) {
                            // A decimal point decides the type, since a VARIANT does not name one.
                            // Both number fields are filled and defVt tells which one counts: 1.5
                            // is VT_R8 with 1.5, and 0x10 is VT_I4 with 16.
                            p.defVt = v.find('.') != std::string::npos ? VT_R8 : VT_I4;
                            p.defReal = std::strtod(v.c_str(), nullptr);
                            p.defInt = std::strtoll(v.c_str(), nullptr, 0);
                        } else {
                            p.defVt = shape.vt;
                            // Base 0 lets the prefix choose the number system: 16, 0x10 and 020
                            // all give 16. Text that is not a number gives 0, which is how FALSE
                            // is read.
                            p.defInt = v == "TRUE" || v == "true" ? 1 : std::strtoll(v.c_str(), nullptr, 0);
                        }
                    }
                    l.params.push_back(p);
                }
                f.paramCount = uint32_t(fd.params.size());
                // A vararg function stores 0xFFFF in place of the count, whatever its parameters
                // say.
                f.optCount = fd.vararg ? 0xFFFF : optional;
                l.funcs.push_back(f);
            }
            t.funcCount = uint32_t(d.funcs.size());
            break;
        }
        }
        // Pushed once per declaration that passed the inLibrary test, so the position equals the
        // index given out in typeIndex.
        l.types.push_back(t);
    }
    return l;
}

// ---- the header -------------------------------------------------------------------------------------

std::string EmitHeader(const File& file, const std::string& stem, const std::vector<ImportedLib>& imports) {
    Types types(file, imports);
    std::ostringstream o;
    // Only the file name goes into the banner. Without a slash find_last_of returns npos, and
    // adding 1 wraps it to 0, so the whole path is kept.
    o << "// Generated by gxidl from " << file.path.substr(file.path.find_last_of('/') + 1)
      << ": the interfaces in vtable order, their GUIDs, enums and typedefs.\n#pragma once\n\n#include "
         "\"oaidl.h\"\n";
    for (const ImportedLib& im : imports)
        o << "#include \"" << im.name << ".h\"\n";
    o << "\n";
    // Forward declarations let typedefs and methods name an interface before its definition,
    // whatever the order in the source.
    for (const Decl& d : file.decls)
        if (d.kind == DeclKind::Interface) o << "struct " << d.name << ";\n";
    o << "\n";
    if (file.hasLibrary) o << "DEFINE_GUID(LIBID_" << file.libName << ", " << GuidInit(file.libid) << ");\n";
    for (const Decl& d : file.decls) {
        if (!d.hasUuid) continue;
        // The invokers and the recorder write these constant names themselves, so the prefixes
        // must stay the same there and in IidName.
        const char* prefix = d.kind == DeclKind::Coclass         ? "CLSID_"
                             : d.kind == DeclKind::Dispinterface ? "DIID_"
                                                                 : "IID_";
        o << "DEFINE_GUID(" << prefix << d.name << ", " << GuidInit(d.uuid) << ");\n";
    }
    o << "\n";
    for (const Decl& d : file.decls) {
        if (d.kind == DeclKind::Enum) {
            // The underlying type is fixed to LONG because the library model treats enums as VT_I4
            // and the invokers read them from lVal.
            o << "enum " << d.name << " : LONG {\n";
            for (const auto& [name, value] : d.values)
                o << "    " << name << " = " << value << ",\n";
            o << "};\n";
        } else if (d.kind == DeclKind::Typedef) {
            o << "typedef " << types.Cpp(d.aliased) << " " << d.name << ";\n";
        }
    }
    o << "\n";
    // C++ needs a base class to be complete before another struct derives from it, so source order
    // will not do here.
    for (const Decl* d : InterfacesInOrder(file)) {
        o << "struct " << d->name << " : public " << d->base << " {\n";
        for (const FuncDecl& f : d->funcs) {
            o << "    ";
            // STDMETHOD implies an HRESULT result. The pointer count is tested too, because a
            // function returning HRESULT* needs the form that spells out its type.
            if (f.ret.name == "HRESULT" && f.ret.pointers == 0)
                o << "STDMETHOD(" << MethodName(f) << ")";
            else
                o << "STDMETHOD_(" << types.Cpp(f.ret) << ", " << MethodName(f) << ")";
            o << "(" << Signature(types, f) << ") PURE; // slot " << f.slot << "\n";
        }
        o << "};\n\n";
    }
    for (const Decl& d : file.decls) {
        // A dispinterface has no vtable to declare, so its members appear as DISPID constants in a
        // namespace of their own.
        if (d.kind != DeclKind::Dispinterface) continue;
        o << "// The ids of " << d.name << "'s members.\nnamespace " << d.name << "Ids {\n";
        for (const FuncDecl& f : d.funcs)
            o << "inline constexpr DISPID " << f.name << " = " << f.memid << ";\n";
        o << "} // namespace " << d.name << "Ids\n\n";
    }
    (void)stem;
    return o.str();
}

// ---- invokers -----------------------------------------------------------------------------------------

std::string EmitInvokers(const File& file, const std::string& stem, uint64_t fingerprint,
                         const std::vector<ImportedLib>& imports) {
    Types types(file, imports);
    std::ostringstream o;
    o << "// Generated by gxidl: one invoker per vtable function, registered by IID while this binary is "
         "loaded.\n#include \""
      << stem << ".h\"\n\n#include \"gxdispatch.h\"\n\nnamespace {\n\n";
    std::vector<std::string> tables;
    for (const Decl& d : file.decls) {
        if (!HasInvokers(d)) continue;
        const std::string prefix = stem + "_" + d.name;
        for (const FuncDecl& f : d.funcs) {
            // The slot makes the name unique where a property's get and put share theirs. For stem
            // app, slot 7 of IFoo with a BSTR* parameter, the result is app_IFoo_7, which calls
            // get_Name(reinterpret_cast<BSTR*>(a[0].byref)) on the interface.
            o << "HRESULT " << prefix << "_" << f.slot << "(void* itf, VARIANTARG* a) {\n    ";
            o << (f.ret.name == "HRESULT" ? "return " : "");
            o << "reinterpret_cast<" << d.name << "*>(itf)->" << MethodName(f) << "(";
            for (size_t i = 0; i < f.params.size(); ++i) {
                if (i) o << ", ";
                const ParamDecl& p = f.params[i];
                const Passing pass = Pass(types, p.type);
                // Parameter i reads a[i], so the caller has to lay out the arguments in declared
                // order, unlike DISPPARAMS, which holds them reversed.
                const std::string a = "a[" + std::to_string(i) + "]";
                if (pass.byref) {
                    // A VARIANT reference has a typed member of its own; other references go
                    // through the untyped byref pointer and need the cast.
                    o << (pass.cppPointee == "VARIANT"
                              ? a + ".pvarVal"
                              : "reinterpret_cast<" + pass.cppPointee + "*>(" + a + ".byref)");
                } else if (pass.value.kind == Shape::Variant) {
                    o << a;
                } else if (pass.value.kind == Shape::Interface) {
                    // The interface pointers in a VARIANT share the same storage, so punkVal also
                    // reads one that was stored as an IDispatch.
                    o << "reinterpret_cast<" << types.Cpp(p.type) << ">(" << a << ".punkVal)";
                } else if (pass.value.kind == Shape::Array) {
                    o << a << ".parray";
                } else if (pass.value.kind == Shape::Enum) {
                    // The cast is needed because C++ does not convert a LONG to an enum by itself.
                    o << "static_cast<" << p.type.name << ">(" << a << ".lVal)";
                } else {
                    o << a << "." << Member(pass.value.vt);
                }
            }
            o << ");\n";
            // An invoker has to return an HRESULT, so any other result is dropped and the call
            // counts as successful.
            if (f.ret.name != "HRESULT") o << "    return S_OK;\n";
            o << "}\n";
        }
        o << "const gx::ole::Invoker " << prefix << "_invokers[] = {";
        for (const FuncDecl& f : d.funcs)
            o << prefix << "_" << f.slot << ", ";
        // C++ does not allow an array of size zero, so an empty interface gets a placeholder. The
        // count written to the table is still 0.
        if (d.funcs.empty()) o << "nullptr";
        o << "};\n";
        char fp[32];
        // Sixteen hex digits with prefix and suffix make 21 characters, which fits the buffer. The
        // cast matches the argument to the format on platforms where uint64_t is another type.
        std::snprintf(fp, sizeof fp, "0x%016llXull", static_cast<unsigned long long>(fingerprint));
        o << "const gx::ole::InvokerTable " << prefix << "_table = {IID_" << d.name << ", " << fp << ", "
          << d.firstSlot << ", " << d.funcs.size() << ", " << prefix << "_invokers};\n\n";
        tables.push_back("&" + prefix + "_table");
    }
    o << "const gx::ole::InvokerTable* const " << stem << "_tables[] = {";
    for (const std::string& t : tables)
        o << t << ", ";
    // The same placeholder for a file without invokers; the generated loops test for null and skip
    // it.
    if (tables.empty()) o << "nullptr";
    o << "};\n\n";
    // The constructor of this object registers the tables when the binary loads, and its
    // destructor removes them on unload. It is written after the tables it refers to, so they are
    // already defined.
    o << "struct " << stem << "_InvokerRegistrar {\n    " << stem
      << "_InvokerRegistrar() {\n        for (auto* t : " << stem
      << "_tables)\n            if (t) gx::ole::RegisterInvokers(t);\n    }\n    ~" << stem
      << "_InvokerRegistrar() {\n        for (auto* t : " << stem
      << "_tables)\n            if (t) "
         "gx::ole::UnregisterInvokers(t);\n    }\n} const "
      << stem << "_invokerRegistrar;\n\n} // namespace\n";
    return o.str();
}

// ---- the recorder -------------------------------------------------------------------------------------

std::string EmitRecorder(const File& file, const std::string& stem, const std::vector<ImportedLib>& imports) {
    Types types(file, imports);
    std::ostringstream o;
    o << "// Generated by gxidl: a recording implementation of every interface, for tests. Each method\n"
         "// logs its slot and arguments, fills its out parameters from the slot number and answers the\n"
         "// recorder's HRESULT; IDispatch goes through the type information given to the constructor.\n"
         "#pragma once\n\n#include \""
      << stem << ".h\"\n\n#include \"gxrecorder.h\"\n\n";
    for (const Decl* d : InterfacesInOrder(file)) {
        if (!HasInvokers(*d)) continue;
        // The chain of interfaces whose functions this class implements.
        std::vector<const Decl*> chain;
        // Walks from the interface to its bases and inserts each at the front, so the base-most
        // comes first. It stops at a base the file does not declare, and that base of
        // chain.front() then tells whether the chain rests on IDispatch.
        for (const Decl* c = d; c;) {
            chain.insert(chain.begin(), c);
            auto it = file.byName.find(c->base);
            c = it == file.byName.end() ? nullptr : &file.decls[it->second];
        }
        const bool dispatch = chain.front()->base == "IDispatch";
        o << "class " << d->name << "Recorder : public " << d->name
          << ", public gx::ole::RecorderBase {\npublic:\n";
        o << "    explicit " << d->name << "Recorder(ITypeInfo* info = nullptr) : RecorderBase(info) {}\n";
        o << "    STDMETHODIMP QueryInterface(REFIID riid, void** object) override {\n        if (!object) "
             "return "
             "E_POINTER;\n        if (IsEqualIID(riid, IID_IUnknown)";
        if (dispatch) o << " || IsEqualIID(riid, IID_IDispatch)";
        for (const Decl* c : chain)
            o << " || IsEqualIID(riid, IID_" << c->name << ")";
        // One pointer answers for the whole chain, since each interface derives from the one
        // before it. ISupportErrorInfo comes from the other base class and needs its own cast; it
        // is offered only while supportsErrorInfo is set.
        o << ")\n            *object = static_cast<" << d->name
          << "*>(this);\n        else if (IsEqualIID(riid, IID_ISupportErrorInfo) && supportsErrorInfo)\n"
             "            *object = static_cast<ISupportErrorInfo*>(this);\n        else {\n            "
             "*object = "
             "nullptr;\n            return E_NOINTERFACE;\n        }\n        AddRef();\n        return "
             "S_OK;\n    }\n";
        o << "    STDMETHODIMP_(ULONG) AddRef() override { return RecorderAddRef(); }\n";
        o << "    STDMETHODIMP_(ULONG) Release() override { return RecorderRelease(); }\n";
        // These four are pure virtual in IDispatch and must be implemented for the class to be
        // created. In a chain on plain IUnknown they would override nothing and the generated code
        // would not compile.
        if (dispatch) {
            o << "    STDMETHODIMP GetTypeInfoCount(UINT* n) override { return RecorderTypeInfoCount(n); }\n";
            o << "    STDMETHODIMP GetTypeInfo(UINT i, LCID lcid, ITypeInfo** info) override { return "
                 "RecorderTypeInfo(i, info); }\n";
            o << "    STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR* names, UINT n, LCID, DISPID* ids) "
                 "override {\n"
                 "        return DispGetIDsOfNames(typeInfo, names, n, ids);\n    }\n";
            o << "    STDMETHODIMP Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* "
                 "result,\n"
                 "                        EXCEPINFO* excep, UINT* argErr) override {\n"
                 "        return DispInvoke(static_cast<"
              << d->name << "*>(this), typeInfo, id, flags, params, result, excep, argErr);\n    }\n";
        }
        for (const Decl* c : chain) {
            for (const FuncDecl& f : c->funcs) {
                o << "    STDMETHODIMP";
                if (!(f.ret.name == "HRESULT" && f.ret.pointers == 0)) o << "_(" << types.Cpp(f.ret) << ")";
                o << " " << MethodName(f) << "(" << Signature(types, f) << ") override {\n";
                // The call is recorded before the out parameters are filled, so the log shows the
                // arguments as the caller passed them.
                o << "        Record(" << f.slot << ", \"" << c->name << "." << MethodName(f) << "\", {";
                for (size_t i = 0; i < f.params.size(); ++i)
                    o << (i ? ", " : "") << "gx::ole::RecArg(" << f.params[i].name << ")";
                o << "});\n";
                // Out parameters are left alone when the recorder is set to fail. Otherwise the
                // value is derived from the slot: every out parameter of slot 9 gets RecFill(name,
                // 9).
                for (const ParamDecl& p : f.params)
                    if (p.out)
                        o << "        if (SUCCEEDED(hr)) gx::ole::RecFill(" << p.name << ", " << f.slot
                          << ");\n";
                // Three endings: an HRESULT function returns the recorder's hr, a void function
                // gets no return statement, and any other returns a value-initialised result such
                // as 0 or null.
                if (f.ret.name == "HRESULT" && f.ret.pointers == 0)
                    o << "        return hr;\n";
                else if (!(f.ret.name == "void" && f.ret.pointers == 0))
                    o << "        return {};\n";
                o << "    }\n";
            }
        }
        o << "};\n\n";
    }
    return o.str();
}

// ---- the proxy/stub registration ------------------------------------------------------------------------

std::string EmitProxy(const File& file, const std::string& stem) {
    std::ostringstream o;
    o << "// Generated by gxidl: the registration of the proxy/stub module of " << stem
      << ". Nothing is marshaled\n"
         "// (no call crosses an apartment); the module registers every interface of the library under\n"
         "// HKCR\\Interface with itself as the proxy/stub class, the first interface's IID.\n"
         "#include \"atlproxy.h\"\n\nnamespace {\n\n";
    std::vector<const Decl*> itfs;
    for (const Decl& d : file.decls)
        if (d.inLibrary && d.hasUuid && (d.kind == DeclKind::Interface || d.kind == DeclKind::Dispinterface))
            itfs.push_back(&d);
    o << "const gx::ole::ProxyInterface " << stem << "_proxy_interfaces[] = {\n";
    for (const Decl* d : itfs) {
        // A dispinterface counts the 3 functions of IUnknown and the 4 of IDispatch. A vtable
        // interface counts up to its highest slot, inherited ones included: slots 7 to 9 give 10.
        // Without functions of its own it keeps firstSlot.
        unsigned methods = d->kind == DeclKind::Dispinterface ? 7u : d->firstSlot;
        if (d->kind == DeclKind::Interface)
            for (const FuncDecl& f : d->funcs)
                methods = std::max<unsigned>(methods, f.slot + 1u);
        const GUID& g = d->uuid;
        char guid[120];
        // Unlike GuidInit, this writes a braced initializer with the last eight bytes nested,
        // because the GUID is a member of a table row here.
        std::snprintf(guid, sizeof guid,
                      "{0x%08X, 0x%04X, 0x%04X, {0x%02X, 0x%02X, 0x%02X, 0x%02X, 0x%02X, 0x%02X, 0x%02X, 0x%02X}}",
                      g.Data1, g.Data2, g.Data3, g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4],
                      g.Data4[5], g.Data4[6], g.Data4[7]);
        o << "    {" << guid << ", \"" << d->name << "\", " << methods << "},\n";
    }
    o << "};\n\n} // namespace\n\n";
    // Both exports pass the same table and count; only the last argument tells registering from
    // unregistering.
    o << "GX_EXPORT HRESULT DllRegisterServer() {\n    return gx::ole::RegisterProxyInterfaces(" << stem
      << "_proxy_interfaces, " << itfs.size() << ", true);\n}\n\n";
    o << "GX_EXPORT HRESULT DllUnregisterServer() {\n    return gx::ole::RegisterProxyInterfaces(" << stem
      << "_proxy_interfaces, " << itfs.size() << ", false);\n}\n";
    return o.str();
}

// ---- the TYPELIB resource -------------------------------------------------------------------------------

std::string EmitTypeLibSource(const std::string& stem, const std::string& blob, unsigned resource) {
    std::ostringstream o;
    o << "// Generated by gxidl: the type library as resource TYPELIB " << resource
      << " of the binary this file is linked into.\n#include \"gxres.h\"\n\n#include <cstdlib>\n\nnamespace "
         "{\n\n";
    o << "alignas(8) const unsigned char " << stem << "_blob[] = {";
    for (size_t i = 0; i < blob.size(); ++i) {
        if (i % 20 == 0) o << "\n   ";
        char buf[8];
        // The cast keeps a byte of 0x80 or more from being sign-extended: 0xe9 would otherwise
        // print as 0xffffffe9 where char is signed, and no longer fit the buffer.
        std::snprintf(buf, sizeof buf, " 0x%02x,", static_cast<unsigned char>(blob[i]));
        o << buf;
    }
    o << "\n};\n\n";
    // The table has a single entry, and the 1 passed to RegisterModuleResources below must match
    // it. The resource is identified by its number, so the name pointer stays null.
    o << "const gx::ResourceEntry " << stem << "_typelib_entries[] = {{\"TYPELIB\", 0, nullptr, " << resource
      << ", " << stem << "_blob, " << blob.size() << "u}};\n\n";
    // Registers the blob as the binary loads and aborts if that is refused, so the binary does not
    // run without its type library. The destructor unregisters with the same table address.
    o << "struct " << stem << "_TypeLibRegistrar {\n    " << stem << "_TypeLibRegistrar() {\n"
      << "        if (!gx::RegisterModuleResources(" << stem << "_typelib_entries, " << stem
      << "_typelib_entries, 1, \"" << stem << ".idl\"))\n            std::abort();\n    }\n    ~" << stem
      << "_TypeLibRegistrar() { gx::UnregisterModuleResources(" << stem << "_typelib_entries); }\n} const "
      << stem << "_typeLibRegistrar;\n\n} // namespace\n";
    return o.str();
}

} // namespace gxidl
