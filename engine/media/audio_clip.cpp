// The audio clip object: its fields, properties, stack-file record, import, and playing through
// the media layer with the 250 ms poll that ends in "playStopped".
#include "media/audio_clip.h"

#include <algorithm>
#include <memory>
#include <new>

#include "foundation/error.h"
#include "foundation/name.h"
#include "foundation/string.h"
#include "foundation/value.h"
#include "media/audio_output.h"
#include "media/media_layer.h"
#include "exec/parameter.h"
#include "objects/card.h"
#include "objects/default_stack.h"
#include "objects/object_visitor.h"
#include "objects/property_table.h"
#include "objects/property_vocabularies.h"
#include "objects/stack.h"
#include "runtime/engine_names.h"
#include "runtime/globals.h"
#include "runtime/message_parameters.h"
#include "runtime/ui_context.h"
#include "storage/io_handle.h"
#include "storage/io_primitives.h"
#include "storage/stack_file.h"

// Holds a sound's samples with their format, and plays them through one output shared by the whole
// engine. Play converts the samples and opens the output, Poll starts or checks it, and Finish
// clears the playing state and sends "playStopped". Polling is driven either by Timer, which
// re-arms itself, or by outside calls to ZRAudioClipPollPlaying. Stop has to run before Finish,
// because it closes the output only while ZRplayingclip still refers to the clip. Save and Load
// must agree field by field on the record.
ZRObjectHandle ZRaudionotifystack;
// Read only when Play opens an output, so a change made during a sound takes effect with the next
// one.
bool ZRaudiolooping = false;
ZRAudioClip* ZRtemplateaudioclip = nullptr;

namespace {

constexpr uint32_t kPollMillis = 250;
// Looping is a large play count handed to the output, where a single playing hands over 1.
constexpr uint32_t kLoopCount = 65535;

// The output of the playing clip; one at a time in the whole engine.
std::unique_ptr<ZRAudioOutput> s_output;
// A percentage that outlives any one clip; Play multiplies it with the clip's own loudness.
uint16_t s_deviceLoudness = 100;

// The high byte of the G.711 expansion, offset to unsigned 8 bits.
uint8_t MuLawToUnsigned8(uint8_t code)
{
    // Mu-law codes are stored with all bits inverted. After this, bit 7 is the sign, the next
    // three bits the exponent and the low four the mantissa.
    code = uint8_t(~code);
    const int exponent = (code >> 4) & 7;
    const int mantissa = code & 0x0F;
    // The bias of 0x84 is added before the shift and taken off after it, so code 0xFF comes out as
    // exactly 0, and code 0x00 as -32124.
    int magnitude = ((mantissa << 3) + 0x84) << exponent;
    magnitude -= 0x84;
    const int16_t sample = int16_t((code & 0x80) != 0 ? -magnitude : magnitude);
    // Silence lands on 128: a sample of 0 gives 128, 32124 gives 253 and -32124 gives 2, the sum
    // wrapping within the byte.
    return uint8_t((uint16_t(sample) >> 8) + 128);
}

void CloseOutput()
{
    s_output.reset();
}

}  // namespace

bool ZRAudioAvailable()
{
    return ZRMediaInitialize();
}

ZRAudioClip::ZRAudioClip() = default;

bool ZRAudioClipTemplateCreate()
{
    // The new template is made before the old one is released, so running out of memory leaves the
    // old one in use.
    auto* fresh = new (std::nothrow) ZRAudioClip();
    if (fresh == nullptr)
        return ZRErrorThrowOutOfMemory();
    ZRAudioClipTemplateRelease();
    ZRtemplateaudioclip = fresh;
    return true;
}

void ZRAudioClipTemplateRelease()
{
    delete ZRtemplateaudioclip;
    // Cleared so that a second release deletes nothing.
    ZRtemplateaudioclip = nullptr;
}

ZRAudioClip::ZRAudioClip(const ZRAudioClip& source)
    : ZRObject(source),
      m_samples(source.m_samples),
      m_format(source.m_format),
      m_channels(source.m_channels),
      m_bytesPerSample(source.m_bytesPerSample),
      m_rate(source.m_rate),
      m_loudness(source.m_loudness)
{
}

ZRAudioClip::~ZRAudioClip()
{
    // Only the playing clip may touch the shared output. A clip destroyed in mid-play closes it
    // without Finish, so no "playStopped" is sent.
    if (ZRplayingclip.Refers(this)) {
        if (ZRscreen != nullptr)
            ZRscreen->CancelMessage(this, nullptr, nullptr);
        CloseOutput();
        ZRplayingclip = ZRObjectHandle();
    }
}

