#include "access/frmdeclaration.h"
#include "core/centresettings.h"
#include "platform/ui/dialogscript.h"
#include "platform/ui/forms.h"
#include "platform/ui/msgbox.h"
#include "support/screenshot.h"
#include "support/tempdir.h"

#include <QCoreApplication>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

class DeclarationWindow : public ::testing::Test
{
protected:
    void SetUp() override { Global::CentreSettings().setDataFilesDirectory(dir.path()); }
    void TearDown() override
    {
        ui::Forms::unloadAll(ui::CloseReason::Code);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        Global::CentreSettings().setDataFilesDirectory({});
    }
    frmDeclaration *open()
    {
        auto *w = ui::Forms::shared<frmDeclaration>();
        w->showForm();
        return w;
    }
    static bool isOpen() { return ui::Forms::find(QStringLiteral("frmDeclaration")) != nullptr; }
    QByteArray stored() const
    {
        QFile f(dir.file("DetailsDeclaration.txt"));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<none>");
    }
    ovix::test::TempDir dir;
};

TEST_F(DeclarationWindow, ShowsItsWordsAndEditsTheFile)
{
    frmDeclaration *w = open();
    EXPECT_EQ(w->caption(), "Declaration");
    QStringList words;
    for (const QLabel *l : w->findChildren<QLabel *>())
        words << l->text();
    for (const char *text :
         {"Modify the Declaration",
          "The following declaration will appear on the bottom of all Details and Declaration "
          "forms printed using Ovix.",
          "Declaration"})
        EXPECT_TRUE(words.contains(QString::fromUtf8(text))) << text;
    EXPECT_EQ(w->Command1->text(), "OK");
    EXPECT_EQ(w->Command3->text(), "Cancel");
    EXPECT_EQ(w->txtDeclaration->toPlainText(), ""); // no file yet: one is made, empty
    EXPECT_EQ(stored(), QByteArray());
    ovix::test::saveScreenshot(w, QStringLiteral("frmDeclaration"));

    // An empty box stores one blank, shown again next time.
    w->Command1->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(isOpen());
    EXPECT_EQ(stored(), QByteArray(" "));
    w = open();
    EXPECT_EQ(w->txtDeclaration->toPlainText(), " ");

    // Several lines (written with CR LF), markup and characters outside the old code page,
    // as typed.
    const QString text = QStringLiteral("I \"agree\"; #1 <b>&\nSecond line 日本");
    const QString written = QStringLiteral("I \"agree\"; #1 <b>&\r\nSecond line 日本");
    w->txtDeclaration->setPlainText(text);
    w->Command1->click();
    EXPECT_EQ(QString::fromUtf8(stored()), written);

    // Cancel leaves the file as it was.
    w = open();
    EXPECT_EQ(w->txtDeclaration->toPlainText(), text);
    w->txtDeclaration->setPlainText(QStringLiteral("changed"));
    w->Command3->click();
    EXPECT_FALSE(isOpen());
    EXPECT_EQ(QString::fromUtf8(stored()), written);
}

