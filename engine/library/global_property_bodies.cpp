// Global property bodies of families without a file of their own yet.
#include "library/global_property_bodies.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <new>
#include <utility>
#include <vector>

#include "controls/control.h"
#include "controls/control_templates.h"
#include "exec/exec_context.h"
#include "exec/secure_mode.h"
#include "foundation/array.h"
#include "foundation/auto_ref.h"
#include "foundation/error.h"
#include "foundation/memory.h"
#include "foundation/name.h"
#include "foundation/string.h"
#include "foundation/string_encoding.h"
#include "foundation/text_to_number.h"
#include "foundation/value.h"
#include "library/object_resolvers.h"
#include "media/audio_clip.h"
#include "mode/stack_factory.h"
#include "objects/card.h"
#include "objects/default_stack.h"
#include "objects/dispatcher.h"
#include "objects/stack.h"
#include "printing/printer.h"
#include "runtime/ui_context.h"
#include "syntax/property_code.h"
#include "system/system.h"

namespace {

// Implements script-level global properties and two reset commands: library mappings, libraries in
// use, the default stack and menubar, move locking, standard folders, printer output and page
// ranges, and screen rectangles. State lives elsewhere, in globals such as ZRdispatcher, ZRscreen
// and ZRdefaultstack or in the current printer; the bodies here translate between it and script
// values. Getters clear their result first, then report trouble either as a numbered script error
// or through FailQuietly. The two printer properties use structured values instead of strings, so
// each comes with a descriptor whose parse, format and free functions surround its getter and
// setter.
constexpr ZRScriptErrorCode kErrorMapping = 907;
constexpr ZRScriptErrorCode kErrorNoStack = 454;
constexpr ZRScriptErrorCode kErrorNoMenubarGroup = 455;
constexpr ZRScriptErrorCode kErrorPrinterOutput = 438;
// These values are matched against the code argument of ZRInterfaceExecResetTemplate, so they must
// stay in step with whatever passes that code; changing one makes the command reset a different
// template or none.
constexpr uint32_t kResetTemplateAudioClip = 4;
constexpr uint32_t kResetTemplateButton = 5;
constexpr uint32_t kResetTemplateCard = 6;
constexpr uint32_t kResetTemplateEps = 7;
constexpr uint32_t kResetTemplateField = 8;
constexpr uint32_t kResetTemplateGraphic = 9;
constexpr uint32_t kResetTemplateGroup = 10;
constexpr uint32_t kResetTemplateImage = 11;
constexpr uint32_t kResetTemplatePlayer = 12;
constexpr uint32_t kResetTemplateScrollbar = 13;
constexpr uint32_t kResetTemplateStack = 14;

// The dispatcher's library mappings: the names the engine loads native libraries by.
ZRArrayRef LibraryMappings()
{
    // With no dispatcher the result is null, which both callers turn into kErrorMapping rather
    // than dereferencing it.
    return ZRdispatcher != nullptr ? ZRdispatcher->GetLibraryMappings() : nullptr;
}

// Marks the context as failed without giving a script error code. The pending library error is
// dropped first, so the status is the only trace left; use ThrowError instead where the script
// should receive a specific number.
void FailQuietly(ZRExecContext& ctxt)
{
    ZRErrorReset();
    ctxt.SetStatus(kZRExecStatusError);
}

// Shared body of the folder getters below; name is the keyword handed to the system lookup. On
// success the caller owns the string in value, and on every failure value is null.
void GetFolder(ZRExecContext& ctxt, const char* name, ZRStringRef& value)
{
    value = nullptr;
    // The access check comes before any lookup. When it refuses, this returns with a null value
    // and adds no error of its own.
    if (!ZRSecurityEnsureCanAccessDisk(&ctxt))
        return;
    ZRAutoRef<ZRStringRef> which;
    if (!ZRStringCreateWithCString(name, which.Out()) || !ZRSystemGetStandardFolder(which.Get(), &value)) {
        value = nullptr;
        FailQuietly(ctxt);
    }
}

}  // namespace

