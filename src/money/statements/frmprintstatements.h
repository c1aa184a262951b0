#pragma once

#include "platform/ui/form.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QListWidget;
class QPushButton;

namespace ui {
class HtmlView;
}

// "Print Statements": the statements of the account holders of the ticked programs,
// printed in one run on the printer chosen (the desktop's default stays as it is).
// One shared window; it closes itself after a run. A run is the window's long action
// (ui::LongAction): "Print Now" is off meanwhile; "Cancel" or closing the window stops
// the run at once and closes the window once the run has ended.
class frmPrintStatements : public ui::Form
{
    Q_OBJECT
public:
    frmPrintStatements();

    // Refills the list with the active programs, none ticked.
    Q_INVOKABLE void Load_Program_List();
    // "Print Now": prints a statement for each account holder of the ticked programs
    // and tells how many; a run that fails says so and keeps the window.
    Q_INVOKABLE void Command1_Click();
    // "Cancel": closes without printing; during a run, stops it first.
    Q_INVOKABLE void cmdClose_Click();
    // Whether a run is under way.
    bool isPrinting() const;

    QLabel *Label1, *Image1;
    QComboBox *cboPrinter;
    QListWidget *lstPrograms;
    QCheckBox *chkAll, *chkOwingOnly;
    QPushButton *Command1, *cmdClose;
    // Each statement is loaded and printed here.
    ui::HtmlView *WebBrowser1;

protected:
    void onLoad() override;
};
