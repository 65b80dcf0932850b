// The error lists. A list's text is created on the first line added, so an empty list holds no
// value; a line that cannot be made is dropped, as adding never fails towards its caller.
#include "exec/error_list.h"

#include "foundation/auto_ref.h"
#include "foundation/data.h"
#include "foundation/error.h"
#include "foundation/name.h"
#include "foundation/number.h"
#include "foundation/string.h"
#include "foundation/string_search.h"
#include "foundation/value.h"
#include "objects/number_format.h"

// Records script errors as lines of text in shared lists. The Add methods turn a hint into text
// and pass it to Append, which writes the line; they do nothing while the list is frozen or
// ZRsuppresserrors is above zero. ZRErrorSuppression raises that counter for its lifetime and puts
// ZRexecerrors back at its end, whereas ZRErrorListSnapshot copies the same list and puts it back
// when Restore is called. Both write the saved state back through Reinstate.
ZRErrorList ZRparseerrors;
ZRErrorList ZRexecerrors;
// A counter and not a flag, so suppressions can nest: lines are accepted again once the outermost
// one has ended.
int32_t ZRsuppresserrors = 0;
ZRObjectHandle ZRerrorobject;

namespace {

// The most lines a list holds: one is added while it holds at most this many.
constexpr uint16_t kMaxErrorLines = 1024;

// A hint value as text: null, arrays and kinds without text give none (null).
bool CopyHintText(ZRValueRef hint, ZRStringRef* out)
{
    *out = nullptr;
    if (hint == nullptr)
        return true;
    switch (ZRValueGetTypeCode(hint)) {
    case kZRValueTypeCodeBoolean:
        *out = ZRRetain(hint == kZRTrue ? kZRTrueString : kZRFalseString);
        return true;
    case kZRValueTypeCodeNumber: {
        ZRNumberRef number = static_cast<ZRNumberRef>(hint);
        // There is no execution context here, so reals use these fixed settings and not a script's
        // number format.
        if (ZRNumberIsInteger(number))
            return ZRStringFormat(out, "%d", ZRNumberFetchAsInteger(number));
        return ZRFormatReal(ZRNumberFetchAsReal(number), 8, 6, 0, out);
    }
    case kZRValueTypeCodeName:
        *out = ZRRetain(ZRNameGetString(static_cast<ZRNameRef>(hint)));
        return true;
    case kZRValueTypeCodeString:
        *out = ZRRetain(static_cast<ZRStringRef>(hint));
        return true;
    case kZRValueTypeCodeData: {
        ZRDataRef data = static_cast<ZRDataRef>(hint);
        return ZRStringCreateWithNativeChars(reinterpret_cast<const char*>(ZRDataGetBytePtr(data)),
                                             ZRDataGetLength(data), out);
    }
    // Not a failure: out stays null and the line is still added, just without a hint.
    default:
        return true;
    }
}

// The adding methods ask this before they make any hint text, so a silenced list costs no string
// work.
bool Suppressed(const ZRErrorList& list)
{
    return ZRsuppresserrors > 0 || list.IsFrozen();
}

}  // namespace

bool ZRErrorList::IsEmpty() const
{
    return m_text == nullptr || ZRStringIsEmpty(m_text);
}

void ZRErrorList::Add(ZRScriptErrorCode code, uint16_t line, uint16_t column, ZRValueRef hint)
{
    if (Suppressed(*this))
        return;
    ZRAutoRef<ZRStringRef> text;
    if (!CopyHintText(hint, text.Out())) {
        ZRErrorReset();
        return;
    }
    Append(code, line, column, text.Get());
}

void ZRErrorList::AddAtPosition(ZRScriptErrorCode code, uint16_t line, uint16_t column)
{
    if (!Suppressed(*this))
        Append(code, line, column, nullptr);
}

void ZRErrorList::AddWithCString(ZRScriptErrorCode code, uint16_t line, uint16_t column, const char* hint)
{
    if (Suppressed(*this))
        return;
    ZRAutoRef<ZRStringRef> text;
    // A null hint is allowed and gives a line without one; a hint that cannot be made drops the
    // whole line.
    if (hint != nullptr && !ZRStringCreateWithCString(hint, text.Out())) {
        ZRErrorReset();
        return;
    }
    Append(code, line, column, text.Get());
}

void ZRErrorList::AddWithNumber(ZRScriptErrorCode code, uint16_t line, uint16_t column, uint32_t number)
{
    if (Suppressed(*this))
        return;
    ZRAutoRef<ZRStringRef> text;
    if (!ZRStringFormat(text.Out(), "%u", number)) {
        ZRErrorReset();
        return;
    }
    Append(code, line, column, text.Get());
}

