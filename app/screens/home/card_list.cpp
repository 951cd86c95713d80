#include "screens/home/card_list.h"

#include "screens/home/app_card.h"
#include "theme/orvane_theme.h"
#include "widgets/orvane_action_button.h"
#include "widgets/orvane_progress.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QWheelEvent>
#include <algorithm>

namespace {

constexpr int gap = 12;
constexpr int diskSize = 40;
constexpr int indicatorRest = 24; // the indicator's top while the refresh runs

// The round backing of the pull-to-refresh ring.
class IndicatorDisk : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        const OrvaneTheme &theme = OrvaneTheme::dark();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(theme.pullIndicatorBorder, 1));
        painter.setBrush(theme.pullIndicatorFill);
        painter.drawEllipse(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
    }
};

// A card's height at a width (its tagline and error wrap).
int cardHeight(const AppCard *card, int width)
{
    const int forWidth = card->heightForWidth(width);
    return forWidth >= 0 ? forWidth : card->sizeHint().height();
}

} // namespace

CardList::CardList(QWidget *parent)
    : QScrollArea(parent), _content(new QWidget), _tops{0}, _indicatorDisk(new IndicatorDisk(this)),
      _indicator(new OrvaneCircularProgress(24, 2.5, _indicatorDisk))
{
    setFrameShape(QFrame::NoFrame);
    // The list sizes its content itself: as tall as every row, as wide as the view.
    setWidgetResizable(false);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setFocusPolicy(Qt::NoFocus);
    setAccessibleName(QStringLiteral("Applications"));
    verticalScrollBar()->setAccessibleName(QStringLiteral("Applications"));
    _indicator->setAccessibleName(QStringLiteral("Refreshing"));
    viewport()->setAutoFillBackground(false);
    _content->setAutoFillBackground(false);
    setWidget(_content);
    viewport()->installEventFilter(this);

    _indicatorDisk->setFixedSize(diskSize, diskSize);
    _indicator->move((diskSize - 24) / 2, (diskSize - 24) / 2);
    _indicatorDisk->hide();
    _wheelRelease.setSingleShot(true);
    _wheelRelease.setInterval(150);
    connect(&_wheelRelease, &QTimer::timeout, this, &CardList::_release);
}

void CardList::rebuild(int count, Binder bind)
{
    _count = count;
    _bind = std::move(bind);
    _heights.resize(size_t(count), 0);
    for (size_t i = 0; i < _cards.size(); ++i) {
        const int row = _rowOfCard[i];
        if (row >= count) {
            _rowOfCard[i] = -1;
        } else if (row >= 0) {
            // The row may have changed: shown as it is now, and measured again.
            _bind(_cards[i], row);
            _heights[size_t(row)] = 0;
        }
    }
    _layoutCards();
}

void CardList::setOnRefresh(std::function<QCoro::Task<>()> onRefresh)
{
    _onRefresh = std::move(onRefresh);
}

AppCard *CardList::card(int index) const
{
    for (size_t i = 0; i < _cards.size(); ++i) {
        if (_rowOfCard[i] == index)
            return _cards[i];
    }
    return nullptr;
}

int CardList::_rowHeight(int index) const
{
    const int measured = _heights[size_t(index)];
    return measured > 0 ? measured : _estimate;
}

void CardList::_updateTops()
{
    _tops.resize(size_t(_count) + 1);
    for (int i = 0; i < _count; ++i)
        _tops[size_t(i) + 1] = _tops[size_t(i)] + _rowHeight(i) + gap;
    _content->resize(viewport()->width(), _count > 0 ? _tops.back() - gap : 0);
}

int CardList::_rowAt(int y) const
{
    const auto after = std::upper_bound(_tops.begin(), _tops.begin() + _count, y);
    return std::clamp(int(after - _tops.begin()) - 1, 0, std::max(0, _count - 1));
}

AppCard *CardList::_cardFor(int row)
{
    if (AppCard *shown = card(row))
        return shown;
    size_t free = 0;
    while (free < _cards.size() && _rowOfCard[free] >= 0)
        ++free;
    if (free == _cards.size()) {
        _cards.push_back(new AppCard(_content));
        _rowOfCard.push_back(-1);
    }
    _rowOfCard[free] = row;
    _bind(_cards[free], row);
    _heights[size_t(row)] = 0;
    return _cards[free];
}

int CardList::_measure(int row)
{
    const int height = std::max(1, cardHeight(card(row), _measuredWidth));
    _heights[size_t(row)] = height;
    return height;
}

bool CardList::_bindRows(int first, int last, int anchor, int &grownAbove)
{
    // A card out of view waits for reuse, unless it holds the keyboard focus: Tab goes on from it.
    const QWidget *focused = QApplication::focusWidget();
    for (size_t i = 0; i < _cards.size(); ++i) {
        const int row = _rowOfCard[i];
        if (row >= 0 && (row < first || row > last) && !_cards[i]->isAncestorOf(focused))
            _rowOfCard[i] = -1;
    }
    for (int row = first; row <= last; ++row)
        _cardFor(row);
    bool changed = false;
    for (const int row : _rowOfCard) {
        if (row < 0 || _heights[size_t(row)] > 0)
            continue;
        const int before = _rowHeight(row);
        const int grown = _measure(row) - before;
        if (row < anchor)
            grownAbove += grown;
        changed = changed || grown != 0;
    }
    return changed;
}

