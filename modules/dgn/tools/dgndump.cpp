// dgndump: prints the element tree of a V7 design file (a developer's tool).
//   dgndump FILE.dgn
#include "v7/dgnloader.h"
#include "v7/isffstream.h"

#include "filtererror.h"

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: dgndump FILE.dgn\n");
        return 2;
    }
    CIsffStream in;
    if (!in.Open(argv[1])) {
        std::fprintf(stderr, "dgndump: cannot open %s\n", argv[1]);
        return 1;
    }
    CDgnLoader loader;
    try {
        loader.Load(in);
    } catch (CExceptionKvw* e) {
        std::fprintf(stderr, "dgndump: filter error %d (%s)\n", e->GetCode(), e->GetMessageText().GetString());
        e->Delete();
        std::fputs(DumpElementTree(loader.GetElements()).c_str(), stdout);
        return 1;
    }
    std::printf("elements=%d 3D=%d uor=%.10g colortable=%d\n", loader.GetElementCount(), in.Is3D(),
                in.GetUorFactor(), loader.HasColorTable());
    std::fputs(DumpElementTree(loader.GetElements()).c_str(), stdout);
    return 0;
}
