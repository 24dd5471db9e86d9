/*
 * Runs the custom period dialog: two clickable date fields over a shared RangeChoice, each opening
 * a date picker whose bounds RangeChoice computes. A picked day is written into the choice, and
 * update redraws both fields and enables Apply while the end is not before the start.
 * pickCustomRange awaits the sheet and returns the range only for the Apply result with a valid
 * choice.
 */
#include "finances/custom_range_dialog.h"

#include "base/formatting.h"
#include "kit/keyboard_focus.h"
#include "kit/dialog_sheet.h"
#include "kit/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QDate dayOf(const DateTime &t)
{
    // The day comes from the instant's local-time fields, so it is the calendar day shown to the
    // user.
    const auto f = t.toLocal().fields();
    return QDate(f.year, f.month, f.day);
}

// 31536000 seconds is 365 days of 24 hours, converted to microseconds; the day is then read in
// local time.
QDate lastDay(const DateTime &now) { return dayOf(now.addMicroseconds(qint64(31536000) * 1000 * 1000)); }

// A field showing a day; a click anywhere on it runs its action.
class RangeDateField : public QFrame {
public:
    std::function<void()> tap;

    explicit RangeDateField(const QString &label)
    {
        setObjectName(QStringLiteral("rangeDateField"));
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        // Styled by a property of its own: the dialog names each field.
        setProperty("rangeDateField", true);
        theme::markFocusWithin(this);
        setStyleSheet(
            QStringLiteral(
                "QFrame[rangeDateField=\"true\"] { background: white; border: 1px solid %1; }"
                "QFrame[rangeDateField=\"true\"]:hover, QFrame[rangeDateField=\"true\"][focusWithin=\"true\"] "
                "{ border: 2px solid %2; }")
                .arg(theme::hex(theme::kBorder), theme::hex(theme::kAccent)));
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(12, 8, 12, 8);
        row->setSpacing(10);
        row->addWidget(new theme::IconLabel(QStringLiteral("calendar_today"), 20, theme::kAccent));
        auto *col = new QVBoxLayout;
        col->setSpacing(0);
        auto *caption = new QLabel(label);
        caption->setTextFormat(Qt::PlainText);
        caption->setFont(theme::font(11, QFont::Medium));
        caption->setStyleSheet(QStringLiteral("color: %1; border: none;").arg(theme::hex(theme::kMutedText)));
        col->addWidget(caption);
        m_value = new QLabel;
        m_value->setTextFormat(Qt::PlainText);
        m_value->setObjectName(QStringLiteral("rangeDateValue"));
        m_value->setFont(theme::font(14, QFont::DemiBold));
        m_value->setStyleSheet(QStringLiteral("color: %1; border: none;").arg(theme::hex(theme::kText)));
        col->addWidget(m_value);
        row->addLayout(col, 1);
    }
    void setDay(QDate day) { m_value->setText(day.toString(QStringLiteral("dd/MM/yyyy"))); }

protected:
    // Only a left-button release that ends inside the field counts, so pressing and then dragging
    // off the field cancels.
    void mouseReleaseEvent(QMouseEvent *e) override
    {
        if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && tap)
            tap();
    }
    void keyPressEvent(QKeyEvent *e) override
    {
        // Space, Return and Enter tap the field as if it were a button; other keys go on to
        // QFrame.
        if ((e->key() == Qt::Key_Space || e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && tap)
            tap();
        else
            QFrame::keyPressEvent(e);
    }

private:
    QLabel *m_value;
};

} // namespace

RangeChoice RangeChoice::initial(const std::optional<expenses::DayRange> &range, const DateTime &now)
{
    if (range)
        return {range->start, range->end};
    // 2592000 seconds is 30 days; with no range given, the dialog opens on that day through today.
    return {dayOf(now.addMicroseconds(-qint64(2592000) * 1000 * 1000)), dayOf(now)};
}

