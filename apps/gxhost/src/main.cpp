#include "commands.h"

#include "hostapp.h"

#include <iostream>
#include <unistd.h>

int main(int argc, char** argv) {
    // The progress meter draws on the terminal only.
    HostMeterSetQuiet(isatty(STDERR_FILENO) == 0);
    std::vector<std::string> args(argv + 1, argv + argc);
    return gxhost::Run(args, gxhost::DefaultModuleDir(), std::cout, std::cerr);
}
