#pragma once

#include "platform/ui/form.h"

#include <QPointer>

class QListWidget;
class QPushButton;
class QRadioButton;
class frmEmail;

// "Choose Recipients": the one shared chooser of the people (with an address) who
// receive a message. It fills the e-mail window that opened it when OK is pressed.
// The chosen list is the truth: a person is in one list only, once.
class frmEmailRecipients : public ui::Form
{
    Q_OBJECT
public:
    frmEmailRecipients();

    QListWidget *cboAll; // the people who can be chosen, sorted without regard to case
    QListWidget *cboTo;  // the chosen people, sorted the same way
    QRadioButton *optStudents;
    QRadioButton *optEmployees;
    QRadioButton *optAll;
    QPushButton *cmdAdd;
    QPushButton *cmdRemove;
    QPushButton *cmdAddAll;
    QPushButton *cmdRemoveAll;
    QPushButton *cmdOK;

    // Opens on the e-mail window and its strIDs, with "All": the people of the IDs start
    // chosen.
    void LoadUp(frmEmail *Message, const QString &IDs);
    // Refills the people who can be chosen by the filter; the chosen stay as they are.
    void LoadLists();

    void cmdAdd_Click();
    void cmdRemove_Click();
    void cmdAddAll_Click();
    void cmdRemoveAll_Click();
    // Writes the chosen people into the e-mail window, each whole (name and address),
    // closes and shows that window.
    void cmdOK_Click();

private:
    void fill(bool fromIds);

    QPointer<frmEmail> m_message;
    QString m_ids; // the window's strIDs given to LoadUp
    // Whether the lists were made from the window's IDs (their statement did not fail).
    bool m_listsLoaded = false;
};
