// Loading and saving a chart.
#include "chartfile.h"

#include <gxwin.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <memory>
#include <unordered_map>
#include <vector>
#include <windows.h>

namespace hierarchy_chart {
namespace {

// Record field counts the mapping takes: 3, 4, 5, 11, 14 and 17 or more.
bool CountTaken(size_t n) {
    return n == 3 || n == 4 || n == 5 || n == 11 || n == 14 || n >= 17;
}

// Why a record cannot be taken; thrown by the visitor, caught by the load.
struct RecordProblem {
    std::string reason;
};

// The ranges of the columns: numbers, parents and borders are signed ("%d"), colours and packed
// flags unsigned ("%lu"; a negative value is taken as its 32 bits).
enum class Column { Signed, Unsigned };

int32_t Number32(const CsvRecord& r, size_t field, Column kind) {
    const int64_t v = ReadChartNumber(r.Field(field));
    const int64_t highest = kind == Column::Signed ? INT32_MAX : UINT32_MAX;
    if (v < INT32_MIN || v > highest)
        throw RecordProblem{"field " + std::to_string(field + 1) + ": " + std::string(r.Field(field)) +
                            " does not fit in 32 bits"};
    return int32_t(uint32_t(uint64_t(v)));
}

// Text of the file in the ANSI page: UTF-8 converted, a character the page lacks refused.
class TextReader {
public:
    explicit TextReader(bool utf8) : m_utf8(utf8) {}

    void Read(const CsvRecord& r, size_t field, std::string& to) {
        const std::string_view text = r.Field(field);
        if (!m_utf8 || std::all_of(text.begin(), text.end(), [](char c) { return (c & 0x80) == 0; })) {
            to.assign(text);
            return;
        }
        const int units = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), int(text.size()), nullptr, 0);
        if (units <= 0)
            throw RecordProblem{"field " + std::to_string(field + 1) + ": not UTF-8 text"};
        m_wide.resize(size_t(units));
        MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), int(text.size()), m_wide.data(), units);
        BOOL lost = FALSE;
        const int bytes = WideCharToMultiByte(CP_ACP, 0, m_wide.data(), units, nullptr, 0, nullptr, &lost);
        if (lost || bytes <= 0)
            throw RecordProblem{"field " + std::to_string(field + 1) + ": " +
                                gx::CharacterCode(gx::FirstNonAnsiCharacter(m_wide)) +
                                " has no place in the ANSI code page (Windows-1252)"};
        to.resize(size_t(bytes));
        WideCharToMultiByte(CP_ACP, 0, m_wide.data(), units, to.data(), bytes, nullptr, nullptr);
    }

private:
    bool m_utf8;
    std::u16string m_wide;
};

void ReadStyle(const CsvRecord& r, size_t first, TextStyle& style, TextReader& text) {
    text.Read(r, first, style.fontName);
    style.colour = uint32_t(Number32(r, first + 1, Column::Unsigned));
    const int32_t packed = Number32(r, first + 2, Column::Unsigned);
    style.size = uint32_t(packed >> 16);
    style.flags = uint32_t(packed) & 0xFFFF;
}

// The load in progress: the title goes into the fresh root's entry; every other record becomes a node
// of no tree yet, kept in file order with its parent's number and its line, until the whole file is
// read and each parent is known.
struct LoadContext {
    ChartNode* root = nullptr;
    const CsvFile* file = nullptr;
    TextReader* text = nullptr;
    std::vector<std::unique_ptr<ChartNode>> nodes;
    std::vector<int32_t> parents;
    std::vector<int64_t> lines;
    std::unordered_map<int32_t, uint32_t> byNumber; // a node's number to its place in `nodes`
    int64_t titleLine = 0;
    bool any = false; // a record was read
};

std::string NodeName(int32_t number) {
    return "node " + std::to_string(number);
}

