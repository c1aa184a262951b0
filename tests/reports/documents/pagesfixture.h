#pragma once

#include "timetable/fixture/timetablefixture.h"

#include <QStringList>
#include <ostream>

inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

class frmReportViewer;

// The timetable's data file with the report clock at 10:00 on 15 March 2026 and the
// application named "Ovixian".
class PagesTest : public TimetableTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    static frmReportViewer *viewer();
    // The page the viewer shows and owns, one entry per line (the byte-order mark and
    // the last CR LF taken off); fails the test when there is none.
    static QStringList shownPage();
    // The one-record page's head and footer around a body; the head's style block holds
    // `style` when given.
    static QStringList recordPage(const QString &title, const QStringList &body,
                                  const QStringList &style = {});
    static QStringList footer();
    // The temporary report files in the data folder.
    QStringList tempFiles() const;
};
