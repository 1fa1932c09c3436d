// Run-time classes, CObject's default operations and the self-deleting exceptions.
#include "afx_test_util.h"

#include <afxwin.h>
#include <gxwin.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Checks class records, exceptions and module handles against small classes declared here. CShape,
// CPolygon and CSquare form one chain of bases and CUnrelated stands beside it, so both matches
// and mismatches can be tested. Of these only CPolygon is declared creatable. CCountedException
// raises the global g_destroyed in its destructor, which shows whether Delete really freed an
// object.
class CShape : public CObject {
    DECLARE_DYNAMIC(CShape)
};
IMPLEMENT_DYNAMIC(CShape, CObject)

class CPolygon : public CShape {
    DECLARE_DYNCREATE(CPolygon)
public:
    // A start value other than zero, so a test can tell that the constructor ran and not just that
    // memory was set aside.
    int corners = 3;
};
IMPLEMENT_DYNCREATE(CPolygon, CShape)

class CSquare : public CPolygon {
    // Declared without creation although its base has it, to show that the ability is not
    // inherited.
    DECLARE_DYNAMIC(CSquare)
};
IMPLEMENT_DYNAMIC(CSquare, CPolygon)

class CUnrelated : public CObject {
    DECLARE_DYNAMIC(CUnrelated)
};
IMPLEMENT_DYNAMIC(CUnrelated, CObject)

TEST(RuntimeClass, IsKindOfWalksTheBaseChain) {
    CSquare square;
    CPolygon polygon;
    CShape shape;
    // Both arrays run from the most derived class to the base, which the index rule below relies
    // on. For the polygon (i = 1), j = 0 is the derived square and gives FALSE, while j = 1 and 2
    // give TRUE.
    const CObject* objects[] = {&square, &polygon, &shape};
    const CRuntimeClass* classes[] = {RUNTIME_CLASS(CSquare), RUNTIME_CLASS(CPolygon), RUNTIME_CLASS(CShape)};
    // objects[i] is of classes[j] exactly when j >= i (the class itself or one of its bases).
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j)
            EXPECT_EQ(objects[i]->IsKindOf(classes[j]), j >= i ? TRUE : FALSE) << i << " " << j;
        EXPECT_TRUE(objects[i]->IsKindOf(RUNTIME_CLASS(CObject)));
        EXPECT_FALSE(objects[i]->IsKindOf(RUNTIME_CLASS(CUnrelated)));
    }
    CUnrelated other;
    EXPECT_TRUE(other.IsKindOf(RUNTIME_CLASS(CObject)));
    EXPECT_FALSE(other.IsKindOf(RUNTIME_CLASS(CShape)));
    EXPECT_TRUE(RUNTIME_CLASS(CSquare)->IsDerivedFrom(RUNTIME_CLASS(CShape)));
    EXPECT_FALSE(RUNTIME_CLASS(CShape)->IsDerivedFrom(RUNTIME_CLASS(CSquare)));
    // The chain ends in a null base, and reaching that end must not count as a match for null.
    EXPECT_FALSE(RUNTIME_CLASS(CObject)->IsDerivedFrom(nullptr));
}

