#include "platform/ui/buttons.h"
#include "platform/ui/callbyname.h"
#include "platform/ui/controlarray.h"
#include "platform/ui/datepicker.h"
#include "platform/ui/dialogscript.h"
#include "platform/ui/events.h"
#include "platform/ui/forms.h"
#include "platform/ui/longaction.h"
#include "platform/ui/mdihost.h"
#include "platform/ui/msgbox.h"
#include "platform/ui/tag.h"
#include "platform/vb/error.h"
#include "support/screenshot.h"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QDateTimeEdit>
#include <QEvent>
#include <QEventLoop>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <functional>
#include <gtest/gtest.h>
#include <optional>

// A small record window: a hidden record ID in txtField[0], members reached by name.
class frmRecord : public ui::Form
{
    Q_OBJECT
public:
    frmRecord()
        : txtField("txtField")
        , chkField("chkField")
    {
        auto *layout = new QVBoxLayout(this);
        for (int i : {0, 1, 3}) {
            auto *edit = txtField.add(i, new QLineEdit(this));
            layout->addWidget(edit);
        }
        txtField[0]->setVisible(false);
        layout->addWidget(chkField.add(2, new QCheckBox(QStringLiteral("Active"), this)));
        setCaption(QStringLiteral("Student Record"));
    }

    ui::ControlArray<QLineEdit> txtField;
    ui::ControlArray<QCheckBox> chkField;

    QStringList steps;
    bool refuseQueryUnload = false;
    bool refuseUnload = false;
    QList<ui::CloseReason> reasons;

    Q_INVOKABLE void Load_Students() { steps << QStringLiteral("Load_Students"); }
    Q_INVOKABLE int AddUp(int a, int b) { return a + b; }
    Q_INVOKABLE QString Describe(const QString &what, double amount)
    {
        return what + QLatin1Char('=') + QString::number(amount);
    }
    Q_INVOKABLE QVariant Echo(const QVariant &v) { return v; }
    Q_INVOKABLE void Fail() { throw vb::Error(616); }
    Q_INVOKABLE QString CallerName(ui::Form *xf) { return xf ? xf->name() : QString(); }

protected:
    void onLoad() override { steps << QStringLiteral("load"); }
    void onActivate() override { steps << QStringLiteral("activate"); }
    void onQueryUnload(ui::CloseReason reason, bool &cancel) override
    {
        steps << QStringLiteral("queryunload");
        reasons << reason;
        cancel = refuseQueryUnload;
    }
    void onUnload(ui::CloseReason reason, bool &cancel) override
    {
        steps << QStringLiteral("unload");
        reasons << reason;
        cancel = refuseUnload;
    }
};

class frmOther : public ui::Form
{
    Q_OBJECT
};

// A window that saves the date its picker shows: by its default button, and as it is asked
// to close (a window whose record was changed asks, and the user says Yes).
class frmDated : public ui::Form
{
    Q_OBJECT
public:
    frmDated()
        : picker(new ui::DatePicker(this))
    {
        auto *layout = new QVBoxLayout(this);
        picker->dateEdit()->setLocale(QLocale(QLocale::English, QLocale::Australia));
        picker->setCustomFormat(QStringLiteral("dd-MMM-yyyy"));
        layout->addWidget(picker);
        auto *save = new QPushButton(QStringLiteral("Save"), this);
        layout->addWidget(save);
        setDefaultButton(save);
        connect(save, &QPushButton::clicked, this, [this] { saves << picker->date(); });
    }

    ui::DatePicker *picker;
    static inline QList<QDate> saves;

protected:
    void onQueryUnload(ui::CloseReason, bool &) override { saves << picker->date(); }
};

namespace {

void flushDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

class FormsTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        ui::Forms::unloadAll(ui::CloseReason::Code);
        flushDeletes();
        ui::MdiHost::setArea(nullptr);
    }
};

frmRecord *openRecord(const QString &id)
{
    auto *f = ui::Forms::create<frmRecord>();
    f->txtField[0]->setText(id);
    return f;
}

} // namespace

TEST_F(FormsTest, RegistryFindsWindowsByNameAndRecordIdInLoadOrder)
{
    auto *a = openRecord("12");
    auto *other = ui::Forms::create<frmOther>();
    auto *b = openRecord("34");
    other->setObjectName("frmRenamed");

    EXPECT_EQ(ui::Forms::all(), (QList<ui::Form *>{a, other, b}));
    EXPECT_EQ(a->name(), "frmRecord");
    EXPECT_EQ(ui::Forms::find("frmRecord"), a);
    EXPECT_EQ(ui::Forms::find("frmRenamed"), other);
    EXPECT_EQ(ui::Forms::find("frmOther"), nullptr);
    EXPECT_EQ(ui::Forms::find("FRMRECORD"), nullptr); // names match exactly
    EXPECT_EQ(ui::Forms::findByRecord("frmRecord", "34"), b);
    EXPECT_EQ(ui::Forms::findByRecord("frmRecord", "12"), a);
    EXPECT_EQ(ui::Forms::findByRecord("frmRecord", "99"), nullptr);
    EXPECT_EQ(ui::Forms::findByRecord("frmRenamed", ""), other); // no txtField: empty ID
}

