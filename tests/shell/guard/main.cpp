// The main of the guard's tests: the program's own application object on the
// offscreen platform, so that events are delivered as in the program.
#include "shell/application.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const ovix::test::ProcessTempFolder temp;
    ::testing::InitGoogleTest(&argc, argv);
    int result = 0;
    {
        shell::Application app(argc, argv);
        result = RUN_ALL_TESTS();
    }
    return result;
}