// Looks the key up in the dispatcher's mappings and returns its text. A missing dispatcher, a
// missing key, an unknown key, an unconvertible element and an empty text all end in the same
// error, so a script can't tell them apart.
void ZRRuntimeGetWexLibraryMapping(ZRExecContext& ctxt, const ZRKeyedObjectTarget& target, ZRStringRef& value)
{
    value = nullptr;
    ZRValueRef element = nullptr;
    ZRArrayRef mappings = LibraryMappings();
    // The test order matters: mappings and key are proved non-null before the fetch uses them. The
    // true argument is the same in the setter's store, so both treat keys alike.
    if (mappings == nullptr || target.key == nullptr || !ZRArrayFetchValue(mappings, true, target.key, &element)) {
        ctxt.ThrowError(kErrorMapping);
        return;
    }
    ZRStringRef text = nullptr;
    if (!ctxt.ConvertToString(element, &text) || ZRStringIsEmpty(text)) {
        if (text != nullptr)
            ZRValueRelease(text);
        // A failed conversion may have left an error and a status behind. Both are cleared before
        // throwing so that the mapping error is the one reported, whether the conversion failed or
        // merely gave an empty text.
        ZRErrorReset();
        ctxt.SetStatus(kZRExecStatusNormal);
        ctxt.ThrowError(kErrorMapping);
        return;
    }
    // Ownership of the converted string passes to the caller; element was only fetched and is not
    // released here.
    value = text;
}

// Stores straight into the dispatcher's own array, so a later read of the same key through the
// getter sees the new text.
void ZRRuntimeSetWexLibraryMapping(ZRExecContext& ctxt, const ZRKeyedObjectTarget& target, ZRStringRef value)
{
    ZRArrayRef mappings = LibraryMappings();
    if (target.key == nullptr || mappings == nullptr || !ZRArrayStoreValue(mappings, true, target.key, value)) {
        ZRErrorReset();
        ctxt.ThrowError(kErrorMapping);
    }
}

void ZRRuntimeGetAddress(ZRExecContext& ctxt, const ZRKeyedObjectTarget&, ZRStringRef& value)
{
    value = nullptr;
    if (!ZRSystemGetAddress(&value)) {
        value = nullptr;
        FailQuietly(ctxt);
    }
}

// Builds a newline-separated list of short names from ZRstacksinuse, walking it backwards so the
// last entry comes first. With entries A, B, C the result is C, B, A on three lines; with none it
// is an empty string, not null.
void ZRRuntimeGetLibraries(ZRExecContext& ctxt, const ZRKeyedObjectTarget&, ZRStringRef& value)
{
    value = nullptr;
    bool made = ZRStringCreateMutable(0, &value);
    bool first = true;
    for (auto entry = ZRstacksinuse.rbegin(); made && entry != ZRstacksinuse.rend(); ++entry) {
        ZRAutoRef<ZRStringRef> name;
        // The separator goes before each name except the first, so the text never ends in a
        // newline. The chain stops at the first failure, and made then ends the loop.
        made = (*entry)->GetName(kZRPropertyShortName, name.Out()) &&
               (first || ZRStringAppendNativeChar(value, '\n')) && ZRStringAppend(value, name.Get());
        first = false;
    }
    if (!made) {
        // A partly built list is released rather than returned.
        if (value != nullptr)
            ZRValueRelease(value);
        value = nullptr;
        FailQuietly(ctxt);
    }
}

void ZRInterfaceGetDefaultStack(ZRExecContext& ctxt, const ZRKeyedObjectTarget&, ZRStringRef& value)
{
    value = nullptr;
    ZRObject* stack = ZRdefaultstack.Get();
    // Having no default stack is not an error: value just stays null and the status is untouched.
    if (stack != nullptr && !stack->GetName(kZRPropertyShortName, &value)) {
        value = nullptr;
        FailQuietly(ctxt);
    }
}

// Resolves the text starting from the current default stack, so the result can depend on which
// stack is the default now. If nothing is found, the old default stays in place.
void ZRInterfaceSetDefaultStack(ZRExecContext& ctxt, const ZRKeyedObjectTarget&, ZRStringRef value)
{
    ZRObject* from = ZRdefaultstack.Get();
    // The default stack may be a stand-in of another class; only a real stack can look further.
    auto* stack = from != nullptr && from->GetType() == kZRObjectTypeStack ? dynamic_cast<ZRStack*>(from) : nullptr;
    ZRStack* found = stack != nullptr ? stack->FindStackByString(value) : nullptr;
    if (found == nullptr) {
        ZRErrorReset();
        ctxt.ThrowError(kErrorNoStack, value);
        return;
    }
    // Both globals are assigned together, and only after the lookup succeeded, so this setter
    // never leaves them pointing at different stacks.
    ZRdefaultstack.Assign(found);
    ZRstaticdefaultstack.Assign(found);
}

