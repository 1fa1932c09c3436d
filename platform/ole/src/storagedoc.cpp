// Compound files, version 3 written (512-byte sectors), versions 3 and 4 read. A file is read and
// checked whole when it opens: every sector number against the file's length, every chain for loops
// and for sectors that two owners claim, every size against its chain; nothing is read outside the
// file and no count from it makes more work than its bytes hold. A commit lays the whole file out
// anew: stream data, the mini stream, the mini FAT, the directory, the FAT and the DIFAT, each chain
// contiguous, and writes it front to back.
#include "storagedoc.h"

#include "gxwin.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

namespace gx::ole::cfb {

namespace {

// Keeps a compound file as a tree of nodes that can be edited in memory. Load turns the header,
// tables and directory into nodes that know only their size and sector chain, and Read fetches
// stream bytes through those chains on demand. Materialize moves a stream's bytes into its node,
// after which the chain is gone and reads come from memory. Changes set dirty_; Commit then
// materializes every live stream before WriteImage overwrites the source, and drops the old
// tables. A document with a negative fd_ does the same work against image_ in place of a file.
constexpr unsigned char kSignature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
constexpr unsigned kMiniShift = 6;
constexpr uint32_t kMiniSize = 1u << kMiniShift;
constexpr uint32_t kEntrySize = 128;
constexpr uint32_t kOwnerStructure = 1; // FAT, DIFAT, directory and mini FAT sectors
constexpr uint32_t kOwnerMiniStream = 2;
// Node owners count up from here by position in nodes_, so they cannot meet the two fixed owners,
// and 0 is left to mean unclaimed.
constexpr uint32_t kOwnerFirstNode = 3;

// The Get and Put helpers build values byte by byte, so the file's little-endian order holds on
// any host and p needs no alignment.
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
    // Within each run, upper and lower case are neighbours and the lower one is the higher code.
    // 0x101 is odd in an even-upper run and gives 0x100; 0x13A is even in an odd-upper run and
    // gives 0x139.
    if (c < 0x180) { // Latin Extended-A: upper case even below 0x138 and from 0x14A, odd between
        // These have no upper-case partner next to them, so the parity rule below would turn them
        // into unrelated letters.
        if (c == 0x131 || c == 0x138 || c == 0x149 || c == 0x17F) return c;
        const bool evenUpper = c < 0x138 || (c >= 0x14A && c < 0x178);
        return (c % 2 == 1) == evenUpper ? static_cast<char16_t>(c - 1) : c;
    }
    if (c >= 0x3B1 && c <= 0x3C9 && c != 0x3C2) return static_cast<char16_t>(c - 32); // Greek
    if (c >= 0x430 && c <= 0x44F) return static_cast<char16_t>(c - 32);              // Cyrillic
    if (c >= 0x450 && c <= 0x45F) return static_cast<char16_t>(c - 80);
    return c;
}

// Rounds up: 513 bytes in 512-byte sectors take 2, and 0 bytes take 0.
uint64_t CeilDiv(uint64_t a, uint64_t b) { return (a + b - 1) / b; }

HRESULT Corrupt() { return STG_E_DOCFILECORRUPT; }

// Sequential output to a file descriptor or a byte vector, through one buffer.
class Writer {
public:
    // With bytes set, output goes to the vector and fd is not touched. The buffer's full size is
    // reserved here, so filling it does not reallocate.
    Writer(int fd, std::vector<unsigned char>* bytes) : fd_(fd), bytes_(bytes) { buffer_.reserve(kBuffer); }
    // Fills the buffer and flushes each time it is full. After a failed write ok_ stays false and
    // further data is dropped, so callers may write on and test only Finish.
    void Put(const void* data, size_t n) {
        const auto* p = static_cast<const unsigned char*>(data);
        while (n && ok_) {
            const size_t take = std::min(n, kBuffer - buffer_.size());
            buffer_.insert(buffer_.end(), p, p + take);
            p += take;
            n -= take;
            if (buffer_.size() == kBuffer) Flush();
        }
    }
    void Zeros(size_t n) {
        static const unsigned char zeros[512] = {};
        while (n) {
            const size_t take = std::min<size_t>(n, sizeof zeros);
            Put(zeros, take);
            n -= take;
        }
    }
    void Put32(uint32_t v) {
        unsigned char b[4];
        cfb::Put32(b, v);
        Put(b, 4);
    }
    // Must be called once at the end: the last partly filled buffer reaches the target only here.
    bool Finish() {
        Flush();
        return ok_;
    }
    // Counts bytes still in the buffer too, so alignment can be worked out from it at any moment,
    // whether or not a flush has happened.
    uint64_t Written() const { return offset_ + buffer_.size(); }

private:
    static constexpr size_t kBuffer = 1 << 20;
    void Flush() {
        if (!ok_ || buffer_.empty()) return;
        if (bytes_) {
            bytes_->insert(bytes_->end(), buffer_.begin(), buffer_.end());
        } else {
            size_t done = 0;
            while (done < buffer_.size()) {
                // Each write names its own offset, so the descriptor's file position plays no
                // part. A short write continues from where it stopped, and a write of zero bytes
                // counts as failure, which keeps the loop from spinning.
                const ssize_t w = ::pwrite(fd_, buffer_.data() + done, buffer_.size() - done,
                                           static_cast<off_t>(offset_ + done));
                if (w < 0 && errno == EINTR) continue;
                if (w <= 0) {
                    ok_ = false;
                    return;
                }
                done += static_cast<size_t>(w);
            }
        }
        offset_ += buffer_.size();
        buffer_.clear();
    }
    int fd_;
    std::vector<unsigned char>* bytes_;
    std::vector<unsigned char> buffer_;
    uint64_t offset_ = 0;
    bool ok_ = true;
};

} // namespace