void ChartVisitor(const CsvRecord* r, void* context) {
    auto* c = static_cast<LoadContext*>(context);
    if (!r) return;
    c->any = true;
    if (!CountTaken(r->Count()))
        throw RecordProblem{std::to_string(r->Count()) + (r->Count() == 1 ? " field" : " fields")};
    const int64_t line = c->file->RecordLine();
    const int32_t number = Number32(*r, 0, Column::Signed);
    const int32_t parent = Number32(*r, 1, Column::Signed);
    std::unique_ptr<ChartNode> node;
    if (number == 0) {
        if (c->titleLine) throw RecordProblem{"a second title record (number 0; the first is on line " +
                                              std::to_string(c->titleLine) + ")"};
        c->titleLine = line;
    } else {
        const auto [at, fresh] = c->byNumber.try_emplace(number, uint32_t(c->nodes.size()));
        if (!fresh)
            throw RecordProblem{NodeName(number) + " again (first on line " +
                                std::to_string(c->lines[at->second]) + ")"};
        if (parent == number) throw RecordProblem{NodeName(number) + " names itself as its parent"};
        node = std::make_unique<ChartNode>();
    }
    ChartEntry& target = node ? node->Entry() : c->root->Entry();
    target.number = number;
    c->text->Read(*r, 2, target.text1.emplace());
    // A save writes texts 2 and 3 as empty columns when they are absent and adds a style's three
    // columns only for a present text: in a record of 11 or 14 fields an empty column 3 or 4 is an
    // absent text (else a save and a load would add style columns each time). In shorter records
    // every given column is a present text.
    const size_t n = r->Count();
    const bool styled = n >= 11;
    if (n > 3 && !(styled && n < 14 && r->Field(3).empty())) c->text->Read(*r, 3, target.text2.emplace());
    if (n > 4 && !(styled && n < 17 && r->Field(4).empty())) c->text->Read(*r, 4, target.text3.emplace());
    if (n > 5) {
        target.box.border = Number32(*r, 5, Column::Signed);
        target.box.colour = uint32_t(Number32(*r, 6, Column::Unsigned));
        const int32_t packed = Number32(*r, 7, Column::Unsigned);
        target.box.shadow = packed >> 16;
        target.box.flags = uint32_t(packed) & 0xFFFF;
        ReadStyle(*r, 8, target.style1, *c->text);
    }
    if (n > 11) ReadStyle(*r, 11, target.style2, *c->text);
    if (n > 14) ReadStyle(*r, 14, target.style3, *c->text);
    if (!node) return;
    c->nodes.push_back(std::move(node));
    c->parents.push_back(parent);
    c->lines.push_back(line);
}

// Each node under its parent, in file order; the first problem in file order when a parent is
// missing or a node is its own ancestor (nothing is linked then).
bool LinkNodes(LoadContext& c, ChartFileResult& result) {
    constexpr uint32_t kTop = UINT32_MAX;
    const size_t count = c.nodes.size();
    std::vector<uint32_t> parentAt(count, kTop);
    for (size_t i = 0; i < count; ++i) {
        if (c.parents[i] == 0) continue;
        const auto found = c.byNumber.find(c.parents[i]);
        if (found == c.byNumber.end()) {
            result.line = c.lines[i];
            result.reason = NodeName(c.nodes[i]->Entry().number) + " names parent " + std::to_string(c.parents[i]) +
                            ", which the file does not hold";
            return false;
        }
        parentAt[i] = found->second;
    }
    // Up each chain of parents once: 1 while on the chain being walked, 2 once it is known to reach
    // the top.
    std::vector<uint8_t> state(count, 0);
    std::vector<uint32_t> chain;
    for (size_t i = 0; i < count; ++i) {
        chain.clear();
        uint32_t at = uint32_t(i);
        while (at != kTop && state[at] == 0) {
            state[at] = 1;
            chain.push_back(at);
            at = parentAt[at];
        }
        if (at != kTop && state[at] == 1) {
            // Back on the chain: the nodes from `at` on are their own ancestors.
            uint32_t first = at;
            for (uint32_t k = parentAt[at]; k != at; k = parentAt[k]) first = std::min(first, k);
            result.line = c.lines[first];
            result.reason = "the parents of " + NodeName(c.nodes[first]->Entry().number) + " lead back to it";
            return false;
        }
        for (const uint32_t k : chain) state[k] = 2;
    }
    // Linked in file order, so that siblings keep it; a node given to its parent stays where it is
    // in memory.
    std::vector<ChartNode*> placed(count);
    for (size_t i = 0; i < count; ++i) placed[i] = c.nodes[i].get();
    for (size_t i = 0; i < count; ++i) {
        ChartNode* parent = parentAt[i] == kTop ? c.root : placed[parentAt[i]];
        parent->AppendChild(std::move(c.nodes[i]));
    }
    return true;
}

