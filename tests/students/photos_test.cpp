#include "core/centresettings.h"
#include "core/imageprocessor.h"
#include "platform/os/ownedfiles.h"
#include "platform/vb/error.h"
#include "students/photos.h"
#include "support/filesizelimit.h"
#include "timetable/fixture/timetablefixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>

#include <functional>
#include <optional>

namespace {

class PhotoTest : public TimetableTest
{
protected:
    // A JPEG of that size in the temporary folder, filled with one colour.
    QString jpeg(int width, int height, QColor colour = Qt::blue,
                 const QString &name = QStringLiteral("source.jpg"))
    {
        QImage image(width, height, QImage::Format_RGB32);
        image.fill(colour);
        const QString path = dir.path() + QLatin1Char('/') + name;
        EXPECT_TRUE(image.save(path, "JPEG"));
        return path;
    }
    static QSize sizeOf(const QString &path) { return QImageReader(path).size(); }
    // The files of a folder, hidden ones included, but for the mark this running copy keeps
    // in a folder it writes in (os::runningMarkIn).
    static QStringList filesIn(const QString &folder)
    {
        QStringList files = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
        files.removeAll(QStringLiteral(".ovixian-%1.run").arg(os::runningMarkIn(folder)));
        return files;
    }
    static long errorOf(const std::function<void()> &f)
    {
        try {
            f();
        } catch (const vb::Error &e) {
            return e.number();
        }
        return 0;
    }
};

TEST_F(PhotoTest, PicturesAreStoredAtMost140PixelsWide)
{
    const struct
    {
        int width, height, storedWidth, storedHeight;
    } cases[] = {
        {300, 400, 140, 187}, // 186.67
        {640, 480, 140, 105},
        {280, 5, 140, 2},     // 2.5 to the even 2
        {140, 90, 140, 90},   // never enlarged
        {60, 200, 60, 200},
        {1400, 3, 140, 1},    // never 0 high
    };
    for (const auto &c : cases) {
        EXPECT_EQ(ImageProcessor::PhotoSize(c.width, c.height),
                  QSize(c.storedWidth, c.storedHeight));
        imodStudents::ImportPersonPhoto(jpeg(c.width, c.height), 7);
        EXPECT_EQ(sizeOf(imodStudents::PersonPhotoFile(7)), QSize(c.storedWidth, c.storedHeight))
            << c.width << "x" << c.height;
    }
}

TEST_F(PhotoTest, TheImportMakesTheFolderAndNamesTheFileByTheFullId)
{
    const QString folder = Global::CentreSettings().DataFilesDirectory() + QStringLiteral("/jpegs");
    QDir(folder).removeRecursively();
    imodStudents::ImportPersonPhoto(jpeg(200, 100), 40000);
    EXPECT_EQ(imodStudents::PersonPhotoFile(40000), folder + QStringLiteral("/40000.jpg"));
    EXPECT_EQ(sizeOf(folder + QStringLiteral("/40000.jpg")), QSize(140, 70));
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList{QStringLiteral("40000.jpg")});
}

// A photographs' folder that cannot be made is told by its name and the system's reason.
TEST_F(PhotoTest, AFolderThatCannotBeMadeIsToldByItsNameAndTheSystemsReason)
{
    const QString folder = Global::CentreSettings().DataFilesDirectory() + QStringLiteral("/jpegs");
    QDir(folder).removeRecursively();
    QFile blocking(folder);
    ASSERT_TRUE(blocking.open(QIODevice::WriteOnly));
    blocking.close();
    const QString source = jpeg(60, 60);
    try {
        imodStudents::ImportPersonPhoto(source, 9);
        ADD_FAILURE() << "imported";
    } catch (const vb::Error &e) {
        EXPECT_EQ(e.number(), vb::err::PathNotFound);
        EXPECT_EQ(e.description(),
                  QStringLiteral("Path not found: there is no folder '%1' (Not a directory)")
                      .arg(folder));
    }
    EXPECT_TRUE(QFile::remove(folder));
}

