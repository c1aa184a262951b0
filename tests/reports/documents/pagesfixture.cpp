/*
 * Fixes the report clock around each timetable test, reads back the page that the viewer holds,
 * and builds the lines expected around a report's body. A test shows a report, then compares
 * shownPage() with recordPage(), whose footer repeats the clock's time as text.
 */
#include "pagesfixture.h"

#include "core/clock.h"
#include "platform/ui/forms.h"
#include "reports/viewer/frmreportviewer.h"

#include <QDir>
#include <QFile>

void PagesTest::SetUp()
{
    TimetableTest::SetUp();
    core::SetClock([] { return QDateTime(QDate(2026, 3, 15), QTime(10, 0)); });
}

void PagesTest::TearDown()
{
    core::SetClock({});
    TimetableTest::TearDown();
}

frmReportViewer *PagesTest::viewer()
{
    return qobject_cast<frmReportViewer *>(ui::Forms::find(QStringLiteral("frmReportViewer")));
}

QStringList PagesTest::shownPage()
{
    frmReportViewer *v = viewer();
    EXPECT_NE(v, nullptr);
    // EXPECT_NE records the failure but lets the test go on, so the null viewer must be caught
    // here before it is used.
    if (!v)
        return {};
    QFile file(v->TempFile());
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << v->TempFile().toStdString();
    const QByteArray bytes = file.readAll();
    EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBF"));
    QString text = QString::fromUtf8(bytes.mid(3));
    EXPECT_TRUE(text.endsWith(QStringLiteral("\r\n")));
    text.chop(2);
    return text.split(QStringLiteral("\r\n"));
}

QStringList PagesTest::recordPage(const QString &title, const QStringList &body,
                                  const QStringList &style)
{
    // Without a style the whole block is left out, tags included; an empty style element would be
    // a difference.
    const QStringList styleBlock =
        style.isEmpty() ? QStringList()
                        : QStringList{"<style type='text/css'>"} + style + QStringList{"</style>"};
    QStringList lines =
        QStringList{"<html>", "<head>", "<title>" + title + "</title>"} + styleBlock +
        QStringList{"</head>", "<body>", "<font face='Arial'>",
                    "<font size='5'>" + title + "</font>", "<font size='2'><br><br>"};
    return lines + body + footer();
}

QStringList PagesTest::footer()
{
    return {"</font><font size='1'>Printed by Ovixian at 15/03/2026 10:00:00 AM.</font></font>",
            "</body>", "</html>"};
}

QStringList PagesTest::tempFiles() const
{
    return QDir(dir.path()).entryList({QStringLiteral("temp*.htm")}, QDir::Files);
}
