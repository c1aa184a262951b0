#pragma once

#include "platform/ui/controlarray.h"
#include "platform/ui/form.h"

#include <QDate>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace ui {
class FlexGrid;
}

// The business overview: one program's summary over the whole program and its
// figures over a week of dates, the sessions of those dates beside them. One
// shared window.
class frmBusiness : public ui::Form
{
    Q_OBJECT
public:
    frmBusiness();

    // Fills the list with the active programs and chooses the first, then the
    // centre's default program when it is listed.
    Q_INVOKABLE void Load_Program_List();
    // Makes the two date boxes editable.
    Q_INVOKABLE void EnableDateBoxes();
    Q_INVOKABLE void cboProgram_Click();
    Q_INVOKABLE void cmdShow_Click();
    Q_INVOKABLE void txtFrom_Change();
    Q_INVOKABLE void txtTo_Change();
    Q_INVOKABLE void txtFrom_LostFocus();
    Q_INVOKABLE void txtTo_LostFocus();

    // The program chosen last in the window (0 before any): the default week of
    // the next opening falls on the weekday of its start. It outlives the window.
    static qint32 lastProgramId();
    static void setLastProgramId(qint32 programId);

    QLabel *Label2, *lblField, *Label5, *Label1, *Image1, *Image2;
    QComboBox *cboProgram;
    ui::FlexGrid *grdStats, *grdStats2;
    ui::ControlArray<QLabel> Label7{QStringLiteral("Label7")};
    QLineEdit *txtFrom, *txtTo, *txtSession, *txtSessionTo;
    QPushButton *cmdShow;

protected:
    void onLoad() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Reads a date box; gives false after refusing its text.
    bool checkDate(QLineEdit *box, QLineEdit *sessionBox, QDate &day, int &session,
                   const QString &refusal);
    bool programChosen() const;
    void fillWeek();
    void tellFailure();

    QDate m_dateFrom, m_dateTo;
    int m_sessionFrom = 0, m_sessionTo = 0;
    bool m_checking = false;
    bool m_loading = false; // choosing the program the window opens with
};
