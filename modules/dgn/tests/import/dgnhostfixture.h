// A clean host for each test with DgnTranslator as its loader meets it: the build's module folder as
// the host's plug-in folder and the DGN library's registry of in-memory designs empty before and after.
#pragma once

#include "translatorfixture.h"

#include "dgnlib/design.h"

#include <memory>
#include <string>

class DgnHostTest : public TranslatorHostTest {
protected:
    void SetUp() override {
        TranslatorHostTest::SetUp();
        HostSetPlugInDir(GX_MODULE_DIR);
        Dgn8::Registry::Clear();
    }
    void TearDown() override {
        module_.reset();
        Dgn8::Registry::Clear();
        HostSetPlugInDir("");
        TranslatorHostTest::TearDown();
    }
    // DgnTranslator, loaded when first asked for.
    HostTranslator& Module() {
        if (!module_) module_ = translatortest::LoadModule("DgnTranslator.so");
        return *module_;
    }
    // Reads `path` through DgnTranslator into the test's drawing.
    int Read(const std::string& path) { return Module().Read(path.c_str(), 0, 0, d_, app_, nullptr, 0); }
    std::unique_ptr<HostTranslator> module_;
};
