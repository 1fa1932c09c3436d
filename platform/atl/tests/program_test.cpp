// Objects of the program itself: with nothing registered, IDispatchImpl answers by name from the
// program's own TYPELIB 1.
#include "atlcom.h"
#include "gxtestlib.h"

#include <gtest/gtest.h>

namespace atl_program_test {

// Checks that a COM object living in the test program can be called by name with no type library
// registered. The dispatch call looks the names up in the library built into the program, then
// reaches the property methods of CItem.
CComModule g_module;

// Has no class id or registry script, so it is created directly through CComObject.
class CItem : public CComObjectRootEx<CComMultiThreadModel>,
              public IDispatchImpl<IGxItem, &IID_IGxItem, &LIBID_GXTESTLib> {
public:
    BEGIN_COM_MAP(CItem)
    COM_INTERFACE_ENTRY(IGxItem)
    COM_INTERFACE_ENTRY2(IDispatch, IGxItem)
    END_COM_MAP()

    STDMETHODIMP get_Value(LONG* value) override {
        *value = m_value;
        return S_OK;
    }
    STDMETHODIMP put_Value(LONG value) override {
        m_value = value;
        return S_OK;
    }

private:
    LONG m_value = 42;
};

TEST(AtlProgram, ObjectsAnswerByNameFromTheProgramsTypeLibrary) {
    gx::RegistrySetFile("");
    gx::RegistryImport("GXREG 1\n");
    ITypeLib* registered = nullptr;
    // Proves the precondition: a registered library would hide a failure of the built-in one.
    ASSERT_NE(LoadRegTypeLib(LIBID_GXTESTLib, 1, 0, 0, &registered), S_OK);
    CComObject<CItem>* item = nullptr;
    ASSERT_EQ(CComObject<CItem>::CreateInstance(&item), S_OK);
    // CreateInstance hands the object over with a count of zero; this reference keeps it alive
    // until the Release below deletes it.
    item->AddRef();
    VARIANT seven;
    VariantInit(&seven);
    seven.vt = VT_I4;
    seven.lVal = 7;
    EXPECT_EQ(gx::ole::DispatchCall(item, u"value", DISPATCH_PROPERTYPUT, {seven}).hr, S_OK);
    gx::ole::DispatchResult r = gx::ole::DispatchCall(item, u"Value", DISPATCH_PROPERTYGET, {});
    EXPECT_EQ(r.hr, S_OK);
    EXPECT_EQ(r.value.lVal, 7);
    item->Release();
}

} // namespace atl_program_test
