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
#include <QScopeGuard>
#include <QTemporaryFile>
#include <QTime>

#include <xlsxwriter.h>
#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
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

// The process's umask, read without setting it (umask() would change it for
// every thread for a moment).
mode_t currentUmask()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : status.readAll().split('\n'))
            if (line.startsWith("Umask:")) {
                bool ok = false;
                const uint mask = line.mid(6).trimmed().toUInt(&ok, 8);
                if (ok)
                    return mode_t(mask);
            }
    }
    return 022;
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

// The sheet's rows, written here as the worksheet's XML into a scratch file
// that the system removes with its last handle, then packed into the workbook
// through libzip at deflate's fastest level. A sheet of 100,000 rows is some
// 80 MB of very repetitive XML; libxlsxwriter packs it at zlib's default level
// (it has no setting for that), which made the export take half as long again.
// The cells are written as libxlsxwriter writes them: inline strings, the
// formats by their index in its style sheet.
class SheetRows
{
public:
    explicit SheetRows(int columns)
    {
        errno = 0;
        file_ = std::tmpfile();
        if (!file_)
            throw ZelmoError(
                WriteFailureText(errno, QStringLiteral("Az ideiglenes fájl nem hozható létre.")));
        for (int c = 0; c < columns; ++c) {
            char name[8] = {};
            lxw_col_to_name(name, lxw_col_t(c), 0);
            names_.emplace_back(name);
        }
        buffer_.reserve(FlushAt + 4096);
    }
    ~SheetRows()
    {
        if (file_)
            std::fclose(file_);
    }
    SheetRows(const SheetRows&) = delete;
    SheetRows& operator=(const SheetRows&) = delete;

    void beginRow(int sheetRow)
    {
        row_ = std::to_string(sheetRow + 1);
        buffer_ += "<row r=\"";
        buffer_ += row_;
        buffer_ += "\">";
    }
    void endRow()
    {
        buffer_ += "</row>";
        if (buffer_.size() >= FlushAt)
            flush();
    }
    void number(int column, double value, int style)
    {
        cellStart(column, style);
        buffer_ += "><v>";
        char digits[32];
        const auto end =
            std::to_chars(digits, digits + sizeof digits, value, std::chars_format::general, 16)
                .ptr;
        buffer_.append(digits, size_t(end - digits));
        buffer_ += "</v></c>";
    }
    void text(int column, const QByteArray& utf8, int style)
    {
        cellStart(column, style);
        const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n'; };
        const bool keep = !utf8.isEmpty() && (space(utf8.front()) || space(utf8.back()));
        buffer_ +=
            keep ? " t=\"inlineStr\"><is><t xml:space=\"preserve\">" : " t=\"inlineStr\"><is><t>";
        for (const char c : utf8) {
            switch (c) {
            case '&':
                buffer_ += "&amp;";
                break;
            case '<':
                buffer_ += "&lt;";
                break;
            case '>':
                buffer_ += "&gt;";
                break;
            default:
                if (static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n') {
                    // No XML 1.0 text holds these; spreadsheets read the escape.
                    char escape[8];
                    std::snprintf(escape, sizeof escape, "_x%04X_", unsigned(c));
                    buffer_ += escape;
                } else {
                    buffer_ += c;
                }
            }
        }
        buffer_ += "</t></is></c>";
    }
    // Hands what is buffered to the file. Throws ZelmoError when it is refused.
    void flush()
    {
        if (buffer_.empty())
            return;
        errno = 0;
        if (std::fwrite(buffer_.data(), 1, buffer_.size(), file_) != buffer_.size())
            throw ZelmoError(WriteFailureText(errno, QStringLiteral("Írási hiba.")));
        size_ += qint64(buffer_.size());
        buffer_.clear();
    }
    void finish()
    {
        flush();
        errno = 0;
        if (std::fflush(file_) != 0)
            throw ZelmoError(WriteFailureText(errno, QStringLiteral("Írási hiba.")));
    }
    FILE* file() const { return file_; }
    qint64 size() const { return size_; }

private:
    static constexpr size_t FlushAt = 64 * 1024;

    void cellStart(int column, int style)
    {
        buffer_ += "<c r=\"";
        buffer_ += names_[size_t(column)];
        buffer_ += row_;
        buffer_ += '"';
        if (style > 0) {
            buffer_ += " s=\"";
            buffer_ += std::to_string(style);
            buffer_ += '"';
        }
    }

    FILE* file_ = nullptr;
    std::vector<std::string> names_;
    std::string row_;
    std::string buffer_;
    qint64 size_ = 0;
};

