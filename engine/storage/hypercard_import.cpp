// Building an engine stack from a read HyperCard stack. Controls are copies of the templates, so
// a script's settings on the templates reach imported controls too. Backgrounds become shared
// background groups; a field's text on each card is that card's card data, keyed by the card's id
// (0 for text the background holds itself). The imported stack has no file name: saving it never
// writes over the HyperCard file it came from.
#include "storage/hypercard_import.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <new>

#include "controls/button.h"
#include "controls/control_templates.h"
#include "controls/field.h"
#include "controls/group.h"
#include "controls/image.h"
#include "fields/block.h"
#include "fields/paragraph.h"
#include "exec/exec_context.h"
#include "foundation/auto_ref.h"
#include "foundation/data.h"
#include "foundation/error.h"
#include "foundation/name.h"
#include "foundation/string.h"
#include "foundation/string_encoding.h"
#include "hypercard_reader.h"
#include "images/image_bitmap.h"
#include "media/audio_clip.h"
#include "mode/stack_factory.h"
#include "objects/card.h"
#include "objects/default_stack.h"
#include "objects/dispatcher.h"
#include "objects/list_node.h"
#include "objects/stack.h"
#include "objects/text_style.h"
#include "runtime/globals.h"
#include "storage/io_handle.h"
#include "syntax/property_code.h"

namespace {

// Field flag bits the field's own settings keep private.
constexpr uint32_t kFieldFlagShowLines = 0x80000;
constexpr uint32_t kFieldFlagMultipleHilites = 0x1000000;
// Pixels are whole 32-bit values with full opacity in the top byte. MakeImage writes one of these
// two or 0, which stands for a pixel outside the mask.
constexpr uint32_t kBlack = 0xFF000000;
constexpr uint32_t kWhite = 0xFFFFFFFF;

// The log of the latest import. ZRHyperCardImport replaces it on failure as well as on success,
// and the two property functions at the end let scripts read and overwrite it. It is process-wide
// and has no lock.
std::string g_status;

// What the making functions share during one import. The references and the stack pointer are
// borrowed: BuildStack owns the stack until it succeeds, and the importer and state must outlive
// the builder.
struct Builder {
    ZRHyperCardImporter& hc;
    ZRHyperCardImportState& state;
    ZRStack* stack;

