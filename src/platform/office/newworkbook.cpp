#include "newworkbook.h"
#include "xmltext.h"

#include "platform/os/systemlibrary.h"
#include "platform/vb/currency.h"
#include "platform/vb/datetime.h"
#include "platform/vb/error.h"
#include "xlsxwriterlibrary.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLocale>
#include <QMetaType>

#include <xlsxwriter.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <locale.h>

namespace office {

namespace {

// The widest column a sheet allows, in characters.
constexpr double MaxWidth = 255.0;

// libxlsxwriter's functions the workbooks call: the library is loaded by name at the first
// workbook made, not before the program's start.
struct XlsxWriter
{
    decltype(&::workbook_new_opt) workbook_new_opt = nullptr;
    decltype(&::workbook_add_worksheet) workbook_add_worksheet = nullptr;
    decltype(&::workbook_add_format) workbook_add_format = nullptr;
    decltype(&::workbook_close) workbook_close = nullptr;
    decltype(&::format_set_font_name) format_set_font_name = nullptr;
    decltype(&::format_set_bold) format_set_bold = nullptr;
    decltype(&::format_set_font_size) format_set_font_size = nullptr;
    decltype(&::format_set_num_format) format_set_num_format = nullptr;
    decltype(&::worksheet_write_string) worksheet_write_string = nullptr;
    decltype(&::worksheet_write_number) worksheet_write_number = nullptr;
    decltype(&::worksheet_set_column) worksheet_set_column = nullptr;
    decltype(&::lxw_strerror) lxw_strerror = nullptr;
};

XlsxWriter &xlsxCalls()
{
    static XlsxWriter functions;
    return functions;
}

os::SystemLibrary &xlsxWriterLibrary()
{
    using L = os::SystemLibrary;
    XlsxWriter &x = xlsxCalls();
    static L library(OVIXIAN_XLSXWRITER_LIBRARY,
                     {L::function("workbook_new_opt", x.workbook_new_opt),
                      L::function("workbook_add_worksheet", x.workbook_add_worksheet),
                      L::function("workbook_add_format", x.workbook_add_format),
                      L::function("workbook_close", x.workbook_close),
                      L::function("format_set_font_name", x.format_set_font_name),
                      L::function("format_set_bold", x.format_set_bold),
                      L::function("format_set_font_size", x.format_set_font_size),
                      L::function("format_set_num_format", x.format_set_num_format),
                      L::function("worksheet_write_string", x.worksheet_write_string),
                      L::function("worksheet_write_number", x.worksheet_write_number),
                      L::function("worksheet_set_column", x.worksheet_set_column),
                      L::function("lxw_strerror", x.lxw_strerror)});
    return library;
}

// libxlsxwriter's functions, the library loaded at the first call; one that cannot be
// loaded raises vb::Error 48 saying so.
const XlsxWriter &xlsxWriter()
{
    os::SystemLibrary &library = xlsxWriterLibrary();
    if (!library.load())
        // "Error in loading DLL".
        throw vb::Error(48, QStringLiteral("Workbooks cannot be written: the library that writes "
                                           "them (%1) could not be loaded.\r\n%2")
                                .arg(QString::fromLocal8Bit(library.file()), library.failure()));
    return xlsxCalls();
}

[[noreturn]] void fail(lxw_error error)
{
    throw vb::Error(vb::err::ApplicationDefined,
                    QStringLiteral("The workbook could not be written: ") +
                        QString::fromUtf8(xlsxCalls().lxw_strerror(error)));
}

// The library writes numbers (cells, column widths, font sizes) with the C library's
// printf, whose decimal mark is the locale's: on a machine set to German, 3.5 went into the
// file as "3,5", a number the spreadsheet program cannot read. Its calls run with the
// C locale's numbers, on this thread alone, and the thread's own locale is put back after.
class CNumbers
{
public:
    CNumbers()
        : m_previous(uselocale(numbersOfC()))
    {}
    ~CNumbers() { uselocale(m_previous); }
    CNumbers(const CNumbers &) = delete;
    CNumbers &operator=(const CNumbers &) = delete;

private:
    static locale_t numbersOfC()
    {
        static const locale_t c = [] {
            const locale_t global = duplocale(LC_GLOBAL_LOCALE);
            const locale_t made = global ? newlocale(LC_NUMERIC_MASK, "C", global) : nullptr;
            if (!made && global)
                freelocale(global);
            return made ? made : LC_GLOBAL_LOCALE;
        }();
        return c;
    }
    locale_t m_previous;
};

// How many digits a whole number has.
int digitsOf(quint64 n)
{
    int digits = 1;
    for (; n >= 10; n /= 10)
        ++digits;
    return digits;
}

// The length of the text a number shows as (QString::number(number, 'g', 15)); a whole
// number is counted without being written, which on a table of many thousand rows is
// much of the time.
int numberLength(double number)
{
    if (std::trunc(number) == number && std::fabs(number) < 1e15 &&
        !(number == 0 && std::signbit(number)))
        return digitsOf(quint64(std::fabs(number))) + (number < 0 ? 1 : 0);
    return int(QString::number(number, 'g', 15).size());
}

// The length of an amount shown with two decimals (QString::number(amount, 'f', 2)); a
// whole number of cents is counted without being written.
int moneyLength(vb::Currency money)
{
    const qint64 raw = money.raw();
    if (raw % 100 == 0) {
        const quint64 units =
            quint64(raw < 0 ? -(raw / vb::Currency::Scale) : raw / vb::Currency::Scale);
        return digitsOf(units) + 3 + (raw < 0 ? 1 : 0);
    }
    return int(QString::number(money.toDouble(), 'f', 2).size());
}

} // namespace

struct NewWorkbook::Data
{
    QString path;
    QByteArray encodedPath;
    QByteArray tempFolder;
    lxw_workbook *book = nullptr;
    lxw_worksheet *sheet = nullptr;
    lxw_format *title = nullptr;
    lxw_format *date = nullptr;
    lxw_format *dateTime = nullptr;
    lxw_format *money = nullptr;
    // The widest text of each column (0-based), in characters of the sheet's font.
    QHash<int, double> widths;

