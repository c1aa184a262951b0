/*
 * Drives the shared controls and the small helpers around them with made-up keys, clicks and focus
 * events, then reads back what the widgets hold. Many tests run a table of cases through one loop
 * and name the failing case in the message. Where a test needs real layout, tips or focus, the
 * window is shown and waited for before events go in. Widgets are local to their test, while the
 * override cursor, the palette and the default locale belong to the whole process.
 */
#include "platform/ui/boxtext.h"
#include "platform/ui/buttons.h"
#include "platform/ui/color.h"
#include "platform/ui/comboitemdata.h"
#include "platform/ui/datepicker.h"
#include "platform/ui/dialogscript.h"
#include "platform/ui/hourglass.h"
#include "platform/ui/labels.h"
#include "platform/ui/msgbox.h"
#include "platform/ui/simplecombo.h"
#include "platform/ui/timer.h"
#include "platform/ui/tree.h"
#include "platform/ui/twips.h"
#include "platform/vb/error.h"
#include "support/tempdir.h"
#include "support/tips.h"
#include "support/webwait.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QProxyStyle>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTabBar>
#include <QTest>
#include <QVBoxLayout>
#include <QWebEngineView>
#include <gtest/gtest.h>

#include <functional>

// Red is the lowest byte of a colour number and blue the third: 8421631 is 0x8080FF, so red is 255
// and green and blue are 128. A number with the top bit set names an entry of the palette instead.
TEST(Colors, ColourNumbersAreBgrAndSystemColoursComeFromThePalette)
{
    const struct
    {
        long long number;
        QColor color;
    } cases[] = {
        {16777215, QColor(255, 255, 255)}, {8454016, QColor(128, 255, 128)},
        {8421631, QColor(255, 128, 128)},  {12583104, QColor(192, 0, 192)},
        {65535, QColor(255, 255, 0)},      {16777088, QColor(128, 255, 255)},
        {192, QColor(192, 0, 0)},          {0, QColor(0, 0, 0)},
    };
    // Both directions are checked on each row, so a swap of red and blue made in both functions
    // still fails on a colour such as 65535, which is yellow and not cyan.
    for (const auto &c : cases) {
        EXPECT_EQ(ui::fromVbColor(c.number), c.color) << c.number;
        EXPECT_EQ(ui::toVbColor(c.color), c.number);
    }
    // The expected colours are read from the running palette, since they depend on the platform's
    // theme. The low byte picks the entry: 5 is Base, 8 is Text and 15 is Button. As a signed
    // 32-bit number 0x80000005 is -2147483643, which has to lead to the same Base colour.
    const QPalette p = QApplication::palette();
    EXPECT_EQ(ui::fromVbColor(0x80000005), p.color(QPalette::Base));
    EXPECT_EQ(ui::fromVbColor(0x8000000F), p.color(QPalette::Button));
    EXPECT_EQ(ui::fromVbColor(0x80000008), p.color(QPalette::Text));
    // The runtime writes system colours as negative 32-bit numbers too.
    EXPECT_EQ(ui::fromVbColor(-2147483643), p.color(QPalette::Base));
}

// The shared labels show a text from the data file as written, never as mark-up, also
// when it is set after the label was made.
TEST(Labels, TheSharedLabelsShowMarkupAsText)
{
    QWidget parent;
    QLineEdit box(&parent);
    const QString markup = QStringLiteral("<b>Gold</b> &amp; co");
    const struct
    {
        const char *kind;
        QLabel *label;
    } cases[] = {
        {"wrapped", ui::wrappedLabel(markup, &parent)},
        {"heading", ui::headingLabel(markup, &parent)},
        {"section", ui::sectionLabel(markup, &parent)},
        {"box", ui::boxLabel(markup, &box, &parent)},
    };
    // A QLabel left at its default format guesses from the text whether it is mark-up. The format
    // is therefore checked again after a second text with tags, which shows it was fixed on the
    // label and not chosen for the first text.
    for (const auto &c : cases) {
        EXPECT_EQ(c.label->textFormat(), Qt::PlainText) << c.kind;
        c.label->setText(QStringLiteral("<i>later</i>"));
        EXPECT_EQ(c.label->textFormat(), Qt::PlainText) << c.kind;
    }
}

