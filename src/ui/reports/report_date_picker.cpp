/*
 * Implements the month-grid date dialog and the field that shows its result. The datepicker
 * helpers supply the year range, month lengths and French month names. ReportDatePicker keeps the
 * shown year and month apart from the selected moment: the lists change which month showMonth
 * rebuilds, a day click changes the selection, and styleCells restyles every cell after either.
 * pick runs the dialog and returns the day only when Confirmer was pressed. DateField is a flat
 * button showing a label over a boxed date, which CreateReportDialog fills from pick.
 */
#include "reports/report_date_picker.h"

#include "base/formatting.h"
#include "kit/choice_box.h"
#include "kit/date_picker.h"
#include "kit/theme.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

namespace datepicker {

// Both ends are read in local time and both are included: a first in 2020 and a last in 2025 give
// six years, and a first later than the last gives an empty list.
QList<int> availableYears(const DateTime &first, const DateTime &last)
{
    QList<int> years;
    for (int y = first.toLocal().year(); y <= last.toLocal().year(); ++y)
        years.append(y);
    return years;
}

// Uses the Gregorian rule: 2024 and 2000 are leap years and 1900 is not, so February gives 29, 29
// and 28 days.
int daysInMonth(int year, int month)
{
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : days[(month - 1) % 12];
}

// Month 1 is Janvier. The names are decoded as UTF-8 so the accents in Février, Août and Décembre
// come through.
QString monthName(int month)
{
    static const char *names[] = {"Janvier", "Février", "Mars",      "Avril",   "Mai",      "Juin",
                                  "Juillet", "Août",    "Septembre", "Octobre", "Novembre", "Décembre"};
    return QString::fromUtf8(names[(month - 1) % 12]);
}

} // namespace datepicker

namespace {

// Puts a label above the given box in a margin-less column, in the same font and colour as the
// create dialog's name label.
QWidget *labelled(const QString &label, QWidget *box)
{
    auto *w = new QWidget;
    auto *col = new QVBoxLayout(w);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(6);
    auto *l = new QLabel(label);
    l->setTextFormat(Qt::PlainText);
    l->setFont(theme::font(13, QFont::DemiBold));
    l->setStyleSheet(QStringLiteral("color: %1;").arg(theme::hex(theme::kText)));
    col->addWidget(l);
    col->addWidget(box);
    return w;
}

// The year and month lists: light boxes, the accent border with focus.
void styleList(QComboBox *box)
{
    ChoiceBoxLook look;
    look.background = theme::kBackground;
    look.padding = QMargins(10, 8, 8, 8);
    styleChoiceBox(box, look);
}

} // namespace