void ZRErrorList::Append(ZRScriptErrorCode code, uint16_t line, uint16_t column, ZRStringRef hint)
{
    if (line != 0 && m_firstLine == 0) {
        m_firstLine = line;
        m_firstColumn = column;
    }
    if (m_count > kMaxErrorLines)
        return;
    if (m_text == nullptr && !ZRStringCreateMutable(0, &m_text)) {
        ZRErrorReset();
        return;
    }
    // Only the hint's first line is written; an empty hint gives no trailing comma.
    ZRRange range{0, hint != nullptr ? ZRStringGetLength(hint) : 0};
    uint32_t lineFeed;
    if (range.length != 0 && ZRStringFirstIndexOfChar(hint, '\n', 0, kZRStringOptionExact, &lineFeed))
        range.length = lineFeed;
    const char* separator = ZRStringIsEmpty(m_text) ? "" : "\n";
    const bool ok = range.length == 0
                        ? ZRStringAppendFormat(m_text, "%s%u,%u,%u", separator, unsigned(code), unsigned(line),
                                               unsigned(column))
                        : ZRStringAppendFormat(m_text, "%s%u,%u,%u,%*@", separator, unsigned(code), unsigned(line),
                                               unsigned(column), &range, hint);
    if (!ok) {
        ZRErrorReset();
        return;
    }
    // Reached only once the text has grown, so dropped lines use up no room.
    ++m_count;
}

// Replaces the whole text, even while errors are suppressed; the count and first position stay as
// they were. With frozen set, later Add calls are ignored until the list is cleared or reinstated.
void ZRErrorList::SetText(ZRStringRef text, bool frozen)
{
    ZRStringRef copy;
    // Copied before the old text is released, so a failure leaves the list as it was. The copy is
    // mutable because Append grows it in place.
    if (!ZRStringMutableCopy(text, &copy)) {
        ZRErrorReset();
        return;
    }
    ZRValueRelease(m_text);
    m_text = copy;
    m_frozen = frozen;
}

bool ZRErrorList::CopyText(ZRStringRef* out) const
{
    if (m_text == nullptr) {
        *out = ZRRetain(kZREmptyString);
        return true;
    }
    return ZRStringCopy(m_text, out);
}

ZRErrorSuppression::ZRErrorSuppression()
    : m_text(ZRexecerrors.m_text != nullptr ? ZRRetain(ZRexecerrors.m_text) : nullptr),
      m_firstLine(ZRexecerrors.m_firstLine),
      m_firstColumn(ZRexecerrors.m_firstColumn),
      m_count(ZRexecerrors.m_count),
      m_frozen(ZRexecerrors.m_frozen)
{
    ++ZRsuppresserrors;
}

// Takes over the caller's reference to text, which must be mutable or null, and releases the one
// held before.
void ZRErrorList::Reinstate(ZRStringRef text, uint16_t firstLine, uint16_t firstColumn, uint16_t count, bool frozen)
{
    ZRValueRelease(m_text);
    m_text = text;
    m_firstLine = firstLine;
    m_firstColumn = firstColumn;
    m_count = count;
    m_frozen = frozen;
}

ZRErrorListSnapshot::ZRErrorListSnapshot()
    : m_firstLine(ZRexecerrors.m_firstLine),
      m_firstColumn(ZRexecerrors.m_firstColumn),
      m_count(ZRexecerrors.m_count),
      m_frozen(ZRexecerrors.m_frozen)
{
    // A copy, since the list's own text grows in place.
    m_taken = ZRexecerrors.m_text == nullptr || ZRStringCopy(ZRexecerrors.m_text, &m_text);
    if (!m_taken)
        ZRErrorReset();
}

ZRErrorListSnapshot::~ZRErrorListSnapshot()
{
    ZRValueRelease(m_text);
}

void ZRErrorListSnapshot::Restore()
{
    if (!m_taken)
        return;
    // The snapshot keeps its own text and gives the list a fresh mutable copy, so later lines
    // cannot alter what was saved.
    ZRStringRef text = nullptr;
    if (m_text != nullptr && !ZRStringMutableCopy(m_text, &text)) {
        ZRErrorReset();
        return;
    }
    ZRexecerrors.Reinstate(text, m_firstLine, m_firstColumn, m_count, m_frozen);
}

ZRErrorSuppression::~ZRErrorSuppression()
{
    --ZRsuppresserrors;
    ZRErrorList& list = ZRexecerrors;
    // Nothing is appended while suppressed, so an unchanged text pointer means an unchanged text.
    if (list.m_text == m_text && list.m_frozen == m_frozen && list.m_count == m_count) {
        // The list still holds its own reference, so only the one taken by the constructor is
        // given up.
        ZRValueRelease(m_text);
        return;
    }
    // The constructor's reference passes to the list here, so it is not released as well.
    list.Reinstate(m_text, m_firstLine, m_firstColumn, m_count, m_frozen);
}

void ZRErrorListClear(ZRErrorList* list)
{
    ZRValueRelease(list->m_text);
    list->m_text = nullptr;
    list->m_firstLine = 0;
    list->m_firstColumn = 0;
    list->m_count = 0;
    list->m_frozen = false;
    if (list == &ZRexecerrors)
        ZRerrorobject.Clear();
}
