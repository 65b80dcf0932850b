/* A test external of the older interface. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "system/external_abi.h"

/* The engine's callback table, borrowed from getXtable and indexed by the kZRExternalV0 constants.
   No handler can work before getXtable has set it. */
static void* const* s_callbacks;
/* Releases the strings that callbacks return. What the handlers return goes the other way and is
   released with the free that getXtable hands over, so the two must not be mixed. */
static void (*s_engineFree)(void*);
static int s_version, s_shutdowns, s_securityFile = -1;

/* Not static, because the test looks it up by name. The test casts the symbol to this signature by
   hand, so both have to change together. */
void wexmoral_test_v0_state(int* version, int* shutdowns, int* securityFile)
{
    *version = s_version;
    *shutdowns = s_shutdowns;
    *securityFile = s_securityFile;
}

/* Calls the ordinary callbacks, which all share one shape: three pointers and a status, with NULL
   for what a callback does not use. The security callbacks have a different shape and must not be
   called through here. */
static void* Call(int index, void* a, void* b, void* c, int32_t* status)
{
    return ((ZRExternalV0Callback)s_callbacks[index])(a, b, c, status);
}

static char* Copy(const char* text)
{
    /* Every text handed back has to come from malloc, since the engine releases it with free; a
       literal or a local buffer would not do. The text must not be NULL. */
    char* copy = malloc(strlen(text) + 1);
    strcpy(copy, text);
    return copy;
}

/* xv0Cmd a, b: puts "a+b" into the global gV0 and answers "done". */
static void Command(char** arguments, int32_t count, char** returned, int32_t* pass, int32_t* error)
{
    char text[256] = "";
    for (int32_t i = 0; i < count; ++i) {
        if (i > 0)
            strcat(text, "+");
        strncat(text, arguments[i], 100);
    }
    /* Here and in the other handlers 9 is a starting value that is not success, so a callback that
       was not called, or did not write its status, shows up as a failure. */
    int32_t status = 9;
    Call(kZRExternalV0SetGlobal, "gV0", text, NULL, &status);
    *returned = Copy(status == 0 ? "done" : "no global");
    *pass = 0;
    *error = 0;
}

/* xv0Fn(a): "<a>", in UTF-8 (the lower-case row); the native row of the same name is hidden. */
static void Function(char** arguments, int32_t count, char** returned, int32_t* pass, int32_t* error)
{
    char text[256];
    snprintf(text, sizeof text, "<%s>", count > 0 ? arguments[0] : "");
    *returned = Copy(text);
    *pass = 0;
    *error = 0;
}

/* Stands behind the "F" row of xv0Fn. Its fixed answer makes it plain if that row is ever chosen
   over the "f" one. */
static void NativeFunction(char** arguments, int32_t count, char** returned, int32_t* pass, int32_t* error)
{
    (void)arguments;
    (void)count;
    *returned = Copy("native");
    *pass = 0;
    *error = 0;
}

/* With error set to 1 the returned text becomes the message of the script error, here "bad thing". */
static void Failing(char** arguments, int32_t count, char** returned, int32_t* pass, int32_t* error)
{
    (void)arguments;
    (void)count;
    *returned = Copy("bad thing");
    *pass = 0;
    *error = 1;
}

/* Sets pass together with a returned text, so the text must still be there as the result when the
   message moves on. */
static void Passing(char** arguments, int32_t count, char** returned, int32_t* pass, int32_t* error)
{
    (void)arguments;
    (void)count;
    *returned = Copy("passed on");
    *pass = 1;
    *error = 0;
}

/* xv0Silent(): sets none of its outputs, as a careless handler may. */
static void Silent(char** arguments, int32_t count, char** returned, int32_t* pass, int32_t* error)
{
    (void)arguments;
    (void)count;
    (void)returned;
    (void)pass;
    (void)error;
}

/* xv0Var name: appends "!" to the caller's variable of that name and answers its old value. */
static void Variable(char** arguments, int32_t count, char** returned, int32_t* pass, int32_t* error)
{
    int32_t status = 9;
    /* Without an argument no call is made and the status stays 9, which leads into the "no
       variable" answer. */
    char* value = count > 0 ? Call(kZRExternalV0GetVariable, arguments[0], NULL, NULL, &status) : NULL;
    *pass = 0;
    *error = status != 0;
    if (status != 0) {
        *returned = Copy("no variable");
        return;
    }
    char text[256];
    snprintf(text, sizeof text, "%s!", value);
    Call(kZRExternalV0SetVariable, arguments[0], text, NULL, &status);
    *returned = Copy(value);
    /* Freed only now, because both the new text and the returned copy are made from it. */
    s_engineFree(value);
}

