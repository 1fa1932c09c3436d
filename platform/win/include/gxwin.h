// Services of the Win32 stand-in that other stand-ins, the host and tests use beyond the Win32 calls:
// the handle table, the module table, text conversions, path helpers and the message-box responder.
#pragma once

#include "windows.h"

#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace gx {

// ---- handle table -------------------------------------------------------------------------------
// Every Windows handle (HMODULE, HGLOBAL, HWND, HGDIOBJ ...) is a 32-bit value issued here, mapped to
// its kind and the object behind it. Values are never 0, always at least 0x10000, multiples of 4, and
// are not issued again while live (nor, in practice, afterwards: the counter runs through 2^30 values
// before it wraps). All functions are thread-safe.
enum class HandleKind : uint8_t {
    Any = 0, // as a query: any kind matches
    Module,
    GlobalMemory,
    Resource,
    Window,
    Menu,
    Accelerator,
    Icon,
    Cursor,
    GdiObject,
    DeviceContext,
    RegistryKey,
    Hook,
    Other,
    File, // a file opened with CreateFileA
    Event, // an event of CreateEventA / OpenEventA
    FindFile, // a search of FindFirstFileA
};
// Issues a new value for the object. kind must not be Any.
GX_API uint32_t HandleAlloc(HandleKind kind, void* object);
// The object behind a live value of the given kind (Any: of any kind), else nullptr.
GX_API void* HandleGet(uint32_t value, HandleKind kind);
// The kind of a live value, Any when the value is not live.
GX_API HandleKind HandleKindOf(uint32_t value);
// Releases a live value (of the given kind unless Any). False when there was nothing to release.
GX_API bool HandleFree(uint32_t value, HandleKind kind = HandleKind::Any);

// Conversions between handle types and their 32-bit values.
inline uint32_t HandleValue(const volatile void* handle) {
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(handle));
}
template <class H>
H HandleFromValue(uint32_t value) {
    return reinterpret_cast<H>(static_cast<uintptr_t>(value));
}

// ---- modules ------------------------------------------------------------------------------------
// LoadLibraryA and GetModuleHandleA map a module name to a file:
//  - a name with a separator ('/' or '\\') is a path, used as is (a ".dll", ".drx" or ".krx" that
//    does not exist is tried as ".so");
//  - a name in the built-in table of host libraries ("coredb.dll", "langpack.dll" ...) or mapped with
//    MapModuleName resolves to its library, compared case-insensitively, ".dll" optional;
//  - any other "Stem.dll" (or "Stem"), and the DWG modules' "Stem.drx" and "Stem.krx", become
//    "Stem.so" (a name with another extension is kept),
//    searched case-insensitively in the directories given to AddModuleSearchDir (in order), then in
//    $GX_MODULE_DIR (a ':'-separated list), then beside libgxwin.so and in its sibling ../modules.
GX_API void AddModuleSearchDir(std::string_view dir);
// Maps a module name ("Name.dll", "Name.drx", "Name.krx" or "Name") to a library file name (searched as above) or a path.
GX_API void MapModuleName(std::string_view dllName, std::string_view path);
// Hides (or shows again) the export procName of every module: GetProcAddress then answers null with
// ERROR_PROC_NOT_FOUND, as for a library that lacks it. For tests of callers that bind by name.
GX_API void SetExportHidden(std::string_view procName, bool hidden);
// The file a module name resolves to, empty when there is none.
GX_API std::string ResolveModulePath(std::string_view name);
// Why the calling thread's last LoadLibraryA failed ("file too short", the dynamic loader's text, "no such
// module"), empty after a load that succeeded.
GX_API std::string LastLoadErrorText();
// The module (executable or shared library) that contains addr, registered in the module table on
// first use; null when addr lies in no loaded binary. A module linked into a program finds its own
// instance with ModuleFromAddress(&someFunctionOfIt).
GX_API HMODULE ModuleFromAddress(const void* addr);
// What GetModuleFileNameA(nullptr) answers from now on, a test's stand-in for the program's path
// (files beside the program); empty restores the program's own path. Handles of the program are
// not affected.
GX_API void SetProgramPathOverride(std::string_view path);
// The load address of a module's binary (dladdr's dli_fbase); GetModuleHandleA(nullptr) is the
// executable. Null for a value that is no module.
GX_API const void* ModuleBaseAddress(HMODULE module);

