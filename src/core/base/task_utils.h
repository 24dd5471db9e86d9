// Waiting on a task with a time limit.
#pragma once

#include <QCoroSignal>
#include <QCoroTask>
#include <QObject>
#include <QTimer>

#include <chrono>
#include <exception>
#include <memory>
#include <optional>

// Fires when a raced task ends or its time is up.
class RaceSignal : public QObject {
    Q_OBJECT
Q_SIGNALS:
    void done();
};

template <typename T>
struct RaceState {
    RaceSignal signal;
    std::optional<T> value;
    std::exception_ptr error;
    bool finished = false;
};

template <typename T>
QCoro::Task<void> runIntoRace(QCoro::Task<T> task, std::shared_ptr<RaceState<T>> state)
{
    try {
        state->value = co_await std::move(task);
    } catch (...) {
        state->error = std::current_exception();
    }
    state->finished = true;
    Q_EMIT state->signal.done();
}

// The task's result, or nothing when the limit passes first (the task goes
// on and its result is dropped). The task's error is raised again.
template <typename T>
QCoro::Task<std::optional<T>> withTimeout(QCoro::Task<T> task, std::chrono::milliseconds limit)
{
    auto state = std::make_shared<RaceState<T>>();
    runIntoRace<T>(std::move(task), state); // runs on by itself
    if (!state->finished) {
        QTimer timer;
        timer.setSingleShot(true);
        QObject::connect(&timer, &QTimer::timeout, &state->signal, &RaceSignal::done);
        timer.start(limit);
        co_await qCoro(&state->signal, &RaceSignal::done);
    }
    if (!state->finished)
        co_return std::nullopt;
    if (state->error)
        std::rethrow_exception(state->error);
    std::optional<T> value = state->value;
    co_return value;
}
