#include "assessments/certificates/certexportfixture.h"
#include "assessments/certificates.h"
#include "core/centresettings.h"
#include "core/globaldata.h"
#include "platform/jet/connection.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/hourglass.h"
#include "sampledata/sampledata.h"
#include "support/filesizelimit.h"

#include <QFile>
#include <QRegularExpression>
#include <sqlite3.h>

using namespace imodAssessments;

namespace {

const QString Header =
    QStringLiteral("Name,Cert,Pass1,Pass2,Pass3,NextA1,NextA2,NextA3,Comment,Instructor");

// The data lines the fixture's layout gives each assessment, by its student:
// achieved: the marks of Floats, Kicks, Glides, then one "O" per entry of the row;
// not yet competent: no Pass link (empty cells), its marks in the NextA block.
QString expectedLine(const QString &who, qint32 cert)
{
    const QString c = QString::number(cert);
    if (who == QLatin1String("ann")) // a name and a comment with commas, a quote, a line break
        return "\"O'Brien, <b>&amp; #1\"," + c +
               ",P,P,P,O,O,O,\"Great \"\"kicker\"\",Keep going\",Jo Bo";
    if (who == QLatin1String("bob")) // 1, 0, 0
        return "Bob Ray," + c + ",,,,P,O,O,,Jo Bo";
    if (who == QLatin1String("cat"))
        return "Cat Fox," + c + ",P,P,P,O,O,O,,Al Cy";
    return "Dan Wu," + c + ",,,,,,,,Al Cy"; // placed: no criteria yet
}

class Export : public CertExportTest
{
};

} // namespace

