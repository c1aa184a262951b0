#pragma once

#include "platform/vb/currency.h"

#include <QDateTime>
#include <QString>

// The receipt of a payment as a page of HTML in the report viewer.
namespace mReports {

// Writes the receipt page into a new temporary report file and shows it in the report
// viewer (normal, 11800 by 8795 twips), which deletes the file when it closes; then the
// loading window goes. The customer's part carries the centre's name, address, ABN,
// phone and web site (settings 66, 2 to 5, 1, 6 and 8; Null as nothing) and the logo
// "bwlogo.bmp" of the data folder by its path, the method, the receipt number, the
// payer, the date ("dd-mmm-yyyy"), the amount, the authorising person and the tax
// (amounts "$#,###,##0.00"); the office copy below a cut line only when officeCopy is
// true. Every text is escaped; the page is UTF-8. The hourglass shows while the page
// is written; a page that fails leaves no file and the pointer back.
void ShowReceiptPage(const QString &receiptNo, const QDateTime &when, const QString &receivedFrom,
                     const QString &method, vb::Currency amount, vb::Currency tax,
                     const QString &authorisedBy, bool officeCopy);

// Registers the procedure "mReports::ShowReceiptPage" (its eight arguments in
// order) by name.
void RegisterReceiptPage();

} // namespace mReports
