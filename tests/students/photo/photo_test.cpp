/*
 * Drives the photo import window from a student's record window and checks what ends up on disk,
 * in the open windows and in the message boxes. The usual path is to open the window, choose a
 * file with cmdChange, which previews it and enables cmdCapture, and then save, which stores the
 * JPEG under the person's key and refreshes that person's windows. Replies to file dialogs and
 * message boxes are queued on the script before the call that needs them. The failure cases
 * compare the stored photograph byte by byte with the earlier one. PersonWindow uses Q_OBJECT in a
 * .cpp file, so the moc output has to be included at the end.
 */
#include "access/permissions.h"
#include "core/centresettings.h"
#include "core/imageprocessor.h"
#include "platform/os/systemlibrary.h"
#include "platform/ui/controlarray.h"
#include "platform/ui/forms.h"
#include "platform/ui/msgbox.h"
#include "platform/ui/windowregistry.h"
#include "students/details/frmstudentdetails.h"
#include "students/photo/frmphoto.h"
#include "students/photo/register.h"
#include "students/photos.h"
#include "support/filesizelimit.h"
#include "support/screenshot.h"
#include "timetable/fixture/timetablefixture.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

// Stands in for the family and employee windows: the person's field and picture box.
class PersonWindow : public ui::Form
{
    Q_OBJECT
public:
    // The field argument is the index of the box that holds the person's key. With field 21 and id
    // 40000, box 0 holds 900 and box 21 holds 40000; with field 0, box 0 holds the id itself.
    PersonWindow(const QString &name, int field, const QString &id)
    {
        setObjectName(name);
        setMdiChild(false);
        // The employee window keeps its InstructorID in box 0 and the person in box 21.
        txtField.add(0, new QLineEdit(field == 0 ? id : QStringLiteral("900"), this));
        // Box 0 already exists by now, so a second one is added just for another index.
        if (field != 0)
            txtField.add(field, new QLineEdit(id, this));
        picStudent = new QLabel(this);
        picStudent->setObjectName(QStringLiteral("picStudent"));
    }
    ui::ControlArray<QLineEdit> txtField{QStringLiteral("txtField")};
    QLabel *picStudent;
};

