#include "platform/os/shell.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/dialogscript.h"
#include "platform/ui/filefilter.h"
#include "platform/ui/hourglass.h"
#include "platform/ui/opensaved.h"
#include "support/desktop.h"
#include "support/tempdir.h"

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QImage>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QScopeGuard>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace ui;

TEST(DialogScript, AnswersMessageBoxesAndRecordsWhatTheyShowed)
{
    DialogScript script;
    script.answer(vbNo).answer(vbOK);

    EXPECT_EQ(Dialogs::msgBox("Do you still want to load the data file?",
                              vbYesNo + vbCritical + vbDefaultButton2, "Backup May Be In Progress"),
              vbNo);
    EXPECT_EQ(Dialogs::msgBox("Done"), vbOK);

    ASSERT_EQ(script.shown().size(), 2);
    const ShownDialog &box = script.shown().first();
    EXPECT_EQ(box.kind, DialogKind::MessageBox);
    EXPECT_EQ(box.title, "Backup May Be In Progress");
    EXPECT_EQ(box.text, "Do you still want to load the data file?");
    EXPECT_EQ(box.buttons, vbYesNo);
    EXPECT_EQ(box.icon, vbCritical);
    EXPECT_EQ(box.defaultButton, 2);
    EXPECT_EQ(box.answer.toInt(), vbNo);
    // Without a title the box is titled with the application's name.
    EXPECT_EQ(script.shown().at(1).title, QCoreApplication::applicationName());
    EXPECT_EQ(script.shown().at(1).icon, 0);
    EXPECT_EQ(script.pending(), 0);
    EXPECT_TRUE(script.failures().isEmpty());
}

TEST(DialogScript, UnexpectedBoxesFailInsteadOfBlocking)
{
    DialogScript script;
    // Nothing queued.
    EXPECT_THROW(Dialogs::msgBox("Oops", vbExclamation, "Oops!"), UnexpectedDialog);
    // An answer the buttons do not offer.
    script.answer(vbYes);
    EXPECT_THROW(Dialogs::msgBox("Saved", vbOKOnly, "Yay!"), UnexpectedDialog);
    // An answer queued for another kind of box.
    script.openFile("/tmp/x.mdb");
    EXPECT_THROW(Dialogs::inputBox("Name?"), UnexpectedDialog);

    ASSERT_EQ(script.failures().size(), 3);
    EXPECT_TRUE(script.failures().at(0).contains("Oops!"));
    EXPECT_EQ(script.shown().size(), 3);
    EXPECT_FALSE(script.shown().at(1).answer.isValid());
}

TEST(DialogScript, RecordModeAnswersUnexpectedBoxesAsCancelled)
{
    DialogScript script(DialogScript::Mode::Record);
    EXPECT_EQ(Dialogs::msgBox("Save?", vbYesNoCancel), vbCancel);
    EXPECT_EQ(Dialogs::msgBox("Sure?", vbYesNo), vbNo);
    EXPECT_EQ(Dialogs::msgBox("Retry?", vbAbortRetryIgnore), vbIgnore);
    EXPECT_EQ(Dialogs::msgBox("Note"), vbOK);
    EXPECT_EQ(Dialogs::openFile("Open", "All|*.*"), "");
    EXPECT_EQ(script.failures().size(), 5);
    EXPECT_EQ(script.shown().size(), 5);
}

TEST(DialogScript, WithoutAScriptTheOffscreenPlatformRefusesToShowABox)
{
    ASSERT_EQ(DialogScript::active(), nullptr);
    EXPECT_THROW(Dialogs::msgBox("Hello"), UnexpectedDialog);
    EXPECT_THROW(Dialogs::openFile("Open", "All|*.*"), UnexpectedDialog);
}

TEST(DialogScript, ScriptsNest)
{
    DialogScript outer;
    outer.answer(vbOK);
    {
        DialogScript inner;
        inner.answer(vbCancel);
        EXPECT_EQ(Dialogs::msgBox("inner", vbOKCancel), vbCancel);
    }
    EXPECT_EQ(DialogScript::active(), &outer);
    EXPECT_EQ(Dialogs::msgBox("outer"), vbOK);
}

