/* The boundary between the engine and external libraries: the records, tables and entry points
 * that both sides lay out the same way. Plain C, so that libraries written in C include it too.
 * Text is NUL-terminated unless a record carries its length; "native" text is Windows-1252. */
#ifndef WEXMORAL_SYSTEM_EXTERNAL_ABI_H
#define WEXMORAL_SYSTEM_EXTERNAL_ABI_H

#include <stdbool.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* --- The older interface: the library exports "getXtable". --- */

/* handler(arguments, count, return value, pass, error): the handler stores all three outputs; a
 * returned string is freed with the library's own free function. */
typedef void (*ZRExternalV0Handler)(char** arguments, int32_t count, char** returnValue, int32_t* pass, int32_t* error);

/* One row of the handler table; the table ends with a row whose name is empty. Only the first
 * letter of the type counts: C a command, F a function; lower case means UTF-8 text. */
typedef struct ZRExternalV0HandlerRow {
    const char* name;
    const char* type;
    void* unused1;
    ZRExternalV0Handler handler;
    void* unused2;
} ZRExternalV0HandlerRow;

typedef struct ZRExternalV0Text {
    const char* chars;
    uint32_t length;
} ZRExternalV0Text;

typedef struct ZRExternalV0Array {
    uint32_t count;
    ZRExternalV0Text* values;
    char** keys;
} ZRExternalV0Array;

typedef struct ZRExternalV0Rect {
    int32_t x, y, width, height;
} ZRExternalV0Rect;

/* Most callbacks: callback(argument 1, argument 2, argument 3, status) with status 0 for success
 * and 1 for failure. Positions 59 to 64 take one text and answer 0 or 1 without a status. */
typedef void* (*ZRExternalV0Callback)(void* argument1, void* argument2, void* argument3, int32_t* status);
typedef int32_t (*ZRExternalV0SecurityCallback)(const char* text);
/* What SetIdleCallback takes as its first argument (null stops the calls). */
typedef void (*ZRExternalV0IdleCallback)(void);

enum {
    kZRExternalV0SetIdleCallback = 0,
    kZRExternalV0SetIdleRate = 2,
    kZRExternalV0SendCardMessage = 3,
    kZRExternalV0SendCardMessage2 = 4,
    kZRExternalV0EvalExpr = 5,
    kZRExternalV0GetGlobal = 6,
    kZRExternalV0SetGlobal = 7,
    kZRExternalV0GetFieldByName = 8,
    kZRExternalV0GetFieldByNumber = 9,
    kZRExternalV0GetFieldById = 10,
    kZRExternalV0SetFieldByName = 11,
    kZRExternalV0SetFieldByNumber = 12,
    kZRExternalV0SetFieldById = 13,
    kZRExternalV0ShowImageByName = 14,
    kZRExternalV0ShowImageByNumber = 15,
    kZRExternalV0ShowImageById = 16,
    kZRExternalV0GetVariable = 17,
    kZRExternalV0SetVariable = 18,
    kZRExternalV0GetVariableEx = 19,
    kZRExternalV0SetVariableEx = 20,
    kZRExternalV0GetArray = 21,
    kZRExternalV0SetArray = 22,
    kZRExternalV0AddRunloopAction = 23,
    kZRExternalV0RemoveRunloopAction = 24,
    kZRExternalV0RunloopWait = 25,
    kZRExternalV0ConvertRectToScreen = 26,
    kZRExternalV0ConvertRectFromScreen = 27,
    kZRExternalV0SendCardMessageUTF8 = 28,
    kZRExternalV0EvalExprUTF8 = 29,
    kZRExternalV0GetGlobalUTF8 = 30,
    kZRExternalV0SetGlobalUTF8 = 31,
    kZRExternalV0GetVariableUTF8 = 41,
    kZRExternalV0SetVariableUTF8 = 42,
    kZRExternalV0GetVariableExUTF8Text = 43,
    kZRExternalV0GetVariableExUTF8Binary = 44,
    kZRExternalV0SetVariableExUTF8Text = 45,
    kZRExternalV0SetVariableExUTF8Binary = 46,
    kZRExternalV0GetArrayUTF8Text = 47,
    kZRExternalV0GetArrayUTF8Binary = 48,
    kZRExternalV0SetArrayUTF8Text = 49,
    kZRExternalV0SetArrayUTF8Binary = 50,
    kZRExternalV0LoadModule = 51,
    kZRExternalV0UnloadModule = 52,
    kZRExternalV0ResolveSymbol = 53,
    kZRExternalV0QueryPlatformHandle = 54,
    kZRExternalV0NativeToUTF8 = 55,
    kZRExternalV0UTF8ToNative = 56,
    kZRExternalV0GetModulePath = 57,
    kZRExternalV0CanAccessFile = 59,
    kZRExternalV0CanAccessHost = 60,
    kZRExternalV0SecurityAlwaysAllows = 61,
    kZRExternalV0CanAccessFileUTF8 = 62,
    kZRExternalV0CanAccessHostUTF8 = 63,
    kZRExternalV0SecurityAlwaysAllowsUTF8 = 64,
    kZRExternalV0CallbackCount = 65
};

