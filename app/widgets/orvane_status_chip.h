#pragma once

#include "models/install_state.h"

#include <QColor>
#include <QWidget>

// The small pill at the top right of an application card that names its install status:
// green outline for up to date, violet fill for an available update, grey outline otherwise.
// Screen readers read it as a text that says what it is ("Install status: Up to date"), so that
// it is read with the card's other texts when the card is entered.
class OrvaneStatusChip : public QWidget
{
    Q_OBJECT

public:
    OrvaneStatusChip(InstallState state, bool comingSoon, QWidget *parent = nullptr);

    void rebuild(InstallState state, bool comingSoon);

    // The text of the chip for a state.
    static QString labelFor(InstallState state, bool comingSoon);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString _label;
    bool _filled = false;
    QColor _color; // the border of an outlined chip, the fill of a filled one
    QColor _textColor;
};
