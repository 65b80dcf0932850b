// The registry over its file store. The store is text, one record a line, fields separated by
// tabs and every byte below 0x20 and "%" written as %XX:
//   K <key path>                                   a key
//   V <key path> <value name> <type> <data>        a value
// Key paths begin with the root's store name; HKEY_LOCAL_MACHINE_32 is the store name of the
// 32-bit view. String values are stored as UTF-8 with one terminating zero byte, so that what a
// read strips matches what a write added. Every operation reads the whole store; a change writes
// it back whole under the store's lock.
#include "system/registry.h"

#include <strings.h>

#include <cstring>
#include <map>
#include <new>
#include <string>
#include <vector>

#include "foundation/auto_ref.h"
#include "foundation/data.h"
#include "foundation/error.h"
#include "foundation/memory.h"
#include "foundation/string.h"
#include "foundation/string_encoding.h"
#include "foundation/string_mutation.h"
#include "foundation/text_to_number.h"
#include "foundation/value.h"
#include "platform/registry_file.h"

namespace {

// Maps a root name a script may write to the top-level tree used in the store. The two trees
// differ only for HKEY_LOCAL_MACHINE_32, which reads its own tree and writes to
// HKEY_LOCAL_MACHINE, so an operation has to pick the column that fits what it does.
struct Root {
    const char* name;
    const char* readStore;   // the tree reads see
    const char* writeStore;  // the tree writes change
};

// SplitPath matches the first column without regard to case. IsRootPath compares the second column
// exactly, so its spelling has to be the one Join puts into key paths.
constexpr Root kRoots[] = {
    {"HKEY_CLASSES_ROOT", "HKEY_CLASSES_ROOT", "HKEY_CLASSES_ROOT"},
    {"HKEY_CURRENT_USER", "HKEY_CURRENT_USER", "HKEY_CURRENT_USER"},
    {"HKEY_LOCAL_MACHINE", "HKEY_LOCAL_MACHINE", "HKEY_LOCAL_MACHINE"},
    {"HKEY_LOCAL_MACHINE_32", "HKEY_LOCAL_MACHINE_32", "HKEY_LOCAL_MACHINE"},
    {"HKEY_LOCAL_MACHINE_64", "HKEY_LOCAL_MACHINE", "HKEY_LOCAL_MACHINE"},
    {"HKEY_USERS", "HKEY_USERS", "HKEY_USERS"},
    {"HKEY_PERFORMANCE_DATA", "HKEY_PERFORMANCE_DATA", "HKEY_PERFORMANCE_DATA"},
    {"HKEY_CURRENT_CONFIG", "HKEY_CURRENT_CONFIG", "HKEY_CURRENT_CONFIG"},
    {"HKEY_DYN_DATA", "HKEY_DYN_DATA", "HKEY_DYN_DATA"},
};

// The table is searched both ways. By name, "sz" and "string" both give 1; by number, 1 gives
// "string", because that row comes before "sz".
struct TypeName {
    const char* name;
    uint32_t type;
};

// In this order: the first row of a number names it.
constexpr TypeName kTypeNames[] = {
    {"binary", 3}, {"dword", 4}, {"dwordlittleendian", 4}, {"dwordbigendian", 5}, {"expandsz", 2},
    {"link", 6},   {"multisz", 7}, {"none", 0}, {"resourcelist", 8}, {"string", 1},
    {"sz", 1},     {"qword", 11}, {"qwordlittleendian", 11},
};

// A value of this type is stored without bytes and reads back as an empty string, whatever was
// passed in.
constexpr uint32_t kTypeNone = 0;
constexpr uint32_t kTypeString = 1;
constexpr uint32_t kTypeExpandString = 2;
constexpr uint32_t kTypeDword = 4;
constexpr uint32_t kTypeDwordBigEndian = 5;
constexpr uint32_t kTypeLink = 6;
constexpr uint32_t kTypeMultiString = 7;
constexpr uint32_t kTypeQword = 11;

// Decides both directions of conversion: for these types a write takes a string and adds a zero
// byte, and a read gives a string instead of data.
bool IsStringType(uint32_t type)
{
    return type == kTypeString || type == kTypeExpandString || type == kTypeLink || type == kTypeMultiString;
}

struct Value {
    std::string name;
    // The caseless form of the name, which lookups compare; name keeps the spelling that is
    // written to the file.
    std::string folded;
    uint32_t type;
    // Raw bytes, which may include zeros, so the length comes from the string object and not from
    // a terminator.
    std::string data;
};

struct Key {
    // The spelling from when the key was first made. The map key holds the folded form, so listing
    // has to take names from here.
    std::string path;
    std::vector<Value> values;
};

// Keys by their folded path.
using Store = std::map<std::string, Key>;

// Copies by count, so zero bytes inside the text survive, then frees the converted buffer. On
// false, out is unchanged.
bool Utf8Of(ZRStringRef text, std::string* out)
{
    char* bytes;
    size_t count;
    if (!ZRStringConvertToUTF8(text, &bytes, &count))
        return false;
    out->assign(bytes, count);
    ZRMemoryDeallocate(bytes);
    return true;
}

// The text's caseless form, as UTF-8.
bool Fold(const std::string& text, std::string* out)
{
    // Folding edits its string in place, so the decoded text is first appended to a mutable one.
    // Both key paths and value names go through here, which is why "Software" and "SOFTWARE" meet
    // in one entry.
    ZRAutoRef<ZRStringRef> decoded, folded;
    return ZRStringCreateWithBytes(text.data(), text.size(), kZRStringEncodingUTF8, false, decoded.Out()) &&
           ZRStringCreateMutable(0, folded.Out()) && ZRStringAppend(folded.Get(), decoded.Get()) &&
           ZRStringFold(folded.Get(), kZRStringOptionCaseless) && Utf8Of(folded.Get(), out);
}

// Keeps tabs and newlines inside a field from being taken as separators: a tab becomes %09, and
// "%" itself becomes %25 so that Unescape can tell it from an escape. UTF-8 bytes above 0x7F pass
// unchanged.
std::string Escape(const std::string& field)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    // The unsigned type matters: as a negative char, a byte above 0x7F would pass the test below
    // 0x20 and index kHex out of range.
    for (unsigned char c : field) {
        if (c < 0x20 || c == '%') {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        } else {
            out += char(c);
        }
    }
    return out;
}

