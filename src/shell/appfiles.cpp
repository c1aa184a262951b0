#include "appfiles.h"

#include "core/imageprocessor.h"
#include "core/imodlanguage.h"
#include "core/imodvista.h"
#include "core/structure.h"
#include "platform/os/datafileguard.h"
#include "platform/os/folders.h"
#include "platform/os/wholefile.h"
#include "platform/vb/error.h"
#include "sampledata/sampledata.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>

namespace shell {

namespace {

const QString Declaration = QStringLiteral(
    "I declare that the details on this form are true and correct, that the student is in "
    "good health and able to take part in swimming lessons, and that I have told the centre of "
    "any medical condition that could affect the student in the water. I agree to the centre's "
    "terms of enrolment.\r\n");

// A logo picture: the centre's name space on white, framed, in colour or greys.
QImage logo(const QSize &size, bool colour, const QString &text)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor ink = colour ? QColor(0x0b, 0x4f, 0x8a) : QColor(Qt::black);
    p.setPen(QPen(ink, 2));
    p.drawRect(QRectF(1, 1, size.width() - 2, size.height() - 2));
    QFont f = p.font();
    f.setPixelSize(size.height() / 3);
    f.setBold(true);
    p.setFont(f);
    p.drawText(QRect(QPoint(0, 0), size), Qt::AlignCenter, text);
    return image;
}

bool installPicture(const QString &path, const QImage &image)
{
    return ImageProcessor::WriteBitmap(image, path, os::AtTheName::Keep);
}

// The sample letter templates: the name in the "Letters" folder and the package built in
// (resources.cmake), written as it is, without the office files' library.
const struct
{
    const char *name, *resource;
} SampleLetters[] = {
    {"Letters/Sample letter.dotx", ":/shell/letters/sample-letter.dotx"},
    {"Letters/Sample statement.dotx", ":/shell/letters/sample-statement.dotx"},
    {"Letters/Sample certificate.dotx", ":/shell/letters/sample-certificate.dotx"},
};

// Written whole when missing (an existing one stays); the folder made first.
bool installLetter(const QString &path, const QString &resource)
{
    if (QFileInfo::exists(path))
        return true;
    QFile package(resource);
    return QDir().mkpath(QFileInfo(path).absolutePath()) && package.open(QIODevice::ReadOnly) &&
           os::writeWholeFile(path, package.readAll(), nullptr, os::AtTheName::Keep);
}

} // namespace

const QStringList &SupportFileNames()
{
    static const QStringList names = {
        QStringLiteral("detailsdeclaration.txt"),
        QStringLiteral("barlogo.bmp"),
        QStringLiteral("bwlogo.bmp"),
        QStringLiteral("confslip.bmp"),
        QString::fromLatin1(SampleLetters[0].name),
        QString::fromLatin1(SampleLetters[1].name),
        QString::fromLatin1(SampleLetters[2].name),
    };
    return names;
}

QStringList InstallApplicationFiles()
{
    QStringList failed;
    const QString folder = imodVista::GetAppDataFolder();
    if (imodStructure::InstallTemplate().isEmpty())
        failed << imodStructure::TemplateFileName;
    if (!QFile::exists(imodLanguage::LanguageFile()))
        failed << QStringLiteral("Language.ini");

    const QString declaration = folder + QStringLiteral("detailsdeclaration.txt");
    if (!os::writeWholeFile(declaration, Declaration.toUtf8(), nullptr, os::AtTheName::Keep))
        failed << QStringLiteral("detailsdeclaration.txt");
    if (!installPicture(folder + QStringLiteral("barlogo.bmp"),
                        logo(QSize(600, 80), true, QStringLiteral("Swim School"))))
        failed << QStringLiteral("barlogo.bmp");
    if (!installPicture(folder + QStringLiteral("bwlogo.bmp"),
                        logo(QSize(300, 120), false, QStringLiteral("Swim School"))))
        failed << QStringLiteral("bwlogo.bmp");
    if (!installPicture(folder + QStringLiteral("confslip.bmp"),
                        logo(QSize(600, 120), false, QStringLiteral("Enrolment Confirmation"))))
        failed << QStringLiteral("confslip.bmp");
    for (const auto &letter : SampleLetters)
        if (!installLetter(folder + QString::fromLatin1(letter.name),
                           QString::fromLatin1(letter.resource)))
            failed << QString::fromLatin1(letter.name);
    if (SampleData::InstallSampleFile(folder).isEmpty())
        failed << QStringLiteral("sample.mdb");
    return failed;
}

void CreateDataFile(const QString &templateFile, const QString &path,
                    const QString &supportFolder)
{
    // A journal beside the file belongs to the file being replaced: left there, the next
    // open would play it into the new file. Its removal is on the disk before the new file
    // takes the name.
    QString why;
    const QString journal = path + QStringLiteral("-journal");
    if (QFileInfo::exists(journal) && !os::removeFileForGood(journal, &why))
        throw vb::FileNotWritten(journal, why);
    if (!os::copyWholeFile(templateFile, path, &why, os::AtTheName::Replace, 0644))
        throw vb::FileNotWritten(path, why);
    const QString target = QFileInfo(path).absolutePath();
    for (const QString &name : SupportFileNames()) {
        const QString copyName = name == QStringLiteral("detailsdeclaration.txt")
                                     ? QStringLiteral("DetailsDeclaration.txt")
                                     : name;
        const QString copy = os::Folders::file(target, copyName);
        if (QFile::exists(copy))
            continue; // an existing file stays
        // A folder that cannot be made fails the copy with the system's reason.
        QDir().mkpath(QFileInfo(copy).absolutePath());
        if (!os::copyWholeFile(os::Folders::file(supportFolder, name), copy, &why,
                               os::AtTheName::Keep))
            throw vb::FileNotWritten(copy, why);
    }
}

} // namespace shell
