#pragma once

#include <QString>
#include <QUrl>
#include <string>
#include <sys/types.h>

// The data file the program has open is read and written through the data engine alone.
// A descriptor of it that anything else opened and closed would let go of every lock the
// process holds on the file (the engine's too, a transaction's included), and a file
// written, moved or copied over it would replace it under the other workstations. Every
// path that opens, writes, replaces or attaches a file the user named asks here first.
// Which file is open is told by the layer that owns the connection: this one knows no
// data file of its own.
namespace os {

// Whether `path` names the file at `dataFile` or one of its journals ("-journal", "-wal",
// "-shm"): the same device and inode, whatever the name (a link, another mount of its
// folder, another case of a name where the file system ignores case). A journal that is
// not there is named by its own name in the data file's folder. Found from the files'
// status alone: neither file is opened.
bool namesDataFile(const QString &path, const QString &dataFile);

// A data file as the check below every open of the process finds it: known once, when the
// file is opened, and then compared with each path opened without asking Qt or allocating.
struct DataFileIdentity
{
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    bool folderExists = false;
    dev_t folderDevice = 0;
    ino_t folderInode = 0;
    std::string name;        // in its folder
    std::string journals[3]; // the paths of its "-journal", "-wal" and "-shm"
};
DataFileIdentity identifyDataFile(const QString &dataFile);
// Whether `path` (relative to the folder open as `dirfd`, or AT_FDCWD) names one of the
// `count` files or a journal of one, as namesDataFile tells. A path that names nothing is
// matched by its name only when `missingByName`: opening a file not there without creating
// it makes no descriptor. Calls only stat and readlink, so it may run inside open itself.
bool namesDataFile(int dirfd, const char *path, const DataFileIdentity *const *files, size_t count,
                   bool missingByName);

// Sets what gives the path of the open data file (empty when none is open) and gives the
// one set before, for putting it back; none set gives none.
using OpenDataFileProbe = QString (*)();
OpenDataFileProbe setOpenDataFileProbe(OpenDataFileProbe probe);
QString openDataFile();

// Whether `path` names the open data file or one of its journals.
bool isOpenDataFile(const QString &path);
// "The file at <path> is the data file in use. Please choose another file."
QString openDataFileRefusal(const QString &path);
// Throws vb::Error 70 (Permission denied) with that text when `path` names the open data
// file or one of its journals.
void refuseOpenDataFile(const QString &path);

// The one way to a file by its name: whatever opens, reads, writes, replaces, prints to or
// hands to the web engine a file by a name takes the name from here, in the same call
// (`QFile file(os::checkedPath(path))`), so that nothing below a window's own checks opens
// the data file. Gives `path` as it is; throws as refuseOpenDataFile does, before anything
// is opened, when it names the open data file or one of its journals. A test reads the
// program's sources for calls that open a file by a name without it.
QString checkedPath(const QString &path);
// The same for an address: a local file's address is checked as its path; others pass.
QUrl checkedUrl(const QUrl &url);
// The path a local file's address ("file:") names, as the web engine reads it: its path
// whatever its host ("file://localhost/…", "file://127.0.0.1/…" or any other); empty for
// an address of another kind.
QString localPathOf(const QUrl &url);
// Whether the address is a local file's that names the open data file or a journal of it.
bool isOpenDataFileUrl(const QUrl &url);

} // namespace os
