// What the tests read of a failure: its code ("permission-denied",
// "wrong-password"), the one meaning every backend's tests compare.
#pragma once

#include "base/failure.h"
#include "support/test_backends.h"

#include <QString>

#include <functional>
#include <optional>

// Runs run to its end and gives the code of the failure it raised, or an
// empty text when it ran through. No failure passes for a success or for
// another kind: one without a code reads "(no code) " and its text, and,
// with a domain given, one of another domain reads "(another kind) " and its
// text. text, when given, receives the failure's text.
inline QString codeOf(const std::function<void()> &run, std::optional<Failure::Domain> domain = std::nullopt,
                      QString *text = nullptr)
{
    try {
        run();
    } catch (const Failure &f) {
        if (text)
            *text = f.text();
        if (domain && f.domain() != *domain)
            return QStringLiteral("(another kind) ") + f.text();
        if (f.code().isEmpty())
            return QStringLiteral("(no code) ") + f.text();
        return f.code();
    }
    return QString();
}

// The same for a task, waited for.
template <typename T>
QString codeOf(QCoro::Task<T> &&task, QString *text = nullptr)
{
    return codeOf([&task] { await(std::move(task)); }, std::nullopt, text);
}

// The same for a task whose failures are of one domain.
template <typename T>
QString codeOf(Failure::Domain domain, QCoro::Task<T> &&task, QString *text = nullptr)
{
    return codeOf([&task] { await(std::move(task)); }, domain, text);
}
