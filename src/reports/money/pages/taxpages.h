#pragma once

// What the GST, discounts, clear accounts history and salesperson pages share: the
// period of the run in SQL, the money and date texts of their rows, and their
// registration with the report run.

#include "platform/vb/currency.h"
#include "reports/reportframe.h"
#include "reports/viewer/reportpage.h"

#include <QString>
#include <QVariant>

namespace reports {
class ReportRun;
}

namespace reports::taxpages {

// "Between #from# And #to#" of the run's dates, which the run checked; a run that
// carries no dates is refused with error 13 before anything is read.
QString Period(const ReportRun &run);

// A page of the run, written up to its date-range line (its title is the run's), under
// the hourglass. The period is worked out before the file is made, so that a run without
// dates writes nothing.
struct PeriodPage
{
    // The head holds the style rules given (the cells' look by class).
    explicit PeriodPage(ReportRun &run, const QStringList &style = {});
    // The footer; the page closed and handed to the viewer.
    void finish(ReportRun &run);

    QString period;
    ReportPage page;
    ReportFrame frame;
};

// A ledger amount; Null as 0.
vb::Currency Money(const QVariant &value);

// An amount in the rows of the GST details: "$#,###,#0.00;-$#,###,#0.00" (the
// thousands separator, a minus sign before the dollar sign).
QString DetailMoney(vb::Currency amount);

// A date in the user's date pattern (Global::DateFormat); Null as nothing.
QString PageDate(const QVariant &date);

void RegisterGstPages();
void RegisterDiscountsPage();
void RegisterClearAccountsPage();
void RegisterSalespersonPage();

} // namespace reports::taxpages
