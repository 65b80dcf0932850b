// The installer's verb statements over the payload archive and the system queries. Each node holds
// its operand expressions; Exec evaluates them as strings (a failure is the row's script error),
// then does its work and leaves its outcome in the result. Out of memory ends a statement with the
// error status alone.
//
// The archive is kept while an extraction or patch reads it: a close from a "payloadProgress"
// handler closes the payload for the script at once (another may be opened), and the archive is
// released when the last extraction reading it returns. An entry is checked before its output file
// is opened, and the output is a safe write that replaces the file only once the whole entry
// arrived intact, so a failed extraction or patch leaves the file as it was; the replaced file may
// also be the payload file itself, whose old bytes the open archive goes on reading.
#include "mode/installer_commands.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "exec/exec_context.h"
#include "exec/message_path.h"
#include "exec/parameter.h"
#include "exec/result.h"
#include "exec/secure_mode.h"
#include "exec/var_ref.h"
#include "exec/variable.h"
#include "foundation/auto_ref.h"
#include "foundation/error.h"
#include "foundation/memory.h"
#include "foundation/system.h"
#include "foundation/name.h"
#include "foundation/number.h"
#include "foundation/string.h"
#include "foundation/system_file.h"
#include "foundation/value.h"
#include "mode/image_section.h"
#include "mode/installer_queries.h"
#include "objects/object.h"
#include "platform/file_handle.h"
#include "platform/io_handle.h"
#include "storage/binary_patch.h"
#include "storage/zip_archive.h"
#include "syntax/expression.h"
#include "syntax/keyword_table.h"
#include "syntax/script_point.h"
#include "syntax/statement.h"

ZRPayloadArchiveState ZRpayloadarchive;

namespace {

// Parse error of a missing entry or file.
constexpr uint16_t kErrorParseOperand = 301;
// Execution errors of operands that cannot be evaluated.
constexpr ZRScriptErrorCode kErrorFileOperand = 0;
constexpr ZRScriptErrorCode kErrorEntry = 465;
constexpr ZRScriptErrorCode kErrorOutput = 465;
constexpr ZRScriptErrorCode kErrorPatchEntry = 858;
constexpr ZRScriptErrorCode kErrorSourceEntry = 859;
constexpr ZRScriptErrorCode kErrorPatchOutput = 827;
constexpr ZRScriptErrorCode kErrorModulePath = 828;
constexpr ZRScriptErrorCode kErrorFilePath = 829;
constexpr ZRScriptErrorCode kErrorKeyPath = 830;
constexpr ZRScriptErrorCode kErrorBalloon = 0;
// The prepositions "into" and "onto" share a code; "to" is a word of its own type.
constexpr uint32_t kPrepositionInto = 7;
constexpr uint32_t kToWordTo = 11;
// A ".payload" section's length word below this leaves no room for an archive.
constexpr uint32_t kPayloadMinimumLength = 17;
// The delimiter of the entry list: not a line end, which names could hold.
constexpr char kEntryDelimiter = 4;

void Fail(ZRExecContext& ctxt)
{
    ZRErrorReset();
    ctxt.SetStatus(kZRExecStatusError);
}

void Report(ZRExecContext& ctxt, const char* text)
{
    ZRExecContextSetResultToCString(&ctxt, text);
}

bool ParseOperand(ZRScriptPoint& sp, ZRExpression** out)
{
    return sp.ParseExpression(false, true, out) == kZRParseNormal;
}

bool SkipTo(ZRScriptPoint& sp)
{
    return ZRScriptPointSkipWord(sp, kZRKeywordTableFactors, kZRTokenTypeTo, kToWordTo);
}

bool AtEndOfStatement(ZRScriptPoint& sp)
{
    ZRScriptSymbol symbol;
    if (ZRScriptPointNext(sp, &symbol) != kZRParseNormal)
        return true;
    ZRScriptPointBackup(sp);
    return false;
}

void Release(const ZRPayloadArchiveState& payload)
{
    ZRZipClose(payload.archive);
}

void ReleaseArchive()
{
    Release(ZRpayloadarchive);
    ZRpayloadarchive = {};
}

// Holds the open archive for an extraction or patch. Uses nest, as a "payloadProgress" handler
// runs inside an extraction; the innermost is the head of a chain through the outer ones.
class ArchiveUse {
public:
    ArchiveUse() : m_payload(ZRpayloadarchive), m_outer(s_innermost) { s_innermost = this; }
    ~ArchiveUse()
    {
        s_innermost = m_outer;
        // Closed while in use: the last use of the archive releases it.
        if (m_payload.archive != ZRpayloadarchive.archive && !IsInUse(m_payload.archive))
            Release(m_payload);
    }
    ArchiveUse(const ArchiveUse&) = delete;
    ArchiveUse& operator=(const ArchiveUse&) = delete;

