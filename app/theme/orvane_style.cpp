/*
 * Draws the line edit's panel and sets its padding, and hands other elements to the Fusion base
 * style. Fill and border are painted together as the panel, so the separate frame element is
 * dropped. sizeFromContents() adds the padding that subElementRect() later takes off at the sides.
 * Colours, widths and radius come from the shared dark theme.
 */
#include "theme/orvane_style.h"

#include "theme/orvane_theme.h"

#include <QPainter>
#include <QStyleFactory>
#include <QStyleOption>

namespace {

// Space between a text field's border and its text.
constexpr int fieldHorizontalPadding = 14;
constexpr int fieldVerticalPadding = 14;

// A text field's fill with its border, the accent one when focused.
void drawFieldPanel(QPainter &painter, const QRectF &rect, bool focused)
{
    const qreal width =
        focused ? OrvaneTheme::dark().fieldFocusBorderWidth : OrvaneTheme::dark().fieldBorderWidth;
    // A pen is centred on its path, so the path moves in by half the width: 0.75 for a border of
    // 1.5. The outer edge then lies on the rectangle instead of being cut off.
    const QRectF box = rect.adjusted(width / 2, width / 2, -width / 2, -width / 2);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(
        focused ? OrvaneTheme::dark().fieldFocusBorder : OrvaneTheme::dark().fieldBorder, width));
    painter.setBrush(OrvaneTheme::dark().fieldFill);
    painter.drawRoundedRect(box, OrvaneTheme::dark().fieldRadius, OrvaneTheme::dark().fieldRadius);
    painter.restore();
}

} // namespace

// The proxy takes ownership of the Fusion style.
OrvaneStyle::OrvaneStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

void OrvaneStyle::drawPrimitive(PrimitiveElement element, const QStyleOption *option,
                                QPainter *painter, const QWidget *widget) const
{
    if (element == PE_FrameLineEdit)
        return; // the panel draws the border
    if (element != PE_PanelLineEdit) {
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        return;
    }
    const bool focused = (option->state & State_HasFocus) && (option->state & State_Enabled);
    drawFieldPanel(*painter, QRectF(option->rect), focused);
}

QRect OrvaneStyle::subElementRect(SubElement element, const QStyleOption *option,
                                  const QWidget *widget) const
{
    // The sides alone are inset. The height stays whole because the line edit centres its text
    // vertically by itself.
    if (element == SE_LineEditContents)
        return option->rect.adjusted(fieldHorizontalPadding, 0, -fieldHorizontalPadding, 0);
    return QProxyStyle::subElementRect(element, option, widget);
}

QSize OrvaneStyle::sizeFromContents(ContentsType type, const QStyleOption *option,
                                    const QSize &size, const QWidget *widget) const
{
    // Contents of 100 × 20 become 128 × 48. The horizontal part must match the inset in
    // subElementRect(), or the text is cut short.
    if (type == CT_LineEdit)
        return size + QSize(2 * fieldHorizontalPadding, 2 * fieldVerticalPadding);
    return QProxyStyle::sizeFromContents(type, option, size, widget);
}
