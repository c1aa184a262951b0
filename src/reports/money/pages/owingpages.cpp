// The pages of what bookings owe: the amount owing by booking, the credit and
// deleted-class balances, the owing and received summaries by program and the
// reconciliation of the stored amounts owing with the ledger.
#include "register.h"

#include "core/centresettings.h"
#include "core/sqlquote.h"
#include "money/imodmoney.h"
#include "platform/ui/hourglass.h"
#include "platform/vb/convert.h"
#include "platform/vb/format.h"
#include "reports/lists/classwalk.h"
#include "reports/reportframe.h"
#include "reports/run/reportcatalogue.h"
#include "reports/run/reportrun.h"
#include "reports/viewer/reportpage.h"
#include "timetable/classes.h"
#include "timetable/programs.h"

#include <QHash>

namespace reports {

namespace {

// Nz turns Null into 0 before CCur converts it. This matters for the sums below, because SQL's Sum
// gives Null when every value in the group is Null.
vb::Currency money(const QVariant &value)
{
    return vb::CCur(vb::Nz(value, 0));
}

// The four ledger sums of a booking; a booking without ledger rows has them all 0.
struct LedgerSums
{
    // Stays 0 for a booking looked up in the ledger without a row there, since QHash::value then
    // returns a default LedgerSums.
    qint32 classId = 0;
    vb::Currency charges;
    vb::Currency amounts;
    vb::Currency discounts;
    vb::Currency discountTax;

