// The font side of platform text: one fontconfig configuration for the process, holding the
// system's fonts and the application fonts that scripts load, and the platform fonts resolved
// against it. Every change to the font files bumps a generation; a platform font's text formats
// are made again when they are of an older one, so a font resolves against the files in use. Faces
// are opened once per file and index and shared by every format that uses them.
#include <fontconfig/fontconfig.h>
#include <hb-ot.h>
#include <hb.h>
#include <cairo-ft.h>

#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "foundation/auto_ref.h"
#include "foundation/error.h"
#include "foundation/memory.h"
#include "foundation/proper_list.h"
#include "foundation/string.h"
#include "foundation/string_encoding.h"
#include "graphics/platform_text.h"
#include "text_format.h"

namespace {

// HarfBuzz positions are integers: this many units to the pixel keeps them exact enough.
constexpr int32_t kShaperUnitsPerPixel = 1024;

// One entry of the face cache. The entry holds the cache's own reference to the face, dropped only
// in ZRGPlatformTextFinalize.
struct SharedFace {
    std::string path;
    int32_t index;
    hb_face_t* face;
};

// Everything but started is filled on demand. A null config with failed set means loading was
// tried and is not tried again until finalizing clears the flag.
struct TextState {
    bool started = false;
    bool failed = false;
    FcConfig* config = nullptr;       // loaded on first use: a run that shows no text never reads the fonts
    ZRProperListRef files = nullptr;  // the application font files, in the order added
    uint32_t generation = 1;
    std::vector<SharedFace> faces;
};

TextState s_text;

// The configuration, loaded on first use after start-up; null when there is none.
FcConfig* Config()
{
    // Covers three cases at once: already loaded, not started, and failed earlier. The last two
    // return null because config is still null then.
    if (s_text.config != nullptr || !s_text.started || s_text.failed)
        return s_text.config;
    // Marked failed before the attempt, so both early returns below leave the mark set; only a
    // complete load clears it.
    s_text.failed = true;
    FcConfig* config = FcInitLoadConfigAndFonts();
    if (config == nullptr)
        return nullptr;
    if (!ZRProperListCreateMutable(&s_text.files)) {
        // Callers get null and decide for themselves whether that is an error, so the list's own
        // error must not stay pending.
        ZRErrorReset();
        FcConfigDestroy(config);
        return nullptr;
    }
    s_text.failed = false;
    s_text.config = config;
    return config;
}

// Runs when any font file changes: formats are made again, and widths measured in the old fonts go.
void FontsChanged()
{
    // ZRGPlatformCreateTextFormat compares this number with the one stored in each format and
    // drops those that differ; nothing is freed here.
    ++s_text.generation;
    ZRGTextMeasureCacheCompact();
}

// Looks for the same path and index before opening the file. The caller borrows the result and
// must not destroy it. Growth of the vector moves the entries but not the faces they point to.
hb_face_t* OpenFace(const char* path, int32_t index)
{
    for (const SharedFace& shared : s_text.faces)
        if (shared.index == index && shared.path == path)
            return shared.face;
    hb_blob_t* blob = hb_blob_create_from_file(path);
    hb_face_t* face = hb_face_create(blob, unsigned(index));
    // The face has its own reference to the blob, so this only gives up the local one.
    hb_blob_destroy(blob);
    s_text.faces.push_back({path, index, face});
    return face;
}

// Gives an empty string when the conversion fails as well as for empty text. LoadFiles refuses
// both, while ZRGPlatformFontCreate looks at the pending error to tell them apart.
std::string Utf8(ZRStringRef string)
{
    char* bytes = nullptr;
    if (!ZRStringConvertToUTF8String(string, &bytes))
        return {};
    std::string text(bytes);
    ZRMemoryDeallocate(bytes);
    return text;
}

// Compares without regard to case and against each family name a font carries, since one font may
// list several, for example one per language. A null set holds nothing.
bool SetHasFamily(FcFontSet* set, const std::string& family)
{
    if (set == nullptr)
        return false;
    for (int i = 0; i < set->nfont; ++i) {
        FcChar8* name = nullptr;
        for (int n = 0; FcPatternGetString(set->fonts[i], FC_FAMILY, n, &name) == FcResultMatch; ++n)
            if (FcStrCmpIgnoreCase(name, reinterpret_cast<const FcChar8*>(family.c_str())) == 0)
                return true;
    }
    return false;
}

// The family name a listing shows for one font: its English name, else its first.
const char* ListedFamily(FcPattern* font)
{
    FcChar8* name = nullptr;
    FcChar8* lang = nullptr;
    // Family names and their languages are parallel lists, so value n of one belongs to value n of
    // the other. Comparing two letters accepts "en" as well as "en-us". The returned text belongs
    // to the pattern and lives no longer than it.
    for (int n = 0; FcPatternGetString(font, FC_FAMILY, n, &name) == FcResultMatch; ++n)
        if (FcPatternGetString(font, FC_FAMILYLANG, n, &lang) == FcResultMatch &&
            std::strncmp(reinterpret_cast<const char*>(lang), "en", 2) == 0)
            return reinterpret_cast<const char*>(name);
    if (FcPatternGetString(font, FC_FAMILY, 0, &name) != FcResultMatch)
        return nullptr;
    return reinterpret_cast<const char*>(name);
}

// Adds each family once per call, however many styles of it the set holds. A null set adds nothing
// and counts as success; false means a string or a list element could not be made.
bool AppendFamilies(FcFontSet* set, ZRProperListRef list)
{
    if (set == nullptr)
        return true;
    std::set<std::string> seen;
    for (int i = 0; i < set->nfont; ++i) {
        const char* family = ListedFamily(set->fonts[i]);
        if (family == nullptr || !seen.insert(family).second)
            continue;
        ZRAutoRef<ZRStringRef> name;
        if (!ZRStringCreateWithBytes(family, std::strlen(family), kZRStringEncodingUTF8, false, name.Out()) ||
            !ZRProperListPushElementOntoBack(list, name.Get()))
            return false;
    }
    return true;
}

// Makes the application fonts exactly the files of the list; false when one of them holds no font.
bool LoadFiles(ZRProperListRef files)
{
    // The clear comes first because fontconfig only adds to the application set. A failure further
    // down therefore leaves the set partly filled, and Register has to load the old list again.
    FcConfigAppFontClear(s_text.config);
    uint64_t iterator = 0;
    ZRValueRef path = nullptr;
    while (ZRProperListIterate(files, &iterator, &path)) {
        const std::string file = Utf8(static_cast<ZRStringRef>(path));
        if (file.empty() || !FcConfigAppFontAddFile(s_text.config, reinterpret_cast<const FcChar8*>(file.c_str())))
            return false;
    }
    return true;
}

// Registers the new list of files, or keeps the old one when a file of the new list fails.
bool Register(ZRProperListRef files)
{
    // The stored list is replaced only after the new one has loaded in full, so on failure it
    // still names the files to go back to. Fonts count as changed on both ways out, because even a
    // failed attempt cleared and refilled the application set.
    if (!LoadFiles(files)) {
        LoadFiles(s_text.files);
        FontsChanged();
        return ZRErrorThrowGeneric(ZRSTR("a font file holds no font"));
    }
    ZRValueRelease(s_text.files);
    s_text.files = ZRRetain(files);
    FontsChanged();
    return true;
}

// Owns the shaper, the drawer and the charset reference. The value-initialized members let a
// partly filled record be destroyed. A copy would release the same objects twice, so records are
// kept behind unique_ptr and handed out as pointers.
struct FaceRecord {
    ZRGTextFace face{};
    FcCharSet* charset = nullptr;
    std::string family;

