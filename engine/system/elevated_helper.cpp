// The elevated helper's entry. The helper protocol (pipes to the first copy, peer checks, the
// handshake time-out) comes with the installer's issue; until then the helper refuses to run.
#include "system/elevated_helper.h"

int ZRElevatedHelperRun(int, const char* const*)
{
    return -1;
}
