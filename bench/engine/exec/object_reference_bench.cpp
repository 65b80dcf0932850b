// A script's uses of an object held in a variable as its long id ("get the label of tRef"), beside
// the same uses of the object written out in the script ("get the label of button id 1003 of card
// id 1002 of stack ..."), whose reference is read once, when the script compiles: one run gives
// what reading the variable's text as a reference adds to each use. Beside them, setting a custom
// property that no setProp handler takes, through the variable and written out.
#include <benchmark/benchmark.h>

#include <functional>
#include <string>

#include "controls/button.h"
#include "exec/exec_context.h"
#include "exec/message_path.h"
#include "exec/result.h"
#include "exec/script_handler.h"
#include "foundation/auto_ref.h"
#include "foundation/name.h"
#include "foundation/string.h"
#include "objects/card.h"
#include "objects/card_history.h"
#include "objects/default_stack.h"
#include "objects/deletion_pool.h"
#include "objects/dispatcher.h"
#include "objects/stack.h"
#include "objects/stack_list.h"
#include "runtime/engine_names.h"
#include "runtime/globals.h"

namespace {

constexpr int kUses = 10000;

// The card's script: each handler makes kUses uses of the button, one way or the other.
std::string CardScript(const std::string& reference)
{
    const std::string loop = "  repeat " + std::to_string(kUses) + " times\n";
    return "on viaVariable\n  put the long id of button \"b\" into tRef\n" + loop +
           "    get the label of tRef\n  end repeat\nend viaVariable\n"
           "on writtenOut\n" +
           loop + "    get the label of " + reference +
           "\n  end repeat\nend writtenOut\n"
           "on setViaVariable\n  put the long id of button \"b\" into tRef\n" +
           loop + "    set the cFoo of tRef to 1\n  end repeat\nend setViaVariable\n" + "on setWrittenOut\n" + loop +
           "    set the cFoo of " + reference + " to 1\n  end repeat\nend setWrittenOut\n";
}

// A main stack "Bench" of the dispatcher with one card holding button "b".
class ReferenceStack {
public:
    ReferenceStack()
    {
        ZRDeletionPoolsInitialize();
        ZREngineInitGlobals();
        ZREngineCreateNames();
        ZRExecVariablesInitialize();
        ZRstackbase = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
        ZReffectivestacklimit = kZRDefaultStackLimit;
        ZRRecursionGuardUpdate();
        ZRdispatcher = new ZRDispatcher();
        ZRrecentcards = new ZRCardHistory();
        ZRpushedcards = new ZRCardHistory();
        ZRstacks = new ZRStackList(true);
        ZRtodestroy = new ZRStackList(false);

        m_stack = new ZRStack();
        m_stack->SetNameFromCString("Bench");
        m_stack->SetParent(ZRdispatcher);
        ZRdispatcher->AddMainStack(m_stack);
        m_stack->EnsureCard();
        m_card = m_stack->GetCurrentCard();
        auto* button = new ZRButton();
        button->SetId(m_stack->NewId());
        button->SetNameFromCString("b");
        button->SetParent(m_stack);
        m_stack->AddControl(button);
        m_card->AddObject(button);
        ZRdefaultstack.Assign(m_stack);

        const std::string reference = "button id " + std::to_string(button->GetId()) + " of card id " +
                                      std::to_string(m_card->GetId()) + " of stack \"Bench\"";
        ZRAutoRef<ZRStringRef> script;
        ZRStringCreateWithCString(CardScript(reference).c_str(), script.Out());
        m_card->SetScript(script.Get());
        m_compiled = m_card->ParseScript(false, true);
    }
    ~ReferenceStack()
    {
        ZRdefaultstack.Clear();
        delete ZRdispatcher->RemoveMainStack(m_stack);
        delete ZRdispatcher;
        ZRdispatcher = nullptr;
        for (ZRCardHistory*& history : {std::ref(ZRrecentcards), std::ref(ZRpushedcards)}) {
            delete history;
            history = nullptr;
        }
        for (ZRStackList*& list : {std::ref(ZRstacks), std::ref(ZRtodestroy)}) {
            delete list;
            list = nullptr;
        }
        ZRExecVariablesFinalize();
        ZREngineReleaseNames();
        ZREngineReleaseGlobals();
        ZRDeletionPoolsFinalize();
    }

    // Runs the card's handler; false when it does not run cleanly.
    bool Run(const char* name)
    {
        ZRAutoRef<ZRNameRef> message;
        ZRNameCreateWithNativeChars(name, uint32_t(std::char_traits<char>::length(name)), message.Out());
        ZRScriptHandler* handler = m_card->FindHandler(kZRScriptHandlerTypeCommand, message.Get());
        return m_compiled && handler != nullptr &&
               m_card->ExecuteHandlerOfKind(handler, nullptr) == kZRExecStatusNormal;
    }

private:
    ZRStack* m_stack = nullptr;
    ZRCard* m_card = nullptr;
    bool m_compiled = false;
};

void RunUses(benchmark::State& state, const char* handler)
{
    ReferenceStack stack;
    for (auto _ : state) {
        if (!stack.Run(handler)) {
            state.SkipWithError("the handler failed");
            return;
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kUses);
}

void BM_ObjectReference_GetViaVariable(benchmark::State& state)
{
    RunUses(state, "viaVariable");
}

void BM_ObjectReference_GetWrittenOut(benchmark::State& state)
{
    RunUses(state, "writtenOut");
}

void BM_ObjectReference_SetCustomViaVariable(benchmark::State& state)
{
    RunUses(state, "setViaVariable");
}

void BM_ObjectReference_SetCustomWrittenOut(benchmark::State& state)
{
    RunUses(state, "setWrittenOut");
}

BENCHMARK(BM_ObjectReference_GetViaVariable)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ObjectReference_GetWrittenOut)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ObjectReference_SetCustomViaVariable)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ObjectReference_SetCustomWrittenOut)->Unit(benchmark::kMillisecond);

}  // namespace
