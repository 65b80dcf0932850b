// The entity tables. The writer finds Latin-1 names by position and the others by a binary search
// on the code point; the reader searches a copy of every name sorted at compile time.
#include "html_entities.h"

#include <algorithm>
#include <array>
#include <iterator>

namespace {

// Names of the code points 160 to 255, in order.
constexpr const char* kLatin1[] = {
    "nbsp",   "iexcl",  "cent",   "pound",  "curren", "yen",    "brvbar", "sect",   "uml",    "copy",   "ordf",
    "laquo",  "not",    "shy",    "reg",    "macr",   "deg",    "plusmn", "sup2",   "sup3",   "acute",  "micro",
    "para",   "middot", "cedil",  "sup1",   "ordm",   "raquo",  "frac14", "frac12", "frac34", "iquest", "Agrave",
    "Aacute", "Acirc",  "Atilde", "Auml",   "Aring",  "AElig",  "Ccedil", "Egrave", "Eacute", "Ecirc",  "Euml",
    "Igrave", "Iacute", "Icirc",  "Iuml",   "ETH",    "Ntilde", "Ograve", "Oacute", "Ocirc",  "Otilde", "Ouml",
    "times",  "Oslash", "Ugrave", "Uacute", "Ucirc",  "Uuml",   "Yacute", "THORN",  "szlig",  "agrave", "aacute",
    "acirc",  "atilde", "auml",   "aring",  "aelig",  "ccedil", "egrave", "eacute", "ecirc",  "euml",   "igrave",
    "iacute", "icirc",  "iuml",   "eth",    "ntilde", "ograve", "oacute", "ocirc",  "otilde", "ouml",   "divide",
    "oslash", "ugrave", "uacute", "ucirc",  "uuml",   "yacute", "thorn",  "yuml",
};

// The names are string literals, so entries can be copied freely between the tables without owning
// anything.
struct Entity {
    uint32_t codepoint;
    const char* name;
};

// The symbol and special names above 255, sorted by code point.
constexpr Entity kSymbols[] = {
    {338, "OElig"},   {339, "oelig"},    {352, "Scaron"},  {353, "scaron"},   {376, "Yuml"},    {402, "fnof"},
    {710, "circ"},    {732, "tilde"},    {913, "Alpha"},   {914, "Beta"},     {915, "Gamma"},   {916, "Delta"},
    {917, "Epsilon"}, {918, "Zeta"},     {919, "Eta"},     {920, "Theta"},    {921, "Iota"},    {922, "Kappa"},
    {923, "Lambda"},  {924, "Mu"},       {925, "Nu"},      {926, "Xi"},       {927, "Omicron"}, {928, "Pi"},
    {929, "Rho"},     {931, "Sigma"},    {932, "Tau"},     {933, "Upsilon"},  {934, "Phi"},     {935, "Chi"},
    {936, "Psi"},     {937, "Omega"},    {945, "alpha"},   {946, "beta"},     {947, "gamma"},   {948, "delta"},
    {949, "epsilon"}, {950, "zeta"},     {951, "eta"},     {952, "theta"},    {953, "iota"},    {954, "kappa"},
    {955, "lambda"},  {956, "mu"},       {957, "nu"},      {958, "xi"},       {959, "omicron"}, {960, "pi"},
    {961, "rho"},     {962, "sigmaf"},   {963, "sigma"},   {964, "tau"},      {965, "upsilon"}, {966, "phi"},
    {967, "chi"},     {968, "psi"},      {969, "omega"},   {977, "thetasym"}, {978, "upsih"},   {982, "piv"},
    {8194, "ensp"},   {8195, "emsp"},    {8201, "thinsp"}, {8204, "zwnj"},    {8205, "zwj"},    {8206, "lrm"},
    {8207, "rlm"},    {8211, "ndash"},   {8212, "mdash"},  {8216, "lsquo"},   {8217, "rsquo"},  {8218, "sbquo"},
    {8220, "ldquo"},  {8221, "rdquo"},   {8222, "bdquo"},  {8224, "dagger"},  {8225, "Dagger"}, {8226, "bull"},
    {8230, "hellip"}, {8240, "permil"},  {8242, "prime"},  {8243, "Prime"},   {8249, "lsaquo"}, {8250, "rsaquo"},
    {8254, "oline"},  {8260, "frasl"},   {8364, "euro"},   {8465, "image"},   {8472, "weierp"}, {8476, "real"},
    {8482, "trade"},  {8501, "alefsym"}, {8592, "larr"},   {8593, "uarr"},    {8594, "rarr"},   {8595, "darr"},
    {8596, "harr"},   {8629, "crarr"},   {8656, "lArr"},   {8657, "uArr"},    {8658, "rArr"},   {8659, "dArr"},
    {8660, "hArr"},   {8704, "forall"},  {8706, "part"},   {8707, "exist"},   {8709, "empty"},  {8711, "nabla"},
    {8712, "isin"},   {8713, "notin"},   {8715, "ni"},     {8719, "prod"},    {8721, "sum"},    {8722, "minus"},
    {8727, "lowast"}, {8730, "radic"},   {8733, "prop"},   {8734, "infin"},   {8736, "ang"},    {8743, "and"},
    {8744, "or"},     {8745, "cap"},     {8746, "cup"},    {8747, "int"},     {8756, "there4"}, {8764, "sim"},
    {8773, "cong"},   {8776, "asymp"},   {8800, "ne"},     {8801, "equiv"},   {8804, "le"},     {8805, "ge"},
    {8834, "sub"},    {8835, "sup"},     {8836, "nsub"},   {8838, "sube"},    {8839, "supe"},   {8853, "oplus"},
    {8855, "otimes"}, {8869, "perp"},    {8901, "sdot"},   {8968, "lceil"},   {8969, "rceil"},  {8970, "lfloor"},
    {8971, "rfloor"}, {9001, "lang"},    {9002, "rang"},   {9674, "loz"},     {9824, "spades"}, {9827, "clubs"},
    {9829, "hearts"}, {9830, "diams"},
};

// The 5 stands for the names listed by hand in SortedByName and must change with that list. Too
// small a number makes the fill run past the array, and too large a one leaves entries with a null
// name for the sort to read. Both stop the build, since the table is worked out at compile time.
constexpr size_t kNameCount = std::size(kLatin1) + std::size(kSymbols) + 5;

// Every name with its code point, sorted by name (byte order).
constexpr std::array<Entity, kNameCount> SortedByName()
{
    std::array<Entity, kNameCount> all{};
    size_t n = 0;
    // The position gives the code point: entry 0 is 160 and entry 95 is 255. A name added or left
    // out in the middle of the table would shift all those after it.
    for (size_t i = 0; i < std::size(kLatin1); ++i)
        all[n++] = Entity{uint32_t(160 + i), kLatin1[i]};
    for (const Entity& entity : kSymbols)
        all[n++] = entity;
    // These five are known to the reader only. They are in neither of the tables the writer
    // searches.
    for (const Entity& entity :
         {Entity{34, "quot"}, Entity{38, "amp"}, Entity{60, "lt"}, Entity{62, "gt"}, Entity{39, "apos"}})
        all[n++] = entity;
    // Compares the characters through string_view, as comparing the plain pointers would order
    // addresses. Capitals come before small letters, so "Dagger" and "dagger" are two separate
    // entries.
    std::sort(all.begin(), all.end(),
              [](const Entity& a, const Entity& b) { return std::string_view(a.name) < std::string_view(b.name); });
    return all;
}

constexpr std::array<Entity, kNameCount> kByName = SortedByName();

}  // namespace

