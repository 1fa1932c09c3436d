// Persistence round trips (template file, string array, stream), the readers' refusals, and the
// texts that must survive.
#include "testkinds.h"

#include <gxwin.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

using namespace uictrls_test;

namespace {

// The tests save named objects and load them back into fresh ones, so writer and reader are
// checked against each other; where python3 is installed, an outside INI reader checks the same
// text. Fill builds the sample collection, and Describe flattens an object into a string by which
// two sides are compared. A file name may be a disk path or the key that StringArrayFileName gives
// for a CStringArray, so the same save and load calls serve both targets. Such a key works until
// RemoveStringArray is called for its array. The texts below feed the escaping test and the array
// test.
const char* const kTexts[] = {"a=b|c", "  leading blanks", "trailing ", "\"quoted\"", "back\\slash",
                              "caf\xE9 \xFC\xDF", "tab\there", "", "'"};

// Can be called by the tests in any order, because create_directories makes missing parents and
// accepts a directory that already exists. Files of an earlier run stay there, so tests that save
// to a disk path remove their file first.
std::string OutputDir() {
    const std::string dir = std::string(GX_BIN_DIR) + "/../test-output/uictrls";
    std::filesystem::create_directories(dir);
    return dir;
}

std::string ReadFile(const std::string& path) {
    // Binary mode keeps line ends as they are stored. A file that cannot be opened gives an empty
    // string.
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}


} // namespace

// What python's configparser finds in an INI text: the keys asked for, joined by ';'. Empty when
// python3 is missing (a failure under CI).
std::string Configparser(const std::string& path, const std::string& keys) {
    // Callers skip their comparison when the result is empty, so a machine without python3 still
    // passes, while one with CI set in its environment does not.
    if (!std::filesystem::exists("/usr/bin/python3")) {
        if (std::getenv("CI")) {
            ADD_FAILURE() << "python3 is missing";
        }
        return {};
    }
    const std::string script = path + ".py", out = path + ".out";
    // The keys are pasted in as Python expressions. The options keep the parser from altering what
    // it reads: no interpolation of percent signs, no lower-casing of keys, and cp1252 because the
    // texts are single-byte. The temporary stream is closed at the end of the statement, so the
    // script is complete before python3 runs it.
    std::ofstream(script) << "import configparser, sys\n"
                             "c = configparser.ConfigParser(interpolation=None, strict=False)\n"
                             "c.optionxform = str\n"
                             "c.read(sys.argv[1], encoding='cp1252')\n"
                             "print(" << keys << ", sep=';')\n";
    // A section or key that is not found raises an exception in the script, so the exit status is
    // not 0 and the failure is recorded here, even though the caller then sees an empty result.
    EXPECT_EQ(std::system(("/usr/bin/python3 " + script + " " + path + " > " + out).c_str()), 0);
    return ReadFile(out);
}

class Persist : public ::testing::Test {
protected:
    void SetUp() override { RegisterTestKinds(props_, templates_); }
    // gtest calls this before the fixture's members are destroyed, so the kinds are unregistered
    // while props_ and templates_ still exist.
    void TearDown() override { UnregisterTestKinds(props_, templates_); }

    // Two members with changed values and a set holding copies of both.
    void Fill(CNamedObjectsArray& objects) {
        // Fill deletes none of the objects it makes; after the Add calls at the end, the passed
        // array is the one place that refers to the three of them.
        auto* a = new CTestMember("Walls");
        VARIANT v = MakeI4(-5);
        a->SetPropValue(10102, v);
        v = MakeR8(0.1);
        a->SetPropValue(10104, v);
        // 1e300 lies near the top of the range of a double and the last number is the smallest
        // positive one. Describe prints array elements exactly, so one lost bit in either would
        // show.
        v = MakeRect(1.5, -2.25, 1e300, 4.9406564584124654e-324);
        a->SetPropValue(10106, v);
        // The variant holds an array here and a string further down, so it is cleared before it is
        // used again. The plain numbers above own no memory and can be overwritten.
        VariantClear(&v);
        v = MakeText("a=b|c \xE9");
        a->SetPropValue(10212, v);
        VariantClear(&v);
        a->SetActive(TRUE);
        // The blanks at both ends and the equals sign are what an INI reader would strip or split
        // at, so this name comes back whole only if it is escaped.
        auto* b = new CTestMember("  Doors=2 ");
        v = MakeBool(false);
        b->SetPropValue(10101, v);
        auto* set = new CTestSet("Plan");
        // The copies are taken after the values are set; taken earlier, they would miss them. The
        // set gets copies, so each object sits in just one array.
        for (CTestMember* m : {a, b}) {
            CNamedObject* copy = m->CreateCopy(NOBJ_COPY_VALUES | NOBJ_COPY_NOATTACH);
            set->GetMembers()->Add(copy);
        }
        objects.Add(a);
        objects.Add(b);
        objects.Add(set);
    }

