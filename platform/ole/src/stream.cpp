// The memory stream of CreateStreamOnHGlobal: bytes in a vector, a position, and one reference count.
#include "objidl.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

namespace {

// Held through a shared_ptr so that a stream and its clones work on the same bytes: a write or
// resize through one is seen by the others.
struct Buffer {
    std::vector<unsigned char> bytes;
};

// A stream is a private position over a shared Buffer. Read, Write and CopyTo work at pos_ and
// move it on, while Seek sets it freely, even past the end, so code that subtracts pos_ from the
// size must first check that pos_ is smaller. The reference count is atomic, but the position and
// the bytes have no lock.
class MemoryStream final : public IStream {
public:
    MemoryStream(std::shared_ptr<Buffer> buffer, HGLOBAL owned) : buffer_(std::move(buffer)), owned_(owned) {}

    STDMETHODIMP QueryInterface(REFIID riid, void** object) override {
        if (!object) return E_POINTER;
        // IStream derives from ISequentialStream and IUnknown in a single line, so one pointer
        // serves all three ids.
        if (IsEqualGUID(riid, IID_IUnknown) || IsEqualGUID(riid, IID_ISequentialStream) ||
            IsEqualGUID(riid, IID_IStream)) {
            *object = static_cast<IStream*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ++refs_; }
    STDMETHODIMP_(ULONG) Release() override {
        // The result of the decrement is kept in a local because refs_ no longer exists after the
        // delete.
        const ULONG left = --refs_;
        if (left == 0) {
            if (owned_) GlobalFree(owned_);
            delete this;
        }
        return left;
    }

    STDMETHODIMP Read(void* pv, ULONG cb, ULONG* pcbRead) override {
        if (!pv && cb) return STG_E_INVALIDPOINTER;
        const auto& b = buffer_->bytes;
        // Reading at or past the end gives zero bytes and still S_OK, so callers find the end by
        // the count. With 10 bytes, position 8 and cb 5, n is 2 and the position becomes 10.
        const size_t n = pos_ < b.size() ? std::min<size_t>(cb, b.size() - pos_) : 0;
        if (n) std::memcpy(pv, b.data() + pos_, n);
        pos_ += n;
        if (pcbRead) *pcbRead = static_cast<ULONG>(n);
        return S_OK;
    }
    STDMETHODIMP Write(const void* pv, ULONG cb, ULONG* pcbWritten) override {
        if (!pv && cb) return STG_E_INVALIDPOINTER;
        auto& b = buffer_->bytes;
        try {
            // Growing comes before the copy, so running out of memory leaves bytes and position as
            // they were. A gap left by seeking past the end is filled with zeros: size 4, position
            // 10 and cb 2 give size 12 with bytes 4 to 9 zero.
            if (b.size() < pos_ + cb) b.resize(pos_ + cb);
        } catch (const std::bad_alloc&) {
            if (pcbWritten) *pcbWritten = 0;
            return STG_E_MEDIUMFULL;
        }
        if (cb) std::memcpy(b.data() + pos_, pv, cb);
        pos_ += cb;
        if (pcbWritten) *pcbWritten = cb;
        return S_OK;
    }
    STDMETHODIMP Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* newPosition) override {
        int64_t base = 0;
        switch (origin) {
        case STREAM_SEEK_SET: base = 0; break;
        case STREAM_SEEK_CUR: base = static_cast<int64_t>(pos_); break;
        case STREAM_SEEK_END: base = static_cast<int64_t>(buffer_->bytes.size()); break;
        default: return STG_E_INVALIDFUNCTION;
        }
        const int64_t target = base + move.QuadPart;
        // A position before the start is refused and pos_ stays put; one past the end is accepted,
        // and the buffer does not grow until a write. Size 10 with STREAM_SEEK_END and -3 gives 7.
        if (target < 0) return STG_E_INVALIDFUNCTION;
        pos_ = static_cast<size_t>(target);
        if (newPosition) newPosition->QuadPart = pos_;
        return S_OK;
    }
    STDMETHODIMP SetSize(ULARGE_INTEGER size) override {
        try {
            // New bytes are zero. The position is not moved, so after shrinking below it Read
            // returns nothing until a Seek.
            buffer_->bytes.resize(static_cast<size_t>(size.QuadPart));
        } catch (const std::bad_alloc&) {
            return STG_E_MEDIUMFULL;
        } catch (const std::length_error&) {
            return STG_E_MEDIUMFULL;
        }
        return S_OK;
    }
    STDMETHODIMP CopyTo(IStream* target, ULARGE_INTEGER cb, ULARGE_INTEGER* pcbRead,
                        ULARGE_INTEGER* pcbWritten) override {
        if (!target) return STG_E_INVALIDPOINTER;
        const auto& b = buffer_->bytes;
        const size_t avail = pos_ < b.size() ? b.size() - pos_ : 0;
        // The minimum is taken in 64 bits before narrowing, so a caller can pass a huge cb to mean
        // the rest of the stream.
        const size_t n = static_cast<size_t>(std::min<uint64_t>(cb.QuadPart, avail));
        ULONG written = 0;
        HRESULT hr = n ? target->Write(b.data() + pos_, static_cast<ULONG>(n), &written) : S_OK;
        pos_ += n;
        if (pcbRead) pcbRead->QuadPart = n;
        if (pcbWritten) pcbWritten->QuadPart = written;
        return hr;
    }
    // Writes land in the buffer at once, so there is nothing left to flush.
    STDMETHODIMP Commit(DWORD) override { return S_OK; }
    STDMETHODIMP Revert() override { return S_OK; }
    STDMETHODIMP LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return STG_E_INVALIDFUNCTION; }
    STDMETHODIMP UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return STG_E_INVALIDFUNCTION; }
    STDMETHODIMP Stat(STATSTG* stat, DWORD) override {
        if (!stat) return STG_E_INVALIDPOINTER;
        *stat = STATSTG{};
        // The cleared structure leaves the name null, so the caller has no string to free whatever
        // flags it passed.
        stat->type = STGTY_STREAM;
        stat->cbSize.QuadPart = buffer_->bytes.size();
        return S_OK;
    }
    STDMETHODIMP Clone(IStream** out) override {
        if (!out) return STG_E_INVALIDPOINTER;
        // The clone gets no handle, so the memory block is freed once, by the stream that was
        // given it. The bytes outlive that stream through the shared buffer.
        auto* clone = new (std::nothrow) MemoryStream(buffer_, nullptr);
        if (!clone) return E_OUTOFMEMORY;
        clone->pos_ = pos_;
        *out = clone;
        return S_OK;
    }

