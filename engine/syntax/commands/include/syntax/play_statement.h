// "play": sounds (audio clips and sound files), video clips and movie files ("videoclip", or
// "video" and a file), and players of a card or background; the words before the name choose the
// kind and the command ("step forward", "pause", "resume", "stop"), "of" or "on" a stack names where
// to look, "looping" repeats, "at" places a movie, "options" are checked to be text, and "tempo"
// and notes are read and not used. "prepare" is the same node: a video clip or movie file is
// opened in a hidden player without playing, and its image forms go to the prepare-image node.
#pragma once
#include <cstdint>

#include "syntax/statement.h"

class ZRChunk;
class ZRExpression;
class ZRPrepareImageStatement;

class ZRPlayStatement : public ZRStatement {
public:
    explicit ZRPlayStatement(bool prepare = false) : m_prepare(prepare) {}
    ~ZRPlayStatement() override;
    ZRParseStatus Parse(ZRScriptPoint& sp) override;
    void Exec(ZRExecContext& ctxt) override;

    ZRExpression* m_name = nullptr;
    ZRExpression* m_tempo = nullptr;
    ZRExpression* m_note = nullptr;
    ZRExpression* m_at = nullptr;
    ZRExpression* m_options = nullptr;
    ZRChunk* m_stack = nullptr;
    bool m_audioClip = false;
    bool m_videoClip = false;
    bool m_player = false;
    bool m_pause = false;
    bool m_resume = false;
    bool m_stepForward = false;
    bool m_stepBack = false;
    bool m_looping = false;
    bool m_stop = false;
    bool m_byId = false;
    bool m_background = false;  // the player scope: the background's players, else the card's
    const bool m_prepare;
    ZRPrepareImageStatement* m_prepareImage = nullptr;
};
