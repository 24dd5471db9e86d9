// A thread of its own with a queue of closures, for work that would hold up
// the window's event loop: the embedded database and password hashing.
// Closures run one at a time, in the order given. A coroutine awaits a
// closure as it awaits the network: it resumes on the thread that made the
// worker (the window's), on a later turn of its event loop, with the
// closure's value or the error it raised.
#pragma once

#include <QCoroTask>
#include <QObject>
#include <QThread>

#include <mutex>

#include <coroutine>
#include <exception>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <type_traits>

class WorkerThread {
public:
    explicit WorkerThread(const QString &name);
    // Runs the closures still queued, then ends the thread. Coroutines whose
    // closure ends after this are not resumed.
    ~WorkerThread();
    WorkerThread(const WorkerThread &) = delete;
    WorkerThread &operator=(const WorkerThread &) = delete;

    // Runs work on the thread; the awaiting coroutine gets its value or its
    // error back on the thread that made the worker.
    template <typename R>
    QCoro::Task<R> run(std::function<R()> work);

    // Runs work on the thread and blocks the caller until it ends: for
    // opening and closing, and for tests.
    template <typename R>
    R runAndWait(std::function<R()> work);

    // Queues work on the thread without waiting for it; a later run() or
    // runAndWait() runs after it.
    void queue(std::function<void()> work) { post(std::move(work)); }

    // True on the worker thread itself.
    bool isCurrent() const { return QThread::currentThread() == &m_thread; }

private:
    template <typename R>
    struct Outcome {
        std::conditional_t<std::is_void_v<R>, bool, std::optional<R>> value{};
        std::exception_ptr error;
    };
    template <typename R>
    class Awaiter;

    // Queues job on the thread; when it has run, resumes handle on the
    // calling thread.
    void dispatch(std::function<void()> job, std::coroutine_handle<> handle);
    void post(std::function<void()> job);

    QThread m_thread;
    std::once_flag m_start;
    QObject *m_worker = nullptr;     // lives on m_thread, made with it
    std::unique_ptr<QObject> m_home; // lives on the creating thread
};

template <typename R>
class WorkerThread::Awaiter {
public:
    Awaiter(WorkerThread &thread, std::function<R()> work, std::shared_ptr<Outcome<R>> outcome)
        : m_thread(thread), m_work(std::move(work)), m_outcome(std::move(outcome))
    {
    }
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> handle)
    {
        m_thread.dispatch(
            [work = std::move(m_work), outcome = m_outcome] {
                try {
                    if constexpr (std::is_void_v<R>) {
                        work();
                        outcome->value = true;
                    } else {
                        outcome->value.emplace(work());
                    }
                } catch (...) {
                    outcome->error = std::current_exception();
                }
            },
            handle);
    }
    void await_resume() const noexcept {}

private:
    WorkerThread &m_thread;
    std::function<R()> m_work;
    std::shared_ptr<Outcome<R>> m_outcome;
};

template <typename R>
QCoro::Task<R> WorkerThread::run(std::function<R()> work)
{
    auto outcome = std::make_shared<Outcome<R>>();
    co_await Awaiter<R>(*this, std::move(work), outcome);
    if (outcome->error)
        std::rethrow_exception(outcome->error);
    if constexpr (!std::is_void_v<R>) {
        R value = std::move(*outcome->value);
        co_return value;
    }
}

template <typename R>
R WorkerThread::runAndWait(std::function<R()> work)
{
    if (isCurrent())
        return work();
    std::packaged_task<R()> task(std::move(work));
    std::future<R> result = task.get_future();
    post([&task] { task(); });
    return result.get();
}
