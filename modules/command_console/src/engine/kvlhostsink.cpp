// The host notify sink: its table copied in and out, its connection to the host application's
// events and the answers of the event methods.
#include "kvlhostsink.h"

#include "kvlapi_appmain.h"
#include "kvlapi_cmd.h"
#include "prompt.h"

#include <coredb.h>
#include <ocidl.h>

CKVLHostNotifySink::CKVLHostNotifySink() = default;
CKVLHostNotifySink::~CKVLHostNotifySink() = default;

BEGIN_INTERFACE_MAP(CKVLHostNotifySink, CCmdTarget)
    INTERFACE_PART(CKVLHostNotifySink, IID_IVbtEvents, VbtEvents)
END_INTERFACE_MAP()

IMPLEMENT_NESTED_IUNKNOWN(CKVLHostNotifySink, VbtEvents)

CKVLHostNotifySink& kvlHostSink() {
    static CKVLHostNotifySink sink;
    return sink;
}

void CKVLHostNotifySink::CopyIn(const CKVLHostNotifySink& from) {
    m_table = from.m_table;
}

void CKVLHostNotifySink::CopyOut(CKVLHostNotifySink& to) const {
    to.m_table = m_table;
}

namespace {

// The host application's connection point of IVbtEvents, with a reference; null without one.
IConnectionPoint* HostEventPoint() {
    IHostCustomApplication* custom = AppGetCustomInterface(AppGetCurrentApp());
    if (!custom) return nullptr;
    IConnectionPointContainer* container = nullptr;
    IConnectionPoint* point = nullptr;
    if (SUCCEEDED(custom->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(&container))) &&
        container) {
        if (FAILED(container->FindConnectionPoint(IID_IVbtEvents, &point))) point = nullptr;
        container->Release();
    }
    custom->Release();
    return point;
}

} // namespace

void CKVLHostNotifySink::Connect() {
    if (m_cookie) return;
    IConnectionPoint* point = HostEventPoint();
    if (!point) return;
    IUnknown* self = nullptr;
    if (SUCCEEDED(ExternalQueryInterface(IID_IUnknown, reinterpret_cast<void**>(&self))) && self) {
        DWORD cookie = 0;
        if (SUCCEEDED(point->Advise(self, &cookie))) m_cookie = cookie;
        self->Release();
    }
    point->Release();
}

void CKVLHostNotifySink::Disconnect() {
    if (!m_cookie) return;
    if (IConnectionPoint* point = HostEventPoint()) {
        point->Unadvise(m_cookie);
        point->Release();
    }
    m_cookie = 0;
}

// ---- IVbtEvents ---------------------------------------------------------------------------------
// Methods 1 and 4 answer through their out value when the host passed one.

STDMETHODIMP CKVLHostNotifySink::XVbtEvents::Event1(LONG, LONG* answer) {
    if (answer) *answer = 1;
    return S_OK;
}

// The console sets itself up again: the hooks (and the tracker while a view is open), the prompt,
// and the focus back where the user typed.
STDMETHODIMP CKVLHostNotifySink::XVbtEvents::Event2(LONG, LONG) {
    METHOD_PROLOGUE(CKVLHostNotifySink, VbtEvents)
    commandInstallHooks(appCountDrawingViews() > 0 ? 1 : 0);
    promptRefreshAfterCommand(1);
    appTrackInputFocus(1, nullptr, nullptr);
    return S_OK;
}

STDMETHODIMP CKVLHostNotifySink::XVbtEvents::Event3() {
    return S_OK;
}

STDMETHODIMP CKVLHostNotifySink::XVbtEvents::Event4(LONG, LONG* answer) {
    if (answer) *answer = 0;
    return S_OK;
}

STDMETHODIMP CKVLHostNotifySink::XVbtEvents::Event5() {
    return S_OK;
}

STDMETHODIMP CKVLHostNotifySink::XVbtEvents::Event6(LONG, LONG) {
    return S_OK;
}

STDMETHODIMP CKVLHostNotifySink::XVbtEvents::Event7(LONG) {
    return S_OK;
}

STDMETHODIMP CKVLHostNotifySink::XVbtEvents::Event8() {
    return S_OK;
}

STDMETHODIMP CKVLHostNotifySink::XVbtEvents::Event9(LONG) {
    return S_OK;
}

STDMETHODIMP CKVLHostNotifySink::XVbtEvents::Event10() {
    return S_OK;
}

STDMETHODIMP CKVLHostNotifySink::XVbtEvents::Event11() {
    return S_OK;
}

STDMETHODIMP CKVLHostNotifySink::XVbtEvents::Event12() {
    return S_OK;
}
