// The registry of handler providers: a singly linked list, newest first, of entries made with the
// foundation's memory functions.
#include "runtime/handler_provider.h"

#include "foundation/memory.h"

namespace {

// Puts each new provider at the head of the list and asks providers in list order, so the latest
// one registered answers first. Queries pass over entries whose kind is not the named one.
// Operations tables are kept by pointer and must outlive their registration.
struct Provider {
    Provider* next;
    ZRHandlerProviderKind kind;
    const ZRHandlerProviderOperations* operations;
};

Provider* s_providers = nullptr;

}  // namespace

// Duplicates are not looked for: registering the same table twice makes two entries.
bool ZRHandlerProviderRegister(ZRHandlerProviderKind kind, const ZRHandlerProviderOperations* operations)
{
    Provider* provider;
    if (!ZRMemoryNew(&provider))
        return false;
    *provider = {s_providers, kind, operations};
    s_providers = provider;
    return true;
}

void ZRHandlerProviderUnregisterAll()
{
    while (Provider* provider = s_providers) {
        s_providers = provider->next;
        ZRMemoryDelete(provider);
    }
}

bool ZRHandlerProviderHasHandler(ZRNameRef name)
{
    for (const Provider* provider = s_providers; provider != nullptr; provider = provider->next)
        if (provider->kind == kZRHandlerProviderKindNamed && provider->operations->hasHandler(name))
            return true;
    return false;
}

bool ZRHandlerProviderCallHandler(ZRExecContext* context, ZRNameRef name, ZRParameter* parameters,
                                  int32_t* status)
{
    // A provider that answers false passes the call on to the next. The next link is read after
    // callHandler returns, so the entry must stay registered during the call.
    for (const Provider* provider = s_providers; provider != nullptr; provider = provider->next)
        if (provider->kind == kZRHandlerProviderKindNamed &&
            provider->operations->callHandler(context, name, parameters, status))
            return true;
    return false;
}
