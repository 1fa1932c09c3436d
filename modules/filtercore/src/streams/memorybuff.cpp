/*
 * Provides a stream buffer with two modes: storage of its own that grows as it is written, or a
 * read-only view of bytes held elsewhere, such as a resource of the module. Written bytes sit in
 * the put area, which overflow enlarges, and they become readable when underflow widens the get
 * area to the high mark, the furthest point written. Read and write positions are separate.
 * SetBuffer drops the storage and the held resource before it switches to the view.
 */
#include "streams/memorybuff.h"

#include "filtermodule.h"

#include <algorithm>
#include <climits>
#include <cstring>

CMemoryBuffWithPosition::CMemoryBuffWithPosition() = default;

CMemoryBuffWithPosition::~CMemoryBuffWithPosition() {
    ReleaseResource();
    ReleaseStore();
}

void CMemoryBuffWithPosition::ReleaseResource() {
    if (m_resource == nullptr) return;
    (void)UnlockResource(m_resource);
    FreeResource(m_resource);
    m_resource = nullptr;
}

void CMemoryBuffWithPosition::ReleaseStore() {
    delete[] m_store;
    m_store = nullptr;
    m_capacity = 0;
    m_high = 0;
}

int CMemoryBuffWithPosition::LoadSeed(int is2D) {
    HINSTANCE instance = GetFilterInstance();
    HRSRC found = FindResourceA(instance, is2D ? "IDR_RCDATA_2D" : "IDR_RCDATA_3D", RT_RCDATA);
    if (found == nullptr) return 0;
    DWORD size = SizeofResource(instance, found);
    if (size == 0) return 0;
    HGLOBAL loaded = LoadResource(instance, found);
    if (loaded == nullptr) return 0;
    void* bytes = LockResource(loaded);
    if (bytes == nullptr) {
        FreeResource(loaded);
        return 0;
    }
    // SetBuffer releases whatever resource is held, so the new handle is stored only after it. In
    // the other order the bytes just attached would be freed at once.
    SetBuffer(bytes, size);
    m_resource = loaded;
    return 1;
}

int CMemoryBuffWithPosition::SetBuffer(const void* data, std::size_t length) {
    // Null or empty input still answers 1 and leaves the current contents and positions as they
    // were.
    if (data == nullptr || length == 0) return 1;
    ReleaseResource();
    ReleaseStore();
    m_external = true;
    // The area is only read: no put area is set, so nothing writes through the cast.
    char* start = const_cast<char*>(static_cast<const char*>(data));
    setp(nullptr, nullptr);
    setg(start, start, start + length);
    return 1;
}

std::size_t CMemoryBuffWithPosition::UpdateHigh() {
    // The standard block write can fill the put area without calling overflow, so the mark is
    // caught up from the put pointer here. It does not go down on a seek: after 10 bytes and a
    // seek back to 4 it stays at 10.
    if (!m_external) m_high = std::max(m_high, static_cast<std::size_t>(pptr() - pbase()));
    return m_high;
}

std::size_t CMemoryBuffWithPosition::GetSize() const {
    if (m_external) return static_cast<std::size_t>(egptr() - eback());
    return std::max(m_high, static_cast<std::size_t>(pptr() - pbase()));
}

const char* CMemoryBuffWithPosition::GetData() const {
    return m_external ? eback() : m_store;
}

std::size_t CMemoryBuffWithPosition::GetReadPosition() const {
    return static_cast<std::size_t>(gptr() - eback());
}

std::size_t CMemoryBuffWithPosition::GetWritePosition() const {
    return static_cast<std::size_t>(pptr() - pbase());
}

// Puts the put pointer at `pos` of the storage (pbump takes an int).
void CMemoryBuffWithPosition::SetPut(std::size_t pos) {
    setp(m_store, m_store + m_capacity);
    while (pos > static_cast<std::size_t>(INT_MAX)) {
        pbump(INT_MAX);
        pos -= INT_MAX;
    }
    pbump(static_cast<int>(pos));
}

CMemoryBuffWithPosition::int_type CMemoryBuffWithPosition::underflow() {
    if (!m_external) {
        // Bytes written since the last read become readable.
        std::size_t high = UpdateHigh();
        std::size_t at = static_cast<std::size_t>(gptr() - eback());
        setg(m_store, m_store + at, m_store + high);
    }
    if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
    return traits_type::eof();
}

CMemoryBuffWithPosition::int_type CMemoryBuffWithPosition::overflow(int_type c) {
    if (m_external) return traits_type::eof();
    // An eof argument asks for no character to be stored, so it reports success without growing.
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    std::size_t pos = static_cast<std::size_t>(pptr() - pbase());
    std::size_t high = UpdateHigh();
    if (pos >= m_capacity) {
        // Capacity runs 256, 512, 1024 and so on. The new block is allocated before anything
        // changes, so a failed allocation leaves the buffer intact.
        std::size_t capacity = std::max<std::size_t>(m_capacity * 2, 256);
        char* grown = new char[capacity];
        if (high > 0) std::memcpy(grown, m_store, high);
        std::size_t at = static_cast<std::size_t>(gptr() - eback());
        delete[] m_store;
        m_store = grown;
        m_capacity = capacity;
        // Both areas still point into the deleted block, so they are rebuilt from offsets taken
        // earlier.
        setg(m_store, m_store + at, m_store + high);
        SetPut(pos);
    }
    *pptr() = traits_type::to_char_type(c);
    pbump(1);
    UpdateHigh();
    return c;
}

std::streamsize CMemoryBuffWithPosition::showmanyc() {
    if (m_external) return -1;
    std::size_t high = UpdateHigh();
    std::size_t at = static_cast<std::size_t>(gptr() - eback());
    return at < high ? static_cast<std::streamsize>(high - at) : -1;
}

CMemoryBuffWithPosition::pos_type CMemoryBuffWithPosition::seekoff(off_type off, std::ios_base::seekdir dir,
                                                                   std::ios_base::openmode which) {
    const pos_type failed = pos_type(off_type(-1));
    bool in = (which & std::ios_base::in) != 0;
    bool out = (which & std::ios_base::out) != 0 && !m_external;
    if (!in && !out) return failed;
    // The two positions may differ, so a move relative to "the current one" has no single meaning
    // for both.
    if (in && out && dir == std::ios_base::cur) return failed;
    off_type size = static_cast<off_type>(m_external ? GetSize() : UpdateHigh());
    off_type base = 0;
    if (dir == std::ios_base::cur)
        base = in ? gptr() - eback() : pptr() - pbase();
    else if (dir == std::ios_base::end)
        base = size;
    off_type target = base + off;
    // A target equal to the size is allowed: it is the end, where the next write appends.
    if (target < 0 || target > size) return failed;
    if (in) {
        if (m_external)
            setg(eback(), eback() + target, egptr());
        else
            setg(m_store, m_store + target, m_store + size);
    }
    if (out) SetPut(static_cast<std::size_t>(target));
    return pos_type(target);
}

CMemoryBuffWithPosition::pos_type CMemoryBuffWithPosition::seekpos(pos_type pos,
                                                                   std::ios_base::openmode which) {
    return seekoff(off_type(pos), std::ios_base::beg, which);
}