// Every tip shows a text from the data file as written, whatever gives it, a web page's
// element too: mark-up shows as its characters and a picture it names is never read in.
TEST(Tips, EveryTipShowsItsTextAsWritten)
{
    ovix::test::TempDir dir;
    const QString picture = dir.file(QStringLiteral("big.png"));
    // The picture is a real file, 300 pixels high, so a tip that took the text as mark-up would
    // load it and grow far past the height allowed at the end.
    QImage big(300, 300, QImage::Format_RGB32);
    big.fill(Qt::red);
    ASSERT_TRUE(big.save(picture));
    const QString withPicture = QStringLiteral("Photo of <img src=\"%1\">").arg(picture);
    const QString bold = QStringLiteral("<b>Ann</b> &amp; Lee");

    QWidget window;
    window.resize(400, 600);
    auto *layout = new QVBoxLayout(&window);
    auto *photo = new QLabel(&window);
    photo->setToolTip(withPicture);
    auto *list = new QListWidget(&window);
    list->addItem(QStringLiteral("Ann"));
    list->item(0)->setToolTip(bold);
    auto *tabs = new QTabBar(&window);
    tabs->addTab(QStringLiteral("Ann"));
    tabs->setTabToolTip(0, withPicture);
    auto *page = new QWebEngineView(&window);
    page->setMinimumHeight(200);
    for (QWidget *w : {static_cast<QWidget *>(photo), static_cast<QWidget *>(list),
                       static_cast<QWidget *>(tabs), static_cast<QWidget *>(page)})
        layout->addWidget(w);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    // The page's element names the picture in its title; the pointer moves onto it until the
    // view has the element's tip.
    QSignalSpy loaded(page, &QWebEngineView::loadFinished);
    // Escaping lets the title attribute carry the tag, and the page's parser turns it back into
    // the text as written. The percent sign in the style is followed by no digit, so arg() leaves
    // it alone.
    page->setHtml(QStringLiteral("<html><body style=\"margin:0\"><div title='%1' "
                                 "style=\"width:100%;height:180px\">Ann</div></body></html>")
                      .arg(withPicture.toHtmlEscaped()));
    // The count is looked at first because the load may already have ended; waiting then would be
    // for a second signal that does not come.
    ASSERT_TRUE(loaded.count() > 0 || loaded.wait(ovix::test::WebEngineWaitMs));
    // The web view takes its input through a child widget, its focus proxy, so mouse events go to
    // that one. The view itself serves where there is no proxy.
    QWidget *inPage = page->focusProxy() ? page->focusProxy() : page;
    const QPoint at(50, 50);
    bool hasTip = false;
    // The pointer swings between x 50 and 51, so each event is a real move. With up to 400 ms
    // after each of 50 moves, the page gets about 20 seconds to report the element's title.
    for (int move = 0; move < 50 && !hasTip; ++move) {
        QMouseEvent moved(QEvent::MouseMove, QPointF(at.x() + move % 2, at.y()),
                          inPage->mapToGlobal(QPointF(at.x() + move % 2, at.y())), Qt::NoButton,
                          Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(inPage, &moved);
        hasTip = QTest::qWaitFor([&] { return !page->toolTip().isEmpty(); }, 400);
    }
    ASSERT_TRUE(hasTip);

    const struct
    {
        const char *given;
        QWidget *under;
        QPoint at;
        QString text;
    } cases[] = {
        {"a control", photo, photo->rect().center(), withPicture},
        {"a list item", list->viewport(), list->visualItemRect(list->item(0)).center(), bold},
        {"a tab", tabs, tabs->tabRect(0).center(), withPicture},
        {"a page's element", inPage, at, withPicture},
    };
    // Each tip is asked for at a point inside its source: the item's rectangle for the list, the
    // tab's for the tab bar. Text, format and size are all compared, as the right text alone would
    // not show that it was drawn plain.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.given);
        const ovix::test::ShownTip tip = ovix::test::TipOf(c.under, c.at);
        ASSERT_TRUE(tip.shown);
        EXPECT_EQ(tip.text, c.text);
        EXPECT_EQ(tip.format, Qt::PlainText);
        EXPECT_LT(tip.size.height(), 100) << "the picture was read in";
    }
}

// Pixels are rounded to the nearest, not cut: 7 twips are 0.47 of a pixel and give 0, while 8 are
// 0.53 and give 1.
TEST(Twips, FifteenToAPixel)
{
    EXPECT_EQ(ui::twipsToPixels(1500), 100);
    EXPECT_EQ(ui::twipsToPixels(375), 25);
    EXPECT_EQ(ui::twipsToPixels(7), 0);
    EXPECT_EQ(ui::twipsToPixels(8), 1);
    EXPECT_EQ(ui::pixelsToTwips(25), 375);
}

// Showing does not nest: two calls to show() are ended by one reset(). Qt keeps override cursors
// on a stack, so the null cursor afterwards proves that no second one was left on it.
TEST(Hourglass, ShowsUntilResetHoweverOftenShown)
{
    ui::Hourglass::show();
    ui::Hourglass::show();
    EXPECT_TRUE(ui::Hourglass::isShown());
    ui::Hourglass::reset();
    EXPECT_FALSE(ui::Hourglass::isShown());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    {
        // As an object the hourglass lasts for its scope: it shows from construction and goes when
        // the block ends.
        ui::Hourglass busy;
        EXPECT_TRUE(ui::Hourglass::isShown());
    }
    EXPECT_FALSE(ui::Hourglass::isShown());
}

