/*
 * Opens the certificates window on a prepared database and works it as a user would: make the
 * choices, press Save, look at what came out. The fixture adds records to those of its base,
 * registers the window by name and offers helpers that choose entries and run the click handlers.
 * Message boxes are answered by a script, whose answer is queued before the press that raises the
 * box, and merge requests are collected in a list. The tests compare boxes, merge requests and
 * data files, and two of them also read the merged document.
 */
#include "assessments/certificates/certexportfixture.h"
#include "assessments/certificates/frmcertificates.h"
#include "assessments/certificates/register.h"
#include "core/centresettings.h"
#include "core/globalsettings.h"
#include "platform/ui/callbyname.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/forms.h"
#include "reports/mailmerge/register.h"
#include "sampledata/sampledata.h"
#include "support/desktop.h"
#include "support/screenshot.h"

#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <zip.h>

namespace {

QStringList itemsOf(const QComboBox *combo)
{
    QStringList out;
    for (int i = 0; i < combo->count(); ++i)
        out << combo->itemText(i);
    return out;
}

// A .docx is a zip archive with its text in word/document.xml. An archive that won't open, or one
// without that entry, gives an empty array, so the caller's count of certificates fails.
QByteArray documentOf(const QString &docx)
{
    int error = 0;
    zip_t *zip = zip_open(QFile::encodeName(docx).constData(), ZIP_RDONLY, &error);
    if (!zip)
        return {};
    zip_stat_t st;
    QByteArray doc;
    if (zip_stat(zip, "word/document.xml", 0, &st) == 0) {
        // The reported size is that of the unpacked entry, which is what zip_fread delivers, so
        // the buffer is made that long first.
        doc.resize(qsizetype(st.size));
        zip_file_t *f = zip_fopen(zip, "word/document.xml", 0);
        zip_fread(f, doc.data(), st.size);
        zip_fclose(f);
    }
    zip_close(zip);
    return doc;
}

class CertWindow : public CertExportTest
{
protected:
    // The base runs first because starfish and row, used below, come from it. Old Term is the
    // inactive program of the list test. The stream and the certificate added here carry an
    // apostrophe and double quotes, which a lookup by name has to cope with.
    void SetUp() override
    {
        CertExportTest::SetUp();
        addProgram(QStringLiteral("Old Term"), QStringLiteral("Enrolment"), vb::Currency(100), 1);
        const qint32 kids = addStream(QStringLiteral("Kids' Stream"), 3);
        addLink(addCert(QStringLiteral("Gold \"Star\""), kids), starfish, 1, 0, row);
        assessments::RegisterCertificatesWindow();
    }
    // The window's registration is kept by name outside the fixture, so it is replaced by an empty
    // one here and does not carry over into the next test.
    void TearDown() override
    {
        CertExportTest::TearDown();
        ui::RegisterWindow(QStringLiteral("frmCertificates"), {});
    }
    // A window that is already loaded is handed back instead of a second one, so a test that needs
    // a fresh window unloads first. The result is null when the name gives no window of this type.
    frmCertificates *open()
    {
        auto *w = qobject_cast<frmCertificates *>(ui::LoadWindowByName(QStringLiteral("frmCertificates")));
        if (w)
            w->showForm();
        return w;
    }
    // findText returns -1 for a text that is not in the list, which clears the choice. Setting the
    // index is not a click, so callers run the Click handler themselves where the window has to
    // react.
    static void pick(QComboBox *combo, const QString &text)
    {
        combo->setCurrentIndex(combo->findText(text));
    }
    // Everything chosen: the first program, every instructor and day, the stream,
    // the certificate and a template.
    void chooseAll(frmCertificates *w, const QString &templatePath = QStringLiteral("t.dotx"))
    {
        // The order matters. The program's click puts the instructor list back on "(All)", which
        // is why no instructor is picked here, and the stream's click refills the certificates and
        // clears their choice, so the certificate comes after it.
        pick(w->cboProgram, QStringLiteral("Term 1"));
        w->cboProgram_Click();
        w->cboDay->setCurrentIndex(0);
        pick(w->cboStream, QStringLiteral("Learn to Swim"));
        w->cboStream_Click();
        pick(w->cboAwardLevel, QStringLiteral("Starfish Certificate"));
        w->LoadTemplate(templatePath);
    }
};

} // namespace

