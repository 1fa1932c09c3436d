#include "gxwin.h"
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

struct Folder {
    fs::path path = fs::temp_directory_path() / ("gxwin_fileview_" + std::to_string(getpid()));
    Folder() { fs::create_directories(path / "sub"); }
    ~Folder() { fs::remove_all(path); }
    std::string Write(const std::string& name, const std::string& bytes) const {
        const fs::path p = path / name;
        std::ofstream(p, std::ios::binary) << bytes;
        return p.string();
    }
};

TEST(FileView, WholeFilesThroughEitherSeparatorAndTheOpenErrors) {
    Folder folder;
    const std::string text(100000, 'x');
    folder.Write("sub/a.txt", text);
    const std::string windowsPath = folder.path.string() + "\\sub\\a.txt";
    gx::FileView view(windowsPath);
    ASSERT_TRUE(view.IsOpen()) << view.Error();
    EXPECT_EQ(view.Text(), text);
    EXPECT_FALSE(view.Truncated());

    gx::FileView moved(std::move(view));
    EXPECT_EQ(moved.Text(), text);
    EXPECT_FALSE(view.IsOpen());

    folder.Write("empty", "");
    gx::FileView empty((folder.path / "empty").string());
    EXPECT_TRUE(empty.IsOpen());
    EXPECT_EQ(empty.Size(), 0u);

    const struct {
        std::string path;
        int error;
    } failures[] = {{(folder.path / "missing").string(), ENOENT}, {(folder.path / "sub").string(), EISDIR}};
    for (const auto& f : failures) {
        gx::FileView bad(f.path);
        EXPECT_FALSE(bad.IsOpen()) << f.path;
        EXPECT_EQ(bad.Error(), f.error) << f.path;
        EXPECT_EQ(bad.Size(), 0u);
    }

    // Written through OpenFile with a Windows path, it lands in the folder.
    std::FILE* out = gx::OpenFile(folder.path.string() + "\\sub\\b.txt", "wb");
    ASSERT_NE(out, nullptr);
    std::fputs("hello", out);
    std::fclose(out);
    EXPECT_TRUE(fs::exists(folder.path / "sub" / "b.txt"));
}

TEST(FileView, StreamsFromTheirPositionMappedOrCopied) {
    Folder folder;
    const std::string path = folder.Write("s.txt", "HEADERbody of the file");
    std::FILE* file = std::fopen(path.c_str(), "rb");
    ASSERT_NE(file, nullptr);
    char header[7] = "";
    ASSERT_EQ(std::fread(header, 1, 6, file), 6u);
    gx::FileView fromFile(file);
    std::fclose(file);
    EXPECT_EQ(fromFile.Text(), "body of the file");

    char bytes[] = "in memory";
    std::FILE* memory = fmemopen(bytes, sizeof bytes - 1, "rb");
    ASSERT_NE(memory, nullptr);
    gx::FileView fromMemory(memory);
    std::fclose(memory);
    EXPECT_EQ(fromMemory.Text(), "in memory");
    gx::FileView moved;
    moved = std::move(fromMemory);
    EXPECT_EQ(moved.Text(), "in memory");
}

// The file shrinks under the mapping: reading past the new end gives zeros and a flag, not SIGBUS.
TEST(FileView, ATruncatedMappingReadsZerosAndSaysSo) {
    Folder folder;
    const size_t size = 1 << 20;
    const std::string path = folder.Write("big.bin", std::string(size, 'a'));
    gx::FileView view(path);
    ASSERT_TRUE(view.IsOpen());
    ASSERT_EQ(truncate(path.c_str(), 4096), 0);
    size_t as = 0, zeros = 0;
    for (size_t i = 0; i < view.Size(); ++i) {
        as += view.Data()[i] == 'a';
        zeros += view.Data()[i] == '\0';
    }
    EXPECT_EQ(as, 4096u);
    EXPECT_EQ(zeros, size - 4096);
    EXPECT_TRUE(view.Truncated());

    // A second view of the same (now short) file is whole and untouched by the first one's fault.
    gx::FileView again(path);
    EXPECT_EQ(again.Size(), 4096u);
    EXPECT_FALSE(again.Truncated());

    // Cut inside its last page, a file faults nowhere; the view still says it shrank.
    ASSERT_EQ(truncate(path.c_str(), 100), 0);
    EXPECT_TRUE(again.Truncated());
}

// A bus error in a mapping that no view holds still ends the process.
TEST(FileViewDeathTest, ForeignBusErrorsAreNotSwallowed) {
    Folder folder;
    const std::string path = folder.Write("foreign.bin", std::string(1 << 16, 'b'));
    gx::FileView view(path); // installs the guard
    const int fd = open(path.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    void* map = mmap(nullptr, 1 << 16, PROT_READ, MAP_PRIVATE, fd, 0);
    close(fd);
    ASSERT_NE(map, MAP_FAILED);
    ASSERT_EQ(truncate(path.c_str(), 0), 0);
    EXPECT_DEATH(
        {
            volatile char c = static_cast<const char*>(map)[100];
            (void)c;
        },
        "");
    munmap(map, 1 << 16);
}

// More views at once than the guard watches: the rest are read copies, all whole.
TEST(FileView, ManyViewsAtOnce) {
    Folder folder;
    const std::string path = folder.Write("f.txt", "content");
    std::vector<gx::FileView> views;
    for (int i = 0; i < 100; ++i)
        views.emplace_back(path);
    for (const gx::FileView& v : views)
        EXPECT_EQ(v.Text(), "content");
}

} // namespace
