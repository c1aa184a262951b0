/*
 * Works on the family controls of a person's window through their object names, so the same
 * functions serve different window classes. SetFamilyLine writes caption and tag, then
 * ShowFamilyButtons picks the buttons from that caption, which alone decides between member and
 * individual. The other functions fill the contact box, check that a family still exists and bring
 * name boxes into their kept form.
 */
#include "familypanel.h"

#include "imodstudents.h"
#include "platform/ui/boxtext.h"
#include "platform/ui/color.h"
#include "platform/ui/controlarray.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/form.h"
#include "platform/ui/tag.h"

#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPalette>
#include <QWidget>

namespace students {

const QString IndividualCaption = QStringLiteral("(individual)");

namespace {

QWidget *child(QObject *window, const char *name)
{
    // A null window and an unknown name both give null, so callers need only one test.
    return window ? window->findChild<QWidget *>(QLatin1String(name)) : nullptr;
}

// Shows one button of a pair where the other stood (a window without a layout
// places its controls itself), and hides the other.
void swap(QWidget *shown, QWidget *hidden)
{
    // Only the vertical position is taken over: a button at y 40 moves to 80 if its partner stands
    // there. Repeating the call changes nothing, as both then stand at 80.
    if (shown && hidden && shown->parentWidget() && !shown->parentWidget()->layout())
        shown->move(shown->x(), hidden->y());
    if (hidden)
        hidden->setVisible(false);
    if (shown)
        shown->setVisible(true);
}

} // namespace

void SetFamilyLine(QObject *window, const QString &caption, const QString &tag)
{
    if (auto *line = qobject_cast<QLabel *>(child(window, "lblFamily"))) {
        line->setText(caption);
        ui::setTag(line, tag);
    }
    ShowFamilyButtons(window);
}

void ShowFamilyButtons(QObject *window)
{
    auto *line = qobject_cast<QLabel *>(child(window, "lblFamily"));
    if (!line)
        return;
    // The tag is not looked at. "Smith, John (ID#57)" counts as a member, and so does any other
    // text that differs from IndividualCaption, even an empty one.
    const bool member = line->text() != IndividualCaption;
    QWidget *family = child(window, "cmdFamily");
    QWidget *attach = child(window, "cmdAttachFamily");
    QWidget *remove = child(window, "cmdRemoveFamily");
    QWidget *pick = child(window, "cmdEditFamily");
    if (member) {
        swap(family, attach);
        swap(remove, pick);
    } else {
        swap(attach, family);
        swap(pick, remove);
    }
}

void ShowFamilyContactName(QObject *window, const QString &contactName)
{
    auto *form = qobject_cast<ui::Form *>(window);
    if (!form || form->name() == QLatin1String("frmEmpDetails"))
        return;
    // The boxes of the array share one object name, so the index has to pick out the contact box;
    // the search ends at the first box with index 4.
    for (QWidget *w : window->findChildren<QWidget *>(QStringLiteral("txtField"))) {
        if (ui::controlIndex(w) != 4)
            continue;
        if (auto *box = qobject_cast<QLineEdit *>(w)) {
            box->setText(contactName);
            box->setReadOnly(true);
            QPalette p = box->palette();
            p.setColor(QPalette::Base, ui::fromVbColor(0x8000000FLL));
            box->setPalette(p);
        }
        return;
    }
}

bool FamilyStillOnFile(qint32 familyId)
{
    // An empty list name is taken to mean that the row is gone. An error thrown by the lookup is
    // not caught here and reaches the caller.
    if (!imodStudents::GetStudentListName(familyId).isEmpty())
        return true;
    ui::Dialogs::msgBox(QStringLiteral("This family no longer exists. It may have been deleted "
                                       "since this record was opened."),
                        ui::vbExclamation, QStringLiteral("Oops!"));
    return false;
}

void KeepNamesAsKept(std::initializer_list<QWidget *> boxes)
{
    // A box that already shows the kept form is not written again.
    for (QWidget *box : boxes)
        if (const QString kept = imodStudents::NameAsKept(ui::boxText(box));
            kept != ui::boxText(box))
            ui::showStoredText(box, kept);
}

} // namespace students
