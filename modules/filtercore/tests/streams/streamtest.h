// Helpers of the stream tests: the code of a thrown filter exception, memory-backed input and output.
#pragma once

#include "filtererror.h"
#include "streams/inpstream.h"
#include "streams/memorybuff.h"
#include "streams/outstream.h"

#include <string>
#include <utility>

namespace streamtest {

// Runs `f`; the code of the CExceptionKvw it throws (the exception is released), or 0.
template <class F>
int FilterCode(F&& f) {
    try {
        f();
    } catch (CExceptionKvw* e) {
        int code = e->GetCode();
        e->Delete();
        return code;
    }
    return 0;
}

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
