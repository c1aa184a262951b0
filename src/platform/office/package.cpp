#include "package.h"
#include "platform/os/datafileguard.h"
#include "platform/os/wholefile.h"

#include <QFile>

#include <cstring>

#include <zip.h>

namespace office {

bool IsMacroEnabledType(std::string_view contentType)
{
    return contentType.find("macroEnabled") != std::string_view::npos;
}

PackageRead ReadPackage(const QByteArray &bytes, std::vector<PackagePart> &parts)
{
    parts.clear();
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t *source =
        zip_source_buffer_create(bytes.constData(), zip_uint64_t(bytes.size()), 0, &error);
    zip_t *zip = source ? zip_open_from_source(source, ZIP_RDONLY, &error) : nullptr;
    zip_error_fini(&error);
    if (!zip) {
        if (source)
            zip_source_free(source);
        return PackageRead::NotAPackage;
    }
    PackageRead result = PackageRead::Ok;
    const zip_int64_t n = zip_get_num_entries(zip, 0);
    for (zip_int64_t i = 0; i < n && result == PackageRead::Ok; ++i) {
        zip_stat_t st;
        if (zip_stat_index(zip, zip_uint64_t(i), 0, &st) != 0 || !st.name) {
            result = PackageRead::PartUnreadable;
            break;
        }
        PackagePart part{st.name, std::string(size_t(st.size), '\0')};
        if (part.name.empty() || part.name.back() == '/')
            continue;
        zip_file_t *f = zip_fopen_index(zip, zip_uint64_t(i), 0);
        const zip_int64_t got = f ? zip_fread(f, part.data.data(), st.size) : -1;
        if (f)
            zip_fclose(f);
        if (got < 0 || zip_uint64_t(got) != st.size)
            result = PackageRead::PartUnreadable;
        else
            parts.push_back(std::move(part));
    }
    zip_discard(zip); // also frees the source
    if (result != PackageRead::Ok)
        parts.clear();
    return result;
}

namespace {

// The bytes of a file, read when the package is written. libzip's own file source would
// store the file's permissions with the part (a temporary file's are the owner's alone);
// this one gives none, so the part is stored as one from memory is.
zip_int64_t readFile(void *state, void *data, zip_uint64_t length, zip_source_cmd_t command)
{
    auto *file = static_cast<QFile *>(state);
    switch (command) {
    case ZIP_SOURCE_OPEN: return file->open(QIODevice::ReadOnly) ? 0 : -1;
    case ZIP_SOURCE_READ: return file->read(static_cast<char *>(data), qint64(length));
    case ZIP_SOURCE_CLOSE: file->close(); return 0;
    case ZIP_SOURCE_STAT: {
        if (length < sizeof(zip_stat_t))
            return -1;
        auto *st = static_cast<zip_stat_t *>(data);
        zip_stat_init(st);
        st->size = zip_uint64_t(file->size());
        st->valid |= ZIP_STAT_SIZE;
        return sizeof(zip_stat_t);
    }
    case ZIP_SOURCE_ERROR: {
        if (length < 2 * sizeof(int))
            return -1;
        const int error[2] = {ZIP_ER_READ, 0};
        std::memcpy(data, error, sizeof(error));
        return sizeof(error);
    }
    case ZIP_SOURCE_FREE: delete file; return 0;
    case ZIP_SOURCE_SUPPORTS:
        return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE,
                                              ZIP_SOURCE_STAT, ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE,
                                              -1);
    default: return -1;
    }
}

zip_source_t *fileSource(zip_t *zip, const QString &path)
{
    auto *file = new QFile(os::checkedPath(path));
    zip_source_t *source = zip_source_function(zip, readFile, file);
    if (!source)
        delete file;
    return source;
}

} // namespace

PackageWrite WritePackage(const std::vector<PackagePart> &parts, const QString &path)
{
    // Every file named is refused before anything is written when it is the data file.
    const QString partial = os::checkedPath(path) + QStringLiteral(".part");
    for (const PackagePart &p : parts)
        if (!p.file.isEmpty())
            os::refuseOpenDataFile(p.file);
    QFile::remove(partial);
    int error = 0;
    zip_t *zip = zip_open(QFile::encodeName(os::checkedPath(partial)).constData(),
                          ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!zip)
        return PackageWrite::CannotCreate;
    for (const PackagePart &p : parts) {
        zip_source_t *source = p.file.isEmpty()
                                   ? zip_source_buffer(zip, p.data.data(), p.data.size(), 0)
                                   : fileSource(zip, p.file);
        if (!source ||
            zip_file_add(zip, p.name.c_str(), source, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8) < 0) {
            if (source)
                zip_source_free(source);
            zip_discard(zip);
            QFile::remove(partial);
            return PackageWrite::CannotWrite;
        }
    }
    if (zip_close(zip) != 0) {
        zip_discard(zip);
        QFile::remove(partial);
        return PackageWrite::CannotWrite;
    }
    // Synced and renamed over the old file, never removed first; the folder synced.
    if (!os::placeWholeFile(partial, path))
        return PackageWrite::CannotWrite;
    return PackageWrite::Ok;
}

} // namespace office