// QPlainTextEdit has no length limit of its own, so ui::setMaxLength() has to supply one for
// typing, pasting and text set by code. The steps build on each other: the text and cursor left by
// one are the start of the next.
TEST(PlainTextLimit, EntriesPastTheLimitAreRefusedWhereTheyAreMade)
{
    QPlainTextEdit box;
    ui::setMaxLength(&box, 10);
    box.show();
    QTest::keyClicks(&box, "abcdefghijKL");
    EXPECT_EQ(box.toPlainText(), "abcdefghij");
    EXPECT_EQ(box.textCursor().position(), 10);
    // In the middle: the keys go nowhere, the cursor stays.
    QTextCursor at = box.textCursor();
    // Typing into a full box must not push the last characters out to make room, which is why both
    // the text and the cursor are compared.
    at.setPosition(3);
    box.setTextCursor(at);
    QTest::keyClicks(&box, "XY");
    EXPECT_EQ(box.toPlainText(), "abcdefghij");
    EXPECT_EQ(box.textCursor().position(), 3);
    // A paste keeps what fits.
    QTest::keyClick(&box, Qt::Key_Delete);
    // The two deletes take d and e, leaving eight characters and room for two. Of "12345" only
    // "12" goes in, and the cursor ends after it, at 3 + 2 = 5.
    QTest::keyClick(&box, Qt::Key_Delete);
    box.insertPlainText("12345");
    EXPECT_EQ(box.toPlainText(), "abc12fghij");
    EXPECT_EQ(box.textCursor().position(), 5);
    // Text put in by code keeps its start; a new limit is the box's own.
    ui::setBoxText(&box, "0123456789abc");
    EXPECT_EQ(box.toPlainText(), "0123456789");
    // Here the cut falls just before the line break: of "line\nnext" the first four characters
    // stay. The limit can be read back from the widget's maxLength property.
    ui::setMaxLength(&box, 4);
    ui::setBoxText(&box, "line\nnext");
    EXPECT_EQ(box.toPlainText(), "line");
    EXPECT_EQ(box.property("maxLength").toInt(), 4);
}

// A stored text longer than a box's limit shows whole and the box takes no more than it (a
// key typed at its end goes nowhere, one taken off is gone); a text that fits, or none, puts
// the box's own limit back. Line boxes, an editable list's line and plain text boxes alike.
TEST(StoredText, ALongerStoredTextShowsWholeUntilTheBoxIsLoadedAgain)
{
    QLineEdit line;
    line.setMaxLength(5);
    QComboBox list;
    list.setEditable(true);
    list.lineEdit()->setMaxLength(5);
    QPlainTextEdit plain;
    ui::setMaxLength(&plain, 5);
    const struct
    {
        const char *kind;
        // For the editable list the two differ: the stored text is given to the combo box, but
        // keys sent there by a test must go to its line edit.
        QWidget *box, *typed; // the box, and the widget that takes the keys
        std::function<QString()> text;
        std::function<int()> limit;
    } boxes[] = {
        {"line", &line, &line, [&] { return line.text(); }, [&] { return line.maxLength(); }},
        {"list", &list, list.lineEdit(), [&] { return list.currentText(); },
         [&] { return list.lineEdit()->maxLength(); }},
        {"plain", &plain, &plain, [&] { return plain.toPlainText(); },
         [&] { return plain.property("maxLength").toInt(); }},
    };
    for (const auto &b : boxes) {
        SCOPED_TRACE(b.kind);
        // Eight characters against a limit of 5 raise the limit to 8, exactly the length shown, so
        // the box is full at once.
        ui::showStoredText(b.box, "abcdefgh");
        EXPECT_EQ(b.text(), "abcdefgh");
        EXPECT_EQ(b.limit(), 8);
        QTest::keyClick(b.typed, Qt::Key_End);
        QTest::keyClicks(b.typed, "X");
        EXPECT_EQ(b.text(), "abcdefgh");
        // Taking one character off makes room for one: X goes in and Y is refused. The raised
        // limit of 8 is still in force, not the box's own 5.
        QTest::keyClick(b.typed, Qt::Key_Backspace);
        QTest::keyClicks(b.typed, "XY");
        EXPECT_EQ(b.text(), "abcdefgX");
        // A longer one again raises it from the box's own limit, not from the last one.
        ui::showStoredText(b.box, "abcdefghijk");
        EXPECT_EQ(b.limit(), 11);
        // Seven characters after eleven must bring the limit down to 7. Had 11 been kept as the
        // box's own limit, this text would have fitted and the limit would have stayed at 11.
        ui::showStoredText(b.box, "abcdefg");
        EXPECT_EQ(b.limit(), 7);
        ui::showStoredText(b.box, "abc");
        EXPECT_EQ(b.text(), "abc");
        EXPECT_EQ(b.limit(), 5);
        ui::showStoredText(b.box, "abcdefgh");
        ui::showStoredText(b.box, QString()); // cleared for a new row
        EXPECT_EQ(b.text(), "");
        EXPECT_EQ(b.limit(), 5);
    }
}