    // The text starts with kind, name and active flag, as in 1|Walls|1, followed by the properties
    // and then each member in braces. Property ids are not part of it, so values are compared by
    // position and the order of properties matters.
    static std::string Describe(CNamedObject* o) {
        std::string out = std::to_string(o->GetKind()) + "|" + std::string(o->GetName()) + "|" +
                          (o->IsActive() ? "1" : "0");
        for (int i = 0; i < o->Props()->GetCount(); ++i) {
            VARIANT text;
            VariantInit(&text);
            const VARIANT& v = o->Props()->GetAt(i).value;
            if (v.vt & VT_ARRAY) {
                // Reads exactly four doubles starting at index 0, the shape that MakeRect gives.
                // Array properties of another length or element type do not fit this branch.
                for (LONG n = 0; n < 4; ++n) {
                    double d = 0;
                    SafeArrayGetElement(v.parray, &n, &d);
                    char buffer[40];
                    // The %a format writes the double in hexadecimal, without rounding, so equal
                    // texts mean equal values.
                    std::snprintf(buffer, sizeof buffer, "%a,", d);
                    out += buffer;
                }
                continue;
            }
            // Values that are not arrays are compared by type number and by their text form. The
            // conversion allocates a new string, which is freed below.
            VariantChangeType(&text, &v, 0, VT_BSTR);
            out += "|" + std::to_string(v.vt) + ":" + gx::BstrToAnsi(text.bstrVal);
            VariantClear(&text);
        }
        // A null member list ends the recursion; a set describes its members by the same rules.
        if (o->GetMembers())
            for (int i = 0; i < o->GetMembers()->GetSize(); ++i)
                out += "{" + Describe(o->GetMembers()->GetAt(i)) + "}";
        return out;
    }

    static void ExpectEqualCollections(CNamedObjectsArray& a, CNamedObjectsArray& b) {
        // On a size mismatch ASSERT_EQ leaves only this helper, not the calling test, and keeps
        // the loop from indexing past the shorter array. Objects are matched by position, so
        // loading must keep the saved order.
        ASSERT_EQ(a.GetSize(), b.GetSize());
        for (int i = 0; i < a.GetSize(); ++i)
            EXPECT_EQ(Describe(a.GetAt(i)), Describe(b.GetAt(i)));
    }

    CPropertiesInfo props_;
    CNamedObjectsArray templates_{1};
};

TEST_F(Persist, TemplateFileRoundTripReadableByConfigparser) {
    CNamedObjectsArray saved(1), loaded(1);
    Fill(saved);
    const std::string path = OutputDir() + "/objects.lr";
    // Without this, sections left by an earlier run could answer for something the save did not
    // write.
    std::filesystem::remove(path);
    ASSERT_TRUE(SaveNamedObjectCollection(&saved, "Objects", path.c_str()));
    // The result counts top-level objects; the two members inside the set are not included.
    EXPECT_EQ(LoadNamedObjectCollection(&loaded, "Objects", path.c_str()), 3);
    ExpectEqualCollections(saved, loaded);

    // A reader of INI files finds the sections and keys (python's configparser).
    const std::string found = Configparser(path, "c['Objects']['Count'], c['0']['Name'], c['0']['10102'], "
                                                 "c['1']['Name'], c['2']['Members'], c['2.1']['Kind'], c['0']['10106.2']");
    if (!found.empty()) {
        // Objects are sections numbered from 0, so 2.1 is the second member of the third object,
        // and key 10106.2 is the third number of the rectangle. Of the two blanks that lead the
        // name only the first is escaped, as is the last one at the end. 1e300 is written with 17
        // digits, which read back to the same double.
        EXPECT_EQ(found, "3;Walls;I4:-5;\\x20 Doors=2\\x20;2;1;1.0000000000000001e+300\n");
    }
}

