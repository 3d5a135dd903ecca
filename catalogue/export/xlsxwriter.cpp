#include "catalogue/export/xlsxwriter.h"

#include "catalogue/data/dataset.h"
#include "common/errors.h"
#include "common/ziperrors.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryFile>
#include <QTime>

#include <xlsxwriter.h>
#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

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

// The workbook is written under ".zelmo-XXXXXX.xlsx" beside its target, and
// the export holds a lock on that file while it runs; one that nobody holds
// is what a killed export left, and goes at the next export into the folder.
// So does libzip's scratch copy of it ("<name>.XXXXXX") once its file is gone
// or free.
void removeStaleTemporaries(const QString& folder)
{
    static const QRegularExpression ours(
        QStringLiteral("^\\.zelmo-[A-Za-z0-9]{6}\\.xlsx(\\.[A-Za-z0-9]{6})?$"));
    QDir dir(folder);
    const QFileInfoList files = dir.entryInfoList({QStringLiteral(".zelmo-*.xlsx*")},
                                                  QDir::Files | QDir::Hidden | QDir::NoSymLinks);
    const auto isFree = [](const QString& path) {
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return errno == ENOENT;
        const bool free = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
        ::close(fd);
        return free;
    };
    for (const QFileInfo& file : files) {
        const QRegularExpressionMatch m = ours.match(file.fileName());
        if (!m.hasMatch())
            continue;
        const QString owner = m.captured(1).isEmpty()
                                  ? file.absoluteFilePath()
                                  : file.absoluteFilePath().chopped(m.captured(1).size());
        if (isFree(owner))
            QFile::remove(file.absoluteFilePath());
    }
}

// Why libxlsxwriter could not write the workbook; `error` is errno right after.
QString workbookFailureText(lxw_error e, int error)
{
    if (e == LXW_ERROR_MEMORY_MALLOC_FAILED)
        return QStringLiteral("Elfogyott a memória.");
    const QString known = WriteFailureText(error, QString());
    if (!known.isEmpty())
        return known;
    return QStringLiteral("A munkafüzet írása nem sikerült (%1).")
        .arg(QString::fromUtf8(lxw_strerror(e)));
}

// libxlsxwriter names "Microsoft Excel" as the application in
// docProps/app.xml and has no setting for it; that one part is replaced
// through libzip, which copies the others as they are.
void nameTheApplication(const QString& file)
{
    int code = 0;
    zip_t* archive = zip_open(QFile::encodeName(file).constData(), 0, &code);
    if (!archive)
        throw ZelmoError(ZipFailureText(code));
    const auto fail = [archive] {
        const QString why = ZipFailureText(zip_get_error(archive));
        zip_discard(archive);
        throw ZelmoError(why);
    };
    const char* part = "docProps/app.xml";
    const zip_int64_t index = zip_name_locate(archive, part, 0);
    zip_stat_t st;
    if (index < 0 || zip_stat_index(archive, zip_uint64_t(index), 0, &st) != 0 ||
        !(st.valid & ZIP_STAT_SIZE)) {
        zip_discard(archive);
        return;
    }
    QByteArray xml(qsizetype(st.size), Qt::Uninitialized);
    zip_file_t* in = zip_fopen_index(archive, zip_uint64_t(index), 0);
    if (!in)
        fail();
    const zip_int64_t read = zip_fread(in, xml.data(), st.size);
    zip_fclose(in);
    if (read != zip_int64_t(st.size))
        fail();
    const QByteArray before = xml;
    xml.replace("<Application>Microsoft Excel</Application>", "<Application>Zelmo</Application>");
    if (xml == before) {
        zip_discard(archive);
        return;
    }
    zip_source_t* source = zip_source_buffer(archive, xml.constData(), zip_uint64_t(xml.size()), 0);
    if (!source)
        fail();
    if (zip_file_replace(archive, zip_uint64_t(index), source, 0) != 0) {
        zip_source_free(source);
        fail();
    }
    if (zip_close(archive) != 0)
        fail();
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
    const QString shown = QDir::toNativeSeparators(path);
    removeStaleTemporaries(target.absolutePath());
    QString temp;
    // Held while the export runs: see removeStaleTemporaries.
    int hold = -1;
    {
        // A name of our own beside the target, so the final rename stays on one file system.
        QTemporaryFile reserve(target.absolutePath() + QStringLiteral("/.zelmo-XXXXXX.xlsx"));
        errno = 0;
        if (!reserve.open())
            throw ZelmoError(
                QStringLiteral("A(z) %1 nem írható: %2")
                    .arg(shown, WriteFailureText(errno, QStringLiteral("az ideiglenes fájl nem "
                                                                       "hozható létre (%1).")
                                                            .arg(reserve.errorString()))));
        temp = reserve.fileName();
        hold = ::open(QFile::encodeName(temp).constData(), O_RDONLY | O_CLOEXEC);
        if (hold >= 0)
            ::flock(hold, LOCK_EX);
        reserve.setAutoRemove(false);
    }
    struct Cleanup
    {
        QString file;
        int hold;
        ~Cleanup()
        {
            if (!file.isEmpty())
                QFile::remove(file);
            if (hold >= 0)
                ::close(hold);
        }
    } cleanup{temp, hold};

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
        // A remark of several lines shows them all.
        lxw_format* linesFormat = workbook_add_format(book.get());
        format_set_text_wrap(linesFormat);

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
                QString text = f.isText() ? v.toString() : f.displayText(v);
                // A cell's line break is LF alone: the library writes a CR as
                // "_x000D_", which every reader then shows.
                const bool lines = text.contains(u'\r') || text.contains(u'\n');
                if (lines) {
                    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
                    text.replace(u'\r', u'\n');
                }
                QByteArray utf8 = text.toUtf8();
                if (utf8.size() > MaxCellBytes) {
                    qsizetype end = MaxCellBytes;
                    while (end > 0 && (uchar(utf8.at(end)) & 0xC0) == 0x80)
                        --end;
                    utf8.truncate(end);
                }
                worksheet_write_string(sheet, r, col, utf8.constData(),
                                       lines ? linesFormat : nullptr);
                if (lines) {
                    for (const QStringView line : QStringView(text).split(u'\n'))
                        grow(c, line.size());
                } else {
                    grow(c, text.size());
                }
            }
            ++rows;
        }

        for (int c = 0; c < fields.size(); ++c)
            worksheet_set_column(sheet, lxw_col_t(c), lxw_col_t(c), std::max(widths.at(c), 4) + 2.0,
                                 nullptr);
        worksheet_freeze_panes(sheet, 1, 0);

        errno = 0;
        const lxw_error e = book.close();
        const int error = errno;
        if (e != LXW_NO_ERROR)
            throw ZelmoError(
                QStringLiteral("A(z) %1 nem írható: %2").arg(shown, workbookFailureText(e, error)));
    }
    try {
        nameTheApplication(temp);
    } catch (const ZelmoError& e) {
        throw ZelmoError(QStringLiteral("A(z) %1 nem írható: %2").arg(shown, e.message()));
    }
    errno = 0;
    if (std::rename(QFile::encodeName(temp).constData(), QFile::encodeName(path).constData()) != 0)
        throw ZelmoError(
            QStringLiteral("A(z) %1 nem írható: %2")
                .arg(shown, WriteFailureText(errno, QString::fromLocal8Bit(std::strerror(errno)))));
    cleanup.file.clear();
    return rows;
}
