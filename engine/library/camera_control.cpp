// The camera control commands: a named-handler provider over a list of named cameras, newest
// first, that converts script values to and from the camera's property values.
#include "library/camera_control.h"

#include <cstdio>
#include <new>
#include <string>
#include <vector>

#include "exec/exec_context.h"
#include "exec/parameter.h"
#include "exec/result.h"
#include "exec/secure_mode.h"
#include "foundation/auto_ref.h"
#include "foundation/error.h"
#include "foundation/name.h"
#include "foundation/number.h"
#include "foundation/string.h"
#include "foundation/value.h"
#include "media/camera.h"
#include "objects/default_stack.h"
#include "objects/object.h"
#include "objects/object_handle.h"
#include "objects/rectangle.h"
#include "objects/stack.h"
#include "runtime/handler_provider.h"
#include "system/system.h"

namespace {

// Answers script commands by name: HasHandler says whether a name belongs to the set, and
// CallHandler turns it into a Command and runs the matching function. Parameters are evaluated in
// the calling statement's context, while conversions use a context local to the call. Cameras live
// in a linked list owned here, searched by caseless name. Property access goes through a table
// that gives each name a camera property and a value type, and that type steers ConvertIn and
// ConvertOut. Stack events attach a camera to its stack's window and detach it again.
struct CameraControl {
    CameraControl* next = nullptr;
    // The control holds one reference to the camera and one to the name; Create puts them here and
    // Destroy gives them back.
    ZRCamera* camera = nullptr;
    ZRNameRef name = nullptr;
    // Weak, so that a stack deleted first is forgotten rather than reached.
    ZRObjectHandle stack;
};

// Head of the list that owns the controls. A control is unlinked before Destroy gets it, so a walk
// from here does not meet one that is being torn down.
CameraControl* s_controls = nullptr;
// The context of the statement that called the command: its parameters are evaluated there.
ZRExecContext* s_caller = nullptr;

// The type is both passed to the camera and used to pick the PropertyValue member, so a row with
// the wrong type would make one side read a member the other did not write.
struct PropertyRow {
    const char* name;
    ZRCameraProperty property;
    ZRCameraValueType type;
};

// Matched without regard to case, so the mixed-case rows need no special handling. "rect" and
// "rectangle" are two names for one property. The singular mode rows carry the same set types as
// the plural ones, so both travel as a bit set and read as member names.
constexpr PropertyRow kProperties[] = {
    {"rectangle", kZRCameraPropertyRect, kZRCameraValueRect},
    {"rect", kZRCameraPropertyRect, kZRCameraValueRect},
    {"visible", kZRCameraPropertyVisible, kZRCameraValueBool},
    {"devices", kZRCameraPropertyDevices, kZRCameraValueDeviceSet},
    {"device", kZRCameraPropertyDevice, kZRCameraValueDeviceSet},
    {"features", kZRCameraPropertyFeatures, kZRCameraValueFeatureSet},
    {"flashmodes", kZRCameraPropertyFlashModes, kZRCameraValueFlashModeSet},
    {"flashmode", kZRCameraPropertyFlashMode, kZRCameraValueFlashModeSet},
    {"focusmodes", kZRCameraPropertyFocusModes, kZRCameraValueFocusModeSet},
    {"focusmode", kZRCameraPropertyFocusMode, kZRCameraValueFocusModeSet},
    {"exposuremodes", kZRCameraPropertyExposureModes, kZRCameraValueExposureModeSet},
    {"exposuremode", kZRCameraPropertyExposureMode, kZRCameraValueExposureModeSet},
    {"whitebalancemodes", kZRCameraPropertyWhiteBalanceModes, kZRCameraValueWhiteBalanceModeSet},
    {"whitebalancemode", kZRCameraPropertyWhiteBalanceMode, kZRCameraValueWhiteBalanceModeSet},
    {"isflashactive", kZRCameraPropertyIsFlashActive, kZRCameraValueBool},
    {"isflashavailable", kZRCameraPropertyIsFlashAvailable, kZRCameraValueBool},
    {"videodevices", kZRCameraPropertyVideoDevices, kZRCameraValueString},
    {"audiodevices", kZRCameraPropertyAudioDevices, kZRCameraValueString},
    {"muxeddevices", kZRCameraPropertyMuxedDevices, kZRCameraValueString},
    {"videodevice", kZRCameraPropertyVideoDevice, kZRCameraValueString},
    {"audiodevice", kZRCameraPropertyAudioDevice, kZRCameraValueString},
    {"qualityPresets", kZRCameraPropertyQualityPresets, kZRCameraValueString},
    {"qualityPreset", kZRCameraPropertyQualityPreset, kZRCameraValueString},
    {"maximumFrameRate", kZRCameraPropertyMaximumFrameRate, kZRCameraValueUInt32},
    {"minimumFrameRate", kZRCameraPropertyMinimumFrameRate, kZRCameraValueUInt32},
    {"maximumZoomFactor", kZRCameraPropertyMaximumZoomFactor, kZRCameraValueDouble},
    {"zoomFactor", kZRCameraPropertyZoomFactor, kZRCameraValueDouble},
};

enum Action { kActionTakePicture = 1, kActionStartRecording = 2, kActionStopRecording = 3 };

// The values are indexes into kCommands: FindCommand returns a position, and CallHandler switches
// on it. "cameraControlSet" at index 2 must stay kCommandSet, so a new command goes at the same
// place in both lists.
enum Command {
    kCommandCreate,
    kCommandDelete,
    kCommandSet,
    kCommandGet,
    kCommandDo,
    kCommandTarget,
    kCommandList,
};

constexpr const char* kCommands[] = {"cameraControlCreate", "cameraControlDelete", "cameraControlSet",
                                     "cameraControlGet",    "cameraControlDo",     "cameraControlTarget",
                                     "cameraControls"};

bool NameIs(ZRNameRef name, const char* text)
{
    return ZRStringIsEqualToCString(ZRNameGetString(name), text, kZRStringOptionCaseless);
}

int FindCommand(ZRNameRef name)
{
    for (int index = 0; index < int(std::size(kCommands)); index++)
        if (NameIs(name, kCommands[index]))
            return index;
    return -1;
}

// Null when no camera has the name. Create relies on the caseless match to keep names unique:
// "Front" and "front" are one camera.
CameraControl* Find(ZRNameRef name)
{
    for (CameraControl* control = s_controls; control != nullptr; control = control->next)
        if (ZRNameIsEqualToCaseless(control->name, name))
            return control;
    return nullptr;
}

const PropertyRow* FindProperty(ZRNameRef name)
{
    for (const PropertyRow& row : kProperties)
        if (NameIs(name, row.name))
            return &row;
    return nullptr;
}

// The data pointer is the control that Create registered, held by the stack as a bare pointer.
// Destroy therefore has to remove the attachment, with the same pair of arguments, before it frees
// the control.
void OnStackEvent(void* data, ZRStack* stack, ZRStackAttachmentEvent event)
{
    auto* control = static_cast<CameraControl*>(data);
    switch (event) {
    case kZRStackAttachmentWindowAttached:
        control->camera->Attach(stack->GetWindow());
        break;
    case kZRStackAttachmentWindowDetached:
        control->camera->Detach();
        break;
    case kZRStackAttachmentDeleted:
        control->camera->Detach();
        // With the handle cleared, a later Destroy finds no stack and does not try to remove an
        // attachment from it.
        control->stack.Clear();
        break;
    }
}

// Expects a control already taken off the list. The preview goes first, then the tie to the stack,
// and only then the references and the memory, as the earlier steps still use the camera.
void Destroy(CameraControl* control)
{
    control->camera->DestroyPreview();
    if (auto* stack = dynamic_cast<ZRStack*>(control->stack.Get())) {
        stack->RemoveAttachment(control, OnStackEvent);
        control->camera->Detach();
    }
    control->camera->Release();
    ZRValueRelease(control->name);
    delete control;
}

// A parameter's value (a new reference), the name of a parameter, and every parameter's value.
bool EvalValue(ZRParameter* parameter, ZRValueRef* out)
{
    // A missing parameter counts as a failure. Needs s_caller to be set, so it may be used only
    // while CallHandler is running a command.
    return parameter != nullptr && parameter->Eval(*s_caller, out);
}

bool EvalName(ZRExecContext& ctxt, ZRParameter* parameter, ZRNameRef* out)
{
    // Holds the evaluated value just long enough to convert it; the name in *out is a separate
    // result that the caller must release.
    ZRAutoRef<ZRValueRef> value;
    return EvalValue(parameter, value.Out()) && ctxt.ConvertToName(value.Get(), out);
}

// The name of a command that may be called without one: the empty name.
bool EvalOptionalName(ZRExecContext& ctxt, ZRParameter* parameter, ZRNameRef* out)
{
    // The shared empty name is retained because callers release what they receive. A camera
    // created without a name is thus stored under the empty name, and a delete without one removes
    // that camera.
    if (parameter == nullptr) {
        *out = ZRRetain(kZREmptyName);
        return true;
    }
    return EvalName(ctxt, parameter, out);
}

std::string Text(ZRStringRef string)
{
    std::string text;
    for (uint32_t index = 0; index < ZRStringGetLength(string); index++) {
        const char16_t unit = ZRStringGetCharAtIndex(string, index);
        text += unit < 0x80 ? char(unit) : '?';
    }
    return text;
}

// Script value to property value; strings come back as a new reference in *string.
bool ConvertIn(ZRExecContext& ctxt, ZRCameraValueType type, ZRValueRef value, void* out, ZRStringRef* string)
{
    // The type decides what out must point to: a bool, a uint32_t, a double, a rectangle or a
    // string reference. The set types in the default case write a uint32_t.
    switch (type) {
    case kZRCameraValueBool:
        return ZRExecContextConvertToBool(&ctxt, value, static_cast<bool*>(out));
    case kZRCameraValueUInt32:
        return ctxt.ConvertToUnsignedInteger(value, static_cast<uint32_t*>(out));
    case kZRCameraValueDouble:
        return ctxt.ConvertToReal(value, static_cast<double*>(out));
    case kZRCameraValueRect:
        return ctxt.ConvertToRectangle(value, static_cast<ZRRectangle*>(out));
    // Both out and *string receive the same pointer but there is only one reference, and it
    // belongs to *string. Set keeps it in a ZRAutoRef that outlives the SetProperty call.
    case kZRCameraValueString:
        if (!ctxt.ConvertToString(value, string))
            return false;
        *static_cast<ZRStringRef*>(out) = *string;
        return true;
    // The remaining types are sets, where bit n stands for member n of the type's table. Text
    // naming members 0 and 2 gives 1 | 4 = 5. A type without a table fails.
    default: {
        uint32_t count = 0;
        const char* const* members = ZRCameraSetMembers(type, &count);
        ZRAutoRef<ZRStringRef> text;
        if (members == nullptr || !ctxt.ConvertToString(value, text.Out()))
            return false;
        // Parts that name no member exactly are passed over.
        uint32_t set = 0;
        const std::string all = Text(text.Get());
        size_t start = 0;
        // Splits at commas without trimming: "a,,b" gives "a", "" and "b", while "a, b" gives "
        // b", which does not match a member "b". The last part has no comma after it, so the exit
        // test comes after the part is handled.
        for (;;) {
            const size_t comma = all.find(',', start);
            const std::string part = all.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
            for (uint32_t member = 0; member < count; member++)
                if (part == members[member])
                    set |= 1u << member;
            if (comma == std::string::npos)
                break;
            start = comma + 1;
        }
        *static_cast<uint32_t*>(out) = set;
        return true;
    }
    }
}

bool MakeText(const std::string& text, ZRValueRef* out)
{
    ZRStringRef string = nullptr;
    if (!ZRStringCreateWithCString(text.c_str(), &string))
        return false;
    *out = string;
    return true;
}

// Property value to script value.
bool ConvertOut(ZRCameraValueType type, const void* value, ZRValueRef* out)
{
    // On success *out holds a reference that the caller must release, which is why the shared true
    // and false values are retained.
    switch (type) {
    case kZRCameraValueBool:
        *out = ZRRetain(*static_cast<const bool*>(value) ? kZRTrue : kZRFalse);
        return true;
    case kZRCameraValueUInt32: {
        ZRNumberRef number = nullptr;
        if (!ZRNumberCreateWithUnsignedInteger(*static_cast<const uint32_t*>(value), &number))
            return false;
        *out = number;
        return true;
    }
    case kZRCameraValueDouble: {
        ZRNumberRef number = nullptr;
        if (!ZRNumberCreateWithReal(*static_cast<const double*>(value), &number))
            return false;
        *out = number;
        return true;
    }
    // Scripts see left, top, right and bottom instead of a size: x 10, y 20, width 100, height 50
    // becomes "10,20,110,70". Four 32-bit numbers of at most 11 characters, three commas and the
    // terminator take 48 bytes, within the buffer.
    case kZRCameraValueRect: {
        const auto& rect = *static_cast<const ZRRectangle*>(value);
        char text[64];
        std::snprintf(text, sizeof text, "%d,%d,%d,%d", rect.x, rect.y, rect.x + rect.width, rect.y + rect.height);
        return MakeText(text, out);
    }
    // Passes on the reference that came from the camera without retaining it again, so a single
    // release by the caller settles it.
    case kZRCameraValueString:
        *out = *static_cast<const ZRStringRef*>(value);
        return true;
    default: {
        uint32_t count = 0;
        const char* const* members = ZRCameraSetMembers(type, &count);
        if (members == nullptr)
            return false;
        const uint32_t set = *static_cast<const uint32_t*>(value);
        std::string text;
        // The reverse of the parsing in ConvertIn: 5 gives members 0 and 2 joined by a comma, in
        // table order whatever order a script used. An empty set gives empty text. The set has 32
        // bits, so a table can have at most 32 members.
        for (uint32_t member = 0; member < count; member++) {
            if ((set & (1u << member)) == 0)
                continue;
            if (!text.empty())
                text += ',';
            text += members[member];
        }
        return MakeText(text, out);
    }
    }
}

// Room for any property value.
union PropertyValue {
    // The row's type says which member is in use; the set types share number with the plain
    // unsigned integer.
    bool flag;
    uint32_t number;
    double real;
    ZRRectangle rect;
    ZRStringRef string;
};

bool Create(ZRExecContext& ctxt, ZRParameter* parameters)
{
    ZRAutoRef<ZRNameRef> name;
    if (!EvalOptionalName(ctxt, parameters, name.Out()))
        return false;
    // Creating a camera that already exists succeeds and leaves it as it is.
    if (Find(name.Get()) != nullptr)
        return true;
    ZRCamera* camera = ZRCameraCreate();
    // Nothing is linked or named until both allocations have worked, so a failure here only has
    // the camera to give back.
    auto* control = camera != nullptr ? new (std::nothrow) CameraControl : nullptr;
    if (control == nullptr) {
        if (camera != nullptr)
            camera->Release();
        return false;
    }
    control->camera = camera;
    // Take moves the reference into the control, so the local holder no longer releases it;
    // Destroy does.
    control->name = name.Take();
    control->next = s_controls;
    s_controls = control;
    auto* stack = dynamic_cast<ZRStack*>(ZRdefaultstack.Get());
    bool browsing = false;
    if (stack != nullptr) {
        control->stack = ZRObjectHandle(stack);
        // A failed attachment does not undo the creation: the error is cleared, and the camera
        // stays listed without receiving the stack's events.
        if (!stack->AddAttachment(control, OnStackEvent))
            ZRErrorReset();
        browsing = stack->GetEffectiveTool(*stack) == kZRToolBrowse;
    }
    // Set before CreatePreview, so the flag is in place when the preview is made. Without a
    // default stack it is false.
    camera->SetProperty(kZRCameraPropertyBrowsing, kZRCameraValueBool, &browsing);
    camera->CreatePreview();
    return true;
}

bool Delete(ZRExecContext& ctxt, ZRParameter* parameters)
{
    ZRAutoRef<ZRNameRef> name;
    if (!EvalOptionalName(ctxt, parameters, name.Out()))
        return false;
    // Walking the links rather than the controls lets one assignment unlink the head or a later
    // entry alike. A name that matches nothing still counts as success.
    for (CameraControl** link = &s_controls; *link != nullptr; link = &(*link)->next) {
        if (!ZRNameIsEqualToCaseless((*link)->name, name.Get()))
            continue;
        CameraControl* control = *link;
        *link = control->next;
        Destroy(control);
        break;
    }
    return true;
}

bool Set(ZRExecContext& ctxt, ZRParameter* parameters)
{
    ZRAutoRef<ZRNameRef> name, property;
    ZRAutoRef<ZRValueRef> value;
    // Follows m_next twice without a test; CallHandler has checked that three parameters exist.
    // Evaluation runs left to right and stops at the first failure.
    if (!EvalName(ctxt, parameters, name.Out()) || !EvalName(ctxt, parameters->m_next, property.Out()) ||
        !EvalValue(parameters->m_next->m_next, value.Out()))
        return false;
    // Looked up after the parameters are evaluated, so whatever those expressions do to the list
    // has already happened when the pointer is taken.
    CameraControl* control = Find(name.Get());
    const PropertyRow* row = FindProperty(property.Get());
    if (control == nullptr || row == nullptr)
        return true;
    PropertyValue converted{};
    // Lives to the end of the function because a string property in converted only borrows this
    // reference.
    ZRAutoRef<ZRStringRef> string;
    if (!ConvertIn(ctxt, row->type, value.Get(), &converted, string.Out()))
        return false;
    return control->camera->SetProperty(row->property, row->type, &converted);
}

bool Get(ZRExecContext& ctxt, ZRParameter* parameters)
{
    ZRAutoRef<ZRNameRef> name, property;
    if (!EvalName(ctxt, parameters, name.Out()) || !EvalName(ctxt, parameters->m_next, property.Out()))
        return false;
    CameraControl* control = Find(name.Get());
    const PropertyRow* row = FindProperty(property.Get());
    // An unknown camera or property is not an error: the command succeeds without setting a
    // result.
    if (control == nullptr || row == nullptr)
        return true;
    PropertyValue got{};
    if (!control->camera->GetProperty(row->property, row->type, &got))
        return false;
    ZRAutoRef<ZRValueRef> result;
    if (!ConvertOut(row->type, &got, result.Out())) {
        if (row->type == kZRCameraValueString)
            ZRValueRelease(got.string);
        ZRErrorReset();
        return false;
    }
    ZRExecContextSetResult(&ctxt, result.Get());
    return true;
}

bool Do(ZRExecContext& ctxt, ZRParameter* parameters)
{
    ZRAutoRef<ZRNameRef> name, action;
    if (!EvalName(ctxt, parameters, name.Out()) || !EvalName(ctxt, parameters->m_next, action.Out()))
        return false;
    // Every further parameter is evaluated first, as any call's would be.
    std::vector<ZRAutoRef<ZRValueRef>> extra;
    // Starts at the third parameter, after the name and the action. If one fails, the values
    // gathered so far are released with the vector.
    for (ZRParameter* parameter = parameters->m_next->m_next; parameter != nullptr; parameter = parameter->m_next) {
        extra.emplace_back();
        if (!parameter->Eval(*s_caller, extra.back().Out()))
            return false;
    }
    CameraControl* control = Find(name.Get());
    if (control == nullptr)
        return true;
    if (NameIs(action.Get(), "takepicture")) {
        ZRAutoRef<ZRDataRef> picture;
        if (!control->camera->TakePicture(picture.Out()))
            return false;
        ZRExecContextSetResult(&ctxt, picture.Get());
        return true;
    }
    if (NameIs(action.Get(), "startrecording")) {
        ZRAutoRef<ZRStringRef> path, resolved;
        // The first extra parameter is the file path, and recording cannot start without it.
        if (extra.empty() || !ctxt.ConvertToString(extra.front().Get(), path.Out()))
            return false;
        // A recording deletes whatever file is at the path before writing it, so it is disk access.
        if (!ZRSecurityEnsureCanAccessDisk(&ctxt) || !ZRSystemResolvePath(path.Get(), resolved.Out()))
            return false;
        return control->camera->StartRecording(resolved.Get());
    }
    if (NameIs(action.Get(), "stoprecording"))
        return control->camera->StopRecording();
    // An action that matches none of the names above is ignored and reported as success.
    return true;
}

bool List(ZRExecContext& ctxt)
{
    ZRAutoRef<ZRStringRef> lines(ZRRetain(kZREmptyString));
    for (CameraControl* control = s_controls; control != nullptr; control = control->next) {
        ZRStringRef joined = nullptr;
        // Tests the position, not whether lines is empty, because the first camera may have the
        // empty name. Names "" and "a" give "\na", which keeps the blank first line.
        const bool first = control == s_controls;
        if (!(first ? ZRStringFormat(&joined, "%@", ZRNameGetString(control->name))
                    : ZRStringFormat(&joined, "%@\n%@", lines.Get(), ZRNameGetString(control->name))))
            return false;
        // Drops the previous text only after the format call has read it.
        lines.Reset(joined);
    }
    ZRExecContextSetResult(&ctxt, lines.Get());
    return true;
}

bool HasHandler(ZRNameRef name)
{
    return FindCommand(name) >= 0;
}

// The return value says whether the name is one of the commands; success or failure of the command
// itself goes into *status, which stays untouched for a foreign name.
bool CallHandler(ZRExecContext* caller, ZRNameRef name, ZRParameter* parameters, int32_t* status)
{
    const int command = FindCommand(name);
    if (command < 0)
        return false;
    // The conversions run in a context of the commands' own, with the standard delimiters.
    ZRExecContext ctxt;
    s_caller = caller;
    bool done = false;
    switch (command) {
    case kCommandCreate:
        done = Create(ctxt, parameters);
        break;
    case kCommandDelete:
        done = Delete(ctxt, parameters);
        break;
    case kCommandSet:
        // Set, Get and Do follow m_next without testing it, so the parameter count is checked
        // here. Too few parameters end in an error status.
        done = parameters != nullptr && parameters->m_next != nullptr && parameters->m_next->m_next != nullptr &&
               Set(ctxt, parameters);
        break;
    case kCommandGet:
        done = parameters != nullptr && parameters->m_next != nullptr && Get(ctxt, parameters);
        break;
    case kCommandDo:
        done = parameters != nullptr && parameters->m_next != nullptr && Do(ctxt, parameters);
        break;
    case kCommandTarget:
        done = true;
        break;
    case kCommandList:
        done = List(ctxt);
        break;
    }
    s_caller = nullptr;
    // A pending error is dropped whether or not the command worked, so the caller learns of a
    // failure through *status alone.
    if (ZRErrorIsPending())
        ZRErrorReset();
    *status = done ? kZRExecStatusNormal : kZRExecStatusError;
    return true;
}

constexpr ZRHandlerProviderOperations kOperations = {HasHandler, CallHandler};

}  // namespace

bool ZRCameraControlRegister()
{
    if (ZRHandlerProviderRegister(kZRHandlerProviderKindNamed, &kOperations))
        return true;
    // Already registered by an earlier start in this process.
    return !ZRErrorIsPending();
}

void ZRCameraControlDeleteAll()
{
    // Reads the head afresh on each pass and moves it on before destroying the old one, so the
    // loop does not touch a freed control and the list ends empty.
    while (CameraControl* control = s_controls) {
        s_controls = control->next;
        Destroy(control);
    }
}
