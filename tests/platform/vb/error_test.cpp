#include "platform/vb/error.h"

#include <gtest/gtest.h>

TEST(VbError, CarriesNumberAndTheRuntimeDescription)
{
    const struct
    {
        long number;
        const char *description;
    } cases[] = {
        {6, "Overflow"},
        {13, "Type mismatch"},
        {438, "Object doesn't support this property or method"},
    };
    for (const auto &c : cases) {
        const vb::Error e(c.number);
        EXPECT_EQ(e.number(), c.number);
        EXPECT_EQ(e.description(), QString::fromUtf8(c.description));
        EXPECT_STREQ(e.what(), c.description);
    }
}

TEST(VbError, OwnDescriptionWins)
{
    const vb::Error e(616, QStringLiteral("Student is already on the waiting list"));
    EXPECT_EQ(e.number(), 616);
    EXPECT_EQ(e.description(), QStringLiteral("Student is already on the waiting list"));
}

// A file or a folder the program could not take is told by its name and, when known, the
// system's reason, under the runtime's number for it.
TEST(VbError, FilesAndFoldersAreToldByNameAndReason)
{
    const struct
    {
        vb::Error error;
        long number;
        const char *description;
    } cases[] = {
        {vb::FileNotWritten(QStringLiteral("/d/a.csv"), QStringLiteral("No space left on device")),
         75, "Path/File access error: '/d/a.csv' could not be written (No space left on device)"},
        {vb::FileNotRead(QStringLiteral("/d/a.csv")), 75,
         "Path/File access error: '/d/a.csv' could not be read"},
        {vb::FolderNotFound(QStringLiteral("/d/Letters"),
                            QStringLiteral("No such file or directory")),
         76, "Path not found: there is no folder '/d/Letters' (No such file or directory)"},
        {vb::FolderNotFound(QStringLiteral("/d/%1 100% jpegs")), 76,
         "Path not found: there is no folder '/d/%1 100% jpegs'"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(c.error.number(), c.number);
        EXPECT_EQ(c.error.description(), QString::fromUtf8(c.description));
    }
}
