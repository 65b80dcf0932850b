// A button's menu as scripts and keys reach it: its text, mode and name, the chosen item
// (menuHistory) with the "menuPick" it reports, the label an option or combobox menu shows, the
// tabs of a tab strip, and accelerators (the button's own, and in a pulldown menu those of its
// items). Items are read from the text each time they are needed, so nothing built from an older
// text can linger; the menu stack a button shows is built in button_menu_stack.cpp.
#include <algorithm>
#include <cmath>
#include <span>
#include <vector>

#include "controls/button.h"
#include "controls/button_menu_text.h"
#include "controls/field.h"
#include "exec/exec_context.h"
#include "exec/parameter.h"
#include "foundation/error.h"
#include "foundation/name.h"
#include "foundation/string.h"
#include "objects/card.h"
#include "objects/rectangle.h"
#include "objects/stack.h"
#include "objects/stack_list.h"
#include "objects/property_table.h"
#include "runtime/engine_names.h"
#include "runtime/font.h"
#include "runtime/globals.h"

namespace {

// Stands for a pointer over none of the tabs. Zero cannot serve, as it is the index of the first
// tab.
constexpr uint16_t kNoTab = 0xFFFF;
constexpr uint16_t kLookMacintosh = 4;
// Room beside a tab's text, and where the first tab starts.
constexpr int32_t kTabPadding = 12;
constexpr int16_t kTabStripInset = 2;
constexpr uint8_t kModsControlOrAlt = kZRMenuModifierControl | kZRMenuModifierAlt;

// The lines of a text as ranges: split at line feeds, a line feed at the very end adding no line.
std::vector<ZRRange> LineRanges(ZRStringRef text)
{
    std::vector<ZRRange> lines;
    const uint32_t length = ZRStringGetLength(text);
    uint32_t start = 0;
    while (start < length) {
        uint32_t end = start;
        while (end < length && ZRStringGetCharAtIndex(text, end) != u'\n')
            ++end;
        lines.push_back(ZRRange{start, end - start});
        // Steps over the line feed. The text "A\n\nB\n" gives {0,1}, {2,0} and {3,1}: the empty
        // line in the middle counts, the end of the text adds nothing, and an empty text has no
        // lines.
        start = end + 1;
    }
    return lines;
}

// Line n (from 1) of the text, empty when there is none.
bool CopyLine(ZRStringRef text, uint32_t n, ZRStringRef* out)
{
    // A line number out of range succeeds with an empty string; false is returned only when the
    // copy itself fails.
    const std::vector<ZRRange> lines = LineRanges(text);
    if (n == 0 || n > lines.size()) {
        *out = ZRRetain(kZREmptyString);
        return true;
    }
    return ZRStringCopySubstring(text, lines[n - 1], out);
}

// Whether an item of a pulldown text carries an accelerator worth registering.
bool HasAccelerator(const ZRMenuItem& item)
{
    // A key with Shift alone or no modifier does not count unless it has a key name, so a plain
    // letter in an item never becomes an accelerator.
    return item.accelKey != 0 &&
           ((item.accelMods & kModsControlOrAlt) != 0 || !ZRStringIsEmpty(item.accelKeyName.Get()));
}

// Collects every item of a text with the path of names ("Top|Sub") that reports it.
class PathCollector : public ZRButtonMenuBuilder {
public:
    struct Entry {
        ZRMenuItem item;
        ZRAutoRef<ZRStringRef> path;
    };