bool ZRAudioClip::Visit(uint32_t, ZRObjectVisitor& visitor)
{
    return visitor.OnAudioClip(this);
}

void ZRAudioClip::SetPlayLoudness(uint32_t loudness)
{
    m_loudness = uint16_t(std::min<uint32_t>(loudness, 100));
    // The flag decides whether the record has a loudness field at all, so it must follow the
    // value: 250 is held as 100 and clears the flag, 40 sets it.
    SetFlag(m_loudness != 100, kZRAudioClipFlagLoudness);
}

void ZRAudioClip::SetText(const uint8_t* bytes, size_t count)
{
    m_samples.assign(bytes, bytes + count);
    // The kept mu-law bytes belong to the old sound; left in place, RestoreUnconverted would put
    // them back over the new samples at the next save. The format, channels and rate stay as they
    // were.
    m_hasUnconverted = false;
    m_unconverted.clear();
}

// --- Import.

bool ZRAudioClip::Import(ZRStringRef path, ZRIOHandle* file)
{
    // The record stores the sample count in 32 bits, so longer files are refused, as are empty
    // ones.
    const uint64_t length = ZRIOGetLength(file);
    if (length == 0 || length > UINT32_MAX)
        return false;
    std::vector<uint8_t> bytes;
    try {
        bytes.resize(size_t(length));
    } catch (const std::bad_alloc&) {
        return false;
    }
    // Parsing fills a local, so a file that can't be read or understood leaves the clip's own
    // sound untouched.
    ZRAudioClipSound sound;
    if (ZRIOSeekAbsolute(file, 0) != kZRIOStatusNormal || ZRIORead(bytes.data(), length, file) != kZRIOStatusNormal ||
        !ZRAudioClipParseSound(bytes.data(), bytes.size(), &sound))
        return false;
    // Only the sample bytes are kept; the header survives as the four fields below.
    m_samples.assign(bytes.begin() + long(sound.offset), bytes.begin() + long(sound.offset + sound.size));
    m_format = sound.format;
    m_channels = sound.channels;
    m_bytesPerSample = sound.bytesPerSample;
    m_rate = sound.rate;
    m_hasUnconverted = false;
    m_unconverted.clear();

    // Finds where the last path component starts: "/a/b.wav" stops at 3 and names the clip
    // "b.wav". A path without a slash stops at 0 and is used whole.
    uint32_t slash = ZRStringGetLength(path);
    while (slash > 0 && ZRStringGetCharAtIndex(path, slash - 1) != u'/')
        --slash;
    ZRAutoRef<ZRStringRef> last;
    ZRAutoRef<ZRNameRef> name;
    if (!ZRStringCopySubstring(path, ZRRange{slash, ZRStringGetLength(path) - slash}, last.Out()) ||
        !ZRNameCreate(last.Get(), name.Out())) {
        ZRErrorReset();
        return false;
    }
    SetName(name.Get());
    return true;
}

// --- Playing.

void ZRAudioClip::ConvertForPlaying()
{
    // Expansion keeps just the high byte of each sample and can't be reversed, so the original
    // bytes are set aside for RestoreUnconverted.
    if (m_format == kZRAudioClipFormatMuLaw) {
        m_unconverted = m_samples;
        m_unconvertedFormat = m_format;
        m_hasUnconverted = true;
        for (uint8_t& sample : m_samples)
            sample = MuLawToUnsigned8(sample);
        m_format = kZRAudioClipFormatWaveOut;
    } else if (m_format == kZRAudioClipFormatSigned) {
        // One-byte samples move from signed to unsigned: 0x80 becomes 0 and 0 becomes 128.
        // Two-byte samples have their bytes swapped, 12 34 becoming 34 12.
        if (m_bytesPerSample == 1)
            for (uint8_t& sample : m_samples)
                sample = uint8_t(sample + 128);
        else
            for (size_t i = 0; i + 1 < m_samples.size(); i += 2)
                std::swap(m_samples[i], m_samples[i + 1]);
        // The new format also marks the work as done: a later Play finds neither case above and
        // doesn't convert twice.
        m_format = kZRAudioClipFormatWaveOut;
    }
}

