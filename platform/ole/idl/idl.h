// gxidl's model of an IDL file: what the parser reads and the emitters write from.
#pragma once

#include "gxtypelib.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace gxidl {

// ASCII text of a UTF-16 name (every name of an IDL file is ASCII) and back.
inline std::string Narrow(const std::u16string& s) {
    return std::string(s.begin(), s.end());
}
inline std::u16string Widen(const std::string& s) {
    std::u16string out;
    for (char c : s)
        out += char16_t(static_cast<unsigned char>(c));
    return out;
}

// A fault in the input, reported as "file:line: message".
struct Error : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A type as written: a base name (or SAFEARRAY of an element) and levels of pointer.
struct TypeRef {
    std::string name; // "long", "BSTR", "IDrawing", "SAFEARRAY" ...
    bool isUnsigned = false;
    std::shared_ptr<TypeRef> element; // SAFEARRAY(T)
    int pointers = 0;
    int line = 0;
};

struct Attr {
    std::string name;
    std::string value; // the raw text in parentheses, empty when none
};
using Attrs = std::vector<Attr>;

struct ParamDecl {
    std::string name;
    TypeRef type;
    bool in = false, out = false, retval = false, optional = false, lcid = false;
    std::optional<std::string> defaultValue; // the constant as written
    int line = 0;
};

struct FuncDecl {
    std::string name;
    TypeRef ret;
    std::vector<ParamDecl> params;
    uint16_t invkind = INVOKE_FUNC;
    std::optional<int32_t> explicitId;
    bool restricted = false, hidden = false, vararg = false;
    std::string help;
    int line = 0;
    // Set by the DISPID rule.
    uint16_t slot = 0;
    int32_t memid = 0;
};

enum class DeclKind { Interface, Dispinterface, Coclass, Enum, Typedef };

struct CoclassItem {
    std::string name;
    bool isDefault = false, source = false, restricted = false;
    int line = 0;
};

struct Decl {
    DeclKind kind = DeclKind::Interface;
    std::string name;
    int line = 0;
    GUID uuid = GUID_NULL;
    bool hasUuid = false;
    bool dual = false, oleautomation = false, hidden = false, nonextensible = false, noncreatable = false;
    std::string help;
    bool inLibrary = false;
    // interfaces
    std::string base;
    std::vector<FuncDecl> funcs;
    // coclasses
    std::vector<CoclassItem> items;
    // enums
    std::vector<std::pair<std::string, int32_t>> values;
    // typedefs
    TypeRef aliased;
    // Set while resolving: the first own slot and the depth of the DISPID rule.
    uint16_t firstSlot = 7;
    int depth = 2;
};

// An imported library: its model as read from its blob, and the header to include.
struct ImportedLib {
    std::string name;
    gx::ole::tlb::Library lib;
};

struct File {
    std::string path;
    bool hasLibrary = false;
    std::string libName;
    GUID libid = GUID_NULL;
    uint16_t major = 0, minor = 0;
    uint32_t lcid = 0;
    std::string libHelp;
    std::vector<std::string> importlibs;
    std::vector<Decl> decls;
    std::map<std::string, size_t> byName;
};

// Reads an IDL file; throws Error.
File Parse(const std::string& path, const std::string& text);
// Checks the declarations and gives every function its slot and DISPID; throws Error.
void Resolve(File& file, const std::vector<ImportedLib>& imports);
// The library model (the blob is tlb::Write of it).
gx::ole::tlb::Library BuildLibrary(const File& file, const std::vector<ImportedLib>& imports);

// Emitters. `stem` is the output's name; `fingerprint` the library's.
std::string EmitHeader(const File& file, const std::string& stem, const std::vector<ImportedLib>& imports);
std::string EmitInvokers(const File& file, const std::string& stem, uint64_t fingerprint,
                         const std::vector<ImportedLib>& imports);
std::string EmitRecorder(const File& file, const std::string& stem, const std::vector<ImportedLib>& imports);
// The registration of the library's proxy/stub module: DllRegisterServer and DllUnregisterServer over
// the table of its interfaces.
std::string EmitProxy(const File& file, const std::string& stem);
std::string EmitTypeLibSource(const std::string& stem, const std::string& blob, unsigned resource);

} // namespace gxidl
