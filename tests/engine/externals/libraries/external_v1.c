/* A test external of the newer interface. Built three ways: whole, without its initialiser
 * (NO_INITIALIZE), and describing nothing (DESCRIBE_NOTHING). */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "system/external_abi.h"

static const ZRExternalInterface* s_engine;
static int s_initialized, s_finalized;
static ZRExternalVariableRef s_kept;

/* The counts of initialise and finalise calls, for the tests. */
void wexmoral_test_counts(int* initialized, int* finalized)
{
    *initialized = s_initialized;
    *finalized = s_finalized;
}

static bool StoreText(ZRExternalVariableRef variable, const char* text)
{
    return s_engine->VariableStore(variable, 8, &text) == 0;
}

static bool StoreCode(ZRExternalVariableRef variable, unsigned code)
{
    char text[32];
    snprintf(text, sizeof text, "%u", code);
    return StoreText(variable, text);
}

/* xv1Store var, value: writes the value's text into the first argument. */
static bool Store(ZRExternalVariableRef* arguments, uint32_t count, ZRExternalVariableRef result)
{
    const char* text = NULL;
    if (count < 2 || s_engine->VariableFetch(arguments[1], 8, &text) != 0)
        return false;
    unsigned code = s_engine->VariableStore(arguments[0], 8, &text);
    free((void*)text);
    return code == 0 && StoreText(result, "stored");
}

/* xv1Sum(a, b, ...): the sum of signed integers; an argument that is not one fails with its code. */
static bool Sum(ZRExternalVariableRef* arguments, uint32_t count, ZRExternalVariableRef result)
{
    int32_t total = 0;
    for (uint32_t i = 0; i < count; ++i) {
        int32_t value;
        unsigned code = s_engine->VariableFetch(arguments[i], 2, &value);
        if (code != 0) {
            StoreCode(result, code);
            return false;
        }
        total += value;
    }
    return s_engine->VariableStore(result, 2, &total) == 0;
}

/* xv1Fetch(value, type): "code:text" of fetching the value as the type (2 signed, 3 unsigned,
 * 4 real, 1 boolean, 6 native C string). */
static bool Fetch(ZRExternalVariableRef* arguments, uint32_t count, ZRExternalVariableRef result)
{
    uint32_t type;
    char text[128] = "";
    if (count < 2 || s_engine->VariableFetch(arguments[1], 3, &type) != 0)
        return false;
    unsigned code;
    switch (type & 0xFF) {
    case 1: {
        uint8_t value = 0;
        code = s_engine->VariableFetch(arguments[0], type, &value);
        snprintf(text, sizeof text, "%u:%d", code, value);
        break;
    }
    case 2: {
        int32_t value = 0;
        code = s_engine->VariableFetch(arguments[0], type, &value);
        snprintf(text, sizeof text, "%u:%d", code, value);
        break;
    }
    case 3: {
        uint32_t value = 0;
        code = s_engine->VariableFetch(arguments[0], type, &value);
        snprintf(text, sizeof text, "%u:%u", code, value);
        break;
    }
    case 4: {
        double value = 0;
        code = s_engine->VariableFetch(arguments[0], type, &value);
        snprintf(text, sizeof text, "%u:%g", code, value);
        break;
    }
    default: {
        const char* value = NULL;
        code = s_engine->VariableFetch(arguments[0], type, &value);
        snprintf(text, sizeof text, "%u:%s", code, value != NULL ? value : "");
        break;
    }
    }
    return StoreText(result, text);
}

/* xv1Append value, type, real: appends the real to the variable, formatted by the type's bits. */
static bool Append(ZRExternalVariableRef* arguments, uint32_t count, ZRExternalVariableRef result)
{
    uint32_t type;
    double real;
    if (count < 3 || s_engine->VariableFetch(arguments[1], 3, &type) != 0 ||
        s_engine->VariableFetch(arguments[2], 4, &real) != 0)
        return false;
    return StoreCode(result, s_engine->VariableAppend(arguments[0], type, &real));
}

/* xv1Fail: fails with a message. */
static bool Failing(ZRExternalVariableRef* arguments, uint32_t count, ZRExternalVariableRef result)
{
    (void)arguments;
    (void)count;
    StoreText(result, "went wrong");
    return false;
}

/* xv1Eval(expression): its value in the caller's context, or the code. */
static bool Evaluate(ZRExternalVariableRef* arguments, uint32_t count, ZRExternalVariableRef result)
{
    const char* text = NULL;
    if (count < 1 || s_engine->VariableFetch(arguments[0], 8, &text) != 0)
        return false;
    unsigned code = s_engine->ContextEvaluate(text, 0, NULL, NULL, result);
    free((void*)text);
    return code == 0 || StoreCode(result, code);
}

/* xv1Send message: sends the message to the object whose script runs; the result is the
 * dispatch's status. */
static bool Send(ZRExternalVariableRef* arguments, uint32_t count, ZRExternalVariableRef result)
{
    const char* message = NULL;
    ZRExternalObjectRef object = NULL;
    if (count < 1 || s_engine->VariableFetch(arguments[0], 8, &message) != 0)
        return false;
    uint32_t status = 99;
    unsigned code = s_engine->ContextQuery(1, &object);
    if (code == 0) {
        code = s_engine->ObjectDispatch(object, 0, message, arguments + 1, count - 1, &status);
        s_engine->ObjectRelease(object);
    }
    free((void*)message);
    return StoreCode(result, code == 0 ? status : 100 + code);
}

/* xv1Resolve reference [, property [, value]]: the code of resolving it, and the object's property
 * ("name" unless one is given) when it names one, set to the value first when one is given. */
