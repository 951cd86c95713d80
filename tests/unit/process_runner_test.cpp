/*
 * Starts real child processes through ProcessRunner and checks their results, the time limit and
 * what becomes of processes they started themselves. FakeTool supplies scripts that record their
 * arguments, and awaitTask or awaitFailure waits for the outcome. Elapsed times are checked with
 * wide margins, so a slow machine does not fail the tests.
 */
#include "await_task.h"
#include "fake_tool.h"
#include "support/errors.h"
#include "support/process_runner.h"
#include "test_files.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// Whether the process has ended: gone, or a zombie waiting for its parent.
bool hasEnded(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    const QByteArray fields = stat.readAll();
    // The program name stands in parentheses and may itself hold spaces or a ')', so the state is
    // looked up after the last one: "17 (a) b) Z 1" gives "Z".
    return fields.mid(fields.lastIndexOf(')') + 2, 1) == "Z";
}

} // namespace

TEST(ProcessRunner, RunsTheProgramDirectlyWithItsArguments)
{
    QTemporaryDir folder;
    FakeTool tool(folder.path(), QStringLiteral("tool"));
    tool.respond(3, "out put\n", "oops");
    // A shell in between would split the second argument, expand its $( ) and lose the empty third
    // one. All three must arrive unchanged.
    const QStringList arguments{QStringLiteral("-c"), QStringLiteral("two words; $(rm -rf /)"),
                                QString()};
    const ProcessResult result = awaitTask(ProcessRunner::run(tool.path(), arguments, 20s));
    EXPECT_EQ(result.exitCode, 3);
    EXPECT_EQ(result.standardOutput, "out put\n");
    EXPECT_EQ(result.standardError, "oops");
    EXPECT_EQ(tool.invocations(), QList<QStringList>{arguments});
}

TEST(ProcessRunner, AMissingProgramFails)
{
    EXPECT_THROW(awaitTask(ProcessRunner::run(QStringLiteral("/no/such/tool"), {}, 20s)),
                 ProcessError);
}

// A tool that hangs, and what it started meanwhile, are killed at the limit; the failure names
// the tool and the limit.
TEST(ProcessRunner, AnOverrunKillsTheProgramAndWhatItStarted)
{
    QTemporaryDir folder;
    const QString childFile = folder.filePath(QStringLiteral("child"));
    FakeTool hdiutil(folder.path(), QStringLiteral("hdiutil"));
    // The script writes down its child's process id, then waits, so both are still running when
    // the limit is reached.
    hdiutil.runShell("sleep 300 &\necho $! > '" + childFile.toUtf8() + "'\nwait");

    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(awaitFailure(ProcessRunner::run(hdiutil.path(), {}, 1500ms)),
              QStringLiteral("Exception: hdiutil did not finish within 1.5 seconds."));
    // A little under 1500 ms, to allow for timer rounding.
    EXPECT_GE(clock.elapsed(), 1400);
    EXPECT_LT(clock.elapsed(), 10000);
    const qint64 child = TestFiles::read(childFile).trimmed().toLongLong();
    ASSERT_GT(child, 0);
    // Polled, because a killed process may take a moment to disappear.
    EXPECT_TRUE(QTest::qWaitFor([child] { return hasEnded(child); }, 5000))
        << "the tool's own child still runs";
}

// A tool that asks on standard input, or on the terminal, gets no answer to wait for.
TEST(ProcessRunner, AQuestionGetsEndOfFileAtOnce)
{
    QTemporaryDir folder;
    FakeTool asking(folder.path(), QStringLiteral("asking"));
    // Exit code 9 is reached only if read fails, be it from end of file or from a terminal that
    // cannot be opened. An answered question would exit with 0.
    const struct
    {
        const char *name;
        QByteArray script;
    } cases[] = {
        {"standard input", "printf 'Agree? [y/n] '\nread answer && exit 0\nexit 9"},
        {"the terminal", "printf 'Agree? [y/n] '\nread answer < /dev/tty && exit 0\nexit 9"},
    };
    for (const auto &testCase : cases) {
        asking.runShell(testCase.script);
        QElapsedTimer clock;
        clock.start();
        const ProcessResult result = awaitTask(ProcessRunner::run(asking.path(), {}, 20s));
        EXPECT_EQ(result.exitCode, 9) << testCase.name;
        EXPECT_EQ(result.standardOutput, "Agree? [y/n] ") << testCase.name;
        EXPECT_LT(clock.elapsed(), 10000) << testCase.name;
    }
}

TEST(ProcessRunner, AProgramThatEndsAtOnceIsNotTakenForAnOverrun)
{
    // Repeated, since a mix-up between a quick exit and the limit would depend on timing and might
    // not show in one run.
    for (int run = 0; run < 50; ++run)
        EXPECT_EQ(awaitTask(ProcessRunner::run(QStringLiteral("true"), {}, 5s)).exitCode, 0);
}