// Rows are sorted without regard to case, giving adams, Brown, Smith, Smithers. Typing marks the
// first row that begins with the text, while listIndex() gives a row only when the whole text
// equals an item.
TEST(SimpleCombo, SortedListFollowsTheTypedTextWhichStaysAsTyped)
{
    ui::SimpleCombo combo;
    // The number is cut from the name itself: the part after '#' is "3)", and dropping its last
    // character leaves 3.
    for (const char *name :
         {"Smith, Ann (SID#3)", "adams, Bo (SID#9)", "Brown, Cy (SID#4)", "Smithers, Di (SID#5)"})
        combo.addItem(name, QString(name).section('#', 1).chopped(1).toLong());
    EXPECT_EQ(combo.list(0), "adams, Bo (SID#9)");
    EXPECT_EQ(combo.list(3), "Smithers, Di (SID#5)");
    EXPECT_EQ(combo.itemData(1), 4);

    const struct
    {
        const char *typed;
        int marked; // the list's current row
        int listIndex;
    } cases[] = {
        {"smi", 2, -1},
        {"Smithe", 3, -1},
        {"B", 1, -1},
        {"Zed", -1, -1}, // no match: nothing marked, the text is kept
        {"brown, cy (sid#4)", 1, 1},
    };
    combo.show();
    // The line is cleared first so that each row starts with no earlier text, and the keys arrive
    // one at a time, as from a user. The text must come back exactly as typed, with no completion
    // and no change of case.
    for (const auto &c : cases) {
        combo.lineEdit()->clear();
        QTest::keyClicks(combo.lineEdit(), c.typed);
        EXPECT_EQ(combo.text(), c.typed);
        EXPECT_EQ(combo.listWidget()->currentRow(), c.marked) << c.typed;
        EXPECT_EQ(combo.listIndex(), c.listIndex) << c.typed;
    }

    // A click on a row takes that item's text into the line and sends one click signal. Setting
    // the index to -1 undoes the choice and empties the line.
    QSignalSpy clicks(&combo, &ui::SimpleCombo::click);
    QListWidget *list = combo.listWidget();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualItemRect(list->item(3)).center());
    EXPECT_EQ(clicks.count(), 1);
    EXPECT_EQ(combo.text(), "Smithers, Di (SID#5)");
    EXPECT_EQ(combo.listIndex(), 3);
    combo.setListIndex(-1);
    EXPECT_EQ(combo.text(), "");
}

// chosenIndex() takes the marked row as the choice even when only part of its name is typed,
// unlike listIndex(). The sorted rows are Brown, Smith (3), Smith (7) and Smithers.
TEST(SimpleCombo, TheMarkedItemIsTheChoiceAndEnterPressesTheDefaultButton)
{
    QWidget window;
    auto *combo = new ui::SimpleCombo(&window);
    auto *other = new QPushButton(QStringLiteral("Other"), &window);
    auto *open = new QPushButton(QStringLiteral("Open"), &window);
    open->setDefault(true);
    combo->addItems({{"Smith, Ann", 3}, {"Smithers, Di", 5}, {"Brown, Cy", 4}, {"Smith, Ann", 7}});
    int opened = 0;
    QObject::connect(open, &QPushButton::clicked, [&] { ++opened; });
    // The window is a plain QWidget and not a QDialog, so Qt presses no default button for it; the
    // combo has to find the right one. The other button comes first and fails the test if it is
    // pressed.
    QObject::connect(other, &QPushButton::clicked, [] { ADD_FAILURE() << "not the default"; });
    window.show();

    const struct
    {
        const char *typed;
        int chosen;
    } cases[] = {
        {"smi", 1},                                   // the first item the text begins
        {"Smithe", 3}, {"brown, cy", 0}, {"Smx", -1}, // begins no item: nobody is marked
        {"", -1},
    };
    for (const auto &c : cases) {
        combo->lineEdit()->clear();
        QTest::keyClicks(combo->lineEdit(), c.typed);
        EXPECT_EQ(combo->chosenIndex(), c.chosen) << c.typed;
        // The list marks the item chosen, and none when there is no choice.
        const QListWidgetItem *marked = combo->listWidget()->currentItem();
        // The current row and the selection are separate in a list widget, so both are checked: a
        // row could be current without being highlighted, or stay highlighted after the choice is
        // gone.
        EXPECT_EQ(marked ? combo->listWidget()->row(marked) : -1, c.chosen) << c.typed;
        EXPECT_EQ(combo->listWidget()->selectedItems().size(), c.chosen < 0 ? 0 : 1) << c.typed;
    }
    // The one clicked of two equal names stays the choice.
    QListWidget *list = combo->listWidget();
    // Row 2 has the same text as row 1. A choice looked up by text would fall back to row 1 and
    // number 3; the number 7 shows that the clicked row itself counts.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualItemRect(list->item(2)).center());
    EXPECT_EQ(combo->chosenIndex(), 2);
    EXPECT_EQ(combo->itemData(combo->chosenIndex()), 7);

    // Enter in the line or in the list presses the window's default button.
    QTest::keyClick(combo->lineEdit(), Qt::Key_Return);
    QTest::keyClick(list, Qt::Key_Enter);
    EXPECT_EQ(opened, 2);
    // A disabled default button is not pressed and is not reported as the default either; enabling
    // it is enough to have it found again.
    open->setEnabled(false);
    QTest::keyClick(combo->lineEdit(), Qt::Key_Return);
    EXPECT_EQ(opened, 2);
    EXPECT_EQ(ui::defaultButtonOf(combo), nullptr);
    open->setEnabled(true);
    EXPECT_EQ(ui::defaultButtonOf(combo), open);
}