std::string Unescape(const std::string& field)
{
    std::string out;
    for (size_t i = 0; i < field.size(); ++i) {
        // A "%" without two hex digits after it is kept as it stands, so "100%" reads as "100%".
        if (field[i] == '%' && i + 2 < field.size() && ZRHexDigitValue(field[i + 1]) >= 0 && ZRHexDigitValue(field[i + 2]) >= 0) {
            out += char(ZRHexDigitValue(field[i + 1]) * 16 + ZRHexDigitValue(field[i + 2]));
            // Steps over both digits, so decoded output is not decoded again: "%2541" gives "%41",
            // not "A".
            i += 2;
        } else {
            out += field[i];
        }
    }
    return out;
}

// The key at path, made with every key above it when missing.
bool MakeKey(Store& store, const std::string& path, Key** out)
{
    Key* key = nullptr;
    // Each pass takes a longer prefix: "A\B\C" makes A, then A\B, then A\B\C. When no separator is
    // left, end is npos, substr takes the whole path, and the loop stops after that key.
    for (size_t end = path.find('\\');; end = path.find('\\', end + 1)) {
        std::string part = path.substr(0, end);
        std::string folded;
        if (!Fold(part, &folded))
            return false;
        // An existing key keeps its values and its first spelling. Map nodes do not move on
        // insertion, so the pointer taken below stays valid as more keys are added.
        auto [entry, made] = store.try_emplace(folded);
        if (made)
            entry->second.path = part;
        key = &entry->second;
        if (end == std::string::npos)
            break;
    }
    *out = key;
    return true;
}