    // The owing list and the reconciliation both take their balance from here, so the two pages
    // cannot disagree about the same four sums.
    vb::Currency balance() const
    {
        return imodMoney::NetOwing(charges, amounts, discounts, discountTax);
    }
};

// The ledger sums of every booking of the program's classes (those meeting classCondition,
// a condition on Classes.ClassID, when given) that has ledger rows, by BookingID, with the
// booking's class, added to `sums`: one statement.
void programLedger(qint32 programId, const QString &classCondition,
                   QHash<qint32, LedgerSums> &sums)
{
    RunRecordset rs;
    // The inner joins leave out bookings without payments and bookings whose class is gone.
    // Callers therefore read the hash with value(), which gives zero sums for a missing key. The
    // column order here is what the numbered reads below rely on.
    rs.open(QStringLiteral(
                "SELECT Bookings.BookingID, Bookings.ClassID, Sum(Payments.ChargeAmount), "
                "Sum(Payments.Amount), Sum(Payments.DiscountAmount), Sum(Payments.DiscountGST) "
                "FROM (Payments INNER JOIN Bookings ON Payments.BookingID = Bookings.BookingID) "
                "INNER JOIN Classes ON Bookings.ClassID = Classes.ClassID WHERE "
                "Classes.ProgramID=") +
            Global::SqlNumber(programId) + lists::AndClasses(classCondition) +
            QStringLiteral(" GROUP BY Bookings.BookingID, Bookings.ClassID;"));
    for (; !rs.eof(); rs.moveNext()) {
        LedgerSums s;
        s.classId = vb::CLng(rs.value(1));
        s.charges = money(rs.value(2));
        s.amounts = money(rs.value(3));
        s.discounts = money(rs.value(4));
        s.discountTax = money(rs.value(5));
        // Grouping by booking gives one row for each key, so nothing is overwritten within one
        // read. The hash is not emptied here: rows from several pieces gather in it, and the
        // caller clears it when a new program starts.
        sums.insert(vb::CLng(rs.value(0)), s);
    }
    rs.close();
}

// The classes of a program's ledger with a booking (any status) whose balance is not 0.
// A class whose bookings' balances cancel out is among them: one owes what another holds.
QSet<qint32> classesWithBalances(const QHash<qint32, LedgerSums> &ledger)
{
    // A class without ledger rows, or whose bookings are all settled, never enters the set, and
    // the bookings list then writes no heading for it. With balances of 50 and -50 in one class,
    // the class is in the set although its total is 0.
    QSet<qint32> classes;
    for (const LedgerSums &s : ledger)
        if (s.balance() != vb::Currency())
            classes.insert(s.classId);
    return classes;
}

// The text ends in AND, so a condition has to follow it. The joins drop a booking whose class,
// student or program row is missing. BookingColumn below names these columns by position, so a
// column added, removed or moved here has to be matched there.
const QString BookingColumns = QStringLiteral(
    "SELECT Bookings.BookingID, Bookings.StudentID, Bookings.ClassID, Bookings.Owing, "
    "Bookings.Status, Bookings.Notes, Bookings.Description, Classes.Day, Classes.Description AS "
    "ClassDescription, Classes.ProgramID, Classes.[Time], Students.[First Name] & ' ' & "
    "Students.[Last Name] AS Student, Students.[Parents Name], Students.[Home Phone], "
    "Students.[Work Phone], Students.[Mobile Phone], Programs.Program FROM Classes, Bookings, "
    "Students, Programs WHERE Classes.ClassID = Bookings.ClassID AND Bookings.StudentID = "
    "Students.StudentID AND Classes.ProgramID = Programs.ProgramID AND ");

// Positions in the BookingColumns select list, counted from 0. The first five run from 0 to 4;
// Student restarts at 11 because columns 5 to 10 (notes, descriptions, day, program and time) are
// not read by name here, and Mobile ends at 15.
enum BookingColumn { BookingId, StudentId, ClassId, Owing, Status, Student = 11, Parents, Home,
                     Work, Mobile };

// Every booking of the program's classes (those meeting classCondition, when given),
// whatever its status, in the order given (ending with a key).
QString programBookings(qint32 programId, const QString &order, const QString &classCondition)
{
    // The order comes last in the statement, which is why one caller can end it with a semicolon
    // and the other can leave it out.
    return BookingColumns + QStringLiteral("Classes.ProgramID=") + Global::SqlNumber(programId) +
           lists::AndClasses(classCondition) + QStringLiteral(" ORDER BY ") + order;
}

QString classCaption(const WalkClass &cls)
{
    return ClassHeaderCaption(cls.day, cls.time, cls.description, cls.instructorNames(false),
                              cls.program);
}

// ---------------------------------------------------------------------------
// "Amount Owing - Bookings List"

void amountOwingBookings(ReportRun &run)
{
    ui::Hourglass::show();
    ReportPage page(run.tempFile);
    ReportFrame frame(page);
    const QString title = QStringLiteral("Bookings with Amount Owing");
    frame.head({title, QString(), true, ReportFrame::SizeLine::OneLine,
                ReportFrame::DataCellStyle(), true});
    frame.filterSummary(run);

    // Collects the balances of the current program only. The end of each program adds it to
    // grandTotal and sets it back to 0, so programs of 120 and 80 print as 120 and 80 and give a
    // grand total of 200.
    vb::Currency programTotal;
    vb::Currency grandTotal;
    // The ledger, the set of classes and the bookings are filled by the programStart hook and its
    // piece callbacks and read by eachClass. The hooks capture them by reference, so these locals
    // have to outlive the walk.
    QHash<qint32, LedgerSums> ledger;
    QSet<qint32> classes;
    RowsByClass bookings;
    const QString mobileHead = lists::MobileHead();
    WalkHooks hooks;
    hooks.programStart = [&](const WalkProgram &program) {
        frame.programHeading(program.program);
        frame.table(ReportFrame::Table::Standard);
        // The ledger read in the same pieces as the bookings, each beside its own.
        ledger.clear();
        // Emptied together with the ledger, so that the set covers just the classes of the program
        // being written.
        classes.clear();
        // The first callback builds the bookings statement for a condition on classes; its
        // parameter hides the set called classes. The last callback names its parameter
        // pieceClasses and so can still reach that set. ClassId tells the reader which column to
        // sort the rows by class on.
        bookings.readAsListed(
            program,
            [&](const QString &classes) {
                return programBookings(program.programId,
                                       QStringLiteral("Students.[First Name], Students.[Last "
                                                      "Name], Bookings.BookingID;"),
                                       classes);
            },
            ClassId, {},
            [&](const QString &pieceClasses) {
                // The piece is read into a hash of its own so that only its new bookings are
                // tested for balances, not the whole ledger gathered so far. The condition is on
                // ClassID, so a class's bookings arrive together in one piece.
                QHash<qint32, LedgerSums> piece;
                programLedger(program.programId, pieceClasses, piece);
                classes.unite(classesWithBalances(piece));
                ledger.insert(piece);
            });
    };
    hooks.eachClass = [&](const WalkClass &cls) {
        // The class's piece read (and its ledger) before its balance is looked at.
        const QList<KeptRow> &rows = bookings.of(cls.classId);
        // If this test came before the rows were fetched, a class whose piece had not been read
        // yet would be missing from the set and would be left off the page.
        if (!classes.contains(cls.classId))
            return;
        // Nine is the number of cells in a booking row: two keys, the student, five columns from
        // the loop and the balance. The spacer row below uses the same number, so a new column
        // changes both.
        frame.groupHeaderRow(9, classCaption(cls));
        frame.lineRowStart();
        lists::ListHeads(frame, QStringLiteral("STATUS"), mobileHead);
        frame.headingCell(QStringLiteral("OWING"));
        frame.lineRowEnd();
        // Every booking of the class, whatever its status; the class passed the program,
        // day and instructor tests already.
        for (const KeptRow &b : rows) {
            // Settled bookings and those without ledger rows are skipped even when their class is
            // listed. In a class with balances of 50, -50 and 0, two rows are written and the
            // program total does not change.
            const vb::Currency balance = ledger.value(vb::CLng(b.at(BookingId))).balance();
            if (balance == vb::Currency())
                continue;
            frame.lineRowStart();
            CentredCell(frame, b, BookingId);
            CentredCell(frame, b, StudentId);
            LeftCell(frame, b, Student);
            // Status is taken out of its select order and put after the phone numbers, next to the
            // owing column.
            for (int column : {Parents, Home, Work, Mobile, Status})
                CentredCell(frame, b, column);
            frame.rowMoneyCell(balance);
            frame.lineRowEnd();
            programTotal += balance;
        }
        frame.spacerRow(9);
    };
    hooks.programEnd = [&](const WalkProgram &program) {
        frame.tableEnd();
        frame.line(QStringLiteral("<br><b>Total Owing for ") + Html(program.program) +
                   QStringLiteral(" is ") + TotalMoney(programTotal) +
                   QStringLiteral("</b><br><br>"));
        // The program's line is written before this step, because the reset that follows clears
        // the figure it prints.
        grandTotal += programTotal;
        programTotal = vb::Currency();
    };
    // The walk runs the hooks, so grandTotal is complete only after this call returns. The same
    // program query is given twice: once as text for the whole run, and once as a function that
    // narrows it to a condition on programs.
    WalkClasses(
        run,
        {lists::VariantAProgramQuery(run),
         [&run](qint32 programId) { return lists::VariantAClassQuery(run, programId); }, QString(),
         [&run](const QString &programs) { return lists::VariantAProgramQuery(run, programs); }},
        hooks);
    frame.line(QStringLiteral("<br><b>Total Owing for All Programs Matching Criteria is ") +
               TotalMoney(grandTotal) + QStringLiteral("</b><br><br>"));
    frame.footer();
    run.handOff();
}

// ---------------------------------------------------------------------------
// "Bookings with Credit Balances" and "Balances from Deleted Classes"

const QString BalanceSelect = QStringLiteral(
    "SELECT Bookings.BookingID, Bookings.StudentID, Bookings.ClassID, Students.[First Name], "
    "Students.[Last Name], Sum(Payments.ChargeAmount) AS SumOfChargeAmount, Sum(Payments.Amount) "
    "AS SumOfAmount, Sum(Payments.DiscountAmount) AS SumOfDiscountAmount, "
    "Sum(Payments.DiscountGST) AS SumOfDiscountGST, "
    "Sum([ChargeAmount])-Sum([Amount])-Sum([DiscountAmount])-Sum([DiscountGST]) AS Expr1 FROM "
    "Students INNER JOIN (Payments INNER JOIN Bookings ON Payments.BookingID = "
    "Bookings.BookingID) ON Students.StudentID = Bookings.StudentID ");
// Kept apart from BalanceSelect because a WHERE has to stand between the two and a HAVING after
// this one. It names every selected column that is not a sum, as SQL requires of a grouped query.
const QString BalanceGroup = QStringLiteral(
    "GROUP BY Bookings.BookingID, Bookings.ClassID, Bookings.StudentID, Students.[First Name], "
    "Students.[Last Name]");

// Writes one row per booking of the statement, then the signed total of the rows. The statement
// has to begin with the columns of BalanceSelect in their order and supply Expr1, so both callers
// build on that text. Classes is not joined there, which keeps bookings of deleted classes in the
// result.
void balanceList(ReportRun &run, const QString &title, const QString &sql,
                 const QString &totalCaption)
{
    ui::Hourglass::show();
    ReportPage page(run.tempFile);
    ReportFrame frame(page);
    frame.head({title, QString(), true, ReportFrame::SizeLine::OneLine,
                ReportFrame::DataCellStyle(), true});
    frame.table(ReportFrame::Table::Standard);
    frame.lineRowStart();
    for (const char *head : {"BKID", "SID", "NAME", "PROGRAM", "CLASS DETAILS", "BALANCE"})
        frame.headingCell(QString::fromLatin1(head));
    frame.lineRowEnd();
    vb::Currency total;
    // A booking's caption and program are those of its class: looked up once per class.
    struct ClassCells
    {
        QString caption, program;
    };
    // Two levels of lookup are remembered: the cells by class, and the program names by program,
    // since several classes can share one program.
    QHash<qint32, ClassCells> classCells;
    QHash<qint32, QString> programNames;
    RunRecordset rs;
    rs.open(sql);
    for (; !rs.eof(); rs.moveNext()) {
        const qint32 bookingId = vb::CLng(rs.value(0));
        // A booking without a class is filed under class 0, so it gets a cache entry like the
        // others.
        const qint32 classId = vb::CLng(vb::Nz(rs.value(2), 0));
        auto cells = classCells.find(classId);
        if (cells == classCells.end()) {
            ClassCells found;
            // The caption is asked for through the booking but kept under its class, so the first
            // booking met answers for the others of that class. An empty answer is kept too, so it
            // is not asked for again on later rows.
            found.caption = imodClasses::GetBookingClassCaption(bookingId);
            // An empty caption stands for a class that cannot be found. Its program is then not
            // looked up, and the row writes fixed words in place of both cells.
            if (!found.caption.isEmpty()) {
                const qint32 programId = imodClasses::GetClassProgramId(classId);
                auto name = programNames.find(programId);
                if (name == programNames.end())
                    name = programNames.insert(programId, imodPrograms::GetProgramName(programId));
                found.program = *name;
            }
            cells = classCells.insert(classId, found);
        }
        const QString caption = cells->caption;
        // Worked out by the statement as charges less payments, discounts and discount tax.
        // Charges of 100, payments of 120, a discount of 5 and its tax of 0.50 give -25.50, a
        // credit.
        const vb::Currency balance = money(rs.value(QStringLiteral("Expr1")));
        frame.lineRowStart();
        frame.centredCell(rs, 0);
        frame.centredCell(rs, 1);
        // Nz comes before CStr so that a missing first or last name does not reach the conversion
        // as Null.
        frame.leftCell(vb::CStr(vb::Nz(rs.value(3))) + QLatin1Char(' ') +
                       vb::CStr(vb::Nz(rs.value(4))));
        if (caption.isEmpty()) {
            frame.centredCell(QStringLiteral("Unknown"));
            frame.centredCell(QStringLiteral("Deleted Class"));
        } else {
            frame.centredCell(cells->program);
            frame.centredCell(caption);
        }
        frame.centredCell(TotalMoney(balance));
        frame.lineRowEnd();
        // Credits are negative and lower the total, so balances of 40 and -15 add up to 25.
        total += balance;
    }
    rs.close();
    frame.tableEnd();
    frame.line(QStringLiteral("<br><b>") + totalCaption + TotalMoney(total) +
               QStringLiteral("</b><br><br>"));
    frame.footer();
    run.handOff();
}

// The condition is on sums, so it stands in HAVING, after the grouping. It repeats the expression
// behind Expr1, and the two have to stay the same for the rows chosen to match the balances shown.
// Charges of 100 against payments of 130 give -30 and are listed; a balance of exactly 0 is not.
void creditBalances(ReportRun &run)
{
    balanceList(run, QStringLiteral("Bookings with Credit Balances"),
                BalanceSelect + BalanceGroup +
                    QStringLiteral(" HAVING (((Sum([ChargeAmount])-Sum([Amount])-Sum([DiscountAmount])"
                                   "-Sum([DiscountGST]))<0));"),
                QStringLiteral("Total Credit for All Bookings in Credit is "));
}

// The condition is on single bookings, so it goes before the grouping. Balances of either sign,
// and of 0, are listed, which makes the closing figure a net one. While Classes has rows, a
// booking with a Null ClassID is not listed, because NOT In gives Null for it and not true.
void deletedClassBalances(ReportRun &run)
{
    balanceList(run, QStringLiteral("Balances from Deleted Classes"),
                BalanceSelect +
                    QStringLiteral("WHERE Bookings.ClassID NOT In (SELECT Tmp.ClassID FROM Classes "
                                   "AS Tmp) ") +
                    BalanceGroup + QLatin1Char(';'),
                QStringLiteral("Net Balance for All Deleted Classes is "));
}

// ---------------------------------------------------------------------------
// "Amount Owing - Program Summary" and "Amount Received - Program Summary"

// The figure of each program that has ledger rows, read in one statement: rows of a
// deleted class or of a one-off class (program 0) belong to no program of the list.
QHash<qint32, vb::Currency> programFigures(bool owing)
{
    QHash<qint32, vb::Currency> figures;
    RunRecordset rs;
    // The columns are read below by position: program, payments, discounts, discount tax, charges.
    // The order differs from the arguments of NetOwing, which takes the charges first.
    rs.open(QStringLiteral("SELECT Classes.ProgramID, Sum(Amount) AS Amt, Sum(DiscountAmount) As "
                           "Disc, Sum(DiscountGST) As GST, Sum(ChargeAmount) As ChargeAmt FROM "
                           "Payments, Bookings, Classes WHERE Payments.BookingID=Bookings.BookingID "
                           "AND Bookings.ClassID = Classes.ClassID GROUP BY Classes.ProgramID;"));
    for (; !rs.eof(); rs.moveNext()) {
        const vb::Currency amount = money(rs.value(1));
        // Each program has a single row after the grouping, so no insert replaces another.
        figures.insert(vb::CLng(rs.value(0)),
                       owing ? imodMoney::NetOwing(money(rs.value(4)), amount, money(rs.value(2)),
                                                   money(rs.value(3)))
                             : amount);
    }
    rs.close();
    return figures;
}

// Reads all the figures first and then walks the programs, picking each figure from the hash
// without a query per program. The owing flag chooses both the figure and the wording of the total
// row, so the title passed in has to agree with it.
void programSummary(ReportRun &run, const QString &title, bool owing)
{
    ui::Hourglass::show();
    ReportPage page(run.tempFile);
    ReportFrame frame(page);
    frame.head({title, QString()});
    frame.filterSummary(run);
    frame.table(ReportFrame::Table::Layout);
    const QHash<qint32, vb::Currency> figures = programFigures(owing);
    vb::Currency total;
    run.rsPrograms.open(QStringLiteral("SELECT ProgramID, Program FROM Programs;"));
    for (; !run.rsPrograms.eof(); run.rsPrograms.moveNext()) {
        // A program without ledger rows is not in the hash and comes back as 0, so it is skipped
        // just like one whose figure is exactly 0.
        const vb::Currency value = figures.value(vb::CLng(run.rsPrograms.value(0)));
        if (value == vb::Currency())
            continue;
        frame.rowStart();
        frame.line(QStringLiteral("<td>") + Html(run.rsPrograms.value(1)) +
                   QStringLiteral("</td>"));
        frame.line(QStringLiteral("<td>") + TotalMoney(value) + QStringLiteral("</td>"));
        frame.rowEnd();
        total += value;
    }
    run.rsPrograms.close();
    // The total is a row of the same table, so it has to be written before the table is closed.
    frame.line(QStringLiteral("<tr><td><b>Total ") +
               (owing ? QStringLiteral("Owing") : QStringLiteral("Received")) +
               QStringLiteral(" for Bookings Matching the Criteria is </b></td><td><b>") +
               TotalMoney(total) + QStringLiteral("</b></td></tr>"));
    frame.tableEnd();
    frame.line(QStringLiteral("<br><br>"));
    frame.footer();
    run.handOff();
}

// ---------------------------------------------------------------------------
// "Bookings Owing Reconciliation"

// Columns 6 to 10: the thousands separator on positive amounts only.
QString reconciliationMoney(vb::Currency amount)
{
    // The first section formats positive amounts and 0, the second negative ones: 1234.5 gives
    // $1,234.50 and -1234.5 gives -$1234.50. Being static, the pattern is built once and reused
    // for every cell.
    static const vb::FormatPattern format(QStringLiteral("$#,###,##0.00;-$#####0.00"));
    return format(QVariant::fromValue(amount));
}

// Sets the amount stored on each booking against the balance worked out from its ledger rows and
// lists the bookings where they differ. It only reports: nothing is written back to the bookings.
void owingReconciliation(ReportRun &run)
{
    ui::Hourglass::show();
    ReportPage page(run.tempFile);
    ReportFrame frame(page);
    frame.head(
        {Global::CentreSettings().ShortAppName() + QStringLiteral(" Bookings Owing Reconciliation"),
         QString(), false, ReportFrame::SizeLine::OneLine, ReportFrame::DataCellStyle(), true});

    vb::Currency programTotal;
    vb::Currency overallTotal;
    QHash<qint32, LedgerSums> ledger;
    RowsByClass bookings;
    WalkHooks hooks;
    hooks.programStart = [&](const WalkProgram &program) {
        frame.programHeading(program.program);
        frame.table(ReportFrame::Table::Standard);
        // Bookings in the order of their keys, the order the data file keeps them in; the
        // ledger read in the same pieces, each beside its own.
        ledger.clear();
        // The pieces go straight into the shared ledger, with no hash for each piece, because this
        // page does not need to know beforehand which classes have a balance.
        bookings.readAsListed(
            program,
            [&](const QString &classes) {
                return programBookings(program.programId, QStringLiteral("Bookings.BookingID"),
                                       classes);
            },
            ClassId, {},
            [&](const QString &classes) { programLedger(program.programId, classes, ledger); });
    };
    hooks.eachClass = [&](const WalkClass &cls) {
        // Ten matches the headings below and the spacer at the end of the class. The heading is
        // written before the bookings are compared, so a class appears even when none of its
        // bookings differ.
        frame.groupHeaderRow(10, classCaption(cls));
        frame.lineRowStart();
        for (const char *head : {"BKID", "SID", "NAME", "STATUS", "OWING", "CHARGES", "PAYMENTS",
                                 "DISCOUNTS", "NEW OWING", "DIFFERENCE"})
            frame.headingCell(QString::fromLatin1(head));
        frame.lineRowEnd();
        // Asking for the class's rows comes first because that can read their piece, and the
        // ledger sums looked up inside the loop arrive with it.
        for (const KeptRow &b : bookings.of(cls.classId)) {
            const LedgerSums sums = ledger.value(vb::CLng(b.at(BookingId)));
            // A booking without a stored amount compares as owing nothing.
            const QVariant stored = b.at(Owing);
            const vb::Currency newOwing = sums.balance();
            // Positive when the ledger shows more owing than the booking stores: a ledger balance
            // of 50 against a stored 30 gives 20. A booking without ledger rows but with 40 stored
            // gives -40, so it is listed too.
            const vb::Currency difference = newOwing - money(stored);
            // Differences are added with their sign, so 20 and -20 cancel in the total while both
            // rows are still listed.
            programTotal += difference;
            if (difference == vb::Currency())
                continue;
            frame.lineRowStart();
            CentredCell(frame, b, BookingId);
            CentredCell(frame, b, StudentId);
            LeftCell(frame, b, Student);
            CentredCell(frame, b, Status);
            // A missing stored amount shows as an empty cell, which keeps it apart from a stored 0
            // although both compare as 0.
            frame.centredCell(stored.isNull() ? QString() : RowMoney(money(stored)));
            // These five amounts follow the headings from CHARGES to DIFFERENCE. The discount and
            // its tax share one cell, so 10 and 1 show as 11.
            for (vb::Currency amount : {sums.charges, sums.amounts,
                                        sums.discounts + sums.discountTax, newOwing, difference})
                frame.centredCell(reconciliationMoney(amount));
            frame.lineRowEnd();
        }
        frame.spacerRow(10);
    };
    hooks.programEnd = [&](const WalkProgram &) {
        frame.tableEnd();
        frame.line(QStringLiteral("<br>"));
        frame.line(QStringLiteral("<b>Total Difference for this Program is ") +
                   TotalMoney(programTotal) + QStringLiteral("</b><br><br>"));
        // The program's difference is passed on and then cleared, so that the next program starts
        // from 0.
        overallTotal += programTotal;
        programTotal = vb::Currency();
    };
    // The programs with a class that has bookings (those of a condition on Classes.ProgramID,
    // when given).
    const auto programs = [](const QString &programCondition) {
        // The In test lists a program once however many of its classes have bookings. The key
        // after the start date settles the order of programs that start on the same day. The
        // lambda captures nothing and serves twice below: called with no condition for the full
        // list, and passed on for a narrowed one.
        return QStringLiteral("SELECT ProgramID, Program FROM Programs WHERE ProgramID In (SELECT "
                              "Classes.ProgramID FROM Classes, Programs WHERE Classes.ProgramID = "
                              "Programs.ProgramID") +
               lists::AndClasses(programCondition) +
               QStringLiteral(" AND EXISTS (SELECT Tmp.ClassID FROM Bookings AS Tmp WHERE "
                              "Tmp.ClassID = Classes.ClassID)) ORDER BY Programs.StartDate, "
                              "Programs.ProgramID");
    };
    WalkClasses(run,
                {programs(QString()),
                 [](qint32 programId) {
                     // Classes come in order of time, with the key deciding between classes at the
                     // same time so that the order is the same on each run.
                     return QStringLiteral(
                                "SELECT Classes.ClassID, Classes.Day, Classes.Description AS "
                                "ClassDescription, Classes.ProgramID, Classes.[Time], "
                                "Programs.Program FROM Classes, Programs WHERE Classes.ProgramID "
                                "= Programs.ProgramID AND Programs.ProgramID = ") +
                            Global::SqlNumber(programId) +
                            QStringLiteral(" ORDER BY Classes.[Time], Classes.ClassID");
                 },
                 QString(), programs},
                hooks);
    frame.line(QStringLiteral("<br></font><font size='3'><b>Total Difference is ") +
               TotalMoney(overallTotal) + QStringLiteral("</b><br><br>"));
    frame.footer();
    run.handOff();
}

} // namespace

// Ties each report name to the function that writes its page. These names are separate from the
// page titles, as in the owing summary, registered under Amount Owing but headed Amounts Owing.
void RegisterOwingPages()
{
    RegisterReportGenerator(QStringLiteral("Amount Owing - Bookings List"), &amountOwingBookings);
    RegisterReportGenerator(QStringLiteral("Bookings with Credit Balances"), &creditBalances);
    RegisterReportGenerator(QStringLiteral("Balances from Deleted Classes"),
                            &deletedClassBalances);
    // The summaries are wrapped in lambdas because a generator receives only the run, while
    // programSummary also needs a title and the owing flag.
    RegisterReportGenerator(QStringLiteral("Amount Owing - Program Summary"), [](ReportRun &run) {
        programSummary(run, QStringLiteral("Amounts Owing - Program Summary"), true);
    });
    RegisterReportGenerator(QStringLiteral("Amount Received - Program Summary"),
                            [](ReportRun &run) {
                                programSummary(run, QStringLiteral("Amount Received - Program Summary"),
                                               false);
                            });
    RegisterReportGenerator(QStringLiteral("Bookings Owing Reconciliation"), &owingReconciliation);
}

} // namespace reports
