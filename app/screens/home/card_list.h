#pragma once

#include <QCoroTask>
#include <QScrollArea>
#include <QTimer>
#include <functional>
#include <vector>

class AppCard;
class OrvaneCircularProgress;
class QVBoxLayout;

// The scrolling list of application cards, 12 pixels apart, with pull-to-refresh.
//
// Cards are built only as far as the list has been scrolled (and one screen beyond); the space
// of the rest is held by an estimate, so the scroll bar covers the whole list from the start.
// Dragging the list down from its top (with the mouse, or a two-finger scroll on a trackpad)
// past a quarter of its height starts the refresh action; the indicator turns until that
// refresh completes.
class CardList : public QScrollArea
{
    Q_OBJECT

public:
    using Binder = std::function<void(AppCard *card, int index)>;

    explicit CardList(QWidget *parent = nullptr);

    // Shows `count` rows; `bind` rebuilds a card for a row, now for the cards already built and
    // later for the others.
    void rebuild(int count, Binder bind);
    void setOnRefresh(std::function<QCoro::Task<>()> onRefresh);

    int count() const { return _count; }
    int builtCount() const { return int(_cards.size()); }
    AppCard *card(int index) const { return _cards.at(size_t(index)); }
    bool isRefreshing() const { return _refreshing; }
    bool isRefreshIndicatorShown() const;
    // How far the list must be pulled to refresh.
    int pullThreshold() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void _buildVisible();
    int _builtHeight(int width) const;
    void _setPull(qreal distance);
    void _release();
    void _startRefresh();
    static QCoro::Task<> _runRefresh(QPointer<CardList> list,
                                     std::function<QCoro::Task<>()> onRefresh);

    QWidget *_content;
    QVBoxLayout *_layout;
    QWidget *_rest;
    std::vector<AppCard *> _cards;
    int _count = 0;
    Binder _bind;
    int _estimate = 0;

    std::function<QCoro::Task<>()> _onRefresh;
    OrvaneCircularProgress *_indicator;
    QWidget *_indicatorDisk;
    qreal _pull = 0;
    bool _dragging = false;
    QPointF _dragStart;
    bool _refreshing = false;
    QTimer _wheelRelease;
};
