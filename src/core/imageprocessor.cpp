#include "imageprocessor.h"

#include "freeimagelibrary.h"
#include "platform/jet/backup.h"
#include "platform/jet/sql/error.h"
#include "platform/os/datafileguard.h"
#include "platform/os/systemlibrary.h"
#include "platform/os/wholefile.h"
#include "platform/ui/events.h"
#include "platform/vb/error.h"

#include <FreeImage.h>
#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QRandomGenerator>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr long InvalidPicture = 481;
constexpr long LibraryNotLoaded = 48;

// The functions of FreeImage the pictures call, taken from the library at the first picture
// it reads or writes.
struct FreeImage
{
    decltype(&::FreeImage_Allocate) FreeImage_Allocate = nullptr;
    decltype(&::FreeImage_GetScanLine) FreeImage_GetScanLine = nullptr;
    decltype(&::FreeImage_GetWidth) FreeImage_GetWidth = nullptr;
    decltype(&::FreeImage_GetHeight) FreeImage_GetHeight = nullptr;
    decltype(&::FreeImage_Rescale) FreeImage_Rescale = nullptr;
    decltype(&::FreeImage_Load) FreeImage_Load = nullptr;
    decltype(&::FreeImage_Save) FreeImage_Save = nullptr;
    decltype(&::FreeImage_Unload) FreeImage_Unload = nullptr;
};

FreeImage &calls()
{
    static FreeImage functions;
    return functions;
}

os::SystemLibrary &freeImageLibrary()
{
    using L = os::SystemLibrary;
    FreeImage &f = calls();
    static L library(OVIXIAN_FREEIMAGE_LIBRARY,
                     {L::function("FreeImage_Allocate", f.FreeImage_Allocate),
                      L::function("FreeImage_GetScanLine", f.FreeImage_GetScanLine),
                      L::function("FreeImage_GetWidth", f.FreeImage_GetWidth),
                      L::function("FreeImage_GetHeight", f.FreeImage_GetHeight),
                      L::function("FreeImage_Rescale", f.FreeImage_Rescale),
                      L::function("FreeImage_Load", f.FreeImage_Load),
                      L::function("FreeImage_Save", f.FreeImage_Save),
                      L::function("FreeImage_Unload", f.FreeImage_Unload)});
    return library;
}

// FreeImage's functions, the library loaded at the first call; one that cannot be loaded
// raises vb::Error 48 saying so.
const FreeImage &freeImage()
{
    os::SystemLibrary &library = freeImageLibrary();
    if (!library.load())
        throw vb::Error(LibraryNotLoaded,
                        QStringLiteral("Pictures cannot be read or written: the library that "
                                       "does it (%1) could not be loaded.\r\n%2")
                            .arg(QString::fromLocal8Bit(library.file()), library.failure()));
    return calls();
}

// The picture as a 32-bit FreeImage bitmap (its rows run bottom-up; the bytes of a
// pixel are blue, green, red, alpha, as in QImage's ARGB32 on this byte order).
FIBITMAP *toBitmap(const QImage &picture)
{
    const FreeImage &fi = freeImage();
    const QImage image = picture.convertToFormat(QImage::Format_ARGB32);
    FIBITMAP *bitmap = fi.FreeImage_Allocate(image.width(), image.height(), 32, FI_RGBA_RED_MASK,
                                             FI_RGBA_GREEN_MASK, FI_RGBA_BLUE_MASK);
    if (!bitmap)
        throw vb::Error(vb::err::OutOfMemory);
    const size_t rowBytes = size_t(image.width()) * 4;
    for (int y = 0; y < image.height(); ++y)
        std::memcpy(fi.FreeImage_GetScanLine(bitmap, image.height() - 1 - y),
                    image.constScanLine(y), rowBytes);
    return bitmap;
}

QImage toImage(FIBITMAP *bitmap)
{
    const FreeImage &fi = calls();
    const int width = int(fi.FreeImage_GetWidth(bitmap));
    const int height = int(fi.FreeImage_GetHeight(bitmap));
    QImage image(width, height, QImage::Format_ARGB32);
    const size_t rowBytes = size_t(width) * 4;
    for (int y = 0; y < height; ++y)
        std::memcpy(image.scanLine(y), fi.FreeImage_GetScanLine(bitmap, height - 1 - y), rowBytes);
    return image;
}