TEST_F(CertWindow, LoadsItsListsAndTheDefaultProgram)
{
    struct Case
    {
        const char *defaultProgram;
        const char *shown;
        QStringList instructors;
    };
    // The default is matched without regard to case: "term 2" selects "Term 2". An empty default
    // leaves the first program selected, as does one that is not in the list.
    const Case cases[] = {
        // An inactive default program: the first stays selected, without a message.
        {"Old Term", "Term 1", {"(All)", "Al Cy", "Jo Bo"}},
        {"term 2", "Term 2", {"(All)"}}, // a program without instructor links
        {"", "Term 1", {"(All)", "Al Cy", "Jo Bo"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.defaultProgram);
        // The default program is applied while the window loads. A window left from the previous
        // case would be handed back with its old selection.
        ui::Forms::unloadAll(ui::CloseReason::Code);
        Global::CentreSettings().setSettings(int(CentreSettingIds::DefaultProgramName),
                                             QString::fromLatin1(c.defaultProgram));
        frmCertificates *w = open();
        ASSERT_TRUE(w);
        EXPECT_TRUE(script->shown().isEmpty());
        EXPECT_EQ(w->caption(), QStringLiteral("Create Certificates"));
        EXPECT_EQ(itemsOf(w->cboProgram), QStringList({"Term 1", "Term 2"}));
        EXPECT_EQ(w->cboProgram->currentText(), QString::fromLatin1(c.shown));
        EXPECT_EQ(itemsOf(w->cboInstructor), c.instructors);
        EXPECT_EQ(w->cboInstructor->currentIndex(), 0);
        EXPECT_EQ(w->cboDay->itemText(0), QStringLiteral("(All)"));
        EXPECT_EQ(w->cboDay->currentIndex(), 0);
        // Learn to Swim stands before Kids' Stream, so the list is not sorted by name. No stream
        // is preselected, and the certificates stay empty until one is.
        EXPECT_EQ(itemsOf(w->cboStream), QStringList({"Learn to Swim", "Kids' Stream"}));
        EXPECT_EQ(w->cboStream->currentIndex(), -1);
        EXPECT_EQ(w->cboAwardLevel->count(), 0);
        EXPECT_TRUE(w->Command2->isEnabled() && w->cmdOK->isEnabled());
    }
    ovix::test::saveScreenshot(open(), QStringLiteral("frmCertificates"));

    // Without the mail merge there is no template chooser and no merge.
    ui::Forms::unloadAll(ui::CloseReason::Code);
    // Both registrations go before the window is loaded again. As they go together, the checks
    // below don't tell which button depends on which.
    ui::RegisterProcedure(imodAssessments::MergeProcedureName, {});
    ui::RegisterWindow(QStringLiteral("frmLetters"), {});
    frmCertificates *w = open();
    EXPECT_FALSE(w->Command2->isEnabled());
    EXPECT_FALSE(w->cmdOK->isEnabled());
}

TEST_F(CertWindow, SaveChecksTheChoicesInOrder)
{
    frmCertificates *w = open();
    ASSERT_TRUE(w);
    const QString messages[] = {
        QStringLiteral("Please select a program."),    QStringLiteral("Please select an instructor."),
        QStringLiteral("Please select a day."),        QStringLiteral("Please select a stream."),
        QStringLiteral("Please select an award level."),
        QStringLiteral("You must load a template document"),
    };
    // Case k leaves the k-th choice and every later one empty: the k-th is named.
    for (int k = 0; k < 6; ++k) {
        SCOPED_TRACE(k);
        // The round before left choices empty, so everything is chosen again first.
        chooseAll(w);
        QComboBox *combos[] = {w->cboProgram, w->cboInstructor, w->cboDay, w->cboStream,
                               w->cboAwardLevel};
        // With k = 2 the day, stream and certificate are cleared while program and instructor
        // stay, so the day is named. With k = 5 this loop clears nothing and only the template is
        // missing.
        for (int i = k; i < 5; ++i)
            combos[i]->setCurrentIndex(-1);
        w->LoadTemplate(QString());
        script->answer(ui::vbOK);
        w->cmdOK_Click();
        // The script keeps the boxes of earlier rounds, so round k ends with k + 1 of them: each
        // press shows one box and stops at the first gap.
        ASSERT_EQ(script->shown().size(), k + 1);
        EXPECT_EQ(script->shown()[k].text, messages[k]);
        EXPECT_EQ(script->shown()[k].title, QStringLiteral("Oops!"));
        EXPECT_EQ(script->shown()[k].icon, ui::vbExclamation);
    }
    EXPECT_TRUE(merges.isEmpty());
    EXPECT_TRUE(dataFiles().isEmpty());
}

TEST_F(CertWindow, AFailureBeforeTheExportSaysTheCertificatesCouldNotBePrinted)
{
    frmCertificates *w = open();
    chooseAll(w);
    // The table goes only after the lists are filled, so the choices pass their checks and the
    // failure falls into the preparation of the data.
    runSqlite("ALTER TABLE Cert RENAME TO CertsGone");
    script->answer(ui::vbOK);
    w->cmdOK_Click();
    ASSERT_EQ(script->shown().size(), 1);
    EXPECT_EQ(script->shown()[0].title, QStringLiteral("Oops!"));
    EXPECT_EQ(script->shown()[0].icon, ui::vbExclamation);
    // Only the start and the end are compared, as the error's number and description stand between
    // them.
    EXPECT_TRUE(script->shown()[0].text.startsWith(
        QStringLiteral("An error occurred when preparing to send certificate data to be "
                       "printed.\r\nErr#")));
    EXPECT_TRUE(script->shown()[0].text.endsWith(
        QStringLiteral(".\r\nThe certificates could not be printed")));
    EXPECT_TRUE(merges.isEmpty());
    EXPECT_TRUE(dataFiles().isEmpty());
}

TEST_F(CertWindow, ChoosingAStreamRefillsTheCertificatesWithoutAChoice)
{
    frmCertificates *w = open();
    pick(w->cboStream, QStringLiteral("Learn to Swim"));
    w->cboStream_Click();
    EXPECT_EQ(itemsOf(w->cboAwardLevel), QStringList({"Starfish Certificate", "Starfish Report"}));
    EXPECT_EQ(w->cboAwardLevel->currentIndex(), -1);
    // A certificate is chosen first, so that the refill has a choice to drop.
    pick(w->cboAwardLevel, QStringLiteral("Starfish Report"));
    pick(w->cboStream, QStringLiteral("Kids' Stream"));
    w->cboStream_Click();
    EXPECT_EQ(itemsOf(w->cboAwardLevel), QStringList({"Gold \"Star\""}));
    EXPECT_EQ(w->cboAwardLevel->currentIndex(), -1);
    EXPECT_TRUE(w->cboAwardLevel->currentText().isEmpty());
    EXPECT_TRUE(script->shown().isEmpty());
}

TEST_F(CertWindow, FindFileShowsTheTemplateChooser)
{
    frmCertificates *w = open();
    w->Command2_Click();
    auto *letters = qobject_cast<LettersStandIn *>(ui::Forms::find(QStringLiteral("frmLetters")));
    ASSERT_TRUE(letters);
    EXPECT_TRUE(letters->isVisible());
    // One entry in the list also shows that the chooser was called once.
    EXPECT_EQ(letters->calls, QStringList({"Certificates|0|*.dot"}));
    // The chooser's OK hands the path back by name.
    ui::callByName(ui::LoadWindowByName(QStringLiteral("frmCertificates")),
                   QStringLiteral("LoadTemplate"), {QStringLiteral("/l/Letters/a.dotx")});
    // The path arrives in w, so the lookup by name reached the open window and not a second one.
    EXPECT_EQ(w->txtFileLoc->text(), QStringLiteral("/l/Letters/a.dotx"));
}

TEST_F(CertWindow, SaveMergesTheCertificatesIntoTheTemplate)
{
    merging = true;
    const QString sample = QDir(dir.path()).filePath(SampleData::SampleCertificateTemplateName);
    ASSERT_TRUE(SampleData::WriteSampleCertificateTemplate(sample));
    frmCertificates *w = open();
    chooseAll(w, sample);
    // Collects the files handed over for opening, so it has to exist before Save is pressed.
    ovix::test::Desktop opened;
    w->cmdOK_Click();
    EXPECT_TRUE(script->shown().isEmpty());
    ASSERT_EQ(merges.size(), 1);
    EXPECT_EQ(merges[0].templatePath, sample);
    ASSERT_EQ(opened.given.size(), 1);
    const QString doc = QString::fromUtf8(documentOf(opened.given[0]));
    // One certificate per line, every field filled as typed.
    EXPECT_EQ(doc.count(QStringLiteral("Certificate of Achievement")), 2);
    EXPECT_FALSE(doc.contains(QStringLiteral("MERGEFIELD")));
    // The name was typed as O'Brien, <b>&amp; #1. In the document's XML each < > and & is escaped
    // once more, so the typed &amp; reads &amp;amp; here.
    EXPECT_TRUE(doc.contains(QStringLiteral("O'Brien, &lt;b&gt;&amp;amp; #1")));
    EXPECT_TRUE(doc.contains(QStringLiteral("kicker")) && doc.contains(QStringLiteral(",Keep going")));
    // The brackets belong to the surrounding XML tags: the name fills its text element with
    // nothing before or after it.
    EXPECT_TRUE(doc.contains(QStringLiteral(">Cat Fox<")));
    EXPECT_TRUE(doc.contains(QStringLiteral(">Al Cy<")));
    // The window stays with its choices.
    EXPECT_EQ(ui::Forms::find(QStringLiteral("frmCertificates")), w);
    EXPECT_EQ(w->cboAwardLevel->currentText(), QStringLiteral("Starfish Certificate"));
}

// With the mail merge's own merge procedure registered, Save merges one certificate per
// line into the sample template.
TEST_F(CertWindow, TheMailMergesOwnProcedureMergesTheCertificates)
{
    mailmerge::RegisterMailMergeWindows();
    const QString sample = QDir(dir.path()).filePath(SampleData::SampleCertificateTemplateName);
    ASSERT_TRUE(SampleData::WriteSampleCertificateTemplate(sample));
    frmCertificates *w = open();
    chooseAll(w, sample);
    ovix::test::Desktop opened;
    w->cmdOK_Click();
    EXPECT_TRUE(script->shown().isEmpty());
    EXPECT_TRUE(merges.isEmpty()) << "the stand-in was replaced";
    ASSERT_EQ(opened.given.size(), 1);
    const QString doc = QString::fromUtf8(documentOf(opened.given[0]));
    EXPECT_EQ(doc.count(QStringLiteral("Certificate of Achievement")), 2);
    EXPECT_FALSE(doc.contains(QStringLiteral("MERGEFIELD")));
    EXPECT_TRUE(doc.contains(QStringLiteral("O'Brien, &lt;b&gt;&amp;amp; #1")));
    EXPECT_TRUE(doc.contains(QStringLiteral(">Cat Fox<")));
}

// While the export's "Unknown error" box waits, Save is pressed twice and by Enter,
// or the window is closed: one export and merge, or none and no data file once the
// window was closed.
TEST_F(CertWindow, AnExportRunsOnceAndEndsWithoutAMergeWhenItsWindowCloses)
{
    for (const bool close : {false, true}) {
        SCOPED_TRACE(close ? "closed" : "pressed");
        // Both passes count merges and data files from zero. The Letters folder is made again at
        // once, because the export creates no data file without it.
        merges.clear();
        QDir(letters()).removeRecursively();
        QDir().mkpath(letters());
        frmCertificates *w = open();
        chooseAll(w);
        // An empty column count makes the export raise an error, which brings up the box. Answered
        // with Yes, the export still goes on to its merge.
        exec(QStringLiteral("UPDATE CertificateStream SET MaxCompetencies = Null"));
        // Starts as true, so the check below also fails if the box never came up and the handler
        // never ran.
        bool idle = true;
        // Runs while the box is up, that is, inside the outer click on Save.
        script->answer(ui::vbYes, [&](const ui::ShownDialog &) {
            idle = w->cmdOK->isEnabled() || w->cmdClose->isEnabled();
            if (close) {
                w->close();
                return;
            }
            w->cmdOK->click();
            w->cmdOK->click();
            QTest::keyClick(w->cmdOK, Qt::Key_Return);
            // click() does nothing on a disabled button, but this direct call gets past that, so
            // the handler itself has to turn away a second run.
            w->cmdOK_Click();
        });
        w->cmdOK->click();
        EXPECT_FALSE(idle) << "the buttons stayed enabled";
        ASSERT_EQ(script->shown().size(), 1);
        EXPECT_EQ(script->shown()[0].title, QStringLiteral("Unknown error"));
        EXPECT_EQ(merges.size(), close ? 0 : 1);
        EXPECT_EQ(dataFiles().size(), close ? 0 : 1);
        flush();
        EXPECT_EQ(ui::Forms::find(QStringLiteral("frmCertificates")) != nullptr, !close);
        // Once the window was closed, w may no longer exist, so it is touched only in the other
        // pass.
        if (!close) {
            EXPECT_TRUE(w->cmdOK->isEnabled());
            w->unload();
            flush();
        }
        exec(QStringLiteral("UPDATE CertificateStream SET MaxCompetencies = 3"));
        // The old script is destroyed before the new one is made. With the assignment alone, its
        // destructor would run after the new one's constructor.
        script.reset();
        script = std::make_unique<ui::DialogScript>();
    }
}

TEST_F(CertWindow, TheInstructorChosenIsTheOneOfItsEntry)
{
    // Two instructors of one name: each entry keeps its own.
    const qint32 namesake = addInstructor(QStringLiteral("Jo"), QStringLiteral("Bo"));
    // Tuesday's class moves to the namesake, so the two classes have different instructors who
    // look alike in the list, and Al Cy drops out of it.
    exec(QStringLiteral("DELETE FROM InstructorLink WHERE ClassID = %1").arg(tuesday));
    linkInstructor(tuesday, namesake);
    frmCertificates *w = open();
    chooseAll(w);
    EXPECT_EQ(itemsOf(w->cboInstructor), QStringList({"(All)", "Jo Bo", "Jo Bo"}));
    QStringList names;
    for (int i = 1; i <= 2; ++i) {
        merges.clear();
        w->cboInstructor->setCurrentIndex(i);
        w->cmdOK_Click();
        ASSERT_EQ(merges.size(), 1);
        names << office::ParseCsv(merges[0].data).value(0, QStringLiteral("Name"));
    }
    // Which namesake is listed first is not settled, so the names are sorted. What counts is that
    // the two entries give different students.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, QStringList({"Cat Fox", "O'Brien, <b>&amp; #1"}));
    // A stream and a certificate named with quotes are found by the window too.
    merges.clear();
    w->cboInstructor->setCurrentIndex(0);
    pick(w->cboStream, QStringLiteral("Kids' Stream"));
    w->cboStream_Click();
    pick(w->cboAwardLevel, QStringLiteral("Gold \"Star\""));
    w->cmdOK_Click();
    EXPECT_TRUE(script->shown().isEmpty());
    ASSERT_EQ(merges.size(), 1);
    // With "(All)" chosen again, the certificates of both students are in one export.
    EXPECT_EQ(office::ParseCsv(merges[0].data).records.size(), 2);
}