// Null means the code point has no name here. That includes the quote, ampersand, apostrophe and
// angle brackets, so a caller that must escape those has to do it itself.
const char* ZRHTMLEntityNameOf(uint32_t codepoint)
{
    // Has to match the range of the Latin-1 table exactly, since the index is not checked again.
    // For example, 233 gives entry 73, "eacute".
    if (codepoint >= 160 && codepoint <= 255)
        return kLatin1[codepoint - 160];
    // Works only while the symbol table stays sorted by code point. A new entry put in the wrong
    // place could make itself or others impossible to find.
    const Entity* found =
        std::lower_bound(std::begin(kSymbols), std::end(kSymbols), codepoint,
                         [](const Entity& entity, uint32_t value) { return entity.codepoint < value; });
    // The search gives the first entry that is not smaller, which need not be the one wanted. For
    // 930 it stops at 931, "Sigma", and the result is null. For 10000 it runs off the end, which
    // must be tested before the entry is read.
    return found != std::end(kSymbols) && found->codepoint == codepoint ? found->name : nullptr;
}

// Takes the bare name, without ampersand or semicolon, and case counts. Zero means unknown, which
// is unambiguous because no entry has code point 0.
uint32_t ZRHTMLEntityLookup(std::string_view name)
{
    // The order used here must be the one the table was sorted by. The name is turned into a
    // string_view for the comparison, so this too goes by characters.
    const Entity* found =
        std::lower_bound(kByName.begin(), kByName.end(), name,
                         [](const Entity& entity, std::string_view value) { return entity.name < value; });
    // Only a full match counts: "am" lands on "amp" but gives 0.
    return found != kByName.end() && found->name == name ? found->codepoint : 0;
}