    ~FaceRecord()
    {
        hb_font_destroy(face.shaper);
        if (face.drawer != nullptr)
            cairo_font_face_destroy(face.drawer);
        if (charset != nullptr)
            FcCharSetDestroy(charset);
    }
};

// Builds the shaping and drawing sides of one face from the same pattern, so that both use the
// same file. Null only when the pattern names no file. The pattern stays the caller's and may be
// destroyed afterwards.
std::unique_ptr<FaceRecord> MakeFace(FcPattern* font, uint16_t size)
{
    FcChar8* file = nullptr;
    int index = 0;
    if (FcPatternGetString(font, FC_FILE, 0, &file) != FcResultMatch)
        return nullptr;
    // The index stays 0, the first face of the file, when the pattern has none.
    FcPatternGetInteger(font, FC_INDEX, 0, &index);
    auto record = std::make_unique<FaceRecord>();
    // The HarfBuzz font takes its own reference to the face, so it outlives the cache entry if the
    // text layer is finalized first.
    hb_font_t* shaper = hb_font_create(OpenFace(reinterpret_cast<const char*>(file), index));
    const int scale = int(size) * kShaperUnitsPerPixel;
    // Scales the em to the pixel size in shaper units: at size 16 it is 16 * 1024 = 16384, and an
    // advance of 8192 reads back as 8 pixels.
    hb_font_set_scale(shaper, scale, scale);
    record->face.shaper = shaper;
    hb_font_extents_t extents{};
    hb_font_get_h_extents(shaper, &extents);
    record->face.ascender = float(extents.ascender) / kShaperUnitsPerPixel;
    // HarfBuzz gives the descender as negative below the baseline; here it is stored as a positive
    // distance, so -4096 becomes 4.
    record->face.descender = float(-extents.descender) / kShaperUnitsPerPixel;
    record->face.lineGap = float(extents.line_gap) / kShaperUnitsPerPixel;
    record->face.drawer = cairo_ft_font_face_create_for_pattern(font);
    FcCharSet* charset = nullptr;
    // The charset and the family name belong to the pattern, which callers destroy right after
    // this call, so the record takes a reference to one and a copy of the other.
    if (FcPatternGetCharSet(font, FC_CHARSET, 0, &charset) == FcResultMatch)
        record->charset = FcCharSetCopy(charset);
    FcChar8* family = nullptr;
    if (FcPatternGetString(font, FC_FAMILY, 0, &family) == FcResultMatch)
        record->family = reinterpret_cast<const char*>(family);
    return record;
}

}  // namespace

