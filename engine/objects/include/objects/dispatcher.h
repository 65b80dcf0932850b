// The dispatcher: the root of the object tree and the last stop of the message path. Exactly one
// exists, in ZRdispatcher, between engine open and close. It owns the ring of main stacks (one per
// loaded stack file, the first being the project's main stack), keeps the rings of menu stacks and
// of the stacks the engine makes for itself, resolves stack names (loading stack files on demand),
// and offers a message that nothing handled to the stacks in use and the back scripts.
#pragma once
#include <cstdint>
#include <vector>

#include "foundation/types.h"
#include "objects/object.h"

class ZRStack;
using ZRStackCallback = bool (*)(ZRStack* stack, void* data);

// Library stacks ("start using"), searched last first by the dispatcher; a stack leaves the list
// when its references are removed.
extern std::vector<ZRStack*> ZRstacksinuse;

class ZRDispatcher : public ZRObject {
public:
    // Named "dispatch", with no stacks.
    ZRDispatcher();
    // Deletes the main stacks, the last one first. Menu and engine stacks belong to their makers.
    ~ZRDispatcher() override;

    bool Visit(uint32_t part, ZRObjectVisitor& visitor) override;
    // The end of the path: the stacks in use (last first), then the back scripts. A status other
    // than pass or not handled is answered at once; a pass is never turned back into not handled.
    // Past the recursion limit: error 2, the first main stack becomes the error object, status 0.
    ZRExecStatus HandleMessage(ZRScriptHandlerType kind, ZRNameRef message, ZRParameter* parameters,
                               ZRObject* sender) override;
    // True when asked with true, else whether the engine runs without a user interface.
    bool AllowsEditing(bool flag) const;

    // --- Stack rings ---
    void AddMainStack(ZRStack* stack);
    ZRStack* RemoveMainStack(ZRStack* stack);
    bool IsMainStack(const ZRStack* stack) const;
    ZRStack* GetStacks() const { return m_stacks; }
    // The short names of the main stacks, one per line. False when a name cannot be formed.
    bool ListMainStacks(ZRStringRef* out);
    void AddEngineStack(ZRStack* stack);
    void RemoveEngineStack(ZRStack* stack);
    bool IsEngineStack(const ZRStack* stack) const;
    void AddMenu(ZRStack* stack);
    void RemoveMenu(ZRStack* stack);

    // --- Lookups ---
    // A main stack or substack, then a menu, then an engine stack, whose window has the id.
    ZRStack* FindStackByWindowId(uint32_t windowId);
    // A stack by name: each main stack's family, then the stack files the main stacks list, then
    // a file of that name, then the name made into a file name with ".zr", then ".wex"; null when
    // none.
    ZRStack* FindStack(ZRStringRef name);
    ZRStack* FindStackByAltId(uint32_t altId);
    ZRObject* FindObjectById(ZRObjectType kind, uint32_t id);
    ZRObject* FindObjectByName(ZRObjectType kind, ZRStringRef name);
    // Calls back with every main stack and then each of its substacks; false at the first false.
    bool ForEachStack(ZRStackCallback callback, void* data);
    bool ForEachOwnedSubstack(ZRStackCallback callback, void* data);

    // --- Menus ---
    // Records the object whose menu opens and answers its current card, or null.
    ZRObject* SetMenuOwner(ZRObject* owner);
    void ClearMenuOwner() { m_menuOwner.Clear(); }
    ZRObject* GetMenuOwner() const { return m_menuOwner.Get(); }

    // --- Library mappings ---
    // "name:path" stores path under name (a later one replaces an earlier one). False when
    // memory runs out.
    bool AddLibraryMapping(ZRStringRef text);
    // True with a new string in *path when name has a non-empty mapping.
    bool LookupLibraryMapping(ZRStringRef name, ZRStringRef* path);
    bool HasLibraryMapping(ZRStringRef name);

    // --- Folders ---
    // The current folder at start-up and the program's folder (borrowed; null until set).
    ZRStringRef GetStartFolder() const { return m_startFolder; }
    ZRStringRef GetEngineFolder() const { return m_engineFolder; }
    void SetStartFolder(ZRStringRef folder);
    void SetEngineFolder(ZRStringRef folder);

    // --- Start-up ---
    // Sends "startUp" to the default stack's current card (the stack marked as starting up
    // meanwhile) and answers the default stack, or null when there is none.
    ZRStack* SendStartup();

    // --- Stack files (bodies with the stack-file reader) ---
    // Finds the stack file called name along the search path and loads it; 0 with the loaded
    // stack in *stack, 2 when no file was found or it did not load.
    uint32_t LocateStackFile(ZRStringRef name, ZRStack** stack);

private:
    ZRStack* m_stacks = nullptr;
    ZRStack* m_menus = nullptr;
    ZRStack* m_engineStacks = nullptr;
    ZRObjectHandle m_menuOwner;
    ZRStringRef m_startFolder = nullptr;
    ZRStringRef m_engineFolder = nullptr;
    ZRArrayRef m_libraryMappings = nullptr;
};

// The dispatcher; null outside engine open and close.
extern ZRDispatcher* ZRdispatcher;

// The object whose popup menu is showing; null when none.
extern ZRObjectHandle ZRmenuobject;
// True when the object is the dispatcher's menu owner or the opener of the popup menu now shown.
bool ZRObjectIsMenuObject(const ZRObject* object);

// The file name tried for a stack name: lower-cased, with line ends, tabs, spaces and the
// characters * ? < > / \ ( ) [ ] { } | ' ` " replaced by "_", then the extension (".zr", ".wex").
// *out is a new string; false with out-of-memory pending.
bool ZRDispatcherStackFileName(ZRStringRef name, const char* extension, ZRStringRef* out);
