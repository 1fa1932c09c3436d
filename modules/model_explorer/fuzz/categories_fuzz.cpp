// The category list and text splitting over any texts, checked against a model of tokens: the
// first line is the stored list, each further line an operation ("h", "a" or "r") and a name, and
// the last line is split as well.
#include "auxnames.h"
#include "gx_fuzz.h"

#include <algorithm>
#include <set>
#include <string>
#include <vector>

namespace {

std::vector<std::string> Tokens(std::string_view list) {
    std::vector<std::string> tokens;
    if (list.empty()) return tokens;
    size_t start = 0;
    for (;;) {
        const size_t bar = list.find('|', start);
        tokens.emplace_back(list.substr(start, bar == std::string_view::npos ? std::string_view::npos : bar - start));
        if (bar == std::string_view::npos) return tokens;
        start = bar + 1;
    }
}

std::string Join(const std::vector<std::string>& tokens) {
    std::string list;
    for (size_t i = 0; i < tokens.size(); ++i)
        list += (i ? "|" : "") + tokens[i];
    return list;
}

bool Valid(std::string_view name) {
    return !name.empty() && name.find('|') == std::string_view::npos;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> lines;
    size_t start = 0;
    while (start <= input.size()) {
        const size_t end = std::min(input.find('\n', start), input.size());
        lines.push_back(input.substr(start, end - start));
        start = end + 1;
    }
    std::string list = lines.front();
    std::vector<std::string> model = Tokens(list);
    for (size_t i = 1; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        if (line.empty()) continue;
        const std::string name = line.substr(1);
        const bool has = Valid(name) && std::find(model.begin(), model.end(), name) != model.end();
        if (CategoryListHas(list, name) != has) gxfuzz::Finding("has disagrees with the tokens");
        switch (line[0]) {
        case 'a':
            if (CategoryListAdd(list, name) != Valid(name)) gxfuzz::Finding("add answered wrongly");
            if (Valid(name) && !has) model.push_back(name);
            break;
        case 'r':
            if (CategoryListRemove(list, name) != has) gxfuzz::Finding("remove answered wrongly");
            if (Valid(name)) std::erase(model, name); // no other name is ever removed
            break;
        default: break;
        }
        model = Tokens(Join(model)); // a list of one empty piece is the empty list
        if (Tokens(list) != model) gxfuzz::Finding("the list differs from the tokens");
    }
    // Splitting with unique: each piece once, in the order of first appearance (of the text up to a
    // NUL, as the C string it is handed as).
    CStringArray array;
    const std::string text = lines.back().substr(0, lines.back().find('\0'));
    const int last = SplitString(text.c_str(), array, FALSE, TRUE, "|; ");
    std::vector<std::string> pieces;
    std::set<std::string> seen;
    size_t from = 0;
    while (from <= text.size()) {
        const size_t end = std::min(text.find_first_of("|; ", from), text.size());
        if (end > from && seen.insert(text.substr(from, end - from)).second) pieces.push_back(text.substr(from, end - from));
        from = end + 1;
    }
    if (last != int(pieces.size()) || array.GetSize() != INT_PTR(pieces.size()))
        gxfuzz::Finding("split counted wrongly");
    for (size_t i = 0; i < pieces.size() && i < size_t(array.GetSize()); ++i)
        if (pieces[i] != static_cast<LPCSTR>(array.GetAt(INT_PTR(i)))) gxfuzz::Finding("split differs");
    return 0;
}