// Adds the records of the text to store. Lines of an unknown kind or with too few fields are
// skipped and so are absent from what Serialize writes back; false comes only from a failed Fold.
bool Parse(const std::string& contents, Store& store)
{
    for (size_t line = 0; line < contents.size();) {
        size_t end = contents.find('\n', line);
        if (end == std::string::npos)
            end = contents.size();
        std::vector<std::string> fields;
        for (size_t start = line;;) {
            size_t tab = contents.find('\t', start);
            // The search runs over the whole text, so a tab past the end belongs to a later line
            // and this field is the last one.
            if (tab == std::string::npos || tab > end)
                tab = end;
            // Unescaping follows the split, so a tab restored from %09 cannot cut the field in
            // two.
            fields.push_back(Unescape(contents.substr(start, tab - start)));
            if (tab == end)
                break;
            start = tab + 1;
        }
        Key* key;
        // Even an empty line yields one field, so fields[0] exists. A V record makes its key when
        // no K record came before it, and fields beyond those needed are ignored.
        if ((fields[0] == "K" && fields.size() >= 2) || (fields[0] == "V" && fields.size() >= 5)) {
            if (!MakeKey(store, fields[1], &key))
                return false;
            if (fields[0] == "V") {
                Value value{fields[2], "", uint32_t(std::strtoul(fields[3].c_str(), nullptr, 10)), fields[4]};
                if (!Fold(value.name, &value.folded))
                    return false;
                key->values.push_back(std::move(value));
            }
        }
        // Without a final newline, end is the text's size, and this step goes past it and ends the
        // loop.
        line = end + 1;
    }
    return true;
}

// The K line keeps a key that has no values. Map order puts a path before the paths it begins, so
// a parent's record is read back before its children and its own spelling wins over the one in
// their paths.
std::string Serialize(const Store& store)
{
    std::string out;
    for (const auto& [folded, key] : store) {
        out += "K\t" + Escape(key.path) + "\n";
        for (const Value& value : key.values)
            out += "V\t" + Escape(key.path) + "\t" + Escape(value.name) + "\t" + std::to_string(value.type) + "\t" +
                   Escape(value.data) + "\n";
    }
    return out;
}

// A key path cut into root, subkey and value name: the root before the first "\", the value
// after the last, the subkey between (empty when there is one "\" or none).
struct Split {
    // Stays null when rootName is not in kRoots; SplitPath still succeeds, and each caller chooses
    // its answer.
    const Root* root = nullptr;
    bool hasSeparator = false;
    std::string rootName;
    // For "HKEY_USERS\A\B\C" this is "A\B", valueName is "C" and afterRoot is "A\B\C". Query and
    // set use the first two; delete, list and the existence test take afterRoot as a key.
    std::string subkey;
    std::string valueName;
    std::string afterRoot;  // everything after the first "\"
};

bool SplitPath(ZRStringRef path, Split* out)
{
    std::string text;
    if (!Utf8Of(path, &text))
        return false;
    size_t first = text.find('\\');
    out->hasSeparator = first != std::string::npos;
    out->rootName = text.substr(0, first);
    if (out->hasSeparator) {
        size_t last = text.rfind('\\');
        out->valueName = text.substr(last + 1);
        out->afterRoot = text.substr(first + 1);
        // With a single separator last equals first, and the length would wrap to the largest
        // size_t, putting the value name into the subkey as well.
        if (last > first)
            out->subkey = text.substr(first + 1, last - first - 1);
    }
    for (const Root& root : kRoots)
        if (strcasecmp(root.name, out->rootName.c_str()) == 0)
            out->root = &root;
    return true;
}

// An empty subkey gives the bare root name; a trailing "\" would fold to a different map key and
// the root would not be found.
std::string Join(const char* store, const std::string& subkey)
{
    return subkey.empty() ? std::string(store) : std::string(store) + "\\" + subkey;
}

// The key at the path, or null.
bool FindKey(Store& store, const std::string& path, Key** out)
{
    // A missing key is not a failure: the result is true with *out null. The pointer refers into
    // store and lasts only as long as the entry does.
    std::string folded;
    if (!Fold(path, &folded))
        return false;
    auto found = store.find(folded);
    *out = found == store.end() ? nullptr : &found->second;
    return true;
}

// Lets a root count as present when the store has no record for it. An exact comparison is enough
// because callers pass paths that Join built from readStore.
bool IsRootPath(const std::string& path)
{
    for (const Root& root : kRoots)
        if (path == root.readStore)
            return true;
    return false;
}

// Reads the store; false with nothing pending when the file cannot be read.
bool Load(Store& store, bool* readable)
{
    // An unreadable file gives true with *readable false and store untouched, so callers must test
    // both. False means that Parse failed.
    std::string contents;
    *readable = ZRPlatformRegistryRead(&contents);
    return !*readable || Parse(contents, store);
}

