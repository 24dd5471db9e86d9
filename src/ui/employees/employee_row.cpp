/*
 * Builds the widgets for one employee in the employees list. The header line is a ColumnLayout
 * with three columns: identity with a balance and pay-cycle preview, role with a salary tag, and
 * three action buttons. The details view is not built up front: make hands ExpandableRow a closure
 * that calls details, which builds it on request. Both views read balance and payCycle at the same
 * `now` captured by make, so the preview and the details figures agree. Each button, chip and link
 * forwards to a callback in EmployeeRowActions and passes copies of the employee and document
 * taken when the row was built.
 */
#include "employees/employee_row.h"

#include "base/formatting.h"
#include "kit/elided_label.h"
#include "kit/expandable_row.h"
#include "kit/flow_layout.h"
#include "kit/person_details.h"
#include "kit/remote_picture.h"
#include "kit/section_chrome.h"
#include "kit/theme.h"
#include "rules/salary_obligations.h"

#include <QFontMetrics>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

using namespace salary;

namespace employee_row {

namespace {

// Gives the error colour only when a cycle exists and has its alert flag set; a missing cycle gets
// the accent colour, like a normal one.
QColor statusColor(const std::optional<PayCycle> &c) { return c && c->alert ? theme::kError : theme::kAccent; }
// A zero balance counts as non-negative and gets the accent colour.
QColor balanceColor(double b) { return b >= 0 ? theme::kAccent : theme::kError; }

// Builds a 4-pixel bar with no text. A width of 0 or less leaves the width free, so a layout can
// stretch it: the details view passes 0 with stretch 1, while the header preview passes a fixed
// 90.
QProgressBar *cycleBar(const PayCycle &c, int width)
{
    auto *bar = new QProgressBar;
    bar->setObjectName(QStringLiteral("cycleBar"));
    bar->setTextVisible(false);
    bar->setFixedHeight(4);
    if (width > 0)
        bar->setFixedWidth(width);
    // A range of 0 to 1000 gives per-mille resolution. A progress of 0.456 becomes 456, and int()
    // truncates, so 0.9999 shows as 999.
    bar->setRange(0, 1000);
    bar->setValue(int(c.progress * 1000));
    // The track takes the border colour and the filled chunk takes the status colour, so an
    // alerted cycle fills in the error colour.
    bar->setStyleSheet(
        QStringLiteral("QProgressBar { background: %1; border: none; } QProgressBar::chunk { background: %2; }")
            .arg(theme::hex(theme::kBorder), statusColor(c).name()));
    return bar;
}

// Builds the block shown under the employee's name in the header: a balance line, then either a
// "Période non définie" note or a 90-pixel cycle bar with the day count and the next payment date.
QWidget *paymentPreview(const Employee &e, const DateTime &now)
{
    const double b = balance(e);
    const auto cycle = payCycle(e, now);
    auto *w = new QWidget;
    auto *col = new QVBoxLayout(w);
    col->setContentsMargins(0, 2, 0, 0);
    col->setSpacing(3);
    auto *line =
        section::label(QStringLiteral("<span style='color:%1; font-weight:400'>Solde </span><b style='color:%2'>%3</b>")
                           .arg(theme::hex(theme::kMutedText), balanceColor(b).name(), balanceText(b).toHtmlEscaped()),
                       12, QFont::Medium, theme::kText);
    line->setTextFormat(Qt::RichText); // built here, the amount escaped
    // The cycle label below is named "cyclePreview" in both branches, so a lookup by name finds
    // exactly one label whichever branch ran.
    line->setObjectName(QStringLiteral("balancePreview"));
    col->addWidget(line);
    auto *row = new QHBoxLayout;
    row->setSpacing(8);
    // payCycle gave no cycle for this employee at this time, so no bar or next-payment line is
    // shown.
    if (!cycle) {
        auto *none = section::label(QStringLiteral("Période non définie"), 11, QFont::Medium, theme::kMutedText);
        none->setObjectName(QStringLiteral("cyclePreview"));
        row->addWidget(none);
        row->addStretch();
        col->addLayout(row);
    } else {
        row->addWidget(cycleBar(*cycle, 90));
        // The day is shown out of a fixed 30: a cycle on day 12 reads "12/30 j", coloured by the
        // alert state.
        auto *day = section::label(QString::number(cycle->day) + QStringLiteral("/30 j"), 11, QFont::DemiBold,
                                   statusColor(cycle));
        day->setObjectName(QStringLiteral("cyclePreview"));
        row->addWidget(day);
        row->addStretch();
        col->addLayout(row);
        // A line of its own, at the right: the person's column stays narrow
        // enough for a small window.
        auto *next = section::label(QStringLiteral("Prochain paiement : ") + formatDate(cycle->nextPayment), 11,
                                    QFont::Normal, theme::kMutedText);
        next->setObjectName(QStringLiteral("nextPayment"));
        col->addWidget(next, 0, Qt::AlignRight);
    }
    return w;
}

// Builds a header action button. Its object name is "row" plus the label, e.g. "rowPayer". The
// fixed 120-pixel width matches the 120 used for the actions column in columns().
QPushButton *rowButton(const QString &icon, const QString &label, const QColor &color, std::function<void()> action)
{
    auto *b = new QPushButton(theme::icon(icon, 15, color), label);
    b->setObjectName(QStringLiteral("row") + label);
    b->setCursor(Qt::PointingHandCursor);
    b->setFont(theme::font(12, QFont::DemiBold));
    b->setFixedSize(120, 26);
    // The background is the same colour at 10% opacity. It is written as #AARRGGBB through HexArgb
    // so the style sheet keeps the alpha.
    QColor tint = color;
    tint.setAlphaF(0.10);
    b->setStyleSheet(
        QStringLiteral("QPushButton { color: %1; background: %2; border: none; text-align: left; padding-left: 10px; }")
            .arg(color.name(), tint.name(QColor::HexArgb)));
    // The button is the connection's context object, so the action can no longer fire once the
    // button is destroyed.
    QObject::connect(b, &QPushButton::clicked, b, std::move(action));
    return b;
}

// Builds the closed line. The ColumnLayout shares its column list with the list titles and may
// shrink the gaps down to kSmallestGap.
QWidget *header(const Employee &e, const DateTime &now, const EmployeeRowActions &a)
{
    auto *w = new QWidget;
    auto *row = new ColumnLayout(columns(), kSmallestGap, w);
    row->setContentsMargins(kLineMargins);

    // Contacts and websites pass through this wrapper, so an empty openAddress callback makes
    // pressing them do nothing.
    const auto open = [a](const QString &address) {
        if (a.openAddress)
            a.openAddress(address);
    };
    // A missing profile photo is passed as an empty string, alongside the initial of the full
    // name.
    QLayout *identity =
        person::identity(person::avatar(a.imagesFolder, e.profilePhoto.value_or(QString()),
                                        section::initial(e.fullName), theme::kAccent600, false),
                         e.fullName, QStringLiteral("employeeName"), e.contact, open, paymentPreview(e, now));
    row->addColumnLayout(identity);

    auto *role = new QVBoxLayout;
    role->setSpacing(6);
    // A missing or empty position falls back to "Employé".
    const QString position = e.position && !e.position->isEmpty() ? *e.position : QStringLiteral("Employé");
    auto *p = new ElidedLabel(position, 14, QFont::Medium, theme::kText);
    p->setObjectName(QStringLiteral("position"));
    role->addWidget(p);
    // The salary is printed with no decimals and a monthly XOF suffix; a missing salary shows a
    // dash.
    auto *salaryTag = section::label(e.monthlySalary ? toFixed(*e.monthlySalary, 0) + QStringLiteral(" XOF / mois")
                                                     : QStringLiteral("—"),
                                     12, QFont::DemiBold, theme::kAccent);
    salaryTag->setObjectName(QStringLiteral("salaryTag"));
    salaryTag->setStyleSheet(QStringLiteral("color: %1; background: %2; padding: 3px 8px;")
                                 .arg(theme::hex(theme::kAccent), theme::hex(theme::kAccent50)));
    role->addWidget(salaryTag, 0, Qt::AlignLeft);
    role->addStretch();
    row->addColumnLayout(role);

    auto *actions = new QVBoxLayout;
    actions->setSpacing(4);
    // Each lambda captures the employee by value, so a click hands over the employee as it was
    // when the row was built.
    actions->addWidget(rowButton(QStringLiteral("payments"), QStringLiteral("Payer"), theme::kAccent,
                                 [a, e] { a.pay(e); }));
    actions->addWidget(rowButton(QStringLiteral("edit"), QStringLiteral("Modifier"), theme::kAccent,
                                 [a, e] { a.edit(e); }));
    actions->addWidget(rowButton(QStringLiteral("delete"), QStringLiteral("Supprimer"), theme::kError,
                                 [a, e] { a.remove(e); }));
    actions->addStretch();
    row->addColumnLayout(actions);
    return w;
}

// Builds a bordered box with a small muted caption above a large coloured value. The given object
// name goes on the value label, not the box.
QWidget *metric(const QString &label, const QString &value, const QColor &color, const QString &name)
{
    auto *w = new QFrame;
    w->setObjectName(QStringLiteral("metric"));
    w->setStyleSheet(
        QStringLiteral("QFrame#metric { background: white; border: 1px solid %1; }").arg(theme::hex(theme::kBorder)));
    auto *col = new QVBoxLayout(w);
    col->setContentsMargins(12, 10, 12, 10);
    col->setSpacing(4);
    col->addWidget(section::label(label, 11, QFont::Bold, theme::kMutedText));
    auto *v = section::label(value, 15, QFont::Bold, color);
    v->setObjectName(name);
    col->addWidget(v);
    return w;
}

// Builds one history line. Entries that isManual accepts use the error colour, a payments icon and
// a minus sign; all others use the accent colour, a renew icon and a plus sign.
QWidget *historyItem(const ValueMap &payment)
{
    const bool manual = isManual(payment);
    const QColor color = manual ? theme::kError : theme::kAccent;
    auto *w = new QFrame;
    w->setObjectName(QStringLiteral("historyItem"));
    w->setStyleSheet(
        QStringLiteral("QFrame#historyItem { border-bottom: 1px solid %1; }").arg(theme::hex(theme::kSlate100)));
    auto *col = new QVBoxLayout(w);
    col->setContentsMargins(0, 6, 0, 6);
    col->setSpacing(2);
    auto *row = new QHBoxLayout;
    row->addWidget(new theme::IconLabel(manual ? QStringLiteral("payments") : QStringLiteral("autorenew"), 16, color));
    // A payment without a readable date shows "Date inconnue" in place of the date.
    const auto date = dateOf(payment);
    row->addWidget(section::label(date ? formatDate(*date) : QStringLiteral("Date inconnue"), 12, QFont::Medium,
                                  theme::kText));
    row->addStretch();
    auto *amount = section::label((manual ? QStringLiteral("-") : QStringLiteral("+")) + toFixed(amountOf(payment), 0)
                                      + QStringLiteral(" XOF"),
                                  13, QFont::Bold, color);
    amount->setObjectName(QStringLiteral("historyAmount"));
    row->addWidget(amount);
    col->addLayout(row);
    // Notes appear only when they are text that is not blank after trimming. The word-wrapped
    // label is capped at two line heights, so longer notes are cut off.
    const Value notes = payment.value(QStringLiteral("notes"));
    if (notes.isText() && !notes.toText().trimmed().isEmpty()) {
        auto *n = section::label(notes.toText().trimmed(), 11, QFont::Normal, theme::kText);
        n->setWordWrap(true);
        n->setMaximumHeight(n->fontMetrics().lineSpacing() * 2);
        col->addWidget(n);
    }
    return w;
}

// A stored document: icon, name, rename and delete; pressing it opens it.
class DocumentChip : public QFrame {
public:
    // The open, edit and delete callbacks each capture the employee, the document and the actions
    // by value.
    DocumentChip(const Employee &e, const ValueMap &doc, const EmployeeRowActions &a)
        : m_open([a, e, doc] { a.openDocument(e, doc); })
    {
        setObjectName(QStringLiteral("documentChip"));
        setStyleSheet(QStringLiteral("QFrame#documentChip { background: %1; border: 1px solid %2; }")
                          .arg(theme::hex(theme::kBackground), theme::hex(theme::kBorder)));
        // A document opens only when its "url" field is non-empty text. Without one, the chip
        // keeps the normal cursor and ignores clicks.
        m_hasUrl = doc.value(QStringLiteral("url")).isText() && !doc.value(QStringLiteral("url")).toText().isEmpty();
        if (m_hasUrl)
            setCursor(Qt::PointingHandCursor);
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(8, 4, 4, 4);
        row->setSpacing(6);
        const Value ext = doc.value(QStringLiteral("extension"));
        auto *icon =
            new theme::IconLabel(section::documentIcon(ext.isText() ? ext.toText() : QString()), 18, theme::kAccent);
        icon->setObjectName(QStringLiteral("documentIcon"));
        row->addWidget(icon);
        const Value name = doc.value(QStringLiteral("name"));
        auto *n = new ElidedLabel(name.isText() ? name.toText() : QStringLiteral("Document"), 12, QFont::DemiBold,
                                  theme::kText);
        n->setObjectName(QStringLiteral("documentName"));
        n->setMaximumWidth(140);
        row->addWidget(n);
        auto *edit = new QToolButton;
        edit->setObjectName(QStringLiteral("documentEdit"));
        edit->setIcon(theme::icon(QStringLiteral("edit"), 15, theme::kWarning));
        edit->setToolTip(QStringLiteral("Modifier"));
        edit->setAutoRaise(true);
        QObject::connect(edit, &QToolButton::clicked, edit, [a, e, doc] { a.editDocument(e, doc); });
        row->addWidget(edit);
        auto *bin = new QToolButton;
        bin->setObjectName(QStringLiteral("documentDelete"));
        bin->setIcon(theme::icon(QStringLiteral("delete"), 15, theme::kError));
        bin->setToolTip(QStringLiteral("Supprimer"));
        bin->setAutoRaise(true);
        QObject::connect(bin, &QToolButton::clicked, bin, [a, e, doc] { a.deleteDocument(e, doc); });
        row->addWidget(bin);
    }

protected:
    // Opening happens on a left-button release inside the chip, so pressing and then dragging
    // outside cancels it. The edit and delete tool buttons take their own clicks, so those do not
    // open the document.
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (event->button() == Qt::LeftButton && m_hasUrl && rect().contains(event->position().toPoint()))
            m_open();
    }

private:
    // Calls openDocument with the captured employee and document.
    std::function<void()> m_open;
    // Set once in the constructor; false until then.
    bool m_hasUrl = false;
};

// Builds the opened view, only when the row asks for it. It stacks the description and website,
// two facts, the document chips, secondary actions, three metrics with the cycle bar, then the
// payment history.
QWidget *details(const Employee &e, const DateTime &now, const EmployeeRowActions &a)
{
    auto *w = new QWidget;
    w->setObjectName(QStringLiteral("employeeDetails"));
    auto *col = new QVBoxLayout(w);
    col->setContentsMargins(72, 4, 24, 16);
    col->setSpacing(14);

    // descriptionAndWebsite may return null, in which case no about block is added.
    if (QWidget *about = person::descriptionAndWebsite(e.description.value_or(QString()), e.website.value_or(QString()),
                                                       [a](const QString &website) {
                                                           if (a.openAddress)
                                                               a.openAddress(website);
                                                       }))
        col->addWidget(about);

    // The same count text appears in both the PAIEMENTS fact and the PAIEMENTS metric.
    const QString count = QString::number(e.payments.size()) + QStringLiteral(" enregistré(s)");
    auto *facts = new QHBoxLayout;
    facts->setSpacing(16);
    facts->addWidget(person::infoItem(QStringLiteral("receipt_long"), QStringLiteral("PAIEMENTS"),
                                      section::label(count, 13, QFont::DemiBold, theme::kText)),
                     1);
    auto *start = section::label(e.employmentStartDate ? formatDateUnpadded(*e.employmentStartDate)
                                                       : QStringLiteral("Non défini"),
                                 13, QFont::DemiBold, theme::kText);
    start->setObjectName(QStringLiteral("startDate"));
    facts->addWidget(person::infoItem(QStringLiteral("event"), QStringLiteral("DÉBUT"), start), 1);
    col->addLayout(facts);

    // The DOCUMENTS heading and chip area are added only when the employee has at least one
    // document. FlowLayout wraps the chips onto further lines as needed.
    if (!e.documents.isEmpty()) {
        col->addWidget(section::label(QStringLiteral("DOCUMENTS"), 11, QFont::Bold, theme::kMutedText));
        auto *chips = new QWidget;
        chips->setObjectName(QStringLiteral("documentChips"));
        auto *flow = new FlowLayout(8, chips);
        for (const ValueMap &doc : e.documents)
            flow->addWidget(new DocumentChip(e, doc, a));
        col->addWidget(chips);
    }

    auto *actions = new QHBoxLayout;
    actions->setSpacing(8);
    actions->addWidget(person::toolButton(QStringLiteral("actionDétails"), QStringLiteral("edit"),
                                          QStringLiteral("Détails"), [a, e] { a.details(e); }));
    actions->addWidget(person::toolButton(QStringLiteral("actionPhoto"), QStringLiteral("photo_camera"),
                                          QStringLiteral("Photo"), [a, e] { a.photo(e); }));
    actions->addWidget(person::toolButton(QStringLiteral("actionDocuments"), QStringLiteral("folder_open"),
                                          QStringLiteral("Documents"), [a, e] { a.addDocument(e); }));
    actions->addStretch();
    col->addLayout(actions);

    // These are computed with the same `now` as the header preview, so the SOLDE metric matches
    // the header's balance line.
    const double b = balance(e);
    const auto cycle = payCycle(e, now);
    auto *metrics = new QHBoxLayout;
    metrics->setSpacing(12);
    metrics->addWidget(metric(QStringLiteral("SOLDE"), balanceText(b), balanceColor(b),
                              QStringLiteral("metricBalance")),
                       1);
    metrics->addWidget(metric(QStringLiteral("PAIEMENTS"), count, theme::kText, QStringLiteral("metricPayments")), 1);
    // With no cycle, the period metric reads "Date de début non définie" and uses the accent
    // colour from statusColor.
    metrics->addWidget(metric(QStringLiteral("PÉRIODE"),
                              cycle ? statusText(cycle->status) : QStringLiteral("Date de début non définie"),
                              statusColor(cycle), QStringLiteral("metricPeriod")),
                       1);
    col->addLayout(metrics);
    // The bar gets width 0 and stretch 1 here, so it fills the row beside its "day/30 jours"
    // label.
    if (cycle) {
        auto *row = new QHBoxLayout;
        row->addWidget(cycleBar(*cycle, 0), 1);
        row->addWidget(section::label(QString::number(cycle->day) + QStringLiteral("/30 jours"), 12, QFont::DemiBold,
                                      statusColor(cycle)));
        col->addLayout(row);
    }

    col->addWidget(section::label(QStringLiteral("HISTORIQUE DES PAIEMENTS"), 11, QFont::Bold, theme::kMutedText));
    if (e.payments.isEmpty()) {
        auto *none = section::label(QStringLiteral("Aucun paiement enregistré"), 12, QFont::Normal, theme::kMutedText);
        none->setObjectName(QStringLiteral("noPayments"));
        col->addWidget(none);
    } else {
        // Entries are listed in reverse stored order, so the last appended payment comes first.
        for (qsizetype i = e.payments.size() - 1; i >= 0; --i)
            col->addWidget(historyItem(e.payments[i]));
    }
    return w;
}

} // namespace

