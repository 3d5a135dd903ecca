// A table file as any bytes: it opens and every record reads, or it is refused
// with a ZelmoError; nothing else. The same bytes lie beside it as its .MB
// file, so that memo and blob pointers lead somewhere the fuzzer controls.
#include "fuzzsupport.h"

#include "common/errors.h"
#include "formats/paradoxtable.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString path = fuzz::writeFile(QStringLiteral("tabla.DB"), bytes);
    fuzz::writeFile(QStringLiteral("tabla.MB"), bytes);
    try {
        paradox::TableReader reader(path);
        const qsizetype fields = reader.fields().size();
        for (int i = 0; i < reader.recordCount(); ++i)
            fuzz::check(reader.record(i).size() == fields);
        // Out of order too, as the field changer and a second pass read them.
        if (reader.recordCount() > 0) {
            reader.record(reader.recordCount() - 1);
            reader.record(0);
        }
    } catch (const ZelmoError&) {
    }
    return 0;
}
