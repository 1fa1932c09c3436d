// IStorage, IStream and IEnumSTATSTG over a compound file's model (storagedoc.h), in direct mode: what
// an element holds is the document's at once, and the document writes the file on a commit and when
// its last interface goes.
#include "gxstorage.h"
#include "gxwin.h"
#include "storagedoc.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>
#include <sys/stat.h>

namespace {

using gx::ole::cfb::CheckName;
using gx::ole::cfb::Document;
using gx::ole::cfb::FoldName;
using gx::ole::cfb::Node;

// Gives COM access to a compound file held as a tree of nodes in a Document. The Stg functions
// open a Document on a file or on memory and wrap its root in an ElementStorage, from which
// further storages, streams and enumerators are made. These objects share the Document through a
// shared_ptr and point at nodes inside it, so edits made through one are seen by the others. A
// node can be destroyed while objects still refer to it; storages and streams therefore test its
// gone flag and answer STG_E_REVERTED.
constexpr DWORD kAccessMask = 0x3;
constexpr DWORD kShareMask = 0x70;

// The access is a number in the low two bits, not a set of flags: read is 0, write 1, read-write
// 2. It has to be compared as a whole, since a read mode has no bit to test.
bool CanWrite(DWORD mode) { return (mode & kAccessMask) == STGM_WRITE || (mode & kAccessMask) == STGM_READWRITE; }
// Relies on CheckMode having refused the value 3, which would count as readable here.
bool CanRead(DWORD mode) { return (mode & kAccessMask) != STGM_WRITE; }

// Flags this layer does not give: transactions, priority, conversion and the rest of the non-direct
// modes; an access value of 3.
HRESULT CheckMode(DWORD mode) {
    // Anything outside the mask is refused. STGM_CREATE | STGM_SHARE_EXCLUSIVE | STGM_READWRITE,
    // 0x1012, passes; adding STGM_TRANSACTED, 0x10000, does not.
    constexpr DWORD known = kAccessMask | kShareMask | STGM_CREATE;
    if ((mode & ~known) != 0 || (mode & kAccessMask) == 3) return STG_E_INVALIDFLAG;
    return S_OK;
}
// An element is opened share-exclusive, as in direct mode on the platform.
HRESULT CheckElementMode(DWORD mode) {
    const HRESULT hr = CheckMode(mode);
    if (FAILED(hr)) return hr;
    return (mode & kShareMask) == STGM_SHARE_EXCLUSIVE ? S_OK : STG_E_INVALIDFLAG;
}

// Copies the text into a NUL-terminated block that the receiver frees with CoTaskMemFree. Null
// means that memory ran out.
LPOLESTR TaskString(std::u16string_view text) {
    auto* p = static_cast<LPOLESTR>(CoTaskMemAlloc((text.size() + 1) * sizeof(OLECHAR)));
    if (!p) return nullptr;
    std::copy(text.begin(), text.end(), p);
    p[text.size()] = 0;
    return p;
}

// The name is passed apart from the node because a root reports its file's path and an enumerator
// the name it saved. The caller owns pwcsName; with STATFLAG_NONAME it stays null from the
// clearing at the top. Storages report a size of 0.
HRESULT FillStat(const Node* node, std::u16string_view name, DWORD mode, DWORD flag, STATSTG* stat) {
    *stat = STATSTG{};
    if (flag != STATFLAG_NONAME) {
        stat->pwcsName = TaskString(name);
        if (!stat->pwcsName) return STG_E_INSUFFICIENTMEMORY;
    }
    stat->type = node->type;
    stat->cbSize.QuadPart = node->type == STGTY_STREAM ? node->size : 0;
    stat->mtime = node->mtime;
    stat->ctime = node->ctime;
    stat->grfMode = mode;
    stat->clsid = node->clsid;
    stat->grfStateBits = node->stateBits;
    return S_OK;
}

// Supplies the count and interface lookup for the four-method classes below. An object is born
// with one reference, which belongs to whoever receives it from new, so the creating methods don't
// call AddRef.
template <class Interface>
class RefCounted : public Interface {
public:
    STDMETHODIMP_(ULONG) AddRef() override { return ++refs_; }
    STDMETHODIMP_(ULONG) Release() override {
        // The count is kept in a local because refs_ is gone after the delete, and another thread
        // could change it in between.
        const ULONG left = --refs_;
        if (left == 0) delete this;
        return left;
    }

protected:
    // Protected, so outside code can't delete an object past its count; Release is the way to end
    // it.
    virtual ~RefCounted() = default;
    // Adds a reference for the caller on success and clears the pointer when no interface matches.
    // IUnknown is answered for every class without being in its list.
    HRESULT Answer(REFIID riid, void** object, std::initializer_list<const IID*> iids) {
        if (!object) return E_POINTER;
        if (IsEqualGUID(riid, IID_IUnknown)) {
            *object = static_cast<Interface*>(this);
            AddRef();
            return S_OK;
        }
        for (const IID* iid : iids)
            if (IsEqualGUID(riid, *iid)) {
                *object = static_cast<Interface*>(this);
                AddRef();
                return S_OK;
            }
        *object = nullptr;
        return E_NOINTERFACE;
    }

private:
    std::atomic<ULONG> refs_{1};
};

// ---- streams ------------------------------------------------------------------------------------

class ElementStream final : public RefCounted<IStream> {
public:
    // Several streams can be open on one node. They share its bytes and size, but each has its own
    // mode and position.
    ElementStream(std::shared_ptr<Document> doc, Node* node, DWORD mode)
        : doc_(std::move(doc)), node_(node), mode_(mode) {}