    bool AddItem(const ZRMenuItem& item) override
    {
        // One level opens at a time, below the item before it; deeper items stay on the last level.
        const int32_t level = std::min<int32_t>({int32_t(item.depth), m_level + 1, kLevels - 1});
        m_level = level;
        try {
            // Cuts the names back to the parents of this item before its own is added. The level
            // is at most one above the last, so this never lengthens the list. After "File" and
            // "Open" at levels 0 and 1, an item at level 1 replaces "Open", and one at level 0
            // starts a new path.
            m_names.resize(size_t(level));
            m_names.emplace_back(ZRRetain(item.tag.Get()));
            Entry entry{item, {}};
            ZRAutoRef<ZRStringRef> path(ZRRetain(m_names[0].Get()));
            for (size_t i = 1; i < m_names.size(); ++i) {
                ZRAutoRef<ZRStringRef> joined;
                if (!ZRStringCreateWithStringsAndSeparator(joined.Out(), u'|', path.Get(), m_names[i].Get()))
                    return false;
                path = std::move(joined);
            }
            entry.path = std::move(path);
            entries.push_back(std::move(entry));
        } catch (const std::bad_alloc&) {
            // The exception stops here and becomes an engine error with a false result, so the
            // parser that calls this sees an ordinary failure.
            return ZRErrorThrowOutOfMemory();
        }
        return true;
    }
    void End(bool) override {}

    std::vector<Entry> entries;

private:
    // Levels run from 0 to 29; anything deeper is taken as a sibling at level 29.
    static constexpr int32_t kLevels = 30;
    int32_t m_level = -1;
    std::vector<ZRAutoRef<ZRStringRef>> m_names;
};

bool CollectItems(ZRStringRef text, uint8_t mode, PathCollector& collector)
{
    return ZRParseMenuText(text, collector, mode);
}

}  // namespace

void ZRButton::SetText(ZRStringRef text)
{
    // Setting the same text again keeps the chosen item and the built menu, and only brings the
    // label back in line with the history.
    if (ZRStringIsEqualTo(text, m_text.Get(), kZRStringOptionExact)) {
        if (UpdateLabelFromHistory())
            Redraw();
        return;
    }
    // False means a handler deleted the button while the menu closed, so no member may be touched
    // any more.
    if (!CloseMenuOutlasting())
        return;
    FreeMenu(true);
    ZRObjectHandle stack = GetStack();
    auto* owner = static_cast<ZRStack*>(stack.Get());
    // The items' accelerators come from the text, so the old ones are withdrawn before it changes
    // and registered anew from the new text below.
    if (GetOpenCount() != 0)
        WithdrawAccelerator(owner);
    m_text.Reset(ZRRetain(text));
    SetFlag(!ZRStringIsEmpty(text), kZRButtonFlagHasMenuText);
    // A new text starts at its first item, without a "menuPick". The label is worked out after
    // this, as it reads the history.
    m_menuHistory = 1;
    UpdateLabelFromHistory();
    if (GetOpenCount() != 0)
        RegisterAccelerator(owner);
    Redraw();
}

void ZRButton::SetMenuMode(uint8_t mode)
{
    if (mode != m_menuMode) {
        // The entry field belongs to the combobox mode, so it goes with the old mode and is made
        // again below if the new one needs it.
        DeleteComboEntry();
        if (!CloseMenuOutlasting())
            return;
        FreeMenu(true);
    }
    ZRObjectHandle stack = GetStack();
    auto* owner = static_cast<ZRStack*>(stack.Get());
    // Only the pulldown mode registers the accelerators of its items, so a change of mode changes
    // which rows the button must have.
    if (GetOpenCount() != 0)
        WithdrawAccelerator(owner);
    m_menuMode = mode;
    if (GetOpenCount() != 0)
        RegisterAccelerator(owner);
    if (mode == kZRButtonMenuComboBox && IsMenu())
        CreateComboEntry();
    Redraw();
}

void ZRButton::SetMenuName(ZRNameRef name)
{
    // Closed and freed even when the name is the same, so the next opening looks the menu up
    // afresh.
    if (!CloseMenuOutlasting())
        return;
    FreeMenu(true);
    m_menuName.Reset(ZRRetain(name));
    Redraw();
}

void ZRButton::ForgetMenuStack(ZRStack* stack)
{
    if (stack == nullptr || ZRStringIsEmpty(ZRNameGetString(m_menuName.Get())))
        return;
    // Names are compared without regard to case, and a button that names another stack is left
    // alone.
    if (ZRStringIsEqualTo(ZRNameGetString(stack->GetName()), ZRNameGetString(m_menuName.Get()),
                          kZRStringOptionCaseless))
        m_menuName.Reset(ZRRetain(kZREmptyName));
}

