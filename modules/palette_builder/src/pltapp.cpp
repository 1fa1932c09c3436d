// The module: its application object and its exports (the palette table for the host, and the COM
// server's entries).
#include "pltapp.h"

#include "palettes.h"
#include "pltserver.h"
#include "resource.h"

#include <coredb.h>
#include <gxole.h>
#include <gxwin.h>
#include <langpack.h>

namespace {

CPLTToolApp theApp;

// A new BSTR copy of a record's text (null stays null).
BSTR CopyOf(BSTR text) {
    return text ? SysAllocStringLen(text, SysStringLen(text)) : nullptr;
}

} // namespace

using namespace palettebuilder;

CPLTToolApp::CPLTToolApp() : CWinApp("PaletteBuilder") {}
CPLTToolApp::~CPLTToolApp() = default;

BOOL CPLTToolApp::InitInstance() {
    m_hResources = LanguageResourceModule(m_hInstance, 0);
    COleObjectFactory::RegisterAll();
    return TRUE;
}

int CPLTToolApp::ExitInstance() {
    const int result = CWinApp::ExitInstance();
    if (m_hResources && m_hResources != m_hInstance) FreeLibrary(m_hResources);
    m_hResources = nullptr;
    return result;
}

HINSTANCE PaletteBuilderResources() {
    return theApp.m_hResources ? theApp.m_hResources : theApp.m_hInstance;
}

CString PaletteBuilderString(UINT id, int size) {
    // Read with the resource module as the class library's resource handle, restored after.
    const HINSTANCE previous = AfxGetResourceHandle();
    AfxSetResourceHandle(PaletteBuilderResources());
    char text[256] = {};
    LoadStringA(AfxGetResourceHandle(), id, text, size < int(sizeof text) ? size : int(sizeof text));
    AfxSetResourceHandle(previous);
    return CString(text);
}

// ---- exports -------------------------------------------------------------------------------------
// The four functions that take an entry ignore their table argument: the module's table is meant.

GX_EXPORT TableStruct* PaletteGetTable() {
    return PaletteTable();
}

GX_EXPORT BSTR PaletteGetName(TableStruct*, TableEntry entry) {
    const PaletteRecord* record = RecordOf(entry);
    return record ? CopyOf(record->name) : nullptr;
}

GX_EXPORT BSTR PaletteGetDescription(TableStruct*, TableEntry entry) {
    const PaletteRecord* record = RecordOf(entry);
    return record ? CopyOf(record->description) : nullptr;
}

GX_EXPORT BSTR PaletteGetHelpID(TableStruct*, TableEntry entry) {
    const PaletteRecord* record = RecordOf(entry);
    return record ? CopyOf(record->help) : nullptr;
}

GX_EXPORT BSTR PaletteGetCmdName(TableStruct*, TableEntry entry) {
    const PaletteRecord* record = RecordOf(entry);
    if (!record) return nullptr;
    AFX_MANAGE_STATE(AfxGetStaticModuleState());
    return gx::BstrFromAnsi(static_cast<LPCSTR>(PaletteBuilderString(IDS_MENU_PREFIX, 32) + Ansi(record->name).c_str()));
}

GX_EXPORT HRESULT DllGetClassObject(REFCLSID clsid, REFIID riid, LPVOID* ppv) {
    AFX_MANAGE_STATE(AfxGetStaticModuleState());
    return AfxDllGetClassObject(clsid, riid, ppv);
}

GX_EXPORT HRESULT DllCanUnloadNow() {
    AFX_MANAGE_STATE(AfxGetStaticModuleState());
    return AfxDllCanUnloadNow();
}

// Registers the module's classes (the type library is not registered); a registration that failed
// is reported as such.
GX_EXPORT HRESULT DllRegisterServer() {
    AFX_MANAGE_STATE(AfxGetStaticModuleState());
    return COleObjectFactory::UpdateRegistryAll(TRUE) ? S_OK : SELFREG_E_CLASS;
}
