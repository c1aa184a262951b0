/*
 * Checks how a certificate's data is put together: the cells of its two blocks, the header, the
 * data line and the file they are written to. A stream holds certificates and a column count, and
 * a link joins a certificate, a level, a result and a block to a row of entries. The fixture
 * supplies one assessment with known marks, and the tests lay out streams, rows and links around
 * it. Block cells come from two functions that have to agree, so they are compared with each other
 * as well as with written-out results.
 */
#include "assessments/certificatefixture.h"
#include "assessments/certificates.h"
#include "core/centresettings.h"
#include "core/globalsettings.h"
#include "platform/office/csv.h"
#include "platform/vb/error.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

using namespace imodAssessments;

namespace {

class Layout : public CertificateTest
{
protected:
    void SetUp() override
    {
        CertificateTest::SetUp();
        starfish = addLevel(QStringLiteral("Starfish"));
        for (const char *c : {"Floats", "Kicks", "Glides", "Dives"})
            addCriterion(starfish, QString::fromLatin1(c));
        const qint32 ann = addStudent(QStringLiteral("Ann"), QStringLiteral("Lee"));
        cls = addClass(addProgram(QStringLiteral("Term 1")));
        assessment = addAssessment(ann, cls, starfish, 1);
        // A mark of 1 is printed as "P" and 0 as "O". Floats and Kicks differ, so cells in the
        // wrong order are noticed.
        addCrit(assessment, QStringLiteral("Floats"), 1);
        addCrit(assessment, QStringLiteral("Kicks"), 0);
        // The engine compares names without regard to case.
        addCrit(assessment, QStringLiteral("glides"), 1);
        // "Dives" was called "Dive" when the assessment was made.
        addCrit(assessment, QStringLiteral("Dive"), 1);
    }
    // Changes the stored result only and leaves the marks alone, so one assessment serves both the
    // achieved and the not yet competent cases.
    void setPass(qint32 id, int pass)
    {
        exec(QStringLiteral("UPDATE Assessments SET PassLevel = %1 WHERE AssessmentID = %2")
                 .arg(pass)
                 .arg(id));
    }
    qint32 starfish = 0, cls = 0, assessment = 0;
};

// pass is written to the assessment and to the link alike, and columns is both the stream's count
// and the count asked for. An entry names a criterion or, with a null name, carries a fixed text.
// In expected each cell ends with a comma, so four empty cells are four commas.
struct BlockCase
{
    const char *name;
    std::vector<CertificateTest::Entry> entries;
    bool linked;
    int useCustom, customValue;
    int pass, columns;
    const char *expected;
};

} // namespace