void ZRAudioClip::RestoreUnconverted()
{
    if (!m_hasUnconverted)
        return;
    m_samples = std::move(m_unconverted);
    // A moved-from vector has no promised content, so it is emptied explicitly.
    m_unconverted.clear();
    m_format = m_unconvertedFormat;
    m_hasUnconverted = false;
}

bool ZRAudioClip::Play()
{
    // An open output counts as success, which lets Poll call this every time without restarting
    // the sound.
    if (s_output != nullptr)
        return true;
    ConvertForPlaying();
    auto output = std::make_unique<ZRAudioOutput>();
    // Two percentages are scaled to 0..65535: 50 and 50 give 2500 * 65535 / 10000 = 16383. The
    // largest product, 655350000, fits 32 bits.
    const uint32_t volume = uint32_t(s_deviceLoudness) * m_loudness * 65535 / 10000;
    // Both fields are signed and may come straight from a stack file; a negative one would turn
    // into a huge count in the casts below.
    if (m_channels <= 0 || m_bytesPerSample <= 0 ||
        !output->Start(m_samples, uint32_t(m_channels), m_rate, uint32_t(m_bytesPerSample),
                       ZRaudiolooping ? kLoopCount : 1, uint16_t(std::min<uint32_t>(volume, 65535))))
        return false;
    // The output is shared only once it has started; a failed one is destroyed with the local, and
    // s_output stays null.
    s_output = std::move(output);
    // Matched by the Close in Stop.
    Open();
    return true;
}

bool ZRAudioClip::Poll()
{
    // The first poll is what starts the sound; later ones find the output open.
    if (Play()) {
        // The stack to be told is fixed at the first successful poll, so changing the default
        // stack during the sound doesn't redirect "playStopped".
        if (!ZRaudionotifystack.IsValid() && ZRdefaultstack.IsValid())
            ZRaudionotifystack = ZRdefaultstack;
        if (s_output->IsDone()) {
            Stop();
            return false;
        }
        return true;
    }
    // No output: the card still hears that the sound ended, when it would have.
    const uint64_t frame =
        uint64_t(std::max<int16_t>(m_channels, 1)) * uint64_t(std::max<int16_t>(m_bytesPerSample, 1));
    // Bytes over bytes per second: 88200 bytes at 22050 Hz with two channels of two bytes give
    // 88200 / (22050 * 4) = 1 second. The minimum of 1 above and the test for a zero rate keep the
    // divisor from being 0.
    const double seconds = m_rate == 0 ? 0 : double(m_samples.size()) / double(uint64_t(m_rate) * frame);
    auto* stack = static_cast<ZRStack*>(ZRdefaultstack.Get());
    ZRCard* card = stack != nullptr ? stack->GetCurrentCard() : nullptr;
    if (card != nullptr && ZRscreen != nullptr && GetName() != nullptr) {
        ZRValueRef value = ZRNameGetString(GetName());
        ZRMessageParameters* made = nullptr;
        uint32_t id;
        if (!ZRMessageParameters::Create(std::span<const ZRValueRef>(&value, 1), &made) ||
            !ZRscreen->AddMessageThreadSafe(card, ZREngineName<"playStopped">(), ZRRunloopGetTime() + seconds, made,
                                            &id))
            ZRErrorReset();
    }
    // The caller goes on to Finish. This path leaves ZRaudionotifystack alone, so if it was unset
    // Finish sends no second message.
    return false;
}

void ZRAudioClip::Stop()
{
    if (ZRscreen != nullptr)
        ZRscreen->CancelMessage(this, nullptr, nullptr);
    // Stopping a clip that isn't the playing one leaves the shared output running. ZRplayingclip
    // is left for Finish to clear.
    if (s_output != nullptr && ZRplayingclip.Refers(this)) {
        CloseOutput();
        if (GetOpenCount() > 0)
            Close();
    }
}

void ZRAudioClip::Timer(ZRNameRef message, const ZRMessageParameters* parameters)
{
    // "internal" is the clip's own polling message; any other goes to the base class.
    if (!ZRNameIsEqualToCaseless(message, ZREngineName<"internal">())) {
        ZRObject::Timer(message, parameters);
        return;
    }
    // Each poll books just the next one, so the polling ends by itself once Poll returns false.
    if (Poll()) {
        if (ZRscreen != nullptr)
            ZRscreen->DelayMessage(this, ZREngineName<"internal">(), kPollMillis);
        return;
    }
    Finish();
}

