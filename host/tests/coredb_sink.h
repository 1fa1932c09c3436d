// A wrapper sink for the host's records and table entries that records what the host tells it.
#pragma once

#include "hostcom.h"

#include <vector>

struct RecordingSink : IWrapperNotifySink {
    std::vector<void*> objects; // what SetObject was given, in order
    STDMETHODIMP QueryInterface(REFIID, void** ppv) override {
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return 1; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }
    STDMETHODIMP Notify(LONG, LONG) override { return S_OK; }
    STDMETHODIMP SetObject(void* record) override {
        objects.push_back(record);
        return S_OK;
    }
    STDMETHODIMP GetUnknown(IUnknown** unknown) override {
        *unknown = nullptr;
        return E_NOTIMPL;
    }
};
