// Strings as the C interfaces of the network and crypto libraries take them.
#pragma once

#include <string>

#include "foundation/string.h"

// The native characters of string (empty for null).
std::string ZRNativeText(ZRStringRef string);