    // Counts up before answering, so with a highest id of 40 the first new control gets 41.
    // BuildStack later lifts the stack's own id to the same counter, so ids must not be handed out
    // by another route.
    uint32_t NewId() { return ++state.highestId; }
    bool MakeGroup(const ZRHyperCardObject& background, ZRGroup** out);
    bool MakeCard(const ZRHyperCardObject& card, bool marked);
    bool MakeField(const ZRHyperCardPart& part, const std::vector<const ZRHyperCardContent*>& contents,
                   ZRControl** out);
    bool MakeButton(const ZRHyperCardPart& part, const std::vector<const ZRHyperCardContent*>& contents,
                    ZRControl** out);
    bool MakeParts(const ZRHyperCardObject& object, const std::vector<ZRHyperCardContent>& contents, bool cardParts,
                   std::vector<ZRControl*>* made);
    bool MakeImage(uint32_t id, const ZRHyperCardBitmap& bitmap, ZRImage** out);
    bool SetFont(ZRControl* control, int16_t fontId, uint16_t size, uint16_t style);
    const ZRHyperCardBitmap* FindBitmap(uint32_t id) const;
    bool IsIconInFile(int32_t id) const;
    // Ids of bitmaps already placed as the picture of a card or background. BuildStack makes loose
    // images of the remaining ones, so a picture placed without being noted here would turn up
    // twice.
    std::vector<uint32_t> usedBitmaps;
    // Pairs each background's id in the file with the group made for it. MakeCard looks its
    // background up here, so the groups must be entered before the first card is made.
    std::vector<std::pair<uint32_t, ZRGroup*>> groups;
};

bool NativeString(const std::string& text, ZRStringRef* out)
{
    return ZRStringCreateWithNativeChars(text.data(), uint32_t(text.size()), out);
}

bool NativeName(const std::string& text, ZRNameRef* out)
{
    return ZRNameCreateWithNativeChars(text.data(), uint32_t(text.size()), out);
}

// Both conversions come before the object is touched, so a failure leaves its name and script as
// they were. The flag is written in both directions: an empty script clears whatever the template
// copy brought along.
bool SetNameAndScript(ZRObject* object, const std::string& name, const std::string& script)
{
    ZRAutoRef<ZRNameRef> objectName;
    ZRAutoRef<ZRStringRef> scriptText;
    if (!NativeName(ZRHyperCardConvertText(name), objectName.Out()) ||
        !NativeString(ZRHyperCardConvertScript(script), scriptText.Out()))
        return false;
    object->SetName(objectName.Get());
    object->SetScript(scriptText.Get());
    object->SetFlag(!script.empty(), kZRObjectFlagHasScript);
    return true;
}

// The edges of a part are inclusive, hence the 1 added: left 10 and right 19 give a width of 10.
// Left 20 and right 10 would give -9, which becomes 0. MakeImage works with exclusive edges
// instead.
ZRRectangle PartRect(const ZRHyperCardRect& rect)
{
    // A turned-round rectangle is empty, not one of 65535 pixels.
    return ZRRectangle{int16_t(rect.left), int16_t(rect.top), uint16_t(std::max(rect.right - rect.left + 1, 0)),
                       uint16_t(std::max(rect.bottom - rect.top + 1, 0))};
}

// A copy of the kind's template; a plain new control of the kind when the engine has no templates.
ZRControl* CloneTemplate(ZRControl* model, ZRObjectType kind)
{
    // With no template, an image is constructed directly while the other kinds go through
    // ZRControlTemplateCreate. A null from any of the three routes is reported as running out of
    // memory.
    ZRControl* control = model != nullptr             ? model->Clone()
                         : kind == kZRObjectTypeImage ? new (std::nothrow) ZRImage()
                                                      : ZRControlTemplateCreate(kind);
    if (control == nullptr) {
        ZRErrorThrowOutOfMemory();
        return nullptr;
    }
    // The copy must not keep the template's ids; each caller sets its own afterwards.
    control->ClearIds();
    return control;
}

const ZRHyperCardFont* FindFont(const ZRHyperCardImporter& hc, int16_t id)
{
    for (const ZRHyperCardFont& font : hc.fonts)
        if (font.id == id)
            return &font;
    return nullptr;
}

// Fails only when the font name cannot be created. An id that is not in the file's font table is
// not a failure.
bool Builder::SetFont(ZRControl* control, int16_t fontId, uint16_t size, uint16_t style)
{
    const ZRHyperCardFont* font = FindFont(hc, fontId);
    uint16_t converted = ZRHyperCardConvertStyle(style);
    // An unknown font at plain 12 point sets nothing, so the control keeps what the template gave
    // it. With another size or style the font falls back to helvetica, because size and style are
    // set together with a name.
    if (font == nullptr && size == 12 && converted == kZRTextStylePlain)
        return true;
    ZRAutoRef<ZRNameRef> name;
    if (!NativeName(font != nullptr ? ZRHyperCardConvertText(font->name) : std::string("helvetica"), name.Out()))
        return false;
    control->SetTextFont(name.Get());
    control->SetTextSize(size);
    control->SetTextStyle(converted);
    return true;
}

const ZRHyperCardBitmap* Builder::FindBitmap(uint32_t id) const
{
    // Id 0 means the card or background has no picture, so it must not be looked up as if it were
    // a bitmap's id.
    if (id == 0)
        return nullptr;
    for (const ZRHyperCardBitmap& bitmap : hc.bitmaps)
        if (bitmap.id == id)
            return &bitmap;
    return nullptr;
}

// Tells ZRHyperCardMapIconId whether the icon a button names is one the file itself carries.
bool Builder::IsIconInFile(int32_t id) const
{
    for (const ZRHyperCardIcon& icon : hc.icons)
        if (icon.id == id)
            return true;
    return false;
}

// Character styles from the runs: each run covers its offset up to the next run's, across lines.
bool ApplyRuns(const ZRHyperCardImporter& hc, ZRParagraphList& paragraphs, const std::vector<ZRHyperCardStyleRun>& runs)
{
    // Where the paragraph begins in the whole text. Run offsets count from the start of the
    // content, so they are made relative to each paragraph by taking this away.
    int32_t paragraphStart = 0;
    for (const std::unique_ptr<ZRParagraph>& paragraph : paragraphs) {
        const int32_t length = paragraph->GetLength();
        std::vector<ZRBlock> blocks;
        int32_t covered = 0;
        for (size_t r = 0; r < runs.size(); ++r) {
            // Take "Hello" and "World" on two lines with runs at 0 and 8. In the first paragraph
            // run 0 spans 0 to 8, cut to 5, and run 1 starts past the end and is skipped. The
            // second starts at 6: run 0 spans -6 to 2, cut to 0 to 2, and run 1 spans 2 to 5.
            int32_t start = int32_t(runs[r].offset) - paragraphStart;
            int32_t end = r + 1 < runs.size() ? int32_t(runs[r + 1].offset) - paragraphStart : length;
            // A run that began in an earlier paragraph has a negative start here. Raising it to
            // the covered position also keeps blocks from overlapping when run offsets are out of
            // order.
            start = start < covered ? covered : start;
            end = end > length ? length : end;
            if (end <= start)
                continue;
            // Text before the first run gets a block without style settings, so that the blocks
            // join up without a hole. A first run at 3 yields such a block for characters 0 to 2.
            if (start > covered)
                blocks.emplace_back(covered, start - covered);
            // The reference is good only until the next block is added, since the vector may move
            // its elements; the styling below adds none.
            ZRBlock& block = blocks.emplace_back(start, end - start);
            covered = end;
            // A run whose style number is not in the table keeps its block, just without settings.
            // A font id that is not in the file likewise leaves only the font name unset.
            for (const ZRHyperCardTextStyle& style : hc.styles) {
                if (style.number != int16_t(runs[r].style))
                    continue;
                if (const ZRHyperCardFont* font = FindFont(hc, style.fontId)) {
                    ZRAutoRef<ZRNameRef> name;
                    if (!NativeName(ZRHyperCardConvertText(font->name), name.Out()) || !block.SetFontName(name.Get()))
                        return false;
                }
                // 0xFFFF marks a size or style the run does not set itself; a size of 0 is treated
                // the same way. Setting such a value would override the field's own settings with
                // a meaningless one.
                if (style.size != 0xFFFF && style.size != 0 && !block.SetTextSize(style.size))
                    return false;
                if (style.style != 0xFFFF && !block.SetTextStyle(ZRHyperCardConvertStyle(style.style)))
                    return false;
                break;
            }
        }
        // A paragraph no run reaches, an empty one for instance, keeps the blocks it already has.
        if (!blocks.empty()) {
            if (covered < length)
                blocks.emplace_back(covered, length - covered);
            paragraph->GetBlocks() = std::move(blocks);
        }
        // The extra 1 is the line break, which the run offsets count but the paragraph's length
        // does not.
        paragraphStart += length + 1;
    }
    return true;
}

// The content as the field's text on the card (0: the text the background holds itself, which
// the field keeps as its shared record whether or not it shares its text).
bool SetFieldText(const ZRHyperCardImporter& hc, ZRField* field, uint32_t cardId, const ZRHyperCardContent& content)
{
    ZRAutoRef<ZRStringRef> text;
    if (!NativeString(ZRHyperCardConvertText(content.text), text.Out()))
        return false;
    // Card 0 would otherwise stand for the current card; the stack has none while it is built.
    const bool shared = field->GetFlag(kZRFieldFlagSharedText);
    if (cardId == 0)
        field->SetFlag(true, kZRFieldFlagSharedText);
    bool set = field->SetText(cardId, text.Get());
    // Styles can only go on once SetText has made the paragraphs for this card. The flag is put
    // back below even when this step fails.
    if (set && !content.runs.empty()) {
        ZRParagraphList* paragraphs = field->GetParagraphs(cardId);
        set = paragraphs != nullptr && ApplyRuns(hc, *paragraphs, content.runs);
    }
    field->SetFlag(shared, kZRFieldFlagSharedText);
    return set;
}

bool Builder::MakeField(const ZRHyperCardPart& part, const std::vector<const ZRHyperCardContent*>& contents,
                        ZRControl** out)
{
    auto* field = static_cast<ZRField*>(CloneTemplate(ZRtemplatefield, kZRObjectTypeField));
    if (field == nullptr)
        return false;
    // Owns the field through the early returns below; it is given up only on the last step, when
    // the caller takes over.
    std::unique_ptr<ZRField> owned(field);
    if (!SetNameAndScript(field, part.name, part.script))
        return false;
    // The part's number in the file is kept as the alternate id, because MakeCard finds background
    // parts by it when it hands out a card's texts. The control's real id is a fresh one.
    field->SetAltId(part.id);
    field->SetId(NewId());
    field->SetRect(PartRect(part.rect));
    field->SetTextHeight(part.textHeight);
    if (!SetFont(field, part.fontId, part.textSize, part.textStyle))
        return false;
    // Clears the template's choices first, so that the file's bits below decide. Flags missing
    // from this list, such as visible, traversal and fixed line height, stay as the template has
    // them unless a test below changes them.
    field->SetFlag(false, kZRFieldFlagVGrid | kZRFieldFlagHGrid | kZRObjectFlagShowBorder | kZRObjectFlagOpaque |
                              kZRObjectFlagShadow | kZRFieldFlagAutoTab | kZRFieldFlagDontSearch |
                              kZRFieldFlagDontWrap | kZRFieldFlagLockText | kFieldFlagShowLines |
                              kZRFieldFlagSharedText | kZRObjectFlagTextAlignMask);
    // The 16 flag bits are tested as two bytes. Flags of 0x0180, for example, split into high 0x01
    // and low 0x80: a locked field with list behaviour.
    const uint8_t low = uint8_t(part.flags & 0xFF), high = uint8_t(part.flags >> 8);
    const int16_t margin = (low & 0x20) != 0 ? 14 : 8;
    field->SetMargins(ZRControlMargins{margin, margin, margin, margin});
    if ((low & 0x10) != 0)
        field->SetFlag(true, kFieldFlagMultipleHilites);
    if ((low & 0x80) != 0)
        field->SetFlag(true, kZRFieldFlagListBehavior | kZRObjectFlagTraversalOn);
    if ((low & 0x40) != 0)
        field->SetFlag(true, kFieldFlagShowLines);
    // A locked field leaves the tab order unless it is a list, whose traversal flag was switched
    // on just above and must survive this.
    if ((high & 0x01) != 0) {
        field->SetFlag(true, kZRFieldFlagLockText);
        if ((low & 0x80) == 0)
            field->SetFlag(false, kZRObjectFlagTraversalOn);
    }
    if ((high & 0x02) != 0)
        field->SetFlag(true, kZRFieldFlagAutoTab);
    // This bit has the opposite sense to the engine's flag: set in the file, it switches the fixed
    // line height off.
    if ((high & 0x04) != 0)
        field->SetFlag(false, kZRFieldFlagFixedLineHeight);
    // Sharing the text locks the field too, but leaves the traversal flag alone; only the lock bit
    // itself can clear that.
    if ((high & 0x08) != 0)
        field->SetFlag(true, kZRFieldFlagSharedText | kZRFieldFlagLockText);
    if ((high & 0x10) != 0)
        field->SetFlag(true, kZRFieldFlagDontSearch);
    if ((high & 0x20) != 0)
        field->SetFlag(true, kZRFieldFlagDontWrap);
    if ((high & 0x80) != 0)
        field->SetFlag(false, kZRObjectFlagVisible);
    // Other values set neither bit, so the alignment stays as cleared above.
    if (part.alignment == 1)
        field->SetFlag(true, 0x200);
    else if (part.alignment == 255)
        field->SetFlag(true, 0x400);
    // The border, shadow and opaque flags were cleared above, so a style without a case here ends
    // up with none of them.
    switch (part.style) {
    case 0:
        field->SetFlag(true, kZRObjectFlagThreeD);
        break;
    case 1:
        field->SetFlag(true, kZRObjectFlagThreeD | kZRObjectFlagOpaque);
        break;
    case 2:
        field->SetFlag(true, kZRObjectFlagShowBorder | kZRObjectFlagThreeD | kZRObjectFlagOpaque);
        break;
    case 4:
        field->SetFlag(true, kZRObjectFlagShowBorder | kZRObjectFlagShadow | kZRObjectFlagOpaque);
        break;
    case 7:
        field->SetFlag(true, kZRObjectFlagShowBorder | kZRObjectFlagThreeD | kZRObjectFlagOpaque);
        // Takes back the lines that flag bit 0x40 may have switched on, so this switch has to stay
        // after the flag tests.
        field->SetFlag(false, kFieldFlagShowLines);
        // The template copy may already have a vertical scrollbar, and then it is left as it is.
        if (field->GetVScrollbar() == nullptr)
            field->SetScrollbarProperty(false, true);
        break;
    default:
        break;
    }
    // 0xFFFF contains bit 0x800 as well but means that no style is given, so it has to be ruled
    // out separately or such fields would get white text.
    if ((part.textStyle & 0x800) != 0 && part.textStyle != 0xFFFF)
        field->SetColor(0, ZRColor{65535, 65535, 65535}, nullptr);
    // Comes after the flags are settled, since SetFieldText reads the shared-text flag and puts
    // the same value back when it is done.
    for (const ZRHyperCardContent* content : contents)
        if (!SetFieldText(hc, field, content->ownerId, *content))
            return false;
    *out = owned.release();
    return true;
}

// One row of the style table in MakeButton. The code goes into the button's style bits and the
// flags give its look; both are or-ed into the button's flags in one step.
struct ButtonStyle {
    uint32_t code;
    uint32_t flags;
};

bool Builder::MakeButton(const ZRHyperCardPart& part, const std::vector<const ZRHyperCardContent*>& contents,
                         ZRControl** out)
{
    auto* button = static_cast<ZRButton*>(CloneTemplate(ZRtemplatebutton, kZRObjectTypeButton));
    if (button == nullptr)
        return false;
    std::unique_ptr<ZRButton> owned(button);
    if (!SetNameAndScript(button, part.name, part.script))
        return false;
    button->SetAltId(part.id);
    button->SetId(NewId());
    button->SetRect(PartRect(part.rect));
    const uint8_t low = uint8_t(part.flags & 0xFF), high = uint8_t(part.flags >> 8);
    // The low four bits are the family number: a low byte of 0x23 puts the button in family 3, and
    // 0 leaves it without one.
    button->SetFamily(low & 0x0F);
    // The style code is or-ed in further down, so the old style bits have to be gone first: a
    // template's 3 combined with a new 4 would come out as 7.
    button->SetFlag(false, kZRButtonFlagStyle | kZRObjectFlagShowBorder | kZRObjectFlagOpaque | kZRObjectFlagShadow |
                               kZRObjectFlagTextAlignMask | kZRObjectFlagTraversalOn | kZRButtonFlagAutoHilite |
                               kZRButtonFlagSharedHilite | kZRButtonFlagShowIcon | kZRButtonFlagShowName |
                               kZRButtonFlagArmFill | kZRButtonFlagArmBorder | kZRButtonFlagHiliteFill |
                               kZRButtonFlagHiliteBorder);
    // The bit has the opposite sense: set, the button keeps a hilite for each card. The answer
    // also decides below whether a content is the button's text or its hilite.
    const bool shared = (low & 0x10) == 0;
    if (shared)
        button->SetFlag(true, kZRButtonFlagSharedHilite);
    if ((low & 0x80) != 0)
        button->SetFlag(true, kZRButtonFlagShowName);
    // Members of a family hilite themselves even when their own bit for it is off.
    if ((low & 0x20) != 0 || (low & 0x0F) != 0)
        button->SetFlag(true, kZRButtonFlagAutoHilite);
    if ((high & 0x80) != 0)
        button->SetFlag(false, kZRObjectFlagVisible);
    if ((high & 0x01) != 0)
        button->SetFlag(true, kZRObjectFlagDisabled);

    constexpr uint32_t kBorder = kZRObjectFlagShowBorder, kThreeD = kZRObjectFlagThreeD, kOpaque = kZRObjectFlagOpaque,
                       kShadow = kZRObjectFlagShadow;
    constexpr uint32_t kArmBorder = kZRButtonFlagArmBorder, kFill = kZRButtonFlagHiliteFill,
                       kHiliteBorder = kZRButtonFlagHiliteBorder;
    // Indexed by the part's style number, so the order of the rows matters and a new row can only
    // go at the end.
    static constexpr ButtonStyle kStyles[] = {
        {7, kThreeD},
        {7, kThreeD | kOpaque | kFill},
        {7, kBorder | kThreeD | kOpaque | kArmBorder | kFill | kHiliteBorder},
        {1, kBorder | kOpaque | kFill},
        {7, kBorder | kShadow | kOpaque | kFill | kHiliteBorder},
        {3, kThreeD},
        {4, kThreeD},
        {7, kThreeD},
        {0, kBorder | kThreeD | kOpaque | kArmBorder | kFill | kHiliteBorder},
        {0, kBorder | kThreeD | kOpaque | kArmBorder | kFill | kHiliteBorder},
        {6, kFill},
        {5, kBorder | kThreeD | kOpaque | kArmBorder | 0x200},
    };
    // Numbers past the last row, 12 and up, are treated as style 0 rather than read beyond the
    // table.
    const uint8_t style = part.style < std::size(kStyles) ? part.style : 0;
    button->SetFlag(true, kStyles[style].code | kStyles[style].flags);
    // Styles 8 and 9 have identical rows; this flag is what sets them apart.
    if (style == 9)
        button->SetFlag(true, kZRButtonFlagDefault);
    // Check boxes, radio buttons and menus ignore the alignment and the icon.
    const bool plain = style == 5 || style == 6 || style == 11;
    if (style == 11) {
        // The label width has no setter of its own outside the property table.
        ZRExecContext ctxt;
        // A negative title width becomes 0, as the property takes an unsigned value.
        if (!button->SetUnsignedProp(ctxt, 0, kZRPropertyLabelWidth, false,
                                     uint32_t(part.titleWidth > 0 ? part.titleWidth : 0)))
            return false;
        button->SetMenuMode(9);
    }
    if (!plain) {
        if (part.alignment == 1)
            button->SetFlag(true, 0x200);
        else if (part.alignment == 255)
            button->SetFlag(true, 0x400);
    }
    // For style 11 the part's icon field holds the chosen menu item instead, used near the end of
    // this function, so it must not be looked up as an icon here.
    const uint32_t icon = plain ? 0 : ZRHyperCardMapIconId(part.iconId, IsIconInFile(part.iconId));
    // A button with an icon gets a small fixed label font, and the font, size and style given in
    // the file are passed over.
    if (icon != 0) {
        button->SetIconId(0, icon);
        button->SetFlag(true, kZRButtonFlagShowIcon);
        ZRAutoRef<ZRNameRef> font;
        if (!ZRNameCreateWithNativeChars("textfont", 8, font.Out()))
            return false;
        button->SetTextFont(font.Get());
        button->SetTextSize(9);
        button->SetTextStyle(kZRTextStylePlain);
        button->SetTextHeight(12);
    } else {
        // A size above 49151 shares the tallest height rather than wrap round to a small one.
        button->SetTextHeight(uint16_t(std::min<uint32_t>(uint32_t(part.textSize) * 4 / 3, UINT16_MAX)));
        // The height set above is four thirds of the size, so 12 gives 16, the same pair the stack
        // itself gets. It is set outside SetFont because that may return without setting anything.
        if (!SetFont(button, part.fontId, part.textSize, part.textStyle))
            return false;
    }
    if ((part.textStyle & 0x800) != 0 && part.textStyle != 0xFFFF)
        button->SetColor(0, ZRColor{65535, 65535, 65535}, nullptr);
    // A content is text if the hilite is shared or its owner is 0. Otherwise it is the hilite on
    // one card: "1" owned by card 2850 makes the button hilited there, and other text makes it not
    // hilited.
    for (const ZRHyperCardContent* content : contents) {
        if (shared || content->ownerId == 0) {
            ZRAutoRef<ZRStringRef> text;
            if (!NativeString(ZRHyperCardConvertText(content->text), text.Out()))
                return false;
            button->SetText(text.Get());
        } else {
            // What the call answers is whether a shown hilite changed; the value is kept either way.
            button->SetHiliteValue(content->ownerId, content->text == "1" ? 1 : 0);
        }
    }
    // A shared hilite is a single value kept under 0. Without sharing the file's bit 0x40 is not
    // used, as the contents above supply the values for each card.
    if (shared)
        button->SetHiliteValue(0, (low & 0x40) != 0 ? 1 : 0);
    // The chosen item is kept within the menu's lines, so it waits for the text.
    if (style == 11 && part.iconId > 0)
        button->SetMenuHistoryQuietly(uint16_t(part.iconId));
    *out = owned.release();
    return true;
}

// The object's buttons and fields in part order, each with the contents that name it.
bool Builder::MakeParts(const ZRHyperCardObject& object, const std::vector<ZRHyperCardContent>& contents,
                        bool cardParts, std::vector<ZRControl*>* made)
{
    for (const ZRHyperCardPart& part : object.parts) {
        // Parts of other types are passed over without failing the import.
        if (part.type != 1 && part.type != 2)
            continue;
        // Holds pointers into the caller's list, which stays unchanged while the part is made.
        std::vector<const ZRHyperCardContent*> own;
        for (const ZRHyperCardContent& content : contents) {
            // The sign tells whose part a card's content belongs to: -3 is the text of the card's
            // own part 3, while 3 is for part 3 of its background and is left for MakeCard.
            bool cardContent = content.partId < 0;
            int32_t id = cardContent ? -int32_t(content.partId) : content.partId;
            // Background contents are all positive; a card's negative ones are its own parts'.
            if (id == part.id && cardParts == cardContent)
                own.push_back(&content);
        }
        ZRControl* control = nullptr;
        // The controls made so far have no owner yet, so they are deleted here and the list is
        // emptied. The caller can then simply return, provided it passed in an empty list.
        if (!(part.type == 2 ? MakeField(part, own, &control) : MakeButton(part, own, &control))) {
            for (ZRControl* done : *made)
                delete done;
            made->clear();
            return false;
        }
        made->push_back(control);
    }
    return true;
}

bool Builder::MakeImage(uint32_t id, const ZRHyperCardBitmap& bitmap, ZRImage** out)
{
    // The picture has to hold both the image and its mask, so the area is the union of the two. An
    // image from 10 to 20 across with a mask from 8 to 18 gives 8 to 20.
    ZRHyperCardRect area = bitmap.imageRect;
    if (bitmap.hasMask) {
        area.top = std::min(area.top, bitmap.maskRect.top);
        area.left = std::min(area.left, bitmap.maskRect.left);
        area.bottom = std::max(area.bottom, bitmap.maskRect.bottom);
        area.right = std::max(area.right, bitmap.maskRect.right);
    }
    // Right and bottom are exclusive here, so nothing is added. A turned-round area wraps to a
    // huge unsigned number: 5 minus 10 becomes 4294967291, which the check below refuses.
    const uint32_t width = uint32_t(area.right - area.left), height = uint32_t(area.bottom - area.top);
    // A mask far from its image would make a picture wider than a control can be.
    if (width > INT16_MAX || height > INT16_MAX)
        return false;
    ZRImageBitmap* pixels;
    if (!ZRImageBitmapCreate(width, height, &pixels))
        return false;
    auto bitAt = [](const std::vector<uint8_t>& bits, uint32_t rowBytes, const ZRHyperCardRect& rect, int32_t x,
                    int32_t y) {
        // Image and mask may each cover only part of the area; outside its own rectangle a plane
        // counts as clear.
        if (x < rect.left || x >= rect.right || y < rect.top || y >= rect.bottom)
            return false;
        // Bits run from the highest downwards. Ten pixels in from the left means byte 1 of the row
        // and mask 0x20. Data that ends early reads as clear rather than past its end.
        size_t at = size_t(y - rect.top) * rowBytes + size_t(x - rect.left) / 8;
        return at < bits.size() && (bits[at] & (0x80 >> ((x - rect.left) & 7))) != 0;
    };
    bool transparent = false;
    for (uint32_t y = 0; y < height; ++y) {
        // The stride counts bytes, so the row is found in bytes before it is used as 32-bit
        // pixels.
        uint32_t* row = reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(pixels->pixels) + y * pixels->stride);
        for (uint32_t x = 0; x < width; ++x) {
            int32_t px = area.left + int32_t(x), py = area.top + int32_t(y);
            bool black = bitAt(bitmap.image, bitmap.rowBytes, bitmap.imageRect, px, py);
            // A black pixel is shown even where the mask does not cover it. The mask only decides
            // whether a clear bit is white or see-through, and without a mask every clear bit is
            // white.
            bool inside = !bitmap.hasMask || black || bitAt(bitmap.mask, bitmap.maskRowBytes, bitmap.maskRect, px, py);
            row[x] = black ? kBlack : inside ? kWhite : 0;
            transparent |= !inside;
        }
    }
    // Set only if some pixel really came out see-through, so a mask that covers the whole picture
    // gives an ordinary opaque image. Pixels are either full or 0, so there are no partial levels
    // to announce.
    pixels->hasMask = transparent;
    pixels->hasAlpha = false;
    auto* image = static_cast<ZRImage*>(CloneTemplate(ZRtemplateimage, kZRObjectTypeImage));
    if (image == nullptr) {
        ZRImageBitmapFree(pixels);
        return false;
    }
    image->SetId(id);
    image->SetRect(ZRRectangle{int16_t(area.left), int16_t(area.top), uint16_t(width), uint16_t(height)});
    // The pixels remain this function's own and are freed whatever SetBitmap answers.
    bool set = image->SetBitmap(pixels, false);
    ZRImageBitmapFree(pixels);
    if (!set) {
        delete image;
        return false;
    }
    *out = image;
    return true;
}

