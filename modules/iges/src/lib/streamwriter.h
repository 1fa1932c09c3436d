// CIgesStreamWriter: a database written to a file while its entities are still being made, so that
// a large export never holds them all. The table's entries are placed and written a batch at a time
// (each batch complete: nothing changes its entities afterwards) and then let go; the records wait in
// two files of the caller's (the directory entries and the parameter lines, both without sequence
// columns) until the end, when the file is put together with its numbers. The entries placed first
// may be held instead: they are numbered first and written at the end, so that their data may still
// grow (an associativity that lists views made later). The file is byte for byte what CIgesDB::Write
// makes of the same entities.
#pragma once

#include "placer.h"
#include "writer.h"

#include "igeslib/igesdb.h"

#include <cstdio>
#include <string>
#include <vector>

namespace IgesLib {

class CIgesStreamWriter {
public:
    // `directory` and `parameters`: empty files open for reading and writing, the caller's to close.
    CIgesStreamWriter(CIgesDB* db, FILE* directory, FILE* parameters);
    CIgesStreamWriter(const CIgesStreamWriter&) = delete;
    CIgesStreamWriter& operator=(const CIgesStreamWriter&) = delete;

    // Places the table's entries so far and holds them (with what they reference) until Finish. Only
    // before the first Flush.
    void Hold();
    // Places the entries added since the last call, writes them and destroys them (and what only they
    // held): 0, or -1 when they cannot be placed (a cycle) or written.
    int Flush();
    // Writes what is left and the whole file to `out`: 0 or -1.
    int Finish(FILE* out);
    // Entities placed so far.
    int Count() const { return m_placer.Count(); }

private:
    // Writes the records of the entities of one placement to the files.
    bool WriteBatch(const std::vector<CIgesEntityImpl*>& placed);
    bool Drain(std::string& text, FILE* file);
    bool Assemble(FILE* out);

    CIgesDBImpl* m_db;
    FILE* m_directory;
    FILE* m_parameters;
    CIgesPlacer m_placer;
    // Writes the parameter lines of the batches (data columns only).
    CIgesWriter m_writer;
    // Directory records waiting for the file: an entity's fields and then its line count.
    std::string m_records;
    std::vector<CIgesEntityImpl*> m_held;
    // The first table entry not placed yet.
    INT_PTR m_first = 0;
    bool m_failed = false;
};

} // namespace IgesLib
