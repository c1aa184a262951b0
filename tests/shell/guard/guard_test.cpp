// An error that a handler lets go never ends the program: the application's guard
// shows the unexpected-error box and the event loop goes on.
#include "core/dbtransaction.h"
#include "datafile/templatedatafile.h"
#include "platform/jet/connection.h"
#include "platform/jet/sql/error.h"
#include "platform/ui/dialogscript.h"
#include "platform/ui/msgbox.h"
#include "platform/vb/error.h"
#include "support/tempdir.h"

#include <QEventLoop>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <functional>

namespace {

using ui::DialogScript;

// Runs the event loop until `done` is set by a later event (or 5 s pass).
bool runUntil(const bool &done)
{
    QEventLoop loop;
    // The event that sets the flag knows nothing of this loop, so a 1 ms timer looks at the flag
    // and quits the loop once it is true.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done)
            loop.quit();
    });
    poll.start(1);
    // Without this limit a flag that is never set would hang the test; with it the loop ends and
    // the false result fails the caller's assertion.
    QTimer::singleShot(5000, &loop, &QEventLoop::quit);
    loop.exec();
    return done;
}

struct Case
{
    const char *what;
    std::function<void()> raise;
    // The whole text expected in the box, with the error's number in parentheses:
    // vb::err::Overflow gives 6, while a std::runtime_error, which carries no number, gives 0.
    QString text;
};

TEST(ApplicationGuard, AnErrorLeftByASlotShowsTheBoxAndTheLoopGoesOn)
{
    const Case cases[] = {
        {"runtime error", [] { throw vb::Error(vb::err::Overflow); },
         QStringLiteral("An unexpected error occurred (6): Overflow")},
        {"database error",
         [] { throw jet::Error(-2147217913, QStringLiteral("Data type mismatch in criteria expression.")); },
         QStringLiteral("An unexpected error occurred (-2147217913): Data type mismatch in criteria "
                        "expression.")},
        {"other error", [] { throw std::runtime_error("broken"); },
         QStringLiteral("An unexpected error occurred (0): broken")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A new script for each case, so that the count of one shown box below covers this case
        // alone.
        DialogScript script;
        script.answer(ui::vbOK);
        bool later = false;
        // A queued slot (a timer) that throws, then an event after it.
        QTimer::singleShot(0, c.raise);
        // Both timers are due at once and the throwing one was started first, so this flag is set
        // only if the loop outlived the exception.
        QTimer::singleShot(0, [&later] { later = true; });
        ASSERT_TRUE(runUntil(later));
        ASSERT_EQ(script.shown().size(), 1);
        EXPECT_EQ(script.shown()[0].text, c.text);
        EXPECT_EQ(script.shown()[0].title, QStringLiteral("Something went wrong"));
        EXPECT_EQ(script.shown()[0].icon, ui::vbCritical);
        EXPECT_TRUE(script.failures().isEmpty());
    }
}

TEST(ApplicationGuard, AClickedButtonWhoseHandlerThrowsKeepsItsWindowWorking)
{
    DialogScript script;
    // One answer for each of the two clicks below, as each throw brings up its own box.
    script.answer(ui::vbOK).answer(ui::vbOK);
    QPushButton button(QStringLiteral("Delete"));
    int clicks = 0;
    QObject::connect(&button, &QPushButton::clicked, [&clicks] {
        ++clicks;
        throw vb::Error(vb::err::Overflow);
    });
    button.show();
    // QTest delivers the click directly, so the handler has run and its box has been answered when
    // this returns, with no event loop needed.
    QTest::mouseClick(&button, Qt::LeftButton);
    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_EQ(clicks, 2);
    ASSERT_EQ(script.shown().size(), 2);
    EXPECT_EQ(script.shown()[1].text, QStringLiteral("An unexpected error occurred (6): Overflow"));
}

TEST(ApplicationGuard, TheWriteOfTheFailingHandlerIsRolledBackBeforeTheBox)
{
    ovix::test::TempDir dir;
    const QString path = ovix::test::OpenTemplateDataFile(dir.path());
    ovix::test::Exec(QStringLiteral("INSERT INTO ClassGroups (Description) VALUES ('Before');"));
    // Both flags start at the value that fails the checks at the end, so a box whose callback
    // never ran can't pass the test.
    bool writtenWhileShown = false;
    bool openWhileShown = true;
    DialogScript script;
    script.answer(ui::vbOK, [&](const ui::ShownDialog &) {
        // Read while the box is up, since a look after the loop could not tell a rollback before
        // the box from one after it.
        openWhileShown = Global::DbTransaction::isOpen();
        // Another workstation writes while the box waits.
        jet::Connection other(jet::connectionStringFor(path));
        other.open();
        other.execute(QStringLiteral("INSERT INTO ClassGroups (Description) VALUES ('Other');"));
        writtenWhileShown = true;
    });
    bool later = false;
    QTimer::singleShot(0, [] {
        // A local of the slot: the throw below leaves before any commit, and unwinding destroys
        // the transaction before the exception reaches a handler outside the slot.
        Global::DbTransaction transaction;
        ovix::test::Exec(QStringLiteral("INSERT INTO ClassGroups (Description) VALUES ('Half');"));
        throw vb::Error(vb::err::Overflow);
    });
    QTimer::singleShot(0, [&later] { later = true; });
    ASSERT_TRUE(runUntil(later));
    ASSERT_EQ(script.shown().size(), 1);
    EXPECT_FALSE(openWhileShown);
    EXPECT_TRUE(writtenWhileShown);
    // A count of 0 shows that the row 'Half', inserted before the throw, did not stay in the
    // table.
    EXPECT_EQ(ovix::test::FirstValue(
                  QStringLiteral("SELECT Count(*) FROM ClassGroups WHERE Description = 'Half';"))
                  .toInt(),
              0);
    ovix::test::CloseTemplateDataFile();
}

} // namespace
