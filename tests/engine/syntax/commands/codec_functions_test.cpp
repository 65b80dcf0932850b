// The codec functions from script text: base64, compression, the byte tables, URL coding and the
// digests, in both their forms, with their errors.
#include <gtest/gtest.h>

#include "engine/syntax/core/eval_fixture.h"

using CodecFunctions = EvalTest;

TEST_F(CodecFunctions, OneOperandFilters)
{
    ExpectValues({
        {"base64Encode(\"abc\")", "YWJj"},
        {"the base64Encode of \"hi\"", "aGk="},
        {"base64Decode(\"YW Jj\")", "abc"},
        {"urlEncode(\"a b&c\")", "a+b%26c"},
        {"urlDecode(\"a+b%26c\")", "a b&c"},
        {"urlDecode(\"x%4\")", "x%4"},
        {"decompress(compress(\"round trip\"))", "round trip"},
        {"base64Encode(compress(empty))", "H4sIAAAAAAAAAwMAAAAAAAAAAAA="},
        {"base64Encode(md5Digest(\"abc\"))", "kAFQmDzST7DWlj99KOF/cg=="},
        {"base64Encode(sha1Digest(empty))", "2jmj7l5rSw0yVb/vlWAYkK/YBwk="},
        {"base64Encode(isoToMac(\"\xE9\"))", "jg=="},
        {"base64Encode(macToIso(isoToMac(\"\xE9\")))", "6Q=="},
    });
    ExpectExecErrors({
        {"decompress(\"not a gzip member\")", {141}},
        // A flipped checksum bit, and a member cut short.
        {"decompress(base64Decode(\"H4sIAAAAAAACA8tIzcnJVyjPL8pJAQCEEUoNCwAAAA==\"))", {142}},
        {"decompress(base64Decode(\"H4sIAAAAAAACA8tIhRFKDQsAAAA=\"))", {142}},
    });
    ExpectParseErrors({
        {"base64Encode()", {26}},
        {"compress(1,2)", {54}},
        {"the urlEncode", {123}},
    });
}
