#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

// The entry point each target defines: libFuzzer calls it with its inputs,
// the replay program with the files of the committed corpus.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace fuzz {

// A file named `name` in a folder of the process's own, holding `bytes`; the
// readers under test take paths, not memory.
inline QString writeFile(const QString& name, const QByteArray& bytes)
{
    static QTemporaryDir dir;
    if (!dir.isValid())
        std::abort();
    const QString path = QDir(dir.path()).filePath(name);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        std::abort();
    return path;
}

// A broken promise of the code under test: stops the run so the input is kept.
inline void check(bool ok)
{
    if (!ok)
        std::abort();
}

} // namespace fuzz