void CardList::_layoutCards()
{
    if (_laying || !_bind)
        return;
    const QScopedValueRollback laying(_laying, true);
    QScrollBar *bar = verticalScrollBar();
    const int width = viewport()->width();
    if (width != _measuredWidth) {
        // Text wraps anew at another width: every row is measured again, and the row at the top
        // of the view gives the height of the rows not yet measured.
        const int top = _count > 0 && _estimate > 0 ? _rowAt(bar->value()) : 0;
        _measuredWidth = width;
        std::fill(_heights.begin(), _heights.end(), 0);
        if (_count > 0) {
            _cardFor(top);
            _estimate = _measure(top);
        }
    }
    _updateTops();
    for (bool changed = true; changed;) {
        const int top = bar->value();
        const bool atEnd = top > 0 && top == bar->maximum();
        const int anchor = _rowAt(top);
        const int first = std::max(0, anchor - 1);
        const int last = std::min(_count - 1, _rowAt(top + viewport()->height()) + 1);
        int grownAbove = 0;
        changed = _bindRows(first, last, anchor, grownAbove);
        _updateTops();
        // What is in view stays in place while rows above it take their measured heights.
        if (atEnd)
            bar->setValue(bar->maximum());
        else if (grownAbove != 0)
            bar->setValue(top + grownAbove);
    }
    _placeCards();
}

void CardList::_placeCards()
{
    std::vector<std::pair<int, AppCard *>> shown;
    for (size_t i = 0; i < _cards.size(); ++i) {
        const int row = _rowOfCard[i];
        AppCard *card = _cards[i];
        if (row < 0) {
            card->hide();
            continue;
        }
        card->setGeometry(0, _tops[size_t(row)], _measuredWidth, _rowHeight(row));
        // Shown now, not on the next turn of the event loop: a Tab pressed meanwhile must find it.
        card->show();
        shown.emplace_back(row, card);
    }
    // Tab and screen readers go from one card to the next in list order: a reused card moves to
    // its row's place among the others.
    std::sort(shown.begin(), shown.end());
    _orderChildren(shown);
    const AppCard *previous = nullptr;
    for (const auto &[row, card] : shown) {
        if (previous)
            QWidget::setTabOrder(previous->productPageButton(), card->actionButton());
        QWidget::setTabOrder(card->actionButton(), card->productPageButton());
        previous = card;
    }
}

void CardList::_orderChildren(const std::vector<std::pair<int, AppCard *>> &shown)
{
    const QObjectList &children = _content->children();
    qsizetype previous = -1;
    bool inOrder = true;
    for (const auto &[row, card] : shown) {
        const qsizetype index = children.indexOf(card);
        inOrder = inOrder && index > previous;
        previous = index;
    }
    if (inOrder)
        return;
    // Raising puts a widget last among its siblings; the cards never overlap.
    for (const auto &[row, card] : shown)
        card->raise();
}

void CardList::scrollContentsBy(int dx, int dy)
{
    QScrollArea::scrollContentsBy(dx, dy);
    _layoutCards();
}

void CardList::resizeEvent(QResizeEvent *event)
{
    QScrollArea::resizeEvent(event);
    _indicatorDisk->move((width() - diskSize) / 2, _indicatorDisk->y());
    _layoutCards();
}

int CardList::pullThreshold() const
{
    return viewport()->height() / 4;
}

bool CardList::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != viewport() || _refreshing)
        return QScrollArea::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::LeftButton && verticalScrollBar()->value() == 0) {
            _dragging = true;
            _dragStart = mouse->position();
            return true;
        }
        break;
    }
    case QEvent::MouseMove:
        if (_dragging) {
            _setPull(static_cast<QMouseEvent *>(event)->position().y() - _dragStart.y());
            return true;
        }
        break;
    case QEvent::MouseButtonRelease:
        if (_dragging) {
            _dragging = false;
            _release();
            return true;
        }
        break;
    case QEvent::Wheel: {
        // A trackpad's scroll past the top pulls; a mouse wheel's notches do not.
        auto *wheel = static_cast<QWheelEvent *>(event);
        const int delta = wheel->pixelDelta().y();
        if (delta != 0 && verticalScrollBar()->value() == 0 && (delta > 0 || _pull > 0)) {
            _setPull(_pull + delta);
            _wheelRelease.start();
            return true;
        }
        break;
    }
    default:
        break;
    }
    return QScrollArea::eventFilter(watched, event);
}

void CardList::_setPull(qreal distance)
{
    _pull = qMax<qreal>(0, distance);
    _indicatorDisk->setVisible(_pull > 0);
    _indicatorDisk->raise();
    // The ring fills as the pull nears the threshold; the disk follows the pointer halfway.
    _indicator->setValue(qMin<qreal>(1.0, _pull / pullThreshold()) * 0.8);
    const int top = int(qMin<qreal>(_pull / 2, indicatorRest + diskSize)) - diskSize / 2;
    _indicatorDisk->move((width() - diskSize) / 2, top);
}

void CardList::_release()
{
    const bool armed = _pull >= pullThreshold();
    _pull = 0;
    if (armed && _onRefresh) {
        _startRefresh();
        return;
    }
    _indicatorDisk->hide();
}

void CardList::_startRefresh()
{
    _refreshing = true;
    _indicator->setValue(std::nullopt);
    _indicatorDisk->move((width() - diskSize) / 2, indicatorRest);
    _indicatorDisk->show();
    _indicatorDisk->raise();
    _runRefresh(this, _onRefresh);
}

QCoro::Task<> CardList::_runRefresh(QPointer<CardList> list,
                                    std::function<QCoro::Task<>()> onRefresh)
{
    co_await onRefresh();
    if (!list)
        co_return;
    list->_refreshing = false;
    list->_indicatorDisk->hide();
}
