#include "catalogue/export/xlsxwriter.h"

#include "catalogue/data/dataset.h"
#include "common/errors.h"

#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <QTime>

#include <xlsxwriter.h>

#include <algorithm>
#include <cstdio>

#include <dlfcn.h>

// libxlsxwriter packs the workbook through minizip at zlib's default level,
// which spends more time squeezing the sheet's repetitive XML than writing
// it (a 100,000-row sheet is some 80 MB of XML). The fastest level makes a
// file a little larger in a fraction of the time. minizip gives no option for
// it, so the program stands in for the one call that opens a member of the
// archive and passes the level on. A program where the stand-in is not the
// one bound simply packs at the default level.
extern "C" int zipOpenNewFileInZip4_64(void* file, const char* filename, const void* zipfi,
                                       const void* extrafieldLocal, unsigned sizeExtrafieldLocal,
                                       const void* extrafieldGlobal, unsigned sizeExtrafieldGlobal,
                                       const char* comment, int method, int level, int raw,
                                       int windowBits, int memLevel, int strategy,
                                       const char* password, unsigned long crcForCrypting,
                                       unsigned long versionMadeBy, unsigned long flagBase,
                                       int zip64)
{
    using Open = int (*)(void*, const char*, const void*, const void*, unsigned, const void*,
                         unsigned, const char*, int, int, int, int, int, int, const char*,
                         unsigned long, unsigned long, unsigned long, int);
    static const Open real = reinterpret_cast<Open>(dlsym(RTLD_NEXT, "zipOpenNewFileInZip4_64"));
    if (!real)
        return -104;       // ZIP_INTERNALERROR: the writer reports it, nothing is half-written
    const int fastest = 1; // Z_BEST_SPEED; 0 (stored) stays stored
    return real(file, filename, zipfi, extrafieldLocal, sizeExtrafieldLocal, extrafieldGlobal,
                sizeExtrafieldGlobal, comment, method, level == 0 ? 0 : fastest, raw, windowBits,
                memLevel, strategy, password, crcForCrypting, versionMadeBy, flagBase, zip64);
}

namespace {

// Excel counts days from 1899-12-30 (its 1900 leap-year mistake lies before
// March 1900, so later dates agree); it has no dates before 1900.
const QDate ExcelEpoch(1899, 12, 30);
const QDate FirstExcelDate(1900, 3, 1);

constexpr int MaxWidth = 60;
constexpr qsizetype MaxCellBytes = 32767;

QString cleanSheetName(const QString& name)
{
    QString s = name.isEmpty() ? QStringLiteral("Munka1") : name;
    for (QChar c : {u'[', u']', u':', u'*', u'?', u'/', u'\\'})
        s.replace(c, u'_');
    return s.left(31);
}

class Workbook
{
public:
    Workbook(const QByteArray& file)
    {
        lxw_workbook_options options{};
        options.constant_memory = LXW_TRUE; // rows go to disk as written: 100,000 rows stay small
        book_ = workbook_new_opt(file.constData(), &options);
        if (!book_)
            throw ZelmoError(QStringLiteral("Az Excel munkafüzet nem hozható létre."));
    }
    ~Workbook()
    {
        if (book_)
            workbook_close(book_);
    }
    lxw_workbook* get() const { return book_; }
    lxw_error close()
    {
        const lxw_error e = workbook_close(book_);
        book_ = nullptr;
        return e;
    }

private:
    lxw_workbook* book_ = nullptr;
};

} // namespace

