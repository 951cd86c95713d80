#pragma once

#include <QCoroTask>
#include <exception>
#include <optional>

// Runs a task to its end on the event loop and returns its result, re-throwing its exception
// (QCoro::waitFor alone hangs on a task that throws).
namespace detail {

template <typename T>
QCoro::Task<void> captureOutcome(QCoro::Task<T> task, std::optional<T> *result,
                                 std::exception_ptr *error)
{
    try {
        result->emplace(co_await std::move(task));
    } catch (...) {
        *error = std::current_exception();
    }
}

inline QCoro::Task<void> captureOutcome(QCoro::Task<void> task, std::exception_ptr *error)
{
    try {
        co_await std::move(task);
    } catch (...) {
        *error = std::current_exception();
    }
}

} // namespace detail

template <typename T> T awaitTask(QCoro::Task<T> task)
{
    std::optional<T> result;
    std::exception_ptr error;
    QCoro::waitFor(detail::captureOutcome(std::move(task), &result, &error));
    if (error)
        std::rethrow_exception(error);
    return std::move(*result);
}

inline void awaitTask(QCoro::Task<void> task)
{
    std::exception_ptr error;
    QCoro::waitFor(detail::captureOutcome(std::move(task), &error));
    if (error)
        std::rethrow_exception(error);
}

// The printed form of the exception a task ends with, or an empty text when it succeeds.
template <typename T> QString awaitFailure(QCoro::Task<T> task)
{
    try {
        awaitTask(std::move(task));
    } catch (const std::exception &error) {
        return QString::fromUtf8(error.what());
    }
    return {};
}
