#pragma once

// Header only: whoever includes it links libzip already.

#include "common/errors.h"

#include <QString>

#include <zip.h>

// Why libzip failed, in words a user can act on; its own English text only as
// a detail where no Hungarian one says it all.
inline QString ZipFailureText(zip_error_t* error)
{
    const QString engine = QString::fromUtf8(zip_error_strerror(error));
    if (zip_error_system_type(error) == ZIP_ET_SYS) {
        const QString known = WriteFailureText(zip_error_code_system(error), QString());
        if (!known.isEmpty())
            return known;
    }
    QString what;
    switch (zip_error_code_zip(error)) {
    case ZIP_ER_MEMORY:
        what = QStringLiteral("Elfogyott a memória.");
        break;
    case ZIP_ER_OPEN:
    case ZIP_ER_NOENT:
        what = QStringLiteral("Egy fájl nem nyitható meg.");
        break;
    case ZIP_ER_READ:
    case ZIP_ER_SEEK:
    case ZIP_ER_CHANGED:
        what = QStringLiteral("Egy fájl olvasása nem sikerült.");
        break;
    case ZIP_ER_TMPOPEN:
        what = QStringLiteral("Az ideiglenes fájl nem hozható létre.");
        break;
    case ZIP_ER_RENAME:
    case ZIP_ER_REMOVE:
        what = QStringLiteral("A kész archívum nem tehető a helyére.");
        break;
    case ZIP_ER_NOZIP:
    case ZIP_ER_INCONS:
        what = QStringLiteral("A fájl nem ZIP archívum, vagy sérült.");
        break;
    default:
        what = QStringLiteral("Az archívum írása nem sikerült.");
        break;
    }
    return what + QStringLiteral(" (") + engine + QLatin1Char(')');
}

inline QString ZipFailureText(int zipCode)
{
    zip_error_t e;
    zip_error_init_with_code(&e, zipCode);
    const QString text = ZipFailureText(&e);
    zip_error_fini(&e);
    return text;
}
