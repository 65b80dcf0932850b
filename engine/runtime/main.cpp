// The engine program: everything happens in ZRProgramMain.
#include "runtime/program_entry.h"

int main(int argc, char** argv, char** envp)
{
    return ZRProgramMain(argc, argv, envp);
}
