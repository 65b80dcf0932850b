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
#include "objects/stack.h"

// Library stacks ("start using"), searched last first by the dispatcher; a stack leaves the list
// when its references are removed.
extern std::vector<ZRStack*> ZRstacksinuse;

class ZRControl;
struct ZRWindowRecord;

// Makes an image control showing image data, which the caller then owns; installed by the image
// room. Null: images named by a URL cannot be made.
using ZRURLImageFactory = ZRControl* (*)(ZRDataRef data);
extern ZRURLImageFactory ZRurlimagefactory;

class ZRDispatcher : public ZRObject {
public:
    // Named "dispatch", with no stacks.
    ZRDispatcher();
    // Deletes the main stacks, the last one first. Menu and engine stacks belong to their makers.
    ~ZRDispatcher() override;

    bool Visit(uint32_t part, ZRObjectVisitor& visitor) override;
    // The values an object inherits when no owner sets them: text attributes, pixels, colours and
    // patterns, all read-only.
    const ZRPropertyTable* GetPropertyTable() const override;
    // The end of the path: the stacks in use (last first), then the back scripts. A status other
    // than pass or not handled is answered at once; a pass is never turned back into not handled.
    // Past the recursion limit: error 2, the first main stack becomes the error object, status 0.
    ZRExecStatus HandleMessage(ZRScriptHandlerType kind, ZRNameRef message, ZRParameter* parameters,
                               ZRObject* sender) override;
    bool HandlesOnlyByScript() const override { return false; }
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
    // Before the screen makes its standard cursors afresh: the script's and the default cursor
    // are dropped when they are standard ones, and every stack forgets one it shows
    // (objects/stack_cursor.cpp).
    void ReleaseStandardCursors();

    // --- Lookups ---
    // A main stack or substack, then a menu, then an engine stack, whose window has the id.
    ZRStack* FindStackByWindowId(uint32_t windowId);
    // The same for a window of the screen, through its id; null for a window not the engine's.
    ZRStack* FindStackByWindow(ZRWindowRecord* window);
    // A stack by name: each main stack's family, then the stack files the main stacks list, then
    // a file of that name, then the name made into a file name with ".zr", then ".wex"; null when
    // none.
    ZRStack* FindStack(ZRStringRef name);
    ZRStack* FindStackByAltId(uint32_t altId);
    ZRObject* FindObjectById(ZRObjectType kind, uint32_t id);
    // By name in each main stack's family; for an image, then the images made from URLs: one
    // whose name is the URL (the name holds ":"), while images no longer open are dropped on the
    // way; else a URL's contents, fetched only where secure mode allows the disk (file, binfile and
    // resfile URLs) or the network (other URLs), become a new image named by the URL. Null when the
    // fetch leaves a non-empty result (which stays) or is refused (its error pending in the
    // running context).
    ZRObject* FindObjectByName(ZRObjectType kind, ZRStringRef name);
    // Calls back with every main stack and then each of its substacks; false at the first false.
    bool ForEachStack(ZRStackCallback callback, void* data);
    bool ForEachOwnedSubstack(ZRStackCallback callback, void* data);

    // --- Menus ---
    // Records the object whose menu opens and answers its current card, or null.
    ZRObject* SetMenuOwner(ZRObject* owner);
    void ClearMenuOwner() { m_menuOwner.Clear(); }
    // Closes the menu owner's menu; the popup menu's opener is forgotten when it is that owner.
    void CloseMenu();
    ZRObject* GetMenuOwner() const { return m_menuOwner.Get(); }
    // True while Alt is held and menu mnemonics are drawn underlined.
    bool GetMnemonicsShown() const { return m_mnemonicsShown; }
    void SetMnemonicsShown(bool shown) { m_mnemonicsShown = shown; }

    // --- Library mappings ---
    // "name:path" stores path under name (a later one replaces an earlier one). False when
    // memory runs out.
    bool AddLibraryMapping(ZRStringRef text);
    // True with a new string in *path when name has a non-empty mapping.
    bool LookupLibraryMapping(ZRStringRef name, ZRStringRef* path);
    bool HasLibraryMapping(ZRStringRef name);
    // The table itself (borrowed, mutable, null when it could not be made): the keyed global
    // property "wexLibraryMapping" reads and writes it.
    ZRArrayRef GetLibraryMappings() const { return m_libraryMappings; }

    // --- Folders ---
    // The current folder at start-up and the program's folder (borrowed; null until set).
    ZRStringRef GetStartFolder() const { return m_startFolder; }
    ZRStringRef GetEngineFolder() const { return m_engineFolder; }
    void SetStartFolder(ZRStringRef folder);
    void SetEngineFolder(ZRStringRef folder);

    // --- Clipboard (engine/objects/dispatcher_paste.cpp) ---
    // Makes the objects on the clipboard anew for the default stack (force: whatever the tool,
    // else only with the pointer tool) and lets each place itself; an object that finds no place
    // is deleted. The selection is cleared first and may take the new objects. True when objects
    // were made; *pasted is then the last one placed that is still there, or null.
    bool Paste(ZRObject** pasted, bool force);

    // --- Start-up ---
    // Sends "startUp" to the default stack's current card (the stack marked as starting up
    // meanwhile) and answers the default stack, or null when there is none.
    ZRStack* SendStartup();

