// Locale records: an ICU locale with a reference count and the break iterator prototypes made for
// it on first use. The default locale is made by the foundation's locale start-up step and lives
// until its finish step.
#include <unicode/uloc.h>

#include <atomic>
#include <new>

#include "foundation/error.h"
#include "foundation/memory.h"
#include "foundation/string.h"
#include "foundation/string_encoding.h"
#include "foundation_private.h"
#include "locale_private.h"
#include "unicode_private.h"

// Wraps ICU locales in counted records and lends out break iterators for them. A take first tries
// the spare slot of its kind, then clones the prototype, which is opened on first need; giving the
// iterator back refills the slot or closes it. Records are built by placement new in foundation
// memory, so the last release runs the destructor by hand before freeing the block. ICU failures
// are raised as foundation errors.
constexpr uint32_t kBreakIteratorKindCount = kZRBreakIteratorTitle + 1;

struct ZRLocaleRecord {
    uint32_t m_refCount = 1;
    icu::Locale m_locale;
    // Indexed by kind, so kZRBreakIteratorTitle must stay the highest kind for these arrays to
    // cover them all.
    UBreakIterator* m_prototypes[kBreakIteratorKindCount] = {};
    // A clone of each kind given back, so that a caller making one iterator after another (a
    // script stepping through a text by sentences) clones the prototype once.
    // Taken and given back by exchange, as iterators may be made on any thread.
    std::atomic<UBreakIterator*> m_spares[kBreakIteratorKindCount] = {};

    explicit ZRLocaleRecord(const char* name) : m_locale(name) {}
    // Closes only what the record holds itself; an iterator taken and not given back still belongs
    // to its taker.
    ~ZRLocaleRecord()
    {
        for (std::atomic<UBreakIterator*>& spare : m_spares)
            ubrk_close(spare.load());
        for (UBreakIterator* prototype : m_prototypes)
            ubrk_close(prototype);
    }
};

ZRLocaleRef kZRDefaultLocale = nullptr;

bool ZRLocaleInitialize()
{
    return ZRLocaleCreateWithCString("en_US", &kZRDefaultLocale);
}

void ZRLocaleFinalize()
{
    // Release accepts null, so this also works when start-up failed to make the locale.
    ZRLocaleRelease(kZRDefaultLocale);
    kZRDefaultLocale = nullptr;
}

bool ZRLocaleCreateWithCString(const char* name, ZRLocaleRef* out)
{
    void* block;
    if (!ZRMemoryAllocate(sizeof(ZRLocaleRecord), &block))
        return false;
    *out = new (block) ZRLocaleRecord(name);
    return true;
}

bool ZRLocaleCreateWithName(ZRStringRef name, ZRLocaleRef* out)
{
    char* native;
    if (!ZRStringConvertToCString(name, &native))
        return false;
    bool created = ZRLocaleCreateWithCString(native, out);
    ZRMemoryDeallocate(native);
    return created;
}

bool ZRLocaleCreateWithLCID(uint32_t lcid, ZRLocaleRef* out)
{
    char name[ULOC_FULLNAME_CAPACITY];
    UErrorCode status = U_ZERO_ERROR;
    uloc_getLocaleForLCID(lcid, name, sizeof name, &status);
    // ICU reports a name that exactly fills the buffer as a warning, which U_FAILURE does not
    // catch. The name would then lack its final zero and could not be read as a C string, so it is
    // raised as an overflow.
    if (U_FAILURE(status) || status == U_STRING_NOT_TERMINATED_WARNING)
        return ZRUnicodeThrowICUError(U_FAILURE(status) ? status : U_BUFFER_OVERFLOW_ERROR);
    return ZRLocaleCreateWithCString(name, out);
}

bool ZRLocaleCopyDisplayName(ZRLocaleRef locale, ZRLocaleRef displayLocale, ZRStringRef* out)
{
    const char* name = locale->m_locale.getName();
    const char* display = displayLocale->m_locale.getName();
    char16_t* units = nullptr;
    uint32_t count = 0;
    bool made = ZRUnicodeTransformIntoNewArray(
        32,
        [&](char16_t* destination, int32_t capacity, UErrorCode* status) {
            return uloc_getDisplayName(name, display, destination, capacity, status);
        },
        &units, &count);
    if (!made)
        return false;
    // On success the string takes over units; on failure they are still owned here and must be
    // freed.
    if (ZRStringCreateWithCharsAndRelease(units, count, out))
        return true;
    ZRMemoryDeallocate(units);
    return false;
}

ZRLocaleRef ZRLocaleRetain(ZRLocaleRef locale)
{
    ++locale->m_refCount;
    return locale;
}

void ZRLocaleRelease(ZRLocaleRef locale)
{
    if (locale == nullptr || --locale->m_refCount > 0)
        return;
    locale->~ZRLocaleRecord();
    ZRMemoryDeallocate(locale);
}

const icu::Locale& ZRLocaleGetICULocale(ZRLocaleRef locale)
{
    return locale->m_locale;
}

bool ZRLocaleGetBreakIteratorPrototype(ZRLocaleRef locale, ZRBreakIteratorKind kind, const UBreakIterator** out)
{
    // A reference to the slot, so the assignment below fills the cache. It is set only after ICU
    // succeeds, so a failed open is tried again at the next call.
    UBreakIterator*& prototype = locale->m_prototypes[kind];
    if (prototype == nullptr) {
        UErrorCode status = U_ZERO_ERROR;
        // The cast passes the kind's number straight to ICU, so the kinds must keep ICU's
        // numbering. No text is attached; that is left to the clones.
        UBreakIterator* made = ubrk_open(UBreakIteratorType(kind), locale->m_locale.getName(), nullptr, 0, &status);
        if (U_FAILURE(status))
            return ZRUnicodeThrowICUError(status);
        prototype = made;
    }
    *out = prototype;
    return true;
}

bool ZRLocaleTakeBreakIterator(ZRLocaleRef locale, ZRBreakIteratorKind kind, UBreakIterator** out)
{
    // The exchange empties the slot in the same step, so two threads cannot get the same spare:
    // the second sees null and goes on to clone.
    if (UBreakIterator* spare = locale->m_spares[kind].exchange(nullptr)) {
        *out = spare;
        return true;
    }
    const UBreakIterator* prototype = nullptr;
    if (!ZRLocaleGetBreakIteratorPrototype(locale, kind, &prototype))
        return false;
    UErrorCode status = U_ZERO_ERROR;
    // An iterator carries its own text and position, so each taker needs a separate one.
    UBreakIterator* clone = ubrk_clone(prototype, &status);
    if (U_FAILURE(status))
        return ZRUnicodeThrowICUError(status);
    *out = clone;
    return true;
}

void ZRLocaleGiveBackBreakIterator(ZRLocaleRef locale, ZRBreakIteratorKind kind, UBreakIterator* iterator)
{
    // The slot is filled only if it is still null. With two iterators out, the first given back
    // becomes the spare and the second is closed, unless a take has emptied the slot in between.
    UBreakIterator* none = nullptr;
    if (!locale->m_spares[kind].compare_exchange_strong(none, iterator))
        ubrk_close(iterator);
}