// ---- registry -----------------------------------------------------------------------------------
// The file the registry lives in, in the text format below. Until a file is named, it is
// "registry.reg" in the folder of the user profile (WinIniPath's folder: the host's home), made only
// when the registry is written; an empty path keeps the registry in memory. The file is read at the
// first use after it is named and rewritten (through a temporary file and a rename) after each change.
// A line the reader cannot parse is reported on standard error and skipped, and such a file is never
// rewritten: changes then stay in memory.
//   GXREG 1
//   [HKEY_LOCAL_MACHINE\Software\Classes\CLSID\{...}]
//   @="default value"
//   "Height"=dword:0000000d
//   "Bytes"=hex:f5,ff,00,00
//   "Raw"=hex(1):41,42          (any type with its exact bytes)
GX_API void RegistrySetFile(std::string_view path);
// The file in use, empty when the registry lives in memory.
GX_API std::string RegistryFile();
// While one lives, the registry's changes are kept in memory and the file is written once, when the
// last one ends (End answers how that write went): for a caller that sets many values in a row, such
// as the registration of a folder of modules, each of which would otherwise write the whole file.
class GX_API RegistrySaveScope {
public:
    RegistrySaveScope();
    ~RegistrySaveScope();
    RegistrySaveScope(const RegistrySaveScope&) = delete;
    RegistrySaveScope& operator=(const RegistrySaveScope&) = delete;
    LONG End();

private:
    bool m_ended = false;
};
// Points HKEY_CLASSES_ROOT at another key (a root and a path below it); an empty path restores
// HKEY_LOCAL_MACHINE\Software\Classes.
GX_API void RegistryRemapClassesRoot(HKEY root, std::string_view subKey);
// The key and everything below it in the file's format (the whole registry for an empty key). The key
// is a path that starts with a root's name (HKEY_LOCAL_MACHINE or HKLM, HKEY_CLASSES_ROOT or HKCR ...);
// an unknown key gives an empty text.
GX_API std::string RegistryExport(std::string_view key = {});
// Replaces the registry's content by the parsed text (the file is not touched) and answers the count
// of lines that could not be parsed.
GX_API size_t RegistryImport(std::string_view text);

// ---- private profiles ---------------------------------------------------------------------------
// Whether the INI file has the section, also when the section has no key.
GX_API bool IniSectionExists(std::string_view file, std::string_view section);

// ---- text ---------------------------------------------------------------------------------------
// ANSI is Windows-1252 (every byte maps to one UTF-16 unit and back); a character that the page does
// not have becomes '?'. Malformed UTF-8 or UTF-16 becomes U+FFFD.
GX_API std::u16string AnsiToWide(std::string_view text);
GX_API std::string WideToAnsi(std::u16string_view text);
GX_API std::u16string Utf8ToWide(std::string_view text);
GX_API std::string WideToUtf8(std::u16string_view text);
// The first character of the wide text that the ANSI page does not have (a surrogate pair as the one
// character it stands for, a lone surrogate as itself); 0 when the page has them all.
GX_API char32_t FirstNonAnsiCharacter(std::u16string_view text);
// "U+XXXX" (at least four hexadecimal digits) of a character, as messages name it.
GX_API std::string CharacterCode(char32_t character);
// What GetACP answers from now on (0 restores 1252), for code that picks names by code page.
GX_API void SetAnsiCodePage(UINT codePage);
// What GetVersion answers from now on (0 restores the NT-family default). GetUserDefaultLCID follows
// the LOCALE_ILANGUAGE item of SetLocaleInfoOverride.
GX_API void SetVersion(DWORD version);
// Adds a face of the given character set to what EnumFontFamiliesExA lists (it draws with the
// default face); an empty name removes every face added.
GX_API void AddFontFace(std::string_view name, BYTE charSet);
// The same with the pitch and family the face lists with (the other form gives VARIABLE_PITCH |
// FF_SWISS); 0 lists a face of no known pitch or family.
GX_API void AddFontFace(std::string_view name, BYTE charSet, BYTE pitchAndFamily);

