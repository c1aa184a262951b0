#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

class QFileDevice;
class QSaveFile;

// Files the program makes or replaces are whole at their names after any power cut, and one
// said made survives a cut right after: the new content is written beside the file under a
// name of this copy of the program (os::ownedFileName, so that what a cut or a kill leaves
// goes at a later start, os::removeFilesOfEndedCopies), synced to the disk, renamed over the
// file there (which is never removed first), and then the folder that holds them is synced.
// A failure leaves the file as it was and the partial copy removed. A name that is a symbolic
// link is written through to the link's target (the link stays), the partial copy beside the
// target. Paths go through
// os::checkedPath: the data file in use is refused with vb::Error 70.
namespace os {

// What to do with a file already at the name.
enum class AtTheName { Replace, Keep };

// Writes `bytes` as the whole file at `path`, with the permissions (and group) of the file it
// replaces. With Keep an existing file stays as it is (and
// true is given). False on failure, with the system's reason in `why` when given.
bool writeWholeFile(const QString &path, const QByteArray &bytes, QString *why = nullptr,
                    AtTheName existing = AtTheName::Replace);
// Copies the file at `from` to `path` the same way; `mode`, when not -1, gives the copy's
// permissions (else those of the file it replaces, or those a new file gets).
bool copyWholeFile(const QString &from, const QString &path, QString *why = nullptr,
                   AtTheName existing = AtTheName::Replace, int mode = -1);
// Puts the complete file `partial` (written and closed by another writer beside `path`) at
// `path`: synced, renamed over the file there, the folder synced. On failure `partial` is
// removed.
bool placeWholeFile(const QString &partial, const QString &path, QString *why = nullptr);
// A name beside `path` for a partial copy of it (this copy's, removed at a later start when
// a cut or a kill leaves it).
QString partialNameFor(const QString &path);
// Removes the file at `path` (missing already counts as removed) and syncs its folder, so that
// a power cut never brings it back. False on failure.
bool removeFileForGood(const QString &path, QString *why = nullptr);
// Syncs the folder that holds `path` (its entries made, renamed or removed). False on failure;
// a file system that cannot sync a folder keeps its names itself and counts as synced.
bool syncFolderOf(const QString &path, QString *why = nullptr);

// Commits a file written through QSaveFile only when every byte written reached it. Qt's own
// commit passes over a write the disk took only part of (a disk that fills, a file-size limit)
// and would put the cut file at its name as though whole. False otherwise, with the system's
// reason in `why` when given: the file at the name stays as it was, the partial copy goes.
bool commitWhole(QSaveFile &file, QString *why = nullptr);

// Writes every byte to a file opened unbuffered. A write the disk takes only part of (it fills)
// tells no reason, so the rest is written again, which fails with the system's reason (the
// file's errorString then). False when a byte could not be written.
bool writeEvery(QFileDevice &file, QByteArrayView bytes);

} // namespace os
