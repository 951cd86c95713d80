#pragma once

#include <QString>
#include <QStringList>
#include <optional>

// A semantic version MAJOR.MINOR.PATCH[-pre-release][+build]. Ordered by Semantic Versioning 2.0.0
// precedence, with build metadata counting too: when all else is equal, a version without build
// metadata is lower, and two build lists compare like pre-release lists (so 1.0.0+2 > 1.0.0).
class SemanticVersion
{
public:
    SemanticVersion() = default;
    SemanticVersion(qint64 major, qint64 minor, qint64 patch, QStringList preRelease = {},
                    QStringList build = {});

    // The whole text must be a version: no spaces, prefixes, or two- or four-part forms;
    // each number must fit a signed 64-bit integer.
    static std::optional<SemanticVersion> parse(const QString &text);

    qint64 major() const { return _major; }
    qint64 minor() const { return _minor; }
    qint64 patch() const { return _patch; }
    const QStringList &preRelease() const { return _preRelease; }
    const QStringList &build() const { return _build; }

    int compare(const SemanticVersion &other) const;

    bool operator<(const SemanticVersion &other) const { return compare(other) < 0; }
    bool operator>(const SemanticVersion &other) const { return compare(other) > 0; }
    bool operator<=(const SemanticVersion &other) const { return compare(other) <= 0; }
    bool operator>=(const SemanticVersion &other) const { return compare(other) >= 0; }
    bool operator==(const SemanticVersion &other) const { return compare(other) == 0; }

    QString toString() const;

private:
    qint64 _major = 0;
    qint64 _minor = 0;
    qint64 _patch = 0;
    QStringList _preRelease;
    QStringList _build;
};
