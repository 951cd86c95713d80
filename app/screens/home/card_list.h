#pragma once

#include <QCoroTask>
#include <QScrollArea>
#include <QTimer>
#include <functional>
#include <vector>

class AppCard;
class OrvaneCircularProgress;

// The scrolling list of application cards, 12 pixels apart, with pull-to-refresh.
//
// Only the rows in view, and one on either side, have a card: cards are reused as the list
// scrolls, so a catalog of any length costs a screenful of cards. Rows not yet shown are held at
// the height of a card measured at the list's width, so the scroll bar covers the whole list
// from the start.
// Screen readers find the cards in list order under a list named "Applications".
// Dragging the list down from its top (with the mouse, or a two-finger scroll on a trackpad)
// past a quarter of its height starts the refresh action; the indicator turns until that
// refresh completes.
class CardList : public QScrollArea
{
    Q_OBJECT

public:
    using Binder = std::function<void(AppCard *card, int index)>;

    explicit CardList(QWidget *parent = nullptr);

    // Shows `count` rows; `bind` rebuilds a card for a row, now for the rows in view and later
    // for the others as they come into view.
    void rebuild(int count, Binder bind);
    void setOnRefresh(std::function<QCoro::Task<>()> onRefresh);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    // The card showing a row, or null while the row is out of view.
    AppCard *card(int index) const;
    // How far the list must be pulled to refresh.
    int pullThreshold() const;
    // The row at a height in the list: the last row starting at or above it.
    int _rowAt(int y) const;
    int _rowHeight(int index) const;
    void _updateTops();
    void _layoutCards();
    // Gives each row from first to last a card and measures the cards not yet measured; adds to
    // `grownAbove` how much the rows above `anchor` grew, and returns whether any height changed.
    bool _bindRows(int first, int last, int anchor, int &grownAbove);
    // The card showing a row, taken from those waiting for reuse (or made) when it has none.
    AppCard *_cardFor(int row);
    int _measure(int row);
    void _placeCards();
    void _orderChildren(const std::vector<std::pair<int, AppCard *>> &shown);
    void _setPull(qreal distance);
    void _release();
    void _startRefresh();
    static QCoro::Task<> _runRefresh(QPointer<CardList> list,
                                     std::function<QCoro::Task<>()> onRefresh);

    QWidget *_content;
    std::vector<AppCard *> _cards;
    std::vector<int> _rowOfCard; // the row each card shows, or -1 while it waits for reuse
    std::vector<int> _heights;   // each row's measured height, or 0 until measured
    std::vector<int> _tops;      // where each row starts, and the list's end after the last
    int _count = 0;
    Binder _bind;
    int _estimate = 0;
    int _measuredWidth = -1;
    bool _laying = false;

    std::function<QCoro::Task<>()> _onRefresh;
    QWidget *_indicatorDisk;
    OrvaneCircularProgress *_indicator;
    qreal _pull = 0;
    bool _dragging = false;
    QPointF _dragStart;
    bool _refreshing = false;
    QTimer _wheelRelease;
};