// Folds one unit to one unit, so the length stays the same. The result is the key of the children
// maps: insertion, lookup and erasure all have to use it, or names differing only in case would
// count as different elements.
std::u16string FoldName(std::u16string_view name) {
    std::u16string out(name);
    for (char16_t& c : out)
        c = Upper(c);
    return out;
}

// Leaves *out alone unless the name is accepted. The length test sits inside the loop, so a name
// without a terminator is read no further than one unit past the limit.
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
        // With O_CREAT a missing file is made, so ENOENT on create means that a directory in the
        // path is missing.
        if (errno == ENOENT) return create ? STG_E_PATHNOTFOUND : STG_E_FILENOTFOUND;
        if (errno == EACCES || errno == EROFS || errno == EISDIR) return STG_E_ACCESSDENIED;
        return create ? STG_E_WRITEFAULT : STG_E_READFAULT;
    }
    struct stat st{};
    if (::fstat(doc->fd_, &st) != 0 || !S_ISREG(st.st_mode)) return STG_E_ACCESSDENIED;
    // A new document is committed at once, so the file is already a valid compound file with an
    // empty root when the caller gets it. dirty_ has to be set first, since Commit does nothing on
    // a clean document.
    if (create) {
        doc->root_ = doc->NewNode(u"Root Entry", STGTY_STORAGE, nullptr);
        doc->dirty_ = true;
        const HRESULT hr = doc->Commit();
        if (FAILED(hr)) return hr;
    } else {
        // Load reads through ReadSource, which checks against fileSize_, so the size must be in
        // place first.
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
            // The document keeps its own copy, so the caller's buffer need not outlive this call.
            // With size 0 the pointer is not used, and Load then answers as for a file that is not
            // a compound file.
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

// A destructor cannot report a result. A caller that must know whether its changes were written
// calls Commit itself first; once that succeeds dirty_ is false and nothing is written here.
Document::~Document() {
    if (dirty_ && writable_) Commit();
    if (fd_ >= 0) ::close(fd_);
}

HRESULT Document::ReadSource(uint64_t offset, void* buffer, size_t n) const {
    // The first test keeps the subtraction from wrapping, and comparing n with what is left avoids
    // the sum offset + n, which could overflow.
    if (offset > fileSize_ || n > fileSize_ - offset) return Corrupt();
    if (fd_ < 0) {
        if (n) std::memcpy(buffer, image_.data() + offset, n);
        return S_OK;
    }
    auto* p = static_cast<unsigned char*>(buffer);
    while (n) {
        const ssize_t r = ::pread(fd_, p, n, static_cast<off_t>(offset));
        if (r < 0 && errno == EINTR) continue;
        // A result of 0 means the file ended before the size noted at opening, so it has shrunk
        // since; going on would loop for ever.
        if (r <= 0) return STG_E_READFAULT;
        p += r;
        offset += static_cast<uint64_t>(r);
        n -= static_cast<size_t>(r);
    }
    return S_OK;
}

// A structure sector; the part of the file's last sector that the file lacks reads as zeros.
HRESULT Document::ReadSector(uint32_t sector, unsigned char* buffer) const {
    // Sector 0 lies after the header, which takes up one whole sector, hence the + 1. The caller
    // must have checked sector against fileSectors_, or the subtraction below wraps. A version 3
    // file of 1,300 bytes has 2 sectors; sector 1 starts at 1,024, so 276 bytes are read and 236
    // are zeros.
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
        if (count > fileSectors_) return Corrupt();
        out->reserve(static_cast<size_t>(count));
    }
    uint32_t s = start;
    while (untilEnd ? s != kEndOfChain : out->size() < count) {
        // A sector already claimed ends the walk with an error, whether the claim came from
        // another chain or from this one. That stops loops: each step uses up a free sector, so
        // there are at most fileSectors_ steps. End and free marks met too early fail the range
        // test.
        if (s >= fileSectors_ || s >= fat_.size() || owner_[s] != 0) return Corrupt();
        if (!untilEnd) {
            // Only the bytes the stream uses in this sector must lie in the file, so a file cut
            // off after its last used byte still opens. For 1,000 bytes in 512-byte sectors the
            // second sector needs 488.
            const uint64_t used = std::min<uint64_t>(sectorSize_, needed - (out->size() << shift_));
            if (((static_cast<uint64_t>(s) + 1) << shift_) + used > fileSize_) return Corrupt();
        }
        owner_[s] = owner;
        out->push_back(s);
        s = fat_[s];
    }
    return S_OK;
}