// Stores the choice and marks the property as changed, but sends no "menuPick" and leaves the
// label and the drawing to the caller. The same number again does nothing.
void ZRButton::SetMenuHistoryQuietly(uint16_t n)
{
    if (n == m_menuHistory)
        return;
    m_menuHistory = n;
    MarkPropertyChanged(kZRPropertyMenuHistory);
}

bool ZRButton::SetMenuHistory(uint32_t n)
{
    if (ZRStringIsEmpty(m_text.Get()))
        return true;
    const ZRObjectHandle self(this);
    // In these modes the number counts parsed items, submenu items among them, and the pick is
    // reported as a path such as "File|Open". The other modes count plain lines of the text.
    if (m_menuMode == kZRButtonMenuPulldown || m_menuMode == kZRButtonMenuPopup || m_menuMode == kZRButtonMenuCascade) {
        PathCollector collector;
        if (!CollectItems(m_text.Get(), m_menuMode, collector))
            return false;
        if (collector.entries.empty())
            return true;
        const size_t count = collector.entries.size();
        // Out of range numbers go to the nearest item: with 5 items, 0 becomes 1 and 9 becomes 5.
        const size_t chosen = std::clamp<size_t>(n, 1, count);
        SetMenuHistoryQuietly(uint16_t(chosen));
        // Every choice is reported, the same item again too.
        SendMenuPick(collector.entries[chosen - 1].path.Get(), nullptr);
        if (self.IsValid())
            UpdateLabelFromHistory();
        return true;
    }
    const uint32_t count = uint32_t(LineRanges(m_text.Get()).size());
    const uint16_t old = m_menuHistory;
    // The upper bound is kept at 1 or more because clamp requires it not to lie below the lower
    // bound.
    const uint16_t chosen = uint16_t(std::clamp<uint32_t>(n, 1, std::max<uint32_t>(count, 1)));
    const bool changed = chosen != old;
    SetMenuHistoryQuietly(chosen);
    // Reported only for a real change, and not while the button is pressed or when its menu is a
    // named stack.
    if (changed && count != 0 && ZRStringIsEmpty(ZRNameGetString(m_menuName.Get())) &&
        !GetState(kZRControlStatePressed)) {
        // Both lines are copied before the message goes out, since its handler may replace the
        // text.
        ZRAutoRef<ZRStringRef> line, previous;
        if (!CopyLine(m_text.Get(), chosen, line.Out()) || !CopyLine(m_text.Get(), old, previous.Out()))
            return false;
        SendMenuPick(line.Get(), previous.Get());
        if (!self.IsValid())
            return true;
    }
    // The label is updated first in the test so that it happens even when the change alone would
    // ask for a redraw.
    if (UpdateLabelFromHistory() || changed)
        Redraw();
    return true;
}

// Returns whether the visible label changed, leaving the redraw to the caller. Only option and
// combobox menus show their choice as a label; other modes are left untouched.
bool ZRButton::UpdateLabelFromHistory()
{
    if (m_menuMode != kZRButtonMenuOption && m_menuMode != kZRButtonMenuComboBox)
        return false;
    if (ZRStringIsEmpty(m_text.Get())) {
        if (m_entryField != nullptr && !m_entryField->SetText(0, kZREmptyString))
            ZRErrorReset();
        const bool had = !ZRStringIsEmpty(m_label.Get());
        m_label.Reset(ZRRetain(kZREmptyString));
        SetFlag(false, kZRButtonFlagHasLabel);
        return had;
    }
    ZRAutoRef<ZRStringRef> line;
    const std::vector<ZRRange> lines = LineRanges(m_text.Get());
    if (m_menuHistory == 0 || m_menuHistory > lines.size()) {
        line.Reset(ZRRetain(kZREmptyString));
        SetMenuHistoryQuietly(1);
    } else if (!ZRStringCopySubstring(m_text.Get(), lines[m_menuHistory - 1], line.Out())) {
        ZRErrorReset();
        return false;
    }
    // Compared before the new line is moved into the label, after which the two could no longer be
    // told apart.
    const bool changed = !ZRStringIsEqualTo(line.Get(), m_label.Get(), kZRStringOptionExact);
    // A failure to fill the entry field is dropped, and the label still takes the new line.
    if (m_entryField != nullptr && !m_entryField->SetText(0, line.Get()))
        ZRErrorReset();
    m_label = std::move(line);
    SetFlag(true, kZRButtonFlagHasLabel);
    return changed;
}