TEST_F(PhotoTest, AFailedImportKeepsTheOldPhotograph)
{
    imodStudents::ImportPersonPhoto(jpeg(100, 50, Qt::red), 3);
    const QString photo = imodStudents::PersonPhotoFile(3);
    const QByteArray old = [&] {
        QFile f(photo);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    auto unchanged = [&] {
        QFile f(photo);
        return f.open(QIODevice::ReadOnly) && f.readAll() == old;
    };

    // A picture that is not a JPEG, whatever its name.
    QImage png(50, 50, QImage::Format_RGB32);
    png.fill(Qt::green);
    const QString notJpeg = dir.path() + QStringLiteral("/picture.jpg");
    ASSERT_TRUE(png.save(notJpeg, "PNG"));
    EXPECT_EQ(errorOf([&] { imodStudents::ImportPersonPhoto(notJpeg, 3); }), 481);
    EXPECT_TRUE(unchanged());

    // A write that cannot be made whole: files may grow to 300 bytes only (a full disk, say).
    {
        const QString source = jpeg(60, 60, Qt::yellow);
        ovix::test::FileSizeLimit limit(300);
        EXPECT_EQ(errorOf([&] { imodStudents::ImportPersonPhoto(source, 3); }), 75);
    }
    EXPECT_TRUE(unchanged());
    EXPECT_EQ(filesIn(QFileInfo(photo).path()), QStringList{QFileInfo(photo).fileName()});

    imodStudents::ImportPersonPhoto(jpeg(60, 60), 3);
    EXPECT_FALSE(unchanged());
    EXPECT_EQ(filesIn(QFileInfo(photo).path()),
              QStringList{QFileInfo(photo).fileName()}); // nothing beside it
}

// A photograph that cannot be written is told by its own name and the system's reason, never
// by the name of the copy written beside it, and no copy stays beside it.
TEST_F(PhotoTest, AWriteThatFailsIsToldByThePhotographsNameAndTheSystemsReason)
{
    const QString photo = imodStudents::PersonPhotoFile(4);
    const QString folder = QFileInfo(photo).path();
    const struct
    {
        const char *what;
        bool fullDisk; // else a folder stands at the photograph's name
        const char *reason;
    } cases[] = {
        {"a full disk", true, "File too large"},
        {"a folder at the photograph's name", false, "Is a directory"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QString source = jpeg(60, 60, Qt::yellow);
        ASSERT_TRUE(QDir().mkpath(c.fullDisk ? folder : photo + QStringLiteral("/inside")));
        try {
            // Files may grow to 300 bytes only.
            std::optional<ovix::test::FileSizeLimit> limit;
            if (c.fullDisk)
                limit.emplace(300);
            imodStudents::ImportPersonPhoto(source, 4);
            ADD_FAILURE() << "imported";
        } catch (const vb::Error &e) {
            EXPECT_EQ(e.number(), 75);
            EXPECT_EQ(e.description(),
                      QStringLiteral("Path/File access error: '%1' could not be written (%2)")
                          .arg(photo, QString::fromLatin1(c.reason)));
        }
        EXPECT_EQ(filesIn(folder), QStringList());
        QDir(photo).removeRecursively();
    }
}

TEST_F(PhotoTest, DeletingTwiceAndAReadOnlyPhotograph)
{
    imodStudents::ImportPersonPhoto(jpeg(50, 50), 5);
    const QString photo = imodStudents::PersonPhotoFile(5);
    EXPECT_EQ(errorOf([] { imodStudents::DeletePersonPhoto(5); }), 0);
    EXPECT_FALSE(QFileInfo::exists(photo));
    EXPECT_EQ(errorOf([] { imodStudents::DeletePersonPhoto(5); }), vb::err::FileNotFound);

    imodStudents::ImportPersonPhoto(jpeg(50, 50), 5);
    QFile::setPermissions(photo, QFileDevice::ReadOwner | QFileDevice::ReadGroup);
    EXPECT_EQ(errorOf([] { imodStudents::DeletePersonPhoto(5); }), vb::err::PermissionDenied);
    EXPECT_TRUE(QFileInfo::exists(photo));
    QFile::setPermissions(photo, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

} // namespace
