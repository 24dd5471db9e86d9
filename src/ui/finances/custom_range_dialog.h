// The start-and-end dialog of the expenses page: its period selector and
// its report both ask through it for two calendar days. "Appliquer" is
// offered while the end day is not before the start day.
#pragma once

#include "base/clock.h"
#include "kit/date_picker.h"
#include "rules/expense_rules.h"

#include <QCoroTask>

#include <optional>

class QWidget;

// The dialog's two days and the bounds of its pickers.
struct RangeChoice {
    QDate start;
    QDate end;

    // The given range, or the day 30 days of 24 hours back and today.
    static RangeChoice initial(const std::optional<expenses::DayRange> &range, const DateTime &now);
    bool canApply() const { return !(end < start); }
    // From 1 January 2020 to one year from now; first showing the start.
    DatePickerOptions startOptions(const DateTime &now) const;
    // From the start to one year from now; first showing the end, or the
    // start when the end lies before it.
    DatePickerOptions endOptions(const DateTime &now) const;
};

// Shows the dialog; the chosen range, or none when cancelled or dismissed.
QCoro::Task<std::optional<expenses::DayRange>>
pickCustomRange(QWidget *parent, std::optional<expenses::DayRange> initial, const Clock &clock);