// The same walk one level down: sector numbers count 64-byte pieces of the mini stream, links come
// from miniFat_, and the limit is miniSize_ rather than the file size. miniFat_, miniSize_ and
// miniOwner_ must be filled before the first call.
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
    // A file that is too short for the signature or has another one gets a result of its own, so
    // callers can tell something that is not a compound file from a damaged one.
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
    // The cap keeps every number that passes a test against fileSectors_ at or below kMaxRegSect,
    // so a special mark above that is not taken for a sector.
    fileSectors_ = static_cast<uint32_t>(std::min<uint64_t>(sectors, kMaxRegSect + 1ull));
    const uint32_t perSector = sectorSize_ / 4;
    // The count comes from the file and sizes the vectors below, so it is held to the number of
    // sectors that exist before anything is reserved.
    if (fatCount == 0 || fatCount > fileSectors_) return Corrupt();
    try {
        owner_.assign(fileSectors_, 0);
        std::vector<unsigned char> sector(sectorSize_);

        // The FAT's sectors: 109 in the header, the rest in the DIFAT chain.
        std::vector<uint32_t> fatSectors;
        fatSectors.reserve(fatCount);
        auto take = [&](uint32_t s) {
            if (s >= fileSectors_ || owner_[s] != 0) return false;
            owner_[s] = kOwnerStructure;
            fatSectors.push_back(s);
            return true;
        };
        for (uint32_t i = 0; i < 109 && fatSectors.size() < fatCount; ++i)
            if (!take(Get32(header + 76 + 4 * i))) return Corrupt();
        // The FAT is not loaded yet, so this chain cannot go through WalkChain; the last slot of
        // each DIFAT sector holds the next one's number. With 512-byte sectors and 240 FAT
        // sectors, 109 come from the header, 127 from the first DIFAT sector and 4 from the
        // second. The loop ends on the count, not on an end mark.
        for (uint32_t d = firstDifat; fatSectors.size() < fatCount;) {
            if (d >= fileSectors_ || owner_[d] != 0) return Corrupt();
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
        // From here on chains are followed through fat_, so this must come after the FAT is
        // complete. The header gives no size for the directory to rely on, hence the walk to the
        // end mark.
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
            // In version 3 only the low half of the size counts; the upper half may hold leftovers
            // and must be ignored.
            return major == 3 ? size & 0xFFFFFFFFull : size;
        };
        // The root's name is not taken from the file, and its type in memory is that of a plain
        // storage; WriteImage puts the root type 5 back.
        root_ = NewNode(u"Root Entry", STGTY_STORAGE, nullptr);
        std::memcpy(&root_->clsid, e + 80, sizeof(CLSID));
        root_->stateBits = Get32(e + 96);
        root_->ctime = GetTime(e + 100);
        root_->mtime = GetTime(e + 108);
        miniSize_ = sizeOf(e);
        if (miniSize_ && FAILED(hr = WalkChain(Get32(e + 116), kOwnerMiniStream, miniSize_, false, &miniChain_)))
            return hr;
        // One slot for each mini sector, a partial last one included. It must exist before the
        // tree is walked, because small streams claim their mini sectors during that walk.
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
            // The byte count includes the terminator, so 4 to 64 bytes mean 1 to 31 units. A
            // two-letter name has 6 bytes, and 6 / 2 - 1 gives 2.
            if ((type != STGTY_STORAGE && type != STGTY_STREAM) || nameBytes < 4 || nameBytes > 64 || nameBytes % 2)
                return Corrupt();
            std::u16string name(nameBytes / 2 - 1, u'\0');
            for (size_t i = 0; i < name.size(); ++i)
                name[i] = static_cast<char16_t>(Get16(e + 2 * i));
            std::u16string folded = FoldName(name);
            // Tested before NewNode because emplace would keep the first element and leave the
            // second in nodes_ with no way to reach it.
            if (parent->children.count(folded)) return Corrupt(); // two elements of one name
            Node* node = NewNode(std::move(name), type, parent);
            std::memcpy(&node->clsid, e + 80, sizeof(CLSID));
            node->stateBits = Get32(e + 96);
            node->ctime = GetTime(e + 100);
            node->mtime = GetTime(e + 108);
            // The left and right links lead to siblings, so they keep the same parent; only the
            // child link of a storage makes this node the parent. The shape and order of the tree
            // in the file are not checked, as the children map sets its own order.
            for (const unsigned link : {68u, 72u})
                if (Get32(e + link) != kNoStream) todo.emplace_back(Get32(e + link), parent);
            if (type == STGTY_STORAGE) {
                if (Get32(e + 76) != kNoStream) todo.emplace_back(Get32(e + 76), node);
                continue;
            }
            node->size = sizeOf(e);
            node->inMemory = false;
            // NewNode has just appended this node, so size() - 1 is its index. The root is index
            // 0, which makes the first element's owner 3 + 1 = 4.
            const uint32_t owner = kOwnerFirstNode + static_cast<uint32_t>(nodes_.size() - 1);
            if (node->size == 0) continue;
            // The size alone decides where a stream lives, and WriteImage uses the same cutoff:
            // 4,095 bytes go to the mini stream and 4,096 to sectors of their own.
            node->mini = node->size < kMiniCutoff;
            hr = node->mini ? WalkMiniChain(Get32(e + 116), owner, node->size, &node->chain)
                            : WalkChain(Get32(e + 116), owner, node->size, false, &node->chain);
            if (FAILED(hr)) return hr;
        }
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
    // The key has to be made before name is moved into the node below.
    if (parent) parent->children.emplace(FoldName(name), &node);
    node.name = std::move(name);
    return &node;
}