void ZRAudioClip::Finish()
{
    // Both globals are cleared before the message goes out, so a sound started by its handler
    // doesn't have its state wiped afterwards.
    ZRplayingclip = ZRObjectHandle();
    auto* stack = static_cast<ZRStack*>(ZRaudionotifystack.Get());
    ZRaudionotifystack = ZRObjectHandle();
    ZRObjectHandle self(this);
    // The stack may have been closed since the sound began; then, or when the clip has no name to
    // report, nothing is sent.
    if (stack != nullptr && stack->GetOpenCount() > 0 && stack->GetCurrentCard() != nullptr && GetName() != nullptr) {
        ZRParameter parameter;
        parameter.SetValue(ZRNameGetString(GetName()));
        stack->GetCurrentCard()->SendMessage(ZREngineName<"playStopped">(), &parameter);
    }
    // A clip made to play a file was never one of the stack's clips.
    if (m_disposable && self.IsValid() && GetDeletionPool() != nullptr)
        DetachPool(false);
}

void ZRAudioClipPollPlaying()
{
    // Does one step of Timer's work without booking another, so the caller must keep calling for
    // the end of the sound to be noticed.
    auto* clip = static_cast<ZRAudioClip*>(ZRplayingclip.Get());
    if (clip != nullptr && !clip->Poll())
        clip->Finish();
}

void ZRAudioClipStopPlaying()
{
    auto* clip = static_cast<ZRAudioClip*>(ZRplayingclip.Get());
    if (clip == nullptr)
        return;
    // In the other order Finish would clear ZRplayingclip, and Stop would no longer recognise the
    // clip and leave the output open.
    clip->Stop();
    clip->Finish();
}

uint16_t ZRAudioClip::GetDeviceLoudness()
{
    return s_output != nullptr ? 0 : s_deviceLoudness;
}

void ZRAudioClip::SetDeviceLoudness(uint16_t loudness)
{
    // Kept even when nothing is playing, for the next Play to use.
    s_deviceLoudness = std::min<uint16_t>(loudness, 100);
    if (s_output != nullptr)
        s_output->SetVolume(uint16_t(uint32_t(s_deviceLoudness) * 65535 / 100));
}

// --- Deletion and paste.

bool ZRAudioClip::Delete(bool)
{
    if (!CanDelete())
        return false;
    // A clip that belongs to no stack has nothing to be removed from, and the deletion still
    // succeeds.
    if (auto* stack = dynamic_cast<ZRStack*>(GetStack().Get()))
        stack->RemoveAudioClip(this);
    return true;
}

void ZRAudioClip::Paste()
{
    // Without a default stack the paste does nothing.
    if (auto* stack = static_cast<ZRStack*>(ZRdefaultstack.Get()))
        stack->AddAudioClip(this);
}

// --- Properties.

namespace {

using Target = const ZRKeyedObjectTarget&;
using Context = ZRExecContext&;

ZRAudioClip* Of(Target target)
{
    // The unchecked cast relies on this table being handed out by ZRAudioClip::GetPropertyTable.
    return static_cast<ZRAudioClip*>(target.GetObject());
}

void GetSize(Context, Target target, uint32_t& out)
{
    out = Of(target)->GetSize();
}

void GetDestination(Context, Target target, uint32_t& out)
{
    // The enum runs opposite to the flag: external is 0, and a clear flag reads as 1.
    out = Of(target)->GetFlag(kZRAudioClipFlagExternal) ? 0 : 1;
}

void SetDestination(Context, Target target, uint32_t value)
{
    Of(target)->SetFlag(value == 0, kZRAudioClipFlagExternal);
}

void GetLoudness(Context, Target target, uint32_t& out)
{
    out = Of(target)->GetPlayLoudness();
}

void SetLoudness(Context, Target target, uint32_t value)
{
    Of(target)->SetPlayLoudness(value);
}

constexpr ZRPropertyInfo Row(ZRPropertyCode code, ZRPropertyType type, ZRPropertyGetter getter, ZRPropertySetter setter,
                             ZRPropertyDescriptor descriptor = {})
{
    return {code, false, type, descriptor, getter, setter};
}

// Size has no setter because it follows from the samples.
constinit const ZRPropertyInfo kRows[] = {
    Row(kZRPropertySize, kZRPropertyTypeUInt32, GetSize, {}),
    Row(kZRPropertyPlayDestination, kZRPropertyTypeEnum, GetDestination, SetDestination, &kZRVocabularyPlayDestination),
    Row(kZRPropertyPlayLoudness, kZRPropertyTypeUInt32, GetLoudness, SetLoudness),
};

}  // namespace

