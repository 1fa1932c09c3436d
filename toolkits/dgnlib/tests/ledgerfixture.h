// A test of the DGN library whose objects are poisoned when freed, with the registry of designs
// emptied after it and no object left alive; ById finds an element of model 0.
#pragma once

#include <dgnlib/design.h>
#include <dgnlib/ledger.h>

#include <gtest/gtest.h>

#include <memory>

namespace Dgn8 {

class LedgerTest : public ::testing::Test {
protected:
    void SetUp() override { Ledger::SetPoison(true); }
    void TearDown() override {
        Registry::Clear();
        Ledger::SetPoison(false);
        EXPECT_EQ(Ledger::LiveReport(), "");
    }
    static Ref<IDPElement> ById(const std::shared_ptr<Design>& design, uint64_t id) {
        IDPElement* raw = nullptr;
        design->Model(0)->GetElementById(id, &raw);
        return Ref<IDPElement>(raw);
    }
};

} // namespace Dgn8
