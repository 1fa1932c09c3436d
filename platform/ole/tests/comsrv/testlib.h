// A small type library built in code, for the type-information tests and as the test server's
// TYPELIB resources: an enum, an alias, a dual interface and a dual derived from it, a dispinterface
// and two coclasses (one without interfaces).
#pragma once

#include "gxtypelib.h"

#include <string>

namespace testlib {

DEFINE_GUID(LIBID_GxTestLib, 0x6F1D1000, 0x5A3B, 0x4C2D, 0x9E, 0x8F, 0x0A, 0x1B, 0x2C, 0x3D, 0x4E, 0x5F);
DEFINE_GUID(IID_IGxBase, 0x6F1D1001, 0x5A3B, 0x4C2D, 0x9E, 0x8F, 0x0A, 0x1B, 0x2C, 0x3D, 0x4E, 0x5F);
DEFINE_GUID(IID_IGxDerived, 0x6F1D1002, 0x5A3B, 0x4C2D, 0x9E, 0x8F, 0x0A, 0x1B, 0x2C, 0x3D, 0x4E, 0x5F);
DEFINE_GUID(DIID_IGxEvents, 0x6F1D1003, 0x5A3B, 0x4C2D, 0x9E, 0x8F, 0x0A, 0x1B, 0x2C, 0x3D, 0x4E, 0x5F);
DEFINE_GUID(CLSID_GxTlThing, 0x6F1D1004, 0x5A3B, 0x4C2D, 0x9E, 0x8F, 0x0A, 0x1B, 0x2C, 0x3D, 0x4E, 0x5F);
DEFINE_GUID(CLSID_GxTlEmpty, 0x6F1D1005, 0x5A3B, 0x4C2D, 0x9E, 0x8F, 0x0A, 0x1B, 0x2C, 0x3D, 0x4E, 0x5F);
DEFINE_GUID(LIBID_StdOle, 0x00020430, 0x0000, 0x0000, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46);

// Appends to the library's flat tables. Records refer to each other by index, so existing entries
// must not be removed or reordered.
struct Builder {
    gx::ole::tlb::Library lib;
    // Stores a string and returns its index. Equal strings are not merged; each call adds an
    // entry.
    uint32_t S(const std::u16string& s) {
        lib.strings.push_back(s);
        return uint32_t(lib.strings.size() - 1);
    }
    // Adds a type description and returns its index. A pointer type names its target through
    // inner, so the target has to be added first.
    uint32_t D(uint16_t vt, uint32_t inner = gx::ole::tlb::kNone, uint32_t ref = gx::ole::tlb::kNone) {
        lib.typeDescs.push_back({vt, inner, ref});
        return uint32_t(lib.typeDescs.size() - 1);
    }
    // Returns nothing: a caller that needs the position reads the size of params before the first
    // call.
    void P(const std::u16string& name, uint32_t type, uint16_t flags) {
        gx::ole::tlb::Param p;
        p.name = S(name);
        p.type = type;
        p.flags = flags;
        lib.params.push_back(p);
    }
    // The parameters are a run of count entries starting at firstParam, so those of one function
    // have to be added consecutively. The return type is HRESULT for each function; results travel
    // in retval parameters.
    void F(int32_t memid, uint16_t invkind, uint16_t slot, const std::u16string& name, uint32_t firstParam,
           uint32_t count, uint16_t funckind = FUNC_PUREVIRTUAL) {
        gx::ole::tlb::Func f;
        f.memid = memid;
        f.invkind = invkind;
        f.slot = slot;
        f.funckind = funckind;
        f.name = S(name);
        f.ret = D(VT_HRESULT);
        f.firstParam = firstParam;
        f.paramCount = count;
        lib.funcs.push_back(f);
    }
};

// variant 1: "GXTESTTL" 1.2; variant 2: the same library named "GXTESTTL2".
inline gx::ole::tlb::Library MakeTestLibrary(int variant = 1) {
    using namespace gx::ole::tlb;
    // The tables are filled in a fixed order, and the literal indices below rely on it. An
    // inserted type, function or implementation entry shifts the ones after it.
    Builder b;
    Library& l = b.lib;
    l.libid = LIBID_GxTestLib;
    l.major = 1;
    l.minor = 2;
    l.name = b.S(variant == 1 ? u"GXTESTTL" : u"GXTESTTL2");
    l.help = b.S(u"Test library");
    // Import 0, which the entries with kImportBit | 0 refer to as their base interface.
    l.imports.push_back({LIBID_StdOle, 2, 0, b.S(u"IDispatch"), IID_IDispatch, TKIND_DISPATCH, 0});
    // 0: enum GxColor
    l.vars.push_back({b.S(u"gxRed"), kNone, 1});
    l.vars.push_back({b.S(u"gxGreen"), kNone, 2});
    Type color;
    color.kind = TKIND_ENUM;
    color.name = b.S(u"GxColor");
    // Variables 0 and 1 are the two constants of the enum.
    color.firstVar = 0;
    color.varCount = 2;
    l.types.push_back(color);
    // 1: typedef VARIANT_BOOL GX_BOOL
    Type alias;
    alias.kind = TKIND_ALIAS;
    alias.name = b.S(u"GX_BOOL");
    alias.alias = b.D(VT_BOOL);
    l.types.push_back(alias);
    // 2: dual IGxBase : IDispatch { [propget, id(0)] Name([out,retval] BSTR*); Count([in] long n,
    // [out,retval] long*) }
    l.impls.push_back({kImportBit | 0, 0});
    // The nested call runs first, so the BSTR description already exists when the pointer to it is
    // stored.
    const uint32_t bstrPtr = b.D(VT_PTR, b.D(VT_BSTR));
    const uint32_t longType = b.D(VT_I4);
    const uint32_t longPtr = b.D(VT_PTR, longType);
    // Start of the shared parameter run: Name uses the entry at p0, Count the two at p0 + 1 and p0
    // + 2.
    const uint32_t p0 = uint32_t(l.params.size());
    b.P(u"value", bstrPtr, PARAMFLAG_FOUT | PARAMFLAG_FRETVAL);
    b.P(u"Items", longType, PARAMFLAG_FIN);
    b.P(u"result", longPtr, PARAMFLAG_FOUT | PARAMFLAG_FRETVAL);
    // IUnknown has three methods and IDispatch four, taking slots 0 to 6, so the first own method
    // gets slot 7.
    b.F(0, INVOKE_PROPERTYGET, 7, u"Name", p0, 1);
    b.F(0x60020001, INVOKE_FUNC, 8, u"Count", p0 + 1, 2);
    Type base;
    base.kind = TKIND_INTERFACE;
    base.flags = TYPEFLAG_FDUAL | TYPEFLAG_FOLEAUTOMATION;
    base.guid = IID_IGxBase;
    base.name = b.S(u"IGxBase");
    base.firstImpl = 0;
    base.implCount = 1;
    base.firstFunc = 0;
    base.funcCount = 2;
    l.types.push_back(base);
    // 3: dual IGxDerived : IGxBase { Extra() }
    l.impls.push_back({2, 0});
    // A function without parameters records the current end of the table together with a count of
    // 0.
    b.F(0x60030000, INVOKE_FUNC, 9, u"Extra", uint32_t(l.params.size()), 0);
    // Copying base keeps its kind, its flags and the single base entry; whatever differs is
    // overwritten below.
    Type derived = base;
    derived.guid = IID_IGxDerived;
    derived.name = b.S(u"IGxDerived");
    derived.help = b.S(u"Derived");
    // Entry 1 holds {2, 0}: type 2 of this library, with no import bit. Function 2 follows Name
    // (0) and Count (1).
    derived.firstImpl = 1;
    derived.firstFunc = 2;
    derived.funcCount = 1;
    l.types.push_back(derived);
    // 4: dispinterface IGxEvents { [id(1)] void Fired([in,out] VARIANT_BOOL* Cancel) }
    const uint32_t p1 = uint32_t(l.params.size());
    b.P(u"Cancel", b.D(VT_PTR, b.D(VT_BOOL)), PARAMFLAG_FIN | PARAMFLAG_FOUT);
    // Slot 0 goes with FUNC_DISPATCH: the function is reached by its id and not through a vtable
    // position.
    b.F(1, INVOKE_FUNC, 0, u"Fired", p1, 1, FUNC_DISPATCH);
    l.impls.push_back({kImportBit | 0, 0});
    Type events;
    events.kind = TKIND_DISPATCH;
    events.guid = DIID_IGxEvents;
    events.name = b.S(u"IGxEvents");
    events.firstImpl = 2;
    events.implCount = 1;
    // Function 3 comes after Name, Count and Extra.
    events.firstFunc = 3;
    events.funcCount = 1;
    l.types.push_back(events);
    // 5: coclass GxTlThing { [default] interface IGxDerived; [default, source] dispinterface IGxEvents; }
    l.impls.push_back({3, IMPLTYPEFLAG_FDEFAULT});
    l.impls.push_back({4, IMPLTYPEFLAG_FDEFAULT | IMPLTYPEFLAG_FSOURCE});
    Type thing;
    thing.kind = TKIND_COCLASS;
    thing.flags = TYPEFLAG_FCANCREATE;
    thing.guid = CLSID_GxTlThing;
    thing.name = b.S(u"GxTlThing");
    // Implementation entries 3 and 4 are the two just added; 0 to 2 belong to the interfaces
    // above.
    thing.firstImpl = 3;
    thing.implCount = 2;
    l.types.push_back(thing);
    // 6: coclass GxTlEmpty {}
    Type empty;
    empty.kind = TKIND_COCLASS;
    empty.guid = CLSID_GxTlEmpty;
    empty.name = b.S(u"GxTlEmpty");
    // Points one past the last entry, here 5, so the class claims none of the others' entries.
    empty.firstImpl = uint32_t(l.impls.size());
    l.types.push_back(empty);
    return l;
}

} // namespace testlib
