// The contents a URL names, as chunks and "put" read and write them: "file:" (text with line feeds),
// "binfile:" (bytes) and "resfile:" (resource forks, which this system does not keep) go to the
// disk through the system object; other URLs with a scheme go to the "getURL" and "putURL"
// handlers of scripts (the URL library), sent to the running object; anything else sets "the
// result".
#pragma once
#include <span>

#include "exec/exec_context.h"
#include "foundation/types.h"
#include "storage/text_encoding.h"

// The contents of url into *out (the empty string when there are none). False with the context's
// error status set when the value cannot be made. When unreadable is given, it is set when url
// names a file that is there but could not be read (the result says why): *out is then empty
// although the file is not, so nothing made from it may be written back. When encoding is given it
// receives the encoding of a "file:" URL's byte-order mark (native for no mark and other URLs).
bool ZRExecContextGetURLContents(ZRExecContext& ctxt, ZRStringRef url, ZRValueRef* out, bool* unreadable = nullptr,
                                 ZRTextEncoding* encoding = nullptr);
// Writes value as the contents of url. False with the context's error status set when the value
// cannot be converted. A "file:" URL is written in encoding: the one its read reported when the
// put changes the file's old contents, so a marked Unicode file keeps its mark and characters.
bool ZRExecContextSetURLContents(ZRExecContext& ctxt, ZRStringRef url, ZRValueRef value,
                                 ZRTextEncoding encoding = kZRTextEncodingNative);
// Deletes what url names: the file of a "file:" or "binfile:" URL (with disk access; "can't
// delete that file" in the result when it cannot be), the resource fork of a "resfile:" URL;
// another URL with a scheme is the "deleteURL" handler's, sent to the running object; anything
// else leaves "invalid URL: <url>" in the result.
void ZRExecContextDeleteURL(ZRExecContext& ctxt, ZRStringRef url);
// A URL scheme begins the text: a letter, letters, digits, "+", "-" or ".", at least two of them,
// then ":" with something after it (so a drive name such as "C:" is no scheme).
bool ZRStringHasURLScheme(ZRStringRef text);
// Sends a URL library message with the values to the running object as a script sends it (with
// changeDefault, the object's stack becomes the default stack meanwhile), messages unlocked for
// the send when asked. An error status also makes the context's status an error; no object gives
// "not handled".
ZRExecStatus ZRExecContextSendURLMessage(ZRExecContext& ctxt, ZRNameRef message, std::span<const ZRValueRef> values,
                                         bool changeDefault, bool unlockMessages);
