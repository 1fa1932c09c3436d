// Error reports: every kind as a table row read back through GetErrorInfo, both GXError overloads,
// the module's own fallback string, a language module through the module table, and a report made by
// an ATL object reaching a script's EXCEPINFO.
#include "support.h"

#include <atlcom.h>
#include <gxtestlib.h>
#include <langpack.h>

#include <functional>
#include <string>

namespace gxsupport_test {

using Kind = HRESULT (*)(const GUID&, int, const char*);

// One report function with what it must answer. The name is also the part after "Err_Report_" in
// the function's exported name, which the module test uses to look it up.
struct KindRow {
    const char* name;
    Kind report;
    HRESULT answer;
    const char* text;
};

// Shared by the direct test and the export test, so a new kind added here is checked in both. The
// texts are compared exactly, and a changed string must be changed here too.
const KindRow kKinds[] = {
    {"InvalidPointer", Err_Report_InvalidPointer, E_POINTER,
     "Invalid pointer supplied for output parameter."},
    {"InvalidArg", Err_Report_InvalidArg, E_INVALIDARG, "One or more arguments are invalid"},
    {"MissingOptParams", Err_Report_MissingOptParams, E_INVALIDARG, "Not enough optional parameters."},
    {"ConflictingOptParams", Err_Report_ConflictingOptParams, E_INVALIDARG, "Conflicting parameters."},
    {"NotInCollection", Err_Report_NotInCollection, DISP_E_BADINDEX,
     "Element requested was not found in collection."},
    {"DbapiFail", Err_Report_DbapiFail, E_FAIL, "Internal DBAPI failure."},
    {"DbapiIoFail", Err_Report_DbapiIoFail, E_FAIL, "I/O error."},
    {"CanotDeleteObject", Err_Report_CanotDeleteObject, E_FAIL,
     "The object cannot be deleted because other objects have references to it."},
    {"ObjectDeleted", Err_Report_ObjectDeleted, HRESULT(0x80040007), "Object no longer exists."},
    {"ArrayOutOfBounds", Err_Report_ArrayOutOfBounds, DISP_E_BADINDEX, "Array index is out of bounds."},
    {"WrongVariantType", Err_Report_WrongVariantType, DISP_E_TYPEMISMATCH, "Input parameter type mismatch."},
    {"CannotBelongs2Collections", Err_Report_CannotBelongs2Collections, HRESULT(0x80040007),
     "The object cannot be a member of two collections."},
    {"MatrixIsNotOrthiogonal", Err_Report_MatrixIsNotOrthiogonal, E_FAIL, "Matrix is not orhogonal"},
    {"Unsupported", Err_Report_Unsupported, E_FAIL, "Method not supported."},
    {"AlreadyInCollection", Err_Report_AlreadyInCollection, E_INVALIDARG,
     "Element requested to add was found in collection."},
    {"NoInterface", Err_Report_NoInterface, E_FAIL, "Interface not supported."},
    {"Unimplemented", Err_Report_Unimplemented, E_NOTIMPL, "Method not implemented."},
    {"Unexpected", Err_Report_Unexpected, E_UNEXPECTED, "Unexpected internal condition encountered."},
    {"OutOfMemory", Err_Report_OutOfMemory, E_OUTOFMEMORY, "Unable to allocate memory for new object."},
};

using Errors = SupportTest;

TEST_F(Errors, EveryKindAnswersItsHresultWithItsTextAndTheClasssProgId) {
    for (const KindRow& k : kKinds) {
        SCOPED_TRACE(k.name);
        // The report is made first and read back next; each row's report has to be consumed before
        // the following row makes its own.
        EXPECT_EQ(k.report(CLSID_XApplication, __LINE__, __FILE__), k.answer);
        const Reported r = ReadErrorInfo();
        // Stops the test here, since the checks below mean nothing without an error object.
        ASSERT_TRUE(r.present);
        EXPECT_EQ(r.description, k.text);
        EXPECT_EQ(r.source, "ZEMOGX.Application.4");
        // The Err_Report functions take no interface argument, so the report carries the null
        // GUID.
        EXPECT_TRUE(IsEqualGUID(r.iid, GUID_NULL));
    }
    // A class without a registered ProgID gives no source; line and file change nothing.
    EXPECT_EQ(Err_Report_ObjectDeleted(CLSID_Application, 0, nullptr), HRESULT(0x80040007));
    const Reported r = ReadErrorInfo();
    EXPECT_EQ(r.source, "");
    EXPECT_EQ(r.description, "Object no longer exists.");
}

TEST_F(Errors, GXErrorByStringIdAndByText) {
    const HINSTANCE tests = GetModuleHandleA(nullptr);
    // An arbitrary GUID that differs from GUID_NULL, so the checks can tell an interface that was
    // passed on from one that was dropped.
    const GUID iid = {0x12345678, 1, 2, {3, 4, 5, 6, 7, 8, 9, 10}};
    // Longer than the 1023 bytes that a text report keeps, to reach the cut.
    const std::string longText(2000, 'a');
    struct Case {
        const char* label;
        // A callable, not a result: building the table makes no report, and each one is made in
        // the loop just before it is read. Reports made while the table was built would overwrite
        // one another.
        std::function<HRESULT()> report;
        HRESULT expected;
        std::string description;
    };
    // With hr 0 the answer is derived. For a string id it is 0x80040000 plus the id: 5201 is
    // 0x1451, which gives 0x80041451. For a text it is DISP_E_EXCEPTION. An hr that is given comes
    // back unchanged, even when the string id is not found and the fallback text is used.
    const Case cases[] = {
        {"5201, hr 0", [&] { return GXError(tests, CLSID_XApplication, 5201, iid, 0, 1, "x"); },
         HRESULT(0x80041451), "No active drawing found."},
        {"5201, hr given",
         [&] { return GXError(tests, CLSID_XApplication, 5201, iid, HRESULT(0x80040007), 1, "x"); },
         HRESULT(0x80040007), "No active drawing found."},
        {"missing id", [&] { return GXError(tests, CLSID_XApplication, 9999, iid, E_FAIL, 1, "x"); }, E_FAIL,
         "Cannot get error description."},
        {"text, hr 0", [&] { return GXError(CLSID_XApplication, "Cannot open caf\xe9.dwg", iid, 0, 1, "x"); },
         DISP_E_EXCEPTION, "Cannot open caf\xe9.dwg"},
        {"text, hr given", [&] { return GXError(CLSID_XApplication, "x", iid, E_FAIL, 1, "x"); }, E_FAIL,
         "x"},
        {"text cut at 1023 bytes",
         [&] { return GXError(CLSID_XApplication, longText.c_str(), iid, 0, 1, "x"); }, DISP_E_EXCEPTION,
         std::string(1023, 'a')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Has to run before ReadErrorInfo, because calling the lambda is what sets the error
        // object.
        EXPECT_EQ(c.report(), c.expected);
        const Reported r = ReadErrorInfo();
        EXPECT_EQ(r.description, c.description);
        EXPECT_EQ(r.source, "ZEMOGX.Application.4");
        EXPECT_TRUE(IsEqualGUID(r.iid, iid));
    }
    // Two reports in a row leave the second.
    Err_Report_Unexpected(CLSID_XApplication, 0, nullptr);
    // The second class has no ProgID, so the empty source below also shows that nothing of the
    // first report's source lingers.
    Err_Report_NoInterface(CLSID_Application, 0, nullptr);
    const Reported r = ReadErrorInfo();
    EXPECT_EQ(r.description, "Interface not supported.");
    EXPECT_EQ(r.source, "");
}

// A detail joins the report just made, after a full stop or a colon, keeping its source, interface and
// HRESULT; with nothing reported it stands alone.
TEST_F(Errors, ADetailSaysWhatFailedAfterTheKindsText) {
    // Only the text report row passes this GUID; the other rows expect GUID_NULL, so both a kept
    // interface and a null one are covered.
    const GUID iid = {0x12345678, 1, 2, {3, 4, 5, 6, 7, 8, 9, 10}};
    // Longer than the 1023 bytes of a detail that are kept.
    const std::string longDetail(2000, 'd');
    struct Case {
        const char* label;
        // Makes the report that the detail is to join and returns its HRESULT, which Err_Detail
        // must hand back unchanged.
        std::function<HRESULT()> report;
        const char* detail;
        HRESULT expected;
        std::string description, source;
        GUID iid;
    };
    // The separator depends on how the report's text ends. "Internal DBAPI failure." already has
    // its full stop, so a space follows; "One or more arguments are invalid" has none, so a colon
    // and a space follow. The limit applies to the detail alone: the 42-byte sentence, a space and
    // 1023 bytes of detail make 1066. A null detail leaves the report as it was.
    const Case cases[] = {
        {"after a sentence", [] { return Err_Report_DbapiFail(CLSID_XApplication, 0, nullptr); },
         "A layer needs a name.", E_FAIL, "Internal DBAPI failure. A layer needs a name.",
         "ZEMOGX.Application.4", GUID_NULL},
        {"after a phrase", [] { return Err_Report_InvalidArg(CLSID_XApplication, 0, nullptr); },
         "the Filter \"BOGUS\" names no filter.", E_INVALIDARG,
         "One or more arguments are invalid: the Filter \"BOGUS\" names no filter.", "ZEMOGX.Application.4",
         GUID_NULL},
        {"after a text report",
         [&] { return GXError(CLSID_XApplication, "Cannot open x.dgn", iid, E_FAIL, 0, nullptr); }, "(gone)",
         E_FAIL, "Cannot open x.dgn: (gone)", "ZEMOGX.Application.4", iid},
        {"no source", [] { return Err_Report_Unexpected(CLSID_Application, 0, nullptr); }, "No name.",
         E_UNEXPECTED, "Unexpected internal condition encountered. No name.", "", GUID_NULL},
        {"nothing reported",
         [] {
             // Clears the thread's error object, so Err_Detail finds no report to join and has to
             // make one from the detail and the HRESULT alone.
             SetErrorInfo(0, nullptr);
             return E_INVALIDARG;
         },
         "Times takes a number.", E_INVALIDARG, "Times takes a number.", "", GUID_NULL},
        {"null detail", [] { return Err_Report_Unexpected(CLSID_XApplication, 0, nullptr); }, nullptr,
         E_UNEXPECTED, "Unexpected internal condition encountered.", "ZEMOGX.Application.4", GUID_NULL},
        {"detail cut at 1023 bytes", [] { return Err_Report_Unexpected(CLSID_XApplication, 0, nullptr); },
         longDetail.c_str(), E_UNEXPECTED,
         "Unexpected internal condition encountered. " + std::string(1023, 'd'), "ZEMOGX.Application.4",
         GUID_NULL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // The argument is evaluated first, so the report is in place by the time Err_Detail runs.
        EXPECT_EQ(Err_Detail(c.report(), c.detail), c.expected);
        const Reported r = ReadErrorInfo();
        // Holds for the row that reported nothing as well: there Err_Detail itself must have
        // created the error object.
        ASSERT_TRUE(r.present);
        EXPECT_EQ(r.description, c.description);
        EXPECT_EQ(r.source, c.source);
        EXPECT_TRUE(IsEqualGUID(r.iid, c.iid));
    }
}

// GxSupport.so through the module table: every export by name, GXError's C++ overloads by their
// mangled names, and the language module installed for it supplying its texts.
TEST_F(Errors, TheModuleExportsItsNamesAndReadsItsLanguageModule) {
    // Set before the module is loaded. The second half of the test frees the module, clears this
    // setting and loads it again, so each load is tested under one setting.
    HostSetLanguageModule("GxSupport", GXSUPPORT_TEST_LANG);
    HMODULE module = LoadLibraryA(GXSUPPORT_MODULE);
    ASSERT_NE(module, nullptr);
    // These names are looked up unmangled, so each must be exported with C linkage. EXPECT rather
    // than ASSERT lets one run name every export that is absent.
    for (const char* name : {"IsMissing",
                             "VarCoerceToVBType",
                             "VarGetBoolean",
                             "VarGetShort",
                             "VarGetLong",
                             "VarGetDword",
                             "VarGetDouble",
                             "VarGetBSTR",
                             "VarQueryInterface",
                             "VarGetEntryID",
                             "VarGraphicGetID",
                             "GetValueConvert",
                             "PutValueConvert",
                             "ImplTableEntryGetType",
                             "ImplTableEntryGetTypeEx",
                             "ImplTableEntryGetValue",
                             "ImplTableEntryGetValueEx",
                             "ImplTableEntryPutValue",
                             "ImplTableEntryPutValueEx",
                             "AliasToInternal",
                             "InternalToAlias",
                             "Err_Detail"})
        EXPECT_NE(GetProcAddress(module, name), nullptr) << name;
    // The names are built from the table: "InvalidArg" becomes "Err_Report_InvalidArg".
    for (const KindRow& k : kKinds)
        EXPECT_NE(GetProcAddress(module, ("Err_Report_" + std::string(k.name)).c_str()), nullptr) << k.name;
    using ById = HRESULT (*)(HINSTANCE, const GUID&, UINT, const GUID&, HRESULT, int, const char*);
    using ByText = HRESULT (*)(const GUID&, const char*, const GUID&, HRESULT, int, const char*);
    // The mangled name encodes the parameter types, so changing one of them, such as the UINT id,
    // changes the export and makes this lookup return null. The ById type above must match the
    // same list, as the cast checks nothing.
    auto byId = reinterpret_cast<ById>(
        reinterpret_cast<void*>(GetProcAddress(module, "_Z7GXErrorP11HINSTANCE__RK5_GUIDjS3_iiPKc")));
    auto byText = reinterpret_cast<ByText>(
        reinterpret_cast<void*>(GetProcAddress(module, "_Z7GXErrorRK5_GUIDPKcS1_iiS3_")));
    // Both pointers are called below, so a null one has to end the test here.
    ASSERT_NE(byId, nullptr);
    ASSERT_NE(byText, nullptr);
    // The loaded module and the test program share the thread's error object, which is why a
    // report made inside the module can be read back here.
    EXPECT_EQ(byText(CLSID_XApplication, "by text", GUID_NULL, 0, 0, nullptr), DISP_E_EXCEPTION);
    EXPECT_EQ(ReadErrorInfo().description, "by text");
    // The string comes from the instance passed in, here the test program, not from the module or
    // its language module.
    EXPECT_EQ(byId(GetModuleHandleA(nullptr), CLSID_XApplication, 5201, GUID_NULL, 0, 0, nullptr),
              HRESULT(0x80041451));

    // The language module's text; a string it lacks falls back to the module's own 101, not to the
    // language module's.
    auto invalidArg =
        reinterpret_cast<Kind>(reinterpret_cast<void*>(GetProcAddress(module, "Err_Report_InvalidArg")));
    auto deleted =
        reinterpret_cast<Kind>(reinterpret_cast<void*>(GetProcAddress(module, "Err_Report_ObjectDeleted")));
    // This string exists in the language module, so its text replaces the module's own English
    // one.
    EXPECT_EQ(invalidArg(CLSID_XApplication, 0, nullptr), E_INVALIDARG);
    // The description is compared as ANSI bytes, where the u with umlaut is the single byte 0xFC.
    EXPECT_EQ(ReadErrorInfo().description, "Ein oder mehrere Argumente sind ung\xfcltig");
    // Only the text falls back; the HRESULT does not depend on any string being found.
    EXPECT_EQ(deleted(CLSID_XApplication, 0, nullptr), HRESULT(0x80040007));
    EXPECT_EQ(ReadErrorInfo().description, "Cannot get error description.");
    // The function pointers obtained so far must not be used after this, so invalidArg is looked
    // up again after the second load.
    EXPECT_TRUE(FreeLibrary(module));

    // Without a language module the module's own strings serve.
    HostClearLanguageModules();
    module = LoadLibraryA(GXSUPPORT_MODULE);
    ASSERT_NE(module, nullptr);
    invalidArg =
        reinterpret_cast<Kind>(reinterpret_cast<void*>(GetProcAddress(module, "Err_Report_InvalidArg")));
    // The same call that gave the German text above, now with no language module installed.
    invalidArg(CLSID_XApplication, 0, nullptr);
    EXPECT_EQ(ReadErrorInfo().description, "One or more arguments are invalid");
    EXPECT_TRUE(FreeLibrary(module));
}

// ---- a report reaching a script ---------------------------------------------------------------------

DEFINE_GUID(CLSID_ReportingItem, 0x6F1D5401, 0x5A3B, 0x4C2D, 0x9E, 0x8F, 0x0A, 0x1B, 0x2C, 0x3D, 0x4E, 0x5F);

// An object whose Value answers Err_Report_InvalidArg, as automation methods report.
class CReportingItem : public CComObjectRootEx<CComMultiThreadModel>,
                       public IDispatchImpl<IGxItem, &IID_IGxItem, &LIBID_GXTESTLib>,
                       public ISupportErrorInfoImpl<&IID_IGxItem> {
public:
    // IDispatch is reached through IGxItem, the dual interface that carries it. ISupportErrorInfo
    // is exposed so that a caller can ask whether IGxItem's methods leave error objects, before it
    // relies on one.
    BEGIN_COM_MAP(CReportingItem)
    COM_INTERFACE_ENTRY(IGxItem)
    COM_INTERFACE_ENTRY2(IDispatch, IGxItem)
    COM_INTERFACE_ENTRY(ISupportErrorInfo)
    END_COM_MAP()

    STDMETHODIMP get_Value(LONG*) override {
        // Sets the thread's error object and returns E_INVALIDARG. The LONG is left unwritten, as
        // the call fails.
        return Err_Report_InvalidArg(CLSID_ReportingItem, __LINE__, __FILE__);
    }
    // Needed because the interface declares it pure virtual; without it the class could not be
    // instantiated.
    STDMETHODIMP put_Value(LONG) override { return S_OK; }
};

// ATL's module object must exist before the first CComObject is created, because each object
// counts itself in the module's lock count.
CComModule g_module;

TEST_F(Errors, AReportReachesTheScriptsExcepinfo) {
    // Gives the class a ProgID, from which the report takes its source. The GUID text has to match
    // CLSID_ReportingItem; otherwise the source would be empty, as for the unregistered class in
    // the first test.
    ASSERT_EQ(RegSetValueA(HKEY_CLASSES_ROOT, "CLSID\\{6F1D5401-5A3B-4C2D-9E8F-0A1B2C3D4E5F}\\ProgID", REG_SZ,
                           "GxSupport.ReportingItem.1", 0),
              ERROR_SUCCESS);
    CComObject<CReportingItem>* item = nullptr;
    ASSERT_EQ(CComObject<CReportingItem>::CreateInstance(&item), S_OK);
    // CreateInstance returns an object with a reference count of zero. This reference keeps it
    // alive through the call, and the Release at the end destroys it.
    item->AddRef();
    // Reads the property by name through IDispatch, the way a script does, so the failure passes
    // through Invoke instead of coming straight from get_Value.
    gx::ole::DispatchResult r = gx::ole::DispatchCall(item, u"Value", DISPATCH_PROPERTYGET, {});
    // Invoke answers DISP_E_EXCEPTION for the method's failure, and the method's own HRESULT moves
    // to scode, with source and description taken from the report.
    EXPECT_EQ(r.hr, DISP_E_EXCEPTION);
    EXPECT_EQ(r.excep.scode, E_INVALIDARG);
    EXPECT_EQ(gx::BstrToAnsi(r.excep.bstrSource), "GxSupport.ReportingItem.1");
    EXPECT_EQ(gx::BstrToAnsi(r.excep.bstrDescription), "One or more arguments are invalid");
    item->Release();
}

} // namespace gxsupport_test
