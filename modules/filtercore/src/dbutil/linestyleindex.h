// An index of a line-style table by dash pattern: answers FindLineStyleByPattern's question (the first
// style of exactly the pattern, else the first of the same pattern up to one positive factor) without
// walking the table, so the cost of a lookup does not grow with the styles the table holds.
//
// Styles are only ever added to a line-style table; the index takes in the ones added since it last
// looked. A table the host disposes of drops its index.
#pragma once

#include <coredb.h>

#include <cstdint>
#include <map>
#include <unordered_map>
#include <vector>

class CLineStyleIndex {
public:
    // The index of a table (made on first use, brought up to date with the table).
    static CLineStyleIndex& For(TableStruct* table);

    // FindLineStyleByPattern over the table: 0 when no style matches; *scale is written on a match.
    LONG Find(int count, const double* dashes, double* scale);

    // Whether `wanted` matches a style's pattern: exactly, or (exact false) position by position up
    // to one positive factor, near-zero values only against near-zero ones; *scale gets the factor.
    static bool Matches(const double* wanted, const double* style, int count, bool exact, double& scale);

private:
    explicit CLineStyleIndex(TableStruct* table) : m_table(table) {}

    struct Style {
        LONG id = 0;
        std::vector<double> pattern;
    };

    // Takes in the styles added to the table since the last look.
    void CatchUp();
    void Add(LONG id, std::vector<double> pattern);
    // Adds the positions of styles that may match `dashes` up to a factor to `out` (a superset).
    void ProportionalCandidates(int count, const double* dashes, std::vector<size_t>& out) const;

    TableStruct* m_table;
    // Where the next look starts: on the last style taken in, or before it when it was the table's last
    // (the host's walk ends there at -1), whose id `m_lastId` the next look passes over.
    HostPosition m_cursor = 0;
    LONG m_lastId = 0;
    std::vector<Style> m_styles; // in table order
    // The first style of each exact pattern.
    std::unordered_map<uint64_t, std::vector<size_t>> m_exact;
    // Styles by count and zero positions; and within those by the shape of their pattern (each value
    // over the first non-zero one, on a logarithmic grid), and by the size of their first non-zero value.
    std::unordered_map<uint64_t, std::vector<size_t>> m_buckets;
    std::unordered_map<uint64_t, std::vector<size_t>> m_shapes;
    std::unordered_map<uint64_t, std::multimap<double, size_t>> m_sizes;
    std::unordered_map<uint64_t, std::vector<size_t>> m_unshaped; // patterns without a finite shape
};
