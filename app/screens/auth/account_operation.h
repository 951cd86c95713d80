#pragma once

#include "support/errors.h"

#include <QCoroTask>
#include <QString>

// Awaits an operation of the auth service for a screen. The operations return their messages;
// what they raise is only a readiness failure (the service used before start-up loaded it, or a
// build without the account endpoint), which becomes the message to show.
template <typename Message> QCoro::Task<Message> messageOf(QCoro::Task<Message> operation)
{
    try {
        co_return co_await std::move(operation);
    } catch (const std::exception &error) {
        co_return Message(printedError(error));
    }
}