// Reports a refusal as text in *error while the operation itself returns true; false means that
// even the text could not be made.
bool SetError(ZRStringRef* error, const char* text)
{
    return ZRStringCreateWithCString(text, error);
}

// Runs an edit of the store under its lock. The edit answers false with an error pending, or
// sets *failed when the store is to be left as it was.
template <typename Edit>
struct Change {
    Edit edit;
    bool failed = false;
    // Tells the caller of RunChange whether a false result came from parsing or the edit, or from
    // the update of the file.
    bool errorPending = false;
};

template <typename Edit>
bool RunChange(Change<Edit>& change)
{
    // The step captures nothing and reaches the edit through context. It parses the contents it is
    // handed, so the edit works on the state seen under the lock and not on an earlier Load.
    auto step = [](void* context, std::string* contents) {
        auto* self = static_cast<Change<Edit>*>(context);
        Store store;
        if (!Parse(*contents, store) || !self->edit(store)) {
            self->errorPending = true;
            return false;
        }
        if (self->failed)
            return false;
        *contents = Serialize(store);
        return true;
    };
    return ZRPlatformRegistryUpdate(step, &change);
}

// The standard strings and containers throw when memory runs out; this turns that into the
// engine's own pending error. Each operation that uses them runs its whole body in here.
template <typename F>
bool Guarded(F body)
{
    try {
        return body();
    } catch (const std::bad_alloc&) {
        return ZRErrorThrowOutOfMemory();
    }
}

}  // namespace

// Matches without regard to case, so "DWORD" gives 4. A null or unknown name gives the string
// type, not an error.
uint32_t ZRSystemRegistryTypeFromName(ZRStringRef name)
{
    if (name != nullptr)
        for (const TypeName& row : kTypeNames)
            if (ZRStringIsEqualToCString(name, row.name, kZRStringOptionCaseless))
                return row.type;
    return kTypeString;
}

void ZRSystemSetRegistryLocation(const char* path)
{
    ZRPlatformRegistrySetLocation(path);
}

// Looks for a value first, then for a key at the same path. On true, either *error holds a refusal
// or the outcome is in *value and *typeName, which may both be null for a value without bytes.
bool ZRSystemQueryRegistry(ZRStringRef path, ZRValueRef* value, ZRStringRef* typeName, ZRStringRef* error)
{
    return Guarded([&] {
        *value = nullptr;
        *typeName = nullptr;
        *error = nullptr;
        Split split;
        if (!SplitPath(path, &split))
            return false;
        if (!split.hasSeparator) {
            ZRAutoRef<ZRStringRef> empty;
            if (!ZRStringCreateWithCString("", empty.Out()) || !SetError(error, "no key"))
                return false;
            *value = empty.Take();
            return true;
        }
        Store store;
        bool readable;
        if (!Load(store, &readable))
            return false;
        if (split.root == nullptr || !readable)
            return SetError(error, "bad key");
        Key* key;
        std::string keyPath = Join(split.root->readStore, split.subkey);
        if (!FindKey(store, keyPath, &key))
            return false;
        // A root without a record goes on with key null: it has no values to search, but the path
        // may still turn out to name a key.
        if (key == nullptr && !IsRootPath(keyPath))
            return SetError(error, "bad key");
        std::string folded;
        if (!Fold(split.valueName, &folded))
            return false;
        const Value* found = nullptr;
        if (key != nullptr)
            for (const Value& v : key->values)
                if (v.folded == folded)
                    found = &v;
        // No such value, so the whole path is tried as a key. If it is one, the answer is an empty
        // string of type "none", which sets it apart from a path that names nothing.
        if (found == nullptr) {
            Key* asKey;
            if (!FindKey(store, keyPath + "\\" + split.valueName, &asKey))
                return false;
            if (asKey == nullptr)
                return SetError(error, "can't find key");
            return ZRStringCreateWithCString("", reinterpret_cast<ZRStringRef*>(value)) &&
                   ZRStringCreateWithCString("none", typeName);
        }
        // Leaves all three outputs null. A string written by ZRSystemSetRegistry has at least its
        // zero byte and does not end here; a value written with kTypeNone does.
        if (found->data.empty())
            return true;
        for (const TypeName& row : kTypeNames)
            if (row.type == found->type) {
                if (!ZRStringCreateWithCString(row.name, typeName))
                    return false;
                break;
            }
        // A number without a row gets an empty type name, and its bytes are returned as data
        // below.
        if (*typeName == nullptr && !ZRStringCreateWithCString("", typeName))
            return false;
        std::string data = found->data;
        if (found->type == kTypeNone)
            data.clear();
        // Drops the trailing zeros of a string, so "abc\0" gives "abc". A multi-string gets one
        // back to end its last item: "a\0b\0\0" is cut to three bytes, then widened to four,
        // "a\0b\0".
        if (IsStringType(found->type) && found->type != kTypeLink) {
            size_t length = data.size();
            while (length > 0 && data[length - 1] == 0)
                --length;
            if (found->type == kTypeMultiString && length < data.size())
                ++length;
            data.resize(length);
        }
        if (IsStringType(found->type) || found->type == kTypeNone)
            return ZRStringCreateWithBytes(data.data(), data.size(), kZRStringEncodingUTF8, false,
                                           reinterpret_cast<ZRStringRef*>(value));
        // Numbers are not decoded: a dword comes back as its four stored bytes.
        return ZRDataCreateWithBytes(reinterpret_cast<const uint8_t*>(data.data()), uint32_t(data.size()),
                                     reinterpret_cast<ZRDataRef*>(value));
    });
}

