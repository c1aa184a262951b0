/*
 * Keeps the fixed contents of the report tree and answers questions about a node from its title
 * alone. ReportTreeGroups supplies the groups and their titles; a title taken from there can then
 * be handed to ReportDescription for its text, to ReportTreeActionOf for what opening it does, and
 * to IsTreeReportAvailable for whether it leads anywhere. The title is the only link between these
 * tables and the report catalogue, so its spelling has to agree in each of them. The two tables
 * are built on first use and never change afterwards, and no function needs another to have been
 * called before it.
 */
#include "reporttree.h"

#include "platform/ui/windowregistry.h"
#include "reportcatalogue.h"

#include <QHash>

namespace reports {

namespace {

// These two titles open windows of their own, so they are tested by name ahead of the catalogue.
// The constants serve the description table and both title tests, while the group list spells the
// same words out again: a change here has to be made there too, or the node would stop matching
// and be treated as an ordinary catalogue report.
const QString Dropouts = QStringLiteral("Dropouts");
// Compared as a whole and with case, so "Duplicate names" would not match.
const QString DuplicateNames = QStringLiteral("Duplicate Names");

// Builds the table from report title to description, which ReportDescription keeps after its first
// call. The keys include Dropouts and DuplicateNames, which are set up during static
// initialisation, so the table must not be asked for from another source file's static
// initialiser: that could run first and find both keys still empty. Most entries are plain string
// literals and rely on QString's implicit conversion from const char*, which a build defining
// QT_NO_CAST_FROM_ASCII would refuse.
QHash<QString, QString> buildDescriptions()
{
    // Shared by the two attendance grid reports, so an edit changes both. The blank grid uses it
    // as it stands; the other adds two carriage returns and a sentence on the attendance history.
    const QString grid = QStringLiteral(
        "The Class List with Attendance Grid report displays a list of all tentative and "
        "confirmed bookings with a convenient 15 session grid for marking attendances.");
    // Appended to the three alert descriptions. The leading space belongs to it: "...recorded on
    // file." is followed directly by " It is grouped by classes...", and without the space the two
    // sentences would run together.
    const QString byClass =
        QStringLiteral(" It is grouped by classes for easy distribution among teachers at your "
                       "swim school.");
    // The order of the entries has no effect, since a QHash keeps none; the order seen in the tree
    // comes from ReportTreeGroups. Each key must equal the tree's title character for character,
    // including case and punctuation: "Students With Passport Out or No Passport" has a capital W
    // in both places, although its description writes "with". Should a title be entered twice, the
    // later text replaces the earlier one without any warning.
    return {
        {"Class List", "The Class List report displays a simple list of all tentative and "
                       "confirmed bookings for a class."},
        {"Class List with Attendance Grid",
         grid + QStringLiteral("\r\r") +
             QStringLiteral("It also automatically includes the current attendance history as "
                            "entered in the system.")},
        {"Class List with Blank Attendance Grid", grid},
        {"Class List with Full Student Details",
         "The Class List with Full Student Details report displays a list of all tentative and "
         "confirmed bookings along with all contact information including parent contacts and "
         "phone numbers, along with amount owing (even if there is a $0.00 balance)."},
        {"Class List with Summary Data",
         "The Class List with Summary Data report displays student names along with alert and "
         "assessment details for easy reporting to instructors."},
        {"Catch-Up List", "The Catch-Up List for Day report details all the students who are "
                          "enrolled for a catch-up in any classes during a particular date range."},
        {"Class List with Assessments",
         "The Class List with Assessments report displays a list of all tentative and confirmed "
         "bookings in the class, along with the most recent assessment for the student."},
        {"Classes List", "The Classes List report displays a list of classes and a summary of the "
                         "number of students enrolled and places available."},
        {"Class Notes",
         "The Class Notes report displays full class notes for the selected clases."},
        {"Students Who Haven't Attended",
         "The Students Who Haven't Attended report displays a list of student's who haven't "
         "turned up for a class in the program."},
        {"All Alerts", QStringLiteral("The All Alerts report displays students with internal "
                                      "and/or parent alerts recorded on file.") +
                           byClass},
        {"Parent Alerts", QStringLiteral("The Parent Alerts report displays students with parent "
                                         "alerts recorded on file.") +
                              byClass},
        {"Internal Alerts", QStringLiteral("The Internal Alerts report displays students with "
                                           "internal alerts recorded on file.") +
                                byClass},
        {"Tentative Bookings",
         "The Tentative Bookings report displays students with a tentative status recorded for "
         "their booking. This may indicate they need follow-up. It is grouped by class and "
         "contains full contact details and balance owing."},
        {"Confirmed Bookings",
         "The Confirmed Bookings report displays students with a confirmed status recorded for "
         "their booking. It is grouped by class and contains full contact details and balance "
         "owing."},
        {"Cancelled Bookings",
         "The Cancelled Bookings report displays students that have been cancelled. It is "
         "grouped by class and contains full contact details and balance owing (if any)."},
        {"No Show Bookings",
         "The No Show Bookings report displays students who have not turned up for their class. "
         "It is grouped by class and contains full contact details and balance owing for easy "
         "follow up."},
        {"Waiting List Bookings",
         "The Waiting List Bookings report displays students who are on a waiting list. It is "
         "grouped by class and contains full contact details for easy follow up."},
        {"Students with No Passport", "The Students with No Passport report displays a list of "
                                      "students (grouped by class) with no passport issued."},
        {"Students with Passport Held In the Centre",
         "The Students with Passport Held In the Centre report displays a list of students "
         "(grouped by class) with a passport being held inside the centre."},
        {"Students with Passport Out of the Centre",
         "The Students with Passport Out of the Centre report displays a list of students "
         "(grouped by class) with a passport being held at the student's home or another "
         "location outside of the centre."},
        {"Students With Passport Out or No Passport",
         "The Students with Passport Out or No Passport report displays a list of students "
         "(grouped by class) with a passport not held at the centre, or no passport at all. This "
         "report allows you to issue or chase passports."},
        {"Family Schedule",
         "The Family Schedule report displays a schedule a particular family and/or program."},
        {"Student Full Details", "The Student Full Details report displays the full details of "
                                 "each student booked in the chosen classes."},
        {"Amount Owing - Bookings List",
         "The Amount Owing - Bookings List report displays students who have money outstanding "
         "on their booking. It is grouped by class and contains full contact details and balance "
         "owing for easy follow up."},
        {"Amount Owing - Program Summary",
         "The Amount Owing - Program Summary report displays a quick summary of all money "
         "outstanding for each program."},
        {"Amount Received - Program Summary",
         "The Amount Received - Program Summary report displays a quick summary of all money "
         "received for each program."},
        {"Bookings with Credit Balances",
         "The Bookings with Credit Balances report displays a list of all bookings that have "
         "credit balances (ie. overpaid)."},
        {"Bookings Owing Reconciliation", "The Bookings Owing Reconciliation report reconciles "
                                          "the amounts owing on the bookings."},
        {"Payment List", "The Payments List report displays a list of all payments received "
                         "between particular dates."},
        {"Payment Method Summary",
         "The Payment Method Summary report displays the total amount of payments received "
         "between particular dates for each payment method."},
        {"Payment Method Detail",
         "The Payment Method Detail report displays a list of all payments received between "
         "particular dates, grouped by payment method."},
        {"Tax Code Summary by Payment Method",
         "The Tax Code Summary by Payment Method report displays the total amount of payments "
         "received between particular dates for each payment method and tax code."},
        {"Payments by Tax Code Summary",
         "The Payments by Tax Code Summary report displays the total amount of payments (and the "
         "relevant tax amounts) received between particular dates for each tax code."},
        {"Payments by Tax Code Detail",
         "The Payments by Tax Code Detail report displays a list of all payments received between "
         "particular dates, grouped by tax code."},
        {"Discounts", "This Discounts report displays all discounts recorded between particular "
                      "dates."},
        {"Clear Accounts History",
         "The Clear Accounts History report displays details of the Clear Account utility "
         "between particular dates for review or re-entry into your accounting system."},
        {"Salesperson Summary",
         "The Salesperson Summary report displays a summary of all payments, discounts and "
         "receipts processed between a particular date range."},
        {"GST Summary [Accrual]",
         "The GST Summary [Accrual] report displays the total revenue charged and tax on this "
         "revenue charged (but not necessarily received) for a selected period."},
        {"GST Summary [Cash]", "The GST Summary [Cash] report displays the total revenue "
                               "received and tax collected for a selected period."},
        {"GST Detail [Accrual]",
         "The GST Detail [Accrual] report displays each charge detailing the revenue charged and "
         "tax on this revenue charged (but not necessarily received) for a selected period."},
        {"GST Detail [Cash]",
         "The GST Detail [Cash] report displays each payment detailing the total revenue "
         "received and tax collected for a selected period."},
        {"Average Life Time Value [Cash]",
         "The Average Life Time Value [Cash] report displays the average life time value over "
         "all students based on money received."},
        {"Average Life Time Value [Accrual]",
         "The Average Life Time Value [Accrual] report displays the average life time value over "
         "all students based on amounts charged (but not necessarily received) to their "
         "account."},
        {"Average Spend - Program Summary [Cash]",
         "The Average Spend - Program Summary [Cash] report displays a comparison between the "
         "advertised price per student and the actual amount received."},
        {"Average Spend - Program Summary [Accrual]",
         "The Average Spend - Program Summary [Accrual] report displays a comparison between the "
         "advertised price per student and the actual amount charged."},
        {"Most Valuable Families", "The Most Valuable Families report displays a list of the most "
                                   "valuable families in dollar terms."},
        {Dropouts, "The Dropouts report shows those students who were enrolled in a particular "
                   "program, but did not choose to re-enrol in a second selected program."},
        {"Active Students",
         "The Active Students report displays a list of all students who were enrolled in one or "
         "more classes during the specified date range."},
        {"Inactive Students",
         "The Inactive Students report displays a list of all students who were not enrolled in "
         "any classes during the specified date range."},
        {"Total Enrolments - Program Summary",
         "The Total Enrolments - Program Summary displays a summary of the total students "
         "enrolled as confirmed or tentative in all programs."},
        {"Birthday Report", "The Birthday Report displays a list of all students with birthdays "
                            "between a specified date range."},
        {DuplicateNames,
         "The Duplicate Names report shows those names for whom two or more student records "
         "exist. This may or may not indicate that there are two student records for one "
         "individual."},
    };
}

} // namespace

// Hands out a reference to one list that lives until the program's static objects are destroyed,
// so a caller may keep the reference and need not copy. The list is const: nodes are added or
// moved by editing the initialiser, not at run time.
const QList<ReportTreeGroup> &ReportTreeGroups()
{
    // Each entry gives title, key and reports, in the order in which ReportTreeGroup declares
    // them; title and key are both strings, so swapping them would still compile. Adding a report
    // takes more than a line here. It needs a description entry under the same title, or its text
    // stays empty, as it does for "Balances from Deleted Classes", and a catalogue entry, or
    // ReportTreeActionOf falls back to the class options.
    static const QList<ReportTreeGroup> groups = {
        {QStringLiteral("Class Lists"),
         QStringLiteral("CL"),
         {"Class List", "Class List with Attendance Grid", "Class List with Blank Attendance Grid",
          "Class List with Full Student Details", "Class List with Summary Data", "Catch-Up List",
          "Class List with Assessments", "Classes List", "Class Notes",
          "Students Who Haven't Attended"}},
        {QStringLiteral("Alerts"),
         QStringLiteral("AL"),
         {"All Alerts", "Parent Alerts", "Internal Alerts"}},
        {QStringLiteral("Booking Status"),
         QStringLiteral("LGC"),
         {"Tentative Bookings", "Confirmed Bookings", "Cancelled Bookings", "No Show Bookings",
          "Waiting List Bookings"}},
        {QStringLiteral("Passports"),
         QStringLiteral("PP"),
         {"Students with No Passport", "Students with Passport Held In the Centre",
          "Students with Passport Out of the Centre", "Students With Passport Out or No Passport"}},
        // "Student Full Details" has a node of its own so that it can be reached.
        {QStringLiteral("Student Reports"),
         QStringLiteral("ST"),
         {"Family Schedule", "Student Full Details"}},
        // So has "Bookings Owing Reconciliation".
        {QStringLiteral("Money Centre and Payments"),
         QStringLiteral("MC"),
         {"Amount Owing - Bookings List", "Amount Owing - Program Summary",
          "Amount Received - Program Summary", "Bookings with Credit Balances",
          "Balances from Deleted Classes", "Bookings Owing Reconciliation", "Payment List",
          "Payment Method Summary", "Payment Method Detail", "Tax Code Summary by Payment Method",
          "Payments by Tax Code Summary", "Payments by Tax Code Detail", "Discounts",
          "Clear Accounts History", "Salesperson Summary"}},
        {QStringLiteral("GST & Tax"),
         QStringLiteral("GST"),
         {"GST Summary [Accrual]", "GST Summary [Cash]", "GST Detail [Accrual]",
          "GST Detail [Cash]"}},
        {QStringLiteral("Client Data & Statistics"),
         QStringLiteral("CW"),
         {"Average Life Time Value [Cash]", "Average Life Time Value [Accrual]",
          "Average Spend - Program Summary [Cash]", "Average Spend - Program Summary [Accrual]",
          "Most Valuable Families", "Dropouts", "Active Students", "Inactive Students",
          "Total Enrolments - Program Summary", "Birthday Report", "Duplicate Names"}},
    };
    return groups;
}

// Looks the title up exactly as given, with no trimming or case folding. The group title "Class
// Lists" therefore gives an empty string, although it is one letter away from the report "Class
// List".
QString ReportDescription(const QString &title)
{
    // Filled by the first call and reused by later ones, so the texts are put together once. C++
    // makes this initialisation safe when two threads arrive together, and afterwards the table is
    // only read.
    static const QHash<QString, QString> descriptions = buildDescriptions();
    // For an unknown title, value() returns an empty QString and adds nothing to the table, so
    // callers can pass a group's title without checking it first.
    return descriptions.value(title);
}

// Decides in three steps: the two titles with their own windows, then the options kind recorded in
// the catalogue, then the title again when that kind is None. It always returns an action, even
// for a title it does not know, so the answer does not show that the report can be opened;
// IsTreeReportAvailable settles that separately.
ReportTreeAction ReportTreeActionOf(const QString &title)
{
    // Tested before the catalogue, so whatever entry might exist under this title cannot change
    // the action.
    if (title == Dropouts)
        return ReportTreeAction::Dropouts;
    if (title == DuplicateNames)
        return ReportTreeAction::Duplicates;
    // The entry is only read during this call; nothing here keeps or frees the pointer.
    const CatalogueEntry *entry = FindCatalogueEntry(title);
    // This has to come before the switch, which reads through the pointer. A title without an
    // entry takes the class options here and never reaches the title test at the end, so "Bookings
    // Owing Reconciliation" runs at once only while the catalogue has an entry for it.
    if (!entry)
        return ReportTreeAction::ClassOptions;
    // There is no default label, so a compiler that checks switches over enums can point out a
    // ReportOptions value added later. Until it gets a case, such a value would leave the switch
    // and be handled like None.
    switch (entry->options) {
    case ReportOptions::Dates: return ReportTreeAction::DateOptions;
    case ReportOptions::Family: return ReportTreeAction::FamilyOptions;
    case ReportOptions::AtOnce: return ReportTreeAction::AtOnce;
    case ReportOptions::Class: return ReportTreeAction::ClassOptions;
    // Leaves the switch instead of returning, because None alone does not settle the action. With
    // None, "Bookings Owing Reconciliation" becomes AtOnce and "Student Full Details" becomes
    // ClassOptions; had the catalogue given either of them Dates, the case above would already
    // have returned DateOptions.
    case ReportOptions::None: break;
    }
    // The two titles no node of the design carried: the reconciliation runs at once, the
    // student details take the class options.
    return title == QLatin1String("Bookings Owing Reconciliation") ? ReportTreeAction::AtOnce
                                                                   : ReportTreeAction::ClassOptions;
}

// Tests the same two titles first as ReportTreeActionOf does, and the two functions have to stay
// in step: a title given a window of its own there needs its window checked here. The answer is
// worked out afresh on each call, so it follows what is registered at that moment.
bool IsTreeReportAvailable(const QString &title)
{
    // The window's registration is the whole answer for this title. A generator or export
    // registered under "Dropouts" would not make it available, since opening the node leads to the
    // window.
    if (title == Dropouts)
        return ui::IsWindowRegistered(QStringLiteral("frmDropouts"));
    if (title == DuplicateNames)
        return ui::IsWindowRegistered(QStringLiteral("frmDuplicates"));
    // Either one is enough: a report with an export but no generator still counts as available.
    // The export is asked about only when the first check says no.
    return IsReportAvailable(title) || IsReportExportAvailable(title);
}

} // namespace reports
