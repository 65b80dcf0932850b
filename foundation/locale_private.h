// What the foundation's other ICU wrappers (case mapping, text filters) may ask of a locale: the
// ICU locale inside it. ICU types stay inside the foundation folder.
#pragma once
#include <unicode/locid.h>
#include <unicode/ubrk.h>

#include "foundation/locale.h"

// The ICU locale of a locale; lives as long as the locale.
const icu::Locale& ZRLocaleGetICULocale(ZRLocaleRef locale);
// The locale's own iterator of the kind (kind < 5), made on first use and kept until the locale
// goes; callers clone it. False, with an error pending, when ICU fails to make it.
bool ZRLocaleGetBreakIteratorPrototype(ZRLocaleRef locale, ZRBreakIteratorKind kind, const UBreakIterator** out);
// A clone of that iterator: the spare one given back last, else a new clone. False, with an error
// pending, when ICU fails.
bool ZRLocaleTakeBreakIterator(ZRLocaleRef locale, ZRBreakIteratorKind kind, UBreakIterator** out);
// Takes back an iterator of the kind that no longer reads any text, as the spare for the next
// take (one per kind; another one is closed).
void ZRLocaleGiveBackBreakIterator(ZRLocaleRef locale, ZRBreakIteratorKind kind, UBreakIterator* iterator);