TEST_F(Persist, StringArrayAndStreamRoundTrips) {
    CNamedObjectsArray saved(1);
    Fill(saved);
    CStringArray lines;
    const CString file = StringArrayFileName(&lines);
    // Searching backwards from position 0 can match only at the start, so this asks whether the
    // name begins with the prefix. The prefix has the 13 characters counted on the next line.
    EXPECT_EQ(std::string(file).rfind("pStringArray:", 0), 0u);
    EXPECT_LE(file.GetLength(), 13 + 8); // a 32-bit key, never an address
    ASSERT_TRUE(SaveNamedObjectCollection(&saved, "Objects", file));
    CNamedObjectsArray fromArray(1);
    EXPECT_EQ(LoadNamedObjectCollection(&fromArray, "Objects", file), 3);
    ExpectEqualCollections(saved, fromArray);

    IStream* stream = nullptr;
    // TRUE ties the memory block to the stream, so the last Release frees it.
    ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &stream), S_OK);
    ASSERT_EQ(StringArrayWriteToStream(&lines, stream), S_OK);
    STATSTG stat{};
    stream->Stat(&stat, STATFLAG_NONAME);
    LARGE_INTEGER zero{};
    // Writing left the position at the end of the stream, so it must be rewound before reading;
    // the same goes for the seek further down.
    stream->Seek(zero, STREAM_SEEK_SET, nullptr);
    std::string bytes(static_cast<size_t>(stat.cbSize.QuadPart), '\0');
    ULONG got = 0;
    stream->Read(bytes.data(), static_cast<ULONG>(bytes.size()), &got);
    EXPECT_EQ(got, bytes.size());
    // The section header has 9 characters, the line end 2 and Count=3 has 7, which makes 18. Lines
    // in a stream therefore end in CR LF.
    EXPECT_EQ(bytes.substr(0, 18), "[Objects]\r\nCount=3");
    const std::string text = OutputDir() + "/objects.txt";
    std::ofstream(text, std::ios::binary) << bytes;
    const std::string found = Configparser(text, "c['Objects']['Count'], c['2']['Name'], c['2.0']['Name']");
    if (!found.empty()) {
        EXPECT_EQ(found, "3;Plan;Walls\n");
    }
    // A read at the end answers S_OK with no bytes.
    EXPECT_EQ(stream->Read(bytes.data(), 4, &got), S_OK);
    EXPECT_EQ(got, 0u);

    stream->Seek(zero, STREAM_SEEK_SET, nullptr);
    CStringArray back;
    ASSERT_TRUE(StringArrayReadFromStream(&back, stream));
    stream->Release();
    ASSERT_EQ(back.GetSize(), lines.GetSize());
    CNamedObjectsArray fromStream(1);
    EXPECT_EQ(LoadNamedObjectCollection(&fromStream, "Objects", StringArrayFileName(&back)), 3);
    ExpectEqualCollections(saved, fromStream);
    // Both arrays are local, so their keys are withdrawn before they go out of scope and no key is
    // left standing for a dead array.
    RemoveStringArray(&back);
    RemoveStringArray(&lines);
    // A forgotten array reads as an empty file.
    EXPECT_EQ(StringArrayFromFileName(file), nullptr);
    CNamedObjectsArray none(1);
    EXPECT_EQ(LoadNamedObjectCollection(&none, "Objects", file), 0);
}

