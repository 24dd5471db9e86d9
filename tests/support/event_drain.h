// Runs what the event loop holds now, without waiting on the clock: posted
// events, deferred deletions, zero-delay timers and the coroutines they
// resume, round after round. A test that checks that something did NOT
// happen calls it once the work that could have done it was handed to the
// loop.
#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>

inline void drainEvents(int rounds = 20)
{
    for (int i = 0; i < rounds; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
}