    static bool IsInUse(ZRZipArchive* archive)
    {
        for (ArchiveUse* use = s_innermost; use != nullptr; use = use->m_outer) {
            if (use->m_payload.archive == archive)
                return true;
        }
        return false;
    }

private:
    ZRPayloadArchiveState m_payload;
    ArchiveUse* m_outer;
    static inline ArchiveUse* s_innermost = nullptr;
};

// An archive an extraction is reading is only forgotten; that extraction releases it.
void ClosePayload()
{
    if (ZRpayloadarchive.archive != nullptr && ArchiveUse::IsInUse(ZRpayloadarchive.archive))
        ZRpayloadarchive = {};
    else
        ReleaseArchive();
}

// The base of the verb nodes: up to three operands, deleted with the node.
class InstallerVerbStatement : public ZRStatement {
public:
    ~InstallerVerbStatement() override
    {
        for (ZRExpression* operand : m_operands)
            delete operand;
    }

protected:
    ZRExpression* m_operands[3] = {};
};

template <typename T>
ZRStatement* Make()
{
    return new (std::nothrow) T();
}

// --- payload open [file]

class PayloadOpenCommand final : public InstallerVerbStatement {
public:
    ZRParseStatus Parse(ZRScriptPoint& sp) override
    {
        SetPosition(sp);
        if (AtEndOfStatement(sp))
            return kZRParseNormal;
        return ParseOperand(sp, &m_operands[0]) ? kZRParseNormal : kZRParseError;
    }

    void Exec(ZRExecContext& ctxt) override
    {
        ZRAutoRef<ZRStringRef> file;
        if (m_operands[0] != nullptr && !ctxt.EvalExprAsString(m_operands[0], kErrorFileOperand, file.Out()))
            return;
        // A payload from a file is a file read like any other; the program's own is not.
        if (m_operands[0] != nullptr && !ZRSecurityEnsureCanAccessDisk(&ctxt))
            return;
        if (ZRpayloadarchive.archive != nullptr)
            return;
        bool opened;
        if (m_operands[0] != nullptr) {
            char* native;
            if (!ZRSFilePathCopyNativeBytes(file.Get(), &native)) {
                ZRErrorReset();
                return Report(ctxt, "could not load paylod from file");
            }
            ZRIOHandle* handle = ZRPayloadOpenFile(native);
            ZRMemoryDeallocate(native);
            if (handle == nullptr)
                return Report(ctxt, "could not load paylod from file");
            opened = ZRZipOpenHandle(handle, &ZRpayloadarchive.archive);
        } else {
            uint64_t sectionLength;
            const uint8_t* section = ZRFindImageSection(".payload", &sectionLength);
            if (section == nullptr || sectionLength < 4)
                return Report(ctxt, "could not find payload");
            uint32_t size = uint32_t(section[0]) | (uint32_t(section[1]) << 8) | (uint32_t(section[2]) << 16) |
                            (uint32_t(section[3]) << 24);
            if (size < kPayloadMinimumLength)
                return Report(ctxt, "could not find payload");
            // A length word larger than the section must not send the reader past it.
            if (size > sectionLength - 4)
                return Report(ctxt, "could not open payload");
            opened = ZRZipOpen(section + 4, size, &ZRpayloadarchive.archive);
        }
        if (!opened) {
            bool outOfMemory = ZRErrorIsPending();
            ReleaseArchive();
            if (outOfMemory)
                return Fail(ctxt);
            // An archive of a form that is not read says so, rather than show part of itself.
            if (ZRZipGetLastError() == kZRZipErrorZip64)
                return Report(ctxt, "could not open payload: ZIP64 archives are not supported");
            return Report(ctxt, "could not open payload");
        }
        ZRExecContextClearResult(&ctxt);
    }
};

// --- payload close

class PayloadCloseCommand final : public InstallerVerbStatement {
public:
    void Exec(ZRExecContext&) override { ClosePayload(); }
};

// --- payload list

struct EntryList {
    ZRStringRef text;
    bool empty = true;
};

bool AppendName(void* context, ZRStringRef name)
{
    auto* list = static_cast<EntryList*>(context);
    bool appended = (list->empty || ZRStringAppendNativeChar(list->text, kEntryDelimiter)) &&
                    ZRStringAppend(list->text, name);
    list->empty = false;
    return appended;
}

class PayloadListCommand final : public InstallerVerbStatement {
public:
    void Exec(ZRExecContext& ctxt) override
    {
        if (ZRpayloadarchive.archive == nullptr)
            return Report(ctxt, "payload not open");
        ZRAutoRef<ZRStringRef> text;
        if (!ZRStringCreateMutable(0, text.Out()))
            return Fail(ctxt);
        EntryList list{text.Get()};
        if (!ZRZipForEachEntry(ZRpayloadarchive.archive, AppendName, &list) || !ctxt.SetIt(text.Get()))
            return Fail(ctxt);
    }
};

// --- payload describe entry

class PayloadDescribeCommand final : public InstallerVerbStatement {
public:
    ZRParseStatus Parse(ZRScriptPoint& sp) override
    {
        SetPosition(sp);
        if (!ParseOperand(sp, &m_operands[0]))
            return ZRScriptPointFail(sp, kErrorParseOperand);
        return kZRParseNormal;
    }

