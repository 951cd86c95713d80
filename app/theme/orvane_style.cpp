#include "theme/orvane_style.h"

#include "theme/orvane_theme.h"

#include <QPainter>
#include <QPainterPath>
#include <QStyleFactory>
#include <QStyleOption>
#include <cmath>

namespace {

// Space between a text field's border and its text.
constexpr int fieldHorizontalPadding = 14;
constexpr int fieldVerticalPadding = 14;

const OrvaneTheme &theme()
{
    static const OrvaneTheme dark = OrvaneTheme::dark();
    return dark;
}

// A text field's fill with its border, the accent one when focused.
void drawFieldPanel(QPainter &painter, const QRectF &rect, bool focused)
{
    const qreal width = focused ? theme().fieldFocusBorderWidth : theme().fieldBorderWidth;
    const QRectF box = rect.adjusted(width / 2, width / 2, -width / 2, -width / 2);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(focused ? theme().fieldFocusBorder : theme().fieldBorder, width));
    painter.setBrush(theme().fieldFill);
    painter.drawRoundedRect(box, theme().fieldRadius, theme().fieldRadius);
    painter.restore();
}

// How far from a text field's corner its rounded border reaches, with a pixel to spare.
int fieldPanelCorner()
{
    return int(std::ceil(theme().fieldRadius + theme().fieldFocusBorderWidth)) + 1;
}

} // namespace

OrvaneStyle::OrvaneStyle()
    : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))),
      _fieldPanel(
          fieldPanelCorner(),
          [](QPainter &painter, const QRectF &rect) { drawFieldPanel(painter, rect, false); }),
      _focusedFieldPanel(fieldPanelCorner(), [](QPainter &painter, const QRectF &rect) {
          drawFieldPanel(painter, rect, true);
      })
{
}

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
    const qreal ratio = painter->device()->devicePixelRatioF();
    const QTransform &transform = painter->worldTransform();
    const bool wholePixels = ratio == std::round(ratio) &&
                             transform.type() <= QTransform::TxTranslate &&
                             transform.dx() == std::round(transform.dx()) &&
                             transform.dy() == std::round(transform.dy());
    // Drawn from a small picture of its corners: an anti-aliased rounded outline costs more than
    // blending the picture, and fields are repainted with every frame of an animation behind them.
    NinePatch &panel = focused ? _focusedFieldPanel : _fieldPanel;
    if (!wholePixels || !panel.draw(*painter, option->rect))
        drawFieldPanel(*painter, QRectF(option->rect), focused);
}

QRect OrvaneStyle::subElementRect(SubElement element, const QStyleOption *option,
                                  const QWidget *widget) const
{
    if (element == SE_LineEditContents)
        return option->rect.adjusted(fieldHorizontalPadding, 0, -fieldHorizontalPadding, 0);
    return QProxyStyle::subElementRect(element, option, widget);
}

QSize OrvaneStyle::sizeFromContents(ContentsType type, const QStyleOption *option,
                                    const QSize &size, const QWidget *widget) const
{
    if (type == CT_LineEdit)
        return size + QSize(2 * fieldHorizontalPadding, 2 * fieldVerticalPadding);
    return QProxyStyle::sizeFromContents(type, option, size, widget);
}

void OrvaneStyle::drawItemText(QPainter *painter, const QRect &rect, int flags,
                               const QPalette &palette, bool, const QString &text,
                               QPalette::ColorRole textRole) const
{
    // Fusion's way: the text in the colour of its role, whether enabled or not.
    if (text.isEmpty())
        return;
    const QPen savedPen = painter->pen();
    if (textRole != QPalette::NoRole)
        painter->setPen(QPen(palette.brush(textRole), savedPen.widthF()));
    if (!_itemTexts.draw(*painter, rect, flags, text))
        painter->drawText(rect, flags, text);
    painter->setPen(savedPen);
}