TEST_F(Layout, OneBlockOfAnAssessment)
{
    using E = CertificateTest::Entry;
    const std::vector<E> three = {{"Floats"}, {"Kicks"}, {"Glides"}};
    const std::vector<E> withCustom = {{"Floats"}, {nullptr, "Y"}, {"Kicks"}};
    // CustomValue is five characters: a comma, a quote and a line break fit.
    const std::vector<E> quoted = {{"Floats"}, {nullptr, ",\"\r\nb"}};
    // With useCustom 1 the row's entries are only counted, and each gets the same cell: "P" for
    // value 1, "O" for 0, empty for other values. Such a row may run past the column count: three
    // entries in two columns give "P,P,P,". Rows read from marks are cut instead, "P,Y,". A
    // criterion without a mark keeps its place: Dives stays empty and Kicks is still third in
    // "P,,O,,,".
    const BlockCase cases[] = {
        {"no link: empty cells", three, false, 0, 0, 1, 4, ",,,,"},
        {"custom value 1 over a row of three", three, true, 1, 1, 1, 5, "P,P,P,,,"},
        {"custom value 0", three, true, 1, 0, 1, 5, "O,O,O,,,"},
        {"custom value 7", three, true, 1, 7, 1, 5, ",,,,,"},
        {"a link flag neither 0 nor 1", three, true, 2, 1, 1, 5, ",,,,,"},
        {"a custom row longer than the count is kept", three, true, 1, 1, 1, 2, "P,P,P,"},
        {"marks and a custom entry", withCustom, true, 0, 0, 1, 5, "P,Y,O,,,"},
        {"more entries than columns", withCustom, true, 0, 0, 1, 2, "P,Y,"},
        {"a custom value quoted as a data file's field", quoted, true, 0, 0, 1, 3,
         "P,\",\"\"\r\nb\",,"},
        {"a renamed criterion keeps the later columns",
         {{"Floats"}, {"Dives"}, {"Kicks"}},
         true,
         0,
         0,
         1,
         5,
         "P,,O,,,"},
        {"names matched without regard to case", {{"Glides"}}, true, 0, 0, 1, 3, "P,,,"},
        {"not yet competent: the entries of its own links", three, true, 0, 0, 0, 3, "P,O,P,"},
    };
    for (const BlockCase &c : cases) {
        SCOPED_TRACE(c.name);
        // Removes the stream, certificate and links of the case before, which could otherwise fill
        // blocks meant to be empty.
        clearLayout();
        setPass(assessment, c.pass);
        const qint32 stream = addStream(QStringLiteral("Learn to Swim"), c.columns);
        const qint32 cert = addCert(QStringLiteral("Starfish Certificate"), stream);
        const qint32 row = addRow(starfish, c.entries);
        // The row is passed twice: once for its entries and once as the row whose length counts
        // when the custom value applies.
        if (c.linked)
            addLink(cert, starfish, c.pass, 0, row, c.useCustom, c.customValue, row);
        EXPECT_EQ(GetStreamMaxCompetencies(stream), c.columns);
        EXPECT_EQ(GetCertRowCells(assessment, starfish, 0, c.pass, stream, c.columns),
                  QString::fromLatin1(c.expected));
        // The export's reading of the same block, from fewer statements.
        EXPECT_EQ(CertificateBlockCells(assessment, starfish, 0, c.pass, stream, c.columns),
                  QString::fromLatin1(c.expected));
        // Nothing links the other block.
        EXPECT_EQ(GetCertRowCells(assessment, starfish, 1, c.pass, stream, c.columns),
                  QString(c.columns, QLatin1Char(',')));
    }
}

