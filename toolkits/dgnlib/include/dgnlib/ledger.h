// The ledger of the library's objects: how many of each kind are alive, so that a test can tell a
// reference kept (an object left alive) from a reference released twice.
//
// In poison mode an object whose last reference goes is not freed but marked dead: any later use of
// its reference protocol aborts the process naming the object's kind and id. The dead objects are
// freed by FreeReleased, or when poison mode is switched off.
#pragma once

#include "dgnlib/base.h"

#include <string>
#include <string_view>

namespace Dgn8 {

class DGN_API Ledger {
public:
    // Live objects of all kinds, or of the kind named (for example "IDPString").
    static long Live();
    static long Live(std::string_view kind);
    // The kinds that have live objects, with their counts: "IDPString 2, IDPLine3D 1"; empty when
    // none is left.
    static std::string LiveReport();

    static void SetPoison(bool on);
    static bool Poison();
    // Frees the objects kept dead by poison mode, and those that die as the freed ones release what they
    // held. (A dead object still holds its references until it is freed.)
    static void FreeReleased();
};

namespace detail {

// One kind of object, counted by the ledger. Kinds are static objects of the library.
struct DGN_API LedgerKind {
    explicit LedgerKind(const char* name);
    ~LedgerKind(); // leaves the ledger, as when the module that defines it is unloaded
    LedgerKind(const LedgerKind&) = delete;
    LedgerKind& operator=(const LedgerKind&) = delete;

    const char* const name;
    long live = 0; // guarded by the ledger's lock
    LedgerKind* next = nullptr;
};

// The reference count of one object, registered in the ledger for the object's life. An object's
// implementation derives from it and forwards its root operations to it.
class DGN_API Tracked {
public:
    Tracked(const Tracked&) = delete;
    Tracked& operator=(const Tracked&) = delete;

    const LedgerKind& Kind() const { return m_kind; }
    uint64_t Serial() const { return m_serial; }

protected:
    explicit Tracked(LedgerKind& kind);
    virtual ~Tracked();

    long AddReference();
    // At the last reference the object is freed (or, in poison mode, marked dead).
    long ReleaseReference();
    // Aborts when the object is dead.
    void CheckAlive(const char* operation) const;

private:
    friend class Dgn8::Ledger;
    LedgerKind& m_kind;
    uint64_t m_serial;
    int32_t m_references = 1; // 32 bits, sharing a word with m_dead: a large design holds millions
    bool m_dead = false;
};

// The root protocol for an implementation offering `Interfaces`. The query also answers the root and
// the interfaces each one names as its `Base` (an interface derived from another names it so).
template <class... Interfaces>
class Object : public Tracked, public Interfaces... {
public:
    long AddRef() override { return AddReference(); }
    long Release() override { return ReleaseReference(); }
    int QueryInterface(const Iid& iid, void** out) override {
        CheckAlive("query");
        if (out == nullptr) return 0;
        *out = nullptr;
        if (iid == IDPUnknown::m_iid) {
            *out = static_cast<IDPUnknown*>(this);
        } else if (!Offers(iid) || !(Match<Interfaces>(iid, out) || ...)) {
            return 0;
        }
        AddReference();
        return 1;
    }

protected:
    explicit Object(LedgerKind& kind) : Tracked(kind) {}
    // An implementation may withhold an interface it derives from; withholding a derived interface
    // withholds its bases too unless another offered interface leads to them.
    virtual bool Offers(const Iid&) const { return true; }
    // The interface `iid` among `Interfaces` and their bases, whatever Offers says; not referenced.
    bool Cast(const Iid& iid, void** out) { return (Find<Interfaces>(iid, out) || ...); }

private:
    template <class Interface>
    bool Find(const Iid& iid, void** out) {
        if (iid == Interface::m_iid) {
            *out = static_cast<Interface*>(this);
            return true;
        }
        if constexpr (requires { typename Interface::Base; }) return Find<typename Interface::Base>(iid, out);
        return false;
    }

    template <class Interface>
    bool Match(const Iid& iid, void** out) {
        if (!Offers(Interface::m_iid)) return false; // withheld, and the bases reached through it
        if (iid == Interface::m_iid) {
            *out = static_cast<Interface*>(this);
            return true;
        }
        if constexpr (requires { typename Interface::Base; }) return Match<typename Interface::Base>(iid, out);
        return false;
    }
};

} // namespace detail
} // namespace Dgn8
