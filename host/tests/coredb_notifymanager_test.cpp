// The notify managers of the application and of each drawing: cookies, advise order, the sender's own
// listener, unadvising during a code, and a manager per record.
#include <gtest/gtest.h>
#include "coredb_fixture.h"
#include <notifymanager.h>

#include <functional>
#include <string>
#include <vector>

namespace {

class Recorder : public CNotifyCallback {
public:
    Recorder(std::string name, std::vector<std::string>& log) : m_name(std::move(name)), m_log(log) {}
    void OnNotify(CNotifyManager* manager, DWORD code, WORD count, VARIANT* args) override {
        // One line per call, such as "a 22/1 7" for code 22 with one argument holding 7. The
        // argument part is left out when the count is 0 or the array is null. The value is read as
        // lVal, so a test has to send VT_I4.
        m_log.push_back(m_name + " " + std::to_string(code) + "/" + std::to_string(count) +
                        (count && args ? " " + std::to_string(args[0].lVal) : ""));
        m_manager = manager;
        // The hook runs after the line is logged, so whatever it does to the listener list happens
        // while the manager is still going through the code.
        if (m_then) m_then();
    }
    void OnSendNotificationSequence(CNotifyManager*, WORD, DWORD*, WORD*, VARIANT*) override {}

    std::string m_name;
    std::vector<std::string>& m_log;
    CNotifyManager* m_manager = nullptr;
    std::function<void()> m_then;
};

using NotifyManagerTest = DrawingTest;

TEST_F(NotifyManagerTest, EveryListenerInAdviseOrderTheSendersOwnIncluded) {
    CNotifyManager* m = AppGetNotifyManager(app_);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(AppGetNotifyManager(app_), m);
    std::vector<std::string> log;
    Recorder a("a", log), b("b", log), c("c", log);
    const DWORD ca = m->Advise(&a), cb = m->Advise(&b);
    EXPECT_NE(ca, 0u);
    EXPECT_NE(cb, ca);
    // A null listener is refused with cookie 0, so 0 can stand for "not advised".
    EXPECT_EQ(m->Advise(nullptr), 0u);
    VARIANT arg;
    VariantInit(&arg);
    arg.vt = VT_I4;
    arg.lVal = 7;
    // Notify answers how many listeners it called, here a and b.
    EXPECT_EQ(m->Notify(22, 1, &arg), 2);
    EXPECT_EQ(log, (std::vector<std::string>{"a 22/1 7", "b 22/1 7"}));
    EXPECT_EQ(a.m_manager, m);

    // a unadvises b and advises c while a code is sent: b hears no more of it, c only the next one.
    log.clear();
    a.m_then = [&] {
        m->Unadvise(cb);
        m->Advise(&c);
        a.m_then = nullptr;
    };
    // The count is 1: b was withdrawn before its turn, and c, advised during the send, has to wait
    // for code 17.
    EXPECT_EQ(m->Notify(16, 0, nullptr), 1);
    EXPECT_EQ(m->Notify(17, 0, nullptr), 2);
    EXPECT_EQ(log, (std::vector<std::string>{"a 16/0", "a 17/0", "c 17/0"}));
    // The hook has already withdrawn this cookie, so a second attempt answers S_FALSE rather than
    // an error.
    EXPECT_EQ(m->Unadvise(cb), S_FALSE);
    EXPECT_EQ(m->Unadvise(ca), S_OK);
    EXPECT_EQ(m->Unused1(), E_NOTIMPL);
    EXPECT_EQ(m->Unused3(), E_NOTIMPL);
}

TEST_F(NotifyManagerTest, EachDrawingHasItsOwn) {
    CNotifyManager* d = DrawingGetNotifyManager(d_);
    ASSERT_NE(d, nullptr);
    EXPECT_NE(d, AppGetNotifyManager(app_));
    DrawingStruct* other = HostDrawingNew(app_);
    EXPECT_NE(DrawingGetNotifyManager(other), d);
    std::vector<std::string> log;
    Recorder a("a", log);
    d->Advise(&a);
    // The listener was advised on d alone, so the same code sent through the other drawing or the
    // application reaches nobody.
    EXPECT_EQ(DrawingGetNotifyManager(other)->Notify(9, 0, nullptr), 0);
    EXPECT_EQ(AppGetNotifyManager(app_)->Notify(9, 0, nullptr), 0);
    EXPECT_EQ(d->Notify(9, 0, nullptr), 1);
    HostDrawingClose(&other);
    EXPECT_EQ(DrawingGetNotifyManager(nullptr), nullptr);
    EXPECT_EQ(AppGetNotifyManager(nullptr), nullptr);
}

} // namespace