// addItem() returns the row where the sort put the item: "Baker" goes to 1, between "Adams" and
// "brown". Callers need that row, as it is seldom the last one, and later additions can move it.
TEST(SimpleCombo, ManyItemsTakeOneSortAndAnAddedItemTellsWhereItWent)
{
    ui::SimpleCombo combo;
    combo.addItems({{"smith, Bo", 2}, {"Adams, Al", 1}, {"Smith, Bo", 3}, {"brown, Cy", 4}});
    ASSERT_EQ(combo.count(), 4);
    EXPECT_EQ(combo.list(0), "Adams, Al");
    EXPECT_EQ(combo.list(1), "brown, Cy");
    // Equal texts (without regard to case) keep the order they came in.
    EXPECT_EQ(combo.itemData(2), 2);
    EXPECT_EQ(combo.itemData(3), 3);
    EXPECT_EQ(combo.addItem("Baker, Di", 5), 1);
    EXPECT_EQ(combo.addItem("Zane, Ed", 6), 5);
    EXPECT_EQ(combo.itemData(1), 5);
    // A batch added to a filled list sorts in with it.
    combo.addItems({{"Able, Fi", 7}, {"Cole, Gus", 8}});
    EXPECT_EQ(combo.list(0), "Able, Fi");
    EXPECT_EQ(combo.list(4), "Cole, Gus");
    // Each number moves with its item and can be changed in place.
    EXPECT_EQ(combo.itemData(4), 8);
    combo.setItemData(4, 9);
    EXPECT_EQ(combo.itemData(4), 9);
    EXPECT_EQ(combo.itemData(0), 7);
    // Equal texts of a later batch go after those already there; a text changed in place
    // takes its sorted place.
    combo.addItems({{"SMITH, bo", 10}, {"Aaron, Hy", 11}});
    // The ten rows now run Aaron, Able, Adams, Baker, brown, Cole, three times Smith, Zane. The
    // three equal names sit at 6 to 8 with numbers 2, 3 and 10, in the order they were added.
    ASSERT_EQ(combo.count(), 10);
    EXPECT_EQ(combo.itemData(0), 11);
    EXPECT_EQ(combo.itemData(6), 2);
    EXPECT_EQ(combo.itemData(7), 3);
    EXPECT_EQ(combo.itemData(8), 10);
    // The renamed item leaves row 0 and sorts after "Zane" to row 9, and its number 11 goes with
    // it, so a row number held from before a rename no longer fits.
    combo.setItemText(0, "Zed, Hy");
    EXPECT_EQ(combo.list(9), "Zed, Hy");
    EXPECT_EQ(combo.itemData(9), 11);
}

// Counts the item sizes a view asks its style for: each is one item's text laid out.
class ItemSizeCount : public QProxyStyle
{
public:
    QSize sizeFromContents(ContentsType type, const QStyleOption *option, const QSize &size,
                           const QWidget *widget) const override
    {
        if (type == CT_ItemViewItem)
            ++count;
        return QProxyStyle::sizeFromContents(type, option, size, widget);
    }
    // Mutable because the style function that counts is const.
    mutable int count = 0;
};

