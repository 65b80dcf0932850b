// Parsing a button's menu text, one line at a time, and the accelerator key-name table. A line is
// read in three passes: the prefix (depth tabs, "(" and "!" markers), the label (escapes, the
// mnemonic "&", the "/" that ends it) and the accelerator part after "/" (modifier words, the key
// or key name, and the tag after its last "|"). The line is copied out as UTF-16 units once, so
// each pass indexes plain memory.
#include "controls/button_menu_text.h"

#include <iterator>
#include <string>
#include <string_view>

#include "foundation/error.h"
#include "foundation/string.h"
#include "foundation/unicode.h"

namespace {

// One key name and the keysym it stands for. Several names may share a code, as "f11" and "l1"
// share 0xFFC8, and no row has code 0, which leaves 0 free to mean an unknown name.
struct KeyName {
    uint32_t code;
    const char* name;
};

// Lookups by name and by code both take the first matching row, so the order decides which of two
// names a code reads back as.
constexpr KeyName kKeyNames[] = {
    {0xFFBE, "f1"},           {0xFFBF, "f2"},          {0xFFC0, "f3"},
    {0xFFC1, "f4"},           {0xFFC2, "f5"},          {0xFFC3, "f6"},
    {0xFFC4, "f7"},           {0xFFC5, "f8"},          {0xFFC6, "f9"},
    {0xFFC7, "f10"},          {0xFFC8, "f11"},         {0xFFC8, "l1"},
    {0xFFC9, "f12"},          {0xFFC9, "l2"},          {0xFFCA, "f13"},
    {0xFFCA, "l3"},           {0xFFCB, "f14"},         {0xFFCB, "l4"},
    {0xFFCC, "f15"},          {0xFFCC, "l5"},          {0xFFCD, "f16"},
    {0xFFCD, "l6"},           {0xFFCE, "f17"},         {0xFFCE, "l7"},
    {0xFFCF, "f18"},          {0xFFCF, "l8"},          {0xFFD0, "f19"},
    {0xFFD0, "l9"},           {0xFFD1, "f20"},         {0xFFD1, "l10"},
    {0xFFD2, "f21"},          {0xFFD2, "r1"},          {0xFFD3, "f22"},
    {0xFFD3, "r2"},           {0xFFD4, "f23"},         {0xFFD4, "r3"},
    {0xFFD5, "f24"},          {0xFFD5, "r4"},          {0xFFD6, "f25"},
    {0xFFD6, "r5"},           {0xFFD7, "f26"},         {0xFFD7, "r6"},
    {0xFFD8, "f27"},          {0xFFD8, "r7"},          {0xFFD9, "f28"},
    {0xFFD9, "r8"},           {0xFFDA, "f29"},         {0xFFDA, "r9"},
    {0xFFDB, "f30"},          {0xFFDB, "r10"},         {0xFFDC, "f31"},
    {0xFFDC, "r11"},          {0xFFDD, "f32"},         {0xFFDD, "r12"},
    {0xFFDE, "r13"},          {0xFFDE, "f33"},         {0xFFDF, "f34"},
    {0xFFDF, "r14"},          {0xFFE0, "f35"},         {0xFFE0, "r15"},
    {0xFF08, "backspace"},    {0xFF09, "tab"},         {0xFF0A, "linefeed"},
    {0xFF0B, "clear"},        {0xFF0D, "return"},      {0xFF13, "pause"},
    {0xFF14, "scroll_lock"},  {0xFF15, "sys_req"},     {0xFF1B, "escape"},
    {0xFFFF, "delete"},       {0xFF50, "home"},        {0xFF51, "left"},
    {0xFF52, "up"},           {0xFF53, "right"},       {0xFF54, "down"},
    {0xFF57, "end"},          {0xFF55, "page_up"},     {0xFF55, "pgup"},
    {0xFF56, "page_down"},    {0xFF56, "pgdown"},      {0xFF58, "begin"},
    {0xFF60, "select"},       {0xFF61, "print"},       {0xFF62, "execute"},
    {0xFF63, "insert"},       {0xFF65, "undo"},        {0xFF66, "redo"},
    {0xFF67, "menu"},         {0xFF68, "find"},        {0xFF69, "cancel"},
    {0xFF6B, "break"},        {0xFF7E, "mode_switch"}, {0xFF7E, "script_switch"},
    {0xFF7F, "num_lock"},     {0x1004FF6A, "help"},    {0xFF80, "kp_space"},
    {0xFF89, "kp_tab"},       {0xFF8D, "kp_enter"},    {0xFF8D, "enter"},
    {0xFF91, "kp_f1"},        {0xFF92, "kp_f2"},       {0xFF93, "kp_f3"},
    {0xFF94, "kp_f4"},        {0xFF95, "kp_begin"},    {0xFF96, "kp_home"},
    {0xFF97, "kp_left"},      {0xFF98, "kp_up"},       {0xFF99, "kp_right"},
    {0xFF9A, "kp_down"},      {0xFF9D, "kp_end"},      {0xFF9E, "kp_insert"},
    {0xFF9F, "kp_delete"},    {0xFF9B, "kp_page_up"},  {0xFF9C, "kp_page_down"},
    {0xFFBD, "kp_equal"},     {0xFFAA, "kp_multiply"}, {0xFFAB, "kp_add"},
    {0xFFAC, "kp_separator"}, {0xFFAD, "kp_subtract"}, {0xFFAE, "kp_decimal"},
    {0xFFAF, "kp_divide"},    {0xFFB0, "kp_0"},        {0xFFB1, "kp_1"},
    {0xFFB2, "kp_2"},         {0xFFB3, "kp_3"},        {0xFFB4, "kp_4"},
    {0xFFB5, "kp_5"},         {0xFFB6, "kp_6"},        {0xFFB7, "kp_7"},
    {0xFFB8, "kp_8"},         {0xFFB9, "kp_9"},        {0x20, "space"},
};

// The word must be stored in lower case, because WordAt folds only the line's side of the
// comparison.
struct ModifierWord {
    std::string_view word;
    uint8_t bits;
};

// Tried in this order at each position, so the longer words come before their prefixes.
constexpr ModifierWord kModifierWords[] = {
    {"shift", kZRMenuModifierShift},     {"@", kZRMenuModifierShift},      {"option", kZRMenuModifierAlt},
    {"opt", kZRMenuModifierAlt},         {"alt", kZRMenuModifierAlt},      {"#", kZRMenuModifierAlt},
    {"control", kZRMenuModifierControl}, {"ctrl", kZRMenuModifierControl}, {"%", kZRMenuModifierControl},
    {"command", kZRMenuModifierControl}, {"cmd", kZRMenuModifierControl},  {"^", kZRMenuModifierControl},
};

using Units = std::u16string;

// Folds only A to Z, so "A" (0x41) becomes "a" (0x61) and every other unit comes back unchanged.
char16_t LowerAscii(char16_t unit)
{
    return unit >= u'A' && unit <= u'Z' ? char16_t(unit + (u'a' - u'A')) : unit;
}

// Whether the modifier word starts at position in [position, end).
bool WordAt(const Units& line, size_t position, size_t end, std::string_view word)
{
    // The subtraction is unsigned, so position must not be past end. Testing the room first also
    // keeps the loop below from reading past the range.
    if (end - position < word.size())
        return false;
    for (size_t i = 0; i < word.size(); ++i)
        if (LowerAscii(line[position + i]) != char16_t(word[i]))
            return false;
    return true;
}

// Makes a string from the half-open range [start, end) and puts it in out. The length is an
// unsigned difference, so start must not exceed end.
bool MakeString(const Units& units, size_t start, size_t end, ZRAutoRef<ZRStringRef>& out)
{
    return ZRStringCreateWithChars(units.data() + start, uint32_t(end - start), out.Out());
}

// Sizes the buffer before filling it, since ZRStringGetChars writes straight into its memory. A
// failed allocation is reported as an out-of-memory error and a false return.
bool CopyUnits(ZRStringRef text, Units* out)
{
    try {
        out->resize(ZRStringGetLength(text));
    } catch (const std::bad_alloc&) {
        ZRErrorThrowOutOfMemory();
        return false;
    }
    ZRStringGetChars(text, ZRRange{0, uint32_t(out->size())}, out->data());
    return true;
}

// Parses a single line into an item. Use a new parser for each line, because the label text builds
// up in m_label. The item's menuMode must be set beforehand, as all three passes branch on it, and
// a failed parse can leave the item partly filled.
class LineParser {
public:
    LineParser(const Units& line, ZRMenuItem* item) : m_line(line), m_item(item) {}