// ---- paths --------------------------------------------------------------------------------------
// The position of the last '\\' or '/', std::string_view::npos when there is none.
GX_API size_t LastSeparator(std::string_view path);
// The path with every '\\' turned into '/'.
GX_API std::string ToNativePath(std::string_view path);
// Whether two paths name one file: the same device and inode when both exist, else the same path
// once links, "." and ".." are resolved.
GX_API bool SameFile(std::string_view a, std::string_view b);
// Registers a folder that the private-profile writer and a file created through
// OpenFileDescriptor (CreateFileA, CFile) make (with its parents) when a file is written there and
// the folder does not exist yet: a home folder that appears only once something is saved in it. Any
// other missing folder fails a write, as on Windows.
GX_API void CreateFolderOnWrite(std::string_view dir);

// Many keys of one private-profile file written at once, as WritePrivateProfileStringA would write
// them one by one (a key found keeps its line and spelling, a new key goes after the last key of its
// section's first occurrence, a new section at the end, a removed key goes from every occurrence of
// its section), with one read and one save of the file: the cost grows with the file and the writes,
// not with their product. A key written several times ends with its last value. Writes that
// WritePrivateProfileStringA would refuse are skipped. FALSE when the file cannot be saved.
struct ProfileWrite {
    std::string section;
    std::string key;
    std::string value;
    bool remove = false; // delete the key (value unused)
};
GX_API BOOL WritePrivateProfileStrings(const char* fileName, const std::vector<ProfileWrite>& writes);

// ---- large blocks -------------------------------------------------------------------------------
// Memory for large lists, in blocks of kLargeBlockBytes: mapped from the system on a kLargeBlockBytes
// boundary with transparent huge pages asked for (a no-op where the kernel has them off), so a large
// import costs one page fault per 2 MiB instead of 512, and no allocator adds padding. The memory is
// zeroed. `bytes` is a multiple of kLargeBlockBytes; a block is given back with the same size.
inline constexpr size_t kLargeBlockBytes = size_t{1} << 21;
// Throws std::bad_alloc when the system has no room.
GX_API void* MapLargeBlock(size_t bytes = kLargeBlockBytes);
GX_API void UnmapLargeBlock(void* block, size_t bytes = kLargeBlockBytes);

// ---- files --------------------------------------------------------------------------------------
// std::fopen and ::open of a platform path ('\\' or '/' separators); the descriptor is opened with
// O_CLOEXEC added.
GX_API std::FILE* OpenFile(std::string_view path, const char* mode);
GX_API int OpenFileDescriptor(std::string_view path, int flags, unsigned mode = 0666);

// The bytes of a whole file, read-only. A regular file is mapped where it lies in the page cache;
// anything else (a pipe, a stream without a descriptor, a file that cannot be mapped) is read into
// memory. When a mapped file is truncated while it is read, the pages past its new end read as zeros
// instead of raising SIGBUS, and Truncated() answers true (the file is shorter than the view, or a
// page past its end was touched): a reader checks it once it has parsed and fails with a read error.
class GX_API FileView {
public:
    FileView() = default;
    explicit FileView(std::string_view path);
    // The bytes from the stream's position to its end.
    explicit FileView(std::FILE* file);
    FileView(FileView&& other) noexcept;
    FileView& operator=(FileView&& other) noexcept;
    FileView(const FileView&) = delete;
    FileView& operator=(const FileView&) = delete;
    ~FileView();

    bool IsOpen() const { return m_open; }
    // The errno of a failed open or read (EISDIR for a folder); 0 when open.
    int Error() const { return m_error; }
    const char* Data() const { return m_data; }
    size_t Size() const { return m_size; }
    std::string_view Text() const { return {m_data, m_size}; }
    bool Truncated() const;
    // The bytes before `offset` (counted from Data()) will not be read soon: a mapping gives their
    // pages back, to be read from the file again if they are; a copy keeps them.
    void DropBefore(size_t offset) const;

private:
    void Load(int fd, long offset);
    void ReadAll(int fd);
    void Release();