static bool Resolve(ZRExternalVariableRef* arguments, uint32_t count, ZRExternalVariableRef result)
{
    const char* reference = NULL;
    const char* property = NULL;
    ZRExternalObjectRef object = NULL;
    if (count < 1 || s_engine->VariableFetch(arguments[0], 8, &reference) != 0)
        return false;
    if (count >= 2 && s_engine->VariableFetch(arguments[1], 8, &property) != 0) {
        free((void*)reference);
        return false;
    }
    unsigned code = s_engine->ObjectResolve(reference, &object);
    free((void*)reference);
    if (code == 0) {
        if (count >= 3)
            code = s_engine->ObjectSet(object, 0, property, NULL, arguments[2]);
        if (code == 0)
            code = s_engine->ObjectGet(object, 0, property != NULL ? property : "name", NULL, result);
        s_engine->ObjectRelease(object);
        code = code == 0 ? 0 : 100 + code;
    }
    free((void*)property);
    return code == 0 || StoreCode(result, code);
}

/* xv1Keep var: keeps the argument past the call; xv1Kept() reads and lets go of it. */
static bool Keep(ZRExternalVariableRef* arguments, uint32_t count, ZRExternalVariableRef result)
{
    (void)result;
    if (count < 1 || s_kept != NULL)
        return false;
    s_kept = arguments[0];
    return s_engine->VariableRetain(s_kept) == 0;
}

static bool Kept(ZRExternalVariableRef* arguments, uint32_t count, ZRExternalVariableRef result)
{
    (void)arguments;
    (void)count;
    const char* text = NULL;
    if (s_kept == NULL || s_engine->VariableFetch(s_kept, 8, &text) != 0)
        return false;
    char answer[128];
    snprintf(answer, sizeof answer, "[%s]", text);
    free((void*)text);
    s_engine->VariableStore(s_kept, 8, &(const char*){"late"});
    s_engine->VariableRelease(s_kept);
    s_kept = NULL;
    return StoreText(result, answer);
}

static void Bump(void* context)
{
    ++*(int*)context;
}

/* xv1Main options: the code of RunOnMainThread with the options, and how often its callback ran
 * by the time it returned. */
static bool Main(ZRExternalVariableRef* arguments, uint32_t count, ZRExternalVariableRef result)
{
    static int ran;
    uint32_t options;
    if (count < 1 || s_engine->VariableFetch(arguments[0], 3, &options) != 0)
        return false;
    ran = 0;
    unsigned code = s_engine->RunOnMainThread((void*)Bump, &ran, options);
    char text[32];
    snprintf(text, sizeof text, "%u,%d", code, ran);
    return StoreText(result, text);
}

/* xv1Keys(array): its keys in iteration order and the element count, by the keys operations. */
static bool Keys(ZRExternalVariableRef* arguments, uint32_t count, ZRExternalVariableRef result)
{
    uint32_t elements = 0;
    uintptr_t iterator = 0;
    char text[256] = "";
    if (count < 1)
        return false;
    unsigned code = s_engine->VariableCountKeys(arguments[0], &elements);
    if (code != 0)
        return StoreCode(result, code);
    for (;;) {
        const char* key = NULL;
        ZRExternalVariableRef element = NULL;
        uintptr_t before = iterator;
        code = s_engine->VariableIterateKeys(arguments[0], &iterator, 8, &key, &element);
        if (code != 0 || iterator == before)
            break;
        strncat(text, key, sizeof text - strlen(text) - 2);
        strcat(text, ",");
        free((void*)key);
        s_engine->VariableRelease(element);
    }
    char answer[300];
    snprintf(answer, sizeof answer, "%u:%s%u", code, text, elements);
    return StoreText(result, answer);
}

/* xv1Update reference, left, top, right, bottom: asks for that part of the object to be redrawn;
 * the result is the code. */
static bool Update(ZRExternalVariableRef* arguments, uint32_t count, ZRExternalVariableRef result)
{
    int32_t edges[4];
    const char* reference = NULL;
    ZRExternalObjectRef object = NULL;
    if (count < 5)
        return false;
    for (uint32_t i = 0; i < 4; ++i)
        if (s_engine->VariableFetch(arguments[i + 1], 2, &edges[i]) != 0)
            return false;
    if (s_engine->VariableFetch(arguments[0], 8, &reference) != 0)
        return false;
    unsigned code = s_engine->ObjectResolve(reference, &object);
    free((void*)reference);
    if (code == 0) {
        code = s_engine->ObjectUpdate(object, 1, edges);
        s_engine->ObjectRelease(object);
    }
    return StoreCode(result, code);
}

static const ZRExternalV1HandlerRow kHandlers[] = {
    {1, "xv1Store", Store},   {2, "xv1Sum", Sum},       {2, "xv1Fetch", Fetch}, {1, "xv1Append", Append},
    {1, "xv1Fail", Failing},  {2, "xv1Eval", Evaluate}, {1, "xv1Send", Send},   {2, "xv1Resolve", Resolve},
    {1, "xv1Keep", Keep},     {2, "xv1Kept", Kept},     {2, "xv1Main", Main},   {2, "xv1Keys", Keys},
    {1, "xv1Update", Update}, {2, "xv1Nothing", NULL},  {0, NULL, NULL},
};

static const ZRExternalV1Description kDescription = {1, EXTERNAL_NAME, kHandlers};

const ZRExternalV1Description* ZRExternalDescribe(void)
{
#ifdef DESCRIBE_NOTHING
    (void)kDescription;
    return NULL;
#else
    return &kDescription;
#endif
}

#ifndef NO_INITIALIZE
bool ZRExternalInitialize(const ZRExternalInterface* engine)
{
    if (engine->version != 7)
        return false;
    s_engine = engine;
    ++s_initialized;
    return true;
}
#endif

void ZRExternalFinalize(void)
{
    ++s_finalized;
}
