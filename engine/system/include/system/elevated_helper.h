// The elevated helper: a second copy of the engine, started with "-elevated-slave" and eight
// hexadecimal digits, that does for the first copy what needs raised rights.
#pragma once

// Runs the helper protocol for the program's arguments and answers the process exit code. Nothing
// of the engine is initialised when it is called. The protocol is not built yet: it answers -1.
int ZRElevatedHelperRun(int argc, const char* const* argv);
