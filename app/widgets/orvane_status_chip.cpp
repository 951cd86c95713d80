/*
 * Turns an install state and a coming-soon flag into a label and colours, and draws them as a
 * chip. chipFor() makes that choice for both users: rebuild() copies its result into the fields
 * that sizeHint() and paintEvent() read, and labelFor() returns the label alone without needing a
 * widget.
 */
#include "widgets/orvane_status_chip.h"

#include "theme/orvane_theme.h"
#include "widgets/accessible_role.h"

#include <QPainter>
#include <variant>

namespace {

constexpr int chipHeight = 28;
constexpr int horizontalPadding = 12;
constexpr int labelSize = 12;

// A chip with a 1-pixel border and no fill.
struct OutlineChip
{
    QString label;
    QColor borderColor;
    QColor textColor;
};

// A chip filled with one colour, without a border.
struct FilledChip
{
    QString label;
    QColor fillColor;
    QColor textColor;
};

// The first row that applies: coming soon (unless up to date), then one chip per state.
std::variant<OutlineChip, FilledChip> chipFor(InstallState state, bool comingSoon)
{
    const OrvaneTheme::ChipColors colours = OrvaneTheme::dark().chips;
    // With the flag set, updateAvailable gives "Coming soon", while upToDate goes on to the switch
    // and gives "Up to date".
    if (comingSoon && state != InstallState::upToDate)
        return OutlineChip{QStringLiteral("Coming soon"), colours.neutralBorder,
                           colours.neutralText};
    switch (state) {
    case InstallState::notInstalled:
        return OutlineChip{QStringLiteral("Not installed"), colours.neutralBorder,
                           colours.neutralText};
    case InstallState::upToDate:
        return OutlineChip{QStringLiteral("Up to date"), colours.upToDate, colours.upToDate};
    case InstallState::updateAvailable:
        return FilledChip{QStringLiteral("Update available"), colours.updateFill,
                          colours.updateText};
    // Leaves the switch for the final return, which also covers a value outside the listed states.
    case InstallState::unknown:
        break;
    }
    return OutlineChip{QStringLiteral("Status unknown"), colours.neutralBorder,
                       colours.neutralText};
}

QFont chipFont()
{
    return OrvaneTheme::font(labelSize);
}

} // namespace

OrvaneStatusChip::OrvaneStatusChip(InstallState state, bool comingSoon, QWidget *parent)
    : QWidget(parent)
{
    // Read as the text it shows.
    AccessibleRole::set(this, QAccessible::StaticText);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    rebuild(state, comingSoon);
}

void OrvaneStatusChip::rebuild(InstallState state, bool comingSoon)
{
    const auto chip = chipFor(state, comingSoon);
    // _color holds the border colour of an outlined chip and the fill of a filled one; _filled
    // tells paintEvent() which.
    if (const auto *outline = std::get_if<OutlineChip>(&chip)) {
        _label = outline->label;
        _filled = false;
        _color = outline->borderColor;
        _textColor = outline->textColor;
    } else {
        const auto &filled = std::get<FilledChip>(chip);
        _label = filled.label;
        _filled = true;
        _color = filled.fillColor;
        _textColor = filled.textColor;
    }
    AccessibleRole::setName(this, QStringLiteral("Install status: ") + _label);
    // The width follows the label and the size policy is fixed, so the layout has to ask for
    // sizeHint() again.
    updateGeometry();
    update();
}

QString OrvaneStatusChip::labelFor(InstallState state, bool comingSoon)
{
    // The generic lambda fits both chip types because each has a label.
    return std::visit([](const auto &chip) { return chip.label; }, chipFor(state, comingSoon));
}

QSize OrvaneStatusChip::sizeHint() const
{
    return {QFontMetrics(chipFont()).horizontalAdvance(_label) + 2 * horizontalPadding, chipHeight};
}

void OrvaneStatusChip::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A 1-pixel pen is centred on its path, so the outline moves in by half a pixel to stay inside
    // the widget and on whole pixels. At a height of 28 its radius is 13.5, against 14 for a
    // filled chip, which has no pen.
    const QRectF box = _filled ? QRectF(rect()) : QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const qreal radius = box.height() / 2;
    painter.setPen(_filled ? QPen(Qt::NoPen) : QPen(_color, 1));
    painter.setBrush(_filled ? QBrush(_color) : QBrush(Qt::NoBrush));
    painter.drawRoundedRect(box, radius, radius);
    painter.setPen(_textColor);
    painter.setFont(chipFont());
    painter.drawText(rect(), Qt::AlignCenter, _label);
}
