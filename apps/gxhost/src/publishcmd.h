// gxhost publish: the web publisher's DoPublish run on drawings, its dialogs played by a responder as
// a user plays them.
#pragma once

#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

namespace gxhost {

// One --space NAME[:FORMAT[:custom]]: the row to check, the format to choose in its drop-down (empty:
// the row's own) and whether its layout becomes Custom.
struct PublishSpace {
    std::string name;  // in the host's ANSI page, as the rows show it
    std::string given; // as the command line gave it
    std::string format;
    bool custom = false;
};

// What the publish command line asks for.
struct PublishRequest {
    std::optional<std::string> folder;
    std::vector<PublishSpace> spaces;
    bool allInOne = false;
    bool fullSized = false;
    bool noBrowser = false;
    std::optional<std::pair<int, int>> size;
    std::optional<std::pair<int, int>> max;
    std::optional<std::pair<unsigned, unsigned>> colors; // text, background as 0xRRGGBB
    std::optional<std::string> title;
    std::optional<std::string> text;
    int position = -1; // 0 above, 1 below, 2 right, 3 left; -1: as the dialog has it
    std::string snapshots;
    std::vector<std::string> drawings;
};

// The command line (after "publish"); false, with the reason, for a wrong one.
bool ParsePublish(const std::vector<std::string>& args, PublishRequest& request, std::string& why);
// "NAME[:FORMAT[:custom]]": the text after the last ':' is the format ("custom" after it marks the
// layout), so a name that holds ':' is given with its format.
PublishSpace ParsePublishSpace(const std::string& text);

// gxhost publish [--folder DIR] [--space NAME[:FORMAT[:custom]]]... [--all-in-one] [--full-sized]
// [--no-browser] [--size WxH] [--max WxH] [--colors RRGGBB,RRGGBB] [--title TEXT] [--text TEXT]
// [--position above|below|right|left] [--snapshots DIR] DRAWING... Per drawing: read as info reads it
// and made active; its Drawing object taken through ZEMOGX.Application (the module folder registered
// first when the home lacks ZEMOGX.Application or Bimerra.WebPublish.1); "Bimerra.WebPublish.1" made
// through the registry and DoPublish(drawing, False, 0) called by name, its dialogs played. Exit 0 when
// every DoPublish answered 0 after Publish; 1 otherwise; 2 for a wrong command line or a drawing that
// cannot be read, before any drawing is published.
int Publish(const std::string& moduleDir, const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

} // namespace gxhost
