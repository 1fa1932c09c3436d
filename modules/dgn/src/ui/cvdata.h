// Typed values of the form library (text, integer, real, date, time) with their null state, bounds
// and flags; the number scanners of the edit fields; the named arrays of records that fill lists and
// grids; and the library's internal error, raised when one of its invariants breaks.
#pragma once

#include <afxcoll.h>
#include <afxwin.h>

#include <algorithm>
#include <unordered_map>
#include <vector>

#include "uibuildstamp.h"

// ---- internal errors ----------------------------------------------------------------------------

// An internal error of the form library: what went wrong and where in its sources. Raised as a heap
// object (throw new ...); whoever catches it deletes it. GetErrorMessage answers the message.
class CBugException : public CException {
    DECLARE_DYNAMIC(CBugException)
public:
    CBugException(LPCSTR message, LPCSTR file, LPCSTR timestamp, LPCSTR date, LPCSTR time, int line);
    ~CBugException() override;

    BOOL GetErrorMessage(LPSTR lpszError, UINT nMaxError, PUINT pnHelpContext = nullptr) const override;
    BOOL GetErrorMessage(LPSTR lpszError, UINT nMaxError, PUINT pnHelpContext = nullptr) override;
    // The report (window information, time, the error and where it was raised, and the question
    // "Try to continue?") in a message box of the given type; answers the button pressed.
    int ShowReport(UINT type);
    // The report's text alone.
    CString ReportText() const;

    CString m_message;
    LPCSTR m_file;
    LPCSTR m_timestamp;
    LPCSTR m_date;
    LPCSTR m_time;
    int m_line;
};

// Raises an internal error located at the check that calls it.
[[noreturn]] void ThrowBugException(LPCSTR message, LPCSTR file, LPCSTR timestamp, int line);
#define CVDATA_BUG(message) ThrowBugException(message, __FILE__, GX_UI_CVDATA_TIMESTAMP, __LINE__)

// The form library's list of open dialogs, newest first; the report names them.
struct CDlgStackEntry {
    HWND window;
    CString name;
    CDlgStackEntry* next;
};
CDlgStackEntry*& FormDialogStack();

// ---- typed values -------------------------------------------------------------------------------

// A date: year, month, day. The three-number constructor takes (day, month, year).
class CDateI {
public:
    CDateI() = default;
    CDateI(int day, int month, int year)
        : m_year(static_cast<short>(year)), m_month(static_cast<WORD>(month)), m_day(static_cast<WORD>(day)) {
    }
    virtual ~CDateI() = default;
    CDateI(const CDateI&) = default;
    CDateI& operator=(const CDateI&) = default;
    virtual void Format(CString& out, LPCSTR format = nullptr) const;
    // Dates are entered through the edit fields: answers false.
    virtual bool Parse(LPCSTR text, LPCSTR format = nullptr);

    short m_year = 0;
    WORD m_month = 1;
    WORD m_day = 1;
};
// Year, then month, then day: 1, 0 or -1.
int CompareDateValues(const CDateI& a, const CDateI& b);

// A time of day: hour, minute, second.
class CTimeI {
public:
    CTimeI() = default;
    CTimeI(int hour, int minute, int second)
        : m_hour(static_cast<WORD>(hour)), m_minute(static_cast<WORD>(minute)),
          m_second(static_cast<WORD>(second)) {}
    virtual ~CTimeI() = default;
    CTimeI(const CTimeI&) = default;
    CTimeI& operator=(const CTimeI&) = default;
    virtual void Format(CString& out, LPCSTR format = nullptr) const;
    virtual bool Parse(LPCSTR text, LPCSTR format = nullptr);

    WORD m_hour = 0;
    WORD m_minute = 0;
    WORD m_second = 0;
};

// The value kinds.
enum { kKindString = 0, kKindFloat = 2, kKindInt = 5, kKindDate = 6, kKindTime = 7 };

// A value of one kind with a null state, optional bounds, an error flag (a store was refused) and a
// changed flag (a store succeeded).
class CCommonD {
public:
    CCommonD() = default;
    CCommonD(const CCommonD&) = default;
    CCommonD& operator=(const CCommonD&) = delete;
    virtual ~CCommonD() = default;

