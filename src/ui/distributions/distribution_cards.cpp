/*
 * Builds the card widgets of the distributions page from the model's data. A PartnerCard starts as
 * a painted CardHead wrapped in a HoverFrame. Clicking the head calls setOpen, which builds the
 * body on first opening and afterwards only shows or hides it. The body holds one PaymentCard per
 * payment, each fading in after a staggered delay. A PaymentCard lays out a header, a
 * PaymentGraphic inside a HoverFrame, the model's attribution lines and the destination line, then
 * paints its own frame in a tone chosen by the payment's validity. AllocationLine is the row
 * shared by attributions and destination.
 */
#include "distributions/distribution_cards.h"

#include "base/formatting.h"
#include "distributions/distribution_charts.h"
#include "distributions/distribution_hover.h"
#include "kit/elided_label.h"
#include "kit/plain_tip.h"
#include "kit/section_chrome.h"
#include "kit/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

using namespace distribution;

namespace {

// These bind to the theme colours by reference. A valid payment takes the accent tone and an
// invalid one the error tone, for its icon badge, state label and painted left edge alike.
const QColor &kValidColour = theme::kAccent;
const QColor &kInvalidColour = theme::kError600;
// The pale red behind a payment that cannot be distributed.
const QColor kInvalidFill(0xFF, 0xF5, 0xF5);
// The faint green of the product's destination frame.
const QColor &kDestinationFill = theme::kGreen50;

// The small bold muted heading used over each section of a payment card and inside the destination
// frame.
QLabel *caption(const QString &text, QWidget *parent)
{
    return section::label(text, 10, QFont::Bold, theme::kMutedText, parent);
}

} // namespace

// ---------------------------------------------------------------- allocation line

AllocationLine::AllocationLine(const AllocationItem &item, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("allocationLine"));
    // The tooltip carries the label and amount as plain text, so both stay readable when the row
    // is too narrow to show them in full.
    setToolTip(theme::plainTip(item.label + QStringLiteral(" · ") + distribution::money(item.amount)));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 4, 0, 4);
    row->setSpacing(10);
    auto *dot = new QLabel(this);
    // Plain text format keeps text taken from data from ever being read as rich text.
    dot->setTextFormat(Qt::PlainText);
    dot->setFixedSize(10, 10);
    // A 10 × 10 label with a 5 px radius, half its side, renders as a circle filled with the
    // item's colour.
    dot->setStyleSheet(QStringLiteral("background: %1; border-radius: 5px;").arg(item.colour.name()));
    row->addWidget(dot, 0, Qt::AlignVCenter);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(1);
    auto *label = new QLabel(item.label, this);
    label->setTextFormat(Qt::PlainText);
    label->setObjectName(QStringLiteral("allocationLabel"));
    label->setFont(theme::font(13, QFont::DemiBold));
    label->setStyleSheet(QStringLiteral("color: %1;").arg(theme::hex(theme::kText)));
    auto *detail = new ElidedLabel(item.detail, 11, QFont::Normal, theme::kMutedText, this);
    detail->setObjectName(QStringLiteral("allocationDetail"));
    detail->setMinimumWidth(40);
    // An Ignored horizontal policy lets the detail shrink below its text width, down to 40 px,
    // eliding instead of widening the row. The stretch of 1 on the texts column then gives it all
    // spare width, so the amount keeps its natural size at the right.
    detail->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    texts->addWidget(label);
    texts->addWidget(detail);
    row->addLayout(texts, 1);
    auto *amount = new QLabel(distribution::money(item.amount), this);
    amount->setTextFormat(Qt::PlainText);
    amount->setObjectName(QStringLiteral("allocationAmount"));
    amount->setFont(theme::font(13, QFont::Bold));
    amount->setStyleSheet(QStringLiteral("color: %1;").arg(theme::hex(theme::kText)));
    row->addWidget(amount, 0, Qt::AlignVCenter);
}

// ---------------------------------------------------------------- payment card

