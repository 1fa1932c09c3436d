// The project's own type-library format ("GXTL"): the model that gxidl fills and writes, and that the
// platform reads back. Little-endian, fixed-size records after a header; every name is an index into
// the string table, every type reference an index into the types or, with kImportBit, the imports.
#pragma once

#include "oaidl.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace gx::ole::tlb {

inline constexpr uint32_t kNone = 0xFFFFFFFFu;
inline constexpr uint32_t kImportBit = 0x80000000u;
inline constexpr uint16_t kFormat = 1;
inline constexpr size_t kMaxTypeDescDepth = 8;

struct TypeDesc {
    uint16_t vt = VT_EMPTY;
    uint32_t inner = kNone; // VT_PTR, VT_SAFEARRAY: the type pointed at (an earlier entry)
    uint32_t ref = kNone;   // VT_USERDEFINED: a type reference
};

struct Param {
    uint32_t name = kNone;
    uint32_t type = kNone;
    uint16_t flags = 0;       // PARAMFLAG_*
    uint16_t defVt = 0;       // the default's type (VT_EMPTY: none)
    int64_t defInt = 0;       // integer and Boolean defaults
    double defReal = 0;       // VT_R4, VT_R8
    uint32_t defText = kNone; // VT_BSTR
};

struct Func {
    int32_t memid = 0;
    uint16_t invkind = INVOKE_FUNC;
    uint16_t funckind = FUNC_PUREVIRTUAL; // FUNC_DISPATCH for the methods of a dispinterface
    uint16_t flags = 0;                   // FUNCFLAG_*
    uint16_t slot = 0;                    // vtable slot (0 for dispinterface methods)
    uint32_t name = kNone;
    uint32_t help = kNone;
    uint32_t ret = kNone; // return type (HRESULT for vtable functions)
    uint32_t firstParam = 0;
    uint32_t paramCount = 0;
    uint16_t optCount = 0; // vararg: -1 as Windows writes it
};

struct Var {
    uint32_t name = kNone;
    uint32_t help = kNone;
    int32_t value = 0;
};

struct Impl {
    uint32_t ref = kNone;
    int32_t flags = 0; // IMPLTYPEFLAG_*
};

struct Type {
    uint16_t kind = TKIND_INTERFACE;
    uint16_t flags = 0; // TYPEFLAG_*
    GUID guid = GUID_NULL;
    uint32_t name = kNone;
    uint32_t help = kNone;
    uint32_t firstImpl = 0, implCount = 0; // an interface's base; a coclass's interfaces
    uint32_t firstFunc = 0, funcCount = 0;
    uint32_t firstVar = 0, varCount = 0;
    uint32_t alias = kNone; // TKIND_ALIAS: the type it names
};

// A type of another library (IUnknown and IDispatch come from stdole).
struct Import {
    GUID libid = GUID_NULL;
    uint16_t major = 0, minor = 0;
    uint32_t typeName = kNone;
    GUID guid = GUID_NULL;
    uint16_t kind = TKIND_INTERFACE;
    uint16_t flags = 0; // TYPEFLAG_* of the imported type
};

struct Library {
    uint64_t fingerprint = 0;
    GUID libid = GUID_NULL;
    uint16_t major = 0, minor = 0;
    uint32_t lcid = 0;
    uint32_t syskind = SYS_WIN32;
    uint32_t name = kNone;
    uint32_t help = kNone;
    std::vector<std::u16string> strings;
    std::vector<Type> types;
    std::vector<Func> funcs;
    std::vector<Param> params;
    std::vector<Var> vars;
    std::vector<Impl> impls;
    std::vector<TypeDesc> typeDescs;
    std::vector<Import> imports;

    const std::u16string& Text(uint32_t id) const {
        static const std::u16string empty;
        return id < strings.size() ? strings[id] : empty;
    }
};

// The type whose functions come first in the dispatch view of a dual interface: the interface's base
// when that is a dual interface of the same library, else kNone.
GX_API uint32_t DualBase(const Library& lib, uint32_t type);

// The blob of a library, with its fingerprint (a 64-bit hash of the blob whose fingerprint field is
// zero) written into it and into `lib`.
GX_API std::string Write(Library& lib);
// Reads a blob, checking every count, offset and index; false (and `lib` unusable) on any fault:
// `error` then says what.
GX_API bool Read(std::string_view blob, Library& lib, std::string* error = nullptr);

// The library written as IDL that gxidl compiles back to the same library. An imported library is
// named by its LIBID in importlib(), which gxidl's --import must then name.
GX_API std::string DumpIdl(const Library& lib);

} // namespace gx::ole::tlb

namespace gx::ole {
// A library read from a blob held in memory (not cached, not registered).
GX_API HRESULT LoadTypeLibFromBlob(std::string_view blob, ITypeLib** lib);
// A loaded library as IDL (tlb::DumpIdl); empty for a library this platform did not load.
GX_API std::string TypeLibIdl(ITypeLib* lib);
} // namespace gx::ole