    STDMETHODIMP QueryInterface(REFIID riid, void** object) override {
        return Answer(riid, object, {&IID_ISequentialStream, &IID_IStream});
    }
    STDMETHODIMP Read(void* pv, ULONG cb, ULONG* pcbRead) override {
        if (pcbRead) *pcbRead = 0;
        if (!pv && cb) return STG_E_INVALIDPOINTER;
        if (node_->gone) return STG_E_REVERTED;
        if (!CanRead(mode_)) return STG_E_ACCESSDENIED;
        size_t got = 0;
        const HRESULT hr = doc_->Read(node_, pos_, pv, cb, &got);
        // Moves by what was really read, whatever the result code, so the position agrees with the
        // count reported to the caller.
        pos_ += got;
        if (pcbRead) *pcbRead = static_cast<ULONG>(got);
        return hr;
    }
    // Writes at the position and grows the stream when needed. The position and size change after
    // memory has been secured, so a failed allocation leaves both as they were.
    STDMETHODIMP Write(const void* pv, ULONG cb, ULONG* pcbWritten) override {
        if (pcbWritten) *pcbWritten = 0;
        if (!pv && cb) return STG_E_INVALIDPOINTER;
        if (node_->gone) return STG_E_REVERTED;
        if (!CanWrite(mode_)) return STG_E_ACCESSDENIED;
        // An empty write returns before anything is loaded, grown or touched, even when the
        // position lies past the end.
        if (cb == 0) return S_OK;
        if (pos_ + cb > gx::ole::cfb::kMaxStreamSize) return STG_E_MEDIUMFULL;
        // The code below takes node_->bytes for the stream's full content, so this has to succeed
        // before the bytes are measured or changed.
        HRESULT hr = doc_->Materialize(node_);
        if (FAILED(hr)) return hr;
        auto& bytes = node_->bytes;
        try {
            // Seek may have left the position past the end; resize fills the gap with zeros. With
            // 10 bytes, position 15 and 5 bytes to write, the stream grows to 20 and bytes 10 to
            // 14 are zero.
            if (bytes.size() < pos_ + cb) {
                // At least doubles the room, so a long run of small writes doesn't copy the stream
                // each time. With a capacity of 4096 and 4100 bytes needed, 8192 are reserved.
                if (bytes.capacity() < pos_ + cb) bytes.reserve(std::max<size_t>(pos_ + cb, 2 * bytes.capacity()));
                bytes.resize(static_cast<size_t>(pos_ + cb));
            }
        } catch (const std::bad_alloc&) {
            return STG_E_MEDIUMFULL;
        }
        std::memcpy(bytes.data() + pos_, pv, cb);
        // Seek, SetSize and Stat go by node_->size, so it must follow the vector. A write inside
        // the stream leaves it unchanged.
        node_->size = bytes.size();
        pos_ += cb;
        doc_->Touch();
        if (pcbWritten) *pcbWritten = cb;
        return S_OK;
    }
    // Moves this object's position alone. Going past the end is allowed and does not grow the
    // stream; a later Write does. On failure neither the position nor newPosition changes.
    STDMETHODIMP Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* newPosition) override {
        if (node_->gone) return STG_E_REVERTED;
        int64_t base = 0;
        switch (origin) {
        case STREAM_SEEK_SET: base = 0; break;
        case STREAM_SEEK_CUR: base = static_cast<int64_t>(pos_); break;
        case STREAM_SEEK_END: base = static_cast<int64_t>(node_->size); break;
        default: return STG_E_INVALIDFUNCTION;
        }
        // Tested before the addition, which could otherwise overflow. From the end of a 100-byte
        // stream, -30 gives 70, while -130 is refused because 100 < 130.
        if (move.QuadPart < 0 ? base < -move.QuadPart : move.QuadPart > INT64_MAX - base) return STG_E_INVALIDFUNCTION;
        pos_ = static_cast<uint64_t>(base + move.QuadPart);
        if (newPosition) newPosition->QuadPart = pos_;
        return S_OK;
    }
    // Cuts the stream or extends it with zeros. Positions stay where they are, so after a cut this
    // or another stream object may stand past the end.
    STDMETHODIMP SetSize(ULARGE_INTEGER size) override {
        if (node_->gone) return STG_E_REVERTED;
        if (!CanWrite(mode_)) return STG_E_ACCESSDENIED;
        if (size.QuadPart > gx::ole::cfb::kMaxStreamSize) return STG_E_MEDIUMFULL;
        // Nothing would change, so the content need not be loaded nor the document touched.
        if (size.QuadPart == node_->size) return S_OK;
        HRESULT hr = doc_->Materialize(node_);
        if (FAILED(hr)) return hr;
        try {
            node_->bytes.resize(static_cast<size_t>(size.QuadPart));
        } catch (const std::bad_alloc&) {
            return STG_E_MEDIUMFULL;
        }
        node_->size = size.QuadPart;
        doc_->Touch();
        return S_OK;
    }
    // Copies from this stream's position to the target's, moving both. A cb larger than what
    // remains is fine: the loop stops when Read gives nothing.
    STDMETHODIMP CopyTo(IStream* target, ULARGE_INTEGER cb, ULARGE_INTEGER* pcbRead,
                        ULARGE_INTEGER* pcbWritten) override {
        if (pcbRead) pcbRead->QuadPart = 0;
        if (pcbWritten) pcbWritten->QuadPart = 0;
        if (!target) return STG_E_INVALIDPOINTER;
        unsigned char buffer[64 * 1024];
        uint64_t left = cb.QuadPart, read = 0, written = 0;
        HRESULT hr = S_OK;
        while (left) {
            ULONG got = 0, put = 0;
            // The request is capped by the buffer before the cast, so a 64-bit count can't be cut
            // off. 150000 bytes go as 65536, 65536 and 18928.
            hr = Read(buffer, static_cast<ULONG>(std::min<uint64_t>(left, sizeof buffer)), &got);
            if (FAILED(hr) || got == 0) break;
            read += got;
            left -= got;
            hr = target->Write(buffer, got, &put);
            written += put;
            if (FAILED(hr)) break;
        }
        // Filled in after a failure too, so the caller learns how far the copy got.
        if (pcbRead) pcbRead->QuadPart = read;
        if (pcbWritten) pcbWritten->QuadPart = written;
        return hr;
    }
    // Writes go straight into the shared node, so a stream has nothing pending. Saving to the file
    // is left to the storage's Commit and to the document.
    STDMETHODIMP Commit(DWORD) override { return node_->gone ? STG_E_REVERTED : S_OK; }
    STDMETHODIMP Revert() override { return S_OK; }
    STDMETHODIMP LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return STG_E_INVALIDFUNCTION; }
    STDMETHODIMP UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return STG_E_INVALIDFUNCTION; }
    STDMETHODIMP Stat(STATSTG* stat, DWORD flag) override {
        if (!stat) return STG_E_INVALIDPOINTER;
        if (node_->gone) return STG_E_REVERTED;
        return FillStat(node_, node_->name, mode_, flag, stat);
    }
    // The clone starts at the same position and then moves on its own. Both work on the same node,
    // so a write through one can be read through the other.
    STDMETHODIMP Clone(IStream** out) override {
        if (!out) return STG_E_INVALIDPOINTER;
        *out = nullptr;
        if (node_->gone) return STG_E_REVERTED;
        auto* clone = new (std::nothrow) ElementStream(doc_, node_, mode_);
        if (!clone) return STG_E_INSUFFICIENTMEMORY;
        clone->pos_ = pos_;
        *out = clone;
        return S_OK;
    }

