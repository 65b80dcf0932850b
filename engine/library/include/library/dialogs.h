// The bodies of answer and ask: the notify and question dialogs, the file, folder and colour
// choosers, and the colour chooser's sixteen custom colours. Every dialog is a dialog stack of the
// project ("Answer Dialog", "Ask Dialog", "File Selector", "Color Chooser"): it is opened modally
// and reads its request from, and leaves its answer in, the engine variable "dialogdata". Each
// body reports the same way: confirmed, "it" holds the answer and the result is cleared;
// cancelled, "it" is empty and the result is "Cancel". A dialog stack that is missing, cannot be
// opened or answers what is not text leaves everything as it was, with no error.
#pragma once
#include <cstdint>

#include "foundation/types.h"

class ZRExecContext;
struct ZRColor;
struct ZRKeyedObjectTarget;

// The words of the dialog kinds, by the kind codes of answer and ask (plain 0 ... warning 14).
// Kinds past the table read as "plain".
const char* ZRDialogsGetKindWord(uint32_t kind);

// The request a dialog stack reads: verb and kind word ("answer warning"), then for each value
// a NUL character and the value with its own NUL characters removed (only the NUL for a null
// value). False with out-of-memory pending.
bool ZRDialogsCreateRequest(const char* verb, const char* kindWord, const ZRStringRef* values, uint32_t count,
                            ZRStringRef* out);

// Runs the named dialog stack on the request "answer <kindWord>" with the values and gives its
// answer, the text it left in "dialogdata", in *answer (a new reference). False, with nothing
// pending and nothing changed, when the stack is missing, does not open or answers what is not
// text.
bool ZRDialogsRunStackDialog(ZRExecContext& ctxt, const char* stackName, const char* kindWord, bool sheet,
                             const ZRStringRef* values, uint32_t count, ZRStringRef* answer);
// The same with the request "ask <kindWord>"; *cancelled when the answer is a single NUL.
bool ZRDialogsRunAskStackDialog(ZRExecContext& ctxt, const char* stackName, const char* kindWord, bool sheet,
                                const ZRStringRef* values, uint32_t count, bool* cancelled, ZRStringRef* answer);

// answer [kind] prompt [with buttons] [titled title] [as sheet]: the buttons go to "Answer
// Dialog" one per line; the clicked button is the answer, none cancels. Null texts are allowed.
void ZRDialogsExecAnswer(ZRExecContext& ctxt, uint32_t kind, ZRStringRef prompt, const ZRStringRef* buttons,
                         uint32_t buttonCount, ZRStringRef title, bool sheet);
// answer color [with colour]: "Color Chooser" starts at the colour (none: null) and answers
// "r,g,b"; the empty answer cancels.
void ZRDialogsExecAnswerColor(ZRExecContext& ctxt, const ZRColor* initial, ZRStringRef title, bool sheet);
// answer file(s) and answer folder through "File Selector"; error 679 without disk access. The
// initial path and the filter may be null; the types are sent one per line.
void ZRDialogsExecAnswerFileWithFilter(ZRExecContext& ctxt, bool multiple, ZRStringRef prompt, ZRStringRef initial,
                                       ZRStringRef filter, ZRStringRef title, bool sheet);
void ZRDialogsExecAnswerFileWithTypes(ZRExecContext& ctxt, bool multiple, ZRStringRef prompt, ZRStringRef initial,
                                      const ZRStringRef* types, uint32_t typeCount, ZRStringRef title, bool sheet);
void ZRDialogsExecAnswerFolder(ZRExecContext& ctxt, bool multiple, ZRStringRef prompt, ZRStringRef initial,
                               ZRStringRef title, bool sheet);
// answer effect: there is no effect chooser, so nothing is chosen: "it" empty, result cleared.
void ZRDialogsExecAnswerEffect(ZRExecContext& ctxt);
// answer record: clears the result.
void ZRDialogsExecAnswerRecord(ZRExecContext& ctxt);

// ask [kind] prompt [with [hint] default]: "Ask Dialog" with the kind's word.
void ZRDialogsExecAsk(ZRExecContext& ctxt, uint32_t kind, ZRStringRef prompt, ZRStringRef answer, bool hint,
                      ZRStringRef title, bool sheet);
// ask password [clear]: "Ask Dialog" with the word "password" or "clear".
void ZRDialogsExecAskPassword(ZRExecContext& ctxt, bool clear, ZRStringRef prompt, ZRStringRef answer, bool hint,
                              ZRStringRef title, bool sheet);
// ask file through "File Selector" on the request "ask file"; error 679 without disk access.
void ZRDialogsExecAskFile(ZRExecContext& ctxt, ZRStringRef prompt, ZRStringRef initial, ZRStringRef title, bool sheet);
void ZRDialogsExecAskFileWithFilter(ZRExecContext& ctxt, ZRStringRef prompt, ZRStringRef initial, ZRStringRef filter,
                                    ZRStringRef title, bool sheet);
void ZRDialogsExecAskFileWithTypes(ZRExecContext& ctxt, ZRStringRef prompt, ZRStringRef initial,
                                   const ZRStringRef* types, uint32_t typeCount, ZRStringRef title, bool sheet);

// "colordialogcolors": sixteen lines, "r,g,b" of each custom colour or empty for black. Setting
// reads one colour from each line (empty or missing: black); a line that is no colour ends the
// reading, and it and the entries after it become black.
void ZRDialogsGetColorDialogColors(ZRExecContext& ctxt, const ZRKeyedObjectTarget& target, uint32_t& count,
                                   ZRStringRef*& lines);
void ZRDialogsSetColorDialogColors(ZRExecContext& ctxt, const ZRKeyedObjectTarget& target, uint32_t count,
                                   const ZRStringRef* lines);