// One font at one size, owned by the font record's formats. The primary face is set before a
// format is stored there, so users of a stored format need not check it for null.
struct ZRGTextFormat {
    uint16_t size = 0;
    uint32_t generation = 0;
    FcPattern* request = nullptr;  // the substituted request, for the fallbacks
    std::unique_ptr<FaceRecord> primary;
    bool fallbacksSorted = false;
    FcFontSet* sorted = nullptr;                         // fontconfig's fallbacks, best first
    std::vector<std::unique_ptr<FaceRecord>> fallbacks;  // made on first use, parallel to sorted

    ~ZRGTextFormat()
    {
        if (request != nullptr)
            FcPatternDestroy(request);
        if (sorted != nullptr)
            FcFontSetDestroy(sorted);
    }
};

// Holds only what was asked for; matching waits until a format is needed. Formats sit behind
// unique_ptr so that their addresses survive growth of the vector.
struct ZRGPlatformFontRecord {
    std::string face;
    uint16_t height;
    uint16_t weight;
    bool italic;
    bool oblique;
    std::vector<std::unique_ptr<ZRGTextFormat>> formats;
};

// Only permits loading; the configuration is read at the first call of Config().
void ZRGPlatformTextInitialize()
{
    s_text.started = true;
}

// Drops the shared state and resets both flags, so a later start loads afresh. The generation
// still moves on, which keeps fonts that outlive this call from reusing formats made against the
// old configuration.
void ZRGPlatformTextFinalize()
{
    ZRValueRelease(s_text.files);
    s_text.files = nullptr;
    for (SharedFace& shared : s_text.faces)
        hb_face_destroy(shared.face);
    s_text.faces.clear();
    if (s_text.config != nullptr)
        FcConfigDestroy(s_text.config);
    s_text.config = nullptr;
    s_text.started = s_text.failed = false;
    FontsChanged();
}

