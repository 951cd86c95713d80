#include "widgets/see_through_scroll_area.h"

#include <QEvent>
#include <QScrollBar>

SeeThroughScrollArea::SeeThroughScrollArea(QWidget *parent) : QScrollArea(parent)
{
    setFrameShape(QFrame::NoFrame);
    // The viewport fills itself by default.
    viewport()->setAutoFillBackground(false);
}

bool SeeThroughScrollArea::event(QEvent *event)
{
    // The area itself paints only its frame and the corner between two scroll bars.
    if (event->type() == QEvent::Paint && frameShape() == QFrame::NoFrame &&
        !(horizontalScrollBar()->isVisible() && verticalScrollBar()->isVisible()))
        return true;
    return QScrollArea::event(event);
}
