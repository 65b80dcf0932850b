// Property tables for the lookup tests: a base table and a derived one chained to it, the list of
// every table of the engine that the invariant walks cover, tables that break one invariant each,
// and the list of the vocabularies.
#pragma once
#include <vector>

#include "objects/property_table.h"

// Base rows: 0 plain and 1 effective textsize (paired), 2 visible (unpaired), 3 textstyle and 4
// textstyle keyed, 5 name, 6 long id without a setter, 7 textalign of a text range.
extern const ZRPropertyTable kTestBaseTable;
// Derived rows: 0 visible (hiding the base row), 1 textsize of paragraphs, 2 name and 3 a repeat of
// it, 4 long id without accessors.
extern const ZRPropertyTable kTestDerivedTable;

// The most derived table of every chain to walk: the engine's own and the fixtures.
std::vector<const ZRPropertyTable*> AllPropertyTables();

struct BrokenTable {
    const char* what;
    ZRPropertyTable table;
};
std::vector<BrokenTable> BrokenPropertyTables();

std::vector<const ZRPropertyEnumDescriptor*> AllVocabularies();