bool Builder::MakeGroup(const ZRHyperCardObject& background, ZRGroup** out)
{
    auto* group = static_cast<ZRGroup*>(CloneTemplate(ZRtemplategroup, kZRObjectTypeGroup));
    if (group == nullptr)
        return false;
    std::unique_ptr<ZRGroup> owned(group);
    // Makes the copy a background rather than a group of one card, since the same group is placed
    // on each card that names it.
    group->SetFlag(false, kZRGroupFlagCardGroup);
    group->SetFlag(true, kZRGroupFlagShared);
    // Keeps the background's id from the file instead of taking a new one.
    group->SetId(background.id);
    if (!SetNameAndScript(group, background.name, background.script))
        return false;
    group->SetRect(ZRRectangle{0, 0, hc.width, hc.height});
    if ((background.flags & 0x40) != 0)
        group->SetFlag(true, kZRGroupFlagCantDelete);
    if ((background.flags & 0x08) != 0)
        group->SetFlag(true, kZRGroupFlagDontSearch);
    if (const ZRHyperCardBitmap* bitmap = FindBitmap(background.bitmapId); bitmap != nullptr && bitmap->hasImage) {
        ZRImage* picture;
        if (!MakeImage(bitmap->id, *bitmap, &picture))
            return false;
        // A hidden picture is still made and noted as used. Skipping it would let BuildStack add
        // it to the stack as a loose, visible image.
        if ((background.flags & 0x20) != 0)
            picture->SetFlag(false, kZRObjectFlagVisible);
        picture->SetParent(group);
        group->AddControl(picture);
        usedBitmaps.push_back(bitmap->id);
    }
    // Card contents of background parts are handed over as the cards are made.
    std::vector<ZRControl*> made;
    // MakeParts empties the list when it fails, so nothing but the group itself is left to free
    // here.
    if (!MakeParts(background, background.contents, false, &made))
        return false;
    for (ZRControl* control : made) {
        control->SetParent(group);
        group->AddControl(control);
    }
    *out = owned.release();
    return true;
}

