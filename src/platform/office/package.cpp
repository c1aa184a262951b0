/*
 * Turns the bytes of an office package into a list of named parts, and such a list back into a
 * file, through libzip functions looked up at run time. Both directions first go through
 * zipFunctions, which loads the library or raises; the helpers they use then take the filled table
 * straight from zipCalls. Reading is all or nothing: one unreadable part empties the result.
 * Writing goes to a partial file that gets the final name after libzip has closed it without
 * error. Parts held in memory are lent to libzip, not copied, so the list must stay unchanged
 * until the archive is closed.
 */
#include "package.h"
#include "platform/os/datafileguard.h"
#include "platform/os/systemlibrary.h"
#include "platform/os/wholefile.h"
#include "platform/vb/error.h"
#include "ziplibrary.h"

#include <QFile>

#include <cstring>

#include <zip.h>

namespace office {

namespace {

// "Error in loading DLL".
constexpr long LibraryNotLoaded = 48;

// libzip's functions the packages call: the library is loaded by name at the first package
// read or written, not before the program's start.
struct Zip
{
    // Null until the library is loaded, like the slots after it. Taking the type from libzip's own
    // declaration keeps the calls checked against its header.
    decltype(&::zip_close) close = nullptr;
    decltype(&::zip_discard) discard = nullptr;
    decltype(&::zip_error_code_system) error_code_system = nullptr;
    decltype(&::zip_error_fini) error_fini = nullptr;
    decltype(&::zip_error_init) error_init = nullptr;
    decltype(&::zip_error_init_with_code) error_init_with_code = nullptr;
    decltype(&::zip_error_strerror) error_strerror = nullptr;
    decltype(&::zip_error_system_type) error_system_type = nullptr;
    decltype(&::zip_fclose) fclose = nullptr;
    decltype(&::zip_file_add) file_add = nullptr;
    decltype(&::zip_fopen_index) fopen_index = nullptr;
    decltype(&::zip_fread) fread = nullptr;
    decltype(&::zip_get_error) get_error = nullptr;
    decltype(&::zip_get_num_entries) get_num_entries = nullptr;
    decltype(&::zip_open) open = nullptr;
    decltype(&::zip_open_from_source) open_from_source = nullptr;
    decltype(&::zip_source_buffer) source_buffer = nullptr;
    decltype(&::zip_source_buffer_create) source_buffer_create = nullptr;
    decltype(&::zip_source_free) source_free = nullptr;
    decltype(&::zip_source_function) source_function = nullptr;
    decltype(&::zip_source_make_command_bitmap) source_make_command_bitmap = nullptr;
    decltype(&::zip_stat_index) stat_index = nullptr;
    decltype(&::zip_stat_init) stat_init = nullptr;
};

// One table for the whole process, static so that the slots bound in zipLibrary stay valid. Code
// that calls this directly relies on zipFunctions having succeeded before.
Zip &zipCalls()
{
    static Zip functions;
    return functions;
}

os::SystemLibrary &zipLibrary()
{
    using L = os::SystemLibrary;
    Zip &z = zipCalls();
    // Pairs an exported name with the table slot for it. A function added to Zip needs its pair
    // here too, or its pointer stays null.
    static L library(OVIXIAN_ZIP_LIBRARY,
                     {L::function("zip_close", z.close),
                      L::function("zip_discard", z.discard),
                      L::function("zip_error_code_system", z.error_code_system),
                      L::function("zip_error_fini", z.error_fini),
                      L::function("zip_error_init", z.error_init),
                      L::function("zip_error_init_with_code", z.error_init_with_code),
                      L::function("zip_error_strerror", z.error_strerror),
                      L::function("zip_error_system_type", z.error_system_type),
                      L::function("zip_fclose", z.fclose),
                      L::function("zip_file_add", z.file_add),
                      L::function("zip_fopen_index", z.fopen_index),
                      L::function("zip_fread", z.fread),
                      L::function("zip_get_error", z.get_error),
                      L::function("zip_get_num_entries", z.get_num_entries),
                      L::function("zip_open", z.open),
                      L::function("zip_open_from_source", z.open_from_source),
                      L::function("zip_source_buffer", z.source_buffer),
                      L::function("zip_source_buffer_create", z.source_buffer_create),
                      L::function("zip_source_free", z.source_free),
                      L::function("zip_source_function", z.source_function),
                      L::function("zip_source_make_command_bitmap", z.source_make_command_bitmap),
                      L::function("zip_stat_index", z.stat_index),
                      L::function("zip_stat_init", z.stat_init)});
    return library;
}

// libzip's functions, the library loaded at the first call; one that cannot be loaded
// raises vb::Error 48 saying so.
const Zip &zipFunctions()
{
    os::SystemLibrary &library = zipLibrary();
    // Tested on every call, so no caller gets the table after a failed load and calls through a
    // null pointer.
    if (!library.load())
        throw vb::Error(LibraryNotLoaded,
                        QStringLiteral("Office files cannot be read or written: the library that "
                                       "does it (%1) could not be loaded.\r\n%2")
                            .arg(QString::fromLocal8Bit(library.file()), library.failure()));
    return zipCalls();
}

} // namespace

os::SystemLibrary &PackageLibrary()
{
    return zipLibrary();
}

// The returned table is dropped: the point is the exception, raised before the caller has begun
// anything it would have to undo.
void LoadPackageLibrary()
{
    zipFunctions();
}

// Finds the word anywhere in the type, in this exact case:
// "application/vnd.ms-excel.sheet.macroEnabled.main+xml" has it.
bool IsMacroEnabledType(std::string_view contentType)
{
    return contentType.find("macroEnabled") != std::string_view::npos;
}

PackageRead ReadPackage(const QByteArray &bytes, std::vector<PackagePart> &parts)
{
    const Zip &z = zipFunctions();
    parts.clear();
    zip_error_t error;
    z.error_init(&error);
    // The 0 tells libzip not to free the buffer. It reads straight from bytes, which must outlive
    // the archive; the archive is discarded before this function returns.
    zip_source_t *source =
        z.source_buffer_create(bytes.constData(), zip_uint64_t(bytes.size()), 0, &error);
    zip_t *zip = source ? z.open_from_source(source, ZIP_RDONLY, &error) : nullptr;
    z.error_fini(&error);
    // The source passes to the archive when the open succeeds. After a failed open it is still
    // ours to free.
    if (!zip) {
        if (source)
            z.source_free(source);
        return PackageRead::NotAPackage;
    }
    PackageRead result = PackageRead::Ok;
    const zip_int64_t n = z.get_num_entries(zip, 0);
    for (zip_int64_t i = 0; i < n && result == PackageRead::Ok; ++i) {
        zip_stat_t st;
        if (z.stat_index(zip, zip_uint64_t(i), 0, &st) != 0 || !st.name) {
            result = PackageRead::PartUnreadable;
            break;
        }
        // Sized to the uncompressed length the archive states, so that one read can fill it.
        PackagePart part{st.name, std::string(size_t(st.size), '\0')};
        if (part.name.empty() || part.name.back() == '/')
            continue;
        zip_file_t *f = z.fopen_index(zip, zip_uint64_t(i), 0);
        const zip_int64_t got = f ? z.fread(f, part.data.data(), st.size) : -1;
        if (f)
            z.fclose(f);
        // A short count is a failure as much as -1 is: a part stated as 500 bytes that yields 480
        // makes the package unreadable. An empty part passes, since 0 equals 0.
        if (got < 0 || zip_uint64_t(got) != st.size)
            result = PackageRead::PartUnreadable;
        else
            parts.push_back(std::move(part));
    }
    z.discard(zip); // also frees the source
    // Parts read before the failing one go too, so the caller never gets half a package.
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
    // The QFile allocated by fileSource; libzip hands it back with each command.
    auto *file = static_cast<QFile *>(state);
    const Zip &z = zipCalls();
    switch (command) {
    case ZIP_SOURCE_OPEN: return file->open(QIODevice::ReadOnly) ? 0 : -1;
    // QFile's results are those libzip expects: the count read, 0 at the end, -1 on failure.
    case ZIP_SOURCE_READ: return file->read(static_cast<char *>(data), qint64(length));
    case ZIP_SOURCE_CLOSE: file->close(); return 0;
    case ZIP_SOURCE_STAT: {
        if (length < sizeof(zip_stat_t))
            return -1;
        auto *st = static_cast<zip_stat_t *>(data);
        z.stat_init(st);
        st->size = zip_uint64_t(file->size());
        // Marks the size as known; the other fields stay as stat_init left them.
        st->valid |= ZIP_STAT_SIZE;
        return sizeof(zip_stat_t);
    }
    case ZIP_SOURCE_ERROR: {
        if (length < 2 * sizeof(int))
            return -1;
        // The second number, the system's code, is 0, which makes reasonOf fall back to libzip's
        // words.
        const int error[2] = {ZIP_ER_READ, 0};
        std::memcpy(data, error, sizeof(error));
        return sizeof(error);
    }
    // libzip owns the QFile once the source exists, and gives it up here.
    case ZIP_SOURCE_FREE: delete file; return 0;
    case ZIP_SOURCE_SUPPORTS:
        // The -1 ends the argument list. Seeking is not offered, so the file is read from start to
        // end.
        return z.source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE,
                                            ZIP_SOURCE_STAT, ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
    default: return -1;
    }
}

// The system's reason for a failure libzip reports, else libzip's own words for it.
QString reasonOf(zip_error_t *error)
{
    const Zip &z = zipCalls();
    // An error of the system type can carry the code 0, as readFile's does; strerror would then
    // describe a success.
    if (z.error_system_type(error) == ZIP_ET_SYS && z.error_code_system(error) != 0)
        return QString::fromLocal8Bit(std::strerror(z.error_code_system(error)));
    return QString::fromUtf8(z.error_strerror(error));
}

// Hands back its first argument so that a caller can record the reason and return in one
// statement. why may be null.
PackageWrite failed(PackageWrite result, QString *why, const QString &reason)
{
    if (why)
        *why = reason;
    return result;
}

zip_source_t *fileSource(zip_t *zip, const QString &path)
{
    auto *file = new QFile(os::checkedPath(path));
    zip_source_t *source = zipCalls().source_function(zip, readFile, file);
    // libzip takes the file over only with a source made; without one it must be deleted here.
    if (!source)
        delete file;
    return source;
}

} // namespace