bool ZRButton::CopySelectedText(ZRStringRef* out)
{
    if (m_menuMode == kZRButtonMenuComboBox) {
        // The user may have typed into the entry field, so the label is brought up to date from it
        // before it is returned.
        UpdateLabelFromEntry();
        *out = ZRRetain(GetEffectiveLabel());
        return true;
    }
    return CopyLine(m_text.Get(), m_menuHistory, out);
}

namespace {

// The button's number among the buttons of its card, or 0 when it has no card.
uint32_t ButtonNumber(ZRButton* button)
{
    uint32_t number = 0;
    if (auto* card = dynamic_cast<ZRCard*>(button->GetCard(0)))
        card->CountChildren(kZRObjectTypeButton, kZRObjectTypeNone, button, &number, false);
    return number;
}

}  // namespace

bool ZRButton::CopyMenuChunk(ZRStringRef* out)
{
    const std::vector<ZRRange> lines = LineRanges(m_text.Get());
    uint32_t first = 0, last = 0;
    if (m_menuHistory >= 1 && m_menuHistory <= lines.size()) {
        // Offsets count from 0 and chunks from 1. With the text "One\nTwo" and history 2 the line
        // is {4,3}, giving "char 5 to 7". A history beyond the lines gives "char 0 to 0".
        first = lines[m_menuHistory - 1].offset + 1;
        last = lines[m_menuHistory - 1].offset + lines[m_menuHistory - 1].length;
    }
    return ZRStringFormat(out, "char %u to %u of button %u", first, last, ButtonNumber(this));
}

bool ZRButton::CopyMenuLineChunk(ZRStringRef* out)
{
    return ZRStringFormat(out, "line %u of button %u", uint32_t(m_menuHistory), ButtonNumber(this));
}

bool ZRButton::CloseMenuOutlasting()
{
    // A menu stack the button names hears that it closes: a handler of that which deletes the
    // button leaves it until the close returns, as during a message to it.
    const ZRObjectHandle self(this);
    const bool began = BeginMessage();
    CloseMenu(false, true);
    EndMessage(began);
    // Asked only after EndMessage, as a deletion put off during the close takes effect by then.
    // Callers must return at once on false.
    return self.IsValid();
}

ZRExecStatus ZRButton::SendMenuPick(ZRStringRef text, ZRStringRef previous)
{
    // A handler set on the button sees the pick first, and if it returns true no "menuPick" is
    // sent.
    if (m_pickHandler != nullptr && m_pickHandler(m_pickHandlerData, this, text, previous))
        return kZRExecStatusNormal;
    // The previous line is passed as a second parameter only when there is one; picks by path have
    // none.
    const ZRValueRef values[] = {text, previous};
    ZRParameter* parameters = nullptr;
    if (!ZRParameterListCreateWithValues(std::span(values, previous != nullptr ? 2 : 1), &parameters)) {
        ZRErrorReset();
        return kZRExecStatusError;
    }
    const ZRExecStatus status = SendMessage(ZREngineName<"menuPick">(), parameters);
    // The list belongs to this method and is freed whatever the handlers did, without touching the
    // button, which may be gone.
    ZRParameterListDelete(parameters);
    return status;
}

