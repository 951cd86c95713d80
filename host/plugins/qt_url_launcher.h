#pragma once

#include "platform/url_launcher.h"

// Opens addresses with the desktop's default handler (xdg-open on Linux).
class QtUrlLauncher : public UrlLauncher
{
public:
    QCoro::Task<bool> launch(QUrl url) override;
};
