// The program's language: French texts, dates and numbers whatever the
// system's locale says.
#pragma once

#include <QLocale>

// French of France, for every date and number the program writes itself.
const QLocale &frenchLocale();

// Makes French the run's default locale, which widgets (calendars, number
// fields) and QLocale() read. Called once at start, before the first widget.
void useFrenchLocale();