    bool Parse()
    {
        // Growing m_label can throw, so the exception is turned into the error-and-false
        // convention here, once for all the passes.
        try {
            size_t position = ParsePrefix();
            return ParseLabel(position);
        } catch (const std::bad_alloc&) {
            ZRErrorThrowOutOfMemory();
            return false;
        }
    }

private:
    uint8_t Mode() const { return m_item->menuMode; }

    // Returns the index of the first unit left for the label. For "\t\t!cBold" it sets depth 2 and
    // the checked flag and returns 4. Literal characters met on the way go into m_label, ahead of
    // what ParseLabel adds.
    size_t ParsePrefix()
    {
        const size_t length = m_line.size();
        size_t i = 0;
        while (i < length) {
            const char16_t unit = m_line[i];
            if (unit == u'\t') {
                // Only the first run of tabs counts as depth. In "\t(\tx" the first tab gives
                // depth 1, and the one after "(" becomes label text. Option and combo box menus
                // have no depth, so their tabs are always text.
                if (m_item->depth == 0 && Mode() != kZRButtonMenuOption && Mode() != kZRButtonMenuComboBox) {
                    // The whole run is taken here because the test above needs depth 0. Going
                    // round the outer loop for each tab would send the second one to the label.
                    while (i < length && m_line[i] == u'\t') {
                        ++m_item->depth;
                        ++i;
                    }
                } else {
                    m_label.push_back(u'\t');
                    ++i;
                }
            } else if (unit == u'!') {
                // A "!" with nothing after it is the label's own character.
                const size_t remaining = length - i;
                // Needs a third unit after "!" and its letter, so the whole line "!c" stays label
                // text. Once a radio or checked flag is set, a further "!" also ends the prefix.
                if ((m_item->flags & (kZRMenuItemRadio | kZRMenuItemChecked)) != 0 || Mode() == kZRButtonMenuOption ||
                    remaining <= 2)
                    break;
                // The breaks inside leave only the switch, so each case goes on to skip both
                // units. "!!" and "!n" set no flag, which lets another marker follow them.
                switch (m_line[i + 1]) {
                case u'!':
                    m_label.push_back(u'!');
                    break;
                case u'c':
                    m_item->flags |= kZRMenuItemChecked;
                    break;
                case u'n':
                    break;
                case u'r':
                    m_item->flags |= kZRMenuItemRadio | kZRMenuItemChecked;
                    break;
                default:
                    // Any other letter marks an unchecked radio item, and the letter itself is
                    // swallowed.
                    m_item->flags |= kZRMenuItemRadio;
                    break;
                }
                i += 2;
            } else if (unit == u'(') {
                // Read before this "(" can set the flag, so the first disabling "(" lets the
                // prefix go on to markers such as the "!c" in "(!cBold". A "(" met when the item
                // is already disabled is still consumed, then ends the prefix.
                const bool wasDisabled = (m_item->flags & kZRMenuItemDisabled) != 0;
                ++i;
                if (i < length && m_line[i] == u'(') {
                    ++i;
                    m_label.push_back(u'(');
                } else {
                    m_item->flags |= kZRMenuItemDisabled;
                }
                if (wasDisabled)
                    break;
            } else {
                break;
            }
        }
        return i;
    }