    // The value as text; `format` (null: the kind's default) is a printf pattern.
    virtual void Format(CString& out, LPCSTR format = nullptr) const = 0;
    // Text kind: stores the text within the bounds. Other kinds are parsed by their edit fields and
    // answer false.
    virtual bool Parse(LPCSTR text, LPCSTR format = nullptr);
    virtual int GetKind() const = 0;
    // "Value is NULL" for a null value, else Format with the default.
    virtual void GetText(CString& out) const;
    // Copies the flags, the value and the bounds of a value of the same kind, which must be checked.
    virtual void Assign(const CCommonD& source);
    // A new null value of the same kind without bounds, owned by the caller.
    virtual CCommonD* NewInstance() const = 0;
    // 1, 0 or -1 for raw values of the kind.
    virtual int CompareRaw(const void* a, const void* b) const = 0;
    virtual int Compare(const CCommonD& a, const CCommonD& b) const;
    virtual bool StoreRaw(const void* raw) = 0;
    // Whether the field holding the value has unvalidated text.
    virtual bool IsUnchecked() const { return false; }

    int IsNull() const { return m_null; }
    void SetNull(int flag) {
        m_null = flag;
        m_changed = 1;
    }
    // Stores a raw value when it lies within the bounds and the kind takes it; else sets the error
    // flag and keeps everything else.
    bool CheckBounds(const void* raw);
    bool HasLowerBound() const { return m_hasLower != 0; }
    bool HasUpperBound() const { return m_hasUpper != 0; }
    void AssertReadable() const {
        if (m_null || IsUnchecked()) CVDATA_BUG("CCommonD: Value is NULL");
    }
    void AssertChecked() const {
        if (IsUnchecked()) CVDATA_BUG("CCommonD: Value is not checked");
    }
    int CompareTo(const CCommonD& other) const;

    int m_null = 1;
    int m_error = 0;
    int m_hasLower = 0;
    int m_hasUpper = 0;
    int m_changed = 0;

protected:
    virtual const void* RawValue() const = 0;
    virtual const void* RawLower() const = 0;
    virtual const void* RawUpper() const = 0;
    // Copies the value and bounds of a value of the same kind.
    virtual void CopyFrom(const CCommonD& source) = 0;
};

// The value and bounds of one type, shared by the kinds.
template <class T>
class CValueD : public CCommonD {
public:
    bool Set(const T& value) { return CheckBounds(&value); }
    void SetLowerBound(const T& bound) {
        m_lower = bound;
        m_hasLower = 1;
    }
    void SetUpperBound(const T& bound) {
        m_upper = bound;
        m_hasUpper = 1;
    }
    bool StoreRaw(const void* raw) override {
        m_value = *static_cast<const T*>(raw);
        return true;
    }

    T m_value{};
    T m_lower{};
    T m_upper{};

protected:
    const void* RawValue() const override { return &m_value; }
    const void* RawLower() const override { return &m_lower; }
    const void* RawUpper() const override { return &m_upper; }
    void CopyFrom(const CCommonD& source) override {
        const auto& s = static_cast<const CValueD<T>&>(source);
        m_value = s.m_value;
        m_lower = s.m_lower;
        m_upper = s.m_upper;
    }
};

class CStringD : public CValueD<CString> {
public:
    CStringD() = default;
    CStringD(const CStringD&) = default;
    void Format(CString& out, LPCSTR format = nullptr) const override;
    bool Parse(LPCSTR text, LPCSTR format = nullptr) override;
    int GetKind() const override { return kKindString; }
    CCommonD* NewInstance() const override { return new CStringD; }
    int CompareRaw(const void* a, const void* b) const override;
    // Refuses a text longer than the maximum length (0: any length).
    bool StoreRaw(const void* raw) override;
    void Assign(const CCommonD& source) override;

    bool Set(LPCSTR text) {
        const CString value(text ? text : "");
        return CheckBounds(&value);
    }
    const CString& GetString() const {
        AssertReadable();
        return m_value;
    }
    // The value, or the empty text when null, without a check.
    CString GetValueOrEmpty() const { return m_null ? CString() : m_value; }

    int m_maxLength = 0;
};

