// Two kinds for the framework's tests and fuzz targets: a member kind with a property of every value
// form, and its set kind with switches.
#pragma once

#include <uictrls.h>

#include <gxole.h>

namespace uictrls_test {

constexpr int kMemberKind = 1;
constexpr int kSetKind = 2;

inline VARIANT MakeBool(bool b) {
    VARIANT v;
    v.vt = VT_BOOL;
    v.boolVal = b ? VARIANT_TRUE : VARIANT_FALSE;
    return v;
}
inline VARIANT MakeI4(LONG l) {
    VARIANT v;
    v.vt = VT_I4;
    v.lVal = l;
    return v;
}
inline VARIANT MakeR8(double d) {
    VARIANT v;
    v.vt = VT_R8;
    v.dblVal = d;
    return v;
}
// The caller owns the result (VariantClear).
inline VARIANT MakeText(const char* text) {
    VARIANT v;
    v.vt = VT_BSTR;
    v.bstrVal = gx::BstrFromAnsi(text);
    return v;
}
inline VARIANT MakeRect(double a, double b, double c, double d) {
    VARIANT v;
    v.vt = VT_ARRAY | VT_R8;
    v.parray = SafeArrayCreateVector(VT_R8, 0, 4);
    double values[4] = {a, b, c, d};
    for (LONG i = 0; i < 4; ++i)
        SafeArrayPutElement(v.parray, &i, &values[i]);
    return v;
}

// The answers every test kind gives alike.
class CTestKind : public CNamedObject {
public:
    using CNamedObject::CNamedObject;
    void DeleteThis() override { delete this; }
    BOOL CanUpdate() override { return TRUE; }
    BOOL CanCreateFromSelection() override { return FALSE; }
    BOOL CanActivate() override { return TRUE; }
    BOOL CanDelete() override { return TRUE; }
    BOOL CanEditProperties() override { return TRUE; }
    BOOL CanSave() override { return TRUE; }
    BOOL CanLoad() override { return TRUE; }

protected:
    // A new object of the same class and name with the values copied as CopyTo copies them.
    template <class T>
    static CNamedObject* CopyAs(T* source, DWORD flags) {
        auto* copy = new T(source->GetName());
        source->CopyTo(copy, flags);
        return copy;
    }
};

class CTestMember : public CTestKind {
public:
    explicit CTestMember(const char* name = "") : CTestKind(kMemberKind, name) { CTestMember::InitProps(); }
    void InitProps() override {
        CNamedObject::InitProps();
        VARIANT v = MakeBool(true);
        AddProperty(10101, v);
        v = MakeI4(7);
        AddProperty(10102, v);
        v = MakeR8(0.5);
        AddProperty(10104, v);
        v = MakeRect(0, 0, 1, 1);
        AddProperty(10106, v);
        VariantClear(&v);
        v = MakeText("plain");
        AddProperty(10212, v);
        VariantClear(&v);
    }
    CNamedObject* CreateCopy(DWORD flags) override { return CopyAs<CTestMember>(this, flags); }
    CNamedObject* CreateNew() override { return new CTestMember; }
    BOOL OnActivate() override {
        ++activations;
        return TRUE;
    }
    BOOL OnDeactivate() override {
        ++deactivations;
        return TRUE;
    }
    int activations = 0;
    int deactivations = 0;
};

class CTestSet : public CTestKind {
public:
    explicit CTestSet(const char* name = "") : CTestKind(kSetKind, name) {
        CTestSet::InitProps();
        CTestSet::InitNObjects();
    }
    void InitProps() override {
        CNamedObject::InitProps();
        VARIANT v = MakeBool(true);
        AddProperty(10200, v); // switches 10101
        v = MakeBool(false);
        AddProperty(10201, v); // switches 10102
    }
    CNamedObject* CreateCopy(DWORD flags) override { return CopyAs<CTestSet>(this, flags); }
    CNamedObject* CreateNew() override { return new CTestSet; }
    BOOL CanActivate() override { return FALSE; }
};

// Registers the properties, the two kinds (named directly, without a string table) and their
// templates into the given tables, which the caller keeps.
inline void RegisterTestKinds(CPropertiesInfo& props, CNamedObjectsArray& templates) {
    g_pPropertiesInfoStuff = &props;
    g_pNamedObjectsTemplates = &templates;
    props.RemoveAll();
    templates.RemoveAll();
    AddPropInfo(NOBJ_PROP_NAME, NOBJ_EDIT_TEXT, 0, 0, 6002, -1, 1);
    AddPropInfo(NOBJ_PROP_ACTIVE, NOBJ_EDIT_ACTION, 0, 0, 6002, 0, 0);
    AddPropInfo(10101, NOBJ_EDIT_CHECK, 33, 34, 6002, 2, 0);
    AddPropInfo(10200, NOBJ_EDIT_SWITCH, 33, 34, 6002, 3, 0);
    AddPropInfo(10102, NOBJ_EDIT_COLOR, 35, 36, 6002, 4, 0);
    AddPropInfo(10201, NOBJ_EDIT_SWITCH, 35, 36, 6002, 4, 0);
    AddNamedObjectTypeInfo(kMemberKind, 0, 0, 0, 1000, 1, 0);
    SetNamedObjectTypeName(kMemberKind, 0, "Layers");
    SetNamedObjectTypeTemplateExtension(kMemberKind, "lr");
    AddNamedObjectTypeInfo(kSetKind, kMemberKind, 0, 0, 1000, 2, 0);
    SetNamedObjectTypeName(kSetKind, 0, "LayerSets");
    SetNamedObjectTypeTemplateExtension(kSetKind, "lrs");
    templates.Add(new CTestMember("Layer_#1"));
    templates.Add(new CTestSet("LayerTemplate_#0"));
}

inline void UnregisterTestKinds(CPropertiesInfo& props, CNamedObjectsArray& templates) {
    DeleteAllNamedObjectTypeInfo();
    templates.RemoveAll();
    props.RemoveAll();
    g_pPropertiesInfoStuff = nullptr;
    g_pNamedObjectsTemplates = nullptr;
}

} // namespace uictrls_test
