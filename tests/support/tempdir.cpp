/*
 * Makes the tests' temporary folders, throwing when one cannot be made. ProcessTempFolder points
 * TMPDIR at its own folder and QDir::tempPath() reads that variable, so a TempDir made afterwards
 * lands inside it.
 */
#include "tempdir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <system_error>

namespace ovix::test {

TempDir::TempDir()
    : m_dir(QDir::tempPath() + QStringLiteral("/ovixian-test-XXXXXX"))
{
    if (!m_dir.isValid())
        throw std::runtime_error("cannot create a temporary folder");
}

QString TempDir::write(const QString &name, const QByteArray &contents) const
{
    const QString path = file(name);
    // For a name such as "a/b.txt" the folder a must exist first: open() creates no folders.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw std::runtime_error("cannot write " + path.toStdString());
    f.write(contents);
    return path;
}

ProcessTempFolder::ProcessTempFolder()
{
    const char *system = std::getenv("TMPDIR");
    std::string pattern =
        (system && *system ? std::string(system) : std::string("/tmp")) + "/ovixian-tests-XXXXXX";
    // mkdtemp fills in the X's in place, so pattern then holds the real path.
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("cannot create the tests' temporary folder in " + pattern);
    m_path = pattern;
    setenv("TMPDIR", m_path.c_str(), 1);
}

ProcessTempFolder::~ProcessTempFolder()
{
    // Given an error code, remove_all does not throw a filesystem error out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(m_path, ignored);
}

} // namespace ovix::test
