// The signals that ask a program to end (SIGTERM, SIGINT, SIGHUP), turned into a call the engine
// serves in its own loop instead of an end on the spot. The handler does nothing but write the
// signal's number into a pipe; a thread of this module reads it and calls the callback there.
// Each signal is caught once: the same signal again, while the first is served or after, ends the
// process as it would have, so a program that does not end can still be stopped.
#pragma once

// Starts catching the signals; callback(signal) runs on the module's thread, which it must not
// block. False when the pipe, the thread or a handler cannot be made (the signals then end the
// process as before). Once per process; later calls change nothing and answer true.
bool ZRPlatformTerminationSignalsCatch(void (*callback)(int signal));
