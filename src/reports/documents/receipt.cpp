/*
 * Writes a payment receipt as one HTML table in a temporary file, shows it in the report viewer
 * and sizes the viewer's window to suit. ShowReceiptPage makes the file, has writeReceipt fill and
 * close it, and only then hands over the path. The customer's part is written in every case; an
 * office stub follows on request and repeats the same number, payer, amounts and signer. The page
 * is also registered by name, with its arguments passed as a list in a fixed order.
 */
#include "receipt.h"

#include "core/centresettings.h"
#include "platform/os/folders.h"
#include "platform/ui/forms.h"
#include "platform/ui/hourglass.h"
#include "platform/ui/twips.h"
#include "platform/ui/windowregistry.h"
#include "platform/vb/format.h"
#include "recordpage.h"
#include "reports/run/reportrun.h"
#include "reports/viewer/frmreportviewer.h"
#include "reports/viewer/reportpage.h"

namespace mReports {

namespace {

// A twip is 1/1440 of an inch, so at 96 pixels to the inch 15 twips make a pixel: 11800 comes to
// about 787 pixels and 8795 to about 586. That leaves room beside the receipt's table of 720
// pixels.
constexpr int ViewerWidthTwips = 11800;
constexpr int ViewerHeightTwips = 8795;

// Returns a centre setting already escaped, so callers join it straight into the markup.
QString setting(int id)
{
    return reports::Html(Global::CentreSettings().Settings(id));
}

// Two-digit day, short month name and four-digit year, escaped like the other texts.
QString receiptDate(const QDateTime &when)
{
    return vb::Format(when, QStringLiteral("dd-mmm-yyyy")).toHtmlEscaped();
}

// The part after the semicolon formats negative amounts: 1234.5 gives $1,234.50 and -20 gives
// -$20.00. Zero uses the first part and gives $0.00.
QString receiptMoney(vb::Currency amount)
{
    return vb::Format(QVariant::fromValue(amount), QStringLiteral("$#,###,##0.00;-$#,###,##0.00"));
}

// Takes raw texts, writes the whole document from html to its closing tag, and closes the page, so
// a caller can add nothing afterwards. The amount and the tax are printed as given; the tax is not
// worked out from the amount here.
void writeReceipt(reports::ReportPage &page, const QString &receiptNo, const QDateTime &when,
                  const QString &receivedFrom, const QString &method, vb::Currency amount,
                  vb::Currency tax, const QString &authorisedBy, bool officeCopy)
{
    // Each text is escaped once here, and both parts of the receipt use these copies. Use them,
    // not the parameters, in any markup added below.
    const QString number = receiptNo.toHtmlEscaped();
    const QString payer = receivedFrom.toHtmlEscaped();
    const QString how = method.toHtmlEscaped();
    const QString signer = authorisedBy.toHtmlEscaped();
    const QString date = receiptDate(when);
    const QString paid = receiptMoney(amount);
    const QString taxText = receiptMoney(tax);
    // The logo comes from the centre's data files directory. It is turned into a file URL because
    // the page refers to the image and does not contain it.
    const QString logo = reports::FileUrl(os::Folders::file(
        Global::CentreSettings().DataFilesDirectory(), QStringLiteral("bwlogo.bmp")));
    const QString s = QStringLiteral("&nbsp;");

    // The table has seven columns, and the spans in each row must add up to them: margin, four
    // text columns usually merged by colspan='4', the logo and number column, margin. A rowspan
    // also takes its place in later rows, which therefore hold fewer cells. The signer's box spans
    // two columns and four rows, so the next two rows carry just two cells each, and the fourth
    // adds the tax line once the three-row terms cell has ended.
    const QStringList lines = {
        // The head: the style rules that the cells name by id.
        "<html><head><meta http-equiv='Content-Type' content='text/html; charset=utf-8'>",
        "<title>Receipt #" + number + "</title><style>",
        "#F18B{font-size: 18pt; font-weight:bold;}#F10B{font-size: 10pt; font-weight: bold;}",
        "#F12B{font-size: 12pt; font-weight: bold;}#F12BU_Centre{font-size: 12pt; font-weight: "
        "bold; text-decoration:underline; text-align: center;}",
        "#F14B{font-size: 14pt; font-weight: bold;}#F10B_Red_Centre{font-size: 10pt; "
        "font-weight: bold; color:#FF0000; text-align: center;}",
        "#F8R{font-size: 8pt; font-weight: normal;}#F8R_Centre{font-size: 8pt; font-weight: "
        "normal; text-align: center;}",
        "#F8R_Centre_Pad{font-size: 8pt; font-weight: normal; text-align: center; padding: 5px;}",
        "#F8R_Centre_Box{font-size: 8pt; text-align: center; border-width: 1px; border-style: "
        "solid; border-color: #000000; vertical-align:bottom;}",
        "#F11R{font-size: 11pt; font-weight: normal;}#F11R_Centre{font-size: 11pt; font-weight: "
        "normal; text-align: center;}",
        "#F12R{font-size: 12pt; font-weight: normal;}#BottomBorder{ border-bottom-width: 1px; "
        "border-bottom-style: solid; border-bottom-color: #000000;}",
        "</style></head><body style='font-family: Tahoma, Arial, Helvetica, Sans-serif; "
        "font-size: 12pt; margin-top: 0px;'>",
        "<table width='720'  border='0' cellspacing='0' cellpadding='0'>",
        // The customer's part.
        "<tr><td width='34'>&nbsp;</td><td colspan='4' id='F18B'>" +
            setting(CentreSettingIds::CentreName) + "</td>",
        "<td rowspan='4'><div align='center'><img src=\"" + logo + "\"></div></td>",
        "<td width='16'>&nbsp;</td></tr>",
        "<tr><td width='34'>&nbsp;</td>",
        "<td colspan='4' id='F8R'>" + setting(CentreSettingIds::Address) + " " +
            setting(CentreSettingIds::City) + " " + setting(CentreSettingIds::State) + " " +
            setting(CentreSettingIds::Postcode) + s.repeated(10) +
            "ABN: " + setting(CentreSettingIds::ABN) + "</td>",
        "<td width='16'>&nbsp;</td></tr>",
        "<tr><td width='34' id='F8R'>&nbsp;</td>",
        "<td colspan='4' id='F8R'>" + s.repeated(5) + "Phone: " + setting(CentreSettingIds::Phone) +
            s.repeated(16) + setting(CentreSettingIds::Website) + "</td>",
        "<td width='16' id='F8R'>&nbsp;</td></tr>",
        "<tr><td width='34'>&nbsp;</td><td width='129'>&nbsp;</td><td width='170'>&nbsp;</td>"
        "<td colspan='2'>&nbsp;</td><td width='16'>&nbsp;</td></tr>",
        "<tr><td width='34'>&nbsp;</td>",
        "<td colspan='4' id='F14B'>Receipt for Payment - " + how + "</td>",
        "<td width='141'>&nbsp;</td></tr>",
        "<tr><td width='34'>&nbsp;</td><td>&nbsp;</td><td>&nbsp;</td><td colspan='2'>&nbsp;</td>",
        "<td id='F10B_Red_Centre'>Receipt #" + number + "</td>",
        "<td width='16'>&nbsp;</td></tr>",
        "<tr><td width='34' height='30'>&nbsp;</td>",
        "<td height='30' colspan='4' id='F12R'>Received From " + payer + "</td>",
        "<td height='30' id='F11R_Centre'>" + date + "</td>",
        "<td width='16' height='30'>&nbsp;</td></tr>",
        "<tr><td width='34' height='30'>&nbsp;</td>",
        "<td height='30' colspan='4' id='F12R'>For Learn to Swim Classes </td>",
        "<td height='30'>&nbsp;</td><td width='16' height='30'>&nbsp;</td></tr>",
        "<tr><td width='34' height='30'>&nbsp;</td>",
        "<td height='30' colspan='4' id='F12R'>Amount Paid " + paid + "</td>",
        "<td height='30'>&nbsp;</td><td width='16' height='30'>&nbsp;</td></tr>",
        "<tr><td height='30'>&nbsp;</td>",
        "<td height='30' id='F12R'>Authorised By</td>",
        "<td height='30' colspan='2' rowspan='4' id='F8R_Centre_Box'>" + signer + "</td>",
        "<td height='30' colspan='2' rowspan='3' id='F8R_Centre_Pad'>By participating in our "
        "classes you agree to our terms and conditions.</td>",
        "<td height='30' rowspan='3' id='F8R_Centre_Pad'>&nbsp;</td></tr>",
        "<tr><td>&nbsp;</td><td>&nbsp;</td></tr>",
        "<tr><td>&nbsp;</td><td>&nbsp;</td></tr>",
        "<tr><td>&nbsp;</td><td>&nbsp;</td>",
        "<td colspan='2' id='F8R_Centre'>This includes " + taxText + " in tax</td>",
        "<td>&nbsp;</td></tr>",
    };
    for (const QString &text : lines)
        page.line(text);

    // Either branch begins with a row of seven separate cells. That row is where the fourth and
    // fifth columns get their own widths, 204 and 23, since the rows above only show them merged
    // with others. Without the office copy it is a plain spacer; with it, the same row carries the
    // bottom border that forms the cut line.
    const QStringList office =
        officeCopy
            ? QStringList{
                  // The cut line, then the stub the centre keeps.
                  "<tr><td id='BottomBorder'>&nbsp;</td><td id='BottomBorder'>&nbsp;</td><td "
                  "id='BottomBorder'>&nbsp;</td>",
                  "<td width='204' id='BottomBorder'>&nbsp;</td><td width='23' "
                  "id='BottomBorder'>&nbsp;</td>",
                  "<td id='BottomBorder'>&nbsp;</td><td id='BottomBorder'>&nbsp;</td></tr>",
                  "<tr><td height='30'><div align='center'></div></td>",
                  "<td height='30' id='F11R_Centre'>" + date + "</td>",
                  "<td height='30' colspan='3' id='F12BU_Centre'>Receipt (Office Copy) </td>",
                  "<td height='30' id='F10B_Red_Centre'>Receipt #" + number + "</td>",
                  "<td height='30'>&nbsp;</td></tr>",
                  "<tr><td>&nbsp;</td>",
                  "<td colspan='4' id='F11R'>Received From " + payer + "</td>",
                  "<td id='F10B_Red_Centre'>" + how + "</td>",
                  "<td>&nbsp;</td></tr>",
                  "<tr><td>&nbsp;</td>",
                  "<td colspan='4' id='F11R'>For Learn to Swim Classes </td>",
                  "<td>&nbsp;</td><td>&nbsp;</td></tr>",
                  "<tr><td>&nbsp;</td>",
                  "<td colspan='4' id='F11R'>Amount Paid " + paid + "</td>",
                  "<td>&nbsp;</td><td>&nbsp;</td></tr>",
                  "<tr><td height='30'>&nbsp;</td>",
                  "<td height='30' id='F11R'>Authorised By</td>",
                  "<td height='30' colspan='2' rowspan='3' id='F8R_Centre_Box'>" + signer +
                      "</td>",
                  "<td colspan='3' rowspan='3' id='F8R_Centre'>This includes " + taxText +
                      " in tax</td></tr>",
              }
            : QStringList{
                  "<tr><td>&nbsp;</td><td>&nbsp;</td><td>&nbsp;</td>",
                  "<td width='204'>&nbsp;</td><td width='23'>&nbsp;</td>",
                  "<td>&nbsp;</td><td>&nbsp;</td></tr>",
              };
    for (const QString &text : office)
        page.line(text);
    // These two rows complete the office stub: its signer box and tax cell span three rows, the
    // one that opens them and these two, whose two cells fill the columns left over. Without the
    // stub they are blank space at the foot.
    page.line("<tr><td>&nbsp;</td><td>&nbsp;</td></tr><tr><td>&nbsp;</td><td>&nbsp;</td></tr>");
    page.line("</table></body></html>");
    page.close();
}

} // namespace

void ShowReceiptPage(const QString &receiptNo, const QDateTime &when, const QString &receivedFrom,
                     const QString &method, vb::Currency amount, vb::Currency tax,
                     const QString &authorisedBy, bool officeCopy)
{
    // Declared outside the block so that the path outlives the page object.
    QString path;
    {
        // The block ends the lives of the page and of the hourglass object before the viewer is
        // involved.
        ui::Hourglass hourglass;
        path = GetTempReportFileName(true);
        reports::ReportPage page(path);
        writeReceipt(page, receiptNo, when, receivedFrom, method, amount, tax, authorisedBy,
                     officeCopy);
    }
    // Comes after the block, when the file is complete and closed.
    HandToViewer(path);
    auto *viewer = ui::Forms::shared<frmReportViewer>();
    QWidget *frame = viewer->frame();
    // The window is first put back to its normal state, as a maximised or minimised one would not
    // take on the new size visibly. The size is set anew for each receipt, replacing one the user
    // chose earlier.
    frame->setWindowState(Qt::WindowNoState);
    frame->resize(ui::twipsToPixels(ViewerWidthTwips), ui::twipsToPixels(ViewerHeightTwips));
    // The loading window goes last, once the viewer has the receipt and its size.
    ui::Forms::unloadByName(reports::LoadingWindowName);
}

void RegisterReceiptPage()
{
    ui::RegisterProcedure(QStringLiteral("mReports::ShowReceiptPage"), [](const QVariantList &a) {
        // The list order is number, time, payer, method, amount, tax, signer, office copy, the
        // same as the parameters. QList's value() gives an empty QVariant past the end, so a
        // shorter list is accepted: a missing text is empty, and a missing last item means no
        // office copy. Pass the amounts as vb::Currency, the type they are read back as.
        ShowReceiptPage(a.value(0).toString(), a.value(1).toDateTime(), a.value(2).toString(),
                        a.value(3).toString(), a.value(4).value<vb::Currency>(),
                        a.value(5).value<vb::Currency>(), a.value(6).toString(),
                        a.value(7).toBool());
        return QVariant();
    });
}

} // namespace mReports
