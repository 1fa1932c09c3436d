// The peer tests' fixture: a folder of the test's own, the converted model saved in it as DXF (its
// database kept open until the test ends), and a Python script of the test run on the file. A
// missing peer skips locally and fails under CI=true.
#pragma once

#include "bridgefixture.h"

#include "commandtest.h"

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace bridgetest {

class BridgePeer : public Bridge {
protected:
    void SetUp() override {
        Bridge::SetUp();
        const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
        dir_ = std::filesystem::temp_directory_path() /
               ("gx-peers-" + std::to_string(getpid()) + "-" + test->test_suite_name());
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override {
        std::filesystem::remove_all(dir_);
        if (converted_.db) BR2FreeDatabase(&converted_.db);
        Bridge::TearDown();
    }
    // Model 0 of `design` converted (with `tuner`, when given) and saved as `name` in the folder: the
    // file's path. The database of an earlier save in the test is freed first.
    std::string Save(const std::shared_ptr<Dgn8::Design>& design, const char* name,
                     BR2Dgn2DwgTuner* tuner = nullptr) {
        if (converted_.db) BR2FreeDatabase(&converted_.db);
        EXPECT_EQ(BR2ConvertModel(design->Model(0), &converted_.db, tuner), 0u);
        const std::string path = (dir_ / name).string();
        EXPECT_TRUE(converted_.db && TkSaveFile(converted_.db, path.c_str(), 0, 7, 1, 12, 1, 1)) << TkLastError();
        return path;
    }
    // What `script` prints (in UTF-8) when python3 runs it on `file`; a failing run fails the test.
    std::string PythonOutput(const char* script, const std::string& file) {
        const std::string path = (dir_ / "peer.py").string();
        std::ofstream(path) << script;
        std::string out;
        EXPECT_EQ(translatortest::RunCommand(
                      "PYTHONIOENCODING=utf-8 /usr/bin/python3 '" + path + "' '" + file + "'", out),
                  0)
            << out;
        return out;
    }
    // The lines of that output.
    std::vector<std::string> RunPython(const char* script, const std::string& file) {
        std::vector<std::string> lines;
        std::istringstream in(PythonOutput(script, file));
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }
    std::filesystem::path dir_;
    Converted converted_;
};

} // namespace bridgetest

