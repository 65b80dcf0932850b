// The contents a URL names, as chunks and "put" read and write them: "file:" (text with line feeds),
// "binfile:" (bytes) and "resfile:" (resource forks, which this system does not keep) go to the
// disk through the system object; other URLs go to the "getURL" and "putURL" handlers of scripts
// once the network library is part of the engine, and until then set "the result".
#pragma once
#include "foundation/types.h"

class ZRExecContext;

// The contents of url into *out (the empty string when there are none). False with the context's
// error status set when the value cannot be made.
bool ZRExecContextGetURLContents(ZRExecContext& ctxt, ZRStringRef url, ZRValueRef* out);
// Writes value as the contents of url. False with the context's error status set when the value
// cannot be converted.
bool ZRExecContextSetURLContents(ZRExecContext& ctxt, ZRStringRef url, ZRValueRef value);
// Deletes what url names: the file of a "file:" or "binfile:" URL (with disk access; "can't
// delete that file" in the result when it cannot be), the resource fork of a "resfile:" URL;
// another URL with a scheme is the "deleteURL" handler's, sent to the running object; anything
// else leaves "invalid URL: <url>" in the result.
void ZRExecContextDeleteURL(ZRExecContext& ctxt, ZRStringRef url);
