/*
 * Builds the HTML receipt of one payment, saves it to a temporary file and opens that file in the
 * report viewer. ShowReceiptPage drives this: it looks up the centre's name, has ReceiptPageHtml
 * build the text, and hands over the file's path once the bytes are written. RegisterReceiptForms
 * makes the procedure and the receipt window reachable by name.
 */
#include "receipt.h"

#include "core/centresettings.h"
#include "frmrptreceipt.h"
#include "platform/ui/forms.h"
#include "platform/ui/windowregistry.h"
#include "platform/vb/error.h"
#include "platform/vb/format.h"
#include "reports/viewer/frmreportviewer.h"

#include <QFile>
#include <QStringList>

namespace mReports {

namespace {

QString amountText(vb::Currency amount)
{
    // No thousands separator here: 1234.5 gives $1234.50 and -5 gives -$5.00.
    return vb::Format(QVariant::fromValue(amount), QStringLiteral("$#####0.00;-$#####0.00"));
}

QStringList receiptPart(const QString &heading, const QString &receiptNo, const QDateTime &when,
                        const QString &receivedFrom, const QString &method, vb::Currency amount,
                        vb::Currency tax, const QString &authorisedBy, const QString &centreName)
{
    // Escapes the value but not the caption, so captions must stay literals or ready-made HTML.
    const auto line = [](const QString &caption, const QString &value) {
        return QStringLiteral("<tr><td><b>") + caption + QStringLiteral("</b></td><td>") +
               value.toHtmlEscaped() + QStringLiteral("</td></tr>");
    };
    return {
        QStringLiteral("<h2>") + heading.toHtmlEscaped() + QStringLiteral("</h2>"),
        QStringLiteral("<p>") + centreName.toHtmlEscaped() + QStringLiteral("</p>"),
        QStringLiteral("<table>"),
        line(QStringLiteral("Receipt #"), receiptNo),
        line(QStringLiteral("Date:"), vb::Format(when, QStringLiteral("General Date"))),
        line(QStringLiteral("Received From:"), receivedFrom),
        line(QStringLiteral("Payment Method:"), method),
        line(QStringLiteral("Amount Paid:"), amountText(amount)),
        line(QStringLiteral("Tax Included:"), amountText(tax)),
        line(QStringLiteral("Authorised By:"), authorisedBy),
        QStringLiteral("</table>"),
    };
}

} // namespace

QString ReceiptPageHtml(const QString &receiptNo, const QDateTime &when,
                        const QString &receivedFrom, const QString &method, vb::Currency amount,
                        vb::Currency tax, const QString &authorisedBy, bool officeCopy,
                        const QString &centreName)
{
    // The charset named here must match the UTF-8 that ShowReceiptPage encodes to, or names with
    // accents would show wrongly.
    QStringList lines = {QStringLiteral("<html>"), QStringLiteral("<head>"),
                         QStringLiteral("<meta charset='utf-8'>"),
                         QStringLiteral("<title>Receipt</title>"), QStringLiteral("</head>"),
                         QStringLiteral("<body><font face='Arial' size='2'>")};
    lines += receiptPart(QStringLiteral("Receipt"), receiptNo, when, receivedFrom, method, amount,
                         tax, authorisedBy, centreName);
    // Both copies come from receiptPart with the same arguments, so they can differ in the heading
    // alone.
    if (officeCopy) {
        lines << QStringLiteral("<hr style='border-style: dashed'>");
        lines += receiptPart(QStringLiteral("Receipt (Office Copy)"), receiptNo, when, receivedFrom,
                             method, amount, tax, authorisedBy, centreName);
    }
    lines << QStringLiteral("</font></body>") << QStringLiteral("</html>");
    return lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
}

void ShowReceiptPage(const QString &receiptNo, const QDateTime &when, const QString &receivedFrom,
                     const QString &method, vb::Currency amount, vb::Currency tax,
                     const QString &authorisedBy, bool officeCopy)
{
    // The centre's name heads the page when the settings hold one.
    QString centreName;
    // The name is optional: a failed lookup leaves it empty and the receipt is still shown, with a
    // blank paragraph in its place.
    try {
        centreName =
            Global::CentreSettings().Settings(int(CentreSettingIds::CentreName)).toString();
    } catch (...) {
    }
    const QByteArray bytes = ReceiptPageHtml(receiptNo, when, receivedFrom, method, amount, tax,
                                             authorisedBy, officeCopy, centreName)
                                 .toUtf8();
    const QString path = Global::TempReportFile();
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw vb::Error(75);
    // A short write, on a full disk for example, removes the partial file before the error is
    // raised.
    if (file.write(bytes) != bytes.size()) {
        file.remove();
        throw vb::Error(75);
    }
    // QFile buffers its writes, so the file is closed before the viewer reads it.
    file.close();
    mReports::ShowReportFile(path);
}

void RegisterReceiptForms()
{
    // Arguments are taken by position; value() gives an invalid QVariant for one left out, which
    // converts to an empty text or to false instead of failing.
    ui::RegisterProcedure(QStringLiteral("mReports::ShowReceiptPage"), [](const QVariantList &a) {
        ShowReceiptPage(a.value(0).toString(), a.value(1).toDateTime(), a.value(2).toString(),
                        a.value(3).toString(), a.value(4).value<vb::Currency>(),
                        a.value(5).value<vb::Currency>(), a.value(6).toString(),
                        a.value(7).toBool());
        return QVariant();
    });
    // The lambda defers the form: it is asked for when the window is wanted, not at registration.
    ui::RegisterWindow(QStringLiteral("frmRptReceipt"),
                       [] { return ui::Forms::shared<frmRptReceipt>(); });
}

} // namespace mReports