// Returns the group's long name as a name value. With no default menubar the result is null
// without an error; a failure in either the name lookup or the name creation fails quietly.
void ZRInterfaceGetDefaultMenubar(ZRExecContext& ctxt, const ZRKeyedObjectTarget&, ZRNameRef& value)
{
    value = nullptr;
    ZRObject* group = ZRdefaultmenubar.Get();
    ZRAutoRef<ZRStringRef> name;
    if (group != nullptr && !(group->GetName(kZRPropertyLongName, name.Out()) && ZRNameCreate(name.Get(), &value))) {
        value = nullptr;
        FailQuietly(ctxt);
    }
}

// Tries the text in two ways: first as a group within the default stack, then as a general object
// reference. The first match wins, so a group in the default stack takes precedence over one
// elsewhere that the text could also describe.
void ZRInterfaceSetDefaultMenubar(ZRExecContext& ctxt, const ZRKeyedObjectTarget&, ZRNameRef value)
{
    // A null name is treated as empty text, so the lookups and the error below always receive a
    // string.
    ZRStringRef text = value != nullptr ? ZRNameGetString(value) : kZREmptyString;
    auto* stack = dynamic_cast<ZRStack*>(ZRdefaultstack.Get());
    ZRObject* group = stack != nullptr ? stack->FindObject(kZRObjectTypeGroup, text) : nullptr;
    // Missing in the first lookup is normal, so any error it left is cleared before the second
    // attempt starts.
    ZRErrorReset();
    if (group == nullptr) {
        ZRObjectTarget named;
        // The general resolver can find an object of some other type; it is accepted only if it is
        // a group.
        if (ZRInterfaceResolveObjectFromText(ctxt, text, named) && named.GetObject() != nullptr &&
            named.GetObject()->GetType() == kZRObjectTypeGroup)
            group = named.GetObject();
    }
    if (group == nullptr) {
        ctxt.ThrowError(kErrorNoMenubarGroup, text);
        return;
    }
    ZRdefaultmenubar.Assign(group);
    // The screen is told after the new group has been assigned, so the refresh works from the new
    // menubar. Without a screen the assignment still takes effect.
    if (ZRscreen != nullptr)
        ZRscreen->UpdateMenubar();
}

void ZRInterfaceGetLockMoves(ZRExecContext&, const ZRKeyedObjectTarget&, bool& value)
{
    // Reads as false when there is no screen, and the setter below then ignores the new value.
    value = ZRscreen != nullptr && ZRscreen->GetLockMoves();
}

void ZRInterfaceSetLockMoves(ZRExecContext&, const ZRKeyedObjectTarget&, bool value)
{
    if (ZRscreen != nullptr)
        ZRscreen->SetLockMoves(value);
}

void ZRFilesGetEngineFolder(ZRExecContext& ctxt, const ZRKeyedObjectTarget&, ZRStringRef& value)
{
    GetFolder(ctxt, "engine", value);
}
void ZRFilesGetHomeFolder(ZRExecContext& ctxt, const ZRKeyedObjectTarget&, ZRStringRef& value)
{
    GetFolder(ctxt, "home", value);
}
void ZRFilesGetDocumentsFolder(ZRExecContext& ctxt, const ZRKeyedObjectTarget&, ZRStringRef& value)
{
    GetFolder(ctxt, "documents", value);
}
void ZRFilesGetDesktopFolder(ZRExecContext& ctxt, const ZRKeyedObjectTarget&, ZRStringRef& value)
{
    GetFolder(ctxt, "desktop", value);
}
void ZRFilesGetTemporaryFolder(ZRExecContext& ctxt, const ZRKeyedObjectTarget&, ZRStringRef& value)
{
    GetFolder(ctxt, "temporary", value);
}

// --- The printer's output and page ranges.