// Works on a copy of the list, so a failure at any step leaves the registered list as it was. A
// path already listed succeeds without reloading or making formats stale.
bool ZRGPlatformFontAdd(ZRStringRef path)
{
    if (Config() == nullptr)
        return ZRErrorThrowGeneric(ZRSTR("the text layer has no fonts"));
    uint32_t index;
    if (ZRProperListFirstIndexOfElement(s_text.files, path, 0, &index))
        return true;
    ZRAutoRef<ZRProperListRef> files;
    return ZRProperListMutableCopy(s_text.files, files.Out()) && ZRProperListPushElementOntoBack(files.Get(), path) &&
           Register(files.Get());
}

// Removing a path that is not registered, or having no configuration at all, counts as success.
// Otherwise the shortened copy goes through Register, which reloads the remaining files.
bool ZRGPlatformFontRemove(ZRStringRef path)
{
    if (Config() == nullptr)
        return true;
    uint32_t index;
    if (!ZRProperListFirstIndexOfElement(s_text.files, path, 0, &index))
        return true;
    ZRAutoRef<ZRProperListRef> files;
    return ZRProperListMutableCopy(s_text.files, files.Out()) && ZRProperListRemoveElement(files.Get(), index) &&
           Register(files.Get());
}

// Without a configuration the result is an empty list, not an error. The output is written only on
// success.
bool ZRGPlatformFontListNames(ZRProperListRef* out)
{
    ZRAutoRef<ZRProperListRef> names;
    if (!ZRProperListCreateMutable(names.Out()))
        return false;
    if (Config() != nullptr && (!AppendFamilies(FcConfigGetFonts(s_text.config, FcSetSystem), names.Get()) ||
                                !AppendFamilies(FcConfigGetFonts(s_text.config, FcSetApplication), names.Get())))
        return false;
    *out = names.Take();
    return true;
}

bool ZRGPlatformFontCreate(ZRStringRef face, uint16_t pixelHeight, uint16_t weight, bool italic, bool oblique,
                           ZRGPlatformFontRef* out)
{
    std::string name = Utf8(face);
    if (ZRErrorIsPending())
        return false;
    // Keeps the first name of a comma-separated list: "Sans, Serif" becomes "Sans". Without a
    // comma, find gives npos and the whole name stays.
    name = name.substr(0, name.find(','));
    auto* font = new (std::nothrow) ZRGPlatformFontRecord{std::move(name), pixelHeight, weight, italic, oblique, {}};
    if (font == nullptr)
        return ZRErrorThrowOutOfMemory();
    *out = font;
    return true;
}

// Frees the font's formats and their faces too, so pointers obtained from them end here.
void ZRGPlatformFontDestroy(ZRGPlatformFontRef font)
{
    if (font == nullptr)
        return;
    delete font;
    // A later font may be made at the same address: its widths must not come from this one's.
    ZRGTextMeasureCacheCompact();
}