bool ZRButton::MeasureTabs(std::vector<int32_t>* widths) const
{
    const std::vector<ZRRange> lines = LineRanges(m_text.Get());
    widths->clear();
    // The Macintosh look's slanted tabs take room by the font's height, as they are drawn.
    int32_t padding = kTabPadding;
    if (ZRlookandfeel == kLookMacintosh && !lines.empty()) {
        ZRFont* font = nullptr;
        if (!CopyFont(&font))
            return false;
        const int32_t height = int32_t(std::ceil(ZRFontGetAscent(font) + ZRFontGetDescent(font)));
        ZRFontRelease(font);
        // A font 17 high gives 2 * 15 / 3 + 9 = 19 of padding, against 12 in the other looks.
        padding = 2 * (height - 2) / 3 + 9;
    }
    for (ZRRange range : lines) {
        // A disabled tab's "(" is not shown.
        if (range.length > 0 && ZRStringGetCharAtIndex(m_text.Get(), range.offset) == u'(')
            range = ZRRange{range.offset + 1, range.length - 1};
        ZRAutoRef<ZRStringRef> tab;
        ZRRectangle32 bounds{0, 0, 0, 0};
        if (!ZRStringCopySubstring(m_text.Get(), range, tab.Out()) || !MeasureText(tab.Get(), false, &bounds))
            return false;
        // One width is added for each line, disabled and empty ones too, so PressTab can use the
        // index of a width as the index of a line.
        widths->push_back(bounds.width + padding);
    }
    return true;
}

void ZRButton::PressTab()
{
    const ZRPoint mouse = GetMousePosition();
    std::vector<int32_t> widths;
    if (!MeasureTabs(&widths)) {
        ZRErrorReset();
        return;
    }
    int32_t x = GetRect().x + kTabStripInset;
    uint16_t pressed = kNoTab;
    for (size_t i = 0; i < widths.size() && pressed == kNoTab; ++i) {
        // The left edge belongs to a tab and the right edge to the next. With the button at x 100
        // and widths of 50 and 60, the tabs cover 102 to 151 and 152 to 211, so a press at 160
        // finds index 1, which is history 2.
        if (mouse.x >= x && mouse.x < x + widths[i])
            pressed = uint16_t(i);
        x += widths[i];
    }
    // A press on the current tab or beside the tabs changes nothing and sends no message.
    if (pressed == kNoTab || uint32_t(pressed) + 1 == m_menuHistory)
        return;
    const std::vector<ZRRange> lines = LineRanges(m_text.Get());
    const ZRRange chosen = lines[pressed];
    // A line that starts with "(" is a disabled tab and cannot be chosen.
    if (chosen.length > 0 && ZRStringGetCharAtIndex(m_text.Get(), chosen.offset) == u'(')
        return;
    const uint16_t old = m_menuHistory;
    ZRAutoRef<ZRStringRef> line, previous;
    if (!CopyLine(m_text.Get(), pressed + 1u, line.Out()) || !CopyLine(m_text.Get(), old, previous.Out())) {
        ZRErrorReset();
        return;
    }
    // The history and the drawing are settled before the message, because its handler may delete
    // the button.
    SetMenuHistoryQuietly(uint16_t(pressed + 1));
    Redraw();
    SendMenuPick(line.Get(), previous.Get());
}

// Finds the first enabled item of a pulldown text whose key matches and reports its path. Item
// keys are lowered for the comparison, so the key passed in must be in lower case already. The
// chosen item in the history stays as it was.
bool ZRButton::PickAccelerator(uint32_t key)
{
    if (!IsMenu() || m_menuMode != kZRButtonMenuPulldown || ZRStringIsEmpty(m_text.Get()))
        return false;
    PathCollector collector;
    if (!CollectItems(m_text.Get(), m_menuMode, collector)) {
        ZRErrorReset();
        return false;
    }
    for (const PathCollector::Entry& entry : collector.entries)
        if (HasAccelerator(entry.item) && (entry.item.flags & kZRMenuItemDisabled) == 0 &&
            ZRKeyCodeToLower(entry.item.accelKey) == key) {
            // The loop must end with this call: the handler may have deleted the button, while the
            // collected entries are local and live on.
            SendMenuPick(entry.path.Get(), nullptr);
            return true;
        }
    return false;
}

