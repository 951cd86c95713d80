#pragma once

#include <QFrame>

class QLabel;
class QVBoxLayout;

// A full-width amber notice: the catalog notice, and the frame of the self-update banner.
// The message comes first; a subclass's content() takes what follows it. Screen readers find a
// group, which its owner names.
class NoticeBox : public QFrame
{
    Q_OBJECT

public:
    explicit NoticeBox(QWidget *parent = nullptr);

    void setMessage(const QString &message);

protected:
    QVBoxLayout *content() const { return _layout; }

private:
    QLabel *_message;
    QVBoxLayout *_layout;
    QString _text;
};