// Returns a format owned by the font. It stays valid until the font is destroyed, or until the
// first call for this font after the font files change, which erases the old formats.
ZRGTextFormat* ZRGPlatformCreateTextFormat(ZRGPlatformFontRef font, uint16_t size)
{
    if (Config() == nullptr) {
        ZRErrorThrowGeneric(ZRSTR("the text layer has no fonts"));
        return nullptr;
    }
    auto& formats = font->formats;
    // The index does not advance after an erase, because the next format slides into the same
    // place. After a generation change no format can match, so the first walk clears them all.
    for (size_t i = 0; i < formats.size();) {
        if (formats[i]->generation != s_text.generation) {
            formats.erase(formats.begin() + ptrdiff_t(i));
            continue;
        }
        if (formats[i]->size == size)
            return formats[i].get();
        ++i;
    }

    auto format = std::make_unique<ZRGTextFormat>();
    format->size = size;
    format->generation = s_text.generation;
    FcPattern* request = FcPatternCreate();
    format->request = request;
    FcPatternAddString(request, FC_FAMILY, reinterpret_cast<const FcChar8*>(font->face.c_str()));
    // Weight 0 stands for regular. Fontconfig has its own weight scale, so the OpenType value is
    // converted: 400 becomes 80 and 700 becomes 200.
    FcPatternAddDouble(request, FC_WEIGHT, FcWeightFromOpenTypeDouble(font->weight == 0 ? 400 : font->weight));
    FcPatternAddInteger(request, FC_SLANT,
                        font->italic    ? FC_SLANT_ITALIC
                        : font->oblique ? FC_SLANT_OBLIQUE
                                        : FC_SLANT_ROMAN);
    FcPatternAddDouble(request, FC_PIXEL_SIZE, size);
    // The configuration's rules run before the defaults fill what is still unset, and both must be
    // done before matching.
    FcConfigSubstitute(s_text.config, request, FcMatchPattern);
    FcDefaultSubstitute(request);

    // A face the application fonts hold is taken from them, whatever the system has.
    FcFontSet* application = FcConfigGetFonts(s_text.config, FcSetApplication);
    // Matching returns the nearest font of a set even when the family is absent, so the
    // application set is used only if it really has the family. The test uses the name asked for,
    // not the substituted ones.
    FcFontSet* set = SetHasFamily(application, font->face) ? application : FcConfigGetFonts(s_text.config, FcSetSystem);
    FcResult result = FcResultNoMatch;
    FcPattern* match = set != nullptr ? FcFontSetMatch(s_text.config, &set, 1, request, &result) : nullptr;
    if (match != nullptr) {
        format->primary = MakeFace(match, size);
        FcPatternDestroy(match);
    }
    // The unfinished format is freed on return and nothing is stored, so the next call tries the
    // match again.
    if (format->primary == nullptr) {
        ZRErrorThrowGeneric(ZRSTR("no face for the font"));
        return nullptr;
    }
    formats.push_back(std::move(format));
    return formats.back().get();
}

const ZRGTextFace* ZRGTextFormatGetPrimaryFace(ZRGTextFormat* format)
{
    return &format->primary->face;
}

// Tries the primary face, then the fallbacks in order, and ends with the primary again, so the
// result is never null even if no font has the character. A primary without a charset is taken to
// cover everything.
const ZRGTextFace* ZRGTextFormatGetFaceFor(ZRGTextFormat* format, uint32_t codePoint)
{
    if (format->primary->charset == nullptr || FcCharSetHasChar(format->primary->charset, codePoint))
        return &format->primary->face;
    if (!format->fallbacksSorted) {
        // Set before sorting, so a sort that yields nothing is not repeated for each character.
        format->fallbacksSorted = true;
        FcFontSet* sets[2];
        int count = 0;
        for (FcSetName name : {FcSetSystem, FcSetApplication})
            if (FcFontSet* set = FcConfigGetFonts(s_text.config, name))
                sets[count++] = set;
        FcResult result = FcResultNoMatch;
        // FcTrue trims fonts that add no characters beyond those before them, which shortens the
        // walk below.
        format->sorted =
            count > 0 ? FcFontSetSort(s_text.config, sets, count, format->request, FcTrue, nullptr, &result) : nullptr;
        if (format->sorted != nullptr)
            format->fallbacks.resize(size_t(format->sorted->nfont));
    }
    if (format->sorted == nullptr)
        return &format->primary->face;
    for (int i = 0; i < format->sorted->nfont; ++i) {
        FcCharSet* charset = nullptr;
        // The charset in the sorted pattern is enough to rule a font out, so faces are opened only
        // for fonts that have the character.
        if (FcPatternGetCharSet(format->sorted->fonts[i], FC_CHARSET, 0, &charset) != FcResultMatch ||
            !FcCharSetHasChar(charset, codePoint))
            continue;
        std::unique_ptr<FaceRecord>& fallback = format->fallbacks[size_t(i)];
        if (fallback == nullptr) {
            // Merges the request, with its pixel size, into the chosen font's pattern. The result
            // is a new pattern to be destroyed here. If it or the face cannot be made, the slot
            // stays null and the next font is tried.
            FcPattern* prepared = FcFontRenderPrepare(s_text.config, format->request, format->sorted->fonts[i]);
            if (prepared == nullptr)
                continue;
            fallback = MakeFace(prepared, format->size);
            FcPatternDestroy(prepared);
            if (fallback == nullptr)
                continue;
        }
        return &fallback->face;
    }
    return &format->primary->face;
}