TEST(RuntimeClass, RecordsNameSizeSchemaBaseAndCreation) {
    const CRuntimeClass* c = RUNTIME_CLASS(CPolygon);
    EXPECT_STREQ(c->m_lpszClassName, "CPolygon");
    EXPECT_EQ(c->m_nObjectSize, static_cast<int>(sizeof(CPolygon)));
    // This schema value marks a class without serialization, which agrees with IsSerializable
    // being false below.
    EXPECT_EQ(c->m_wSchema, 0xFFFFu);
    EXPECT_EQ(c->m_pBaseClass, RUNTIME_CLASS(CShape));
    EXPECT_EQ(RUNTIME_CLASS(CObject)->m_pBaseClass, nullptr);

    // Dynamic classes are not creatable; DYNCREATE ones make a default-constructed object.
    EXPECT_EQ(RUNTIME_CLASS(CShape)->CreateObject(), nullptr);
    EXPECT_EQ(RUNTIME_CLASS(CSquare)->CreateObject(), nullptr);
    CObject* made = RUNTIME_CLASS(CPolygon)->CreateObject();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetRuntimeClass(), RUNTIME_CLASS(CPolygon));
    EXPECT_EQ(static_cast<CPolygon*>(made)->corners, 3);
    EXPECT_FALSE(made->IsSerializable());
    delete made; // through CObject's virtual destructor

    // The library's own classes.
    EXPECT_TRUE(RUNTIME_CLASS(CInvalidArgException)->IsDerivedFrom(RUNTIME_CLASS(CSimpleException)));
    EXPECT_TRUE(RUNTIME_CLASS(CMemoryException)->IsDerivedFrom(RUNTIME_CLASS(CException)));
    CStringArray strings;
    CMapStringToString map;
    EXPECT_STREQ(strings.GetRuntimeClass()->m_lpszClassName, "CStringArray");
    EXPECT_TRUE(map.IsKindOf(RUNTIME_CLASS(CMapStringToString)));
}

TEST(RuntimeClass, DumpNamesTheClass) {
    FILE* f = std::tmpfile();
    ASSERT_NE(f, nullptr);
    {
        // The inner scope ends the dump context before the file is read back and closed.
        CDumpContext dc(f);
        CSquare square;
        square.Dump(dc);
        dc << 12 << " " << 2.5 << " " << 7u;
        dc.Flush();
    }
    // A stream must be repositioned between writing and reading, and the text starts at the
    // beginning.
    std::rewind(f);
    char text[200] = {};
    size_t n = std::fread(text, 1, sizeof text - 1, f);
    std::fclose(f);
    std::string out(text, n);
    // The object's address follows the dollar sign and changes between runs, so only the text
    // before it is compared.
    EXPECT_EQ(out.rfind("a CSquare at $", 0), 0u) << out;
    EXPECT_NE(out.find("\n12 2.5 7"), std::string::npos) << out;
}

// An exception that counts its destructions.
int g_destroyed = 0;
class CCountedException : public CException {
    DECLARE_DYNAMIC(CCountedException)
public:
    // Deletes itself by default, as suits a thrown heap object; one on the stack has to pass
    // FALSE.
    explicit CCountedException(int code, BOOL autoDelete = TRUE) : CException(autoDelete), m_code(code) {}
    ~CCountedException() override { ++g_destroyed; }
    int m_code;
};
IMPLEMENT_DYNAMIC(CCountedException, CException)

TEST(Exceptions, HeapThrownExceptionsDeleteThemselves) {
    // The counter is shared by all tests, and stack objects raise it too when they leave scope.
    g_destroyed = 0;
    int caught = 0;
    try {
        throw new CCountedException(-32762);
    } catch (CException* e) {
        ASSERT_TRUE(e->IsKindOf(RUNTIME_CLASS(CCountedException)));
        // Read before Delete, after which the pointer is dead.
        caught = static_cast<CCountedException*>(e)->m_code;
        e->Delete();
    }
    EXPECT_EQ(caught, -32762);
    EXPECT_EQ(g_destroyed, 1);

    // Not auto-deleting: Delete() leaves the object alone.
    CCountedException onStack(5, FALSE);
    // Its memory is not from the heap, so Delete must not free it: the count stays at 1 and the
    // code is still readable.
    onStack.Delete();
    EXPECT_EQ(g_destroyed, 1);
    EXPECT_EQ(onStack.m_code, 5);
}

