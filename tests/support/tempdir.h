#pragma once

#include <QString>
#include <QTemporaryDir>
#include <string>

namespace ovix::test {

// A temporary folder that lives as long as the object; removed with all it holds.
class TempDir
{
public:
    TempDir();
    QString path() const { return m_dir.path(); }
    // The full path of a file name inside the folder.
    QString file(const QString &name) const { return m_dir.filePath(name); }
    // Writes text (UTF-8) to a file inside the folder and gives its full path.
    QString write(const QString &name, const QByteArray &contents) const;

private:
    QTemporaryDir m_dir;
};

// The test process's own temporary folder, made the system's one (TMPDIR) for its tests
// and for the program they run: whatever either writes there and does not remove (a
// merged document, a page's files, a folder left by a failed test) goes with the folder
// when the process ends. Made in the main before the application, removed after it.
class ProcessTempFolder
{
public:
    ProcessTempFolder();
    ~ProcessTempFolder();
    ProcessTempFolder(const ProcessTempFolder &) = delete;
    ProcessTempFolder &operator=(const ProcessTempFolder &) = delete;

private:
    std::string m_path;
};

} // namespace ovix::test
