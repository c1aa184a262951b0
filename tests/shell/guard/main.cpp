// The main of the guard's tests: the program's own application object on the
// offscreen platform, so that events are delivered as in the program.
#include "shell/application.h"

#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    ::testing::InitGoogleTest(&argc, argv);
    shell::Application app(argc, argv);
    return RUN_ALL_TESTS();
}