    void Exec(ZRExecContext& ctxt) override
    {
        ZRAutoRef<ZRStringRef> entry;
        if (!ctxt.EvalExprAsString(m_operands[0], kErrorEntry, entry.Out()))
            return;
        if (ZRpayloadarchive.archive == nullptr)
            return Report(ctxt, "payload not open");
        ZRZipEntryInfo info;
        if (!ZRZipDescribeEntry(ZRpayloadarchive.archive, entry.Get(), &info))
            return Report(ctxt, "describe failed");
        ZRAutoRef<ZRStringRef> text;
        if (!ZRStringFormat(text.Out(), ",%u,%u,,%u,", info.crc32, info.uncompressedSize, info.compressedSize) ||
            !ctxt.SetIt(text.Get()))
            return Fail(ctxt);
        ZRExecContextClearResult(&ctxt);
    }
};

// --- payload extract entry [to file]

class PayloadExtractCommand final : public InstallerVerbStatement {
public:
    ZRParseStatus Parse(ZRScriptPoint& sp) override
    {
        SetPosition(sp);
        if (!ParseOperand(sp, &m_operands[0]))
            return ZRScriptPointFail(sp, kErrorParseOperand);
        if (SkipTo(sp) && !ParseOperand(sp, &m_operands[1]))
            return ZRScriptPointFail(sp, kErrorParseOperand);
        return kZRParseNormal;
    }

