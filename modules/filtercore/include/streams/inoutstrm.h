// The two mode flags of a typed stream: raw bytes or decimal text, and the byte order of raw values.
#pragma once

class CInOutStrm {
public:
    // binary: 1 raw bytes, 0 decimal text. bigEndian: 1 most significant byte first, any other value
    // least significant byte first.
    CInOutStrm(int binary, int bigEndian) : m_binary(binary), m_bigEndian(bigEndian) {}

    bool IsText() const { return m_binary == 0; }
    bool IsBigEndian() const { return m_bigEndian == 1; }
    void SetBinary() { m_binary = 1; }
    void SetText() { m_binary = 0; }

protected:
    int m_binary;
    int m_bigEndian;
};
