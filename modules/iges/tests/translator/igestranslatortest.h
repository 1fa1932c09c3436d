// The translator tests' host (the translators' shared fixture) and the module's entries.
#pragma once

#include "igestest.h"
#include "translatorfixture.h"

#include <string>

extern "C" {
int IGESCHECK(const char*, int);
int IGESSETUP(AppStruct*, int);
int IGESEXPLAIN(int, char*, int);
int FilterInit(SAFEARRAY**);
}

namespace igestest {

inline const std::string& ModulePath() {
    static const std::string path = std::string(GX_MODULE_DIR) + "/IgesTranslator.so";
    return path;
}

using TranslatorTest = TranslatorHostTest;

} // namespace igestest
