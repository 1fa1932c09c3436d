// Drives the Application and its objects by name, as a script does: from the bytes it picks an object
// (the Application, its Properties, Filters, NamedColors and RegenMethods collections, its options, its
// Drawings and a Drawing with its Blocks, BrushStyles, LineStyles, Styles and Macros, a Window on a headless window, the objects and enumerators they hand out), a name (a member or parameter of the object's type information in any
// case, or random text) resolved through GetIDsOfNames, invoke flags and arguments of every VARIANT
// type, by value or by reference, missing, named, arrays of any type and shape; then Invoke. The host
// tables hold a few entries, some deleted along the way; the window may be destroyed. Message boxes and
// file dialogs are answered by responders that cancel; the profile functions write one file of the
// fuzzer's home whatever profile name a call set. Drawings are opened from a small list of files of the
// fuzzer's home (a filter reads STL there; none writes, so no call writes a file) and of unreachable
// loopback addresses; the host may dispose of a drawing under its objects. No crash or leak; failures
// come back as HRESULTs.
#include "application.h"
#include "appwindows.h"
#include "drawings.h"
#include "tools.h"

#include <gx_fuzz.h>
#include <gxwin.h>
#include <hostapp.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr size_t kMaxOps = 48;
constexpr size_t kMaxObjects = 24;
constexpr size_t kMaxEnums = 8;

void Check(bool condition, const char* what) {
    if (!condition) gxfuzz::Finding(what);
}

struct Session {
    IApplication* app = nullptr;
    IUnknown* identity = nullptr; // the Application's, which joins the pool once
    IDispatch* collections[7] = {};
    Drawings* drawings = nullptr;
    std::string home;
    BSTR profile = nullptr;
    TableStruct* colors = nullptr;
    TableStruct* filters = nullptr;