TEST_F(FormsTest, ShowsOffscreenAndUnloadsOutOfTheRegistry)
{
    auto *f = openRecord("7");
    f->txtField[1]->setText("Jane");
    f->showForm();
    EXPECT_TRUE(f->isVisible());
    ovix::test::saveScreenshot(f, "ui-form-record");
    QPointer<frmRecord> watch(f);

    EXPECT_TRUE(f->unload());
    EXPECT_EQ(f->steps, (QStringList{"load", "queryunload", "unload"}));
    EXPECT_EQ(f->reasons, (QList<ui::CloseReason>{ui::CloseReason::Code, ui::CloseReason::Code}));
    EXPECT_EQ(ui::Forms::findByRecord("frmRecord", "7"), nullptr);
    EXPECT_EQ(ui::Forms::count(), 0);
    flushDeletes();
    EXPECT_TRUE(watch.isNull());
}

TEST_F(FormsTest, EitherStepCanRefuseTheUnload)
{
    auto *f = openRecord("1");
    f->refuseQueryUnload = true;
    EXPECT_FALSE(f->unload(ui::CloseReason::Code));
    f->refuseQueryUnload = false;
    f->refuseUnload = true;
    EXPECT_FALSE(f->unload(ui::CloseReason::Code));
    EXPECT_EQ(ui::Forms::find("frmRecord"), f);
    flushDeletes();
    EXPECT_EQ(f->steps, (QStringList{"load", "queryunload", "queryunload", "unload"}));
    f->refuseUnload = false;
}

TEST_F(FormsTest, TheCloseBoxUnloadsWithItsReasonUnlessRefused)
{
    auto *f = openRecord("5");
    f->showForm();
    f->refuseQueryUnload = true;
    EXPECT_FALSE(f->close());
    EXPECT_TRUE(f->isVisible());
    EXPECT_EQ(f->reasons.last(), ui::CloseReason::ControlMenu);
    f->refuseQueryUnload = false;
    QPointer<frmRecord> watch(f);
    EXPECT_TRUE(f->close());
    EXPECT_EQ(ui::Forms::count(), 0);
    flushDeletes();
    EXPECT_TRUE(watch.isNull());
}

TEST_F(FormsTest, SharedInstanceIsMadeOnFirstUseAndAgainAfterUnload)
{
    auto *first = ui::Forms::shared<frmRecord>();
    EXPECT_EQ(ui::Forms::shared<frmRecord>(), first);
    auto *extra = ui::Forms::create<frmRecord>(); // a new instance beside the shared one
    EXPECT_NE(extra, first);
    EXPECT_EQ(ui::Forms::shared<frmRecord>(), first);
    EXPECT_EQ(first->steps, QStringList{"load"});

    QPointer<frmRecord> old(first);
    ASSERT_TRUE(first->unload());
    flushDeletes();
    EXPECT_TRUE(old.isNull());
    auto *second = ui::Forms::shared<frmRecord>();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->steps, QStringList{"load"});
    EXPECT_EQ(ui::Forms::all(), (QList<ui::Form *>{extra, second}));
}

TEST_F(FormsTest, UnloadByNameCountsTheWindowsThatWent)
{
    auto *a = openRecord("1");
    openRecord("2");
    auto *other = ui::Forms::create<frmOther>();
    a->refuseUnload = true;
    EXPECT_EQ(ui::Forms::unloadByName("frmRecord"), 1);
    EXPECT_EQ(ui::Forms::all(), (QList<ui::Form *>{a, other}));
    a->refuseUnload = false;
    EXPECT_EQ(ui::Forms::unloadByName("frmrecord"), 0);
    EXPECT_EQ(ui::Forms::unloadByName("frmRecord"), 1);
    EXPECT_EQ(ui::Forms::all(), QList<ui::Form *>{other});
}

// A window running a long action is not closed by its name (another window of that name,
// say a shared loading window, being put away); its own close stops the action and
// closes it once the action has ended.
TEST_F(FormsTest, UnloadByNameLeavesAWindowRunningALongAction)
{
    auto *busy = openRecord("1");
    openRecord("2");
    const QPointer<frmRecord> kept(busy);
    {
        ui::LongAction action(busy);
        ASSERT_TRUE(action.started());
        EXPECT_EQ(ui::Forms::unloadByName("frmRecord"), 1);
        EXPECT_FALSE(action.stopRequested());
        EXPECT_EQ(ui::Forms::all(), QList<ui::Form *>{busy});
        EXPECT_FALSE(busy->unload(ui::CloseReason::ControlMenu));
        EXPECT_TRUE(action.stopRequested());
        flushDeletes();
        EXPECT_TRUE(kept);
    }
    flushDeletes();
    EXPECT_FALSE(kept);
    EXPECT_TRUE(ui::Forms::all().isEmpty());
}