namespace {

// Turns "preview", "device" or "file:" plus a path, in any letter case, into kind 0, 1 or 2. Any
// other text raises kErrorPrinterOutput.
void ParseOutput(ZRExecContext& ctxt, ZRStringRef text, void* place)
{
    // The storage is constructed before anything can fail, so even after an error place holds a
    // real object for FreeOutput to work on.
    auto* value = new (place) ZRPrintDeviceOutput();
    if (ZRStringIsEqualToCString(text, "preview", kZRStringOptionCaseless)) {
        value->kind = 0;
        return;
    }
    if (ZRStringIsEqualToCString(text, "device", kZRStringOptionCaseless)) {
        value->kind = 1;
        return;
    }
    const uint32_t length = ZRStringGetLength(text);
    uint32_t colon = 0;
    // Only the first colon splits the text, so later colons stay in the path. For "file:/tmp/out",
    // with 13 characters, colon stops at 4 and the path range is offset 5, length 8. A bare "file"
    // leaves colon at the length and gives an empty path.
    while (colon < length && ZRStringGetCharAtIndex(text, colon) != ':')
        colon++;
    ZRAutoRef<ZRStringRef> head, path;
    if (!ZRStringCopySubstring(text, ZRRange{0, colon}, head.Out()) ||
        !ZRStringCopySubstring(text, colon < length ? ZRRange{colon + 1, length - colon - 1} : ZRRange{length, 0},
                               path.Out())) {
        FailQuietly(ctxt);
        return;
    }
    if (!ZRStringIsEqualToCString(head.Get(), "file", kZRStringOptionCaseless)) {
        ctxt.ThrowError(kErrorPrinterOutput, text);
        return;
    }
    value->kind = 2;
    // Take hands the reference over to the value; FreeOutput releases it later.
    value->path = path.Take();
}

// Writes the text form of a parsed or fetched output. A kind with no case here leaves made false
// and fails quietly.
void FormatOutput(ZRExecContext& ctxt, const void* place, ZRStringRef* out)
{
    const auto* value = static_cast<const ZRPrintDeviceOutput*>(place);
    bool made = false;
    switch (value->kind) {
    case 0:
        made = ZRStringCreateWithCString("preview", out);
        break;
    case 1:
        made = ZRStringCreateWithCString("device", out);
        break;
    case 2:
        made = ZRStringFormat(out, "file:%@", value->path != nullptr ? value->path : kZREmptyString);
        break;
    case 4:
        made = ZRStringCreateWithCString("system", out);
        break;
    default:
        break;
    }
    if (!made)
        FailQuietly(ctxt);
}

void FreeOutput(ZRExecContext&, void* place)
{
    auto* value = static_cast<ZRPrintDeviceOutput*>(place);
    if (value->path != nullptr)
        ZRValueRelease(value->path);
    // Nulling the pointer keeps a repeated call from releasing the same string twice.
    value->path = nullptr;
}

// Reads one whole number from part of the text. Failure is reported only by the false result: the
// library error is cleared because ParseRanges throws its own.
bool ReadInteger(ZRExecContext& ctxt, ZRStringRef text, ZRRange range, int32_t* out)
{
    ZRAutoRef<ZRStringRef> part;
    double number = 0;
    // The range is checked before the conversion, which is undefined for a number past it.
    if (!ZRStringCopySubstring(text, range, part.Out()) || !ZRTypeConvertStringToReal(part.Get(), &number, false) ||
        !(number >= INT32_MIN && number <= INT32_MAX) || number != std::trunc(number)) {
        ZRErrorReset();
        (void)ctxt;
        return false;
    }
    *out = int32_t(number);
    return true;
}

// Parses "all", "current", "selection" or a comma-separated list of pages and page spans. The
// keywords are encoded in count as 0, -1 and -2 with no array; a positive count means that many
// from/to pairs stored flat in ranges. Empty text means the same as "all".
void ParseRanges(ZRExecContext& ctxt, ZRStringRef text, void* place)
{
    constexpr ZRScriptErrorCode kErrorRanges = 438;
    auto* value = new (place) ZRPrinterPageRange();
    if (ZRStringIsEmpty(text) || ZRStringIsEqualToCString(text, "all", kZRStringOptionCaseless))
        return;
    if (ZRStringIsEqualToCString(text, "current", kZRStringOptionCaseless)) {
        value->count = -1;
        return;
    }
    if (ZRStringIsEqualToCString(text, "selection", kZRStringOptionCaseless)) {
        value->count = -2;
        return;
    }
    std::vector<std::pair<int32_t, int32_t>> ranges;
    const uint32_t length = ZRStringGetLength(text);
    try {
        // The bound is inclusive, so after a trailing comma start equals length and the empty last
        // piece is still handed to ReadInteger instead of being dropped. It also means at least
        // one piece is always read.
        for (uint32_t start = 0; start <= length;) {
            uint32_t end = start;
            while (end < length && ZRStringGetCharAtIndex(text, end) != ',')
                end++;
            uint32_t dash = start;
            while (dash < end && ZRStringGetCharAtIndex(text, dash) != '-')
                dash++;
            int32_t from = 0, to = 0;
            // Without a dash the piece is a single page: to copies from, and the comma expression
            // yields false so the test does not count it as a failure.
            if (!ReadInteger(ctxt, text, ZRRange{start, dash - start}, &from) ||
                (dash < end ? !ReadInteger(ctxt, text, ZRRange{dash + 1, end - dash - 1}, &to) : (to = from, false))) {
                ctxt.ThrowError(kErrorRanges);
                return;
            }
            // Reversed spans are accepted and put in ascending order, so "5-2" becomes 2 to 5.
            ranges.emplace_back(std::min(from, to), std::max(from, to));
            start = end + 1;
        }
    } catch (const std::bad_alloc&) {
        ctxt.SetStatus(kZRExecStatusError);
        return;
    }
    // Sorted and merged: overlapping or touching ranges become one.
    std::sort(ranges.begin(), ranges.end());
    std::vector<std::pair<int32_t, int32_t>> merged;
    for (const auto& range : ranges) {
        // The sum is done in 64 bits because the upper end may be INT32_MAX, where adding 1 would
        // overflow. Example: "5-2,3-4,6,9" sorts to 2-5, 3-4, 6-6, 9-9; 3-4 is absorbed, 6 touches
        // 5 and extends the span, 9 starts anew, giving 2-6 and 9-9.
        if (!merged.empty() && int64_t(range.first) <= int64_t(merged.back().second) + 1)
            merged.back().second = std::max(merged.back().second, range.second);
        else
            merged.push_back(range);
    }
    void* block = nullptr;
    if (!ZRMemoryAllocate(merged.size() * 2 * sizeof(int32_t), &block)) {
        FailQuietly(ctxt);
        return;
    }
    // The fields are set only once the block exists, so a failed allocation leaves no count
    // without an array. The example above stores 2, 6, 9, 9 with a count of 2, not 4.
    value->ranges = static_cast<int32_t*>(block);
    for (size_t index = 0; index < merged.size(); index++) {
        value->ranges[2 * index] = merged[index].first;
        value->ranges[2 * index + 1] = merged[index].second;
    }
    value->count = int32_t(merged.size());
}

// The reverse of ParseRanges. The pairs 2-6 and 9-9 come out as "2-6,9", since a span of one page
// is written as a single number. Text comes out in merged form, not as it was typed.
void FormatRanges(ZRExecContext& ctxt, const void* place, ZRStringRef* out)
{
    const auto* value = static_cast<const ZRPrinterPageRange*>(place);
    const char* word = value->count == 0 ? "all" : value->count == -1 ? "current" : value->count == -2 ? "selection" : nullptr;
    // A negative count other than -1 and -2 has no word and must not reach the loop, so it fails
    // here.
    if (word != nullptr || value->count < 0) {
        if (word == nullptr || !ZRStringCreateWithCString(word, out))
            FailQuietly(ctxt);
        return;
    }
    ZRStringRef text = nullptr;
    bool made = ZRStringCreateMutable(0, &text);
    for (int32_t index = 0; made && index < value->count; index++) {
        const int32_t from = value->ranges[2 * index], to = value->ranges[2 * index + 1];
        made = (index == 0 || ZRStringAppendNativeChar(text, ',')) &&
               (from == to ? ZRStringAppendFormat(text, "%d", from) : ZRStringAppendFormat(text, "%d-%d", from, to));
    }
    if (!made) {
        if (text != nullptr)
            ZRValueRelease(text);
        FailQuietly(ctxt);
        return;
    }
    *out = text;
}

void FreeRanges(ZRExecContext&, void* place)
{
    auto* value = static_cast<ZRPrinterPageRange*>(place);
    // The array belongs to the value, which is why the getter must give it a copy and not the
    // printer's own data. Resetting count as well keeps the pair consistent.
    ZRMemoryDeallocate(value->ranges);
    value->ranges = nullptr;
    value->count = 0;
}

}  // namespace

