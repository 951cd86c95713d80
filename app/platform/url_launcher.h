#pragma once

#include <QCoroTask>
#include <QUrl>

// Opens an address with the system's default handler (the browser for web pages).
class UrlLauncher
{
public:
    virtual ~UrlLauncher() = default;

    virtual QCoro::Task<bool> launch(QUrl url) = 0;
};
