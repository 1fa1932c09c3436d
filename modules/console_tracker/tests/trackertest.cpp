/*
 * Puts a recorder on either side of the tracker, so a test can see what passes through it:
 * RecordingSite stands in for the console's drag site and Tracked is the tool behind the tracker.
 * Both turn a call into one line of text in their own `calls` list, which a test empties with Take
 * and compares. SetUp relies on Tracker() for the library, which is loaded once per process, and
 * makes a fresh Tracked on the test's drawing. A test then calls LoadConsole if it wants a
 * console, builds trackers with NewTracker and finishes them with EndTracker before TearDown takes
 * the console and the tool away.
 */
#include "trackertest.h"

#include <draggers/tooltable.h>

#include <coredb.h>

#include <new>

// The test program's own tool table: the recording tool, which the tracker stands in front of.
const DraggerToolEntry g_draggerTools[] = {
    {"#CMD_TRACKED", 0, 0, 0, 0, 0, 0, nullptr},
};
// Must equal the number of rows in g_draggerTools, because the array's size is not visible through
// an extern declaration.
const int g_draggerToolCount = 1;
// Answers 0 for any id and leaves the LocalTreeInfo unwritten.
int DraggerLocalTree(int, LocalTreeInfo*) {
    return 0;
}
extern "C" GX_API int EDDIsSelector(int) {
    return 0;
}
extern "C" GX_API int EDDFindLocalTree(int, int) {
    return 0;
}