TEST_F(Persist, TextsSurviveEscaping) {
    CStringArray lines;
    const CString file = StringArrayFileName(&lines);
    const std::string path = OutputDir() + "/texts.ini";
    std::filesystem::remove(path);
    // Each text overwrites the one before it in section T, both as name and as value. A saver that
    // skipped empty texts would be caught, since the tab text would still be there when the empty
    // one is expected.
    for (const char* text : kTexts) {
        CString back;
        ASSERT_TRUE(UnescapeProfileText(EscapeProfileText(text), back)) << text;
        EXPECT_STREQ(back, text);
        for (const std::string& target : {std::string(file), path}) {
            CTestMember m(text);
            VARIANT v = MakeText(text);
            m.SetPropValue(10212, v);
            VariantClear(&v);
            ASSERT_TRUE(m.OnSave("T", target.c_str()));
            // The different name makes sure that a match can come only from loading.
            CTestMember r("other");
            ASSERT_TRUE(r.OnLoad("T", target.c_str())) << text;
            EXPECT_STREQ(r.GetName(), text);
            VARIANT got;
            VariantInit(&got);
            r.GetPropValue(10212, &got);
            EXPECT_EQ(gx::BstrToAnsi(got.bstrVal), text);
            VariantClear(&got);
        }
    }
    CString bad;
    // A backslash with nothing after it is incomplete, and \x00 would put a zero byte into the
    // text, where a C string ends.
    EXPECT_FALSE(UnescapeProfileText("trailing\\", bad));
    EXPECT_FALSE(UnescapeProfileText("nul\\x00", bad));
    RemoveStringArray(&lines);
}

// Arrays of texts (one dimension, and the two of named-value arrays: a name and a value per row)
// and of numbers in two dimensions come back element for element, texts that need escaping among
// them, in a template file and in a string array alike; a shape the element keys do not fill, or a
// garbled one, leaves the value as it was.
TEST_F(Persist, ArraysOfTextsAndOfTwoDimensionsRoundTrip) {
    auto texts = [] {
        VARIANT v;
        v.vt = VT_ARRAY | VT_BSTR;
        v.parray = SafeArrayCreateVector(VT_BSTR, 0, UINT(std::size(kTexts)));
        for (LONG i = 0; i < LONG(std::size(kTexts)); ++i) {
            BSTR b = gx::BstrFromAnsi(kTexts[i]);
            // SafeArrayPutElement stores its own copy of a string, so the local one is freed each
            // time. The finished array belongs to whoever called the lambda.
            SafeArrayPutElement(v.parray, &i, b);
            SysFreeString(b);
        }
        return v;
    };
    auto table = [](VARTYPE vt) {
        // The first bound is the rows and the second the columns, so an index is given as row,
        // column.
        SAFEARRAYBOUND bounds[2] = {{4, 0}, {2, 0}};
        VARIANT v;
        v.vt = VARTYPE(VT_ARRAY | vt);
        v.parray = SafeArrayCreate(vt, 2, bounds);
        for (LONG r = 0; r < 4; ++r)
            for (LONG c = 0; c < 2; ++c) {
                LONG at[2] = {r, c};
                if (vt == VT_BSTR) {
                    // Column 0 holds the names w, x, y and z, column 1 the first four sample
                    // texts. Row 1 is thus x with the text that has leading blanks.
                    BSTR b = gx::BstrFromAnsi(c == 0 ? std::string(1, char('w' + r)) : kTexts[r]);
                    SafeArrayPutElement(v.parray, at, b);
                    SysFreeString(b);
                } else {
                    // Column 0 holds 0, 0.1, 0.2 and 0.30000000000000004. Column 1 is -1e300 in
                    // each row, because the tenths vanish beside so large a number.
                    double d = r * 0.1 - c * 1e300;
                    SafeArrayPutElement(v.parray, at, &d);
                }
            }
        return v;
    };
    // Every element as text, row by row.
    auto describe = [](const VARIANT& v) {
        std::string out = std::to_string(v.vt) + ":";
        // A value that is no array gives just its type number, so a double becomes 5: and cannot
        // be mistaken for an array.
        if (!(v.vt & VT_ARRAY) || !v.parray) return out;
        const UINT dims = SafeArrayGetDim(v.parray);
        // With one dimension columns stays 1, so the same two loops serve both shapes. Starting hi
        // at -1 gives zero rows if no upper bound is found.
        LONG rows = 0, columns = 1, hi = -1;
        SafeArrayGetUBound(v.parray, 1, &hi);
        rows = hi + 1;
        if (dims == 2) {
            SafeArrayGetUBound(v.parray, 2, &hi);
            columns = hi + 1;
        }
        out += std::to_string(dims) + "|";
        for (LONG r = 0; r < rows; ++r)
            for (LONG c = 0; c < columns; ++c) {
                LONG at[2] = {r, c};
                if ((v.vt & VT_TYPEMASK) == VT_BSTR) {
                    BSTR b = nullptr;
                    SafeArrayGetElement(v.parray, at, &b);
                    out += gx::BstrToAnsi(b) + "|";
                    SysFreeString(b);
                } else {
                    double d = 0;
                    SafeArrayGetElement(v.parray, at, &d);
                    char text[40];
                    std::snprintf(text, sizeof text, "%a|", d);
                    out += text;
                }
            }
        return out;
    };
    const UINT ids[] = {10107, 10108, 10113};
    CStringArray lines;
    const std::string path = OutputDir() + "/arrays.ini";
    std::filesystem::remove(path);
    for (const std::string& target : {std::string(StringArrayFileName(&lines)), path}) {
        SCOPED_TRACE(target);
        CTestMember saved("Arrays");
        VARIANT values[] = {texts(), table(VT_BSTR), table(VT_R8)};
        for (int i = 0; i < 3; ++i)
            saved.AddProperty(ids[i], values[i]);
        ASSERT_TRUE(saved.OnSave("A", target.c_str()));
        CTestMember loaded("Other");
        // The properties exist but are empty, so the type and shape of the loaded arrays can come
        // only from the saved text.
        VARIANT empty;
        VariantInit(&empty);
        for (UINT id : ids)
            loaded.AddProperty(id, empty);
        ASSERT_TRUE(loaded.OnLoad("A", target.c_str()));
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(describe(*loaded.Props()->Find(ids[i])), describe(values[i])) << ids[i];
            VariantClear(&values[i]);
        }
    }
    const std::string found = Configparser(path, "c['A']['10108'], c['A']['10108.1.0'], c['A']['10108.1.1']");
    if (!found.empty()) {
        // The main key gives element type, rows and columns, and each element has a key made of
        // id, row and column. 10108.1.0 is row 1, column 0, hence x.
        EXPECT_EQ(found, "ARRAY:BSTR:4x2;x;\\x20 leading blanks\n");
    }
    // Shapes that the keys do not fill, or that do not read: the value stays.
    CStringArray bad;
    const CString file = StringArrayFileName(&bad);
    // 46340 times 46340 is 2147395600, which still fits in a signed 32-bit number, so a test for
    // overflow alone would let it pass although just one element follows. The others lack a second
    // dimension or use an escape that does not exist.
    for (const char* line : {"[B]", "Kind=1", "Name=B", "10107=ARRAY:BSTR:46340x46340", "10107.0.0=a",
                             "10108=ARRAY:BSTR:2x", "10113=ARRAY:BSTR:1", "10113.0=\\q"})
        bad.Add(line);
    CTestMember kept("Kept");
    VARIANT number = MakeR8(2.5);
    for (UINT id : ids)
        kept.AddProperty(id, number);
    // A value that cannot be read does not fail the load, since kind and name of the section are
    // in order.
    ASSERT_TRUE(kept.OnLoad("B", file));
    for (UINT id : ids)
        EXPECT_EQ(describe(*kept.Props()->Find(id)), describe(number)) << id;
    RemoveStringArray(&bad);
    RemoveStringArray(&lines);
}

