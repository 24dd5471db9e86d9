#include "base/failure.h"

QString errorText(const std::exception &e)
{
    if (const auto *f = dynamic_cast<const Failure *>(&e))
        return f->text();
    return QString::fromUtf8(e.what());
}
