// Message 4522: a module asks the frame to run a tool by its command name with set-up values. The
// frame starts the tool through the runner (interrupting the running one), keeps what was asked
// (HostTakeRunToolRequests) and frees the sender's record, its name and its values.
#include "runtoolrequests.h"

#include <hostframe.h>
#include <hosttools.h>
#include <tooldefs.h>

#include <objbase.h>

#include <mutex>

namespace {

struct RunToolLog {
    std::mutex lock;
    std::vector<HostRunToolRequest> requests;
};
RunToolLog& Log() {
    static auto* log = new RunToolLog;
    return *log;
}

} // namespace

bool hostframe::RunToolMessage(UINT message, WPARAM, LPARAM lParam, LRESULT& answer) {
    if (message != TOOL_MSG_RUNTOOL) return false;
    auto* request = reinterpret_cast<RunToolRequest*>(lParam);
    answer = request ? 1 : 0;
    if (!request) return true;
    HostRunToolRequest kept;
    kept.name = request->name ? request->name : "";
    // The tool starts with the request's values as its set-up values (it keeps copies).
    HostToolRunner::Instance().StartNamed(kept.name, request->values ? short(request->count) : short(0), request->values);
    if (request->values) {
        kept.values.resize(request->count);
        for (WORD i = 0; i < request->count; ++i) {
            VariantInit(&kept.values[i]);
            VariantCopy(&kept.values[i], &request->values[i]);
            VariantClear(&request->values[i]);
        }
        CoTaskMemFree(request->values);
    }
    HostAddFrameEvent("run tool " + kept.name + " " + std::to_string(kept.values.size()));
    delete[] request->name;
    delete request;
    std::lock_guard guard(Log().lock);
    Log().requests.push_back(std::move(kept));
    return true;
}

std::vector<HostRunToolRequest> HostTakeRunToolRequests() {
    std::lock_guard guard(Log().lock);
    std::vector<HostRunToolRequest> taken;
    taken.swap(Log().requests);
    return taken;
}
