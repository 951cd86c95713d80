#pragma once

#include <QLabel>

// A one-line label that cuts its text with an ellipsis ("…") where its width ends. text() and the
// accessible name keep the whole text. It takes any width its layout gives it.
class ElidedLabel : public QLabel
{
    Q_OBJECT

public:
    explicit ElidedLabel(const QString &text, QWidget *parent = nullptr);

    // The text as drawn at the label's current width.
    QString shownText() const;

protected:
    void paintEvent(QPaintEvent *event) override;
};
