// The 34 keyword tables and their lookup. Each table is a constexpr array in lookup order; the
// build checks that every table is strictly sorted under the lookup's own comparison (so tokens
// are unique within a table), pins its row count, and derives the longest token and the hash
// index the lookup uses.
#include <algorithm>
#include <array>
#include <bit>
#include <span>

#include "factor_table_private.h"
#include "keyword_compare_private.h"
#include "syntax/keyword_table.h"

namespace {

// Accept, and the socket options of open.
constexpr ZRKeywordRow kAcceptRows[] = {
    {"connections", kZRTokenTypeOption, 0},
    {"datagram", kZRTokenTypeOption, 3},
    {"datagrams", kZRTokenTypeOption, 3},
    {"on", kZRTokenTypeOption, 1},
    {"port", kZRTokenTypeOption, 2},
    {"secure", kZRTokenTypeOption, 4},
};

// Request appleevent.
constexpr ZRKeywordRow kAppleEventRows[] = {
    {"ae", kZRTokenTypeOption, 1},
    {"appleevent", kZRTokenTypeOption, 1},
    {"class", kZRTokenTypeOption, 2},
    {"data", kZRTokenTypeOption, 3},
    {"id", kZRTokenTypeOption, 4},
    {"returnid", kZRTokenTypeOption, 6},
    {"sender", kZRTokenTypeOption, 7},
};

// Answer and ask dialog kinds.
constexpr ZRKeywordRow kDialogKindsRows[] = {
    {"application", kZRTokenTypeOption, 10},
    {"clear", kZRTokenTypeOption, 1},
    {"color", kZRTokenTypeOption, 2},
    {"directory", kZRTokenTypeOption, 6},
    {"effect", kZRTokenTypeOption, 3},
    {"error", kZRTokenTypeOption, 4},
    {"file", kZRTokenTypeOption, 5},
    {"files", kZRTokenTypeOption, 16},
    {"folder", kZRTokenTypeOption, 6},
    {"hint", kZRTokenTypeOption, 22},
    {"info", kZRTokenTypeOption, 7},
    {"information", kZRTokenTypeOption, 7},
    {"page", kZRTokenTypeOption, 19},
    {"password", kZRTokenTypeOption, 8},
    {"plain", kZRTokenTypeOption, 0},
    {"printer", kZRTokenTypeOption, 9},
    {"process", kZRTokenTypeOption, 10},
    {"program", kZRTokenTypeOption, 10},
    {"question", kZRTokenTypeOption, 11},
    {"record", kZRTokenTypeOption, 12},
    {"setup", kZRTokenTypeOption, 20},
    {"sheet", kZRTokenTypeOption, 15},
    {"titled", kZRTokenTypeOption, 13},
    {"types", kZRTokenTypeOption, 17},
    {"warning", kZRTokenTypeOption, 14},
};

// Command words and the structure words of control statements.
constexpr ZRKeywordRow kCommandsRows[] = {
    {"_internal", kZRTokenTypeCommand, 56},
    {"accept", kZRTokenTypeCommand, 1},
    {"add", kZRTokenTypeCommand, 2},
    {"answer", kZRTokenTypeCommand, 3},
    {"ask", kZRTokenTypeCommand, 4},
    {"assert", kZRTokenTypeCommand, 5},
    {"beep", kZRTokenTypeCommand, 6},
    {"break", kZRTokenTypeCommand, 7},
    {"breakpoint", kZRTokenTypeCommand, 8},
    {"call", kZRTokenTypeCommand, 9},
    {"cancel", kZRTokenTypeCommand, 10},
    {"case", kZRTokenTypeCase, 0},
    {"catch", kZRTokenTypeCatch, 0},
    {"choose", kZRTokenTypeCommand, 11},
    {"clear", kZRTokenTypeCommand, 26},
    {"click", kZRTokenTypeCommand, 12},
    {"clone", kZRTokenTypeCommand, 13},
    {"close", kZRTokenTypeCommand, 14},
    {"combine", kZRTokenTypeCommand, 15},
    {"command", kZRTokenTypeCommand, 106},
    {"compact", kZRTokenTypeCommand, 16},
    {"constant", kZRTokenTypeCommand, 17},
    {"convert", kZRTokenTypeCommand, 18},
    {"copy", kZRTokenTypeCommand, 19},
    {"create", kZRTokenTypeCommand, 20},
    {"crop", kZRTokenTypeCommand, 21},
    {"cut", kZRTokenTypeCommand, 22},
    {"debugdo", kZRTokenTypeCommand, 23},
    {"decrypt", kZRTokenTypeCommand, 24},
    {"default", kZRTokenTypeDefault, 0},
    {"define", kZRTokenTypeCommand, 25},
    {"dehilite", kZRTokenTypeCommand, 129},
    {"delete", kZRTokenTypeCommand, 26},
    {"difference", kZRTokenTypeCommand, 27},
    {"disable", kZRTokenTypeCommand, 28},
    {"dispatch", kZRTokenTypeCommand, 29},
    {"divide", kZRTokenTypeCommand, 30},
    {"do", kZRTokenTypeCommand, 31},
    {"domenu", kZRTokenTypeCommand, 32},
    {"drag", kZRTokenTypeCommand, 33},
    {"drawer", kZRTokenTypeCommand, 34},
    {"edit", kZRTokenTypeCommand, 36},
    {"else", kZRTokenTypeElse, 0},
    {"enable", kZRTokenTypeCommand, 37},
    {"encrypt", kZRTokenTypeCommand, 38},
    {"end", kZRTokenTypeEnd, 0},
    {"exit", kZRTokenTypeCommand, 39},
    {"export", kZRTokenTypeCommand, 40},
    {"filter", kZRTokenTypeCommand, 41},
    {"finally", kZRTokenTypeFinally, 0},
    {"find", kZRTokenTypeCommand, 42},
    {"flip", kZRTokenTypeCommand, 43},
    {"focus", kZRTokenTypeCommand, 44},
    {"function", kZRTokenTypeCommand, 106},
    {"get", kZRTokenTypeCommand, 45},
    {"getprop", kZRTokenTypeCommand, 106},
    {"global", kZRTokenTypeCommand, 46},
    {"go", kZRTokenTypeCommand, 47},
    {"grab", kZRTokenTypeCommand, 48},
    {"group", kZRTokenTypeCommand, 49},
    {"hide", kZRTokenTypeCommand, 50},
    {"hilite", kZRTokenTypeCommand, 51},
    {"if", kZRTokenTypeCommand, 52},
    {"import", kZRTokenTypeCommand, 53},
    {"include", kZRTokenTypeCommand, 54},
    {"insert", kZRTokenTypeCommand, 55},
    {"intersect", kZRTokenTypeCommand, 57},
    {"kill", kZRTokenTypeCommand, 58},
    {"launch", kZRTokenTypeCommand, 59},
    {"library", kZRTokenTypeCommand, 60},
    {"load", kZRTokenTypeCommand, 62},
    {"local", kZRTokenTypeCommand, 61},
    {"lock", kZRTokenTypeCommand, 63},
    {"log", kZRTokenTypeCommand, 64},
    {"mark", kZRTokenTypeCommand, 65},
    {"modal", kZRTokenTypeCommand, 66},
    {"modeless", kZRTokenTypeCommand, 67},
    {"move", kZRTokenTypeCommand, 68},
    {"multiply", kZRTokenTypeCommand, 69},
    {"new", kZRTokenTypeCommand, 20},
    {"next", kZRTokenTypeCommand, 70},
    {"on", kZRTokenTypeCommand, 106},
    {"open", kZRTokenTypeCommand, 71},
    {"option", kZRTokenTypeCommand, 72},
    {"palette", kZRTokenTypeCommand, 73},
    {"pass", kZRTokenTypeCommand, 74},
    {"paste", kZRTokenTypeCommand, 75},
    {"place", kZRTokenTypeCommand, 76},
    {"play", kZRTokenTypeCommand, 77},
    {"pop", kZRTokenTypeCommand, 78},
    {"popup", kZRTokenTypeCommand, 79},
    {"post", kZRTokenTypeCommand, 80},
    {"prepare", kZRTokenTypeCommand, 81},
    {"print", kZRTokenTypeCommand, 82},
    {"private", kZRTokenTypeCommand, 106},
    {"pulldown", kZRTokenTypeCommand, 83},
    {"push", kZRTokenTypeCommand, 84},
    {"put", kZRTokenTypeCommand, 85},
    {"quit", kZRTokenTypeCommand, 86},
    {"read", kZRTokenTypeCommand, 87},
    {"record", kZRTokenTypeCommand, 88},
    {"redo", kZRTokenTypeCommand, 89},
    {"relayer", kZRTokenTypeCommand, 90},
    {"release", kZRTokenTypeCommand, 117},
    {"remove", kZRTokenTypeCommand, 92},
    {"rename", kZRTokenTypeCommand, 93},
    {"repeat", kZRTokenTypeCommand, 94},
    {"replace", kZRTokenTypeCommand, 95},
    {"reply", kZRTokenTypeCommand, 96},
    {"request", kZRTokenTypeCommand, 97},
    {"require", kZRTokenTypeCommand, 98},
    {"reset", kZRTokenTypeCommand, 99},
    {"resolve", kZRTokenTypeCommand, 100},
    {"return", kZRTokenTypeCommand, 101},
    {"revert", kZRTokenTypeCommand, 102},
    {"rotate", kZRTokenTypeCommand, 104},
    {"save", kZRTokenTypeCommand, 105},
    {"secure", kZRTokenTypeCommand, 107},
    {"seek", kZRTokenTypeCommand, 108},
    {"select", kZRTokenTypeCommand, 109},
    {"send", kZRTokenTypeCommand, 110},
    {"set", kZRTokenTypeCommand, 111},
    {"setprop", kZRTokenTypeCommand, 106},
    {"sheet", kZRTokenTypeCommand, 112},
    {"show", kZRTokenTypeCommand, 113},
    {"sort", kZRTokenTypeCommand, 114},
    {"split", kZRTokenTypeCommand, 115},
    {"start", kZRTokenTypeCommand, 116},
    {"stop", kZRTokenTypeCommand, 117},
    {"subtract", kZRTokenTypeCommand, 118},
    {"switch", kZRTokenTypeCommand, 120},
    {"symmetric", kZRTokenTypeCommand, 119},
    {"then", kZRTokenTypeThen, 0},
    {"throw", kZRTokenTypeCommand, 121},
    {"toplevel", kZRTokenTypeCommand, 122},
    {"try", kZRTokenTypeCommand, 124},
    {"type", kZRTokenTypeCommand, 125},
    {"undefine", kZRTokenTypeCommand, 126},
    {"undo", kZRTokenTypeCommand, 127},
    {"ungroup", kZRTokenTypeCommand, 128},
    {"unhilite", kZRTokenTypeCommand, 129},
    {"union", kZRTokenTypeCommand, 130},
    {"unload", kZRTokenTypeCommand, 131},
    {"unlock", kZRTokenTypeCommand, 132},
    {"unmark", kZRTokenTypeCommand, 133},
    {"visual", kZRTokenTypeCommand, 134},
    {"wait", kZRTokenTypeCommand, 135},
    {"write", kZRTokenTypeCommand, 136},
};

// Date and time forms of convert.
constexpr ZRKeywordRow kDateFormsRows[] = {
    {"abbr", kZRTokenTypeChunk, 2},
    {"abbrev", kZRTokenTypeChunk, 2},
    {"abbreviated", kZRTokenTypeChunk, 2},
    {"date", kZRTokenTypeChunk, 11},
    {"dateitems", kZRTokenTypeChunk, 6},
    {"detailed", kZRTokenTypeChunk, 3},
    {"english", kZRTokenTypeChunk, 1000},
    {"internet", kZRTokenTypeChunk, 4},
    {"long", kZRTokenTypeChunk, 3},
    {"seconds", kZRTokenTypeChunk, 5},
    {"secs", kZRTokenTypeChunk, 5},
    {"short", kZRTokenTypeChunk, 1},
    {"system", kZRTokenTypeChunk, 2000},
    {"time", kZRTokenTypeChunk, 7},
};

// Encrypt and decrypt options.
constexpr ZRKeywordRow kEncryptionRows[] = {
    {"bit", kZRTokenTypeOption, 0},
    {"cert", kZRTokenTypeOption, 6},
    {"iv", kZRTokenTypeOption, 1},
    {"key", kZRTokenTypeOption, 2},
    {"passphrase", kZRTokenTypeOption, 12},
    {"password", kZRTokenTypeOption, 3},
    {"private", kZRTokenTypeOption, 11},
    {"privatekey", kZRTokenTypeOption, 7},
    {"public", kZRTokenTypeOption, 10},
    {"publickey", kZRTokenTypeOption, 8},
    {"rsa", kZRTokenTypeOption, 9},
    {"salt", kZRTokenTypeOption, 4},
    {"using", kZRTokenTypeOption, 5},
};

// Exit and next repeat targets.
constexpr ZRKeywordRow kExitTargetsRows[] = {
    {"fenwarra", kZRTokenTypeOption, 1},
    {"hypercard", kZRTokenTypeOption, 1},
    {"repeat", kZRTokenTypeOption, 2},
    {"supercard", kZRTokenTypeOption, 1},
    {"switch", kZRTokenTypeOption, 3},
    {"to", kZRTokenTypeOption, 4},
    {"top", kZRTokenTypeOption, 1},
};

// Export and import formats.
constexpr ZRKeywordRow kFormatsRows[] = {
    {"abgr", kZRTokenTypeOption, 19},
    {"ac", kZRTokenTypeOption, 1},
    {"aiff", kZRTokenTypeOption, 13},
    {"argb", kZRTokenTypeOption, 18},
    {"audioclip", kZRTokenTypeOption, 1},
    {"bgra", kZRTokenTypeOption, 21},
    {"bmp", kZRTokenTypeOption, 27},
    {"display", kZRTokenTypeOption, 2},
    {"eps", kZRTokenTypeOption, 3},
    {"flc", kZRTokenTypeOption, 10},
    {"fli", kZRTokenTypeOption, 10},
    {"gif", kZRTokenTypeOption, 4},
    {"jpeg", kZRTokenTypeOption, 5},
    {"mask", kZRTokenTypeOption, 6},
    {"paint", kZRTokenTypeOption, 6},
    {"pbm", kZRTokenTypeOption, 6},
    {"pgm", kZRTokenTypeOption, 6},
    {"png", kZRTokenTypeOption, 7},
    {"pnm", kZRTokenTypeOption, 6},
    {"ppm", kZRTokenTypeOption, 6},
    {"raw", kZRTokenTypeOption, 17},
    {"rgba", kZRTokenTypeOption, 20},
    {"snapshot", kZRTokenTypeOption, 8},
    {"stack", kZRTokenTypeOption, 9},
    {"ulaw", kZRTokenTypeOption, 15},
    {"vc", kZRTokenTypeOption, 10},
    {"videoclip", kZRTokenTypeOption, 10},
    {"wave", kZRTokenTypeOption, 14},
    {"xbm", kZRTokenTypeOption, 11},
    {"xwd", kZRTokenTypeOption, 12},
};

// Find modes.
constexpr ZRKeywordRow kFindModesRows[] = {
    {"characters", kZRTokenTypeChunk, 4},
    {"chars", kZRTokenTypeChunk, 4},
    {"normal", kZRTokenTypeChunk, 1},
    {"string", kZRTokenTypeChunk, 5},
    {"whole", kZRTokenTypeChunk, 2},
    {"word", kZRTokenTypeChunk, 3},
    {"words", kZRTokenTypeChunk, 3},
};

// Flip directions.
constexpr ZRKeywordRow kFlipRows[] = {
    {"down", kZRTokenTypeOption, 2},
    {"horizontal", kZRTokenTypeOption, 1},
    {"left", kZRTokenTypeOption, 1},
    {"right", kZRTokenTypeOption, 1},
    {"up", kZRTokenTypeOption, 2},
    {"vertical", kZRTokenTypeOption, 2},
};

// Go destinations.
constexpr ZRKeywordRow kGoDestinationsRows[] = {
    {"back", kZRTokenTypeChunk, 2},
    {"backward", kZRTokenTypeChunk, 2},
    {"finish", kZRTokenTypeChunk, 4},
    {"forth", kZRTokenTypeChunk, 3},
    {"forward", kZRTokenTypeChunk, 3},
    {"help", kZRTokenTypeChunk, 7},
    {"home", kZRTokenTypeChunk, 5},
    {"recent", kZRTokenTypeChunk, 9},
    {"start", kZRTokenTypeChunk, 1},
};

// Handler types and script-level declarations.
constexpr ZRKeywordRow kHandlerTypesRows[] = {
    {"after", kZRTokenTypeHandlerType, 6},
    {"before", kZRTokenTypeHandlerType, 5},
    {"command", kZRTokenTypeHandlerType, 1},
    {"constant", kZRTokenTypeDeclaration, 17},
    {"function", kZRTokenTypeHandlerType, 2},
    {"getprop", kZRTokenTypeHandlerType, 3},
    {"global", kZRTokenTypeDeclaration, 46},
    {"local", kZRTokenTypeDeclaration, 61},
    {"on", kZRTokenTypeHandlerType, 1},
    {"private", kZRTokenTypeHandlerType, 7},
    {"setprop", kZRTokenTypeHandlerType, 4},
    {"var", kZRTokenTypeDeclaration, 61},
    {"variable", kZRTokenTypeDeclaration, 61},
};

// Front or back script position.
constexpr ZRKeywordRow kScriptPositionRows[] = {
    {"back", kZRTokenTypeOption, 0},
    {"front", kZRTokenTypeOption, 1},
};

// Lock and unlock targets.
constexpr ZRKeywordRow kLockRows[] = {
    {"clipboard", kZRTokenTypeOption, 10},
    {"colormap", kZRTokenTypeOption, 1},
    {"cursor", kZRTokenTypeOption, 2},
    {"dialog", kZRTokenTypeOption, 3},
    {"dialogs", kZRTokenTypeOption, 3},
    {"error", kZRTokenTypeOption, 3},
    {"menus", kZRTokenTypeOption, 4},
    {"messages", kZRTokenTypeOption, 5},
    {"moves", kZRTokenTypeOption, 6},
    {"recent", kZRTokenTypeOption, 7},
    {"screen", kZRTokenTypeOption, 8},
};

// Mark and unmark options.
constexpr ZRKeywordRow kMarkRows[] = {
    {"all", kZRTokenTypeOption, 1},
    {"by", kZRTokenTypeOption, 2},
    {"cards", kZRTokenTypeOption, 3},
    {"cds", kZRTokenTypeOption, 3},
    {"finding", kZRTokenTypeOption, 4},
    {"where", kZRTokenTypeOption, 5},
};

// Open modes.
constexpr ZRKeywordRow kOpenModesRows[] = {
    {"append", kZRTokenTypeOption, 0},
    {"appending", kZRTokenTypeOption, 0},
    {"binary", kZRTokenTypeOption, 7},
    {"neither", kZRTokenTypeOption, 1},
    {"read", kZRTokenTypeOption, 3},
    {"reading", kZRTokenTypeOption, 3},
    {"text", kZRTokenTypeOption, 6},
    {"update", kZRTokenTypeOption, 5},
    {"updating", kZRTokenTypeOption, 5},
    {"write", kZRTokenTypeOption, 4},
    {"writing", kZRTokenTypeOption, 4},
};

// Wait options.
constexpr ZRKeywordRow kWaitRows[] = {
    {"messages", kZRTokenTypeOption, 1},
    {"waiting", kZRTokenTypeOption, 2},
};

// Stream kinds of open, close, read, write, seek and secure.
constexpr ZRKeywordRow kStreamKindsRows[] = {
    {"directory", kZRTokenTypeOption, 1},
    {"driver", kZRTokenTypeOption, 2},
    {"file", kZRTokenTypeOption, 3},
    {"folder", kZRTokenTypeOption, 1},
    {"printing", kZRTokenTypeOption, 5},
    {"process", kZRTokenTypeOption, 6},
    {"socket", kZRTokenTypeOption, 7},
    {"standarderror", kZRTokenTypeOption, 8},
    {"standardinput", kZRTokenTypeOption, 9},
    {"standardoutput", kZRTokenTypeOption, 10},
    {"stderr", kZRTokenTypeOption, 8},
    {"stdin", kZRTokenTypeOption, 9},
    {"stdout", kZRTokenTypeOption, 10},
};

// Play options.
constexpr ZRKeywordRow kPlayRows[] = {
    {"ac", kZRTokenTypeOption, 1},
    {"audioclip", kZRTokenTypeOption, 1},
    {"back", kZRTokenTypeOption, 2},
    {"forward", kZRTokenTypeOption, 3},
    {"looping", kZRTokenTypeOption, 4},
    {"options", kZRTokenTypeOption, 5},
    {"pause", kZRTokenTypeOption, 6},
    {"player", kZRTokenTypeOption, 7},
    {"resume", kZRTokenTypeOption, 8},
    {"step", kZRTokenTypeOption, 9},
    {"stop", kZRTokenTypeOption, 10},
    {"tempo", kZRTokenTypeOption, 11},
    {"vc", kZRTokenTypeOption, 12},
    {"video", kZRTokenTypeOption, 13},
    {"videoclip", kZRTokenTypeOption, 12},
};

// Record options.
constexpr ZRKeywordRow kRecordRows[] = {
    {"best", kZRTokenTypeOption, 0},
    {"better", kZRTokenTypeOption, 1},
    {"good", kZRTokenTypeOption, 2},
    {"pause", kZRTokenTypeOption, 3},
    {"quality", kZRTokenTypeOption, 4},
    {"resume", kZRTokenTypeOption, 5},
    {"sound", kZRTokenTypeOption, 6},
};

// Repeat forms.
constexpr ZRKeywordRow kRepeatFormsRows[] = {
    {"each", kZRTokenTypeOption, 1},
    {"for", kZRTokenTypeOption, 2},
    {"forever", kZRTokenTypeOption, 3},
    {"step", kZRTokenTypeOption, 4},
    {"times", kZRTokenTypeOption, 8},
    {"until", kZRTokenTypeOption, 5},
    {"while", kZRTokenTypeOption, 6},
    {"with", kZRTokenTypeOption, 7},
};

// Reset targets.
constexpr ZRKeywordRow kResetRows[] = {
    {"cursors", kZRTokenTypeOption, 1},
    {"paint", kZRTokenTypeOption, 2},
    {"printing", kZRTokenTypeOption, 3},
    {"templateaudioclip", kZRTokenTypeOption, 4},
    {"templatebutton", kZRTokenTypeOption, 5},
    {"templatecard", kZRTokenTypeOption, 6},
    {"templateeps", kZRTokenTypeOption, 7},
    {"templatefield", kZRTokenTypeOption, 8},
    {"templategraphic", kZRTokenTypeOption, 9},
    {"templategroup", kZRTokenTypeOption, 10},
    {"templateimage", kZRTokenTypeOption, 11},
    {"templateplayer", kZRTokenTypeOption, 12},
    {"templatescrollbar", kZRTokenTypeOption, 13},
    {"templatestack", kZRTokenTypeOption, 14},
    {"templatevideoclip", kZRTokenTypeOption, 15},
};

// Show and hide targets.
constexpr ZRKeywordRow kShowHideRows[] = {
    {"all", kZRTokenTypeOption, 1},
    {"background", kZRTokenTypeOption, 3},
    {"bg", kZRTokenTypeOption, 3},
    {"bkgnd", kZRTokenTypeOption, 3},
    {"box", kZRTokenTypeOption, 9},
    {"break", kZRTokenTypeOption, 4},
    {"card", kZRTokenTypeOption, 5},
    {"cards", kZRTokenTypeOption, 5},
    {"cd", kZRTokenTypeOption, 5},
    {"cds", kZRTokenTypeOption, 5},
    {"groups", kZRTokenTypeOption, 6},
    {"marked", kZRTokenTypeOption, 7},
    {"menubar", kZRTokenTypeOption, 8},
    {"message", kZRTokenTypeOption, 9},
    {"msg", kZRTokenTypeOption, 9},
    {"page", kZRTokenTypeOption, 4},
    {"pattern", kZRTokenTypeOption, 10},
    {"picture", kZRTokenTypeOption, 11},
    {"taskbar", kZRTokenTypeOption, 12},
    {"titlebar", kZRTokenTypeOption, 13},
    {"tool", kZRTokenTypeOption, 10},
    {"window", kZRTokenTypeOption, 14},
};

// Sort options.
constexpr ZRKeywordRow kSortRows[] = {
    {"ascending", kZRTokenTypeOption, 12},
    {"binary", kZRTokenTypeOption, 8},
    {"by", kZRTokenTypeOption, 2},
    {"cards", kZRTokenTypeOption, 6},
    {"cds", kZRTokenTypeOption, 6},
    {"datetime", kZRTokenTypeOption, 11},
    {"descending", kZRTokenTypeOption, 13},
    {"in", kZRTokenTypeOption, 1},
    {"international", kZRTokenTypeOption, 10},
    {"items", kZRTokenTypeOption, 4},
    {"lines", kZRTokenTypeOption, 3},
    {"marked", kZRTokenTypeOption, 5},
    {"numeric", kZRTokenTypeOption, 9},
    {"of", kZRTokenTypeOption, 1},
    {"text", kZRTokenTypeOption, 7},
};

// SSL options.
constexpr ZRKeywordRow kSSLRows[] = {
    {"certificate", kZRTokenTypeOption, 1},
    {"verification", kZRTokenTypeOption, 2},
};

// Start and stop targets.
constexpr ZRKeywordRow kStartStopRows[] = {
    {"drag", kZRTokenTypeOption, 1},
    {"editing", kZRTokenTypeOption, 2},
    {"library", kZRTokenTypeOption, 8},
    {"me", kZRTokenTypeOption, 4},
    {"moving", kZRTokenTypeOption, 3},
    {"player", kZRTokenTypeOption, 4},
    {"playing", kZRTokenTypeOption, 5},
    {"recording", kZRTokenTypeOption, 6},
    {"session", kZRTokenTypeOption, 7},
    {"using", kZRTokenTypeOption, 8},
};

// Miscellaneous option words.
constexpr ZRKeywordRow kOptionsRows[] = {
    {"anchor", kZRTokenTypeOption, 6},
    {"bookmark", kZRTokenTypeOption, 10},
    {"browser", kZRTokenTypeOption, 2},
    {"callback", kZRTokenTypeChunk, 0},
    {"caller", kZRTokenTypeOption, 18},
    {"closed", kZRTokenTypeOption, 17},
    {"data", kZRTokenTypeOption, 37},
    {"effects", kZRTokenTypeOption, 12},
    {"elevated", kZRTokenTypeOption, 9},
    {"empty", kZRTokenTypeChunk, 0},
    {"error", kZRTokenTypeOption, 44},
    {"extension", kZRTokenTypeOption, 34},
    {"failure", kZRTokenTypeOption, 31},
    {"false", kZRTokenTypeOption, 29},
    {"file", kZRTokenTypeOption, 27},
    {"font", kZRTokenTypeOption, 25},
    {"globally", kZRTokenTypeOption, 26},
    {"host", kZRTokenTypeOption, 33},
    {"initially", kZRTokenTypeOption, 15},
    {"keyword", kZRTokenTypeChunk, 0},
    {"level", kZRTokenTypeOption, 11},
    {"link", kZRTokenTypeOption, 7},
    {"matching", kZRTokenTypeOption, 23},
    {"message", kZRTokenTypeChunk, 0},
    {"new", kZRTokenTypeChunk, 0},
    {"nothing", kZRTokenTypeOption, 1},
    {"only", kZRTokenTypeOption, 32},
    {"open", kZRTokenTypeOption, 16},
    {"optimized", kZRTokenTypeOption, 4},
    {"options", kZRTokenTypeOption, 5},
    {"path", kZRTokenTypeOption, 36},
    {"pattern", kZRTokenTypeOption, 20},
    {"preserving", kZRTokenTypeOption, 41},
    {"real", kZRTokenTypeOption, 39},
    {"recursively", kZRTokenTypeOption, 24},
    {"regex", kZRTokenTypeOption, 21},
    {"replacing", kZRTokenTypeOption, 40},
    {"resource", kZRTokenTypeOption, 35},
    {"standard", kZRTokenTypeOption, 3},
    {"strictly", kZRTokenTypeOption, 38},
    {"string", kZRTokenTypeOption, 19},
    {"styles", kZRTokenTypeOption, 42},
    {"success", kZRTokenTypeOption, 30},
    {"true", kZRTokenTypeOption, 28},
    {"unicode", kZRTokenTypeOption, 13},
    {"url", kZRTokenTypeOption, 14},
    {"urlresult", kZRTokenTypeOption, 43},
    {"value", kZRTokenTypeOption, 45},
    {"wildcard", kZRTokenTypeOption, 22},
    {"without", kZRTokenTypePreposition, 12},
};

// There-is kinds.
constexpr ZRKeywordRow kThereIsRows[] = {
    {"directory", kZRTokenTypeOption, 1},
    {"file", kZRTokenTypeOption, 2},
    {"folder", kZRTokenTypeOption, 1},
    {"process", kZRTokenTypeOption, 3},
    {"url", kZRTokenTypeOption, 4},
};

// Tools of choose.
constexpr ZRKeywordRow kToolsRows[] = {
    {"browse", kZRTokenTypeTool, 1},
    {"brush", kZRTokenTypeTool, 2},
    {"bucket", kZRTokenTypeTool, 3},
    {"button", kZRTokenTypeTool, 4},
    {"can", kZRTokenTypeTool, 0},
    {"curve", kZRTokenTypeTool, 5},
    {"dropper", kZRTokenTypeTool, 6},
    {"eraser", kZRTokenTypeTool, 7},
    {"eye", kZRTokenTypeTool, 6},
    {"field", kZRTokenTypeTool, 8},
    {"graphic", kZRTokenTypeTool, 9},
    {"help", kZRTokenTypeTool, 10},
    {"image", kZRTokenTypeTool, 11},
    {"lasso", kZRTokenTypeTool, 12},
    {"line", kZRTokenTypeTool, 13},
    {"oval", kZRTokenTypeTool, 14},
    {"pencil", kZRTokenTypeTool, 15},
    {"player", kZRTokenTypeTool, 22},
    {"pointer", kZRTokenTypeTool, 16},
    {"poly", kZRTokenTypeTool, 17},
    {"polygon", kZRTokenTypeTool, 17},
    {"rect", kZRTokenTypeTool, 18},
    {"rectangle", kZRTokenTypeTool, 18},
    {"reg", kZRTokenTypeTool, 19},
    {"regular", kZRTokenTypeTool, 19},
    {"round", kZRTokenTypeTool, 20},
    {"rounded", kZRTokenTypeTool, 20},
    {"scrollbar", kZRTokenTypeTool, 21},
    {"select", kZRTokenTypeTool, 24},
    {"spray", kZRTokenTypeTool, 25},
    {"text", kZRTokenTypeTool, 26},
    {"tool", kZRTokenTypeEnd, 0},
};

// Chunk and binary units of repeat for each, read and write.
constexpr ZRKeywordRow kUnitsRows[] = {
    {"byte", kZRTokenTypeOption, 1},
    {"bytes", kZRTokenTypeOption, 1},
    {"char", kZRTokenTypeOption, 2},
    {"character", kZRTokenTypeOption, 2},
    {"characters", kZRTokenTypeOption, 2},
    {"chars", kZRTokenTypeOption, 2},
    {"codepoint", kZRTokenTypeOption, 3},
    {"codepoints", kZRTokenTypeOption, 3},
    {"codeunit", kZRTokenTypeOption, 4},
    {"codeunits", kZRTokenTypeOption, 4},
    {"element", kZRTokenTypeOption, 22},
    {"int1", kZRTokenTypeOption, 5},
    {"int1s", kZRTokenTypeOption, 5},
    {"int2", kZRTokenTypeOption, 6},
    {"int2s", kZRTokenTypeOption, 6},
    {"int4", kZRTokenTypeOption, 7},
    {"int4s", kZRTokenTypeOption, 7},
    {"int8", kZRTokenTypeOption, 8},
    {"int8s", kZRTokenTypeOption, 8},
    {"item", kZRTokenTypeOption, 9},
    {"items", kZRTokenTypeOption, 9},
    {"key", kZRTokenTypeOption, 23},
    {"line", kZRTokenTypeOption, 10},
    {"lines", kZRTokenTypeOption, 10},
    {"paragraph", kZRTokenTypeOption, 11},
    {"paragraphs", kZRTokenTypeOption, 11},
    {"real4", kZRTokenTypeOption, 12},
    {"real4s", kZRTokenTypeOption, 12},
    {"real8", kZRTokenTypeOption, 13},
    {"real8s", kZRTokenTypeOption, 13},
    {"segment", kZRTokenTypeOption, 16},
    {"segments", kZRTokenTypeOption, 16},
    {"sentence", kZRTokenTypeOption, 15},
    {"sentences", kZRTokenTypeOption, 15},
    {"token", kZRTokenTypeOption, 14},
    {"tokens", kZRTokenTypeOption, 14},
    {"trueword", kZRTokenTypeOption, 17},
    {"truewords", kZRTokenTypeOption, 17},
    {"uint1", kZRTokenTypeOption, 18},
    {"uint1s", kZRTokenTypeOption, 18},
    {"uint2", kZRTokenTypeOption, 19},
    {"uint2s", kZRTokenTypeOption, 19},
    {"uint4", kZRTokenTypeOption, 20},
    {"uint4s", kZRTokenTypeOption, 20},
    {"uint8", kZRTokenTypeOption, 21},
    {"uint8s", kZRTokenTypeOption, 21},
    {"word", kZRTokenTypeOption, 16},
    {"words", kZRTokenTypeOption, 16},
};

// Value types of "is a".
constexpr ZRKeywordRow kValueTypesRows[] = {
    {"a", kZRTokenTypeOption, 0},
    {"among", kZRTokenTypeOption, 1},
    {"an", kZRTokenTypeOption, 0},
    {"array", kZRTokenTypeOption, 9},
    {"ascii", kZRTokenTypeOption, 10},
    {"boolean", kZRTokenTypeOption, 5},
    {"color", kZRTokenTypeOption, 2},
    {"date", kZRTokenTypeOption, 3},
    {"integer", kZRTokenTypeOption, 4},
    {"logical", kZRTokenTypeOption, 5},
    {"number", kZRTokenTypeOption, 6},
    {"point", kZRTokenTypeOption, 7},
    {"rect", kZRTokenTypeOption, 8},
    {"rectangle", kZRTokenTypeOption, 8},
};

// Visual effect words.
constexpr ZRKeywordRow kVisualEffectsRows[] = {
    {"barn", kZRTokenTypeVisualEffect, 14},
    {"black", kZRTokenTypeVisualEffect, 37},
    {"blinds", kZRTokenTypeVisualEffect, 26},
    {"bottom", kZRTokenTypeVisualEffect, 11},
    {"card", kZRTokenTypeVisualEffect, 38},
    {"center", kZRTokenTypeVisualEffect, 12},
    {"checkerboard", kZRTokenTypeVisualEffect, 16},
    {"close", kZRTokenTypeVisualEffect, 3},
    {"curl", kZRTokenTypeVisualEffect, 47},
    {"dissolve", kZRTokenTypeVisualEffect, 17},
    {"door", kZRTokenTypeVisualEffect, 15},
    {"down", kZRTokenTypeVisualEffect, 7},
    {"effect", kZRTokenTypeVisualEffect, 1},
    {"fast", kZRTokenTypeVisualEffect, 33},
    {"flip", kZRTokenTypeVisualEffect, 48},
    {"from", kZRTokenTypeVisualEffect, 36},
    {"gray", kZRTokenTypeVisualEffect, 39},
    {"grey", kZRTokenTypeVisualEffect, 39},
    {"in", kZRTokenTypeVisualEffect, 5},
    {"inverse", kZRTokenTypeVisualEffect, 40},
    {"iris", kZRTokenTypeVisualEffect, 18},
    {"left", kZRTokenTypeVisualEffect, 8},
    {"normal", kZRTokenTypeVisualEffect, 32},
    {"open", kZRTokenTypeVisualEffect, 4},
    {"option", kZRTokenTypeVisualEffect, 45},
    {"out", kZRTokenTypeVisualEffect, 6},
    {"plain", kZRTokenTypeVisualEffect, 19},
    {"push", kZRTokenTypeVisualEffect, 20},
    {"reveal", kZRTokenTypeVisualEffect, 21},
    {"right", kZRTokenTypeVisualEffect, 9},
    {"scroll", kZRTokenTypeVisualEffect, 22},
    {"shrink", kZRTokenTypeVisualEffect, 23},
    {"slow", kZRTokenTypeVisualEffect, 31},
    {"slowly", kZRTokenTypeVisualEffect, 31},
    {"sound", kZRTokenTypeVisualEffect, 43},
    {"stretch", kZRTokenTypeVisualEffect, 24},
    {"to", kZRTokenTypeVisualEffect, 35},
    {"top", kZRTokenTypeVisualEffect, 13},
    {"up", kZRTokenTypeVisualEffect, 10},
    {"venetian", kZRTokenTypeVisualEffect, 25},
    {"very", kZRTokenTypeVisualEffect, 29},
    {"white", kZRTokenTypeVisualEffect, 41},
    {"wipe", kZRTokenTypeVisualEffect, 27},
    {"with", kZRTokenTypeVisualEffect, 42},
    {"zoom", kZRTokenTypeVisualEffect, 28},
};

// Output header and cookie words.
constexpr ZRKeywordRow kOutputHeadersRows[] = {
    {"binary", kZRTokenTypePreposition, 19},
    {"content", kZRTokenTypePreposition, 17},
    {"cookie", kZRTokenTypePreposition, 20},
    {"header", kZRTokenTypePreposition, 15},
    {"httponly", kZRTokenTypeCookieOption, 6},
    {"markup", kZRTokenTypePreposition, 18},
    {"new", kZRTokenTypeCookieOption, 3},
    {"secure", kZRTokenTypeCookieOption, 5},
    {"unicode", kZRTokenTypeCookieOption, 4},
};
// A table's position here is its ZRKeywordTableId, because both lookup functions index this array
// with the id directly. kRowCounts, kIndexPlaces and kOneByteRows rely on the same positions, so
// moving, adding or removing a table means changing the id enumeration and kRowCounts in step. The
// spans only view the row arrays and copy nothing, which is why a row pointer handed out by a
// lookup stays valid for the whole run.
constexpr std::array<std::span<const ZRKeywordRow>, kZRKeywordTableCount> kTables = {
    kAcceptRows, kAppleEventRows, kDialogKindsRows, kCommandsRows, kDateFormsRows, kEncryptionRows,
    kExitTargetsRows, kFormatsRows, kZRFactorRows, kFindModesRows, kFlipRows, kGoDestinationsRows,
    kHandlerTypesRows, kScriptPositionRows, kLockRows, kMarkRows, kOpenModesRows, kWaitRows,
    kStreamKindsRows, kPlayRows, kRecordRows, kRepeatFormsRows, kResetRows, kShowHideRows, kSortRows,
    kSSLRows, kStartStopRows, kOptionsRows, kThereIsRows, kToolsRows, kUnitsRows, kValueTypesRows,
    kVisualEffectsRows, kOutputHeadersRows,
};

// The factor table lists 1233 rows (322 of them functions); the others keep the counts their
// commands expect.
constexpr std::array<size_t, kZRKeywordTableCount> kRowCounts = {
    6, 7, 25, 148, 14, 13, 7, 30, 1233, 7, 6, 9, 13, 2, 11, 6, 11,
    2, 13, 15, 7, 8, 15, 22, 15, 2, 10, 50, 5, 32, 48, 14, 45, 9,
};

// Evaluated only by the static_assert below, so a misplaced, duplicated or forgotten row stops the
// build instead of making a word unfindable at run time. A new row must go to its sorted place,
// and the table's number in kRowCounts must be raised with it.
constexpr bool AllTablesHold()
{
    // The index i pairs each table with its count. Two tables of equal size, such as those of flip
    // and mark with 6 rows each, are told apart by their position alone, so the counts do not
    // notice if they trade places.
    for (uint32_t i = 0; i < kZRKeywordTableCount; ++i) {
        // The size is compared first, so a wrong count fails before any sorting work. Strict order
        // means each token must compare below its successor after folding: two rows with the same
        // token give 0, which is refused just like a wrong order. A token that begins another
        // comes first, so "datagram" stands before "datagrams".
        if (kTables[i].size() != kRowCounts[i] || !ZRKeywordRowsAreStrictlySorted(kTables[i]))
            return false;
    }
    // Reached only when no table failed; a table with a single row or none would count as sorted,
    // since there is no pair to compare.
    return true;
}
// The message covers both conditions, so when it appears after an edit, check the row's place in
// the order as well as the count.
static_assert(AllTablesHold(), "every keyword table is strictly sorted and has its row count");

// Measures raw tokens rather than folded ones; folding maps byte for byte and keeps the length, so
// the result holds for both forms.
constexpr size_t LongestToken()
{
    // Starts at 0, so a set of tables without rows would give 0 rather than fail.
    size_t longest = 0;
    // Walks through kTables, so the rows of the factor table from its private header are measured
    // together with the ones written out here.
    for (std::span<const ZRKeywordRow> table : kTables)
        for (const ZRKeywordRow& row : table)
            longest = std::max(longest, std::char_traits<char>::length(row.token));
    // A length in bytes without the terminating zero, which is the form the fold buffers below
    // need.
    return longest;
}
// Demands equality, not just an upper bound: a longer token needs the constant raised, and
// removing the longest token needs it lowered. The index builder and LongestProbe fold tokens into
// buffers of exactly kZRKeywordMaxLength bytes, and this equality is what makes each token fit.
static_assert(LongestToken() == kZRKeywordMaxLength);

// Counts rows, not distinct codes, so two spellings that share a code count twice. It serves only
// the two checks below.
constexpr size_t CountOfType(std::span<const ZRKeywordRow> table, ZRTokenType type)
{
    // The type is captured by value and compared for each row. std::count_if can be used in a
    // constant expression from C++20 on, so this costs nothing at run time.
    return size_t(std::count_if(table.begin(), table.end(), [type](const ZRKeywordRow& row) { return row.type == type; }));
}
// Adding or removing a function row in the factor table needs this number changed along with the
// 1233 in kRowCounts. Changing only a row's type leaves the row count alone but is still noticed
// here.
static_assert(CountOfType(kZRFactorRows, kZRTokenTypeFunction) == 322);
// With 322 functions and 744 properties, the remaining 167 of the 1233 factor rows have other
// types.
static_assert(CountOfType(kZRFactorRows, kZRTokenTypeProperty) == 744);

// The lookup index, derived from the tables: one open-addressing hash table per keyword table, of a
// power-of-two size at least twice its rows, whose slots hold row number + 1 (0 is empty). A
// word's hash is FNV-1a over its folded bytes.
constexpr uint32_t SlotsFor(size_t rows)
{
    // At most half of the slots are ever used, which keeps probe runs short and guarantees an
    // empty slot where a failed search can stop. The power of two lets a mask replace the
    // remainder. For example, 2 rows give max(8, 4) = 8 slots, 25 rows give 50 rounded up to 64,
    // 148 rows give 296 rounded up to 512, and 1233 rows give 2466 rounded up to 4096.
    return std::bit_ceil(uint32_t(std::max<size_t>(8, rows * 2)));
}

// All the hash tables lie end to end in one array, and this is its length. With the row counts
// above it comes to 5832 slots, of which the factor table takes 4096.
constexpr uint32_t kTotalSlots = [] {
    // 32 bits match the type of IndexPlace::base, which runs through the same range.
    uint32_t total = 0;
    // Must add the same SlotsFor values as kIndexPlaces does, so that the last table's stretch
    // ends exactly at the end of the slot array.
    for (std::span<const ZRKeywordRow> table : kTables)
        total += SlotsFor(table.size());
    // Used as an array length, so it has to be a constant expression; an immediately called lambda
    // allows a loop there.
    return total;
}();

// Where one keyword table's stretch of the shared slot array lies. A slot number within the table
// is kept separate from the base, because wrapping round must stay within the table's own stretch.
struct IndexPlace {
    // The index in the shared array of the table's slot 0. It is added after masking, never
    // before.
    uint32_t base;
    // The slot count minus 1. As the count is a power of two, this has all low bits set: 16 slots
    // give 15, and masking then gives 0 to 15.
    uint32_t mask;
};

// Lays the stretches out in table order without gaps. The first tables have 6, 7, 25, 148 and 14
// rows, so they get 16, 16, 64, 512 and 32 slots and start at 0, 16, 32, 96 and 608.
constexpr std::array<IndexPlace, kZRKeywordTableCount> kIndexPlaces = [] {
    // Value-initialised because a constant expression may not read elements that were never set;
    // each one is overwritten in the loop.
    std::array<IndexPlace, kZRKeywordTableCount> places{};
    // A running sum of the slots of the tables already placed.
    uint32_t base = 0;
    // Goes by number rather than by span, because the place must be stored under the table's id.
    for (uint32_t i = 0; i < kZRKeywordTableCount; ++i) {
        // Takes the base before it is advanced, so it is the sum over the earlier tables only. The
        // 25-row table gets {32, 63}: two tables of 16 slots precede it and it has 64 of its own.
        places[i] = {base, SlotsFor(kTables[i].size()) - 1};
        // Adds the full slot count, not the mask and not the row count. Anything smaller would
        // make neighbouring tables share slots, and a search could then return a row number that
        // belongs to another table.
        base += SlotsFor(kTables[i].size());
    }
    // After the last table the running base equals kTotalSlots.
    return places;
}();

// Every row's token folded, one after another, so that a probe compares bytes without folding.
constexpr size_t kFoldedTextSize = [] {
    // Sums lengths without terminators, since the folded words are packed tightly and each slot
    // carries its own length.
    size_t total = 0;
    // Visits the rows that the builder of kIndex copies, so the text array is filled exactly to
    // its end. A token present in several tables is counted, and later stored, once for each.
    for (std::span<const ZRKeywordRow> table : kTables)
        for (const ZRKeywordRow& row : table)
            total += std::char_traits<char>::length(row.token);
    // For the six rows of the first table this adds 11 + 8 + 9 + 2 + 4 + 6 = 40 bytes, so the text
    // of the second table begins at offset 40.
    return total;
}();

// A slot: row number + 1 (0 for an empty slot), the row's length and where its folded token
// starts in kFoldedText.
struct IndexSlot {
    // The added 1 keeps row 0 distinct from an empty slot. The row number is relative to the
    // slot's own table; the largest value, 1234 for the last factor row, fits easily in 16 bits.
    uint16_t entry;
    // Lets a search reject most foreign rows by comparing two numbers, without touching the text.
    uint16_t length;
    // An offset into the shared text, not into the table's part of it, so no base has to be added.
    // In the first table "connections" is at 0, "datagram" at 11, "datagrams" at 19 and "on" at
    // 28.
    uint32_t text;
};

// Slots and text are built together in one pass, because a slot is only meaningful with the offset
// its word received in that pass.
struct Index {
    // The stretches described by kIndexPlaces, one after another; about half or more of the slots
    // in each stay empty.
    std::array<IndexSlot, kTotalSlots> slots;
    // Holds no terminators, so a word can only be read with the length from its slot.
    std::array<char, kFoldedTextSize> text;
};

// Built entirely by the compiler from the tables, so it needs no initialisation at start-up and no
// locking: it never changes. A search must repeat the same steps as this builder (hash, mask, step
// by one with wrapping), so changing one of them means changing the builder, LongestProbe and
// ZRKeywordTableFindFolded together.
constexpr Index kIndex = [] {
    // The value-initialisation zeroes each entry, and zero is the mark of an empty slot, so the
    // whole index starts out empty.
    Index index{};
    // A reference, so that writes reach the index that is returned.
    std::array<IndexSlot, kTotalSlots>& slots = index.slots;
    // Runs on across tables and is never reset, which is what makes the offsets valid in the
    // shared text.
    uint32_t text = 0;
    // Each table is entered only into its own stretch, so a word like "on" can be present in
    // several tables with different codes without clashing.
    for (uint32_t i = 0; i < kZRKeywordTableCount; ++i) {
        // Rows go in by table order. When two words want the same slot the earlier row keeps it,
        // and the later one moves on.
        for (size_t row = 0; row < kTables[i].size(); ++row) {
            // Has no room for a terminator at the full length; none is needed, because the folded
            // word is passed on as a view with a length.
            char buffer[kZRKeywordMaxLength] = {};
            // The view points into the buffer, which lives for this round only, so the bytes must
            // be copied into the index before the round ends.
            std::string_view word = ZRKeywordFoldToken(kTables[i][row].token, buffer);
            // The home slot, numbered within the table. The hash is taken from the folded word
            // because searched words arrive folded; hashing the raw token would send rows with
            // capitals to slots no search visits.
            uint32_t slot = ZRKeywordHash(word) & kIndexPlaces[i].mask;
            // Steps to the next slot until a free one is found, wrapping at the end of the table:
            // with 16 slots, slot 15 is followed by (15 + 1) & 15 = 0. It ends because at least
            // half of the slots are free.
            while (slots[kIndexPlaces[i].base + slot].entry != 0)
                slot = (slot + 1) & kIndexPlaces[i].mask;
            // Written before the bytes are copied, while text is still the start of this word;
            // after the copy it would point past it.
            slots[kIndexPlaces[i].base + slot] = {uint16_t(row + 1), uint16_t(word.size()), text};
            // Copies the folded bytes and moves the offset on, so it is at the start of the next
            // word when the loop ends.
            for (char c : word)
                index.text[text++] = c;
        }
    }
    // By now one slot per row has been filled and the offset equals kFoldedTextSize.
    return index;
}();

// The longest run of probes any row of any table needs.
constexpr uint32_t LongestProbe()
{
    // Stays 0 only if there are no rows at all, since any row found needs at least one probe.
    uint32_t longest = 0;
    // Repeats the search for each row against the finished index, so it measures what a real
    // lookup will walk rather than what the builder did.
    for (uint32_t i = 0; i < kZRKeywordTableCount; ++i) {
        // Taken by reference because the row is recognised below by its address; a copy would
        // never match.
        for (const ZRKeywordRow& row : kTables[i]) {
            // Cleared anew for each row, as in the builder, so that no uninitialised byte is part
            // of the constant evaluation.
            char buffer[kZRKeywordMaxLength] = {};
            // Folded exactly as during insertion, so the walk starts at the same home slot.
            std::string_view word = ZRKeywordFoldToken(row.token, buffer);
            // Counts slots looked at, the home slot included: a row in its home slot needs 1, a
            // row pushed on by two others needs 3.
            uint32_t probes = 1;
            // There is no test for an empty slot, because the row was entered by this same walk
            // and nothing is ever removed, so it is reached before any gap. Comparing addresses
            // identifies the row itself without comparing text.
            for (uint32_t slot = ZRKeywordHash(word) & kIndexPlaces[i].mask;
                 &kTables[i][kIndex.slots[kIndexPlaces[i].base + slot].entry - 1] != &row;
                 slot = (slot + 1) & kIndexPlaces[i].mask)
                ++probes;
            // The maximum is over all tables, so one badly spread table is enough to exceed the
            // limit.
            longest = std::max(longest, probes);
        }
    }
    // One-byte rows are included too, although most lookups of them go through kOneByteRows.
    return longest;
}
// New keywords can crowd a table and trip this; the remedies are more slots in SlotsFor or a
// different mix in ZRKeywordHash, both of which the index follows by itself. The limit applies to
// words that are in a table. A word that is not there is searched until the first empty slot,
// which this number does not bound.
static_assert(LongestProbe() <= 8, "the keyword hash spreads the rows");

// One-byte words ("+", "(", "&") are most of the words a script's expressions hold: their rows by
// table and folded ASCII byte, row number + 1 (0 for none), so that they need no hash.
constexpr std::array<uint16_t, kZRKeywordTableCount * 128> kOneByteRows = [] {
    // 128 entries for each table, all starting at 0, meaning that no row has that byte as its
    // token.
    std::array<uint16_t, kZRKeywordTableCount * 128> rows{};
    for (uint32_t i = 0; i < kZRKeywordTableCount; ++i)
        for (size_t row = 0; row < kTables[i].size(); ++row) {
            // The token is read in its raw form here and folded only for the column, so no buffer
            // is needed.
            const char* token = kTables[i][row].token;
            // The first test must come before the second: an empty token has no byte after its
            // terminator to look at. The limit of 0x80 keeps the column within the table's 128
            // entries. For "a", row 0 of table 31, the entry 31 * 128 + 97 = 4065 becomes 1.
            if (token[0] != 0 && token[1] == 0 && uint8_t(token[0]) < 0x80)
                rows[i * 128 + ZRKeywordFold(uint8_t(token[0]))] = uint16_t(row + 1);
        }
    // These rows are also in kIndex, so this table is a shortcut for them and not their only
    // record.
    return rows;
}();

}  // namespace