// The window's Cancel kept enabled through a long action stays so, the other buttons
// are off; the action's stop handler runs once, at the first close, and the window
// closes with the action's end.
TEST_F(FormsTest, ALongActionKeepsItsCancelAndIsToldOfTheClose)
{
    auto *busy = openRecord("1");
    auto *go = new QPushButton(QStringLiteral("Go"), busy);
    auto *cancel = new QPushButton(QStringLiteral("Cancel"), busy);
    const QPointer<frmRecord> kept(busy);
    int told = 0;
    {
        ui::LongAction action(busy);
        action.keep(cancel);
        action.onStop([&told] { ++told; });
        EXPECT_FALSE(go->isEnabled());
        EXPECT_TRUE(cancel->isEnabled());
        EXPECT_FALSE(busy->unload());
        EXPECT_FALSE(busy->unload(ui::CloseReason::ControlMenu));
        EXPECT_EQ(told, 1);
        EXPECT_TRUE(action.stopRequested());
    }
    EXPECT_TRUE(cancel->isEnabled());
    EXPECT_EQ(busy->reasons,
              QList<ui::CloseReason>({ui::CloseReason::ControlMenu, ui::CloseReason::ControlMenu}));
    flushDeletes();
    EXPECT_FALSE(kept);
}

// A window closed while its own step lets the event queue run, without a long action to hold
// the close (a list's load answering between its reads), is unloaded at once but stays in
// memory until the step has returned: the step's next statements still find its controls.
TEST_F(FormsTest, AWindowClosedWhileItsOwnStepLetsEventsThroughGoesOnceTheStepReturns)
{
    const struct
    {
        const char *way;
        std::function<void()> letThrough;
    } ways[] = {
        {"doEvents", [] { ui::doEvents(); }},
        {"doEvents for a while", [] { ui::doEvents(5); }},
        {"answering while working", [] { ui::answerWhileWorking(); }},
        {"a wait of its own",
         [] {
             QEventLoop wait;
             QTimer::singleShot(5, &wait, &QEventLoop::quit);
             wait.exec();
         }},
    };
    for (const auto &way : ways) {
        SCOPED_TRACE(way.way);
        auto *window = openRecord("1");
        window->setMdiChild(false);
        window->showForm();
        const QPointer<frmRecord> kept(window);
        bool unloadedAtTheClose = false;
        int turnsWithTheWindow = 0;
        // The step runs from the program's own event loop, as a button's click does.
        QEventLoop program;
        QTimer::singleShot(0, &program, [&] {
            QMetaObject::invokeMethod(
                window,
                [&] {
                    window->close();
                    unloadedAtTheClose = !window->isLoaded() && ui::Forms::all().isEmpty();
                },
                Qt::QueuedConnection);
            for (int turn = 0; turn < 5; ++turn) {
                way.letThrough();
                turnsWithTheWindow += bool(kept);
            }
            program.quit();
        });
        program.exec();
        EXPECT_TRUE(unloadedAtTheClose);
        EXPECT_EQ(turnsWithTheWindow, 5);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !kept; }, 5000));
    }
}

// A window brought to the front while the program answers from inside the data engine's work
// (a statement whose requests cross a slow link) runs its activation step once that work has
// returned, once however often it came to the front meanwhile: the step may read the file,
// which the engine's connection, in the middle of a statement, refuses. On its own or in the
// area.
TEST_F(FormsTest, AWindowBroughtToTheFrontWhileTheEngineAnswersIsActivatedOnceTheWorkReturns)
{
    QMdiArea area;
    area.resize(800, 600);
    area.show();
    ui::MdiHost::setArea(&area);
    for (const bool inArea : {false, true}) {
        SCOPED_TRACE(inArea ? "in the area" : "on its own");
        auto *window = openRecord("1");
        auto *other = ui::Forms::create<frmOther>();
        for (ui::Form *f : {static_cast<ui::Form *>(window), static_cast<ui::Form *>(other)}) {
            f->setMdiChild(inArea);
            f->showForm();
        }
        const auto toFront = [&](ui::Form *f) {
            if (inArea) {
                area.setActiveSubWindow(qobject_cast<QMdiSubWindow *>(f->frame()));
            } else {
                QEvent activate(QEvent::WindowActivate);
                QCoreApplication::sendEvent(f, &activate);
            }
        };
        toFront(other);
        window->steps.clear();
        QStringList stepsInside{QStringLiteral("not answered")};
        QMetaObject::invokeMethod(
            window,
            [&] {
                toFront(window);
                toFront(other);
                toFront(window);
                stepsInside = window->steps;
            },
            Qt::QueuedConnection);
        ui::answerInsideEngineWork();
        EXPECT_EQ(stepsInside, QStringList());
        EXPECT_TRUE(QTest::qWaitFor([&] { return !window->steps.isEmpty(); }, 5000));
        QCoreApplication::processEvents();
        EXPECT_EQ(window->steps, QStringList{QStringLiteral("activate")});
        ui::Forms::unloadAll(ui::CloseReason::Code);
        flushDeletes();
    }
}

TEST_F(FormsTest, UnloadAllGivesEveryWindowTheReasonAndStopsAtARefusal)
{
    auto *a = openRecord("1");
    auto *b = openRecord("2");
    auto *c = openRecord("3");
    b->refuseQueryUnload = true;
    EXPECT_FALSE(ui::Forms::unloadAll(ui::CloseReason::MdiForm));
    EXPECT_EQ(ui::Forms::all(), (QList<ui::Form *>{a, b})); // the last loaded went first
    EXPECT_EQ(c->reasons.first(), ui::CloseReason::MdiForm);
    EXPECT_TRUE(a->steps.endsWith("load")); // not asked
    b->refuseQueryUnload = false;
    EXPECT_TRUE(ui::Forms::unloadAll(ui::CloseReason::MdiForm));
    EXPECT_EQ(ui::Forms::count(), 0);
}

