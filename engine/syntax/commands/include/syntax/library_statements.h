// "start" and "library" (stacks and font files in use, editing a group, players, sessions) and
// "stop" and "release" (the same, and moving, playing and recording).
#pragma once
#include <cstdint>

#include "syntax/statement.h"

class ZRChunk;
class ZRExpression;

// What start and stop act on: the start/stop table's codes.
enum ZRStartKind : uint32_t {
    kZRStartDrag = 1,
    kZRStartEditing = 2,
    kZRStartMoving = 3,
    kZRStartPlayer = 4,
    kZRStartPlaying = 5,
    kZRStartRecording = 6,
    kZRStartSession = 7,
    kZRStartUsing = 8,
};

// start kind [object] | start using (stack | "font" "file" path ["globally"] | stack name);
// "library" is "start using".
class ZRLibraryStatement : public ZRStatement {
public:
    explicit ZRLibraryStatement(bool library) : m_kind(library ? uint32_t(kZRStartUsing) : 0u) {}
    ~ZRLibraryStatement() override;
    ZRParseStatus Parse(ZRScriptPoint& sp) override;
    void Exec(ZRExecContext& ctxt) override;

private:
    ZRChunk* m_object = nullptr;
    ZRExpression* m_stackName = nullptr;
    ZRExpression* m_fontFile = nullptr;
    uint32_t m_kind;
    bool m_globally = false;
};

// stop kind [object] | stop using (stack | "font" "file" path | stack name); "release" is "stop".
class ZRReleaseStatement : public ZRStatement {
public:
    ~ZRReleaseStatement() override;
    ZRParseStatus Parse(ZRScriptPoint& sp) override;
    void Exec(ZRExecContext& ctxt) override;

private:
    ZRChunk* m_object = nullptr;
    ZRExpression* m_stackName = nullptr;
    ZRExpression* m_fontFile = nullptr;
    uint32_t m_kind = 0;
};