    Session() {
        home = (std::filesystem::temp_directory_path() / "gx-fuzz-dispatch").string();
        // The plug-in folder holds the STL translator alone (with the build's libraries beside it, where
        // the translator looks for them).
        std::filesystem::create_directories(home + "/translators");
        std::error_code ignored;
        std::filesystem::create_symlink(GX_MODULE_DIR "/StlTranslator.so", home + "/translators/StlTranslator.so",
                                        ignored);
        std::filesystem::create_directory_symlink(GX_MODULE_DIR "/../lib", home + "/lib", ignored);
        HostSetHomeDir(home);
        HostSetPlugInDir(home + "/translators");
        WriteFile("part.stl", "solid t\nfacet normal 0 0 1\nouter loop\nvertex 0 0 0\nvertex 1 0 0\nvertex 0 1 0\n"
                              "endloop\nendfacet\nendsolid t\n");
        WriteFile("bad.stl", "solid broken\nfacet normal\n");
        WriteFile("notes.txt", "no drawing\n");
        HostMeterSetQuiet(true);
        AppStruct* host = AppGetCurrentApp();
        IUnknown* unk = nullptr;
        if (FAILED(HookApplication(nullptr, IID_IUnknown, &unk, host))) std::abort();
        unk->QueryInterface(IID_IApplication, reinterpret_cast<void**>(&app));
        unk->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&identity));
        unk->Release();
        Properties* p = nullptr;
        Filters* f = nullptr;
        NamedColors* n = nullptr;
        RegenMethods* r = nullptr;
        app->get_Properties(&p);
        app->get_Filters(&f);
        app->get_NamedColors(&n);
        app->get_RegenMethods(&r);
        collections[0] = p;
        collections[1] = f;
        collections[2] = n;
        collections[3] = r;
        ApplicationOptions* o = nullptr;
        app->get_Options(&o);
        collections[4] = o;
        app->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&collections[5]));
        app->get_Drawings(&drawings);
        drawings->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&collections[6]));
        profile = SysAllocString(gx::AnsiToWide(home + "/Profiles/fuzz.ini").c_str());
        std::filesystem::create_directories(home + "/Profiles");
        // No user answers: every box and dialog is cancelled.
        gx::SetMessageBoxResponder([](HWND, const std::string&, const std::string&, UINT) { return IDCANCEL; });
        gx::SetFileDialogResponder([](const gx::FileDialogRequest&) { return std::optional<std::string>(); });
        WNDCLASSA wc{};
        wc.lpfnWndProc = DefWindowProcA;
        wc.lpszClassName = "GxFuzzWindow";
        RegisterClassA(&wc);
        colors = AppGetTableEx(host, APP_TABLE_NAMEDCOLORS);
        filters = AppGetTableEx(host, APP_TABLE_FILTERS);
    }

    // The Application as a run starts: empty defaults stacks, its own profile file, no logs, no Tool
    // objects (a run's _TDispatch calls would otherwise fill the tool map run after run).
    void ResetApplication() {
        if (CApplicationObject* a = gxauto::ApplicationSlot()) ReleaseToolMap(a->ToolMap());
        VARIANT none;
        none.vt = VT_I4;
        none.lVal = 0;
        app->PopGraphicDefaults(&none);
        app->PopVertexDefaults(&none);
        app->put_ProfileName(0, profile);
        gx::ClearMessageBoxLog();
        gx::ClearFileDialogLog();
    }

    void WriteFile(const char* name, const char* text) {
        if (FILE* f = std::fopen((home + "/" + name).c_str(), "w")) {
            std::fputs(text, f);
            std::fclose(f);
        }
    }

    // The two block tables hold three entries each again; the filters also the STL reader.
    void ResetTables() {
        for (TableStruct* t : {colors, filters}) {
            HostPosition cursor = 0;
            while (TableEntry e = TableEntryFirst(t, &cursor))
                TableEntryDelete(t, e, 1);
        }
        const char* names[] = {"Red", "Green", "Blue"};
        for (int i = 0; i < 3; ++i) {
            AddColor(names[i], LONG(0xFF) << (8 * i));
            AddFilter(names[i], i == 0 ? 0x1 : i == 1 ? 0x5 : 0x15);
        }
        AddFilter("ZEMOGX.STL.4", FILTER_FLAG_READ);
    }
    void AddColor(const char* name, LONG color) {
        auto* block = static_cast<LONG*>(DBAPINewEx(sizeof(LONG)));
        *block = color;
        if (!TableEntryNew(colors, name, block, 0)) DBAPIDisposeEx(block);
    }
    void AddFilter(const char* name, LONG flags) {
        auto* r = static_cast<HostFilterRecord*>(DBAPINewEx(sizeof(HostFilterRecord)));
        r->flags = flags;
        std::strcpy(r->extension, name);
        std::strcpy(r->description, "Fuzzed files");
        if (!TableEntryNew(filters, name, r, 0)) DBAPIDisposeEx(r);
    }
};

Session& S() {
    static Session* s = new Session; // lives to the end of the process
    return *s;
}

// The names of an object's members and their parameters, from its type information.
std::vector<std::vector<std::u16string>> MemberNames(IDispatch* d) {
    std::vector<std::vector<std::u16string>> out;
    ITypeInfo* info = nullptr;
    if (FAILED(d->GetTypeInfo(0, 0, &info)) || !info) return out;
    TYPEATTR* attr = nullptr;
    if (SUCCEEDED(info->GetTypeAttr(&attr))) {
        for (UINT i = 0; i < attr->cFuncs; ++i) {
            FUNCDESC* f = nullptr;
            if (FAILED(info->GetFuncDesc(i, &f))) continue;
            BSTR names[8] = {};
            UINT n = 0;
            info->GetNames(f->memid, names, 8, &n);
            std::vector<std::u16string> member;
            for (UINT k = 0; k < n; ++k) {
                member.emplace_back(names[k] ? names[k] : u"");
                SysFreeString(names[k]);
            }
            if (!member.empty()) out.push_back(std::move(member));
            info->ReleaseFuncDesc(f);
        }
        info->ReleaseTypeAttr(attr);
    }
    info->Release();
    return out;
}