/* xv0Array(name): "count|key=value;..." of the caller's array through GetArray, the count asked
 * for first. */
static void Array(char** arguments, int32_t count, char** returned, int32_t* pass, int32_t* error)
{
    /* A count of 0 with no buffers makes the first GetArray only report how many elements there
       are. */
    ZRExternalV0Array array = {0, NULL, NULL};
    int32_t status = 9;
    *pass = 0;
    *error = 0;
    if (count < 1) {
        *returned = NULL;
        return;
    }
    Call(kZRExternalV0GetArray, arguments[0], NULL, &array, &status);
    uint32_t total = array.count;
    char text[512];
    int used = snprintf(text, sizeof text, "%u|", total);
    /* With nothing to fetch the second call is skipped and the answer is just "0|". */
    if (total > 0) {
        ZRExternalV0Text values[16];
        char* keys[16];
        /* On the way in, count says how many elements the buffers hold; on return it is how many
           were filled. An array of 20 keys would answer "20|" followed by at most 16 pairs. */
        array.count = total < 16 ? total : 16;
        array.values = values;
        array.keys = keys;
        Call(kZRExternalV0GetArray, arguments[0], NULL, &array, &status);
        /* Stopping at 400 leaves more than 100 bytes for a pair. snprintf returns the length it
           wanted, so a pair that is cut short pushes used past 400 and ends the loop before the
           remaining size could go below zero. Values are printed by length, keys as terminated
           strings. */
        for (uint32_t i = 0; i < array.count && used < 400; ++i)
            used += snprintf(text + used, sizeof text - (size_t)used, "%s=%.*s;", keys[i], (int)values[i].length,
                             values[i].chars);
    }
    /* Writes the values back under 1, 2, 3 ... into the global-free variable "tCopy". */
    *returned = Copy(text);
}

/* xv0Eval(expression): its value through the engine. */
static void Evaluate(char** arguments, int32_t count, char** returned, int32_t* pass, int32_t* error)
{
    int32_t status = 9;
    char* value = count > 0 ? Call(kZRExternalV0EvalExpr, arguments[0], NULL, NULL, &status) : NULL;
    *pass = 0;
    *error = 0;
    *returned = Copy(status == 0 ? value : "failed");
    /* Freed after the copy above was made from it. A failed evaluation answers the text "failed"
       and raises no script error. */
    if (value != NULL)
        s_engineFree(value);
}

/* xv0Send text: runs the text on the current card; the result says whether it ran. */
static void Send(char** arguments, int32_t count, char** returned, int32_t* pass, int32_t* error)
{
    int32_t status = 9;
    if (count > 0)
        Call(kZRExternalV0SendCardMessage, arguments[0], NULL, NULL, &status);
    *pass = 0;
    *error = 0;
    *returned = Copy(status == 0 ? "sent" : "failed");
}

/* xv0Host(): the network check's answer. */
static void Host(char** arguments, int32_t count, char** returned, int32_t* pass, int32_t* error)
{
    (void)arguments;
    (void)count;
    /* Security callbacks take one string and return their answer directly, with no status. The
       test turns this answer from 1 to 0 by setting the network bit of the secure mode. */
    int32_t answer = ((ZRExternalV0SecurityCallback)s_callbacks[kZRExternalV0CanAccessHost])("example");
    *returned = Copy(answer ? "1" : "0");
    *pass = 0;
    *error = 0;
}

/* xv0Field(name): the card field's text; xv0SetField name, text replaces it. */
static void Field(char** arguments, int32_t count, char** returned, int32_t* pass, int32_t* error)
{
    /* Unlike xv0Eval, a failure here is a script error, with "no field" as its message. */
    int32_t status = 9;
    char* text = count > 0 ? Call(kZRExternalV0GetFieldByName, arguments[0], NULL, NULL, &status) : NULL;
    *pass = 0;
    *error = status != 0;
    *returned = Copy(status == 0 ? text : "no field");
    if (text != NULL)
        s_engineFree(text);
}