PaymentCard::PaymentCard(const PaymentDistribution &payment, const DistributionsModel &model, QWidget *parent)
    : QWidget(parent), m_valid(payment.valid)
{
    setObjectName(QStringLiteral("paymentCard"));
    // m_valid keeps the same choice for paintEvent, since the payment itself is not stored.
    const QColor tone = payment.valid ? kValidColour : kInvalidColour;
    // Formatted once and used in both the tooltip and the header.
    const QString date = formatDate(payment.date);
    setToolTip(QStringLiteral("Encaissement du ") + date + QStringLiteral(" · ") + distribution::money(payment.amount));

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(22, 16, 18, 16);
    column->setSpacing(14);

    auto *head = new QHBoxLayout;
    head->setSpacing(12);
    // A 20 px icon in a 38 px square with radius 10, on the tone at alpha 26. An invalid payment
    // shows a warning icon instead of the wallet.
    QLabel *icon = iconBadge(payment.valid ? QStringLiteral("account_balance_wallet") : QStringLiteral("warning"), 20,
                             tone, 38, 10, 26);
    icon->setObjectName(QStringLiteral("paymentIcon"));
    head->addWidget(icon);
    auto *when = new QVBoxLayout;
    when->setSpacing(2);
    when->addWidget(caption(QStringLiteral("ENCAISSEMENT PARTENAIRE"), this));
    auto *dateText = new QLabel(date, this);
    dateText->setTextFormat(Qt::PlainText);
    dateText->setObjectName(QStringLiteral("paymentDate"));
    dateText->setFont(theme::font(15, QFont::Bold));
    when->addWidget(dateText);
    head->addLayout(when);
    // The stretch pushes the amount and state column to the right edge.
    head->addStretch();
    auto *sum = new QVBoxLayout;
    sum->setSpacing(2);
    auto *amount = new QLabel(distribution::money(payment.amount), this);
    amount->setTextFormat(Qt::PlainText);
    amount->setObjectName(QStringLiteral("paymentAmount"));
    amount->setFont(theme::font(17, QFont::Bold));
    amount->setAlignment(Qt::AlignRight);
    auto *state = new QLabel(payment.valid ? QStringLiteral("BASE DISTRIBUABLE") : QStringLiteral("A VERIFIER"), this);
    state->setTextFormat(Qt::PlainText);
    state->setObjectName(QStringLiteral("paymentState"));
    state->setFont(theme::font(10, QFont::Bold));
    state->setAlignment(Qt::AlignRight);
    state->setStyleSheet(QStringLiteral("color: %1;").arg(tone.name()));
    sum->addWidget(amount);
    sum->addWidget(state);
    head->addLayout(sum);
    column->addLayout(head);

    // The graphic is parented to the card first. The frame's layout then reparents it under the
    // HoverFrame, which adds the hint tooltip and 10 px insets.
    column->addWidget(new HoverFrame(new PaymentGraphic(payment, this),
                                     QStringLiteral("Survolez chaque segment pour afficher son détail"),
                                     QMargins(10, 10, 10, 10), this));

    auto *columns = new QHBoxLayout;
    columns->setSpacing(18);
    auto *given = new QVBoxLayout;
    given->setSpacing(2);
    given->addWidget(caption(QStringLiteral("ATTRIBUTIONS"), this));
    // One AllocationLine per attribution the model returns. An empty list leaves only the caption
    // and the stretch.
    for (const AllocationItem &item : model.attributions(payment))
        given->addWidget(new AllocationLine(item, this));
    // Keeps the lines at the top when the destination column is taller.
    given->addStretch();
    columns->addLayout(given, 1);
    auto *rest = new QWidget(this);
    rest->setObjectName(QStringLiteral("destinationFrame"));
    // Without WA_StyledBackground a plain QWidget does not paint its style sheet background or
    // border.
    rest->setAttribute(Qt::WA_StyledBackground);
    // The #destinationFrame selector limits the border and fill to this frame. A bare QWidget rule
    // would also apply to every child widget inside it.
    rest->setStyleSheet(
        QStringLiteral("QWidget#destinationFrame { border: 1px solid %1; background: %2; border-radius: 12px; }")
            .arg(theme::hex(theme::kAccent200), theme::hex(kDestinationFill)));
    auto *restColumn = new QVBoxLayout(rest);
    restColumn->setContentsMargins(12, 10, 12, 10);
    restColumn->addWidget(caption(QStringLiteral("DESTINATION DU RESTE"), rest));
    // destination is a static model call that needs only the payment, unlike attributions.
    restColumn->addWidget(new AllocationLine(DistributionsModel::destination(payment), rest));
    restColumn->addStretch();
    // AlignTop keeps the frame at its content height instead of stretching it to the attributions
    // column.
    columns->addWidget(rest, 1, Qt::AlignTop);
    column->addLayout(columns);

    // The warning line exists only for an invalid payment, below the columns.
    if (!payment.valid) {
        auto *warning = new QLabel(QStringLiteral("Distribution impossible: le total depasse 100 %."), this);
        warning->setTextFormat(Qt::PlainText);
        warning->setObjectName(QStringLiteral("paymentWarning"));
        warning->setFont(theme::font(12, QFont::DemiBold));
        warning->setStyleSheet(QStringLiteral("color: %1;").arg(theme::hex(theme::kError600)));
        column->addWidget(warning);
    }
}

