#pragma once

#include <QCoroTask>
#include <QString>

// The platform's application-support directory of this application.
class AppSupportDirectory
{
public:
    virtual ~AppSupportDirectory() = default;

    virtual QCoro::Task<QString> path() = 0;
};
