#include "platform/os/systemlibrary.h"
#include "platform/ui/pdfmerge.h"
#include "support/tempdir.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfWriter>
#include <QPointer>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <dlfcn.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#define POINTERHOLDER_TRANSITION 4
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFWriter.hh>

namespace {

// A PDF file of `pages` pages, each holding "<name> page <n>".
QString writePdf(ovix::test::TempDir &dir, const QString &name, int pages)
{
    const QString path = dir.file(name + QStringLiteral(".pdf"));
    QPdfWriter writer(path);
    writer.setTitle(name);
    QPainter painter(&writer);
    for (int p = 1; p <= pages; ++p) {
        if (p > 1)
            writer.newPage();
        painter.drawText(200, 400, QStringLiteral("%1 page %2").arg(name).arg(p));
    }
    return path;
}

} // namespace

// The pages of every file, in order, with their text; a file that is no PDF leaves the
// output unwritten.
TEST(PdfMerge, PutsThePagesOfTheFilesTogetherInOrder)
{
    ovix::test::TempDir dir;
    const QStringList inputs = {writePdf(dir, QStringLiteral("First"), 2),
                                writePdf(dir, QStringLiteral("Second"), 1),
                                writePdf(dir, QStringLiteral("Third"), 3)};
    const QString merged = dir.file(QStringLiteral("merged.pdf"));
    ASSERT_TRUE(ui::MergePdfFiles(inputs, merged));
    QPdfDocument doc;
    ASSERT_EQ(doc.load(merged), QPdfDocument::Error::None);
    const QStringList expected = {"First page 1", "First page 2", "Second page 1",
                                  "Third page 1", "Third page 2", "Third page 3"};
    ASSERT_EQ(doc.pageCount(), expected.size());
    for (int p = 0; p < doc.pageCount(); ++p)
        EXPECT_EQ(doc.getAllText(p).text().trimmed(), expected.at(p)) << p;

    const QString broken = dir.write(QStringLiteral("broken.pdf"), "%PDF-1.4\nnot a table");
    const QString other = dir.file(QStringLiteral("other.pdf"));
    EXPECT_FALSE(ui::MergePdfFiles({inputs.at(0), broken}, other));
    EXPECT_FALSE(QFile::exists(other));
}

// qpdf is loaded at the first join: one that cannot be loaded fails each join, writes
// nothing and is told by its name and the loader's reason; once it can be, joins work.
TEST(PdfMerge, ALibraryThatCannotBeLoadedFailsTheJoinSayingWhich)
{
    ovix::test::TempDir dir;
    const QStringList inputs = {writePdf(dir, QStringLiteral("First"), 1)};
    const QString merged = dir.file(QStringLiteral("merged.pdf"));
    {
        const os::SystemLibrary::Override missing(ui::PdfLibrary(), "libovixian-none.so.29");
        for (int join = 0; join < 2; ++join) {
            EXPECT_FALSE(ui::MergePdfFiles(inputs, merged));
            const QString why = ui::PdfLibraryFailure();
            EXPECT_TRUE(why.startsWith(
                QStringLiteral("PDF files cannot be joined: the library that joins them "
                               "(libovixian-none.so.29) could not be loaded.\r\n")))
                << why.toStdString();
            EXPECT_TRUE(why.contains(QStringLiteral("cannot open shared object file")))
                << why.toStdString();
        }
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"First.pdf"});
    }
    EXPECT_TRUE(ui::MergePdfFiles(inputs, merged));
    EXPECT_TRUE(ui::PdfLibraryFailure().isEmpty());
    EXPECT_TRUE(QFile::exists(merged));
}

// A join that could not load qpdf does not keep the program from finding it later: a
// library installed after the failure is loaded at the next join, which says nothing of
// the earlier failure.
TEST(PdfMerge, ALibraryInstalledAfterAFailedJoinIsLoadedAtTheNext)
{
    ovix::test::TempDir dir;
    Dl_info real{};
    ASSERT_NE(dladdr(dlsym(RTLD_DEFAULT, "qpdf_init"), &real), 0);
    const QStringList inputs = {writePdf(dir, QStringLiteral("First"), 1)};
    const QString merged = dir.file(QStringLiteral("merged.pdf"));
    const QString later = dir.file(QStringLiteral("libqpdf-later.so"));
    const os::SystemLibrary::Override notYet(ui::PdfLibrary(), QFile::encodeName(later));
    EXPECT_FALSE(ui::MergePdfFiles(inputs, merged));
    EXPECT_TRUE(ui::PdfLibraryFailure().contains(later)) << ui::PdfLibraryFailure().toStdString();
    EXPECT_FALSE(QFile::exists(merged));

    ASSERT_TRUE(QFile::link(QFile::decodeName(real.dli_fname), later));
    EXPECT_TRUE(ui::MergePdfFiles(inputs, merged));
    EXPECT_TRUE(ui::PdfLibraryFailure().isEmpty()) << ui::PdfLibraryFailure().toStdString();
    QPdfDocument doc;
    ASSERT_EQ(doc.load(merged), QPdfDocument::Error::None);
    EXPECT_EQ(doc.pageCount(), 1);
}