    void Exec(ZRExecContext& ctxt) override
    {
        ZRAutoRef<ZRStringRef> entry, file;
        if (!ctxt.EvalExprAsString(m_operands[0], kErrorEntry, entry.Out()) ||
            (m_operands[1] != nullptr && !ctxt.EvalExprAsString(m_operands[1], kErrorOutput, file.Out())))
            return;
        // Into "it" nothing reaches the disk; into a file it is a file write like any other.
        if (file.Get() != nullptr && ZRStringGetLength(file.Get()) != 0 && !ZRSecurityEnsureCanAccessDisk(&ctxt))
            return;
        if (ZRpayloadarchive.archive == nullptr)
            return Report(ctxt, "payload not open");
        ZRPayloadExtractContext extract{&ctxt, ZRtarget, entry.Get(), nullptr, nullptr};
        ZRContainer it;
        ZRVarRef* itReference = ctxt.GetIt();
        if (itReference != nullptr) {
            if (!itReference->EvalContainer(ctxt, it) || !it.Set(ctxt, kZREmptyString, kZRPutInto))
                return Fail(ctxt);
            extract.it = &it;
        }
        if (!ZRZipCheckEntry(ZRpayloadarchive.archive, entry.Get()))
            return Report(ctxt, "extract failed");
        if (file.Get() != nullptr && ZRStringGetLength(file.Get()) != 0 &&
            !ZRSFileReplacementCreate(file.Get(), &extract.file)) {
            ZRErrorReset();
            return Report(ctxt, "could not open file");
        }
        bool extracted;
        {
            ArchiveUse use;
            extracted = ZRZipExtractEntry(ZRpayloadarchive.archive, entry.Get(), ZRPayloadProgressCallback, &extract);
        }
        bool outOfMemory = ZRErrorIsPending();
        if (extract.file != nullptr) {
            if (extracted && !outOfMemory) {
                extracted = ZRSFileReplacementCommit(extract.file);
                ZRErrorReset();
            } else {
                ZRSFileReplacementDiscard(extract.file);
            }
        } else if (extract.it != nullptr && extracted && !outOfMemory) {
            // The gathered block becomes the value itself: the entry is held once.
            ZRAutoRef<ZRStringRef> text;
            if (extract.length == 0) {
                ZRMemoryDeallocate(std::exchange(extract.bytes, nullptr));
            } else if (!ZRStringCreateWithNativeCharBufferAndRelease(reinterpret_cast<char*>(extract.bytes),
                                                                     extract.length, extract.capacity, text.Out())) {
                outOfMemory = true;
            } else {
                extract.bytes = nullptr;
                if (!it.Set(ctxt, text.Get(), kZRPutInto))
                    outOfMemory = true;
            }
        }
        ZRMemoryDeallocate(extract.bytes);
        if (outOfMemory)
            return Fail(ctxt);
        if (extracted)
            ZRExecContextClearResult(&ctxt);
        else
            Report(ctxt, "extract failed");
    }
};

// --- payload patch entry to source into file

class PayloadPatchCommand final : public InstallerVerbStatement {
public:
    ZRParseStatus Parse(ZRScriptPoint& sp) override
    {
        SetPosition(sp);
        if (ParseOperand(sp, &m_operands[0]) && SkipTo(sp) && ParseOperand(sp, &m_operands[1]) &&
            ZRScriptPointSkipWord(sp, kZRKeywordTableFactors, kZRTokenTypePreposition, kPrepositionInto) &&
            ParseOperand(sp, &m_operands[2]))
            return kZRParseNormal;
        return kZRParseError;
    }

