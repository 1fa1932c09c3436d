// The default printer: PrintDlgA's PD_RETURNDEFAULT answer (its device mode and names in moveable
// blocks, an information context) and DeviceCapabilitiesA's paper lists, from the printer a test
// installs (gx::SetDefaultPrinter), "Generic" until then.
#include "commdlg.h"
#include "gxwin.h"
#include "internal.h"

#include <algorithm>
#include <cstring>
#include <mutex>

namespace {

// The mutex guards `printer`. An empty optional means that there is no default printer, which
// differs from the default-made setup it starts with.
struct PrinterState {
    std::mutex mutex;
    std::optional<gx::PrinterSetup> printer = gx::PrinterSetup{};
};

// Never deleted, so that a call made while static objects are destroyed at exit still finds a live
// mutex.
PrinterState& Printers() {
    static PrinterState* state = new PrinterState;
    return *state;
}

// Returns a copy, so callers read it without the lock and a printer installed meanwhile does not
// change it under them.
std::optional<gx::PrinterSetup> CurrentPrinter() {
    PrinterState& s = Printers();
    std::lock_guard lock(s.mutex);
    return s.printer;
}

// A moveable block holding `bytes` bytes copied from `data`; null when it cannot be made.
HGLOBAL BlockOf(const void* data, size_t bytes) {
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, bytes);
    if (!block) return nullptr;
    // A moveable block is reached through its handle: it has an address to copy to only while
    // locked.
    std::memcpy(GlobalLock(block), data, bytes);
    GlobalUnlock(block);
    return block;
}

HGLOBAL DevModeBlock(const gx::PrinterSetup& p) {
    DEVMODEA dm{};
    // At most 31 characters of the name fit; the structure starts zeroed, so a NUL follows them.
    // DevNamesBlock keeps the name whole.
    const size_t n = std::min(p.device.size(), size_t(CCHDEVICENAME - 1));
    std::memcpy(dm.dmDeviceName, p.device.data(), n);
    dm.dmSpecVersion = 0x0401;
    dm.dmSize = sizeof(DEVMODEA);
    dm.dmFields = p.fields;
    dm.dmOrientation = p.orientation;
    dm.dmPaperSize = p.paperSize;
    dm.dmPaperLength = p.paperLength;
    dm.dmPaperWidth = p.paperWidth;
    dm.dmCopies = 1;
    return BlockOf(&dm, sizeof dm);
}

// One block: the header, then three NUL-terminated strings, found by their offsets from its start.
// With a header of 8 bytes, the driver "abc" is at 8 and the device at 12.
HGLOBAL DevNamesBlock(const gx::PrinterSetup& p) {
    std::string bytes(sizeof(DEVNAMES), '\0');
    DEVNAMES names{};
    names.wDriverOffset = WORD(bytes.size());
    bytes.append(p.driver).push_back('\0');
    names.wDeviceOffset = WORD(bytes.size());
    bytes.append(p.device).push_back('\0');
    names.wOutputOffset = WORD(bytes.size());
    bytes.append(p.port).push_back('\0');
    names.wDefault = DN_DEFAULTPRN;
    // The header goes in last, over the room kept for it, because its offsets are known only once
    // the strings are in place.
    std::memcpy(bytes.data(), &names, sizeof names);
    return BlockOf(bytes.data(), bytes.size());
}

} // namespace

namespace gx {

// Hands back the printer that was installed before, so that a test can put it back; nullopt leaves
// no default printer.
std::optional<PrinterSetup> SetDefaultPrinter(std::optional<PrinterSetup> printer) {
    PrinterState& s = Printers();
    std::lock_guard lock(s.mutex);
    std::swap(s.printer, printer);
    return printer;
}

} // namespace gx

extern "C" {

BOOL PrintDlgA(LPPRINTDLGA pd) {
    DWORD& error = gx::detail::CommDlgErrorSlot();
    // Cleared first: FALSE with no error is how a caller tells a cancelled dialog from a failure.
    error = 0;
    if (!pd || pd->lStructSize != sizeof(PRINTDLGA)) {
        error = CDERR_STRUCTSIZE;
        return FALSE;
    }
    if (!(pd->Flags & PD_RETURNDEFAULT)) return FALSE; // a dialog no one answers: cancelled
    // Both handles must come in null, since they are about to be overwritten with new blocks and
    // the caller's own would be lost.
    if (pd->hDevMode || pd->hDevNames) {
        error = PDERR_RETDEFFAILURE;
        return FALSE;
    }
    const std::optional<gx::PrinterSetup> printer = CurrentPrinter();
    if (!printer) {
        error = PDERR_NODEFAULTPRN;
        return FALSE;
    }
    pd->hDevMode = DevModeBlock(*printer);
    pd->hDevNames = DevNamesBlock(*printer);
    pd->hDC = nullptr;
    // Either flag gets a context of the display; no printer is opened.
    if (pd->Flags & (PD_RETURNDC | PD_RETURNIC)) pd->hDC = CreateDCA("DISPLAY", nullptr, nullptr, nullptr);
    // All or nothing: if one piece could not be made, the others are freed and the fields set to
    // null, so a failed call leaves the caller nothing to release. After success the blocks and
    // the context are the caller's.
    if (!pd->hDevMode || !pd->hDevNames || ((pd->Flags & (PD_RETURNDC | PD_RETURNIC)) && !pd->hDC)) {
        if (pd->hDevMode) GlobalFree(pd->hDevMode);
        if (pd->hDevNames) GlobalFree(pd->hDevNames);
        if (pd->hDC) DeleteDC(pd->hDC);
        pd->hDevMode = pd->hDevNames = nullptr;
        pd->hDC = nullptr;
        error = CDERR_INITIALIZATION;
        return FALSE;
    }
    return TRUE;
}

// Answers only for the installed printer, its name matched exactly, case included. A null `output`
// asks for the count alone, from which the caller sizes the buffer for a second call.
int DeviceCapabilitiesA(LPCSTR device, LPCSTR, WORD capability, LPSTR output, const DEVMODEA*) {
    const std::optional<gx::PrinterSetup> printer = CurrentPrinter();
    if (!printer || !device || printer->device != device) return -1;
    switch (capability) {
    case DC_PAPERS: {
        const auto& codes = printer->paperCodes;
        if (output) std::memcpy(output, codes.data(), codes.size() * sizeof(WORD));
        return int(codes.size());
    }
    case DC_PAPERNAMES: {
        const auto& names = printer->paperNames;
        if (output)
            for (size_t i = 0; i < names.size(); ++i) {
                // Names lie in fixed slots of 64 bytes, the third at 128. At most 63 bytes are
                // copied into the zeroed slot, so even a cut name ends in a NUL.
                char* slot = output + i * 64;
                std::memset(slot, 0, 64);
                std::memcpy(slot, names[i].data(), std::min(names[i].size(), size_t(63)));
            }
        return int(names.size());
    }
    case DC_PAPERSIZE: {
        const auto& sizes = printer->paperSizes;
        if (output)
            for (size_t i = 0; i < sizes.size(); ++i) {
                const POINT p{sizes[i].first, sizes[i].second};
                // Copied as bytes, because `output` is a char pointer and need not be aligned for
                // a POINT.
                std::memcpy(output + i * sizeof(POINT), &p, sizeof p);
            }
        return int(sizes.size());
    }
    default:
        return -1;
    }
}

} // extern "C"