// Gives generic property code what it needs to handle this value as raw storage: a name, the size,
// then the parse, format and free functions in that order. The size must match the type that the
// parse function and the getter construct in place.
constinit const ZRPropertyCustomDescriptor kZRPropertyCustomPrinterOutput = {
    "Printer.PrintDeviceOutput", sizeof(ZRPrintDeviceOutput), ParseOutput, FormatOutput, FreeOutput};
constinit const ZRPropertyCustomDescriptor kZRPropertyCustomPrintRanges = {
    "Printing.PrinterPageRange", sizeof(ZRPrinterPageRange), ParseRanges, FormatRanges, FreeRanges};

// Constructs the value first, so a missing printer still leaves an object that can be freed. The
// path is filled in only for file output and is decoded from the UTF-8 bytes the printer keeps.
void ZRPrintingGetPrinterOutput(ZRExecContext& ctxt, const ZRKeyedObjectTarget&, void* value)
{
    auto* output = new (value) ZRPrintDeviceOutput();
    ZRPrinter* printer = ZRPrinterGetCurrent();
    if (printer == nullptr)
        return FailQuietly(ctxt);
    output->kind = printer->m_outputKind;
    if (output->kind == kZRPrinterOutputFile &&
        !ZRStringCreateWithBytes(printer->m_outputFile.data(), printer->m_outputFile.size(), kZRStringEncodingUTF8,
                                 false, &output->path)) {
        output->path = nullptr;
        FailQuietly(ctxt);
    }
}