namespace {

// Fixture with two students, Ann and Bob, so a test can tell that an import for one leaves the
// other's windows alone. It registers the photo window for the length of a test and offers helpers
// for opening records and making picture files.
class PhotoWindowTest : public TimetableTest
{
protected:
    void SetUp() override
    {
        TimetableTest::SetUp();
        Global::DateFormat = QStringLiteral("dd/mm/yyyy");
        // Loaded before a record window is opened, as the tests go on to use its import button,
        // which must be enabled.
        Global::LoadCurrentUserRights();
        students::RegisterPhotoWindow();
        // Inserted with a fixed key instead of through addStudent, so that the tests can name
        // 40000 and 40000.jpg outright. The key also lies above 32767, the limit of a signed
        // 16-bit number.
        exec(QStringLiteral("INSERT INTO Students (StudentID, [First Name], [Last Name], Student) "
                            "VALUES (40000, 'Ann', 'Lee', 'Y')"));
        ann = 40000;
        bob = addStudent(QStringLiteral("Bob"), QStringLiteral("Ray"));
    }
    void TearDown() override
    {
        // Goes through all open forms; the cast gives null for other kinds, which are skipped.
        // This runs before the base teardown.
        for (ui::Form *f : ui::Forms::all())
            if (auto *w = qobject_cast<frmStudentDetails *>(f))
                w->cmdSave->setEnabled(false);
        // Registrations outlive the test object, so the one made in SetUp is replaced with an
        // empty one.
        ui::RegisterWindow(QStringLiteral("frmPhoto"), {});
        TimetableTest::TearDown();
    }
    // An id of 0 opens the window for a new student who has not been saved.
    frmStudentDetails *open(qint32 id)
    {
        auto *w = ui::Forms::create<frmStudentDetails>();
        w->LoadUp(id);
        return w;
    }
    // Writes a single-colour image into the test directory. The format argument decides the
    // content whatever the name says, which lets a test put PNG data in a .jpg file. The check is
    // an EXPECT because ASSERT macros need a function returning void.
    QString picture(const QString &name, int width, int height, const char *format = "JPEG")
    {
        QImage image(width, height, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        const QString path = dir.path() + QLatin1Char('/') + name;
        EXPECT_TRUE(image.save(path, format));
        return path;
    }
    // Gives null when the window is not open, so tests use it both to get the window and to see
    // that it has closed.
    static frmPhoto *photoWindow()
    {
        return qobject_cast<frmPhoto *>(ui::Forms::find(QStringLiteral("frmPhoto")));
    }
    // A file that cannot be opened gives an empty array, the same as an empty file.
    QByteArray bytes(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    qint32 ann = 0, bob = 0;
};

TEST_F(PhotoWindowTest, AnImportShowsInThePersonsOpenWindowsOnly)
{
    // Ann's record is open twice, since an import has to reach each of her windows and not just
    // the one it was started from.
    frmStudentDetails *annRecord = open(ann);
    frmStudentDetails *annAgain = open(ann);
    frmStudentDetails *bobRecord = open(bob);
    auto *annFamily = new PersonWindow(QStringLiteral("frmFamDetails"), 0, QString::number(ann));
    annFamily->load();
    auto *bobFamily = new PersonWindow(QStringLiteral("frmFamDetails"), 0, QString::number(bob));
    bobFamily->load();
    // Box 0 of this window holds 900, so it gets the picture only if box 21 is the one read for
    // the person.
    auto *annEmployee = new PersonWindow(QStringLiteral("frmEmpDetails"), 21, QString::number(ann));
    annEmployee->load();

    ASSERT_TRUE(annRecord->btnLoadPic->isEnabled());
    QTest::mouseDClick(annRecord->picStudent, Qt::LeftButton);
    frmPhoto *w = photoWindow();
    ASSERT_TRUE(w);
    EXPECT_EQ(w->caption(), QStringLiteral("Import Student/Employee Photo"));
    EXPECT_EQ(w->Label2->text(), QStringLiteral("Import Photo"));
    EXPECT_EQ(w->txtID->text(), QStringLiteral("40000"));
    EXPECT_EQ(w->lblCurrent->text(), QStringLiteral("Ann Lee"));
    EXPECT_FALSE(w->cmdCapture->isEnabled());
    EXPECT_EQ(w->cmdChange->text(), QStringLiteral("Change"));
    EXPECT_EQ(w->cmdCapture->text(), QStringLiteral("Save"));
    EXPECT_EQ(w->cmdClose->text(), QStringLiteral("Cancel"));
    QStringList labels;
    for (QLabel *l : w->findChildren<QLabel *>())
        labels << l->text();
    EXPECT_TRUE(labels.contains(QStringLiteral("From:")));
    EXPECT_TRUE(labels.contains(QStringLiteral("Student:")));

    // Nothing chosen yet: Save does nothing.
    EXPECT_FALSE(w->cmdCapture_Click());
    const QString source = picture(QStringLiteral("ann.jpg"), 300, 400);
    // The path is queued first; cmdChange_Click then gets it from the file dialog without waiting
    // for a user.
    script->openFile(source);
    w->cmdChange_Click();
    EXPECT_EQ(script->shown().last().title, QStringLiteral("Locate Photo File"));
    EXPECT_EQ(w->txtFrom->text(), source);
    EXPECT_FALSE(w->Picture1->pixmap().isNull());
    EXPECT_TRUE(w->cmdCapture->isEnabled());
    ovix::test::saveScreenshot(w, QStringLiteral("frmPhoto"));

    // A successful save closes the window, so w must not be used after this.
    w->cmdCapture->click();
    EXPECT_EQ(photoWindow(), nullptr);
    // The one entry is the file dialog itself, which the script records along with message boxes.
    EXPECT_EQ(script->shown().size(), 1) << "no message";
    const QString photo = imodStudents::PersonPhotoFile(ann);
    EXPECT_TRUE(photo.endsWith(QStringLiteral("/jpegs/40000.jpg")));
    // The 300 x 400 picture is scaled to a width of 140 with its proportions kept: 400 * 140 / 300
    // = 186.7, rounded to 187.
    for (QLabel *shown : {annRecord->picStudent, annAgain->picStudent, annFamily->picStudent,
                          annEmployee->picStudent})
        EXPECT_EQ(shown->pixmap().size(), QSize(140, 187));
    EXPECT_TRUE(bobRecord->picStudent->pixmap().isNull());
    EXPECT_TRUE(bobFamily->picStudent->pixmap().isNull());
    annFamily->unload();
    bobFamily->unload();
    annEmployee->unload();
}

TEST_F(PhotoWindowTest, FilesThatCannotBeImported)
{
    frmStudentDetails *record = open(ann);
    picture(QStringLiteral("old.jpg"), 100, 100);
    imodStudents::ImportPersonPhoto(dir.path() + QStringLiteral("/old.jpg"), ann);
    // The bytes of a first, good import are the yardstick for the failures below: after a refused
    // save the stored file must still equal them.
    const QByteArray old = bytes(imodStudents::PersonPhotoFile(ann));
    record->btnLoadPic->click();
    frmPhoto *w = photoWindow();
    ASSERT_TRUE(w);

    // Not a picture at all, and a file that is not there.
    const QString text = dir.path() + QStringLiteral("/notes.jpg");
    {
        QFile f(text);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not a picture");
    }
    // Two replies are queued, the path for the file dialog and then OK for the error box that
    // follows it.
    script->openFile(text).answer(ui::vbOK);
    w->cmdChange_Click();
    EXPECT_EQ(script->shown().last().text,
              QStringLiteral("This file is not a valid picture file. Please try again."));
    EXPECT_EQ(script->shown().last().title, QStringLiteral("Oops!"));
    // A file that fails to preview must not leave Save enabled.
    EXPECT_FALSE(w->cmdCapture->isEnabled());
    script->openFile(dir.path() + QStringLiteral("/gone.jpg")).answer(ui::vbOK);
    w->cmdChange_Click();
    EXPECT_EQ(script->shown().last().text,
              QStringLiteral("The following error occurred when loading the picture - File not "
                             "found (Err #53)"));

    // A picture the preview shows that is no JPEG: refused, the old photograph stays.
    const QString png = picture(QStringLiteral("drawing.jpg"), 200, 200, "PNG");
    script->openFile(png).answer(ui::vbOK);
    w->cmdChange_Click();
    ASSERT_TRUE(w->cmdCapture->isEnabled());
    // Called directly instead of through a click, to get at the result: false means nothing was
    // imported and the window stays open for another choice.
    EXPECT_FALSE(w->cmdCapture_Click());
    EXPECT_EQ(script->shown().last().text,
              QStringLiteral("The file you specified is not a JPEG picture that can be read. "
                             "Please choose a JPEG file."));
    EXPECT_EQ(photoWindow(), w);
    EXPECT_EQ(bytes(imodStudents::PersonPhotoFile(ann)), old);

    // The chosen file disappears before Save.
    const QString jpeg = picture(QStringLiteral("new.jpg"), 50, 50);
    script->openFile(jpeg);
    w->cmdChange_Click();
    // The file was valid when chosen, so Save is enabled; the import goes back to the disk and has
    // to cope with the file being gone.
    QFile::remove(jpeg);
    script->answer(ui::vbOK);
    EXPECT_FALSE(w->cmdCapture_Click());
    EXPECT_EQ(script->shown().last().text,
              QStringLiteral("The file you specified could not be found"));
    EXPECT_EQ(photoWindow(), w);

    // The picture library cannot be loaded: told in one box naming it, the old photograph
    // stays.
    {
        // Holds for this block only, so the write test further down has the real library again.
        const os::SystemLibrary::Override missing(ImageProcessor::library(),
                                                  "libovixian-none.so.3");
        script->openFile(picture(QStringLiteral("new.jpg"), 50, 50)).answer(ui::vbOK);
        w->cmdChange_Click();
        // Counted after the file was chosen, so the dialog is already included and the one extra
        // entry is the error box.
        const qsizetype before = script->shown().size();
        EXPECT_FALSE(w->cmdCapture_Click());
        ASSERT_EQ(script->shown().size(), before + 1);
        EXPECT_TRUE(script->shown().last().text.startsWith(
            QStringLiteral("An error occurred when saving the image to disk. (Err#48 - Pictures "
                           "cannot be read or written: the library that does it "
                           "(libovixian-none.so.3) could not be loaded.")))
            << script->shown().last().text.toStdString();
        EXPECT_EQ(bytes(imodStudents::PersonPhotoFile(ann)), old);
        EXPECT_EQ(photoWindow(), w);
    }

    // A write that fails (files may grow to 300 bytes only): the import's own message, the
    // old photograph stays.
    script->openFile(picture(QStringLiteral("new.jpg"), 50, 50)).answer(ui::vbOK);
    w->cmdChange_Click();
    {
        // Set after the test's own picture has been written and chosen, because the limit would
        // apply to that write as well. It ends with the block, before the results are read.
        ovix::test::FileSizeLimit limit(300);
        EXPECT_FALSE(w->cmdCapture_Click());
    }
    EXPECT_TRUE(script->shown().last().text.startsWith(
        QStringLiteral("An error occurred when saving the image to disk. (Err#75 - ")));
    EXPECT_TRUE(script->shown().last().text.endsWith(
        QStringLiteral("). The image may not have saved correctly. ")));
    // A write that broke off halfway must not have cut short or replaced the earlier photograph.
    EXPECT_EQ(bytes(imodStudents::PersonPhotoFile(ann)), old);
    EXPECT_EQ(photoWindow(), w);
    w->cmdClose->click();
    EXPECT_EQ(photoWindow(), nullptr);
}

TEST_F(PhotoWindowTest, TheRecordWindowsPhotographActions)
{
    // An unsaved student: refused, nothing opens.
    frmStudentDetails *fresh = open(0);
    script->answer(ui::vbOK);
    QTest::mouseDClick(fresh->picStudent, Qt::LeftButton);
    ASSERT_EQ(script->shown().size(), 1);
    EXPECT_EQ(script->shown()[0].title, QStringLiteral("Sorry, not just now"));
    EXPECT_EQ(script->shown()[0].text,
              QStringLiteral("You must save the new student before importing an image file."));
    EXPECT_EQ(photoWindow(), nullptr);

    // Imported before the record is opened, so the window has to find the photograph by itself
    // while loading.
    imodStudents::ImportPersonPhoto(picture(QStringLiteral("a.jpg"), 80, 60), ann);
    frmStudentDetails *record = open(ann);
    ASSERT_FALSE(record->picStudent->pixmap().isNull());
    EXPECT_EQ(record->btnDelPic->text(), QStringLiteral("Delete Student Image"));
    EXPECT_EQ(record->btnLoadPic->text(), QStringLiteral("Import Image from File"));

    // Read-only: the file and the picture stay.
    const QString photo = imodStudents::PersonPhotoFile(ann);
    // On Linux a read-only file can still be removed from a writable directory, so the refusal has
    // to come from a look at the file's own permissions.
    QFile::setPermissions(photo, QFileDevice::ReadOwner);
    script->answer(ui::vbOK);
    record->btnDelPic->click();
    EXPECT_EQ(script->shown().last().title, QStringLiteral("Oops! Delete Image Error"));
    EXPECT_EQ(script->shown().last().text, QStringLiteral("Permission denied(#70)"));
    EXPECT_TRUE(QFileInfo::exists(photo));
    EXPECT_FALSE(record->picStudent->pixmap().isNull());
    // Without write permission back, the next click would be refused again.
    QFile::setPermissions(photo, QFileDevice::ReadOwner | QFileDevice::WriteOwner);

    // A deletion that works shows no message, so the count must be the same after the click.
    const int boxes = int(script->shown().size());
    record->btnDelPic->click();
    EXPECT_EQ(script->shown().size(), boxes);
    EXPECT_FALSE(QFileInfo::exists(photo));
    EXPECT_TRUE(record->picStudent->pixmap().isNull());
    // The third click finds no file; that is reported in a box, so a reply is queued for it.
    script->answer(ui::vbOK);
    record->btnDelPic->click();
    EXPECT_EQ(script->shown().last().title, QStringLiteral("Problem"));
    EXPECT_EQ(script->shown().last().text,
              QStringLiteral("The student's image file could not be found. The file may have "
                             "been moved or removed."));
}

} // namespace

#include "photo_test.moc"