static void SetField(char** arguments, int32_t count, char** returned, int32_t* pass, int32_t* error)
{
    int32_t status = 9;
    /* The new text goes in the third pointer and the second stays NULL. With fewer than two
       arguments nothing is called, and the untouched 9 becomes an error. */
    if (count > 1)
        Call(kZRExternalV0SetFieldByName, arguments[0], NULL, arguments[1], &status);
    *pass = 0;
    *error = status != 0;
    *returned = NULL;
}

/* xv0Loop() registers a run-loop action; xv0LoopCount() answers how often it ran and removes it. */
static int s_loops;
/* The engine's token for the registered action, filled in by xv0Loop and needed by xv0LoopCount to
   remove it. There is room for one, so each xv0Loop should be followed by xv0LoopCount before the
   next. */
static void* s_action;

/* Gets back the pointer given at registration, the address of s_loops. That counter is static
   because the action runs long after the handler that registered it has returned. */
static void Loop(void* context)
{
    ++*(int*)context;
}

static void AddLoop(char** arguments, int32_t count, char** returned, int32_t* pass, int32_t* error)
{
    (void)arguments;
    (void)count;
    int32_t status = 9;
    /* Zeroed before registering, so that no run of the new action is lost. */
    s_loops = 0;
    Call(kZRExternalV0AddRunloopAction, (void*)Loop, &s_loops, &s_action, &status);
    *returned = Copy(status == 0 ? "added" : "refused");
    *pass = 0;
    *error = 0;
}

static void LoopCount(char** arguments, int32_t count, char** returned, int32_t* pass, int32_t* error)
{
    (void)arguments;
    (void)count;
    int32_t status = 9;
    /* Removes the action before the count is read, so the number answered is final. */
    Call(kZRExternalV0RemoveRunloopAction, s_action, NULL, NULL, &status);
    char text[32];
    snprintf(text, sizeof text, "%d", s_loops);
    *returned = Copy(text);
    *pass = 0;
    *error = 0;
}

/* xv0Idle asks for idle calls, which count; xv0IdleCount() answers the count; xv0IdleStop ends
 * them. */
static int s_idles;

/* Idle callbacks get no context, so the count has to live in a static. */
static void Idle(void)
{
    ++s_idles;
}

static void StartIdle(char** arguments, int32_t count, char** returned, int32_t* pass, int32_t* error)
{
    (void)arguments;
    (void)count;
    s_idles = 0;
    /* The callback goes in the first pointer. The status pointer is NULL, so nothing is learned
       here about success; only the count shows whether idle calls arrive. */
    Call(kZRExternalV0SetIdleCallback, (void*)(ZRExternalV0IdleCallback)Idle, NULL, NULL, NULL);
    *returned = NULL;
    *pass = 0;
    *error = 0;
}

static void StopIdle(char** arguments, int32_t count, char** returned, int32_t* pass, int32_t* error)
{
    (void)arguments;
    (void)count;
    /* NULL in place of the callback ends the idle calls. The count is kept, so xv0IdleCount can
       still be asked afterwards; the next xv0Idle starts it from 0. */
    Call(kZRExternalV0SetIdleCallback, NULL, NULL, NULL, NULL);
    *returned = NULL;
    *pass = 0;
    *error = 0;
}

static void IdleCount(char** arguments, int32_t count, char** returned, int32_t* pass, int32_t* error)
{
    (void)arguments;
    (void)count;
    char text[32];
    snprintf(text, sizeof text, "%d", s_idles);
    *returned = Copy(text);
    *pass = 0;
    *error = 0;
}

/* xv0Rect(window id, x, y, width, height, "to" or "from"): "status:x,y,width,height" of the
 * rectangle converted to or from the screen. */
static void Rect(char** arguments, int32_t count, char** returned, int32_t* pass, int32_t* error)
{
    char text[128];
    *pass = 0;
    *error = 0;
    if (count < 6) {
        *returned = NULL;
        return;
    }
    ZRExternalV0Rect rect = {(int32_t)strtol(arguments[1], NULL, 10), (int32_t)strtol(arguments[2], NULL, 10),
                             (int32_t)strtol(arguments[3], NULL, 10), (int32_t)strtol(arguments[4], NULL, 10)};
    int32_t status = 9;
    /* The id itself travels as the pointer value and is not an address to read from. It is parsed
       at 64 bits so that an id above 32 bits arrives whole where pointers are that wide. */
    void* window = (void*)(uintptr_t)strtoull(arguments[0], NULL, 10);
    /* The rectangle is converted in place. Any word other than "to" means from the screen. */
    Call(strcmp(arguments[5], "to") == 0 ? kZRExternalV0ConvertRectToScreen : kZRExternalV0ConvertRectFromScreen,
         window, &rect, NULL, &status);
    snprintf(text, sizeof text, "%d:%d,%d,%d,%d", status, rect.x, rect.y, rect.width, rect.height);
    *returned = Copy(text);
}

