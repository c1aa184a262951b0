#pragma once

#include "core/centresettings.h"
#include "core/envguard.h"
#include "core/globaldata.h"
#include "platform/jet/connection.h"
#include "sampledata/sampledata.h"
#include "support/tempdir.h"

#include <QDir>
#include <gtest/gtest.h>

// A generated practice data file (the sample size, the fixed day), open as the program's
// data file for each test; the test links ovix_sampledata.
class PracticeFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const QString path = QDir(dir.path()).filePath(QStringLiteral("default.mdb"));
        SampleData::Generate(path, SampleData::Options());
        Global::DatabaseType = QStringLiteral("Jet");
        Global::CurrentUserId = QStringLiteral("i");
        Global::CurrentDataFile = QStringLiteral("default.mdb");
        Global::CentreSettings().setDataFilesDirectory(dir.path());
        Global::DbConnection().open(jet::connectionStringFor(path));
    }
    void TearDown() override
    {
        Global::DropDbConnection();
        Global::DatabaseType.clear();
        Global::CurrentUserId.clear();
        Global::CurrentDataFile.clear();
        Global::CentreSettings().setDataFilesDirectory({});
    }

    ovix::test::TempDir dir;
    EnvGuard home{"OVIXIAN_HOME", (dir.path() + "/home").toUtf8()};
};
