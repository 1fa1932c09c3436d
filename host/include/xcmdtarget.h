// The automation base of the host's property collections: a command target with automation and
// aggregation that can be given a parent object and aggregate further objects at run time.
#pragma once

#include <afxdisp.h>

#include <vector>

// {9A0AF350-70B9-11D2-8D6D-000021452DB6}
DEFINE_GUID(IID_XDBOBJECT, 0x9A0AF350, 0x70B9, 0x11D2, 0x8D, 0x6D, 0x00, 0x00, 0x21, 0x45, 0x2D, 0xB6);

// The object interface of CXCmdTarget: IDispatch's seven slots, then these.
struct IXDBObject : public IDispatch {
    STDMETHOD(SetParent)(IDispatch* pParent) PURE;
    STDMETHOD(GetParent)(IDispatch** ppParent) PURE;
    STDMETHOD(Aggregate)(IUnknown* pObject, BOOL* pbResult) PURE;
};

class CXCmdTarget;

// The aggregate entry of CXCmdTarget: counts on its owner and answers through QueryAggregates.
class GX_API CDynAggContainer final : public IUnknown {
public:
    explicit CDynAggContainer(CXCmdTarget* owner) : m_pOwner(owner) {}
    STDMETHOD(QueryInterface)(REFIID iid, void** ppv) override;
    STDMETHOD_(ULONG, AddRef)() override;
    STDMETHOD_(ULONG, Release)() override;

private:
    CXCmdTarget* m_pOwner;
};

class GX_API CXCmdTarget : public CCmdTarget {
    DECLARE_DYNAMIC(CXCmdTarget)
public:
    CXCmdTarget();
    ~CXCmdTarget() override;

    // The derived class's own start, run first by OnCreateAggregates: FALSE fails the creation.
    virtual BOOL Init() = 0;
    // The aggregated objects asked in order: the first success, else the last failure, E_FAIL for none.
    virtual HRESULT QueryAggregates(REFIID iid, void** ppv);
    // Holds a reference to the parent (dropping the one held before).
    virtual void SetParent(IDispatch* pParent);
    // The parent's IDispatch with a reference for the caller, null without a parent.
    virtual IDispatch* GetParent();

    // Appends an object (a reference is taken when not null); TRUE, FALSE when that fails.
    BOOL Aggregate(IUnknown* pObject);
    size_t GetAggregateCount() const { return m_aggregates.size(); }

    void OnFinalRelease() override;
    BOOL OnCreateAggregates() override;

    BEGIN_INTERFACE_PART(XDBOBJECT, IXDBObject)
        STDMETHOD(GetTypeInfoCount)(UINT* pctinfo) override;
        STDMETHOD(GetTypeInfo)(UINT itinfo, LCID lcid, ITypeInfo** pptinfo) override;
        STDMETHOD(GetIDsOfNames)(REFIID riid, LPOLESTR* names, UINT count, LCID lcid, DISPID* ids) override;
        STDMETHOD(Invoke)(DISPID id, REFIID riid, LCID lcid, WORD flags, DISPPARAMS* params, VARIANT* result,
                          EXCEPINFO* excep, UINT* argErr) override;
        STDMETHOD(SetParent)(IDispatch* pParent) override;
        STDMETHOD(GetParent)(IDispatch** ppParent) override;
        STDMETHOD(Aggregate)(IUnknown* pObject, BOOL* pbResult) override;
    END_INTERFACE_PART(XDBOBJECT)

    CDynAggContainer* m_pDynAggContainer;

protected:
    // The dispatch members "Parent" and "Aggregate".
    IDispatch* DispGetParent();
    void DispSetParent(IDispatch* pParent);
    void DispAggregate(IUnknown* pObject, BOOL* pbResult);

    std::vector<IUnknown*> m_aggregates; // each non-null entry holds one reference
    IDispatch* m_pParent = nullptr;      // holds one reference

    DECLARE_DISPATCH_MAP()
    DECLARE_INTERFACE_MAP()
    DECLARE_CONNECTION_MAP()
};