void PaymentCard::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor tone = m_valid ? kValidColour : kInvalidColour;
    // Inset by half a pixel so the 1 px pen falls on pixel centres and is not clipped at the
    // widget's edge.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(m_valid ? theme::kBorder : theme::kError200, 1));
    p.setBrush(m_valid ? QColor(Qt::white) : kInvalidFill);
    p.drawRoundedRect(box, 14, 14);
    // The left edge in the card's tone.
    p.setPen(Qt::NoPen);
    p.setBrush(tone);
    // A 4 px bar inset 10 from top and bottom. For a card 200 tall, box spans 0.5 to 199.5, so the
    // bar runs from y 10.5 with height 179.
    p.drawRoundedRect(QRectF(box.left(), box.top() + 10, 4, box.height() - 20), 2, 2);
}

// ---------------------------------------------------------------- partner card

namespace {

// The clickable head of a partner card, painted in one go: a list of two
// thousand partners builds quickly and filters without delay.
class CardHead : public QWidget {
public:
    // Holds only the two strings and paints everything, so it creates no child widgets.
    CardHead(const QString &name, const QString &subtitle, QWidget *parent)
        : QWidget(parent), m_name(name), m_subtitle(subtitle)
    {
        setObjectName(QStringLiteral("partnerCardHead"));
        setCursor(Qt::PointingHandCursor);
        setFixedHeight(68);
    }
    // Set by PartnerCard. When empty, a click does nothing.
    std::function<void()> onClick;
    // Drives the chevron. PartnerCard::setOpen sets it and calls update.
    bool open = false;

protected:
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // Fires only on a left release inside the head, so pressing and then dragging off the head
        // cancels the click.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onClick)
            onClick();
    }

    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // A 40 px badge 18 px from the left, centred vertically: with the fixed height of 68, its
        // top is at 14.
        const QRectF badge(18, (height() - 40) / 2.0, 40, 40);
        QColor tint = theme::kAccent;
        tint.setAlpha(20);
        p.setPen(Qt::NoPen);
        p.setBrush(tint);
        p.drawRoundedRect(badge, 12, 12);
        p.setPen(theme::kAccent);
        p.setFont(theme::iconFont(20));
        p.drawText(badge, Qt::AlignCenter, theme::iconText(QStringLiteral("handshake")));
        // A 22 px chevron 18 px from the right. At width 400 it starts at x 360.
        const QRectF chevron(width() - 18 - 22, (height() - 22) / 2.0, 22, 22);
        p.setPen(theme::kMutedText);
        p.setFont(theme::iconFont(22));
        p.drawText(chevron, Qt::AlignCenter,
                   theme::iconText(open ? QStringLiteral("expand_less") : QStringLiteral("expand_more")));
        const qreal left = badge.right() + 14;
        // The text width between badge and chevron with 14 px gaps. At width 400: left = 58 + 14 =
        // 72, and room = 360 − 14 − 72 = 274.
        const int room = int(chevron.left() - 14 - left);
        p.setFont(theme::font(15, QFont::Bold));
        p.setPen(theme::kText);
        // The name sits at y 14 and the subtitle at y 37. Both are elided to room, so long names
        // end in an ellipsis instead of running under the chevron.
        p.drawText(QRectF(left, 14, room, 21), Qt::AlignLeft | Qt::AlignVCenter,
                   p.fontMetrics().elidedText(m_name, Qt::ElideRight, room));
        p.setFont(theme::font(12));
        p.setPen(theme::kMutedText);
        p.drawText(QRectF(left, 37, room, 17), Qt::AlignLeft | Qt::AlignVCenter,
                   p.fontMetrics().elidedText(m_subtitle, Qt::ElideRight, room));
    }

