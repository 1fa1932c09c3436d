// Materials: the application's material table (AppGetTableEx with APP_TABLE_MATERIALS), filled from
// material text and kept in a material file in the host's home.
//
// Material text is a run of statements, each ended by ';', blanks around them ignored:
//   <Material>; LIBRARY, NAME, ID; [LW Version, HEX;]
//     { <Shader>; SHADER, SLOT; <Properties>; { PROPERTY, TYPE, VALUE...; } <EndProperties>; <EndShader>; }
//   <EndMaterial>;
// and any number of such blocks. A property of type 2 has three reals (least, greatest, value), one of
// type 4 three integers 0 to 255 (red, green, blue); other types keep their values as they stand.
#pragma once

#include "coredb.h"

#include <iosfwd>
#include <string>
#include <vector>

// Table id of AppGetTableEx: the materials, each entry named "LIBRARY\NAME".
enum { APP_TABLE_MATERIALS = 9 };

// What TableEntryGetData answers for a material.
struct HostMaterialProperty {
    std::string name;
    int type = 0;
    std::vector<std::string> values; // as written
};
struct HostMaterialShader {
    std::string name; // "plain", "phong" ...
    int slot = 0;
    std::vector<HostMaterialProperty> properties;
};
struct HostMaterial {
    std::string library;
    std::string name;
    long id = -1;
    unsigned long version = 0; // the LW version written with it (0: none)
    std::vector<HostMaterialShader> shaders;
};

extern "C" {

// Non-zero when the host has materials (a host control switches them off).
GX_API int dbIsMaterialSupportPresent();
// The version of the host's material model, written into material text.
GX_API unsigned long dbGetLWVersionCurrent();
// Writes the material table into the material file of the host's home (HostMaterialFilePath), one
// block a line; non-zero on success. The arguments are accepted as the host takes them.
GX_API int dbUpdateMaterialFile(int reserved1, int reserved2);

} // extern "C"

// Reads the material blocks of a text stream into the current application's material table; a
// material whose name is already there replaces it. Text that is not made of well-formed blocks is
// refused whole: nothing is added and the answer is -1. Otherwise the number of materials read.
GX_API int dbReadMaterial(std::istream* stream);

// ---- the stand-in host's own controls -----------------------------------------------------------
// Switches material support (on when the application starts).
GX_API void HostSetMaterialSupport(bool present);
// "<home>/gxhost.mat".
GX_API std::string HostMaterialFilePath();
