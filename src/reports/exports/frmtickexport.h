#pragma once

#include "platform/ui/form.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace ui {
class FlexGrid;
}

// The tick sheet wizard: a template workbook, the program, instructor and day, and
// for each class group of the program the template sheet its classes are copied
// from; Save writes the tick sheets into a new workbook and opens it.
class frmTickExport : public ui::Form
{
    Q_OBJECT
public:
    frmTickExport();

    // Loads the sheet names of a template workbook (the letter chooser calls this
    // back with the file chosen there).
    Q_INVOKABLE void LoadTemplate(const QString &path);

    Q_INVOKABLE void Command2_Click();
    Q_INVOKABLE void cboProgram_Click();
    Q_INVOKABLE void grid_Click();
    Q_INVOKABLE void cboSheet_LostFocus();
    Q_INVOKABLE void cmdOK_Click();
    Q_INVOKABLE void cmdClose_Click();
    Q_INVOKABLE void Load_Class_Groups();

    QLabel *Image1;
    QLineEdit *txtFileLoc;
    QLineEdit *txtRow;
    QLineEdit *txtCol;
    QComboBox *cboProgram;
    QComboBox *cboInstructor;
    QComboBox *cboDay;
    QComboBox *cboSheet;
    ui::FlexGrid *grid;
    QPushButton *Command2;
    QPushButton *cmdOK;
    QPushButton *cmdClose;

protected:
    void onLoad() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void Setup_Grid();
    int m_sheetRow = -1; // the grid row the sheet chooser edits
};
