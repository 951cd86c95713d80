#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QString>
#include <QStringList>
#include <chrono>
#include <optional>

// Checks a new launcher bundle before it replaces the installed one: its code signature must be
// valid, it must satisfy the designated requirement of the running launcher's own bundle (so only
// the same maker's builds pass), and Gatekeeper must accept it. Without a running bundle whose
// requirement can be read, nothing passes. A check whose tool cannot be started, fails, crashes,
// overruns the limit or prints something unreadable does not pass.
class SelfUpdateSignatureCheck
{
public:
    SelfUpdateSignatureCheck(QString codesignTool, QString spctlTool,
                             std::chrono::milliseconds limit);

    QCoro::Task<bool> accepts(QString bundle, std::optional<QString> runningBundle) const;

private:
    QCoro::Task<bool> passes(QString tool, QStringList arguments) const;
    QCoro::Task<std::optional<QString>> designatedRequirement(QString runningBundle) const;
    // The tool's standard output when it started and ended with exit code 0 within the limit.
    QCoro::Task<std::optional<QByteArray>> successfulOutput(QString tool,
                                                            QStringList arguments) const;

    QString _codesignTool;
    QString _spctlTool;
    std::chrono::milliseconds _limit;
};