bool Builder::MakeCard(const ZRHyperCardObject& source, bool marked)
{
    // Made from the template card when there is one. Failures further down can leave controls
    // already in the stack's list, which is acceptable because BuildStack then gives up the whole
    // stack.
    ZRCard* card = ZRtemplatecard != nullptr ? new (std::nothrow) ZRCard(*ZRtemplatecard) : new (std::nothrow) ZRCard();
    if (card == nullptr)
        return ZRErrorThrowOutOfMemory();
    std::unique_ptr<ZRCard> owned(card);
    // The file's card id is also the key for this card's field texts and hilites, so it must not
    // be replaced by a new one.
    card->SetId(source.id);
    card->SetParent(stack);
    if (!SetNameAndScript(card, source.name, source.script))
        return false;
    if ((source.flags & 0x40) != 0)
        card->SetFlag(true, kZRCardFlagCantDelete);
    if ((source.flags & 0x08) != 0)
        card->SetFlag(true, kZRCardFlagDontSearch);
    card->SetMarked(marked);
    for (auto& [id, group] : groups) {
        if (id != source.backgroundId)
            continue;
        if (card->AddObject(group) == nullptr)
            return ZRErrorThrowOutOfMemory();
        // Card contents of background parts become those parts' text on this card. The group is
        // cut off from the stack meanwhile, so that nothing asks the stack for a current card.
        ZRObject* parent = group->GetParent();
        // The parent has to come back on every way out, including the returns inside the loop,
        // which is why a destructor restores it.
        group->SetParent(nullptr);
        struct Reattach {
            ZRGroup* group;
            ZRObject* parent;
            ~Reattach() { group->SetParent(parent); }
        } reattach{group, parent};
        for (const ZRHyperCardContent& content : source.contents) {
            // Negative numbers are the card's own parts, which MakeParts takes care of further
            // down.
            if (content.partId <= 0)
                continue;
            // The function's answer is the error signal: false from it makes the whole import
            // fail, and true moves on to the next control. A content whose number no control has
            // is dropped without an error.
            bool ok = ZRRingForEach(group->GetControls(), [&](ZRControl* control) {
                if (control->GetAltId() == uint16_t(content.partId)) {
                    ZRAutoRef<ZRStringRef> text;
                    if (!NativeString(ZRHyperCardConvertText(content.text), text.Out()))
                        return false;
                    if (auto* field = dynamic_cast<ZRField*>(control)) {
                        if (!SetFieldText(hc, field, source.id, content))
                            return false;
                    } else if (auto* button = dynamic_cast<ZRButton*>(control)) {
                        // The same split as in MakeButton: text if the hilite is shared, otherwise
                        // the hilite for this card.
                        if (button->GetFlag(kZRButtonFlagSharedHilite))
                            button->SetText(text.Get());
                        else
                            button->SetHiliteValue(source.id, content.text == "1" ? 1 : 0);
                    }
                }
                return true;
            });
            if (!ok)
                return false;
        }
        // A card has one background, so the search ends at the first match. A card whose
        // background is not in the list simply gets no group.
        break;
    }
    if (const ZRHyperCardBitmap* bitmap = FindBitmap(source.bitmapId); bitmap != nullptr && bitmap->hasImage) {
        ZRImage* picture;
        if (!MakeImage(bitmap->id, *bitmap, &picture))
            return false;
        if ((source.flags & 0x20) != 0)
            picture->SetFlag(false, kZRObjectFlagVisible);
        picture->SetParent(stack);
        // The stack takes the picture before the card places it. The card refers to a control in
        // the stack's list rather than holding its own.
        stack->AddControl(picture);
        usedBitmaps.push_back(bitmap->id);
        if (card->AddObject(picture) == nullptr)
            return ZRErrorThrowOutOfMemory();
    }
    std::vector<ZRControl*> made;
    // Only contents with negative numbers are picked up here, the counterpart of the background
    // texts handed out above.
    if (!MakeParts(source, source.contents, true, &made))
        return false;
    for (ZRControl* control : made) {
        control->SetParent(stack);
        stack->AddControl(control);
        if (card->AddObject(control) == nullptr)
            return ZRErrorThrowOutOfMemory();
    }
    // The card joins the stack complete, and in the order of the calls, so BuildStack's loop
    // settles the order of the cards.
    stack->AppendBuiltCard(owned.release());
    return true;
}

