#pragma once

#include "platform/ui/form.h"

#include <QStringList>

class QLineEdit;
class QPushButton;

// "Import SQL File": runs a support script, after its access code was typed,
// against the open data file and opens the rows of its SELECT statements in the
// desktop's text editor.
class frmSQL : public ui::Form
{
    Q_OBJECT
public:
    explicit frmSQL(QWidget *parent = nullptr);

    QLineEdit *txtFilePath = nullptr;
    QPushButton *btnFile = nullptr;
    QLineEdit *txtPass = nullptr;
    QPushButton *cmdNow = nullptr;
    QPushButton *cmdLater = nullptr;

public slots:
    void btnFile_Click();
    void txtPass_Change();
    void cmdNow_Click();
    void cmdLater_Click();

private:
    bool m_haveScript = false;
    QStringList m_statements;
};