class CIntD : public CValueD<int> {
public:
    CIntD() = default;
    explicit CIntD(int value) {
        m_value = value;
        m_null = 0;
    }
    CIntD(const CIntD&) = default;
    void Format(CString& out, LPCSTR format = nullptr) const override;
    int GetKind() const override { return kKindInt; }
    CCommonD* NewInstance() const override { return new CIntD; }
    int CompareRaw(const void* a, const void* b) const override;

    void SetBounds(int lower, int upper) {
        SetLowerBound(lower);
        SetUpperBound(upper);
    }
    int GetOrZero() const { return m_null ? 0 : m_value; }
    int GetLowerBound() const {
        if (!m_hasLower) CVDATA_BUG("CIntD: Value is not lower bounded");
        return m_lower;
    }
    int GetUpperBound() const {
        if (!m_hasUpper) CVDATA_BUG("CIntD: Value is not upper bounded");
        return m_upper;
    }
};

// The process-wide decimal sign of reals: the first character of "sDecimal" in the user profile's
// section "initl" ("." without one), read again by every CFloatD constructor; 0 before the first.
char GetProcessDecimalSign();

class CFloatD : public CValueD<double> {
public:
    CFloatD();
    explicit CFloatD(double value);
    CFloatD(const CFloatD& other);
    void Format(CString& out, LPCSTR format = nullptr) const override;
    int GetKind() const override { return kKindFloat; }
    CCommonD* NewInstance() const override { return new CFloatD; }
    int CompareRaw(const void* a, const void* b) const override;

    double GetOrZero() const { return m_null ? 0.0 : m_value; }
    double Get() const {
        AssertReadable();
        return m_value;
    }
    double GetLowerBound() const {
        if (!m_hasLower) CVDATA_BUG("CFloatD: Value is not lower bounded");
        return m_lower;
    }
    double GetUpperBound() const {
        if (!m_hasUpper) CVDATA_BUG("CFloatD: Value is not upper bounded");
        return m_upper;
    }
};

class CDateD : public CValueD<CDateI> {
public:
    CDateD() = default;
    CDateD(const CDateD&) = default;
    void Format(CString& out, LPCSTR format = nullptr) const override;
    bool Parse(LPCSTR text, LPCSTR format = nullptr) override;
    int GetKind() const override { return kKindDate; }
    CCommonD* NewInstance() const override { return new CDateD; }
    int CompareRaw(const void* a, const void* b) const override;

    const CDateI& Get() const {
        AssertReadable();
        return m_value;
    }
    const CDateI& GetLowerBound() const {
        if (!m_hasLower) CVDATA_BUG("CDateD: Value is not lower bounded");
        return m_lower;
    }
    const CDateI& GetUpperBound() const {
        if (!m_hasUpper) CVDATA_BUG("CDateD: Value is not upper bounded");
        return m_upper;
    }
};

class CTimeD : public CValueD<CTimeI> {
public:
    CTimeD() = default;
    CTimeD(const CTimeD&) = default;
    void Format(CString& out, LPCSTR format = nullptr) const override;
    bool Parse(LPCSTR text, LPCSTR format = nullptr) override;
    int GetKind() const override { return kKindTime; }
    CCommonD* NewInstance() const override { return new CTimeD; }
    int CompareRaw(const void* a, const void* b) const override;

    const CTimeI& Get() const {
        AssertReadable();
        return m_value;
    }
    const CTimeI& GetLowerBound() const {
        if (!m_hasLower) CVDATA_BUG("CTimeD: Value is not lower bounded");
        return m_lower;
    }
    const CTimeI& GetUpperBound() const {
        if (!m_hasUpper) CVDATA_BUG("CTimeD: Value is not upper bounded");
        return m_upper;
    }
};

// ---- number scanners ----------------------------------------------------------------------------

// A whole text as a 32-bit integer: blanks and tabs around it, base 10, signed when the format's
// conversion is "d" (unsigned otherwise), clamped to 32 bits; the empty text is 0.
bool ScanInteger(LPCSTR text, LPCSTR format, int& out);
// A whole text as a finite real in decimal form, "," or "." as the decimal sign when the text holds
// only digits, signs of the decimal point and exponent letters; C conventions whatever the locale.
bool ScanReal(LPCSTR text, double& out);

// ---- named arrays -------------------------------------------------------------------------------

// The index stored under a name (looked up in lower case); -1 for a null or absent name.
int FindNamedIndex(const CMapStringToPtr& map, LPCSTR name);

