/*
 * Builds a small window with a tick list of instructors, fills it on load and writes the user's
 * changes back. Load_Instructors stores two things in each entry beside its visible tick: the
 * instructor's ID and the tick as loaded. cmdSave_Click compares the visible tick with the loaded
 * one, so it needs no second read to find what changed. After a successful save the window closes
 * and the enrolment centre, if open, is told to rebuild its columns.
 */
#include "frmoinst.h"

#include "core/errorinfo.h"
#include "core/shownrecord.h"
#include "oneoffcentre.h"
#include "platform/ui/buttons.h"
#include "platform/ui/callbyname.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/forms.h"
#include "platform/ui/labels.h"
#include "platform/ui/twips.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>

namespace {

void placeInstructorListTwips(QWidget *w, int left, int top, int width, int height)
{
    w->setGeometry(ui::twipsToPixels(left), ui::twipsToPixels(top), ui::twipsToPixels(width),
                   ui::twipsToPixels(height));
}

// The tick an entry had when the list was filled.
constexpr int LoadedTickRole = Qt::UserRole + 1;

} // namespace

// Only creates and places the controls; the list stays empty until onLoad runs.
frmOInst::frmOInst()
{
    setObjectName(QStringLiteral("frmOInst"));
    setCaption(QStringLiteral("One-Off Enrolment Instructors"));
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, QColor(214, 223, 247));
    setPalette(p);
    Label2 = ui::headingLabel(QStringLiteral("Show/Hide Instructors"), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    placeInstructorListTwips(Label2, 120, 120, 3855, 375);
    cmdSave = ui::namedButton(QStringLiteral("Save"), QStringLiteral("cmdSave"), this);
    placeInstructorListTwips(cmdSave, 4440, 105, 1005, 375);
    QLabel *details = lblDetails.add(
        0, ui::wrappedLabel(QStringLiteral("Please select the instructors who will appear in the "
                                           "one-off enrolments screen."),
                            this));
    placeInstructorListTwips(details, 240, 600, 5055, 495);
    lstInstructors = new QListWidget(this);
    lstInstructors->setObjectName(QStringLiteral("lstInstructors"));
    placeInstructorListTwips(lstInstructors, 240, 1080, 5055, 2310);
    resize(ui::twipsToPixels(5535), ui::twipsToPixels(3600));
    connect(cmdSave, &QPushButton::clicked, this, &frmOInst::cmdSave_Click);
}

void frmOInst::onLoad()
{
    Load_Instructors();
}

// Starts from an empty list, so it can run again on an open window; ticks not yet saved are lost
// then.
void frmOInst::Load_Instructors()
{
    lstInstructors->clear();
    for (const oneoffcentre::CentreInstructor &i : oneoffcentre::AllInstructors()) {
        auto *item = new QListWidgetItem(i.name, lstInstructors);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        // Setting a check state is what makes the list draw a box beside the name.
        item->setCheckState(i.shown ? Qt::Checked : Qt::Unchecked);
        item->setData(Qt::UserRole, i.id);
        item->setData(LoadedTickRole, i.shown);
    }
    if (lstInstructors->count() > 0)
        lstInstructors->setCurrentRow(0);
}

void frmOInst::cmdSave_Click()
{
    // Only the ticks the user changed are written: another workstation may have shown or
    // hidden an instructor since the list was filled, and a tick left as it was shown must
    // not put that change back.
    QList<oneoffcentre::CentreInstructor> ticks;
    // An entry loaded as shown and now unticked compares false with true and is collected; one
    // unticked and ticked again compares true with true and is left out.
    for (int r = 0; r < lstInstructors->count(); ++r) {
        const QListWidgetItem *item = lstInstructors->item(r);
        oneoffcentre::CentreInstructor i;
        i.id = item->data(Qt::UserRole).toInt();
        i.name = item->text();
        i.shown = item->checkState() == Qt::Checked;
        if (i.shown != item->data(LoadedTickRole).toBool())
            ticks << i;
    }
    QStringList gone;
    try {
        gone = oneoffcentre::SaveShownInstructors(ticks);
    } catch (...) {
        const core::ErrorInfo e = core::currentError();
        ui::Dialogs::msgBox(QStringLiteral("Error #") + QString::number(e.number) +
                                QStringLiteral(" (") + e.description +
                                QStringLiteral(") occurred when saving the instructors."),
                            ui::vbExclamation, QStringLiteral("Oops!"));
        // The window stays open with the user's ticks as they were, so Save can be pressed again.
        return;
    }
    if (!gone.isEmpty()) {
        // Deleted on another workstation since the list was filled: nothing was written.
        core::TellListEntryGone(QStringLiteral("instructor"), gone.first());
        Load_Instructors();
        return;
    }
    // From here on no member is used, so the rest does not depend on what unload() does to this
    // window.
    unload();
    // The centre is reached by object name and method name only, so renaming either one breaks
    // this call without a compile error. A null result means that no centre is open and there is
    // nothing to rebuild.
    if (ui::Form *centre = ui::Forms::find(QStringLiteral("frmOOE")))
        ui::callByName(centre, QStringLiteral("Load_Instructors"));
}
