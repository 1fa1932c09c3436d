// Writer and reader of the "GXTL" type-library blob. The reader trusts nothing: counts, offsets and
// indices are checked against the blob's size and the tables before anything is used, typedesc
// chains only point backwards (so they end) and are at most kMaxTypeDescDepth deep, and base
// interfaces may not form a cycle.
#include "gxtypelib.h"

#include <cstring>

namespace gx::ole::tlb {

namespace {

// Bytes before the first section: magic 4, format and a zero 4, total size 4, fingerprint 8, GUID
// 16, version 4, then lcid, syskind, name and help 16, which makes 56, plus eight count and offset
// pairs of 8 bytes. 56 + 64 = 120, so a new header field or section changes this number.
constexpr size_t kHeaderSize = 120;
// Bytes per record, and they must equal what Write appends and Read consumes. A type is 2 + 2 + 16
// + 9 * 4 + 4 = 60. Read multiplies these by the section counts to bound its loops, so a field
// added to a record has to be added here too.
constexpr size_t kTypeSize = 60, kFuncSize = 36, kParamSize = 32, kVarSize = 12, kImplSize = 8,
                 kTypeDescSize = 12, kImportSize = 44;
// Follows magic (4), format (2), a zero (2) and total size (4). Write patches the hash in here
// once the rest of the blob is final.
constexpr size_t kFingerprintOffset = 12;
// The order is the order of the header's table and of the sizes array in Read. kSections comes
// last so that it equals the number of sections.
enum Section { kStrings, kTypes, kFuncs, kParams, kVars, kImpls, kTypeDescs, kImports, kSections };

// Appends values as they lie in memory, so the blob has the byte order of the machine; In copies
// them back the same way. No padding is added, which is why Write puts explicit zero fields where
// it wants them.
struct Out {
    std::string b;
    void u16(uint16_t v) { b.append(reinterpret_cast<const char*>(&v), 2); }
    void u32(uint32_t v) { b.append(reinterpret_cast<const char*>(&v), 4); }
    void u64(uint64_t v) { b.append(reinterpret_cast<const char*>(&v), 8); }
    void f64(double v) { b.append(reinterpret_cast<const char*>(&v), 8); }
    void guid(const GUID& g) {
        u32(g.Data1);
        u16(g.Data2);
        u16(g.Data3);
        b.append(reinterpret_cast<const char*>(g.Data4), 8);
    }
    // Overwrites four bytes that must already be in the buffer; it fills in sizes and offsets that
    // were unknown when their place was appended.
    void put32(size_t at, uint32_t v) { std::memcpy(&b[at], &v, 4); }
};

// A cursor with a sticky failure: once a read doesn't fit, ok stays false and later reads give
// zeros without moving pos. Callers can therefore read a whole record and test ok afterwards.
struct In {
    std::string_view b;
    size_t pos = 0;
    bool ok = true;
    bool Need(size_t n) {
        // The subtraction needs pos <= b.size(), or it would wrap to a huge number. Reads keep
        // that true, and Read assigns pos only from offsets it has checked.
        if (!ok || n > b.size() - pos) ok = false;
        return ok;
    }
    template <class T>
    T get() {
        T v{};
        if (Need(sizeof(T))) {
            // Copied rather than cast, because fields in the blob need not be aligned for T: the
            // fingerprint, for one, is eight bytes at offset 12.
            std::memcpy(&v, b.data() + pos, sizeof(T));
            pos += sizeof(T);
        }
        return v;
    }
    uint16_t u16() { return get<uint16_t>(); }
    uint32_t u32() { return get<uint32_t>(); }
    GUID guid() {
        GUID g{};
        g.Data1 = u32();
        g.Data2 = u16();
        g.Data3 = u16();
        if (Need(8)) {
            std::memcpy(g.Data4, b.data() + pos, 8);
            pos += 8;
        }
        return g;
    }
};

// Each byte is XORed in before the multiplication, which wraps modulo 2^64. The loop variable is
// unsigned, so that a byte of 0x80 or more doesn't spread sign bits over the upper half of the
// hash.
uint64_t Fnv1a(std::string_view bytes) {
    uint64_t h = 1469598103934665603ull;
    for (unsigned char c : bytes) {
        h ^= c;
        h *= 1099511628211ull;
    }
    return h;
}

} // namespace

// Builds the blob front to back with placeholders for what isn't known yet, then patches the
// section table, total size and fingerprint. It also stores the fingerprint in lib, which is why
// the parameter isn't const.
std::string Write(Library& lib) {
    Out o;
    o.b.append("GXTL", 4);
    o.u16(kFormat);
    o.u16(0);
    o.u32(0); // total size
    o.u64(0); // fingerprint
    o.guid(lib.libid);
    o.u16(lib.major);
    o.u16(lib.minor);
    o.u32(lib.lcid);
    o.u32(lib.syskind);
    o.u32(lib.name);
    o.u32(lib.help);
    const size_t table = o.b.size();
    o.b.append(kSections * 8, '\0');
    // Must run just before a section's first byte is appended, since it takes the current end of
    // the buffer as the offset. For strings that is 120, right after the header.
    auto begin = [&](Section s, size_t count) {
        o.put32(table + s * 8, uint32_t(count));
        o.put32(table + s * 8 + 4, uint32_t(o.b.size()));
    };
    begin(kStrings, lib.strings.size());
    for (const std::u16string& s : lib.strings) {
        // The length counts UTF-16 units, not bytes, and no terminator follows; Read doubles it to
        // get the byte size.
        o.u32(uint32_t(s.size()));
        for (char16_t c : s)
            o.u16(c);
    }
    begin(kTypes, lib.types.size());
    for (const Type& t : lib.types) {
        o.u16(t.kind);
        o.u16(t.flags);
        o.guid(t.guid);
        for (uint32_t v : {t.name, t.help, t.firstImpl, t.implCount, t.firstFunc, t.funcCount, t.firstVar,
                           t.varCount, t.alias})
            o.u32(v);
        o.u32(0);
    }
    begin(kFuncs, lib.funcs.size());
    for (const Func& f : lib.funcs) {
        o.u32(uint32_t(f.memid));
        o.u16(f.invkind);
        o.u16(f.funckind);
        o.u16(f.flags);
        o.u16(f.slot);
        for (uint32_t v : {f.name, f.help, f.ret, f.firstParam, f.paramCount})
            o.u32(v);
        o.u16(f.optCount);
        o.u16(0);
    }
    begin(kParams, lib.params.size());
    for (const Param& p : lib.params) {
        o.u32(p.name);
        o.u32(p.type);
        o.u16(p.flags);
        o.u16(p.defVt);
        o.u64(uint64_t(p.defInt));
        o.f64(p.defReal);
        o.u32(p.defText);
    }
    begin(kVars, lib.vars.size());
    for (const Var& v : lib.vars) {
        o.u32(v.name);
        o.u32(v.help);
        o.u32(uint32_t(v.value));
    }
    begin(kImpls, lib.impls.size());
    for (const Impl& i : lib.impls) {
        o.u32(i.ref);
        o.u32(uint32_t(i.flags));
    }
    begin(kTypeDescs, lib.typeDescs.size());
    for (const TypeDesc& d : lib.typeDescs) {
        o.u16(d.vt);
        o.u16(0);
        o.u32(d.inner);
        o.u32(d.ref);
    }
    begin(kImports, lib.imports.size());
    for (const Import& i : lib.imports) {
        o.guid(i.libid);
        o.u16(i.major);
        o.u16(i.minor);
        o.u32(i.typeName);
        o.guid(i.guid);
        o.u16(i.kind);
        o.u16(i.flags);
    }
    // The size goes in before hashing so that the hash covers it. The fingerprint field itself is
    // hashed as eight zero bytes, so anyone recomputing the value must zero that field first.
    o.put32(8, uint32_t(o.b.size()));
    lib.fingerprint = Fnv1a(o.b);
    std::memcpy(&o.b[kFingerprintOffset], &lib.fingerprint, 8);
    return o.b;
}

// Parses in three passes: header and section bounds, then the raw records, then each index in
// them. lib is filled as it goes, so after a false return it may hold unchecked data and must not
// be used.
bool Read(std::string_view blob, Library& lib, std::string* error) {
    auto fail = [&](const char* why) {
        if (error) *error = why;
        return false;
    };
    lib = Library{};
    // A blob of at least 120 bytes means that none of the header reads below can run out.
    if (blob.size() < kHeaderSize || blob.substr(0, 4) != "GXTL") return fail("not a type library");
    if (blob.size() > 0x7FFFFFFF) return fail("too large");
    In in{blob, 4};
    if (in.u16() != kFormat) return fail("unknown format version");
    in.u16();
    if (in.u32() != blob.size()) return fail("size mismatch");
    lib.fingerprint = in.get<uint64_t>();
    lib.libid = in.guid();
    lib.major = in.u16();
    lib.minor = in.u16();
    lib.lcid = in.u32();
    lib.syskind = in.u32();
    lib.name = in.u32();
    lib.help = in.u32();
    uint32_t count[kSections], offset[kSections];
    for (int s = 0; s < kSections; ++s) {
        count[s] = in.u32();
        offset[s] = in.u32();
    }
    const size_t sizes[kSections] = {0,        kTypeSize, kFuncSize,     kParamSize,
                                     kVarSize, kImplSize, kTypeDescSize, kImportSize};
    for (int s = 0; s < kSections; ++s) {
        if (offset[s] < kHeaderSize || offset[s] > blob.size()) return fail("section offset out of range");
        // Multiplied in 64 bits, so a count near 2^32 can't wrap to a small product. A string
        // takes at least its 4-byte length, hence the 4. In a blob of 1000 bytes, a type section
        // at offset 120 may hold 14 records (840 bytes of the 880 left) but not 15.
        const uint64_t bytes = uint64_t(count[s]) * (s == kStrings ? 4 : sizes[s]);
        if (bytes > blob.size() - offset[s]) return fail("section out of range");
    }
    // Strings: each a length and its units.
    in.pos = offset[kStrings];
    lib.strings.reserve(count[kStrings]);
    for (uint32_t i = 0; i < count[kStrings]; ++i) {
        const uint32_t n = in.u32();
        // The section check covered just the length words, so each string's text is checked here.
        // Doubling in 64 bits matters: a length of 0x80000000 would otherwise become 0 bytes and
        // pass.
        if (!in.ok || uint64_t(n) * 2 > blob.size() - in.pos) return fail("string out of range");
        std::u16string s(n, u'\0');
        std::memcpy(s.data(), blob.data() + in.pos, size_t(n) * 2);
        in.pos += size_t(n) * 2;
        lib.strings.push_back(std::move(s));
    }
    in.pos = offset[kTypes];
    lib.types.resize(count[kTypes]);
    for (Type& t : lib.types) {
        t.kind = in.u16();
        t.flags = in.u16();
        t.guid = in.guid();
        for (uint32_t* v : {&t.name, &t.help, &t.firstImpl, &t.implCount, &t.firstFunc, &t.funcCount,
                            &t.firstVar, &t.varCount, &t.alias})
            *v = in.u32();
        in.u32();
    }
    in.pos = offset[kFuncs];
    lib.funcs.resize(count[kFuncs]);
    for (Func& f : lib.funcs) {
        f.memid = int32_t(in.u32());
        f.invkind = in.u16();
        f.funckind = in.u16();
        f.flags = in.u16();
        f.slot = in.u16();
        for (uint32_t* v : {&f.name, &f.help, &f.ret, &f.firstParam, &f.paramCount})
            *v = in.u32();
        f.optCount = in.u16();
        in.u16();
    }
    in.pos = offset[kParams];
    lib.params.resize(count[kParams]);
    for (Param& p : lib.params) {
        p.name = in.u32();
        p.type = in.u32();
        p.flags = in.u16();
        p.defVt = in.u16();
        p.defInt = in.get<int64_t>();
        p.defReal = in.get<double>();
        p.defText = in.u32();
    }
    in.pos = offset[kVars];
    lib.vars.resize(count[kVars]);
    for (Var& v : lib.vars) {
        v.name = in.u32();
        v.help = in.u32();
        v.value = int32_t(in.u32());
    }
    in.pos = offset[kImpls];
    lib.impls.resize(count[kImpls]);
    for (Impl& i : lib.impls) {
        i.ref = in.u32();
        i.flags = int32_t(in.u32());
    }
    in.pos = offset[kTypeDescs];
    lib.typeDescs.resize(count[kTypeDescs]);
    for (TypeDesc& d : lib.typeDescs) {
        d.vt = in.u16();
        in.u16();
        d.inner = in.u32();
        d.ref = in.u32();
    }
    in.pos = offset[kImports];
    lib.imports.resize(count[kImports]);
    for (Import& i : lib.imports) {
        i.libid = in.guid();
        i.major = in.u16();
        i.minor = in.u16();
        i.typeName = in.u32();
        i.guid = in.guid();
        i.kind = in.u16();
        i.flags = in.u16();
    }
    // Records of fixed size were already bounded by the section check, and strings by their own,
    // so this is a last guard should sizes and reads drift apart.
    if (!in.ok) return fail("truncated");

    // Indices.
    const size_t nStrings = lib.strings.size();
    // kNone stands for an absent text and passes; another value must be an index into the strings.
    auto text = [&](uint32_t id) { return id == kNone || id < nStrings; };
    // The import bit picks the table and the remaining bits are the index: kImportBit | 2 needs at
    // least three imports, plain 2 at least three types.
    auto ref = [&](uint32_t r) {
        return (r & kImportBit) ? (r & ~kImportBit) < lib.imports.size() : r < lib.types.size();
    };
    // The sum is taken in 64 bits: first 0xFFFFFFFF with n 2 gives 0x100000001 and fails instead
    // of wrapping to 1. An empty range may start right at the end of the table.
    auto range = [](uint32_t first, uint32_t n, size_t size) { return uint64_t(first) + n <= size; };
    if (!text(lib.name) || !text(lib.help)) return fail("bad library name");
    // Depth of each descriptor, counting itself. With VT_I4 at 0, a pointer to it at 1 and a
    // pointer to that at 2, the depths are 1, 2 and 3. Because inner must be below i, its depth is
    // final when read, and FillTypeDesc can later recurse without a check of its own.
    std::vector<uint8_t> depth(lib.typeDescs.size(), 1);
    for (size_t i = 0; i < lib.typeDescs.size(); ++i) {
        const TypeDesc& d = lib.typeDescs[i];
        const uint16_t vt = d.vt & VT_TYPEMASK;
        if (d.vt & ~(VT_TYPEMASK | VT_ARRAY | VT_BYREF)) return fail("bad typedesc");
        if (vt == VT_PTR || vt == VT_SAFEARRAY) {
            if (d.inner >= i) return fail("typedesc points forwards");
            depth[i] = uint8_t(depth[d.inner] + 1);
            if (depth[i] > kMaxTypeDescDepth) return fail("typedesc too deep");
        } else if (vt == VT_USERDEFINED) {
            if (!ref(d.ref)) return fail("typedesc refers to no type");
        } else if (vt > VT_RECORD && vt != VT_LPWSTR) {
            return fail("bad typedesc");
        }
    }
    // Unlike texts, descriptors have no absent value: parameters, return types and aliases must
    // name a real one.
    auto desc = [&](uint32_t i) { return i < lib.typeDescs.size(); };
    for (const Param& p : lib.params)
        if (!text(p.name) || !desc(p.type) || !text(p.defText)) return fail("bad parameter");
    for (const Func& f : lib.funcs) {
        if (!text(f.name) || !text(f.help) || !desc(f.ret) ||
            !range(f.firstParam, f.paramCount, lib.params.size()))
            return fail("bad function");
        if (f.invkind != INVOKE_FUNC && f.invkind != INVOKE_PROPERTYGET && f.invkind != INVOKE_PROPERTYPUT &&
            f.invkind != INVOKE_PROPERTYPUTREF)
            return fail("bad invoke kind");
        if (f.funckind > FUNC_DISPATCH) return fail("bad function kind");
    }
    for (const Var& v : lib.vars)
        if (!text(v.name) || !text(v.help)) return fail("bad constant");
    for (const Impl& i : lib.impls)
        if (!ref(i.ref)) return fail("bad implemented type");
    for (const Import& i : lib.imports)
        if (!text(i.typeName) || i.kind >= TKIND_MAX) return fail("bad import");
    for (const Type& t : lib.types) {
        if (t.kind >= TKIND_MAX || !text(t.name) || !text(t.help)) return fail("bad type");
        if (!range(t.firstImpl, t.implCount, lib.impls.size()) ||
            !range(t.firstFunc, t.funcCount, lib.funcs.size()) ||
            !range(t.firstVar, t.varCount, lib.vars.size()))
            return fail("type out of range");
        if (t.kind == TKIND_ALIAS && !desc(t.alias)) return fail("bad alias");
        // With at most one base, code that climbs an interface chain needs to look at firstImpl
        // alone.
        if ((t.kind == TKIND_INTERFACE || t.kind == TKIND_DISPATCH) && t.implCount > 1)
            return fail("two bases");
        // These counts are handed out in 16-bit fields of TYPEATTR, where a larger number would be
        // cut off.
        if (t.funcCount > 0xFFFF || t.varCount > 0xFFFF || t.implCount > 0xFFFF)
            return fail("too many members");
    }
    // Base interfaces end, and the dispatch view of each dual (its functions after those of its dual
    // bases) fits the count a type's attributes hold. Each chain is followed once: a walk stops at a
    // type an earlier walk has passed.
    enum : uint8_t { kUnseen, kOnWalk, kDone };
    std::vector<uint8_t> state(lib.types.size(), kUnseen);
    std::vector<uint64_t> viewFuncs(lib.types.size(), 0);
    std::vector<uint32_t> walk;
    for (size_t i = 0; i < lib.types.size(); ++i) {
        walk.clear();
        // Climbs from type i to its base until there is no local base, or a settled type is met.
        // If A derives from B and B from A, the walk marks both, comes back to A while it is still
        // kOnWalk, and fails. A type is pushed once over all walks, so the work grows linearly
        // with the number of types.
        for (uint32_t cur = uint32_t(i);;) {
            if (state[cur] == kOnWalk) return fail("base interfaces form a cycle");
            if (state[cur] == kDone) break;
            state[cur] = kOnWalk;
            walk.push_back(cur);
            const Type& t = lib.types[cur];
            if ((t.kind != TKIND_INTERFACE && t.kind != TKIND_DISPATCH) || t.implCount == 0) break;
            const uint32_t base = lib.impls[t.firstImpl].ref;
            if (base & kImportBit) break;
            cur = base;
        }
        // Bases were settled first: the walk's end, or a type an earlier walk settled.
        for (auto it = walk.rbegin(); it != walk.rend(); ++it) {
            const uint32_t base = DualBase(lib, *it);
            viewFuncs[*it] = lib.types[*it].funcCount + (base == kNone ? 0 : viewFuncs[base]);
            if (viewFuncs[*it] > 0xFFFF) return fail("too many members");
            state[*it] = kDone;
        }
    }
    return true;
}

// Gives the next link of a dispatch view's chain, or kNone when the type or its base isn't dual,
// or the base is imported. It indexes the tables unchecked, so the references must have been
// validated. Read counts with it and TypeInfo::Funcs lists with it, which keeps the checked count
// equal to the listed one.
uint32_t DualBase(const Library& lib, uint32_t type) {
    const Type& t = lib.types[type];
    if ((t.kind != TKIND_INTERFACE && t.kind != TKIND_DISPATCH) || !(t.flags & TYPEFLAG_FDUAL) || t.implCount == 0)
        return kNone;
    const uint32_t base = lib.impls[t.firstImpl].ref;
    if ((base & kImportBit) || !(lib.types[base].flags & TYPEFLAG_FDUAL)) return kNone;
    return base;
}

} // namespace gx::ole::tlb