// Names of elements: a lower-cased name to an index.
class CNamedArray {
public:
    CNamedArray() : m_names(10) {}
    virtual ~CNamedArray() = default;
    CNamedArray(const CNamedArray&) = delete;
    CNamedArray& operator=(const CNamedArray&) = delete;
    void MapName(LPCSTR name, int index);

    CMapStringToPtr m_names;
};

// Named elements kept by pointer; the concrete arrays own them.
class CPtrArrayD : public CNamedArray {
public:
    // Appends an element (owned by the array from now on) and answers its index.
    int Add(void* element) { return static_cast<int>(m_items.Add(element)); }
    int GetSize() const { return static_cast<int>(m_items.GetSize()); }

protected:
    // The element at an index, null past the end; a negative index is an internal error.
    void* ElementAt(int index) const {
        if (index < 0) CVDATA_BUG("Dynset overflow , number of rows is negative.");
        return index < GetSize() ? m_items[index] : nullptr;
    }
    // The index of a name; an unknown name is an internal error with `what` ("Row '%s' ...").
    int IndexOfName(LPCSTR name, LPCSTR what) const {
        const int index = FindNamedIndex(m_names, name);
        if (index < 0) {
            CString message;
            message.Format(what, name ? name : "(null)");
            CVDATA_BUG(message);
        }
        return index;
    }

    CPtrArray m_items;
};

// A record: named typed values, which it owns.
class CRecordD : public CPtrArrayD {
public:
    CRecordD() = default;
    ~CRecordD() override;
    virtual CCommonD* GetByName(LPCSTR name) const {
        return GetAt(IndexOfName(name, "Column '%s' is absent in the named array!"));
    }
    virtual CCommonD* GetAt(int index) const { return static_cast<CCommonD*>(ElementAt(index)); }
    int Add(CCommonD* value) { return CPtrArrayD::Add(value); }
    // Replaces the element at the index (the array grows as needed), naming it when a name is given.
    void SetAt(int index, CCommonD* value, LPCSTR name = nullptr);
    // Deletes the elements first..last.
    void RemoveRange(int first, int last);
};

// A table: named records, which it owns.
class CRecordDArray : public CPtrArrayD {
public:
    CRecordDArray() = default;
    ~CRecordDArray() override;
    virtual CRecordD* GetByName(LPCSTR name) const {
        return GetAt(IndexOfName(name, "Row '%s' is absent in the named array!"));
    }
    virtual CRecordD* GetAt(int index) const { return static_cast<CRecordD*>(ElementAt(index)); }
    int Add(CRecordD* record) { return CPtrArrayD::Add(record); }
    void SetAt(int index, CRecordD* record, LPCSTR name = nullptr);
    void RemoveRange(int first, int last);
    // Orders the records first..last (those that exist) by `less` of two records, keeping records
    // that `less` does not tell apart in their order; a name goes with its record.
    template <class Less>
    void SortRange(int first, int last, Less less) {
        first = std::max(first, 0);
        last = std::min(last, GetSize() - 1);
        if (first >= last) return;
        std::vector<CRecordD*> before;
        before.reserve(static_cast<size_t>(last - first + 1));
        for (int i = first; i <= last; ++i)
            before.push_back(GetAt(i));
        std::vector<CRecordD*> after = before;
        std::stable_sort(after.begin(), after.end(), [&](const CRecordD* a, const CRecordD* b) { return less(*a, *b); });
        for (int i = first; i <= last; ++i)
            m_items[i] = after[static_cast<size_t>(i - first)];
        if (m_names.IsEmpty()) return;
        std::unordered_map<const CRecordD*, int> place;
        for (int i = first; i <= last; ++i)
            place.emplace(after[static_cast<size_t>(i - first)], i);
        POSITION at = m_names.GetStartPosition();
        while (at) {
            CString name;
            void* value = nullptr;
            m_names.GetNextAssoc(at, name, value);
            const auto old = static_cast<int>(reinterpret_cast<INT_PTR>(value));
            if (old >= first && old <= last)
                m_names.SetAt(name, reinterpret_cast<void*>(static_cast<INT_PTR>(place[before[static_cast<size_t>(old - first)]])));
        }
    }
};
