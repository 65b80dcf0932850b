// Finding stacks and objects from a stack: its family (the main stack and its substacks) first,
// then every loaded stack through the dispatcher. Objects found by walking a ring are entered in
// the stack's id cache, so the next lookup of that id is served from there.
#include "controls/control.h"
#include "exec/interface_state.h"
#include "foundation/auto_ref.h"
#include "foundation/error.h"
#include "foundation/name.h"
#include "foundation/string.h"
#include "objects/card.h"
#include "objects/dispatcher.h"
#include "objects/number_format.h"
#include "objects/object_id_cache.h"
#include "objects/object_name_match.h"
#include "objects/stack.h"
#include "runtime/ui_context.h"

namespace {

// The number is meaningful only when this returns true; callers leave it uninitialized and read it
// on that branch alone.
bool IsNumber(ZRStringRef name, uint16_t* number)
{
    return ZRStringToObjectNumber(name, number);
}

}  // namespace

// --- The family ---

bool ZRStack::IsMainStack() const
{
    // Without a dispatcher no stack counts as a main stack, and GetMainStack then relies on the
    // parent chain alone.
    return ZRdispatcher != nullptr && ZRdispatcher->IsMainStack(this);
}

// Climbs through parents that are stacks and ends at the first main stack, or at the last stack
// whose parent is not one. The result is therefore never null, which callers here depend on when
// they use it unchecked.
ZRStack* ZRStack::GetMainStack()
{
    if (IsMainStack())
        return this;
    ZRObject* parent = GetParent();
    if (parent != nullptr && parent->GetType() == kZRObjectTypeStack)
        return static_cast<ZRStack*>(parent)->GetMainStack();
    return this;
}

void ZRStack::AddSubstack(ZRStack* substack)
{
    substack->AppendTo(m_substacks);
    substack->SetParent(this);
}

// The walk stops at the match, leaving member true. The test matters because RemoveFrom is given
// this stack's ring head, so a substack of another stack must not reach it.
void ZRStack::RemoveSubstack(ZRStack* substack)
{
    bool member = false;
    ZRRingForEach(m_substacks, [&](ZRStack* stack) { return !(member = stack == substack); });
    if (member)
        substack->RemoveFrom(m_substacks);
}

bool ZRStack::ForEachOwnedSubstack(ZRStackCallback callback, void* data)
{
    // A substack in the ring that has another owner counts as passed over: the left side of the ||
    // is true and the walk goes on without calling the callback.
    return ZRRingForEach(m_substacks,
                         [&](ZRStack* stack) { return stack->GetOwnerStack() != this || callback(stack, data); });
}

// This stack comes first, and a false from the callback for it ends the walk before any substack
// is visited.
bool ZRStack::ForEachInFamily(ZRStackCallback callback, void* data)
{
    return callback(this, data) && ZRRingForEach(m_substacks, [&](ZRStack* stack) { return callback(stack, data); });
}

// --- Stacks ---

ZRStack* ZRStack::MatchesName(ZRObjectType kind, ZRStringRef name)
{
    if (kind != kZRObjectTypeStack)
        return nullptr;
    // The stack's name is tried before its file name, so a stack can also be found by the file it
    // came from.
    if (ZRObjectNameMatches(name, kZRObjectTypeStack, GetName()))
        return this;
    return ZRObjectNameMatchesFileName(name, kZRObjectTypeStack, m_fileName) ? this : nullptr;
}

// A name is looked for in this stack, then its main stack, then the main stack's substacks. A
// number instead counts through this stack's own substacks, without going up to the main stack.
ZRStack* ZRStack::FindSubstackByName(ZRStringRef name)
{
    if (MatchesName(kZRObjectTypeStack, name) != nullptr)
        return this;
    uint16_t number;
    bool isNumber = IsNumber(name, &number);
    ZRStack* family = this;
    if (!IsMainStack() && !isNumber)
        family = GetMainStack();
    if (family->m_substacks == nullptr)
        return nullptr;
    ZRStack* found = nullptr;
    if (isNumber) {
        // Counts down from a 1-based position: for "3" the index goes 2, 1, 0 and the third
        // substack is taken. A number beyond the ring's end finds nothing.
        uint32_t index = number;
        ZRRingForEach(family->m_substacks, [&](ZRStack* stack) {
            if (--index == 0)
                found = stack;
            return index > 0;
        });
        return found;
    }
    // When family is this stack its name has already been tried at the top.
    if (family != this && family->MatchesName(kZRObjectTypeStack, name) != nullptr)
        return family;
    ZRRingForEach(family->m_substacks, [&](ZRStack* stack) {
        found = stack->MatchesName(kZRObjectTypeStack, name);
        return found == nullptr;
    });
    return found;
}