// A sound as a ".snd" file of signed 8-bit samples, for the clip's own reader.
std::vector<uint8_t> SoundFile(const ZRHyperCardSound& sound)
{
    // The header is six 4-byte fields, 24 bytes in all, and the samples follow directly.
    std::vector<uint8_t> bytes(24, 0);
    // Writes the highest byte first, as the format demands on every platform: 24 becomes 0, 0, 0,
    // 24.
    auto put = [&](size_t at, uint32_t value) {
        for (int i = 0; i < 4; ++i)
            bytes[at + size_t(i)] = uint8_t(value >> (24 - 8 * i));
    };
    std::memcpy(bytes.data(), ".snd", 4);
    // In order these are where the samples begin, their length in bytes, encoding 2 for 8-bit
    // linear samples, the sample rate and one channel. The first must match the size of the header
    // above.
    put(4, 24);
    put(8, uint32_t(sound.samples.size()));
    put(12, 2);
    put(16, sound.rate);
    put(20, 1);
    bytes.insert(bytes.end(), sound.samples.begin(), sound.samples.end());
    return bytes;
}

bool MakeClip(ZRStack* stack, const ZRHyperCardSound& sound)
{
    // Has to live until the handle is released, because the reader works on this memory.
    std::vector<uint8_t> bytes = SoundFile(sound);
    auto* clip = new (std::nothrow) ZRAudioClip();
    if (clip == nullptr)
        return ZRErrorThrowOutOfMemory();
    ZRIOHandle* handle = ZRIOHandleCreateMemoryReader(bytes.data(), bytes.size());
    ZRAutoRef<ZRNameRef> name;
    // The clip is imported before the name is converted, and a failure at any step skips the rest.
    // The handle is released below in either case.
    bool made = handle != nullptr && clip->Import(kZREmptyString, handle) &&
                NativeName(ZRHyperCardConvertText(sound.name), name.Out());
    if (handle != nullptr)
        ZRIOHandleRelease(&handle);
    if (!made) {
        delete clip;
        // An error the import already raised is kept; only a silent failure is reported as running
        // out of memory.
        if (!ZRErrorIsPending())
            ZRErrorThrowOutOfMemory();
        return false;
    }
    clip->SetName(name.Get());
    stack->AddAudioClip(clip);
    return true;
}

