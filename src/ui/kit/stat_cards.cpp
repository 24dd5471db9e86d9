#include "kit/stat_cards.h"

#include "kit/elided_label.h"
#include "kit/motion.h"
#include "kit/theme.h"

#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

// One line of the card: as high as its text (and two pixels), never asking
// for a width, cut with an ellipsis in whatever width the card has.
ElidedLabel *line(const QString &text, int px, QFont::Weight weight, const QColor &color)
{
    auto *label = new ElidedLabel(text, px, weight, color);
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    label->setMinimumWidth(0);
    label->setFixedHeight(label->fontMetrics().height() + 2);
    return label;
}

} // namespace

StatCard::StatCard(const QString &icon, const QString &label, const QString &value, const QColor &color,
                   const QString &subtitle, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("statCard"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("StatCard { background: white; }"));
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(22, 18, 22, 18);
    col->setSpacing(8);
    auto *bar = new QWidget;
    bar->setFixedSize(28, 3);
    bar->setStyleSheet(QStringLiteral("background: %1;").arg(color.name()));
    col->addWidget(bar);
    auto *square = new QWidget;
    square->setObjectName(QStringLiteral("statIcon"));
    square->setFixedSize(36, 36);
    square->setAttribute(Qt::WA_StyledBackground);
    square->setStyleSheet(QStringLiteral("QWidget#statIcon { background: white; border: 1px solid %1; }")
                              .arg(theme::hex(theme::kBorder)));
    auto *sq = new QHBoxLayout(square);
    sq->setContentsMargins(0, 0, 0, 0);
    sq->addWidget(new theme::IconLabel(icon, 20, color), 0, Qt::AlignCenter);
    col->addWidget(square);
    // Accented capitals too (CETTE ANNÉE): QString::toUpper follows Unicode.
    auto *title = line(label.toUpper(), 11, QFont::Bold, theme::kMutedText);
    title->setObjectName(QStringLiteral("statLabel"));
    col->addWidget(title);
    // The figure keeps whole in a narrow card: its font shrinks first.
    auto *v = new FittedLabel(value, 24, 14, QFont::Black);
    v->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    v->setFixedHeight(v->fontMetrics().height() + 2);
    v->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(theme::kText.name()));
    v->setObjectName(QStringLiteral("statValue"));
    m_value = v;
    col->addWidget(v);
    auto *sub = line(subtitle, 12, QFont::Normal, theme::kMutedText);
    sub->setObjectName(QStringLiteral("statSubtitle"));
    sub->setVisible(!subtitle.isEmpty());
    m_subtitle = sub;
    col->addWidget(sub);
    // In a band of unequal figures every one starts at the top.
    col->addStretch();
}

void StatCard::setValue(const QString &value, const QColor &valueColor)
{
    auto *v = static_cast<FittedLabel *>(m_value);
    v->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(valueColor.name()));
    v->setFullText(value);
}

void StatCard::setSubtitle(const QString &subtitle)
{
    static_cast<ElidedLabel *>(m_subtitle)->setFullText(subtitle);
    m_subtitle->setVisible(!subtitle.isEmpty());
}

QString StatCard::value() const { return static_cast<FittedLabel *>(m_value)->full(); }

QString StatCard::shownValue() const { return static_cast<FittedLabel *>(m_value)->shownText(); }

AnimatedStatCard::AnimatedStatCard(StatCard *card, const QColor &glow, QWidget *parent, const StatHover &hover)
    : QWidget(parent), m_card(card), m_glow(glow), m_style(hover)
{
    setObjectName(QStringLiteral("animatedStatCard"));
    setCursor(Qt::PointingHandCursor);
    auto *box = new QVBoxLayout(this);
    box->addWidget(card);
    m_hover = new motion::Hover(this, m_style.ms, [this](double v) { apply(v); });
    apply(0);
}

double AnimatedStatCard::hoverValue() const { return m_hover->value(); }

void AnimatedStatCard::apply(double v)
{
    // The shadow exists only while the card is (or was just) under the
    // pointer: a graphics effect inside one of an entering page (its fade)
    // is not drawn, and at rest the shadow is all but invisible.
    if (v <= 0) {
        if (m_card->graphicsEffect())
            m_card->setGraphicsEffect(nullptr);
    } else {
        auto *shadow = qobject_cast<QGraphicsDropShadowEffect *>(m_card->graphicsEffect());
        if (!shadow) {
            shadow = new QGraphicsDropShadowEffect(m_card);
            shadow->setOffset(0, 4);
            m_card->setGraphicsEffect(shadow);
        }
        QColor c = m_glow;
        c.setAlphaF(m_style.shadowBase + m_style.shadowGain * v);
        shadow->setColor(c);
        shadow->setBlurRadius(m_style.blurBase + m_style.blurGain * v);
    }
    // Growing: the card takes up the margin it keeps at rest.
    layout()->setContentsMargins(motion::restInset(size(), m_style.scale, v));
}

void AnimatedStatCard::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    apply(m_hover->value());
}

StatBand::StatBand(QWidget *parent, const StatHover &hover) : QWidget(parent), m_hover(hover)
{
    setObjectName(QStringLiteral("statBand"));
    setAttribute(Qt::WA_StyledBackground);
    // Styled by its class, so a caller that names the band keeps its border.
    setStyleSheet(
        QStringLiteral("StatBand { background: white; border: 1px solid %1; }").arg(theme::hex(theme::kBorder)));
    m_row = new QHBoxLayout(this);
    m_row->setContentsMargins(1, 1, 1, 1);
    m_row->setSpacing(0);
}

StatCard *StatBand::addCard(const QString &icon, const QString &label, const QString &value, const QColor &color,
                            const QString &subtitle, const QColor &glow)
{
    if (m_count++ > 0) {
        auto *divider = new QWidget;
        divider->setFixedWidth(1);
        divider->setStyleSheet(QStringLiteral("background: %1;").arg(theme::hex(theme::kBorder)));
        m_row->addWidget(divider);
    }
    auto *card = new StatCard(icon, label, value, color, subtitle);
    m_row->addWidget(new AnimatedStatCard(card, glow.isValid() ? glow : color, nullptr, m_hover), 1);
    return card;
}