// Closed together, every window is asked before any goes: a refusal leaves them all
// loaded, and the windows that had let go ask again at their next close; when all let go
// each is asked once and unloaded with the reason.
TEST_F(FormsTest, UnloadTogetherAsksEveryWindowBeforeAnyGoes)
{
    auto *a = openRecord("1");
    auto *b = openRecord("2");
    auto *c = openRecord("3");
    b->refuseQueryUnload = true;
    EXPECT_FALSE(ui::Forms::unloadTogether({c, b, a}, ui::CloseReason::MdiForm));
    EXPECT_EQ(ui::Forms::all(), (QList<ui::Form *>{a, b, c}));
    EXPECT_EQ(c->steps.count("queryunload"), 1);
    EXPECT_EQ(a->steps.count("queryunload"), 0); // not reached
    EXPECT_EQ(c->steps.count("unload"), 0);

    // Given up: c asks again at its own close.
    c->refuseQueryUnload = true;
    EXPECT_FALSE(c->unload(ui::CloseReason::ControlMenu));
    EXPECT_EQ(c->steps.count("queryunload"), 2);

    c->refuseQueryUnload = false;
    b->refuseQueryUnload = false;
    EXPECT_TRUE(ui::Forms::unloadTogether({c, b, a}, ui::CloseReason::MdiForm));
    EXPECT_EQ(ui::Forms::count(), 0);
    // Once more each: a reached now, b after its refusal, c after its own close.
    EXPECT_EQ(a->steps.count("queryunload"), 1);
    EXPECT_EQ(b->steps.count("queryunload"), 2);
    EXPECT_EQ(c->steps.count("queryunload"), 3);
    for (frmRecord *f : {a, b, c}) {
        EXPECT_EQ(f->steps.last(), "unload");
        EXPECT_EQ(f->reasons.last(), ui::CloseReason::MdiForm);
    }
}

// A caption from the data file shows as written in the window's title bar, "[*]" in it too
// (Qt takes it for the place of a changed mark), and a screen reader reads it so.
TEST_F(FormsTest, ACaptionShowsAsWritten)
{
    auto *own = ui::Forms::create<frmOther>();
    own->setMdiChild(false);
    own->showForm();
    ASSERT_NE(own->windowHandle(), nullptr);
    for (const char *given : {"Ann [*] Lee", "[*][*] <b>Tom</b> & Jerry", "Pool[*]"}) {
        SCOPED_TRACE(given);
        const QString caption = QString::fromUtf8(given);
        own->setCaption(caption);
        EXPECT_EQ(own->windowHandle()->title(), caption);
        EXPECT_EQ(own->caption(), caption);
        EXPECT_EQ(QAccessible::queryAccessibleInterface(own)->text(QAccessible::Name), caption);
    }
}

TEST_F(FormsTest, MdiChildrenShowInTheAreaOthersOnTheirOwn)
{
    QMdiArea area;
    area.resize(800, 600);
    area.show();
    ui::MdiHost::setArea(&area);

    auto *child = openRecord("1");
    child->showForm();
    ASSERT_EQ(area.subWindowList().size(), 1);
    EXPECT_EQ(area.subWindowList().first()->widget(), child);
    EXPECT_EQ(child->frame(), area.subWindowList().first());
    EXPECT_EQ(area.subWindowList().first()->windowTitle(), "Student Record");
    EXPECT_TRUE(child->steps.contains("activate"));
    child->showForm(); // shown again: the same subwindow
    EXPECT_EQ(area.subWindowList().size(), 1);

    auto *own = ui::Forms::create<frmOther>();
    own->setMdiChild(false);
    own->showForm();
    EXPECT_TRUE(own->isWindow());
    EXPECT_EQ(area.subWindowList().size(), 1);

    // A screen reader announces a window on its own as a window (a dialog when it is
    // one) by its caption; inside the area the form is its frame's client.
    const auto role = [](QWidget *w) { return QAccessible::queryAccessibleInterface(w)->role(); };
    EXPECT_EQ(role(own), QAccessible::Window);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(own)->text(QAccessible::Name), own->caption());
    EXPECT_EQ(role(child), QAccessible::Client);
    auto *dialog = ui::Forms::create<frmOther>();
    dialog->setMdiChild(false);
    dialog->setWindowFlags(Qt::Dialog);
    dialog->showForm();
    EXPECT_EQ(role(dialog), QAccessible::Dialog);

    // Closing the subwindow by its close box unloads the window inside.
    area.subWindowList().first()->close();
    EXPECT_EQ(ui::Forms::find("frmRecord"), nullptr);
    EXPECT_EQ(child->reasons.first(), ui::CloseReason::ControlMenu);
    flushDeletes();
    EXPECT_TRUE(area.subWindowList().isEmpty());
}