// The worksheet's XML as libzip reads it: libxlsxwriter's own up to the end
// of its rows (the header), the rows' scratch file, and the rest of its own.
struct SheetSource
{
    QByteArray head;
    FILE* rows = nullptr;
    qint64 rowsSize = 0;
    QByteArray tail;
    qint64 at = 0;
    zip_error_t error{};
};

zip_int64_t readSheet(void* state, void* data, zip_uint64_t length, zip_source_cmd_t command)
{
    auto* s = static_cast<SheetSource*>(state);
    const qint64 total = s->head.size() + s->rowsSize + s->tail.size();
    switch (command) {
    case ZIP_SOURCE_OPEN:
        s->at = 0;
        return 0;
    case ZIP_SOURCE_READ: {
        auto* out = static_cast<char*>(data);
        qint64 done = 0;
        const qint64 wanted = std::min<qint64>(qint64(length), total - s->at);
        while (done < wanted) {
            const qint64 at = s->at;
            qint64 n = 0;
            if (at < s->head.size()) {
                n = std::min(wanted - done, s->head.size() - at);
                std::memcpy(out + done, s->head.constData() + at, size_t(n));
            } else if (at < s->head.size() + s->rowsSize) {
                const qint64 in = at - s->head.size();
                n = std::min(wanted - done, s->rowsSize - in);
                if (fseeko(s->rows, off_t(in), SEEK_SET) != 0 ||
                    std::fread(out + done, 1, size_t(n), s->rows) != size_t(n)) {
                    zip_error_set(&s->error, ZIP_ER_READ, errno);
                    return -1;
                }
            } else {
                const qint64 in = at - s->head.size() - s->rowsSize;
                n = std::min(wanted - done, s->tail.size() - in);
                std::memcpy(out + done, s->tail.constData() + in, size_t(n));
            }
            done += n;
            s->at += n;
        }
        return done;
    }
    case ZIP_SOURCE_CLOSE:
        return 0;
    case ZIP_SOURCE_STAT: {
        auto* st = static_cast<zip_stat_t*>(data);
        zip_stat_init(st);
        st->size = zip_uint64_t(total);
        st->mtime = std::time(nullptr);
        st->valid |= ZIP_STAT_SIZE | ZIP_STAT_MTIME;
        return sizeof(zip_stat_t);
    }
    case ZIP_SOURCE_ERROR:
        return zip_error_to_data(&s->error, data, length);
    case ZIP_SOURCE_FREE:
        return 0; // the caller owns the state
    case ZIP_SOURCE_SUPPORTS:
        return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE,
                                              ZIP_SOURCE_STAT, ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE,
                                              -1);
    default:
        zip_error_set(&s->error, ZIP_ER_OPNOTSUPP, 0);
        return -1;
    }
}

