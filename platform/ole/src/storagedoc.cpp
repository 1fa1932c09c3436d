// Compound files of versions 3 (512-byte sectors; new files) and 4 (4096-byte sectors). A file is read
// and checked whole when it opens: every sector number against the file's length, every chain for
// loops and for sectors that two owners claim, every size against its chain; nothing is read outside
// the file and no count from it makes more work than its bytes hold. Large streams are written into
// their sectors as they are written (free sectors first, then at the end of the file); a commit lays
// out the mini stream, the mini FAT and the directory in free sectors and the FAT and DIFAT at the end,
// and writes the header last.
#include "storagedoc.h"

#include "gxwin.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <fcntl.h>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

namespace gx::ole::cfb {

namespace {

constexpr unsigned char kSignature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
constexpr unsigned kMiniShift = 6;
constexpr uint32_t kMiniSize = 1u << kMiniShift;
constexpr uint32_t kEntrySize = 128;
constexpr uint32_t kOwnerStructure = 1; // FAT, DIFAT, directory and mini FAT sectors
constexpr uint32_t kOwnerMiniStream = 2;
constexpr uint32_t kOwnerFirstNode = 3;

uint16_t Get16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t Get32(const unsigned char* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}
uint64_t Get64(const unsigned char* p) { return Get32(p) | static_cast<uint64_t>(Get32(p + 4)) << 32; }
void Put16(unsigned char* p, uint16_t v) {
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
}
void Put32(unsigned char* p, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<unsigned char>(v >> (8 * i));
}
void Put64(unsigned char* p, uint64_t v) {
    Put32(p, static_cast<uint32_t>(v));
    Put32(p + 4, static_cast<uint32_t>(v >> 32));
}
FILETIME GetTime(const unsigned char* p) { return FILETIME{Get32(p), Get32(p + 4)}; }
void PutTime(unsigned char* p, const FILETIME& t) {
    Put32(p, t.dwLowDateTime);
    Put32(p + 4, t.dwHighDateTime);
}

char16_t Upper(char16_t c) {
    if (c < u'a') return c;
    if (c <= u'z') return static_cast<char16_t>(c - 32);
    if (c < 0xE0) return c;
    if (c <= 0xFE) return c == 0xF7 ? c : static_cast<char16_t>(c - 32);
    if (c == 0xFF) return 0x178;
    if (c < 0x180) { // Latin Extended-A: upper case even below 0x138 and from 0x14A, odd between
        if (c == 0x131 || c == 0x138 || c == 0x149 || c == 0x17F) return c;
        const bool evenUpper = c < 0x138 || (c >= 0x14A && c < 0x178);
        return (c % 2 == 1) == evenUpper ? static_cast<char16_t>(c - 1) : c;
    }
    if (c >= 0x3B1 && c <= 0x3C9 && c != 0x3C2) return static_cast<char16_t>(c - 32); // Greek
    if (c >= 0x430 && c <= 0x44F) return static_cast<char16_t>(c - 32);              // Cyrillic
    if (c >= 0x450 && c <= 0x45F) return static_cast<char16_t>(c - 80);
    return c;
}

uint64_t CeilDiv(uint64_t a, uint64_t b) { return (a + b - 1) / b; }

HRESULT Corrupt() { return STG_E_DOCFILECORRUPT; }

} // namespace

std::u16string FoldName(std::u16string_view name) {
    std::u16string out(name);
    for (char16_t& c : out)
        c = Upper(c);
    return out;
}

HRESULT CheckName(const OLECHAR* name, std::u16string* out) {
    if (!name) return STG_E_INVALIDPOINTER;
    size_t n = 0;
    while (name[n]) {
        const char16_t c = name[n];
        if (c == u'/' || c == u'\\' || c == u':' || c == u'!') return STG_E_INVALIDNAME;
        if (++n > kMaxNameUnits) return STG_E_INVALIDNAME;
    }
    if (n == 0) return STG_E_INVALIDNAME;
    out->assign(name, n);
    return S_OK;
}

// ---- opening ------------------------------------------------------------------------------------

HRESULT Document::OpenFile(const std::string& path, bool create, bool writable, std::shared_ptr<Document>* out) {
    std::shared_ptr<Document> doc(new (std::nothrow) Document());
    if (!doc) return STG_E_INSUFFICIENTMEMORY;
    doc->path_ = path;
    doc->writable_ = writable || create;
    const int flags = create ? O_RDWR | O_CREAT | O_TRUNC : (writable ? O_RDWR : O_RDONLY);
    doc->fd_ = gx::OpenFileDescriptor(path, flags | O_CLOEXEC);
    if (doc->fd_ < 0) {
        if (errno == ENOENT) return create ? STG_E_PATHNOTFOUND : STG_E_FILENOTFOUND;
        if (errno == EACCES || errno == EROFS || errno == EISDIR) return STG_E_ACCESSDENIED;
        return create ? STG_E_WRITEFAULT : STG_E_READFAULT;
    }
    struct stat st{};
    if (::fstat(doc->fd_, &st) != 0 || !S_ISREG(st.st_mode)) return STG_E_ACCESSDENIED;
    if (create) {
        doc->root_ = doc->NewNode(u"Root Entry", STGTY_STORAGE, nullptr);
        doc->dirty_ = true;
        const HRESULT hr = doc->Commit();
        if (FAILED(hr)) return hr;
    } else {
        doc->fileSize_ = static_cast<uint64_t>(st.st_size);
        const HRESULT hr = doc->Load();
        if (FAILED(hr)) return hr;
    }
    *out = std::move(doc);
    return S_OK;
}

HRESULT Document::OpenMemory(const void* bytes, size_t size, bool create, bool writable,
                             std::shared_ptr<Document>* out) {
    std::shared_ptr<Document> doc(new (std::nothrow) Document());
    if (!doc) return STG_E_INSUFFICIENTMEMORY;
    doc->writable_ = writable || create;
    try {
        if (create) {
            doc->root_ = doc->NewNode(u"Root Entry", STGTY_STORAGE, nullptr);
            doc->dirty_ = true;
            const HRESULT hr = doc->Commit();
            if (FAILED(hr)) return hr;
        } else {
            const auto* p = static_cast<const unsigned char*>(bytes);
            if (size) doc->image_.assign(p, p + size);
            doc->fileSize_ = size;
            const HRESULT hr = doc->Load();
            if (FAILED(hr)) return hr;
        }
    } catch (const std::bad_alloc&) {
        return STG_E_INSUFFICIENTMEMORY;
    }
    *out = std::move(doc);
    return S_OK;
}

Document::~Document() {
    if (dirty_ && writable_) Commit();
    if (fd_ >= 0) ::close(fd_);
}

HRESULT Document::WriteTarget(uint64_t offset, const void* data, size_t n) {
    if (fd_ < 0) {
        try {
            if (image_.size() < offset + n) image_.resize(static_cast<size_t>(offset + n));
        } catch (const std::bad_alloc&) {
            return STG_E_MEDIUMFULL;
        }
        if (n) std::memcpy(image_.data() + offset, data, n);
    } else {
        const auto* p = static_cast<const unsigned char*>(data);
        for (size_t done = 0; done < n;) {
            const ssize_t w = ::pwrite(fd_, p + done, n - done, static_cast<off_t>(offset + done));
            if (w < 0 && errno == EINTR) continue;
            if (w <= 0) return errno == ENOSPC ? STG_E_MEDIUMFULL : STG_E_WRITEFAULT;
            done += static_cast<size_t>(w);
        }
    }
    fileSize_ = std::max(fileSize_, offset + n);
    return S_OK;
}

HRESULT Document::ReadSource(uint64_t offset, void* buffer, size_t n) const {
    if (offset > fileSize_ || n > fileSize_ - offset) return Corrupt();
    if (fd_ < 0) {
        if (n) std::memcpy(buffer, image_.data() + offset, n);
        return S_OK;
    }
    auto* p = static_cast<unsigned char*>(buffer);
    while (n) {
        const ssize_t r = ::pread(fd_, p, n, static_cast<off_t>(offset));
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return STG_E_READFAULT;
        p += r;
        offset += static_cast<uint64_t>(r);
        n -= static_cast<size_t>(r);
    }
    return S_OK;
}

// A structure sector; the part of the file's last sector that the file lacks reads as zeros.
HRESULT Document::ReadSector(uint32_t sector, unsigned char* buffer) const {
    const uint64_t offset = (static_cast<uint64_t>(sector) + 1) << shift_;
    const size_t avail = static_cast<size_t>(std::min<uint64_t>(sectorSize_, fileSize_ - offset));
    std::memset(buffer + avail, 0, sectorSize_ - avail);
    return ReadSource(offset, buffer, avail);
}

// Follows a chain through the FAT, claiming each sector for `owner`. With `untilEnd` the chain runs
// to its end mark; otherwise it must hold `needed` bytes, and what follows them is not looked at.
HRESULT Document::WalkChain(uint32_t start, uint32_t owner, uint64_t needed, bool untilEnd,
                            std::vector<uint32_t>* out) {
    uint64_t count = 0;
    if (!untilEnd) {
        count = CeilDiv(needed, sectorSize_);
        if (count > sectors_) return Corrupt();
        out->reserve(static_cast<size_t>(count));
    }
    uint32_t s = start;
    while (untilEnd ? s != kEndOfChain : out->size() < count) {
        if (s >= sectors_ || s >= fat_.size() || owner_[s] != 0) return Corrupt();
        if (!untilEnd) {
            const uint64_t used = std::min<uint64_t>(sectorSize_, needed - (out->size() << shift_));
            if (((static_cast<uint64_t>(s) + 1) << shift_) + used > fileSize_) return Corrupt();
        }
        owner_[s] = owner;
        out->push_back(s);
        s = fat_[s];
    }
    return S_OK;
}

HRESULT Document::WalkMiniChain(uint32_t start, uint32_t owner, uint64_t needed, std::vector<uint32_t>* out) {
    const uint64_t count = CeilDiv(needed, kMiniSize);
    if (count > miniOwner_.size()) return Corrupt();
    out->reserve(static_cast<size_t>(count));
    uint32_t m = start;
    while (out->size() < count) {
        if (m >= miniOwner_.size() || m >= miniFat_.size() || miniOwner_[m] != 0) return Corrupt();
        const uint64_t used = std::min<uint64_t>(kMiniSize, needed - (out->size() << kMiniShift));
        if ((static_cast<uint64_t>(m) << kMiniShift) + used > miniSize_) return Corrupt();
        miniOwner_[m] = owner;
        out->push_back(m);
        m = miniFat_[m];
    }
    return S_OK;
}

HRESULT Document::Load() {
    unsigned char header[512];
    if (fileSize_ < sizeof kSignature) return STG_E_FILEALREADYEXISTS;
    HRESULT hr = ReadSource(0, header, sizeof kSignature);
    if (FAILED(hr)) return hr;
    if (std::memcmp(header, kSignature, sizeof kSignature) != 0) return STG_E_FILEALREADYEXISTS;
    if (fileSize_ < sizeof header) return Corrupt();
    if (FAILED(hr = ReadSource(0, header, sizeof header))) return hr;

    const uint16_t major = Get16(header + 26);
    if (major != 3 && major != 4) return Corrupt();
    shift_ = major == 3 ? 9 : 12;
    sectorSize_ = 1u << shift_;
    if (Get16(header + 28) != 0xFFFE || Get16(header + 30) != shift_ || Get16(header + 32) != kMiniShift ||
        Get32(header + 56) != kMiniCutoff || fileSize_ < sectorSize_)
        return Corrupt();
    const uint32_t fatCount = Get32(header + 44);
    const uint32_t firstDir = Get32(header + 48);
    const uint32_t firstMiniFat = Get32(header + 60);
    const uint32_t firstDifat = Get32(header + 68);

    const uint64_t sectors = CeilDiv(fileSize_ - sectorSize_, sectorSize_);
    sectors_ = static_cast<uint32_t>(std::min<uint64_t>(sectors, kMaxRegSect + 1ull));
    const uint32_t perSector = sectorSize_ / 4;
    if (fatCount == 0 || fatCount > sectors_) return Corrupt();
    try {
        owner_.assign(sectors_, 0);
        std::vector<unsigned char> sector(sectorSize_);

        // The FAT's sectors: 109 in the header, the rest in the DIFAT chain.
        std::vector<uint32_t> fatSectors;
        fatSectors.reserve(fatCount);
        auto take = [&](uint32_t s) {
            if (s >= sectors_ || owner_[s] != 0) return false;
            owner_[s] = kOwnerStructure;
            fatSectors.push_back(s);
            return true;
        };
        for (uint32_t i = 0; i < 109 && fatSectors.size() < fatCount; ++i)
            if (!take(Get32(header + 76 + 4 * i))) return Corrupt();
        for (uint32_t d = firstDifat; fatSectors.size() < fatCount;) {
            if (d >= sectors_ || owner_[d] != 0) return Corrupt();
            owner_[d] = kOwnerStructure;
            if (FAILED(hr = ReadSector(d, sector.data()))) return hr;
            for (uint32_t i = 0; i + 1 < perSector && fatSectors.size() < fatCount; ++i)
                if (!take(Get32(sector.data() + 4 * i))) return Corrupt();
            d = Get32(sector.data() + 4 * (perSector - 1));
        }
        fat_.resize(static_cast<size_t>(fatCount) * perSector);
        for (size_t i = 0; i < fatSectors.size(); ++i) {
            if (FAILED(hr = ReadSector(fatSectors[i], sector.data()))) return hr;
            for (uint32_t j = 0; j < perSector; ++j)
                fat_[i * perSector + j] = Get32(sector.data() + 4 * j);
        }

        // The directory and the mini FAT.
        std::vector<uint32_t> chain;
        if (FAILED(hr = WalkChain(firstDir, kOwnerStructure, 0, true, &chain))) return hr;
        if (chain.empty()) return Corrupt();
        std::vector<unsigned char> dir(chain.size() * sectorSize_);
        for (size_t i = 0; i < chain.size(); ++i)
            if (FAILED(hr = ReadSector(chain[i], dir.data() + i * sectorSize_))) return hr;
        chain.clear();
        if (Get32(header + 64) != 0 && FAILED(hr = WalkChain(firstMiniFat, kOwnerStructure, 0, true, &chain)))
            return hr;
        miniFat_.resize(chain.size() * perSector);
        for (size_t i = 0; i < chain.size(); ++i) {
            if (FAILED(hr = ReadSector(chain[i], sector.data()))) return hr;
            for (uint32_t j = 0; j < perSector; ++j)
                miniFat_[i * perSector + j] = Get32(sector.data() + 4 * j);
        }

        // The root entry and its mini stream.
        const size_t entries = dir.size() / kEntrySize;
        const unsigned char* e = dir.data();
        if (e[66] != 5) return Corrupt();
        auto sizeOf = [&](const unsigned char* entry) {
            const uint64_t size = Get64(entry + 120);
            return major == 3 ? size & 0xFFFFFFFFull : size;
        };
        root_ = NewNode(u"Root Entry", STGTY_STORAGE, nullptr);
        std::memcpy(&root_->clsid, e + 80, sizeof(CLSID));
        root_->stateBits = Get32(e + 96);
        root_->ctime = GetTime(e + 100);
        root_->mtime = GetTime(e + 108);
        miniSize_ = sizeOf(e);
        if (miniSize_ && FAILED(hr = WalkChain(Get32(e + 116), kOwnerMiniStream, miniSize_, false, &miniChain_)))
            return hr;
        miniOwner_.assign(static_cast<size_t>(CeilDiv(miniSize_, kMiniSize)), 0);

        // The element tree: each storage's children are a tree of siblings below its child link.
        std::vector<bool> seen(entries);
        seen[0] = true;
        std::vector<std::pair<uint32_t, Node*>> todo;
        if (Get32(e + 76) != kNoStream) todo.emplace_back(Get32(e + 76), root_);
        while (!todo.empty()) {
            const auto [id, parent] = todo.back();
            todo.pop_back();
            if (id >= entries || seen[id]) return Corrupt();
            seen[id] = true;
            e = dir.data() + static_cast<size_t>(id) * kEntrySize;
            const unsigned type = e[66];
            const unsigned nameBytes = Get16(e + 64);
            if ((type != STGTY_STORAGE && type != STGTY_STREAM) || nameBytes < 4 || nameBytes > 64 || nameBytes % 2)
                return Corrupt();
            std::u16string name(nameBytes / 2 - 1, u'\0');
            for (size_t i = 0; i < name.size(); ++i)
                name[i] = static_cast<char16_t>(Get16(e + 2 * i));
            // Every element listed must open by its name.
            if (name.find_first_of(std::u16string_view(u"\0/\\:!", 5)) != std::u16string::npos) return Corrupt();
            std::u16string folded = FoldName(name);
            if (parent->children.count(folded)) return Corrupt(); // two elements of one name
            Node* node = NewNode(std::move(name), type, parent);
            std::memcpy(&node->clsid, e + 80, sizeof(CLSID));
            node->stateBits = Get32(e + 96);
            node->ctime = GetTime(e + 100);
            node->mtime = GetTime(e + 108);
            for (const unsigned link : {68u, 72u})
                if (Get32(e + link) != kNoStream) todo.emplace_back(Get32(e + link), parent);
            if (type == STGTY_STORAGE) {
                if (Get32(e + 76) != kNoStream) todo.emplace_back(Get32(e + 76), node);
                continue;
            }
            node->size = sizeOf(e);
            const uint32_t owner = kOwnerFirstNode + static_cast<uint32_t>(nodes_.size() - 1);
            if (node->size == 0) continue;
            node->where = node->size < kMiniCutoff ? Node::Where::MiniSectors : Node::Where::Sectors;
            hr = node->size < kMiniCutoff ? WalkMiniChain(Get32(e + 116), owner, node->size, &node->chain)
                                          : WalkChain(Get32(e + 116), owner, node->size, false, &node->chain);
            if (FAILED(hr)) return hr;
        }
        // What a commit frees and lays out anew; every sector no chain claims is free.
        for (uint32_t s = 0; s < sectors_; ++s)
            if (owner_[s] == kOwnerStructure || owner_[s] == kOwnerMiniStream) structure_.push_back(s);
        for (uint32_t s = sectors_; s-- > 0;)
            if (owner_[s] == 0) freeSectors_.push_back(s);
        fat_ = {};
    } catch (const std::bad_alloc&) {
        return STG_E_INSUFFICIENTMEMORY;
    }
    return S_OK;
}

// ---- elements -----------------------------------------------------------------------------------

Node* Document::NewNode(std::u16string name, DWORD type, Node* parent) {
    Node& node = nodes_.emplace_back();
    node.type = type;
    node.parent = parent;
    if (parent) parent->children.emplace(FoldName(name), &node);
    node.name = std::move(name);
    return &node;
}

void Document::Destroy(Node* node) {
    if (node->parent) node->parent->children.erase(FoldName(node->name));
    std::vector<Node*> todo{node};
    while (!todo.empty()) {
        Node* n = todo.back();
        todo.pop_back();
        n->gone = true;
        for (auto& [key, child] : n->children)
            todo.push_back(child);
        n->children.clear();
        if (n->where == Node::Where::Sectors) FreeChain(n->chain);
        std::vector<unsigned char>().swap(n->bytes);
        std::vector<uint32_t>().swap(n->chain);
        n->size = 0;
        n->where = Node::Where::Memory;
    }
    dirty_ = true;
}

// ---- sectors ------------------------------------------------------------------------------------

HRESULT Document::AllocSector(uint32_t* sector) {
    if (!freeSectors_.empty()) {
        *sector = freeSectors_.back();
        freeSectors_.pop_back();
    } else {
        if (sectors_ >= kMaxRegSect) return STG_E_DOCFILETOOLARGE;
        try {
            owner_.push_back(0);
        } catch (const std::bad_alloc&) {
            return STG_E_INSUFFICIENTMEMORY;
        }
        *sector = sectors_++;
    }
    owner_[*sector] = kOwnerFirstNode;
    return S_OK;
}

void Document::FreeChain(std::vector<uint32_t>& chain) {
    for (const uint32_t s : chain) {
        owner_[s] = 0;
        freeSectors_.push_back(s);
    }
    chain.clear();
}

// Gives a stream in sectors as many as `size` needs, taking new ones or freeing the last.
HRESULT Document::GrowChain(Node* node, uint64_t size) {
    const uint64_t need = CeilDiv(size, sectorSize_);
    try {
        node->chain.reserve(static_cast<size_t>(need));
    } catch (const std::bad_alloc&) {
        return STG_E_INSUFFICIENTMEMORY;
    }
    while (node->chain.size() < need) {
        uint32_t s = 0;
        const HRESULT hr = AllocSector(&s);
        if (FAILED(hr)) return hr;
        node->chain.push_back(s);
    }
    while (node->chain.size() > need) {
        owner_[node->chain.back()] = 0;
        freeSectors_.push_back(node->chain.back());
        node->chain.pop_back();
    }
    return S_OK;
}

// Writes bytes at a position of a chain; sectors that follow each other in the file take one write.
HRESULT Document::WriteChain(const std::vector<uint32_t>& chain, uint64_t pos, const void* data, size_t n) {
    const auto* in = static_cast<const unsigned char*>(data);
    for (size_t done = 0; done < n;) {
        const uint64_t at = pos + done;
        size_t index = static_cast<size_t>(at >> shift_);
        const size_t off = static_cast<size_t>(at & (sectorSize_ - 1));
        const uint32_t first = chain[index];
        size_t take = std::min<size_t>(n - done, sectorSize_ - off);
        while (done + take < n && index + 1 < chain.size() && chain[index + 1] == chain[index] + 1) {
            ++index;
            take += std::min<size_t>(n - done - take, sectorSize_);
        }
        const HRESULT hr = WriteTarget(((static_cast<uint64_t>(first) + 1) << shift_) + off, in + done, take);
        if (FAILED(hr)) return hr;
        done += take;
    }
    return S_OK;
}

HRESULT Document::WriteZeros(Node* node, uint64_t from, uint64_t to) {
    static const unsigned char zeros[64 * 1024] = {};
    for (uint64_t at = from; at < to;) {
        const size_t n = static_cast<size_t>(std::min<uint64_t>(to - at, sizeof zeros));
        const HRESULT hr = WriteChain(node->chain, at, zeros, n);
        if (FAILED(hr)) return hr;
        at += n;
    }
    return S_OK;
}

// ---- stream bytes -------------------------------------------------------------------------------

HRESULT Document::Read(Node* node, uint64_t pos, void* buffer, size_t n, size_t* got) {
    *got = 0;
    if (pos >= node->size) return S_OK;
    n = static_cast<size_t>(std::min<uint64_t>(n, node->size - pos));
    auto* out = static_cast<unsigned char*>(buffer);
    switch (node->where) {
    case Node::Where::Memory:
        std::memcpy(out, node->bytes.data() + pos, n);
        break;
    case Node::Where::MiniSectors:
        // Mini sectors map into the mini stream's sectors; pieces that follow each other in the file
        // are read in one go.
        for (size_t done = 0; done < n;) {
            uint64_t from = 0;
            size_t take = 0;
            while (done + take < n) {
                const uint64_t at = pos + done + take;
                const uint64_t inMini = (static_cast<uint64_t>(node->chain[at >> kMiniShift]) << kMiniShift) +
                                        (at & (kMiniSize - 1));
                const uint64_t inFile = ((static_cast<uint64_t>(miniChain_[inMini >> shift_]) + 1) << shift_) +
                                        (inMini & (sectorSize_ - 1));
                if (take && inFile != from + take) break;
                if (!take) from = inFile;
                take += std::min<size_t>(n - done - take, kMiniSize - static_cast<size_t>(at & (kMiniSize - 1)));
            }
            const HRESULT hr = ReadSource(from, out + done, take);
            if (FAILED(hr)) return hr;
            done += take;
        }
        break;
    case Node::Where::Sectors:
        // Sectors that follow each other in the file are read in one go.
        for (size_t done = 0; done < n;) {
            const uint64_t at = pos + done;
            size_t index = static_cast<size_t>(at >> shift_);
            const size_t off = static_cast<size_t>(at & (sectorSize_ - 1));
            const uint32_t first = node->chain[index];
            size_t take = std::min<size_t>(n - done, sectorSize_ - off);
            while (done + take < n && index + 1 < node->chain.size() &&
                   node->chain[index + 1] == node->chain[index] + 1) {
                ++index;
                take += std::min<size_t>(n - done - take, sectorSize_);
            }
            const HRESULT hr = ReadSource(((static_cast<uint64_t>(first) + 1) << shift_) + off, out + done, take);
            if (FAILED(hr)) return hr;
            done += take;
        }
        break;
    }
    *got = n;
    return S_OK;
}

// A stream's bytes into memory (a small stream before it changes or is laid out in the mini stream).
HRESULT Document::ToMemory(Node* node) {
    if (node->where == Node::Where::Memory) return S_OK;
    std::vector<unsigned char> bytes;
    try {
        bytes.resize(static_cast<size_t>(node->size));
    } catch (const std::bad_alloc&) {
        return STG_E_INSUFFICIENTMEMORY;
    }
    size_t got = 0;
    const HRESULT hr = Read(node, 0, bytes.data(), bytes.size(), &got);
    if (FAILED(hr)) return hr;
    if (node->where == Node::Where::Sectors) FreeChain(node->chain);
    std::vector<uint32_t>().swap(node->chain);
    node->bytes = std::move(bytes);
    node->where = Node::Where::Memory;
    return S_OK;
}

// A stream in memory into sectors of its own.
HRESULT Document::ToSectors(Node* node) {
    if (node->where != Node::Where::Memory) return S_OK;
    HRESULT hr = GrowChain(node, node->size);
    if (SUCCEEDED(hr)) hr = WriteChain(node->chain, 0, node->bytes.data(), node->bytes.size());
    if (FAILED(hr)) {
        FreeChain(node->chain);
        return hr;
    }
    std::vector<unsigned char>().swap(node->bytes);
    node->where = Node::Where::Sectors;
    return S_OK;
}

HRESULT Document::Write(Node* node, uint64_t pos, const void* data, size_t n) {
    if (n == 0) return S_OK;
    const uint64_t end = pos + n;
    HRESULT hr = S_OK;
    if (node->where == Node::Where::MiniSectors && FAILED(hr = ToMemory(node))) return hr;
    if (node->where == Node::Where::Memory) {
        if (end < kMiniCutoff) {
            if (node->bytes.size() < end) node->bytes.resize(static_cast<size_t>(end)); // within the cutoff
            std::memcpy(node->bytes.data() + pos, data, n);
            node->size = node->bytes.size();
            dirty_ = true;
            return S_OK;
        }
        if (FAILED(hr = ToSectors(node))) return hr;
    }
    if (end > node->size) {
        if (FAILED(hr = GrowChain(node, end))) return hr;
        if (pos > node->size && FAILED(hr = WriteZeros(node, node->size, pos))) return hr;
    }
    dirty_ = true;
    if (FAILED(hr = WriteChain(node->chain, pos, data, n))) return hr;
    node->size = std::max(node->size, end);
    return S_OK;
}

HRESULT Document::SetSize(Node* node, uint64_t size) {
    if (size == node->size) return S_OK;
    HRESULT hr = S_OK;
    if (node->where == Node::Where::MiniSectors && FAILED(hr = ToMemory(node))) return hr;
    dirty_ = true;
    if (node->where == Node::Where::Memory) {
        if (size < kMiniCutoff) {
            node->bytes.resize(static_cast<size_t>(size));
            node->size = size;
            return S_OK;
        }
        if (FAILED(hr = ToSectors(node))) return hr;
    }
    if (FAILED(hr = GrowChain(node, size))) return hr;
    if (size > node->size && FAILED(hr = WriteZeros(node, node->size, size))) return hr;
    node->size = size;
    return S_OK;
}

// ---- commit -------------------------------------------------------------------------------------

HRESULT Document::Commit() {
    if (!dirty_) return S_OK;
    if (!writable_) return STG_E_ACCESSDENIED;
    HRESULT hr = S_OK;
    try {
        // Small streams go to the mini stream, large ones keep their sectors.
        for (Node& node : nodes_) {
            if (node.gone || node.type != STGTY_STREAM) continue;
            if (node.size < kMiniCutoff ? FAILED(hr = ToMemory(&node)) : FAILED(hr = ToSectors(&node))) return hr;
        }
        miniChain_ = {};
        // The last layout's structure is free again; free sectors at the end leave the file.
        for (const uint32_t s : structure_)
            owner_[s] = 0;
        structure_.clear();
        while (sectors_ > 0 && owner_[sectors_ - 1] == 0)
            --sectors_;
        owner_.resize(sectors_);
        freeSectors_.clear();
        for (uint32_t s = sectors_; s-- > 0;)
            if (owner_[s] == 0) freeSectors_.push_back(s);
        hr = WriteStructure();
    } catch (const std::bad_alloc&) {
        hr = STG_E_INSUFFICIENTMEMORY;
    }
    if (FAILED(hr)) return hr;
    dirty_ = false;
    return S_OK;
}

namespace {

// Bytes written one after another into the sectors of a chain, through a buffer.
class ChainOutput {
public:
    using Flush = std::function<HRESULT(uint64_t pos, const unsigned char* data, size_t n)>;
    explicit ChainOutput(Flush flush) : flush_(std::move(flush)) {} // the buffer grows to kBuffer as needed
    void Put(const void* data, size_t n) {
        const auto* p = static_cast<const unsigned char*>(data);
        while (n && SUCCEEDED(hr_)) {
            const size_t take = std::min(n, kBuffer - buffer_.size());
            buffer_.insert(buffer_.end(), p, p + take);
            p += take;
            n -= take;
            if (buffer_.size() == kBuffer) Drain();
        }
    }
    void Put32(uint32_t v) {
        unsigned char b[4];
        cfb::Put32(b, v);
        Put(b, 4);
    }
    void Zeros(size_t n) {
        static const unsigned char zeros[512] = {};
        for (; n; n -= std::min<size_t>(n, sizeof zeros))
            Put(zeros, std::min<size_t>(n, sizeof zeros));
    }
    uint64_t Written() const { return pos_ + buffer_.size(); }
    HRESULT Finish() {
        Drain();
        return hr_;
    }

private:
    static constexpr size_t kBuffer = 1 << 20;
    void Drain() {
        if (SUCCEEDED(hr_) && !buffer_.empty()) hr_ = flush_(pos_, buffer_.data(), buffer_.size());
        pos_ += buffer_.size();
        buffer_.clear();
    }
    Flush flush_;
    std::vector<unsigned char> buffer_;
    uint64_t pos_ = 0;
    HRESULT hr_ = S_OK;
};

} // namespace

HRESULT Document::WriteStructure() {
    struct Entry {
        Node* node;
        uint32_t left = kNoStream, right = kNoStream, child = kNoStream;
        bool red = false;
        uint32_t start = kEndOfChain;
    };
    // Directory ids: the root, then each storage's children together in name order.
    std::vector<Entry> entries{Entry{root_}};
    for (size_t i = 0; i < entries.size(); ++i) {
        Node* n = entries[i].node;
        if (n->type != STGTY_STORAGE || n->children.empty()) continue;
        const uint32_t first = static_cast<uint32_t>(entries.size());
        const uint32_t count = static_cast<uint32_t>(n->children.size());
        for (auto& [key, child] : n->children)
            entries.push_back(Entry{child});
        // A balanced tree of the siblings: every level full but the last, whose nodes are red, so
        // that every path down holds the same count of black nodes.
        uint32_t fullDepth = 0;
        while ((2ull << fullDepth) - 1 <= count)
            ++fullDepth;
        struct Span {
            uint32_t lo, hi, depth;
            size_t owner; // the entry whose link gets the span's middle
            int link;     // 0 child, 1 left, 2 right
        };
        std::vector<Span> spans{{first, first + count, 0, i, 0}};
        while (!spans.empty()) {
            const Span s = spans.back();
            spans.pop_back();
            if (s.lo >= s.hi) continue;
            const uint32_t mid = s.lo + (s.hi - s.lo) / 2;
            Entry& owner = entries[s.owner];
            (s.link == 0 ? owner.child : s.link == 1 ? owner.left : owner.right) = mid;
            entries[mid].red = s.depth == fullDepth;
            spans.push_back({s.lo, mid, s.depth + 1, mid, 1});
            spans.push_back({mid + 1, s.hi, s.depth + 1, mid, 2});
        }
    }
    // Small streams in the mini stream one after another; large ones where their sectors are.
    uint64_t nextMini = 0;
    for (Entry& e : entries) {
        const Node* n = e.node;
        if (n->type != STGTY_STREAM || n->size == 0) continue;
        if (n->where == Node::Where::Sectors) {
            e.start = n->chain.front();
        } else {
            e.start = static_cast<uint32_t>(nextMini);
            nextMini += CeilDiv(n->size, kMiniSize);
            if (nextMini > kMaxRegSect) return STG_E_DOCFILETOOLARGE;
        }
    }
    const uint32_t perSector = sectorSize_ / 4;
    const uint64_t miniBytes = nextMini * kMiniSize;
    std::vector<uint32_t> miniChain, miniFatChain, dirChain;
    auto take = [this](uint64_t count, std::vector<uint32_t>& out) {
        for (uint64_t i = 0; i < count; ++i) {
            uint32_t s = 0;
            const HRESULT hr = AllocSector(&s);
            if (FAILED(hr)) return hr;
            owner_[s] = kOwnerStructure;
            structure_.push_back(s);
            out.push_back(s);
        }
        return S_OK;
    };
    HRESULT hr = S_OK;
    if (FAILED(hr = take(CeilDiv(miniBytes, sectorSize_), miniChain)) ||
        FAILED(hr = take(CeilDiv(nextMini, perSector), miniFatChain)) ||
        FAILED(hr = take(CeilDiv(entries.size(), sectorSize_ / kEntrySize), dirChain)))
        return hr;
    entries[0].start = miniChain.empty() ? kEndOfChain : miniChain.front();
    // The FAT and the DIFAT at the end, sized for every sector including their own.
    const uint32_t perDifat = perSector - 1;
    uint64_t fatCount = 0, difatCount = 0;
    for (;;) {
        const uint64_t fat = CeilDiv(uint64_t(sectors_) + fatCount + difatCount, perSector);
        const uint64_t difat = fat > 109 ? CeilDiv(fat - 109, perDifat) : 0;
        if (fat == fatCount && difat == difatCount) break;
        fatCount = fat;
        difatCount = difat;
    }
    if (uint64_t(sectors_) + fatCount + difatCount > kMaxRegSect) return STG_E_DOCFILETOOLARGE;
    const uint32_t fatStart = sectors_;
    const uint32_t difatStart = fatStart + static_cast<uint32_t>(fatCount);
    sectors_ = difatStart + static_cast<uint32_t>(difatCount);
    owner_.resize(sectors_, kOwnerStructure);
    for (uint32_t s = fatStart; s < sectors_; ++s)
        structure_.push_back(s);

    auto onChain = [this](const std::vector<uint32_t>& chain) {
        return [this, &chain](uint64_t pos, const unsigned char* data, size_t n) { return WriteChain(chain, pos, data, n); };
    };
    auto inPlace = [this](uint32_t start) {
        return [this, start](uint64_t pos, const unsigned char* data, size_t n) {
            return WriteTarget(((static_cast<uint64_t>(start) + 1) << shift_) + pos, data, n);
        };
    };
    // The mini stream.
    {
        ChainOutput out(onChain(miniChain));
        for (const Entry& e : entries)
            if (e.node->type == STGTY_STREAM && e.node->size && e.node->where == Node::Where::Memory) {
                out.Put(e.node->bytes.data(), e.node->bytes.size());
                out.Zeros(static_cast<size_t>((kMiniSize - e.node->size % kMiniSize) % kMiniSize));
            }
        if (FAILED(hr = out.Finish())) return hr;
    }
    // The mini FAT: each small stream's mini sectors follow each other.
    {
        ChainOutput out(onChain(miniFatChain));
        for (const Entry& e : entries)
            if (e.node->type == STGTY_STREAM && e.node->size && e.node->where == Node::Where::Memory) {
                const uint64_t count = CeilDiv(e.node->size, kMiniSize);
                for (uint64_t m = e.start; m < e.start + count; ++m)
                    out.Put32(m + 1 == e.start + count ? kEndOfChain : static_cast<uint32_t>(m + 1));
            }
        for (uint64_t m = nextMini; m < miniFatChain.size() * uint64_t(perSector); ++m)
            out.Put32(kFreeSect);
        if (FAILED(hr = out.Finish())) return hr;
    }
    // The directory.
    {
        ChainOutput out(onChain(dirChain));
        for (const Entry& e : entries) {
            unsigned char d[kEntrySize] = {};
            const Node* n = e.node;
            for (size_t i = 0; i < n->name.size(); ++i)
                Put16(d + 2 * i, n->name[i]);
            Put16(d + 64, static_cast<uint16_t>(2 * (n->name.size() + 1)));
            d[66] = static_cast<unsigned char>(n == root_ ? 5 : n->type);
            d[67] = e.red ? 0 : 1;
            Put32(d + 68, e.left);
            Put32(d + 72, e.right);
            Put32(d + 76, e.child);
            std::memcpy(d + 80, &n->clsid, sizeof(CLSID));
            Put32(d + 96, n->stateBits);
            PutTime(d + 100, n->ctime);
            PutTime(d + 108, n->mtime);
            if (n == root_) {
                Put32(d + 116, e.start);
                Put64(d + 120, miniBytes);
            } else if (n->type == STGTY_STREAM) {
                Put32(d + 116, n->size ? e.start : kEndOfChain);
                Put64(d + 120, n->size);
            }
            out.Put(d, sizeof d);
        }
        for (uint64_t i = entries.size(); i < dirChain.size() * uint64_t(sectorSize_ / kEntrySize); ++i) {
            unsigned char d[kEntrySize] = {};
            Put32(d + 68, kNoStream);
            Put32(d + 72, kNoStream);
            Put32(d + 76, kNoStream);
            out.Put(d, sizeof d);
        }
        if (FAILED(hr = out.Finish())) return hr;
    }
    // The FAT: every chain, then the FAT's and the DIFAT's own sectors.
    {
        std::vector<uint32_t> fat(static_cast<size_t>(fatCount * perSector), kFreeSect);
        auto link = [&fat](const std::vector<uint32_t>& chain) {
            for (size_t i = 0; i < chain.size(); ++i)
                fat[chain[i]] = i + 1 < chain.size() ? chain[i + 1] : kEndOfChain;
        };
        for (const Entry& e : entries)
            if (e.node->type == STGTY_STREAM && e.node->where == Node::Where::Sectors) link(e.node->chain);
        link(miniChain);
        link(miniFatChain);
        link(dirChain);
        for (uint32_t s = fatStart; s < difatStart; ++s)
            fat[s] = kFatSect;
        for (uint32_t s = difatStart; s < sectors_; ++s)
            fat[s] = kDifSect;
        ChainOutput out(inPlace(fatStart));
        for (const uint32_t v : fat)
            out.Put32(v);
        if (FAILED(hr = out.Finish())) return hr;
    }
    // The DIFAT: the FAT's sectors past the header's 109.
    {
        ChainOutput out(inPlace(difatStart));
        for (uint64_t d = 0; d < difatCount; ++d) {
            for (uint64_t i = 0; i < perDifat; ++i) {
                const uint64_t f = 109 + d * perDifat + i;
                out.Put32(f < fatCount ? static_cast<uint32_t>(fatStart + f) : kFreeSect);
            }
            out.Put32(d + 1 < difatCount ? static_cast<uint32_t>(difatStart + d + 1) : kEndOfChain);
        }
        if (FAILED(hr = out.Finish())) return hr;
    }
    // The header last, then the file ends after the last sector.
    std::vector<unsigned char> header(sectorSize_);
    unsigned char* h = header.data();
    std::memcpy(h, kSignature, sizeof kSignature);
    Put16(h + 24, 0x3E);
    Put16(h + 26, shift_ == 12 ? 4 : 3);
    Put16(h + 28, 0xFFFE);
    Put16(h + 30, static_cast<uint16_t>(shift_));
    Put16(h + 32, kMiniShift);
    Put32(h + 40, shift_ == 12 ? static_cast<uint32_t>(dirChain.size()) : 0);
    Put32(h + 44, static_cast<uint32_t>(fatCount));
    Put32(h + 48, dirChain.front());
    Put32(h + 56, kMiniCutoff);
    Put32(h + 60, miniFatChain.empty() ? kEndOfChain : miniFatChain.front());
    Put32(h + 64, static_cast<uint32_t>(miniFatChain.size()));
    Put32(h + 68, difatCount ? difatStart : kEndOfChain);
    Put32(h + 72, static_cast<uint32_t>(difatCount));
    for (uint32_t i = 0; i < 109; ++i)
        Put32(h + 76 + 4 * i, i < fatCount ? fatStart + i : kFreeSect);
    if (FAILED(hr = WriteTarget(0, header.data(), header.size()))) return hr;
    const uint64_t size = (static_cast<uint64_t>(sectors_) + 1) << shift_;
    if (fd_ < 0) {
        image_.resize(static_cast<size_t>(size));
    } else if (::ftruncate(fd_, static_cast<off_t>(size)) != 0) {
        return STG_E_WRITEFAULT;
    }
    fileSize_ = size;
    return S_OK;
}

} // namespace gx::ole::cfb
