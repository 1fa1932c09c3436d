// gxidl: turns an IDL file into a header, a type library, invokers, a recorder for tests and the
// source that embeds the library as a TYPELIB resource.
//   gxidl IDL OUTDIR STEM [--resource N] [--import NAME=LIBRARY.gxtlb]...
#include "idl.h"

#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>

namespace {

// Drives one run of the generator, from the arguments to the output files. The imported libraries
// are loaded first, then the IDL text is parsed, resolved and handed to the emitters. That order
// matters, because Resolve writes slots and DISPIDs into the same File that the emitters read
// afterwards. The blob built from the library model goes both into the .gxtlb file and into the
// source that embeds it. Faults travel as exceptions to the catch in main, which prints one line
// and returns 1.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw gxidl::Error(path + ": cannot read");
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Writes only when the content changed, so that dependants do not rebuild for nothing.
void WriteFile(const std::string& path, const std::string& text) {
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened, as on a first run, skips the comparison and goes on to be
    // written.
    if (in) {
        std::ostringstream s;
        s << in.rdbuf();
        if (s.str() == text) return;
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    // A failed open is caught here too, since writing to a stream that did not open leaves it in
    // the failed state.
    if (!out) throw gxidl::Error(path + ": cannot write");
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr,
                     "usage: gxidl IDL OUTDIR STEM [--resource N] [--import NAME=LIBRARY.gxtlb]...\n");
        return 2;
    }
    try {
        const std::string idl = argv[1], dir = argv[2], stem = argv[3];
        unsigned resource = 1;
        std::vector<gxidl::ImportedLib> imports;
        for (int i = 4; i < argc; ++i) {
            const std::string a = argv[i];
            // An option given last, without its value, falls through to the "unknown argument"
            // error.
            if (a == "--resource" && i + 1 < argc) {
                resource = unsigned(std::stoul(argv[++i]));
            } else if (a == "--import" && i + 1 < argc) {
                const std::string spec = argv[++i];
                // The first '=' splits the pair, so the path may contain more of them.
                const size_t eq = spec.find('=');
                if (eq == std::string::npos) throw gxidl::Error("--import needs NAME=LIBRARY.gxtlb");
                gxidl::ImportedLib im;
                im.name = spec.substr(0, eq);
                std::string error;
                if (!gx::ole::tlb::Read(ReadFile(spec.substr(eq + 1)), im.lib, &error))
                    throw gxidl::Error(spec.substr(eq + 1) + ": " + error);
                imports.push_back(std::move(im));
            } else {
                throw gxidl::Error("unknown argument '" + a + "'");
            }
        }
        gxidl::File file = gxidl::Parse(idl, ReadFile(idl));
        for (const std::string& name : file.importlibs) {
            bool found = false;
            for (const gxidl::ImportedLib& im : imports)
                found = found || im.name == name;
            if (!found) throw gxidl::Error(idl + ": importlib(\"" + name + "\") names no --import");
        }
        gxidl::Resolve(file, imports);
        WriteFile(dir + "/" + stem + ".h", gxidl::EmitHeader(file, stem, imports));
        // Without a library block the header is the whole output.
        if (!file.hasLibrary) return 0;
        gx::ole::tlb::Library lib = gxidl::BuildLibrary(file, imports);
        const std::string blob = gx::ole::tlb::Write(lib);
        WriteFile(dir + "/" + stem + ".gxtlb", blob);
        WriteFile(dir + "/" + stem + "_invoke.cpp",
                  gxidl::EmitInvokers(file, stem, lib.fingerprint, imports));
        WriteFile(dir + "/" + stem + "_recorder.h", gxidl::EmitRecorder(file, stem, imports));
        WriteFile(dir + "/" + stem + "_typelib.cpp", gxidl::EmitTypeLibSource(stem, blob, resource));
        WriteFile(dir + "/" + stem + "_proxy.cpp", gxidl::EmitProxy(file, stem));
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "gxidl: %s\n", e.what());
        return 1;
    }
}