// The icons or cursors as images in a new group of the name.
bool MakeResourceGroup(Builder& builder, const char* name, bool cursors)
{
    ZRHyperCardImporter& hc = builder.hc;
    // With nothing to show no empty group is made, and that counts as success.
    if (cursors ? hc.cursors.empty() : hc.icons.empty())
        return true;
    auto* group = static_cast<ZRGroup*>(CloneTemplate(ZRtemplategroup, kZRObjectTypeGroup));
    if (group == nullptr)
        return false;
    std::unique_ptr<ZRGroup> owned(group);
    group->SetId(builder.NewId());
    if (!group->SetNameFromCString(name))
        return false;
    size_t count = cursors ? hc.cursors.size() : hc.icons.size();
    for (size_t i = 0; i < count; ++i) {
        ZRHyperCardBitmap bitmap;
        // Icons and cursors are dressed up as bitmaps so that MakeImage can draw them. Rows are 4
        // bytes, the full width of a 32-pixel icon.
        bitmap.rowBytes = 4;
        bitmap.hasImage = true;
        std::string itemName;
        int32_t id;
        if (cursors) {
            const ZRHyperCardCursor& cursor = hc.cursors[i];
            // The order is top, left, bottom, right, hence y before x. A cursor is 16 pixels each
            // way and its mask has the same place and size.
            bitmap.imageRect = ZRHyperCardRect{cursor.y, cursor.x, cursor.y + 16, cursor.x + 16};
            bitmap.maskRect = bitmap.imageRect;
            bitmap.maskRowBytes = 4;
            bitmap.hasMask = true;
            bitmap.image.assign(64, 0);
            bitmap.mask.assign(64, 0);
            for (int row = 0; row < 16; ++row) {
                // Each cursor row has 2 bytes, copied to the front of a 4-byte row: row 3 goes
                // from byte 6 to byte 12. The rest stays 0 and lies outside the rectangle.
                std::memcpy(&bitmap.image[size_t(row) * 4], cursor.image + row * 2, 2);
                std::memcpy(&bitmap.mask[size_t(row) * 4], cursor.mask + row * 2, 2);
            }
            itemName = cursor.name;
            id = cursor.id;
        } else {
            const ZRHyperCardIcon& icon = hc.icons[i];
            bitmap.imageRect = ZRHyperCardRect{icon.y, icon.x, icon.y + 32, icon.x + 32};
            // 32 rows of 4 bytes make the 128 bytes.
            bitmap.image.assign(icon.bits, icon.bits + 128);
            itemName = icon.name;
            id = icon.id;
        }
        ZRImage* image;
        // Resource ids can be negative, so they are taken as 16-bit unsigned values: -5 becomes
        // 65531 and not a number near four thousand million.
        if (!builder.MakeImage(uint32_t(uint16_t(id)), bitmap, &image))
            return false;
        if (cursors)
            image->SetHotSpot(hc.cursors[i].hotX, hc.cursors[i].hotY);
        ZRAutoRef<ZRNameRef> imageName;
        if (!NativeName(ZRHyperCardConvertText(itemName), imageName.Out())) {
            // The image is not in the group yet, so the group's owner would not free it.
            delete image;
            return false;
        }
        image->SetName(imageName.Get());
        image->SetParent(group);
        group->AddControl(image);
    }
    group->SetParent(builder.stack);
    builder.stack->AddControl(owned.release());
    return true;
}