// A window laid out that gave itself a size opens at that size in the area, never smaller
// than its layout needs; one that gave itself none opens at what its layout asks.
TEST_F(FormsTest, ALaidOutWindowOpensAtTheSizeItGaveItselfInTheArea)
{
    QMdiArea area;
    area.resize(1000, 800);
    area.show();
    ui::MdiHost::setArea(&area);
    const struct
    {
        QSize given; // none: not resized by its code
        QSize opens; // at least this
    } cases[] = {{QSize(640, 420), QSize(640, 420)},
                 {QSize(), QSize()},
                 {QSize(60, 30), QSize()},
                 // Less than its box of lines would like, more than it needs: as given.
                 {QSize(240, 185), QSize(240, 185)}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.given.width());
        auto *f = ui::Forms::create<frmOther>();
        auto *layout = new QVBoxLayout(f);
        auto *list = new QPlainTextEdit(f);
        list->setMinimumSize(200, 150);
        layout->addWidget(list);
        if (c.given.isValid())
            f->resize(c.given);
        const QSize needs = c.given.isValid() ? f->minimumSizeHint() : f->sizeHint();
        f->showForm();
        auto *frame = qobject_cast<QMdiSubWindow *>(f->frame());
        ASSERT_NE(frame, nullptr);
        EXPECT_EQ(frame->widget(), f);
        const QSize opens = c.opens.isValid() ? c.opens.expandedTo(needs) : needs;
        EXPECT_GE(f->width(), opens.width());
        EXPECT_GE(f->height(), opens.height());
        if (c.given == QSize(640, 420) || c.given == QSize(240, 185)) {
            EXPECT_EQ(f->size(), c.given);
        }
        ui::Forms::unloadAll(ui::CloseReason::Code);
        flushDeletes();
    }
}

TEST_F(FormsTest, CallsMembersByNameWithConvertedArguments)
{
    auto *f = openRecord("1");
    EXPECT_FALSE(ui::callByName(f, "Load_Students").isValid());
    EXPECT_TRUE(f->steps.contains("Load_Students"));
    EXPECT_EQ(ui::callByName(f, "load_students", {}).isValid(), false); // any case
    EXPECT_EQ(ui::callByName(f, "AddUp", {2, QString("40")}).toInt(), 42);
    EXPECT_EQ(ui::callByName(f, "Describe", {"fee", QString("12.5")}).toString(), "fee=12.5");
    EXPECT_EQ(ui::callByName(f, "Echo", {QVariant()}), QVariant());
    EXPECT_EQ(ui::callByName(f, "Echo", {7}), QVariant(7));
    // The calling window is handed over as an object.
    auto *caller = ui::Forms::create<frmOther>();
    EXPECT_EQ(ui::callByName(f, "CallerName", {QVariant::fromValue<QObject *>(caller)}).toString(),
              "frmOther");
}

TEST_F(FormsTest, CallByNameRaisesTheRuntimeErrors)
{
    auto *f = openRecord("1");
    const struct
    {
        QObject *target;
        const char *member;
        QVariantList args;
        long error;
    } cases[] = {
        {f, "NoSuchMember", {}, 438},   {f, "steps", {}, 438}, // a data member is not reachable
        {f, "AddUp", {1}, 450},                                // wrong number of arguments
        {f, "AddUp", {1, "x"}, 13},                            // not a number
        {f, "Fail", {}, 616}, // the member's own error passes through
        {nullptr, "AddUp", {1, 2}, 91},
    };
    for (const auto &c : cases) {
        try {
            ui::callByName(c.target, c.member, c.args);
            ADD_FAILURE() << c.member << ": no error";
        } catch (const vb::Error &e) {
            EXPECT_EQ(e.number(), c.error) << c.member;
        }
    }
}

TEST_F(FormsTest, ControlArraysAllowGapsAndCarryTags)
{
    frmRecord f;
    EXPECT_EQ(f.txtField.indexes(), (QList<int>{0, 1, 3}));
    EXPECT_EQ(f.txtField.count(), 3);
    EXPECT_EQ(f.txtField.lbound(), 0);
    EXPECT_EQ(f.txtField.ubound(), 3);
    EXPECT_FALSE(f.txtField.contains(2));
    try {
        f.txtField[2];
        ADD_FAILURE() << "no error for a gap";
    } catch (const vb::Error &e) {
        EXPECT_EQ(e.number(), 340);
    }
    // Walking the window's children finds the members of the array by name and index.
    QList<int> found;
    for (QLineEdit *e : f.findChildren<QLineEdit *>("txtField"))
        found << ui::controlIndex(e);
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, (QList<int>{0, 1, 3}));
    EXPECT_EQ(ui::controlIndex(&f), -1);

    ui::setTag(f.txtField[1], "AreaName/E");
    EXPECT_EQ(ui::tag(f.txtField[1]), "AreaName/E");
    EXPECT_EQ(ui::tag(f.txtField[3]), "");
    f.txtField[0]->setText("44");
    EXPECT_EQ(f.recordId(), "44");
}