// Asking for the size of each item makes a long list slow. The test bounds the number of such
// requests, then checks that a shared size still leaves a wide name readable.
TEST(SimpleCombo, ALongListIsLaidOutAtOneSizeThatReachesItsWidestItem)
{
    ItemSizeCount sizes;
    QWidget window;
    auto *combo = new ui::SimpleCombo(&window);
    // A widget does not own the style set on it. The counter is declared before the window so that
    // it outlives the list using it.
    combo->listWidget()->setStyle(&sizes);
    window.resize(240, 300);
    combo->resize(240, 300);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // A long list comes in pieces, each laid out again as it is added.
    for (int piece = 0; piece < 5; ++piece) {
        QList<QPair<QString, long>> items;
        for (int i = 0; i < 400; ++i) {
            const int n = piece * 400 + i;
            items.append({QStringLiteral("Person %1, Name (SID#%1)").arg(n), n});
        }
        combo->addItems(items);
        // Lets the view do its pending layout now, so that each piece costs a layout of its own,
        // as in the running program.
        QApplication::processEvents();
    }
    combo->listWidget()->doItemsLayout();
    ASSERT_EQ(combo->count(), 2000);
    // Measuring each item again for each piece would come to 400 + 800 + 1200 + 1600 + 2000 = 6000
    // requests; fewer than 50 means the cost does not follow the number of items.
    EXPECT_LT(sizes.count, 50);
    // A name wider than the list, added last, is reached by the scroll bar, not cut.
    const QString wide = QStringLiteral("Wolfeschlegelsteinhausenbergerdorff-Wolfeschlegel, "
                                        "Maximiliana Bartholomea (SID#9999)");
    combo->addItems({{wide, 9999}});
    combo->listWidget()->doItemsLayout();
    QListWidget *list = combo->listWidget();
    const auto found = list->findItems(wide, Qt::MatchExactly);
    ASSERT_EQ(found.size(), 1);
    // The row must be at least as wide as its text in the list's font, or the end of the name
    // could not be scrolled into view. This fails if the size found for the shorter names is kept.
    EXPECT_GE(list->visualItemRect(found.first()).width(),
              list->fontMetrics().horizontalAdvance(wide));
    EXPECT_GT(list->horizontalScrollBar()->maximum(), 0);
    // Emptied, the list is as wide as what it holds again.
    combo->clear();
    combo->addItems({{QStringLiteral("Al, Bo"), 1}});
    list->doItemsLayout();
    // No scroll range left means the width of the removed long name was forgotten along with it.
    EXPECT_EQ(list->horizontalScrollBar()->maximum(), 0);
    combo->listWidget()->setStyle(nullptr);
}

// Numbers are kept for items of an ordinary QComboBox. An item added without one reads as 0, and a
// search for a number nobody has gives -1.
TEST(ComboItemData, NumbersKeptBesideItems)
{
    QComboBox combo;
    ui::addComboItem(&combo, "Cash", 3);
    ui::addComboItem(&combo, "Cheque", 7);
    combo.addItem("Other");
    EXPECT_EQ(ui::comboItemData(&combo, 1), 7);
    EXPECT_EQ(ui::comboItemData(&combo, 2), 0);
    ui::setComboItemData(&combo, 2, 11);
    EXPECT_EQ(ui::findComboItemData(&combo, 11), 2);
    EXPECT_EQ(ui::findComboItemData(&combo, 99), -1);
    // Three items have rows 0 to 2, so row 3 is one past the end. It raises error 381 instead of
    // giving 0, which keeps a bad row apart from an item without a number.
    try {
        ui::comboItemData(&combo, 3);
        ADD_FAILURE() << "no error";
    } catch (const vb::Error &e) {
        EXPECT_EQ(e.number(), 381);
    }
}

