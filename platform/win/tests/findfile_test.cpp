// Folder searches list the matching names of a folder in byte order, directories marked, and end
// with ERROR_NO_MORE_FILES; a missing folder or no match fails the first call.
#include "windows.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// A copy of what the tests need from one entry, as the next find call overwrites the find data.
struct Listed {
    std::string name;
    bool directory;
    DWORD size;
};

// Runs a whole search and checks how it ends. If the first call fails the list is empty and there
// is no handle to close.
std::vector<Listed> List(const std::string& pattern) {
    std::vector<Listed> out;
    WIN32_FIND_DATAA data;
    HANDLE find = FindFirstFileA(pattern.c_str(), &data);
    if (find == INVALID_HANDLE_VALUE) return out;
    // The first call has already delivered an entry, so it is stored before the next one is asked
    // for.
    do
        out.push_back({data.cFileName, (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0, data.nFileSizeLow});
    while (FindNextFileA(find, &data));
    // Read before FindClose, which could change the last error.
    EXPECT_EQ(GetLastError(), DWORD(ERROR_NO_MORE_FILES));
    EXPECT_TRUE(FindClose(find));
    EXPECT_FALSE(FindClose(find)) << "closed once";
    return out;
}

class FindFile : public testing::Test {
protected:
    void SetUp() override {
        std::string tmpl = (fs::temp_directory_path() / "gxfind_XXXXXX").string();
        // mkdtemp replaces the six X's in the string itself, so the folder's name is known only
        // after the call.
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        dir_ = tmpl;
        // Created out of order: the listing is sorted by bytes, upper case before lower case.
        for (const char* name : {"b.so", "a.txt", "B.so", "\xE9t\xE9.so", "a.so"})
            std::ofstream(dir_ / name) << name;
        // A folder whose name also fits *.so, so the listing has to mark it. The files above each
        // contain their own name, which makes the expected size the length of the name: 5 for
        // a.txt.
        fs::create_directory(dir_ / "x.so");
    }
    void TearDown() override { fs::remove_all(dir_); }
    fs::path dir_;
};

TEST_F(FindFile, ListsMatchesInByteOrderWithDirectoriesMarked) {
    // The name starting with byte E9 comes last because bytes compare as unsigned. It has three
    // characters before the dot, so ?.s* leaves it out.
    struct Case {
        const char* pattern;
        std::vector<std::string> names;
    } cases[] = {
        {"*.*", {".", "..", "B.so", "a.so", "a.txt", "b.so", "x.so", "\xE9t\xE9.so"}},
        {"*.so", {"B.so", "a.so", "b.so", "x.so", "\xE9t\xE9.so"}},
        {"?.s*", {"B.so", "a.so", "b.so", "x.so"}},
        {"a.*", {"a.so", "a.txt"}},
    };
    for (const Case& c : cases) {
        for (const char* sep : {"/", "\\"}) {
            const std::vector<Listed> listed = List(dir_.string() + sep + c.pattern);
            std::vector<std::string> names;
            for (const Listed& l : listed) {
                names.push_back(l.name);
                EXPECT_EQ(l.directory, l.name == "x.so" || l.name == "." || l.name == "..") << l.name;
                // A folder's size depends on the file system, so only files are compared.
                if (!l.directory) {
                    EXPECT_EQ(l.size, l.name.size()) << l.name;
                }
            }
            EXPECT_EQ(names, c.names) << c.pattern << sep;
        }
    }
}

TEST_F(FindFile, NoMatchAndMissingFoldersFailTheFirstCall) {
    WIN32_FIND_DATAA data;
    // The folder exists but nothing matches, which is a different error from the missing folder
    // below.
    EXPECT_EQ(FindFirstFileA((dir_ / "*.dll").string().c_str(), &data), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(FindFirstFileA((dir_ / "none" / "*.*").string().c_str(), &data), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_PATH_NOT_FOUND));
    EXPECT_FALSE(FindNextFileA(INVALID_HANDLE_VALUE, &data));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
}

} // namespace
