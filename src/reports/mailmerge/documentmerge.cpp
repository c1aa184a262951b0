/*
 * Runs two document merges with their windows and messages: form letters from a data file, and
 * account statements for a period. Both turn away binary templates first, then build the document
 * while a LoadingWindow lives in an inner block, so that window is gone before the result is
 * opened or a message is shown. Failures end in a message box, while stopping the statements ends
 * quietly.
 */
#include "documentmerge.h"

#include "core/errorinfo.h"
#include "mailmerge.h"
#include "platform/office/docxmerge.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/events.h"
#include "platform/ui/forms.h"
#include "platform/ui/hourglass.h"
#include "platform/ui/longaction.h"
#include "platform/ui/opensaved.h"
#include "platform/ui/twips.h"
#include "reports/run/frmloadingrpt.h"

#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QLayout>
#include <QPointer>
#include <QProgressBar>

#include <optional>

namespace mReports {

namespace {

// A new loading window, its label at the top (120 twips down), shown while it lives.
// Closing it is held until the step ends, which it tells to stop.
class LoadingWindow
{
public:
    LoadingWindow()
        : m_form(ui::Forms::create<frmLoadingRpt>())
    {
        m_action.emplace(m_form);
        if (QLayout *layout = m_form->layout()) {
            layout->removeWidget(m_form->Label1);
            if (auto *box = qobject_cast<QBoxLayout *>(layout))
                box->insertWidget(0, m_form->Label1);
            // Only the top margin changes; 120 twips are a twelfth of an inch, 8 pixels at 96 dpi.
            const QMargins m = layout->contentsMargins();
            layout->setContentsMargins(m.left(), ui::twipsToPixels(120), m.right(), m.bottom());
        }
        m_form->showForm();
    }
    ~LoadingWindow()
    {
        // The action ends before the unload, because while it lives it holds back the closing of
        // the form.
        m_action.reset();
        if (m_form)
            m_form->unload();
    }
    // Tells of a request only: the window stays up until the running step asks here and ends
    // itself.
    bool closed() const { return m_action->stopRequested(); }
    void say(const QString &text)
    {
        if (m_form)
            m_form->Label1->setText(text);
    }
    frmLoadingRpt *form() const { return m_form; }

private:
    // Becomes null if the form is deleted elsewhere, so users of form() must test it.
    QPointer<frmLoadingRpt> m_form;
    std::optional<ui::LongAction> m_action;
};

void tellFailure(const core::ErrorInfo &e)
{
    ui::Dialogs::msgBox(e.description + QStringLiteral(" (Error #") + QString::number(e.number) +
                            QLatin1Char(')'),
                        ui::vbExclamation, MergeProblemTitle);
}

// A binary .doc/.dot template is refused before anything is done.
bool refusedBinary(const QString &templatePath)
{
    // True means the user has been told and the caller must return at once.
    if (office::DocumentKindOf(templatePath) != office::DocumentKind::BinaryWord)
        return false;
    ui::Dialogs::msgBox(office::BinaryTemplateMessage(), ui::vbExclamation, MergeProblemTitle);
    return true;
}

} // namespace

void MergeWithWord(const QString &templatePath, const QString &dataFile)
{
    if (refusedBinary(templatePath))
        return;
    try {
        ui::Hourglass hourglass;
        // Declared outside the block because the path is needed after the window has gone.
        QString letters;
        {
            LoadingWindow loading;
            loading.say(QStringLiteral("Preparing the document..."));
            loading.say(QStringLiteral("Loading Template Letter..."));
            const office::MergeData data = office::ReadDataFile(dataFile);
            loading.say(QStringLiteral("Creating Letters..."));
            letters = office::LettersPathFor(dataFile, office::DocumentSuffixFor(templatePath));
            office::MergeFormLetters(templatePath, data, letters);
        }
        ui::OpenSavedFile(letters);
    } catch (...) {
        // The error is taken first, while its exception is being handled, and the pointer is reset
        // before the box waits for the user.
        const core::ErrorInfo e = core::currentError();
        ui::Hourglass::reset();
        tellFailure(e);
    }
}

void CreateStatements(const QDate &start, const QDate &end, const QString &templatePath,
                      const std::function<bool()> &stopped)
{
    if (refusedBinary(templatePath))
        return;
    try {
        ui::Hourglass hourglass;
        const QString document = office::FreeDocumentPath(
            QDir::tempPath(), QStringLiteral("Statements"), office::DocumentSuffixFor(templatePath));
        int made = 0;
        {
            LoadingWindow loading;
            loading.say(QStringLiteral("Preparing the document..."));
            loading.say(QStringLiteral("Loading Document Template..."));
            auto progress = [&loading, &stopped](int done, int total) {
                frmLoadingRpt *form = loading.form();
                // With the form gone there is nothing left to show progress on, so this counts as
                // a stop.
                if (!form)
                    throw ui::ActionStopped();
                // A negative done is the opening call, which brings the total and sets up the bar.
                if (done < 0) {
                    loading.say(QStringLiteral("Creating Statements..."));
                    // The extra step keeps the bar short of full until the document is saved: 3 of
                    // 3 statements show as 3 of 4. It also avoids a range of 0 to 0, which Qt
                    // draws as a busy bar.
                    form->prg->setRange(0, total + 1);
                    form->prg->setValue(0);
                    form->prg->show();
                    return;
                }
                form->prg->setValue(done);
                form->raise();
                // Lets a click on close or a stop elsewhere arrive, so the test has to follow it.
                // An empty stopped function means only the window can stop the work.
                ui::doEvents();
                // Nothing is written: the document is saved only once complete.
                if (loading.closed() || (stopped && stopped()))
                    throw ui::ActionStopped();
            };
            made = mailmerge::BuildStatements(start, end, templatePath, document, progress);
        }
        // Zero statements is a normal result, not an error: the user is told and no document is
        // opened.
        if (made == 0) {
            ui::Hourglass::reset();
            ui::Dialogs::msgBox(QStringLiteral("No account holder has a balance at the start or "
                                               "at the end of this period, so there are no "
                                               "statements to create."),
                                ui::vbInformation, QStringLiteral("Statements"));
            return;
        }
        ui::OpenSavedFile(document);
    } catch (const ui::ActionStopped &) {
        // Stopping was the user's choice, so no message follows. This handler must stand before
        // the general one, which would report the stop as a failure.
        ui::Hourglass::reset();
    } catch (...) {
        const core::ErrorInfo e = core::currentError();
        ui::Hourglass::reset();
        tellFailure(e);
    }
}

} // namespace mReports