bool BuildStack(ZRHyperCardImporter& hc, ZRHyperCardImportState& state, ZRStringRef path, ZRStack** out)
{
    ZRStack* stack;
    if (!ZRModeCreateStack(&stack))
        return false;
    // Frees the half-built stack on each early return, and also when an allocation throws on the
    // way to ZRHyperCardImport.
    std::unique_ptr<ZRStack> owned(stack);
    stack->SetParent(ZRdispatcher);
    stack->SetFlag(true, kZRStackFlagDynamicPaths | kZRStackFlagHcAddressing | kZRStackFlagHcStack);
    // Finds where the last part of the path begins: for "/stacks/Home" the loop stops at 8 and the
    // name is "Home". A path without a slash stops at 0 and is used whole.
    uint32_t slash = ZRStringGetLength(path);
    while (slash > 0 && ZRStringGetCharAtIndex(path, slash - 1) != u'/')
        --slash;
    ZRAutoRef<ZRStringRef> last, script;
    ZRAutoRef<ZRNameRef> name, font;
    if (!ZRStringCopySubstring(path, ZRRange{slash, ZRStringGetLength(path) - slash}, last.Out()) ||
        !ZRNameCreate(last.Get(), name.Out()) || !NativeString(ZRHyperCardConvertScript(hc.script), script.Out()) ||
        !ZRNameCreateWithNativeChars("helvetica", 9, font.Out()))
        return false;
    stack->SetName(name.Get());
    stack->SetScript(script.Get());
    stack->SetFlag(!hc.script.empty(), kZRObjectFlagHasScript);
    stack->SetRect(ZRRectangle{0, 0, hc.width, hc.height});
    stack->SetTextFont(font.Get());
    stack->SetTextSize(12);
    stack->SetTextStyle(kZRTextStylePlain);
    stack->SetTextHeight(16);

    Builder builder{hc, state, stack, {}, {}};
    // Groups first: cards place them, and take the texts of their parts on each card.
    for (const ZRHyperCardObject& background : hc.backgrounds) {
        ZRGroup* group = nullptr;
        if (!builder.MakeGroup(background, &group))
            return false;
        group->SetParent(stack);
        stack->AddControl(group);
        builder.groups.emplace_back(background.id, group);
    }
    // The page entries give both the order of the cards and their marks; a card that no entry
    // names is left out.
    if (hc.hasPages) {
        for (const ZRHyperCardPageEntry& entry : hc.cardOrder)
            for (const ZRHyperCardObject& card : hc.cards)
                if (card.id == entry.cardId && !builder.MakeCard(card, entry.marked))
                    return false;
    } else {
        // Without page entries the cards keep the order in which they were read, and none is
        // marked.
        for (const ZRHyperCardObject& card : hc.cards)
            if (!builder.MakeCard(card, false))
                return false;
    }
    // Pictures that no card or background placed are kept as images of the stack alone, so scripts
    // can still reach them. This has to wait until the cards have noted the ones they use.
    for (const ZRHyperCardBitmap& bitmap : hc.bitmaps) {
        if (!bitmap.hasImage ||
            std::find(builder.usedBitmaps.begin(), builder.usedBitmaps.end(), bitmap.id) != builder.usedBitmaps.end())
            continue;
        ZRImage* picture;
        if (!builder.MakeImage(bitmap.id, bitmap, &picture))
            return false;
        picture->SetParent(stack);
        stack->AddControl(picture);
    }
    // The groups take ids from the builder, so they must be made before the stack's id is settled
    // below.
    if (!MakeResourceGroup(builder, "HC Icons", false) || !MakeResourceGroup(builder, "HC cursors", true))
        return false;
    for (const ZRHyperCardSound& sound : hc.sounds)
        if (!MakeClip(stack, sound))
            return false;
    // Controls were placed on their cards to find them; between openings they belong to the stack.
    ZRRingForEach(stack->GetControls(), [stack](ZRControl* control) { return control->SetParent(stack), true; });
    stack->MarkSharedGroups();
    // The stack's id must not be lower than the highest id read or handed out, or controls made
    // later could get an id already in use.
    stack->SetId(std::max(state.highestId, stack->GetId()));
    stack->RaiseIdCounterToIdsInUse();
    *out = owned.release();
    return true;
}