    const char* m_data = "";
    size_t m_size = 0;
    bool m_open = false;
    int m_error = 0;
    void* m_map = nullptr; // the mapping, from the file's start
    size_t m_mapSize = 0;
    int m_guard = -1; // the slot of the truncation guard that watches the mapping
    int m_fd = -1;    // the mapped file, kept open to see its size
    std::string m_copy;
};

// ---- GDI ----------------------------------------------------------------------------------------
// Hands out a bitmap's rows: the pixels drawn on it so far are written back into them (as GdiFlush
// does for every device context), and, when `section` is given, it receives the bitmap's description
// (dsBm.bmBits is the address of the rows, dsBm.bmWidthBytes the bytes from one row to the next; for a
// DIB section, dsBmih is its header and the rows run bottom-up). Drawing on after the call reads the rows
// in again. False, with ERROR_INVALID_HANDLE, for a handle that is no bitmap.
GX_API bool FlushBitmap(HBITMAP bitmap, DIBSECTION* section = nullptr);
// A window's client area as it was last painted (see the painting notes of winuser.h): a new 24-bit
// DIB section of the client area's size, freed with DeleteObject; null for a handle that is no window
// or a window without a client area. Pixels that lie off its top-level window's surface are black.
GX_API HBITMAP WindowSnapshot(HWND window);
// Writes a bitmap of 24 or 32 bits per pixel (a DIB section, a window snapshot, a device-dependent
// bitmap) as a PNG file through the platform's PNG writer. False, with the reason in *error when
// given, for another bitmap or when the file cannot be written.
GX_API bool SavePng(HBITMAP bitmap, std::string_view path, std::string* error = nullptr);
// Makes a GDI call fail as it would when the system runs out of resources: the call after the next
// `skip` calls of `function` ("CreateDIBSection", "SelectObject") answers null, once. An empty name
// clears every request.
GX_API void FailGdiCall(const std::string& function, int skip = 0);

// ---- message boxes ------------------------------------------------------------------------------
// A responder answers MessageBoxA in place of a user: (owner, text, caption, type) -> button id.
using MessageBoxResponder =
    std::function<int(HWND owner, const std::string& text, const std::string& caption, UINT type)>;
// Installs a responder (an empty one removes it) and returns the previous one.
GX_API MessageBoxResponder SetMessageBoxResponder(MessageBoxResponder responder);
// The default button of a message-box type: the one MB_DEFBUTTONn selects, else the first.
GX_API int MessageBoxDefaultAnswer(UINT type);

// Every box shown since the last clear, with its answer.
struct MessageBoxRecord {
    std::string text;
    std::string caption;
    UINT type = 0;
    int answer = 0;
    // The texts as the box showed them: MessageBoxW's as given, MessageBoxA's from Windows-1252.
    std::u16string wideText;
    std::u16string wideCaption;
};
GX_API std::vector<MessageBoxRecord> MessageBoxLog();
GX_API void ClearMessageBoxLog();

// ---- open and save dialogs ----------------------------------------------------------------------
// What GetOpenFileNameA or GetSaveFileNameA shows: the record's owner, title, filter pairs
// (description, pattern), flags, the initial name in the file buffer and the buffer's size.
struct FileDialogRequest {
    bool save = false;
    HWND owner = nullptr;
    std::string title;
    std::vector<std::pair<std::string, std::string>> filters;
    DWORD flags = 0;
    std::string initialName;
    DWORD bufferSize = 0;
    std::string folder;           // the initial folder (lpstrInitialDir), "" without one
    std::string defaultExtension; // appended, after a ".", to an answer whose name has no extension
};
// A responder answers a file dialog in place of a user: the chosen name (for several files with
// OFN_ALLOWMULTISELECT, the folder and the names separated by zeros), or nothing to cancel.
using FileDialogResponder = std::function<std::optional<std::string>(const FileDialogRequest& request)>;
// Installs a responder (an empty one removes it) and returns the previous one.
GX_API FileDialogResponder SetFileDialogResponder(FileDialogResponder responder);
// Every file dialog shown since the last clear, with its answer.
struct FileDialogRecord {
    FileDialogRequest request;
    std::optional<std::string> answer;
    bool answered = false; // a responder was installed
};
GX_API std::vector<FileDialogRecord> FileDialogLog();
GX_API void ClearFileDialogLog();