TEST_F(Layout, EachResultTakesTheLinksOfItsOwnResult)
{
    const qint32 bob = addStudent(QStringLiteral("Bob"), QStringLiteral("Ray"));
    // Bob's result is 0 and his marks are the reverse of Ann's, so a mix-up of the two assessments
    // shows in the cells.
    const qint32 failed = addAssessment(bob, cls, starfish, 1, QStringLiteral("2026-03-01"), 0);
    addCrit(failed, QStringLiteral("Floats"), 0);
    addCrit(failed, QStringLiteral("Kicks"), 1);

    const qint32 stream = addStream(QStringLiteral("Learn to Swim"), 3);
    const qint32 cert = addCert(QStringLiteral("Starfish Certificate"), stream);
    // Achieved: the criteria's marks in the Pass block, the next steps as "O".
    const qint32 marks = addRow(starfish, {{"Floats"}, {"Kicks"}});
    addLink(cert, starfish, 1, 0, marks);
    // The custom value 0 prints "O" for both entries of the row, whatever the marks say.
    addLink(cert, starfish, 1, 1, marks, 1, 0, marks);
    // Not yet competent: its marks in the NextA block only.
    const qint32 other = addCert(QStringLiteral("Starfish Report"), stream);
    addLink(other, starfish, 0, 1, marks);

    // Two rows linked to one block: the entries of both, row after row, each looked up
    // by its count in that order (2 and 3 here), which the second row's entries (0 and
    // 1) never have: empty cells.
    const qint32 second = addRow(starfish, {{nullptr, "Z"}, {"Glides"}});
    const qint32 third = addCert(QStringLiteral("Starfish Extra"), stream);
    addLink(third, starfish, 0, 1, second);
    // The first row's two entries give "O,P,", and the three columns left are padded with empty
    // cells.
    EXPECT_EQ(GetCertRowCells(failed, starfish, 1, 0, stream, 5), QStringLiteral("O,P,,,,"));
    // Twelve combinations, compared while two rows are still linked to one block. The counts lie
    // below, at and above the stream's own 3, so cutting and padding are both covered.
    for (const qint32 id : {assessment, failed})
        for (int block : {0, 1})
            for (int columns : {1, 3, 5}) {
                const int pass = id == failed ? 0 : 1;
                EXPECT_EQ(CertificateBlockCells(id, starfish, block, pass, stream, columns),
                          GetCertRowCells(id, starfish, block, pass, stream, columns))
                    << id << " " << block << " " << columns;
            }
    // From here on each linked block has one row again.
    exec(QStringLiteral("DELETE FROM CertRowLink WHERE CertID = %1").arg(third));

    EXPECT_EQ(GetCertRowCells(assessment, starfish, 0, 1, stream, 3), QStringLiteral("P,O,,"));
    EXPECT_EQ(GetCertRowCells(assessment, starfish, 1, 1, stream, 3), QStringLiteral("O,O,,"));
    // The Pass block has a link, but for result 1 only, so an assessment with result 0 gets empty
    // cells from it.
    EXPECT_EQ(GetCertRowCells(failed, starfish, 0, 0, stream, 3), QStringLiteral(",,,"));
    // The link of another certificate of the stream serves too.
    EXPECT_EQ(GetCertRowCells(failed, starfish, 1, 0, stream, 3), QStringLiteral("O,P,,"));
    // A stream without the certificates gets nothing.
    const qint32 elsewhere = addStream(QStringLiteral("Squad"), 3);
    EXPECT_EQ(GetCertRowCells(assessment, starfish, 0, 1, elsewhere, 3), QStringLiteral(",,,"));
}

TEST_F(Layout, NamesWithQuotesAreFound)
{
    const qint32 kids = addStream(QStringLiteral("Kids' Stream"), 4);
    const qint32 gold = addCert(QStringLiteral("Gold \"Star\""), kids);
    // The apostrophe and the double quotes would end a text literal in a statement if they were
    // put in as they are. A name that isn't found gives 0, not an error.
    EXPECT_EQ(FindStreamIdForDescription(QStringLiteral("Kids' Stream")), kids);
    EXPECT_EQ(GetCertIdForName(QStringLiteral("Gold \"Star\"")), gold);
    EXPECT_EQ(FindStreamIdForDescription(QStringLiteral("Nobody's")), 0);
    EXPECT_EQ(GetCertIdForName(QStringLiteral("None")), 0);
    // A name used by two streams: each stream finds its own certificate.
    const qint32 squad = addStream(QStringLiteral("Squad"), 4);
    const qint32 squadGold = addCert(QStringLiteral("Gold \"Star\""), squad);
    EXPECT_EQ(GetCertIdForName(QStringLiteral("Gold \"Star\""), kids), gold);
    EXPECT_EQ(GetCertIdForName(QStringLiteral("Gold \"Star\""), squad), squadGold);
    // Counts on ids that go up by one: kids and squad are the two streams, so kids + 2 is none. An
    // unknown stream gives 0, unlike the empty count below.
    EXPECT_EQ(GetStreamMaxCompetencies(kids + 2), 0);
    // An empty column count is an error of the layout, not 0.
    exec(QStringLiteral("UPDATE CertificateStream SET MaxCompetencies = Null"));
    EXPECT_THROW(GetStreamMaxCompetencies(kids), vb::Error);
}

TEST(CertificateData, HeaderNamesTheMergeFields)
{
    // The Pass columns come first as a group, then the NextA columns, in the order in which a data
    // line carries its two blocks. For n columns that makes 2n + 4 names.
    EXPECT_EQ(CertificateHeader(3),
              QStringLiteral("Name,Cert,Pass1,Pass2,Pass3,NextA1,NextA2,NextA3,Comment,Instructor"));
    EXPECT_EQ(CertificateHeader(0), QStringLiteral("Name,Cert,Comment,Instructor"));
}

