#pragma once

#include "platform/ui/form.h"

#include <QList>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

// Printing certificates: the classes whose assessments to take (program,
// instructor, day), the certificate stream and certificate, and the word
// processor template; Save runs the certificate data export, which ends in the
// merge. One window; it changes no data.
class frmCertificates : public ui::Form
{
    Q_OBJECT
public:
    frmCertificates();

    // Refills the program list with the active programs and selects the centre's
    // default program (the first when it is not among them).
    Q_INVOKABLE void Load_Program_List();
    // Puts the chosen template's path into the window (the template chooser calls it).
    Q_INVOKABLE void LoadTemplate(const QString &strPath);

    Q_INVOKABLE void cboProgram_Click();
    Q_INVOKABLE void cboStream_Click();
    Q_INVOKABLE void Command2_Click();
    Q_INVOKABLE void cmdOK_Click();
    Q_INVOKABLE void cmdClose_Click();

    QLabel *Label2;
    QList<QLabel *> lblField;
    QLabel *Image1;
    QLabel *Label3;
    QLabel *Label5;
    QComboBox *cboProgram;
    QComboBox *cboInstructor;
    QComboBox *cboDay;
    QLineEdit *txtFileLoc;
    QPushButton *Command2;
    QComboBox *cboStream;
    QComboBox *cboAwardLevel;
    QPushButton *cmdOK;
    QPushButton *cmdClose;

protected:
    void onLoad() override;

private:
    void LoadStreamList();
    void LoadInstructorList(qint32 programId);
    void LoadCertificateList(qint32 streamId);
    void FillComboFromSql(const QString &sql, QComboBox *list);
};
