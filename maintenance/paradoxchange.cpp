/*
 * Changes one field of a store table by rebuilding the whole table. ChangeType and ChangeSize each
 * fill a FieldChangeRequest and hand it to change. change reads the table's current definition and
 * works out the one column's new declared type, width and collation. It then copies every column
 * unchanged except that one, which goes through zelmo_convert_field. EngineTypeCode turns a field
 * kind into a numeric code and storeTypeFor turns that code into a declared type and a conversion
 * name, so the two switches must agree on their codes.
 */
#include "maintenance/paradoxchange.h"

#include "maintenance/sqlite_store.h"
#include "maintenance/sqlite_tablerebuild.h"

#include "catalogue/data/database.h"
#include "catalogue/data/dberror.h"
#include "catalogue/data/field.h"
#include "catalogue/data/hungarian.h"
#include "catalogue/data/schema.h"

#include <optional>

// Kinds without a code fall out of the switch and give 0. String and WideString share code 1.
// storeTypeFor accepts every non-zero code returned here except 17, 20, 21 and 22, which it
// refuses.
quint16 EngineTypeCode(ParadoxFieldKind kind)
{
    switch (kind) {
    case ParadoxFieldKind::String:
    case ParadoxFieldKind::WideString:
        return 1;
    case ParadoxFieldKind::SmallInt:
        return 0x105;
    case ParadoxFieldKind::Integer: // the engine's long integer, same width
        return 0x10B;
    case ParadoxFieldKind::LargeInt: // a 64-bit integer
        return 18;
    case ParadoxFieldKind::Word:
        return 12;
    case ParadoxFieldKind::Boolean:
        return 4;
    case ParadoxFieldKind::Float:
        return 7;
    case ParadoxFieldKind::Currency:
        return 0x103;
    case ParadoxFieldKind::Bcd:
        return 8;
    case ParadoxFieldKind::Date:
        return 2;
    case ParadoxFieldKind::Time:
        return 10;
    case ParadoxFieldKind::DateTime:
        return 0x10D;
    case ParadoxFieldKind::Bytes:
        return 9;
    case ParadoxFieldKind::VarBytes:
        return 15;
    case ParadoxFieldKind::AutoInc:
        return 0x10F;
    case ParadoxFieldKind::Blob:
        return 3;
    case ParadoxFieldKind::Memo:
        return 0x106;
    case ParadoxFieldKind::Graphic:
        return 0x10A;
    case ParadoxFieldKind::FmtMemo:
        return 0x108;
    case ParadoxFieldKind::ParadoxOle:
        return 0x109;
    case ParadoxFieldKind::TypedBinary:
        return 0x107;
    case ParadoxFieldKind::Cursor:
        return 17;
    case ParadoxFieldKind::FixedChar:
        return 0x101;
    case ParadoxFieldKind::Adt:
        return 20;
    case ParadoxFieldKind::Array:
        return 21;
    case ParadoxFieldKind::Reference:
        return 22;
    case ParadoxFieldKind::Unknown:
    case ParadoxFieldKind::DBaseOle:
    case ParadoxFieldKind::DataSet:
    case ParadoxFieldKind::OraBlob:
    case ParadoxFieldKind::OraClob:
    case ParadoxFieldKind::Variant:
    case ParadoxFieldKind::Guid:
        break;
    }
    return 0;
}

namespace {

// How a type code is declared in the store and how values are carried over.
struct StoreType
{
    const char* declared; // "CHAR" gets its size appended
    // The name passed as the second argument of zelmo_convert_field when the column's values are
    // copied into the rebuilt table.
    const char* conversion;
};

// Several codes can share one store type: 1 and 0x101 both become CHAR copied as TEXT, and six
// different codes become BLOB.
std::optional<StoreType> storeTypeFor(quint16 code)
{
    switch (code) {
    case 1:
    case 0x101:
        return StoreType{"CHAR", "TEXT"};
    case 0x105:
        return StoreType{"SMALLINT", "SMALLINT"};
    case 12:
        return StoreType{"INTEGER", "WORD"};
    case 0x10B:
    case 0x10F:
        return StoreType{"INTEGER", "INTEGER"};
    case 18:
        return StoreType{"INTEGER", "BIGINT"};
    case 4:
        return StoreType{"BOOLEAN", "BOOLEAN"};
    case 7:
        return StoreType{"FLOAT", "FLOAT"};
    case 0x103:
        return StoreType{"MONEY", "FLOAT"};
    case 8:
        return StoreType{"NUMERIC", "FLOAT"};
    case 2:
        return StoreType{"DATE", "DATE"};
    case 10:
        return StoreType{"TIME", "TIME"};
    case 0x10D:
        return StoreType{"TIMESTAMP", "TIMESTAMP"};
    case 0x106:
    case 0x108:
        return StoreType{"MEMO", "MEMO"};
    case 3:
    case 9:
    case 15:
    case 0x107:
    case 0x109:
    case 0x10A:
        return StoreType{"BLOB", "BLOB"};
    default: // cursors, ADTs, arrays, references: nothing a table column can hold
        return std::nullopt;
    }
}

// Alpha fields of the old tables hold at most 255 characters.
constexpr int MaxAlphaSize = 255;

// True when Field::kindFromDeclType reads the declared type as Alpha; size receives whatever that
// function writes, which change uses as the old width.
bool isCharType(const QString& declared, int* size)
{
    return Field::kindFromDeclType(declared, size) == FieldKind::Alpha;
}

} // namespace

