// Reading dialog templates (classic and extended) back into fields, with every read bounds-checked.
#include "gxres.h"

namespace gx {

namespace {

// A cursor over memory it does not own, so the buffer must outlive it. A successful read moves the
// position on; a failed one may stop partway, as when Dword has its low word but not its high one,
// so a caller gives up at the first false.
class Reader {
public:
    Reader(const void* data, size_t size) : p_(static_cast<const uint8_t*>(data)), size_(size) {}

    bool Word(uint16_t& w) {
        // The first test keeps the unsigned subtraction in the second from wrapping to a huge
        // value.
        if (pos_ > size_ || size_ - pos_ < 2) return false;
        // Built from single bytes, low byte first, so the data needs no alignment: 34 12 gives
        // 0x1234.
        w = static_cast<uint16_t>(p_[pos_] | p_[pos_ + 1] << 8);
        pos_ += 2;
        return true;
    }
    bool Short(int16_t& s) {
        uint16_t w;
        if (!Word(w)) return false;
        s = static_cast<int16_t>(w);
        return true;
    }
    bool Byte(uint8_t& b) {
        if (pos_ >= size_) return false;
        b = p_[pos_++];
        return true;
    }
    bool Dword(uint32_t& d) {
        uint16_t lo, hi;
        if (!Word(lo) || !Word(hi)) return false;
        d = static_cast<uint32_t>(lo) | static_cast<uint32_t>(hi) << 16;
        return true;
    }
    bool Sz(std::u16string& s) {
        s.clear();
        // False means the data ran out before the terminating zero; s then holds what was read so
        // far.
        for (uint16_t w; Word(w);) {
            if (w == 0) return true;
            s.push_back(static_cast<char16_t>(w));
        }
        return false;
    }
    // A string, or 0xFFFF and an ordinal.
    bool SzOrOrdinal(bool& isOrdinal, uint16_t& ordinal, std::u16string& s) {
        // The first word is either the marker or already the first character, so the position is
        // kept to read it again as text. An empty string works the same way: its zero is read
        // twice.
        size_t save = pos_;
        uint16_t w;
        if (!Word(w)) return false;
        isOrdinal = w == 0xFFFF;
        if (isOrdinal) return Word(ordinal);
        pos_ = save;
        return Sz(s);
    }
    bool Bytes(size_t n, std::vector<uint8_t>& out) {
        if (n > size_ - pos_) return false;
        out.assign(p_ + pos_, p_ + pos_ + n);
        pos_ += n;
        return true;
    }
    bool Align4() {
        // Rounds up relative to the start of the template, not to the memory address: 5 becomes 8,
        // and 8 stays 8.
        size_t next = (pos_ + 3) & ~size_t(3);
        if (next > size_) return false;
        pos_ = next;
        return true;
    }

private:
    const uint8_t* p_;
    size_t size_;
    size_t pos_ = 0;
};

constexpr uint32_t kDsSetFont = 0x40, kDsShellFont = 0x48;

} // namespace

bool ParseDialogTemplate(const void* data, size_t size, DialogTemplateInfo& out) {
    out = DialogTemplateInfo{};
    if (data == nullptr) return false;
    Reader r(data, size);
    uint16_t version, signature, count;
    {
        // A second reader looks ahead because a classic template has no version or signature: the
        // same four bytes are its style, which r must still read.
        Reader peek(data, size);
        if (!peek.Word(version) || !peek.Word(signature)) return false;
    }
    out.extended = version == 1 && signature == 0xFFFF;
    if (out.extended) {
        if (!r.Word(version) || !r.Word(signature) || !r.Dword(out.helpId) || !r.Dword(out.exStyle) ||
            !r.Dword(out.style))
            return false;
    } else if (!r.Dword(out.style) || !r.Dword(out.exStyle)) {
        return false;
    }
    if (!r.Word(count) || !r.Short(out.x) || !r.Short(out.y) || !r.Short(out.cx) || !r.Short(out.cy))
        return false;
    if (!r.SzOrOrdinal(out.menuIsOrdinal, out.menuOrdinal, out.menuName)) return false;
    if (!r.SzOrOrdinal(out.classIsOrdinal, out.classOrdinal, out.className)) return false;
    if (!r.Sz(out.title)) return false;
    out.hasFont = (out.style & (kDsSetFont | kDsShellFont)) != 0;
    if (out.hasFont) {
        if (!r.Word(out.pointSize)) return false;
        // The classic form has just the point size before the typeface name.
        if (out.extended && (!r.Word(out.weight) || !r.Byte(out.italic) || !r.Byte(out.charset)))
            return false;
        if (!r.Sz(out.typeface)) return false;
    }
    // The count is 16 bits wide, so at most 65535 items are allocated before their data is
    // checked.
    out.items.resize(count);
    for (DialogItemInfo& item : out.items) {
        if (!r.Align4()) return false;
        if (out.extended) {
            if (!r.Dword(item.helpId) || !r.Dword(item.exStyle) || !r.Dword(item.style)) return false;
        } else if (!r.Dword(item.style) || !r.Dword(item.exStyle)) {
            return false;
        }
        if (!r.Short(item.x) || !r.Short(item.y) || !r.Short(item.cx) || !r.Short(item.cy)) return false;
        if (out.extended) {
            if (!r.Dword(item.id)) return false;
        } else {
            uint16_t id;
            if (!r.Word(id)) return false;
            item.id = id;
        }
        bool classIsOrdinal;
        if (!r.SzOrOrdinal(classIsOrdinal, item.classOrdinal, item.className)) return false;
        // The flag is local to this loop, so an ordinal of zero is what marks a class given by
        // name.
        if (!classIsOrdinal) item.classOrdinal = 0;
        if (!r.SzOrOrdinal(item.titleIsOrdinal, item.titleOrdinal, item.title)) return false;
        // Creation data: a byte count, then the bytes.
        uint16_t extra;
        if (!r.Word(extra)) return false;
        if (extra && !r.Bytes(extra, item.creationData)) return false;
    }
    return true;
}

} // namespace gx
