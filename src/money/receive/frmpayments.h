#pragma once

#include "platform/ui/controlarray.h"
#include "platform/ui/form.h"
#include "platform/vb/currency.h"

#include <QList>
#include <QStringList>
#include <limits>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace ui {
class FlexGrid;
class SimpleCombo;
} // namespace ui

// "Receive Payments": one window for the whole program. Payers are gathered into
// its grid, one student or a whole family at a time; the user shares the payment
// and any discount among the rows and presses "Process", which checks the payment
// and writes one ledger row per grid row under one receipt number. The rules are
// imodMoney's (money/payments.h).
class frmPayments : public ui::Form
{
    Q_OBJECT
public:
    frmPayments();

    // Fills the payer pick list in the chosen form; the text in the box is put back
    // and, when it is an entry of the list, that payer is added.
    Q_INVOKABLE void Load_Students();
    // Fills the payer pick list again for a person saved elsewhere: the text in the box,
    // the chosen payers and the grid stay as they are.
    Q_INVOKABLE void RefreshPayerList();
    // Adds the payer a pick-list text names: a student, or with "Invoice Ref" a
    // family reference "Fn" (the family row and its members).
    Q_INVOKABLE void AddToList(const QString &StringText);
    // Adds the rows of one student; boolSilent keeps back the "nothing to show" box.
    Q_INVOKABLE void AddToList2(qint32 intStudentID, bool boolSilent);
    Q_INVOKABLE void cmdAdd_Click();
    // Recalculates the payment and discount totals from the grid.
    Q_INVOKABLE void CalcAllocated();
    // Writes the payment, offers the status change, reloads the class views, shows
    // the receipt and reloads this window for the next payment.
    Q_INVOKABLE void FinishPayment();
    // Lists the students of the grid again, each once in the order listed, their bookings
    // as they are now and nothing allocated.
    void ListStudentsAgain();
    Q_INVOKABLE void cmdOK_Click();
    Q_INVOKABLE void CoolButton1_Click();

    QLabel *Label2;
    ui::ControlArray<QLineEdit> txtField{QStringLiteral("txtField")};
    ui::ControlArray<QLabel> lblField{QStringLiteral("lblField")};
    QRadioButton *optLF;
    QRadioButton *optFL;
    QRadioButton *optInvRef;
    QLabel *Label1;
    QLabel *Label6;
    ui::SimpleCombo *cbo;
    QPushButton *cmdAdd;
    QLabel *Label4;
    ui::FlexGrid *grid;
    QCheckBox *chkHideB;
    QPushButton *CoolButton1;
    QLabel *Label5;
    ui::ControlArray<QComboBox> cboField{QStringLiteral("cboField")};
    QLineEdit *txtPassword;
    QLineEdit *txtOwing;
    QLineEdit *txtDiscount;
    QLineEdit *txtNewBalance;
    QPushButton *cmdOK;
    QPushButton *cmdClose;
    QLineEdit *Text1;
    QLabel *Image1;

    QList<qint32> RowStudentIds;
    int MouseRow = 0;
    int MouseCol = 0;
    int EditRow = 0;
    int EditCol = 0;
    QStringList EmployeeUserIds;
    vb::Currency AmountBeingPaid;

protected:
    void onLoad() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void Form_Load();
    // The pick list filled in the chosen form, the text in the box put back; false (after
    // the message) when it could not be read.
    bool FillPayerList();
    void SetUpGrid();
    // The grid, and so the window, as wide as its columns (Pay Now shows last of all), at
    // most `most` wide.
    void fitGridWidth(int most = std::numeric_limits<int>::max());
    // The grid's width that keeps the window inside the main window's area.
    int widestGridInArea();
    void LoadEmployees();
    void LoadPaymentMethods();
    void SetCell(int col, const QColor &colour, const QString &text);
    void ReceiptBoxFollowsMethod();
    void ProcessPayment();
    void grid_Click();
    void grid_KeyDown(int key);
    bool Text1_KeyDown(QKeyEvent *event);
    void Text1_LostFocus();
    void OpenCalculator(const QString &operation);
    void UpdateNewBalance();
    void FormatTotals();

    bool m_writingBack = false;
};
