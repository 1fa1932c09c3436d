// gxidl: faults of an IDL file reported with file and line, and the dump of a library compiling back
// to the same library.
#include "gxtypelib.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace gxidl_test {

// Runs the gxidl compiler as a child process on IDL text and checks its exit status, its messages
// and the library it writes. The fixture provides a scratch directory where Run leaves the source,
// the captured error output and the compiled file; Slurp reads the latter two back. One test feeds
// it faulty declarations, the other dumps a library to IDL, compiles that and compares
// fingerprints.
std::string Slurp(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

class Gxidl : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes running at the same time from sharing one directory,
        // which TearDown deletes.
        dir_ = std::filesystem::path(testing::TempDir()) / ("gx_gxidl_" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    // Runs gxidl on the text; answers its exit status, its messages in `messages`.
    int Run(const std::string& idl, std::string& messages) {
        // The temporary stream closes at the end of this statement, so the text is written out
        // before gxidl starts.
        std::ofstream((dir_ / "t.idl").string()) << idl;
        const std::string cmd = std::string(GXIDL_PATH) + " " + (dir_ / "t.idl").string() + " " +
                                dir_.string() + " t 2> " + (dir_ / "err.txt").string();
        const int status = std::system(cmd.c_str());
        messages = Slurp(dir_ / "err.txt");
        // A child that did not exit normally gives -1, which matches neither the 0 nor the 1 the
        // tests expect.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::filesystem::path dir_;
};

TEST_F(Gxidl, FaultsNameTheirLine) {
    const std::string head =
        "[uuid(6F1D3000-5A3B-4C2D-9E8F-0A1B2C3D4E5F), version(1.0)]\nlibrary L {\n"
        "[uuid(6F1D3001-5A3B-4C2D-9E8F-0A1B2C3D4E5F), dual]\ninterface I : IDispatch {\n";
    struct Case {
        const char* body; // members of I, from line 5
        const char* message;
    };
    const Case cases[] = {
        {"HRESULT A([out, retval] long* r, [in] long x);\n", ":5: retval 'r' is not the last parameter"},
        {"HRESULT A([out, retval] long r);\n", ":5: retval 'r' is not a pointer"},
        {"HRESULT A([in, optional] long x);\n", ":5: optional 'x' is no VARIANT and has no defaultvalue"},
        {"HRESULT A();\nHRESULT A();\n", ":6: 'A' is declared twice in I"},
        {"[id(0)] HRESULT A();\n[id(0)] HRESULT B();\n", ":6: two functions of I have one id and one kind"},
        {"[vararg] HRESULT A([in] long x);\n", ":5: vararg 'A' does not end with SAFEARRAY(VARIANT)"},
        {"HRESULT A();\n[id(0x60020000)] HRESULT B();\n", ":6: id of 'B' differs from the slot's id"},
        {"HRESULT A([in] Nothing* x);\n", ":5: unknown type 'Nothing'"},
        {"HRESULT A([in] long x\n", ":6: expected ')'"},
    };
    for (const Case& c : cases) {
        std::string messages;
        EXPECT_EQ(Run(head + c.body + "};\n};\n", messages), 1) << c.body;
        EXPECT_NE(messages.find(std::string("t.idl") + c.message), std::string::npos) << messages;
    }
    std::string messages;
    // A getter and a setter may share the name P, unlike the two plain functions named A above.
    EXPECT_EQ(
        Run(head + "[propget] HRESULT P([out, retval] long* v);\n[propput] HRESULT P([in] long v);\n};\n};\n",
            messages),
        0)
        << messages;
}

TEST_F(Gxidl, DumpCompilesToTheSameLibrary) {
    const std::string blob = Slurp(GXTESTLIB_FILE);
    gx::ole::tlb::Library original;
    ASSERT_TRUE(gx::ole::tlb::Read(blob, original));
    std::string messages;
    ASSERT_EQ(Run(gx::ole::tlb::DumpIdl(original), messages), 0) << messages;
    gx::ole::tlb::Library again;
    ASSERT_TRUE(gx::ole::tlb::Read(Slurp(dir_ / "t.gxtlb"), again));
    EXPECT_EQ(again.fingerprint, original.fingerprint) << gx::ole::tlb::DumpIdl(again);
}

} // namespace gxidl_test