/* xv0Module(path, symbol): "load,resolve,path" statuses of opening the library, resolving the symbol
 * (with "kept" when a failed lookup left the out address alone) and asking its path. */
static void Module(char** arguments, int32_t count, char** returned, int32_t* pass, int32_t* error)
{
    char text[512];
    void* module = NULL;
    /* A marker address inside this library, which a symbol looked up elsewhere will not have. If
       address still equals it after the lookup, the engine left it alone and the answer says
       "kept". */
    void* address = (void*)&s_version;
    int32_t loaded = 9, resolved = 9, pathStatus = 9;
    *pass = 0;
    *error = 0;
    if (count < 2) {
        *returned = NULL;
        return;
    }
    Call(kZRExternalV0LoadModule, arguments[0], &module, NULL, &loaded);
    /* Runs even when the load failed, with module still NULL, so the engine has to refuse a NULL
       module here and in the path call. That is the test's "1,1 kept,1". */
    Call(kZRExternalV0ResolveSymbol, module, arguments[1], &address, &resolved);
    char* path = Call(kZRExternalV0GetModulePath, module, NULL, NULL, &pathStatus);
    /* The path counts as the same when it contains the one given, so a longer form of it would
       pass too. */
    snprintf(text, sizeof text, "%d,%d%s,%d%s", loaded, resolved,
             address == (void*)&s_version ? " kept" : (address != NULL ? " found" : " null"), pathStatus,
             path != NULL && strstr(path, arguments[0]) != NULL ? " same" : "");
    if (path != NULL)
        s_engineFree(path);
    /* Only a module that was loaded is unloaded. Reusing loaded for the status is harmless, as its
       first value is already in the text. */
    if (module != NULL)
        Call(kZRExternalV0UnloadModule, module, NULL, NULL, &loaded);
    *returned = Copy(text);
}

/* xv0SetArray name, value ...: stores the values without keys (so under 1, 2, 3 ...) with
 * SetArray, then reads two elements back with GetArray; also tries SetArray without values and
 * GetArray without keys. Answers "set/noValues/noKeys|count|key=value;...". */
static void SetArray(char** arguments, int32_t count, char** returned, int32_t* pass, int32_t* error)
{
    ZRExternalV0Text values[8];
    int32_t set = 9, noValues = 9, noKeys = 9, got = 9;
    char text[256];
    *pass = 0;
    *error = 0;
    /* The first argument is the name, so nine arguments fill the eight slots of values exactly. */
    if (count < 1 || count > 9) {
        *returned = NULL;
        return;
    }
    /* The slots point into the arguments without copying them, and the lengths leave out the
       terminator. Argument 1 goes to slot 0. */
    for (int32_t i = 1; i < count; ++i)
        values[i - 1] = (ZRExternalV0Text){arguments[i], (uint32_t)strlen(arguments[i])};
    ZRExternalV0Array array = {(uint32_t)(count - 1), values, NULL};
    Call(kZRExternalV0SetArray, arguments[0], NULL, &array, &set);
    /* Claims two elements but brings no buffers. Both SetArray and GetArray have to refuse it, and
       the array stored just before must stay as it was. A count of 0, as in xv0Array, is a valid
       question instead. */
    ZRExternalV0Array missing = {2, NULL, NULL};
    Call(kZRExternalV0SetArray, arguments[0], NULL, &missing, &noValues);
    Call(kZRExternalV0GetArray, arguments[0], NULL, &missing, &noKeys);
    char* keys[2] = {NULL, NULL};
    /* Reuses values as room for two elements, whatever number was stored. The call sets count to
       what it delivered: 2 of three stored, or 1 if only one was. */
    ZRExternalV0Array back = {2, values, keys};
    Call(kZRExternalV0GetArray, arguments[0], NULL, &back, &got);
    int used = snprintf(text, sizeof text, "%d/%d/%d|%u|", set, noValues, noKeys, back.count);
    /* Keys and values are read only after a successful GetArray; otherwise the keys would still be
       NULL. */
    for (uint32_t i = 0; got == 0 && i < back.count; ++i)
        used += snprintf(text + used, sizeof text - (size_t)used, "%s=%.*s;", keys[i], (int)values[i].length,
                         values[i].chars);
    *returned = Copy(text);
}

