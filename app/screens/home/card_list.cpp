#include "screens/home/card_list.h"

#include "screens/home/app_card.h"
#include "widgets/orvane_action_button.h"
#include "widgets/orvane_progress.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace {

constexpr int gap = 12;
constexpr int diskSize = 40;
constexpr int indicatorRest = 24; // the indicator's top while the refresh runs
constexpr QRgb diskFill = 0xFF1A1A1C;

// The round backing of the pull-to-refresh ring.
class IndicatorDisk : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(QColor(0xFF2A2A2A), 1));
        painter.setBrush(QColor(diskFill));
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
    : QScrollArea(parent), _content(new QWidget), _layout(new QVBoxLayout(_content)),
      _rest(new QWidget(_content)), _indicatorDisk(new IndicatorDisk(this))
{
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setFocusPolicy(Qt::NoFocus);
    viewport()->setAutoFillBackground(false);
    _content->setAutoFillBackground(false);
    _layout->setContentsMargins(0, 0, 0, 0);
    _layout->setSpacing(gap);
    _layout->addWidget(_rest);
    _layout->addStretch(1);
    _rest->setFixedHeight(0);
    setWidget(_content);
    viewport()->installEventFilter(this);

    _indicatorDisk->setFixedSize(diskSize, diskSize);
    _indicator = new OrvaneCircularProgress(24, 2.5, _indicatorDisk);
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
    while (int(_cards.size()) > count) {
        delete _cards.back();
        _cards.pop_back();
    }
    for (int i = 0; i < int(_cards.size()); ++i)
        _bind(_cards[size_t(i)], i);
    _buildVisible();
}

void CardList::setOnRefresh(std::function<QCoro::Task<>()> onRefresh)
{
    _onRefresh = std::move(onRefresh);
}

int CardList::_builtHeight(int width) const
{
    int height = 0;
    for (const AppCard *card : _cards)
        height += cardHeight(card, width) + gap;
    return height;
}

void CardList::_buildVisible()
{
    const int width = viewport()->width();
    // Built up to one screen below what is seen.
    const int needed = verticalScrollBar()->value() + 2 * viewport()->height();
    int built = _builtHeight(width);
    while (int(_cards.size()) < _count && built < needed) {
        auto *card = new AppCard(_content);
        const int index = int(_cards.size());
        _layout->insertWidget(index, card);
        _bind(card, index);
        // Shown now, not on the next turn of the event loop: a Tab pressed meanwhile must find it.
        card->show();
        // Tab goes from one card to the next in list order.
        if (index > 0)
            QWidget::setTabOrder(_cards.back()->productPageButton(), card->actionButton());
        QWidget::setTabOrder(card->actionButton(), card->productPageButton());
        _cards.push_back(card);
        const int height = cardHeight(card, width);
        if (_estimate == 0)
            _estimate = height;
        built += height + gap;
    }
    const int unbuilt = _count - int(_cards.size());
    _rest->setFixedHeight(unbuilt > 0 ? unbuilt * (_estimate + gap) - gap : 0);
    _rest->setVisible(unbuilt > 0);
}

void CardList::scrollContentsBy(int dx, int dy)
{
    QScrollArea::scrollContentsBy(dx, dy);
    if (int(_cards.size()) < _count)
        _buildVisible();
}

void CardList::resizeEvent(QResizeEvent *event)
{
    QScrollArea::resizeEvent(event);
    _indicatorDisk->move((width() - diskSize) / 2, _indicatorDisk->y());
    _buildVisible();
}

int CardList::pullThreshold() const
{
    return viewport()->height() / 4;
}

bool CardList::isRefreshIndicatorShown() const
{
    return _indicatorDisk->isVisible();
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
