// Hooks over stdio and malloc that count what they hand out, and a fixture that initialises the
// toolkit with them around each test.
#pragma once

#include "dwgdb/dwgdb.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

namespace dwgtest {

// Ordinary and buffer allocations are counted apart, as the toolkit has a separate pair of hooks
// for each, and each has its own countdown to a failure.
struct Counts {
    long allocations = 0;
    long frees = 0;
    long bufferAllocations = 0;
    long bufferFrees = 0;
    long copies = 0;
    long failBufferAllocationAt = 0;  // the n-th buffer allocation from now throws; 0 off
    long failAllocationAt = 0;        // the n-th allocation from now throws
};

// The hooks take no context argument, so they share this one object. As a static in an inline
// function it is the same object in every source file that includes the header.
inline Counts& Counted() {
    static Counts counts;
    return counts;
}

// What a hook raises: the program's exception, thrown by pointer.
struct HookException {
    int code;
};

inline void* Allocate(size_t bytes) {
    Counts& c = Counted();
    // With 3 set, two calls succeed and leave 1; the third reaches 0 and throws. It throws before
    // counting, so a failed call needs no matching free, and the 0 leaves the countdown off.
    if (c.failAllocationAt > 0 && --c.failAllocationAt == 0) throw new HookException{-31753};
    ++c.allocations;
    return std::malloc(bytes);
}
inline void* AllocateBuffer(size_t bytes) {
    Counts& c = Counted();
    if (c.failBufferAllocationAt > 0 && --c.failBufferAllocationAt == 0) throw new HookException{-31753};
    ++c.bufferAllocations;
    return std::malloc(bytes);
}
// A null pointer is counted as well, although free ignores it, so freeing null would upset the
// balance checked in TearDown.
inline int Free(void* p) {
    ++Counted().frees;
    std::free(p);
    return 0;
}
inline int FreeBuffer(void* p) {
    ++Counted().bufferFrees;
    std::free(p);
    return 1;
}
inline int Copy(void* to, const void* from, size_t n) {
    ++Counted().copies;
    std::memcpy(to, from, n);
    return 1;
}
inline int Started() {
    return 1;
}

// The lambdas capture nothing, which lets them convert to the plain function pointers the table
// holds. The caller may change entries in the returned table before registering it.
inline TkHooks StdioHooks() {
    TkHooks h{};
    h.file.open = [](const char* path, const char* mode) -> void* { return std::fopen(path, mode); };
    h.file.close = [](void* f) { return std::fclose(static_cast<FILE*>(f)); };
    h.file.puts = [](const char* s, void* f) { return std::fputs(s, static_cast<FILE*>(f)); };
    h.file.read = [](void* b, size_t s, size_t n, void* f) { return std::fread(b, s, n, static_cast<FILE*>(f)); };
    h.file.seek = [](void* f, int64_t o, int w) { return std::fseek(static_cast<FILE*>(f), static_cast<long>(o), w); };
    h.file.tell = [](void* f) -> int64_t { return std::ftell(static_cast<FILE*>(f)); };
    h.file.write = [](const void* b, size_t s, size_t n, void* f) {
        return std::fwrite(b, s, n, static_cast<FILE*>(f));
    };
    h.memory.allocate = &Allocate;
    h.memory.allocateBuffer = &AllocateBuffer;
    h.memory.free = &Free;
    h.memory.freeBuffer = &FreeBuffer;
    h.memory.copyInto = &Copy;
    h.memory.copyOutOf = &Copy;
    h.memory.startupCheck = &Started;
    h.memory.shutdown = &Started;
    return h;
}

// An adinit file in the test's temporary folder.
inline std::string AdinitPath() {
    // The static is initialised once per process, so the file is written on the first call and
    // later calls only return its path.
    static const std::string path = [] {
        std::filesystem::path p = std::filesystem::temp_directory_path() / "dwgdb_tests_adinit.dat";
        FILE* f = std::fopen(p.c_str(), "wb");
        if (f) {
            std::fputs("adinit\n", f);
            std::fclose(f);
        }
        return p.string();
    }();
    return path;
}

class Toolkit : public ::testing::Test {
public:
    void SetUp() override {
        // The counts are cleared before the toolkit is initialised, so everything it takes from
        // then on is part of the balance.
        Counted() = Counts{};
        TkHooks hooks = StdioHooks();
        TkSetHooks(&hooks);
        int16_t error = -1;
        ASSERT_TRUE(TkInitialize(AdinitPath().c_str(), &error));
        ASSERT_EQ(error, 0);
        TkFailNthAdd(0);
        TkClearError();
        db = TkNewDatabase(nullptr, nullptr, 0, 7);
        ASSERT_NE(db, nullptr);
    }
    void TearDown() override {
        // The pointer can be null here, since TearDown also runs after an assertion in SetUp has
        // failed.
        if (db) TkCloseDatabase(db);
        db = nullptr;
        EXPECT_EQ(TkGetCounters().liveDatabases, 0);
        // The shut-down comes before the comparison so that blocks the toolkit holds until then
        // are counted as returned.
        TkShutdown();
        // Everything the toolkit took from the hooks went back.
        EXPECT_EQ(Counted().allocations, Counted().frees);
        EXPECT_EQ(Counted().bufferAllocations, Counted().bufferFrees);
    }

    TkEntityList* ModelSpace() {
        TkHandle h{};
        EXPECT_TRUE(TkSpaceBlockHandle(db, &h, 1));
        TkBlockRecord r{};
        EXPECT_TRUE(TkGetBlockRecord(db, h, &r));
        return r.entities;
    }

    // Adds an entity of the kind with its defaults, after `fill` sets its fields.
    template <typename Fill>
    TkHandle Add(int16_t kind, Fill fill, TkEntityList* list = nullptr) {
        // The kind is set first because the defaults depend on it, and fill runs after them so
        // that its values are not overwritten. A null list means model space.
        TkEntityHeader h{};
        h.kind = kind;
        TkEntityBody b;
        EXPECT_TRUE(TkEntityDefaults(db, &h, &b));
        fill(h, b);
        EXPECT_TRUE(TkAddEntity(db, list ? list : ModelSpace(), &h, &b)) << "kind " << kind << " error " << TkLastError();
        // The checks above do not stop the function, so after a failed add the test is marked
        // failed but still gets whatever handle the header holds.
        return h.handle;
    }
    TkHandle AddLine(double x0, double y0, double x1, double y1, TkEntityList* list = nullptr) {
        // Only x and y are set; the other fields keep the defaults for a line.
        return Add(
            TK_LINE,
            [&](TkEntityHeader&, TkEntityBody& b) {
                b.line.start[0] = x0;
                b.line.start[1] = y0;
                b.line.end[0] = x1;
                b.line.end[1] = y1;
            },
            list);
    }

    TkDatabase* db = nullptr;
};

} // namespace dwgtest
