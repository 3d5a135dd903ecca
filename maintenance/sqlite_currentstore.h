#pragma once

#include "catalogue/data/schema.h"

#include <QString>

#include <memory>

class FolderLock;
struct sqlite3;

// The upgrade's exclusive hold on the data folder, from the first look to the
// last step: the lock the store's connections take, so that neither program
// opens the folder meanwhile. Throws DbError saying who holds it.
class UpgradeFolderHold
{
public:
    explicit UpgradeFolderHold(const QString& folder);
    ~UpgradeFolderHold();
    UpgradeFolderHold(const UpgradeFolderHold&) = delete;
    UpgradeFolderHold& operator=(const UpgradeFolderHold&) = delete;

private:
    std::unique_ptr<FolderLock> lock_;
};

// The folder's store as it is, opened on its file without the catalogue's
// connection around it, and held against other writers from the first look
// until the upgraded store has replaced it. The version upgrade works on the
// file itself: it copies it whole and renames its successor over it.
class CurrentStore
{
public:
    // Throws DbError when the file cannot be opened.
    explicit CurrentStore(const QString& file);
    ~CurrentStore();
    CurrentStore(const CurrentStore&) = delete;
    CurrentStore& operator=(const CurrentStore&) = delete;

    // Keeps other writers out (a hot journal of a killed program is rolled back here).
    void hold();

    // No table of the catalogue holds a row (the maker's program list aside).
    bool isEmpty() const;
    // The tables and fields of the data model that the store lacks.
    schema::StructureCheck structure() const;
    // True when the store has an index of that name, without regard to case.
    bool hasIndex(const QString& name) const;
    // The declared type of a field; empty when the table has no such field.
    QString declaredType(const QString& table, const QString& field) const;

    // A copy of the store file. While the store is held no other program can
    // write it, and a journal left by a killed program has been rolled back
    // by the hold, so the file as it lies is the whole store.
    void copyTo(const QString& file) const;

private:
    sqlite3* db_ = nullptr;
};
