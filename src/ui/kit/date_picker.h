// Choosing a day: a calendar on a dialog sheet, with its bounds, its first
// shown day, a help text and the texts of its two buttons; and the two
// pickers of a report's period built on it.
#pragma once

#include "base/clock.h"

#include <QCoroTask>
#include <QDate>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

class QCalendarWidget;

struct DatePickerOptions {
    QDate first;
    QDate last;
    QDate initial;
    QString help;
    QString cancelText = QStringLiteral("Annuler");
    QString confirmText = QStringLiteral("OK");
};

// The program's one look of a month calendar: French names, the month and
// the year in white on the accent bar (the month opens a list, the year a
// spin box), white arrows, days in the text colour on white. It is set on
// the calendar itself, so a white background inherited from a dialog's
// body no longer hides the bar's texts.
void styleCalendar(QCalendarWidget *calendar);

// The focus of a field that opens a picker over its window: made as the
// picker opens, it gives the focus back, once the picker has closed, to
// the widget that held it then (the field the picker was opened from), so
// that Tab goes on from there. The application's focus watch shows its
// mark when a key closed the picker, none when the pointer did.
class FocusReturn final {
public:
    FocusReturn();
    void giveBack();

private:
    QPointer<QWidget> m_field;
};

// The chosen day, or none when cancelled or dismissed. The initial day is
// held within the bounds.
QCoro::Task<std::optional<QDate>> pickDate(QWidget *parent, DatePickerOptions options);

// A report's period: its first and last days.
struct ReportPeriod {
    QDate start;
    QDate end;
};
// The start: from 1/1/2000 to 1 January of the current year plus 10,
// first showing the first day of the current month.
DatePickerOptions reportStartOptions(const DateTime &now);
// The end: from the chosen start to the same last day, first showing today,
// or the start when it lies in the future.
DatePickerOptions reportEndOptions(QDate start, const DateTime &now);
// Asks for the start, then (while parent is still shown) for the end; none
// when either is cancelled.
QCoro::Task<std::optional<ReportPeriod>> pickReportPeriod(QWidget *parent, const Clock &clock);