TEST(DialogScript, FileFolderInputAndPrinterDialogsTakeTheirAnswers)
{
    DialogScript script;
    script.openFile("/data/swim.mdb")
        .saveFile("")
        .folder("/backups")
        .input("Smith")
        .input(QString())
        .printer("Office Laser");

    EXPECT_EQ(Dialogs::openFile("Locate Data File", "Ovix Data Files (*.MDB)|*.mdb", "/data"),
              "/data/swim.mdb");
    EXPECT_EQ(Dialogs::saveFile("Save As", "CSV|*.csv"), ""); // cancelled
    EXPECT_EQ(Dialogs::chooseFolder("Backup folder"), "/backups");
    EXPECT_EQ(Dialogs::inputBox("Last name?", "Find", "S"), "Smith");
    EXPECT_EQ(Dialogs::inputBox("Last name?"), "");
    EXPECT_EQ(Dialogs::choosePrinter("Print"), "Office Laser");

    const ShownDialog &open = script.shown().at(0);
    EXPECT_EQ(open.kind, DialogKind::OpenFile);
    EXPECT_EQ(open.title, "Locate Data File");
    EXPECT_EQ(open.filter, "Ovix Data Files (*.MDB)|*.mdb");
    EXPECT_EQ(open.initial, "/data");
    EXPECT_EQ(script.shown().at(3).initial, "S");
    EXPECT_EQ(script.shown().at(5).kind, DialogKind::Printer);
    EXPECT_TRUE(script.failures().isEmpty());
}

TEST(FileFilter, ParsesPairsAndMatchesWithoutRegardToCase)
{
    const auto filters =
        FileFilter::parse("Ovix Data Files (*.MDB)|*.mdb|Pictures|*.jpg;*.JPEG; *.bmp|All|*.*|Odd");
    ASSERT_EQ(filters.size(), 3);
    EXPECT_EQ(filters[0].description, "Ovix Data Files (*.MDB)");
    EXPECT_EQ(filters[1].patterns, (QStringList{"*.jpg", "*.JPEG", "*.bmp"}));

    const struct
    {
        int filter;
        const char *file;
        bool matches;
    } cases[] = {
        {0, "swim.mdb", true},      {0, "/home/x/SWIM.MDB", true}, {0, "swim.Mdb", true},
        {0, "swim.mdb.bak", false}, {0, "swimmdb", false},         {1, "photo.jpeg", true},
        {1, "photo.BMP", true},     {1, "photo.gif", false},       {2, "README", true},
        {2, "a.b", true},
    };
    for (const auto &c : cases)
        EXPECT_EQ(filters[c.filter].matches(c.file), c.matches) << c.file;

    EXPECT_EQ(filters[0].toQtFilter(), "Ovix Data Files (*.MDB) (*.mdb *.[mM][dD][bB])");
    EXPECT_EQ(filters[2].toQtFilter(), "All (*)");
}

TEST(DialogScript, MessageBoxesShowTheirTextAsWritten)
{
    // A name from the data file quoted in a prompt is no markup.
    DialogScript script;
    script.answer(vbYes);
    const QString prompt = QStringLiteral("Are you sure you want to remove Ann <b>&amp; Lee?");
    Dialogs::msgBox(prompt, vbYesNo + vbQuestion);
    const ShownDialog &box = script.shown().first();
    EXPECT_EQ(box.text, prompt);
    EXPECT_EQ(box.textFormat, Qt::PlainText);
}

// A description that ends with its own full stop, put before the prompt's, shows one stop
// where the doubled one ends a line; an ellipsis, a stop inside a line and quoted text stay.
TEST(DialogScript, MessageBoxesEndALineWithOneFullStop)
{
    const struct
    {
        const char *prompt, *shown;
    } cases[] = {
        {"Err#3 - Cannot update. Database or object is read-only..",
         "Err#3 - Cannot update. Database or object is read-only."},
        {"Err#75 - read-only..\r\n\r\nContinue?", "Err#75 - read-only.\r\n\r\nContinue?"},
        {"Failed.\nErr#1 - Locked..\nTry again.", "Failed.\nErr#1 - Locked.\nTry again."},
        {"Loading...", "Loading..."},
        {"Wait....\r\n", "Wait....\r\n"},
        {"Class 'Mon..' is full.", "Class 'Mon..' is full."},
        {"See A.. B", "See A.. B"},
        {"..", ".."},
    };
    DialogScript script;
    for (const auto &c : cases) {
        script.answer(vbOK);
        Dialogs::msgBox(QString::fromUtf8(c.prompt));
    }
    ASSERT_EQ(script.shown().size(), qsizetype(std::size(cases)));
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(script.shown()[qsizetype(i)].text, QString::fromUtf8(cases[i].shown))
            << cases[i].prompt;
}