// The family is asked first, so a substack here wins over a stack of the same name loaded
// elsewhere.
ZRStack* ZRStack::FindStackByName(ZRStringRef name)
{
    if (ZRStack* stack = FindSubstackByName(name))
        return stack;
    return ZRdispatcher != nullptr ? ZRdispatcher->FindStack(name) : nullptr;
}

ZRStack* ZRStack::FindStackByString(ZRStringRef text)
{
    return FindStackByName(text);
}

// Compares alternate ids, not object ids. Unlike a number given to FindSubstackByName, an id is
// searched through the main stack's ring even when asked of a substack. Id 0 matches nothing, so
// stacks whose alternate id is 0 can't be found by it.
ZRStack* ZRStack::FindSubstackById(uint32_t id)
{
    if (id == 0)
        return nullptr;
    if (GetAltId() == id)
        return this;
    ZRStack* family = GetMainStack();
    if (family != this && family->GetAltId() == id)
        return family;
    ZRStack* found = nullptr;
    ZRRingForEach(family->m_substacks, [&](ZRStack* stack) {
        if (stack->GetAltId() == id)
            found = stack;
        return found == nullptr;
    });
    return found;
}

ZRStack* ZRStack::FindStackById(uint32_t id)
{
    if (id == 0)
        return nullptr;
    if (ZRStack* stack = FindSubstackById(id))
        return stack;
    return ZRdispatcher != nullptr ? ZRdispatcher->FindStackByAltId(id) : nullptr;
}

// Loads the file that the stack-file list gives for the name, if it has one. Any failure ends in
// null; an error from resolving the name is reset.
ZRStack* ZRStack::FindStackInStackFiles(ZRStringRef name)
{
    ZRAutoRef<ZRStringRef> path;
    if (!ResolveStackFile(name, path.Out())) {
        ZRErrorReset();
        return nullptr;
    }
    if (ZRStringIsEmpty(path.Get()) || ZRdispatcher == nullptr)
        return nullptr;
    ZRSetBusyCursor();  // reading a stack file may take a while
    ZRStack* loaded = nullptr;
    if (ZRdispatcher->LocateStackFile(path.Get(), &loaded) != 0 || loaded == nullptr)
        return nullptr;
    // The name may belong to a substack inside the file, which is then preferred. Otherwise the
    // file's own stack is returned, even if it is called something else.
    ZRStack* substack = loaded->FindSubstackByName(name);
    return substack != nullptr ? substack : loaded;
}

// Looks at this stack and its direct substacks only; it doesn't climb to the main stack.
ZRStack* ZRStack::FindByWindow(uint32_t windowId)
{
    if (windowId == 0 || ZRscreen == nullptr)
        return nullptr;
    auto matches = [windowId](ZRStack* stack) {
        return stack->m_window != nullptr && ZRscreen->GetWindowId(stack->m_window) == windowId;
    };
    if (matches(this))
        return this;
    ZRStack* found = nullptr;
    ZRRingForEach(m_substacks, [&](ZRStack* stack) {
        if (matches(stack))
            found = stack;
        return found == nullptr;
    });
    return found;
}

// --- The id cache ---

void ZRStack::CacheObjectId(ZRObject* object)
{
    // The cache is made on first use. It only speeds up lookups, so running out of memory here is
    // not an error: the finders walk the rings instead.
    if (m_idCache == nullptr) {
        m_idCache = new (std::nothrow) ZRObjectIdCache();
        if (m_idCache == nullptr)
            return;
    }
    // A failed insert into a cache that has no capacity at all leaves an object of no use, so it
    // is freed and m_idCache becomes null. A cache that already holds entries is kept.
    if (!m_idCache->Insert(object) && m_idCache->GetCapacity() == 0)
        FreeIdCache();
}

void ZRStack::CacheControls()
{
    // Sized once for the whole ring rather than grown step by step.
    uint32_t count = 0;
    // The comma expression counts the control and then yields true, which keeps the walk going.
    ZRRingForEach(m_controls, [&count](ZRControl*) { return ++count, true; });
    if (m_idCache == nullptr && count != 0)
        m_idCache = new (std::nothrow) ZRObjectIdCache();
    if (m_idCache != nullptr)
        m_idCache->Reserve(count);
    ZRRingForEach(m_controls, [this](ZRControl* control) {
        CacheObjectId(control);
        // CacheObjectId may have freed the cache or failed to make one; going on would only repeat
        // the attempt for each remaining control.
        return m_idCache != nullptr;
    });
}

