/*
 * Sets up the pages that cover a run's date period and formats the money and dates of their rows.
 * Constructing PeriodPage writes the head and the date line; the rows then go through its frame,
 * and finish ends the page. RegisterTaxPages hooks up the four groups of pages.
 */
#include "taxpages.h"

#include "core/centresettings.h"
#include "core/sqlquote.h"
#include "platform/ui/hourglass.h"
#include "platform/vb/convert.h"
#include "platform/vb/error.h"
#include "platform/vb/format.h"
#include "register.h"
#include "reports/run/reportrun.h"

#include <optional>

namespace reports {

namespace taxpages {

QString Period(const ReportRun &run)
{
    // Both dates are tested before either becomes SQL text, so half a range is refused as well.
    if (!run.from.isValid() || !run.to.isValid())
        throw vb::Error(13);
    return QStringLiteral("Between ") + Global::SqlDate(run.from) + QStringLiteral(" And ") +
           Global::SqlDate(run.to);
}

PeriodPage::PeriodPage(ReportRun &run, const QStringList &style)
    : period(Period(run))
    , page(run.tempFile)
    , frame(page)
{
    ui::Hourglass::show();
    frame.head({run.title, QString(), false, ReportFrame::SizeLine::OneLine, style});
    frame.dateRange(run.fromText, run.toText, false);
}

void PeriodPage::finish(ReportRun &run)
{
    // The footer closes the page file, so it must come before the hand-off.
    frame.footer();
    run.handOff();
}

vb::Currency Money(const QVariant &value)
{
    return value.isNull() || !value.isValid() ? vb::Currency(0) : vb::CCur(value);
}

QString DetailMoney(vb::Currency amount)
{
    // Static, so the pattern is parsed once; 1234.5 gives $1,234.50 and -1234.5 gives -$1,234.50.
    static const vb::FormatPattern format(QStringLiteral("$#,###,#0.00;-$#,###,#0.00"));
    return format(QVariant::fromValue(amount));
}

QString PageDate(const QVariant &date)
{
    if (date.isNull() || !date.isValid())
        return QString();
    // Read again only when the user's date format has changed since.
    static QString read;
    static std::optional<vb::FormatPattern> format;
    // The empty optional forces the pattern to be built on the first call.
    if (!format || read != Global::DateFormat) {
        read = Global::DateFormat;
        format.emplace(read);
    }
    return (*format)(date);
}

} // namespace taxpages

void RegisterTaxPages()
{
    taxpages::RegisterGstPages();
    taxpages::RegisterDiscountsPage();
    taxpages::RegisterClearAccountsPage();
    taxpages::RegisterSalespersonPage();
}

} // namespace reports
