#pragma once

#include "models/app_release.h"

#include <QCoroTask>
#include <QString>
#include <chrono>

// Checks the application bundle of an update image before anything is changed: it must be a
// folder of its own, not a link to one; every link inside it must point to a place inside it;
// and its CFBundleShortVersionString, read with PlistBuddy, must be a version that is not lower
// than the release's (build metadata left out on both sides), so an image cannot roll the
// launcher back. Each refusal fails with a GeneralException that names what was refused.
class SelfUpdateBundleCheck
{
public:
    // PlistBuddy runs for `plistBuddyLimit` at most.
    SelfUpdateBundleCheck(QString plistBuddy, std::chrono::milliseconds plistBuddyLimit);

    QCoro::Task<void> check(QString bundle, AppRelease release) const;

private:
    static void checkLinks(const QString &bundle);
    QCoro::Task<void> checkVersion(QString bundle, AppRelease release) const;

    QString _plistBuddy;
    std::chrono::milliseconds _plistBuddyLimit;
};