// Sizes the first two header columns from the fonts their texts actually use. The 90 and 8 in the
// person's width match the bar width and row spacing in paymentPreview. The placeholder texts are
// the widest forms of the next-payment line and the day count.
QList<ColumnLayout::Column> columns()
{
    // The person's column needs the avatar and the widest of its fixed
    // lines; the role's, a salary tag of seven digits.
    const int person =
        40 + 12
        + qMax(QFontMetrics(theme::font(11)).horizontalAdvance(QStringLiteral("Prochain paiement : 00/00/0000")),
               90 + 8 + QFontMetrics(theme::font(11, QFont::DemiBold)).horizontalAdvance(QStringLiteral("30/30 j")));
    const int role =
        16 + QFontMetrics(theme::font(12, QFont::DemiBold)).horizontalAdvance(QStringLiteral("0000000 XOF / mois"));
    // The 120 in the last column matches the fixed width of the buttons built by rowButton.
    return {{3, 0, 0, person}, {2, 0, kGap, role}, {0, 120, kGap, 0}};
}

// Builds the header right away at kHeaderHeight. The details closure captures the employee, `now`
// and the actions by value, so the details view shows the same snapshot whenever it is opened. The
// object name appends the employee id, e.g. "employeeRow_" followed by the id.
ExpandableRow *make(const Employee &employee, const DateTime &now, const EmployeeRowActions &actions)
{
    auto *row = new ExpandableRow(header(employee, now, actions), kHeaderHeight,
                                  [employee, now, actions] { return details(employee, now, actions); });
    row->setObjectName(QStringLiteral("employeeRow_") + employee.id);
    return row;
}

} // namespace employee_row
