// The data file in use is never opened outside the engine, nor taken as the target of a
// backup, a PDF, an export or a new data file, nor as an attachment: each path refuses it,
// by any name, with its message, and a transaction of the program keeps its lock on the
// file throughout, as another workstation sees it.
#include "maintenancefixture.h"

#include "access/frmcentreinfo.h"
#include "core/imageprocessor.h"
#include "core/structure.h"
#include "platform/jet/connection.h"
#include "platform/jet/sql/error.h"
#include "platform/mail/message.h"
#include "platform/office/csv.h"
#include "platform/office/docxmerge.h"
#include "platform/office/workbookfile.h"
#include "platform/os/datafileguard.h"
#include "platform/os/folders.h"
#include "platform/ui/picture.h"
#include "platform/vb/error.h"
#include "reports/exports/csvexports.h"
#include "shell/appfiles.h"
#include "shell/backup.h"
#include "shell/frmbackup.h"
#include "shell/frmopen.h"
#include "shell/frmsql.h"
#include "shell/supportscript.h"
#include "platform/ui/forms.h"
#include "platform/ui/htmlview.h"
#include "platform/ui/windowregistry.h"
#include "support/otherworkstation.h"
#include "support/filelocks.h"
#include "support/webwait.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QWebEnginePage>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <span>
#include <stdexcept>
#include <type_traits>
#include <unistd.h>

class DataFileGuardTest : public MaintenanceTest
{
protected:
    void SetUp() override
    {
        MaintenanceTest::SetUp();
        ASSERT_TRUE(QFile::link(dataFile(), dir.file(QStringLiteral("alias.mdb"))));
        ASSERT_TRUE(QFile::link(dataFolder(), dir.file(QStringLiteral("mounted"))));
    }

    // The data file by its own name, through a link to it and through another path to its
    // folder.
    QStringList namesOfTheDataFile() const
    {
        return {dataFile(), dir.file(QStringLiteral("alias.mdb")),
                dir.file(QStringLiteral("mounted/default.mdb"))};
    }

    frmBackup *openBackupWindow()
    {
        ui::Form *f = shell::LoadWindowByName(QStringLiteral("frmBackup"));
        f->showForm();
        return qobject_cast<frmBackup *>(f);
    }

    QString lastBoxText() const
    {
        for (qsizetype i = script->shown().size() - 1; i >= 0; --i)
            if (script->shown()[i].kind == ui::DialogKind::MessageBox)
                return script->shown()[i].text;
        return {};
    }

    // What one path of the program does with a name of the data file, and checks of it.
    struct GuardedPath
    {
        const char *what;
        std::function<void()> run;
    };
    // Runs each; after each, the program still holds its lock on the data file and no
    // scripted answer is left over.
    void runEach(std::span<const GuardedPath> paths)
    {
        for (const GuardedPath &p : paths) {
            SCOPED_TRACE(p.what);
            p.run();
            EXPECT_TRUE(ovix::test::LockedForAnotherProcess(dataFile()));
            EXPECT_EQ(script->pending(), 0);
        }
    }

    QString inUse(const QString &path) const
    {
        return QStringLiteral("The file at ") + path +
               QStringLiteral(" is in use and cannot be replaced. Please choose another file "
                              "name.");
    }
};

namespace {

template <typename E>
QString failureOf(const std::function<void()> &run)
{
    try {
        run();
    } catch (const E &e) {
        if constexpr (std::is_same_v<E, std::runtime_error>)
            return QString::fromStdString(e.what());
        else
            return e.description();
    }
    return {};
}

} // namespace

