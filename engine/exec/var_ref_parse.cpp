// Reading the bracketed keys of a variable reference. The key expressions are parsed by the
// script reader's expression parser; errors go to the parse error list at the reader's token.
#include "exec/script_error.h"
#include "exec/var_ref.h"
#include "syntax/script_point.h"

ZRParseStatus ZRVarRef::ParseKeys(ZRScriptPoint& sp)
{
    for (;;) {
        ZRScriptSymbol symbol;
        const ZRParseStatus status = ZRScriptPointNext(sp, &symbol);
        if (status == kZRParseError)
            return kZRParseError;
        if (status != kZRParseNormal)
            return kZRParseNormal;  // a line end or the end of the script stays unread
        if (symbol != kZRScriptSymbolOpenBracket) {
            ZRScriptPointBackup(sp);
            return kZRParseNormal;
        }
        ZRExpression* key = nullptr;
        // Commas join inside the brackets: m[1,2] has the one key "1,2".
        if (m_keyCount == kZRMaxVarRefKeys || sp.ParseExpression(false, true, &key) != kZRParseNormal ||
            key == nullptr) {
            delete key;
            return ZRScriptPointThrowParseError(sp, kZRScriptErrorKeyExpected);
        }
        if (ZRScriptPointNext(sp, &symbol) != kZRParseNormal || symbol != kZRScriptSymbolCloseBracket) {
            delete key;
            return ZRScriptPointThrowParseError(sp, kZRScriptErrorKeyUnterminated);
        }
        if (!AddKey(key))
            return kZRParseError;
    }
}
