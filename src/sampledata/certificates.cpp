// The certificate layout: one stream of ten columns with a certificate per award
// level. An achieved level shows its skills' marks in the Pass block and the next
// level's skills as still to do ("O") in the NextA block; a level not yet achieved
// shows its marks in both blocks.
#include "generator.h"
#include "platform/jet/connection.h"

namespace SampleData::detail {

void Generator::certificateLayout()
{
    TableWriter streams(db, QStringLiteral("CertificateStream"),
                        {"StreamID", "Description", "MaxCompetencies"});
    TableWriter certs(db, QStringLiteral("Cert"), {"CertID", "CertName", "StreamID"});
    TableWriter rows(db, QStringLiteral("CertRow"), {"CertRowID", "RowName"});
    TableWriter entries(db, QStringLiteral("CertCrit"),
                        {"CertRowID", "Sequence", "LevelCritID", "UseCustomValue", "CustomValue"});
    TableWriter links(db, QStringLiteral("CertRowLink"),
                      {"CertID", "LevelID", "IncludeWhen", "Sequence", "CertRowID",
                       "UseCustomValue", "CustomValue", "ColumnCountFrom"});

    const qint64 stream = 1;
    streams.add({number(stream), text("Learn to Swim"), number(qint64(10))});
    // Certificate, row and level share their number.
    for (const Level &level : levels) {
        const qint64 id = level.levelId;
        certs.add({number(id), text(level.name + QStringLiteral(" Certificate")), number(stream)});
        rows.add({number(id), text(level.name + QStringLiteral(" skills"))});
        for (int k = 0; k < int(level.criterionIds.size()); ++k)
            entries.add({number(id), number(qint64(k)),
                         number(qint64(level.criterionIds[size_t(k)])), number(qint64(0)),
                         text(QString())});
    }
    for (size_t i = 0; i < levels.size(); ++i) {
        const qint64 id = levels[i].levelId;
        // The top level has no next one: its own skills stand in.
        const qint64 next = i + 1 < levels.size() ? levels[i + 1].levelId : id;
        auto link = [&](int includeWhen, int block, qint64 row, int custom, int value,
                        qint64 countFrom) {
            links.add({number(id), number(id), number(qint64(includeWhen)), number(qint64(block)),
                       number(row), number(qint64(custom)), number(qint64(value)),
                       number(countFrom)});
        };
        link(1, 0, id, 0, 0, 0);
        link(1, 1, next, 1, 0, next);
        link(0, 0, id, 0, 0, 0);
        link(0, 1, id, 0, 0, 0);
    }
}

} // namespace SampleData::detail
