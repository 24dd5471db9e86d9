/*
 * One French-of-France locale, built once, shared by every caller.
 */
#include "base/french.h"

const QLocale &frenchLocale()
{
    static const QLocale french(QLocale::French, QLocale::France);
    return french;
}

void useFrenchLocale() { QLocale::setDefault(frenchLocale()); }
