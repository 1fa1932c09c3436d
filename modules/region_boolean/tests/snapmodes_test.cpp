// The snap-mode writes of a boolean tool's start and end, as the application sees them, for the saved
// values that take each branch.
#include "snapmodes.h"
#include "zemogx_recorder.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace regionbool;

// An application whose snap-mode word is what was last written, every write kept.
class SnapApplication : public IApplicationRecorder {
public:
    explicit SnapApplication(LONG word) : m_word(word) {}
    STDMETHODIMP get_SnapModes(LONG* pVal) override {
        if (failGet) return E_FAIL;
        *pVal = m_word;
        return S_OK;
    }
    STDMETHODIMP put_SnapModes(LONG value) override {
        writes.push_back(value);
        m_word = value;
        return S_OK;
    }
    std::vector<LONG> writes;
    bool failGet = false;

private:
    LONG m_word;
};

struct SnapCase {
    LONG saved;
    std::vector<LONG> atStart;
    std::vector<LONG> atEnd;
};

TEST(RegionSnapModes, WritesAtTheStartAndTheEndOfARun) {
    const SnapCase cases[] = {
        {0, {1, 256, 1}, {1}},    // 0 writes 1, goes on with what it reads back; the end writes back the word
        {256, {}, {}},            // 256 alone is left alone
        {1, {256, 1}, {256, 0}},  //
        {257, {1, 256, 1}, {1, 0}},
        {260, {4}, {4}},          // bit 8 with another mode: the other mode alone, then back
        {4, {256, 4}, {256, 4, 1}},
        {5, {1, 256, 1}, {256, 4}},
    };
    for (const SnapCase& c : cases) {
        SCOPED_TRACE(c.saved);
        SnapApplication app(c.saved);
        EXPECT_EQ(ForceSnapModes(&app, c.saved), S_OK);
        EXPECT_EQ(app.writes, c.atStart);
        app.writes.clear();
        EXPECT_EQ(RestoreSnapModes(&app, c.saved), S_OK);
        EXPECT_EQ(app.writes, c.atEnd);
    }
}

// A current word of 256 when the tool starts ends the start before any write; a failing read is
// answered and nothing more is written.
TEST(RegionSnapModes, StopsAtACurrentWordOf256AndOnAFailingRead) {
    SnapApplication app(256);
    EXPECT_EQ(ForceSnapModes(&app, 4), S_OK);
    EXPECT_TRUE(app.writes.empty());
    SnapApplication failing(4);
    failing.failGet = true;
    EXPECT_EQ(ForceSnapModes(&failing, 4), E_FAIL);
    EXPECT_EQ(RestoreSnapModes(&failing, 4), E_FAIL);
    EXPECT_TRUE(failing.writes.empty());
}

} // namespace