// Takes the node out of its parent and marks its whole subtree gone. The nodes stay in nodes_, so
// a pointer held elsewhere can still be followed and its gone flag tested.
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
        // Swapping with an empty vector gives the memory back, which clear() would not do. With
        // size 0 and inMemory set, a later Read finds no bytes and does not go to the file.
        std::vector<unsigned char>().swap(n->bytes);
        std::vector<uint32_t>().swap(n->chain);
        n->size = 0;
        n->inMemory = true;
    }
    dirty_ = true;
}

// Loads the mini stream whole on the first read of a small stream, since many small streams share
// its sectors. miniLoaded_ is set only after the last sector has arrived, so a failed load is
// tried again on the next call.
HRESULT Document::LoadMiniStream() {
    if (miniLoaded_) return S_OK;
    try {
        miniStream_.resize(static_cast<size_t>(miniSize_));
    } catch (const std::bad_alloc&) {
        return STG_E_INSUFFICIENTMEMORY;
    }
    for (size_t i = 0; i < miniChain_.size(); ++i) {
        const size_t at = i << shift_;
        // The last sector may be used in part: for 1,000 bytes in 512-byte sectors the second read
        // takes 488.
        const size_t n = std::min<size_t>(sectorSize_, miniStream_.size() - at);
        const HRESULT hr = ReadSource((static_cast<uint64_t>(miniChain_[i]) + 1) << shift_, miniStream_.data() + at, n);
        if (FAILED(hr)) return hr;
    }
    miniLoaded_ = true;
    return S_OK;
}