// A product rounded to the nearest whole number, halves to even, as the sizes are kept.
int roundEven(double value)
{
    return int(std::nearbyint(value));
}

} // namespace

os::SystemLibrary &ImageProcessor::library()
{
    return freeImageLibrary();
}

ImageProcessor::~ImageProcessor()
{
    freeBitmap();
}

void ImageProcessor::freeBitmap()
{
    // A bitmap is only had from the library loaded.
    if (m_bitmap) {
        calls().FreeImage_Unload(m_bitmap);
        m_bitmap = nullptr;
    }
}

void ImageProcessor::LoadImage(QLabel *SourcePictureBox)
{
    if (!SourcePictureBox)
        throw vb::Error(vb::err::ObjectVariableNotSet);
    const QPixmap picture = SourcePictureBox->pixmap();
    if (picture.isNull())
        throw vb::Error(InvalidPicture, QStringLiteral("Invalid picture"));
    freeBitmap();
    m_source = SourcePictureBox;
    m_bitmap = toBitmap(picture.toImage());
}

QPixmap ImageProcessor::Resize(int HeightInPixels, int WidthInPixels)
{
    if (!m_bitmap)
        throw vb::Error(vb::err::ObjectVariableNotSet);
    if (HeightInPixels <= 0 || WidthInPixels <= 0)
        throw vb::Error(vb::err::InvalidProcedureCall);
    const FreeImage &fi = calls();
    FIBITMAP *scaled =
        fi.FreeImage_Rescale(m_bitmap, WidthInPixels, HeightInPixels, FILTER_BICUBIC);
    if (!scaled)
        throw vb::Error(vb::err::OutOfMemory);
    const QImage image = toImage(scaled);
    fi.FreeImage_Unload(scaled);
    return QPixmap::fromImage(image);
}

void ImageProcessor::ResizePicture(int lngPicWidth, int lngPicHeight, QWidget *objPictureBox,
                                   int &lngNewWidth, int &lngNewHeight)
{
    if (!objPictureBox)
        throw vb::Error(vb::err::ObjectVariableNotSet);
    int w = objPictureBox->width();
    int h = objPictureBox->height();
    if (w == 0 || h == 0)
        return;
    const QRect inner = objPictureBox->contentsRect();
    if (inner.width() <= lngPicWidth && inner.height() <= lngPicHeight) {
        lngNewWidth = w;
        lngNewHeight = h;
        return;
    }
    auto scale = [&](double ratio) {
        w = roundEven(w * ratio);
        h = roundEven(h * ratio);
    };
    scale(h < w ? double(lngPicWidth) / w : double(lngPicHeight) / h);
    // Each step brings one side exactly onto the space, so two steps at most are
    // needed; the bound only guards against a space that cannot be met.
    for (int step = 0; step < 8 && (w > lngPicWidth || h > lngPicHeight) && w > 0 && h > 0;
         ++step) {
        if (w > lngPicWidth)
            scale(double(lngPicWidth) / w);
        else
            scale(double(lngPicHeight) / h);
    }
    lngNewWidth = w;
    lngNewHeight = h;
}

void ImageProcessor::GenerateGreyscaleLogo(QLabel *SourcePictureBox, QLabel *TargetPictureBox)
{
    if (!SourcePictureBox || !TargetPictureBox)
        throw vb::Error(vb::err::ObjectVariableNotSet);
    QImage image = SourcePictureBox->pixmap().toImage().convertToFormat(QImage::Format_ARGB32);
    TargetPictureBox->setPixmap(QPixmap::fromImage(image));
    for (int x = 0; x < image.width(); ++x) {
        for (int y = 0; y < image.height(); ++y) {
            const QRgb pixel = image.pixel(x, y);
            const int grey = roundEven((qRed(pixel) + qGreen(pixel) + qBlue(pixel)) / 3.0);
            image.setPixel(x, y, qRgba(grey, grey, grey, qAlpha(pixel)));
        }
        TargetPictureBox->setPixmap(QPixmap::fromImage(image));
        ui::doEvents();
    }
}

QSize ImageProcessor::PhotoSize(int width, int height, int maxWidth)
{
    if (width <= maxWidth || height <= 0)
        return {width, height};
    const int scaled = roundEven(maxWidth / (double(width) / double(height)));
    return {maxWidth, scaled < 1 ? 1 : scaled};
}

