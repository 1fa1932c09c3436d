// The defaults that settings documents give profile files (dbLoadPrivateProfile).
#pragma once

#include <string>

namespace hostdb {

// The default of a key of a profile file, when a settings document loaded for that file gives one.
bool SettingsDefault(const std::string& file, const char* section, const char* key, std::string& value);
// The file the profile functions use when given none (dbSetDefaultPrivateProfile); empty: the host INI.
std::string DefaultProfile();
// A profile value of any length (dbGetPrivateProfileString into a buffer that grows until the value
// fits, up to 16 MB; a longer one comes back cut there).
std::string ProfileText(const char* section, const char* key, const char* defaultValue, const char* iniFile);

} // namespace hostdb