namespace {
int oneWriteOpen()
{
    return 1;
}
} // namespace

// While a transaction holds the data file, a box the script would let show for real is
// refused as any other box: nothing waits on the user inside the write.
TEST(DialogScript, NoBoxShowsForRealInsideATransaction)
{
    DialogScript::setTransactionProbe(&oneWriteOpen);
    const auto restore = qScopeGuard([] { DialogScript::setTransactionProbe(nullptr); });
    DialogScript script;
    script.realDialog(DialogKind::MessageBox);
    // Were it shown, it is closed again so that the test ends.
    QTimer close;
    QObject::connect(&close, &QTimer::timeout, [] {
        if (QWidget *box = QApplication::activeModalWidget())
            box->close();
    });
    close.start(1);
    EXPECT_THROW(Dialogs::msgBox("Saved", vbOKOnly, "Pools"), UnexpectedDialog);
    ASSERT_EQ(script.shown().size(), 1);
    EXPECT_EQ(script.shown()[0].transactionLevel, 1);
    EXPECT_EQ(script.failures().size(), 1);
}

// An input box's prompt quotes the data file as a message box's does: shown as written, the
// real box too, and a picture it names is never read in.
TEST(DialogScript, InputBoxesShowTheirPromptAsWritten)
{
    ovix::test::TempDir dir;
    const QString picture = dir.file(QStringLiteral("big.png"));
    QImage big(300, 300, QImage::Format_RGB32);
    big.fill(Qt::red);
    ASSERT_TRUE(big.save(picture));
    const QString prompt =
        QStringLiteral("New name for <b>Ann</b> <img src=\"%1\"> &amp; Lee:").arg(picture);

    DialogScript script;
    script.input(QStringLiteral("Ann")).realDialog(DialogKind::InputBox);
    EXPECT_EQ(Dialogs::inputBox(prompt), QStringLiteral("Ann"));
    QString shown;
    Qt::TextFormat format = Qt::AutoText;
    int height = 0;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto *dialog = qobject_cast<QInputDialog *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        poll.stop();
        if (const QLabel *label = dialog->findChild<QLabel *>()) {
            shown = label->text();
            format = label->textFormat();
            height = label->sizeHint().height();
        }
        dialog->setTextValue(QStringLiteral("Anne"));
        QMetaObject::invokeMethod(dialog, "accept");
    });
    poll.start(1);
    EXPECT_EQ(Dialogs::inputBox(prompt), QStringLiteral("Anne"));

    ASSERT_EQ(script.shown().size(), 2);
    for (const ShownDialog &box : script.shown()) {
        EXPECT_EQ(box.text, prompt);
        EXPECT_EQ(box.textFormat, Qt::PlainText);
    }
    EXPECT_EQ(shown, prompt);
    EXPECT_EQ(format, Qt::PlainText);
    EXPECT_LT(height, 100) << "the picture was read in";
}