// Gives the family actually matched, which may differ from the one asked for. Finding no match is
// not an error here, so the pending one is cleared.
bool ZRGPlatformFontCopyFace(ZRGPlatformFontRef font, ZRStringRef* out)
{
    ZRGTextFormat* format = ZRGPlatformCreateTextFormat(font, font->height);
    if (format == nullptr) {
        ZRErrorReset();
        return ZRStringCreateWithCString("", out);
    }
    const std::string& family = format->primary->family;
    return ZRStringCreateWithBytes(family.data(), family.size(), kZRStringEncodingUTF8, false, out);
}

// Both ends of the range are included. Only the primary face is asked, not the fallbacks, and a
// missing charset means false here, unlike in ZRGTextFormatGetFaceFor.
bool ZRGPlatformFontHoldsCharacters(ZRGPlatformFontRef font, uint32_t first, uint32_t last)
{
    ZRGTextFormat* format = ZRGPlatformCreateTextFormat(font, font->height);
    if (format == nullptr) {
        ZRErrorReset();
        return false;
    }
    const FcCharSet* charset = format->primary->charset;
    if (charset == nullptr)
        return false;
    for (uint32_t character = first; character <= last; ++character)
        if (!FcCharSetHasChar(charset, character))
            return false;
    return true;
}

// Measures the primary face at the font's own height, in pixels. All values are zero when no
// format can be made.
ZRGPlatformFontMetrics ZRGPlatformFontGetMetrics(ZRGPlatformFontRef font)
{
    ZRGTextFormat* format = ZRGPlatformCreateTextFormat(font, font->height);
    if (format == nullptr) {
        ZRErrorReset();
        return {};
    }
    const ZRGTextFace& face = format->primary->face;
    // The OS/2 table's average width when the face has one, else the advance of "x".
    float averageWidth = 0;
    hb_blob_t* os2 = hb_face_reference_table(hb_font_get_face(face.shaper), HB_TAG('O', 'S', '/', '2'));
    unsigned length = 0;
    const auto* bytes = reinterpret_cast<const uint8_t*>(hb_blob_get_data(os2, &length));
    // The average width is a signed big-endian number at bytes 2 and 3, in font units. With bytes
    // 04 00, a height of 16 and 2048 units to the em, it is 1024 * 16 / 2048 = 8 pixels. A missing
    // table gives an empty blob of length 0.
    if (length >= 4) {
        const int16_t units = int16_t(uint16_t(bytes[2] << 8 | bytes[3]));
        averageWidth = float(units) * font->height / float(hb_face_get_upem(hb_font_get_face(face.shaper)));
    } else {
        // This advance is already scaled to the size, so it only needs dividing: 9216 units are 9
        // pixels. Without a glyph for "x" the width stays 0.
        hb_codepoint_t glyph = 0;
        if (hb_font_get_nominal_glyph(face.shaper, 'x', &glyph))
            averageWidth = float(hb_font_get_glyph_h_advance(face.shaper, glyph)) / kShaperUnitsPerPixel;
    }
    // The bytes read above lie inside the blob, so it is released only after the last read.
    hb_blob_destroy(os2);
    return {face.ascender, face.descender, face.lineGap, averageWidth};
}