constinit const ZRPropertyTable kZRAudioClipPropertyTable = {&kZRObjectPropertyTable, uint32_t(std::size(kRows)),
                                                             kRows};

const ZRPropertyTable* ZRAudioClip::GetPropertyTable() const
{
    return &kZRAudioClipPropertyTable;
}

// --- The stack-file record.

ZRIOStatus ZRAudioClip::Save(ZRIOHandle* handle, uint32_t part, bool forceExtended, uint32_t version)
{
    // The stored sound is the one imported, whatever playing made of it.
    RestoreUnconverted();
    // Load doesn't read this byte back, so whoever calls it must already have consumed the record
    // type. Every step below runs only while the status is normal, which makes the first failure
    // the one returned.
    ZRIOStatus status = ZRIOWriteUInt8(kZRObjectRecordAudioClip, handle);
    if (status == kZRIOStatusNormal)
        status = ZRObject::Save(handle, part, forceExtended, version);
    if (status == kZRIOStatusNormal)
        status = ZRIOWriteUInt32(GetSize(), handle);
    if (status == kZRIOStatusNormal && !m_samples.empty())
        status = ZRIOWrite(m_samples.data(), 1, m_samples.size(), handle);
    if (status == kZRIOStatusNormal)
        status = ZRIOWriteInt16(m_format, handle);
    if (status == kZRIOStatusNormal)
        status = ZRIOWriteInt16(m_channels, handle);
    if (status == kZRIOStatusNormal)
        status = ZRIOWriteInt16(m_bytesPerSample, handle);
    // The field has 16 bits: a faster rate is written as the fastest it can hold, never wrapped.
    if (status == kZRIOStatusNormal)
        status = ZRIOWriteUInt16(uint16_t(std::min<uint32_t>(m_rate, 65535)), handle);
    if (status == kZRIOStatusNormal && GetFlag(kZRAudioClipFlagLoudness))
        status = ZRIOWriteInt16(int16_t(m_loudness), handle);
    return status == kZRIOStatusNormal ? SaveCustomPropertySets(handle, version) : status;
}

ZRIOStatus ZRAudioClip::SaveExtended(ZRObjectOutputStream& stream, uint32_t part, uint32_t version)
{
    return SaveExtendedDefault(stream, part, version);
}

ZRIOStatus ZRAudioClip::Load(ZRIOHandle* handle, uint32_t version)
{
    ZRIOStatus status = ZRObject::Load(handle, version);
    uint32_t size = 0;
    if (status != kZRIOStatusNormal || (status = ZRIOReadUInt32(&size, handle)) != kZRIOStatusNormal)
        return status;
    // The count is checked against what the file still holds before anything is allocated.
    if (size > ZRIOGetBytesLeft(handle))
        return kZRIOStatusError;
    // Sized first, so the read below fills the vector in place.
    m_samples.assign(size, 0);
    uint16_t rate = 0;
    int16_t loudness = 100;
    // The conditions run left to right and stop at the first failure, so their order is the file
    // order written by Save. A size of 0 skips the sample read.
    if ((size > 0 && (status = ZRIORead(m_samples.data(), size, handle)) != kZRIOStatusNormal) ||
        (status = ZRIOReadInt16(&m_format, handle)) != kZRIOStatusNormal ||
        (status = ZRIOReadInt16(&m_channels, handle)) != kZRIOStatusNormal ||
        (status = ZRIOReadInt16(&m_bytesPerSample, handle)) != kZRIOStatusNormal ||
        (status = ZRIOReadUInt16(&rate, handle)) != kZRIOStatusNormal)
        return status;
    m_rate = rate;
    // Without the flag the file has no such field, and reading one would take bytes from the
    // custom properties that follow.
    if (GetFlag(kZRAudioClipFlagLoudness)) {
        if ((status = ZRIOReadInt16(&loudness, handle)) != kZRIOStatusNormal)
            return status;
        // A stored value out of range is pulled in: -5 becomes 0 and 300 becomes 100.
        m_loudness = uint16_t(std::clamp<int16_t>(loudness, 0, 100));
    }
    return LoadCustomPropertySets(handle, version);
}

ZRIOStatus ZRAudioClip::LoadExtended(ZRObjectInputStream& stream, uint32_t version, uint32_t length)
{
    return LoadExtendedDefault(stream, version, length);
}
