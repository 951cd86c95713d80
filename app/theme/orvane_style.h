#pragma once

#include "theme/item_text_layouts.h"
#include "theme/nine_patch.h"

#include <QProxyStyle>

// The parts of the theme a style sheet cannot draw exactly: the text field, whose focused border
// is 1.5 pixels wide. Everything else comes from Fusion and the theme's style sheet. Item texts
// (labels, button captions) are drawn as Fusion draws them, from layouts made once.
class OrvaneStyle : public QProxyStyle
{
public:
    OrvaneStyle();

    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                       const QWidget *widget = nullptr) const override;
    QRect subElementRect(SubElement element, const QStyleOption *option,
                         const QWidget *widget = nullptr) const override;
    QSize sizeFromContents(ContentsType type, const QStyleOption *option, const QSize &size,
                           const QWidget *widget = nullptr) const override;
    void drawItemText(QPainter *painter, const QRect &rect, int flags, const QPalette &palette,
                      bool enabled, const QString &text,
                      QPalette::ColorRole textRole = QPalette::NoRole) const override;

private:
    mutable ItemTextLayouts _itemTexts;
    mutable NinePatch _fieldPanel;
    mutable NinePatch _focusedFieldPanel;
};
