/*
 * Checks how the students booked in one program but not in a second are found, shown in a window,
 * printed, and exported as a data file with merged letters. A shared fixture fills a small
 * database whose four expected entries come back in several tests. The rule is tested on
 * ListDropouts directly, and the rest through frmDropouts, where Calculate must run before Print
 * or the export is enabled. Dialog answers are queued in a script before a button's handler is
 * called, in the order the dialogs come up. The later tests look at what the user is told when
 * something fails, what is left on disk, and how long the list's reading holds the data file.
 */
#include "access/permissions.h"
#include "core/centresettings.h"
#include "core/globaldata.h"
#include "core/globalsettings.h"
#include "core/sqlquote.h"
#include "datafile/programoverlink.h"
#include "platform/jet/connection.h"
#include "platform/jet/recordset.h"
#include "platform/jet/slowlink/slowlink.h"
#include "platform/office/csv.h"
#include "platform/office/docxfixture.h"
#include "platform/os/datafileguard.h"
#include "platform/ui/forms.h"
#include "platform/ui/mdihost.h"
#include "platform/ui/msgbox.h"
#include "platform/ui/simplecombo.h"
#include "platform/ui/twips.h"
#include "platform/ui/windowregistry.h"
#include "reports/viewer/frmreportviewer.h"
#include "shell/startupwindows.h"
#include "students/details/frmstudentdetails.h"
#include "students/dropouts.h"
#include "students/utilities/frmdropouts.h"
#include "students/utilities/register.h"
#include "support/beforestatement.h"
#include "support/desktop.h"
#include "support/filelocks.h"
#include "support/filesizelimit.h"
#include "support/screenshot.h"
#include "timetable/fixture/timetablefixture.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QMdiArea>
#include <QPushButton>
#include <QScopeGuard>
#include <algorithm>
#include <chrono>

#include <zip.h>

