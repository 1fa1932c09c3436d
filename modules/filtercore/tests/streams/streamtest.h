// Helpers of the stream tests: the code of a thrown filter exception, memory-backed input and output.
#pragma once

#include "filtererror.h"
#include "raisetest.h"
#include "streams/inpstream.h"
#include "streams/memorybuff.h"
#include "streams/outstream.h"

#include <string>
#include <utility>

namespace streamtest {

using raisetest::FilterCode;

// An input stream reading the bytes of `text` (kept alive here) through a memory buffer.
struct MemoryInput {
    explicit MemoryInput(std::string bytes, int binary = 1, int bigEndian = 0)
        : text(std::move(bytes)), in(binary, bigEndian) {
        buffer = new CMemoryBuffWithPosition;
        buffer->SetBuffer(text.data(), text.size());
        in.AttachBuffer(buffer);
    }
    std::string text;
    CInputStream in;
    CMemoryBuffWithPosition* buffer; // owned by `in`
};

// An output stream writing into a growing memory buffer.
struct MemoryOutput {
    explicit MemoryOutput(int binary = 1, int bigEndian = 0) : out(binary, bigEndian) {
        out.AttachBuffer(&buffer);
    }
    std::string Bytes() const {
        return buffer.GetSize() ? std::string(buffer.GetData(), buffer.GetSize()) : std::string();
    }
    CMemoryBuffWithPosition buffer; // declared first: outlives the stream
    COutputStream out;
};

} // namespace streamtest
