#pragma once

#include "platform/ui/form.h"

class QLabel;
class QPlainTextEdit;
class QPushButton;

// Edits the declaration printed on the student details form (Module2's
// declaration file of the data folder).
class frmDeclaration : public ui::Form
{
    Q_OBJECT
public:
    frmDeclaration();

    QLabel *Image1; // the centre's logo
    QPlainTextEdit *txtDeclaration;
    QPushButton *Command1; // OK
    QPushButton *Command3; // Cancel

    // Saves the text and closes; when the save fails (its message shown) the
    // window stays open with the text.
    Q_INVOKABLE void Command1_Click();
    Q_INVOKABLE void Command3_Click();

protected:
    void onLoad() override;
    // The user's close (the close box, a way out of the program) asks whether to save a
    // changed declaration; Cancel, or a save that fails, keeps the window and the text.
    void onQueryUnload(ui::CloseReason reason, bool &cancel) override;

private:
    // Whether the box's text differs from the file's, line ends aside (the box shows each
    // as a line break; the file is written with CR LF).
    bool isChanged() const;
    QString m_loaded; // the declaration as read from the file
};
