// Opening an image, its frame animation and its referrers. An image does nothing with its rep until
// it is opened; the first opening adopts the rep's size and arms the animation of several frames,
// which then steps on "internal" messages scheduled after each frame's duration. Objects that show
// the image register as referrers and hear of its changes; a hidden image keeps stepping only while
// some referrer shows it.
#include <new>

#include "controls/image.h"
#include "foundation/error.h"
#include "images/image_rep.h"
#include "runtime/engine_names.h"
#include "runtime/ui_context.h"

bool ZRbufferhiddenimages = false;

struct ZRImage::Referrer {
    ZRObjectHandle object;
    Referrer* next;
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
        if (Buffers(this))
            OpenImage();
    }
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
    if (!Buffers(this) && !visible && m_rep != nullptr)
        CloseImage();
    if (visible && !wasVisible && m_rep != nullptr && m_rep->GetFrameCount() > 1)
        ScheduleFrame();
}

// --- Referrers

void ZRImage::AddReferrer(ZRObject* object)
{
    if (object == nullptr)
        return;
    Referrer** link = &m_referrers;
    Referrer* found = nullptr;
    while (*link != nullptr) {
        Referrer* node = *link;
        if (!node->object.IsValid()) {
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
    if (found == nullptr) {
        found = new (std::nothrow) Referrer{ZRObjectHandle(object), nullptr};
        if (found == nullptr)
            return;
    }
    found->next = m_referrers;
    m_referrers = found;
}

void ZRImage::NotifyReferrers(bool final)
{
    Referrer** link = &m_referrers;
    while (*link != nullptr) {
        Referrer* node = *link;
        ZRObject* object = node->object.Get();
        const bool keep = object != nullptr && object->ImageChanged(this, final) && !final;
        if (keep) {
            link = &node->next;
            continue;
        }
        *link = node->next;
        delete node;
    }
}

uint32_t ZRImage::GetReferrerCount() const
{
    uint32_t count = 0;
    for (const Referrer* node = m_referrers; node != nullptr; node = node->next)
        if (node->object.IsValid())
            ++count;
    return count;
}
