// The tool's texts by number: the host's language library first, the module's own string table when
// the library has no text or cannot be called.
#pragma once

#include <cstdint>
#include <string>

namespace regionbool {

// The module name the language library knows the tool by, whatever its file is called.
inline constexpr const char* kLanguageModuleName = "RegionBoolean.dll";

// Text `id`: LoadLangBSTRString("RegionBoolean.dll", id, 0) of "langpack.dll" when it answers a
// text that is not empty; else the string of the module's own table in the thread's UI language;
// else the empty text. Never fails.
std::u16string LoadLocalText(int32_t id);

// The language library is looked up on the first text and kept, found or not; this lets it go, so
// that the next text looks it up again.
void ReleaseLanguageLibrary();

} // namespace regionbool