    // Builds the label from index i onwards. In option menus "&" and "/" are plain text, so those
    // lines get no mnemonic, accelerator or tag from here. "Save && &Quit/Q" gives the label "Save
    // & Quit", mnemonic 8 and "Q" for the accelerator pass.
    bool ParseLabel(size_t i)
    {
        const size_t length = m_line.size();
        const bool option = Mode() == kZRButtonMenuOption;
        bool mnemonicTaken = false;
        while (i < length) {
            const char16_t unit = m_line[i];
            const bool hasNext = i + 1 < length;
            // An escape needs a unit after it, so a backslash at the very end of the line is kept
            // as text.
            if (length >= 2 && hasNext) {
                const char16_t next = m_line[i + 1];
                const bool doubled =
                    next == unit && (unit == u'(' || (!option && (unit == u'!' || unit == u'&' || unit == u'/')));
                // This test must come before the "&" and "/" tests below, otherwise "&&" would set
                // a mnemonic and "//" would end the label. A backslash escapes whatever follows
                // it, in every mode.
                if (doubled || unit == u'\\') {
                    m_label.push_back(next);
                    i += 2;
                    continue;
                }
            }
            if (!option && unit == u'&' && !mnemonicTaken && hasNext) {
                mnemonicTaken = true;
                // The position counts from 1 in the finished label, including literals the prefix
                // pass put there. Later single "&" characters are plain text.
                m_item->mnemonic = uint32_t(m_label.size() + 1);
                ++i;
                continue;
            }
            if (!option && unit == u'/') {
                if (!MakeString(m_label, 0, m_label.size(), m_item->label))
                    return false;
                return ParseAccelerator(i + 1);
            }
            m_label.push_back(unit);
            ++i;
        }
        return MakeString(m_label, 0, m_label.size(), m_item->label);
    }

