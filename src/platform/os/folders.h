#pragma once

#include <QString>

class QRandomGenerator;

namespace os {

// The folders the program works in.
class Folders
{
public:
    // The application data folder, ending in "/": $OVIXIAN_HOME when set, else the
    // user's XDG data folder followed by "Ovixian". Created (with its parents) when
    // missing; a folder that cannot be created raises vb::Error 75, whose description
    // names the folder and the system's reason.
    static QString appData();
    // The folder the program's executable lies in, without a trailing "/".
    static QString program();
    // The temporary folder, without a trailing "/".
    static QString temp();
    // The user's documents folder, without a trailing "/": the folder set with
    // setDocuments, else the desktop's documents folder (XDG), else the home folder.
    // Created when missing. A file name given without a folder is saved here.
    static QString documents();
    // Puts another folder in place of the documents folder (an empty text puts the
    // desktop's back); gives the one set before, for putting it back.
    static QString setDocuments(const QString &folder);

    // The path of the file called name in folder (with or without a trailing "/"),
    // found without regard to the case of its name: the file of exactly that name when
    // there is one, else the first in name order whose name differs only in case, else
    // the path of name as given (a file to be written). Every support file the program
    // reads from the data or the application data folder is looked up through it.
    static QString file(const QString &folder, const QString &name);

    // A path that no file holds yet: start, four pairs of a random lower-case letter and
    // digit ("k3b0x7m2"), then extension; drawn from random (the global generator when
    // none is given).
    static QString freeRandomName(const QString &start, const QString &extension,
                                  QRandomGenerator *random = nullptr);
    // Whether a file can be written at the path: a file there opened for writing (and
    // left as it was), or a new one created (and removed again). False for a folder, a
    // missing folder or one that refuses, and for the open data file or one of its
    // journals (see datafileguard.h), which is not opened.
    static bool canWriteFile(const QString &path);

    // Makes the folder, with its parents, when it is not there. False when it cannot be made
    // (a file holds its name, say), with the system's reason in `why` when given.
    static bool make(const QString &folder, QString *why = nullptr);
    // The system's reason there is no folder at the path ("No such file or directory", "Not
    // a directory" for a file); empty when there is one.
    static QString whyMissing(const QString &folder);
};

} // namespace os
