#pragma once

#include <QCache>
#include <QFont>
#include <QRect>
#include <QString>
#include <QTextLayout>

class QPainter;

// Item texts (labels, button captions) laid out once and drawn from the layout afterwards. A text
// repainted with every frame of an animation behind it is then shaped once instead of on every
// paint. What it draws is what QPainter::drawText(rect, flags, text) draws; the layouts are kept
// per text, font, flags and box, and the least recently drawn go first.
class ItemTextLayouts
{
public:
    // Draws `text` in `rect` with the painter's font and pen, as drawText(rect, flags, text) does.
    // Returns false, drawing nothing, for the texts it leaves to drawText: mnemonics, tabs, length
    // variants, right-to-left text, underlined or struck-out fonts, forced justification and
    // very long texts.
    bool draw(QPainter &painter, const QRect &rect, int flags, const QString &text);

private:
    struct Key
    {
        QString text;
        QFont font;
        int dpi = 0;
        int flags = 0;
        Qt::LayoutDirection direction = Qt::LeftToRight;
        QSize size;

        bool operator==(const Key &other) const = default;
        friend size_t qHash(const Key &key, size_t seed = 0)
        {
            return qHashMulti(seed, key.text, key.font, key.dpi, key.flags, int(key.direction),
                              key.size.width(), key.size.height());
        }
    };

    // A text laid out in lines, and the size of all its lines together.
    struct Laid
    {
        QTextLayout layout;
        qreal width = 0;
        qreal height = 0;
    };

    // The layouts kept, counted in characters of text.
    static constexpr int _maximumCharacters = 4096;

    static Laid *_layOut(const Key &key);

    QCache<Key, Laid> _laid{_maximumCharacters};
};