    void measure(int column, double characters)
    {
        double &w = widths[column];
        w = std::max(w, characters);
    }
};

os::SystemLibrary &NewWorkbook::library()
{
    return xlsxWriterLibrary();
}

NewWorkbook::NewWorkbook(const QString &path)
    : d(std::make_unique<Data>())
{
    xlsxWriter();
    d->path = path;
    d->encodedPath = QFile::encodeName(path);
    d->tempFolder = QFile::encodeName(QDir::tempPath());
    lxw_workbook_options options{};
    // Rows go to a temporary file as they are written: a table of hundreds of
    // thousands of rows keeps only the current row in memory.
    options.constant_memory = LXW_TRUE;
    options.tmpdir = d->tempFolder.data();
    d->book = xlsxCalls().workbook_new_opt(d->encodedPath.constData(), &options);
    if (!d->book)
        throw vb::Error(vb::err::ApplicationDefined,
                        QStringLiteral("The workbook could not be made."));
    d->sheet = xlsxCalls().workbook_add_worksheet(d->book, nullptr);
    d->title = xlsxCalls().workbook_add_format(d->book);
    xlsxCalls().format_set_font_name(d->title, "Arial");
    xlsxCalls().format_set_bold(d->title);
    xlsxCalls().format_set_font_size(d->title, 12);
    d->date = xlsxCalls().workbook_add_format(d->book);
    xlsxCalls().format_set_num_format(d->date, "dd/mm/yyyy");
    d->dateTime = xlsxCalls().workbook_add_format(d->book);
    xlsxCalls().format_set_num_format(d->dateTime, "dd/mm/yyyy h:mm AM/PM");
    d->money = xlsxCalls().workbook_add_format(d->book);
    xlsxCalls().format_set_num_format(d->money, "0.00");
}

NewWorkbook::~NewWorkbook()
{
    if (d->book) {
        const CNumbers numbers;
        // Not saved: the file is not left behind half written.
        xlsxCalls().workbook_close(d->book);
        QFile::remove(d->path);
    }
}

void NewWorkbook::writeTitle(qint32 row, int column, const QString &title)
{
    const CNumbers numbers; // the row before is written out now
    const QString text = CellText(title);
    const lxw_error e = xlsxCalls().worksheet_write_string(
        d->sheet, lxw_row_t(row - 1), lxw_col_t(column - 1), text.toUtf8().constData(), d->title);
    if (e != LXW_NO_ERROR)
        fail(e);
    // Bold 12 point against the sheet's 11 point.
    d->measure(column - 1, text.size() * 1.25);
}

void NewWorkbook::write(qint32 row, int column, const QVariant &value)
{
    if (row < 1 || column < 1)
        throw vb::Error(vb::err::ApplicationDefined,
                        QStringLiteral("Application-defined or object-defined error"));
    const lxw_row_t r = lxw_row_t(row - 1);
    const lxw_col_t c = lxw_col_t(column - 1);
    const CNumbers numbers; // this cell, or the row before written out now
    lxw_error e = LXW_NO_ERROR;
    double shown = 0;
    // A cell left empty is still one the sheet has.
    const auto leaveEmpty = [row, column] {
        if (row > LXW_ROW_MAX || column > LXW_COL_MAX)
            fail(LXW_ERROR_WORKSHEET_INDEX_OUT_OF_RANGE);
    };
    if (!value.isValid() || value.isNull()) {
        leaveEmpty();
        return;
    }
    const int type = value.typeId();
    if (type == qMetaTypeId<vb::Currency>()) {
        const vb::Currency money = value.value<vb::Currency>();
        e = xlsxCalls().worksheet_write_number(d->sheet, r, c, money.toDouble(), d->money);
        shown = moneyLength(money);
    } else if (type == QMetaType::QDateTime || type == QMetaType::QDate) {
        const QDateTime when =
            type == QMetaType::QDate ? value.toDate().startOfDay() : value.toDateTime();
        // No date: an empty cell, as Null.
        if (!when.isValid()) {
            leaveEmpty();
            return;
        }
        const bool timed = when.time() != QTime(0, 0);
        // The spreadsheet counts its days from 1900 and takes 1900 for a leap year: it
        // holds no day before 1900, which is written as the text the date's format
        // would show, and numbers the days of January and February 1900 one less.
        const QDate day = when.date();
        if (day.year() < 1900) {
            const QString text =
                QLocale::c().toString(when, timed ? QStringLiteral("dd/MM/yyyy h:mm AP")
                                                  : QStringLiteral("dd/MM/yyyy"));
            e = xlsxCalls().worksheet_write_string(d->sheet, r, c, text.toUtf8().constData(),
                                                   nullptr);
            shown = text.size();
        } else {
            const double serial = vb::toSerial(when) - (day < QDate(1900, 3, 1) ? 1 : 0);
            e = xlsxCalls().worksheet_write_number(d->sheet, r, c, serial,
                                                   timed ? d->dateTime : d->date);
            shown = timed ? 19 : 10;
        }
    } else if (type == QMetaType::Double || type == QMetaType::Float || type == QMetaType::Int ||
               type == QMetaType::UInt || type == QMetaType::LongLong ||
               type == QMetaType::ULongLong || type == QMetaType::Short ||
               type == QMetaType::UShort || type == QMetaType::Long || type == QMetaType::ULong ||
               type == QMetaType::Bool) {
        const double number = value.toDouble();
        // A cell holds no NaN nor infinity (the spreadsheet program finds such a workbook
        // damaged and repairs it): an empty cell, as Null.
        if (!std::isfinite(number)) {
            leaveEmpty();
            return;
        }
        e = xlsxCalls().worksheet_write_number(d->sheet, r, c, number, nullptr);
        shown = numberLength(number);
    } else {
        const QString text = CellText(value.toString());
        e = xlsxCalls().worksheet_write_string(d->sheet, r, c, text.toUtf8().constData(), nullptr);
        shown = text.size();
    }
    if (e != LXW_NO_ERROR)
        fail(e);
    d->measure(c, shown);
}

void NewWorkbook::fitColumns(int first, int last)
{
    const CNumbers numbers;
    for (int column = first; column <= last; ++column) {
        const double characters = d->widths.value(column - 1, 0.0);
        // The characters, and one more for the cell's margins.
        const double width =
            std::min(MaxWidth, characters > 0 ? std::ceil(characters) + 1.0 : LXW_DEF_COL_WIDTH);
        xlsxCalls().worksheet_set_column(d->sheet, lxw_col_t(column - 1), lxw_col_t(column - 1),
                                         width, nullptr);
    }
}

void NewWorkbook::save()
{
    lxw_workbook *book = d->book;
    d->book = nullptr;
    int systemError = 0;
    const lxw_error e = [book, &systemError] {
        const CNumbers numbers;
        errno = 0;
        const lxw_error result = xlsxCalls().workbook_close(book);
        systemError = errno;
        return result;
    }();
    if (e == LXW_NO_ERROR)
        return;
    QFile::remove(d->path);
    // The file named, with the system's reason where the library failed on a file (a full
    // disk, a folder that is not there), else the library's own.
    const bool onAFile = e == LXW_ERROR_CREATING_XLSX_FILE || e == LXW_ERROR_CREATING_TMPFILE ||
                         e == LXW_ERROR_READING_TMPFILE || e == LXW_ERROR_ZIP_FILE_OPERATION ||
                         e == LXW_ERROR_ZIP_CLOSE;
    throw vb::FileNotWritten(d->path, onAFile && systemError != 0
                                          ? QString::fromLocal8Bit(std::strerror(systemError))
                                          : QString::fromUtf8(xlsxCalls().lxw_strerror(e)));
}

QString FreeTemporaryPath(const QString &title, const QString &suffix)
{
    QString stem;
    for (const QChar ch : title.trimmed()) {
        static const QString refused = QStringLiteral("/\\:*?\"<>|");
        stem += (refused.contains(ch) || ch.unicode() < 32) ? QChar(u'_') : ch;
    }
    if (stem.isEmpty())
        stem = QStringLiteral("Workbook");
    const QDir folder(QDir::tempPath());
    QString path = folder.filePath(stem + suffix);
    for (int n = 2; QFileInfo::exists(path); ++n)
        path = folder.filePath(QStringLiteral("%1 (%2)%3").arg(stem).arg(n).arg(suffix));
    return path;
}

} // namespace office