ReportDatePicker::ReportDatePicker(QWidget *parent, std::optional<DateTime> initial, const DateTime &first,
                                   const DateTime &last, const Clock &clock)
    : DialogSheet(parent, QStringLiteral("Sélectionner une date"), 400), m_clock(clock),
      m_selected(initial ? initial->toLocal() : clock.now().toLocal())
{
    setObjectName(QStringLiteral("reportDatePicker"));
    setTitleIcon(QStringLiteral("calendar_today"));
    addCloseIcon();
    // The year and month on show are taken from the selection, so the grid opens on the month of
    // the given day, or of now when none was given.
    m_year = m_selected.year();
    m_month = m_selected.fields().month;

    auto *lists = new QHBoxLayout;
    lists->setSpacing(12);
    m_years = new QComboBox;
    m_years->setObjectName(QStringLiteral("yearList"));
    styleList(m_years);
    for (int y : datepicker::availableYears(first, last))
        m_years->addItem(QString::number(y), y);
    // Years are matched by their item data, the year as an int, not by their position in the list.
    m_years->setCurrentIndex(m_years->findData(m_year));
    m_months = new QComboBox;
    m_months->setObjectName(QStringLiteral("monthList"));
    styleList(m_months);
    for (int m = 1; m <= 12; ++m)
        m_months->addItem(datepicker::monthName(m), m);
    m_months->setCurrentIndex(m_month - 1);
    lists->addWidget(labelled(QStringLiteral("Année"), m_years), 1);
    lists->addWidget(labelled(QStringLiteral("Mois"), m_months), 1);
    body()->addLayout(lists);
    // activated fires only on a user's choice, not on the setCurrentIndex calls above. A new year
    // or month rebuilds the grid but leaves the selected day unchanged.
    connect(m_years, &QComboBox::activated, this, [this](int index) {
        if (index < 0)
            return;
        m_year = m_years->itemData(index).toInt();
        showMonth();
    });
    connect(m_months, &QComboBox::activated, this, [this](int index) {
        if (index < 0)
            return;
        // Months were added in order from 1 to 12, so index 4 is Mai, month 5.
        m_month = index + 1;
        showMonth();
    });

    auto *box = new QWidget;
    box->setObjectName(QStringLiteral("dayGrid"));
    box->setAttribute(Qt::WA_StyledBackground);
    box->setStyleSheet(
        QStringLiteral("QWidget#dayGrid { border: 1px solid %1; background: white; }").arg(theme::hex(theme::kBorder)));
    m_grid = new QGridLayout(box);
    m_grid->setContentsMargins(12, 12, 12, 12);
    m_grid->setSpacing(8);
    body()->addWidget(box);

    addButton(QStringLiteral("Annuler"), ButtonStyle::Text, 2);
    // Confirmer ends the dialog with kConfirmed, the only result pick turns into a day; any other
    // result gives none.
    m_confirm = addButton(QStringLiteral("Confirmer"), ButtonStyle::Filled, kConfirmed);
    buttonRow()->insertStretch(0);
    // The grid is first filled here, once m_grid exists.
    showMonth();
}

void ReportDatePicker::showMonth()
{
    // Each rebuild deletes the previous month's buttons before adding new ones, so going from 31
    // days to 28 leaves no stray cells.
    qDeleteAll(m_cells);
    m_cells.clear();
    const int days = datepicker::daysInMonth(m_year, m_month);
    for (int day = 1; day <= days; ++day) {
        auto *cell = new QPushButton(QString::number(day));
        cell->setObjectName(QStringLiteral("dayCell"));
        cell->setFixedSize(40, 40);
        cell->setCursor(Qt::PointingHandCursor);
        connect(cell, &QPushButton::clicked, this, [this, day] {
            // The day is combined with the year and month on show, so a click picks a date in the
            // month on screen. When DateTime::local yields nothing, value_or keeps the previous
            // selection.
            m_selected = DateTime::local(m_year, m_month, day).value_or(m_selected);
            styleCells();
        });
        // Seven columns counted from the 1st: day 15 sits in row 2, column 0. The columns follow
        // the day's position in the month, not the weekday.
        m_grid->addWidget(cell, (day - 1) / 7, (day - 1) % 7);
        m_cells.append(cell);
    }
    styleCells();
}

ReportDatePicker::Look ReportDatePicker::look(int day) const
{
    const DateTime::Fields chosen = m_selected.fields();
    // A day is Chosen only when the selection falls in the month on show; Chosen takes precedence
    // over Today when both match.
    if (chosen.day == day && chosen.month == m_month && chosen.year == m_year)
        return Look::Chosen;
    // Today is read from the clock on each call, in local time like the selection.
    const DateTime::Fields today = m_clock.now().toLocal().fields();
    if (today.day == day && today.month == m_month && today.year == m_year)
        return Look::Today;
    return Look::Plain;
}

