#include "core/imageprocessor.h"
#include "platform/os/ownedfiles.h"
#include "platform/os/systemlibrary.h"
#include "platform/vb/error.h"
#include "support/filesizelimit.h"
#include "support/tempdir.h"

#include <QDir>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <optional>
#include <thread>

namespace {

// A logo of two halves, red and blue, written as a JPEG and read back as the
// program reads a logo file.
QPixmap jpegLogo(const ovix::test::TempDir &dir, int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.fillRect(0, 0, width / 2, height, QColor(220, 20, 20));
    painter.fillRect(width / 2, 0, width - width / 2, height, QColor(20, 20, 220));
    painter.end();
    const QString path = dir.file("barlogo.jpg");
    EXPECT_TRUE(image.save(path, "JPG", 95));
    QPixmap read;
    EXPECT_TRUE(read.load(path));
    return read;
}

bool near(QColor actual, QColor expected)
{
    return std::abs(actual.red() - expected.red()) < 40 &&
           std::abs(actual.green() - expected.green()) < 40 &&
           std::abs(actual.blue() - expected.blue()) < 40;
}

} // namespace

TEST(ImageProcessor, RescalesALogoFromAJpegFile)
{
    ovix::test::TempDir dir;
    QLabel box;
    box.setPixmap(jpegLogo(dir, 80, 40));
    ImageProcessor processor;
    processor.LoadImage(&box);

    const QPixmap small = processor.Resize(10, 30); // height first
    EXPECT_EQ(small.width(), 30);
    EXPECT_EQ(small.height(), 10);
    const QImage image = small.toImage();
    EXPECT_TRUE(near(image.pixelColor(3, 5), QColor(220, 20, 20)))
        << image.pixelColor(3, 5).name().toStdString();
    EXPECT_TRUE(near(image.pixelColor(26, 5), QColor(20, 20, 220)))
        << image.pixelColor(26, 5).name().toStdString();
    // Right way up: the top row of a picture whose top half is white stays white.
    QImage halves(40, 40, QImage::Format_RGB32);
    halves.fill(Qt::black);
    QPainter(&halves).fillRect(0, 0, 40, 20, Qt::white);
    box.setPixmap(QPixmap::fromImage(halves));
    processor.LoadImage(&box);
    const QImage scaled = processor.Resize(20, 20).toImage();
    EXPECT_TRUE(near(scaled.pixelColor(10, 1), Qt::white));
    EXPECT_TRUE(near(scaled.pixelColor(10, 18), Qt::black));
    // The loaded picture stays for further calls.
    EXPECT_EQ(processor.Resize(100, 50).size(), QSize(50, 100));
}

// Two imports of one person's photo at the same moment (two workstations, say): each is
// stored whole, neither is told it failed, and nothing is left beside the photo.
TEST(ImageProcessor, TwoWritersOfOnePhotoAtOnceBothSucceed)
{
    ovix::test::TempDir dir;
    QImage picture(300, 200, QImage::Format_RGB32);
    picture.fill(QColor(20, 120, 20));
    const QString source = dir.file("source.jpg");
    ASSERT_TRUE(picture.save(source, "JPG"));
    QDir().mkpath(dir.file("jpegs"));
    const QString target = dir.file("jpegs/7.jpg");
    constexpr int Writes = 60;
    std::atomic<int> failures{0};
    auto writer = [&] {
        for (int i = 0; i < Writes; ++i) {
            try {
                ImageProcessor::WritePhotoJpeg(source, target);
            } catch (const vb::Error &) {
                ++failures;
            }
        }
    };
    std::thread other(writer);
    writer();
    other.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(QImage(target).size(), QSize(140, 93));
    // Beside it only the mark this running copy keeps in a folder it writes in.
    const QString mark =
        QStringLiteral(".ovixian-%1.run").arg(os::runningMarkIn(dir.file("jpegs")));
    EXPECT_EQ(QDir(dir.file("jpegs")).entryList(QDir::Files | QDir::Hidden),
              (QStringList{mark, QStringLiteral("7.jpg")}));
}

