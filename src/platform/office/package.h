#pragma once

#include <QByteArray>
#include <QString>

#include <string>
#include <string_view>
#include <vector>

namespace os {
class SystemLibrary;
}

namespace office {

// Packages are read and written with libzip, which is not linked: it is loaded by name at
// the first package read or written (os::SystemLibrary), so that the program's start loads
// neither it nor the libraries it brings. ReadPackage and WritePackage raise vb::Error 48,
// naming it and why, when it cannot be loaded; so does LoadPackageLibrary, for a writer
// that has more to undo than a package.
void LoadPackageLibrary();
// libzip, for tests (os::SystemLibrary::Override).
os::SystemLibrary &PackageLibrary();

// A part of an open-format office package (a .docx, .dotx, .xlsx or .xltx file is a zip
// archive of such parts): its name inside the package and its bytes, or, for a part too
// big to be held, the file that holds them.
struct PackagePart
{
    std::string name;
    std::string data;
    QString file{}; // when set, the part's bytes are this file's (data is not used)
};

// Whether a main part's content type is a macro-enabled one (a .docm, .dotm, .xlsm or
// .xltm file's): such a file keeps its macros, under the extension of its macro form.
bool IsMacroEnabledType(std::string_view contentType);

enum class PackageRead { Ok, NotAPackage, PartUnreadable };

// The parts of the package held in bytes, in their stored order; folder entries are
// left out.
PackageRead ReadPackage(const QByteArray &bytes, std::vector<PackagePart> &parts);

enum class PackageWrite { Ok, CannotCreate, CannotWrite };

// Writes the parts, in their order, as the package at path. The package is written beside
// it as "<path>.part" and renamed over it once complete, so a failure leaves neither a
// half-written file nor the partial one; the reason for a failure goes in `why` when given
// (the system's, where it has one).
PackageWrite WritePackage(const std::vector<PackagePart> &parts, const QString &path,
                          QString *why = nullptr);

} // namespace office
