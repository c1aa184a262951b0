/*
 * Gathers the registration of each group of document procedures into one call for start-up code.
 */
#include "register.h"

#include "classreports.h"
#include "receipt.h"
#include "statements.h"
#include "studentdetails.h"

namespace mReports {

void RegisterDocuments()
{
    RegisterReceiptPage();
    RegisterClassReports();
    RegisterStudentDetailsReport();
    RegisterStatementProcedures();
}

} // namespace mReports