TEST(ImageProcessor, FailuresReachTheCaller)
{
    ImageProcessor processor;
    EXPECT_THROW(processor.Resize(10, 10), vb::Error); // nothing loaded
    QLabel empty;
    EXPECT_THROW(processor.LoadImage(&empty), vb::Error);

    // FreeImage that cannot be loaded: error 48 at each use, naming it; nothing written.
    ovix::test::TempDir dir;
    QLabel box;
    box.setPixmap(jpegLogo(dir, 20, 10));
    const QString source = dir.file("barlogo.jpg");
    const os::SystemLibrary::Override missing(ImageProcessor::library(), "libovixian-none.so.3");
    const std::function<void()> uses[] = {
        [&] { processor.LoadImage(&box); },
        [&] { ImageProcessor::WritePhotoJpeg(source, dir.file("7.jpg")); },
    };
    for (const auto &use : uses) {
        try {
            use();
            ADD_FAILURE() << "no error";
        } catch (const vb::Error &e) {
            EXPECT_EQ(e.number(), 48);
            EXPECT_TRUE(e.description().contains(QStringLiteral("(libovixian-none.so.3)")))
                << e.description().toStdString();
        }
    }
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("barlogo.jpg")});
}

// A bitmap is at its name whole or not at all: one whose last bytes the disk has no room for
// fails and leaves the file there as it was; with Keep a file there already stays.
TEST(ImageProcessor, ABitmapIsWrittenWholeOrNotAtAll)
{
    ovix::test::TempDir dir;
    const QString path = dir.file("bar.bmp");
    QImage old(10, 10, QImage::Format_RGB32);
    old.fill(Qt::blue);
    // Over one buffer of a file (16 KB) and less than two: its last bytes go at the close.
    QImage bar(95, 95, QImage::Format_RGB32);
    bar.fill(Qt::red);
    const struct
    {
        const char *what;
        rlim_t room;
        os::AtTheName existing;
        bool written;
        QColor after;
    } cases[] = {
        {"room for it", RLIM_INFINITY, os::AtTheName::Replace, true, Qt::red},
        {"room for its first bytes only", 20000, os::AtTheName::Replace, false, Qt::blue},
        {"a file there kept", RLIM_INFINITY, os::AtTheName::Keep, true, Qt::blue},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(old.save(path, "BMP"));
        bool written = false;
        {
            std::optional<ovix::test::FileSizeLimit> limit;
            if (c.room != RLIM_INFINITY)
                limit.emplace(c.room);
            written = ImageProcessor::WriteBitmap(bar, path, c.existing);
        }
        EXPECT_EQ(written, c.written);
        const QImage after(path);
        EXPECT_EQ(after.size(), c.after == Qt::red ? bar.size() : old.size());
        EXPECT_EQ(after.pixelColor(5, 5), c.after);
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("bar.bmp")});
    }
}

TEST(ImageProcessor, ResizePictureKeepsProportions)
{
    const struct
    {
        int boxWidth, boxHeight, spaceWidth, spaceHeight, width, height;
    } cases[] = {
        {300, 100, 150, 150, 150, 50},  {100, 300, 150, 150, 50, 150},
        {400, 300, 200, 100, 133, 100}, // width first, then the height still too tall
        {120, 80, 150, 150, 120, 80},   // fits already: its own size
        {301, 101, 150, 150, 150, 50},  // 50.33 rounds to 50
        {250, 100, 100, 100, 100, 40},
    };
    ImageProcessor processor;
    for (const auto &c : cases) {
        QLabel box;
        box.resize(c.boxWidth, c.boxHeight);
        int width = -1, height = -1;
        processor.ResizePicture(c.spaceWidth, c.spaceHeight, &box, width, height);
        EXPECT_EQ(width, c.width) << c.boxWidth << "x" << c.boxHeight;
        EXPECT_EQ(height, c.height) << c.boxWidth << "x" << c.boxHeight;
    }
    QLabel flat;
    flat.resize(0, 100);
    int width = 7, height = 9;
    processor.ResizePicture(150, 150, &flat, width, height);
    EXPECT_EQ(width, 7);
    EXPECT_EQ(height, 9);
}

TEST(ImageProcessor, GreyscaleTakesTheMeanOfTheColours)
{
    QImage image(2, 1, QImage::Format_ARGB32);
    image.setPixel(0, 0, qRgb(10, 20, 31));
    image.setPixel(1, 0, qRgb(1, 1, 2));
    QLabel source, target;
    source.setPixmap(QPixmap::fromImage(image));
    ImageProcessor().GenerateGreyscaleLogo(&source, &target);
    const QImage grey = target.pixmap().toImage().convertToFormat(QImage::Format_ARGB32);
    EXPECT_EQ(grey.pixel(0, 0), qRgb(20, 20, 20));
    EXPECT_EQ(grey.pixel(1, 0), qRgb(1, 1, 1));
    EXPECT_EQ(source.pixmap().toImage().convertToFormat(QImage::Format_ARGB32).pixel(0, 0),
              qRgb(10, 20, 31)); // the source keeps its colours
}