// Reading at or past the end succeeds with *got at 0, and a read across the end is shortened. *got
// is raised only when all bytes are there, so after an error it stays 0 even if part of the buffer
// was filled.
HRESULT Document::Read(Node* node, uint64_t pos, void* buffer, size_t n, size_t* got) {
    *got = 0;
    if (pos >= node->size) return S_OK;
    n = static_cast<size_t>(std::min<uint64_t>(n, node->size - pos));
    auto* out = static_cast<unsigned char*>(buffer);
    if (node->inMemory) {
        std::memcpy(out, node->bytes.data() + pos, n);
        *got = n;
        return S_OK;
    }
    if (node->mini) {
        const HRESULT hr = LoadMiniStream();
        if (FAILED(hr)) return hr;
        for (size_t done = 0; done < n;) {
            const uint64_t at = pos + done;
            const size_t off = static_cast<size_t>(at & (kMiniSize - 1));
            // Each step stops at a mini sector's edge, since the next one may lie anywhere. For 50
            // bytes from position 100, the first step takes 28 from chain[1] at offset 36 and the
            // second takes 22 from chain[2].
            const size_t take = std::min<size_t>(n - done, kMiniSize - off);
            std::memcpy(out + done,
                        miniStream_.data() + (static_cast<size_t>(node->chain[at >> kMiniShift]) << kMiniShift) + off,
                        take);
            done += take;
        }
        *got = n;
        return S_OK;
    }
    // Sectors that follow each other in the file are read in one go.
    for (size_t done = 0; done < n;) {
        const uint64_t at = pos + done;
        size_t index = static_cast<size_t>(at >> shift_);
        const size_t off = static_cast<size_t>(at & (sectorSize_ - 1));
        const uint32_t first = node->chain[index];
        size_t take = std::min<size_t>(n - done, sectorSize_ - off);
        // Extends the run while the chain's next number is one higher. With 512-byte sectors and a
        // chain starting 7, 8, 9, 20, a read of 2,048 bytes from position 0 takes 1,536 bytes at
        // file offset 4,096 in one call, then 512 from sector 20.
        while (done + take < n && index + 1 < node->chain.size() && node->chain[index + 1] == node->chain[index] + 1) {
            ++index;
            take += std::min<size_t>(n - done - take, sectorSize_);
        }
        const HRESULT hr = ReadSource(((static_cast<uint64_t>(first) + 1) << shift_) + off, out + done, take);
        if (FAILED(hr)) return hr;
        done += take;
    }
    *got = n;
    return S_OK;
}

HRESULT Document::Materialize(Node* node) {
    if (node->inMemory) return S_OK;
    // Filled apart from the node, so a failed allocation or read leaves the node as it was, still
    // readable through its chain.
    std::vector<unsigned char> bytes;
    try {
        bytes.resize(static_cast<size_t>(node->size));
    } catch (const std::bad_alloc&) {
        return STG_E_INSUFFICIENTMEMORY;
    }
    size_t got = 0;
    const HRESULT hr = Read(node, 0, bytes.data(), bytes.size(), &got);
    if (FAILED(hr)) return hr;
    node->bytes = std::move(bytes);
    // Set only after Read has finished, because Read picks its source by this flag. From here
    // bytes holds exactly size bytes, which WriteImage depends on.
    node->inMemory = true;
    std::vector<uint32_t>().swap(node->chain);
    return S_OK;
}

// ---- writing ------------------------------------------------------------------------------------

