#pragma once

#include <QString>
#include <functional>

class QObject;
class QRandomGenerator;

namespace os {

// The files a running copy of the program makes for itself (report pages, the parts of a
// page shown, the web view's warm-up page, a print's folder of pieces, the document merge's
// file of waiting copies) belong to that copy, whatever way it ends.
//
// In each folder it makes them in, a copy holds a mark file ".ovixian-<mark>.run", its
// mark six lower-case letters or digits drawn for that folder, locked by the copy for as
// long as its process lives (an open-file-description lock, which no other descriptor of
// the process lets go, and which another workstation sharing the folder sees). Its files
// carry the mark in their names: "<stem>-<mark>-<rest>". A mark file that nobody holds
// locked belongs to a copy no longer running (ended, killed, its workstation switched
// off): its files and folders, and it, are deleted by the next copy that looks at the
// folder. A copy still running keeps its own, here or on another workstation.

// Six lower-case letters or digits from the system's randomness (never the same in two
// processes, forks included), the same whatever case a share's file names keep.
QString randomTag();

// This copy's mark in `folder`, its mark file made and locked the first time (after the
// files of copies no longer running are deleted from the folder); empty when no mark file
// can be made there (a folder missing or read-only).
QString runningMarkIn(const QString &folder);

// A path in `folder` that no file holds yet, carrying this copy's mark: stem, "-", the
// mark, "-", four pairs of a random lower-case letter and digit, extension
// ("temp-k3b0x9-q2m4a1z7.htm"); without the mark when the folder cannot hold one.
QString ownedFileName(const QString &folder, const QString &stem, const QString &extension,
                      QRandomGenerator *random = nullptr);

// A QTemporaryFile template in `folder` carrying this copy's mark: stem, "-", the mark,
// "-XXXXXX", extension.
QString ownedFileTemplate(const QString &folder, const QString &stem, const QString &extension);

// Deletes from `folder` the files of every copy no longer running there, with their mark
// files. Those of copies still running (this one's included) stay.
void removeFilesOfEndedCopies(const QString &folder);

// Deletes the files of `folder` matching the name pattern (a wildcard, "temp*.htm") that
// this program named for a copy that has ended (ownedFileName's names): never a file of a
// copy running or starting meanwhile, nor a name the program does not give ("temp.htm",
// "Temperature log.htm"). Gives the path of one that could not be deleted, empty when none.
QString removeFilesNoCopyHas(const QString &folder, const QString &pattern);
// For tests: called once in removeFilesNoCopyHas, after the ended copies' files are gone
// and before the pattern's files are looked at; an empty function for none.
void setCleanUpHook(std::function<void()> hook);

// At the program's end: deletes what this copy still has in each folder it marked, then
// its mark files.
void removeOwnFiles();

// Within the running copy a file it made may be held by several of its windows at once
// (the viewer that shows a page, the e-mail window about to send it): it stays until the
// last of them lets go. A holder that has been destroyed no longer counts.
void holdFile(const QString &path, QObject *holder);
// Lets go of the file for `holder` and, when `holder` held it and no other holder has it
// now, deletes it (`aside`: by removeFileAside); a file `holder` did not hold is left
// alone. False only when it was to be deleted and could not be.
bool letGoFile(const QString &path, QObject *holder, bool aside = false);

// Deletes the file on a thread of its own while the caller goes on (as removeFilesOfEndedCopies
// deletes, a read-only file too): the file system takes a tenth of a second or more to
// delete a page of a hundred megabytes once it has reached the disk. Files go in the order
// given.
void removeFileAside(const QString &path);
// Returns once every file given to removeFileAside so far has been dealt with.
void waitForFilesRemovedAside();
// Whether a holder other than `except` (one that still exists) holds the file.
bool isFileHeld(const QString &path, const QObject *except = nullptr);

} // namespace os
