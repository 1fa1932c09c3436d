// The model behind the storage interfaces: one compound file (on disk or in memory) as a tree of
// elements, read and checked whole when opened, and written whole by a commit.
#pragma once

#include "objidl.h"

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace gx::ole::cfb {

// Sector numbers of special meaning.
constexpr uint32_t kMaxRegSect = 0xFFFFFFFA;
constexpr uint32_t kDifSect = 0xFFFFFFFC;
constexpr uint32_t kFatSect = 0xFFFFFFFD;
constexpr uint32_t kEndOfChain = 0xFFFFFFFE;
constexpr uint32_t kFreeSect = 0xFFFFFFFF;
constexpr uint32_t kNoStream = 0xFFFFFFFF;
constexpr uint32_t kMiniCutoff = 4096;
constexpr size_t kMaxNameUnits = 31;
constexpr uint64_t kMaxStreamSize = 0xFFFFFFFFull; // a version-3 size field holds 32 bits

// Names as compound files order them: the shorter first, then unit by unit in upper case.
std::u16string FoldName(std::u16string_view name);
struct FoldedLess {
    bool operator()(const std::u16string& a, const std::u16string& b) const {
        return a.size() != b.size() ? a.size() < b.size() : a < b;
    }
};
// STG_E_INVALIDNAME for an empty or too long name or one with '/', '\\', ':' or '!'; S_OK otherwise.
HRESULT CheckName(const OLECHAR* name, std::u16string* out);

struct Node {
    std::u16string name;
    DWORD type = STGTY_STORAGE; // STGTY_STORAGE or STGTY_STREAM
    CLSID clsid{};
    DWORD stateBits = 0;
    FILETIME ctime{};
    FILETIME mtime{};
    Node* parent = nullptr;
    bool gone = false; // destroyed: open interfaces on it answer STG_E_REVERTED
    std::map<std::u16string, Node*, FoldedLess> children; // by folded name
    // A stream's bytes: in memory, or still in the source file through its checked chain.
    uint64_t size = 0;
    bool inMemory = true;
    bool mini = false;              // the chain counts mini sectors
    std::vector<uint32_t> chain;    // sectors (or mini sectors) in stream order
    std::vector<unsigned char> bytes;
};

class Document {
public:
    // Opens a file (read only unless `writable`) or starts a new one (truncating it).
    static HRESULT OpenFile(const std::string& path, bool create, bool writable, std::shared_ptr<Document>* out);
    static HRESULT OpenMemory(const void* bytes, size_t size, bool create, bool writable,
                              std::shared_ptr<Document>* out);
    ~Document(); // writes what changed since the last commit

    Node* Root() const { return root_; }
    bool Writable() const { return writable_; }
    bool IsMemory() const { return fd_ < 0; }
    const std::string& Path() const { return path_; }
    const std::vector<unsigned char>& Image() const { return image_; }

    Node* NewNode(std::u16string name, DWORD type, Node* parent);
    void Destroy(Node* node); // detaches it from its parent and frees its subtree's bytes
    void Touch() { dirty_ = true; }

    // Reads up to n bytes of a stream at pos; *got is what was read.
    HRESULT Read(Node* node, uint64_t pos, void* buffer, size_t n, size_t* got);
    // The stream's bytes into memory, so that they can change.
    HRESULT Materialize(Node* node);
    // Writes the whole file when something changed.
    HRESULT Commit();

private:
    Document() = default;
    HRESULT Load();
    HRESULT ReadSource(uint64_t offset, void* buffer, size_t n) const;
    HRESULT ReadSector(uint32_t sector, unsigned char* buffer) const;
    HRESULT WalkChain(uint32_t start, uint32_t owner, uint64_t needed, bool untilEnd, std::vector<uint32_t>* out);
    HRESULT WalkMiniChain(uint32_t start, uint32_t owner, uint64_t needed, std::vector<uint32_t>* out);
    HRESULT LoadMiniStream();
    HRESULT WriteImage();

    std::string path_;
    int fd_ = -1;
    bool writable_ = false;
    bool dirty_ = false;
    std::vector<unsigned char> image_; // the file of a memory document

    std::deque<Node> nodes_; // stable addresses; destroyed nodes stay until the document goes
    Node* root_ = nullptr;

    // The source's geometry and tables, as loaded.
    unsigned shift_ = 9;
    uint32_t sectorSize_ = 512;
    uint64_t fileSize_ = 0;
    uint32_t fileSectors_ = 0;
    std::vector<uint32_t> fat_;
    std::vector<uint32_t> miniFat_;
    std::vector<uint32_t> owner_;     // per sector: 0 free, else the structure or element using it
    std::vector<uint32_t> miniOwner_; // per mini sector
    std::vector<uint32_t> miniChain_; // the root's chain: the mini stream's sectors
    uint64_t miniSize_ = 0;
    bool miniLoaded_ = false;
    std::vector<unsigned char> miniStream_;
};

} // namespace gx::ole::cfb