TEST_F(Export, TheDataFileHoldsTheChosenAssessments)
{
    struct Case
    {
        const char *name;
        bool byJo;
        const char *day;
        bool everyResult; // a link with IncludeWhen 2
        QStringList who;
    };
    const Case cases[] = {
        {"every instructor and day", false, "(All)", false, {"ann", "cat"}},
        {"one instructor", true, "(All)", false, {"ann"}},
        {"one day", false, "Tuesday", false, {"cat"}},
        {"IncludeWhen 2: every result, placed too", false, "(All)", true,
         {"ann", "bob", "cat", "dan"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        merges.clear();
        exec(QStringLiteral("DELETE FROM CertRowLink WHERE IncludeWhen = 2"));
        if (c.everyResult)
            addLink(cert, starfish, 2, 0, row);
        ExportCertificateData(term1, stream, c.byJo ? jo : 0, QString::fromLatin1(c.day),
                              QStringLiteral("/t/cert.dotx"), cert);
        EXPECT_TRUE(script->shown().isEmpty());
        EXPECT_FALSE(ui::Hourglass::isShown());
        ASSERT_EQ(merges.size(), 1);
        EXPECT_EQ(merges[0].templatePath, QStringLiteral("/t/cert.dotx"));
        EXPECT_TRUE(QRegularExpression(QStringLiteral("/Letters/([a-z][0-9]){4}\\.csv$"))
                        .match(merges[0].dataPath)
                        .hasMatch());
        EXPECT_TRUE(merges[0].dataPath.startsWith(letters()));
        QStringList lines = linesOf(merges[0].data);
        ASSERT_FALSE(lines.isEmpty());
        EXPECT_EQ(lines.takeFirst(), Header);
        QStringList expected;
        for (const QString &who : c.who)
            expected << expectedLine(who, cert);
        std::sort(lines.begin(), lines.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(lines, expected);
        // Every line is one record of exactly the header's ten fields.
        const office::MergeData data = office::ParseCsv(merges[0].data);
        EXPECT_EQ(data.records.size(), c.who.size());
        for (const QStringList &record : data.records)
            EXPECT_EQ(record.size(), 10);
    }
}

// Another workstation changes an assessment after the export chose it and before its line is
// written (its assessment sheet saved, or deleted): the line is the assessment as the file
// then holds it, none when the certificate no longer takes it, never the result chosen on
// with the marks read after the change.
TEST_F(Export, AnAssessmentChangedElsewhereDuringTheExportIsWrittenAsItIsNow)
{
    const struct
    {
        const char *name;
        const char *change; // %1 the assessment of Cat Fox
        QStringList who;
        QString catLine; // Cat Fox's line after the change, empty for none
    } cases[] = {
        {"deleted", "DELETE FROM Assessments WHERE AssessmentID = %1", {"ann"}, {}},
        {"result now not yet competent",
         "UPDATE Assessments SET PassLevel = 0 WHERE AssessmentID = %1",
         {"ann"},
         {}},
        {"a mark and the comment changed",
         "UPDATE AssessCrit SET Attained = 0 WHERE AssessmentID = %1 AND [Text] = 'Kicks'; "
         "UPDATE Assessments SET CertificateComment = 'Now' WHERE AssessmentID = %1",
         {"ann"},
         QStringLiteral("Cat Fox,%1,P,O,P,O,O,O,Now,Al Cy")},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.name);
        exec(QStringLiteral("DELETE FROM Assessments WHERE AssessmentID = %1").arg(cat));
        exec(QStringLiteral("DELETE FROM AssessCrit WHERE AssessmentID = %1").arg(cat));
        cat = assess(QStringLiteral("Cat"), QStringLiteral("Fox"), tuesday, starfish, 2, 1,
                     {1, 1, 1});
        merges.clear();
        int steps = 0;
        QByteArray failure;
        // After the export's fourth step (its choice of the assessments), before any line.
        const auto elsewhere = [&] {
            if (++steps != 4)
                return false;
            sqlite3 *db = nullptr;
            if (sqlite3_open(QFile::encodeName(dataFile).constData(), &db) != SQLITE_OK)
                failure = "the file could not be opened";
            char *error = nullptr;
            if (sqlite3_exec(db, QString::fromLatin1(k.change).arg(cat).toUtf8().constData(),
                             nullptr, nullptr, &error) != SQLITE_OK)
                failure = error ? error : "failed";
            sqlite3_free(error);
            sqlite3_close(db);
            return false;
        };
        ExportCertificateData(term1, stream, 0, QStringLiteral("(All)"), QStringLiteral("t.dotx"),
                              cert, elsewhere);
        ASSERT_TRUE(failure.isEmpty()) << failure.constData();
        EXPECT_GT(steps, 4);
        EXPECT_TRUE(script->shown().isEmpty());
        ASSERT_EQ(merges.size(), 1);
        QStringList lines = linesOf(merges[0].data);
        ASSERT_FALSE(lines.isEmpty());
        EXPECT_EQ(lines.takeFirst(), Header);
        QStringList expected;
        for (const QString &who : k.who)
            expected << expectedLine(who, cert);
        if (!k.catLine.isEmpty())
            expected << k.catLine.arg(cert);
        std::sort(lines.begin(), lines.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(lines, expected);
    }
}

TEST_F(Export, NamesCommentsAndCustomValuesAreReadBackAsTyped)
{
    // The last entry of the Pass block's row: a custom value with a comma, a quote and a
    // line break.
    const QString custom = QStringLiteral(",\"\r\nb"); // as long as CustomValue takes
    exec(QStringLiteral("UPDATE CertCrit SET UseCustomValue = 1, LevelCritID = 0, CustomValue = "
                        "%1 WHERE CertRowID = %2 AND Sequence = 2")
             .arg(Global::SqlText(custom))
             .arg(row));
    ExportCertificateData(term1, stream, jo, QStringLiteral("Monday"), QStringLiteral("t.dotx"),
                          cert);
    ASSERT_EQ(merges.size(), 1);
    const office::MergeData data = office::ParseCsv(merges[0].data);
    ASSERT_EQ(data.records.size(), 1);
    EXPECT_EQ(data.value(0, QStringLiteral("Name")), QStringLiteral("O'Brien, <b>&amp; #1"));
    EXPECT_EQ(data.value(0, QStringLiteral("Comment")), QStringLiteral("Great \"kicker\",Keep going"));
    EXPECT_EQ(data.value(0, QStringLiteral("Cert")), QString::number(cert));
    EXPECT_EQ(data.value(0, QStringLiteral("NextA3")), QStringLiteral("O"));
    // One record of the header's fields: the merge fields after the value keep their place.
    EXPECT_EQ(data.records[0].size(), 10);
    EXPECT_EQ(data.value(0, QStringLiteral("Pass2")), QStringLiteral("P"));
    EXPECT_EQ(data.value(0, QStringLiteral("Pass3")), custom);
    EXPECT_EQ(data.value(0, QStringLiteral("Instructor")), QStringLiteral("Jo Bo"));
}

TEST_F(Export, NoDataSaysSoAndMergesNothing)
{
    script->answer(ui::vbOK);
    ExportCertificateData(term1, stream, jo, QStringLiteral("Tuesday"), QStringLiteral("t.dotx"),
                          cert);
    EXPECT_TRUE(merges.isEmpty());
    ASSERT_EQ(script->shown().size(), 1);
    EXPECT_EQ(script->shown()[0].title, QStringLiteral("No Data"));
    EXPECT_EQ(script->shown()[0].text, QStringLiteral("There was nothing to export."));
    EXPECT_EQ(script->shown()[0].icon, ui::vbInformation);
    // The file with its header stays.
    const QStringList files = dataFiles();
    ASSERT_EQ(files.size(), 1);
    QFile file(letters() + QLatin1Char('/') + files[0]);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), (Header + QStringLiteral("\r\n")).toUtf8());
}

TEST_F(Export, AFailingStepAsksWhetherToGoOn)
{
    const QString prefix = QStringLiteral("An error occurred when creating the Certificate data.\r\n");
    const QString suffix = QStringLiteral(".\r\n\r\nOvix can attempt to continue if you wish. "
                                          "Would you like to continue?");
    // No: the export ends without a merge.
    QDir(letters()).removeRecursively();
    script->answer(ui::vbNo);
    ExportCertificateData(term1, stream, 0, QStringLiteral("(All)"), QStringLiteral("t.dotx"), cert);
    ASSERT_EQ(script->shown().size(), 1);
    EXPECT_EQ(script->shown()[0].title, QStringLiteral("Unknown error"));
    // The folder is named, with the system's reason.
    EXPECT_EQ(script->shown()[0].text,
              prefix +
                  QStringLiteral("Err#76 - Path not found: there is no folder '%1' (No such file "
                                 "or directory)")
                      .arg(letters()) +
                  suffix);
    EXPECT_EQ(script->shown()[0].buttons, ui::vbYesNo);
    EXPECT_EQ(script->shown()[0].icon, ui::vbExclamation);
    EXPECT_TRUE(merges.isEmpty());
    EXPECT_FALSE(ui::Hourglass::isShown());
    // Yes when the data file could not be made: every later step needs it, so the export ends
    // there too, without a box for each line it could not write.
    script->answer(ui::vbYes);
    ExportCertificateData(term1, stream, 0, QStringLiteral("(All)"), QStringLiteral("t.dotx"),
                          cert);
    ASSERT_EQ(script->shown().size(), 2);
    EXPECT_EQ(script->shown()[1].text, script->shown()[0].text);
    EXPECT_TRUE(merges.isEmpty());
    EXPECT_EQ(script->pending(), 0);

    // Yes: the next step runs with what the failed one left (no columns).
    QDir().mkpath(letters());
    exec(QStringLiteral("UPDATE CertificateStream SET MaxCompetencies = Null"));
    script->answer(ui::vbYes);
    ExportCertificateData(term1, stream, 0, QStringLiteral("Tuesday"), QStringLiteral("t.dotx"),
                          cert);
    ASSERT_EQ(script->shown().size(), 3);
    EXPECT_EQ(script->shown()[2].text,
              prefix + QStringLiteral("Err#94 - Invalid use of Null") + suffix);
    ASSERT_EQ(merges.size(), 1);
    // The custom block keeps its filled cells beyond the column count.
    EXPECT_EQ(linesOf(merges[0].data),
              QStringList({QStringLiteral("Name,Cert,Comment,Instructor"),
                           QStringLiteral("Cat Fox,%1,O,O,O,,Al Cy").arg(cert)}));
}

// A data file the disk had no room for is told as the failing step it is, never merged as if
// whole.
TEST_F(Export, ADataFileCutShortIsToldBeforeAnyMerge)
{
    script->answer(ui::vbNo);
    {
        ovix::test::FileSizeLimit full(40);
        ExportCertificateData(term1, stream, 0, QStringLiteral("(All)"), QStringLiteral("t.dotx"),
                              cert);
    }
    ASSERT_EQ(script->shown().size(), 1);
    EXPECT_EQ(script->shown()[0].title, QStringLiteral("Unknown error"));
    // The file is named, with the system's reason.
    const QStringList files = dataFiles();
    ASSERT_EQ(files.size(), 1);
    EXPECT_EQ(script->shown()[0].text,
              QStringLiteral("An error occurred when creating the Certificate data.\r\nErr#75 - "
                             "Path/File access error: '%1/%2' could not be written (File too "
                             "large).\r\n\r\nOvix can attempt to continue if you wish. Would you "
                             "like to continue?")
                  .arg(letters(), files[0]))
        << script->shown()[0].text.toStdString();
    EXPECT_TRUE(merges.isEmpty());
    EXPECT_FALSE(ui::Hourglass::isShown());
}

TEST_F(Export, AStreamAndACertificateNamedWithQuotesAreFound)
{
    const qint32 kids = addStream(QStringLiteral("Kids' Stream"), 3);
    const qint32 gold = addCert(QStringLiteral("Gold \"Star\""), kids);
    addLink(gold, starfish, 1, 0, row);
    ASSERT_EQ(GetStreamIdForDescription(QStringLiteral("Kids' Stream")), kids);
    ASSERT_EQ(GetCertIdForName(QStringLiteral("Gold \"Star\"")), gold);
    ExportCertificateData(term1, kids, 0, QStringLiteral("(All)"), QStringLiteral("t.dotx"), gold);
    EXPECT_TRUE(script->shown().isEmpty());
    ASSERT_EQ(merges.size(), 1);
    QStringList lines = linesOf(merges[0].data).mid(1);
    std::sort(lines.begin(), lines.end());
    EXPECT_EQ(lines,
              QStringList({expectedLine(QStringLiteral("ann"), gold).replace(",O,O,O,", ",,,,"),
                           QStringLiteral("Cat Fox,%1,P,P,P,,,,,Al Cy").arg(gold)}));
}

TEST_F(Export, AFailedStreamLookUpSaysSoAndGivesNoStream)
{
    runSqlite("ALTER TABLE CertificateStream RENAME TO StreamsGone");
    script->answer(ui::vbOK);
    EXPECT_EQ(GetStreamIdForDescription(QStringLiteral("Learn to Swim")), 0);
    ASSERT_EQ(script->shown().size(), 1);
    EXPECT_EQ(script->shown()[0].title, QStringLiteral("Oops!"));
    EXPECT_EQ(script->shown()[0].icon, ui::vbExclamation);
    EXPECT_TRUE(script->shown()[0].text.startsWith(QStringLiteral(
        "An error occurred when obtaining the ID of the certificate stream.\r\nErr#")));
    EXPECT_TRUE(script->shown()[0].text.endsWith(
        QStringLiteral(".\r\nThe certificates may not be export correctly.")));
}

TEST_F(Export, TheSampleFileExportsCertificatesForItsCurrentTerm)
{
    const QString sample = dir.path() + QStringLiteral("/sample.mdb");
    SampleData::Generate(sample, SampleData::Options{});
    Global::DropDbConnection();
    Global::DbConnection().open(jet::connectionStringFor(sample));
    const qint32 starfishCert = GetCertIdForName(QStringLiteral("Starfish Certificate"));
    ASSERT_NE(starfishCert, 0);
    const qint32 learnToSwim = GetStreamIdForDescription(QStringLiteral("Learn to Swim"));
    // The current term (its assessments placed ahead) and the last (assessed).
    const qint32 current = value(QStringLiteral("SELECT Max(ProgramID) FROM Programs")).toInt();
    for (const qint32 program : {current, current - 1}) {
        SCOPED_TRACE(program);
        merges.clear();
        const int assessments =
            count(QStringLiteral("SELECT AssessmentID FROM Assessments INNER JOIN Classes ON "
                                 "Assessments.ClassID = Classes.ClassID WHERE Classes.ProgramID = "
                                 "%1 AND Assessments.LevelID = 2")
                      .arg(program));
        ASSERT_GT(assessments, 0);
        ExportCertificateData(program, learnToSwim, 0, QStringLiteral("(All)"),
                              QStringLiteral("t.dotx"), starfishCert);
        EXPECT_TRUE(script->shown().isEmpty());
        ASSERT_EQ(merges.size(), 1);
        const office::MergeData data = office::ParseCsv(merges[0].data);
        EXPECT_EQ(data.fields.size(), 24);
        EXPECT_EQ(data.records.size(), assessments);
        int achieved = 0;
        for (int r = 0; r < int(data.records.size()); ++r) {
            const QStringList &record = data.records[r];
            EXPECT_EQ(record.size(), 24);
            EXPECT_FALSE(data.value(r, QStringLiteral("Name")).isEmpty());
            EXPECT_FALSE(data.value(r, QStringLiteral("Instructor")).isEmpty());
            // Starfish has four skills and Seahorse, the next level, four: an achieved
            // line shows four marks and four skills to do.
            achieved += record.mid(2, 10).join(',') == QStringLiteral("P,P,P,P,,,,,,") &&
                        record.mid(12, 10).join(',') == QStringLiteral("O,O,O,O,,,,,,");
        }
        EXPECT_EQ(achieved > 0, program != current);
    }
}
