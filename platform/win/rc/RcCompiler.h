// The .rc subset compiler: parses the preprocessed tokens into resources in Windows' binary layouts
// (string-table blocks, dialog and menu templates, raw RCDATA and bitmaps) and writes them out as a
// C++ source that registers them with the module it is linked into.
#pragma once

#include "RcLexer.h"

#include <cstdint>
#include <string>
#include <vector>

namespace gxrc {

// A resource type or name: a 16-bit id, or a name stored upper-case (names compare without case).
struct ResName {
    bool isId = true;
    uint16_t id = 0;
    std::string name;

    bool operator==(const ResName& o) const { return isId == o.isId && (isId ? id == o.id : name == o.name); }
};

struct Resource {
    ResName type;
    ResName name;
    std::vector<uint8_t> data;
    Location where;
    uint16_t language = 0; // a string-table block's LANGUAGE (primary | sub << 10); 0 when none was given
};

// Parses the tokens of one .rc file. Relative file names (RCDATA, BITMAP) are looked up in the
// current directory, then beside the .rc file.
std::vector<Resource> Compile(const std::vector<Token>& tokens, const Lexer& lexer,
                              const std::string& rcPath);

// The generated C++ source; `prefix` names its arrays, `sourceName` appears in messages.
std::string WriteCpp(const std::vector<Resource>& resources, const std::string& prefix,
                     const std::string& sourceName);

// The built-in constants (styles, standard ids); false when `name` is none of them.
bool LookupConstant(const std::string& name, uint32_t& value);

} // namespace gxrc