HRESULT Document::Commit() {
    // Tested before writable_, so committing an unchanged read-only document succeeds.
    if (!dirty_) return S_OK;
    if (!writable_) return STG_E_ACCESSDENIED;
    // The file is rewritten in place: every stream still in it comes into memory first.
    for (Node& node : nodes_)
        if (!node.gone && node.type == STGTY_STREAM) {
            // All streams must be loaded before the first byte is written, as the new layout
            // overwrites sectors the old chains point to. If one cannot be read, the commit stops
            // with the file untouched.
            const HRESULT hr = Materialize(&node);
            if (FAILED(hr)) return hr;
        }
    HRESULT hr;
    try {
        hr = WriteImage();
    } catch (const std::bad_alloc&) {
        hr = STG_E_INSUFFICIENTMEMORY;
    }
    if (FAILED(hr)) return hr;
    // Reached only on success; after a failed write the document stays dirty, so the next Commit
    // tries again.
    dirty_ = false;
    // Nothing is read from the old layout any more.
    fat_ = {};
    miniFat_ = {};
    owner_ = {};
    miniOwner_ = {};
    miniChain_ = {};
    miniStream_ = {};
    miniLoaded_ = false;
    return S_OK;
}

// Works in three steps: give every element a directory id, compute all start sectors, then write
// in that same order. Starts are computed, not taken from the writer, so the loops that write must
// visit the entries in the same order and under the same conditions as the loop that places them.
// Sector sizes are fixed at 512 here rather than taken from sectorSize_, which may be 4,096 after
// loading a version 4 file.
HRESULT Document::WriteImage() {
    struct Entry {
        Node* node;
        uint32_t left = kNoStream, right = kNoStream, child = kNoStream;
        bool red = false;
        uint32_t start = kEndOfChain;
    };
    // Directory ids: the root, then each storage's children together in name order.
    std::vector<Entry> entries{Entry{root_}};
    // The vector grows while it is walked, so the loop goes by index; a reference to entries[i]
    // would dangle after push_back.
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
        // Counts the levels that are completely filled. Five siblings fill two levels (1 + 2
        // nodes), so the two nodes at depth 2 are red; seven fill three levels and none is red.
        while ((2ull << fullDepth) - 1 <= count)
            ++fullDepth;
        struct Span {
            uint32_t lo, hi, depth;
            uint32_t* link;
        };
        // The spans hold pointers into entries, which is valid only because all children were
        // added above and nothing is appended until the stack is empty. With ids 1 to 5, 3 becomes
        // the child link, 2 and 5 come below it, and 1 and 4 are the red leaves.
        std::vector<Span> spans{{first, first + count, 0, &entries[i].child}};
        while (!spans.empty()) {
            const Span s = spans.back();
            spans.pop_back();
            // An empty span leaves its link at kNoStream, the value it started with.
            if (s.lo >= s.hi) continue;
            const uint32_t mid = s.lo + (s.hi - s.lo) / 2;
            *s.link = mid;
            entries[mid].red = s.depth == fullDepth;
            spans.push_back({s.lo, mid, s.depth + 1, &entries[mid].left});
            spans.push_back({mid + 1, s.hi, s.depth + 1, &entries[mid].right});
        }
    }
    // Where everything goes: large streams, the mini stream, the mini FAT, the directory, the FAT,
    // the DIFAT.
    constexpr uint32_t perSector = 128;
    // Large and small streams are numbered separately, in sectors and in mini sectors. Streams of
    // 5,000, 100, 4,096 and 64 bytes, in that order, start at sector 0, mini sector 0, sector 10
    // and mini sector 2.
    uint64_t next = 0, nextMini = 0;
    for (Entry& e : entries) {
        Node* n = e.node;
        if (n->type != STGTY_STREAM || n->size == 0) continue;
        if (n->size >= kMiniCutoff) {
            e.start = static_cast<uint32_t>(next);
            next += CeilDiv(n->size, 512);
        } else {
            e.start = static_cast<uint32_t>(nextMini);
            nextMini += CeilDiv(n->size, kMiniSize);
        }
        // Checked after each stream, so the next start still fits the 32-bit field it is cast to.
        if (next > kMaxRegSect || nextMini > kMaxRegSect) return STG_E_DOCFILETOOLARGE;
    }
    const uint64_t miniBytes = nextMini * kMiniSize;
    const uint64_t miniSectors = CeilDiv(miniBytes, 512);
    // The root entry's start names the mini stream. In the example above, 3 mini sectors make 192
    // bytes, which fit in one sector, number 18.
    entries[0].start = miniSectors ? static_cast<uint32_t>(next) : kEndOfChain;
    const uint64_t miniStart = next;
    next += miniSectors;
    const uint64_t miniFatSectors = CeilDiv(nextMini, perSector);
    const uint64_t miniFatStart = next;
    next += miniFatSectors;
    const uint64_t dirSectors = CeilDiv(entries.size(), 512 / kEntrySize);
    const uint64_t dirStart = next;
    next += dirSectors;
    uint64_t fatSectors = 0, difatSectors = 0;
    // The FAT must also describe its own sectors and those of the DIFAT, so the counts are
    // repeated until they settle. With next at 128 the first pass gives 1 FAT sector, the second
    // finds 129 sectors and gives 2, and the third confirms 2.
    for (;;) {
        const uint64_t fat = CeilDiv(next + fatSectors + difatSectors, perSector);
        const uint64_t difat = fat > 109 ? CeilDiv(fat - 109, perSector - 1) : 0;
        if (fat == fatSectors && difat == difatSectors) break;
        fatSectors = fat;
        difatSectors = difat;
    }
    const uint64_t fatStart = next;
    const uint64_t difatStart = fatStart + fatSectors;
    const uint64_t total = difatStart + difatSectors;
    if (total > kMaxRegSect) return STG_E_DOCFILETOOLARGE;

    // A memory document is built beside the old image_, which is replaced only after everything
    // has been written.
    std::vector<unsigned char> image;
    if (fd_ < 0) image.reserve(static_cast<size_t>((total + 1) * 512));
    Writer out(fd_, fd_ < 0 ? &image : nullptr);

    unsigned char header[512] = {};
    std::memcpy(header, kSignature, sizeof kSignature);
    Put16(header + 24, 0x3E);
    Put16(header + 26, 3);
    Put16(header + 28, 0xFFFE);
    Put16(header + 30, 9);
    Put16(header + 32, kMiniShift);
    Put32(header + 44, static_cast<uint32_t>(fatSectors));
    Put32(header + 48, static_cast<uint32_t>(dirStart));
    Put32(header + 56, kMiniCutoff);
    Put32(header + 60, miniFatSectors ? static_cast<uint32_t>(miniFatStart) : kEndOfChain);
    Put32(header + 64, static_cast<uint32_t>(miniFatSectors));
    Put32(header + 68, difatSectors ? static_cast<uint32_t>(difatStart) : kEndOfChain);
    Put32(header + 72, static_cast<uint32_t>(difatSectors));
    // Unused slots get the free mark, since 0 would name a real sector.
    for (uint32_t i = 0; i < 109; ++i)
        Put32(header + 76 + 4 * i, i < fatSectors ? static_cast<uint32_t>(fatStart + i) : kFreeSect);
    out.Put(header, sizeof header);

    // The outer remainder gives 0 when the output is already aligned. After the header and a
    // 5,000-byte stream, 5,512 bytes are written and 120 zeros follow. File offsets can stand in
    // for sector offsets because the header is itself 512 bytes long.
    auto padTo = [&out](uint64_t unit) { out.Zeros(static_cast<size_t>((unit - out.Written() % unit) % unit)); };
    for (const Entry& e : entries)
        if (e.node->type == STGTY_STREAM && e.node->size >= kMiniCutoff) {
            out.Put(e.node->bytes.data(), e.node->bytes.size());
            padTo(512);
        }
    for (const Entry& e : entries)
        if (e.node->type == STGTY_STREAM && e.node->size && e.node->size < kMiniCutoff) {
            out.Put(e.node->bytes.data(), e.node->bytes.size());
            padTo(kMiniSize);
        }
    // Fills the mini stream's last sector. This filler is not part of miniBytes, the size stored
    // in the root entry.
    padTo(512);
    // Each chain runs through consecutive sectors: sector s points at s + 1, the last at the end mark.
    auto chainOf = [&out](uint64_t start, uint64_t count) {
        for (uint64_t s = start; s < start + count; ++s)
            out.Put32(s + 1 == start + count ? kEndOfChain : static_cast<uint32_t>(s + 1));
    };
    // A table entry's position is its mini sector number, so the chains must come out in the order
    // in which the starts were given.
    for (const Entry& e : entries)
        if (e.node->type == STGTY_STREAM && e.node->size && e.node->size < kMiniCutoff)
            chainOf(e.start, CeilDiv(e.node->size, kMiniSize));
    // Marks the rest of the last mini FAT sector as free: with 3 mini sectors in use, 125 entries
    // follow.
    for (uint64_t i = nextMini; i < miniFatSectors * perSector; ++i)
        out.Put32(kFreeSect);

    for (const Entry& e : entries) {
        unsigned char d[kEntrySize] = {};
        const Node* n = e.node;
        for (size_t i = 0; i < n->name.size(); ++i)
            Put16(d + 2 * i, n->name[i]);
        // The count includes the terminator, which is already there because d starts as zeros. The
        // space before offset 64 holds 31 units and the terminator; a longer name would run into
        // the fields behind it.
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
        // The root carries the mini stream's start and size; a plain storage has neither and keeps
        // the zeros.
        if (n == root_) {
            Put32(d + 116, e.start);
            Put64(d + 120, miniBytes);
        } else if (n->type == STGTY_STREAM) {
            Put32(d + 116, n->size ? e.start : kEndOfChain);
            Put64(d + 120, n->size);
        }
        out.Put(d, sizeof d);
    }
    // The directory fills whole sectors of 4 entries, so 5 elements are followed by 3 unused ones.
    // Their links are set explicitly because 0 is the root's id.
    for (uint64_t i = entries.size(); i < dirSectors * 4; ++i) {
        unsigned char d[kEntrySize] = {};
        Put32(d + 68, kNoStream);
        Put32(d + 72, kNoStream);
        Put32(d + 76, kNoStream);
        out.Put(d, sizeof d);
    }

    // The FAT is written in sector order, so these groups must follow the layout computed above:
    // large streams, mini stream, mini FAT, directory, FAT, DIFAT. Adding or moving a region means
    // changing both places.
    for (const Entry& e : entries)
        if (e.node->type == STGTY_STREAM && e.node->size >= kMiniCutoff) chainOf(e.start, CeilDiv(e.node->size, 512));
    chainOf(miniStart, miniSectors);
    chainOf(miniFatStart, miniFatSectors);
    chainOf(dirStart, dirSectors);
    for (uint64_t i = 0; i < fatSectors; ++i)
        out.Put32(kFatSect);
    for (uint64_t i = 0; i < difatSectors; ++i)
        out.Put32(kDifSect);
    // Entries past the last sector are free: a file of 23 sectors has one FAT sector with 105 of
    // them.
    for (uint64_t i = total; i < fatSectors * perSector; ++i)
        out.Put32(kFreeSect);

    for (uint64_t d = 0; d < difatSectors; ++d) {
        for (uint64_t i = 0; i < perSector - 1; ++i) {
            // The DIFAT carries on after the 109 numbers in the header, 127 to a sector: the first
            // DIFAT sector begins with FAT sector 109 and the second with 236.
            const uint64_t fat = 109 + d * (perSector - 1) + i;
            out.Put32(fat < fatSectors ? static_cast<uint32_t>(fatStart + fat) : kFreeSect);
        }
        out.Put32(d + 1 < difatSectors ? static_cast<uint32_t>(difatStart + d + 1) : kEndOfChain);
    }

    // Finish has to come before the image is taken over or the file is cut, as the last data may
    // still be in the buffer.
    if (!out.Finish()) return STG_E_WRITEFAULT;
    if (fd_ < 0) {
        image_ = std::move(image);
        fileSize_ = image_.size();
    } else {
        // The new layout can be shorter than the old one; cutting the file here removes the old
        // tail, which would otherwise count as further sectors at the next opening.
        if (::ftruncate(fd_, static_cast<off_t>(out.Written())) != 0) return STG_E_WRITEFAULT;
        fileSize_ = out.Written();
    }
    return S_OK;
}

} // namespace gx::ole::cfb
