/*
 * Settles the assessments of one program with set-wise SQL inside one transaction. FinaliseProgram
 * looks the program up first, applies the option to the rows in state 1, then removes those in
 * state 0. The commit comes last, so the counts it returns describe a change made as a whole.
 */
#include "programfinalise.h"

#include "core/dbtransaction.h"
#include "core/globaldata.h"
#include "core/sqlquote.h"
#include "platform/jet/connection.h"
#include "platform/jet/recordset.h"

namespace imodAssessments {

FinaliseCounts FinaliseProgram(qint32 programId, FinaliseOption option)
{
    FinaliseCounts counts;
    Global::DbTransaction transaction;
    if (jet::Recordset(Global::DbConnection(),
                       QStringLiteral("SELECT ProgramID FROM Programs WHERE ProgramID = ") +
                           Global::SqlNumber(programId))
            .eof()) {
        counts.programGone = true;
        return counts;
    }
    // One statement per kind of change rather than a walk of the rows: the same
    // rows change, and a big program closes at once.
    const QString ofProgram =
        QStringLiteral(" AND ClassID IN (SELECT ClassID FROM Classes WHERE ProgramID = ") +
        Global::SqlNumber(programId) + QStringLiteral(");");
    auto run = [](const QString &sql) {
        return int(Global::DbConnection().execute(Global::AdaptSql(sql)));
    };
    switch (option) {
    case FinaliseOption::Finalise:
        // The filter holds this to rows at 1, so adding 1 takes them to 2 and rows already at 2 do
        // not climb to 3.
        counts.finalised = run(
            QStringLiteral("UPDATE Assessments SET Processed = Processed + 1 WHERE Processed = 1") +
            ofProgram);
        break;
    case FinaliseOption::Delete:
        counts.deleted =
            run(QStringLiteral("DELETE FROM Assessments WHERE Processed = 1") + ofProgram);
        break;
    case FinaliseOption::Leave: break;
    }
    // Added, not assigned: under Delete, 3 rows from state 1 and 4 from state 0 give 7.
    counts.deleted +=
        run(QStringLiteral("DELETE FROM Assessments WHERE Processed = 0") + ofProgram);
    transaction.commit();
    return counts;
}

} // namespace imodAssessments
