#include "state.h"

namespace dwgdb {

State& GetState() {
    static State state;
    return state;
}

int Fail(int16_t error) {
    GetState().lastError = error;
    return 0;
}

bool AddAllowed() {
    State& state = GetState();
    if (state.failNthAdd > 0 && --state.failNthAdd == 0) {
        state.lastError = TK_ERR_NO_MEMORY;
        return false;
    }
    return true;
}

} // namespace dwgdb

using dwgdb::GetState;

int TkInitialize(const char* adinitPath, int16_t* error) {
    dwgdb::State& state = GetState();
    auto answer = [&](int16_t code) {
        state.lastError = code;
        if (error) *error = code;
        return code == TK_OK ? 1 : 0;
    };
    if (!state.hooksSet || !adinitPath || !state.hooks.file.open || !state.hooks.file.close)
        return answer(TK_ERR_BAD_ARGUMENT);
    void* file = state.hooks.file.open(adinitPath, "rb");
    if (!file) return answer(TK_ERR_FILE_NOT_FOUND);
    state.hooks.file.close(file);
    if (state.hooks.memory.startupCheck && !state.hooks.memory.startupCheck())
        return answer(TK_ERR_BAD_ARGUMENT);
    state.initialised = true;
    ++state.counters.initialisations;
    return answer(TK_OK);
}

void TkShutdown() {
    dwgdb::State& state = GetState();
    if (!state.initialised) return;
    if (state.hooks.memory.shutdown) state.hooks.memory.shutdown();
    state.initialised = false;
    ++state.counters.shutdowns;
}

int TkIsInitialized() {
    return GetState().initialised ? 1 : 0;
}

TkCounters TkGetCounters() {
    return GetState().counters;
}

void TkResetCounters() {
    // The live count follows the databases that exist, so it is kept.
    dwgdb::State& state = GetState();
    state.counters.initialisations = 0;
    state.counters.shutdowns = 0;
}

int16_t TkLastError() {
    return GetState().lastError;
}

int TkClearError() {
    dwgdb::State& state = GetState();
    state.lastError = TK_OK;
    state.errorLine = 0;
    state.errorHandle = TkHandle{};
    return 1;
}

long TkErrorLine() {
    return GetState().errorLine;
}

TkHandle TkErrorHandle() {
    return GetState().errorHandle;
}

void TkAcceptAllVersions(int on) {
    GetState().acceptAll = on != 0;
}

int TkAcceptsAllVersions() {
    return GetState().acceptAll ? 1 : 0;
}

void TkSetOptionWord(uint32_t word) {
    GetState().optionWord = word;
}

uint32_t TkOptionWord() {
    return GetState().optionWord;
}

void TkSetLoadProgressCallback(TkProgressCallback callback) {
    GetState().loadProgress = callback;
}

void TkSetSaveProgressCallback(TkProgressCallback callback) {
    GetState().saveProgress = callback;
}

void TkInstallStandardLoadCallbacks() {
    GetState().standardLoadCallbacks = true;
}

int TkStandardLoadCallbacksInstalled() {
    return GetState().standardLoadCallbacks ? 1 : 0;
}

void TkFailNthAdd(long n) {
    GetState().failNthAdd = n > 0 ? n : 0;
}