void AppendNumber(CsvRecord& r, long long value, const char* format) {
    char text[24];
    const int n = std::snprintf(text, sizeof text, format, value);
    r.Append(std::string_view(text, size_t(n)));
}

void AppendStyle(CsvRecord& r, const TextStyle& s) {
    r.Append(s.fontName);
    AppendNumber(r, (long long)s.colour, "%lld");
    AppendNumber(r, (long long)((s.size << 16) | s.flags), "%lld");
}

struct SaveContext {
    const ChartNode* root = nullptr;
    const ChartNode* current = nullptr;
    bool utf8 = false; // the texts go out as UTF-8
    CsvRecord ansi;
    std::u16string wide;
    std::string bytes;
};

bool ChartFiller(CsvRecord* record, void* context) {
    auto* c = static_cast<SaveContext*>(context);
    if (!c->current) return false;
    if (!c->utf8) {
        FillChartRecord(*c->current, *record);
    } else {
        c->ansi.Clear();
        FillChartRecord(*c->current, c->ansi);
        for (size_t i = 0; i < c->ansi.Count(); ++i) {
            const std::string_view text = c->ansi.Field(i);
            c->wide.resize(text.size());
            const int units =
                text.empty() ? 0 : MultiByteToWideChar(CP_ACP, 0, text.data(), int(text.size()), c->wide.data(), int(text.size()));
            const int size = units > 0 ? WideCharToMultiByte(CP_UTF8, 0, c->wide.data(), units, nullptr, 0, nullptr, nullptr) : 0;
            c->bytes.resize(size_t(size));
            if (size > 0) WideCharToMultiByte(CP_UTF8, 0, c->wide.data(), units, c->bytes.data(), size, nullptr, nullptr);
            record->Append(c->bytes);
        }
    }
    c->current = c->current->NextInPreorder(c->root);
    return true;
}

// Whether the texts a save writes would make a file that reads as UTF-8: bytes above 0x7F that all
// form UTF-8 sequences (the other fields are ASCII, and a sequence cannot cross the separator).
bool ReadsAsUtf8(const ChartNode& root) {
    bool nonAscii = false;
    auto valid = [&nonAscii](std::string_view text) {
        Utf8Scan scan;
        scan.Feed(text);
        nonAscii = nonAscii || scan.NonAscii();
        return scan.Valid();
    };
    for (const ChartNode* n = &root; n; n = n->NextInPreorder(&root)) {
        const ChartEntry& e = n->Entry();
        for (const std::optional<std::string>* t : {&e.text1, &e.text2, &e.text3})
            if (*t && !valid(**t)) return false;
        if (!valid(e.style1.fontName)) return false;
        if (e.text2 && !valid(e.style2.fontName)) return false;
        if (e.text2 && e.text3 && !valid(e.style3.fontName)) return false;
    }
    return nonAscii;
}

} // namespace

int64_t ReadChartNumber(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || (text[i] >= '\n' && text[i] <= '\r'))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    constexpr int64_t kHeld = int64_t(1) << 40;
    int64_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        value = std::min(value * 10 + (text[i] - '0'), kHeld);
    return negative ? -value : value;
}

