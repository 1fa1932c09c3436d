// Databases for the DXF tests, the fuzz seeds and the benchmark: the toolkit started on the test
// hooks, a database holding every kind the toolkit has a body for, and save and load helpers.
#pragma once

#include "dwgdb/dwgdb.h"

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

// Saves to the path (kind 0, version 7) and answers the bytes ("" when the save failed).
std::string SaveBytes(TkDatabase* db, const std::string& path = "mem:saved.dxf");

// Counts of the entities of a space (or of all blocks' lists with allBlocks), by DXF name.
std::string CountsByKind(TkDatabase* db, bool modelSpaceOnly = true);

} // namespace dxftest
