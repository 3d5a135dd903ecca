#pragma once

// The SQLite backend's headers under their former name, for the code that
// still includes it; new code includes the backend's own headers.
#include "catalogue/data/sqlite/folderlock.h"
#include "catalogue/data/sqlite/hungarian.h"
#include "catalogue/data/sqlite/sqlite.h"
#include "catalogue/data/sqlite/sqlitestore.h"