void ImageProcessor::WritePhotoJpeg(const QString &source, const QString &target, int maxWidth)
{
    const FreeImage &fi = freeImage();
    struct Bitmap
    {
        FIBITMAP *b = nullptr;
        ~Bitmap()
        {
            if (b)
                calls().FreeImage_Unload(b);
        }
    } picture, scaled;
    picture.b = fi.FreeImage_Load(FIF_JPEG, QFile::encodeName(os::checkedPath(source)).constData(),
                                  JPEG_DEFAULT);
    if (!picture.b)
        throw vb::Error(InvalidPicture, QStringLiteral("Invalid picture"));
    const int width = int(fi.FreeImage_GetWidth(picture.b));
    const int height = int(fi.FreeImage_GetHeight(picture.b));
    const QSize size = PhotoSize(width, height, maxWidth);
    FIBITMAP *toWrite = picture.b;
    if (size.width() != width || size.height() != height) {
        scaled.b = fi.FreeImage_Rescale(picture.b, size.width(), size.height(), FILTER_BILINEAR);
        if (!scaled.b)
            throw vb::Error(vb::err::OutOfMemory);
        toWrite = scaled.b;
    }

    // Written whole beside the target under a name of its own (two imports of one photo at
    // once, from this workstation or another, never share one), synced, then renamed over
    // the target in one step and the folder synced.
    QString partial;
    QByteArray partialName;
    for (int attempt = 0; partial.isEmpty() && attempt < 100; ++attempt) {
        const QString name = target + QStringLiteral(".%1.part")
                                          .arg(QRandomGenerator::global()->generate() & 0xffffff, 6,
                                               16, QLatin1Char('0'));
        const int fd = ::open(QFile::encodeName(os::checkedPath(name)).constData(),
                              O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            ::close(fd);
            partial = name;
            partialName = QFile::encodeName(os::checkedPath(name));
        } else if (errno != EEXIST) {
            break;
        }
    }
    if (partial.isEmpty())
        throw vb::Error(75, QStringLiteral("Path/File access error: the picture could not be "
                                           "written beside '%1'")
                                .arg(target));
    auto fail = [&](const QString &what) {
        std::remove(partialName.constData());
        throw vb::Error(75, QStringLiteral("Path/File access error: ") + what);
    };
    if (!fi.FreeImage_Save(FIF_JPEG, toWrite,
                           QFile::encodeName(os::checkedPath(partial)).constData(),
                           JPEG_QUALITYSUPERB))
        fail(QStringLiteral("the picture could not be written to '%1'").arg(partial));
    // The writer does not tell a failure of its last bytes: a whole JPEG ends with its
    // end-of-image marker.
    const int written =
        ::open(QFile::encodeName(os::checkedPath(partial)).constData(), O_RDONLY | O_CLOEXEC);
    bool whole = false;
    if (written >= 0) {
        unsigned char end[2] = {0, 0};
        whole = ::pread(written, end, 2, ::lseek(written, 0, SEEK_END) - 2) == 2 &&
                end[0] == 0xFF && end[1] == 0xD9;
        try {
            if (whole)
                jet::detail::syncFile(written, partial);
        } catch (const jet::Error &) {
            whole = false;
        }
        ::close(written);
    }
    if (!whole)
        fail(QStringLiteral("the picture could not be written to '%1'").arg(partial));
    if (!os::placeWholeFile(partial, target))
        fail(QStringLiteral("the picture could not be stored as '%1'").arg(target));
    try {
        jet::detail::syncFolderOf(os::checkedPath(target));
    } catch (const jet::Error &) {
        throw vb::Error(75, QStringLiteral("Path/File access error: the picture stored as '%1' "
                                           "could not be synced")
                                .arg(target));
    }
}

bool ImageProcessor::WriteBitmap(const QImage &image, const QString &path, os::AtTheName existing,
                                 QString *why)
{
    if (existing == os::AtTheName::Keep && QFile::exists(path))
        return true;
    QByteArray bytes;
    QBuffer buffer(&bytes);
    return buffer.open(QIODevice::WriteOnly) && image.save(&buffer, "BMP") &&
           os::writeWholeFile(path, bytes, why, existing);
}