PackageWrite WritePackage(const std::vector<PackagePart> &parts, const QString &path, QString *why)
{
    // Comes first, so that a library that cannot be loaded raises before a path is checked or a
    // file touched.
    const Zip &z = zipFunctions();
    // Every file named is refused before anything is written when it is the data file.
    // Written beside it under this running copy's name for a partial file, which a later start
    // clears away when a kill leaves it.
    const QString partial = os::partialNameFor(os::checkedPath(path));
    for (const PackagePart &p : parts)
        if (!p.file.isEmpty())
            os::refuseOpenDataFile(p.file);
    int error = 0;
    // Truncating makes a leftover partial file of the same name count as empty. A failure comes
    // back as a bare number, made into a zip_error_t below so that reasonOf can read it.
    zip_t *zip = z.open(QFile::encodeName(os::checkedPath(partial)).constData(),
                        ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!zip) {
        zip_error_t opened;
        z.error_init_with_code(&opened, error);
        const QString reason = reasonOf(&opened);
        z.error_fini(&opened);
        return failed(PackageWrite::CannotCreate, why, reason);
    }
    // libzip's reason, read before the archive it belongs to goes.
    const auto giveUp = [&](zip_error_t *error) {
        const QString reason = reasonOf(error);
        z.discard(zip);
        QFile::remove(partial);
        return failed(PackageWrite::CannotWrite, why, reason);
    };
    for (const PackagePart &p : parts) {
        // Adding registers the source; its content is read when the archive is closed. Buffers and
        // files must stay as they are until then.
        zip_source_t *source = p.file.isEmpty()
                                   ? z.source_buffer(zip, p.data.data(), p.data.size(), 0)
                                   : fileSource(zip, p.file);
        // A failed add leaves the source with us, a successful one gives it to the archive. With
        // the overwrite flag a repeated part name replaces the earlier entry instead of failing.
        if (!source ||
            z.file_add(zip, p.name.c_str(), source, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8) < 0) {
            if (source)
                z.source_free(source);
            return giveUp(z.get_error(zip));
        }
    }
    // Compressing and writing happen here, so a full disk or an unreadable part file shows at this
    // point. A failed close leaves the archive open, which is why giveUp can still ask it for the
    // error and discard it.
    if (z.close(zip) != 0)
        return giveUp(z.get_error(zip));
    // Synced and renamed over the old file, never removed first; the folder synced.
    if (!os::placeWholeFile(partial, path, why))
        return PackageWrite::CannotWrite;
    return PackageWrite::Ok;
}

} // namespace office