private:
    std::shared_ptr<Document> doc_;
    Node* node_;
    DWORD mode_;
    uint64_t pos_ = 0;
};

// ---- enumeration --------------------------------------------------------------------------------

struct ElementInfo {
    // A copy, so the list keeps the name it was built with.
    std::u16string name;
    // Points at the live node: size, times and class are read when Next reaches the item, not when
    // the list was made.
    const Node* node;
};

class ElementEnum final : public RefCounted<IEnumSTATSTG> {
public:
    // Holding the document keeps it alive while the enumerator is in use, even after the caller
    // has released the storage it came from.
    ElementEnum(std::shared_ptr<Document> doc, std::shared_ptr<const std::vector<ElementInfo>> items)
        : doc_(std::move(doc)), items_(std::move(items)) {}

    STDMETHODIMP QueryInterface(REFIID riid, void** object) override {
        return Answer(riid, object, {&IID_IEnumSTATSTG});
    }
    // Each filled entry owns a name that the caller frees. S_FALSE says that fewer than celt were
    // left; the entries counted in fetched are still valid.
    STDMETHODIMP Next(ULONG celt, STATSTG* rgelt, ULONG* fetched) override {
        if (fetched) *fetched = 0;
        if (!rgelt) return STG_E_INVALIDPOINTER;
        if (celt > 1 && !fetched) return STG_E_INVALIDPARAMETER;
        ULONG n = 0;
        for (; n < celt && at_ < items_->size(); ++n, ++at_) {
            const ElementInfo& item = (*items_)[at_];
            const HRESULT hr = FillStat(item.node, item.name, 0, STATFLAG_DEFAULT, &rgelt[n]);
            if (FAILED(hr)) {
                // The caller gets no count on failure and so can't free these names itself.
                for (ULONG i = 0; i < n; ++i)
                    CoTaskMemFree(rgelt[i].pwcsName);
                return hr;
            }
        }
        if (fetched) *fetched = n;
        return n == celt ? S_OK : S_FALSE;
    }
    STDMETHODIMP Skip(ULONG celt) override {
        const size_t left = items_->size() - at_;
        // Stops at the end, so at_ does not pass the list's size and the subtraction above can't
        // wrap.
        at_ += std::min<size_t>(celt, left);
        return celt <= left ? S_OK : S_FALSE;
    }
    STDMETHODIMP Reset() override {
        at_ = 0;
        return S_OK;
    }
    STDMETHODIMP Clone(IEnumSTATSTG** out) override {
        if (!out) return STG_E_INVALIDPOINTER;
        auto* clone = new (std::nothrow) ElementEnum(doc_, items_);
        if (!clone) return STG_E_INSUFFICIENTMEMORY;
        // The copy goes on from the same place; the item list itself is shared, as it is const.
        clone->at_ = at_;
        *out = clone;
        return S_OK;
    }

private:
    std::shared_ptr<Document> doc_;
    std::shared_ptr<const std::vector<ElementInfo>> items_; // what the storage held when asked
    size_t at_ = 0;
};