TEST_F(DataFileGuardTest, EveryPathRefusesTheDataFileAndKeepsTheProgramsLock)
{
    installTemplate();
    const QString other = dir.file(QStringLiteral("other.mdb"));
    makeDataFile(other, QStringLiteral("Other Centre"));
    const QByteArray before = readBytes(other);

    // Another connection of the program in the middle of a save, as a long write holds it.
    jet::Connection saving(jet::connectionStringFor(dataFile()));
    saving.open();
    saving.beginTrans();
    saving.execute(QStringLiteral("UPDATE CentreInfo SET CentreName = 'Saved Meanwhile'"));
    ASSERT_TRUE(ovix::test::LockedForAnotherProcess(dataFile()));
    const QString journal = dataFile() + QStringLiteral("-journal");
    ASSERT_TRUE(QFileInfo::exists(journal));

    const QStringList names = namesOfTheDataFile()
                              << journal << dir.file(QStringLiteral("mounted/default.mdb-journal"));
    for (const QString &path : names) {
        SCOPED_TRACE(path.toStdString());
        const GuardedPath paths[] = {
            {"the PDF check", [&] { EXPECT_FALSE(os::Folders::canWriteFile(path)); }},
            {"an attachment",
             [&] {
                 mail::MailItems items;
                 items.fromAddress = QStringLiteral("office@swim.example");
                 items.attachments = path;
                 EXPECT_EQ(failureOf<std::runtime_error>(
                               [&] { mail::buildMessage(items, QDateTime::currentDateTime()); }),
                           "The attachment \"" + path +
                               "\" is the data file in use and cannot be attached.");
             }},
            {"an export",
             [&] {
                 EXPECT_EQ(failureOf<vb::Error>([&] { csvexports::WriteStudents(path); }),
                           "The file at " + path +
                               " is the data file in use. Please choose another file.");
             }},
            {"a backup of it",
             [&] {
                 EXPECT_EQ(failureOf<jet::Error>([&] { shell::CopyDataFile(dataFile(), path); }),
                           "The data file could not be copied to '" + path +
                               "': the file there is the data file being copied.");
             }},
            {"a backup of another file",
             [&] {
                 EXPECT_EQ(failureOf<jet::Error>([&] { shell::CopyDataFile(other, path); }),
                           "The data file could not be copied to '" + path +
                               "': the file there is the data file in use.");
             }},
            {"a restore over it",
             [&] {
                 EXPECT_EQ(failureOf<jet::Error>([&] { shell::RestoreDataFile(other, path); }),
                           "The data file could not be copied to '" + path +
                               "': the file there is the data file in use.");
             }},
            {"the backup window's target",
             [&] {
                 frmBackup *w = openBackupWindow();
                 const QString proposed = w->lblBackupTarget->text();
                 script->saveFile(path).answer(ui::vbOK).saveFile(QString());
                 w->lblChangeTarget_Click();
                 EXPECT_EQ(lastBoxText(), inUse(path));
                 EXPECT_EQ(script->shown().at(script->shown().size() - 2).title,
                           QStringLiteral("File In Use"));
                 EXPECT_EQ(w->lblBackupTarget->text(), proposed);
             }},
            {"New Data File",
             [&] {
                 script->saveFile(path).answer(ui::vbOK);
                 ui::Forms::shared<frmOpen>()->CreateNewDataFile();
                 EXPECT_EQ(lastBoxText(), inUse(path));
                 EXPECT_EQ(script->shown().last().title, QStringLiteral("File In Use"));
             }},
        };
        runEach(paths);
    }
    EXPECT_TRUE(script->failures().isEmpty());

    saving.commitTrans();
    EXPECT_EQ(queryValue(dataFile(), QStringLiteral("SELECT CentreName FROM CentreInfo")).toString(),
              QStringLiteral("Saved Meanwhile"));
    EXPECT_TRUE(isReadableDataFile(dataFile()));
    EXPECT_EQ(readBytes(other), before);
    EXPECT_TRUE(QDir(dataFolder()).entryList({QStringLiteral("*.part")}, QDir::Files).isEmpty());

    // A proper target still takes the backup.
    const QString backup = dir.file(QStringLiteral("ibackup.mdb"));
    shell::CopyDataFile(dataFile(), backup);
    EXPECT_EQ(queryValue(backup, QStringLiteral("SELECT CentreName FROM CentreInfo")).toString(),
              QStringLiteral("Saved Meanwhile"));
}

