#pragma once

#include <QString>

// How the two programs see each other on one data folder: locks on the lock
// file "zelmo.lck" in the folder. The locks are the system's open-file locks,
// so they go with the process however it ends; a killed program never leaves
// a folder locked.
//
//   Shared     the folder is in use (readers beside a running catalogue);
//   Catalogue  the folder is in use, and by this catalogue program alone: a
//              second catalogue on the same folder would edit rows the first
//              one has already deleted;
//   Exclusive  the maintenance tool: nobody else may use the folder meanwhile.
class FolderLock
{
public:
    enum class Mode
    {
        Shared,
        Catalogue,
        Exclusive,
    };

    static constexpr const char* FileName = "zelmo.lck";

    FolderLock() = default;
    // Throws DbError with a message that says who holds the folder.
    FolderLock(const QString& folder, Mode mode);
    ~FolderLock();
    FolderLock(FolderLock&& other) noexcept;
    FolderLock& operator=(FolderLock&& other) noexcept;
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    void release();
    bool isHeld() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};
