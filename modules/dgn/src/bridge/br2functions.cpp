#include "bridge/br2functions.h"

#include "bridge/br2errors.h"
#include "bridge/br2main.h"

#include "gxwin.h"
#include "windows.h"

#include <strings.h>

#include <cstdint>
#include <new>
#include <string>

using Dgn8::Error;

namespace {

// The bridge's state, one per process.
struct BridgeState {
    uint16_t useCount = 0;
    bool callerOwned = false;
    CRITICAL_SECTION lock;

    BridgeState() { InitializeCriticalSection(&lock); }
    ~BridgeState() {
        if (!callerOwned && useCount != 0) TkShutdown();
        DeleteCriticalSection(&lock);
    }
};

BridgeState& State() {
    static BridgeState state;
    return state;
}

// Holds the lock for a scope.
class Locked {
public:
    Locked() { EnterCriticalSection(&State().lock); }
    ~Locked() { LeaveCriticalSection(&State().lock); }
    Locked(const Locked&) = delete;
    Locked& operator=(const Locked&) = delete;
};

constexpr const char* kAdinit = "adinit.dat";

} // namespace

std::string BR2AdinitName(const char* path) {
    std::string name = path ? path : "";
    const size_t separator = gx::LastSeparator(name);
    if (separator == std::string::npos) return name;
    if (separator + 1 == name.size()) return name + kAdinit;
    if (strcasecmp(name.c_str() + separator + 1, kAdinit) == 0) return name;
    // A folder: its adinit file, with the separator the path uses.
    return name + name[separator] + kAdinit;
}

Error BR2Initialize(const char* path) {
    BridgeState& state = State();
    if (!path) {
        state.callerOwned = true;
        return BR2_ERROR(br2::kSuccess);
    }
    state.callerOwned = false;
    if (state.useCount != 0) {
        ++state.useCount;
        return BR2_ERROR(br2::kSuccess);
    }
    int16_t error = 0;
    if (!TkInitialize(BR2AdinitName(path).c_str(), &error)) return BR2_ERROR(br2::MapToolkitError(error));
    state.useCount = 1;
    TkSetOptionWord(0);
    return BR2_ERROR(br2::kSuccess);
}

Error BR2Terminate() {
    BridgeState& state = State();
    if (state.callerOwned) return BR2_ERROR(br2::kSuccess);
    if (state.useCount == 0) return BR2_ERROR(br2::kInternalError);
    if (--state.useCount == 0) TkShutdown();
    return BR2_ERROR(br2::kSuccess);
}

Error BR2ConvertModel(Dgn8::IDPModel* model, TkDatabase** database, BR2Dgn2DwgTuner* tuner) {
    if (!database) return BR2_ERROR(br2::kInvalidParameter);
    *database = nullptr;
    if (!model) return BR2_ERROR(br2::kInvalidParameter);
    BridgeState& state = State();
    if (!state.callerOwned && state.useCount == 0) return BR2_ERROR(br2::kNotInitialised);

    auto* bridgeTuner = new (std::nothrow) BR2Tuner(tuner);
    if (!bridgeTuner) return BR2_ERROR(br2::kNotEnoughMemory);
    Error code;
    {
        Locked locked;
        auto* converter = new (std::nothrow) BR2Main(model, bridgeTuner);
        if (!converter) {
            code = BR2_ERROR(br2::kNotEnoughMemory);
        } else {
            Dgn8::IDPFileObject* file = nullptr;
            if (model->GetFileObject(&file) != br2::kSuccess) file = nullptr;
            // The model is in mode 2 and the design's shared cells are bound to it for the run.
            const int32_t mode = model->GetMode();
            model->SetMode(2);
            Dgn8::IDPSharedCellList* sharedCells =
                file ? Dgn8::Query<Dgn8::IDPSharedCellList>(file) : nullptr;
            if (sharedCells) sharedCells->Bind(model);

            code = converter->Run(database);

            model->SetMode(mode);
            if (sharedCells) {
                sharedCells->Unbind();
                sharedCells->Release();
            }
            if (file) file->Release();
            delete converter;
        }
    }
    delete bridgeTuner;
    return code;
}

Error BR2ConvertModelWithFolder(Dgn8::IDPModel* model, TkDatabase** database, const char* folder) {
    auto* tuner = new (std::nothrow) BR2Tuner(nullptr);
    if (!tuner) return BR2_ERROR(br2::kNotEnoughMemory);
    tuner->SetText(folder); // a failed copy leaves the tuner without text
    const Error code = BR2ConvertModel(model, database, tuner);
    delete tuner;
    return code;
}

Error BR2FreeDatabase(TkDatabase** database) {
    if (!database || !*database) return BR2_ERROR(br2::kInvalidParameter);
    int error = 0;
    {
        Locked locked;
        TkClearError();
        TkCloseDatabase(*database);
        error = TkLastError();
    }
    *database = nullptr;
    return BR2_ERROR(br2::MapToolkitError(error));
}
