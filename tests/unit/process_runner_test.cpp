#include "await_task.h"
#include "fake_tool.h"
#include "support/errors.h"
#include "support/process_runner.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace std::chrono_literals;

TEST(ProcessRunner, RunsTheProgramDirectlyWithItsArguments)
{
    QTemporaryDir folder;
    FakeTool tool(folder.path(), QStringLiteral("tool"));
    tool.respond(3, "out put\n", "oops");
    const QStringList arguments{QStringLiteral("-c"), QStringLiteral("two words; $(rm -rf /)"),
                                QString()};
    const ProcessResult result = awaitTask(ProcessRunner::run(tool.path(), arguments));
    EXPECT_EQ(result.exitCode, 3);
    EXPECT_EQ(result.standardOutput, "out put\n");
    EXPECT_EQ(result.standardError, "oops");
    EXPECT_EQ(tool.invocations(), QList<QStringList>{arguments});
}

TEST(ProcessRunner, AMissingProgramAndAnOverrunFail)
{
    EXPECT_THROW(awaitTask(ProcessRunner::run(QStringLiteral("/no/such/tool"), {})), ProcessError);
    QTemporaryDir folder;
    FakeTool sleeper(folder.path(), QStringLiteral("sleeper"));
    sleeper.runShell("exec sleep 30");
    EXPECT_THROW(awaitTask(ProcessRunner::run(sleeper.path(), {}, 200ms)), ProcessError);
}

TEST(ProcessRunner, AProgramThatEndsAtOnceIsNotTakenForAnOverrun)
{
    for (int run = 0; run < 50; ++run) {
        EXPECT_EQ(awaitTask(ProcessRunner::run(QStringLiteral("true"), {})).exitCode, 0);
        EXPECT_EQ(awaitTask(ProcessRunner::run(QStringLiteral("true"), {}, 5s)).exitCode, 0);
    }
}
