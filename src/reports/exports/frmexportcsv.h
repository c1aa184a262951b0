#pragma once

#include "platform/ui/form.h"

#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

// What the three comma-separated export windows share: a path, "Find File...",
// OK writes the file and says so, Cancel closes.
class frmExportCsv : public ui::Form
{
    Q_OBJECT
public:
    Q_INVOKABLE void Command1_Click();
    Q_INVOKABLE void Command2_Click();
    Q_INVOKABLE void Command3_Click();

    QLabel *Image1;
    QLineEdit *txtSaveLocation;
    QPushButton *Command1;
    QPushButton *Command2;
    QPushButton *Command3;

protected:
    frmExportCsv(const QString &name, const QString &caption, const QString &instruction,
                 bool locationLabel);
    void onLoad() override;
    // Writes the file, calling step after each row; what it throws is told to the user
    // (but ui::ActionStopped: the window was closed meanwhile).
    virtual void writeFile(const QString &path, const std::function<void()> &step) = 0;

private:
    QString m_dialogName;       // the save dialog's file name: the last one chosen there
    bool m_dialogAsked = false; // the file was there when chosen: the dialog asked
};

class frmExportStudents : public frmExportCsv
{
    Q_OBJECT
public:
    frmExportStudents();

protected:
    void writeFile(const QString &path, const std::function<void()> &step) override;
};

class frmExportCompanies : public frmExportCsv
{
    Q_OBJECT
public:
    frmExportCompanies();

protected:
    void writeFile(const QString &path, const std::function<void()> &step) override;
};

class frmExportRenewals : public frmExportCsv
{
    Q_OBJECT
public:
    frmExportRenewals();

    QRadioButton *opt7;
    QRadioButton *opt14;
    QRadioButton *optMonth;

protected:
    void onLoad() override;
    void writeFile(const QString &path, const std::function<void()> &step) override;
};