// The finders return a cached object without checking that it is still in a ring, so an object
// that leaves the stack has to be taken out of the cache too.
void ZRStack::UncacheObjectId(ZRObject* object)
{
    if (m_idCache != nullptr)
        m_idCache->Remove(object);
}

ZRObject* ZRStack::FindCachedObject(uint32_t id)
{
    return m_idCache != nullptr ? m_idCache->Find(id) : nullptr;
}

void ZRStack::FreeIdCache()
{
    delete m_idCache;
    // Null is the state the other cache methods test for, and it lets CacheObjectId make a new
    // cache later.
    m_idCache = nullptr;
}

// --- Cards, controls and clips ---

ZRCard* ZRStack::FindCardById(uint32_t id)
{
    ZRObject* cached = FindCachedObject(id);
    // Cards and controls share one cache, so the type is checked before the cast. A cached object
    // of another type doesn't end the search; the ring is walked as if nothing had been cached.
    if (cached != nullptr && cached->GetType() == kZRObjectTypeCard)
        return static_cast<ZRCard*>(cached);
    ZRCard* found = nullptr;
    ZRRingForEach(m_cards, [&](ZRCard* card) {
        if (card->GetId() == id)
            found = card;
        return found == nullptr;
    });
    if (found != nullptr)
        CacheObjectId(found);
    return found;
}

// Walks the ring that RealCards gives instead of m_cards, and neither reads nor fills the id
// cache.
ZRCard* ZRStack::FindCardInList(uint32_t id)
{
    ZRCard* found = nullptr;
    ZRRingForEach(RealCards(), [&](ZRCard* card) {
        if (card->GetId() == id)
            found = card;
        return found == nullptr;
    });
    return found;
}

ZRControl* ZRStack::GetObjectById(ZRObjectType kind, uint32_t id, bool descend)
{
    // While a group is being edited, m_savedControls is a second place to look, so an empty
    // m_controls alone doesn't end the search.
    if (m_controls == nullptr && (!IsEditingGroup() || m_savedControls == nullptr))
        return nullptr;
    if (m_controls != nullptr) {
        ZRObject* cached = FindCachedObject(id);
        // A request for any control accepts the types that sort after kZRObjectTypeCard; any other
        // kind must match exactly. This also keeps a cached card from being cast to a control.
        if (cached != nullptr && ((kind == kZRObjectTypeAnyControl && cached->GetType() > kZRObjectTypeCard) ||
                                  cached->GetType() == kind))
            return static_cast<ZRControl*>(cached);
    }
    ZRControl* found = nullptr;
    ZRRingForEach(m_controls, [&](ZRControl* control) {
        // With descend, a group is asked to search its contents through FindObjectById; without
        // it, each control in the ring answers through MatchId.
        found = descend && control->GetType() == kZRObjectTypeGroup ? control->FindObjectById(kind, id)
                                                                    : control->MatchId(kind, id);
        return found == nullptr;
    });
    // The controls set aside during group editing come second, so a match in the current ring
    // wins. They are asked through MatchId even when descend is set.
    if (found == nullptr && IsEditingGroup())
        ZRRingForEach(m_savedControls, [&](ZRControl* control) {
            found = control->MatchId(kind, id);
            return found == nullptr;
        });
    if (found != nullptr)
        CacheObjectId(found);
    return found;
}

ZRControl* ZRStack::FindControlByName(ZRObjectType kind, ZRStringRef name)
{
    ZRControl* found = nullptr;
    ZRRingForEach(m_controls, [&](ZRControl* control) {
        // MatchName returns the matching object or null, so found always holds the last answer and
        // the first match ends the walk.
        found = control->MatchName(kind, name);
        return found == nullptr;
    });
    return found;
}

ZRObject* ZRStack::FindClipById(ZRObjectType kind, uint32_t id)
{
    ZRObject* found = nullptr;
    // Any kind other than an audio clip is looked up among the video clips, so callers must pass
    // one of the two clip kinds.
    ZRRingForEach(kind == kZRObjectTypeAudioClip ? m_audioClips : m_videoClips, [&](ZRObject* clip) {
        if (clip->GetId() == id)
            found = clip;
        return found == nullptr;
    });
    return found;
}

