// SectionCalloutData: the 76-byte record that keeps a section line's $VERSION, $TYPE, $HEIGHT and
// ExplodeScale in its hidden data child, stored with the drawing. Little-endian and packed; its
// entry headers are written once when the record is made, and the values are read and written at
// fixed offsets (whatever the headers hold).
#pragma once

#include <windows.h>

#include <cstddef>

class SectionCalloutData {
public:
    static constexpr size_t kSize = 76;
    static constexpr size_t kVersionAt = 20;
    static constexpr size_t kTypeAt = 34;
    static constexpr size_t kHeightAt = 48;
    static constexpr size_t kExplodeScaleAt = 68;

    // Over a block of at least kSize bytes.
    explicit SectionCalloutData(unsigned char* bytes) : m_bytes(bytes) {}

    // Writes the whole record with its initial values: size 76, four entries, $VERSION 1, $TYPE 1,
    // $HEIGHT 10.0, ExplodeScale 1.0.
    void Initialize();

    WORD Version() const { return GetWord(kVersionAt); }
    WORD Type() const { return GetWord(kTypeAt); }
    double Height() const { return GetDouble(kHeightAt); }
    double ExplodeScale() const { return GetDouble(kExplodeScaleAt); }
    void SetHeight(double height) { PutDouble(kHeightAt, height); }

private:
    WORD GetWord(size_t at) const;
    double GetDouble(size_t at) const;
    void PutWord(size_t at, WORD value);
    void PutLong(size_t at, LONG value);
    void PutDouble(size_t at, double value);

    unsigned char* m_bytes;
};