/* getXtable(callbacks, engine free, out name, out handler table, out library free). */
typedef void (*ZRExternalV0GetXtable)(void* const* callbacks, void (*engineFree)(void*), const char** name,
                                      const ZRExternalV0HandlerRow** table, void (**libraryFree)(void*));

/* --- The newer interface: the library exports "ZRExternalDescribe". --- */

typedef struct ZRExternalVariable* ZRExternalVariableRef;
typedef struct ZRExternalObject* ZRExternalObjectRef;
typedef uint32_t ZRExternalError;

typedef bool (*ZRExternalV1Handler)(ZRExternalVariableRef* arguments, uint32_t count, ZRExternalVariableRef result);

typedef struct ZRExternalV1HandlerRow {
    uint32_t kind; /* 1 command, 2 function, 0 ends the table */
    const char* name;
    ZRExternalV1Handler handler;
} ZRExternalV1HandlerRow;

typedef struct ZRExternalV1Description {
    uint64_t version; /* the library's own */
    const char* name;
    const ZRExternalV1HandlerRow* handlers;
} ZRExternalV1Description;

typedef struct ZRExternalV1TextRecord {
    const char* chars;
    uint32_t length;
} ZRExternalV1TextRecord;

typedef void (*ZRExternalV1MainThreadCallback)(void* context, ...);

typedef struct ZRExternalInterface {
    uint64_t version;
    ZRExternalError (*RunOnMainThread)(void* callback, void* context, uint32_t options);
    ZRExternalError (*ContextQuery)(uint32_t query, void* result);
    ZRExternalError (*VariableCreate)(ZRExternalVariableRef* out);
    ZRExternalError (*VariableRetain)(ZRExternalVariableRef variable);
    ZRExternalError (*VariableRelease)(ZRExternalVariableRef variable);
    ZRExternalError (*VariableQuery)(ZRExternalVariableRef variable, uint32_t query, void* result);
    ZRExternalError (*VariableClear)(ZRExternalVariableRef variable);
    ZRExternalError (*VariableExchange)(ZRExternalVariableRef left, ZRExternalVariableRef right);
    ZRExternalError (*VariableStore)(ZRExternalVariableRef variable, uint32_t type, void* value);
    ZRExternalError (*VariableFetch)(ZRExternalVariableRef variable, uint32_t type, void* value);
    ZRExternalError (*VariableAppend)(ZRExternalVariableRef variable, uint32_t type, void* value);
    ZRExternalError (*VariablePrepend)(ZRExternalVariableRef variable, uint32_t type, void* value);
    ZRExternalError (*VariableEdit)(ZRExternalVariableRef variable, uint32_t type, void* value, uint32_t at,
                                    uint32_t length);
    ZRExternalError (*VariableCountKeys)(ZRExternalVariableRef variable, uint32_t* count);
    ZRExternalError (*VariableIterateKeys)(ZRExternalVariableRef variable, uintptr_t* iterator, uint32_t keyType,
                                           void* key, ZRExternalVariableRef* element);
    ZRExternalError (*VariableRemoveKey)(ZRExternalVariableRef variable, uint32_t options, void* key);
    ZRExternalError (*VariableLookupKey)(ZRExternalVariableRef variable, uint32_t options, void* key, bool ensure,
                                         ZRExternalVariableRef* element);
    ZRExternalError (*ObjectResolve)(const char* reference, ZRExternalObjectRef* out);
    ZRExternalError (*ObjectExists)(ZRExternalObjectRef object, bool* out);
    ZRExternalError (*ObjectRetain)(ZRExternalObjectRef object);
    ZRExternalError (*ObjectRelease)(ZRExternalObjectRef object);
    ZRExternalError (*ObjectDispatch)(ZRExternalObjectRef object, uint32_t kind, const char* message,
                                      ZRExternalVariableRef* arguments, uint32_t count, uint32_t* status);
    ZRExternalError (*Wait)(void* unused, uint32_t options);
    ZRExternalError (*PingWait)(void);
    ZRExternalError (*ObjectGet)(ZRExternalObjectRef object, uint32_t unused, const char* name, const char* key,
                                 ZRExternalVariableRef result);
    ZRExternalError (*ObjectSet)(ZRExternalObjectRef object, uint32_t unused, const char* name, const char* key,
                                 ZRExternalVariableRef value);
    ZRExternalError (*InterfaceQuery)(uint32_t query, void* result);
    ZRExternalError (*ObjectUpdate)(ZRExternalObjectRef object, uint32_t options, const int32_t* rectangle);
    ZRExternalError (*ContextEvaluate)(const char* expression, uint32_t unused1, void* unused2, void* unused3,
                                       ZRExternalVariableRef result);
    ZRExternalError (*ContextExecute)(const char* script, uint32_t unused1, void* unused2, void* unused3);
    ZRExternalError (*ContextQueryLegacy)(uint32_t query, uint32_t type, void* result);
} ZRExternalInterface;

typedef const ZRExternalV1Description* (*ZRExternalV1Describe)(void);
typedef bool (*ZRExternalV1Initialize)(const ZRExternalInterface* engine);
typedef void (*ZRExternalV1Finalize)(void);

#ifdef __cplusplus
}
#endif

#endif
