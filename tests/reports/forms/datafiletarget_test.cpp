// The data file in use given as the PDF file of a printed form or of the report viewer, or
// as the address of the web browser, while another connection of the program holds a
// save open: each is refused with the guard's message before anything opens the file, so
// that the save keeps its lock (as another workstation sees it) and the file stays whole.
#include "core/centresettings.h"
#include "core/globaldata.h"
#include "core/globalsettings.h"
#include "core/lookups.h"
#include "datafile.h"
#include "platform/jet/connection.h"
#include "platform/jet/recordset.h"
#include "platform/os/datafileguard.h"
#include "platform/ui/dialogscript.h"
#include "platform/ui/forms.h"
#include "platform/ui/htmlview.h"
#include "platform/ui/msgbox.h"
#include "platform/ui/printers.h"
#include "printtarget.h"
#include "reports/forms/frmrptconfslip.h"
#include "reports/forms/frmrptdetailsform.h"
#include "reports/forms/frmrptreceipt.h"
#include "reports/viewer/frmreportviewer.h"
#include "shell/frmbrowser.h"
#include "studentstable.h"
#include "support/filelocks.h"
#include "support/restore.h"
#include "support/webwait.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPdfWriter>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <functional>
#include <sqlite3.h>

namespace {

class DataFileTarget : public DataFileTest
{
protected:
    void SetUp() override
    {
        DataFileTest::SetUp();
        createCentreInfo();
        Global::CentreSettings().LoadSettingsFromDb();
        frmRptDetailsForm::Register();
        CreateStudentsTableForDetailsForm();
        Global::DbConnection().execute("INSERT INTO Students (StudentID) VALUES (1)");
    }
    void TearDown() override
    {
        ui::Forms::unloadAll(ui::CloseReason::Code);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        Global::SetDetailsFormMaker({});
        DataFileTest::TearDown();
    }

    // A PDF of one page, for the viewer to show.
    QString pdfFile(const char *name)
    {
        const QString path = dir.file(QLatin1String(name));
        QPdfWriter writer(path);
        QPainter painter(&writer);
        painter.drawText(100, 100, QStringLiteral("Class List"));
        painter.end();
        return path;
    }

    // Runs `path` while another connection of the program holds a save open on the data
    // file, "Save as PDF…" the current printer: the save keeps its lock throughout, as
    // another process sees it, every box asked for is shown, and the file is whole with the
    // save's change once it commits.
    void whileASaveIsOpen(const std::function<void()> &path)
    {
        if (PdfPrintTarget::machineHasPrinters())
            GTEST_SKIP() << "this machine has printers";
        ovix::test::Restore restore;
        restore.undo([before = ui::Printers::currentName()] { ui::Printers::setCurrent(before); });
        ASSERT_TRUE(ui::Printers::setCurrent(ui::Printers::saveAsPdfName()));
        jet::Connection saving(jet::connectionStringFor(dataFile));
        saving.open();
        saving.beginTrans();
        saving.execute(QStringLiteral("UPDATE CentreInfo SET CentreName = 'Saved Meanwhile'"));
        ASSERT_TRUE(ovix::test::LockedForAnotherProcess(dataFile));
        const qint64 size = QFileInfo(dataFile).size();

        path();
        EXPECT_TRUE(ovix::test::LockedForAnotherProcess(dataFile));
        EXPECT_EQ(QFileInfo(dataFile).size(), size);
        EXPECT_EQ(script.pending(), 0);
        EXPECT_TRUE(script.failures().isEmpty()) << qPrintable(script.failures().join('\n'));

        saving.commitTrans();
        saving.close();
        EXPECT_EQ(integrity(dataFile), QStringLiteral("ok"));
        jet::Recordset rs(Global::DbConnection(),
                          QStringLiteral("SELECT CentreName FROM CentreInfo"));
        EXPECT_EQ(rs.value(0).toString(), QStringLiteral("Saved Meanwhile"));
    }
    QString refusal() const { return os::openDataFileRefusal(dataFile); }
    QString lastText() const
    {
        return script.shown().isEmpty() ? QString() : script.shown().last().text;
    }
    // A browser window showing a page of its own, before it is given the data file.
    frmBrowser *browserAt(const QString &page)
    {
        auto *browser = ui::Forms::create<frmBrowser>();
        QSignalSpy loaded(browser->brwWebBrowser, &ui::HtmlView::loadFinished);
        browser->Navigate(page);
        EXPECT_TRUE(loaded.wait(ovix::test::WebEngineWaitMs));
        return browser;
    }
    // A page that leads the engine itself to the data file (`lead` holds "%1" for its
    // address): refused as the engine asks for it, and told once the page has loaded.
    void pageLeadingTo(const char *name, const char *lead)
    {
        const QString page =
            dir.write(name, QString::fromLatin1(lead)
                                .arg(QString::fromUtf8(QUrl::fromLocalFile(dataFile).toEncoded()))
                                .toUtf8());
        script.answer(ui::vbOK);
        frmBrowser *browser = browserAt(page);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !script.shown().isEmpty(); },
                                    ovix::test::WebEngineWaitMs));
        EXPECT_EQ(lastText(), refusal());
        browser->unload();
    }

    ui::DialogScript script{ui::DialogScript::Mode::Record};

    static QString integrity(const QString &path)
    {
        sqlite3 *db = nullptr;
        QString result;
        if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY,
                            nullptr) == SQLITE_OK) {
            sqlite3_stmt *st = nullptr;
            if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &st, nullptr) == SQLITE_OK &&
                sqlite3_step(st) == SQLITE_ROW)
                result =
                    QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)));
            sqlite3_finalize(st);
        }
        sqlite3_close(db);
        return result;
    }
};

} // namespace

