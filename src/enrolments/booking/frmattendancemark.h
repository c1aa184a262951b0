#pragma once

#include "platform/ui/form.h"

#include <QHash>
#include <QString>

class QComboBox;
class QFrame;
class QLabel;
class QListWidget;
class QPushButton;
namespace ui {
class DatePicker;
}

// "Mark Attendance": records that one student attended on a date, finding which of
// the student's bookings runs that day. A new window per use.
class frmAttendanceMark : public ui::Form
{
    Q_OBJECT
public:
    frmAttendanceMark();

    // Keeps the student, shows the name and today's date, first stage only.
    Q_INVOKABLE void LoadForm(qint32 intSID);
    // Shows or hides the second stage.
    Q_INVOKABLE void ShowBottom(bool show);

    Q_INVOKABLE void cmdOK_Click();
    Q_INVOKABLE void cmdEsc_Click();
    Q_INVOKABLE void cmdOK2_Click();
    Q_INVOKABLE void cmdEsc2_Click();
    Q_INVOKABLE void lstClasses_DblClick();

    qint32 studentId() const { return m_studentId; }

    // The window's two heights and its width, in twips.
    static constexpr int FirstStageHeight = 2820;
    static constexpr int SecondStageHeight = 5595;
    static constexpr int WindowWidth = 7215;

    QLabel *Label1, *Label2, *Label3, *lblName, *Image1;
    ui::DatePicker *DTPicker1;
    QComboBox *Combo1;
    QPushButton *cmdOK, *cmdEsc, *cmdOK2, *cmdEsc2;
    QFrame *Line1;
    QListWidget *lstClasses;

protected:
    void onLoad() override;

private:
    void setStageHeight(int twips);
    // Lists the student's bookings of the date: none told (or, after a refused mark,
    // the first stage shown again), the only one marked at once when markTheOnlyOne,
    // else the second stage.
    void listBookings(bool markTheOnlyOne);
    void showError();

    qint32 m_studentId = 0;
    QHash<qint32, QString> m_listed; // each listed booking's status as it was listed
};