// ---- the default printer ------------------------------------------------------------------------
// The printer that PrintDlgA answers with PD_RETURNDEFAULT and DeviceCapabilitiesA describes. The
// three lists answer DC_PAPERS, DC_PAPERNAMES and DC_PAPERSIZE each on its own (a test may give
// them different lengths); a size is (width, length) in tenths of a millimetre. The device-mode
// fields are copied as they are (fields: DM_... bits).
struct PrinterSetup {
    std::string driver = "winspool";
    std::string device = "Generic";
    std::string port = "LPT1:";
    std::vector<WORD> paperCodes{1, 5, 9, 8};
    std::vector<std::string> paperNames{"Letter", "Legal", "A4", "A3"};
    std::vector<std::pair<LONG, LONG>> paperSizes{{2159, 2794}, {2159, 3556}, {2100, 2970}, {2970, 4200}};
    DWORD fields = 0x0F; // orientation, paper size, length and width
    short orientation = 1;
    short paperSize = 1;
    short paperLength = 2794;
    short paperWidth = 2159;
};
// Installs the default printer (none: no default printer) and returns the previous one. Until a
// test installs one it is the default-constructed "Generic": Letter, Legal, A4 and A3, Letter and
// portrait chosen.
GX_API std::optional<PrinterSetup> SetDefaultPrinter(std::optional<PrinterSetup> printer);

// ---- popup menus --------------------------------------------------------------------------------
// A responder chooses in TrackPopupMenu in place of a user: (menu, flags, screen point) -> the command
// id of an item, or 0 to close the menu. Without a responder the menu is unanswered: it closes without
// a command, is written to standard error and logged as such.
using MenuResponder = std::function<UINT(HMENU menu, UINT flags, POINT point)>;
// Installs a responder (an empty one removes it) and returns the previous one.
GX_API MenuResponder SetMenuResponder(MenuResponder responder);
// Every menu shown since the last clear, its items as DescribeMenu gives them.
struct MenuRecord {
    std::string items;
    UINT flags = 0;
    POINT point{0, 0};
    UINT answer = 0;
    bool answered = false; // a responder chose
};
GX_API std::vector<MenuRecord> MenuLog();
GX_API void ClearMenuLog();
// A menu as text, an item a line: "<id> <text>", "-" for a separator, ">" and the text for a submenu
// followed by its items indented by two blanks; " (grayed)" after a grayed item, " (disabled)" after one
// that is disabled without being grayed.
GX_API std::string DescribeMenu(HMENU menu);

// ---- dialogs ------------------------------------------------------------------------------------
// A responder runs a modal dialog in place of a user: it gets the dialog, made and initialised, and
// the name of its template ("IDD_..." or "#id" for a template of a module's resources, "" for one
// built in memory). It may click controls (ClickDlgItem), press F1 (PressF1) or send any message, and
// ends the dialog with EndDialog (OK and Cancel do that through the dialog's own handlers). A dialog
// it leaves running, or any dialog while no responder is installed, is unanswered: it is logged as
// such, written to standard error and gets WM_COMMAND IDCANCEL, as from the Escape key; if that does
// not end it either, it ends with IDCANCEL.
// Posted and timer messages that are due are handled before the responder acts and after it returns,
// until the dialog has ended.
using DialogResponder = std::function<void(HWND dialog, const std::string& templateName)>;
// Installs a responder (an empty one removes it) and returns the previous one.
GX_API DialogResponder SetDialogResponder(DialogResponder responder);

// Every modal dialog run since the last clear.
struct DialogRecord {
    std::string templateName;
    std::string caption;
    INT_PTR result = 0;
    bool answered = false; // the responder ended it
};
GX_API std::vector<DialogRecord> DialogLog();
GX_API void ClearDialogLog();

// A user in an open find dialog (FindTextA's window): typing a text into its box, setting its options,
// pressing Find Next (nothing is asked while the box is empty) and closing it. False for a window
// that is no find dialog.
GX_API bool FindDialogSetText(HWND dialog, std::string_view text);
GX_API bool FindDialogSetOptions(HWND dialog, bool matchCase, bool down);
GX_API bool FindDialogFindNext(HWND dialog);
GX_API bool FindDialogClose(HWND dialog);

