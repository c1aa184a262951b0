#pragma once

#include <QStringList>

// What the application data folder must hold for the start-up and the New button.
namespace shell {

// The support files a new data file gets a copy of, as paths below the folder.
const QStringList &SupportFileNames();

// Installs what is missing in the application data folder: the template "new.md_",
// the language file, the support files (the sample letter and certificate templates in its
// "Letters" folder among them) and the practice file "sample.mdb". Files
// that exist are left as they are.
// Gives the names that could not be installed.
QStringList InstallApplicationFiles();

// Makes a new data file at `path` from the template `templateFile`, over any file there: the
// copy is whole at the name after any power cut, and there once this returns
// (os::copyWholeFile); the journal of a file it replaces goes first. Then each support file of
// `supportFolder` that the new file's folder does not hold yet is copied there the same way
// ("detailsdeclaration.txt" as "DetailsDeclaration.txt"); one there already stays. Throws
// vb::FileNotWritten naming the file that could not be written and why, 70 for the data file
// in use.
void CreateDataFile(const QString &templateFile, const QString &path,
                    const QString &supportFolder);

} // namespace shell
