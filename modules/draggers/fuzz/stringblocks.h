// String-table blocks of resource type 6 for the fuzz targets that give tools their texts: 16 strings
// a block (a length word, then the text), each byte of a text taken as its code point.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace draggersfuzz {

inline std::map<uint16_t, std::vector<uint8_t>> StringBlocks(const std::map<int, std::string>& texts) {
    std::map<uint16_t, std::vector<std::string>> strings;
    for (const auto& [id, text] : texts) {
        auto& block = strings[uint16_t(id / 16 + 1)];
        block.resize(16);
        block[size_t(id % 16)] = text;
    }
    std::map<uint16_t, std::vector<uint8_t>> blocks;
    for (const auto& [block, list] : strings) {
        std::vector<uint8_t>& out = blocks[block];
        for (const std::string& s : list) {
            const size_t n = s.size() > 0xFFFF ? 0xFFFF : s.size();
            out.push_back(uint8_t(n));
            out.push_back(uint8_t(n >> 8));
            for (size_t i = 0; i < n; ++i) { // each byte as its code point: the texts stay bytes
                out.push_back(uint8_t(s[i]));
                out.push_back(0);
            }
        }
    }
    return blocks;
}

} // namespace draggersfuzz
