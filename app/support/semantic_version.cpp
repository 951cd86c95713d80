/*
 * Parses version text into three numbers and two identifier lists, orders versions and writes them
 * back as text. One regular expression checks the whole form, and its captures are then converted
 * and split at the dots. Comparison goes from the major number down to the build list and stops at
 * the first difference; both lists share the same identifier rules, but an empty pre-release list
 * ranks high while an empty build list ranks low.
 */
#include "support/semantic_version.h"

#include <QRegularExpression>

namespace {

// Compiled once, on first use. Captures 1 to 3 are the numbers, 4 the pre-release and 5 the build
// text, without their leading '-' or '+'.
const QRegularExpression &versionPattern()
{
    // \A and \z bind to the very ends of the text: "$" would also match before a final line break.
    static const QRegularExpression pattern(
        QStringLiteral("\\A([0-9]+)\\.([0-9]+)\\.([0-9]+)"
                       "(?:-([0-9A-Za-z-]+(?:\\.[0-9A-Za-z-]+)*))?"
                       "(?:\\+([0-9A-Za-z-]+(?:\\.[0-9A-Za-z-]+)*))?\\z"));
    return pattern;
}

// The pattern sets no bound on the digits, so a number such as 9223372036854775808 matches and is
// refused only here.
std::optional<qint64> parseNumber(const QString &digits)
{
    bool ok = false;
    const qint64 value = digits.toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return value;
}

bool isNumeric(const QString &identifier)
{
    for (const QChar c : identifier) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    return true;
}

QString withoutLeadingZeros(const QString &digits)
{
    qsizetype first = 0;
    // Stops before the last digit, so "007" gives "7" and "000" gives "0" rather than an empty
    // text.
    while (first < digits.size() - 1 && digits[first] == QLatin1Char('0'))
        ++first;
    return digits.mid(first);
}

// Numeric identifiers compare as numbers (of any length) and rank below the others;
// the rest compare by character codes.
int compareIdentifiers(const QString &left, const QString &right)
{
    const bool leftNumeric = isNumeric(left);
    const bool rightNumeric = isNumeric(right);
    if (leftNumeric != rightNumeric)
        return leftNumeric ? -1 : 1;
    if (leftNumeric) {
        const QString a = withoutLeadingZeros(left);
        const QString b = withoutLeadingZeros(right);
        // With leading zeros gone, the longer number is the larger: "10" beats "9" without any
        // conversion that could overflow. At equal length, character order is numeric order. "01"
        // and "1" therefore compare as equal.
        if (a.size() != b.size())
            return a.size() < b.size() ? -1 : 1;
        return a.compare(b);
    }
    return left.compare(right);
}

// A shorter list that is a prefix of the longer is lower.
int compareLists(const QStringList &left, const QStringList &right)
{
    const qsizetype shared = std::min(left.size(), right.size());
    for (qsizetype i = 0; i < shared; ++i) {
        // QString::compare() promises only a sign, so the result is reduced to -1 or 1.
        if (const int order = compareIdentifiers(left[i], right[i]))
            return order < 0 ? -1 : 1;
    }
    if (left.size() == right.size())
        return 0;
    return left.size() < right.size() ? -1 : 1;
}

int compareNumbers(qint64 left, qint64 right)
{
    return left < right ? -1 : (left > right ? 1 : 0);
}

} // namespace

SemanticVersion::SemanticVersion(qint64 major, qint64 minor, qint64 patch, QStringList preRelease,
                                 QStringList build)
    : _major(major), _minor(minor), _patch(patch), _preRelease(std::move(preRelease)),
      _build(std::move(build))
{
}

std::optional<SemanticVersion> SemanticVersion::parse(const QString &text)
{
    const QRegularExpressionMatch match = versionPattern().match(text);
    if (!match.hasMatch())
        return std::nullopt;
    const auto major = parseNumber(match.captured(1));
    const auto minor = parseNumber(match.captured(2));
    const auto patch = parseNumber(match.captured(3));
    if (!major || !minor || !patch)
        return std::nullopt;
    // An absent part is captured as empty text; splitting that would give a list with one empty
    // identifier, which compare() would take for a real part.
    const QString preRelease = match.captured(4);
    const QString build = match.captured(5);
    return SemanticVersion(*major, *minor, *patch,
                           preRelease.isEmpty() ? QStringList{}
                                                : preRelease.split(QLatin1Char('.')),
                           build.isEmpty() ? QStringList{} : build.split(QLatin1Char('.')));
}

int SemanticVersion::compare(const SemanticVersion &other) const
{
    if (const int order = compareNumbers(_major, other._major))
        return order;
    if (const int order = compareNumbers(_minor, other._minor))
        return order;
    if (const int order = compareNumbers(_patch, other._patch))
        return order;
    // A pre-release ranks below the release itself.
    if (_preRelease.isEmpty() != other._preRelease.isEmpty())
        return _preRelease.isEmpty() ? 1 : -1;
    // Identifiers are compared one by one, so rc.2 is below rc.10, and rc is below rc.1.
    if (const int order = compareLists(_preRelease, other._preRelease))
        return order;
    // Build metadata counts: none ranks below some.
    if (_build.isEmpty() != other._build.isEmpty())
        return _build.isEmpty() ? -1 : 1;
    return compareLists(_build, other._build);
}

QString SemanticVersion::toString() const
{
    // The numbers are printed from their parsed values, so "01.2.3" comes back as "1.2.3", while
    // identifiers keep their leading zeros.
    QString text = QStringLiteral("%1.%2.%3").arg(_major).arg(_minor).arg(_patch);
    if (!_preRelease.isEmpty())
        text += QLatin1Char('-') + _preRelease.join(QLatin1Char('.'));
    if (!_build.isEmpty())
        text += QLatin1Char('+') + _build.join(QLatin1Char('.'));
    return text;
}