// ---- storages -----------------------------------------------------------------------------------

class ElementStorage final : public RefCounted<IStorage> {
public:
    // The mode limits what can be done below this storage: an element can't be opened for writing
    // or created through a storage that was opened for reading.
    ElementStorage(std::shared_ptr<Document> doc, Node* node, DWORD mode)
        : doc_(std::move(doc)), node_(node), mode_(mode) {}

    // A borrowed pointer, valid while this storage is held.
    Document* Doc() const { return doc_.get(); }
    bool IsRoot() const { return node_ == doc_->Root(); }

    STDMETHODIMP QueryInterface(REFIID riid, void** object) override {
        return Answer(riid, object, {&IID_IStorage});
    }

    // CreateElement checks the arguments, clears the out pointer and makes the node; what remains
    // is to wrap that node. CreateStorage works the same way with another type.
    STDMETHODIMP CreateStream(const OLECHAR* name, DWORD mode, DWORD, DWORD, IStream** out) override {
        Node* node = nullptr;
        const HRESULT hr = CreateElement(name, mode, STGTY_STREAM, &node, out);
        if (FAILED(hr)) return hr;
        *out = new (std::nothrow) ElementStream(doc_, node, mode);
        return *out ? S_OK : STG_E_INSUFFICIENTMEMORY;
    }
    // OpenElement does the lookup and the checks, including the one for a null out pointer, so the
    // assignment below can rely on it.
    STDMETHODIMP OpenStream(const OLECHAR* name, void* reserved1, DWORD mode, DWORD, IStream** out) override {
        if (reserved1) return STG_E_INVALIDPARAMETER;
        Node* node = nullptr;
        const HRESULT hr = OpenElement(name, mode, STGTY_STREAM, &node, out);
        if (FAILED(hr)) return hr;
        *out = new (std::nothrow) ElementStream(doc_, node, mode);
        return *out ? S_OK : STG_E_INSUFFICIENTMEMORY;
    }
    STDMETHODIMP CreateStorage(const OLECHAR* name, DWORD mode, DWORD, DWORD, IStorage** out) override {
        Node* node = nullptr;
        const HRESULT hr = CreateElement(name, mode, STGTY_STORAGE, &node, out);
        if (FAILED(hr)) return hr;
        *out = new (std::nothrow) ElementStorage(doc_, node, mode);
        return *out ? S_OK : STG_E_INSUFFICIENTMEMORY;
    }
    STDMETHODIMP OpenStorage(const OLECHAR* name, IStorage* priority, DWORD mode, SNB exclude, DWORD,
                             IStorage** out) override {
        // Neither a priority storage nor an exclusion list is supported, so passing one is an
        // error rather than being ignored.
        if (priority || exclude) return STG_E_INVALIDPARAMETER;
        Node* node = nullptr;
        const HRESULT hr = OpenElement(name, mode, STGTY_STORAGE, &node, out);
        if (FAILED(hr)) return hr;
        *out = new (std::nothrow) ElementStorage(doc_, node, mode);
        return *out ? S_OK : STG_E_INSUFFICIENTMEMORY;
    }
    STDMETHODIMP CopyTo(DWORD, const IID*, SNB, IStorage*) override { return STG_E_UNIMPLEMENTEDFUNCTION; }
    STDMETHODIMP MoveElementTo(const OLECHAR*, IStorage*, const OLECHAR*, DWORD) override {
        return STG_E_UNIMPLEMENTEDFUNCTION;
    }
    // Commits the document as a whole, not just the part below this storage. One opened for
    // reading has nothing to save and answers S_OK.
    STDMETHODIMP Commit(DWORD) override {
        if (node_->gone) return STG_E_REVERTED;
        return CanWrite(mode_) ? doc_->Commit() : S_OK;
    }
    STDMETHODIMP Revert() override { return S_OK; }
    // Lists the direct children as they are now. Elements added later don't appear in the
    // enumerator, which walks its own vector and not the node's children.
    STDMETHODIMP EnumElements(DWORD, void*, DWORD, IEnumSTATSTG** out) override {
        if (!out) return STG_E_INVALIDPOINTER;
        *out = nullptr;
        if (node_->gone) return STG_E_REVERTED;
        try {
            auto items = std::make_shared<std::vector<ElementInfo>>();
            items->reserve(node_->children.size());
            for (const auto& [key, child] : node_->children)
                items->push_back(ElementInfo{child->name, child});
            *out = new ElementEnum(doc_, std::move(items));
        } catch (const std::bad_alloc&) {
            return STG_E_INSUFFICIENTMEMORY;
        }
        return S_OK;
    }
    // The lookup comes before the access check, so a missing name gives STG_E_FILENOTFOUND even
    // when the storage is read-only.
    STDMETHODIMP DestroyElement(const OLECHAR* name) override {
        Node* node = nullptr;
        HRESULT hr = Find(name, &node);
        if (FAILED(hr)) return hr;
        if (!CanWrite(mode_)) return STG_E_ACCESSDENIED;
        // Streams or storages may still be open on this node and will read its gone flag, so the
        // node's memory has to stay valid after this call.
        doc_->Destroy(node);
        return S_OK;
    }
    STDMETHODIMP RenameElement(const OLECHAR*, const OLECHAR*) override { return STG_E_UNIMPLEMENTEDFUNCTION; }
    STDMETHODIMP SetElementTimes(const OLECHAR*, const FILETIME*, const FILETIME*, const FILETIME*) override {
        return STG_E_UNIMPLEMENTEDFUNCTION;
    }
    STDMETHODIMP SetClass(REFCLSID clsid) override {
        if (node_->gone) return STG_E_REVERTED;
        if (!CanWrite(mode_)) return STG_E_ACCESSDENIED;
        node_->clsid = clsid;
        doc_->Touch();
        return S_OK;
    }
    STDMETHODIMP SetStateBits(DWORD bits, DWORD mask) override {
        if (node_->gone) return STG_E_REVERTED;
        if (!CanWrite(mode_)) return STG_E_ACCESSDENIED;
        // Changes the bits chosen by the mask and keeps the rest. State 0x3 with bits 0x5 and mask
        // 0x4 gives 0x7: bit 0 of the argument is outside the mask and has no effect.
        node_->stateBits = (node_->stateBits & ~mask) | (bits & mask);
        doc_->Touch();
        return S_OK;
    }
    STDMETHODIMP Stat(STATSTG* stat, DWORD flag) override {
        if (!stat) return STG_E_INVALIDPOINTER;
        if (node_->gone) return STG_E_REVERTED;
        // The root answers its file's path, as the platform does.
        std::u16string name = IsRoot() ? gx::Utf8ToWide(doc_->Path()) : node_->name;
        return FillStat(node_, name, mode_, flag, stat);
    }

private:
    // Finds a direct child of this storage; names are not paths. The out node is written on
    // success alone.
    HRESULT Find(const OLECHAR* name, Node** out) {
        std::u16string checked;
        HRESULT hr = CheckName(name, &checked);
        // No element can have a name that CheckName refuses, so for a lookup the honest answer is
        // that it isn't there. CreateElement passes the error on instead.
        if (FAILED(hr)) return hr == STG_E_INVALIDNAME ? STG_E_FILENOTFOUND : hr;
        if (node_->gone) return STG_E_REVERTED;
        // Children are keyed by the folded name, so a lookup has to fold as well; the spelling
        // given at creation stays in the node.
        const auto it = node_->children.find(FoldName(checked));
        if (it == node_->children.end()) return STG_E_FILENOTFOUND;
        *out = it->second;
        return S_OK;
    }
    // Shared by OpenStream and OpenStorage; the template parameter exists just so that either kind
    // of out pointer can be cleared. On success the node is set and the caller makes the object.
    template <class Out>
    HRESULT OpenElement(const OLECHAR* name, DWORD mode, DWORD type, Node** node, Out** out) {
        if (!out) return STG_E_INVALIDPOINTER;
        *out = nullptr;
        HRESULT hr = CheckElementMode(mode);
        if (FAILED(hr)) return hr;
        if (mode & STGM_CREATE) return STG_E_INVALIDFLAG;
        if (FAILED(hr = Find(name, node))) return hr;
        // Streams and storages share one set of names. Asking for the wrong kind is answered as if
        // the name were absent.
        if ((*node)->type != type) return STG_E_FILENOTFOUND;
        // Checked after the lookup, so a missing element is reported as missing whatever access
        // was asked for.
        if (CanWrite(mode) && !CanWrite(mode_)) return STG_E_ACCESSDENIED;
        return S_OK;
    }
    // Makes the node for CreateStream and CreateStorage. The arguments are checked before the tree
    // is changed, so a refused call leaves an existing element of that name alone.
    template <class Out>
    HRESULT CreateElement(const OLECHAR* name, DWORD mode, DWORD type, Node** node, Out** out) {
        if (!out) return STG_E_INVALIDPOINTER;
        *out = nullptr;
        std::u16string checked;
        HRESULT hr = CheckName(name, &checked);
        if (FAILED(hr)) return hr;
        if (FAILED(hr = CheckElementMode(mode))) return hr;
        if (node_->gone) return STG_E_REVERTED;
        // Both sides must allow writing: the storage because its children change, and the
        // requested mode because a new element starts empty.
        if (!CanWrite(mode) || !CanWrite(mode_)) return STG_E_ACCESSDENIED;
        try {
            const auto it = node_->children.find(FoldName(checked));
            // The match is by folded name and ignores the type, so with STGM_CREATE a new stream
            // can replace a storage, along with what was in it.
            if (it != node_->children.end()) {
                if (!(mode & STGM_CREATE)) return STG_E_FILEALREADYEXISTS;
                doc_->Destroy(it->second); // replaced by a new, empty element
            }
            *node = doc_->NewNode(std::move(checked), type, node_);
        } catch (const std::bad_alloc&) {
            return STG_E_INSUFFICIENTMEMORY;
        }
        doc_->Touch();
        return S_OK;
    }