TEST(Exceptions, AfxThrowersThrowHeapExceptionsOfTheirClass) {
    // Caught by their own class and by the base; the leak checker sees everything freed.
    try {
        AfxThrowMemoryException();
    } catch (CMemoryException* e) {
        EXPECT_TRUE(e->IsKindOf(RUNTIME_CLASS(CSimpleException)));
        e->Delete();
    }
    EXPECT_EQ(ThrownClass([] { AfxThrowMemoryException(); }), "CMemoryException");
    EXPECT_EQ(ThrownClass([] { AfxThrowInvalidArgException(); }), "CInvalidArgException");
}

TEST(Exceptions, GetErrorMessageCopiesAndTruncates) {
    CInvalidArgException e(FALSE);
    char buffer[64];
    // Starts at 99 so that the 0 checked below must have been written by the call.
    UINT help = 99;
    ASSERT_TRUE(e.GetErrorMessage(buffer, sizeof buffer, &help));
    EXPECT_GT(std::strlen(buffer), 0u);
    EXPECT_EQ(help, 0u);

    const CException& constRef = e;
    char full[64];
    ASSERT_TRUE(constRef.GetErrorMessage(full, sizeof full));
    EXPECT_STREQ(full, buffer);

    // Room for five characters and the terminator. The fill of 'x' would show up if the terminator
    // were missing, and a cut message still counts as success.
    char small[6];
    std::memset(small, 'x', sizeof small);
    EXPECT_TRUE(e.GetErrorMessage(small, sizeof small));
    EXPECT_EQ(std::string(small), std::string(full, 5));
    // With size 0 not even a terminator fits, so the call fails.
    EXPECT_FALSE(e.GetErrorMessage(small, 0));

    // The base class has no message: the buffer is emptied.
    CCountedException plain(0, FALSE);
    // Old text in the buffer proves that the failing call empties it.
    std::strcpy(buffer, "old");
    EXPECT_FALSE(plain.GetErrorMessage(buffer, sizeof buffer, &help));
    EXPECT_STREQ(buffer, "");
}

TEST(Exceptions, ReportErrorShowsTheMessageInABox) {
    std::vector<std::string> texts;
    std::vector<UINT> types;
    // Answers in place of a real box and records what would be shown. The lambda refers to local
    // vectors, so the previous responder has to be put back before the test ends.
    auto previous =
        gx::SetMessageBoxResponder([&](HWND, const std::string& text, const std::string&, UINT type) {
            texts.push_back(text);
            types.push_back(type);
            return IDRETRY;
        });
    CMemoryException memory(FALSE);
    EXPECT_EQ(memory.ReportError(MB_RETRYCANCEL | MB_ICONERROR), IDRETRY);
    CCountedException plain(0, FALSE);
    EXPECT_EQ(plain.ReportError(), IDRETRY);
    EXPECT_EQ(plain.ReportError(MB_OK, 101), IDRETRY); // the given string resource instead
    gx::SetMessageBoxResponder(previous);

    // Stops the test on a wrong count, as the checks below index into the vectors.
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[2], "Unit name");
    char expected[128];
    memory.GetErrorMessage(expected, sizeof expected);
    EXPECT_EQ(texts[0], expected);
    EXPECT_EQ(types[0], static_cast<UINT>(MB_RETRYCANCEL | MB_ICONERROR));
    EXPECT_FALSE(texts[1].empty()); // a generic text when the exception has none
    EXPECT_EQ(types[1], static_cast<UINT>(MB_OK));
}

TEST(ModuleState, ResourceHandleIsSettableAndDefaultsToTheExecutable) {
    EXPECT_EQ(AfxGetInstanceHandle(), nullptr);
    HINSTANCE old = AfxGetResourceHandle();
    EXPECT_EQ(old, nullptr);
    // Only stored and read back; nothing is loaded through it.
    HINSTANCE fake = reinterpret_cast<HINSTANCE>(static_cast<uintptr_t>(0x10004));
    AfxSetResourceHandle(fake);
    EXPECT_EQ(AfxGetResourceHandle(), fake);
    // Put back so that later tests do not look for resources in the made-up module.
    AfxSetResourceHandle(old);
}

} // namespace
