// The day picker of the create-report dialog: a year list, a month list and
// a grid of the days of the month shown (day 1 always in the first cell),
// on a dialog sheet; and DateField, the labelled box that shows a chosen day
// and opens the picker.
#pragma once

#include "base/clock.h"
#include "base/date_time.h"
#include "kit/dialog_sheet.h"

#include <QCoroTask>
#include <QList>
#include <QPushButton>

#include <optional>

class QComboBox;
class QGridLayout;
class QLabel;

namespace datepicker {
// The years from first's to last's, both included, rising.
QList<int> availableYears(const DateTime &first, const DateTime &last);
// 28 to 31.
int daysInMonth(int year, int month);
QString monthName(int month);
} // namespace datepicker

class ReportDatePicker : public DialogSheet {
    Q_OBJECT
public:
    static constexpr int kConfirmed = 1;
    enum class Look { Chosen, Today, Plain };

    // initial: the day chosen at first (none: now, time of day included);
    // first and last bound only the year list.
    ReportDatePicker(QWidget *parent, std::optional<DateTime> initial, const DateTime &first, const DateTime &last,
                     const Clock &clock);

    DateTime selectedDate() const { return m_selected; }
    int shownYear() const { return m_year; }
    int shownMonth() const { return m_month; }
    QComboBox *yearList() const { return m_years; }
    QComboBox *monthList() const { return m_months; }
    // The day cells of the month shown, in order.
    const QList<QPushButton *> &cells() const { return m_cells; }
    Look look(int day) const;
    QPushButton *confirmButton() const { return m_confirm; }

    // Opens the picker; the chosen day on "Confirmer", none otherwise.
    static QCoro::Task<std::optional<DateTime>> pick(QWidget *parent, std::optional<DateTime> initial, DateTime first,
                                                     DateTime last, const Clock &clock);

private:
    void showMonth();
    void styleCells();

    const Clock &m_clock;
    DateTime m_selected;
    int m_year;
    int m_month;
    QComboBox *m_years;
    QComboBox *m_months;
    QGridLayout *m_grid;
    QList<QPushButton *> m_cells;
    QPushButton *m_confirm;
};

// The labelled box of a date: a calendar icon and the day unpadded
// (5/3/2025), or "Sélectionner" in grey; a click emits clicked().
class DateField : public QPushButton {
    Q_OBJECT
public:
    explicit DateField(const QString &label, QWidget *parent = nullptr);
    void setDate(std::optional<DateTime> date);
    std::optional<DateTime> date() const { return m_date; }
    QString shownText() const;

private:
    QLabel *m_icon;
    QLabel *m_text;
    std::optional<DateTime> m_date;
};