    // --- Stack files (bodies with the stack-file reader) ---
    // Finds the stack file called name along the search path and loads it; 0 with the loaded
    // stack in *stack, 2 when no file was found or it did not load.
    uint32_t LocateStackFile(ZRStringRef name, ZRStack** stack);
    // Loads the stack file open on stream (LoadStack), then empties the font table.
    uint32_t LoadStackFile(ZRStringRef path, ZRStringRef name, ZRIOHandle* stream, ZRStack** stack);
    // Reads a binary stack, else a script-only stack (made invisible), else, with no stack
    // loaded yet, runs the file as a plain script in the stack "wexScript"; a stack read joins
    // the main stacks through RegisterLoadedStack. 0 with *stack (null when the file held none
    // and stacks are loaded), 2 with the reason in the result. A null path means the bytes came
    // from no file (a stack made from data): the stack gets no file name and is not taken as
    // read from disk.
    uint32_t LoadStack(ZRStringRef path, ZRStringRef name, ZRIOHandle* stream, ZRStack** stack);
    // One binary stack with its substacks, parented to parent (else the first main stack, else
    // the dispatcher) and named after path (a null path as for LoadStack); 0 without a stack when
    // the stream holds no binary stack; 2 with *error one of the stack-file texts when it is
    // refused or damaged (what was read is destroyed).
    uint32_t ReadStack(ZRStringRef path, ZRIOHandle* stream, ZRObject* parent, ZRStack** stack, const char** error);
    // size bytes of the stream as a script-only stack parented like ReadStack's; 2 when they
    // cannot be read, else 0 with the stack or null when the text is not one.
    uint32_t ReadScriptOnlyStackFile(ZRStringRef path, ZRIOHandle* stream, uint64_t size, ZRObject* parent,
                                     ZRStack** stack);
    // A new stack from script-only bytes (a byte-order mark chooses the encoding); *stack null
    // when the bytes are not one. False with out-of-memory pending.
    bool ParseScriptOnlyStack(const uint8_t* bytes, uint64_t length, ZRStack** stack);
    // The start-up's main stack from script-only bytes: the program file is its file name and it
    // heads the main stacks. 2 when the bytes are not a script-only stack.
    uint32_t ReadScriptOnlyStackFromMemory(const uint8_t* bytes, uint64_t length, ZRStack** stack);
    // The start-up's main stack from a binary stack on stream, named and placed as above. 2 with
    // the reason in the result when the stream holds no binary stack or it is refused.
    uint32_t ReadMainStack(ZRIOHandle* stream, ZRStack** stack);
    // Adds a freshly read stack to the main stacks, or, when one of that name is loaded, deletes
    // it and answers the loaded one ("reloadStack" with the name and path goes to the default
    // stack's current card first when the loaded one came from another file). Always 0.
    uint32_t RegisterLoadedStack(ZRStringRef path, ZRStack** stack);
    // Deletes a stack that is read or registered, its substacks first when asked; the default
    // stack moves to the first main stack when it was this one.
    void DestroyStack(ZRStack* stack, bool withSubstacks);
    // Resolves the behaviors of every object of the main stacks marked as having them pending
    // (their substacks included) and clears the marks; called once the project's stacks are all
    // loaded, so that a behavior may name a stack read after its user.
    void SetupLoadedStacks();
    // Saves a script-only stack as text, any other in the binary format of version (-1 the
    // newest), lowered to 7000 when nothing in the stack needs more. 0, or 2 with the reason in
    // the result.
    uint32_t SaveStack(ZRStack* stack, ZRStringRef path, int32_t version);
    // Writes the binary file (path, else the stack's file name) in one safe replacement; the old
    // file is kept on any failure, and a "~" name for it exists only while it is replaced.
    uint32_t SaveStackFile(ZRStack* stack, ZRStringRef path, uint32_t version);
    // Writes the script-only text; names the header line cannot hold are refused.
    uint32_t SaveScriptOnlyStack(ZRStack* stack, ZRStringRef path);

private:
    uint32_t LoadPlainScript(ZRStringRef path, ZRDataRef bytes, ZRStack** stack);
    ZRControl* MakeURLImage(ZRStringRef url);

    ZRStack* m_stacks = nullptr;
    ZRStack* m_menus = nullptr;
    ZRStack* m_engineStacks = nullptr;
    ZRObjectHandle m_menuOwner;
    bool m_mnemonicsShown = false;
    ZRStringRef m_startFolder = nullptr;
    ZRStringRef m_engineFolder = nullptr;
    ZRArrayRef m_libraryMappings = nullptr;
    // The images made from URLs, oldest first; owned.
    std::vector<ZRControl*> m_urlImages;
};

extern const ZRPropertyTable kZRDispatcherPropertyTable;

// The dispatcher; null outside engine open and close.
extern ZRDispatcher* ZRdispatcher;

// The object whose popup menu is showing; null when none.
extern ZRObjectHandle ZRmenuobject;
// True when the object is the dispatcher's menu owner or the opener of the popup menu now shown.
bool ZRObjectIsMenuObject(const ZRObject* object);
// The stack closed: when it was the popup menu being tracked, its opener stops tracking it.
void ZRObjectPopupMenuStackClosed(ZRStack* stack);

// The file name tried for a stack name: lower-cased, with line ends, tabs, spaces and the
// characters * ? < > / \ ( ) [ ] { } | ' ` " replaced by "_", then the extension (".zr", ".wex").
// *out is a new string; false with out-of-memory pending.
bool ZRDispatcherStackFileName(ZRStringRef name, const char* extension, ZRStringRef* out);
