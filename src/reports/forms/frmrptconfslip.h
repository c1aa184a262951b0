#pragma once

#include "platform/ui/form.h"

class QLabel;
class QPushButton;

// The confirmation slip of a booking, a page laid out in twips: the centre's
// letterhead above the booking's lines and the centre's footer picture. One
// shared window: FillPage fills it, Print prints it.
class frmRptConfSlip : public ui::Form
{
    Q_OBJECT
public:
    frmRptConfSlip();

    // Writes the slip's lines, each step on its own (a failing step is skipped):
    // "Other" leaves the class (case counts), the pictures show when their files are
    // in the data folder (the logo shrunk into the room left of the letterhead), and
    // the pool area follows the class in brackets when given and the centre has more
    // than one.
    Q_INVOKABLE void FillPage(const QString &AmountOwing, const QString &Class,
                              const QString &Dates, const QString &Instructor, const QString &Name,
                              const QString &Status, qint32 BKID, const QString &Program,
                              const QString &PoolArea);
    // Prints the slip without its button on the default printer; a failure is shown
    // in an "Oops!" box.
    Q_INVOKABLE void Command1_Click();

    QLabel *Image1; // the centre's logo, fitted into the room left of the letterhead
    QLabel *Label1, *Label2, *Label3, *Label5;
    QLabel *lblOfficeDate, *lblBKID, *lblName, *lblClass, *lblInstructor, *lblProgram, *lblDates,
        *lblAmtOwing, *lblStatus;
    QLabel *picBottom; // the footer picture, at its own size from the top left
    QPushButton *Command1;

protected:
    void onLoad() override;

private:
    void showPicture(QLabel *box, const char *file);
    void showLogo();
};