int WriteXlsxFile(DataSet& dataSet, const QString& path, const XlsxOptions& options)
{
    if (!dataSet.isActive())
        throw ZelmoError(QStringLiteral("Az adathalmaz nincs nyitva."));
    QList<int> fields = options.fields;
    if (fields.isEmpty())
        for (int i = 0; i < dataSet.fieldCount(); ++i)
            fields.append(i);

    const QFileInfo target(path);
    QString temp;
    {
        // A name of our own beside the target, so the final rename stays on one file system.
        QTemporaryFile reserve(target.absolutePath() + QStringLiteral("/.zelmo-XXXXXX.xlsx"));
        if (!reserve.open())
            throw ZelmoError(
                QStringLiteral("A(z) %1 nem írható: %2").arg(path, reserve.errorString()));
        temp = reserve.fileName();
    }
    struct Cleanup
    {
        QString file;
        ~Cleanup()
        {
            if (!file.isEmpty())
                QFile::remove(file);
        }
    } cleanup{temp};

    int rows = 0;
    {
        Workbook book(QFile::encodeName(temp));
        lxw_worksheet* sheet = workbook_add_worksheet(
            book.get(), cleanSheetName(options.sheetName).toUtf8().constData());
        lxw_format* bold = workbook_add_format(book.get());
        format_set_bold(bold);
        lxw_format* dateFormat = workbook_add_format(book.get());
        format_set_num_format(dateFormat, "yyyy.mm.dd");
        lxw_format* timeFormat = workbook_add_format(book.get());
        format_set_num_format(timeFormat, "hh:mm");
        lxw_format* dateTimeFormat = workbook_add_format(book.get());
        format_set_num_format(dateTimeFormat, "yyyy.mm.dd hh:mm");

        QList<int> widths(fields.size(), 0);
        const auto grow = [&](int column, qsizetype chars) {
            widths[column] = std::max(widths[column], int(std::min<qsizetype>(chars, MaxWidth)));
        };

        for (int c = 0; c < fields.size(); ++c) {
            const Field& f = dataSet.field(fields.at(c));
            const QString title =
                options.originalNames || f.displayLabel.isEmpty() ? f.name : f.displayLabel;
            worksheet_write_string(sheet, 0, lxw_col_t(c), title.toUtf8().constData(), bold);
            grow(c, title.size() + 1); // bold letters are a little wider
        }

        for (int row = 0; dataSet.hasRow(row); ++row) {
            const Row values = dataSet.rowAt(row);
            // A sheet ends at row 1,048,576: a workbook without the rest would pass for a whole
            // one.
            if (row + 1 >= LXW_ROW_MAX)
                throw ZelmoError(QStringLiteral("Az Excel munkalap legfeljebb %1 sort tud tárolni.")
                                     .arg(LXW_ROW_MAX - 1));
            const lxw_row_t r = lxw_row_t(row + 1);
            for (int c = 0; c < fields.size(); ++c) {
                const int fi = fields.at(c);
                const Field& f = dataSet.field(fi);
                const QVariant v = values.value(fi);
                if (v.isNull() || !v.isValid())
                    continue;
                const lxw_col_t col = lxw_col_t(c);
                switch (f.kind) {
                case FieldKind::Integer:
                case FieldKind::AutoInc:
                case FieldKind::Float: {
                    bool ok = false;
                    const double d = v.toDouble(&ok);
                    if (ok) {
                        worksheet_write_number(sheet, r, col, d, nullptr);
                        grow(c, v.toString().size());
                        continue;
                    }
                    break;
                }
                case FieldKind::Date: {
                    const QDate d =
                        v.typeId() == QMetaType::QDateTime ? v.toDateTime().date() : v.toDate();
                    if (d.isValid() && d >= FirstExcelDate) {
                        worksheet_write_number(sheet, r, col, double(ExcelEpoch.daysTo(d)),
                                               dateFormat);
                        grow(c, 10);
                        continue;
                    }
                    break;
                }
                case FieldKind::Time: {
                    const QTime t = v.toTime();
                    if (t.isValid()) {
                        worksheet_write_number(sheet, r, col, t.msecsSinceStartOfDay() / 86400000.0,
                                               timeFormat);
                        grow(c, 5);
                        continue;
                    }
                    break;
                }
                case FieldKind::Blob:
                    worksheet_write_string(sheet, r, col, "BLOB", nullptr);
                    grow(c, 4);
                    continue;
                default:
                    if (v.typeId() == QMetaType::QDateTime) {
                        const QDateTime dt = v.toDateTime();
                        if (dt.date() >= FirstExcelDate) {
                            worksheet_write_number(sheet, r, col,
                                                   ExcelEpoch.daysTo(dt.date()) +
                                                       dt.time().msecsSinceStartOfDay() /
                                                           86400000.0,
                                                   dateTimeFormat);
                            grow(c, 16);
                            continue;
                        }
                    }
                    break;
                }
                // Text, and any value its field kind does not fit, as the grid shows it.
                // A cell holds at most 32,767 characters, and this library counts
                // them in UTF-8 bytes; a longer text would leave the cell empty, so
                // it is cut at a letter's boundary instead.
                const QString text = f.isText() ? v.toString() : f.displayText(v);
                QByteArray utf8 = text.toUtf8();
                if (utf8.size() > MaxCellBytes) {
                    qsizetype end = MaxCellBytes;
                    while (end > 0 && (uchar(utf8.at(end)) & 0xC0) == 0x80)
                        --end;
                    utf8.truncate(end);
                }
                worksheet_write_string(sheet, r, col, utf8.constData(), nullptr);
                grow(c, text.size());
            }
            ++rows;
        }

        for (int c = 0; c < fields.size(); ++c)
            worksheet_set_column(sheet, lxw_col_t(c), lxw_col_t(c), std::max(widths.at(c), 4) + 2.0,
                                 nullptr);
        worksheet_freeze_panes(sheet, 1, 0);

        const lxw_error e = book.close();
        if (e != LXW_NO_ERROR)
            throw ZelmoError(QStringLiteral("A(z) %1 nem írható: %2")
                                 .arg(path, QString::fromUtf8(lxw_strerror(e))));
    }
    if (std::rename(QFile::encodeName(temp).constData(), QFile::encodeName(path).constData()) != 0)
        throw ZelmoError(QStringLiteral("A(z) %1 nem írható.").arg(path));
    cleanup.file.clear();
    return rows;
}