    // Reads from just after the "/" to the end of the line. In "Open/O|open" start is 5 and the
    // bar is at 6, so the tag is "open" and "O" alone is left as the accelerator.
    bool ParseAccelerator(size_t start)
    {
        size_t end = m_line.size();
        // The search covers the whole line, so a bar inside the label has to be ruled out by
        // comparing with start. A bar with nothing after it does not begin a tag.
        const size_t bar = m_line.rfind(u'|');
        if (bar != Units::npos && bar >= start && bar + 1 < m_line.size()) {
            if (!MakeString(m_line, bar + 1, m_line.size(), m_item->tag))
                return false;
            end = bar;
        }
        // Comes after the tag is stored, because the other menu modes keep the tag while ignoring
        // the accelerator.
        if (Mode() != kZRButtonMenuPulldown && Mode() != kZRButtonMenuTabbed)
            return true;

        // A lone key implies Control: "/S" means Control with S, while "/#S" has only Alt because
        // it names its own modifier.
        uint8_t modifiers = end - start == 1 ? kZRMenuModifierControl : 0;
        size_t i = start;
        // Stops with one unit left so that a modifier symbol can itself be the key: "^^" is
        // Control with "^".
        while (end - i > 1) {
            if (m_line[i] == u' ') {
                ++i;
                continue;
            }
            const ModifierWord* matched = nullptr;
            for (const ModifierWord& word : kModifierWords)
                if (WordAt(m_line, i, end, word.word)) {
                    matched = &word;
                    break;
                }
            if (matched == nullptr)
                break;
            modifiers |= matched->bits;
            i += matched->word.size();
        }
        uint32_t key = 0;
        // A single remaining unit is the key itself, with its case kept. Anything longer is looked
        // up as a key name, and if a modifier word used up the whole range the key stays 0.
        if (end - i == 1) {
            key = m_line[i];
        } else if (end > i) {
            ZRAutoRef<ZRStringRef> name;
            if (!MakeString(m_line, i, end, name))
                return false;
            // A known name is handed over to the item with its reference. An unknown one clears
            // the modifiers too, leaving no accelerator, but does not fail the parse.
            key = ZRKeyNameToKeysym(name.Get());
            if (key != 0)
                m_item->accelKeyName.Reset(name.Take());
            else
                modifiers = 0;
        }
        // Accelerator keys are kept in 16 bits.
        key &= 0xFFFF;
        // Shift is kept only with alphabetic keys: "@A" keeps it, "@1" loses it.
        if (!ZRUnicodeIsAlphabetic(char32_t(key)))
            modifiers &= uint8_t(~kZRMenuModifierShift);
        m_item->accelKey = key;
        m_item->accelMods = modifiers;
        return true;
    }

    // Held by reference, so the caller's units must outlive the parser.
    const Units& m_line;
    ZRMenuItem* m_item;
    // Shared by the prefix and label passes; its size also gives the mnemonic position.
    Units m_label;
};

}  // namespace

