#pragma once

#include "assessments/certificatefixture.h"
#include "assessments/certificates/certificateexport.h"
#include "platform/office/csv.h"
#include "platform/office/docxmerge.h"
#include "platform/os/shell.h"
#include "platform/ui/form.h"
#include "platform/ui/windowregistry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>

// Stands in for the mail merge's template chooser: records LoadLetter.
class LettersStandIn : public ui::Form
{
    Q_OBJECT
public:
    LettersStandIn() { setObjectName(QStringLiteral("frmLetters")); }
    Q_INVOKABLE void LoadLetter(const QString &strLetter, bool boolShowDates,
                                const QString &strPattern)
    {
        calls << QStringLiteral("%1|%2|%3").arg(strLetter).arg(boolShowDates).arg(strPattern);
    }
    QStringList calls;
};

// What the merge procedure was given, and the data file as it was then.
struct MergeCall
{
    QString templatePath, dataPath;
    QByteArray data;
};

// A program of two classes (Monday with Jo Bo, Tuesday with Al Cy) and another
// program's class; the level Starfish (Floats, Kicks, Glides) is linked by the
// certificate "Starfish Certificate" of the stream "Learn to Swim" (3 columns):
// achieved, its marks in the Pass block and "O" for each entry in the NextA block.
// The certificate "Starfish Report" of the same stream links a result not yet
// competent: its marks in the NextA block. Seahorse has no links.
// The merge procedure is a stand-in that records its call; with merging set it
// merges the data into the template as the mail merge does and opens the result.
class CertExportTest : public CertificateTest
{
protected:
    void SetUp() override
    {
        CertificateTest::SetUp();
        QDir().mkpath(letters());
        ui::RegisterProcedure(imodAssessments::MergeProcedureName,
                              [this](const QVariantList &args) {
                                  MergeCall call{args.value(0).toString(),
                                                 args.value(1).toString(), {}};
                                  QFile file(call.dataPath);
                                  if (file.open(QIODevice::ReadOnly))
                                      call.data = file.readAll();
                                  merges << call;
                                  if (merging) {
                                      const QString out = call.dataPath + QStringLiteral(" Letters.docx");
                                      office::MergeFormLetters(call.templatePath,
                                                               office::ReadCsvFile(call.dataPath),
                                                               out);
                                      os::shellOpen(out);
                                  }
                                  return QVariant();
                              });
        ui::RegisterWindow(QStringLiteral("frmLetters"), [] { return new LettersStandIn; });

        starfish = addLevel(QStringLiteral("Starfish"));
        for (const char *c : {"Floats", "Kicks", "Glides"})
            addCriterion(starfish, QString::fromLatin1(c));
        seahorse = addLevel(QStringLiteral("Seahorse"));
        addCriterion(seahorse, QStringLiteral("Floats"));
        stream = addStream(QStringLiteral("Learn to Swim"), 3);
        cert = addCert(QStringLiteral("Starfish Certificate"), stream);
        row = addRow(starfish, {{"Floats"}, {"Kicks"}, {"Glides"}});
        addLink(cert, starfish, 1, 0, row);
        addLink(cert, starfish, 1, 1, row, 1, 0, row);
        // Another certificate of the stream serves the results not yet competent.
        addLink(addCert(QStringLiteral("Starfish Report"), stream), starfish, 0, 1, row);

        term1 = addProgram(QStringLiteral("Term 1"));
        term2 = addProgram(QStringLiteral("Term 2"));
        monday = addClass(term1, QStringLiteral("Level 1"), QStringLiteral("Monday"));
        tuesday = addClass(term1, QStringLiteral("Level 1"), QStringLiteral("Tuesday"));
        other = addClass(term2, QStringLiteral("Level 1"), QStringLiteral("Monday"));
        jo = addInstructor(QStringLiteral("Jo"), QStringLiteral("Bo"));
        al = addInstructor(QStringLiteral("Al"), QStringLiteral("Cy"));
        linkInstructor(monday, jo);
        linkInstructor(tuesday, al);

        ann = assess(QStringLiteral("O'Brien,"), QStringLiteral("<b>&amp; #1"), monday, starfish,
                     2, 1, {1, 1, 1});
        exec(QStringLiteral("UPDATE Assessments SET CertificateComment = %1 WHERE AssessmentID = %2")
                 .arg(Global::SqlText(QStringLiteral("Great \"kicker\",\nKeep going")))
                 .arg(ann));
        bob = assess(QStringLiteral("Bob"), QStringLiteral("Ray"), monday, starfish, 1, 0, {1, 0, 0});
        cat = assess(QStringLiteral("Cat"), QStringLiteral("Fox"), tuesday, starfish, 2, 1, {1, 1, 1});
        dan = assess(QStringLiteral("Dan"), QStringLiteral("Wu"), tuesday, starfish, 0, 0, {});
        assess(QStringLiteral("Eve"), QStringLiteral("Elsewhere"), other, starfish, 2, 1, {1, 1, 1});
        assess(QStringLiteral("Fay"), QStringLiteral("Seahorse"), monday, seahorse, 2, 1, {1});
    }
    void TearDown() override
    {
        CertificateTest::TearDown();
        ui::RegisterProcedure(imodAssessments::MergeProcedureName, {});
        ui::RegisterWindow(QStringLiteral("frmLetters"), {});
    }

    // A student's assessment in the class with the marks of Floats, Kicks, Glides.
    qint32 assess(const QString &first, const QString &last, qint32 classId, qint32 levelId,
                  int state, int pass, const std::vector<int> &marks)
    {
        const qint32 id = addAssessment(addStudent(first, last), classId, levelId, state,
                                        QStringLiteral("2026-03-01"), pass);
        const char *names[] = {"Floats", "Kicks", "Glides"};
        for (size_t i = 0; i < marks.size(); ++i)
            addCrit(id, QString::fromLatin1(names[i]), marks[i]);
        return id;
    }

    QString letters() const { return dir.path() + QStringLiteral("/Letters"); }
    // The data files in the Letters folder.
    QStringList dataFiles() const
    {
        return QDir(letters()).entryList({QStringLiteral("*.csv")}, QDir::Files);
    }
    // The lines of a data file (CR LF ends each).
    static QStringList linesOf(const QByteArray &data)
    {
        QStringList lines = QString::fromUtf8(data).split(QStringLiteral("\r\n"));
        if (!lines.isEmpty() && lines.last().isEmpty())
            lines.removeLast();
        return lines;
    }

    qint32 starfish = 0, seahorse = 0, stream = 0, cert = 0, row = 0;
    qint32 term1 = 0, term2 = 0, monday = 0, tuesday = 0, other = 0, jo = 0, al = 0;
    qint32 ann = 0, bob = 0, cat = 0, dan = 0;
    QList<MergeCall> merges;
    bool merging = false;
};
