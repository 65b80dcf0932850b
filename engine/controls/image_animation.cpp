// Opening an image, its frame animation and its referrers. An image does nothing with its rep until
// it is opened; the first opening adopts the rep's size and arms the animation of several frames,
// which then steps on "internal" messages scheduled after each frame's duration. Objects that show
// the image register as referrers and hear of its changes; a hidden image keeps stepping only while
// some referrer shows it. A referrer that opened the image (a button's icon, a field's run) holds
// one open level until it lets go or is dropped; a run opens it so that it animates even where the
// control is hidden or its card is closed.
#include <new>

#include "controls/image.h"
#include "foundation/error.h"
#include "images/image_rep.h"
#include "runtime/engine_names.h"
#include "runtime/ui_context.h"

bool ZRbufferhiddenimages = false;
bool ZRimageanimateopen = false;

struct ZRImage::Referrer {
    ZRObjectHandle object;
    Referrer* next;
    // The referrer opened the image: the level is closed when the node goes.
    bool holdsOpen;
};

namespace {

bool Buffers(const ZRImage* image)
{
    return ZRbufferhiddenimages || image->GetFlag(kZRImageFlagAlwaysBuffer);
}

}  // namespace

uint32_t ZRImage::Open()
{
    const uint32_t count = ZRControl::Open();
    if (count == 1) {
        // Now that the image knows its stack, a relative file name resolves against its folder.
        if (m_kind == kZRImageContentFile)
            RemakeRep();
    }
    // Opened to be shown elsewhere, the image animates even where the control is not visible; the
    // last close closes it again.
    if ((count == 1 && Buffers(this)) || (ZRimageanimateopen && m_openImages == 0))
        OpenImage();
    return count;
}

void ZRImage::Close()
{
    if (GetOpenCount() == 1) {
        FlushEditing();
        m_cropResizing = false;
        if (m_magnified)
            CloseMagnifier(true);
    }
    if (GetOpenCount() == 1 && m_openImages != 0)
        CloseImage();
    ZRControl::Close();
}

void ZRImage::OpenImage()
{
    uint32_t width, height;
    if (m_openImages == 0 && m_rep != nullptr && m_rep->GetGeometry(&width, &height)) {
        m_contentWidth = width;
        m_contentHeight = height;
        if (AdoptContentSize())
            NotifyReferrers(false);
        if (Buffers(this))
            Prepare();
        if (m_rep->GetFrameCount() > 1) {
            m_repeatsLeft = m_repeatCount;
            m_animationPending = true;
        }
    }
    // A rep that cannot be read shows nothing; the caller has no error to hear of.
    ZRErrorReset();
    ++m_openImages;
}

void ZRImage::CloseImage()
{
    if (m_openImages == 0)
        return;
    CancelFrames();
    --m_openImages;
}

bool ZRImage::Prepare()
{
    // The stacks of this engine draw at one device pixel per logical pixel.
    if (m_rep != nullptr && ZRImageRepPrepare(m_rep, 1.0f))
        return true;
    ZRErrorReset();
    return false;
}

void ZRImage::CancelFrames()
{
    if (ZRscreen != nullptr)
        ZRscreen->CancelMessage(this, ZREngineName<"internal">(), nullptr);
    m_framePosted = false;
}

void ZRImage::ScheduleFrame()
{
    uint32_t duration = 0;
    if (m_rep == nullptr || ZRscreen == nullptr)
        return;
    if (!m_rep->GetFrameDurationChecked(uint32_t(m_currentFrame), &duration)) {
        ZRErrorReset();
        duration = 0;
    }
    if (ZRscreen->DelayMessage(this, ZREngineName<"internal">(), duration))
        m_framePosted = true;
    else
        ZRErrorReset();
}

void ZRImage::StartAnimation()
{
    if (!m_animationPending)
        return;
    m_animationPending = false;
    if (!m_framePosted)
        ScheduleFrame();
}

void ZRImage::Timer(ZRNameRef message, const ZRMessageParameters* parameters)
{
    if (message == ZREngineName<"internal2">()) {
        RefreshMagnifier();
        return;
    }
    if (message != ZREngineName<"internal">()) {
        ZRControl::Timer(message, parameters);
        return;
    }
    // Edited pixels have one frame: the message marches the selection's outline.
    if (StepSelectionOutline())
        return;
    m_framePosted = false;
    if ((!IsVisible(true) && GetReferrerCount() == 0) || m_repeatsLeft == 0 || m_rep == nullptr ||
        m_rep->GetFrameCount() <= 1)
        return;
    AdvanceFrame();
    uint32_t duration;
    if (m_repeatsLeft != 0 && m_rep->GetFrameDurationChecked(uint32_t(m_currentFrame), &duration))
        ScheduleFrame();
    ZRErrorReset();
}

void ZRImage::AdvanceFrame()
{
    const int32_t count = m_rep != nullptr ? int32_t(m_rep->GetFrameCount()) : 0;
    if (count <= 1)
        return;
    const int32_t next = m_backwards ? m_currentFrame - 1 : m_currentFrame + 1;
    if (next >= 0 && next < count) {
        SetCurrentFrame(next);
        return;
    }
    // One pass is complete; a negative count never runs out.
    if (m_repeatsLeft > 0)
        --m_repeatsLeft;
    if (m_repeatsLeft == 0)
        return;
    if (GetFlag(kZRImageFlagPalindromeFrames)) {
        SetCurrentFrame(m_backwards ? 1 : count - 2);
        m_backwards = !m_backwards;
    } else
        SetCurrentFrame(m_backwards ? count - 1 : 0);
}

