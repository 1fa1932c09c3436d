// The pickers of the main window: the choice is scripted through hostapp.h and every request is kept.
#include "pickrequests.h"

#include <hostapp.h>
#include <hostframe.h>

#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace hostframe {
namespace {

// Answers the colour and brush pickers without showing a dialog: the reply comes from a table of
// answers set beforehand for each kind. A picker message is first recorded as a request and then
// looked up in that table, while the Host functions script answers, take the record or clear both.
// One lock guards this shared state, so the calls can come from different threads.
struct Pickers {
    std::mutex lock;
    std::map<std::string, LONG> answers;
    std::vector<HostPickRequest> requests;
};
Pickers& State() {
    // Never deleted, so the state stays usable while static objects are destroyed at exit.
    static auto* pickers = new Pickers;
    return *pickers;
}

} // namespace

bool PickMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& answer) {
    // Registering the same text yields the same number throughout the session, so sender and frame
    // agree on it.
    static const UINT colour = RegisterWindowMessageA(HOST_MSG_PICKCOLOR);
    static const UINT brush = RegisterWindowMessageA(HOST_MSG_PICKBRUSH);
    if (message != colour && message != brush)
        return false;
    const std::string kind = message == colour ? HOST_MSG_PICKCOLOR : HOST_MSG_PICKBRUSH;
    auto* value = reinterpret_cast<HostPickValue*>(wParam);
    const auto* place = reinterpret_cast<const HostPickPlace*>(lParam);
    Pickers& s = State();
    LONG chosen = -1;
    {
        std::lock_guard guard(s.lock);
        HostPickRequest request;
        request.kind = kind;
        request.current = value ? value->value : 0;
        if (place && place->rect)
            request.place = *place->rect;
        s.requests.push_back(request);
        const auto it = s.answers.find(kind);
        if (it != s.answers.end())
            chosen = it->second;
    }
    // -1 also marks a kind without a scripted answer, so scripting -1 acts the same. The request
    // is already on record here, even when there is no value to write to.
    if (chosen == -1 || !value) {
        answer = -1;
        return true;
    }
    value->value = chosen;
    answer = 1;
    return true;
}

} // namespace hostframe

void HostSetPickAnswer(const std::string& kind, LONG value) {
    hostframe::Pickers& s = hostframe::State();
    std::lock_guard guard(s.lock);
    s.answers[kind] = value;
}

std::vector<HostPickRequest> HostTakePickRequests() {
    hostframe::Pickers& s = hostframe::State();
    std::lock_guard guard(s.lock);
    std::vector<HostPickRequest> taken;
    taken.swap(s.requests);
    return taken;
}

void HostResetPickers() {
    hostframe::Pickers& s = hostframe::State();
    std::lock_guard guard(s.lock);
    s.answers.clear();
    s.requests.clear();
}