// Qt's own save dialog, shown offscreen and worked through its widgets: the name it
// proposes keeps its real extension, whatever the case of the filter's pattern (Qt gives
// the name the extension of the filter's first pattern), a name given without it gets it
// (Qt would take what follows its last dot for one and replace it), and a name typed
// without an extension gets the filter's.
TEST(FileDialog, TheRealSaveDialogProposesAndGivesTheRealExtension)
{
    ovix::test::TempDir dir;
    const struct
    {
        const char *filter, *given, *proposed;
        const char *typed; // nothing typed: the name proposed is saved
        const char *saved;
    } cases[] = {
        {"PDF Files (*.pdf)|*.pdf", "Receipt #637.pdf", "Receipt #637.pdf", "Receipt #637",
         "Receipt #637.pdf"},
        {"PDF Files (*.pdf)|*.pdf", "Receipt #637.PDF", "Receipt #637.pdf", nullptr,
         "Receipt #637.pdf"},
        {"Ovix Data Files (*.mdb)|*.mdb", "ibackup 2026-12-12.mdb", "ibackup 2026-12-12.mdb",
         "ibackup", "ibackup.mdb"},
        {"Ovix Data Files (*.MDB)|*.mdb", "Swim.mdb", "Swim.mdb", "New swim", "New swim.mdb"},
        {"HTML Files (*.htm)|*.htm", "Class List", "Class List.htm", "Class List.htm",
         "Class List.htm"},
        {"HTML Files (*.htm)|*.htm", "Term 1.5 Report", "Term 1.5 Report.htm", nullptr,
         "Term 1.5 Report.htm"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.given);
        DialogScript script;
        script.realDialog(DialogKind::SaveFile);
        QString proposed;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            poll.stop();
            auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
            if (!name) {
                dialog->reject();
                return;
            }
            proposed = name->text();
            if (c.typed)
                name->setText(QString::fromUtf8(c.typed));
            QMetaObject::invokeMethod(dialog, "accept");
        });
        poll.start(1);
        const QString saved = Dialogs::saveFile(QStringLiteral("Save As"),
                                                QString::fromUtf8(c.filter),
                                                dir.file(QString::fromUtf8(c.given)));
        EXPECT_EQ(proposed, QString::fromUtf8(c.proposed)) << qPrintable(proposed);
        EXPECT_EQ(saved, dir.file(QString::fromUtf8(c.saved))) << qPrintable(saved);
        ASSERT_EQ(script.shown().size(), 1);
        EXPECT_EQ(script.shown().first().initial, dir.file(QString::fromUtf8(c.given)));
        EXPECT_EQ(script.pending(), 0);
    }
}

