// Column and tree settings read from a settings text made of outside bytes.
#include <uictrls.h>

#include <cstddef>
#include <cstdint>

// Turns outside bytes into a string array, loads it as a settings file and traps when a rule is
// broken. Each loaded entry must lie within the limits of the settings class. A save into a second
// array and a load from it must then give the same count, names and cx values.
bool StringArrayFromBytes(const uint8_t* data, size_t size, CStringArray* lines);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CStringArray lines;
    if (StringArrayFromBytes(data, size, &lines)) {
        CControlsSettings settings;
        if (settings.Load("P-Controls", StringArrayFileName(&lines))) {
            for (int i = 0; i < settings.GetSize(); ++i) {
                const SControlSetting& entry = settings.GetAt(i);
                if (entry.cx < 0 || entry.cx > CControlsSettings::kMaxExtent || entry.cy < 0 ||
                    entry.cy > CControlsSettings::kMaxExtent || entry.nIndex < -1 ||
                    entry.nIndex >= CControlsSettings::kMaxEntries)
                    __builtin_trap();
            }
            // What was read saves and reads back the same.
            CStringArray again;
            const CString file = StringArrayFileName(&again);
            CControlsSettings copy;
            // The save goes to another section of a fresh array, so copy can hold only what this
            // save wrote.
            if (!settings.Save("Q", file) || !copy.Load("Q", file) || copy.GetSize() != settings.GetSize())
                __builtin_trap();
            for (int i = 0; i < copy.GetSize(); ++i)
                if (copy.GetAt(i).strName != settings.GetAt(i).strName || copy.GetAt(i).cx != settings.GetAt(i).cx)
                    __builtin_trap();
            RemoveStringArray(&again);
        }
    }
    RemoveStringArray(&lines);
    return 0;
}
