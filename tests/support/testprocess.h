#pragma once

#include "tempdir.h"

#include <QStringList>

namespace ovix::test {

// What a test process keeps apart from the machine it runs on, whatever the machine
// has installed or a running copy of the program holds, made by the test mains before
// the application:
// - its own temporary folder (ProcessTempFolder), and inside it its own home with its
//   own configuration, data and state folders: no test reads or writes the user's
//   settings files, application data folder, documents or printer options, nor shares
//   them with a copy of the program running meanwhile;
// - no session bus, no printer server (CUPS_SERVER leads nowhere, so no printer is
//   installed), none of a desktop session's Qt settings (platform theme, style, scale,
//   font resolution) and, on the offscreen platform, no X or Wayland display;
// - a desktop that opens nothing: os::shellOpen notes every path it is given and says
//   it was opened, so no test starts a real program, xdg-open installed or not. A test
//   that needs to see what was opened sets a desktop of its own (ovix::test::Desktop).
class TestProcess
{
public:
    TestProcess();
    ~TestProcess();
    TestProcess(const TestProcess &) = delete;
    TestProcess &operator=(const TestProcess &) = delete;

    // Every path the process's own desktop was given (none reach it while a test has a
    // desktop of its own set).
    static QStringList opened();

private:
    ProcessTempFolder m_temp;
};

} // namespace ovix::test
