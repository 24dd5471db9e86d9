#include "base/worker_thread.h"

WorkerThread::WorkerThread(const QString &name) : m_home(std::make_unique<QObject>()) { m_thread.setObjectName(name); }

WorkerThread::~WorkerThread()
{
    if (!m_thread.isRunning())
        return; // never given work: no thread was started
    // Queued after every closure given so far, so they all run first.
    post([] { QThread::currentThread()->quit(); });
    m_thread.wait();
    delete m_worker;
}

void WorkerThread::post(std::function<void()> job)
{
    // The thread starts with the first closure: starting one costs a
    // measurable part of a millisecond, and many workers made at start-up
    // get their first work only later, if ever.
    std::call_once(m_start, [this] {
        m_worker = new QObject;
        m_worker->moveToThread(&m_thread);
        m_thread.start();
    });
    QMetaObject::invokeMethod(m_worker, std::move(job), Qt::QueuedConnection);
}

void WorkerThread::dispatch(std::function<void()> job, std::coroutine_handle<> handle)
{
    // The home object outlives every closure (the destructor lets them all
    // run first); a resumption still queued when it goes is dropped with it.
    QObject *home = m_home.get();
    post([job = std::move(job), handle, home] {
        job();
        QMetaObject::invokeMethod(
            home, [handle] { handle.resume(); }, Qt::QueuedConnection);
    });
}