private:
    QString m_name;
    QString m_subtitle;
};

} // namespace

// m_partner is a copy, but m_model is a reference that buildBody reads later, so the model must
// outlive the card.
PartnerCard::PartnerCard(const PartnerDistribution &partner, const DistributionsModel &model, QWidget *parent)
    : QWidget(parent), m_partner(partner), m_model(model)
{
    setObjectName(QStringLiteral("partnerCard"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // subtitle() reads m_partner, which the initialiser list has already filled.
    auto *head = new CardHead(partner.partner.name, subtitle(), this);
    // The head is a child of the card, so the captured this cannot outlive it.
    head->onClick = [this] { setOpen(!m_open); };
    // Kept as a plain QWidget pointer and cast back in setOpen.
    m_head = head;
    // HoverFrame::card gives the head a hover tint with no hint and no margins.
    column->addWidget(HoverFrame::card(head, this));
}

QString PartnerCard::name() const { return m_partner.partner.name; }

QString PartnerCard::subtitle() const
{
    // For three payments this gives "3 encaissement(s)  /  " followed by the formatted total.
    return QString::number(m_partner.payments.size()) + QStringLiteral(" encaissement(s)  /  ")
           + distribution::money(m_partner.total());
}

void PartnerCard::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(theme::kBorder, 1));
    p.setBrush(Qt::white);
    // Same half-pixel inset as the payment card, with radius 16.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 16, 16);
}

void PartnerCard::setOpen(bool open)
{
    // Ignoring the current state avoids a needless repaint or body lookup.
    if (open == m_open)
        return;
    m_open = open;
    // m_head only ever holds the CardHead made in the constructor, so the static cast matches.
    auto *head = static_cast<CardHead *>(m_head);
    head->open = open;
    head->update();
    // The body is built on first opening only, so a long partner list constructs just the heads.
    if (open && !m_body)
        buildBody();
    // Built before this point on opening. Later calls only toggle visibility, keeping the built
    // cards.
    if (m_body)
        m_body->setVisible(open);
}

void PartnerCard::buildBody()
{
    m_body = new QWidget(this);
    m_body->setObjectName(QStringLiteral("partnerCardBody"));
    auto *list = new QVBoxLayout(m_body);
    list->setContentsMargins(18, 0, 18, 18);
    list->setSpacing(12);
    // With no payments, this label is the body's only content and the loop below adds nothing.
    if (m_partner.payments.isEmpty()) {
        auto *none = new QLabel(QStringLiteral("Aucun paiement recu."), m_body);
        none->setTextFormat(Qt::PlainText);
        none->setObjectName(QStringLiteral("noPayment"));
        none->setFont(theme::font(13));
        none->setStyleSheet(QStringLiteral("color: %1; border: none;").arg(theme::hex(theme::kMutedText)));
        list->addWidget(none);
    }
    int delay = 0;
    for (const PaymentDistribution &payment : std::as_const(m_partner.payments)) {
        auto *card = new PaymentCard(payment, m_model, m_body);
        list->addWidget(card);
        // One after the other, a short fade each (the first few only, so a
        // long history does not wait).
        fadeIn(card, 260, delay);
        // Start delays step by 70 ms and stop at 420: cards one to seven start at 0, 70, 140, 210,
        // 280, 350 and 420 ms, and every later card also starts at 420.
        delay = qMin(delay + 70, 420);
    }
    // layout() is the column from the constructor, so the body goes under the head.
    layout()->addWidget(m_body);
}

QList<PaymentCard *> PartnerCard::paymentCards() const
{
    // Searches recursively under the body. The result is empty until the card is first opened.
    return m_body ? m_body->findChildren<PaymentCard *>() : QList<PaymentCard *>();
}