// Whatever in the process opens the data file, below every check of the program's own (the
// C library, the C++ streams, Qt's files and pictures, a picture of rich text, the web
// engine's own reading, by a local address with or without a host), the file is not opened
// and closed under a save: each time another workstation still cannot write, and the save
// goes through.
TEST_F(DataFileGuardTest, NothingElseOfTheProcessOpensTheDataFileUnderASave)
{
    jet::Connection saving(jet::connectionStringFor(dataFile()));
    saving.open();
    const QByteArray name = QFile::encodeName(dataFile());
    QUrl withHost = QUrl::fromLocalFile(dataFile());
    withHost.setHost(QStringLiteral("localhost"));
    // The web engine's load, to its end: refused before it began, or read and shown.
    const auto loadIn = [this](auto *page, const std::function<void()> &load) {
        QSignalSpy loaded(page, &std::remove_pointer_t<decltype(page)>::loadFinished);
        try {
            load();
        } catch (const vb::Error &e) {
            EXPECT_EQ(e.description(), os::openDataFileRefusal(dataFile()));
            return;
        }
        EXPECT_TRUE(loaded.count() > 0 || loaded.wait(ovix::test::WebEngineWaitMs));
    };
    const GuardedPath ways[] = {
        {"open",
         [&] {
             const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
             EXPECT_EQ(fd, -1);
             if (fd >= 0)
                 ::close(fd);
         }},
        {"fopen",
         [&] {
             FILE *f = std::fopen(name.constData(), "rb");
             EXPECT_EQ(f, nullptr);
             if (f)
                 std::fclose(f);
         }},
        {"a C++ stream", [&] { EXPECT_FALSE(std::ifstream(name.constData()).is_open()); }},
        {"QFile", [&] { EXPECT_FALSE(QFile(dataFile()).open(QIODevice::ReadOnly)); }},
        {"QImage", [&] { EXPECT_TRUE(QImage(dataFile()).isNull()); }},
        {"a picture in rich text",
         [&] {
             QLabel tip(QStringLiteral("Photo of <img src=\"") + dataFile().toHtmlEscaped() +
                        QStringLiteral("\">"));
             tip.setTextFormat(Qt::RichText);
             tip.adjustSize();
             tip.grab();
         }},
        {"a page of the web engine by file://localhost/",
         [&] {
             QWebEnginePage page;
             loadIn(&page, [&] { page.load(withHost); });
         }},
        {"the web view by file://localhost/",
         [&] {
             ui::HtmlView view;
             loadIn(&view, [&] { view.navigate(withHost.toString()); });
         }},
        {"the web view by file:///",
         [&] {
             ui::HtmlView view;
             loadIn(&view, [&] { view.navigate(QUrl::fromLocalFile(dataFile()).toString()); });
         }},
    };
    for (const GuardedPath &way : ways) {
        SCOPED_TRACE(way.what);
        saving.beginTrans();
        saving.execute(QStringLiteral("UPDATE CentreInfo SET CentreName = '%1'")
                           .arg(QString::fromLatin1(way.what)));
        ASSERT_TRUE(ovix::test::LockedForAnotherProcess(dataFile()));
        way.run();
        EXPECT_TRUE(ovix::test::LockedForAnotherProcess(dataFile()));
        saving.commitTrans();
        EXPECT_EQ(
            queryValue(dataFile(), QStringLiteral("SELECT CentreName FROM CentreInfo")).toString(),
            QString::fromLatin1(way.what));
    }
    EXPECT_TRUE(isReadableDataFile(dataFile()));
}

// A data file that another workstation has open is refused as a backup's target and as
// the name of a new data file, as a restore refuses it; a data file nobody has open is
// only asked about.
TEST_F(DataFileGuardTest, ATargetAnotherWorkstationHasOpenIsRefused)
{
    installTemplate();
    const QString shared = dir.file(QStringLiteral("shared.mdb"));
    makeDataFile(shared, QStringLiteral("Shared Centre"));
    execute(shared,
            QStringLiteral("INSERT INTO Computers (Name, InUse) VALUES ('FRONT-DESK', '1')"));
    ovix::test::OtherWorkstation other({shared});
    ASSERT_TRUE(other.open());
    const QString unused = dir.file(QStringLiteral("unused.mdb"));
    makeDataFile(unused, QStringLiteral("Unused Centre"));

    frmBackup *w = openBackupWindow();
    script->saveFile(shared).answer(ui::vbOK).saveFile(unused).answer(ui::vbYes);
    w->lblChangeTarget_Click();
    EXPECT_EQ(boxTitles(), (QStringList{"File In Use", "Replace Existing File?"}));
    EXPECT_EQ(script->shown().at(1).text, inUse(shared));
    EXPECT_EQ(w->lblBackupTarget->text(), unused);

    script->saveFile(shared).answer(ui::vbOK);
    ui::Forms::shared<frmOpen>()->CreateNewDataFile();
    EXPECT_EQ(boxTitles().last(), QStringLiteral("File In Use"));
    EXPECT_EQ(lastBoxText(), inUse(shared));
    EXPECT_EQ(queryValue(shared, QStringLiteral("SELECT CentreName FROM CentreInfo")).toString(),
              QStringLiteral("Shared Centre"));
    EXPECT_EQ(script->pending(), 0);
}