TEST_F(Persist, BadInputLeavesValuesAndMakesNoObjects) {
    CStringArray lines;
    const CString file = StringArrayFileName(&lines);
    // Section 0 has a value that is wrong in a different way for each property: no number, a
    // double out of range, a flag that is neither 0 nor 1, and an array with one element of a
    // million. Section 1 lacks a kind, section 2 a name, and section 3 has a kind that nobody
    // registered.
    const char* text[] = {
        "[Objects]", "Count=9",
        "[0]", "Kind=1", "Name=Good", "10102=I4:x", "10104=R8:1e999", "10101=BOOL:2", "10106=ARRAY:R8:1000000",
        "10106.0=1",
        "[1]", "Name=NoKind",
        "[2]", "Kind=1",
        "[3]", "Kind=77", "Name=UnknownKind",
        "[4]", "Kind=2", "Name=Set", "Members=1000000", "[4.0]", "Kind=1", "Name=Member",
        "[4.1]", "Kind=2", "Name=NestedSet", "Members=1", "[4.1.0]", "Kind=1", "Name=Deep",
    };
    for (const char* line : text)
        lines.Add(line);
    CNamedObjectsArray objects(1);
    // Sections 1 to 3 make no object but do not end the load, so 0 and 4 are the two that count.
    EXPECT_EQ(LoadNamedObjectCollection(&objects, "Objects", file), 2); // stops after section 4
    ASSERT_EQ(objects.GetSize(), 2);
    CNamedObject* good = objects.GetAt(0);
    EXPECT_STREQ(good->GetName(), "Good");
    VARIANT v;
    VariantInit(&v);
    good->GetPropValue(10102, &v);
    // 7, like the 0.5 and the true below, is what a new member starts with, which shows that the
    // refused values were not written.
    EXPECT_EQ(v.lVal, 7);
    good->GetPropValue(10104, &v);
    EXPECT_EQ(v.dblVal, 0.5);
    good->GetPropValue(10101, &v);
    EXPECT_EQ(v.boolVal, VARIANT_TRUE);
    good->GetPropValue(10106, &v);
    EXPECT_EQ(v.vt, VT_ARRAY | VT_R8);
    VariantClear(&v);
    ASSERT_NE(objects.GetAt(1)->GetMembers(), nullptr);
    EXPECT_EQ(objects.GetAt(1)->GetMembers()->GetSize(), 1); // a nested set is no member
    // An object of another kind refuses the section.
    CTestSet set("S");
    // Section 0 is of kind 1, while the set is of kind 2.
    EXPECT_FALSE(set.OnLoad("0", file));
    RemoveStringArray(&lines);
}