// libxlsxwriter names "Microsoft Excel" as the application in
// docProps/app.xml and has no setting for it; that part is replaced, and the
// sheet gets its rows (see SheetRows), through libzip, which copies the other
// parts as they are.
void finishWorkbook(const QString& file, SheetRows& rows, const QByteArray& lastCell)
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
    const auto readPart = [&](zip_int64_t index) {
        zip_stat_t st;
        if (zip_stat_index(archive, zip_uint64_t(index), 0, &st) != 0 ||
            !(st.valid & ZIP_STAT_SIZE))
            fail();
        QByteArray bytes(qsizetype(st.size), Qt::Uninitialized);
        zip_file_t* in = zip_fopen_index(archive, zip_uint64_t(index), 0);
        if (!in)
            fail();
        const zip_int64_t read = zip_fread(in, bytes.data(), st.size);
        zip_fclose(in);
        if (read != zip_int64_t(st.size))
            fail();
        return bytes;
    };

    QByteArray app;
    const zip_int64_t appIndex = zip_name_locate(archive, "docProps/app.xml", 0);
    if (appIndex >= 0) {
        app = readPart(appIndex);
        app.replace("<Application>Microsoft Excel</Application>",
                    "<Application>Zelmo</Application>");
        zip_source_t* source =
            zip_source_buffer(archive, app.constData(), zip_uint64_t(app.size()), 0);
        if (!source)
            fail();
        if (zip_file_replace(archive, zip_uint64_t(appIndex), source, 0) != 0) {
            zip_source_free(source);
            fail();
        }
    }

    SheetSource sheet;
    zip_error_init(&sheet.error);
    const auto freeError = qScopeGuard([&sheet] { zip_error_fini(&sheet.error); });
    if (rows.size() > 0) {
        const zip_int64_t index = zip_name_locate(archive, "xl/worksheets/sheet1.xml", 0);
        if (index < 0)
            fail();
        const QByteArray xml = readPart(index);
        const qsizetype end = xml.indexOf("</sheetData>");
        if (end < 0) {
            zip_discard(archive);
            throw ZelmoError(QStringLiteral("A munkafüzet szerkezete váratlan."));
        }
        sheet.head = xml.left(end);
        sheet.tail = xml.mid(end);
        static const QRegularExpression dimension(QStringLiteral("<dimension ref=\"[^\"]*\"/>"));
        const QRegularExpressionMatch m = dimension.match(QString::fromUtf8(sheet.head));
        if (m.hasMatch())
            sheet.head.replace(m.captured(0).toUtf8(), "<dimension ref=\"A1:" + lastCell + "\"/>");
        sheet.rows = rows.file();
        sheet.rowsSize = rows.size();
        zip_source_t* source = zip_source_function(archive, readSheet, &sheet);
        if (!source)
            fail();
        // Added anew: libzip keeps an existing entry's level when it replaces its data.
        const char* name = "xl/worksheets/sheet1.xml";
        zip_int64_t added = -1;
        if (zip_delete(archive, zip_uint64_t(index)) != 0 ||
            (added = zip_file_add(archive, name, source, 0)) < 0) {
            zip_source_free(source);
            fail();
        }
        if (zip_set_file_compression(archive, zip_uint64_t(added), ZIP_CM_DEFLATE, 1) != 0)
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
        if (hold >= 0) {
            ::flock(hold, LOCK_EX);
            // A reserved name is private; the workbook gets a new file's permissions.
            ::fchmod(hold, 0666 & ~currentUmask());
        }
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
    SheetRows sheetRows(int(fields.size()));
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
        // The rows refer to the formats by their place in the style sheet.
        const int dateStyle = lxw_format_get_xf_index(dateFormat);
        const int timeStyle = lxw_format_get_xf_index(timeFormat);
        const int dateTimeStyle = lxw_format_get_xf_index(dateTimeFormat);
        const int linesStyle = lxw_format_get_xf_index(linesFormat);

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
            sheetRows.beginRow(row + 1);
            for (int c = 0; c < fields.size(); ++c) {
                const int fi = fields.at(c);
                const Field& f = dataSet.field(fi);
                const QVariant v = values.value(fi);
                if (v.isNull() || !v.isValid())
                    continue;
                switch (f.kind) {
                case FieldKind::Integer:
                case FieldKind::AutoInc:
                case FieldKind::Float: {
                    bool ok = false;
                    const double d = v.toDouble(&ok);
                    // No number cell holds an infinity: those go as text.
                    if (ok && std::isfinite(d)) {
                        sheetRows.number(c, d, 0);
                        grow(c, v.toString().size());
                        continue;
                    }
                    break;
                }
                case FieldKind::Date: {
                    const QDate d =
                        v.typeId() == QMetaType::QDateTime ? v.toDateTime().date() : v.toDate();
                    if (d.isValid() && d >= FirstExcelDate) {
                        sheetRows.number(c, double(ExcelEpoch.daysTo(d)), dateStyle);
                        grow(c, 10);
                        continue;
                    }
                    break;
                }
                case FieldKind::Time: {
                    const QTime t = v.toTime();
                    if (t.isValid()) {
                        sheetRows.number(c, t.msecsSinceStartOfDay() / 86400000.0, timeStyle);
                        grow(c, 5);
                        continue;
                    }
                    break;
                }
                case FieldKind::Blob:
                    sheetRows.text(c, QByteArrayLiteral("BLOB"), 0);
                    grow(c, 4);
                    continue;
                default:
                    if (v.typeId() == QMetaType::QDateTime) {
                        const QDateTime dt = v.toDateTime();
                        if (dt.date() >= FirstExcelDate) {
                            sheetRows.number(c,
                                             ExcelEpoch.daysTo(dt.date()) +
                                                 dt.time().msecsSinceStartOfDay() / 86400000.0,
                                             dateTimeStyle);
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
                // A cell's line break is LF alone: a CR would be written as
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
                sheetRows.text(c, utf8, lines ? linesStyle : 0);
                if (lines) {
                    for (const QStringView line : QStringView(text).split(u'\n'))
                        grow(c, line.size());
                } else {
                    grow(c, text.size());
                }
            }
            sheetRows.endRow();
            ++rows;
        }
        sheetRows.finish();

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
        char last[16] = {};
        lxw_rowcol_to_cell(last, lxw_row_t(rows),
                           lxw_col_t(std::max<qsizetype>(fields.size(), 1) - 1));
        finishWorkbook(temp, sheetRows, QByteArray(last));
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
