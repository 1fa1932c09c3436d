// The tie information a tool writes on the parts of a profile or a sketch: a text property read back
// when the ties are linked. The text: the id count, each id followed by its list index, the value,
// the 16 matrix values (row by row), then 1 and the point's x, y and z, or 0 without a point, all
// separated by blanks.
#pragma once

#include <coredb.h>

#include <cstddef>
#include <vector>

inline constexpr char kProfileTieInfo[] = "#$AUX@_CPROFILE_TIE_INFO";
inline constexpr char kProfileTieInfoAxis[] = "#$AUX@_CPROFILE_TIE_INFO_AXIS";
inline constexpr char kSketchTieInfo[] = "#$AUX@_SCETCH_TIE_INFO";
inline constexpr char kFaceSketchTieInfo[] = "#$PROPERTY_FACE2SCETCH_TIE_INFO";
// The value whose profile tie information goes to kProfileTieInfoAxis.
inline constexpr LONG kTieValueAxis = 10;
// The flag of a graphic that carries tie information.
inline constexpr DWORD kGraphicFlagTieInfo = 0x800;

struct TieInfo {
    std::vector<LONG> ids;
    std::vector<LONG> listIndices; // one per id
    LONG value = 0;
    double matrix[16] = {};
    bool hasPoint = false;
    double point[3] = {};
};

// Writes the tie information of `count` ids (listIndices: one per id, null: 0 each), the value, the
// matrix (null: identity) and the point (null: none) on the graphic and flags it 0x800. Profile
// information goes to kProfileTieInfo, or kProfileTieInfoAxis for the value 10. Non-zero on success.
int WriteProfileTieInfo(GraphicStruct* graphic, const LONG* ids, int count, LONG value, const MatrixStruct* matrix,
                        const VertexStruct* point, const LONG* listIndices);
int WriteSketchTieInfo(GraphicStruct* graphic, const LONG* ids, int count, LONG value, const MatrixStruct* matrix,
                       const VertexStruct* point, const LONG* listIndices);
// Whether the graphic carries profile tie information (either property) whose text reads
// (ReadTieInfo); a text that does not is passed over with a trace line.
BOOL HasProfileTieInfo(GraphicStruct* graphic);
// Remove the profile (both properties) or the sketch tie information; non-zero when one was there.
int DeleteProfileTieInfo(GraphicStruct* graphic);
int DeleteSketchTieInfo(GraphicStruct* graphic);
// Adds kFaceSketchTieInfo with the value as text and flags the graphic 0x800.
int SetFaceSketchTie(GraphicStruct* graphic, LONG value);

// Reads a tie-information text of `size` bytes (no terminator needed). False, with *info unspecified,
// for a text that is not one: a count beyond what the text holds, a field that is no number, a missing
// field. Nothing is read past `size`.
bool ReadTieInfo(const char* text, size_t size, TieInfo* info);
// The text of a graphic's string property `name`; false when it has none.
bool GetTieInfoText(GraphicStruct* graphic, const char* name, std::vector<char>* text);

// The tie methods of the host the links use.
inline constexpr char kSketchTieMethod[] = "ScetchTie.ScetchTieServer.1";
inline constexpr char kProfileTieMethod[] = "CompoundProfileTie.CProfileTieServer.1";
// Ties `second` to `first` by the host's sketch tie method and flags both 0x40000000; non-zero when
// the method took the tie (0 when the host has no such method).
int LinkSketchTie(GraphicStruct* first, GraphicStruct* second);
// For every part of the group (its ordinary and generated children) carrying profile tie information,
// reads it back and ties the part to each graphic its ids name (by the host's compound profile tie
// method). Information that does not read, and ids of no graphic, are passed over with a trace line.
// Answers the number of ties made.
int LinkProfileTies(GraphicStruct* group);
