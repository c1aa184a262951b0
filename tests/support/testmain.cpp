// The main of every test executable: a QApplication on the offscreen platform,
// so that window tests need no display, then GoogleTest.
#include "tempdir.h"

#include <QApplication>
#include <QLocale>
#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    const ovix::test::ProcessTempFolder temp;
    // Qt WebEngine shares OpenGL contexts with the widgets; this must precede the application.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    ::testing::InitGoogleTest(&argc, argv);
    int result = 0;
    {
        QApplication app(argc, argv);
        // The tests are written for English (Australia), whatever the machine's locale: its
        // language file entry gives the dates they expect ("dd/mm/yyyy"). A test of another
        // locale sets it and puts this one back.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::Australia));
        result = RUN_ALL_TESTS();
    }
    return result;
}
