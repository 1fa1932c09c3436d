// CObjWriter: an OBJ database as a Wavefront OBJ text file, group by group. Lines end with CR LF;
// numbers are written as the C library's fixed-point conversions write them.
#pragma once

#include "objlib.h"

#include <cstdio>
#include <string>
#include <string_view>

namespace ObjLib {

class CObjWriter {
public:
    // Creates the file (a platform path; truncating it) and writes the first line, "# Korvan".
    CObjWriter(const char* path, CObjDB* db);
    ~CObjWriter();
    CObjWriter(const CObjWriter&) = delete;
    CObjWriter& operator=(const CObjWriter&) = delete;

    bool IsOpen() const { return m_file != nullptr; }
    // Writes every group; throws when the file takes no more (a write or the final flush fails).
    void WriteAll();
    // Closes the file; false when the last of it could not be written.
    bool Close();

private:
    void WriteGroup(const CObjGroup& group);
    // The "v" lines of the entity's vertices not yet written.
    void WriteVertices(CObjVertexList& entity);
    void WriteParamVertices(CObj2DCurve& curve);
    void Write2DCurves(CObjSpecialCurve& loop);
    void WriteLoop(const CObjSpecialCurve& loop, const char* keyword);
    void WriteKnots(const std::vector<double>& values, const char* direction);
    // "cstype" and "deg" of a curve (one degree) or a surface (two).
    void WriteFreeForm(const FreeFormBlock& block, bool surface);
    void WriteCurve(CObjCurve& curve);
    void WriteSurface(CObjSurface& surface);
    // Appends the statement in m_statement to `text`, wrapped.
    void Flush(std::string& text);
    void Put(std::string_view bytes);
    // Hands the text gathered to the file once there is a chunk of it (or all of it).
    void Drain(bool all);

    FILE* m_file = nullptr;
    CObjDB* m_db;
    std::string m_text; // what goes to the file next
    std::string m_statement;
    int m_paramVertexCounter = 0;
    int m_curveCounter = 0;
};

// Appends `text` to `out` broken into physical lines of about 80 characters: after a blank near
// every 80th character a backslash, CR LF and a blank are inserted. A word longer than that is
// broken after instead.
void ObjWrapLine(std::string_view text, std::string& out);

// The number formats of the writer.
void AppendVertexCoordinate(std::string& out, double v); // "%.16lf" above 1e-6 in magnitude, else "0"
void AppendVertexWeight(std::string& out, double w);     // nothing for 1, else " %.16lf"
void AppendParamCoordinate(std::string& out, double v);  // "0", "%.0lf" or "%.16lf"
void AppendParamWeight(std::string& out, double w);      // nothing for |w| = 1, else " %.0lf" or " %.16lf"
void AppendKnot(std::string& out, double k);             // " %.0lf" or " %.16lf"
void AppendLoopParameter(std::string& out, double v);    // "%i" of a whole number, else "%.16lf"
void AppendFixed(std::string& out, double v, int decimals);

} // namespace ObjLib
