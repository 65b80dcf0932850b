// The two engine-wide lists of script errors: parse errors and execution errors. Each error is
// one line "code,line,column" or "code,line,column,hint", innermost first, held in one growing
// string so that adding is an append. A list takes at most 1025 lines (a line is added while it
// holds at most 1024), takes nothing while frozen by a script's own error, and nothing while
// ZRsuppresserrors is above 0. Adding never fails towards the caller. Engine thread only.
#pragma once
#include <cstdint>

#include "exec/script_error.h"
#include "foundation/types.h"
#include "objects/object_handle.h"

class ZRErrorList {
public:
    constexpr ZRErrorList() = default;
    ZRErrorList(const ZRErrorList&) = delete;
    ZRErrorList& operator=(const ZRErrorList&) = delete;

    // Adds an error with a hint turned to text (null, nil and arrays give no hint; the hint is cut
    // at its first line feed). Does nothing while errors are suppressed or the list is frozen.
    void Add(ZRScriptErrorCode code, uint16_t line, uint16_t column, ZRValueRef hint);
    // The same without a hint.
    void AddAtPosition(ZRScriptErrorCode code, uint16_t line, uint16_t column);
    // The same with a NUL-terminated native text as hint (null for none).
    void AddWithCString(ZRScriptErrorCode code, uint16_t line, uint16_t column, const char* hint);
    // The same with a number written in decimal as hint.
    void AddWithNumber(ZRScriptErrorCode code, uint16_t line, uint16_t column, uint32_t number);
    // Appends one line without the suppression and frozen tests; records the first position with
    // a non-zero line even when the list is full. hint may be null.
    void Append(ZRScriptErrorCode code, uint16_t line, uint16_t column, ZRStringRef hint);

    // Replaces the whole text by a copy of text and sets or clears the frozen flag; the count and
    // the first position stay.
    void SetText(ZRStringRef text, bool frozen);
    // Records the position as the first one when none with a non-zero line is recorded: a text
    // set wholesale (a script's throw) is placed where it was set.
    void NotePosition(uint16_t line, uint16_t column)
    {
        if (m_firstLine == 0) {
            m_firstLine = line;
            m_firstColumn = column;
        }
    }
    // The text as an immutable string the caller releases. False with out-of-memory pending.
    bool CopyText(ZRStringRef* out) const;
    // The first position recorded with a non-zero line; 0, 0 when there is none.
    void GetFirstPosition(uint16_t* line, uint16_t* column) const
    {
        *line = m_firstLine;
        *column = m_firstColumn;
    }
    uint16_t GetCount() const { return m_count; }
    bool IsFrozen() const { return m_frozen; }
    bool IsEmpty() const;

private:
    friend void ZRErrorListClear(ZRErrorList* list);
    friend class ZRErrorSuppression;
    friend class ZRErrorListSnapshot;

    // Puts back a state taken earlier: text (owned from here on, null for the empty text), first
    // position, count and frozen flag; the current text is released.
    void Reinstate(ZRStringRef text, uint16_t firstLine, uint16_t firstColumn, uint16_t count, bool frozen);

    ZRStringRef m_text = nullptr;  // mutable; null stands for the empty text
    uint16_t m_firstLine = 0;
    uint16_t m_firstColumn = 0;
    uint16_t m_count = 0;
    bool m_frozen = false;
};

extern ZRErrorList ZRparseerrors;
extern ZRErrorList ZRexecerrors;
// While above 0, no error is added to either list.
extern int32_t ZRsuppresserrors;
// The object in which the current execution error happened.
extern ZRObjectHandle ZRerrorobject;

// Raises ZRsuppresserrors for the life of an attempt whose failure is ignored. A script's own
// throw inside the attempt still replaces and freezes ZRexecerrors (a catch inside it needs the
// text), so the list is put back as it was when the attempt ends: an ignored failure must not
// leave a text for the next real error to inherit.
class ZRErrorSuppression {
public:
    ZRErrorSuppression();
    ~ZRErrorSuppression();
    ZRErrorSuppression(const ZRErrorSuppression&) = delete;
    ZRErrorSuppression& operator=(const ZRErrorSuppression&) = delete;

private:
    ZRStringRef m_text;  // retained
    uint16_t m_firstLine;
    uint16_t m_firstColumn;
    uint16_t m_count;
    bool m_frozen;
};

// ZRexecerrors as it was when this was made, put back by Restore: for statements that run while
// an error already raised waits to reach the caller, and that may clear the list meanwhile (a try
// among them catching an error of its own).
class ZRErrorListSnapshot {
public:
    ZRErrorListSnapshot();
    ~ZRErrorListSnapshot();
    ZRErrorListSnapshot(const ZRErrorListSnapshot&) = delete;
    ZRErrorListSnapshot& operator=(const ZRErrorListSnapshot&) = delete;

    // Puts the list back; does nothing when the snapshot could not be taken for want of memory.
    void Restore();

private:
    ZRStringRef m_text = nullptr;  // an unchanging copy; null for the empty text
    uint16_t m_firstLine;
    uint16_t m_firstColumn;
    uint16_t m_count;
    bool m_frozen;
    bool m_taken = false;
};

// ZRexecerrors and ZRerrorobject as they were when this was made, put back by Restore: for engine
// code that runs handlers whose failure it does not pass on (the notices it sends, such as
// newCard or deleteStack), so that a failed handler's errors do not stay behind for a later error
// of the running script to read as its own.
class ZRErrorStateSnapshot {
public:
    ZRErrorStateSnapshot() : m_object(ZRerrorobject) {}
    void Restore()
    {
        m_list.Restore();
        ZRerrorobject = m_object;
    }

private:
    ZRErrorListSnapshot m_list;
    ZRObjectHandle m_object;
};

// Empties the list: no text, count and first position 0, not frozen. Clearing ZRexecerrors also
// forgets ZRerrorobject. The engine clears both lists when it closes.
void ZRErrorListClear(ZRErrorList* list);
