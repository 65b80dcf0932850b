// The object services table starts empty: every part of the engine is absent until it starts.
#include "objects/object_services.h"

ZRObjectServices ZRobjectservices = {};
