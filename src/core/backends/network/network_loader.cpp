/*
 * Finds and loads the network module the first time it is asked for, then keeps that one outcome
 * for the program's whole run. loaded() tries each candidate library in turn and takes the first
 * one that both loads and exports bv_networkModule. If none does, it joins every candidate's error
 * text. module() and loadError() both read that single stored result, so a failed load is never
 * tried again.
 */
#include "backends/network/network_module.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QLibrary>
#include <QStringList>

#include <mutex>

namespace network {
namespace {

struct Loaded {
    const Module *module = nullptr;
    QString error;
};

const Loaded &loaded()
{
    static Loaded result;
    static std::once_flag once;
    // call_once makes the search run once even when several threads ask at the same moment; every
    // later call gets the same result.
    std::call_once(once, [] {
        using Entry = const Module *(*)();
        // The build's own module, then one beside the program.
        QStringList candidates{QStringLiteral(BV_NETWORK_MODULE)};
        // Without an application object the program's folder cannot be known, so only the build's
        // own path is tried.
        if (QCoreApplication::instance()) {
            const QDir here(QCoreApplication::applicationDirPath());
            candidates << here.filePath(QStringLiteral("bv_network"))
                       << here.filePath(QStringLiteral("../lib/brivane-vedureve/bv_network"));
        }
        QStringList errors;
        for (const QString &path : std::as_const(candidates)) {
            QLibrary library(path);
            if (library.load()) {
                if (const auto entry = reinterpret_cast<Entry>(library.resolve("bv_networkModule"))) {
                    result.module = entry();
                    return;
                }
            }
            // A library that loads but has no entry point also reaches this line, so its text
            // joins the others.
            errors << library.errorString();
        }
        result.error = errors.join(QStringLiteral("; "));
        qWarning().noquote() << QStringLiteral("The network module cannot be loaded: ") + result.error;
    });
    return result;
}

} // namespace

const Module *module() { return loaded().module; }

QString loadError() { return loaded().error; }

} // namespace network
