// Loads a design file from memory, writes the tree back into memory and loads that again: every
// input ends in a tree or a filter exception, and a written tree loads to the same tree.
#include "v7/dgnloader.h"
#include "v7/isffstream.h"

#include "filtererror.h"

#include <cstdio>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CIsffStream in;
    in.OpenBuffer(data, size);
    CDgnLoader loader;
    try {
        loader.Load(in);
    } catch (CExceptionKvw* e) {
        e->Delete();
        return 0;
    }
    std::string written;
    try {
        CIsffOutStream out;
        out.OpenMemory();
        out.Set3D(in.Is3D());
        out.SetUorFactor(in.GetUorFactor());
        loader.WriteAll(out);
        out.WriteTermination();
        written.assign(out.GetMemoryData(), out.GetMemorySize());
    } catch (CExceptionKvw* e) {
        // A tree that cannot be written (a value outside its field) is refused, not wrapped.
        e->Delete();
        return 0;
    }
    CIsffStream again;
    again.OpenBuffer(written.data(), written.size());
    CDgnLoader reloaded;
    try {
        reloaded.Load(again);
    } catch (CExceptionKvw* e) {
        std::fprintf(stderr, "a written tree does not load: %d\n", e->GetCode());
        e->Delete();
        std::abort();
    }
    if (DumpElementTree(reloaded.GetElements(), false) != DumpElementTree(loader.GetElements(), false)) {
        std::fprintf(stderr, "%s\n----\n%s\n", DumpElementTree(loader.GetElements(), false).c_str(),
                     DumpElementTree(reloaded.GetElements(), false).c_str());
        std::abort();
    }
    return 0;
}