bool ZRButton::CopyAcceleratorKey(ZRStringRef* out) const
{
    if (m_accelKey == 0) {
        *out = ZRRetain(kZREmptyString);
        return true;
    }
    // Codes below 256 are given as a single character and higher ones by key name, with an empty
    // string for a code that has no name.
    if (m_accelKey < 256) {
        const char character = char(m_accelKey);
        return ZRStringCreateWithNativeChars(&character, 1, out);
    }
    const char* name = ZRKeysymToKeyName(m_accelKey);
    return ZRStringCreateWithCString(name != nullptr ? name : "", out);
}

void ZRButton::SetAcceleratorKey(ZRStringRef key)
{
    uint16_t code = 0;
    if (!ZRStringIsEmpty(key)) {
        // The first character is the fallback. A longer text is tried as a key name, so a known
        // name gives its own code and an unknown word such as "save" gives "s".
        code = ZRStringGetCharAtIndex(key, 0);
        if (ZRStringGetLength(key) > 1)
            if (const uint32_t named = ZRKeyNameToKeysym(key); named != 0)
                code = uint16_t(named);
    }
    ZRObjectHandle stack = GetStack();
    if (GetOpenCount() != 0)
        WithdrawAccelerator(static_cast<ZRStack*>(stack.Get()));
    m_accelKey = code;
    if (GetOpenCount() != 0)
        RegisterAccelerator(static_cast<ZRStack*>(stack.Get()));
}

void ZRButton::SetAcceleratorModifiers(uint8_t modifiers)
{
    // The words "command" and "option" are control and alt here.
    uint8_t stored = modifiers & (kZRMenuModifierShift | kZRMenuModifierControl | kZRMenuModifierAlt);
    // These two bits are folded into control and alt, so 0x10 alone is stored as control; bits
    // with no meaning here were masked off above.
    if (modifiers & 0x10)
        stored |= kZRMenuModifierControl;
    if (modifiers & 0x20)
        stored |= kZRMenuModifierAlt;
    ZRObjectHandle stack = GetStack();
    if (GetOpenCount() != 0)
        WithdrawAccelerator(static_cast<ZRStack*>(stack.Get()));
    m_accelMods = stored;
    if (GetOpenCount() != 0)
        RegisterAccelerator(static_cast<ZRStack*>(stack.Get()));
}

// Registers the button's own key, which needs no modifier, and in a pulldown menu the keys of its
// items. Keys go in lower case, the form in which PickAccelerator compares them.
void ZRButton::RegisterAccelerator(ZRStack* stack)
{
    if (ZRstacks == nullptr)
        return;
    if (m_accelKey != 0)
        ZRstacks->AddAccelerator(this, stack, ZRKeyCodeToLower(m_accelKey), m_accelMods);
    if (!IsMenu() || m_menuMode != kZRButtonMenuPulldown || ZRStringIsEmpty(m_text.Get()))
        return;
    PathCollector collector;
    // If the text cannot be read the error is dropped, and the button keeps only its own key.
    if (!CollectItems(m_text.Get(), m_menuMode, collector)) {
        ZRErrorReset();
        return;
    }
    // Disabled items are registered as well; PickAccelerator is where they are refused.
    for (const PathCollector::Entry& entry : collector.entries)
        if (HasAccelerator(entry.item))
            ZRstacks->AddAccelerator(this, stack, ZRKeyCodeToLower(entry.item.accelKey), entry.item.accelMods);
}

void ZRButton::WithdrawAccelerator(ZRStack*)
{
    // Every row of the button goes: its own key and its items'.
    if (ZRstacks != nullptr)
        ZRstacks->RemoveAccelerator(this, nullptr);
}
