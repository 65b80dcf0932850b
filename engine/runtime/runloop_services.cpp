// The services the run loop borrows from higher layers; every entry starts null.
#include "runtime/runloop_services.h"

ZRRunloopServices ZRrunloopservices{};
