// The main of the guard's tests: the program's own application object on the
// offscreen platform, so that events are delivered as in the program, in a process
// kept apart from the machine as every test process is.
#include "shell/application.h"
#include "support/testprocess.h"

#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const ovix::test::TestProcess apart;
    ::testing::InitGoogleTest(&argc, argv);
    int result = 0;
    {
        shell::Application app(argc, argv);
        result = RUN_ALL_TESTS();
    }
    return result;
}