    std::shared_ptr<Document> doc_;
    Node* node_;
    DWORD mode_;
};

// The common end of the open functions: passes on a failed open, otherwise wraps the document's
// root. The document may be null when hr is a failure, so hr has to be tested first.
HRESULT Root(HRESULT hr, std::shared_ptr<Document> doc, DWORD mode, IStorage** out) {
    if (FAILED(hr)) return hr;
    // Fetched before doc is moved into the constructor call, where it could already be empty.
    Node* root = doc->Root();
    *out = new (std::nothrow) ElementStorage(std::move(doc), root, mode);
    return *out ? S_OK : STG_E_INSUFFICIENTMEMORY;
}

// Counts up to the NUL and converts to UTF-8. The name must not be null; the callers have checked
// that.
std::string PathOf(const OLECHAR* name) {
    size_t n = 0;
    while (name[n])
        ++n;
    return gx::WideToUtf8(std::u16string_view(name, n));
}

} // namespace

extern "C" HRESULT StgCreateDocfile(const OLECHAR* pwcsName, DWORD grfMode, DWORD, IStorage** ppstgOpen) {
    if (!ppstgOpen) return STG_E_INVALIDPOINTER;
    *ppstgOpen = nullptr;
    if (!pwcsName || !*pwcsName) return STG_E_INVALIDNAME;
    HRESULT hr = CheckMode(grfMode);
    if (FAILED(hr)) return hr;
    // A new file is going to be written, so a read-only mode makes no sense here.
    if (!CanWrite(grfMode)) return STG_E_INVALIDFLAG;
    const std::string path = PathOf(pwcsName);
    struct stat st{};
    // Without STGM_CREATE an existing file is protected; with it, the test is skipped and the open
    // below starts afresh.
    if (!(grfMode & STGM_CREATE) && ::stat(gx::ToNativePath(path).c_str(), &st) == 0) return STG_E_FILEALREADYEXISTS;
    std::shared_ptr<Document> doc;
    // The first flag asks for a new document and the second for write access; StgOpenStorage
    // passes false and the access from its mode.
    hr = Document::OpenFile(path, true, true, &doc);
    return Root(hr, std::move(doc), grfMode, ppstgOpen);
}