namespace {

// The fixture's rows give four entries from term1 to term2: odd once, twice two times and waiting
// once. Adding a booking in SetUp changes the counts of 4 and 5 that the tests expect.
class DropoutsTest : public TimetableTest
{
protected:
    // The base class goes first, since the rows below need the database it prepares. The
    // registrations must be done before a test calls open(), which finds its window by name.
    void SetUp() override
    {
        TimetableTest::SetUp();
        Global::LoadCurrentUserRights();
        students::RegisterStudentUtilityWindows();
        ui::RegisterWindow(QStringLiteral("frmReportViewer"),
                           [] { return ui::Forms::shared<frmReportViewer>(); });
        // The comma in this name is wanted: it forces quotes round the field in the exported data
        // file.
        term1 = addProgram(QStringLiteral("Term, 1"));
        term2 = addProgram(QStringLiteral("Term 2"));
        // The last argument makes this program inactive, so the window's program lists must leave
        // it out.
        addProgram(QStringLiteral("Old Term"), QStringLiteral("Enrolment"), vb::Currency(100), 1);
        const qint32 a1 = addClass(term1, QStringLiteral("L1"));
        const qint32 b1 = addClass(term1, QStringLiteral("L2"));
        const qint32 a2 = addClass(term2, QStringLiteral("L1"));
        // Booked in both programs, so not a dropout: the tentative booking in term2 counts as
        // coming back.
        back = addStudent(QStringLiteral("Ann"), QStringLiteral("Back"));
        addBooking(a1, back);
        addBooking(a2, back, QStringLiteral("Tentative"));
        // A dropout: the tentative booking in term1 counts as having been there, while "Waiting"
        // in term2 does not count as coming back.
        waiting = addStudent(QStringLiteral("Wes"), QStringLiteral("Wait"));
        addBooking(a1, waiting, QStringLiteral("Tentative"));
        addBooking(a2, waiting, QStringLiteral("Waiting"));
        // Two bookings in term1 and none in term2 make two entries, because the list goes by
        // booking and not by student.
        twice = addStudent(QStringLiteral("Tom"), QStringLiteral("Two"));
        addBooking(a1, twice);
        addBooking(b1, twice);
        // The one booking in term1 is cancelled, so this student was never counted there and
        // cannot drop out.
        gone = addStudent(QStringLiteral("Cy"), QStringLiteral("Cancelled"));
        addBooking(a1, gone, QStringLiteral("Cancelled"));
        // Names that look like markup, an address with a comma and a city with quotes: the printed
        // page must escape the first, and the data file must quote the others.
        odd = addStudent(QStringLiteral("&amp;"), QStringLiteral("<b>"));
        exec(QStringLiteral("UPDATE Students SET Address = '1 Bay Rd, Cove', City = 'Say \"Hi\"', "
                            "[Parents Name] = 'Zoë' WHERE StudentID = %1").arg(odd));
        addBooking(b1, odd);
        Global::CentreSettings().setSettings(int(CentreSettingIds::CentreName),
                                             QStringLiteral("Bay Swim"));
    }
    // The double-click test leaves a student's record open. Its Save button is turned off before
    // the base class cleans up, so this loop has to stay ahead of the base call.
    void TearDown() override
    {
        for (ui::Form *f : ui::Forms::all())
            if (auto *w = qobject_cast<frmStudentDetails *>(f))
                w->cmdSave->setEnabled(false);
        TimetableTest::TearDown();
    }
    // Takes the first name before the last, the reverse of DropoutItemText, so the arguments are
    // swapped on the way through.
    QString item(qint32 id, const char *first, const char *last)
    {
        return imodStudents::DropoutItemText(QString::fromUtf8(last), QString::fromUtf8(first), id);
    }
    // Gives null when the loaded window is not a frmDropouts; the name must have been registered
    // in SetUp.
    frmDropouts *open()
    {
        return qobject_cast<frmDropouts *>(ui::LoadWindowByName(QStringLiteral("frmDropouts")));
    }
    static QStringList listed(frmDropouts *w)
    {
        QStringList out;
        for (int i = 0; i < w->lstDropouts->count(); ++i)
            out << w->lstDropouts->list(i);
        return out;
    }
    // A file that cannot be opened reads as empty, just like an empty one, so callers compare with
    // content that is not empty.
    QByteArray read(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    qint32 term1 = 0, term2 = 0, back = 0, waiting = 0, twice = 0, gone = 0, odd = 0;
};

// Calls ListDropouts without the window. The result is sorted here, so this test does not depend
// on the order in which entries are returned.
TEST_F(DropoutsTest, TheRuleCountsConfirmedAndTentativeOnly)
{
    // Each entry with the StudentID it keeps.
    auto sorted = [](const QList<QPair<QString, qint32>> &found) {
        // Text and key are joined into one string, so an entry with the right name but another
        // student's key fails the comparison.
        QStringList l;
        for (const auto &[text, id] : found)
            l << text + QStringLiteral(" = ") + QString::number(id);
        l.sort(Qt::CaseInsensitive);
        return l;
    };
    auto with = [](const QString &text, qint32 id) {
        return text + QStringLiteral(" = ") + QString::number(id);
    };
    EXPECT_EQ(
        sorted(imodStudents::ListDropouts(term1, term2)),
        (QStringList{with(item(odd, "&amp;", "<b>"), odd), with(item(twice, "Tom", "Two"), twice),
                     with(item(twice, "Tom", "Two"), twice),
                     with(item(waiting, "Wes", "Wait"), waiting)}));
    // With the same program on both sides, whoever has a counted booking in the first has it in
    // the second too, so nobody is left.
    EXPECT_TRUE(imodStudents::ListDropouts(term1, term1).isEmpty());
    EXPECT_TRUE(imodStudents::ListDropouts(0, term2).isEmpty());
    // No program has the key 0, so nobody came back and each counted booking in term1 is an entry:
    // back 1, waiting 1, twice 2 and odd 1 make 5.
    EXPECT_EQ(imodStudents::ListDropouts(term1, 0).size(), 5);
    // A program of the same name as the second is another program.
    const qint32 twin = addProgram(QStringLiteral("Term 2"));
    // The twin has no classes, so back is a dropout here as well and the count is again 5.
    // Matching programs by name would give 4.
    EXPECT_EQ(imodStudents::ListDropouts(term1, twin).size(), 5);
    EXPECT_EQ(item(123, "Ann", "Smith"), QStringLiteral("Smith, Ann (SID123)"));
}

using ovix::test::BeforeStatement;

// A student moved on another workstation between two classes of a program while the list is
// read (the booking's new key past the walk's end, its old row "Moved") is listed as before
// the move: once when moved in the first program, before the walk reached the booking or
// after it passed it, and not at all when moved in the second program, where they stay.
TEST_F(DropoutsTest, AStudentMovedWhileTheListIsReadIsListedAsBeforeTheMove)
{
    // The smallest key is the class SetUp added first to the program. The classes added next to it
    // are empty and serve as the places to move to.
    const qint32 a1 =
        value(QStringLiteral("SELECT Min(ClassID) FROM Classes WHERE ProgramID = %1").arg(term1))
            .toInt();
    const qint32 b1 = addClass(term1, QStringLiteral("L3"));
    const qint32 a2 =
        value(QStringLiteral("SELECT Min(ClassID) FROM Classes WHERE ProgramID = %1").arg(term2))
            .toInt();
    const qint32 b2 = addClass(term2, QStringLiteral("L2"));
    // The copy is inserted before the old row is marked, because it takes its status from that
    // row. The other way round the new booking would be "Moved" too and would no longer count.
    const auto moveElsewhere = [&](qint32 booking, qint32 toClass) {
        execElsewhere(QStringLiteral("INSERT INTO Bookings (StudentID, ClassID, Status) SELECT "
                                     "StudentID, %1, Status FROM Bookings WHERE BookingID = %2")
                          .arg(toClass)
                          .arg(booking));
        execElsewhere(QStringLiteral("UPDATE Bookings SET Status = 'Moved' WHERE BookingID = %1")
                          .arg(booking));
    };
    // These three tests recognise a stage of the reading by words in its SQL. If the list's
    // statements are reworded the move may never run, which the check of between.ran below brings
    // to light.
    const auto rangeRead = [](const QByteArray &sql) { return sql.contains("BETWEEN"); };
    const auto firstRangeRead = [](const QByteArray &sql) {
        return sql.contains("LEFT JOIN") && sql.contains("BETWEEN");
    };
    const auto afterFirstWalk = [](const QByteArray &sql) {
        return sql.contains("LEFT JOIN") && !sql.contains("BETWEEN");
    };
    const struct
    {
        const char *what;
        std::function<bool(const QByteArray &)> at;
        bool inSecond; // the student's booking moved is the one in the second program
        // How many entries the moved student must have in the list read during the move.
        int listed;
    } cases[] = {
        {"first program, before the walk reached it", firstRangeRead, false, 1},
        {"first program, after the walk passed it", afterFirstWalk, false, 1},
        {"second program, before the walk reached it", rangeRead, true, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // A new student for each case. Those of earlier cases stay in the database and in the
        // list, so the expected total is counted afresh each time and not fixed.
        const qint32 student = addStudent(QStringLiteral("Mo"), QString::fromLatin1(c.what));
        const qint32 inFirst = addBooking(a1, student);
        const qint32 inSecond = c.inSecond ? addBooking(a2, student) : 0;
        // Counted before the move is armed, since this call sends the same statements and would
        // set it off too early.
        const int before = int(imodStudents::ListDropouts(term1, term2).size());
        BeforeStatement between(
            c.at, [&] { moveElsewhere(c.inSecond ? inSecond : inFirst, c.inSecond ? b2 : b1); });
        const auto found = imodStudents::ListDropouts(term1, term2);
        EXPECT_TRUE(between.ran);
        int times = 0;
        for (const auto &[text, id] : found)
            times += id == student ? 1 : 0;
        EXPECT_EQ(times, c.listed);
        // The other students' entries must not change. In the first case the count before is 4 + 1
        // = 5, one of them the new student's, so 4 others remain. In the third case the student is
        // booked in both programs and was not in the count, so nothing is taken off.
        EXPECT_EQ(found.size() - times, before - (c.inSecond ? 0 : 1));
    }
}

// Follows the window from opening to a calculation with nothing chosen, then to one with both
// programs, reading the printed page after each and opening a record at the end.
TEST_F(DropoutsTest, TheWindowListsPrintsAndOpens)
{
    frmDropouts *w = open();
    ASSERT_TRUE(w);
    EXPECT_EQ(w->caption(), QStringLiteral("Dropouts"));
    QStringList labels;
    for (QLabel *l : w->findChildren<QLabel *>())
        labels << l->text();
    for (const char *t : {"Dropouts", "Select programs", "Dropouts for Program 1 to Program 2",
                          "Program 1:", "Program 2:"})
        EXPECT_TRUE(labels.contains(QString::fromUtf8(t))) << t;
    EXPECT_EQ(w->cboProgram1->count(), 2); // the inactive program is left out
    EXPECT_EQ(w->cboProgram2->findText(QStringLiteral("Old Term")), -1);
    EXPECT_GE(w->cboProgram2->findText(QStringLiteral("Term 2")), 0);
    // Before the first calculation nothing is chosen, the list's frame is hidden, and export and
    // print are disabled.
    EXPECT_EQ(w->cboProgram1->currentIndex(), -1);
    EXPECT_FALSE(w->Command1->isEnabled());
    EXPECT_FALSE(w->cmdPrint->isEnabled());
    EXPECT_TRUE(w->fraList->isHidden());

    // Nothing chosen: an empty list, and the window expands.
    w->cmdCalculate_Click();
    EXPECT_EQ(w->lblStatus->text(), QStringLiteral("0 dropouts in total"));
    EXPECT_FALSE(w->fraList->isHidden());
    EXPECT_TRUE(w->Command1->isEnabled() && w->cmdPrint->isEnabled());
    w->cmdPrint_Click();
    // This pointer is used again after the second print: SetUp registers the viewer as a shared
    // form, so the second page is read from the same window.
    auto *viewer = qobject_cast<frmReportViewer *>(ui::Forms::find(QStringLiteral("frmReportViewer")));
    ASSERT_TRUE(viewer);
    const QString empty = QString::fromUtf8(read(viewer->TempFile()));
    EXPECT_TRUE(empty.contains(QStringLiteral("<font size='5'>Dropouts List</font>")));
    // With no program chosen, both names on either side of "to" are empty.
    EXPECT_TRUE(empty.contains(QStringLiteral("<b> to </b>\r\n<br><br><br>\r\n<br>\r\n</font><font size='1'>Printed by ")));

    w->cboProgram1->setCurrentText(QStringLiteral("Term, 1"));
    w->cboProgram2->setCurrentText(QStringLiteral("Term 2"));
    w->cmdCalculate_Click();
    EXPECT_EQ(w->lblStatus->text(), QStringLiteral("4 dropouts in total"));
    // The entry begins with "<", which sorts before letters, so it comes first.
    EXPECT_EQ(listed(w).first(), item(odd, "&amp;", "<b>"));
    w->cmdPrint_Click();
    const QString doc = QString::fromUtf8(read(viewer->TempFile()));
    EXPECT_TRUE(doc.startsWith(QStringLiteral("<html>\r\n<head>\r\n<title>Dropouts from Term, 1 to Term 2</title>")));
    // The name already reads "&amp;", so escaping it must give "&amp;amp;". A page that left it
    // alone would show a plain "&" in place of the stored name.
    EXPECT_TRUE(doc.contains(QStringLiteral("&lt;b&gt;, &amp;amp; (SID%1)<br>").arg(odd)));
    EXPECT_EQ(doc.count(QStringLiteral("Two, Tom (SID")), 2);
    ovix::test::saveScreenshot(w, QStringLiteral("frmDropouts"));

    // A double click opens the student's record.
    w->lstDropouts->setListIndex(3);
    w->lstDropouts_DblClick();
    auto *record = qobject_cast<frmStudentDetails *>(ui::Forms::find(QStringLiteral("frmStudentDetails")));
    ASSERT_TRUE(record);
    EXPECT_EQ(record->fieldText(0), QString::number(waiting));
}

// Inside the main window, as the office opens it: Calculate grows the window's frame to
// the list's height, the list shows several entries and the program lists stay apart.
TEST_F(DropoutsTest, CalculateGrowsTheWindowInsideTheMainWindow)
{
    QMdiArea area;
    area.resize(1200, 900);
    area.show();
    ui::MdiHost::setArea(&area);
    // Declared after the area and so destroyed before it: the host lets go of the area while it
    // still exists, also when an ASSERT leaves the test early.
    struct Detach
    {
        ~Detach() { ui::MdiHost::setArea(nullptr); }
    } detach;
    frmDropouts *w = open();
    ASSERT_TRUE(w);
    w->showForm();
    QWidget *frame = w->frame();
    // In the main window the form sits inside a separate frame widget. Were they the same widget,
    // the comparisons of their sizes below would prove nothing.
    ASSERT_NE(frame, w) << "an MDI child";
    // Pending layout and resize events are handled before a height is taken, here and again after
    // the calculation; otherwise the old size could be measured.
    QApplication::processEvents();
    const int collapsed = frame->height();
    const int expanded = ui::twipsToPixels(5640);
    w->cboProgram1->setCurrentIndex(w->cboProgram1->findText(QStringLiteral("Term, 1")));
    w->cboProgram2->setCurrentIndex(w->cboProgram2->findText(QStringLiteral("Term 2")));
    w->cmdCalculate_Click();
    QApplication::processEvents();
    ovix::test::saveScreenshot(frame, QStringLiteral("frmDropouts_calculated"));
    EXPECT_EQ(w->height(), expanded);
    EXPECT_GT(frame->height(), collapsed);
    // The form's rectangle is mapped into the frame's coordinates. It fails when the form grows
    // but its frame stays small and cuts it off.
    EXPECT_TRUE(frame->rect().contains(QRect(w->mapTo(frame, QPoint(0, 0)), w->size())))
        << "the window whole inside its frame of " << frame->height();
    // The list holds its four entries in sight, the count below it.
    EXPECT_GE(w->lstDropouts->listWidget()->height(),
              4 * w->lstDropouts->listWidget()->fontMetrics().height());
    EXPECT_TRUE(w->lblStatus->isVisibleTo(w));
    // The lower edge of the count label, in the form's coordinates, must not lie below the form.
    EXPECT_LE(w->lblStatus->mapTo(w, QPoint(0, w->lblStatus->height())).y(), w->height());
    const QRect first(w->cboProgram1->mapTo(w, QPoint(0, 0)), w->cboProgram1->size());
    const QRect second(w->cboProgram2->mapTo(w, QPoint(0, 0)), w->cboProgram2->size());
    EXPECT_FALSE(first.intersects(second))
        << first.y() << "+" << first.height() << " and " << second.y();
    // Keeping the two lists apart must not be bought by squeezing them below the height they need.
    EXPECT_GE(first.height(), w->cboProgram1->minimumSizeHint().height());
}

// Runs the whole export: choose the programs, calculate, save the data file, pick a template,
// merge, and hand the letters to the desktop.
TEST_F(DropoutsTest, TheExportWritesTheDataFileAndMergesTheLetters)
{
    frmDropouts *w = open();
    w->cboProgram1->setCurrentText(QStringLiteral("Term, 1"));
    w->cboProgram2->setCurrentText(QStringLiteral("Term 2"));
    w->cmdCalculate_Click();
    // Renamed after the calculation: still the student of the entry's key. Gone: an
    // empty line.
    exec(QStringLiteral("UPDATE Students SET [First Name] = 'Tommy' WHERE StudentID = %1")
             .arg(twice));
    exec(QStringLiteral("DELETE FROM Students WHERE StudentID = %1").arg(waiting));

    // A small letter template with one merge field.
    const QString tmpl = dir.path() + "/letter.docx";
    {
        const std::string types =
            R"(<?xml version="1.0"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"><Override PartName="/word/document.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/></Types>)";
        const std::string body =
            R"(<?xml version="1.0"?><w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"><w:body><w:p><w:fldSimple w:instr=" MERGEFIELD Address "><w:r><w:t>x</w:t></w:r></w:fldSimple></w:p></w:body></w:document>)";
        int error = 0;
        // libzip does not copy these buffers and reads them when the archive is closed, so both
        // strings must live until zip_close has returned. That is why it is called inside this
        // block.
        zip_t *zip = zip_open(QFile::encodeName(tmpl).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
        ASSERT_TRUE(zip);
        zip_file_add(zip, "[Content_Types].xml", zip_source_buffer(zip, types.data(), types.size(), 0), 0);
        zip_file_add(zip, "word/document.xml", zip_source_buffer(zip, body.data(), body.size(), 0), 0);
        ASSERT_EQ(zip_close(zip), 0);
    }
    ovix::test::Desktop opened;
    // Queued in the order the export asks: first the name of the data file, then the template. The
    // name is given without an extension, and the export must add ".csv" itself.
    script->saveFile(dir.path() + "/dropouts").openFile(tmpl);
    w->Command1_Click();
    ASSERT_EQ(script->shown().size(), 2);
    EXPECT_EQ(script->shown()[0].title, QStringLiteral("Save Export Data"));
    EXPECT_EQ(script->shown()[0].filter, QStringLiteral("Comma-separated values (*.csv)|*.csv"));
    EXPECT_EQ(script->shown()[1].title, QStringLiteral("Locate Letter Template"));

    const QString csv = QString::fromUtf8(read(dir.path() + "/dropouts.csv"));
    const QStringList lines = csv.split(QStringLiteral("\r\n"));
    // Splitting at the line ends leaves an empty piece after the last one, so header, four entries
    // and that piece make 6.
    ASSERT_EQ(lines.size(), 6); // header, four items, the end
    EXPECT_EQ(lines[0], imodStudents::DropoutCsvHeader());
    EXPECT_EQ(lines[0].split(',').size(), 19);
    // A field with a comma or a quote is put in quotes and its own quotes are doubled, while
    // markup stays as it is. The second program's name comes before the first's. Counting the
    // empty fields gives 19, as many as the header has.
    EXPECT_EQ(lines[1], QStringLiteral("&amp;,<b>,Zoë,\"1 Bay Rd, Cove\",\"Say \"\"Hi\"\"\",,,Term 2,\"Term, 1\",,,,,Bay Swim,,,,,"));
    // Tom Two has two entries and so two equal lines, both with the new first name: the export
    // reads the student again by key instead of using the text in the list.
    EXPECT_EQ(lines[2], lines[3]);
    EXPECT_TRUE(lines[2].startsWith(QStringLiteral("Tommy,Two,"))) << lines[2].toStdString();
    // The deleted student keeps a line, though an empty one, so the lines still match the entries
    // one for one.
    EXPECT_TRUE(lines[4].isEmpty());
    // Reading the file back with the program's own parser shows that the quoted comma did not
    // split the address.
    const office::MergeData data = office::ParseCsv(csv.toUtf8());
    EXPECT_EQ(data.value(0, QStringLiteral("Address")), QStringLiteral("1 Bay Rd, Cove"));

    ASSERT_EQ(opened.given.size(), 1);
    const QString letters = opened.given.first();
    EXPECT_EQ(letters, dir.path() + "/dropouts Letters.docx");
    EXPECT_EQ(w->lstDropouts->text(), listed(w).first());
    int error = 0;
    zip_t *zip = zip_open(QFile::encodeName(letters).constData(), ZIP_RDONLY, &error);
    ASSERT_TRUE(zip);
    zip_stat_t st;
    ASSERT_EQ(zip_stat(zip, "word/document.xml", 0, &st), 0);
    // The size reported by zip_stat is that of the unpacked part, so the buffer holds the whole
    // document.
    std::string doc(st.size, '\0');
    zip_file_t *f = zip_fopen(zip, "word/document.xml", 0);
    zip_fread(f, doc.data(), st.size);
    zip_fclose(f);
    zip_close(zip);
    // The deleted student's empty line makes a letter as well, so there are 4 letters, with a page
    // break between neighbours: 4 - 1 = 3.
    EXPECT_EQ(QString::fromStdString(doc).count(QStringLiteral("<w:p>")), 4 + 3); // letters and page breaks
    EXPECT_NE(doc.find("1 Bay Rd, Cove"), std::string::npos);
}

// Nothing is chosen in the programs, so the list is empty and a data file that is written holds
// just its header. The cases differ in where the export stops.
TEST_F(DropoutsTest, TheExportSaysWhatWentWrong)
{
    frmDropouts *w = open();
    w->cmdCalculate_Click();
    // A file that cannot be written to.
    const QString locked = dir.path() + "/locked.csv";
    QFile file(locked);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    file.setPermissions(QFile::ReadOwner);
    // A binary template.
    const QString binary = dir.path() + "/letter.doc";
    QFile b(binary);
    ASSERT_TRUE(b.open(QIODevice::WriteOnly));
    b.write(QByteArray::fromHex("d0cf11e0a1b11ae1") + QByteArray(100, '\0'));
    b.close();

    // The third answer is for the message box that refuses the template.
    script->saveFile(dir.path() + "/ok.csv").openFile(binary).answer(ui::vbOK);
    w->Command1_Click();
    EXPECT_TRUE(script->shown().last().text.contains(QStringLiteral("binary .doc")));
    // The data file is written before the template is looked at, so it stays although the merge is
    // refused.
    EXPECT_EQ(read(dir.path() + "/ok.csv"), imodStudents::DropoutCsvHeader().toUtf8() + "\r\n");

    // Cancelling the template keeps the data file and merges nothing.
    script->saveFile(dir.path() + "/two.csv").openFile(QString());
    w->Command1_Click();
    EXPECT_TRUE(QFile::exists(dir.path() + "/two.csv"));
    // Nothing is left in the queue: both dialogs were shown and used their answers.
    EXPECT_EQ(script->pending(), 0);
    // Letters the desktop has no program for: the user is told where they are.
    const QString letter = dir.path() + "/letter.dotx";
    ASSERT_TRUE(ovix::test::WriteWordPackage(letter, "<w:p/>", true));
    script->saveFile(dir.path() + "/three.csv").openFile(letter);
    // The letters are a .docx named after the data file, even when the template is a .dotx.
    EXPECT_EQ(ovix::test::SavedButNotOpened(*script, [w] { w->Command1_Click(); }),
              dir.path() + "/three Letters.docx");
    // A file that cannot be written (not so for a user who may write any file).
    if (QFileInfo(locked).isWritable())
        return;
    // This case stays at the end, because the early return above would skip whatever came after
    // it.
    script->saveFile(locked).answer(ui::vbOK);
    w->Command1_Click();
    EXPECT_EQ(script->shown().last().title, QStringLiteral("Oops!"));
    EXPECT_EQ(script->shown().last().text, QStringLiteral("This file is currently in use."));
}

// A data file the disk has no room for is told, and the file the user had at the name stays
// as it was, nothing of the new one left beside it; a folder the user may not write to is
// told as a file in use, and gets nothing.
TEST_F(DropoutsTest, AnExportNotWrittenWholeLeavesTheFileAtTheNameAsItWas)
{
    frmDropouts *w = open();
    w->cboProgram1->setCurrentText(QStringLiteral("Term, 1"));
    w->cboProgram2->setCurrentText(QStringLiteral("Term 2"));
    w->cmdCalculate_Click();
    const QString folder = dir.path() + "/exports";
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString kept = folder + "/dropouts.csv";
    const QByteArray before("FirstName,LastName\r\nAnn,Earlier\r\n");
    {
        // The inner block closes the file, so its bytes are on disk before the export tries to
        // replace it.
        QFile file(kept);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(before), before.size());
    }
    // The folder's files, this copy's hidden mark file aside.
    const auto files = [&folder] { return QDir(folder).entryList(QDir::Files); };

    script->saveFile(kept).answer(ui::vbOK);
    {
        // The old file has 33 bytes, so files may grow to 133. The header and four entries need
        // more than that, and the write breaks off partway. The limit covers just the export and
        // ends with this block.
        ovix::test::FileSizeLimit full(before.size() + 100);
        w->Command1_Click();
    }
    ASSERT_EQ(script->shown().size(), 2); // the file's dialog and the box: no template asked for
    EXPECT_EQ(script->shown().last().title, QStringLiteral("Oops!"));
    EXPECT_EQ(script->shown().last().text,
              QStringLiteral("Path/File access error: '%1' could not be written (File too "
                             "large)(Err#75)")
                  .arg(kept));
    // Compared byte by byte: a file cut short or half replaced would show here, and a leftover
    // copy in the listing below.
    EXPECT_EQ(read(kept), before);
    EXPECT_EQ(files(), QStringList{QStringLiteral("dropouts.csv")});

    // The folder can still be listed and entered, but no file can be made in it.
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner);
    // Gives the right to write back on the early return too; without it the file in the folder
    // could not be removed when the test's folder is cleaned up.
    const auto writable = qScopeGuard([&folder] {
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    });
    // Not so for a user who may write any file.
    if (QFileInfo(folder).isWritable())
        return;
    script->saveFile(folder + "/new.csv").answer(ui::vbOK);
    w->Command1_Click();
    EXPECT_EQ(script->shown().last().text, QStringLiteral("This file is currently in use."));
    EXPECT_EQ(files(), QStringList{QStringLiteral("dropouts.csv")});
    EXPECT_EQ(script->pending(), 0);
}

// The data file in use, as the export's file or as the letter template, is refused in its
// own words, and the program's lock on it stays.
TEST_F(DropoutsTest, TheDataFileInUseIsRefusedInItsOwnWords)
{
    frmDropouts *w = open();
    w->cmdCalculate_Click();
    const QString data = Global::DbConnection().dataSource();
    jet::Connection saving(jet::connectionStringFor(data));
    saving.open();
    saving.beginTrans();
    saving.execute(QStringLiteral("UPDATE CentreInfo SET CentreName = 'Saved Meanwhile'"));
    // Makes sure the lock is there to begin with; otherwise the checks after the refusals would
    // mean nothing.
    ASSERT_TRUE(ovix::test::LockedForAnotherProcess(data));

    script->saveFile(data).answer(ui::vbOK);
    w->Command1_Click();
    EXPECT_EQ(script->shown().last().text, os::openDataFileRefusal(data) + "(Err#70)");
    EXPECT_TRUE(ovix::test::LockedForAnotherProcess(data));

    // Here the data file itself can be written, and the refusal comes at the template, so no
    // letters may be made.
    script->saveFile(dir.path() + "/export.csv").openFile(data).answer(ui::vbOK);
    w->Command1_Click();
    EXPECT_EQ(script->shown().last().text, os::openDataFileRefusal(data) + "(Err#70)");
    EXPECT_EQ(script->shown().last().title, QStringLiteral("Oops!"));
    EXPECT_TRUE(ovix::test::LockedForAnotherProcess(data));
    EXPECT_FALSE(QFile::exists(dir.path() + "/export Letters.docx"));
    EXPECT_EQ(script->pending(), 0);
    // Committed last, so that the lock is held through all the checks above.
    saving.commitTrans();
}

// Thousands of others' bookings, and the first program's rows far apart in their keys: the
// list is read in short ranges of booking keys, each a read of its own, over a slow link a
// few round trips a hold where the one statement held the file a round trip a page; its rows
// those of that statement by booking key, and the window lists them as it listed that
// statement's, names holding quotes and marks.
TEST_F(DropoutsTest, TheListIsReadInShortRangesAsTheOneStatementListedIt)
{
    const qint32 first = addClass(term1, QStringLiteral("L9")),
                 second = addClass(term2, QStringLiteral("L9"));
    // Students 10001 to 12000. The long addresses make the table fill many pages, so reading it
    // whole costs many round trips.
    runSqlite("WITH RECURSIVE n(k) AS (SELECT 1 UNION ALL SELECT k + 1 FROM n WHERE k < 2000) "
              "INSERT INTO Students (StudentID, [First Name], [Last Name], Address, Student, "
              "Employee, Vendor, Special) SELECT 10000 + k, printf('F%04d', k % 700), "
              "printf('l%04d', k % 500), printf('%.200c', 'x'), 'Y', 'N', 'N', 'N' FROM n;");
    // Bookings 1001 to 5000, two for each of these students. Every fourth is in the first
    // program's class, 1000 in all, of which the 111 with k divisible by 36 are "Waiting" and do
    // not count. That leaves 889 entries; k = 40, for example, is student 10041, tentative. Half
    // of the bookings point to classes that do not exist.
    runSqlite(QStringLiteral(
                  "WITH RECURSIVE n(k) AS (SELECT 1 UNION ALL SELECT k + 1 FROM n WHERE k < 4000) "
                  "INSERT INTO Bookings (BookingID, StudentID, ClassID, Status, Description) "
                  "SELECT 1000 + k, 10001 + k % 2000, CASE k % 4 WHEN 0 THEN %1 WHEN 1 THEN %2 "
                  "ELSE 900000 + k % 40 END, CASE WHEN k % 9 = 0 THEN 'Waiting' WHEN k % 2 = 0 "
                  "THEN 'Tentative' ELSE 'Confirmed' END, printf('%.200c', 'x') FROM n;")
                  .arg(first)
                  .arg(second)
                  .toUtf8());
    // Both names go into one arg call, which fills %2 and %3 in a single pass, so a percent sign
    // in a name could not be taken for a place marker.
    const auto person = [&](qint64 id, const char *firstName, const char *lastName) {
        exec(QStringLiteral("INSERT INTO Students (StudentID, [First Name], [Last Name], Student) "
                            "VALUES (%1, %2, %3, 'Y')")
                 .arg(id)
                 .arg(Global::SqlText(QString::fromUtf8(firstName)),
                      Global::SqlText(QString::fromUtf8(lastName))));
    };
    const auto book = [&](qint64 id, qint32 klass, qint64 student) {
        exec(QStringLiteral("INSERT INTO Bookings (BookingID, StudentID, ClassID, Status) VALUES "
                            "(%1, %2, %3, 'Confirmed')")
                 .arg(id)
                 .arg(student)
                 .arg(klass));
    };
    // Keys a long way above the others, with gaps of hundreds of millions between them: a walk
    // that went through the keys in fixed steps would need a huge number of reads here.
    person(2000000000, "D'Arcy", "O'Neil #1; <b>&");
    book(2000000000, first, 2000000000);
    person(1999999999, "Zed", "O'Neil #1; <B>&");
    book(1000000000, first, 1999999999);
    book(1500000000, second, 1999999999); // came back
    book(1600000000, first, 1999999998);  // nobody's row

    // The statement the list was read with, by booking key.
    const auto listedAtOnce = [&] {
        QList<QPair<QString, qint32>> items;
        // The inner query leaves out null students on purpose: in SQL, NOT IN against a list that
        // holds a null is true for no row, and the whole result would be empty.
        jet::Recordset rs(
            Global::DbConnection(),
            Global::AdaptSql(
                QStringLiteral(
                    "SELECT Bookings.BookingID, Bookings.StudentID, Students.[First Name], "
                    "Students.[Last Name] FROM Bookings, Classes, Programs, Students WHERE "
                    "Bookings.ClassID = Classes.ClassID AND Classes.ProgramID = "
                    "Programs.ProgramID AND Bookings.StudentID = Students.StudentID AND "
                    "((Bookings.Status = 'Confirmed') OR (Bookings.Status = 'Tentative')) AND "
                    "Programs.ProgramID=%1 AND Bookings.StudentID NOT IN (SELECT "
                    "Later.StudentID FROM Bookings AS Later, Classes AS LaterClasses, Programs "
                    "AS LaterPrograms WHERE Later.ClassID = LaterClasses.ClassID AND "
                    "LaterClasses.ProgramID = LaterPrograms.ProgramID AND Later.StudentID Is "
                    "Not Null AND ((Later.Status = 'Confirmed') OR (Later.Status = "
                    "'Tentative')) AND LaterPrograms.ProgramID=%2) ORDER BY Bookings.BookingID;")
                    .arg(term1)
                    .arg(term2)));
        for (; !rs.eof(); rs.moveNext())
            items.append({imodStudents::DropoutItemText(rs.value(3).toString(),
                                                        rs.value(2).toString(),
                                                        rs.value(1).toInt()),
                          rs.value(1).toInt()});
        return items;
    };
    const QList<QPair<QString, qint32>> expected = listedAtOnce();
    // Guards against a comparison of two empty or tiny lists. The rows above give 889 + 4 from
    // SetUp + 1 for the student with key 2000000000, so 894.
    ASSERT_GT(expected.size(), 500);
    EXPECT_EQ(expected.last(),
              qMakePair(QStringLiteral("O'Neil #1; <b>&, D'Arcy (SID2000000000)"), 2000000000));
    // The window's list of that statement's rows, sorted as it sorts them.
    QStringList inWindow;
    for (const auto &item : expected)
        inWindow << item.first;
    // The case is ignored as in the window: "l0040" then stands before "O'Neil", while a plain
    // comparison would put the small letter after all the capitals.
    std::stable_sort(inWindow.begin(), inWindow.end(), [](const QString &a, const QString &b) {
        return a.compare(b, Qt::CaseInsensitive) < 0;
    });

    const qint64 bookings = value(QStringLiteral("SELECT Count(*) FROM Bookings")).toLongLong();
    jet::SlowLink link({.read = std::chrono::milliseconds(20)});
    ovix::test::ProgramOverSlowLink over(link, dataFile);
    // The longest hold is kept for the comparison with the single statement at the end. The
    // expectation inside the measured call makes sure that short holds are not reached by leaving
    // entries out.
    const int longest = ovix::test::ExpectShortHolds(
        ovix::test::HoldRoundsOf(
            link, [&] { EXPECT_EQ(imodStudents::ListDropouts(term1, term2), expected); }),
        bookings, 10);
    // The delay is taken off, as the window's list is checked for its content and not its time.
    // The link itself stays in place for the last measurement.
    link.setDelays({});
    frmDropouts *w = open();
    ASSERT_TRUE(w);
    w->cboProgram1->setCurrentIndex(w->cboProgram1->findText(QStringLiteral("Term, 1")));
    w->cboProgram2->setCurrentIndex(w->cboProgram2->findText(QStringLiteral("Term 2")));
    w->cmdCalculate_Click();
    EXPECT_EQ(listed(w), inWindow);

    // The one statement, after another workstation's commit: one hold of a round trip a page.
    over.elsewhere([&] {
        // The commit makes pages read earlier stale, so the statement has to fetch them from the
        // file again and is measured in full. The postcode plays no part in the list, so the
        // expected entries stay the same.
        execElsewhere(QStringLiteral("UPDATE Students SET Postcode = '1' WHERE StudentID = 10001"));
    });
    const std::vector<int> once =
        ovix::test::HoldRoundsOf(link, [&] { EXPECT_EQ(listedAtOnce(), expected); });
    // One element means a single hold for the entire statement; the next line requires it to take
    // more than ten times the round trips of the longest short one.
    ASSERT_EQ(once.size(), 1u);
    EXPECT_GT(once.front(), 10 * longest);
}

} // namespace