    void Exec(ZRExecContext& ctxt) override
    {
        ZRAutoRef<ZRStringRef> patchEntry, sourceEntry, output;
        if (!ctxt.EvalExprAsString(m_operands[0], kErrorPatchEntry, patchEntry.Out()) ||
            !ctxt.EvalExprAsString(m_operands[1], kErrorSourceEntry, sourceEntry.Out()) ||
            !ctxt.EvalExprAsString(m_operands[2], kErrorPatchOutput, output.Out()) ||
            !ZRSecurityEnsureCanAccessDisk(&ctxt))
            return;
        if (ZRpayloadarchive.archive == nullptr)
            return Report(ctxt, "payload not open");
        uint8_t *patchBytes = nullptr, *sourceBytes = nullptr;
        uint32_t patchSize = 0, sourceSize = 0;
        bool patched = false;
        {
            ArchiveUse use;
            if (ZRZipReadEntry(ZRpayloadarchive.archive, patchEntry.Get(), &patchBytes, &patchSize) &&
                ZRZipReadEntry(ZRpayloadarchive.archive, sourceEntry.Get(), &sourceBytes, &sourceSize)) {
                ZRPatchReader patch(patchBytes, patchSize), source(sourceBytes, sourceSize);
                ZRPatchWriter writer(output.Get());
                patched = ZRBinaryPatchApply(patch, source, writer);
            }
        }
        ZRMemoryDeallocate(patchBytes);
        ZRMemoryDeallocate(sourceBytes);
        if (ZRErrorIsPending())
            return Fail(ctxt);
        if (patched)
            ZRExecContextClearResult(&ctxt);
        else
            Report(ctxt, "patch failed");
    }
};

// --- the system queries

class OneOperandStatement : public InstallerVerbStatement {
public:
    ZRParseStatus Parse(ZRScriptPoint& sp) override
    {
        SetPosition(sp);
        return ParseOperand(sp, &m_operands[0]) ? kZRParseNormal : kZRParseError;
    }
};

class ListTasksWithModuleCommand final : public OneOperandStatement {
public:
    void Exec(ZRExecContext& ctxt) override
    {
        ZRAutoRef<ZRStringRef> module, tasks;
        if (!ctxt.EvalExprAsString(m_operands[0], kErrorModulePath, module.Out()))
            return;
        if (!ZRListTasksWithModule(module.Get(), tasks.Out()))
            return Fail(ctxt);
        ZRExecContextSetResult(&ctxt, tasks.Get());
    }
};

class CanDeleteKeyCommand final : public OneOperandStatement {
public:
    void Exec(ZRExecContext& ctxt) override
    {
        ZRAutoRef<ZRStringRef> key;
        if (ctxt.EvalExprAsString(m_operands[0], kErrorKeyPath, key.Out()))
            ZRExecContextSetResult(&ctxt, ZRCanDeleteKey(key.Get()) ? kZRTrue : kZRFalse);
    }
};

class CanDeleteFileCommand final : public OneOperandStatement {
public:
    void Exec(ZRExecContext& ctxt) override
    {
        ZRAutoRef<ZRStringRef> path;
        if (ctxt.EvalExprAsString(m_operands[0], kErrorFilePath, path.Out()))
            ZRExecContextSetResult(&ctxt, ZRCanDeleteFile(path.Get()) ? kZRTrue : kZRFalse);
    }
};

// bounce and bounceCancel ask for attention from a dock this system does not have.
class NothingCommand final : public InstallerVerbStatement {
public:
    void Exec(ZRExecContext&) override {}
};

class ShowBalloonCommand final : public InstallerVerbStatement {
public:
    ZRParseStatus Parse(ZRScriptPoint& sp) override
    {
        SetPosition(sp);
        return ParseOperand(sp, &m_operands[0]) && ParseOperand(sp, &m_operands[1]) ? kZRParseNormal : kZRParseError;
    }

    void Exec(ZRExecContext& ctxt) override
    {
        ZRAutoRef<ZRStringRef> title, text;
        if (!ctxt.EvalExprAsString(m_operands[0], kErrorBalloon, title.Out()) ||
            !ctxt.EvalExprAsString(m_operands[1], kErrorBalloon, text.Out()))
            return;
        if (!ZRShowNotificationBalloon(title.Get(), text.Get()))
            Fail(ctxt);
    }
};

// A plain word of the script equal to the text, case included.
bool TokenIsWord(ZRScriptPoint& sp, const char* word)
{
    if (sp.GetLastSymbol() != kZRScriptSymbolIdentifier || sp.GetTokenLength() != strlen(word))
        return false;
    const char16_t* chars = sp.GetTokenChars();
    for (uint32_t i = 0; i < sp.GetTokenLength(); ++i) {
        if (chars[i] != char16_t(uint8_t(word[i])))
            return false;
    }
    return true;
}

bool NextWordIs(ZRScriptPoint& sp, const char* word)
{
    ZRScriptSymbol symbol;
    if (ZRScriptPointNext(sp, &symbol) != kZRParseNormal)
        return false;
    if (TokenIsWord(sp, word))
        return true;
    ZRScriptPointBackup(sp);
    return false;
}

}  // namespace

const ZRInstallerVerb ZRInstallerVerbTable[12] = {
    {"payload", "open", Make<PayloadOpenCommand>},
    {"payload", "close", Make<PayloadCloseCommand>},
    {"payload", "list", Make<PayloadListCommand>},
    {"payload", "describe", Make<PayloadDescribeCommand>},
    {"payload", "extract", Make<PayloadExtractCommand>},
    {"payload", "patch", Make<PayloadPatchCommand>},
    {"listTasksWithModule", nullptr, Make<ListTasksWithModuleCommand>},
    {"canDeleteKey", nullptr, Make<CanDeleteKeyCommand>},
    {"canDeleteFile", nullptr, Make<CanDeleteFileCommand>},
    {"bounce", nullptr, Make<NothingCommand>},
    {"bounceCancel", nullptr, Make<NothingCommand>},
    {"showBalloon", nullptr, Make<ShowBalloonCommand>},
};

