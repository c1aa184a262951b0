/*
 * Rewrites a page whose cells are styled by class into one whose cells carry their own attributes
 * and font tags, and checks that the web engine lays out both alike. WrittenBack does the
 * rewriting as plain text, and CellPlaces loads a page into a view and returns the rectangles of
 * its cells as JSON. ExpectFrameCellsLookAsTheirOwnMarkUp joins the two and compares the JSON as
 * strings, so a cell that moves, changes size or is missing fails the check.
 */
#include "celllook.h"

#include "platform/ui/htmlview.h"
#include "support/webwait.h"

#include <QFile>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineView>
#include <algorithm>
#include <gtest/gtest.h>

namespace ovix::test {

const QHash<QString, OwnCellMarkup> &FrameCellClasses()
{
    static const QHash<QString, OwnCellMarkup> classes = {
        {"c", {" align='center'", "<font size='2'>"}},
        {"l", {"", "<font size='2'>"}},
        {"h", {" align='center'", "<font size='1'>"}},
        {"g", {" align='center'", "<font size='2'>"}},
        {"x",
         {" style='border-left-style: none; border-left-width: medium; border-right-style: none; "
          "border-right-width: medium; border-bottom-style: none; border-bottom-width: medium'",
          ""}},
    };
    return classes;
}

// The text between matches is copied unchanged. With class c, "<td width='9' class='c'>A</td>"
// becomes "<td width='9' align='center'><font size='2'>A</font></td>".
QString WrittenBack(const QString &byClass, const QHash<QString, OwnCellMarkup> &classes,
                    int &cells)
{
    // A cell's text may hold a line break (a note's).
    static const QRegularExpression cell(
        QStringLiteral("<td([^>]*?) class='([a-z])'([^>]*)>(.*?)</td>"),
        QRegularExpression::DotMatchesEverythingOption);
    QString own;
    qsizetype at = 0;
    cells = 0;
    for (QRegularExpressionMatchIterator it = cell.globalMatch(byClass); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const auto found = classes.constFind(m.captured(2));
        // `at` stays where it was, so a cell of an unknown class is copied unchanged with the next
        // piece and is not counted.
        if (found == classes.cend())
            continue;
        ++cells;
        own += byClass.mid(at, m.capturedStart() - at);
        at = m.capturedEnd();
        own += "<td" + m.captured(1) + found->attributes + m.captured(3) + '>';
        own += found->font.isEmpty() ? m.captured(4)
                                     : found->font + m.captured(4) + QStringLiteral("</font>");
        own += QStringLiteral("</td>");
    }
    return own + byClass.mid(at);
}

QString CellPlaces(const QString &html, const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return QString();
    // The byte order mark makes the engine read the file as UTF-8.
    f.write("\xEF\xBB\xBF" + html.toUtf8());
    f.close();
    ui::HtmlView view;
    view.resize(900, 700);
    view.show();
    QSignalSpy loaded(&view, &ui::HtmlView::loadFinished);
    view.navigate(path);
    // The spy is set up before navigate, and its list is looked at first, because wait only
    // notices a signal that comes after it is called.
    if (loaded.isEmpty() && !loaded.wait(ovix::test::WebEngineWaitMs))
        return QString();
    QString places;
    bool done = false;
    view.webView()->page()->runJavaScript(
        QStringLiteral(
            "JSON.stringify(Array.from(document.querySelectorAll('td')).map(function (td) {"
            "  var r = td.getBoundingClientRect(); var range = document.createRange();"
            "  range.selectNodeContents(td); var t = range.getBoundingClientRect();"
            "  return [r.left, r.top, r.width, r.height, t.left, t.top, t.width, t.height];"
            "}))"),
        QWebEngineScript::ApplicationWorld, [&](const QVariant &v) {
            places = v.toString();
            done = true;
        });
    // runJavaScript returns at once and answers through the callback, so the events have to run
    // until `done` is set.
    if (!QTest::qWaitFor([&] { return done; }, 100000))
        return QString();
    return places;
}

void ExpectFrameCellsLookAsTheirOwnMarkUp(const QString &byClass, const QString &ownCell,
                                          int moreCells, const QString &folder,
                                          const QHash<QString, OwnCellMarkup> &pageClasses)
{
    QHash<QString, OwnCellMarkup> classes = FrameCellClasses();
    // A page's own class replaces a frame class of the same letter.
    classes.insert(pageClasses);
    int cells = 0;
    const QString own = WrittenBack(byClass, classes, cells);
    // Strictly more: with moreCells at 5, five cells fail and six pass.
    ASSERT_GT(cells, moreCells);
    EXPECT_TRUE(own.contains(ownCell)) << qPrintable(own);
    const qsizetype left = own.indexOf(QStringLiteral("class='"));
    // On failure it prints 160 characters, starting 80 before the leftover class or at the start
    // of the page.
    EXPECT_LT(left, 0) << qPrintable(own.mid(std::max<qsizetype>(left - 80, 0), 160));
    const QString ownPlaces = CellPlaces(own, folder + QStringLiteral("/own.htm"));
    // A page without cells gives "[]" and one that did not load gives empty text. Without this
    // check two such results would compare as equal.
    ASSERT_TRUE(ownPlaces.startsWith(QStringLiteral("[[")));
    EXPECT_EQ(CellPlaces(byClass, folder + QStringLiteral("/byclass.htm")), ownPlaces);
}

void ExpectPagesLookAsTheirOwnMarkUp(const QList<PageLook> &pages,
                                     const std::function<QString(const QString &title)> &text,
                                     const QString &folder,
                                     const QHash<QString, OwnCellMarkup> &pageClasses)
{
    for (const PageLook &p : pages) {
        SCOPED_TRACE(p.title.toStdString());
        // Each page overwrites own.htm and byclass.htm of the page before. A failed assertion ends
        // only that page's check, and the loop goes on.
        ExpectFrameCellsLookAsTheirOwnMarkUp(text(p.title), p.ownCell, p.cells, folder,
                                             pageClasses);
    }
}

} // namespace ovix::test