// Files as other producers write them: Qt's writer, and files rewritten with object
// streams and a cross-reference stream, linearized or not, as PDF tools write them.
TEST(PdfMerge, JoinsFilesOfOtherProducers)
{
    ovix::test::TempDir dir;
    const auto rewritten = [&dir](const QString &name, int pages, bool linearized) {
        const QString path = writePdf(dir, name, pages);
        const QByteArray out = QFile::encodeName(dir.file(name + QStringLiteral("-new.pdf")));
        QPDF pdf;
        pdf.processFile(QFile::encodeName(path).constData());
        QPDFWriter writer(pdf, out.constData());
        writer.setObjectStreamMode(qpdf_o_generate);
        writer.setLinearization(linearized);
        writer.write();
        return QFile::decodeName(out);
    };
    const QStringList inputs = {rewritten(QStringLiteral("Streams"), 2, false),
                                writePdf(dir, QStringLiteral("Plain"), 1),
                                rewritten(QStringLiteral("Linear"), 2, true)};
    for (const QString &input : inputs.mid(0, 1) + inputs.mid(2)) {
        QFile f(input);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_TRUE(f.readAll().contains("/ObjStm")) << qPrintable(input);
    }
    const QString merged = dir.file(QStringLiteral("merged.pdf"));
    ASSERT_TRUE(ui::MergePdfFiles(inputs, merged));
    QPdfDocument doc;
    ASSERT_EQ(doc.load(merged), QPdfDocument::Error::None);
    const QStringList expected = {"Streams page 1", "Streams page 2", "Plain page 1",
                                  "Linear page 1", "Linear page 2"};
    ASSERT_EQ(doc.pageCount(), expected.size());
    for (int p = 0; p < doc.pageCount(); ++p)
        EXPECT_EQ(doc.getAllText(p).text().trimmed(), expected.at(p)) << p;

    // An output that cannot be written: false, and the files read stay as they were.
    EXPECT_FALSE(ui::MergePdfFiles(inputs, inputs.at(1) + QStringLiteral("/merged.pdf")));
}

// Put together aside, the files are read and written off the calling thread: its events
// run while a file is still to be read (a pipe, whose writer waits for them to have run),
// and the result comes afterwards on the calling thread; the pages of plain files come
// whole; a context gone before the end hears nothing.
TEST(PdfMerge, PutTogetherAsideTheCallersEventsRunMeanwhile)
{
    ovix::test::TempDir dir;
    const QStringList inputs = {writePdf(dir, QStringLiteral("First"), 2),
                                writePdf(dir, QStringLiteral("Second"), 1)};
    {
        SCOPED_TRACE("held by a pipe");
        const QString pipe = dir.file(QStringLiteral("held.pdf"));
        ASSERT_EQ(mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
        std::atomic_bool eventsRan = false;
        // The pipe is opened for writing (and closed: an empty file) only once the events
        // ran: a join on the calling thread would wait in its open until the bound.
        std::thread writer([&] {
            const QDeadlineTimer bound(60000);
            while (!eventsRan && !bound.hasExpired())
                QThread::msleep(2);
            // Opened once its reader has (never waiting for a reader that is not coming).
            int end = -1;
            for (const QDeadlineTimer opening(60000); end < 0 && !opening.hasExpired();) {
                end = ::open(QFile::encodeName(pipe).constData(), O_WRONLY | O_NONBLOCK);
                if (end < 0)
                    QThread::msleep(2);
            }
            if (end >= 0)
                ::close(end);
        });
        QTimer::singleShot(0, [&] { eventsRan = true; });
        bool told = false, ranFirst = false;
        QThread *toldOn = nullptr;
        QObject context;
        ui::MergePdfFilesAside({inputs.at(0), pipe}, dir.file(QStringLiteral("held-merged.pdf")),
                               &context, [&](bool) {
                                   told = true;
                                   ranFirst = eventsRan;
                                   toldOn = QThread::currentThread();
                               });
        EXPECT_FALSE(told);
        const bool came = QTest::qWaitFor([&] { return told; }, 100000);
        writer.join();
        ASSERT_TRUE(came);
        EXPECT_TRUE(ranFirst);
        EXPECT_EQ(toldOn, QCoreApplication::instance()->thread());
    }
    {
        SCOPED_TRACE("plain files");
        QObject context;
        int told = 0;
        bool joined = false;
        const QString merged = dir.file(QStringLiteral("merged.pdf"));
        ui::MergePdfFilesAside(inputs, merged, &context, [&](bool ok) {
            ++told;
            joined = ok;
        });
        ASSERT_TRUE(QTest::qWaitFor([&] { return told > 0; }, 100000));
        EXPECT_EQ(told, 1);
        EXPECT_TRUE(joined);
        QPdfDocument doc;
        ASSERT_EQ(doc.load(merged), QPdfDocument::Error::None);
        EXPECT_EQ(doc.pageCount(), 3);
    }
    {
        SCOPED_TRACE("context gone");
        bool told = false;
        auto *context = new QObject;
        const QPointer<QThread> thread = ui::MergePdfFilesAside(
            inputs, dir.file(QStringLiteral("unheard.pdf")), context, [&](bool) { told = true; });
        delete context;
        ASSERT_TRUE(thread);
        thread->wait();
        ASSERT_TRUE(QTest::qWaitFor([&] { return thread.isNull(); }, 100000)); // it deletes itself
        EXPECT_FALSE(told);
    }
}