namespace trackertest {

namespace {
// Quotes keep a null pointer apart from real text: nullptr gives null, an empty string gives ""
// and the word null gives "null" with its quotes.
std::string Text(const char* text) {
    return text ? "\"" + std::string(text) + "\"" : "null";
}
// Taking long long lets int, WORD and 32-bit UINT values through unchanged, so a large UINT is not
// shown as negative. Output is decimal: 0x80007 reads 524295.
std::string Num(long long v) {
    return std::to_string(v);
}
} // namespace

// ---- the recording site ---------------------------------------------------------------------------

std::vector<std::string> RecordingSite::Take() {
    // Swapping with an empty list hands over the calls and clears the log in one step, so the next
    // Take shows only what came after this one.
    std::vector<std::string> taken;
    taken.swap(calls);
    return taken;
}
void RecordingSite::SetPrevTool(UINT toolId) {
    calls.push_back("SetTrackedTool " + Num(toolId));
}
void RecordingSite::SpyEnd() {
    calls.push_back("TrackingEnded");
}
// The point arrives as a 32-bit handle, not a pointer, and has to be turned back into the record
// before x can be read. The x goes to notifiedX rather than into the logged line, and each
// notification overwrites it. A null record gives -1, so a test should use a point whose x is not
// -1.
int RecordingSite::ToolNotify(INT32 point, short code) {
    const auto* record = static_cast<const ToolMousePoint*>(I4ToHostHandle(point));
    notifiedX = record ? record->x : -1;
    calls.push_back("MouseNotify " + Num(code));
    return 0;
}
// Logs the result it was handed, even when it answers something else. With answerNextPoint set and
// nextPointAnswer 5, a call with flags 1 and result 0 logs "NotifyNextPoint 1 0" and returns 5.
int RecordingSite::NextPoint(void*, int flags, int result) {
    calls.push_back("NotifyNextPoint " + Num(flags) + " " + Num(result));
    return answerNextPoint ? nextPointAnswer : result;
}
int RecordingSite::Cancel() {
    calls.push_back("NotifyCancel");
    return 0;
}
int RecordingSite::LocalMenuCommand(int a, UINT commandId, int b) {
    calls.push_back("LocalMenuCommand " + Num(a) + " " + Num(commandId) + " " + Num(b));
    return 1;
}
int RecordingSite::Enter() {
    calls.push_back("NotifyEnter");
    return 0;
}
int RecordingSite::CtrlEnter() {
    calls.push_back("NotifyCtrlEnter");
    return 0;
}
int RecordingSite::DoubleClick() {
    calls.push_back("NotifyDoubleClick");
    return 0;
}
int RecordingSite::LocalMenuInfo(int id, const char* text) {
    calls.push_back("LocalMenuItem " + Num(id) + " " + Text(text));
    return 0;
}
int RecordingSite::SetBarTitle(const char* text) {
    calls.push_back("ToolTitle " + Text(text));
    return 0;
}
int RecordingSite::PromptText(const char* text) {
    calls.push_back("ToolPrompt " + Text(text));
    return 1;
}
int RecordingSite::Char(int character, int repeat, int a, int b) {
    calls.push_back("TypedChar " + Num(character) + " " + Num(repeat) + " " + Num(a) + " " + Num(b));
    return 0;
}
int RecordingSite::EditFieldText(int field, const char* text) {
    calls.push_back("EditFieldChange " + Num(field) + " " + Text(text));
    return 1;
}
int RecordingSite::PropertyText(const char* name, const char* text) {
    calls.push_back("InquiryText " + Text(name) + " " + Text(text));
    return 1;
}
int RecordingSite::LockField(UINT toolId, int propertyId, int lock) {
    calls.push_back("EditFieldLock " + Num(toolId) + " " + Num(propertyId) + " " + Num(lock));
    return 0;
}
int RecordingSite::PropertyState(const char* name, int a, int b) {
    calls.push_back("InquiryFlags " + Text(name) + " " + Num(a) + " " + Num(b));
    return 1;
}
void RecordingSite::Sleep(UINT toolId) {
    calls.push_back("ToolSleeps " + Num(toolId));
}
void RecordingSite::WakeUp(UINT toolId) {
    calls.push_back("ToolWakes " + Num(toolId));
}

// ---- the recording tool ---------------------------------------------------------------------------

Tracked::Tracked() {
    SetIds(kCommandId, kCommandId);
}
Tracked::~Tracked() = default;

// Works like RecordingSite::Take on a separate list, so the order between a console call and a
// tool call cannot be read from the two logs.
std::vector<std::string> Tracked::Take() {
    std::vector<std::string> taken;
    taken.swap(calls);
    return taken;
}

// Defines one recording override. `params` carries its own parentheses, so its commas do not split
// the macro arguments, and `shown` is evaluated inside the method, where it can use the named
// parameters. OnTimer(3) logs "OnTimer 3". `answer` is read at call time, so a test can change it
// between calls.
#define TRACKED_CALL(name, params, shown)                                                                     \
    int Tracked::name params {                                                                                \
        calls.push_back(std::string(#name) + shown);                                                          \
        return answer;                                                                                        \
    }

// Written out because it returns a tool pointer, which the int macro cannot do; it answers itself
// and ignores `answer`.
EDBaseDragger* Tracked::Sleep() {
    calls.push_back("Sleep");
    return this;
}
// In the entries from here to the #undef, pointers are left out of the log or reduced to a fixed
// word, as in Reset, since addresses differ from run to run. Output parameters are never written,
// so a caller finds its buffers as it left them.
TRACKED_CALL(WakeUp, (int value, int value2), " " + Num(value) + " " + Num(value2))
TRACKED_CALL(Reset, (DrawingStruct* drawing), std::string(drawing ? " drawing" : " null"))
TRACKED_CALL(NextPoint, (VertexStruct*, WORD flags), " " + Num(flags))
TRACKED_CALL(Drag, (VertexStruct*, WORD flags), " " + Num(flags))
TRACKED_CALL(CanCancel, (), "")
TRACKED_CALL(Cancel, (), "")
TRACKED_CALL(OnEditFieldLock, (int fieldId, int lock), " " + Num(fieldId) + " " + Num(lock))
TRACKED_CALL(OnEditFieldChange, (int fieldId, const char* text), " " + Num(fieldId) + " " + Text(text))
TRACKED_CALL(OnUCEditFieldChange, (int fieldId, const OLECHAR*), " " + Num(fieldId))
TRACKED_CALL(VarNumber, (), "")
TRACKED_CALL(ShiftDown, (int value), " " + Num(value))
TRACKED_CALL(ShiftUp, (int value), " " + Num(value))
TRACKED_CALL(OnFieldChange, (int index, const char* text), " " + Num(index) + " " + Text(text))
TRACKED_CALL(OnFieldLock, (int index), " " + Num(index))
TRACKED_CALL(OnFieldUnlock, (int index), " " + Num(index))
TRACKED_CALL(GetFieldContents, (int index, CString*, int*), " " + Num(index))
TRACKED_CALL(HandleLocalMenu, (int code, int value), " " + Num(code) + " " + Num(value))
TRACKED_CALL(OnEnter, (), "")
TRACKED_CALL(OnCtrlEnter, (), "")
TRACKED_CALL(OnLocalMenu, (int code, int moduleId, int value, int value2),
             " " + Num(code) + " " + Num(moduleId) + " " + Num(value) + " " + Num(value2))
TRACKED_CALL(OnDblClk, (), "")
TRACKED_CALL(CurrentCursor, (), "")
TRACKED_CALL(GetHelpID, (), "")
TRACKED_CALL(CanYou, (int value, int value2), " " + Num(value) + " " + Num(value2))
TRACKED_CALL(AllowsUndo, (), "")
TRACKED_CALL(TakeThisChar, (int a, int b, int c, int d), " " + Num(a) + " " + Num(b) + " " + Num(c) + " " + Num(d))
TRACKED_CALL(ExtInquiryData, (int code, void*, INT_PTR*), " " + Num(code))
TRACKED_CALL(ExtInquiry, (int code), " " + Num(code))
TRACKED_CALL(GetAccTable, (struct tagACCEL*), "")
TRACKED_CALL(OnTimer, (int value), " " + Num(value))
TRACKED_CALL(GetLMHelpID, (int hostId), " " + Num(hostId))
TRACKED_CALL(CanEditSelect, (), std::string(""))
TRACKED_CALL(SetMainFrameWnd, (HWND), std::string(""))
TRACKED_CALL(SaveServerItemPointer, (void*), std::string(""))
TRACKED_CALL(GetLastPoint, (VertexStruct*), std::string(""))
TRACKED_CALL(VarNameLength, (int value), std::string(" " + Num(value)))
TRACKED_CALL(VarName, (int value, int value2), std::string(" " + Num(value) + " " + Num(value2)))
TRACKED_CALL(VarInfo, (int value), std::string(" " + Num(value)))
TRACKED_CALL(CanDragDepressed, (), std::string(""))
TRACKED_CALL(CanGetImmediate, (), std::string(""))
TRACKED_CALL(WantsNextPointFiltered, (), std::string(""))
TRACKED_CALL(CanOleSupport, (), std::string(""))
TRACKED_CALL(CanEditFacet, (), std::string(""))
TRACKED_CALL(CanEditProperty, (), std::string(""))
TRACKED_CALL(SupportsTemporaryORTHO, (), std::string(""))
TRACKED_CALL(CanRun, (), std::string(""))
TRACKED_CALL(CanHaveLocalMenu, (), std::string(""))
TRACKED_CALL(WantsPredefined, (int value), std::string(" " + Num(value)))
TRACKED_CALL(Predefined, (int value), std::string(" " + Num(value)))
TRACKED_CALL(YourFirstIDIs, (int value), std::string(" " + Num(value)))
TRACKED_CALL(PrefersToHidePrevious, (), std::string(""))
TRACKED_CALL(MyFirstIDIs, (), std::string(""))
TRACKED_CALL(GetFirstID, (), std::string(""))
TRACKED_CALL(GetNextID, (), std::string(""))
TRACKED_CALL(GetORTHOOrigin, (), std::string(""))
TRACKED_CALL(AllowsChangeWorkPlane, (), std::string(""))
TRACKED_CALL(PaintD, (DrawingStruct*), std::string(""))
TRACKED_CALL(GetRegenMethod, (), std::string(""))
TRACKED_CALL(Draw, (), std::string(""))
TRACKED_CALL(Paint, (), std::string(""))
TRACKED_CALL(Erase, (), std::string(""))
TRACKED_CALL(GetSelRect, (), std::string(""))
TRACKED_CALL(GetRefPoint, (VertexStruct*), std::string(""))
TRACKED_CALL(GetRotPoint, (VertexStruct*), std::string(""))
TRACKED_CALL(OnCommandCoordModes, (), std::string(""))
TRACKED_CALL(OnDrawingChar, (int value), std::string(" " + Num(value)))
TRACKED_CALL(GetAccTableLength, (), std::string(""))
TRACKED_CALL(ReservedFlag, (), std::string(""))
TRACKED_CALL(ReservedQuery, (int value), std::string(" " + Num(value)))
TRACKED_CALL(SaveUnfilteredMousePos, (VertexStruct*), std::string(""))
TRACKED_CALL(SaveLastMousePos, (VertexStruct*, const MatrixStruct*), std::string(""))
TRACKED_CALL(GetLastMousePos, (VertexStruct*, MatrixStruct**), std::string(""))
TRACKED_CALL(LoadLMString, (char*, int id, int), std::string(" " + Num(id)))
TRACKED_CALL(LoadLMImages, (HIMAGELIST*, int*, int id), std::string(" " + Num(id)))
TRACKED_CALL(OnDBAPIChange, (int mode, ToolChangeRecord*, VertexStruct*), std::string(" " + Num(mode)))
TRACKED_CALL(InstallDefaultTree, (const char*, BYTE, LONG), std::string(""))
TRACKED_CALL(RestoreDefaultTree, (), std::string(""))
TRACKED_CALL(TextToInt, (const char*, int value), std::string(" " + Num(value)))
TRACKED_CALL(IntToText, (int value, CString*), std::string(" " + Num(value)))
TRACKED_CALL(NumericToText, (double, CString*), std::string(""))
TRACKED_CALL(AngleToText, (double, CString*, int), std::string(""))
TRACKED_CALL(DoubleToText, (double, CString*), std::string(""))
TRACKED_CALL(GetFirstChangedContents, (CString*, int*), std::string(""))
TRACKED_CALL(GetNextChangedContents, (CString*, int*), std::string(""))
TRACKED_CALL(GetFirstChangedUCContents, (BSTR*, int*), std::string(""))
TRACKED_CALL(GetNextChangedUCContents, (BSTR*, int*), std::string(""))
TRACKED_CALL(AccessToGlyphDC, (GlyphDCAccessProc), std::string(""))
TRACKED_CALL(OnUCFieldChange, (int index, const OLECHAR*), std::string(" " + Num(index)))
#undef TRACKED_CALL

double Tracked::TextToNumeric(const char*) {
    // The int `answer` is converted to double, so the default comes back as 524295.0.
    calls.push_back("TextToNumeric");
    return answer;
}
double Tracked::TextToAngle(const char*, int mode) {
    calls.push_back("TextToAngle " + Num(mode));
    return answer;
}
double Tracked::TextToDouble(const char*, double) {
    calls.push_back("TextToDouble");
    return answer;
}
ViewportStruct* Tracked::GetActiveViewport() {
    calls.push_back("GetActiveViewport");
    // Turns `answer` into a recognisable pointer value, not a real viewport: compare it, never
    // dereference it. Going through INT_PTR first widens the int to pointer size.
    return reinterpret_cast<ViewportStruct*>(INT_PTR(answer));
}
ViewportStruct* Tracked::GetViewport() {
    calls.push_back("GetViewport");
    return reinterpret_cast<ViewportStruct*>(INT_PTR(answer));
}
LRESULT Tracked::SetWorkPlane(const MatrixStruct*, int value) {
    calls.push_back("SetWorkPlane " + Num(value));
    return answer;
}
int Tracked::LoadPromptString(char* buffer, int id, int size) {
    calls.push_back("LoadPromptString " + Num(id));
    // The qualified name calls the base version directly; an unqualified call would dispatch back
    // here and recurse without end. The result is the base's, not `answer`.
    return EDBaseDragger::LoadPromptString(buffer, id, size);
}
int Tracked::LoadLMPromptString(char* buffer, int moduleId, int size) {
    calls.push_back("LoadLMPromptString " + Num(moduleId));
    return EDBaseDragger::LoadLMPromptString(buffer, moduleId, size);
}

// Answers its own field rather than `answer`, because the value is used as a string id. The two
// menu id getters below do the same.
int Tracked::GetPromptID() {
    calls.push_back("GetPromptID");
    return promptId;
}
int Tracked::GetFirstLMIDS() {
    calls.push_back("GetFirstLMIDS");
    return firstMenuId;
}
int Tracked::GetNextLMIDS() {
    calls.push_back("GetNextLMIDS");
    return nextMenuId;
}
// Leaves the buffer untouched and answers 0 whatever `answer` holds.
int Tracked::LoadTitleString(char*, int id, int) {
    calls.push_back("LoadTitleString " + Num(id));
    return 0;
}

// ---- the tracker library ------------------------------------------------------------------------

TrackerLibrary& Tracker() {
    // The initialiser runs once, on first use, and the object is never deleted, so the module is
    // not unloaded during static destruction. A failed load is not retried: `library` stays null,
    // and E() and First() must not be called then.
    static TrackerLibrary* tracker = [] {
        auto* t = new TrackerLibrary;
        HostToolLibrary::LoadResult loaded = HostToolLibrary::Load(CONSOLE_TRACKER_MODULE);
        if (loaded.status == HostToolLibrary::LoadStatus::Loaded) {
            t->library = std::move(loaded.library);
            // Read through t->library because loaded.library is empty after the move.
            HMODULE module = t->library->Module();
            // GetProcAddress gives null for a missing export, which SetUp checks for. The step
            // through void* allows the cast to the real signature without a function type mismatch
            // warning.
            t->changeLevel = reinterpret_cast<int (*)(int)>(reinterpret_cast<void*>(GetProcAddress(module, "ChangeLevel")));
            t->notifyTool = reinterpret_cast<ETNotifyToolProc>(reinterpret_cast<void*>(GetProcAddress(module, "ETNotifyTool")));
        }
        return t;
    }();
    return *tracker;
}

void TrackerTest::SetUp() {
    // The base goes first because it provides the drawing_ given to the tool below.
    DrawingTest::SetUp();
    // A failure here skips the test body, but TearDown still runs, with tracked_ still null.
    ASSERT_TRUE(Tracker().library) << CONSOLE_TRACKER_MODULE;
    ASSERT_TRUE(Tracker().changeLevel && Tracker().notifyTool);
    tracked_ = std::make_unique<Tracked>();
    tracked_->m_drawing = drawing_;
}

void TrackerTest::TearDown() {
    // Null when the test never called LoadConsole.
    if (console_) {
        using SetSite = void (*)(CZOZOziDrag*);
        // The site is withdrawn before the module is released, because site_ dies with the fixture
        // and the module could outlive it if something else still holds a reference.
        if (auto set = reinterpret_cast<SetSite>(reinterpret_cast<void*>(GetProcAddress(console_, "RecordingConsoleSetSite"))))
            set(nullptr);
        FreeLibrary(console_);
        console_ = nullptr;
    }
    // The tool goes before the base's TearDown because its m_drawing points at the base's drawing.
    tracked_.reset();
    DrawingTest::TearDown();
}

void TrackerTest::LoadConsole() {
    // Stored in the member before any check, so TearDown frees the module even if the export
    // lookup below fails. A failed ASSERT leaves only this helper; the calling test goes on unless
    // it checks for the failure itself.
    console_ = LoadLibraryA(RECORDING_CONSOLE_MODULE);
    ASSERT_NE(console_, nullptr) << RECORDING_CONSOLE_MODULE;
    using SetSite = void (*)(CZOZOziDrag*);
    auto set = reinterpret_cast<SetSite>(reinterpret_cast<void*>(GetProcAddress(console_, "RecordingConsoleSetSite")));
    ASSERT_NE(set, nullptr);
    set(&site_);
}

EDBaseDragger* TrackerTest::NewTracker(EDBaseDragger* wrapped) {
    // The library's base id serves as both ids passed to EDDCDragger.
    const int first = int(Tracker().First());
    EDBaseDragger* tracker = E().EDDCDragger(first, first, nullptr);
    // Linked only when both exist; a failed creation comes back as null for the test to check. The
    // wrapped tool stays owned by the caller, as tracked_ is by the fixture.
    if (tracker && wrapped) E().EDDSetPrevDragger(tracker, wrapped);
    return tracker;
}

void TrackerTest::EndTracker(EDBaseDragger* tracker) {
    // Accepts the null that NewTracker may return.
    if (!tracker) return;
    // Must come before EDDDDragger, while the tracker still exists; the pointer is not to be used
    // after the second call.
    E().EDDbyebye(tracker);
    E().EDDDDragger(tracker, 0);
}

} // namespace trackertest