DatePickerOptions RangeChoice::startOptions(const DateTime &now) const
{
    DatePickerOptions o;
    o.first = QDate(2020, 1, 1);
    o.last = lastDay(now);
    o.initial = start;
    o.help = QStringLiteral("Date de début");
    return o;
}

DatePickerOptions RangeChoice::endOptions(const DateTime &now) const
{
    DatePickerOptions o;
    o.first = start;
    o.last = lastDay(now);
    // The end picker cannot go before the start, so an end lying before it is shown as the start;
    // the stored end is not changed here.
    o.initial = end < start ? start : end;
    o.help = QStringLiteral("Date de fin");
    return o;
}

namespace {

// One of the two pickers over the dialog; the dialog may be gone by the
// answer.
QCoro::Task<void> chooseDay(QPointer<DialogSheet> sheet, std::shared_ptr<RangeChoice> choice, const Clock *clock,
                            bool isStart, std::function<void()> update)
{
    // Bounds are computed when the picker opens, from the current start, so an end picker opened
    // after a new start is chosen begins at that start.
    const DatePickerOptions options = isStart ? choice->startOptions(clock->now()) : choice->endOptions(clock->now());
    const std::optional<QDate> day = co_await pickDate(sheet, options);
    // The sheet can close while the picker is open; the choice, held by shared_ptr, is still
    // valid, but nothing is written or redrawn once the sheet is gone.
    if (!sheet || !day)
        co_return;
    (isStart ? choice->start : choice->end) = *day;
    update();
}

} // namespace

QCoro::Task<std::optional<expenses::DayRange>>
pickCustomRange(QWidget *parent, std::optional<expenses::DayRange> initial, const Clock &clock)
{
    auto choice = std::make_shared<RangeChoice>(RangeChoice::initial(initial, clock.now()));
    QPointer<DialogSheet> sheet = new DialogSheet(parent, QStringLiteral("Période personnalisée"), 430);
    sheet->setObjectName(QStringLiteral("customRangeDialog"));
    auto *help = new QLabel(QStringLiteral("Choisissez la date de début et la date de fin."));
    help->setTextFormat(Qt::PlainText);
    help->setFont(theme::font(12));
    help->setStyleSheet(QStringLiteral("color: %1;").arg(theme::hex(theme::kMutedText)));
    sheet->body()->addWidget(help);
    auto *startField = new RangeDateField(QStringLiteral("Date de début"));
    startField->setObjectName(QStringLiteral("rangeStart"));
    auto *endField = new RangeDateField(QStringLiteral("Date de fin"));
    endField->setObjectName(QStringLiteral("rangeEnd"));
    sheet->body()->addWidget(startField);
    sheet->body()->addWidget(endField);
    sheet->addButton(QStringLiteral("Annuler"), DialogSheet::ButtonStyle::Text, 2);
    QPushButton *apply =
        sheet->addButton(QStringLiteral("Appliquer"), DialogSheet::ButtonStyle::Filled, 1, QStringLiteral("check"));
    apply->setObjectName(QStringLiteral("rangeApply"));
    const std::function<void()> update = [choice, startField, endField, apply] {
        startField->setDay(choice->start);
        endField->setDay(choice->end);
        apply->setEnabled(choice->canApply());
    };
    // Called once before showing, so both fields and the Apply button reflect the initial choice.
    update();
    const Clock *clk = &clock;
    DialogSheet *s = sheet;
    // The taps capture the raw sheet pointer; chooseDay receives it as a QPointer, made when the
    // tap runs, and tests that pointer after the picker answers.
    startField->tap = [s, choice, clk, update] { chooseDay(s, choice, clk, true, update); };
    endField->tap = [s, choice, clk, update] { chooseDay(s, choice, clk, false, update); };
    const int result = co_await sheet->run();
    if (!sheet)
        co_return std::nullopt;
    sheet->deleteLater();
    // Result 1 is the Apply button's code, and the choice is checked again, so a cancel, a
    // dismissal or an end before the start all give no range.
    if (result != 1 || !choice->canApply())
        co_return std::nullopt;
    co_return expenses::DayRange{choice->start, choice->end};
}
