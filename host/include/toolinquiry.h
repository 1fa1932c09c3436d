// The host interface of the objects that tool inquiries carry (a property of the running tool the
// host asks about): a name, a value and a flag word. Only the operations in slots 10, 16 and 17 are
// served; the others are the host's and answer E_NOTIMPL.
#pragma once

#include <oleauto.h>
#include <unknwn.h>

// {D1371AB4-6666-11D2-8D5A-000021452DB6}
inline constexpr IID IID_IHostInquiryItem = {0xD1371AB4, 0x6666, 0x11D2, {0x8D, 0x5A, 0x00, 0x00, 0x21, 0x45, 0x2D, 0xB6}};

struct IHostInquiryItem : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE _slot3() = 0;
    virtual HRESULT STDMETHODCALLTYPE _slot4() = 0;
    virtual HRESULT STDMETHODCALLTYPE _slot5() = 0;
    virtual HRESULT STDMETHODCALLTYPE _slot6() = 0;
    virtual HRESULT STDMETHODCALLTYPE _slot7() = 0;
    virtual HRESULT STDMETHODCALLTYPE _slot8() = 0;
    virtual HRESULT STDMETHODCALLTYPE _slot9() = 0;
    // Slot 10: the item's name (a new BSTR the caller frees).
    virtual HRESULT STDMETHODCALLTYPE GetName(BSTR* name) = 0;
    virtual HRESULT STDMETHODCALLTYPE _slot11() = 0;
    virtual HRESULT STDMETHODCALLTYPE _slot12() = 0;
    virtual HRESULT STDMETHODCALLTYPE _slot13() = 0;
    virtual HRESULT STDMETHODCALLTYPE _slot14() = 0;
    virtual HRESULT STDMETHODCALLTYPE _slot15() = 0;
    // Slot 16: the item's value into an empty VARIANT (the caller clears it).
    virtual HRESULT STDMETHODCALLTYPE GetValue(VARIANT* value) = 0;
    // Slot 17: the item's flag word (bits 0x2 and 0x4 are reported to the console; the rest the host's).
    virtual HRESULT STDMETHODCALLTYPE GetFlags(LONG* flags) = 0;
};
