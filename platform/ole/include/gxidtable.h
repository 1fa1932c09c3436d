// Test support for the dispatch tests of generated type libraries: a table of interfaces, each with the
// ids its members must resolve to by name, checked against the library file through the recorders.
#pragma once

#include "gxrecorder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace gx::ole {

struct IdRow {
    const char16_t* name;
    DISPID id;
};

// Calls every member of a recorder made on `info` and resolves `names`; answers the faults found.
using MemberChecker = std::vector<std::string> (*)(ITypeInfo* info, const std::vector<std::u16string>& names,
                                                   std::vector<DISPID>& ids);

// The checker of a recorder class R: every member called with the arguments sent, and the ids of `names`.
template <class R>
std::vector<std::string> CheckRecorder(ITypeInfo* info, const std::vector<std::u16string>& names,
                                       std::vector<DISPID>& ids) {
    R object(info);
    std::vector<std::string> faults = CheckEveryMember(&object, object);
    ids = IdsOf(&object, names);
    return faults;
}

struct InterfaceCase {
    const char* name;
    const IID* iid;
    MemberChecker check;
    std::vector<IdRow> ids;
};

// Each interface of `cases`, read from the library file: no member faults and the ids of the table.
inline void ExpectInterfaceIds(const char* file, const std::vector<InterfaceCase>& cases) {
    for (const InterfaceCase& c : cases) {
        SCOPED_TRACE(c.name);
        ITypeInfo* info = TypeInfoFromFile(file, *c.iid);
        ASSERT_NE(info, nullptr);
        std::vector<std::u16string> names;
        std::vector<DISPID> expected;
        for (const IdRow& row : c.ids) {
            names.emplace_back(row.name);
            expected.push_back(row.id);
        }
        std::vector<DISPID> got;
        EXPECT_EQ(c.check(info, names, got), std::vector<std::string>{});
        EXPECT_EQ(got, expected);
        info->Release();
    }
}

} // namespace gx::ole
