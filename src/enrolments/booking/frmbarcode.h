#pragma once

#include "platform/ui/form.h"

#include <functional>

class QLabel;
class QLayout;
class QLineEdit;
class QPushButton;
class QWidget;

// "Student Quick Launch": the front desk's barcode station. A scanned code finds
// the student; four buttons then mark attendance, take a payment, open the student
// record or show the details form. One shared window.
class frmBarcode : public ui::Form
{
    Q_OBJECT
public:
    frmBarcode();

    Q_INVOKABLE void cmdOK_Click();
    Q_INVOKABLE void cmdCancel_Click();
    Q_INVOKABLE void cmdAttendance_Click();
    Q_INVOKABLE void cmdPayment_Click();
    Q_INVOKABLE void cmdEditStudent_Click();
    Q_INVOKABLE void cmdDDForm_Click();
    Q_INVOKABLE void LockBarcode(bool locked);

    qint32 studentId() const { return m_studentId; }

    // The scan part alone, and with the student part, in twips.
    static constexpr int ScanHeight = 1965;
    static constexpr int StudentHeight = 4200;

    QLabel *Label1, *lblBarcode, *lblName, *Image1;
    QLineEdit *txtBarcode;
    QPushButton *cmdOK, *cmdCancel, *cmdAttendance, *cmdPayment, *cmdEditStudent, *cmdDDForm;
    QWidget *fraStudent;

protected:
    void onLoad() override;

private:
    void setHeight(int twips);
    // Runs an action; an error that escapes it is shown in an "Oops!" box.
    void guarded(const std::function<void()> &action);

    qint32 m_studentId = 0;
    QLayout *m_controls = nullptr; // the column of texts and buttons beside the logo
};
