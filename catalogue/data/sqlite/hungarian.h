#pragma once

#include "catalogue/data/hungarian.h"

struct sqlite3;

namespace hungarian {

// Registers on the connection: the collation (Hungarian alphabet, letter case
// ignored), Unicode-aware upper(), lower() and a case-insensitive like(), and
// zelmo_prefix(value, prefix) that is 1 when value begins with prefix, ignoring case,
// and zelmo_contains(value, part) that is 1 when value holds part, ignoring case.
void registerOn(sqlite3* db);

} // namespace hungarian