// Enter and Escape typed where a user types them: Enter presses the default button from a
// box, a focused push button takes Enter itself, an editable box of several lines keeps
// it; Escape presses the cancel button, but not from an editable box of several lines (its
// typing stays); a hidden or disabled button does nothing, and a
// long action's disabled buttons take no key.
TEST_F(FormsTest, EnterPressesTheDefaultButtonAndEscapeTheCancelButton)
{
    auto *f = openRecord("1");
    auto *notes = new QPlainTextEdit(f);
    auto *readOnly = new QPlainTextEdit(f);
    readOnly->setReadOnly(true);
    auto *ok = new QPushButton(QStringLiteral("OK"), f);
    auto *other = new QPushButton(QStringLiteral("Other"), f);
    auto *cancel = new QPushButton(QStringLiteral("Cancel"), f);
    for (QWidget *w : {static_cast<QWidget *>(notes), static_cast<QWidget *>(readOnly),
                       static_cast<QWidget *>(ok), static_cast<QWidget *>(other),
                       static_cast<QWidget *>(cancel)})
        f->layout()->addWidget(w);
    f->setDefaultButton(ok);
    f->setCancelButton(cancel);
    QStringList pressed;
    for (QPushButton *b : {ok, other, cancel})
        QObject::connect(b, &QPushButton::clicked, [&pressed, b] { pressed << b->text(); });
    f->showForm();
    EXPECT_TRUE(ok->isDefault());

    QLineEdit *box = f->txtField[1];
    const struct
    {
        QWidget *focus;
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        QStringList pressed;
    } cases[] = {
        {box, Qt::Key_Return, {}, {"OK"}},
        {box, Qt::Key_Enter, Qt::KeypadModifier, {"OK"}},
        {box, Qt::Key_Escape, {}, {"Cancel"}},
        {f->chkField[2], Qt::Key_Return, {}, {"OK"}},
        {other, Qt::Key_Return, {}, {"Other"}},
        {cancel, Qt::Key_Return, {}, {"Cancel"}},
        {other, Qt::Key_Escape, {}, {"Cancel"}},
        {notes, Qt::Key_Return, {}, {}},
        {notes, Qt::Key_Escape, {}, {}},
        {readOnly, Qt::Key_Return, {}, {"OK"}},
        {readOnly, Qt::Key_Escape, {}, {"Cancel"}},
        {box, Qt::Key_Return, Qt::ShiftModifier, {}},
    };
    for (const auto &c : cases) {
        pressed.clear();
        c.focus->setFocus();
        QTest::keyClick(c.focus, c.key, c.mods);
        EXPECT_EQ(pressed, c.pressed) << c.focus->metaObject()->className() << " " << c.key;
    }
    EXPECT_EQ(notes->toPlainText(), "\n");

    // The buttons are off while a long action runs; a hidden or disabled one does nothing.
    pressed.clear();
    {
        ui::LongAction action(f);
        box->setFocus();
        QTest::keyClick(box, Qt::Key_Return);
        QTest::keyClick(box, Qt::Key_Escape);
    }
    ok->hide();
    cancel->setEnabled(false);
    QTest::keyClick(box, Qt::Key_Return);
    QTest::keyClick(box, Qt::Key_Escape);
    EXPECT_EQ(pressed, QStringList());

    // Another default takes over, and the first is no longer drawn as one.
    ok->show();
    f->setDefaultButton(other);
    EXPECT_FALSE(ok->isDefault());
    QTest::keyClick(box, Qt::Key_Return);
    EXPECT_EQ(pressed, QStringList{"Other"});
}

// Windows in the main window's area answer Enter and Escape each for itself: a key typed
// in a window without a default or cancel button presses nothing of the main window's
// (itself a form) or of another window in its area. Without a cancel button, Escape
// presses the window's own button captioned "Cancel", unless the window turns that off.
TEST_F(FormsTest, EachWindowInTheAreaAnswersItsOwnKeys)
{
    ui::Form main;
    auto *mainBox = new QLineEdit(&main);
    auto *area = new QMdiArea(&main);
    auto *mainLayout = new QVBoxLayout(&main);
    mainLayout->addWidget(mainBox);
    mainLayout->addWidget(area);
    main.resize(900, 700);
    main.show();
    ui::MdiHost::setArea(area);

    QStringList pressed;
    const auto window = [&](const QString &name, const QStringList &captions) {
        auto *f = ui::Forms::create<frmOther>();
        f->setObjectName(name);
        auto *layout = new QVBoxLayout(f);
        layout->addWidget(new QLineEdit(f));
        for (const QString &caption : captions) {
            auto *b = new QPushButton(caption, f);
            b->setObjectName(name + QLatin1Char(' ') + caption);
            layout->addWidget(b);
            QObject::connect(b, &QPushButton::clicked,
                             [&pressed, b] { pressed << b->objectName(); });
        }
        f->showForm();
        return f;
    };
    ui::Form *writes = window("writes", {"OK", "Close"});
    writes->setDefaultButton(writes->findChild<QPushButton *>("writes OK"));
    writes->setCancelButton(writes->findChild<QPushButton *>("writes Close"));
    ui::Form *marked = window("marked", {"Run"});
    marked->findChild<QPushButton *>()->setDefault(true); // the default by its mark alone
    ui::Form *plain = window("plain", {"Print"});
    ui::Form *captioned = window("captioned", {"Go", "&Cancel"});
    ui::Form *keeps = window("keeps", {"Save", "Cancel"});
    keeps->setCancelByCaption(false);
    EXPECT_EQ(ui::defaultButtonOf(mainBox), nullptr);

    const struct
    {
        QWidget *focus;
        Qt::Key key;
        QStringList pressed;
    } cases[] = {
        {plain->findChild<QLineEdit *>(), Qt::Key_Return, {}},
        {plain->findChild<QLineEdit *>(), Qt::Key_Escape, {}},
        {mainBox, Qt::Key_Return, {}},
        {mainBox, Qt::Key_Escape, {}},
        {keeps->findChild<QLineEdit *>(), Qt::Key_Return, {}},
        {keeps->findChild<QLineEdit *>(), Qt::Key_Escape, {}},
        {captioned->findChild<QLineEdit *>(), Qt::Key_Return, {}},
        {captioned->findChild<QLineEdit *>(), Qt::Key_Escape, {"captioned &Cancel"}},
        {marked->findChild<QLineEdit *>(), Qt::Key_Return, {"marked Run"}},
        {marked->findChild<QLineEdit *>(), Qt::Key_Escape, {}},
        {writes->findChild<QLineEdit *>(), Qt::Key_Return, {"writes OK"}},
        {writes->findChild<QLineEdit *>(), Qt::Key_Escape, {"writes Close"}},
    };
    for (const auto &c : cases) {
        pressed.clear();
        c.focus->setFocus();
        QTest::keyClick(c.focus, c.key);
        EXPECT_EQ(pressed, c.pressed)
            << qPrintable(ui::keyWindowOf(c.focus)->objectName()) << " " << c.key;
    }

    // A disabled "Cancel" takes Escape and does nothing.
    pressed.clear();
    captioned->findChild<QPushButton *>("captioned &Cancel")->setEnabled(false);
    captioned->findChild<QLineEdit *>()->setFocus();
    QTest::keyClick(captioned->findChild<QLineEdit *>(), Qt::Key_Escape);
    EXPECT_EQ(pressed, QStringList());
    ui::Forms::unloadAll(ui::CloseReason::Code);
    flushDeletes();
}

