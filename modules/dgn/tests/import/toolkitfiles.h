// Helpers of the toolkit stream tests: files made for one test and a file system that counts the
// stream's calls and fails the one asked for.
#pragma once

#include "import/toolkitreadstream.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace toolkitfiles {

using Bytes = std::vector<unsigned char>;

// A file in the temporary folder, removed again at the end of the test.
class TempFile {
public:
    explicit TempFile(const std::string& name, const Bytes& bytes = {})
        : m_path((std::filesystem::temp_directory_path() / ("tkstream_" + name + "_" + std::to_string(getpid()))).string()) {
        std::ofstream(m_path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    ~TempFile() { std::remove(m_path.c_str()); }
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;
    const std::string& Path() const { return m_path; }

private:
    std::string m_path;
};

// Bytes whose value tells their offset apart within any window of the file.
inline Bytes Pattern(size_t size, unsigned seed = 1) {
    Bytes b(size);
    uint32_t x = seed * 2654435761u + 12345u;
    for (size_t i = 0; i < size; ++i) {
        x = x * 1103515245u + 12345u;
        b[i] = static_cast<unsigned char>(x >> 16);
    }
    return b;
}

// The native file system, counting what the stream asks of it; fails the n-th allocation or read
// (counted from 1), or every seek. Tracks what is still open or allocated.
class CountingFiles : public ToolkitFileSystem {
public:
    int seeks = 0;
    int reads = 0;
    int allocations = 0;
    int failAllocation = 0;
    int failRead = 0;
    bool failSeek = false;
    int openFiles = 0;
    int liveBlocks = 0;

    int Open(const char* path) override {
        const int handle = m_native.Open(path);
        if (handle >= 0) ++openFiles;
        return handle;
    }
    void Close(int handle) override {
        --openFiles;
        m_native.Close(handle);
    }
    int64_t Seek(int handle, int64_t offset) override {
        ++seeks;
        return failSeek ? -1 : m_native.Seek(handle, offset);
    }
    int64_t Read(int handle, void* buffer, size_t bytes) override {
        ++reads;
        return reads == failRead ? -1 : m_native.Read(handle, buffer, bytes);
    }
    int64_t Length(int handle) override { return m_native.Length(handle); }
    void* Allocate(size_t bytes) override {
        if (++allocations == failAllocation) return nullptr;
        ++liveBlocks;
        return m_native.Allocate(bytes);
    }
    void Free(void* p) override {
        if (p) --liveBlocks;
        m_native.Free(p);
    }

private:
    ToolkitFileSystem& m_native = NativeToolkitFiles();
};

// Closes the stream at the end of the scope.
struct StreamCloser {
    ToolkitReadStream* s;
    ~StreamCloser() { ToolkitStreamClose(s); }
};

} // namespace toolkitfiles
