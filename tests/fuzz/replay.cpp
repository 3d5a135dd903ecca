// Feeds every file of a target's committed corpus through its entry point, so
// the inputs the fuzzer once found keep being checked in the normal test run
// with the normal compiler.
#include "fuzzsupport.h"

#include <QDirIterator>

#include <cstdio>

int main()
{
    const QString folder = QStringLiteral(ZELMO_FUZZ_CORPUS);
    int count = 0;
    QDirIterator it(folder, QDir::Files);
    while (it.hasNext()) {
        QFile f(it.next());
        if (!f.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "cannot read %s\n", qPrintable(f.fileName()));
            return 1;
        }
        const QByteArray bytes = f.readAll();
        std::printf("%s\n", qPrintable(QFileInfo(f).fileName()));
        LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(bytes.constData()),
                               size_t(bytes.size()));
        ++count;
    }
    std::printf("%d inputs\n", count);
    return count > 0 ? 0 : 1;
}
