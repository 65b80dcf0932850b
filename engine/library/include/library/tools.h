// The current tool: choosing one by name or number, and the names of the tools. Tools are
// numbered as the "tool" property and the choose command's tool words number them (1 browse,
// 16 pointer ...); ZRtool holds the current one.
#pragma once
#include <cstdint>

#include "foundation/types.h"

class ZRExecContext;

constexpr uint32_t kZRToolHelp = 10;
constexpr uint32_t kZRToolPointer = 16;
// Numbers from 1 up to this one name tools.
constexpr uint32_t kZRToolCount = 27;

// The tool's name ("browse", "round rectangle" ...); "undefined" for a number with no tool.
const char* ZRInterfaceToolName(uint32_t tool);

// Makes a tool current: the one with the number when code is not 0, else the first whose name
// starts with the name's first three characters (so "browser" chooses browse). A name that
// matches no tool, or is shorter than three characters, is error 61 and nothing changes. A new
// tool ends undoing the last change, and clears the selection unless it is the pointer; the
// context's object is then told "newTool" with the tool's name as "the tool" gives it.
void ZRInterfaceChooseTool(ZRExecContext& ctxt, ZRStringRef name, uint32_t code);
