// Loading and saving a chart.
#include "chartfile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>

namespace hierarchy_chart {
namespace {

// Record field counts the mapping takes: 3, 4, 5, 11, 14 and 17 or more.
bool CountTaken(size_t n) {
    return n == 3 || n == 4 || n == 5 || n == 11 || n == 14 || n >= 17;
}

void ReadStyle(const CsvRecord& r, size_t first, TextStyle& style) {
    style.fontName.assign(r.Field(first));
    style.colour = uint32_t(ReadChartNumber(r.Field(first + 1)));
    const int32_t packed = ReadChartNumber(r.Field(first + 2));
    style.size = uint32_t(packed >> 16);
    style.flags = uint32_t(packed) & 0xFFFF;
}

// Parent lookup: the first node in pre-order holding a number. A map answers at once while numbers
// are distinct; a number that several nodes hold is found by walking, unless the node the last walk
// found is known still to come first.
class ParentFinder {
public:
    explicit ParentFinder(ChartNode& root) : m_root(root) {}

    ChartNode* Find(int32_t number) {
        if (number == 0) return &m_root;
        auto it = m_nodes.find(number);
        if (it == m_nodes.end()) return nullptr;
        Slot& s = it->second;
        if (!s.stale) return s.first;
        for (ChartNode* n = m_root.FirstChild(); n; n = n->NextInPreorder(&m_root))
            if (n->Entry().number == number) {
                s.first = n;
                break;
            }
        s.stale = false;
        return s.first;
    }

    // A node was appended as the last child of `parent`.
    void Added(ChartNode* node, ChartNode* parent) {
        auto [it, fresh] = m_nodes.try_emplace(node->Entry().number, Slot{node, false});
        if (fresh) return;
        // A later node comes after the first one in pre-order when it hangs below it; otherwise the
        // first is looked for again when asked.
        Slot& s = it->second;
        if (!s.stale && parent != s.first && parent->Parent() != s.first) s.stale = true;
    }

private:
    struct Slot {
        ChartNode* first;
        bool stale;
    };
    ChartNode& m_root;
    std::unordered_map<int32_t, Slot> m_nodes;
};

struct LoadContext {
    ChartNode* root = nullptr; // the fresh tree
    ParentFinder* finder = nullptr;
    size_t badCount = 0; // field count of a record the mapping could not take
    bool failed = false;
};

void ChartVisitor(const CsvRecord* r, void* context) {
    auto* c = static_cast<LoadContext*>(context);
    if (!r || !c->root || c->failed) return;
    if (!CountTaken(r->Count())) {
        c->failed = true;
        c->badCount = r->Count();
        return;
    }
    ChartEntry fresh;
    const int32_t number = ReadChartNumber(r->Field(0));
    ChartEntry& target = number != 0 ? fresh : c->root->Entry();
    target.number = number;
    target.text1.emplace(r->Field(2));
    const size_t n = r->Count();
    if (n > 3) target.text2.emplace(r->Field(3));
    if (n > 4) target.text3.emplace(r->Field(4));
    if (n > 5) {
        target.box.border = ReadChartNumber(r->Field(5));
        target.box.colour = uint32_t(ReadChartNumber(r->Field(6)));
        const int32_t packed = ReadChartNumber(r->Field(7));
        target.box.shadow = packed >> 16;
        target.box.flags = uint32_t(packed) & 0xFFFF;
        ReadStyle(*r, 8, target.style1);
    }
    if (n > 11) ReadStyle(*r, 11, target.style2);
    if (n > 14) ReadStyle(*r, 14, target.style3);
    ChartNode* parent = c->finder->Find(ReadChartNumber(r->Field(1)));
    if (number == 0) return;
    if (!parent) parent = c->root;
    c->finder->Added(parent->AddChild(fresh), parent);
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
    const ChartNode* root;
    const ChartNode* current;
};

bool ChartFiller(CsvRecord* record, void* context) {
    auto* c = static_cast<SaveContext*>(context);
    if (!c->current) return false;
    FillChartRecord(*c->current, *record);
    c->current = c->current->NextInPreorder(c->root);
    return true;
}

} // namespace

int32_t ReadChartNumber(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || (text[i] >= '\n' && text[i] <= '\r'))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    uint32_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        value = value * 10u + uint32_t(text[i] - '0');
    if (negative) value = 0u - value;
    return int32_t(value);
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
    ParentFinder finder(fresh);
    LoadContext context{&fresh, &finder};
    CsvFile file;
    file.Open(path, false);
    try {
        result.code = file.ReadAll(ChartVisitor, &context);
    } catch (const std::exception& e) {
        // The mapping cannot fail for the counts it takes; anything else ends the load.
        context.failed = true;
        result.reason = e.what();
    }
    if (CsvErrorKind(result.code) == kCsvNotReadable) {
        result.ok = false;
        result.reason = std::strerror(file.OpenError() ? file.OpenError() : EBADF);
        return result;
    }
    if (result.code != 0 || context.failed) {
        result.ok = false;
        result.line = file.RecordLine();
        if (result.code != 0)
            result.reason = file.FormatProblem();
        else if (result.reason.empty())
            result.reason = std::to_string(context.badCount) + (context.badCount == 1 ? " field" : " fields");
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
    SaveContext context{&root, &root};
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
