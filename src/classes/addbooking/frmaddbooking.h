#pragma once

#include "platform/ui/form.h"

#include <QPointer>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace ui {
class SimpleCombo;
}

// The add-booking window: picks the student for a class booking (mode 1), a
// catch-up (2), a waiting-list place (3) or a pre-enrolment into a program (4)
// and hands the request to the enrolment engine. One shared window, known by the
// name "frmAddBooking": callers show it, then call LoadUp.
class frmAddBooking : public ui::Form
{
    Q_OBJECT
    // Whether the class had a free place when the window was given it (mode 1): the
    // booking is then made on that place, and refused when another workstation has
    // taken it since. Read by the double-booking window, which books in its stead.
    Q_PROPERTY(bool placeFree READ placeFree)
public:
    frmAddBooking();

    // Sets the request: the mode and its captions, the class, its program (the
    // class's when 0), the booking user ("" for the signed-in user) and, in mode 4,
    // the pre-enrolment window whose grid gets the new row. The list stays.
    Q_INVOKABLE void LoadUp(int intMode, qint32 intClassID, qint32 intProgramID,
                            const QString &strUserID, QObject *PreEnrolmentForm);
    // Refills the pick list in the chosen name order; the text chosen stays.
    Q_INVOKABLE void Load_Students();

    Q_INVOKABLE void cmdNext_Click();
    Q_INVOKABLE void cmdAddStudent_Click();
    Q_INVOKABLE void cmdEdit_Click();
    Q_INVOKABLE void cmdClose_Click();
    Q_INVOKABLE void txtSession_Change();

    int mode() const { return m_mode; }
    qint32 classId() const { return m_classId; }
    qint32 programId() const { return m_programId; }
    QString bookingUser() const { return m_userId; }
    bool placeFree() const { return m_placeFree; }

    QLabel *Image1, *Label2, *Label1, *Label9, *lblStatus;
    QRadioButton *optLF, *optFL;
    ui::SimpleCombo *cbo;
    QPushButton *cmdAddStudent, *cmdEdit, *cmdNext, *cmdClose;
    QCheckBox *chkWaiting;
    QGroupBox *fraSession;
    QLabel *Label5, *Label7, *lblDate;
    QLineEdit *txtSession, *txtPreferences;

protected:
    void onLoad() override;

private:
    void finish();
    void requestAuthorisation(const QString &operation, const QString &extra);

    int m_mode = 1;
    qint32 m_classId = 0;
    qint32 m_programId = 0;
    QString m_userId;
    bool m_placeFree = false;
    QPointer<QObject> m_preEnrol;
};
