#pragma once

#include "platform/ui/form.h"

class QGroupBox;
class QLineEdit;
class QListWidget;
class QPushButton;

// "Letter Options": picks the template of a letter merge, a statement run, tick
// sheets or certificates from the data folder's "Letters" folder or from anywhere,
// and hands its path back to the window the letter name designates. One window.
class frmLetters : public ui::Form
{
    Q_OBJECT
public:
    frmLetters();

    // The letter name ("Statements", "Tick Sheets", "Certificates" or a merge
    // source), whether to ask for the period, and the pattern of the templates listed
    // (a pattern of the older template kinds, "*.dot", "*statement*.dot", "*.xlt",
    // lists their open forms, "*.dotx" and so on).
    Q_INVOKABLE void LoadLetter(const QString &strLetter, bool boolShowDates,
                                const QString &strPattern);

    // The folder listed: the data folder's "Letters".
    QString folder() const { return m_folder; }
    QString letter() const { return m_letter; }

    QListWidget *flbTemplates;
    QGroupBox *fraDates;
    QLineEdit *txtFrom, *txtTo;
    QPushButton *cmdOK, *cmdOther, *cmdClose;

public slots:
    void cmdOK_Click();
    void cmdOther_Click();
    void cmdClose_Click();

protected:
    void onLoad() override;

private:
    void refreshList();
    void UseTemplate(const QString &templatePath);
    // Hands the template to the window the letter name designates; false when the
    // dates were refused or that window is still busy with an earlier run, and the
    // chooser stays.
    bool handOver(const QString &templatePath);

    QString m_folder;
    QString m_letter;
    QString m_pattern;
    // Hidden while the window called back runs what was chosen.
    bool m_handingOver = false;
};
