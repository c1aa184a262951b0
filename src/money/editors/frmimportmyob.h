#pragma once

#include "platform/ui/form.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace ui {
class LongAction;
}

// "Import from MYOB": adds the general-ledger accounts and tax codes of the
// accounting program's two exported text files; rows already in the file stay as
// they are. One shared window; a completed import closes it. While an import runs, the
// progress window counts the records read, the buttons are off and closing the window
// stops the import between two batches of rows.
class frmImportMYOB : public ui::Form
{
    Q_OBJECT
public:
    frmImportMYOB();

    // "Find File...": the accounts file, the tax codes file.
    Q_INVOKABLE void cmdAccFind_Click();
    Q_INVOKABLE void cmdTaxFind_Click();
    // "Start": the accounts, then the tax codes, each when its path is filled.
    Q_INVOKABLE void Command1_Click();
    // "Cancel".
    Q_INVOKABLE void Command3_Click();

    QLabel *Label1, *Image1;
    QLineEdit *txtAccSave, *txtTaxSave;
    QPushButton *cmdAccFind, *cmdTaxFind, *Command1, *Command3;

protected:
    void onLoad() override;

private:
    // Each runs while the window's long action lasts; false when the window was closed
    // meanwhile (the import stopped).
    bool ImportAccounts(const ui::LongAction &action);
    void ImportTaxCodes(const ui::LongAction &action);
    void findFile(QLineEdit *box);
};
