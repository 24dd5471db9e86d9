/*
 * Turns a caught exception into the text a page shows, and builds the French disk-full refusal
 * from its two sentences.
 */
#include "base/failure.h"

QString errorText(const std::exception &e)
{
    // A Failure supplies text() with its domain prefix; any other exception falls back to what(),
    // decoded as UTF-8.
    if (const auto *f = dynamic_cast<const Failure *>(&e))
        return f->text();
    return QString::fromUtf8(e.what());
}

QString diskfull::dataDiskIsFull()
{
    return QStringLiteral("Le disque qui contient les données de l'application est plein");
}

QString diskfull::freeSomeRoom() { return QStringLiteral("Libérez de la place sur ce disque, puis réessayez."); }

QString diskfull::dataText() { return dataDiskIsFull() + QStringLiteral(". ") + freeSomeRoom(); }
