// Functions about objects, the screen and the file system whose operands follow a grammar of their
// own: exists, owner and textHeightSum (an object operand), intersect and within, the selection functions, me,
// topStack, controlAtLoc and
// controlAtScreenLoc, files and folders, drives and driverNames, mouse, screenRect(s), and the
// resource functions. Their bodies are the interface, run-time and file libraries'.
#pragma once
#include <cstdint>

#include "syntax/expression.h"

class ZRChunk;

// Whether a function code belongs to one of these classes, and a new, empty node for it (null
// with out-of-memory pending).
bool ZRObjectFunctionHandlesCode(int16_t code);
ZRExpression* ZRObjectFunctionCreateWithCode(int16_t code);

// exists(object) | the existence of object; the owner of object; textHeightSum(object).
class ZRObjectOperandFunction : public ZRExpression {
public:
    enum class Kind : uint8_t { kExists, kOwner, kTextHeightSum };
    explicit ZRObjectOperandFunction(Kind kind) : m_kind(kind) {}
    ~ZRObjectOperandFunction() override;
    ZRParseStatus Parse(ZRScriptPoint& sp, bool afterThe) override;
    void Eval(ZRExecContext& ctxt, ZRExecValue& out) override;

    ZRChunk* m_object = nullptr;  // owned

private:
    Kind m_kind;
};

// intersect(object, object [, threshold])
class ZRIntersectFunction : public ZRExpression {
public:
    ~ZRIntersectFunction() override;
    ZRParseStatus Parse(ZRScriptPoint& sp, bool afterThe) override;
    void Eval(ZRExecContext& ctxt, ZRExecValue& out) override;

    ZRChunk* m_first = nullptr;           // owned
    ZRChunk* m_second = nullptr;          // owned
    ZRExpression* m_threshold = nullptr;  // owned, optional
};

// within(object, point)
class ZRWithinFunction : public ZRExpression {
public:
    ~ZRWithinFunction() override;
    ZRParseStatus Parse(ZRScriptPoint& sp, bool afterThe) override;
    void Eval(ZRExecContext& ctxt, ZRExecValue& out) override;

    ZRChunk* m_object = nullptr;      // owned
    ZRExpression* m_point = nullptr;  // owned
};

// selectedText [of object] and its kin: the part of the text selection, of the field that holds
// it or of the field or button given.
class ZRSelectionFunction : public ZRExpression {
public:
    explicit ZRSelectionFunction(uint8_t part) : m_part(part) {}
    ~ZRSelectionFunction() override;
    ZRParseStatus Parse(ZRScriptPoint& sp, bool afterThe) override;
    void Eval(ZRExecContext& ctxt, ZRExecValue& out) override;

    ZRChunk* m_object = nullptr;  // owned, optional

private:
    uint8_t m_part;  // a ZRSelectionPart
};

// the selectedButton of [card | background] family f [of object]
class ZRSelectedButtonFunction : public ZRExpression {
public:
    ~ZRSelectedButtonFunction() override;
    ZRParseStatus Parse(ZRScriptPoint& sp, bool afterThe) override;
    void Eval(ZRExecContext& ctxt, ZRExecValue& out) override;

    ZRExpression* m_family = nullptr;  // owned
    ZRChunk* m_object = nullptr;       // owned, optional
    bool m_background = false;
};

// me (never after "the")
class ZRMeFunction : public ZRExpression {
public:
    ZRParseStatus Parse(ZRScriptPoint& sp, bool afterThe) override;
    void Eval(ZRExecContext& ctxt, ZRExecValue& out) override;
};

// One optional or fixed list of operands, then one body: topStack [n], controlAtLoc(point),
// controlAtScreenLoc(point), files/folders [folder [, kind]], drives/driverNames (an operand is
// read and not used), fontNames [kind], fontStyles(font, size), mouse [button], screenRect(s),
// and the resource functions.
class ZROperandsFunction : public ZRExpression {
public:
    // In function-code order.
    enum class Kind : uint8_t {
        kCopyResource,
        kDeleteResource,
        kFolders,
        kDriverNames,
        kDrives,
        kFiles,
        kFontNames,
        kFontStyles,
        kGetResource,
        kGetResources,
        kMouse,
        kScreenRect,
        kScreenRects,
        kSetResource,
        kTopStack,
        kControlAtLoc,
        kControlAtScreenLoc,
    };
    static constexpr uint32_t kMaxOperands = 6;

    explicit ZROperandsFunction(Kind kind) : m_kind(kind) {}
    ~ZROperandsFunction() override;
    ZRParseStatus Parse(ZRScriptPoint& sp, bool afterThe) override;
    void Eval(ZRExecContext& ctxt, ZRExecValue& out) override;

    ZRExpression* m_operands[kMaxOperands] = {};  // owned; the ones given come first

private:
    void EvalFolders(ZRExecContext& ctxt, ZRExecValue& out);
    void EvalResource(ZRExecContext& ctxt, ZRExecValue& out);

    Kind m_kind;
};
