// Bytes through the kit's restore (SAT text or SAB data, chosen by the signature), the save at 400 and
// at 700, and the restore of each saved text; a save that cannot be restored is a finding.
#include "gx_fuzz.h"

#include "sat/acis.h"

#include <cstdarg>
#include <cstring>
#include <string>

namespace {

// Serves bytes from memory, first the fuzz input and later each saved text. It borrows the buffer,
// which must outlive it. m_pos never passes m_size, so the subtraction in Read cannot wrap.
class BytesIn : public ACIS::AUXStreamInImp {
public:
    BytesIn(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
    size_t Read(void* out, size_t size, size_t count) override {
        if (!out || size == 0) return 0;
        const size_t left = m_size - m_pos;
        // Copies whole items only, and dividing first keeps size * count from overflowing: with 10
        // bytes left, 3 items of 4 bytes give 8. The result counts bytes, not items, as the
        // interface asks.
        size_t n = count <= left / size ? size * count : (left / size) * size;
        std::memcpy(out, m_data + m_pos, n);
        m_pos += n;
        return n;
    }
    int Scan(const char*, void*) override { return 0; }
    long Tell() override { return static_cast<long>(m_pos); }
    int Seek(long position) override {
        // The end itself is a valid position; a Read from there returns 0.
        if (position < 0 || static_cast<size_t>(position) > m_size) return -1;
        m_pos = static_cast<size_t>(position);
        return 0;
    }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_pos = 0;
};

class TextOut : public ACIS::AUXStreamOutImp {
public:
    size_t Write(const void*, size_t, size_t) override { return 0; }
    int Print(const char* format, ...) override {
        va_list args;
        va_start(args, format);
        const char* text = va_arg(args, const char*);
        va_end(args);
        if (std::strcmp(format, "%s") != 0) gxfuzz::Finding("the kit printed with another format");
        text_ += text;
        return static_cast<int>(std::strlen(text));
    }
    std::string text_;
};

// A constant clock gives both saves the same date, so their texts can be compared byte for byte.
std::time_t FixedClock() {
    return 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ACIS::SetSaveClock(FixedClock);
    ACIS::Container container;
    try {
        BytesIn in(data, size);
        container.Restore(in);
    } catch (const ACIS::Exception&) {
        // Input the kit rejects with its own exception is an expected outcome; any other exception
        // leaves the function.
        return 0;
    }
    for (long version : {400L, 700L}) {
        TextOut out;
        try {
            container.Save(out, version, false, version == 700, true);
        } catch (const ACIS::Exception&) {
            continue; // records that this layout cannot carry, non-finite geometry
        }
        ACIS::Container again;
        try {
            BytesIn in(reinterpret_cast<const uint8_t*>(out.text_.data()), out.text_.size());
            again.Restore(in);
        } catch (const ACIS::Exception& e) {
            gxfuzz::Finding(std::string("a saved text does not restore: ") + e.what(), out.text_);
        }
        TextOut second;
        again.Save(second, version, false, version == 700, true);
        // The comparison is with the first save, not the input, which may be SAB or another
        // layout.
        if (second.text_ != out.text_)
            gxfuzz::Finding("restore and save is no fixed point", out.text_, second.text_);
    }
    return 0;
}