TEST_F(DataFileTarget, TheReceiptRefusesItAsItsPdf)
{
    whileASaveIsOpen([&] {
        auto *r = ui::Forms::shared<frmRptReceipt>();
        r->txtReceivedFrom->setProperty("text", QStringLiteral("Anna Lee"));
        r->txtStaffName->setProperty("text", QStringLiteral("Pat Kerr"));
        r->showForm();
        script.saveFile(dataFile).answer(ui::vbOK);
        r->Command1->click();
        EXPECT_EQ(lastText(), refusal() + QStringLiteral(" (Err#70)."));
        EXPECT_TRUE(r->Command1->isVisibleTo(r));
    });
}

TEST_F(DataFileTarget, TheConfirmationSlipRefusesItAsItsPdf)
{
    whileASaveIsOpen([&] {
        auto *slip = ui::Forms::shared<frmRptConfSlip>();
        slip->showForm();
        script.saveFile(dataFile).answer(ui::vbOK);
        slip->Command1->click();
        EXPECT_EQ(lastText(), refusal() + QStringLiteral(" (Err#70)"));
    });
}

TEST_F(DataFileTarget, TheDetailsFormRefusesItAsItsPdf)
{
    whileASaveIsOpen([&] {
        script.saveFile(dataFile).answer(ui::vbOK);
        Global::FillDetailsForm(1, true, false);
        EXPECT_EQ(lastText(), refusal() + QStringLiteral(" (Err#70)"));
    });
}

// The viewer prints a PDF it shows by drawing its pages: refused as the printer is made,
// before anything is drawn.
TEST_F(DataFileTarget, TheViewerShowingAPdfRefusesItAsThePrintsPdf)
{
    const QString shown = pdfFile("class list.pdf");
    whileASaveIsOpen([&] {
        mReports::ShowReportFile(shown);
        auto *v =
            qobject_cast<frmReportViewer *>(ui::Forms::find(QStringLiteral("frmReportViewer")));
        ASSERT_NE(v, nullptr);
        ASSERT_TRUE(v->brw->isShowingPdf());
        QSignalSpy printed(v->brw, &ui::HtmlView::printFinished);
        script.printer(ui::Printers::saveAsPdfName()).saveFile(dataFile).answer(ui::vbOK);
        v->cmdPrint->click();
        EXPECT_EQ(lastText(), refusal());
        EXPECT_TRUE(printed.isEmpty());
        v->unload();
    });
}

// Typed into the address box, as a path and as a file address, the data file is refused
// once for each Return and each keypad Enter, the key arriving where the window's focus is
// as a user's does, and the page shown stays.
TEST_F(DataFileTarget, TheBrowsersAddressRefusesIt)
{
    const QString page = dir.write(
        "page.html", "<html><head><title>Timetable</title></head><body>Rows</body></html>");
    // A data file of some size, as every real one is: more than a quarter of the part limit,
    // which the view reads itself to plan its parts.
    ovix::test::Restore restore;
    restore.undo([limit = ui::HtmlView::partLimit()] { ui::HtmlView::setPartLimit(limit); });
    ui::HtmlView::setPartLimit(QFileInfo(dataFile).size());
    whileASaveIsOpen([&] {
        frmBrowser *browser = browserAt(page);
        const QUrl shown = browser->brwWebBrowser->url();
        const struct
        {
            Qt::Key key;
            Qt::KeyboardModifiers modifiers;
        } keys[] = {{Qt::Key_Return, Qt::NoModifier}, {Qt::Key_Enter, Qt::KeypadModifier}};
        for (const QString &typed : {dataFile, QUrl::fromLocalFile(dataFile).toString()}) {
            for (const auto &k : keys) {
                SCOPED_TRACE(typed.toStdString() + (k.key == Qt::Key_Enter ? " Enter" : " Return"));
                const qsizetype before = script.shown().size();
                script.answer(ui::vbOK);
                browser->cboAddress->setFocus();
                browser->cboAddress->setEditText(typed);
                QWidget *focus = browser->focusWidget();
                ASSERT_NE(focus, nullptr);
                QTest::keyClick(focus, k.key, k.modifiers);
                EXPECT_EQ(script.shown().size(), before + 1);
                EXPECT_EQ(lastText(), refusal());
                EXPECT_EQ(browser->brwWebBrowser->url(), shown);
                EXPECT_FALSE(browser->brwWebBrowser->isBusy());
            }
        }
        browser->unload();
    });
}

// A page the browser shows that goes on to the data file, or shows it as a picture.
TEST_F(DataFileTarget, APageInTheBrowserCannotReachIt)
{
    whileASaveIsOpen([&] {
        pageLeadingTo("onwards.html", "<html><head><meta http-equiv=\"refresh\" "
                                      "content=\"0; url=%1\"></head><body>Moved</body></html>");
    });
}

TEST_F(DataFileTarget, APictureOfAPageInTheBrowserCannotBeIt)
{
    whileASaveIsOpen(
        [&] { pageLeadingTo("pictured.html", "<html><body><img src=\"%1\"></body></html>"); });
}
