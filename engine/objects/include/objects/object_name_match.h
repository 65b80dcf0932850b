// Whether a name written in a script names an object: the object's name itself, or its kind's
// word followed by the name in double quotes (button "OK"). Every lookup of objects by name uses
// this rule.
#pragma once

#include "foundation/types.h"
#include "objects/object_type.h"

// True when written equals the object's name without regard to case, or begins with the script
// word of type (caselessly) and, at its first double quote, continues with the object's name and
// a closing double quote. An empty written name or an object without a name never matches.
bool ZRObjectNameMatches(ZRStringRef written, ZRObjectType type, ZRNameRef name);

// The same rule for a stack's file name taken as its name, compared exactly: file names that
// differ only in case name different files here. An empty or missing file name never matches.
bool ZRObjectNameMatchesFileName(ZRStringRef written, ZRObjectType type, ZRStringRef fileName);
