#include "platform/os/systemlibrary.h"
#include "support/tempdir.h"

#include <QFile>
#include <cmath>
#include <dlfcn.h>
#include <gtest/gtest.h>

namespace {

using Cosine = double(double);
using Root = double(double);

} // namespace

// A library is taken whole or not at all: every function named found, or none of them put
// where the program would call it, and why told in words: the file not there, not a library,
// a function it lacks.
TEST(SystemLibrary, ALibraryIsTakenWithAllItsFunctionsOrNotAtAll)
{
    ovix::test::TempDir dir;
    const QString script = dir.write(QStringLiteral("libscript.so"), "#!/bin/sh\n");
    const struct
    {
        const char *what;
        QByteArray file;
        const char *second; // the second function's name
        bool loaded;
        QString why; // in the failure's words
    } cases[] = {
        {"every function there", "libm.so.6", "sqrt", true, {}},
        {"no such file", "libovixian-none.so.1", "sqrt", false,
         QStringLiteral("libovixian-none.so.1: cannot open shared object file")},
        {"not a library", script.toLocal8Bit(), "sqrt", false, script},
        {"a function missing", "libm.so.6", "ovixian_none", false,
         QStringLiteral("libm.so.6: the library has no function ovixian_none.")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        Cosine *cosine = nullptr;
        Root *root = nullptr;
        os::SystemLibrary library(c.file, {os::SystemLibrary::function("cos", cosine),
                                           os::SystemLibrary::function(c.second, root)});
        EXPECT_TRUE(library.failure().isEmpty()); // nothing loaded before the first use
        EXPECT_EQ(library.load(), c.loaded);
        EXPECT_EQ(library.load(), c.loaded);
        EXPECT_EQ(library.file(), c.file);
        if (c.loaded) {
            EXPECT_TRUE(library.failure().isEmpty()) << library.failure().toStdString();
            ASSERT_TRUE(cosine && root);
            EXPECT_EQ(cosine(0.0), 1.0);
            EXPECT_EQ(root(9.0), 3.0);
        } else {
            EXPECT_TRUE(library.failure().contains(c.why)) << library.failure().toStdString();
            EXPECT_EQ(cosine, nullptr);
            EXPECT_EQ(root, nullptr);
        }
    }
}

// A test may have the library looked for under another name as if it had not been loaded;
// once that ends, the library loaded before is back with its functions.
TEST(SystemLibrary, AnOverrideEndsWithTheLibraryBack)
{
    Cosine *cosine = nullptr;
    os::SystemLibrary library("libm.so.6", {os::SystemLibrary::function("cos", cosine)});
    ASSERT_TRUE(library.load());
    {
        const os::SystemLibrary::Override missing(library, "libovixian-none.so.1");
        EXPECT_EQ(library.file(), QByteArray("libovixian-none.so.1"));
        EXPECT_FALSE(library.load());
        EXPECT_TRUE(library.failure().contains(QStringLiteral("libovixian-none.so.1")));
    }
    EXPECT_TRUE(library.load());
    EXPECT_TRUE(library.failure().isEmpty());
    ASSERT_TRUE(cosine);
    EXPECT_EQ(cosine(0.0), 1.0);
}

// A library that could not be loaded is looked for again at the next use: one put in place
// meanwhile (installed while the program runs) is taken then, and the failure goes with it.
TEST(SystemLibrary, ALibraryPutInPlaceAfterAFailedLoadIsTakenAtTheNextUse)
{
    ovix::test::TempDir dir;
    Dl_info real{};
    ASSERT_NE(dladdr(reinterpret_cast<void *>(static_cast<Cosine *>(&::cos)), &real), 0);
    const QString file = dir.file(QStringLiteral("libovixian-later.so.6"));
    Cosine *cosine = nullptr;
    os::SystemLibrary library(QFile::encodeName(file),
                              {os::SystemLibrary::function("cos", cosine)});
    EXPECT_FALSE(library.load());
    EXPECT_TRUE(library.failure().contains(file)) << library.failure().toStdString();
    EXPECT_EQ(cosine, nullptr);

    ASSERT_TRUE(QFile::link(QFile::decodeName(real.dli_fname), file));
    EXPECT_TRUE(library.load());
    EXPECT_TRUE(library.failure().isEmpty()) << library.failure().toStdString();
    ASSERT_TRUE(cosine);
    EXPECT_EQ(cosine(0.0), 1.0);
}