ZRParseStatus ZRInstallerVerbParse(ZRScriptPoint& sp, ZRStatement** out)
{
    ZRScriptPoint start(sp);
    ZRScriptSymbol symbol;
    ZRParseStatus read = ZRScriptPointNext(sp, &symbol);
    if (read == kZRParseError)
        return kZRParseError;
    if (read == kZRParseNormal) {
        for (const ZRInstallerVerb& row : ZRInstallerVerbTable) {
            if (!TokenIsWord(sp, row.verb))
                continue;
            if (row.secondWord != nullptr) {
                // The verb's token stays current while the second word is looked for.
                ZRScriptPoint atVerb(sp);
                if (!NextWordIs(sp, row.secondWord)) {
                    sp = atVerb;
                    continue;
                }
            }
            ZRStatement* node = row.create();
            if (node == nullptr)
                return kZRParseError;
            *out = node;
            return node->Parse(sp);
        }
    }
    sp = start;
    return kZRParseNoMatch;
}

ZRIOHandle* ZRPayloadOpenFile(const char* path)
{
    ZRIOHandle* handle = ZRPlatformFileHandleOpen(path, kZRPlatformFileOpenRead);
    if (handle == nullptr)
        return nullptr;
    // A size cut to 32 bits would make the reader look for the directory in the wrong place.
    uint64_t size = handle->GetFileSize();
    if (size == 0 || size > UINT32_MAX) {
        handle->Close();
        return nullptr;
    }
    return handle;
}

void ZRPayloadClose()
{
    ClosePayload();
}

bool ZRPayloadProgressCallback(void* context, const uint8_t* bytes, uint32_t count, uint32_t offset,
                               uint32_t total)
{
    auto* extract = static_cast<ZRPayloadExtractContext*>(context);
    ZRExecContext& ctxt = *extract->ctxt;
    if (extract->file != nullptr) {
        // A write that fails is the extraction's failure, reported as such, not an error.
        if (!ZRSFileReplacementWrite(extract->file, bytes, count)) {
            ZRErrorReset();
            return false;
        }
    } else if (extract->it != nullptr) {
        if (count > UINT32_MAX - 1 - extract->length)
            return false;
        const uint32_t needed = extract->length + count + 1;
        if (needed > extract->capacity) {
            // The record's size is where the block stops growing when it tells the truth; a size
            // that lies costs at most twice what comes. A large block grows in place.
            uint64_t capacity = std::max<uint64_t>(needed, std::min<uint64_t>(uint64_t(total) + 1,
                                                                            uint64_t(extract->capacity) * 2));
            capacity = std::min<uint64_t>(std::max<uint64_t>(capacity, needed), UINT32_MAX);
            void* grown;
            if (!ZRSMemoryCanProvide(capacity) || !ZRMemoryReallocate(extract->bytes, capacity, &grown)) {
                ZRErrorReset();
                return false;
            }
            extract->bytes = static_cast<uint8_t*>(grown);
            extract->capacity = uint32_t(capacity);
        }
        std::memcpy(extract->bytes + extract->length, bytes, count);
        extract->length += count;
    }
    ZRObject* target = extract->target.Get();
    if (target == nullptr)
        return true;
    ZRAutoRef<ZRNumberRef> done, all;
    ZRAutoRef<ZRNameRef> message;
    ZRParameter* parameters = nullptr;
    if (!ZRNumberCreateWithUnsignedInteger(offset + count, done.Out()) ||
        !ZRNumberCreateWithUnsignedInteger(total, all.Out()) ||
        !ZRNameCreateWithNativeChars("payloadProgress", 15, message.Out()))
        return false;
    ZRValueRef values[] = {extract->entryName, done.Get(), all.Get()};
    if (!ZRParameterListCreateWithValues(values, &parameters))
        return false;
    target->SendNotice(message.Get(), parameters);
    ZRParameterListDelete(parameters);
    // What the handler did does not stop the extraction; an error it left is its own.
    return true;
}