// What only reads a file the user named (a picture, a template, a data file to merge, an
// import, a script) refuses the data file in use and its journal by any name before
// opening it: a descriptor of its own, closed again, would let go of the program's locks.
TEST_F(DataFileGuardTest, EveryReadingPathRefusesTheDataFileAndKeepsTheProgramsLock)
{
    jet::Connection saving(jet::connectionStringFor(dataFile()));
    saving.open();
    saving.beginTrans();
    saving.execute(QStringLiteral("UPDATE CentreInfo SET CentreName = 'Saved Meanwhile'"));
    ASSERT_TRUE(ovix::test::LockedForAnotherProcess(dataFile()));
    const QString journal = dataFile() + QStringLiteral("-journal");
    const QString photo = dir.file(QStringLiteral("photo.jpg"));
    const QString letters = dir.file(QStringLiteral("letters.docx"));

    const QStringList names = namesOfTheDataFile() << journal;
    for (const QString &path : names) {
        SCOPED_TRACE(path.toStdString());
        const QString refusal = os::openDataFileRefusal(path);
        auto refused = [&](const std::function<void()> &run) {
            EXPECT_EQ(failureOf<vb::Error>(run), refusal);
        };
        const GuardedPath paths[] = {
            {"a picture",
             [&] {
                 QLabel box;
                 refused([&] { ui::LoadPicture(&box, path); });
                 EXPECT_TRUE(box.pixmap().isNull());
             }},
            {"a photo taken in",
             [&] { refused([&] { ImageProcessor::WritePhotoJpeg(path, photo); }); }},
            {"a data file to merge", [&] { refused([&] { office::ReadDataFile(path); }); }},
            {"a workbook template", [&] { refused([&] { office::WorkbookFile book(path); }); }},
            {"a letter template",
             [&] { refused([&] { office::MergeFormLetters(path, {}, letters); }); }},
            {"a document template",
             [&] { refused([&] { office::TemplateCopies copies(path); }); }},
            {"the template's kind",
             [&] {
                 EXPECT_EQ(office::DocumentKindOf(path), office::DocumentKind::Other);
                 EXPECT_EQ(office::DocumentSuffixFor(path), QStringLiteral(".docx"));
             }},
            {"a support script", [&] { refused([&] { shell::ReadSupportScript(path); }); }},
            {"the SQL window's file",
             [&] {
                 auto *w = qobject_cast<frmSQL *>(shell::LoadWindowByName(QStringLiteral("frmSQL")));
                 w->showForm();
                 script->openFile(path).answer(ui::vbOK);
                 w->btnFile_Click();
                 EXPECT_EQ(lastBoxText(), refusal + QStringLiteral(" (Err#70)"));
                 EXPECT_TRUE(w->txtFilePath->text().isEmpty());
                 w->unload();
             }},
            {"the centre's logo",
             [&] {
                 auto *w = ui::Forms::shared<frmCentreInfo>();
                 w->showForm();
                 script->openFile(path).answer(ui::vbOK);
                 w->btnLoadPic_Click();
                 EXPECT_EQ(lastBoxText(), refusal);
                 EXPECT_EQ(script->shown().last().title, QStringLiteral("Oops!"));
                 w->unload();
             }},
        };
        runEach(paths);
    }
    EXPECT_TRUE(script->failures().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(photo));
    EXPECT_FALSE(QFileInfo::exists(letters));

    saving.commitTrans();
    EXPECT_EQ(queryValue(dataFile(), QStringLiteral("SELECT CentreName FROM CentreInfo")).toString(),
              QStringLiteral("Saved Meanwhile"));
    EXPECT_TRUE(isReadableDataFile(dataFile()));
}