// Only the type code is set here, so the length comes from the request's default; change falls
// back to the old width or 255 when the length is not positive.
void TParadoxChange::ChangeType(const QString& field, ParadoxFieldKind kind)
{
    FieldChangeRequest request;
    request.type = EngineTypeCode(kind);
    request.subType = request.type;
    change(field, request);
}

// Negative sizes are refused before the cast to quint16, where -1 would become 65535. No type code
// is set here, so how the size is applied depends on change's type-0 branch.
void TParadoxChange::ChangeSize(const QString& field, qint16 size)
{
    if (size < 0)
        throw DbError(
            QStringLiteral("A(z) %1 mező mérete nem lehet negatív (%2).").arg(field).arg(size));
    FieldChangeRequest request;
    request.length = quint16(size);
    change(field, request);
}

void TParadoxChange::change(const QString& field, const FieldChangeRequest& request)
{
    // The definition is read from the store on every call, so the field must exist in the table as
    // it is now; the error quotes the table name as the caller gave it.
    if (!database_ || !database_->isOpen())
        throw DbError(QStringLiteral("Az adatbázis nincs megnyitva."));
    Database& db = *database_;
    const QString table = schema::normaliseTableName(tableName_);
    const rebuild::Definition old = rebuild::read(db, table);
    const int col = old.indexOf(field);
    if (col < 0)
        throw DbError(
            QStringLiteral("A(z) %1 mező nem található a(z) %2 táblában.").arg(field, tableName_));

    rebuild::Definition target = old;
    rebuild::Column& column = target.columns[col];
    int oldSize = 0;
    // The old width is read before anything changes; it is the fallback when the request carries
    // no length.
    const bool wasChar = isCharType(old.columns.at(col).type, &oldSize);
    QString base;
    QString conversion;
    // Type 0 keeps the column's kind. A CHAR column is still rebuilt as CHAR, so a new length can
    // apply, with its values passed as TEXT; any other column keeps its declared type and its
    // values pass as SAME.
    if (request.type == 0) {
        base = wasChar ? QStringLiteral("CHAR") : QString();
        conversion = wasChar ? QStringLiteral("TEXT") : QStringLiteral("SAME");
    } else {
        const std::optional<StoreType> t = storeTypeFor(request.type);
        if (!t)
            throw DbError(QStringLiteral("A(z) %1 mező nem alakítható át a kért típusúra (%2).")
                              .arg(field)
                              .arg(request.type));
        base = QLatin1String(t->declared);
        conversion = QLatin1String(t->conversion);
        // An AutoInc request is allowed only when the field is the table's entire primary key;
        // only then is the rebuilt table marked autoIncrement.
        if (request.type == 0x10F) {
            // The store numbers rows by itself only for a table's single key.
            if (old.primaryKey.size() != 1 ||
                old.primaryKey.first().compare(field, Qt::CaseInsensitive) != 0)
                throw DbError(
                    QStringLiteral(
                        "A(z) %1 mező csak a tábla egyetlen kulcsmezőjeként lehet számláló.")
                        .arg(field));
            target.autoIncrement = true;
        }
    }

    int size = 0;
    if (base == QLatin1String("CHAR")) {
        // Example: CHAR(40) with no length stays 40, and SMALLINT made String with no length
        // becomes 255. A requested 300, or an old width of 0, fails the range check.
        size = request.length > 0 ? int(request.length) : (wasChar ? oldSize : MaxAlphaSize);
        if (size < 1 || size > MaxAlphaSize)
            throw DbError(QStringLiteral("A(z) %1 mező mérete 1 és %2 között lehet (%3).")
                              .arg(field)
                              .arg(MaxAlphaSize)
                              .arg(size));
        column.type = QStringLiteral("CHAR(%1)").arg(size);
    } else if (!base.isEmpty()) {
        // Reached only for a non-empty, non-CHAR base; an empty base (type 0 on a non-CHAR column)
        // leaves the declared type as it was.
        column.type = base;
    }
    // Text columns sort and index with the Hungarian collation, like every
    // text column of the store; other columns have no use for it.
    if (rebuild::isTextType(column.type)) {
        // A column that was already text keeps its own collation; a column that becomes text, or
        // had no collation, gets the Hungarian one.
        if (column.collation.isEmpty() || !rebuild::isTextType(old.columns.at(col).type))
            column.collation = QLatin1String(hungarian::CollationName);
    } else {
        column.collation.clear();
    }

    // Columns keep their positions, so the old name at index i feeds target column i. Only the
    // changed column is wrapped, with its conversion name and the size above, which stays 0 for
    // anything but CHAR.
    QStringList select;
    for (qsizetype i = 0; i < target.columns.size(); ++i) {
        const QString name = rebuild::quoteId(old.columns.at(i).name);
        select << (i == col ? QStringLiteral("zelmo_convert_field(%1, '%2', %3)")
                                  .arg(name, conversion)
                                  .arg(size)
                            : name);
    }

    // The conversion function must be registered on this connection before the rebuild's copy
    // calls it.
    sqlitestore::registerFieldConversion(db);
    Transaction transaction(*database_);
    // If replace throws, both commit and notifyChanges are skipped; listeners hear of the change
    // only after a successful commit.
    rebuild::replace(db, old, target, select, true);
    transaction.commit();
    database_->notifyChanges(nullptr);
}