TEST_F(DeclarationWindow, AFileInTheOldCodePageShowsItsCharacters)
{
    QFile f(dir.file("DetailsDeclaration.txt"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("Parent\x92s consent \x96 \x93yes\x94");
    f.close();
    EXPECT_EQ(open()->txtDeclaration->toPlainText(), QStringLiteral("Parent’s consent – “yes”"));
}

// The file is written with CR LF, whatever line ends it was read with, unchanged or
// edited; an unchanged text is no change to ask about when the window is closed.
TEST_F(DeclarationWindow, TheFileIsWrittenWithCrLf)
{
    const struct
    {
        QByteArray file;
        QString typed; // empty: saved unchanged
        QByteArray saved;
    } cases[] = {
        {"I agree.\r\nSigned below.\r\n", {}, "I agree.\r\nSigned below.\r\n"},
        {"I agree.\r\nSigned.", "I agree.\nSigned by me.\nToday", "I agree.\r\nSigned by me.\r\nToday"},
        {"One\nTwo", {}, "One\r\nTwo"},
        {"One\nTwo", "One\nTwo\nThree", "One\r\nTwo\r\nThree"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        QFile f(dir.file("DetailsDeclaration.txt"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(c.file);
        f.close();
        frmDeclaration *w = open();
        if (c.typed.isEmpty()) {
            ui::DialogScript script;
            EXPECT_TRUE(w->unload(ui::CloseReason::ControlMenu));
            EXPECT_TRUE(script.shown().isEmpty());
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            EXPECT_EQ(stored(), c.file);
            w = open();
        } else {
            w->txtDeclaration->setPlainText(c.typed);
        }
        w->Command1->click();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_FALSE(isOpen());
        EXPECT_EQ(stored(), c.saved);
    }
}

// Escape throws no typing away: typed in the box, or from the OK button after typing, it
// leaves the window open with the text and the file as it was.
TEST_F(DeclarationWindow, EscapeKeepsTheTyping)
{
    const QPointer<frmDeclaration> w = open();
    for (const char *place : {"txtDeclaration", "Command1"}) {
        w->txtDeclaration->setFocus();
        QTest::keyClicks(w->txtDeclaration, QStringLiteral("typed"));
        QWidget *focus = w->findChild<QWidget *>(QLatin1String(place));
        focus->setFocus();
        QTest::keyClick(focus, Qt::Key_Escape);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ASSERT_TRUE(isOpen() && w) << place;
    }
    EXPECT_EQ(w->txtDeclaration->toPlainText(), "typedtyped");
    EXPECT_EQ(stored(), QByteArray());
}

TEST_F(DeclarationWindow, AFailedSaveKeepsTheWindowWithTheText)
{
    frmDeclaration *w = open();
    Global::CentreSettings().setDataFilesDirectory(dir.file("gone"));
    w->txtDeclaration->setPlainText(QStringLiteral("keep me"));
    ui::DialogScript script;
    script.answer(ui::vbOK);
    w->Command1->click();
    ASSERT_EQ(script.shown().size(), 1);
    EXPECT_EQ(script.shown()[0].title, "Save Error");
    EXPECT_TRUE(isOpen());
    EXPECT_EQ(w->txtDeclaration->toPlainText(), "keep me");
}

// The user's close (the close box, a way out of the program) asks before a changed text
// is dropped: Cancel keeps the window and the text, No drops it, Yes saves it. An unchanged
// text and the program's own close ask nothing.
TEST_F(DeclarationWindow, ClosingAsksBeforeDroppingTheTyping)
{
    using ui::CloseReason;
    const struct
    {
        CloseReason reason;
        bool typed;
        int answer; // 0: not asked
        bool closes;
        const char *stored;
    } cases[] = {
        {CloseReason::ControlMenu, true, ui::vbCancel, false, "Before"},
        {CloseReason::MdiForm, true, ui::vbCancel, false, "Before"},
        {CloseReason::ControlMenu, true, ui::vbNo, true, "Before"},
        {CloseReason::MdiForm, true, ui::vbYes, true, "After"},
        {CloseReason::ControlMenu, false, 0, true, "Before"},
        {CloseReason::Code, true, 0, true, "Before"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(QStringLiteral("reason %1, answer %2").arg(int(c.reason)).arg(c.answer).toStdString());
        QFile f(dir.file("DetailsDeclaration.txt"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("Before");
        f.close();
        ui::DialogScript script;
        frmDeclaration *w = open();
        if (c.typed)
            w->txtDeclaration->setPlainText(QStringLiteral("After"));
        if (c.answer)
            script.answer(c.answer);
        EXPECT_EQ(w->unload(c.reason), c.closes);
        ASSERT_EQ(script.shown().size(), c.answer ? 1 : 0);
        if (c.answer) {
            EXPECT_EQ(script.shown()[0].text, "Do you want to save changes to this declaration?");
            EXPECT_EQ(script.shown()[0].title, "Wait a minute");
            EXPECT_EQ(script.shown()[0].buttons, ui::vbYesNoCancel);
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(isOpen(), !c.closes);
        EXPECT_EQ(stored(), QByteArray(c.stored));
        if (!c.closes) {
            EXPECT_EQ(w->txtDeclaration->toPlainText(), "After");
            w->unload(CloseReason::Code);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
}

} // namespace
