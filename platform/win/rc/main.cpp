// gxrc: compiles an .rc file into a C++ source that registers its resources at start-up.
//   gxrc <input.rc> <output.cpp> <symbol-prefix>
// Errors are printed as "file:line: error: message" and make the exit status non-zero; the output
// file is then left untouched.
#include "RcCompiler.h"

#include <cstdio>
#include <fstream>
#include <iostream>

int main(int argc, char** argv) {
    if (argc != 4) {
        std::cerr << "usage: gxrc <input.rc> <output.cpp> <symbol-prefix>\n";
        return 2;
    }
    std::string input = argv[1], output = argv[2], prefix = argv[3];
    gxrc::Lexer lexer;
    std::string source;
    try {
        std::vector<gxrc::Token> tokens = lexer.Run(input);
        std::vector<gxrc::Resource> resources = gxrc::Compile(tokens, lexer, input);
        std::string name = input.substr(input.find_last_of('/') + 1);
        source = gxrc::WriteCpp(resources, prefix, name);
    } catch (const gxrc::RcError& e) {
        std::string where = e.where.file >= 0 ? lexer.Describe(e.where) : input;
        std::cerr << where << ": error: " << e.what() << "\n";
        return 1;
    }
    // Written beside the target and renamed, so a failed write never leaves a half file behind.
    std::string temp = output + ".tmp";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out << source;
        if (!out.flush()) {
            std::cerr << output << ": error: cannot write\n";
            std::remove(temp.c_str());
            return 1;
        }
    }
    if (std::rename(temp.c_str(), output.c_str()) != 0) {
        std::cerr << output << ": error: cannot write\n";
        std::remove(temp.c_str());
        return 1;
    }
    return 0;
}