// What a user does in a dialog: a click on the control `id` (BM_CLICK; false when there is no such
// control), and F1 on a window (WM_HELP with a HELPINFO of the window, sent to the window that has the
// focus when it lies in `window`, else to `window` itself), answering the window's result.
GX_API bool ClickDlgItem(HWND dialog, int id);
GX_API LRESULT PressF1(HWND window);

// The type, name and size of the resource whose bytes start at `data`; false for bytes of no
// module's resources.
GX_API bool ResourceFromData(const void* data, std::string* typeName, std::string* name, size_t* size);

// ---- the message queue, the clock and test input ------------------------------------------------
// Dispatches posted messages, input and timer messages until none is due; answers how many it
// dispatched. A message of a window inside a dialog goes through IsDialogMessageA first (the dialog
// keyboard). A window procedure may call it (a nested pump takes the messages after the one being
// handled).
GX_API int PumpMessages();
// Moves the virtual clock (GetTickCount, message times, timers) on; it moves in no other way.
GX_API void AdvanceClock(DWORD milliseconds);
// A key pressed or released by the user: the key state table (GetKeyState) changes at once and
// WM_KEYDOWN (repeat count 1) or WM_KEYUP is posted to the focus window (none without one).
GX_API void KeyDown(int virtKey);
GX_API void KeyUp(int virtKey);
// A user typing: the keys come into the input queue, which the pump reads after the posted messages
// (so what a window posts itself while handling a key comes before the next key), each going to the
// focus window (else the active one) as it is read, when the key state changes too. TypeText presses
// and releases the key of each character (with Shift for an upper-case letter or a Shift form of the
// US layout; a character without a key comes as WM_CHAR alone). PressKey presses and releases a key
// with the modifiers held around it.
enum KeyModifier : unsigned { kNoModifier = 0, kShift = 1, kCtrl = 2 };
GX_API void TypeText(std::string_view text);
GX_API void PressKey(int virtKey, unsigned modifiers = kNoModifier);
// A user's mouse at a screen point, queued as input (see winuser.h for where it goes); `keys` holds
// MK_SHIFT and MK_CONTROL to report with it.
enum class MouseButton { Left, Right, Middle, X1 }; // Middle and X1: see the middle and extra buttons below
GX_API void MouseDown(MouseButton button, POINT point, unsigned keys = 0);
GX_API void MouseUp(MouseButton button, POINT point, unsigned keys = 0);
GX_API void MouseMove(POINT point, unsigned keys = 0);
// A user's request on a window's own scroll bar (SB_HORZ, SB_VERT): posts WM_HSCROLL or WM_VSCROLL
// with the SB_ code and position; for SB_THUMBTRACK and SB_THUMBPOSITION the position is also the
// bar's tracking position (GetScrollInfo, SIF_TRACKPOS).
GX_API void ScrollBarInput(HWND window, int bar, int code, int position);
// How often InvalidateRect was called on the window, and whether the last call asked for erasing.
struct Invalidation {
    int count = 0;
    bool erase = false;
};
GX_API Invalidation Invalidations(HWND window);
// The hot spot and size of a cursor loaded from a module's CURSOR resource; false for other handles.
GX_API bool CursorShape(HCURSOR cursor, POINT* hotSpot, SIZE* size);
// MessageBeep's types since the last clear.
GX_API std::vector<UINT> BeepLog();
GX_API void ClearBeepLog();
// GetLocaleInfoA answers `value` for the item from now on; a null value removes the override.
GX_API void SetLocaleInfoOverride(DWORD type, const char* value);
// The user profile GetProfileStringA reads: "win.ini" in the host's home folder, which the host
// names with SetUserProfileFolder (an empty name forgets it); else $GX_HOME, else $HOME/.gxhost.
GX_API std::string WinIniPath();
GX_API void SetUserProfileFolder(std::string_view folder);

} // namespace gx

namespace gx {
// ---- pre-translation ----------------------------------------------------------------------------
// A filter that the pumps (PumpMessages and the modal run of dialogs) offer each message they take,
// WM_QUIT aside, before the dialog keyboard, translation and dispatch: true when it used the message
// up. The class library installs one for its windows' pre-translation. Answers the previous filter.
using MessageFilter = bool (*)(MSG* msg);
GX_API MessageFilter SetMessageFilter(MessageFilter filter);
// What the pumps do with a message they take: the filter, else the dialog keyboard of the dialog
// the window lies in (`dialog`, or the nearest dialog up its parents when null), else translation
// and dispatch.
GX_API void HandleMessage(MSG* msg, HWND dialog = nullptr);
} // namespace gx

