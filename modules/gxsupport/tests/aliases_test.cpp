// Name aliases from the test program's RCDATA tables: lookups both ways, in any case, a missing
// resource, and tables that end at the resource's end or hold names longer than a name may be.
#include "support.h"

#include <cstring>
#include <string>

namespace gxsupport_test {

TEST(Aliases, PublicNamesToInternalOnes) {
    const HINSTANCE tests = GetModuleHandleA(nullptr);
    struct Case {
        const char16_t* name;
        UINT resource;
        BOOL ok;
        std::string internal;
    };
    const Case cases[] = {
        {u"insertbasepoint", 5101, TRUE, "$INSBASE"},
        {u"EXTENTSMIN", 5101, TRUE, "$EXTMIN"},
        {u"Nothing", 5101, TRUE, "Nothing"},
        {u"UnitsOnly", 5101, TRUE, "UnitsOnly"}, // an empty internal name ends the table
        {u"$INSBASE", 5101, TRUE, "$INSBASE"},
        {u"insertbasepoint", 0, TRUE, "insertbasepoint"},
        {u"insertbasepoint", 9999, FALSE, "insertbasepoint"},
        // The table without its empty name ends at the resource's end, inside a name too.
        {u"cut", 5102, TRUE, "$CU"},
        {u"short", 5102, TRUE, "$SHORT"},
        {u"long", 5103, TRUE, std::string(127, 'X')},
        {u"caf\u00e9", 0, TRUE, "caf\xe9"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.internal);
        char internal[128];
        std::memset(internal, '#', sizeof internal);
        EXPECT_EQ(AliasToInternal(tests, c.name, internal, c.resource), c.ok);
        EXPECT_EQ(std::string(internal), c.internal);
    }
    // A name beyond 127 bytes is cut there.
    const std::u16string longName(200, u'n');
    char internal[128];
    EXPECT_TRUE(AliasToInternal(tests, longName.c_str(), internal, 5101));
    EXPECT_EQ(std::string(internal), std::string(127, 'n'));
    EXPECT_TRUE(AliasToInternal(tests, nullptr, internal, 5101));
    EXPECT_EQ(std::string(internal), "");
}

TEST(Aliases, InternalNamesToPublicOnes) {
    const HINSTANCE tests = GetModuleHandleA(nullptr);
    struct Case {
        const char* internal;
        UINT resource;
        const char* alias; // null: no string
    };
    const Case cases[] = {
        {"$EXTMAX", 5101, "ExtentsMax"}, {"$insbase", 5101, "InsertBasePoint"},
        {"$NONE", 5101, "$NONE"},        {"$EXTMAX", 0, "$EXTMAX"},
        {"$EXTMAX", 9999, nullptr},      {"$CU", 5102, "Cut"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.internal);
        BSTR alias = InternalToAlias(tests, c.internal, c.resource);
        if (!c.alias) {
            EXPECT_EQ(alias, nullptr);
        } else {
            EXPECT_EQ(gx::BstrToAnsi(alias), c.alias);
        }
        SysFreeString(alias);
    }
}

} // namespace gxsupport_test
