// What the accounts' tests read of a failure: the code of an accounts
// failure, the one meaning both backends' tests (local and cloud) compare.
#pragma once

#include "base/failure.h"
#include "support/test_backends.h"

#include <QString>

// Runs a task of the accounts to its end and gives the code of the accounts
// failure it raised ("wrong-password"), or an empty text when it succeeded;
// a failure of another kind gives "not an accounts failure: " and its
// message. message, when given, receives the failure's message.
template <typename T>
QString codeOf(QCoro::Task<T> &&task, QString *message = nullptr)
{
    try {
        await(std::move(task));
    } catch (const Failure &f) {
        if (message)
            *message = f.message();
        if (f.domain() != Failure::Domain::Auth)
            return QStringLiteral("not an accounts failure: ") + f.message();
        return f.code();
    }
    return QString();
}