// A window that goes gives the front back to the window that was in front before it (a
// chooser opened over a window hands its choice back to that window, which stays in
// front), not to the window opened first.
TEST_F(FormsTest, AWindowThatGoesGivesTheFrontBackToTheOneBeforeIt)
{
    QMdiArea area;
    area.resize(1000, 700);
    area.show();
    ui::MdiHost::setArea(&area);
    QList<ui::Form *> opened;
    for (int i = 0; i < 3; ++i) {
        auto *f = ui::Forms::create<frmOther>();
        f->resize(400, 300);
        f->showForm();
        opened.append(f);
    }
    // The second is brought to the front again, then a chooser opens over it and goes.
    opened[1]->showForm();
    auto *chooser = ui::Forms::create<frmOther>();
    chooser->showForm();
    ASSERT_EQ(area.activeSubWindow(), chooser->frame());
    chooser->hideForm();
    chooser->unload(ui::CloseReason::Code);
    flushDeletes();
    EXPECT_EQ(area.activeSubWindow(), opened[1]->frame());
}

// The area places a new window where it overlaps the others least, which ran past its edges
// (a chooser's Cancel out of sight, reached by the area's scroll bars): a window that fits
// opens inside the area's visible part, one larger shows its top left corner. A window the
// user moves later is left where it is put.
TEST_F(FormsTest, AWindowOpensInsideTheArea)
{
    QMdiArea area;
    area.resize(1000, 700);
    area.setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    area.setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    area.show();
    ui::MdiHost::setArea(&area);
    const QSize sizes[] = {{600, 500}, {700, 450},  {500, 400}, {650, 500},
                           {450, 300}, {1200, 300}, {300, 900}};
    for (const QSize size : sizes) {
        SCOPED_TRACE(testing::Message() << size.width() << "x" << size.height());
        auto *f = ui::Forms::create<frmOther>();
        f->resize(size);
        f->showForm();
        const QRect placed = f->frame()->geometry();
        const QRect room = area.viewport()->rect();
        EXPECT_GE(placed.left(), 0);
        EXPECT_GE(placed.top(), 0);
        if (placed.width() <= room.width())
            EXPECT_LE(placed.right(), room.right());
        else
            EXPECT_EQ(placed.left(), 0);
        if (placed.height() <= room.height())
            EXPECT_LE(placed.bottom(), room.bottom());
        else
            EXPECT_EQ(placed.top(), 0);
    }
    ui::Form *moved = ui::Forms::all().isEmpty() ? nullptr : ui::Forms::all().first();
    ASSERT_NE(moved, nullptr);
    moved->frame()->move(900, 600);
    moved->showForm();
    EXPECT_EQ(moved->frame()->pos(), QPoint(900, 600));
}