// A box asks on behalf of the window that was active. That window may be unloaded while the
// box waits (its own timer, or another window's step, run by the box's events): the box stays
// and gives its answer, and the window goes once the box has returned. Deleted under the box,
// it took the box with it and the box's caller deleted it again: the program ended.
TEST(Dialogs, AWindowUnloadedWhileItsBoxAsksGoesOnceTheBoxHasReturned)
{
    ovix::test::TempDir dir;
    const QString existing = dir.file(QStringLiteral("Dolphins Swim.mdb"));
    {
        QFile file(existing);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    const DialogKind kinds[] = {DialogKind::MessageBox, DialogKind::InputBox, DialogKind::OpenFile};
    for (const DialogKind kind : kinds) {
        // The box's own window unloaded, or the window holding it.
        for (const bool holderUnloaded : {false, true}) {
            SCOPED_TRACE(testing::Message()
                         << "kind " << int(kind) << ", holder unloaded " << holderUnloaded);
            auto *holder = new QWidget;
            holder->resize(300, 200);
            QWidget *window = holder;
            if (holderUnloaded) {
                window = new QWidget(holder, Qt::Window);
                window->resize(200, 100);
            }
            holder->show();
            window->show();
            window->activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(window));
            const QPointer<QWidget> unloaded(holderUnloaded ? holder : window);
            const QPointer<QWidget> kept(window);

            DialogScript script;
            script.realDialog(kind);
            int ticksSinceUnload = -1;
            bool answered = false;
            QTimer poll;
            QObject::connect(&poll, &QTimer::timeout, [&] {
                QWidget *box = QApplication::activeModalWidget();
                if (!box)
                    return;
                if (ticksSinceUnload < 0) {
                    // As a window's unload does: hidden, deleted at a later turn.
                    unloaded->hide();
                    unloaded->deleteLater();
                    ticksSinceUnload = 0;
                    return;
                }
                // The deletion has had its turns of the box's events.
                if (++ticksSinceUnload < 5)
                    return;
                poll.stop();
                answered = true;
                if (auto *mb = qobject_cast<QMessageBox *>(box)) {
                    mb->button(QMessageBox::No)->click();
                } else if (auto *input = qobject_cast<QInputDialog *>(box)) {
                    input->setTextValue(QStringLiteral("Anne"));
                    QMetaObject::invokeMethod(input, "accept");
                } else if (auto *files = qobject_cast<QFileDialog *>(box)) {
                    if (auto *name = files->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")))
                        name->setText(existing);
                    QMetaObject::invokeMethod(files, "accept");
                }
            });
            poll.start(1);
            switch (kind) {
            case DialogKind::MessageBox:
                EXPECT_EQ(Dialogs::msgBox(QStringLiteral("Keep the class?"), vbYesNo), vbNo);
                break;
            case DialogKind::InputBox:
                EXPECT_EQ(Dialogs::inputBox(QStringLiteral("New name:")), QStringLiteral("Anne"));
                break;
            default:
                EXPECT_EQ(Dialogs::openFile(QStringLiteral("Open"),
                                            QStringLiteral("Ovix Data Files (*.mdb)|*.mdb")),
                          existing);
                break;
            }
            EXPECT_TRUE(answered) << "the box went before it was answered";
            EXPECT_FALSE(unloaded.isNull()) << "the window went while its box asked";
            ASSERT_TRUE(QTest::qWaitFor([&] { return unloaded.isNull(); }))
                << "the window stayed once its box had returned";
            EXPECT_TRUE(kept.isNull());
            EXPECT_EQ(script.pending(), 0);
        }
    }
}

// A box waits in front of the program's windows: one shown or raised while it asks (the main
// window at the sign-in) would cover it, and the program, held by the box, would seem to
// answer nothing. A window the box opens itself, and another dialog, are left in front.
TEST(Dialogs, ABoxStaysInFrontOfTheWindowsShownWhileItAsks)
{
    QWidget owner;
    owner.show();
    owner.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&owner));

    struct Raises : QObject
    {
        int count = 0;
        bool eventFilter(QObject *, QEvent *event) override
        {
            if (event->type() == QEvent::ZOrderChange)
                ++count;
            return false;
        }
    } raises;
    enum Step { Waiting, ShownOther, ShownOwn, Done } step = Waiting;
    int raisedAfterOther = -1, raisedAfterOwn = -1;
    QWidget *other = nullptr;
    QWidget *own = nullptr;
    int ticks = 0;

    DialogScript script;
    script.realDialog(DialogKind::MessageBox);
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box)
            return;
        switch (step) {
        case Waiting:
            box->installEventFilter(&raises);
            other = new QWidget;
            other->resize(500, 400);
            other->show();
            other->raise();
            step = ShownOther;
            ticks = 0;
            return;
        case ShownOther:
            if (++ticks < 5)
                return;
            raisedAfterOther = raises.count;
            raises.count = 0;
            own = new QWidget(box, Qt::Window);
            own->show();
            own->raise();
            step = ShownOwn;
            ticks = 0;
            return;
        case ShownOwn:
            if (++ticks < 5)
                return;
            raisedAfterOwn = raises.count;
            step = Done;
            poll.stop();
            box->button(QMessageBox::Ok)->click();
            return;
        case Done: return;
        }
    });
    poll.start(1);
    EXPECT_EQ(Dialogs::msgBox(QStringLiteral("The list of programs may not display correctly.")),
              vbOK);
    EXPECT_GE(raisedAfterOther, 1) << "a window shown while the box asked covered it";
    EXPECT_EQ(raisedAfterOwn, 0) << "the box was put over a window of its own";
    delete other;
}

