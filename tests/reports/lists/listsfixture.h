#pragma once

#include "runfixture.h"
#include "support/celllook.h"

#include <QHash>
#include <QStringList>

// The lines every list page shares: the "Printed by" footer at the fixture's clock (%1 the
// application's name), the head lines of a title and the standard table line.
namespace listspage {
inline const QString Footer =
    QStringLiteral("</font><font size='1'>Printed by %1 at 15/03/2026 10:00:00 AM.</font></font>");
// The style of the data cells of rows written on one line, in the head of the pages
// that have them.
inline const QStringList DataCellStyle = {"<style type='text/css'>",
                                          "td.c {text-align: -webkit-center; font-size: small}",
                                          "td.l {font-size: small}", "</style>"};
// The same for the alert and passport lists' rows, whose cells leave out borders.
inline const QStringList OpenCellStyle = {
    "<style type='text/css'>",
    "td.b {text-align: -webkit-center; font-size: small; border-bottom-style: none; "
    "border-right-style: none}",
    "td.i {text-align: -webkit-center; font-size: small; border-bottom-style: none; "
    "border-left-style: none; border-right-style: none}",
    "td.n {font-size: small; border-bottom-style: none; border-left-style: none; "
    "border-right-style: none}",
    "td.e {text-align: -webkit-center; font-size: small; border-bottom-style: none; "
    "border-left-style: none}",
    "td.t {font-size: small; border-top-style: none; border-top-width: none}",
    "</style>"};
// What the alert and passport lists' classes stand for, as their cells were written one by
// one: the booking row's cells with borders left out (the "border-botton-width" as it was)
// and the note row's cell without its top border.
inline const QHash<QString, ovix::test::OwnCellMarkup> &OpenCellClasses()
{
    static const QHash<QString, ovix::test::OwnCellMarkup> classes = {
        {"b",
         {" align='center' style='border-bottom-style: none; border-right-style: none'",
          "<font size='2'>"}},
        {"i",
         {" align='center' style='border-bottom-style: none;border-bottom-style: none; "
          "border-botton-width: none; border-left-style: none; border-right-style: none;'",
          "<font size='2'>"}},
        {"n",
         {" style='border-bottom-style: none; border-botton-width: none; "
          "border-left-style: none; border-right-style: none;'",
          "<font size='2'>"}},
        {"e",
         {" align='center' style='border-bottom-style: none; border-left-style: none;'",
          "<font size='2'>"}},
        {"t", {" style='border-top-style: none; border-top-width: none'", "<font size='2'>"}},
    };
    return classes;
}
// The page's style with the rule of column heads by class after its own.
inline QStringList withHeads(const QStringList &style)
{
    return style.mid(0, style.size() - 1) +
           QStringList{"td.h {text-align: -webkit-center; font-size: x-small}", "</style>"};
}
// The same with the rules of the class blocks' other rows (group header, spacer) after it,
// for the pages that write those rows by class.
inline QStringList withBlocks(const QStringList &style)
{
    const QStringList heads = withHeads(style);
    return heads.mid(0, heads.size() - 1) +
           QStringList{"td.g {text-align: -webkit-center; font-size: small}",
                       "td.x {border-left-style: none; border-left-width: medium; "
                       "border-right-style: none; border-right-width: medium; "
                       "border-bottom-style: none; border-bottom-width: medium}",
                       "</style>"};
}
// A class block's rows by class, each on one line: the group header over `columns` with
// its caption, a row of column heads, and the spacer.
inline QString classHeader(int columns, const QString &caption)
{
    return QStringLiteral("<tr><td colspan='%1' bgcolor='#C0C0C0' class='g'><b>").arg(columns) +
           caption + QStringLiteral("</td></tr>");
}
inline QString headRow(const QStringList &heads)
{
    QString row = QStringLiteral("<tr>");
    for (const QString &head : heads)
        row += QStringLiteral("<td bgcolor='#C0C0C0' class='h'>") + head + QStringLiteral("</td>");
    return row + QStringLiteral("</tr>");
}
inline QString spacerRow(int columns)
{
    return QStringLiteral("<tr><td colspan='%1' class='x'>&nbsp;</td></tr>").arg(columns);
}
inline QStringList headLines(const QString &title, const QStringList &style = {})
{
    return QStringList{"<html>", "<head>", "<title>" + title + "</title>"} + style +
           QStringList{
            "</head>",
            "<body>",
            "<font face='Arial'>",
            "<font size='5'>" + title + "</font>",
            "<font size='2'><br><br>"};
}
// Where the page's body starts after its head (the style, when it has one, is in it).
inline qsizetype bodyAt(const QStringList &lines)
{
    return lines.indexOf(QStringLiteral("<font size='2'><br><br>")) + 1;
}
inline const QString TableLine =
    QStringLiteral("<table border='1' width='710' align='center' cellpadding='0' cellspacing='0' "
                   "bordercolor='#000000' style='border-left-width: 0px; border-right-width: 0px; "
                   "border-bottom-width: 0px'>");
} // namespace listspage

// The timetable data file with the class-grouped lists registered and a small timetable:
// "Term 2" (added first, starting 20 April) and "Term 1" (starting 2 February); in Term 1
// classes on Monday at 09:30 ("Level 1", Ann Coach) and 08:00 ("Level 2", Instructor TBA
// and Bob O'Neil "Jr"), Tuesday ("Level 3", Instructor TBA alone), Wednesday ("Level 7", only
// waiting bookings), Thursday ("Level 8", one place, two students), and three classes no
// list shows: "Level 4" without instructor, "Level 5" on a day pattern without a Days row,
// "Level 6" on a pattern that shares Tuesday's Sequence; in Term 2 one Monday class.
// Bookings are named by student and status (amyC, benT ...); see the source for each.
class ListsTest : public ReportRunTest
{
protected:
    void SetUp() override;

    struct Options
    {
        QString program, day, instructor; // empty: "All"
        bool showTba = false;
    };
    // Runs the title as the report run does and gives the page's lines (no byte-order
    // mark, no line ends); fails the test when the run shows a message.
    QStringList page(const QString &title, const Options &options);
    QStringList page(const QString &title) { return page(title, Options()); }
    // The run of the title with the options, as page() runs it.
    void setUpRun(reports::ReportRun &run, const QString &title, const Options &options);

    // The page reduced to its structure: "P:" and the program of each program heading,
    // "C:" and the description of each class caption, "B:" and the name of each booking
    // row (by its BKID cell), "L:" and each student line of the class list.
    QStringList outline(const QStringList &lines) const;

    qint32 program(const QString &name, const QDate &start);
    qint32 student(const QString &first, const QString &last, const QVariant &issued,
                   const QString &notes = QString(), const QString &internal = QString());
    qint32 booking(const QString &name, qint32 classId, qint32 studentId, const QString &status,
                   int session = 0);
    // Opens an options window for each title, then makes the walk's statements fail (the
    // instructor links dropped) and runs each: "Oops!" with the error, no page left behind,
    // no viewer.
    void expectFailingRuns(const QStringList &titles);

    // A ledger row of the booking.
    void ledger(qint32 bookingId, const char *charge, const char *amount);

    QHash<QString, qint32> bookingIds;
    QHash<QString, qint32> classIds;
    qint32 term1 = 0, term2 = 0;
    qint32 ann = 0, tba = 0, bob = 0;
    qint32 amy = 0, ben = 0, cat = 0, dan = 0, eve = 0, nul = 0, zoe = 0;
};