// Custom formats are turned into Qt's letters: "tt" becomes "AP", while the day, month and year
// letters and quoted text pass through unchanged.
TEST(DatePicker, CustomFormatsAndTheEmptyState)
{
    const struct
    {
        const char *custom;
        const char *qt;
        const char *shown;
    } cases[] = {
        {"dd-MMM-yyyy", "dd-MMM-yyyy", "05-Mar-2024"},
        {"dddd, d MMMM yyyy", "dddd, d MMMM yyyy", "Tuesday, 5 March 2024"},
        {"d/MM/yy", "d/MM/yy", "5/03/24"},
        {"h:mm tt", "h:mm AP", "9:30 AM"},
        {"'Week of' d MMM", "'Week of' d MMM", "Week of 5 Mar"},
    };
    // Month and day names come from the locale, so it is fixed here, and on each edit as well, to
    // keep the expected texts independent of the machine.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::Australia));
    for (const auto &c : cases) {
        ui::DatePicker picker;
        picker.dateEdit()->setLocale(QLocale(QLocale::English, QLocale::Australia));
        picker.setCustomFormat(c.custom);
        EXPECT_EQ(ui::DatePicker::toQtFormat(c.custom), c.qt);
        picker.setValue(QDateTime(QDate(2024, 3, 5), QTime(9, 30)));
        EXPECT_EQ(picker.dateEdit()->text(), c.shown) << c.custom;
    }

    // A time without a date comes back as a date and time on 30 December 1899, day zero of the OLE
    // date count, so code reading the value must not take that day for a real one.
    ui::DatePicker clock;
    clock.setCustomFormat("hh:mm");
    clock.setValue(QTime(17, 45));
    EXPECT_EQ(clock.value(), QVariant(QDateTime(QDate(1899, 12, 30), QTime(17, 45))));

    // Only a picker with a check box can be empty. Without one an invalid value is ignored and the
    // date stays; with one it empties the picker until the next date is set.
    ui::DatePicker picker;
    picker.setDate(QDate(2024, 3, 5));
    picker.setValue(QVariant()); // no check box: no empty state
    EXPECT_EQ(picker.value(), QVariant(QDate(2024, 3, 5)));
    picker.setCheckBox(true);
    picker.setValue(QVariant());
    EXPECT_TRUE(picker.isEmpty());
    EXPECT_FALSE(picker.value().isValid());
    picker.setDate(QDate(2025, 1, 2));
    EXPECT_FALSE(picker.isEmpty());
    EXPECT_EQ(picker.value(), QVariant(QDate(2025, 1, 2)));
}

// An empty parent key makes a top-level node. Keys are unique in the whole tree, and both a key
// used twice and an unknown parent raise an error.
TEST(Tree, NodesByKey)
{
    ui::Tree tree;
    tree.addNode("", "lists", "Lists");
    tree.addNode("lists", "rpt:12", "Class list");
    auto *money = tree.addNode("", "money", "Money");
    EXPECT_EQ(tree.node("rpt:12")->parent(), tree.node("lists"));
    EXPECT_EQ(ui::Tree::key(money), "money");
    tree.setCurrentItem(tree.node("rpt:12"));
    EXPECT_EQ(tree.selectedKey(), "rpt:12");
    EXPECT_THROW(tree.addNode("", "money", "again"), vb::Error);
    EXPECT_THROW(tree.addNode("nowhere", "x", "x"), vb::Error);
    // Deleting an item deletes its children, outside any method of the tree. The lookup must still
    // forget the child's key, or node() would give back a pointer to a deleted item.
    delete tree.node("lists");
    EXPECT_EQ(tree.node("rpt:12"), nullptr);
    tree.clear();
    EXPECT_EQ(tree.node("money"), nullptr);
}

// An interval alone does not start the timer; it has to be enabled as well. The wait ends at the
// first signal, so the 2000 ms are only a bound.
TEST(Timer, FiresWhileEnabledWithAnInterval)
{
    ui::Timer timer(nullptr, 5);
    QSignalSpy fired(&timer, &ui::Timer::timer);
    EXPECT_FALSE(timer.isEnabled());
    timer.setEnabled(true);
    EXPECT_TRUE(fired.wait(2000));
    timer.setEnabled(false);
    // The count is taken after disabling, so that signals from before do not matter; handling
    // pending events must then add none.
    const int n = fired.count();
    QCoreApplication::processEvents();
    EXPECT_EQ(fired.count(), n);
}

// The button has a picture and no text, so its tip also serves as its accessible name. Copies of
// one QIcon share a cache key, which is how the test tells a shared picture from one read again.
TEST(PictureButton, ShowsAStandardPictureReadOnceARun)
{
    QWidget host;
    QPushButton *b = ui::pictureButton(QStyle::SP_ArrowUp, QStringLiteral("cmdUp"),
                                       QStringLiteral("Move up"), &host);
    EXPECT_EQ(b->objectName(), "cmdUp");
    EXPECT_EQ(b->toolTip(), "Move up");
    EXPECT_EQ(b->accessibleName(), "Move up") << "a screen reader names the picture";
    EXPECT_TRUE(b->text().isEmpty());
    EXPECT_FALSE(b->icon().isNull());
    // A second request shares the picture already read; another picture is its own.
    EXPECT_EQ(ui::standardIcon(QStyle::SP_ArrowUp).cacheKey(),
              ui::standardIcon(QStyle::SP_ArrowUp).cacheKey());
    EXPECT_NE(ui::standardIcon(QStyle::SP_ArrowUp).cacheKey(),
              ui::standardIcon(QStyle::SP_ArrowDown).cacheKey());
}