constexpr VARTYPE kTypes[] = {VT_EMPTY, VT_NULL, VT_I2,   VT_I4,  VT_R4,   VT_R8,   VT_CY,      VT_DATE,
                              VT_BSTR,  VT_DISPATCH, VT_ERROR, VT_BOOL, VT_VARIANT, VT_UNKNOWN, VT_DECIMAL,
                              VT_I1,    VT_UI1,  VT_UI2,  VT_UI4, VT_I8,   VT_UI8,  VT_INT,     VT_UINT};

class Run {
public:
    Run(const uint8_t* data, size_t size) : in_(data, size) {}
    ~Run() {
        for (IDispatch* d : objects_)
            d->Release();
        for (IEnumVARIANT* e : enums_)
            e->Release();
        if (window_) DestroyWindow(window_);
    }

    void Go() {
        Session& s = S();
        s.ResetTables();
        s.ResetApplication();
        for (IDispatch* c : s.collections) {
            c->AddRef();
            objects_.push_back(c);
        }
        // No drawing of an earlier run, and one new one in the pool.
        s.drawings->Close();
        VARIANT none;
        VariantInit(&none);
        IDrawing* drawing = nullptr;
        if (SUCCEEDED(s.drawings->Add(&none, &drawing)) && drawing) {
            objects_.push_back(drawing);
            // Its active view, where the drawing has one.
            View* view = nullptr;
            if (SUCCEEDED(drawing->get_ActiveView(&view)) && view) objects_.push_back(view);
            AddTables(drawing);
        }
        window_ = CreateWindowExA(0, "GxFuzzWindow", "Fuzz", WS_OVERLAPPEDWINDOW, 10, 20, 300, 200, nullptr, nullptr,
                                  nullptr, nullptr);
        CWindowObject* window = nullptr;
        IDispatch* d = nullptr;
        if (window_ && SUCCEEDED(WindowObjectFromHost(window_, &window, TRUE, nullptr)) && window &&
            SUCCEEDED(window->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&d))))
            objects_.push_back(d);
        for (size_t op = 0; op < kMaxOps && !in_.AtEnd(); ++op) {
            const uint8_t what = in_.Byte();
            // A call may have named another profile file: the profile functions keep to the fuzzer's.
            s.app->put_ProfileName(0, s.profile);
            if (what < 200)
                Call(objects_[in_.Byte() % objects_.size()]);
            else if (what < 230)
                Enumerate();
            else if (what < 240)
                OpenListed();
            else
                ChangeHost();
        }
    }

