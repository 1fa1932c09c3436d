// Databases for the DXF tests, the fuzz seeds and the benchmark: the toolkit started on the test
// hooks, a database holding every kind the toolkit has a body for, and save and load helpers.
#pragma once

#include "dwgdb/dwgdb.h"

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>

namespace dxftest {

// The DWG and DXF samples (read where they are).
inline const std::string kSamples = GX_SAMPLES_DIR "/dwg/";

struct DbCloser {
    void operator()(TkDatabase* db) const { TkCloseDatabase(db); }
};
using Db = std::unique_ptr<TkDatabase, DbCloser>;

// Installs the test hooks (with or without the read stream), initialises the toolkit with an
// in-memory adinit file and sets the accept-all switch.
void StartToolkit(bool withStream = true);

// A small SAT body (a block) as text items, ending in End-of-ACIS-data.
extern const char* const kSatBlock[];

// Every kind with a body, nested blocks, polyface and polygon meshes, a 70,000-byte OLE2FRAME,
// a rational SPLINE, a 3DSOLID, dimensions, a LEADER naming a TEXT, an MLINE of its own MLINESTYLE
// with a broken line, extended data on a LINE, a layer with its own line type, an external-reference
// block.
TkDatabase* BuildEveryKind();

// Raw values for the HATCH buffers, appended in order, and a buffer of them.
struct RawBytes {
    std::string bytes;
    template <class T>
    RawBytes& Put(T value) {
        bytes.append(reinterpret_cast<const char*>(&value), sizeof value);
        return *this;
    }
    RawBytes& I8(int v) { return Put(static_cast<int8_t>(v)); }
    RawBytes& I16(int v) { return Put(static_cast<int16_t>(v)); }
    RawBytes& I32(int v) { return Put(static_cast<int32_t>(v)); }
    RawBytes& D(std::initializer_list<double> values) {
        for (double v : values) Put(v);
        return *this;
    }
    TkDataBuffer* Buffer() const;
};

// A HATCH's path buffer of one path of a line, an elliptic arc and a rational spline edge, and its
// pattern buffer of two lines (one dashed).
RawBytes HatchPaths();
RawBytes HatchLines();

// Saves to the path (kind 0, version 7) and answers the bytes ("" when the save failed).
std::string SaveBytes(TkDatabase* db, const std::string& path = "mem:saved.dxf");

// Counts of the entities of a space (or of all blocks' lists with allBlocks), by DXF name.
std::string CountsByKind(TkDatabase* db, bool modelSpaceOnly = true);

} // namespace dxftest
