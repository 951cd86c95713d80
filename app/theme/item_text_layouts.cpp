/*
 * Draws short, plain item texts from cached text layouts. draw() turns away what it leaves to
 * drawText, looks the rest up by key, and on a miss has _layOut() break the text into left-aligned
 * lines before the cache takes the result over. Alignment and clipping are worked out at draw time
 * from the stored size, and the key holds the box's size but not its position, so an item that
 * moves reuses its layout.
 */
#include "theme/item_text_layouts.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QStyle>
#include <QTextLine>
#include <QTextOption>

namespace {

// Texts longer than this are drawn by drawText, uncached.
constexpr qsizetype longestCachedText = 512;

Qt::LayoutDirection directionOf(const QPainter &painter, int flags)
{
    if (flags & Qt::TextForceLeftToRight)
        return Qt::LeftToRight;
    if (flags & Qt::TextForceRightToLeft)
        return Qt::RightToLeft;
    return painter.layoutDirection();
}

// An empty text is refused as well. An ampersand counts only if the flags ask for mnemonics, so
// "Save & exit" is cached when they do not.
bool isLeftToDrawText(const QPainter &painter, int flags, const QString &text,
                      Qt::LayoutDirection direction)
{
    const QFont &font = painter.font();
    const bool mnemonics = flags & (Qt::TextShowMnemonic | Qt::TextHideMnemonic);
    return text.isEmpty() || text.size() > longestCachedText ||
           painter.pen().style() == Qt::NoPen || direction == Qt::RightToLeft ||
           (flags & Qt::TextJustificationForced) || font.underline() || font.overline() ||
           font.strikeOut() || text.contains(u'\t') || text.contains(u'\x9c') ||
           (mnemonics && text.contains(u'&'));
}

} // namespace

bool ItemTextLayouts::draw(QPainter &painter, const QRect &rect, int flags, const QString &text)
{
    const Qt::LayoutDirection direction = directionOf(painter, flags);
    if (isLeftToDrawText(painter, flags, text, direction))
        return false;
    const int alignment = QStyle::visualAlignment(direction, Qt::Alignment(flags));
    Key key{text, painter.font(), painter.device()->logicalDpiY(), flags, direction, rect.size()};
    Laid *laid = _laid.object(key);
    if (!laid) {
        laid = _layOut(key);
        const qsizetype cost = text.size();
        // The cache owns the layout from here and deletes it at once if it costs more than the
        // whole limit, so after a false return the pointer is dead. Texts of up to 512 characters
        // against a limit of 4096 fit, and at least eight of the longest stay together.
        if (!_laid.insert(std::move(key), laid, cost))
            return false;
    }

    const QRectF box(rect);
    // A text taller than its box gets a negative offset when centred: a layout 26 high in a box 20
    // high starts at -3 and overflows equally at both ends.
    qreal top = 0;
    if (alignment & Qt::AlignBottom)
        top = box.height() - laid->height;
    else if (alignment & Qt::AlignVCenter)
        top = (box.height() - laid->height) / 2;
    qreal left = 0;
    if (alignment & Qt::AlignRight)
        left = box.width() - laid->width;
    else if (alignment & Qt::AlignHCenter)
        left = (box.width() - laid->width) / 2;

    // Saving the painter and setting a clip is skipped for a text that fits. The left offset,
    // taken from the widest line, serves this test alone.
    const bool clip =
        !(flags & Qt::TextDontClip) &&
        !box.contains(QRectF(box.x() + left, box.y() + top, laid->width, laid->height));
    if (clip) {
        painter.save();
        painter.setClipRect(box, Qt::IntersectClip);
    }
    // Lines are aligned one by one by their own advance, so a short last line is centred by
    // itself. They share one y offset because a line adds the position that _layOut() gave it.
    for (int i = 0; i < laid->layout.lineCount(); ++i) {
        const QTextLine line = laid->layout.lineAt(i);
        qreal lineLeft = 0;
        if (alignment & Qt::AlignRight)
            lineLeft = box.width() - line.horizontalAdvance();
        else if (alignment & Qt::AlignHCenter)
            lineLeft = (box.width() - line.horizontalAdvance()) / 2;
        line.draw(&painter, QPointF(box.x() + lineLeft, box.y() + top));
    }
    if (clip)
        painter.restore();
    return true;
}

ItemTextLayouts::Laid *ItemTextLayouts::_layOut(const Key &key)
{
    // Line breaks as drawText makes them: a carriage return is a space, a new line breaks the
    // line unless the text is a single line.
    QString shown = key.text;
    const bool singleLine = key.flags & Qt::TextSingleLine;
    for (QChar &character : shown) {
        if (character == u'\r' || (singleLine && character == u'\n'))
            character = u' ';
        else if (character == u'\n')
            character = QChar::LineSeparator;
    }

    auto *laid = new Laid;
    QTextLayout &layout = laid->layout;
    layout.setText(shown);
    layout.setFont(key.font);
    QTextOption option;
    option.setTextDirection(key.direction);
    // The lines are aligned when drawn.
    option.setAlignment((key.flags & Qt::AlignJustify) ? Qt::AlignJustify : Qt::AlignLeft);
    if (key.flags & Qt::TextWrapAnywhere)
        option.setWrapMode(QTextOption::WrapAnywhere);
    layout.setTextOption(option);
    layout.setCacheEnabled(true);

    const bool wrap = key.flags & (Qt::TextWordWrap | Qt::TextWrapAnywhere);
    // Without wrapping, the width is far larger than a real box, so lines end at separators alone.
    // A negative box width counts as zero.
    const qreal lineWidth = wrap ? qMax<qreal>(0, key.size.width()) : qreal(0x01000000);
    const qreal leading = QFontMetricsF(key.font).leading();
    qreal height = -leading;
    qreal width = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(lineWidth);
        // Lines start on whole pixels.
        height = std::ceil(height + leading);
        line.setPosition(QPointF(0, height));
        height += line.ascent() + line.descent();
        width = qMax(width, line.naturalTextWidth());
        // Lines below the box would be clipped away, so layout stops after the one that reaches
        // the bottom edge. With TextDontClip they are visible and are laid out too.
        if (!(key.flags & Qt::TextDontClip) && height >= key.size.height())
            break;
    }
    layout.endLayout();
    laid->width = width;
    laid->height = height;
    return laid;
}