// An empty string or empty data deletes the value. A null value does not: it stores zero bytes,
// which the types of fixed width refuse.
bool ZRSystemSetRegistry(ZRStringRef path, ZRValueRef value, uint32_t type, ZRStringRef* error)
{
    return Guarded([&] {
        *error = nullptr;
        Split split;
        if (!SplitPath(path, &split))
            return false;
        if (split.root == nullptr)
            return SetError(error, "bad key");
        // A value needs a key below the root, so "HKEY_CURRENT_USER\Name" is refused here, before
        // the store is touched.
        if (split.subkey.empty())
            return SetError(error, "bad key specified");
        // The bytes to store, and whether the value is empty.
        std::string data;
        bool empty = false;
        if (value != nullptr && type != kTypeNone) {
            ZRValueTypeCode kind = ZRValueGetTypeCode(value);
            // The value must already be of the kind its type calls for, a string for the string
            // types and data for the rest; a mismatch returns false without text in *error.
            if (IsStringType(type)) {
                if (kind != kZRValueTypeCodeString)
                    return false;
                if (!Utf8Of(ZRStringRef(value), &data))
                    return false;
                // Measured before the zero byte is added; afterwards data would never be empty and
                // deletion could not be recognised.
                empty = data.empty();
                data += '\0';
            } else {
                if (kind != kZRValueTypeCodeData)
                    return false;
                ZRDataRef bytes = ZRDataRef(value);
                data.assign(reinterpret_cast<const char*>(ZRDataGetBytePtr(bytes)), ZRDataGetLength(bytes));
                empty = data.empty();
            }
        } else if (value != nullptr) {
            // With kTypeNone the content is not stored, but an empty string or empty data still
            // asks for deletion.
            empty = ZRValueGetTypeCode(value) == kZRValueTypeCodeString ? ZRStringIsEmpty(ZRStringRef(value))
                    : ZRValueGetTypeCode(value) == kZRValueTypeCodeData ? ZRDataGetLength(ZRDataRef(value)) == 0
                                                                        : false;
        }
        // The edit sets this by reference for a refusal that is not an engine error. It returns
        // true in that case, so the store is still written, including any keys MakeKey added.
        const char* outcome = nullptr;
        std::string keyPath = Join(split.root->writeStore, split.subkey);
        auto edit = [&](Store& store) {
            Key* key;
            if (!MakeKey(store, keyPath, &key))
                return false;
            std::string folded;
            if (!Fold(split.valueName, &folded))
                return false;
            auto found = key->values.begin();
            while (found != key->values.end() && found->folded != folded)
                ++found;
            if (empty) {
                if (found == key->values.end())
                    outcome = "can't delete value";
                else
                    key->values.erase(found);
                return true;
            }
            // Zero means that any length will do. A dword must have exactly 4 bytes and a qword 8.
            size_t width = type == kTypeDword || type == kTypeDwordBigEndian ? 4 : type == kTypeQword ? 8 : 0;
            if (width != 0 && data.size() != width) {
                outcome = "can't set value";
                return true;
            }
            // A new value goes to the end of the list. An existing one keeps its place and its
            // first spelling, and only its type and data change.
            if (found == key->values.end())
                key->values.push_back(Value{split.valueName, folded, type, data});
            else
                *found = Value{found->name, folded, type, data};
            return true;
        };
        Change<decltype(edit)> change{edit};
        if (!RunChange(change)) {
            // Without a pending error, the update of the file itself did not succeed, and the
            // script gets a text instead.
            if (change.errorPending)
                return false;
            return SetError(error, "can't create key");
        }
        return outcome == nullptr || SetError(error, outcome);
    });
}

