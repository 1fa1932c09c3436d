// The translator as the host meets it: its entries through the host's loader, the V8 setting, and
// the failures DGNWRITE reports (nothing escapes it).
#include "exportfixture.h"

#include <cstring>
#include <stdexcept>

namespace dgnexport {
namespace {

using namespace translatortest;

const char* const kModule = "DgnTranslator.so";

TEST_F(ExportTest, ModuleEntriesAndTexts) {
    const auto t = LoadModule(kModule);
    ASSERT_TRUE(t);
    EXPECT_EQ(t->Descriptor().text, "ZEMOGX.DGN.4,Intergraph Standard File Format,1,100,DGN,DGN");
    EXPECT_TRUE(t->CanImport());
    EXPECT_TRUE(t->CanExport());
    ExpectChecks(*t, {{"part.dgn", 0, 0}, {"PART.Dgn", 0, 0}, {"a.b.DGN", 0, 0}, {"part.dgn", 1, -1},
                      {"part", 0, -1}, {"part.dgn7", 0, -1}, {"dgn", 0, -1}, {"x.dgn.bak", 0, -1}});
    ExpectTexts(*t, {{-32758, "Cancelled by user"},
                     {-32757, "Unsupported file version"},
                     {-32755, "Unknown Error"},
                     {5, "Unknown Error"}});

    char small[5];
    EXPECT_EQ(DGNEXPLAIN(-32758, small, sizeof small), 4);
    EXPECT_STREQ(small, "Canc");
    // No room: nothing is copied.
    for (int length : {0, -1}) {
        char untouched[4] = "abc";
        EXPECT_EQ(DGNEXPLAIN(-32758, untouched, length), 0);
        EXPECT_STREQ(untouched, "abc");
    }
}

TEST_F(ExportTest, FilterInitGivesTheDescriptorAlone) {
    SAFEARRAY* array = nullptr;
    ASSERT_EQ(FilterInit(&array), 1);
    ASSERT_NE(array, nullptr);
    LONG low = -1, high = -1;
    SafeArrayGetLBound(array, 1, &low);
    SafeArrayGetUBound(array, 1, &high);
    EXPECT_EQ(low, 0);
    EXPECT_EQ(high, 0);
    BSTR text = nullptr;
    LONG index = 0;
    SafeArrayGetElement(array, &index, &text);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(text), SysStringByteLen(text)),
              "ZEMOGX.DGN.4,Intergraph Standard File Format,1,100,DGN,DGN");
    SysFreeString(text);
    SafeArrayDestroy(array);
}

TEST_F(ExportTest, WriteThroughTheLoaderAndTheV8Setting) {
    const auto t = LoadModule(kModule);
    ASSERT_TRUE(t);
    Line(Model(), {CVertex(0, 0, 0), CVertex(10, 5, 2)});
    // Without "varV7" the V7 writer runs; it answers the walk's 0.
    EXPECT_EQ(t->Write(File("a.dgn").c_str(), 0, Model(), d_, app_, 1), 0);
    EXPECT_GT(std::filesystem::file_size(File("a.dgn")), 2048u);
    // "varV7" = 0 is the V8 road, which stops before its save.
    SetIni("DGN_Export", "varV7", "0");
    EXPECT_EQ(t->Write(File("b.dgn").c_str(), 0, Model(), d_, app_, 1), -32757);
    EXPECT_FALSE(std::filesystem::exists(File("b.dgn")));
    SetIni("DGN_Export", "varV7", "1");
    EXPECT_EQ(t->Write(File("b.dgn").c_str(), 0, Model(), d_, app_, 1), 0);
}

TEST_F(ExportTest, FailuresAreCodes) {
    Line(Model(), {CVertex(0, 0, 0), CVertex(10, 5, 2), CVertex(3, 3, 3)});
    Text(Model(), CVertex(1, 1, 0), "ABC", 2.5);
    // A folder that does not exist: the file never opened.
    EXPECT_EQ(Write(File("missing/a.dgn")), -32765);
    // A meter cancelled on its first step.
    HostMeterCancelAt(1);
    EXPECT_EQ(Write(File("cancel.dgn")), -32758);
    HostMeterCancelAt(0);
    // A device that takes no byte.
    if (std::filesystem::exists("/dev/full")) {
        EXPECT_EQ(Write("/dev/full"), -32766);
    }
}

// A writer that fails with an exception of its own kind in the middle of the walk.
class CThrowingExport : public CDgnExport {
public:
    using CDgnExport::CDgnExport;
    void ExportText(CText3D&) override { throw std::runtime_error("not a filter error"); }
};

TEST_F(ExportTest, ExceptionsOfOtherKindsAreIllegalFormat) {
    Text(Model(), CVertex(1, 1, 0), "ABC", 2.5);
    CThrowingExport writer(app_, Model(), d_, CHMatrix(), 1, File("throw.dgn").c_str());
    EXPECT_EQ(writer.ExportDrawing(), -32762);
}

} // namespace
} // namespace dgnexport
