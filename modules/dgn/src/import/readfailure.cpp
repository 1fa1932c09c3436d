/*
 * Works out why a DGN import failed and puts it into words. RefuseDesign loads the file again with
 * the V7 loader, purely as a test, and turns the exception code into a kind and a text.
 * DescribeReadFailure then weighs that verdict against the results of the toolkit and of the DGN
 * road, and picks the message.
 */
#include "import/readfailure.h"

#include "v7/dgnloader.h"
#include "v7/isffstream.h"

#include "filtererror.h"

#include "dwgdb/dwgdb.h"
#include "dwgtranslator.h"

#include <cstdio>

namespace {

// The first record of the file that runs past its end: where it starts.
long CutRecord(const char* path, long size) {
    // Walks the record heads alone, without decoding elements. It returns -1 if the file cannot be
    // opened; if no record is cut, the result is the offset just after the last whole one.
    std::FILE* file = std::fopen(path, "rb");
    if (!file) return -1;
    long at = 0;
    unsigned char head[4];
    while (std::fread(head, 1, 4, file) == 4) {
        if (head[0] == 0xFF && head[1] == 0xFF) break; // the end of the design
        // Bytes 2 and 3 hold the count of 16-bit words after the head, low byte first: FE 02 is
        // 766 words, so the next record starts 4 + 1532 = 1536 bytes further on.
        const long end = at + 4 + 2L * (head[2] | head[3] << 8);
        // The size has to be compared, since fseek itself succeeds past the end of a file.
        // Breaking here leaves at on the start of the cut record.
        if (end > size || std::fseek(file, end, SEEK_SET) != 0) break;
        at = end;
    }
    std::fclose(file);
    return at;
}

} // namespace

DesignRefusal RefuseDesign(const char* path) {
    DesignRefusal refusal;
    CIsffStream in;
    if (!path || !in.Open(path)) {
        refusal.kind = DesignRefusal::Damaged;
        refusal.words = "the file cannot be opened";
        return refusal;
    }
    const long size = in.GetLength();
    if (size == 0) {
        refusal.kind = DesignRefusal::Empty;
        refusal.words = "an empty file";
        return refusal;
    }
    CDgnLoader loader(nullptr, 0);
    try {
        // A load that does not throw returns the refusal as constructed, with kind None and no
        // words.
        loader.Load(in);
        return refusal;
    } catch (CExceptionKvw* e) {
        // The code is taken first because the exception object is gone after Delete.
        const int code = e->GetCode();
        e->Delete();
        refusal.kind = DesignRefusal::Damaged;
        switch (code) {
        case FILTER_ERR_NOT_OPEN:
            refusal.kind = DesignRefusal::NotDesign;
            refusal.words = "not a DGN file (it does not start with a design-file header)";
            break;
        case FILTER_ERR_EOF:
            refusal.words.Format("a DGN file cut short: the element at byte %ld runs past its end (%ld bytes)",
                                 CutRecord(path, size), size);
            break;
        case FILTER_ERR_FORMAT:
            refusal.words = "a DGN file whose cells nest too deep (more than 64 levels)";
            break;
        default:
            refusal.words.Format("a DGN file holding an element that cannot be read (%d)", code);
            break;
        }
    }
    return refusal;
}

CString DescribeReadFailure(const DesignRefusal& design, int toolkitError, long line, int roadResult, int result) {
    CString words;
    // This test comes before the design's kind: once the toolkit has loaded the file as a drawing,
    // what the V7 classes made of it no longer matters.
    if (toolkitError == 0) {
        // A drawing the toolkit loaded: the host's DWG translator answered.
        if (result == DWGTRANSLATOR_ERR_NOTHING_READ)
            words = "nothing of the drawing could be read: every entity in it was left out";
        return words;
    }
    switch (design.kind) {
    case DesignRefusal::None:
        // The V7 classes read it: the DGN library's road failed.
        words = roadResult == DWGTRANSLATOR_ERR_NOTHING_READ
                    ? "nothing of the design could be read: every element in it was left out"
                    : "the design could not be converted";
        break;
    case DesignRefusal::Empty:
    case DesignRefusal::Damaged:
        words = design.words;
        break;
    case DesignRefusal::NotDesign:
        if (toolkitError == TK_ERR_BINARY_INPUT)
            words = "a binary DWG drawing, which is not read";
        else if (toolkitError == TK_ERR_DXF_SYNTAX && line > 1)
            words.Format("a DXF syntax error at line %ld", line);
        else
            words = "not a DGN file, nor a DWG or DXF drawing";
        break;
    }
    return words;
}