bool ZRStack::FindClipByName(ZRObjectType kind, ZRStringRef name, ZRObject** clip)
{
    ZRObject* ring = kind == kZRObjectTypeAudioClip ? m_audioClips : m_videoClips;
    ZRObject* found = nullptr;
    uint16_t number;
    // A name that reads as a number is a 1-based position in the ring and is not compared with
    // clip names. So "2" is the second clip, even if another clip is named "2".
    if (IsNumber(name, &number)) {
        uint32_t index = number;
        ZRRingForEach(ring, [&](ZRObject* node) {
            // Testing index first makes position 0 stop at once with nothing found, instead of
            // wrapping the unsigned counter.
            if (index > 0 && --index == 0)
                found = node;
            return index > 0;
        });
    } else {
        ZRRingForEach(ring, [&](ZRObject* node) {
            if (ZRObjectNameMatches(name, kind, node->GetName()))
                found = node;
            return found == nullptr;
        });
    }
    // The caller's clip is left untouched when nothing matches, which is why FindObject can start
    // from null and ignore the result.
    if (found == nullptr)
        return false;
    *clip = found;
    return true;
}

// The main stack is searched before its substacks, in ring order. The search is the same whichever
// member of the family is asked, and groups are not descended into through FindObjectById.
ZRObject* ZRStack::FindObjectInFamilyById(ZRObjectType kind, uint32_t id)
{
    auto search = [kind, id](ZRStack* stack) -> ZRObject* {
        if (kind == kZRObjectTypeAudioClip || kind == kZRObjectTypeVideoClip)
            return stack->FindClipById(kind, id);
        return stack->GetObjectById(kind, id, false);
    };
    ZRStack* main = GetMainStack();
    ZRObject* found = search(main);
    // The assignment inside the lambda both records the answer and decides whether to go on: a
    // null result moves to the next substack.
    if (found == nullptr)
        ZRRingForEach(main->m_substacks, [&](ZRStack* stack) { return (found = search(stack)) == nullptr; });
    return found;
}

ZRObject* ZRStack::FindObjectInFamilyByName(ZRObjectType kind, ZRStringRef name)
{
    auto search = [kind, name](ZRStack* stack) -> ZRObject* {
        if (kind == kZRObjectTypeAudioClip || kind == kZRObjectTypeVideoClip) {
            ZRObject* clip = nullptr;
            return stack->FindClipByName(kind, name, &clip) ? clip : nullptr;
        }
        return stack->FindControlByName(kind, name);
    };
    ZRStack* main = GetMainStack();
    ZRObject* found = search(main);
    if (found == nullptr)
        ZRRingForEach(main->m_substacks, [&](ZRStack* stack) { return (found = search(stack)) == nullptr; });
    return found;
}

// Widens the search in three steps: this stack, its family, then everything the dispatcher knows.
// Ids can repeat between stacks, so the order decides which object is meant, and the nearest wins.
ZRObject* ZRStack::GetObjectOfKindById(ZRObjectType kind, uint32_t id)
{
    if (id == 0)
        return nullptr;
    ZRObject* found = kind == kZRObjectTypeAudioClip || kind == kZRObjectTypeVideoClip ? FindClipById(kind, id)
                                                                                        : GetObjectById(kind, id, false);
    if (found == nullptr)
        found = FindObjectInFamilyById(kind, id);
    if (found == nullptr && ZRdispatcher != nullptr)
        found = ZRdispatcher->FindObjectById(kind, id);
    return found;
}

// Text that reads as an integer is tried as an id everywhere before it is tried as a name. For an
// audio clip "2" that means the clip with id 2 in any loaded stack first, and only then the second
// clip of this stack.
ZRObject* ZRStack::FindObject(ZRObjectType kind, ZRStringRef name)
{
    int32_t id;
    if (ZRStringToInteger(name, &id))
        if (ZRObject* object = GetObjectOfKindById(kind, uint32_t(id)))
            return object;
    ZRObject* found = nullptr;
    if (kind == kZRObjectTypeAudioClip || kind == kZRObjectTypeVideoClip)
        FindClipByName(kind, name, &found);
    else
        found = FindControlByName(kind, name);
    // The name goes outwards in the same order as an id: this stack, the family, the dispatcher.
    if (found == nullptr)
        found = FindObjectInFamilyByName(kind, name);
    if (found == nullptr && ZRdispatcher != nullptr)
        found = ZRdispatcher->FindObjectByName(kind, name);
    return found;
}
