#include "testprocess.h"

#include "platform/os/shell.h"

#include <QDir>
#include <QString>

#include <cstdlib>
#include <string>

namespace ovix::test {

namespace {

QStringList &openedPaths()
{
    static QStringList paths;
    return paths;
}

void setFolder(const char *name, const std::string &path)
{
    QDir().mkpath(QString::fromStdString(path));
    setenv(name, path.c_str(), 1);
}

} // namespace

TestProcess::TestProcess()
{
    const std::string own = std::getenv("TMPDIR"); // the process's own, just made
    const std::string home = own + "/home";
    // The cache stays the user's: it holds only what can be made again (the font
    // cache among it), and a home of its own would make each process build it anew.
    if (const char *cache = std::getenv("XDG_CACHE_HOME"); !cache || !*cache) {
        if (const char *user = std::getenv("HOME"); user && *user)
            setenv("XDG_CACHE_HOME", (std::string(user) + "/.cache").c_str(), 1);
    }
    setFolder("HOME", home);
    setFolder("XDG_CONFIG_HOME", home + "/.config");
    setFolder("XDG_DATA_HOME", home + "/.local/share");
    setFolder("XDG_STATE_HOME", home + "/.local/state");
    unsetenv("OVIXIAN_HOME");
    // Nothing answers on either: no session bus, no printer server.
    setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + own + "/no-session-bus").c_str(), 1);
    setenv("CUPS_SERVER", (own + "/no-printer-server").c_str(), 1);
    for (const char *desktopSetting :
         {"QT_QPA_PLATFORMTHEME", "QT_STYLE_OVERRIDE", "QT_SCALE_FACTOR", "QT_SCREEN_SCALE_FACTORS",
          "QT_FONT_DPI", "QT_ENABLE_HIGHDPI_SCALING", "QT_USE_PHYSICAL_DPI",
          "QT_SCALE_FACTOR_ROUNDING_POLICY"})
        unsetenv(desktopSetting);
    if (qgetenv("QT_QPA_PLATFORM") == "offscreen") {
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
    }
    os::setShellOpenHook([](const QString &path) {
        openedPaths() << path;
        return true;
    });
}

TestProcess::~TestProcess()
{
    os::setShellOpenHook({});
}

QStringList TestProcess::opened()
{
    return openedPaths();
}

} // namespace ovix::test