// Reads from the very start, wherever the stream stands.
bool ReadStream(ZRIOHandle* stream, ZRAutoRef<ZRDataRef>* out)
{
    if (ZRIOSeekAbsolute(stream, 0) != kZRIOStatusNormal)
        return false;
    return ZRIOReadRemaining(stream, out->Out()) == kZRIOStatusNormal;
}

// Opens the status stack when there is something to tell. The imported stack is opened by the
// caller once it is among the main stacks: opened here, a name clash could delete it while open.
void ShowStatus(size_t statusBefore)
{
    // The size passed in was taken after the opening "Loading stack" entry, so an equal size means
    // the import had nothing further to say.
    if (g_status.size() == statusBefore || ZRlockerrordialogs)
        return;
    auto* defaultStack = dynamic_cast<ZRStack*>(ZRdefaultstack.Get());
    ZRAutoRef<ZRStringRef> name;
    // Showing the status is an extra, so failing to do so must not leave an error behind for an
    // import that worked. Without a status stack to find, nothing is opened.
    if (defaultStack == nullptr || !ZRStringCreateWithCString("HyperCard Import Status", name.Out())) {
        ZRErrorReset();
        return;
    }
    ZRStack* status = defaultStack->FindStackByName(name.Get());
    if (status == nullptr)
        return;
    status->OpenWithMode(defaultStack->GetRect(), kZRStackModeModeless, nullptr, 0, 0);
}

}  // namespace

bool ZRHyperCardIsStackFile(ZRIOHandle* stream)
{
    // The position is put back below even if reading fails, so the caller can test the stream and
    // then hand it to another reader.
    uint64_t at = ZRIOTell(stream);
    uint8_t bytes[2048];
    uint64_t count = 0;
    // Only an outright error counts as failure. A file shorter than the buffer is fine, as the
    // detection is given the number of bytes actually read.
    bool read = ZRIOSeekAbsolute(stream, 0) == kZRIOStatusNormal &&
                ZRIOReadAvailable(bytes, sizeof bytes, stream, &count) != kZRIOStatusError;
    ZRIOSeekAbsolute(stream, int64_t(at));
    return read && ZRHyperCardDetect(bytes, size_t(count)) != kZRHyperCardContainerNone;
}

// Answers 0 with the stack in out, or 2 with out left null. The stack is handed over unopened.
uint32_t ZRHyperCardImport(ZRStringRef path, ZRIOHandle* stream, ZRStack** out)
{
    *out = nullptr;
    ZRHyperCardImportState state;
    ZRAutoRef<ZRDataRef> pathBytes;
    std::string pathText;
    // The path is encoded only for the log. If that fails, the entry has an empty name and the
    // import goes on.
    if (ZRStringEncode(path, kZRStringEncodingNative, false, pathBytes.Out()))
        pathText.assign(reinterpret_cast<const char*>(ZRDataGetBytePtr(pathBytes.Get())),
                        ZRDataGetLength(pathBytes.Get()));
    else
        ZRErrorReset();
    state.Log("Loading stack %s...", pathText.c_str());
    const size_t logged = state.status.size();
    ZRAutoRef<ZRDataRef> bytes;
    ZRStack* stack = nullptr;
    bool built = false;
    // The reader's and builder's containers throw when memory runs out, while the engine's own
    // calls answer false. Both end up as the same failure here.
    try {
        ZRHyperCardImporter importer;
        built = ReadStream(stream, &bytes) &&
                ZRHyperCardReadFile(ZRDataGetBytePtr(bytes.Get()), ZRDataGetLength(bytes.Get()), state, &importer) &&
                BuildStack(importer, state, path, &stack);
    } catch (const std::bad_alloc&) {
        built = false;
    }
    // The outcome is told by the return value alone, so errors raised on the way are dropped,
    // after a failure too.
    ZRErrorReset();
    // Done before the result is checked, so a script can read why an import failed. It must also
    // come before ShowStatus, which looks at this text.
    g_status = std::move(state.status);
    if (!built)
        return 2;
    ShowStatus(logged);
    *out = stack;
    return 0;
}

bool ZRHyperCardCopyImportStatus(ZRStringRef* out)
{
    return NativeString(g_status, out);
}

void ZRRuntimeGetHCImportStat(ZRExecContext&, const ZRKeyedObjectTarget&, ZRStringRef& value)
{
    // A failure reads as a null value instead of raising an error in the script.
    if (!ZRHyperCardCopyImportStatus(&value)) {
        ZRErrorReset();
        value = nullptr;
    }
}

void ZRRuntimeSetHCImportStat(ZRExecContext&, const ZRKeyedObjectTarget&, ZRStringRef value)
{
    ZRAutoRef<ZRDataRef> bytes;
    // Text that cannot be encoded leaves the old status in place and raises no error.
    if (!ZRStringEncode(value, kZRStringEncodingNative, false, bytes.Out())) {
        ZRErrorReset();
        return;
    }
    g_status.assign(reinterpret_cast<const char*>(ZRDataGetBytePtr(bytes.Get())), ZRDataGetLength(bytes.Get()));
}
