#pragma once

#include "platform/ui/form.h"

#include <QDate>

class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
namespace ui {
class Tree;
}

// "Export for Mail Merge": the merge sources of the centre's data in a tree; the
// selected source's rows are saved to a file the user names, or merged into a letter
// template chosen in the letter chooser; "Statements" builds statements instead.
// One window.
class frmMailM : public ui::Form
{
    Q_OBJECT
public:
    frmMailM();

    ui::Tree *tree;
    QLabel *lblDetails;
    QGroupBox *fraProgram;
    QComboBox *cboProgram;
    QPushButton *cmdLetters, *cmdData;

    // The picture key of a node: "folder" or "autof".
    static QString pictureKey(const class QTreeWidgetItem *node);

    void Load_Nodes();
    void Load_Program_List();

    // Called back by the letter chooser.
    Q_INVOKABLE void CreateTheLetter(const QString &strLetterName, const QString &strLetterPath);
    Q_INVOKABLE void CreateStatements(const QDate &dateStart, const QDate &dateEnd,
                                      const QString &strTemplatePath);

    // Builds the source's statement, writes its data file and reports (an export) or
    // merges it into the template (letters).
    void GetGoing(const QString &strItem, bool ExportOnly, const QString &strPath,
                  const QString &strLetterPath);
    // Writes the merge data file of the statement; true when it was written, false
    // after a failure it has reported.
    bool ExportMergeCSV(const QString &SourceTXT, const QString &varPath);

public slots:
    void tree_Click();
    void cmdData_Click();
    void cmdLetters_Click();

protected:
    void onLoad() override;

private:
    QString selectedText() const;
};