// ---- toolbar buttons ----------------------------------------------------------------------------
struct HIMAGELIST__;
namespace gx {
// How a toolbar button shows (bits of PaintToolButton's `look`).
enum ToolLook : unsigned { kToolHot = 0x01, kToolDisabled = 0x02, kToolChecked = 0x08, kToolPressed = 0x10 };
// A toolbar button as the toolbar control paints it: the face colour (inside the frame a checker of
// face and highlight when checked and neither pressed nor hot), a thin raised frame when hot, a
// sunken one when pressed or checked, the image of the list centred (one pixel down and right when
// pressed or checked, in the shadow colour when disabled). No image for a null list or an index out
// of its range.
GX_API void PaintToolButton(HDC dc, const RECT& rect, HIMAGELIST__* images, int image, unsigned look);
} // namespace gx

// ---- tooltips -----------------------------------------------------------------------------------
namespace gx {
// Every tip a tooltip control showed (or would have shown: an empty answer shows nothing) since the
// last clear: the control, the tool's window and id, the notification that asked for the text
// (TTN_NEEDTEXTA or TTN_NEEDTEXTW; 0 for a tool with a text of its own) and the text.
struct TooltipRecord {
    HWND tooltip = nullptr;
    HWND window = nullptr;
    UINT_PTR id = 0;
    UINT code = 0;
    std::string text;
};
GX_API std::vector<TooltipRecord> TooltipLog();
GX_API void ClearTooltipLog();
} // namespace gx

// ---- the idle point of the message pump ---------------------------------------------------------
namespace gx {
// Work that PumpMessages runs each time it has emptied the queue, in the order added (the class
// library updates its visible control bars there); the messages it causes are dispatched before
// PumpMessages returns. Adding a handler twice adds it once.
GX_API void AddIdleHandler(void (*handler)());
} // namespace gx

namespace gx {
// ---- the screen ---------------------------------------------------------------------------------
// The size of the screen in pixels, as GetSystemMetrics (SM_CXSCREEN, SM_CYSCREEN) and GetDeviceCaps
// (HORZRES, VERTRES, HORZSIZE, VERTSIZE) answer it: 1920 x 1080 until set; sizes below 1 are taken as 1.
GX_API void SetScreenSize(int width, int height);
} // namespace gx

namespace gx {
// ---- the debugger's output ------------------------------------------------------------------------
// What OutputDebugStringA wrote since the last call, in order, as one text; the kept text empties.
GX_API std::string TakeDebugOutput();
} // namespace gx

namespace gx {
// ---- top-level windows ----------------------------------------------------------------------------
// Every top-level window alive, in the order they were made (the class library's idle update walks
// them).
GX_API std::vector<HWND> TopLevelWindows();
} // namespace gx

namespace gx {
// ---- the mouse wheel ------------------------------------------------------------------------------
// A user's turn of the wheel at a screen point, queued as input (see WM_MOUSEWHEEL in winuser.h):
// `delta` is signed (WHEEL_DELTA a notch, negative towards the user), `keys` holds MK_SHIFT and
// MK_CONTROL to report with it.
GX_API void MouseWheel(POINT point, int delta, unsigned keys = 0);
// ---- the middle and first extra mouse buttons ------------------------------------------------------
// MouseDown and MouseUp of MouseButton::Middle queue WM_MBUTTONDOWN / WM_MBUTTONUP, of MouseButton::X1
// WM_XBUTTONDOWN / WM_XBUTTONUP with XBUTTON1 in the high word of wParam; while held, MK_MBUTTON and
// MK_XBUTTON1 go with every mouse message (VK_MBUTTON, VK_XBUTTON1 in the key state).
// The message of a button going down or up.
GX_API UINT MouseButtonMessage(MouseButton button, bool down);
} // namespace gx