TEST(CertificateData, ADataLineIsOneRecordReadBackAsTyped)
{
    struct Case
    {
        const char *name, *comment, *instructors;
        const char *line;         // as written
        const char *readComment;  // as read back
    };
    // Fields are quoted only when they hold a comma or a quote, and inner quotes are doubled. Line
    // breaks in a comment are dropped with nothing in their place: then, swim and home become
    // "thenswimhome".
    const Case cases[] = {
        {"Ann Lee", "Well done", "Jo Bo", "Ann Lee,7,P,O,,,Well done,Jo Bo", "Well done"},
        {"O'Brien, <b>&amp; #1", "Say \"hi\",\nthen\r\nswim\rhome", "Jo Bo and Al Cy",
         "\"O'Brien, <b>&amp; #1\",7,P,O,,,\"Say \"\"hi\"\",thenswimhome\",Jo Bo and Al Cy",
         "Say \"hi\",thenswimhome"},
        {"Q \"Quote\" Lee", "", "(none)", "\"Q \"\"Quote\"\" Lee\",7,P,O,,,,(none)", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The blocks already end in a comma: "P,O," and ",," go in unchanged between the number 7
        // and the comment, which gives "7,P,O,,,Well done".
        const QString line = CertificateDataLine(
            QString::fromUtf8(c.name), 7, QStringLiteral("P,O,"), QStringLiteral(",,"),
            QString::fromUtf8(c.comment), QString::fromUtf8(c.instructors));
        EXPECT_EQ(line, QString::fromUtf8(c.line));
        const office::MergeData data =
            office::ParseCsv((CertificateHeader(2) + QStringLiteral("\r\n") + line).toUtf8());
        ASSERT_EQ(data.records.size(), 1);
        // Two columns make 2 * 2 + 4 = 8 fields, so no comma inside a name or comment has split
        // one.
        EXPECT_EQ(data.records[0].size(), 8);
        EXPECT_EQ(data.value(0, QStringLiteral("Name")), QString::fromUtf8(c.name));
        EXPECT_EQ(data.value(0, QStringLiteral("Comment")), QString::fromUtf8(c.readComment));
        EXPECT_EQ(data.value(0, QStringLiteral("Instructor")), QString::fromUtf8(c.instructors));
    }
}

TEST_F(Layout, TheDataFileIsANewFileInTheLettersFolder)
{
    const QString data = dir.path() + QStringLiteral("/data");
    QDir().mkpath(data);
    Global::CentreSettings().setDataFilesDirectory(data);
    QFile file;
    // The Letters folder is made by the template chooser: without it, no file.
    EXPECT_THROW(GetLettersCsvPath(file), vb::Error);
    QDir().mkpath(data + QStringLiteral("/Letters"));
    // The call opens the file it is given and returns the path, so the lines below can be written
    // at once.
    const QString path = GetLettersCsvPath(file);
    // The name is four pairs of a letter and a digit. The folder is escaped because a path may
    // hold characters with a meaning in a pattern.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^") +
                                   QRegularExpression::escape(data + QStringLiteral("/Letters/")) +
                                   QStringLiteral("([a-z][0-9]){4}\\.csv$"))
                    .match(path)
                    .hasMatch())
        << path.toStdString();
    WriteCsvLine(file, CertificateHeader(1));
    WriteCsvLine(file, QStringLiteral("Zoë,1,P,,,"));
    // Closing writes out what is still buffered, before the second QFile reads the file.
    file.close();
    QFile back(path);
    ASSERT_TRUE(back.open(QIODevice::ReadOnly));
    // Compares the whole content: UTF-8 without a byte order mark, and a CR LF that WriteCsvLine
    // adds after each line.
    EXPECT_EQ(back.readAll(), QStringLiteral("Name,Cert,Pass1,NextA1,Comment,Instructor\r\n"
                                             "Zoë,1,P,,,\r\n")
                                  .toUtf8());
}
