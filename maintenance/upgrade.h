#pragma once

#include "maintenance/feedback.h"

#include <QString>

class Database;

// "Verzióváltás": brings the data folder named by the path text up to the
// current structure. A folder of old tables without a store, or with an empty
// store made beside them, gets its store built from them; a store that exists
// is upgraded. Running it again changes nothing. Ends with
// feedback.info("Verzióváltás kész").
//
// The import and every step run on a store of their own in a work folder
// inside the data folder, which replaces the folder's store by one rename only
// when it has the whole structure of the data model: killed at any point, the
// folder holds what it held before or the upgraded store, never half of one.
//
// Throws ZelmoError or DbError when the folder does not exist, another program
// holds it, an old table cannot be read, the store lacks a table the upgrade
// cannot make, or a step fails; the folder's store is then as it was.
void RunVersionUpgrade(const QString& pathText, const MaintenanceFeedback& feedback = {});

// The upgrade steps on an open store: the remark fields of vk and felvetel
// from memo to text of 255 characters, then the lending and type-name fields
// that older structures lack.
void UpgradeStore(Database& db, const MaintenanceFeedback& feedback = {});