namespace gx {
// ---- the shell namespace ---------------------------------------------------------------------------
// The folder whose entries the shell's desktop folder lists as its children, in place of the home
// folder and "/" (an empty text restores those two), for tests over a folder of their own.
GX_API void SetShellRoot(std::string_view folder);
GX_API std::string ShellRoot();
// ---- image-list drags -----------------------------------------------------------------------------
// The drag of ImageList_BeginDrag as it stands: whether one runs and its image is shown, the window
// it was entered in, the hot spot's point there (relative to the window's top-left corner), and the
// image's size and hot spot (a cursor image merged in included).
struct DragImageInfo {
    bool dragging = false;
    bool shown = false;
    HWND window = nullptr;
    POINT point{0, 0};
    POINT hotspot{0, 0};
    SIZE size{0, 0};
};
GX_API DragImageInfo DragImageState();
} // namespace gx

namespace gx {
// ---- the folder browser -----------------------------------------------------------------------------
// What SHBrowseForFolderA shows: its owner, title and BIF_ flags, and the folder selected in it when
// the responder is asked (set by the caller's callback with BFFM_SETSELECTIONA; "" when none).
struct FolderBrowserRequest {
    HWND owner = nullptr;
    std::string title;
    UINT flags = 0;
    std::string selection;
};
// A responder answers the browser in place of a user: the chosen folder's path, or nothing to cancel.
using FolderBrowserResponder = std::function<std::optional<std::string>(const FolderBrowserRequest& request)>;
// Installs a responder (an empty one removes it) and returns the previous one.
GX_API FolderBrowserResponder SetFolderBrowserResponder(FolderBrowserResponder responder);
// Every browser shown since the last clear: the request, the status texts the callback set (in
// order), the answer. Without a responder the browser is unanswered: logged as such, written to
// standard error and cancelled.
struct FolderBrowserRecord {
    FolderBrowserRequest request;
    std::vector<std::string> statusTexts;
    std::optional<std::string> answer;
    bool answered = false; // a responder was installed
};
GX_API std::vector<FolderBrowserRecord> FolderBrowserLog();
GX_API void ClearFolderBrowserLog();
// For the shell's SHBrowseForFolderA: asks the installed responder (false in *answered without one,
// which is then reported on standard error) and adds the record to the log.
GX_API std::optional<std::string> AskFolderBrowser(const FolderBrowserRequest& request, bool* answered);
GX_API void LogFolderBrowser(FolderBrowserRecord record);

// ---- the colour dialog --------------------------------------------------------------------------------
// What ChooseColorA shows: its owner, the colour it starts at, its CC_ flags and the custom colours.
struct ColorDialogRequest {
    HWND owner = nullptr;
    COLORREF initial = 0;
    DWORD flags = 0;
    std::vector<COLORREF> customColors;
};
// A responder answers the colour dialog in place of a user: the chosen colour, or nothing to cancel.
using ColorDialogResponder = std::function<std::optional<COLORREF>(const ColorDialogRequest& request)>;
// Installs a responder (an empty one removes it) and returns the previous one.
GX_API ColorDialogResponder SetColorDialogResponder(ColorDialogResponder responder);
// Every colour dialog shown since the last clear, with its answer.
struct ColorDialogRecord {
    ColorDialogRequest request;
    std::optional<COLORREF> answer;
    bool answered = false; // a responder was installed
};
GX_API std::vector<ColorDialogRecord> ColorDialogLog();
GX_API void ClearColorDialogLog();

// ---- icons ----------------------------------------------------------------------------------------------
// The size of a loaded icon (the image LoadImageA or LoadIconA chose); false for a handle that is no icon.
GX_API bool IconSize(HICON icon, SIZE* size);
} // namespace gx

struct stat;
namespace gx {
// ---- folder searches ------------------------------------------------------------------------------------
// Fills a search's record for `name` (shorter than MAX_PATH) from the file's status: folder, read-only
// and `extra` attributes (FILE_ATTRIBUTE_NORMAL when none), size and times since 1601. A null status
// (a name that cannot be read) gives the name with FILE_ATTRIBUTE_NORMAL only.
GX_API void FillFindData(std::string_view name, const struct stat* st, DWORD extra, WIN32_FIND_DATAA* data);
} // namespace gx
