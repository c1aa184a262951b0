// Every window and procedure of the program made known by name at start-up.
#include "appwindows.h"

#include "assessments/assessing/register.h"
#include "assessments/certificates/register.h"
#include "classes/addbooking/register.h"
#include "classes/oneoff/register.h"
#include "classes/search/register.h"
#include "classes/view/register.h"
#include "enrolments/book/register.h"
#include "enrolments/booking/register.h"
#include "enrolments/deletions.h"
#include "enrolments/doublebook/register.h"
#include "enrolments/move/register.h"
#include "enrolments/recurring/register.h"
#include "money/absence/register.h"
#include "money/editors/register.h"
#include "money/receipts/register.h"
#include "money/receive/register.h"
#include "money/register.h"
#include "money/statements/register.h"
#include "reports/documents/gridreport.h"
#include "reports/documents/register.h"
#include "reports/email/register.h"
#include "reports/exports/register.h"
#include "reports/forms/register.h"
#include "reports/lists/register.h"
#include "reports/mailmerge/register.h"
#include "reports/money/business/register.h"
#include "reports/money/pages/register.h"
#include "reports/run/register.h"
#include "shell/frmparent.h"
#include "shell/loginuser.h"
#include "shell/maintenancewindows.h"
#include "shell/startupwindows.h"
#include "staff/companies/register.h"
#include "staff/employee/register.h"
#include "students/details/register.h"
#include "students/families/register.h"
#include "students/find/register.h"
#include "students/memberjoin/register.h"
#include "students/photo/register.h"
#include "students/utilities/register.h"
#include "timetable/days/register.h"
#include "timetable/deletions.h"
#include "timetable/lookups/register.h"
#include "timetable/programs/register.h"
#include "timetable/rollover/register.h"
#include "timetable/stats/register.h"
#include "watertests/windows/register.h"

namespace app {

// Calls the registration functions of the shell, the reports, the timetable, the water tests,
// money, students, assessments, classes, enrolments and staff, one after another. It keeps no
// state and looks at no result, so whatever a call makes known is held by the subsystem or the
// registry it writes to. The program's main calls it once, after the application object exists and
// before the splash and the event loop start, so the names are in place before a window is asked
// for by name. Tests that open windows as the program does go through the same list.
void RegisterWindows()
{
    shell::RegisterStartupWindows();
    shell::RegisterMainWindows();
    shell::RegisterMaintenanceWindows();
    shell::InstallAccess();
    mReports::RegisterPrintedForms();
    timetable::RegisterDeletions();
    timetable::RegisterProgramWindows();
    timetable::RegisterLookupEditors();
    timetable::RegisterDaysWindow();
    timetable::RegisterNumberStatsWindow();
    timetable::RegisterRolloverWindows();
    // The one call that takes an argument: the address of the function that shows a grid as a
    // report. Passing it in here joins the water tests to the reports at this point, so the
    // function's signature has to stay the one that the registration expects.
    watertests::RegisterWaterTestWindows(&Global::ShowGridAsHtmlReport);
    imodMoney::RegisterMoneyProcedures();
    money::RegisterMoneyWindows();
    money::RegisterPaymentsWindow();
    money::RegisterReceiptWindows();
    money::RegisterStatementPrinting();
    mReports::RegisterDocuments();
    reports::RegisterReportWindows();
    reports::RegisterListReports();
    reports::RegisterMoneyPages();
    students::RegisterStudentDetailsWindow();
    assessments::RegisterAssessmentWindows();
    assessments::RegisterCertificatesWindow();
    classes::RegisterClassSearchWindow();
    classes::RegisterClassViewWindow();
    classes::RegisterAddBookingWindow();
    classes::RegisterOneOffCentre();
    enrolments::RegisterAttendanceBookWindow();
    enrolments::RegisterRecurringWindows();
    enrolments::RegisterDeletions();
    enrolments::RegisterDoubleBookWindow();
    enrolments::RegisterMoveWindows();
    enrolments::RegisterBookingWindows();
    // The calls of one subsystem do not all stand together: this money window comes long after the
    // other money calls, and the student windows are split in the same way. Look through the whole
    // list before adding a call, so that a window is not registered twice.
    money::RegisterAbsenceDiscountWindow();
    students::RegisterFindStudentWindow();
    students::RegisterFamilyWindows();
    students::RegisterMemberJoinWindow();
    students::RegisterPhotoWindow();
    staff::RegisterEmployeeWindows();
    students::RegisterStudentUtilityWindows();
    staff::RegisterCompanyWindows();
    mailmerge::RegisterMailMergeWindows();
    businessoverview::RegisterBusinessOverview();
    reports::RegisterEmailWindows();
    reports::RegisterExportWindows();
}

} // namespace app
