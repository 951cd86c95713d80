#pragma once

#include "platform/url_launcher.h"

#include <QList>

// Records the addresses it was asked to open.
class FakeUrlLauncher : public UrlLauncher
{
public:
    QCoro::Task<bool> launch(QUrl url) override
    {
        launched.append(url);
        co_return true;
    }

    QList<QUrl> launched;
};