// A whole date typed over the sections is read as typed when the edit is left; one that is
// not a date is told by name and the date shown before stays.
TEST(DatePicker, ATypedDateIsTakenAsTypedOrRefusedByName)
{
    const QDate before(2026, 12, 18);
    const QDate picked(2027, 1, 4);
    // The ways an edit can be finished or left. A menu or another program takes the focus only for
    // a while, so those cases come back to the edit before they really leave it.
    enum class Then {
        Leave,
        Enter,
        PickOnCalendar,
        OpenAMenuAndLeave,
        AnotherProgramAndLeave,
        HideTheWindow
    };
    const struct
    {
        const char *typed;
        Then then;
        QDate after;
        // Whether one message box is expected. It is not implied by an unchanged date: "abc" and
        // the hidden window both keep the old date without a word.
        bool told;
    } cases[] = {
        {"31-Feb-2027", Then::Leave, before, true},
        {"30/02/2027", Then::Enter, before, true},
        {"31-Feb-2027", Then::Enter, before, true},
        {"31-Feb-2027", Then::OpenAMenuAndLeave, before, true},
        {"abc", Then::Leave, before, false},
        {"15-Mar-2027", Then::Leave, QDate(2027, 3, 15), false},
        {"15/03/2027", Then::Enter, QDate(2027, 3, 15), false},
        {"15/03/27", Then::Leave, QDate(2027, 3, 15), false},
        {"4:30", Then::Leave, before, true}, // a time is not a date
        {"15-Mar-2027", Then::OpenAMenuAndLeave, QDate(2027, 3, 15), false},
        {"20", Then::Leave, QDate(2026, 12, 20), false}, // the day section alone
        {"31-Feb-2027", Then::PickOnCalendar, picked, false},
        {"31-Feb-2027", Then::AnotherProgramAndLeave, before, true},
        {"31-Feb-2027", Then::HideTheWindow, before, false}, // no box as a window goes
    };
    for (const auto &c : cases) {
        QWidget top;
        auto *layout = new QVBoxLayout(&top);
        auto *picker = new ui::DatePicker(&top);
        auto *other = new QLineEdit(&top);
        layout->addWidget(picker);
        layout->addWidget(other);
        picker->dateEdit()->setLocale(QLocale(QLocale::English, QLocale::Australia));
        picker->setCustomFormat("dd-MMM-yyyy");
        picker->setDate(before);
        top.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&top));
        // The edit needs the focus first, or moving to the other field later would not count as
        // leaving it.
        picker->dateEdit()->setFocus();
        // Stands in for the user at message boxes and records those shown. An answer is prepared
        // only for rows that expect a box.
        ui::DialogScript script(ui::DialogScript::Mode::Record);
        if (c.told)
            script.answer(ui::vbOK);
        QTest::keyClicks(picker->dateEdit(), c.typed);
        switch (c.then) {
        case Then::Enter: QTest::keyClick(picker->dateEdit(), Qt::Key_Return); break;
        case Then::PickOnCalendar:
            // The calendar's signal is sent directly, without opening its pop-up. The picked date
            // replaces the typed one, so leaving afterwards finds nothing to refuse.
            emit picker->dateEdit()->calendarWidget()->clicked(picked);
            other->setFocus();
            break;
        case Then::OpenAMenuAndLeave: {
            // The focus events are sent by hand to carry the reason of a menu opening. The typed
            // text must survive them and be judged when the focus moves on, and the single box
            // expected shows that it is refused once, not twice.
            QFocusEvent away(QEvent::FocusOut, Qt::PopupFocusReason);
            QApplication::sendEvent(picker->dateEdit(), &away);
            QFocusEvent back(QEvent::FocusIn, Qt::PopupFocusReason);
            QApplication::sendEvent(picker->dateEdit(), &back);
            other->setFocus();
            break;
        }
        case Then::AnotherProgramAndLeave: {
            // As with the menu, but with the reason Qt gives when another window becomes active.
            QFocusEvent away(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
            QApplication::sendEvent(picker->dateEdit(), &away);
            QFocusEvent back(QEvent::FocusIn, Qt::ActiveWindowFocusReason);
            QApplication::sendEvent(picker->dateEdit(), &back);
            other->setFocus();
            break;
        }
        case Then::HideTheWindow: top.hide(); break;
        case Then::Leave: other->setFocus(); break;
        }
        EXPECT_EQ(picker->date(), c.after) << c.typed;
        EXPECT_TRUE(script.failures().isEmpty()) << c.typed;
        // Asserted rather than expected, because the text of the first box is read next and an
        // empty list has none.
        ASSERT_EQ(script.shown().size(), c.told ? 1 : 0) << c.typed;
        if (c.told) {
            EXPECT_EQ(script.shown().first().text,
                      QStringLiteral("\"%1\" is not a date. The date shown before it is kept.")
                          .arg(c.typed));
        }
    }
}
