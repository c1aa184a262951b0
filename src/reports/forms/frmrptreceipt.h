#pragma once

#include "platform/ui/form.h"
#include "printedpage.h"

class QFrame;
class QPushButton;

// The printed receipt, a page laid out in twips: the customer's receipt above a
// dotted tear-off line and the office copy (the stub, shown when the centre keeps
// receipt stubs). The money windows fill its captions by name and show it; the
// payer, the staff member and the receipt number are copied into the stub by the
// window itself whenever they change. The DUPLICATE stamps show on reprints only.
class frmRptReceipt : public ui::Form
{
    Q_OBJECT
public:
    frmRptReceipt();

    QLabel *Label1, *Label2, *Label3, *Label4, *Label5, *Label6, *Label7, *Label9;
    QLabel *lblHeading;
    QLabel *lblReceivedFrom;
    printedpage::CaptionLabel *txtReceivedFrom;
    QLabel *lblFor;
    printedpage::CaptionLabel *lblDate;
    printedpage::CaptionLabel *lblReceiptNo;
    QLabel *lblAmount;
    QLabel *lblMethod;
    QLabel *lblGST;
    printedpage::CaptionLabel *txtStaffName;
    QLabel *lblBalance;
    QWidget *imgDuplicate;
    QWidget *Line1;
    QFrame *fraStub;
    QLabel *lblOfficeReceivedFrom;
    QLabel *lblOfficeFor;
    QLabel *lblOfficeDate;
    QLabel *lblOfficeReceiptNo;
    QLabel *lblOfficeAmount;
    QLabel *lblGST2;
    QLabel *lblOfficeAuthBy;
    QWidget *imgOfficeDuplicate;
    QFrame *Picture1; // the logo box
    QLabel *Picture2; // the logo, centred in its box
    QWidget *Shape1, *Shape2;
    QPushButton *cmdClose;
    QPushButton *Command1; // Print

    // Prints the page without its buttons on the default printer; refused while
    // the payer or the staff name is empty. A failure is shown and the window stays.
    Q_INVOKABLE void Command1_Click();
    // Loads the centre's greyscale logo (bwlogo.bmp of the data folder) into the
    // logo box, shrunk to fit with its proportions and centred.
    void LoadLogo();

protected:
    void onLoad() override;
    void showEvent(QShowEvent *event) override;

private:
    bool m_placed = false;
};