TEST_F(Persist, StreamsThatAreNotTextAreRefusedWhole) {
    // One character more than 64 KiB. In its case a good line comes first, so a refusal must also
    // drop what was already read.
    const std::string longLine(64 * 1024 + 1, 'x');
    // The last field is the array's size afterwards; a refused stream leaves it empty, with no
    // partial result. Both line ends are accepted, and the last line may lack one. The case with a
    // zero byte gives its length, 21, because a plain C string would stop at that byte.
    const struct {
        std::string bytes;
        bool accepted;
        int lines;
    } cases[] = {
        {"[Objects]\r\nCount=0\r\n", true, 2},
        {"[Objects]\nCount=0", true, 2},
        {std::string("[Objects]\r\nCo\0unt=0\r\n", 21), false, 0},
        {"a\r\n" + longLine + "\r\n", false, 0},
        {"", true, 0},
    };
    for (const auto& c : cases) {
        IStream* stream = nullptr;
        ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &stream), S_OK);
        stream->Write(c.bytes.data(), static_cast<ULONG>(c.bytes.size()), nullptr);
        LARGE_INTEGER zero{};
        stream->Seek(zero, STREAM_SEEK_SET, nullptr);
        CStringArray lines;
        // This line must be gone in every case, the empty stream included, so reading replaces the
        // contents and does not append.
        lines.Add("old");
        EXPECT_EQ(StringArrayReadFromStream(&lines, stream) != FALSE, c.accepted);
        EXPECT_EQ(lines.GetSize(), c.lines);
        stream->Release();
    }
}

TEST_F(Persist, StringArrayKeysAndSectionsCompareWithoutCase) {
    CStringArray lines;
    SaveIntToStringArray(&lines, "Objects", "Count", 2);
    SaveStringToStringArray(&lines, "0", "Name", "x");
    SaveIntToStringArray(&lines, "OBJECTS", "count", 3); // into the first section, replacing
    SaveStringToStringArray(&lines, "objects", "Extra", "e");
    EXPECT_EQ(LoadIntFromStringArray(&lines, "objects", "COUNT", -1), 3);
    // The last argument is the answer for a key that is not there.
    EXPECT_EQ(LoadIntFromStringArray(&lines, "objects", "missing", -1), -1);
    CString extra;
    EXPECT_TRUE(LoadStringFromStringArray(&lines, "Objects", "extra", extra));
    EXPECT_STREQ(extra, "e");
    EXPECT_STREQ(lines[2], "Extra=e"); // kept in its section
    // Lines changed behind the framework's back are indexed again.
    lines.Add("[More]");
    lines.Add("Key=5");
    EXPECT_EQ(LoadIntFromStringArray(&lines, "more", "key", 0), 5);
    RemoveStringArray(&lines);
}