void ZRImage::SetCurrentFrame(int32_t index)
{
    const int32_t count = m_rep != nullptr ? int32_t(m_rep->GetFrameCount()) : 0;
    if (count <= 1) {
        m_currentFrame = 0;
        return;
    }
    const int32_t clamped = index < 0 ? 0 : index >= count ? count - 1 : index;
    if (clamped == m_currentFrame)
        return;
    m_currentFrame = int16_t(clamped);
    NotifyReferrers(false);
    if (GetParent() != nullptr)
        Redraw();
}

void ZRImage::SetRepeatCount(int32_t count)
{
    const int16_t value = int16_t(count < -32768 ? -32768 : count > 32767 ? 32767 : count);
    SetFlag(value >= 0, kZRImageFlagRepeatCount);
    m_repeatCount = m_repeatsLeft = value;
    const int32_t frames = m_rep != nullptr ? int32_t(m_rep->GetFrameCount()) : 0;
    if (GetOpenCount() != 0 && frames > 1 && value != 0) {
        SetCurrentFrame(m_currentFrame + 1 >= frames ? 0 : m_currentFrame + 1);
        ScheduleFrame();
    }
}

void ZRImage::SetVisibleProperty(ZRExecContext& context, uint32_t partId, bool on)
{
    const bool wasVisible = IsVisible(true);
    ZRControl::SetVisibleProperty(context, partId, on);
    const bool visible = IsVisible(true);
    const bool animated = m_rep != nullptr && m_rep->GetFrameCount() > 1;
    if (!Buffers(this) && !visible && m_rep != nullptr) {
        CloseImage();
        // A field's run or a button that shows the image goes on showing its frames.
        if (animated && m_repeatsLeft != 0 && GetReferrerCount() != 0)
            ScheduleFrame();
    }
    if (visible && !wasVisible && animated)
        ScheduleFrame();
}

// --- Referrers

void ZRImage::AddReferrer(ZRObject* object)
{
    if (object == nullptr)
        return;
    Referrer** link = &m_referrers;
    Referrer* found = nullptr;
    uint32_t levels = 0;
    while (*link != nullptr) {
        Referrer* node = *link;
        if (!node->object.IsValid()) {
            levels += node->holdsOpen ? 1 : 0;
            *link = node->next;
            delete node;
            continue;
        }
        if (node->object.Refers(object)) {
            if (node == m_referrers)
                return;
            *link = node->next;
            found = node;
            break;
        }
        link = &node->next;
    }
    // Closed before the object is listed again: closing may end an edit, which tells the referrers.
    CloseLevels(levels);
    if (found == nullptr)
        found = new (std::nothrow) Referrer{ZRObjectHandle(object), nullptr, false};
    if (found != nullptr) {
        found->next = m_referrers;
        m_referrers = found;
    }
}

void ZRImage::OpenForReferrer(ZRObject* object, bool animate)
{
    if (object == nullptr)
        return;
    for (const Referrer* node = m_referrers; node != nullptr; node = node->next)
        if (node->holdsOpen && node->object.Refers(object)) {
            AddReferrer(object);
            return;
        }
    const bool saved = ZRimageanimateopen;
    ZRimageanimateopen = animate;
    Open();
    ZRimageanimateopen = saved;
    AddReferrer(object);
    if (m_referrers != nullptr && m_referrers->object.Refers(object))
        m_referrers->holdsOpen = true;
    else
        Close();
}

void ZRImage::ReleaseReferrer(ZRObject* object)
{
    for (Referrer** link = &m_referrers; *link != nullptr; link = &(*link)->next) {
        Referrer* node = *link;
        if (!node->object.Refers(object))
            continue;
        const bool held = node->holdsOpen;
        *link = node->next;
        delete node;
        CloseLevels(held ? 1 : 0);
        return;
    }
}

void ZRImage::NotifyReferrers(bool final)
{
    Referrer** link = &m_referrers;
    uint32_t levels = 0;
    while (*link != nullptr) {
        Referrer* node = *link;
        ZRObject* object = node->object.Get();
        const bool keep = object != nullptr && object->ImageChanged(this, final) && !final;
        if (keep) {
            link = &node->next;
            continue;
        }
        levels += node->holdsOpen ? 1 : 0;
        *link = node->next;
        delete node;
    }
    // An image that goes keeps none of its levels.
    if (!final)
        CloseLevels(levels);
}

void ZRImage::CloseLevels(uint32_t levels)
{
    // Closed once the list is whole again: closing may end an edit, which tells the referrers.
    for (; levels > 0; --levels)
        Close();
}

uint32_t ZRImage::GetReferrerCount() const
{
    uint32_t count = 0;
    for (const Referrer* node = m_referrers; node != nullptr; node = node->next)
        if (node->object.IsValid())
            ++count;
    return count;
}
