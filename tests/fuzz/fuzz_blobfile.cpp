// A memo or blob field's bytes, whatever their pointer says, over any .MB
// contents: the data comes back, or a ZelmoError names the file.
//
// The input: one byte for the field's length (10 to 73), the field's bytes,
// then the .MB file.
#include "fuzzsupport.h"

#include "common/errors.h"
#include "formats/paradoxtable.h"

#include <algorithm>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const int length = 10 + data[0] % 64;
    // The field on the heap at its exact size, so a read past it is caught.
    QByteArray field(length, '\0');
    const size_t given = std::min(size - 1, size_t(length));
    std::copy(data + 1, data + 1 + given, field.begin());
    const QByteArray contents(reinterpret_cast<const char*>(data + 1 + given),
                              qsizetype(size - 1 - given));
    try {
        const paradox::BlobFile blobs(QStringLiteral("PROBA.MB"), contents);
        const QByteArray value = blobs.read(field.constData(), length);
        fuzz::check(value.size() <= contents.size() + length);
    } catch (const ZelmoError&) {
    }
    return 0;
}
