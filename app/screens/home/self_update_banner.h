#pragma once

#include "controllers/app_action_phase.h"
#include "screens/home/notice_box.h"

#include <functional>
#include <optional>

class OrvaneActionButton;
class OrvaneLinearProgress;
class QLabel;

// The launcher's own update in the amber notice box: the notice, the last attempt's error in
// red, then the "Update Orvane Core" button, or the progress of the running update, which holds
// the keyboard focus while the button is gone if the button had it.
class SelfUpdateBanner : public NoticeBox
{
    Q_OBJECT

public:
    struct State
    {
        QString notice;
        std::optional<QString> error;
        AppActionPhase phase = AppActionPhase::idle;
        qint64 received = 0;
        qint64 total = 0;
    };

    explicit SelfUpdateBanner(QWidget *parent = nullptr);

    void rebuild(const State &state, std::function<void()> onUpdate);

    OrvaneActionButton *updateButton() const { return _button; }

private:
    QWidget *_errorBox;
    QLabel *_error;
    OrvaneActionButton *_button;
    QWidget *_progress;
    OrvaneLinearProgress *_bar;
    QLabel *_progressLabel;
};
