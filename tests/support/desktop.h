#pragma once

#include "platform/os/shell.h"

#include <QStringList>

namespace ovix::test {

// The desktop as a test has it while the object lives: os::shellOpen notes each path
// it is given and opens it or, with opens false, fails as on a desktop that has no
// program for the file. The desktop is put back when the object goes.
class Desktop
{
public:
    explicit Desktop(bool opens = true)
        : m_previous(os::setShellOpenHook([this](const QString &path) {
              given << path;
              return this->opens;
          })),
          opens(opens)
    {}
    ~Desktop() { os::setShellOpenHook(m_previous); }
    Desktop(const Desktop &) = delete;
    Desktop &operator=(const Desktop &) = delete;

private:
    os::ShellOpenHook m_previous;

public:
    bool opens;
    QStringList given; // every path shellOpen was given, opened or not
};

} // namespace ovix::test