/* xv0Element(name, key, value): stores the value under the key of the caller's variable with
 * SetVariableExUTF8Text, then answers what GetVariableEx reads there, and under the key "none". */
static void Element(char** arguments, int32_t count, char** returned, int32_t* pass, int32_t* error)
{
    ZRExternalV0Text value = {NULL, 0}, read = {NULL, 0}, missing = {NULL, 0};
    int32_t set = 9, got = 9, none = 9;
    char text[256];
    *pass = 0;
    *error = 0;
    if (count < 3) {
        *returned = NULL;
        return;
    }
    value.chars = arguments[2];
    value.length = (uint32_t)strlen(arguments[2]);
    /* The name, the key and the value take the three pointers in that order, and the two reads
       below use the third for their output. */
    Call(kZRExternalV0SetVariableExUTF8Text, arguments[0], arguments[1], &value, &set);
    Call(kZRExternalV0GetVariableEx, arguments[0], arguments[1], &read, &got);
    Call(kZRExternalV0GetVariableEx, arguments[0], "none", &missing, &none);
    /* Empty results may come with NULL characters, which are swapped for "" before printing. After
       the status of the write come the text read, its status, the text under "none", its status
       and its length. */
    snprintf(text, sizeof text, "%d:%.*s|%d:%.*s|%d:%u", set, (int)read.length, read.chars != NULL ? read.chars : "",
             got, (int)missing.length, missing.chars != NULL ? missing.chars : "", none, missing.length);
    *returned = Copy(text);
}

/* clang-format off */
static const ZRExternalV0HandlerRow kTable[] = {
    {"xv0Cmd", "C", NULL, Command, NULL},
    {"xv0Fn", "F", NULL, NativeFunction, NULL},
    {"xv0Fn", "f", NULL, Function, NULL},
    {"xv0Err", "C", NULL, Failing, NULL},
    {"xv0Pass", "C", NULL, Passing, NULL},
    {"xv0Silent", "F", NULL, Silent, NULL},
    {"xv0Var", "C", NULL, Variable, NULL},
    {"xv0Array", "F", NULL, Array, NULL},
    {"xv0Eval", "F", NULL, Evaluate, NULL},
    {"xv0Send", "C", NULL, Send, NULL},
    {"xv0Host", "F", NULL, Host, NULL},
    {"xv0Other", "X", NULL, Function, NULL},
    {"xv0Field", "F", NULL, Field, NULL},
    {"xv0SetField", "C", NULL, SetField, NULL},
    {"xv0Loop", "F", NULL, AddLoop, NULL},
    {"xv0LoopCount", "F", NULL, LoopCount, NULL},
    {"xv0Idle", "C", NULL, StartIdle, NULL},
    {"xv0IdleStop", "C", NULL, StopIdle, NULL},
    {"xv0IdleCount", "F", NULL, IdleCount, NULL},
    {"xv0Rect", "F", NULL, Rect, NULL},
    {"xv0Module", "F", NULL, Module, NULL},
    {"xv0SetArray", "F", NULL, SetArray, NULL},
    {"xv0Element", "F", NULL, Element, NULL},
    {"", "", NULL, NULL, NULL},
};
/* clang-format on */

void setExternalInterfaceVersion(int32_t version)
{
    /* Kept only to be reported by wexmoral_test_v0_state, where the test expects 5. */
    s_version = version;
}

/* The exchange at load time: the engine gives its callbacks and its free function, and gets the
   library's name, its handler table and the function that releases returned texts. That last one
   must match the malloc in Copy. The table has no count and ends at the row with an empty name. */
void getXtable(void* const* callbacks, void (*engineFree)(void*), const char** name,
               const ZRExternalV0HandlerRow** table, void (**libraryFree)(void*))
{
    s_callbacks = callbacks;
    s_engineFree = engineFree;
    *name = "testv0";
    *table = kTable;
    *libraryFree = free;
}

void configureSecurity(void* const* functions)
{
    /* The security functions come in a table of their own, not in s_callbacks. The first is asked
       at once and the answer kept for the test. */
    s_securityFile = ((ZRExternalV0SecurityCallback)functions[0])("/tmp");
}

void shutdownXtable(void)
{
    /* The test expects exactly one more shutdown after it deletes the only list that uses the
       library. */
    ++s_shutdowns;
}