private:
    std::shared_ptr<Buffer> buffer_; // shared with clones
    // Freed by the last Release; null when the caller keeps the handle or gave none.
    HGLOBAL owned_;
    size_t pos_ = 0;
    // Starts at one, the reference handed to whoever created the stream.
    std::atomic<ULONG> refs_{1};
};

} // namespace

// Copies the block's bytes into a new buffer; a null handle starts an empty stream. The handle
// passes to the stream only once that has been constructed, so after a failure it still belongs to
// the caller.
extern "C" HRESULT CreateStreamOnHGlobal(HGLOBAL hGlobal, BOOL fDeleteOnRelease, LPSTREAM* ppstm) {
    if (!ppstm) return E_INVALIDARG;
    *ppstm = nullptr;
    auto buffer = std::make_shared<Buffer>();
    if (hGlobal) {
        const SIZE_T size = GlobalSize(hGlobal);
        const void* bytes = GlobalLock(hGlobal);
        if (!bytes) return E_INVALIDARG;
        const auto* p = static_cast<const unsigned char*>(bytes);
        buffer->bytes.assign(p, p + size);
        GlobalUnlock(hGlobal);
    }
    auto* stream = new (std::nothrow) MemoryStream(std::move(buffer), fDeleteOnRelease ? hGlobal : nullptr);
    if (!stream) return E_OUTOFMEMORY;
    *ppstm = stream;
    return S_OK;
}
