#include "excelexport.h"

#include "platform/office/newworkbook.h"
#include "platform/ui/events.h"
#include "platform/ui/hourglass.h"
#include "platform/ui/opensaved.h"
#include "platform/vb/error.h"

#include <QFile>

#include <chrono>
#include <exception>
#include <future>

namespace Global {

namespace {

// Saves the book; with a step, on a thread of its own while the step is called here
// every few milliseconds. A step that raises is raised once the save is over, the
// file removed.
void saveBook(office::NewWorkbook &book, const QString &path, const ExportStep &step)
{
    if (!step) {
        book.save();
        return;
    }
    std::future<void> saved = std::async(std::launch::async, [&book] { book.save(); });
    std::exception_ptr stopped;
    while (saved.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready) {
        if (stopped)
            continue;
        try {
            step();
        } catch (...) {
            stopped = std::current_exception();
        }
    }
    saved.get();
    if (stopped) {
        QFile::remove(path);
        std::rethrow_exception(stopped);
    }
}

// Writes the workbook through fill, then opens it (or says where it was saved); the
// pointer is the hourglass meanwhile and is put back on every path.
template <typename Fill>
void exportWorkbook(const QString &title, Fill fill, const ExportStep &step = {})
{
    ui::Hourglass wait;
    const QString path = office::FreeTemporaryPath(title, QStringLiteral(".xlsx"));
    office::NewWorkbook book(path);
    book.writeTitle(1, 1, title);
    try {
        fill(book);
    } catch (...) {
        // A stopped export: the rows written so far are let go off the window's thread
        // too (the library writes them out as it closes), and the file removed.
        if (step) {
            const std::exception_ptr stopped = std::current_exception();
            try {
                saveBook(book, path, [] { ui::doEvents(); });
            } catch (...) {
            }
            QFile::remove(path);
            std::rethrow_exception(stopped);
        }
        throw;
    }
    saveBook(book, path, step);
    ui::OpenSavedFile(path);
}

} // namespace

void ExportColumnsToExcel(const QStringList &labels, const QList<double> &values, qint32 count,
                          const QString &title)
{
    if (count < 0 || count > labels.size() || count > values.size())
        throw vb::Error(vb::err::SubscriptOutOfRange, QStringLiteral("Subscript out of range"));
    exportWorkbook(title, [&](office::NewWorkbook &book) {
        for (qint32 i = 0; i < count; ++i) {
            book.write(i + 3, 1, labels.at(i));
            book.write(i + 3, 2, values.at(i));
        }
        book.fitColumns(1, 1);
    });
}

void ExportTableToExcel(const QList<QVariantList> &table, const QString &title, qint32 rows,
                        qint32 columns, const ExportStep &step)
{
    if (rows < 0 || columns < 0 || columns > table.size())
        throw vb::Error(vb::err::SubscriptOutOfRange, QStringLiteral("Subscript out of range"));
    for (qint32 c = 0; c < columns; ++c)
        if (table.at(c).size() < rows)
            throw vb::Error(vb::err::SubscriptOutOfRange, QStringLiteral("Subscript out of range"));
    exportWorkbook(
        title,
        [&](office::NewWorkbook &book) {
            for (qint32 r = 1; r <= rows; ++r) {
                for (qint32 c = 1; c <= columns; ++c)
                    book.write(r + 2, c, table.at(c - 1).at(r - 1));
                if (step)
                    step();
            }
            if (columns > 0)
                book.fitColumns(1, columns);
        },
        step);
}

} // namespace Global
