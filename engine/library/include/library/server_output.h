// The output commands of a page server: this engine is none, so header, content, markup and
// binary output fail with 467, cookies are accepted and dropped, and include and require fail
// with 732 and 735.
#pragma once
#include <cstdint>

#include "foundation/types.h"

class ZRExecContext;

void ZRServerExecPutHeader(ZRExecContext& ctxt, ZRStringRef text, bool isNew);
void ZRServerExecPutContent(ZRExecContext& ctxt, ZRStringRef text);
void ZRServerExecPutUnicodeContent(ZRExecContext& ctxt, ZRDataRef data);
void ZRServerExecPutMarkup(ZRExecContext& ctxt, ZRStringRef text);
void ZRServerExecPutUnicodeMarkup(ZRExecContext& ctxt, ZRDataRef data);
void ZRServerExecPutBinary(ZRExecContext& ctxt, ZRDataRef data);
void ZRServerExecPutCookie(ZRExecContext& ctxt, ZRStringRef value, ZRStringRef name, ZRStringRef path,
                           ZRStringRef domain, uint32_t expiry, bool secure, bool httpOnly);
void ZRServerExecInclude(ZRExecContext& ctxt, ZRStringRef path, bool require);
