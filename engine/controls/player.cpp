// The player control's life: its defaults, copies, the engine-wide list of players, and what a
// player without a movie does when a script starts or stops it.
#include "controls/player.h"

#include <new>

#include "foundation/name.h"
#include "foundation/string.h"
#include "media/platform_player.h"
#include "objects/object_visitor.h"
#include "runtime/engine_names.h"
#include "runtime/globals.h"

// Head of a singly linked list threaded through m_nextPlayer, newest player first. The links are
// object handles, and they own nothing.
ZRObjectHandle ZRplayers;

ZRPlayer::ZRPlayer()
    : m_fileName(ZRRetain(kZREmptyString)),
      m_resolvedFileName(ZRRetain(kZREmptyString)),
      m_callbacks(ZRRetain(kZREmptyString)),
      m_dontUseQT(ZRdontuseqt)
{
    SetFlag(true, kZRObjectFlagTraversalOn);
    SetRect(ZRRectangle{-1, -1, kZRPlayerDefaultSize, kZRPlayerDefaultSize});
    Link();
}

// The copy takes the settings but neither the platform player nor the source's place in the list,
// so it shares no movie with the source and has to link itself.
ZRPlayer::ZRPlayer(const ZRPlayer& source)
    : ZRControl(source),
      m_fileName(ZRRetain(source.m_fileName.Get())),
      m_resolvedFileName(ZRRetain(source.m_resolvedFileName.Get())),
      m_playRate(source.m_playRate),
      m_startTime(source.m_startTime),
      m_endTime(source.m_endTime),
      m_callbacks(ZRRetain(source.m_callbacks.Get())),
      m_loudness(source.m_loudness),
      m_lastCurrentTime(source.m_lastCurrentTime),
      m_dontUseQT(source.m_dontUseQT),
      m_leftBalance(source.m_leftBalance),
      m_rightBalance(source.m_rightBalance),
      m_audioPan(source.m_audioPan)
{
    Link();
}

ZRPlayer::~ZRPlayer()
{
    if (m_platform != nullptr)
        m_platform->Release();
    Unlink();
}

void ZRPlayer::Link()
{
    // The old head must be saved before it is replaced, or the rest of the list is lost: linking C
    // into B, A gives C, B, A.
    m_nextPlayer = ZRplayers;
    ZRplayers = ZRObjectHandle(this);
}

void ZRPlayer::Unlink()
{
    // The head has no predecessor, so the global handle itself moves on. Otherwise the walk looks
    // for the one player whose link refers to this one and bridges the gap; a player that is not
    // in the list changes nothing.
    if (ZRplayers.Refers(this)) {
        ZRplayers = m_nextPlayer;
    } else {
        for (ZRPlayer* player = static_cast<ZRPlayer*>(ZRplayers.Get()); player != nullptr;
             player = player->GetNextPlayer())
            if (player->m_nextPlayer.Refers(this)) {
                player->m_nextPlayer = m_nextPlayer;
                break;
            }
    }
    m_nextPlayer.Clear();
}

ZRPlayer* ZRPlayer::GetNextPlayer() const
{
    return static_cast<ZRPlayer*>(m_nextPlayer.Get());
}

bool ZRPlayer::Visit(uint32_t, ZRObjectVisitor& visitor)
{
    return visitor.OnPlayer(this);
}

ZRControl* ZRPlayer::Clone() const
{
    auto* copy = new (std::nothrow) ZRPlayer(*this);
    if (copy != nullptr)
        copy->SetId(GetId());
    return copy;
}

// Case is ignored, and of several players with one name the most recently linked wins. Unnamed
// players are passed over before their name is read.
ZRPlayer* ZRPlayerFindByName(ZRStringRef name)
{
    for (auto* player = static_cast<ZRPlayer*>(ZRplayers.Get()); player != nullptr; player = player->GetNextPlayer())
        if (player->GetName() != nullptr &&
            ZRStringIsEqualTo(ZRNameGetString(player->GetName()), name, kZRStringOptionCaseless))
            return player;
    return nullptr;
}

// The property setter is used, so each player caps the value at 100 and applies it at once.
void ZRPlayerSetAllLoudness(uint16_t loudness)
{
    for (auto* player = static_cast<ZRPlayer*>(ZRplayers.Get()); player != nullptr; player = player->GetNextPlayer())
        player->SetLoudnessProperty(loudness);
}

ZRPlayer* ZRPlayerFindByAltId(uint32_t altId)
{
    for (auto* player = static_cast<ZRPlayer*>(ZRplayers.Get()); player != nullptr; player = player->GetNextPlayer())
        if (player->GetAltId() == altId)
            return player;
    return nullptr;
}