// Gives access to a whole table in its sorted order, for callers that want to go through the rows
// instead of looking up a word. The span borrows the constant rows; nothing has to be freed.
std::span<const ZRKeywordRow> ZRKeywordTableGetRows(ZRKeywordTableId table)
{
    // An id outside the range yields an empty span, so a loop over the result simply does nothing.
    return table < kZRKeywordTableCount ? kTables[table] : std::span<const ZRKeywordRow>();
}

// Finds a word's row or returns null. The word must already be folded, for instance by
// ZRKeywordFoldUnits: nothing is folded here, so a capital letter simply finds no row. Take "secs"
// in the date forms: table 4 has base 608 and mask 31, the probes stay within slots 608 to 639,
// the matching slot holds entry 11, and row 10 with code 5 is returned. The pointer refers to
// constant data and remains valid.
const ZRKeywordRow* ZRKeywordTableFindFolded(ZRKeywordTableId table, std::string_view foldedWord)
{
    // The id is checked before it indexes anything. An empty word is answered at once, so the code
    // below can count on at least one byte.
    if (table >= kZRKeywordTableCount || foldedWord.empty())
        return nullptr;
    // Both paths below end in a row number for this table, which turns into a pointer from here.
    const ZRKeywordRow* rows = kTables[table].data();
    // The byte test bounds the column in kOneByteRows. A single byte of 0x80 or above is no error:
    // it takes the hash path like a longer word.
    if (foldedWord.size() == 1 && uint8_t(foldedWord[0]) < 0x80) {
        // One read decides the case. The unsigned cast matters where char is signed, as the index
        // must not become negative.
        const uint16_t entry = kOneByteRows[table * 128 + uint8_t(foldedWord[0])];
        // Entries are row number + 1, so 1 is taken off to reach the row. For "a" among the value
        // types the entry is 1 and the result is row 0.
        return entry == 0 ? nullptr : &rows[entry - 1];
    }
    // From here on the word has at least two bytes or is a single byte outside ASCII.
    IndexPlace place = kIndexPlaces[table];
    // The loop has no end condition of its own. It ends at a match or at an empty slot, and
    // SlotsFor makes sure each table has one, so even an unknown word cannot circle for ever.
    for (uint32_t slot = ZRKeywordHash(foldedWord) & place.mask;; slot = (slot + 1) & place.mask) {
        // The base is added to the already masked slot number, so wrapping returns to the start of
        // this table and never runs into the next one.
        IndexSlot entry = kIndex.slots[place.base + slot];
        // An empty slot proves the word absent: the builder would have put it here at the latest,
        // and rows are never removed to leave a gap in a run.
        if (entry.entry == 0)
            return nullptr;
        // The length goes first as the cheaper test, and it also keeps a word from matching the
        // start of a longer one. The text must still be compared, because different words can
        // share a slot or even a hash. If either test fails, the search moves on to the next slot.
        if (entry.length == foldedWord.size() &&
            std::string_view(&kIndex.text[entry.text], entry.length) == foldedWord)
            return &rows[entry.entry - 1];
    }
}
