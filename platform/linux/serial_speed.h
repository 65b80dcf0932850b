// Line speeds that have no termios name, kept apart from <termios.h>: the kernel's own termios
// structure, which carries the speed as a number, clashes with the C library's.
#pragma once

#include <cstdint>

// Gives the line at fd the speed baud both ways, as a number for the driver to take; false when the
// driver refuses it (errno tells why).
bool ZRPlatformSetSerialSpeed(int fd, uint32_t baud);
