// A type library written back as IDL: the dump `gxhost typelib` prints, which gxidl compiles to the
// same library (every id is written out, so the ids do not depend on the rule).
#include "gxtypelib.h"

#include <cstdio>
#include <cstring>
#include <functional>
#include <set>
#include <sstream>

namespace gx::ole::tlb {

namespace {

// Compared with the imports' library ids in DumpIdl, so that this library gets no importlib line.
DEFINE_GUID(kStdOleLib, 0x00020430, 0x0000, 0x0000, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46);

// Works by UTF-16 unit, so a character outside the basic plane becomes two question marks. The
// result is pure ASCII.
std::string Narrow(const std::u16string& s) {
    std::string out;
    for (char16_t c : s)
        out += c < 0x80 ? char(c) : '?';
    return out;
}

std::string GuidText(const GUID& g) {
    // The text takes 36 characters and a terminator.
    char buf[40];
    std::snprintf(buf, sizeof buf, "%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X", g.Data1, g.Data2,
                  g.Data3, g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6],
                  g.Data4[7]);
    return buf;
}

} // namespace

// Writes the header, then the importlib lines, then the types in table order. A type owns no
// lists: it names a run in the library's flat tables by a first index and a count (vars, impls,
// funcs), and a function does the same for its params. Names and help texts are string ids
// resolved by `text`. Indexes are used as they stand, so the library must already be consistent.
std::string DumpIdl(const Library& l) {
    std::ostringstream o;
    auto text = [&](uint32_t id) { return Narrow(l.Text(id)); };
    // A reference is an index into one of two tables: with kImportBit set, the remaining bits pick
    // an import; without it, the whole value picks one of the library's own types.
    auto refName = [&](uint32_t ref) {
        if (ref & kImportBit) return text(l.imports[ref & ~kImportBit].typeName);
        return text(l.types[ref].name);
    };
    // Returns the base name and adds the pointer levels to `pointers`, because IDL puts the stars
    // after the name while the descriptors nest from the outside in. A VT_PTR to a VT_PTR to a
    // VT_I4 returns "long" with a count of 2. It is a std::function because a lambda held in
    // `auto` could not call itself by name.
    std::function<std::string(uint32_t, int&)> typeText = [&](uint32_t d, int& pointers) -> std::string {
        const TypeDesc& td = l.typeDescs[d];
        switch (td.vt) {
        case VT_PTR: {
            std::string s = typeText(td.inner, pointers);
            ++pointers;
            return s;
        }
        case VT_SAFEARRAY: {
            // The element has its own count, so its stars stay inside the parentheses while those
            // of the array itself go to the caller. A pointer to an array of VT_DISPATCH comes out
            // as SAFEARRAY(IDispatch*)*.
            int inner = 0;
            std::string s = typeText(td.inner, inner);
            return "SAFEARRAY(" + s + std::string(size_t(inner), '*') + ")";
        }
        case VT_USERDEFINED:
            return refName(td.ref);
        case VT_UNKNOWN:
            // The variant type already means an interface pointer, whereas the IDL name is the
            // bare interface, so one star is added here.
            ++pointers;
            return "IUnknown";
        case VT_DISPATCH:
            ++pointers;
            return "IDispatch";
        case VT_I4:
            return "long";
        case VT_UI4:
            return "unsigned long";
        case VT_I2:
            return "short";
        case VT_UI2:
            return "unsigned short";
        case VT_INT:
            return "int";
        case VT_UINT:
            return "unsigned int";
        case VT_I1:
            return "char";
        case VT_UI1:
            return "unsigned char";
        case VT_I8:
            return "hyper";
        case VT_UI8:
            return "unsigned hyper";
        case VT_R8:
            return "double";
        case VT_R4:
            return "float";
        case VT_BSTR:
            return "BSTR";
        case VT_VARIANT:
            return "VARIANT";
        case VT_BOOL:
            return "VARIANT_BOOL";
        case VT_DATE:
            return "DATE";
        case VT_CY:
            return "CY";
        case VT_HRESULT:
            return "HRESULT";
        case VT_VOID:
            return "void";
        case VT_ERROR:
            return "SCODE";
        default:
            return "VARIANT";
        }
    };
    // Starts a fresh pointer count and appends the stars, giving the complete text of a type.
    auto typeString = [&](uint32_t d) {
        int pointers = 0;
        std::string s = typeText(d, pointers);
        return s + std::string(size_t(pointers), '*');
    };
    auto quoted = [](const std::string& s) { return "\"" + s + "\""; };
    auto hexId = [](int32_t id) {
        char buf[16];
        // Ids within 0xFFFF of zero are written in decimal, so -4 stays "-4". Others appear as
        // eight hex digits of their unsigned value: -65536 becomes 0xFFFF0000.
        if (id >= 0 && id < 0x10000)
            std::snprintf(buf, sizeof buf, "%d", id);
        else if (id < 0 && id > -0x10000)
            std::snprintf(buf, sizeof buf, "%d", id);
        else
            std::snprintf(buf, sizeof buf, "0x%08X", uint32_t(id));
        return std::string(buf);
    };
    o << "[uuid(" << GuidText(l.libid) << "), version(" << l.major << "." << l.minor << ")";
    // A zero lcid is left out, and kNone marks a help text that is not there, since 0 could be a
    // real string id.
    if (l.lcid) o << ", lcid(" << l.lcid << ")";
    if (l.help != kNone) o << ", helpstring(" << quoted(text(l.help)) << ")";
    o << "]\nlibrary " << text(l.name) << "\n{\n";
    // GUID has no ordering of its own, so the set compares raw bytes. That order serves lookup
    // alone; the lines come out in the order of the imports.
    std::set<GUID, bool (*)(const GUID&, const GUID&)> libs(
        [](const GUID& a, const GUID& b) { return std::memcmp(&a, &b, sizeof a) < 0; });
    // The import table has an entry per imported type, so a library can occur many times; insert
    // reports true just for the first, which keeps one line per library.
    for (const Import& im : l.imports)
        if (!IsEqualGUID(im.libid, kStdOleLib) && libs.insert(im.libid).second) {
            // The imported library is named by the first of its types' libraries' names it gave.
            o << "    importlib(\"" << GuidText(im.libid) << "\");\n";
        }
    for (const Type& t : l.types) {
        const std::string name = text(t.name);
        std::string attrs;
        // Puts the comma before all but the first attribute, so the list needs no trimming and
        // stays empty when nothing applies.
        auto add = [&](const std::string& a) { attrs += (attrs.empty() ? "" : ", ") + a; };
        if (!IsEqualGUID(t.guid, GUID_NULL)) add("uuid(" + GuidText(t.guid) + ")");
        if (t.flags & TYPEFLAG_FDUAL) add("dual");
        // A dual interface is automation compatible by definition, so with both flags set "dual"
        // alone is written.
        if ((t.flags & TYPEFLAG_FOLEAUTOMATION) && !(t.flags & TYPEFLAG_FDUAL)) add("oleautomation");
        if (t.flags & TYPEFLAG_FHIDDEN) add("hidden");
        if (t.flags & TYPEFLAG_FNONEXTENSIBLE) add("nonextensible");
        // The sense is reversed here: the attribute stands for a missing flag, and it applies to
        // coclasses only.
        if (t.kind == TKIND_COCLASS && !(t.flags & TYPEFLAG_FCANCREATE)) add("noncreatable");
        if (t.help != kNone) add("helpstring(" + quoted(text(t.help)) + ")");
        // Without attributes just the indentation remains, as an empty pair of brackets would not
        // be valid IDL.
        const std::string head = attrs.empty() ? "    " : "    [" + attrs + "]\n    ";
        switch (t.kind) {
        case TKIND_ENUM:
            o << head << "enum " << name << " {";
            // Values are written out explicitly rather than left to counting, giving for example
            // "{ A = 0, B = 4 };".
            for (uint32_t v = 0; v < t.varCount; ++v)
                o << (v ? ", " : " ") << text(l.vars[t.firstVar + v].name) << " = "
                  << l.vars[t.firstVar + v].value;
            o << " };\n";
            break;
        case TKIND_ALIAS:
            // The stars come before the new name, as in "typedef long* Name;".
            o << "    typedef " << typeString(t.alias) << " " << name << ";\n";
            break;
        case TKIND_COCLASS:
            o << head << "coclass " << name << " {\n";
            for (uint32_t i = 0; i < t.implCount; ++i) {
                const Impl& im = l.impls[t.firstImpl + i];
                std::string a;
                // The flags can combine, so each later one checks whether a comma is due: default
                // and source together give "[default, source]".
                if (im.flags & IMPLTYPEFLAG_FDEFAULT) a += "default";
                if (im.flags & IMPLTYPEFLAG_FSOURCE) a += a.empty() ? "source" : ", source";
                if (im.flags & IMPLTYPEFLAG_FRESTRICTED) a += a.empty() ? "restricted" : ", restricted";
                // The import test has to come first, because a reference with that bit set is not
                // an index into l.types. An imported type is therefore written with the keyword
                // "interface".
                const bool disp = !(im.ref & kImportBit) && l.types[im.ref].kind == TKIND_DISPATCH;
                o << "        " << (a.empty() ? "" : "[" + a + "] ")
                  << (disp ? "dispinterface " : "interface ") << refName(im.ref) << ";\n";
            }
            o << "    };\n";
            break;
        case TKIND_INTERFACE:
        case TKIND_DISPATCH: {
            const bool disp = t.kind == TKIND_DISPATCH;
            o << head << (disp ? "dispinterface " : "interface ") << name;
            // The first implemented interface is the base. A dispinterface names none and opens a
            // "methods:" section instead.
            if (!disp && t.implCount) o << " : " << refName(l.impls[t.firstImpl].ref);
            o << " {\n";
            if (disp) o << "    methods:\n";
            // The accessors of a property are separate functions that may share a name and id; the
            // propget, propput or propputref written below tells them apart.
            for (uint32_t k = 0; k < t.funcCount; ++k) {
                const Func& f = l.funcs[t.firstFunc + k];
                std::string fa;
                auto fadd = [&](const std::string& a) { fa += (fa.empty() ? "" : ", ") + a; };
                // Every id is written: the dump compiles to the same ids whatever the rule gives.
                fadd("id(" + hexId(f.memid) + ")");
                if (f.invkind == INVOKE_PROPERTYGET) fadd("propget");
                if (f.invkind == INVOKE_PROPERTYPUT) fadd("propput");
                if (f.invkind == INVOKE_PROPERTYPUTREF) fadd("propputref");
                if (f.flags & FUNCFLAG_FRESTRICTED) fadd("restricted");
                if (f.flags & FUNCFLAG_FHIDDEN) fadd("hidden");
                // 0xFFFF is -1 in 16 bits, the optional-parameter count by which a type library
                // marks a variable argument list.
                if (f.optCount == 0xFFFF) fadd("vararg");
                if (f.help != kNone) fadd("helpstring(" + quoted(text(f.help)) + ")");
                o << "        [" << fa << "] " << typeString(f.ret) << " " << text(f.name) << "(";
                for (uint32_t i = 0; i < f.paramCount; ++i) {
                    const Param& p = l.params[f.firstParam + i];
                    std::string pa;
                    auto padd = [&](const std::string& a) { pa += (pa.empty() ? "" : ", ") + a; };
                    if (p.flags & PARAMFLAG_FIN) padd("in");
                    if (p.flags & PARAMFLAG_FOUT) padd("out");
                    if (p.flags & PARAMFLAG_FRETVAL) padd("retval");
                    if (p.flags & PARAMFLAG_FLCID) padd("lcid");
                    // A default value already makes a parameter optional, so "optional" is written
                    // only when there is none.
                    if (p.flags & PARAMFLAG_FHASDEFAULT) {
                        std::string v;
                        // A string default with no stored text is written as "", which keeps the
                        // attribute itself.
                        if (p.defVt == VT_BSTR)
                            v = quoted(p.defText == kNone ? "" : text(p.defText));
                        else if (p.defVt == VT_R8 || p.defVt == VT_R4) {
                            char buf[40];
                            // Seventeen significant digits are enough for a double to read back as
                            // the same value.
                            std::snprintf(buf, sizeof buf, "%.17g", p.defReal);
                            v = buf;
                            // A whole number prints without a point, so 3 becomes 3.0 and still
                            // reads as a real; 1e+20 has an exponent and is left alone.
                            if (v.find_first_of(".e") == std::string::npos) v += ".0";
                        } else
                            v = std::to_string(p.defInt);
                        padd("defaultvalue(" + v + ")");
                    } else if (p.flags & PARAMFLAG_FOPT) {
                        padd("optional");
                    }
                    // Brackets appear only when a parameter has attributes; an [in] VT_I4
                    // parameter named x gives "[in] long x".
                    o << (i ? ", " : "") << (pa.empty() ? "" : "[" + pa + "] ") << typeString(p.type) << " "
                      << text(p.name);
                }
                o << ");\n";
            }
            o << "    };\n";
            break;
        }
        default:
            break;
        }
    }
    o << "};\n";
    return o.str();
}

} // namespace gx::ole::tlb