void ZRPrintingSetPrinterOutput(ZRExecContext& ctxt, const ZRKeyedObjectTarget&, const void* value)
{
    const auto* output = static_cast<const ZRPrintDeviceOutput*>(value);
    ZRPrinter* printer = ZRPrinterGetCurrent();
    if (printer == nullptr)
        return FailQuietly(ctxt);
    char* bytes = nullptr;
    if (output->path != nullptr && !ZRStringConvertToUTF8String(output->path, &bytes))
        return FailQuietly(ctxt);
    // The path is copied into a std::string so the converted buffer can be freed before the
    // printer is called. An output without a path passes an empty string, not a null pointer.
    const std::string path = bytes != nullptr ? bytes : "";
    ZRMemoryDeallocate(bytes);
    printer->SetPrinterOutput(output->kind, &path);
}

void ZRPrintingGetPrintRanges(ZRExecContext& ctxt, const ZRKeyedObjectTarget&, void* value)
{
    auto* ranges = new (value) ZRPrinterPageRange();
    ZRPrinter* printer = ZRPrinterGetCurrent();
    if (printer == nullptr)
        return FailQuietly(ctxt);
    // Zero and negative counts are the keyword codes and have no array to copy.
    if (printer->m_rangeCount <= 0) {
        ranges->count = printer->m_rangeCount;
        return;
    }
    void* block = nullptr;
    // The printer's list is duplicated because FreeRanges will deallocate whatever the value
    // holds. The block size follows m_ranges while the count comes from m_rangeCount, so m_ranges
    // must hold at least two integers per counted range.
    if (!ZRMemoryAllocateCopy(printer->m_ranges.data(), printer->m_ranges.size() * sizeof(int32_t), &block))
        return FailQuietly(ctxt);
    ranges->ranges = static_cast<int32_t*>(block);
    ranges->count = printer->m_rangeCount;
}

void ZRPrintingSetPrintRanges(ZRExecContext& ctxt, const ZRKeyedObjectTarget&, const void* value)
{
    const auto* ranges = static_cast<const ZRPrinterPageRange*>(value);
    ZRPrinter* printer = ZRPrinterGetCurrent();
    if (printer == nullptr)
        return FailQuietly(ctxt);
    // Passes the count and array on unchanged; for the keyword codes the count alone carries the
    // meaning.
    printer->SetPrintRanges(ranges->count, ranges->ranges);
}

