// A stand-in for the host's DWG translator that the DGN import tests map "dwgtranslator" to. Its
// "ODREAD" records each call's arguments and the number of live toolkit databases, saves the
// database it got as DXF into a folder, and answers -1 for the first calls it is told to refuse;
// the calls after them go on to the real translator. The test keeps the library loaded, so the
// record outlives the import's load and free of it.
#include "dwgdb/dwgdb.h"

#include <dlfcn.h>

#include <string>
#include <vector>

struct DrawingStruct;
struct AppStruct;

#define RECORDER_API __attribute__((visibility("default")))

namespace {

struct Call {
    std::string path;
    const void* database;
    const void* drawing;
    const void* app;
    int mode;
    long liveDatabases;
    int result;
};

struct State {
    std::string folder;
    std::string real; // the real translator's file
    int refusals = 0;
    std::vector<Call> calls;
};

State& Recorder() {
    static State state;
    return state;
}

using ReadEntry = int (*)(const char*, TkDatabase*, DrawingStruct*, AppStruct*, int);

int RealRead(const char* path, TkDatabase* database, DrawingStruct* drawing, AppStruct* app, int mode) {
    void* real = dlopen(Recorder().real.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!real) return -1000;
    auto read = reinterpret_cast<ReadEntry>(dlsym(real, "ODREAD"));
    const int result = read ? read(path, database, drawing, app, mode) : -1001;
    dlclose(real);
    return result;
}

} // namespace

extern "C" {

// Starts a new record: databases are saved as FOLDER/callN.dxf (N from 1) when a folder is given;
// the first `refusals` calls answer -1, the others are passed on to the translator in file `real`.
RECORDER_API void RecorderReset(const char* folder, int refusals, const char* real) {
    State& state = Recorder();
    state.folder = folder ? folder : "";
    state.real = real ? real : "";
    state.refusals = refusals;
    state.calls.clear();
}

RECORDER_API int RecorderCallCount() {
    return static_cast<int>(Recorder().calls.size());
}

// Call `index`'s arguments; false past the last call.
RECORDER_API bool RecorderCall(int index, const char** path, const void** database, const void** drawing,
                               const void** app, int* mode, long* liveDatabases, int* result) {
    const State& state = Recorder();
    if (index < 0 || index >= static_cast<int>(state.calls.size())) return false;
    const Call& call = state.calls[static_cast<size_t>(index)];
    *path = call.path.c_str();
    *database = call.database;
    *drawing = call.drawing;
    *app = call.app;
    *mode = call.mode;
    *liveDatabases = call.liveDatabases;
    *result = call.result;
    return true;
}

RECORDER_API int ODREAD(const char* path, TkDatabase* database, DrawingStruct* drawing, AppStruct* app,
                        int mode) {
    State& state = Recorder();
    state.calls.push_back(
        Call{path ? path : "", database, drawing, app, mode, TkGetCounters().liveDatabases, 0});
    if (database && !state.folder.empty()) {
        const std::string dxf = state.folder + "/call" + std::to_string(state.calls.size()) + ".dxf";
        TkSaveFile(database, dxf.c_str(), 0, 7, 1, 12, 1, 1);
    }
    int result = -1;
    if (state.refusals > 0)
        --state.refusals;
    else
        result = RealRead(path, database, drawing, app, mode);
    state.calls.back().result = result;
    return result;
}

} // extern "C"
