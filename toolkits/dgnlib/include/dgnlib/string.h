// The library's string object: narrow text (bytes, Windows-1252) or wide text (UTF-16).
#pragma once

#include "dgnlib/base.h"

#include <cstddef>

namespace Dgn8 {

class DGN_API IDPString : public virtual IDPUnknown {
public:
    // A new string holding the narrow text `text` (null: none, and no object).
    static IDPString* CreateA(const char* text);
    // A new string holding the UTF-16 text of `length` code units (null text: no object).
    static IDPString* CreateW(const char16_t* text, size_t length);

    // Non-zero when the text is wide.
    virtual int IsUnicode() = 0;
    // The narrow text, NUL-terminated; a wide text gives its code units below 256 as bytes and '?'
    // for the others.
    virtual const char* GetA() = 0;
    // The wide text, NUL-terminated; a narrow text gives its bytes widened.
    virtual const char16_t* GetW() = 0;
    // Length in characters of the text as it is held.
    virtual size_t GetLength() = 0;
    // Non-zero when `other` holds the same characters (narrow and wide compare by code).
    virtual int IsEqual(IDPString* other) = 0;

    static const Iid m_iid;
};

} // namespace Dgn8