// Each member takes its own retain on the shared empty string, since each will release what it
// holds.
ZRMenuItem::ZRMenuItem()
    : label(ZRRetain(kZREmptyString)),
      accelKeyName(ZRRetain(kZREmptyString)),
      tag(ZRRetain(kZREmptyString))
{
}

// The copy shares the strings with the original and takes its own retain on each one.
ZRMenuItem::ZRMenuItem(const ZRMenuItem& other)
    : depth(other.depth),
      label(ZRRetain(other.label.Get())),
      flags(other.flags),
      accelKey(other.accelKey),
      accelKeyName(ZRRetain(other.accelKeyName.Get())),
      accelMods(other.accelMods),
      mnemonic(other.mnemonic),
      tag(ZRRetain(other.tag.Get())),
      menuMode(other.menuMode)
{
}

ZRMenuItem& ZRMenuItem::operator=(const ZRMenuItem& other)
{
    if (this != &other) {
        depth = other.depth;
        // The new string is retained before Reset lets go of the old one, so the order is sound
        // even when both items hold the same string.
        label.Reset(ZRRetain(other.label.Get()));
        flags = other.flags;
        accelKey = other.accelKey;
        accelKeyName.Reset(ZRRetain(other.accelKeyName.Get()));
        accelMods = other.accelMods;
        mnemonic = other.mnemonic;
        tag.Reset(ZRRetain(other.tag.Get()));
        menuMode = other.menuMode;
    }
    return *this;
}

// Parses text as one line, without splitting at newlines or falling back to the label for an empty
// tag. The caller sets menuMode first, and depth or flags already in the item affect how the
// prefix is read.
bool ZRParseMenuItem(ZRStringRef line, ZRMenuItem* item)
{
    Units units;
    if (!CopyUnits(line, &units))
        return false;
    return LineParser(units, item).Parse();
}

// Feeds the builder one item per line. "A\n\nB" gives three items, the middle one with an empty
// label, while "A\nB\n" gives two because a final newline starts no new line. After a failure it
// returns without calling End.
bool ZRParseMenuText(ZRStringRef text, ZRButtonMenuBuilder& builder, uint8_t menuMode)
{
    Units units;
    if (!CopyUnits(text, &units))
        return false;
    // Begin waits until the text is copied, so a failed copy never touches the builder.
    builder.Begin();
    bool anyTag = false;
    size_t start = 0;
    while (start < units.size()) {
        size_t end = units.find(u'\n', start);
        if (end == Units::npos)
            end = units.size();
        Units line;
        try {
            line.assign(units, start, end - start);
        } catch (const std::bad_alloc&) {
            ZRErrorThrowOutOfMemory();
            return false;
        }
        ZRMenuItem item;
        item.menuMode = menuMode;
        if (!LineParser(line, &item).Parse())
            return false;
        // An item without a tag of its own takes its label as the tag, before the builder sees it.
        if (ZRStringIsEmpty(item.tag.Get()))
            item.tag.Reset(ZRRetain(item.label.Get()));
        if (!builder.AddItem(item))
            return false;
        anyTag = anyTag || !ZRStringIsEmpty(item.tag.Get());
        // Steps over the newline. On the last line end is the text's size, so start passes it and
        // the loop ends.
        start = end + 1;
    }
    builder.End(anyTag);
    return true;
}

// Ignores case and returns 0 when no row matches, which ParseAccelerator relies on to spot an
// unknown name.
uint32_t ZRKeyNameToKeysym(ZRStringRef name)
{
    for (const KeyName& row : kKeyNames)
        if (ZRStringIsEqualToCString(name, row.name, kZRStringOptionCaseless))
            return row.code;
    return 0;
}

// Gives the first name listed for a code, so 0xFFC8 reads back as "f11" even if it was written
// "l1". The result points at a string literal and must not be freed; it is null for a code not in
// the table.
const char* ZRKeysymToKeyName(uint32_t key)
{
    for (const KeyName& row : kKeyNames)
        if (row.code == key)
            return row.name;
    return nullptr;
}
