// Extension objects: the registry of the classes found in the type libraries of the "zemogxaddins"
// folder beside GxAutomation, their creation, and the cached aggregation entries of the owners.
#pragma once

#include "atlcom.h"

#include <string>

namespace gxauto {

// The interfaces the Application answers with extension objects, and their classes.
DEFINE_GUID(IID_TieMethodsExtension, 0x6A48114B, 0xE531, 0x11CF, 0xA1, 0x15, 0x00, 0xA0, 0x24, 0x15, 0x8D, 0xAF);
DEFINE_GUID(CLSID_XTieMethods, 0x6A48180A, 0xE531, 0x11CF, 0xA1, 0x15, 0x00, 0xA0, 0x24, 0x15, 0x8D, 0xAF);
DEFINE_GUID(IID_RendersExtension, 0x6A481150, 0xE531, 0x11CF, 0xA1, 0x15, 0x00, 0xA0, 0x24, 0x15, 0x8D, 0xAF);
DEFINE_GUID(CLSID_XRenders, 0x6A48180D, 0xE531, 0x11CF, 0xA1, 0x15, 0x00, 0xA0, 0x24, 0x15, 0x8D, 0xAF);
DEFINE_GUID(IID_MaterialsExtension, 0x6A481161, 0xE531, 0x11CF, 0xA1, 0x15, 0x00, 0xA0, 0x24, 0x15, 0x8D, 0xAF);
DEFINE_GUID(CLSID_XMaterials, 0x6A481811, 0xE531, 0x11CF, 0xA1, 0x15, 0x00, 0xA0, 0x24, 0x15, 0x8D, 0xAF);
DEFINE_GUID(IID_EnvironmentsExtension, 0x6A481162, 0xE531, 0x11CF, 0xA1, 0x15, 0x00, 0xA0, 0x24, 0x15, 0x8D,
            0xAF);
DEFINE_GUID(CLSID_XEnvironments, 0x6A481812, 0xE531, 0x11CF, 0xA1, 0x15, 0x00, 0xA0, 0x24, 0x15, 0x8D, 0xAF);
DEFINE_GUID(IID_LuminancesExtension, 0x6A481163, 0xE531, 0x11CF, 0xA1, 0x15, 0x00, 0xA0, 0x24, 0x15, 0x8D, 0xAF);
DEFINE_GUID(CLSID_XLuminances, 0x6A481813, 0xE531, 0x11CF, 0xA1, 0x15, 0x00, 0xA0, 0x24, 0x15, 0x8D, 0xAF);

// The folder scanned: GxAutomation's folder and "zemogxaddins/", of any length; empty (with a trace
// line) when GxAutomation's path cannot be read.
std::string ExtensionFolder();
// Scans the folder, in the order of the file names, and fills the registry (a later file overwrites
// an earlier one's entries), with the host's classes root remapped meanwhile.
void LoadExtensionRegistry();
// Creates an extension object, aggregated when an outer is given: through the server of the file the
// registry knows for the class (its type information, else its DllGetClassObject), else through the
// host's dbCoCreateInstance.
HRESULT CreateExtensionObject(REFCLSID clsid, IUnknown* outer, REFIID iid, void** out);
// S_FALSE when the registry does not know the name ("library.coclass", any case) or it names the
// Drawing class; else the result of creating the object without an outer.
HRESULT CreateExtensionByName(const OLECHAR* name, REFIID iid, void** out);
// The file the registry knows for a class (empty when none): for tests and diagnostics.
std::string ExtensionFileOf(REFCLSID clsid);

// The cached extension of an owner: made under the owner's lock on the first request, with the owner's
// controlling unknown as outer, and kept in `cached`; a failure is returned and nothing is kept.
template <class Owner>
HRESULT QueryCachedExtension(Owner* owner, IUnknown*& cached, REFCLSID clsid, REFIID iid, void** out) {
    owner->Lock();
    HRESULT hr = S_OK;
    if (!cached)
        hr = CreateExtensionObject(clsid, owner->GetControllingUnknown(), IID_IUnknown,
                                   reinterpret_cast<void**>(&cached));
    IUnknown* held = cached;
    owner->Unlock();
    if (FAILED(hr)) return hr;
    return held ? held->QueryInterface(iid, out) : E_NOINTERFACE;
}

} // namespace gxauto

#define GX_EXTENSION_ENTRY(iid, member, clsid)                                                               \
    COM_INTERFACE_ENTRY_FUNC(iid, 0, ([](void* p, REFIID riid, LPVOID* ppv, DWORD_PTR) -> HRESULT {          \
                                 auto* self = static_cast<_ComMapClass*>(p);                                 \
                                 return gxauto::QueryCachedExtension(self, self->member, clsid, riid, ppv);  \
                             }))
