// The palette command's choices made for the user: `--select TEXT` selects the first tree item of the
// palette that shows the text, `--file PATH` answers the open and save file dialogs with the path
// (without it they are cancelled), and a modal dialog's edit fields are printed with its answer.
#pragma once

#include <windows.h>

#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

namespace gxhost {

struct PaletteChoices {
    std::optional<std::string> select;
    std::optional<std::string> file;
};

// Takes `--select TEXT` or `--file PATH` at args[i] (i moves past the value): 1 when taken, 0 for
// another option, -1 for a missing value (the message written to err).
int TakePaletteChoice(const std::vector<std::string>& args, size_t& i, PaletteChoices& choices, std::ostream& err);

// While it lives, file dialogs are answered with the chosen path (or cancelled) and printed.
class PaletteFileAnswers {
public:
    PaletteFileAnswers(const PaletteChoices& choices, std::ostream& out);
    ~PaletteFileAnswers();
    PaletteFileAnswers(const PaletteFileAnswers&) = delete;
    PaletteFileAnswers& operator=(const PaletteFileAnswers&) = delete;
};

// Selects the first tree item (depth first) of the palette window showing the text; false when none.
bool SelectPaletteItem(HWND palette, const std::string& text);
// The texts of the dialog's edit fields as ` "text"` each ("" when it has none).
std::string DialogEditTexts(HWND dialog);

} // namespace gxhost