extern "C" HRESULT StgOpenStorage(const OLECHAR* pwcsName, IStorage* pstgPriority, DWORD grfMode, SNB snbExclude,
                                  DWORD, IStorage** ppstgOpen) {
    if (!ppstgOpen) return STG_E_INVALIDPOINTER;
    *ppstgOpen = nullptr;
    if (pstgPriority || snbExclude) return STG_E_INVALIDPARAMETER;
    if (!pwcsName || !*pwcsName) return STG_E_INVALIDNAME;
    HRESULT hr = CheckMode(grfMode);
    if (FAILED(hr)) return hr;
    // Opening does not create, so the flag is refused rather than ignored.
    if (grfMode & STGM_CREATE) return STG_E_INVALIDFLAG;
    std::shared_ptr<Document> doc;
    hr = Document::OpenFile(PathOf(pwcsName), false, CanWrite(grfMode), &doc);
    return Root(hr, std::move(doc), grfMode, ppstgOpen);
}

// Gives S_OK for a compound file, S_FALSE for another file and an error when it can't be opened.
// S_FALSE counts as success, so callers must compare with S_OK and not use SUCCEEDED.
extern "C" HRESULT StgIsStorageFile(const OLECHAR* pwcsName) {
    if (!pwcsName || !*pwcsName) return STG_E_INVALIDNAME;
    std::FILE* f = gx::OpenFile(PathOf(pwcsName), "rb");
    if (!f) return STG_E_FILENOTFOUND;
    unsigned char head[8] = {};
    const size_t got = std::fread(head, 1, sizeof head, f);
    std::fclose(f);
    static constexpr unsigned char signature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    // The length is compared too, so a file shorter than 8 bytes gives S_FALSE.
    return got == sizeof head && std::memcmp(head, signature, sizeof head) == 0 ? S_OK : S_FALSE;
}