// A date typed into a picker that still has the focus is what a save takes, however the save
// is asked for: the window's close box, a menu command that ends the program, the key that
// closes a window, Enter. One that is no date is told before anything is saved, and the window
// stays, showing the date before it.
TEST_F(FormsTest, ASaveTakesTheDateTypedIntoThePickerThatStillHasTheFocus)
{
    ui::Form main;
    auto *area = new QMdiArea(&main);
    auto *layout = new QVBoxLayout(&main);
    layout->addWidget(area);
    main.resize(800, 600);
    main.show();
    main.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&main));
    ui::MdiHost::setArea(area);
    QMenu fileMenu;
    QAction *exit = fileMenu.addAction(QStringLiteral("Exit"));
    QObject::connect(exit, &QAction::triggered,
                     [] { ui::Forms::unloadTogether(ui::Forms::all(), ui::CloseReason::MdiForm); });

    const QDate before(2026, 12, 18);
    enum class Then { CloseBox, MenuCommand, CloseKey, Enter };
    const struct
    {
        const char *typed;
        Then then;
        std::optional<QDate> saved; // none: refused
    } cases[] = {
        {"15-Mar-2027", Then::CloseBox, QDate(2027, 3, 15)},
        {"15/03/27", Then::MenuCommand, QDate(2027, 3, 15)},
        {"15-Mar-2027", Then::CloseKey, QDate(2027, 3, 15)},
        {"15-Mar-2027", Then::Enter, QDate(2027, 3, 15)},
        {"20", Then::MenuCommand, QDate(2026, 12, 20)}, // the day section alone
        {"31-Feb-2027", Then::CloseBox, std::nullopt},
        {"31-Feb-2027", Then::MenuCommand, std::nullopt},
        {"30/02/2027", Then::CloseKey, std::nullopt},
        {"31-Feb-2027", Then::Enter, std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.typed) + " " + std::to_string(int(c.then)));
        auto *f = ui::Forms::create<frmDated>();
        f->picker->setDate(before);
        f->showForm();
        QWidget *edit = f->picker->dateEdit();
        edit->setFocus();
        ASSERT_TRUE(QTest::qWaitFor([&] { return edit->hasFocus(); }));
        frmDated::saves.clear();
        ui::DialogScript script(ui::DialogScript::Mode::Record);
        if (!c.saved)
            script.answer(ui::vbOK);
        QTest::keyClicks(edit, c.typed);
        const QPointer<frmDated> window(f);
        switch (c.then) {
        case Then::CloseBox: f->frame()->close(); break;
        case Then::MenuCommand:
            fileMenu.popup(main.mapToGlobal(QPoint(10, 10)));
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&fileMenu));
            fileMenu.setActiveAction(exit);
            QTest::keyClick(&fileMenu, Qt::Key_Return);
            break;
        case Then::CloseKey: QTest::keyClick(edit, Qt::Key_F4, Qt::ControlModifier); break;
        case Then::Enter: QTest::keyClick(edit, Qt::Key_Return); break;
        }
        flushDeletes();
        EXPECT_TRUE(script.failures().isEmpty());
        ASSERT_EQ(script.shown().size(), c.saved ? 0 : 1);
        if (c.saved) {
            EXPECT_EQ(frmDated::saves, QList<QDate>{*c.saved});
            EXPECT_EQ(window && window->isLoaded(), c.then == Then::Enter);
        } else {
            EXPECT_EQ(script.shown().first().text,
                      QStringLiteral("\"%1\" is not a date. The date shown before it is kept.")
                          .arg(QString::fromLatin1(c.typed)));
            EXPECT_TRUE(frmDated::saves.isEmpty());
            ASSERT_TRUE(window && window->isLoaded());
            EXPECT_EQ(window->picker->date(), before);
        }
        ui::Forms::unloadAll(ui::CloseReason::Code);
        flushDeletes();
    }
    frmDated::saves.clear();
}

#include "forms_test.moc"

// A window brought to the front in the area has the focus in its first control that Tab
// reaches, so that typing and Tab stay in it: one whose Tab chain starts with a box kept
// hidden for the code, or a button enabled later, had no control with the focus, and its
// first Tab went to the window behind. A window that gave the focus to a control itself
// keeps it there.
TEST_F(FormsTest, AWindowBroughtToTheFrontHasTheFocusInItsFirstControl)
{
    QWidget top;
    auto *area = new QMdiArea(&top);
    (new QVBoxLayout(&top))->addWidget(area);
    top.resize(1000, 700);
    top.show();
    top.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&top));
    ui::MdiHost::setArea(area);

    enum Start { HiddenBox, DisabledButton, ShownBox, FocusGivenByTheWindow };
    for (const Start start : {HiddenBox, DisabledButton, ShownBox, FocusGivenByTheWindow}) {
        SCOPED_TRACE(int(start));
        auto *behind = ui::Forms::create<frmOther>();
        auto *behindBox = new QLineEdit(behind);
        (new QVBoxLayout(behind))->addWidget(behindBox);
        behind->showForm();
        behindBox->setFocus();
        ASSERT_EQ(QApplication::focusWidget(), behindBox);

        // The window's Tab chain: its first control, then two boxes.
        auto *f = ui::Forms::create<frmOther>();
        auto *lines = new QVBoxLayout(f);
        QWidget *firstControl = start == DisabledButton
                                    ? static_cast<QWidget *>(new QPushButton(QStringLiteral("Edit"), f))
                                    : new QLineEdit(f);
        auto *box = new QLineEdit(f);
        auto *last = new QLineEdit(f);
        for (QWidget *w : {firstControl, static_cast<QWidget *>(box), static_cast<QWidget *>(last)})
            lines->addWidget(w);
        firstControl->setVisible(start != HiddenBox);
        firstControl->setEnabled(start != DisabledButton);
        if (start == FocusGivenByTheWindow)
            last->setFocus();
        f->showForm();

        QWidget *expected = start == ShownBox               ? firstControl
                            : start == FocusGivenByTheWindow ? static_cast<QWidget *>(last)
                                                             : box;
        EXPECT_EQ(QApplication::focusWidget(), expected);
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &top,
                        Qt::Key_Tab);
        ASSERT_NE(QApplication::focusWidget(), nullptr);
        EXPECT_EQ(ui::keyWindowOf(QApplication::focusWidget()), f) << "Tab stays in the window";
        ui::Forms::unloadAll(ui::CloseReason::Code);
        flushDeletes();
    }
}
