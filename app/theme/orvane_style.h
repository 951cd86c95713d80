#pragma once

#include <QProxyStyle>

// The parts of the theme a style sheet cannot draw exactly: the text field, whose focused border
// is 1.5 pixels wide. Everything else comes from Fusion and the theme's style sheet.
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
};
