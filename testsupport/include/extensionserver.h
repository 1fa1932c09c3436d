// What the tests of the extension servers share: their key under the SDK's Extensions key, and their
// classes' refusal to be made without an outer object.
#pragma once

#include "moduletest.h"

// Arguments of calls by name: a new BSTR, an object with a reference (VariantClear drops both).
inline VARIANT ExtBstr(const char16_t* text) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BSTR;
    v.bstrVal = SysAllocString(text);
    return v;
}
inline VARIANT ExtObject(IDispatch* object) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_DISPATCH;
    v.pdispVal = object;
    object->AddRef();
    return v;
}

constexpr const char* kExtensionsKey = "Software\\ZemoWorks\\Korvan\\14\\SDK\\Extensions";

// The extension's key: its default value and its Server value, empty when it is missing.
inline std::pair<std::string, std::string> ExtensionKey(const char* name) {
    const std::string key = std::string(kExtensionsKey) + "\\" + name;
    char value[128] = {};
    LONG size = sizeof value;
    if (RegQueryValueA(HKEY_LOCAL_MACHINE, key.c_str(), value, &size) != ERROR_SUCCESS) return {};
    std::pair<std::string, std::string> result{value, ""};
    HKEY opened = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_READ, &opened) != ERROR_SUCCESS) return result;
    DWORD bytes = sizeof value;
    if (RegQueryValueExA(opened, "Server", nullptr, nullptr, reinterpret_cast<BYTE*>(value), &bytes) == ERROR_SUCCESS)
        result.second = value;
    RegCloseKey(opened);
    return result;
}

inline bool KeyExists(HKEY root, const std::string& key) {
    HKEY opened = nullptr;
    if (RegOpenKeyExA(root, key.c_str(), 0, KEY_READ, &opened) != ERROR_SUCCESS) return false;
    RegCloseKey(opened);
    return true;
}

// A class of the module: not under HKEY_CLASSES_ROOT, and its factory makes nothing without an outer
// (E_FAIL, a null out pointer; E_POINTER for a null out pointer itself).
inline void ExpectOnlyAggregates(HMODULE module, REFCLSID clsid) {
    OLECHAR text[64];
    StringFromGUID2(clsid, text, 64);
    EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, "CLSID\\" + gx::WideToAnsi(text)));
    using GetClassObject = HRESULT (*)(REFCLSID, REFIID, LPVOID*);
    auto get = reinterpret_cast<GetClassObject>(reinterpret_cast<void*>(GetProcAddress(module, "DllGetClassObject")));
    IClassFactory* factory = nullptr;
    ASSERT_EQ(get(clsid, IID_IClassFactory, reinterpret_cast<void**>(&factory)), S_OK);
    IUnknown* object = reinterpret_cast<IUnknown*>(1);
    EXPECT_EQ(factory->CreateInstance(nullptr, IID_IUnknown, reinterpret_cast<void**>(&object)), E_FAIL);
    EXPECT_EQ(object, nullptr);
    EXPECT_EQ(factory->CreateInstance(nullptr, IID_IUnknown, nullptr), E_POINTER);
    factory->Release();
}
