/*
 * Reads the line's settings, replaces only both speeds and writes the rest back unchanged.
 */
#include "serial_speed.h"

#include <asm/termbits.h>
#include <sys/ioctl.h>

bool ZRPlatformSetSerialSpeed(int fd, uint32_t baud)
{
    struct termios2 line;
    if (::ioctl(fd, TCGETS2, &line) != 0)
        return false;
    // The field shifted by IBSHIFT is the input speed's; BOTHER points the kernel to c_ispeed and
    // c_ospeed.
    line.c_cflag &= ~tcflag_t(CBAUD | (CBAUD << IBSHIFT));
    line.c_cflag |= BOTHER | (BOTHER << IBSHIFT);
    line.c_ispeed = baud;
    line.c_ospeed = baud;
    return ::ioctl(fd, TCSETS2, &line) == 0;
}
