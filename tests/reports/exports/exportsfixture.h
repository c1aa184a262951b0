#pragma once

#include "support/desktop.h"

#include <QFile>

// Catches what the program hands the desktop to open: `given` holds each path.
using OpenedFiles = ovix::test::Desktop;

inline QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
