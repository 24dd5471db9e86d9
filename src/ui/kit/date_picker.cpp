/*
 * Shows a styled QCalendarWidget on a DialogSheet and waits, as a coroutine, for the chosen day.
 * pickReportPeriod chains two such pickers, start then end, with bounds built from the clock's
 * current time. FocusReturn records the focused widget before a sheet opens; after the sheet
 * finishes, it defers the refocus to a later event loop pass. styleCalendar finds the navigation
 * buttons by the calendar's own child names.
 */
#include "kit/date_picker.h"

#include "base/french.h"
#include "kit/dialog_sheet.h"
#include "kit/theme.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QLabel>
#include <QPointer>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
QDate dayOf(const DateTime &t)
{
    // The day is taken in local time rather than in the time's own zone.
    const DateTime local = t.toLocal();
    return QDate(local.year(), local.month(), local.day());
}
} // namespace

void styleCalendar(QCalendarWidget *calendar)
{
    calendar->setLocale(frenchLocale());
    calendar->setGridVisible(false);
    calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    // %1 is the bar's and the selections' accent, %2 the bar buttons' hover, %3 the text, %4 a
    // menu entry under the pointer, and %5 the text of a disabled view. The zero-width menu
    // indicator leaves the month button with no arrow.
    calendar->setStyleSheet(
        QStringLiteral(
            "QWidget#qt_calendar_navigationbar { background: %1; }"
            "QWidget#qt_calendar_navigationbar QToolButton { color: white; background: transparent; border: none; "
            "font-size: 14px; font-weight: 600; padding: 6px 10px; }"
            "QWidget#qt_calendar_navigationbar QToolButton:hover { background: %2; }"
            "QWidget#qt_calendar_navigationbar QToolButton::menu-indicator { width: 0px; image: none; }"
            "QWidget#qt_calendar_navigationbar QSpinBox { color: %3; background: white; border: none; "
            "font-size: 14px; selection-background-color: %1; selection-color: white; }"
            "QMenu { background: white; color: %3; }"
            "QMenu::item:selected { background: %4; color: %3; }"
            "QAbstractItemView { color: %3; background: white; selection-background-color: %1; "
            "selection-color: white; outline: none; }"
            "QAbstractItemView:disabled { color: %5; }")
            .arg(theme::hex(theme::kAccent), theme::hex(theme::kAccent600), theme::hex(theme::kText),
                 theme::hex(theme::kAccent50), theme::hex(theme::kSlate300)));
    // These are the calendar's own child names. A button not found keeps its default arrow icon.
    if (auto *previous = calendar->findChild<QToolButton *>(QStringLiteral("qt_calendar_prevmonth")))
        previous->setIcon(theme::icon(QStringLiteral("chevron_left"), 22, Qt::white));
    if (auto *next = calendar->findChild<QToolButton *>(QStringLiteral("qt_calendar_nextmonth")))
        next->setIcon(theme::icon(QStringLiteral("chevron_right"), 22, Qt::white));
}

// Reads the focus at construction, so it must be made before the sheet takes the focus.
FocusReturn::FocusReturn() : m_field(QApplication::focusWidget()) {}

void FocusReturn::giveBack()
{
    // A field destroyed meanwhile leaves nothing to do. The deferred call has the field as its
    // context, so it is dropped too if the field goes before it runs.
    if (!m_field)
        return;
    // Once the picker's window has gone: the system may then leave no
    // window active (the focus nowhere), so the field's own is made active
    // again.
    QTimer::singleShot(0, m_field, [field = m_field.data()] {
        // A field hidden or disabled since cannot take the focus back.
        if (!field->isVisible() || !field->isEnabled())
            return;
        field->setFocus(Qt::OtherFocusReason);
        if (QApplication::activeWindow() != field->window())
            field->window()->activateWindow();
    });
}

QCoro::Task<std::optional<QDate>> pickDate(QWidget *parent, DatePickerOptions options)
{
    FocusReturn focus;
    // Held in a QPointer because the sheet may be destroyed while the coroutine waits; it then
    // reads null.
    QPointer<DialogSheet> sheet = new DialogSheet(parent, options.help, 400);
    sheet->setObjectName(QStringLiteral("datePicker"));
    auto *calendar = new QCalendarWidget;
    calendar->setObjectName(QStringLiteral("datePickerCalendar"));
    styleCalendar(calendar);
    calendar->setMinimumHeight(260);
    calendar->setDateRange(options.first, options.last);
    // qMax keeps the upper bound at least first, as std::clamp requires. With last before first,
    // the initial day becomes first.
    calendar->setSelectedDate(std::clamp(options.initial, options.first, qMax(options.first, options.last)));
    sheet->body()->addWidget(calendar);
    // Cancel finishes with 2 and confirm with 1; only 1 yields a day.
    sheet->addButton(options.cancelText, DialogSheet::ButtonStyle::Text, 2);
    sheet->addButton(options.confirmText, DialogSheet::ButtonStyle::Filled, 1);
    // Activating a day in the grid finishes with 1, as the confirm button does.
    QObject::connect(calendar, &QCalendarWidget::activated, sheet, [s = sheet.data()] { s->done(1); });
    const int result = co_await sheet->run();
    focus.giveBack();
    if (!sheet)
        co_return std::nullopt;
    // The day is read before deleteLater, which keeps the sheet and its calendar alive until
    // control returns to the event loop.
    const QDate chosen = calendar->selectedDate();
    sheet->deleteLater();
    // Cancel, dismissal or any other result besides 1 gives no day.
    if (result != 1)
        co_return std::nullopt;
    co_return chosen;
}

DatePickerOptions reportStartOptions(const DateTime &now)
{
    const QDate today = dayOf(now);
    DatePickerOptions o;
    o.first = QDate(2000, 1, 1);
    o.last = QDate(today.year() + 10, 1, 1);
    o.initial = QDate(today.year(), today.month(), 1);
    o.help = QStringLiteral("Date de début du rapport");
    o.cancelText = QStringLiteral("Annuler");
    o.confirmText = QStringLiteral("Continuer");
    return o;
}

DatePickerOptions reportEndOptions(QDate start, const DateTime &now)
{
    const QDate today = dayOf(now);
    DatePickerOptions o;
    o.first = start;
    o.last = QDate(today.year() + 10, 1, 1);
    // The end can't precede the start, so the view opens on the later of today and start.
    o.initial = start > today ? start : today;
    o.help = QStringLiteral("Date de fin du rapport");
    o.cancelText = QStringLiteral("Annuler");
    o.confirmText = QStringLiteral("Générer");
    return o;
}

QCoro::Task<std::optional<ReportPeriod>> pickReportPeriod(QWidget *parent, const Clock &clock)
{
    // The guard reads null once parent is destroyed during either wait, and the period is then
    // dropped.
    QPointer<QWidget> guard(parent);
    const DatePickerOptions startOptions = reportStartOptions(clock.now());
    const auto start = co_await pickDate(parent, startOptions);
    if (!start || !guard)
        co_return std::nullopt;
    // The clock is read again, since time passes while the first sheet is open.
    const DatePickerOptions endOptions = reportEndOptions(*start, clock.now());
    const auto end = co_await pickDate(parent, endOptions);
    if (!end || !guard)
        co_return std::nullopt;
    co_return ReportPeriod{*start, *end};
}
