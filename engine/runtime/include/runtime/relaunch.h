// The single-instance relaunch. A project whose stack handles "relaunch" runs once per user and
// program: a later start hands its arguments to the running instance, whose stack gets them as
// the parameters of "relaunch", and ends when that instance took them. Engine thread only.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/types.h"

// Offers this start's arguments to a running instance of the program with the identity (the
// project stack's name): true when one accepted them (the caller then ends). Otherwise this
// instance listens for later starts and the answer is false; every failure answers false, so
// the program starts normally.
bool ZRRelaunchCheck(ZRStringRef identity);
// Sends "relaunch" with the arguments to the first main stack and answers as the running instance
// does: 0 when no handler took it, 1 when its handler left "background" in the result, else 2
// (and the default stack's window comes to the front).
uint32_t ZRRelaunchDeliver(const std::vector<std::string>& arguments);
// Stops listening and removes the socket; before the cross-thread notifications close.
void ZRRelaunchFinalize();
