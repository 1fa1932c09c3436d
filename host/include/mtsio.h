// The host's MTS library: MetaStream files, read and written as a camera and a list of surface
// records.
//
// A file holds, little-endian: the eight bytes "GXMTS" 0x1A 0x01 0x00, the twelve camera floats, the
// record count (32 bits) and the records. A record holds its vertex count and vertices, its normal
// count and normals, its surface flags, its facet count and vertex indices, a 0/1 word and (when 1)
// the normal indices, one float per facet, the diffuse and specular colours, the transparency, the
// specular exponent, the name (a 32-bit length and its bytes) and the twelve placement floats.
// Counts and indices are 32-bit integers, everything else 32-bit floats.
#pragma once

#include "wintypes.h"

// One surface. Pointers are native pointers (the fields keep their order, not a fixed size); every
// array belongs to whoever allocated the record. Fields marked "not kept" are neither written nor read.
struct MTS_SurfaceData {
    float* vertices; // x, y, z per vertex
    int vertexCount;
    float* normals; // x, y, z per normal
    int normalCount;
    int reserved16;     // not kept
    int surfaceFlags;   // kept as it is
    int* vertexIndices; // three per facet, each in 0 .. vertexCount - 1
    int facetCount;
    int* normalIndices;   // three per facet, each in 0 .. normalCount - 1; null when there are none
    int normalIndexCount; // facets with normal indices: MTS_Load sets it to facetCount when the file has
                          // them and to 0 when not; MTS_Save does not read it
    BYTE reserved40[8];   // not kept
    float* facetValues;   // one per facet; MTS_Save writes zeros for null
    BYTE reserved52[4];   // not kept
    float diffuse[3];     // red, green, blue, 0 to 1
    BYTE reserved68[12];  // not kept
    float specular[3];    // red, green, blue
    BYTE reserved92[12];  // not kept
    float transparency;
    float specularExponent;
    BYTE reserved112[12]; // not kept
    char* name;           // NUL-terminated; null is written as ""
    float placement[12];  // x axis, y axis, z axis, origin
};

// Called once per record by MTS_Load; the record and its arrays belong to the library and live until
// the callback returns.
typedef void (*MTS_SurfaceCallback)(MTS_SurfaceData* record, void* context);

// Results of MTS_Save and MTS_Load.
enum {
    MTS_RESULT_OK = 1,
    MTS_RESULT_CANNOT_OPEN = -1,  // the file cannot be opened (MTS_Load) or created (MTS_Save)
    MTS_RESULT_MALFORMED = -2,    // MTS_Load: not an MTS file of this library, or one it cannot hold
    MTS_RESULT_WRITE_FAILED = -3, // MTS_Save: writing or closing the file failed
    MTS_RESULT_BAD_RECORD = -4,   // MTS_Save: a record with a negative count, a missing array or an
                                  // index outside its list; nothing is written
};

extern "C" {

// Writes the camera (12 floats; null writes zeros) and `count` records to the file at path (created
// or replaced). MTS_RESULT_OK, or why not; a file left after a failure is incomplete.
GX_API int MTS_Save(const char* path, const float* camera, int count, MTS_SurfaceData** records);

// Reads the file at path and calls the callback once per record, in file order. The whole file is
// checked before the first call: a short file, a count the file cannot hold, an index outside its list,
// a camera float that is not finite or bytes after the last record make it MTS_RESULT_MALFORMED, and
// then no record is delivered. A number that is not finite elsewhere leaves out the smallest part that
// holds it: a vertex or normal and the facets that use it, a facet for its value, a record for its
// placement or colours (or when none of its facets is left); the host's trace counts what was left out.
// The camera floats are copied to `camera` (12 floats) when it is not null. Why a file fails is told in
// words ("an empty file", "not an MTS file: ...", "an MTS file cut short: record 3 of 5 runs past its
// end (400 bytes)" ...) in `problem` (`problemLength` bytes with the NUL; empty on success) when it is
// not null.
GX_API int MTS_Load(const char* path, void* context, MTS_SurfaceCallback callback, float* camera = nullptr,
                    char* problem = nullptr, int problemLength = 0);

} // extern "C"
