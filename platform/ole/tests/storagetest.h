// Helpers of the storage tests: a temporary folder, text conversions, test bytes, and the places in a
// small compound file that the damage cases change.
#pragma once

#include <gxstorage.h>
#include <objidl.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace storagetest {

inline std::string Narrow(const char16_t* text) {
    std::string out;
    for (; text && *text; ++text) {
        const char16_t c = *text;
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | c >> 6);
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xE0 | c >> 12);
            out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}
inline std::u16string Wide(const std::string& ascii) { return std::u16string(ascii.begin(), ascii.end()); }

// Bytes that differ from one seed to another and along the stream.
inline std::string Pattern(size_t size, int seed) {
    std::string out(size, '\0');
    std::minstd_rand rng(static_cast<unsigned>(seed) + 1);
    for (char& c : out)
        c = static_cast<char>(rng());
    return out;
}

class TempDir {
public:
    TempDir() {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        path_ = std::filesystem::temp_directory_path() /
                ("gxstg_" + std::to_string(::getpid()) + "_" + (info ? info->name() : "x"));
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }
    ~TempDir() { std::filesystem::remove_all(path_); }
    std::string Path(const std::string& name) const { return (path_ / name).string(); }
    std::u16string Wide(const std::string& name) const { return storagetest::Wide(Path(name)); }
    void Write(const std::string& name, const std::string& bytes) const {
        std::ofstream(Path(name), std::ios::binary) << bytes;
    }

private:
    std::filesystem::path path_;
};

inline uint32_t Read32(const std::vector<unsigned char>& b, size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}
inline void Write16(std::vector<unsigned char>& b, size_t at, uint16_t v) {
    b[at] = static_cast<unsigned char>(v);
    b[at + 1] = static_cast<unsigned char>(v >> 8);
}
inline void Write32(std::vector<unsigned char>& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b[at + i] = static_cast<unsigned char>(v >> (8 * i));
}

// A memory compound file with a stream "Big" of 5000 bytes (FAT sectors) and "Small" of 100 bytes (the
// mini stream).
inline std::vector<unsigned char> SmallImage() {
    IStorage* root = nullptr;
    std::vector<unsigned char> image;
    if (gx::ole::StgCreateDocfileInMemory(&root) != S_OK) return image;
    for (const auto& [name, size] : {std::pair{u"Big", 5000}, std::pair{u"Small", 100}}) {
        IStream* stream = nullptr;
        root->CreateStream(name, 0x1012, 0, 0, &stream);
        const std::string bytes = Pattern(static_cast<size_t>(size), size);
        stream->Write(bytes.data(), static_cast<ULONG>(bytes.size()), nullptr);
        stream->Release();
    }
    root->Commit(STGC_DEFAULT);
    gx::ole::StgGetMemoryImage(root, &image);
    root->Release();
    return image;
}

// Where SmallImage's structures are, read from its header and directory.
struct Layout {
    uint32_t firstDir = 0, fatSector = 0, bigEntry = 0, bigStart = 0, smallStart = 0;
    size_t miniFatAt = 0;
    size_t EntryAt(uint32_t id) const { return (firstDir + 1) * 512 + id * 128; }
};
inline Layout LayoutOf(const std::vector<unsigned char>& b) {
    Layout l;
    l.firstDir = Read32(b, 48);
    l.fatSector = Read32(b, 76);
    l.miniFatAt = (Read32(b, 60) + 1) * 512;
    for (uint32_t id = 1; id < 4; ++id) {
        const size_t at = l.EntryAt(id);
        if (b[at] == 'B') {
            l.bigEntry = id;
            l.bigStart = Read32(b, at + 116);
        } else if (b[at] == 'S') {
            l.smallStart = Read32(b, at + 116);
        }
    }
    return l;
}
// Sets the FAT entry of a sector (the first FAT sector covers them all in a small file).
inline void WriteFat(std::vector<unsigned char>& b, const Layout& l, uint32_t sector, uint32_t next) {
    Write32(b, (l.fatSector + 1) * 512 + 4 * sector, next);
}

} // namespace storagetest
