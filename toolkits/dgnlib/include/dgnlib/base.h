// The library's root protocol: every interface derives, as a virtual base, from IDPUnknown, whose
// operations are, in this order, add a reference, release, and the interface query. Every pointer the
// library hands out (factory, out-parameter, query) carries one reference, which its receiver
// releases exactly once.
#pragma once

#include <cstdint>
#include <iosfwd>

#define DGN_API __attribute__((visibility("default")))

namespace Dgn8 {

// An interface's identity: each interface has its constant `m_iid`, exported by the library.
struct Iid {
    uint32_t value;
    friend bool operator==(const Iid&, const Iid&) = default;
};

class DGN_API IDPUnknown {
public:
    // Answer the reference count after the change.
    virtual long AddRef() = 0;
    virtual long Release() = 0;
    // Non-zero, with a referenced pointer in *out, when the object offers the interface `iid`;
    // otherwise 0 with *out null.
    virtual int QueryInterface(const Iid& iid, void** out) = 0;

    static const Iid m_iid;

protected:
    virtual ~IDPUnknown();
};

// The typed form of the query: a referenced pointer to the interface, or null.
template <class Interface>
Interface* Query(IDPUnknown* object) {
    void* out = nullptr;
    if (object == nullptr || object->QueryInterface(Interface::m_iid, &out) == 0) return nullptr;
    return static_cast<Interface*>(out);
}

// The result of most operations: a code (0 is success, the others Windows system error numbers),
// with the source file and line that made it. It converts to its code, so two errors compare by code.
class DGN_API Error {
public:
    Error(uint32_t code = 0, const char* file = nullptr, int line = 0) // NOLINT: codes convert
        : m_code(code), m_file(file), m_line(line) {}

    operator uint32_t() const { return m_code; } // NOLINT: an error is used as its code
    uint32_t Code() const { return m_code; }
    const char* File() const { return m_file; }
    int Line() const { return m_line; }

private:
    uint32_t m_code;
    const char* m_file;
    int m_line;
};

DGN_API std::ostream& operator<<(std::ostream& out, const Error& error);

// An error made here, with this source file and line.
#define DGN_ERROR(code) ::Dgn8::Error((code), __FILE__, __LINE__)

} // namespace Dgn8