// A box asked in the middle of a long action (a copy's credit offers under its hourglass)
// shows the normal pointer while it asks; the hourglass is back once it has returned.
TEST(Dialogs, ABoxAskedUnderTheHourglassShowsTheNormalPointer)
{
    const auto noPointers = qScopeGuard([] { Hourglass::reset(); });
    for (const DialogKind kind : {DialogKind::MessageBox, DialogKind::InputBox}) {
        SCOPED_TRACE(int(kind));
        Hourglass::show();
        DialogScript script;
        script.realDialog(kind);
        int shapeWhileAsking = -1;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            QWidget *box = QApplication::activeModalWidget();
            if (!box)
                return;
            poll.stop();
            shapeWhileAsking = QApplication::overrideCursor()
                                   ? int(QApplication::overrideCursor()->shape())
                                   : int(Qt::ArrowCursor);
            if (auto *mb = qobject_cast<QMessageBox *>(box))
                mb->button(QMessageBox::Yes)->click();
            else if (auto *input = qobject_cast<QInputDialog *>(box))
                QMetaObject::invokeMethod(input, "accept");
        });
        poll.start(1);
        if (kind == DialogKind::MessageBox)
            EXPECT_EQ(Dialogs::msgBox(QStringLiteral("Use credit this term?"), vbYesNo), vbYes);
        else
            Dialogs::inputBox(QStringLiteral("New name:"));
        EXPECT_EQ(shapeWhileAsking, int(Qt::ArrowCursor));
        EXPECT_TRUE(Hourglass::isShown()) << "the hourglass did not come back";
        Hourglass::reset();
    }
    // Without an hourglass no pointer is put or left.
    DialogScript script;
    script.realDialog(DialogKind::MessageBox);
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (auto *mb = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            poll.stop();
            mb->button(QMessageBox::Ok)->click();
        }
    });
    poll.start(1);
    Dialogs::msgBox(QStringLiteral("Done."));
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// A file the program wrote opens on the desktop; when the desktop has no program for
// it, "Oops!" says so and names the file, with the pointer back to normal.
TEST(OpenSavedFile, TellsWhereAFileTheDesktopCannotOpenIs)
{
    const QString path = QStringLiteral("/tmp/Payment <History>.xlsx");
    DialogScript script;
    {
        ovix::test::Desktop desktop;
        EXPECT_TRUE(OpenSavedFile(path));
        EXPECT_EQ(desktop.given, QStringList{path});
        EXPECT_TRUE(script.shown().isEmpty());
    }
    ovix::test::Desktop desktop(false);
    Hourglass::show();
    script.answer(vbOK);
    EXPECT_FALSE(OpenSavedFile(path));
    EXPECT_EQ(desktop.given, QStringList{path});
    ASSERT_EQ(script.shown().size(), 1);
    const ShownDialog &box = script.shown().first();
    EXPECT_EQ(box.title, QStringLiteral("Oops!"));
    EXPECT_EQ(box.icon, vbExclamation);
    EXPECT_EQ(box.buttons, vbOKOnly);
    EXPECT_EQ(box.textFormat, Qt::PlainText);
    EXPECT_EQ(box.text, QStringLiteral("The file could not be opened. (Err#429 - No program could "
                                       "be started to open it)\r\nIt was saved to "
                                       "/tmp/Payment <History>.xlsx"));
    EXPECT_FALSE(Hourglass::isShown());
}

// On a desktop whose launcher is xdg-open the opening's outcome is the launcher's exit
// status, read once it has ended and never waited for: 0 opened, 3 or 4 no program
// could open the file. A file goes to the launcher as its path, a web address as it is.
TEST(ShellOpen, TheLaunchersExitStatusIsTheOutcome)
{
    ovix::test::TempDir dir;
    ovix::test::StandInLauncher launcher;
    const struct
    {
        QString target;
        bool opened;
    } cases[] = {
        {dir.write(QStringLiteral("Payments.xlsx"), "x"), true},
        {dir.write(QStringLiteral("three.docx"), "x"), false},
        {dir.write(QStringLiteral("four #2.csv"), "x"), false},
        {QStringLiteral("https://swim.test/four?a=1"), false},
        {QStringLiteral("https://swim.test/"), true},
    };
    QStringList given;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.target.toStdString());
        std::optional<bool> outcome;
        EXPECT_TRUE(os::shellOpen(c.target, [&outcome](bool opened) { outcome = opened; }));
        EXPECT_FALSE(outcome.has_value()) << "known only once the launcher has ended";
        EXPECT_TRUE(QTest::qWaitFor([&] { return outcome.has_value(); }, 20000));
        EXPECT_EQ(outcome, std::optional<bool>(c.opened));
        given << c.target;
    }
    EXPECT_EQ(launcher.given(), given);
}

// When the launcher says later that no program opened the file, "Oops!" tells it then
// and names the file's path, as for a launch refused at once.
TEST(OpenSavedFile, TellsWhenTheLauncherFindsNoProgram)
{
    ovix::test::TempDir dir;
    ovix::test::StandInLauncher launcher;
    const QString path = dir.write(QStringLiteral("Class four.xlsx"), "x");
    DialogScript script;
    script.answer(vbOK);
    EXPECT_TRUE(OpenSavedFile(path));
    EXPECT_TRUE(script.shown().isEmpty());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !script.shown().isEmpty(); }, 20000));
    const ShownDialog &box = script.shown().first();
    EXPECT_EQ(box.title, QStringLiteral("Oops!"));
    EXPECT_EQ(box.icon, vbExclamation);
    EXPECT_EQ(box.text, SavedFileNotOpenedText(path));
    EXPECT_EQ(launcher.given(), QStringList{path});
}
