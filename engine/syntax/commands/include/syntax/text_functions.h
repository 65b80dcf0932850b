// The text functions with operand grammars of their own: the offset family ("offset",
// "lineOffset" ... "byteOffset"), "matchText" and "matchChunk" (a text, a pattern and variables
// that receive the groups), "replaceText", "textEncode", "textDecode", "normalizeText" and
// "codepointProperty". Their bodies are the script library's text functions.
#pragma once
#include <cstdint>

#include "syntax/expression.h"

class ZRParameter;

// Whether a function code belongs to one of these classes, and a new, empty node for it (null
// with out-of-memory pending).
bool ZRTextFunctionHandlesCode(int16_t code);
ZRExpression* ZRTextFunctionCreateWithCode(int16_t code);

// part, whole and an optional number of chunks to skip; the chunk code says which unit (71 bytes,
// 68 characters, 61 lines ... as the plural chunk words number them).
class ZRByteOffsetFunction : public ZRExpression {
public:
    explicit ZRByteOffsetFunction(uint32_t chunkCode) : m_chunkCode(chunkCode) {}
    ~ZRByteOffsetFunction() override;
    ZRParseStatus Parse(ZRScriptPoint& sp, bool afterThe) override;
    void Eval(ZRExecContext& ctxt, ZRExecValue& out) override;

    ZRExpression* m_part = nullptr;   // owned
    ZRExpression* m_whole = nullptr;  // owned
    ZRExpression* m_skip = nullptr;   // owned, optional

private:
    uint32_t m_chunkCode;
};

// A parameter list: the text, the pattern, then the variables that receive the results.
class ZRMatchChunkFunction : public ZRExpression {
public:
    explicit ZRMatchChunkFunction(bool chunk) : m_chunk(chunk) {}
    ~ZRMatchChunkFunction() override;
    ZRParseStatus Parse(ZRScriptPoint& sp, bool afterThe) override;
    void Eval(ZRExecContext& ctxt, ZRExecValue& out) override;

    ZRParameter* m_parameters = nullptr;  // owned

private:
    bool m_chunk;  // "matchChunk": positions rather than texts
};

// Two operands, a third for some: one class over the fixed-operand text functions.
class ZRTextOperandsFunction : public ZRExpression {
public:
    // In function-code order.
    enum class Kind : uint8_t { kReplaceText, kTextDecode, kTextEncode, kNormalizeText, kCodepointProperty };
    explicit ZRTextOperandsFunction(Kind kind) : m_kind(kind) {}
    ~ZRTextOperandsFunction() override;
    ZRParseStatus Parse(ZRScriptPoint& sp, bool afterThe) override;
    void Eval(ZRExecContext& ctxt, ZRExecValue& out) override;

    ZRExpression* m_first = nullptr;   // owned
    ZRExpression* m_second = nullptr;  // owned; optional for the encoding of textEncode/Decode
    ZRExpression* m_third = nullptr;   // owned; replaceText's replacement

private:
    Kind m_kind;
};