void FillChartRecord(const ChartNode& node, CsvRecord& r) {
    const ChartEntry& e = node.Entry();
    const ChartNode* parent = node.Parent();
    AppendNumber(r, e.number, "%lld");
    AppendNumber(r, parent ? parent->Entry().number : 0, "%lld");
    r.Append(e.text1 ? std::string_view(*e.text1) : std::string_view());
    r.Append(e.text2 ? std::string_view(*e.text2) : std::string_view());
    r.Append(e.text3 ? std::string_view(*e.text3) : std::string_view());
    AppendNumber(r, e.box.border, "%lld");
    AppendNumber(r, (long long)e.box.colour, "%lld");
    // Packed in unsigned 32-bit arithmetic: a size or shadow above 32767 must not overflow.
    AppendNumber(r, (long long)((uint32_t(e.box.shadow) << 16) | e.box.flags), "%lld");
    AppendStyle(r, e.style1);
    if (e.text2) {
        AppendStyle(r, e.style2);
        if (e.text3) AppendStyle(r, e.style3);
    }
}

ChartFileResult LoadChart(const char* path, ChartNode& root) {
    ChartFileResult result;
    ChartNode fresh;
    fresh.Entry() = root.Entry();
    CsvFile file;
    file.Open(path, false);
    TextReader text(file.Utf8());
    LoadContext context;
    context.root = &fresh;
    context.file = &file;
    context.text = &text;
    try {
        result.code = file.ReadAll(ChartVisitor, &context);
    } catch (const RecordProblem& problem) {
        result.ok = false;
        result.reason = problem.reason;
    } catch (const std::exception& e) {
        result.ok = false;
        result.reason = e.what();
    }
    if (CsvErrorKind(result.code) == kCsvNotReadable) {
        result.ok = false;
        result.reason = std::strerror(file.OpenError() ? file.OpenError() : EBADF);
        return result;
    }
    if (result.code != 0) {
        result.ok = false;
        result.line = file.RecordLine();
        result.reason = file.FormatProblem();
        return result;
    }
    if (!result.ok) {
        result.line = file.RecordLine();
        return result;
    }
    if (!context.any) {
        result.ok = false;
        result.line = 1;
        result.reason = "the file holds no chart";
        return result;
    }
    if (!LinkNodes(context, result)) {
        result.ok = false;
        return result;
    }
    root.Entry() = fresh.Entry();
    root.TakeChildren(fresh);
    return result;
}

ChartFileResult SaveChart(const char* path, const ChartNode& root) {
    ChartFileResult result;
    if (!path || !*path) {
        result.ok = false;
        result.reason = std::strerror(ENOENT);
        return result;
    }
    // A temporary file beside the target, renamed over it only once complete.
    std::string temporary = std::string(path) + ".saving-XXXXXX";
    const int fd = mkstemp(temporary.data());
    if (fd < 0) {
        result.ok = false;
        result.reason = std::strerror(errno);
        return result;
    }
    // The new file gets the old one's permissions, or those a newly created file would have.
    struct stat old {};
    mode_t mode;
    if (::stat(path, &old) == 0) {
        mode = old.st_mode & 07777;
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    ::fchmod(fd, mode);
    ::close(fd);
    CsvFile file;
    file.Open(temporary.c_str(), true);
    SaveContext context;
    context.root = context.current = &root;
    // ANSI text that would read back as UTF-8 (as "\xC3\xA9" would) goes out as UTF-8 with its mark.
    context.utf8 = ReadsAsUtf8(root);
    if (context.utf8) file.WriteByteOrderMark();
    int error = file.WriteAll(ChartFiller, &context);
    const int closeError = file.Close();
    if (!error) error = closeError;
    if (!error && std::rename(temporary.c_str(), path) != 0) error = errno;
    if (error) {
        std::remove(temporary.c_str());
        result.ok = false;
        result.reason = std::strerror(error);
    }
    return result;
}

} // namespace hierarchy_chart
