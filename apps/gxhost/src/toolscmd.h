// gxhost [--tools DIR]... tools: the tool libraries of the module folder and of each DIR, per tool its
// command id, names, texts, values and button bitmaps; then the add-in tools registered from the module
// folder with their commands, and the modules whose add-in tools are not registered.
// gxhost [--tools DIR]... tool [IN] MENUPATH|NAME [--point X,Y[,Z]] [--drag X,Y[,Z]] [--option N]
//   [--field N=TEXT] [--lock N] [--key Enter|Escape]... [--save OUT]: one tool run through the host's
//   runner on IN (a new drawing without it), each protocol call printed with its answer and the prompt
//   after each input; OUT written through its translator. A registered add-in tool's command (found by
//   its menu path) runs on the add-in road (addintool.h), which also takes --move X,Y, --button N and
//   --page ok|cancel.
//   --console loads the command console with its window once the tool runs, and prints the console's
//   history at the end (toolconsole.h).
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

struct AppStruct;
struct DrawingStruct;

namespace gxhost {

// The main frame as it shows now into a PNG file: the drawing's view windows are painted anew first,
// unless `repaintViews` is false (what a tool drew into a view itself, such as a drag outline, stays).
// False with the reason in `error`.
bool SnapshotMainFrame(AppStruct* app, DrawingStruct* drawing, const std::string& path, std::string& error,
                       bool repaintViews = true);

// A --snapshot input of a tool run: the main frame into `path`, said as "snapshot: PATH" on `out`, or
// the reason on `err` and false.
bool TakeSnapshotInput(AppStruct* app, DrawingStruct* drawing, const std::string& path, std::ostream& out,
                       std::ostream& err, bool repaintViews = true);

// The drawing a tool run starts from. Whether the run changed it is told by the drawing's own modified
// mark (cleared at the start) and, once that is set, by what the drawing holds (its dump, variables
// included): a change the tool took back itself, such as a highlight put back, leaves the drawing as it
// was, and so does a variable that only entered the table when it was read for the first time.
class ToolStart {
public:
    explicit ToolStart(DrawingStruct* drawing) : m_drawing(drawing) { Take(); }
    // The drawing as it is now becomes the start (after what a tool sets up before it waits for input).
    void Take();
    // True when the run changed the drawing; else the run failed: said on `err` (with OUT, when one
    // was to be written, named as not saved) and false.
    bool Changed(const std::string& tool, const std::string& save, std::ostream& err) const;

private:
    DrawingStruct* m_drawing;
    std::string m_dump;
};

int Tools(const std::string& moduleDir, const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
int Tool(const std::string& moduleDir, const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

} // namespace gxhost
