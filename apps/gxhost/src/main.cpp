#include "commands.h"

#include "hostapp.h"

#include <afxwin.h>

#include <iostream>
#include <unistd.h>

int main(int argc, char** argv) {
    // The application object names the program in the modules' message boxes.
    CWinApp app("gxhost");
    // The progress meter draws on the terminal only.
    HostMeterSetQuiet(isatty(STDERR_FILENO) == 0);
    std::vector<std::string> args(argv + 1, argv + argc);
    return gxhost::Run(args, gxhost::DefaultModuleDir(), std::cout, std::cerr);
}
