/*
 * Maps a StudentID to a JPEG path and writes or deletes the file there. Import and delete both
 * take the path from PersonPhotoFile, so they act on the same file, and failures leave as
 * exceptions.
 */
#include "photos.h"

#include "core/centresettings.h"
#include "core/imageprocessor.h"
#include "platform/os/folders.h"
#include "platform/vb/error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace imodStudents {

namespace {

QString photoFolder()
{
    return Global::CentreSettings().DataFilesDirectory() + QStringLiteral("/jpegs");
}

} // namespace

QString PersonPhotoFile(qint32 studentId)
{
    return photoFolder() + QLatin1Char('/') + QString::number(studentId) +
           QStringLiteral(".jpg");
}

void ImportPersonPhoto(const QString &source, qint32 studentId)
{
    const QString folder = photoFolder();
    // The folder is created only when missing; why carries the reason for a failure into the
    // exception.
    if (QString why; !QFileInfo(folder).isDir() && !os::Folders::make(folder, &why))
        throw vb::FolderNotFound(folder, why);
    ImageProcessor::WritePhotoJpeg(source, PersonPhotoFile(studentId));
}

void DeletePersonPhoto(qint32 studentId)
{
    const QString path = PersonPhotoFile(studentId);
    const QFileInfo file(path);
    // For ID 42 this looks for "42.jpg"; isFile is also false for a folder of that name.
    if (!file.isFile())
        throw vb::Error(vb::err::FileNotFound);
    // A read-only file is not deleted unless forced (Linux would unlink it).
    if (!(QFile::permissions(path) & QFileDevice::WriteOwner))
        throw vb::Error(vb::err::PermissionDenied);
    if (!QFile::remove(path))
        throw vb::Error(vb::err::PermissionDenied);
}

} // namespace imodStudents
