// The writer entry's guard as the translators' WRITE entries use it: the walk's answer with the
// translator's own success value, and every failure turned into a code instead of leaving the entry.
#include "filterentry.h"
#include "filtererror.h"

#include <gtest/gtest.h>

#include <new>
#include <stdexcept>
#include <string>

namespace {

// What the fake generator's walk does.
enum class Walk { Completes, Answers, FilterError, MfcMemory, Mfc, BadAlloc, Other };

struct Seen {
    Walk walk = Walk::Completes;
    std::string path;
    DWORD selection = 0;
    bool destroyed = false;
};
Seen g_seen;

// A generator with the writers' constructor: records what it was given and walks as told.
class CFakeGenerator {
public:
    CFakeGenerator(AppStruct*, GraphicStruct*, DrawingStruct*, CHMatrix, DWORD selection, const char* path) {
        g_seen.path = path;
        g_seen.selection = selection;
    }
    ~CFakeGenerator() { g_seen.destroyed = true; }
    int ExportDrawing() {
        switch (g_seen.walk) {
        case Walk::Completes: return 0;
        case Walk::Answers: return FILTER_ERR_CANCELLED;
        case Walk::FilterError: throw new CExceptionKvw(FILTER_ERR_WRITE);
        case Walk::MfcMemory: AfxThrowMemoryException();
        case Walk::Mfc: AfxThrowInvalidArgException();
        case Walk::BadAlloc: throw std::bad_alloc();
        case Walk::Other: throw std::runtime_error("anything");
        }
        return 0;
    }
};

TEST(FilterExportGuarded, AnswersTheWalkWithTheTranslatorsSuccessAndCodesForFailures) {
    const struct {
        Walk walk;
        int done;
        int result;
    } cases[] = {
        {Walk::Completes, 1, 1},
        {Walk::Completes, 0, 0},
        {Walk::Answers, 1, FILTER_ERR_CANCELLED},
        {Walk::FilterError, 1, FILTER_ERR_WRITE},
        {Walk::MfcMemory, 1, FILTER_ERR_MEMORY},
        {Walk::Mfc, 1, FILTER_ERR_FORMAT},
        {Walk::BadAlloc, 0, FILTER_ERR_MEMORY},
        {Walk::Other, 1, FILTER_ERR_FORMAT},
    };
    for (const auto& c : cases) {
        g_seen = Seen();
        g_seen.walk = c.walk;
        EXPECT_EQ(FilterExportGuarded<CFakeGenerator>("out.x", nullptr, nullptr, nullptr, 3, c.done), c.result)
            << static_cast<int>(c.walk);
        EXPECT_EQ(g_seen.path, "out.x");
        EXPECT_EQ(g_seen.selection, 3u);
        EXPECT_TRUE(g_seen.destroyed);
    }
}

} // namespace