void ZRInterfaceExecResetCursors(ZRExecContext&)
{
    if (ZRscreen != nullptr)
        ZRscreen->ResetCursors();
}

// Replaces one template object with a newly created one. Each replacement is built before the old
// object is deleted, so a failed creation leaves the existing template in use. A code that matches
// nothing is ignored without an error.
void ZRInterfaceExecResetTemplate(ZRExecContext& ctxt, uint32_t code)
{
    // Video clips have no template.
    const ZRObjectType control = code == kResetTemplateButton      ? kZRObjectTypeButton
                                 : code == kResetTemplateField     ? kZRObjectTypeField
                                 : code == kResetTemplateGroup     ? kZRObjectTypeGroup
                                 : code == kResetTemplateScrollbar ? kZRObjectTypeScrollbar
                                 : code == kResetTemplateGraphic   ? kZRObjectTypeGraphic
                                 : code == kResetTemplatePlayer    ? kZRObjectTypePlayer
                                 : code == kResetTemplateImage     ? kZRObjectTypeImage
                                 : code == kResetTemplateEps       ? kZRObjectTypeEPS
                                                                   : kZRObjectTypeNone;
    // Control types share one path: the slot for the type is a pointer to the stored template, so
    // the old object can be deleted and the new one put in its place.
    if (control != kZRObjectTypeNone) {
        ZRControl* fresh = ZRControlTemplateCreate(control);
        if (fresh == nullptr)
            return FailQuietly(ctxt);
        ZRControl** slot = ZRControlTemplateSlot(control);
        delete *slot;
        *slot = fresh;
    } else if (code == kResetTemplateCard) {
        ZRCard* fresh = new (std::nothrow) ZRCard();
        if (fresh == nullptr)
            return FailQuietly(ctxt);
        delete ZRtemplatecard;
        ZRtemplatecard = fresh;
    } else if (code == kResetTemplateAudioClip) {
        if (!ZRAudioClipTemplateCreate())
            return FailQuietly(ctxt);
    } else if (code == kResetTemplateStack) {
        ZRStack* fresh;
        if (!ZRModeCreateStack(&fresh))
            return FailQuietly(ctxt);
        delete ZRtemplatestack;
        ZRtemplatestack = fresh;
    }
}

// Builds one "left,top,right,bottom" line per display, from the work area if working is set and
// from the viewport otherwise. everyDisplay selects all displays or just the first. There is no
// context to report to, so failure is the false result, with out left untouched; on success the
// caller owns the string.
bool ZRInterfaceFormatScreenRects(bool working, bool everyDisplay, ZRStringRef* out)
{
    ZRDisplayInfo* displays = nullptr;
    uint32_t count = 0;
    if (ZRscreen == nullptr || !ZRscreen->ListDisplays(working, &displays, &count)) {
        // A missing screen or a failed listing counts as having no displays, not as a failure of
        // the call.
        ZRErrorReset();
        count = 0;
    }
    ZRStringRef text = nullptr;
    bool made = ZRStringCreateMutable(0, &text);
    // With no displays, asking for all gives an empty string, while asking for one still runs the
    // loop once and yields "0,0,0,0".
    const uint32_t shown = everyDisplay ? count : 1;
    for (uint32_t index = 0; made && index < shown; index++) {
        const ZRRectangle rect = index < count ? (working ? displays[index].workarea : displays[index].viewport)
                                               : ZRRectangle{0, 0, 0, 0};
        // Width and height are turned into right and bottom edges: a rectangle at 100,50 sized 800
        // by 600 prints as "100,50,900,650".
        made = (index == 0 || ZRStringAppendNativeChar(text, '\n')) &&
               ZRStringAppendFormat(text, "%d,%d,%d,%d", int(rect.x), int(rect.y), int(rect.x) + rect.width,
                                    int(rect.y) + rect.height);
    }
    // The listing is no longer needed once the text is built, so it is freed before the result is
    // checked and both exits are covered.
    ZRMemoryDeallocate(displays);
    if (!made) {
        ZRErrorReset();
        if (text != nullptr)
            ZRValueRelease(text);
        return false;
    }
    *out = text;
    return true;
}