namespace gx::ole {

// Starts an empty document with no file behind it. The caller passes no mode, so the root gets
// read-write and exclusive access.
HRESULT StgCreateDocfileInMemory(IStorage** ppstgOpen) {
    if (!ppstgOpen) return STG_E_INVALIDPOINTER;
    *ppstgOpen = nullptr;
    std::shared_ptr<Document> doc;
    const HRESULT hr = Document::OpenMemory(nullptr, 0, true, true, &doc);
    return Root(hr, std::move(doc), STGM_READWRITE | STGM_SHARE_EXCLUSIVE, ppstgOpen);
}

HRESULT StgOpenStorageInMemory(const void* bytes, size_t size, DWORD grfMode, IStorage** ppstgOpen) {
    if (!ppstgOpen) return STG_E_INVALIDPOINTER;
    *ppstgOpen = nullptr;
    // A null pointer passes with size 0; whether an empty image can be opened is left to
    // OpenMemory.
    if (!bytes && size) return STG_E_INVALIDPOINTER;
    HRESULT hr = CheckMode(grfMode);
    if (FAILED(hr)) return hr;
    if (grfMode & STGM_CREATE) return STG_E_INVALIDFLAG;
    std::shared_ptr<Document> doc;
    hr = Document::OpenMemory(bytes, size, false, CanWrite(grfMode), &doc);
    return Root(hr, std::move(doc), grfMode, ppstgOpen);
}

// Returns the bytes of a whole in-memory document, which is why a nested storage or a file's
// storage is refused. The cast also gives null for a null root or another implementation's
// storage, and on failure the vector is left alone.
HRESULT StgGetMemoryImage(IStorage* root, std::vector<unsigned char>* bytes) {
    auto* storage = dynamic_cast<ElementStorage*>(root);
    if (!storage || !bytes || !storage->IsRoot() || !storage->Doc()->IsMemory()) return E_INVALIDARG;
    *bytes = storage->Doc()->Image();
    return S_OK;
}

} // namespace gx::ole
