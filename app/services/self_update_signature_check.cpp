/*
 * Runs the system's codesign and spctl tools one after another and turns their exit codes into a
 * single yes or no. accepts() makes up to four runs and stops at the first that fails: verify the
 * new bundle, read the running bundle's requirement, verify the new bundle against it, and ask for
 * the system's assessment. The runs go through successfulOutput(), which turns tool failures into
 * an empty result, so a failure reads as a refusal. The limit applies to each run, not to the
 * whole check.
 */
#include "services/self_update_signature_check.h"

#include "support/errors.h"
#include "support/process_runner.h"

namespace {

const QString kDesignatedPrefix = QStringLiteral("designated => ");

// codesign prints "designated => <requirement>", as a comment ("# designated => …") when the
// requirement is the implicit one.
std::optional<QString> parseDesignatedRequirement(const QByteArray &output)
{
    // The line `# designated => identifier "x"` loses its "#" and then its prefix, leaving
    // `identifier "x"`. Other lines are skipped, and a prefix with nothing after it does not end
    // the search.
    for (const QByteArray &rawLine : output.split('\n')) {
        QString line = QString::fromUtf8(rawLine).trimmed();
        if (line.startsWith(QLatin1Char('#')))
            line = line.mid(1).trimmed();
        if (!line.startsWith(kDesignatedPrefix))
            continue;
        const QString requirement = line.mid(kDesignatedPrefix.size()).trimmed();
        if (!requirement.isEmpty())
            return requirement;
    }
    return std::nullopt;
}

} // namespace

SelfUpdateSignatureCheck::SelfUpdateSignatureCheck(QString codesignTool, QString spctlTool,
                                                   std::chrono::milliseconds limit)
    : _codesignTool(std::move(codesignTool)), _spctlTool(std::move(spctlTool)), _limit(limit)
{
}

QCoro::Task<bool> SelfUpdateSignatureCheck::accepts(QString bundle,
                                                    std::optional<QString> runningBundle) const
{
    const QStringList verify{QStringLiteral("--verify"), QStringLiteral("--deep"),
                             QStringLiteral("--strict")};
    const QStringList verifyBundle = verify + QStringList{bundle};
    // Without a running bundle the condition is decided before the co_await, so no tool is
    // started.
    if (!runningBundle || !co_await passes(_codesignTool, verifyBundle))
        co_return false;
    const std::optional<QString> requirement = co_await designatedRequirement(*runningBundle);
    if (!requirement)
        co_return false;
    // The "=" after -R tells codesign that the requirement itself follows, not the path of a file
    // holding it.
    const QStringList verifyAgainstRequirement =
        verify + QStringList{QStringLiteral("-R=") + *requirement, bundle};
    if (!co_await passes(_codesignTool, verifyAgainstRequirement))
        co_return false;
    const QStringList assess{QStringLiteral("--assess"), QStringLiteral("--type"),
                             QStringLiteral("execute"), bundle};
    co_return co_await passes(_spctlTool, assess);
}

QCoro::Task<bool> SelfUpdateSignatureCheck::passes(QString tool, QStringList arguments) const
{
    // Tests that there is a result, not that it has text: a successful codesign --verify may print
    // nothing.
    co_return (co_await successfulOutput(std::move(tool), std::move(arguments))).has_value();
}

QCoro::Task<std::optional<QString>>
SelfUpdateSignatureCheck::designatedRequirement(QString runningBundle) const
{
    // The "-" after -r sends the requirement to standard output, the one stream that
    // successfulOutput() returns.
    const QStringList display{QStringLiteral("-d"), QStringLiteral("-r-"), runningBundle};
    const std::optional<QByteArray> output = co_await successfulOutput(_codesignTool, display);
    co_return output ? parseDesignatedRequirement(*output) : std::nullopt;
}

QCoro::Task<std::optional<QByteArray>>
SelfUpdateSignatureCheck::successfulOutput(QString tool, QStringList arguments) const
{
    // Just these two errors become "no output"; another exception passes on to the caller of
    // accepts().
    try {
        const ProcessResult result = co_await ProcessRunner::run(tool, arguments, _limit);
        if (result.exitCode == 0)
            co_return result.standardOutput;
    } catch (const ProcessError &) {
    } catch (const ProcessTimeoutError &) {
    }
    co_return std::nullopt;
}
