// The root protocol's shared parts and the ledger of live objects.
#include "dgnlib/ledger.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <new>
#include <ostream>
#include <vector>

namespace Dgn8 {

// Counts the live objects of each kind and carries out their reference counting. Kinds link
// themselves into one list, tracked objects raise their kind's count when built, and the last
// release lowers it and deletes the object. In poison mode that release parks the object instead,
// so a later use of its count aborts with a message until FreeReleased deletes it. One mutex
// guards the list, counts, serials and parked objects.
const Iid IDPUnknown::m_iid{0x00000000};

IDPUnknown::~IDPUnknown() = default;

std::ostream& operator<<(std::ostream& out, const Error& error) {
    out << "error " << error.Code();
    if (error.File() != nullptr) out << " (" << error.File() << ':' << error.Line() << ')';
    return out;
}

namespace {

struct LedgerState {
    std::mutex lock;
    detail::LedgerKind* kinds = nullptr;
    uint64_t nextSerial = 1;
    bool poison = false;
    std::vector<detail::Tracked*> dead;
};

LedgerState& State() {
    // Never destroyed: objects may be released by other static destructors. It lives in the library's
    // own storage, not on the heap, so that nothing is left behind when a program unloads the library.
    alignas(LedgerState) static unsigned char storage[sizeof(LedgerState)];
    // Built on first use, so kinds that are statics of other source files can register whatever
    // the order of initialization.
    static LedgerState* state = new (storage) LedgerState;
    return *state;
}

} // namespace

namespace detail {

LedgerKind::LedgerKind(const char* kindName) : name(kindName) {
    LedgerState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    next = state.kinds;
    state.kinds = this;
}

LedgerKind::~LedgerKind() {
    LedgerState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    // Walks the links rather than the nodes, so removing the head needs no case of its own.
    for (LedgerKind** link = &state.kinds; *link != nullptr; link = &(*link)->next) {
        if (*link == this) {
            *link = next;
            break;
        }
    }
}

Tracked::Tracked(LedgerKind& kind) : m_kind(kind) {
    LedgerState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    m_serial = state.nextSerial++;
    ++m_kind.live;
}

// The live count is not lowered here: ReleaseReference has already done it, so parked objects do
// not count as live.
Tracked::~Tracked() = default;

void Tracked::CheckAlive(const char* operation) const {
    // m_dead is set only in poison mode; without it the object is deleted at once and there is
    // nothing left to check.
    if (!m_dead) return;
    std::fprintf(stderr, "Dgn8 ledger: %s of a freed object: %s #%" PRIu64 "\n", operation, m_kind.name,
                 m_serial);
    std::fflush(stderr);
    std::abort();
}

long Tracked::AddReference() {
    CheckAlive("reference added");
    return ++m_references;
}

long Tracked::ReleaseReference() {
    CheckAlive("release");
    const long left = --m_references;
    if (left > 0) return left;
    LedgerState& state = State();
    {
        // The block ends the lock before the delete below, because a destructor may release other
        // objects and so come back for this same mutex.
        std::lock_guard<std::mutex> guard(state.lock);
        --m_kind.live;
        if (state.poison) {
            m_dead = true;
            state.dead.push_back(this);
            return 0;
        }
    }
    delete this;
    return 0;
}

} // namespace detail

long Ledger::Live() {
    LedgerState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    long live = 0;
    for (const detail::LedgerKind* kind = state.kinds; kind != nullptr; kind = kind->next) live += kind->live;
    return live;
}

// Kinds sharing a name are added together; an unknown name gives 0.
long Ledger::Live(std::string_view name) {
    LedgerState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    long live = 0;
    for (const detail::LedgerKind* kind = state.kinds; kind != nullptr; kind = kind->next)
        if (name == kind->name) live += kind->live;
    return live;
}

// Reads like "IDPFile 2, IDPFile7 1", and is empty when nothing is live.
std::string Ledger::LiveReport() {
    LedgerState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    std::string report;
    for (const detail::LedgerKind* kind = state.kinds; kind != nullptr; kind = kind->next) {
        if (kind->live == 0) continue;
        if (!report.empty()) report += ", ";
        report += kind->name;
        report += ' ';
        report += std::to_string(kind->live);
    }
    return report;
}

void Ledger::SetPoison(bool on) {
    {
        LedgerState& state = State();
        std::lock_guard<std::mutex> guard(state.lock);
        state.poison = on;
    }
    // Runs after the flag is cleared and the lock dropped: FreeReleased takes the lock itself, and
    // objects released by its deletes are then freed directly.
    if (!on) FreeReleased();
}

bool Ledger::Poison() {
    LedgerState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    return state.poison;
}

void Ledger::FreeReleased() {
    // Freeing an object releases what it held, which may die in its turn: free until none is left.
    for (;;) {
        std::vector<detail::Tracked*> dead;
        {
            LedgerState& state = State();
            std::lock_guard<std::mutex> guard(state.lock);
            // Taking the whole batch lets the deletes run unlocked while new objects are parked.
            // If A holds the last reference to B in poison mode, the first pass deletes A and
            // parks B, the second deletes B, and the third finds nothing.
            dead.swap(state.dead);
        }
        if (dead.empty()) return;
        for (detail::Tracked* object : dead) delete object;
    }
}

} // namespace Dgn8