// Takes the whole path as a key and removes it with everything below it; a single value is deleted
// by setting it to empty instead.
bool ZRSystemDeleteRegistry(ZRStringRef path, ZRStringRef* error)
{
    return Guarded([&] {
        *error = nullptr;
        Split split;
        if (!SplitPath(path, &split))
            return false;
        // Refuses a bare root, with or without a trailing "\", so a whole root tree cannot be
        // removed. This comes before the root check, so an unknown name alone also gives "no key".
        if (split.afterRoot.empty())
            return SetError(error, "no key");
        if (split.root == nullptr)
            return SetError(error, "bad key");
        std::string keyPath = Join(split.root->writeStore, split.afterRoot);
        bool removed = false;
        auto edit = [&](Store& store) {
            std::string folded;
            if (!Fold(keyPath, &folded))
                return false;
            // The added "\" limits the prefix to real descendants: deleting "a\b" takes "a\b\c"
            // but leaves "a\bc".
            std::string below = folded + "\\";
            for (auto entry = store.begin(); entry != store.end();) {
                if (entry->first == folded || entry->first.compare(0, below.size(), below) == 0) {
                    // erase returns the next entry, so the loop must not advance again after it.
                    entry = store.erase(entry);
                    removed = true;
                } else {
                    ++entry;
                }
            }
            return true;
        };
        Change<decltype(edit)> change{edit};
        if (!RunChange(change) && change.errorPending)
            return false;
        return removed || SetError(error, "could not delete key");
    });
}

// Gives the names of the direct subkeys, one a line, in the order of their folded paths. A key
// without subkeys gives an empty string and no error.
bool ZRSystemListRegistry(ZRStringRef path, ZRStringRef* list, ZRStringRef* error)
{
    return Guarded([&] {
        *list = nullptr;
        *error = nullptr;
        Split split;
        if (!SplitPath(path, &split))
            return false;
        if (split.root == nullptr)
            return SetError(error, "bad key");
        Store store;
        bool readable;
        if (!Load(store, &readable))
            return false;
        if (!readable)
            return SetError(error, "bad key");
        std::string keyPath = Join(split.root->readStore, split.afterRoot);
        Key* key;
        if (!FindKey(store, keyPath, &key))
            return false;
        if (key == nullptr && !IsRootPath(keyPath))
            return SetError(error, "bad key");
        std::string folded;
        if (!Fold(keyPath, &folded))
            return false;
        std::string below = folded + "\\";
        std::string lines;
        // An entry qualifies when it starts with the prefix and has no further "\": listing "a"
        // shows "a\b" but not "a\b\c".
        for (const auto& [name, entry] : store)
            if (name.compare(0, below.size(), below) == 0 && name.find('\\', below.size()) == std::string::npos) {
                if (!lines.empty())
                    lines += '\n';
                // The last part of the stored path, since the map key has lost the original case.
                lines += entry.path.substr(entry.path.rfind('\\') + 1);
            }
        return ZRStringCreateWithBytes(lines.data(), lines.size(), kZRStringEncodingUTF8, false, list);
    });
}

bool ZRSystemRegistryKeyExists(ZRStringRef path, bool* exists)
{
    return Guarded([&] {
        Split split;
        if (!SplitPath(path, &split))
            return false;
        Store store;
        bool readable;
        if (!Load(store, &readable))
            return false;
        // *exists is not written on this path, so the caller may read it only after a true result.
        if (!readable)
            return false;
        // An unknown root leaves this null and so answers that the key does not exist. Unlike
        // listing, there is no exception for roots: one without a record is reported as missing.
        Key* key = nullptr;
        if (split.root != nullptr && !FindKey(store, Join(split.root->readStore, split.afterRoot), &key))
            return false;
        *exists = key != nullptr;
        return true;
    });
}
