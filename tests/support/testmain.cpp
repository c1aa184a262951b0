// The main of every test executable: a QApplication on the offscreen platform,
// so that window tests need no display, in a process kept apart from the machine
// (ovix::test::TestProcess), then GoogleTest.
#include "platform/os/memory.h"
#include "testprocess.h"

#include <QApplication>
#include <QLocale>
#include <cstdio>
#include <gtest/gtest.h>

// Given by the dialog service when the executable links it: the scripted boxes shown while
// the program's connection held a transaction open.
extern "C" int ovixBoxesShownInsideTransactions() __attribute__((weak));

namespace {

// Names each test that met a box inside a transaction; a box scripted in Record mode
// (answered as cancelled inside an event handler) fails no assertion by itself.
class BoxesInsideTransactions : public ::testing::EmptyTestEventListener
{
public:
    void OnTestStart(const ::testing::TestInfo &) override { m_before = count(); }
    void OnTestEnd(const ::testing::TestInfo &test) override
    {
        if (count() > m_before) {
            m_failed = true;
            std::fprintf(stderr,
                         "%s.%s showed a box while a transaction of the data file was open\n",
                         test.test_suite_name(), test.name());
        }
    }
    bool failed() const { return m_failed; }

private:
    static int count()
    {
        return ovixBoxesShownInsideTransactions ? ovixBoxesShownInsideTransactions() : 0;
    }
    int m_before = 0;
    bool m_failed = false;
};

} // namespace

int main(int argc, char **argv)
{
    // The memory the program frees is kept as the program keeps it.
    os::KeepFreedMemory();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    const ovix::test::TestProcess apart;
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
        auto *boxes = new BoxesInsideTransactions;
        ::testing::UnitTest::GetInstance()->listeners().Append(boxes); // owned by the listeners
        result = RUN_ALL_TESTS();
        if (result == 0 && boxes->failed())
            result = 1;
    }
    return result;
}
