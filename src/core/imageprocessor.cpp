#include "imageprocessor.h"

#include "freeimagelibrary.h"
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
#include <cmath>
#include <cstring>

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
    decltype(&::FreeImage_OpenMemory) FreeImage_OpenMemory = nullptr;
    decltype(&::FreeImage_SaveToMemory) FreeImage_SaveToMemory = nullptr;
    decltype(&::FreeImage_AcquireMemory) FreeImage_AcquireMemory = nullptr;
    decltype(&::FreeImage_CloseMemory) FreeImage_CloseMemory = nullptr;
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
                      L::function("FreeImage_OpenMemory", f.FreeImage_OpenMemory),
                      L::function("FreeImage_SaveToMemory", f.FreeImage_SaveToMemory),
                      L::function("FreeImage_AcquireMemory", f.FreeImage_AcquireMemory),
                      L::function("FreeImage_CloseMemory", f.FreeImage_CloseMemory),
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

    // Made in memory first, so that a failure of its last bytes is seen, then written whole at
    // the photograph's name (os::writeWholeFile: beside it under a name of this copy, which a
    // later start removes when a cut or a kill leaves it, synced, renamed over the old one, the
    // folder synced). A failure names the photograph, not the copy beside it.
    struct Memory
    {
        FIMEMORY *m = nullptr;
        ~Memory()
        {
            if (m)
                calls().FreeImage_CloseMemory(m);
        }
    } memory;
    memory.m = fi.FreeImage_OpenMemory(nullptr, 0);
    if (!memory.m)
        throw vb::Error(vb::err::OutOfMemory);
    BYTE *data = nullptr;
    DWORD length = 0;
    // A whole JPEG ends with its end-of-image marker.
    if (!fi.FreeImage_SaveToMemory(FIF_JPEG, toWrite, memory.m, JPEG_QUALITYSUPERB) ||
        !fi.FreeImage_AcquireMemory(memory.m, &data, &length) || length < 2 ||
        data[length - 2] != 0xFF || data[length - 1] != 0xD9)
        throw vb::FileNotWritten(target);
    QString why;
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(length));
    if (!os::writeWholeFile(target, bytes, &why))
        throw vb::FileNotWritten(target, why);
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