private:
    // The drawing's tables of blocks, brush and line styles, styles and macros join the pool.
    void AddTables(IDrawing* drawing) {
        Blocks* blocks = nullptr;
        BrushStyles* brushes = nullptr;
        LineStyles* lines = nullptr;
        Styles* styles = nullptr;
        Macros* macros = nullptr;
        if (SUCCEEDED(drawing->get_Blocks(&blocks))) objects_.push_back(blocks);
        if (SUCCEEDED(drawing->get_BrushStyles(&brushes))) objects_.push_back(brushes);
        if (SUCCEEDED(drawing->get_LineStyles(&lines))) objects_.push_back(lines);
        if (SUCCEEDED(drawing->get_Styles(&styles))) objects_.push_back(styles);
        if (SUCCEEDED(drawing->get_Macros(&macros))) objects_.push_back(macros);
    }

    // Text of single bytes, or of any units when the first byte says so.
    std::u16string Text(size_t max) {
        const uint8_t how = in_.Byte();
        std::u16string t(how % (max + 1), u'\0');
        for (char16_t& c : t) {
            const uint8_t low = in_.Byte();
            c = char16_t(how & 0x80 ? low | (in_.Byte() << 8) : low);
        }
        return t;
    }
    std::u16string AnyCase(std::u16string name) {
        for (char16_t& c : name)
            if (in_.Byte() & 1) {
                if (c >= u'a' && c <= u'z')
                    c = char16_t(c - u'a' + u'A');
                else if (c >= u'A' && c <= u'Z')
                    c = char16_t(c - u'A' + u'a');
            }
        return name;
    }
    LONGLONG Bits() {
        uint64_t v = 0;
        for (int i = 0; i < 8; ++i)
            v |= uint64_t(in_.Byte()) << (8 * i);
        return LONGLONG(v);
    }

    // A value of a scalar type (objects from the pool or null).
    VARIANT Scalar(VARTYPE vt) {
        VARIANT v;
        std::memset(&v, 0, sizeof v);
        if (vt == VT_VARIANT) vt = VT_I4;
        v.vt = vt;
        switch (vt) {
        case VT_BSTR: {
            const std::u16string t = Text(10);
            v.bstrVal = SysAllocStringLen(t.data(), UINT(t.size()));
            break;
        }
        case VT_DISPATCH:
        case VT_UNKNOWN:
            if (in_.Byte() & 1) {
                IDispatch* d = objects_[in_.Byte() % objects_.size()];
                d->AddRef();
                v.pdispVal = d;
            }
            break;
        case VT_DECIMAL:
            v.decVal.Lo64 = uint64_t(Bits());
            v.decVal.scale = in_.Byte() % 29;
            v.vt = VT_DECIMAL;
            break;
        case VT_ERROR:
            v.scode = in_.Byte() & 1 ? DISP_E_PARAMNOTFOUND : HRESULT(Bits());
            break;
        default:
            v.llVal = Bits();
            break;
        }
        return v;
    }

    // An array of one or two dimensions of at most 5 x 5 elements.
    SAFEARRAY* Array(VARTYPE vt) {
        const UINT dims = 1 + in_.Byte() % 2;
        SAFEARRAYBOUND bounds[2];
        for (UINT d = 0; d < dims; ++d)
            bounds[d] = {ULONG(in_.Byte() % 6), LONG(int8_t(in_.Byte()))};
        SAFEARRAY* a = SafeArrayCreate(vt, dims, bounds);
        if (!a) return nullptr;
        for (ULONG j = 0; j < (dims == 2 ? bounds[1].cElements : 1); ++j)
            for (ULONG i = 0; i < bounds[0].cElements; ++i) {
                LONG idx[2] = {LONG(bounds[0].lLbound + LONG(i)), LONG(bounds[dims - 1].lLbound + LONG(j))};
                VARIANT e = Scalar(vt == VT_VARIANT ? kTypes[in_.Byte() % std::size(kTypes)] : vt);
                if (vt == VT_VARIANT)
                    SafeArrayPutElement(a, idx, &e);
                else if (vt == VT_BSTR)
                    SafeArrayPutElement(a, idx, e.bstrVal);
                else if (vt == VT_DISPATCH || vt == VT_UNKNOWN)
                    SafeArrayPutElement(a, idx, e.punkVal);
                else
                    SafeArrayPutElement(a, idx, vt == VT_DECIMAL ? static_cast<void*>(&e.decVal) : &e.llVal);
                VariantClear(&e);
            }
        return a;
    }

    // An argument: its value in `owned`, passed by value (arg is owned) or by reference into `owned`.
    void Argument(VARIANT& arg, VARIANT& owned) {
        VariantInit(&owned);
        const uint8_t shape = in_.Byte();
        VARTYPE vt = kTypes[in_.Byte() % std::size(kTypes)];
        VARIANT value;
        VariantInit(&value);
        if (shape & 1) {
            if (vt == VT_EMPTY || vt == VT_NULL || vt == VT_ERROR) vt = VT_I4;
            if (SAFEARRAY* a = Array(vt)) {
                value.vt = VARTYPE(VT_ARRAY | vt);
                value.parray = a;
            }
        } else {
            value = Scalar(vt);
        }
        if (!(shape & 2) || value.vt == VT_EMPTY || value.vt == VT_NULL) {
            arg = value;
            return;
        }
        owned = value;
        VariantInit(&arg);
        if (shape & 4) { // a VARIANT by reference
            arg.vt = VT_BYREF | VT_VARIANT;
            arg.pvarVal = &owned;
        } else {
            arg.vt = VARTYPE(VT_BYREF | owned.vt);
            arg.byref = owned.vt & VT_ARRAY      ? static_cast<void*>(&owned.parray)
                        : owned.vt == VT_DECIMAL ? static_cast<void*>(&owned.decVal)
                                                 : static_cast<void*>(&owned.llVal);
        }
    }

    void Call(IDispatch* object) {
        // The name.
        const std::vector<std::vector<std::u16string>> members = MemberNames(object);
        std::vector<std::u16string> names;
        const uint8_t kind = in_.Byte() % 3;
        if (kind < 2 && !members.empty()) {
            const std::vector<std::u16string>& m = members[in_.Byte() % members.size()];
            names.push_back(AnyCase(m[0]));
            if (kind == 1 && m.size() > 1) names.push_back(AnyCase(m[1 + in_.Byte() % (m.size() - 1)]));
        } else {
            names.push_back(Text(12));
        }
        std::vector<LPOLESTR> pointers;
        for (std::u16string& n : names)
            pointers.push_back(n.data());
        std::vector<DISPID> ids(names.size(), 0);
        const HRESULT found = object->GetIDsOfNames(IID_NULL, pointers.data(), UINT(pointers.size()), 0, ids.data());
        if (SUCCEEDED(found)) Check(ids[0] != DISPID_UNKNOWN, "a name resolved to no member");
        if (ids[0] == DISPID_UNKNOWN || (FAILED(found) && found != DISP_E_UNKNOWNNAME)) return; // nothing is called

        // The flags and arguments.
        static const WORD kFlags[] = {DISPATCH_METHOD, DISPATCH_PROPERTYGET, DISPATCH_METHOD | DISPATCH_PROPERTYGET,
                                      DISPATCH_PROPERTYPUT, DISPATCH_PROPERTYPUTREF};
        const uint8_t f = in_.Byte();
        const WORD flags = f < 250 ? kFlags[f % std::size(kFlags)] : WORD(f & 0xF);
        const UINT count = in_.Byte() % 5;
        std::vector<VARIANT> args(count), owned(count);
        for (UINT i = 0; i < count; ++i)
            Argument(args[i], owned[i]);
        std::vector<DISPID> named;
        const UINT namedCount = count ? in_.Byte() % (count + 1) : 0;
        for (UINT i = 0; i < namedCount; ++i) {
            const uint8_t how = in_.Byte();
            named.push_back(i == 0 && (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) && (how & 1)
                                ? DISPID_PROPERTYPUT
                            : ids.size() > 1 && (how & 2) ? ids[1]
                                                          : DISPID(how % 5));
        }
        DISPPARAMS params{args.data(), named.empty() ? nullptr : named.data(), count, namedCount};
        VARIANT result;
        VariantInit(&result);
        EXCEPINFO excep{};
        UINT argErr = 0;
        const HRESULT hr = object->Invoke(ids[0], IID_NULL, 0, flags, &params, in_.Byte() & 1 ? &result : nullptr,
                                          &excep, &argErr);
        if (hr == DISP_E_EXCEPTION) Check(FAILED(excep.scode), "an exception that reports success");
        SysFreeString(excep.bstrSource);
        SysFreeString(excep.bstrDescription);
        SysFreeString(excep.bstrHelpFile);
        for (UINT i = 0; i < count; ++i) {
            VariantClear(&args[i]);
            VariantClear(&owned[i]);
        }
        Keep(result);
    }

    // Objects a call handed out join the pool (the Application excepted); the rest is let go.
    void Keep(VARIANT& result) {
        if ((result.vt == VT_DISPATCH || result.vt == VT_UNKNOWN) && result.punkVal) {
            IUnknown* identity = nullptr;
            result.punkVal->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&identity));
            const bool application = identity == S().identity;
            if (identity) identity->Release();
            IEnumVARIANT* e = nullptr;
            IDispatch* d = nullptr;
            if (!application && enums_.size() < kMaxEnums &&
                SUCCEEDED(result.punkVal->QueryInterface(IID_IEnumVARIANT, reinterpret_cast<void**>(&e))))
                enums_.push_back(e);
            else if (!application && objects_.size() < kMaxObjects &&
                     SUCCEEDED(result.punkVal->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&d))))
                objects_.push_back(d);
        }
        VariantClear(&result);
    }

    void Enumerate() {
        if (enums_.empty()) return;
        IEnumVARIANT* e = enums_[in_.Byte() % enums_.size()];
        switch (in_.Byte() % 5) {
        case 0: {
            const ULONG count = in_.Byte() % 5;
            VARIANT items[4];
            for (VARIANT& v : items)
                VariantInit(&v);
            ULONG fetched = 0;
            const HRESULT hr = e->Next(count, count ? items : nullptr, in_.Byte() & 1 ? &fetched : nullptr);
            Check(hr != S_OK || count == 0 || fetched <= count, "more elements than asked for");
            for (VARIANT& v : items)
                Keep(v);
            break;
        }
        case 1:
            e->Skip(in_.Byte() % 4);
            break;
        case 2:
            e->Reset();
            break;
        default: {
            IEnumVARIANT* clone = nullptr;
            if (SUCCEEDED(e->Clone(&clone)) && clone) {
                if (enums_.size() < kMaxEnums)
                    enums_.push_back(clone);
                else
                    clone->Release();
            }
            break;
        }
        }
    }

    // Drawings.Open of a name from the list: a file the STL filter reads, one it cannot, a missing one, one
    // no filter takes, and addresses where nothing listens.
    void OpenListed() {
        static const char* const kNames[] = {"part.stl", "bad.stl", "missing.stl", "notes.txt",
                                             "http://127.0.0.1:1/part.stl", "ftp://127.0.0.1:1/a/b.stl"};
        const std::string listed = kNames[in_.Byte() % std::size(kNames)];
        const std::string path = listed.find("://") == std::string::npos ? S().home + "/" + listed : listed;
        BSTR name = SysAllocString(gx::AnsiToWide(path).c_str());
        IDrawing* drawing = nullptr;
        if (SUCCEEDED(S().drawings->Open(name, nullptr, nullptr, &drawing)) && drawing) {
            if (objects_.size() < kMaxObjects)
                objects_.push_back(drawing);
            else
                drawing->Release();
        }
        SysFreeString(name);
    }

    // The host changes its tables under the objects: an entry deleted, one added; it disposes of a
    // drawing; or it destroys the window.
    void ChangeHost() {
        Session& s = S();
        const uint8_t how = in_.Byte();
        if (how % 8 == 0) {
            if (window_) DestroyWindow(window_);
            window_ = nullptr;
            return;
        }
        if (how % 8 == 1) {
            HostPosition cookie = 0;
            if (DrawingStruct* d = AppDrawingFirst(s.app ? AppGetCurrentApp() : nullptr, &cookie)) DrawingDispose(&d);
            return;
        }
        TableStruct* t = in_.Byte() & 1 ? s.colors : s.filters;
        if (in_.Byte() & 1) {
            HostPosition cursor = 0;
            TableEntry e = TableEntryFirst(t, &cursor);
            for (uint8_t skip = in_.Byte() % 4; e && skip; --skip)
                e = TableEntryNext(t, &cursor);
            if (e) TableEntryDelete(t, e, 1);
        } else if (TableCount(t) < 8) {
            const std::string name = "E" + std::to_string(in_.Byte());
            if (t == s.colors)
                s.AddColor(name.c_str(), LONG(Bits() & 0xFFFFFF));
            else
                s.AddFilter(name.c_str(), LONG(in_.Byte()));
        }
    }

    gxfuzz::ByteReader in_;
    std::vector<IDispatch*> objects_;
    std::vector<IEnumVARIANT*> enums_;
    HWND window_ = nullptr;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Run run(data, size);
    run.Go();
    return 0;
}
