// How an object names itself in text: its name and id in their short, abbreviated and long forms.
// Long forms name the owners too, up to the stack, which is named by its file when it has one; an
// object without an owner is a template.
#include <cctype>
#include <string>

#include "foundation/auto_ref.h"
#include "foundation/error.h"
#include "foundation/name.h"
#include "foundation/string.h"
#include "objects/dispatcher.h"
#include "objects/object.h"
#include "objects/stack.h"
#include "syntax/property_code.h"

namespace {

// The word that names the object's kind here: with HyperCard addressing a control says whether
// it sits on the background ("bkgnd button") or the card ("card button").
std::string TypeWord(ZRObject* object)
{
    std::string word = object->GetTypeName();
    ZRObject* parent = object->GetParent();
    if (object->GetType() >= kZRObjectTypeButton && parent != nullptr) {
        ZRObjectHandle stack = object->GetStack();
        if (stack.IsValid() && stack.Get()->UsesHcAddressing())
            word = (parent->GetType() == kZRObjectTypeGroup ? "bkgnd " : "card ") + word;
    }
    return word;
}

bool QuotedName(const std::string& word, ZRNameRef name, ZRStringRef* out)
{
    return ZRStringFormat(out, "%s \"%@\"", word.c_str(), ZRNameGetString(name));
}

bool IsEmptyName(ZRNameRef name)
{
    return name == nullptr || ZRNameIsEmpty(name);
}

// One the dispatcher holds directly; its owner is the home stack, yet it is named on its own.
bool IsMainStack(const ZRObject* object)
{
    return ZRdispatcher != nullptr &&
           !ZRRingForEach(ZRdispatcher->GetStacks(),
                          [object](ZRStack* stack) { return static_cast<const ZRObject*>(stack) != object; });
}

}  // namespace

bool ZRObject::CopyLongId(ZRStringRef* out)
{
    return GetNameProperty(kZRPropertyLongId, 0, out);
}

bool ZRObject::GetNameProperty(uint32_t kind, uint32_t part, ZRStringRef* out)
{
    std::string word = TypeWord(this);
    ZRNameRef name = GetName();
    switch (kind) {
    case kZRPropertyName:
    case kZRPropertyAbbreviatedName:
        if (IsEmptyName(name))
            return GetNameProperty(kZRPropertyAbbreviatedId, part, out);
        return QuotedName(word, name, out);
    case kZRPropertyShortName:
        if (IsEmptyName(name))
            return GetNameProperty(kZRPropertyAbbreviatedId, part, out);
        return ZRStringFormat(out, "%@", ZRNameGetString(name));
    case kZRPropertyId:
    case kZRPropertyShortId:
        return ZRStringFormat(out, "%u", GetId());
    case kZRPropertyAbbreviatedId:
        return ZRStringFormat(out, "%s id %u", word.c_str(), GetId());
    case kZRPropertyLongName:
    case kZRPropertyLongId:
    case kZRObjectNameLongByStackName:
        break;
    default:
        return false;
    }

    ZRObject* parent = GetParent();
    if (GetType() == kZRObjectTypeStack) {
        ZRStringRef file = GetFileName();
        if (kind != kZRObjectNameLongByStackName && file != nullptr && !ZRStringIsEmpty(file))
            return ZRStringFormat(out, "stack \"%@\"", file);
        bool isSubstack = parent != nullptr && parent->GetType() == kZRObjectTypeStack && !IsMainStack(this);
        if (IsEmptyName(name)) {
            *out = ZRRetain(kZREmptyString);
            return true;
        }
        if (!isSubstack)
            return QuotedName("stack", name, out);
        // A named substack is named within its main stack; its long id is its long name.
        kind = kZRPropertyLongName;
    }

    bool byId = kind == kZRPropertyLongId || IsEmptyName(name);
    if (parent == nullptr) {
        std::string typeName = GetTypeName();
        if (!typeName.empty())
            typeName[0] = char(std::toupper(static_cast<unsigned char>(typeName[0])));
        return ZRStringFormat(out, "the template%s", typeName.c_str());
    }
    ZRAutoRef<ZRStringRef> parentText;
    if (!parent->GetNameProperty(kind, part, parentText.Out()))
        return false;
    if (GetType() == kZRObjectTypeGroup && parent->GetType() == kZRObjectTypeStack)
        word = "bkgnd";
    if (byId)
        return ZRStringFormat(out, "%s id %u of %@", word.c_str(), GetId(), parentText.Get());
    return ZRStringFormat(out, "%s \"%@\" of %@", word.c_str(), ZRNameGetString(name), parentText.Get());
}