void ReportDatePicker::styleCells()
{
    for (int i = 0; i < m_cells.size(); ++i) {
        QString style;
        switch (look(i + 1)) {
        case Look::Chosen:
            style = QStringLiteral("QPushButton { background: %1; color: white; font-weight: 700; border: none; }")
                        .arg(theme::hex(theme::kAccent));
            break;
        case Look::Today:
            style = QStringLiteral("QPushButton { background: %2; color: %1; border: 1px solid %3; }")
                        .arg(theme::hex(theme::kAccent), theme::hexAlpha(theme::kAccent, 26),
                             theme::hexAlpha(theme::kAccent, 77));
            break;
        case Look::Plain:
            style = QStringLiteral("QPushButton { background: white; color: black; border: 1px solid %1; }"
                                   "QPushButton:hover { border-color: %2; }")
                        .arg(theme::hex(theme::kBorder), theme::hex(theme::kAccent));
            break;
        }
        m_cells[i]->setStyleSheet(style);
        // The look is also stored as an int property, which can be read without parsing the
        // stylesheet.
        m_cells[i]->setProperty("look", int(look(i + 1)));
    }
}

QCoro::Task<std::optional<DateTime>> ReportDatePicker::pick(QWidget *parent, std::optional<DateTime> initial,
                                                            DateTime first, DateTime last, const Clock &clock)
{
    // FocusReturn gives focus back once the dialog has ended, whatever the outcome.
    FocusReturn focus;
    QPointer<ReportDatePicker> picker(new ReportDatePicker(parent, initial, first, last, clock));
    const int result = co_await picker->run();
    focus.giveBack();
    // The picker may have been destroyed while it ran; in that case no day is returned.
    if (!picker)
        co_return std::nullopt;
    // The selection is read before deleteLater and is returned only for kConfirmed, so a day
    // clicked before cancelling is dropped.
    const DateTime chosen = picker->selectedDate();
    picker->deleteLater();
    co_return result == kConfirmed ? std::optional<DateTime>(chosen) : std::nullopt;
}

DateField::DateField(const QString &label, QWidget *parent) : QPushButton(parent)
{
    setObjectName(QStringLiteral("dateField"));
    setCursor(Qt::PointingHandCursor);
    setFlat(true);
    setMinimumHeight(74);
    setStyleSheet(QStringLiteral("QPushButton#dateField { border: none; background: transparent; text-align: left; }"));
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(6);
    auto *title = new QLabel(label);
    title->setTextFormat(Qt::PlainText);
    title->setFont(theme::font(13, QFont::DemiBold));
    title->setStyleSheet(QStringLiteral("color: %1;").arg(theme::hex(theme::kText)));
    col->addWidget(title);
    auto *box = new QWidget;
    box->setObjectName(QStringLiteral("dateBox"));
    box->setAttribute(Qt::WA_StyledBackground);
    // The box lets mouse events through, so a click anywhere on it reaches the button and opens
    // the picker.
    box->setAttribute(Qt::WA_TransparentForMouseEvents);
    box->setStyleSheet(QStringLiteral("QWidget#dateBox { background: %1; border: 1px solid %2; }")
                           .arg(theme::hex(theme::kBackground), theme::hex(theme::kBorder)));
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(12, 10, 12, 10);
    m_icon = new theme::IconLabel(QStringLiteral("calendar_today"), 18, theme::kMutedText);
    m_text = new QLabel;
    m_text->setTextFormat(Qt::PlainText);
    m_text->setObjectName(QStringLiteral("dateText"));
    m_text->setFont(theme::font(14));
    row->addWidget(m_icon);
    row->addWidget(m_text, 1);
    col->addWidget(box);
    // Starts empty, with the muted icon and the placeholder text.
    setDate(std::nullopt);
}

void DateField::setDate(std::optional<DateTime> date)
{
    m_date = date;
    // m_icon is created as an IconLabel in the constructor, which is what makes this cast hold.
    static_cast<theme::IconLabel *>(m_icon)->setColor(date ? theme::kAccent : theme::kMutedText);
    m_text->setText(shownText());
    m_text->setStyleSheet(
        date ? QStringLiteral("color: black; background: transparent;")
             : QStringLiteral("color: %1; background: transparent;").arg(theme::hex(theme::kMutedText)));
}

QString DateField::shownText() const
{
    // A chosen moment is shown as its local date; with no day, the prompt Sélectionner is shown.
    return m_date ? formatDateUnpadded(m_date->toLocal()) : QStringLiteral("Sélectionner");
}
