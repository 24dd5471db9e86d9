/*
 * Builds the partner home dashboard from a PartnerHomeModel and a Figures snapshot. Top to bottom
 * it holds a hero band with the greeting, contract badge, refresh button and contract button; a
 * configuration card with a progress ring, a date box and a three-step journey; a progress
 * message; and a ContractFlipCard whose two faces show payment and duration. Figures supply the
 * texts and values. The model supplies the busy flags, the shimmer, the face the card last rested
 * on and the step states last shown, and it receives the refresh, contract and chat actions.
 * JourneySquare fades a step from its previous state to its new one, and JourneyView paints each
 * square's glow behind it.
 */
#include "partner_home/partner_dashboard.h"

#include "kit/motion.h"

#include "kit/refresh_button.h"
#include "kit/section_chrome.h"
#include "kit/spinner.h"
#include "kit/theme.h"
#include "partner_home/contract_flip_card.h"
#include "partner_home/home_pieces.h"
#include "partner_home/partner_home_model.h"
#include "partner_home/progress_painters.h"
#include "partner_home/progress_views.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>

using namespace partnerhome;

namespace {

// %1 is the frame's object name, so the gradient and the border apply only to that frame and not
// to its children; %2 and %3 are the gradient's start and end, %4 the border colour, all filled in
// by card().
const QString kCardStyle =
    QStringLiteral("QFrame#%1 { background: qlineargradient(x1:0, y1:0, x2:1, y2:1, stop:0 %2, stop:1 %3);"
                   " border: 1px solid %4; }");

using homepieces::label;

QFrame *card(const QString &name, QWidget *parent)
{
    auto *frame = new QFrame(parent);
    frame->setObjectName(name);
    frame->setStyleSheet(kCardStyle.arg(name, theme::hex(theme::kWhite), theme::hex(theme::kAccent50),
                                        theme::hex(theme::kAccent100)));
    return frame;
}

// A flat bar with a fixed height whose width follows its layout. It serves as the accent stripe on
// the cards and as the connector lines between journey squares.
QFrame *strip(int height, const QString &color, QWidget *parent)
{
    auto *s = new QFrame(parent);
    s->setFixedHeight(height);
    s->setStyleSheet(QStringLiteral("background: %1; border: none;").arg(color));
    return s;
}

// The pale amber of the waiting message, the dark red of the disabled
// contract button, the pale red of its label and the green of the days to
// go-live.
const QColor kAmberPale(0xFE, 0xFC, 0xE8);
const QColor kAmberFrame(0xFD, 0xE6, 0x8A);
const QColor kDisabledRed(0x7F, 0x1D, 0x1D);
const QColor &kDisabledText = theme::kError100;
const QColor kDaysGreen(0x15, 0x80, 0x3D);

// Three colours as hex strings, ready for the style sheet's arg() calls: box background, box
// border, and the icon and text.
struct Tint {
    QString background, border, text;
};

// Amber and Red have their own palettes. Green, and any value the switch does not name, falls
// through to the accent palette returned after it.
Tint tintOf(Message::Tone tone)
{
    switch (tone) {
    case Message::Tone::Amber: return {theme::hex(kAmberPale), theme::hex(kAmberFrame), theme::hex(theme::kWarning700)};
    case Message::Tone::Red:
        return {theme::hex(theme::kError50), theme::hex(theme::kError200), theme::hex(theme::kError600)};
    case Message::Tone::Green: break;
    }
    return {theme::hex(theme::kAccent50), theme::hex(theme::kAccent200), theme::hex(theme::kAccent700)};
}

// A tinted box with an icon and a sentence.
QFrame *messageBox(const QString &name, const Message &m, QWidget *parent)
{
    const Tint tint = tintOf(m.tone);
    auto *box = new QFrame(parent);
    box->setObjectName(name);
    // The colours exist only inside the style sheet, so the tone is also stored as an int property
    // that can be read back from the widget.
    box->setProperty("tone", int(m.tone));
    box->setStyleSheet(
        QStringLiteral("QFrame#%1 { background: %2; border: 1px solid %3; }").arg(name, tint.background, tint.border));
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(16, 14, 16, 14);
    row->setSpacing(12);
    // Aligned to the top, so when the sentence wraps over several lines the icon stays beside the
    // first line.
    row->addWidget(new theme::IconLabel(m.icon, 22, QColor(tint.text), box), 0, Qt::AlignTop);
    // Wraps by default, and the stretch of 1 below gives the sentence all the width the icon does
    // not use.
    auto *text = label(m.text, 13, QFont::DemiBold, tint.text, box);
    text->setObjectName(name + QStringLiteral("Text"));
    row->addWidget(text, 1);
    return box;
}

// A small badge: an icon and a text on a tint.
QFrame *badge(const QString &name, const QString &icon, const QString &text, const QString &color,
              const QString &background, QWidget *parent)
{
    auto *b = new QFrame(parent);
    b->setObjectName(name);
    // The border takes the text colour itself and the fill takes the lighter tint, so each badge
    // needs only two colours.
    b->setStyleSheet(
        QStringLiteral("QFrame#%1 { background: %2; border: 1px solid %3; }").arg(name, background, color));
    auto *row = new QHBoxLayout(b);
    row->setContentsMargins(10, 6, 12, 6);
    row->setSpacing(6);
    row->addWidget(new theme::IconLabel(icon, 16, QColor(color), b));
    // No wrapping, so the badge text stays on one line and the badge grows to fit it.
    auto *l = label(text, 12, QFont::Bold, color, b, false);
    l->setObjectName(name + QStringLiteral("Text"));
    row->addWidget(l);
    return b;
}

// A tile of the payment face: an icon, the label in capitals, the value.
QFrame *metricTile(const QString &name, const QString &icon, const QString &caption, const QString &value,
                   QWidget *parent)
{
    auto *tile = new QFrame(parent);
    tile->setObjectName(name);
    tile->setMinimumHeight(78);
    tile->setStyleSheet(QStringLiteral("QFrame#%1 { background: white; border: 1px solid %2; }")
                            .arg(name, theme::hex(theme::kAccent100)));
    auto *row = new QHBoxLayout(tile);
    row->setContentsMargins(14, 12, 14, 12);
    row->setSpacing(12);
    row->addWidget(new theme::IconLabel(icon, 22, theme::kAccent, tile), 0, Qt::AlignTop);
    auto *column = new QVBoxLayout;
    column->setSpacing(4);
    // The caption is upper-cased here, so callers pass it in normal case.
    auto *c = label(caption.toUpper(), 10, QFont::Bold, theme::hex(theme::kMutedText), tile, false);
    c->setObjectName(name + QStringLiteral("Label"));
    auto *v = label(value, 15, QFont::Bold, theme::hex(theme::kText), tile);
    v->setObjectName(name + QStringLiteral("Value"));
    // Limits the value to two lines plus 2 px: with a line spacing of 20 the limit is 42 px, and a
    // value that wraps further is cut off instead of making the tile taller. This works because
    // label() has already set the font that fontMetrics reads.
    v->setMaximumHeight(v->fontMetrics().lineSpacing() * 2 + 2);
    column->addWidget(c);
    column->addWidget(v);
    row->addLayout(column, 1);
    return tile;
}

// View gets the PDF icon and Sign the pen. Every other kind gets the warning icon; applyFlags
// shows a spinner instead of calling this for Opening.
QString contractButtonIcon(ContractButton kind)
{
    switch (kind) {
    case ContractButton::View: return QStringLiteral("picture_as_pdf");
    case ContractButton::Sign: return QStringLiteral("draw");
    default: break;
    }
    return QStringLiteral("warning");
}

} // namespace

// ================================================================ badge

ContractBadgeView::ContractBadgeView(partnerhome::ContractBadge kind, QWidget *parent) : QWidget(parent), m_kind(kind)
{
    setObjectName(QStringLiteral("contractBadge"));
    // 56 is the 44 px square plus the outermost glow frame, which reaches 6 px past it on each
    // side.
    setFixedSize(56, 56);
    // The badge starts at 82% size and grows to full size over kGrowMs. OutBack runs a little past
    // 1.0 before settling. Each step stores the scale and repaints. The animation deletes itself
    // when it ends, so m_scale keeps its last value of 1.0.
    auto *grow = new QVariantAnimation(this);
    grow->setStartValue(0.82);
    grow->setEndValue(1.0);
    grow->setDuration(kGrowMs);
    grow->setEasingCurve(QEasingCurve::OutBack);
    connect(grow, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_scale = v.toDouble();
        update();
    });
    grow->start(QAbstractAnimation::DeleteWhenStopped);
}

// Verified gets the accent and Information the warning colour. Warning, and any other value, falls
// through to the error red.
QColor ContractBadgeView::color() const
{
    switch (m_kind) {
    case partnerhome::ContractBadge::Verified: return theme::kAccent;
    case partnerhome::ContractBadge::Information: return theme::kWarning;
    case partnerhome::ContractBadge::Warning: break;
    }
    return theme::kError600;
}

void ContractBadgeView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor c = color();
    // Moving the origin to the centre makes the scale grow the badge from its middle, so the
    // square stays centred during the animation.
    p.translate(width() / 2.0, height() / 2.0);
    p.scale(m_scale, m_scale);
    const QRectF square(-22, -22, 44, 44);
    // The glow: a few widening frames, fainter outwards.
    for (int i = 3; i >= 1; --i) {
        QColor glow = c;
        glow.setAlphaF(0.08f);
        p.setPen(Qt::NoPen);
        p.setBrush(glow);
        p.drawRect(square.adjusted(-2.0 * i, -2.0 * i, 2.0 * i, 2.0 * i));
    }
    QColor fill = c;
    fill.setAlphaF(0.18f);
    p.setBrush(fill);
    p.setPen(QPen(c, 1.5));
    p.drawRect(square);
    // Uses the same three-way split as color(), so each kind's icon and colour always match.
    const QString icon = m_kind == partnerhome::ContractBadge::Verified      ? QStringLiteral("verified_user")
                         : m_kind == partnerhome::ContractBadge::Information ? QStringLiteral("info")
                                                                             : QStringLiteral("warning");
    p.setFont(theme::iconFont(24));
    p.setPen(c);
    p.drawText(square, Qt::AlignCenter, theme::iconText(icon));
}

// ================================================================ dashboard

PartnerDashboard::PartnerDashboard(PartnerHomeModel &model, const Figures &figures, double ringFrom, QWidget *parent)
    : QWidget(parent), m_model(model), m_holder(&model), m_figures(figures)
{
    setObjectName(QStringLiteral("partnerDashboard"));
    // Writes both lines to the debug output each time a dashboard is built.
    qDebug().noquote() << timingLine(m_figures, m_figures.now);
    qDebug().noquote() << renderLine(m_figures, m_model.main().partner());
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(18);
    column->addWidget(buildHero());
    column->addWidget(buildConfigurationCard(ringFrom));
    column->addWidget(buildProgressMessage());
    QWidget *payment = buildPaymentFace();
    QWidget *duration = buildDurationFace();
    // durationFaceFirst decides which face starts in front; the other face becomes the back.
    const bool durationFirst = durationFaceFirst(m_figures);
    m_flipCard = new ContractFlipCard(durationFirst ? duration : payment, durationFirst ? payment : duration, this);
    // A dashboard built anew keeps the face the last one showed.
    m_flipCard->setTurned(m_model.contractCardTurned());
    PartnerHomeModel *home = &m_model;
    // Whenever the card comes to rest, the model records which face it shows, and the next
    // dashboard restores that face through setTurned above. Because the model is the connection's
    // context, the connection ends if the model is destroyed.
    connect(m_flipCard, &ContractFlipCard::rested, &m_model, [home](bool back) { home->setContractCardTurned(back); });
    column->addWidget(m_flipCard);
    column->addStretch();
    // The rings move only while the dashboard can be seen.
    m_seen = new motion::SeenWatch(this, [this](bool seen) {
        // Only a real change of visibility acts, and only while m_holder is non-null. m_holding
        // tracks the state, so each holdShimmer from this dashboard is paired with a single
        // releaseShimmer.
        if (seen == m_holding || !m_holder)
            return;
        m_holding = seen;
        if (seen)
            m_holder->holdShimmer();
        else
            m_holder->releaseShimmer();
    });
    applyFlags();
}

// The watcher is deleted first, so its callback cannot change m_holding afterwards. Then a hold
// that is still in place is released, so the dashboard never leaves a holdShimmer without its
// release.
PartnerDashboard::~PartnerDashboard()
{
    delete m_seen;
    if (m_holder && m_holding)
        m_holder->releaseShimmer();
}

// Reads 0 when no ring exists.
double PartnerDashboard::drawnProgress() const { return m_ring ? m_ring->drawnValue() : 0.0; }

QWidget *PartnerDashboard::buildHero()
{
    QHBoxLayout *row = nullptr;
    // darkBand returns its row after the accent bar. The text column goes next with a stretch of
    // 1, and the side column with the badge and buttons goes last, on the right.
    QFrame *hero = homepieces::darkBand(QStringLiteral("partnerHero"), this, &row);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(6);
    texts->addWidget(label(QStringLiteral("ESPACE PARTENAIRE"), 11, QFont::Bold, theme::hex(theme::kAccent300), hero));
    auto *title = label(QStringLiteral("Bienvenue ") + m_figures.greetingName, 26, QFont::ExtraBold,
                        theme::hex(theme::kWhite), hero);
    title->setObjectName(QStringLiteral("greeting"));
    texts->addWidget(title);
    auto *company = label(m_figures.companyLine, 14, QFont::Medium, theme::hex(theme::kAccent200), hero);
    company->setObjectName(QStringLiteral("companyLine"));
    texts->addWidget(company);
    texts->addStretch();
    row->addLayout(texts, 1);

    auto *side = new QVBoxLayout;
    side->setSpacing(12);
    auto *top = new QHBoxLayout;
    top->setSpacing(12);
    top->addStretch();
    top->addWidget(new ContractBadgeView(contractBadge(m_figures), hero));
    PartnerHomeModel *model = &m_model;
    // The button starts with the model's current refreshing state; applyFlags updates its busy
    // state after that.
    m_refresh = new RefreshButton([model] { model->refreshPartnerData(); }, m_model.refreshing(),
                                  QStringLiteral("Actualiser les données"), 48, hero);
    m_refresh->setObjectName(QStringLiteral("homeRefresh"));
    top->addWidget(m_refresh);
    side->addLayout(top);

    // The button shows no text of its own. Its content is a centred layout of stretch, icon and
    // label, and applyFlags inserts the icon.
    m_contractButton = new QPushButton(hero);
    m_contractButton->setObjectName(QStringLiteral("contractButton"));
    m_contractButton->setMinimumHeight(42);
    auto *inner = new QHBoxLayout(m_contractButton);
    inner->setContentsMargins(14, 0, 16, 0);
    inner->setSpacing(8);
    m_contractLabel = new QLabel(m_contractButton);
    m_contractLabel->setTextFormat(Qt::PlainText);
    m_contractLabel->setFont(theme::font(13, QFont::Bold));
    // Lets clicks pass through the label to the button underneath. The icon gets the same
    // attribute in applyFlags.
    m_contractLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
    inner->addStretch();
    inner->addWidget(m_contractLabel);
    inner->addStretch();
    // Qt ignores clicks while the button is disabled, so applyFlags alone decides when the
    // contract can be opened.
    connect(m_contractButton, &QPushButton::clicked, this, [model] { model->openPartnerContract(); });
    side->addWidget(m_contractButton, 0, Qt::AlignRight);
    side->addStretch();
    row->addLayout(side);
    return hero;
}

// Brings the refresh button and the contract button in line with the model. The button kind comes
// from the figures and from whether the contract is being opened, and only View and Sign enable
// the button. The old icon is swapped out every time, so calling this repeatedly never leaves two
// icons in the button.
void PartnerDashboard::applyFlags()
{
    m_refresh->setBusy(m_model.refreshing());
    const ContractButton kind = partnerhome::contractButton(m_figures, m_model.contractOpening());
    const bool enabled = kind == ContractButton::View || kind == ContractButton::Sign;
    m_contractButton->setEnabled(enabled);
    m_contractLabel->setText(contractButtonLabel(kind));
    auto *inner = static_cast<QHBoxLayout *>(m_contractButton->layout());
    if (m_contractIcon) {
        inner->removeWidget(m_contractIcon);
        // removeWidget only takes the icon out of the layout. deleteLater destroys it once control
        // returns to the event loop.
        m_contractIcon->deleteLater();
    }
    const QColor text = enabled ? theme::kAccent200 : kDisabledText;
    // Opening shows a 16 px spinner; every other kind shows an 18 px icon from contractButtonIcon.
    if (kind == ContractButton::Opening)
        m_contractIcon = new Spinner(m_contractButton, 16, text, 2);
    else
        m_contractIcon = new theme::IconLabel(contractButtonIcon(kind), 18, text, m_contractButton);
    m_contractIcon->setAttribute(Qt::WA_TransparentForMouseEvents);
    // After the old icon is removed the layout holds stretch, label, stretch, so index 1 puts the
    // new icon just before the label, and the pair stays centred between the two stretches.
    inner->insertWidget(1, m_contractIcon);
    // Shown now, not when the layout gets to it: a hidden widget does not
    // count in the layout's size hint read below.
    m_contractIcon->show();
    // The outline depends only on whether a contract was found, not on whether the button is
    // enabled.
    const QString outline = m_figures.contractFound ? theme::hex(theme::kAccent300) : theme::hex(theme::kError300);
    m_contractLabel->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(text.name()));
    m_contractButton->setStyleSheet(
        QStringLiteral("QPushButton#contractButton { background: %1; border: 1.5px solid %2; padding: 0 8px; }"
                       "QPushButton#contractButton:hover { background: %3; }")
            .arg(enabled ? QStringLiteral("transparent") : theme::hex(kDisabledRed), outline,
                 enabled ? theme::hexAlpha(theme::kAccent, 38) : theme::hex(kDisabledRed)));
    m_contractButton->setCursor(enabled ? Qt::PointingHandCursor : Qt::ArrowCursor);
    // A button's own size hint knows nothing of the layout inside it.
    m_contractButton->setMinimumWidth(inner->sizeHint().width());
}

QWidget *PartnerDashboard::buildConfigurationCard(double ringFrom)
{
    // The card's column has no side or top margin, so the 5 px accent strip runs edge to edge.
    // Each row inside sets its own 24 px side margins.
    auto *frame = card(QStringLiteral("configurationCard"), this);
    auto *column = new QVBoxLayout(frame);
    column->setContentsMargins(0, 0, 0, 24);
    column->setSpacing(20);
    column->addWidget(strip(5, theme::hex(theme::kAccent), frame));

    auto *header = new QHBoxLayout;
    header->setContentsMargins(24, 0, 24, 0);
    header->setSpacing(12);
    header->addWidget(new theme::IconLabel(QStringLiteral("settings"), 26, theme::kAccent, frame), 0, Qt::AlignTop);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(4);
    titles->addWidget(label(QStringLiteral("Préparation de votre espace de travail"), 18, QFont::Bold,
                            theme::hex(theme::kText), frame));
    titles->addWidget(label(QStringLiteral("Votre espace est en préparation. Cette page restera disponible "
                                           "jusqu’à sa mise en service."),
                            13, QFont::Normal, theme::hex(theme::kMutedText), frame));
    header->addLayout(titles, 1);
    const bool found = m_figures.contractFound;
    // The badge's icon and colours follow contractFound: timelapse in accent colours when a
    // contract was found, warning in muted grey when none was.
    header->addWidget(badge(QStringLiteral("configurationStatus"),
                            found ? QStringLiteral("timelapse") : QStringLiteral("warning"),
                            configurationStatusText(m_figures),
                            found ? theme::hex(theme::kAccent700) : theme::hex(theme::kMutedText),
                            found ? theme::hex(theme::kAccent50) : theme::hex(theme::kSlate100), frame),
                      0, Qt::AlignTop);
    column->addLayout(header);

    auto *body = new QHBoxLayout;
    body->setContentsMargins(24, 0, 24, 0);
    body->setSpacing(24);
    // m_ring is kept so that drawnProgress can read the value the ring currently draws. The layout
    // takes the ring's slot(), not the ring itself.
    m_ring = new ConfigurationRingView(m_figures.progress, m_figures.contractFound, m_model.shimmer(), ringFrom, frame);
    body->addWidget(m_ring->slot(), 0, Qt::AlignTop);
    auto *right = new QVBoxLayout;
    right->setSpacing(14);
    auto *sentence = label(configurationSentence(m_figures), 14, QFont::Medium, theme::hex(theme::kSlate700), frame);
    sentence->setObjectName(QStringLiteral("configurationSentence"));
    right->addWidget(sentence);
    auto *dateBox = new QFrame(frame);
    dateBox->setObjectName(QStringLiteral("dateBox"));
    const QString tone = m_figures.contractFound ? theme::hex(theme::kAccent700) : theme::hex(theme::kMutedText);
    dateBox->setStyleSheet(
        QStringLiteral("QFrame#dateBox { background: %1; border: 1px solid %2; }")
            .arg(m_figures.contractFound ? theme::hex(theme::kAccent50) : theme::hex(theme::kBackground),
                 m_figures.contractFound ? theme::hex(theme::kAccent200) : theme::hex(theme::kBorder)));
    auto *dateRow = new QHBoxLayout(dateBox);
    dateRow->setContentsMargins(14, 12, 14, 12);
    dateRow->setSpacing(10);
    dateRow->addWidget(new theme::IconLabel(QStringLiteral("event"), 20, QColor(tone), dateBox), 0, Qt::AlignTop);
    auto *dateLines = new QVBoxLayout;
    dateLines->setSpacing(4);
    auto *line = label(dateBoxLine(m_figures), 13, QFont::Bold, tone, dateBox);
    line->setObjectName(QStringLiteral("dateBoxLine"));
    dateLines->addWidget(line);
    const QString days = daysLine(m_figures);
    // The days line is added only when daysLine returns text, so without it the date box holds a
    // single line.
    if (!days.isEmpty()) {
        auto *d = label(days, 12, QFont::Medium, theme::hex(kDaysGreen), dateBox);
        d->setObjectName(QStringLiteral("daysLine"));
        dateLines->addWidget(d);
    }
    dateRow->addLayout(dateLines, 1);
    right->addWidget(dateBox);
    right->addStretch();
    body->addLayout(right, 1);
    // The journey keeps room above its squares for their glow: it comes
    // closer to the body by as much, so the squares stay 20 below it.
    auto *lower = new QVBoxLayout;
    // With the column's spacing of 20 and a kRoom of 8, the spacing is 12. std::max keeps it at 0
    // if kRoom is ever more than 20.
    lower->setSpacing(std::max(0, column->spacing() - progressdraw::StepGlow::kRoom));
    lower->addLayout(body);
    lower->addWidget(buildJourney());
    column->addLayout(lower);
    return frame;
}

QWidget *PartnerDashboard::buildJourney()
{
    auto *journey = new JourneyView(this);
    journey->setObjectName(QStringLiteral("journey"));
    auto *row = new QHBoxLayout(journey);
    // The top margin of kRoom is the room for the glow that JourneyView paints above the squares.
    row->setContentsMargins(24, progressdraw::StepGlow::kRoom, 24, 0);
    row->setSpacing(8);
    // The states the last dashboard showed: a square whose state changed
    // fades to its new look.
    const QList<int> shown = m_model.shownSteps();
    QList<int> states;
    // There are always three steps. A connector follows only the first two, so the row reads step,
    // connector, step, connector, step.
    for (int i = 0; i < 3; ++i) {
        const JourneyStep &step = journeyStep(i);
        const StepState state = stepState(i, m_figures.progress);
        auto *cell = new QWidget(journey);
        cell->setObjectName(QStringLiteral("journeyStep%1").arg(i));
        cell->setProperty("state", int(state));
        auto *cellColumn = new QVBoxLayout(cell);
        cellColumn->setContentsMargins(0, 0, 0, 0);
        cellColumn->setSpacing(8);
        // A step with no stored state, for example on the first dashboard when shownSteps is
        // empty, gets nullopt, and its square starts at its new state without a fade.
        const std::optional<StepState> before =
            i < shown.size() ? std::optional<StepState>(StepState(shown[i])) : std::nullopt;
        auto *square = new JourneySquare(step.icon, state, before, cell);
        square->setObjectName(QStringLiteral("stepSquare"));
        // The journey repaints on each step of the square's fade, so the glow behind the square
        // changes with it.
        journey->follow(square);
        states.append(int(state));
        // Only the active step gets the shimmering border, sized 42×42 to lie exactly over the
        // square.
        if (state == StepState::Active) {
            auto *border = new StepBorderView(m_model.shimmer(), square);
            border->setGeometry(0, 0, 42, 42);
        }
        cellColumn->addWidget(square, 0, Qt::AlignHCenter);
        const bool strong = state != StepState::Pending;
        auto *name = label(step.label, 12, strong ? QFont::Bold : QFont::Normal,
                           strong ? theme::hex(theme::kText) : theme::hex(theme::kSlate400), cell, false);
        name->setAlignment(Qt::AlignHCenter);
        cellColumn->addWidget(name, 0, Qt::AlignHCenter);
        row->addWidget(cell);
        if (i < 2) {
            auto *holder = new QVBoxLayout;
            // The line's top margin is kRoom plus 20. Since the squares start kRoom down and are
            // 42 px tall, the 2 px line runs through their middle. The holder's stretch of 1 lets
            // the connectors take the spare width.
            holder->setContentsMargins(0, progressdraw::StepGlow::kRoom + 20, 0, 0);
            auto *connector =
                strip(2,
                      connectorDone(i, m_figures.progress) ? theme::hex(theme::kAccent) : theme::hex(theme::kSlate300),
                      journey);
            connector->setObjectName(QStringLiteral("connector%1").arg(i));
            connector->setProperty("done", connectorDone(i, m_figures.progress));
            holder->addWidget(connector);
            holder->addStretch();
            row->addLayout(holder, 1);
        }
    }
    // The states are stored only after all three squares exist, so the squares built here fade
    // from the previous dashboard's states, and the next dashboard fades from these.
    m_model.setShownSteps(states);
    return journey;
}

QWidget *PartnerDashboard::buildProgressMessage()
{
    return messageBox(QStringLiteral("progressMessage"), progressMessage(m_figures), this);
}

QWidget *PartnerDashboard::buildPaymentFace()
{
    auto *face = card(QStringLiteral("paymentFace"), this);
    auto *column = new QVBoxLayout(face);
    column->setContentsMargins(24, 22, 24, 22);
    column->setSpacing(16);
    auto *header = new QHBoxLayout;
    header->setSpacing(12);
    header->addWidget(new theme::IconLabel(QStringLiteral("receipt_long"), 26, theme::kAccent, face), 0, Qt::AlignTop);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(4);
    titles->addWidget(label(QStringLiteral("Suivi du contrat"), 18, QFont::Bold, theme::hex(theme::kText), face));
    titles->addWidget(label(QStringLiteral("État du règlement et durée contractuelle."), 13, QFont::Normal,
                            theme::hex(theme::kMutedText), face));
    header->addLayout(titles, 1);
    // No wrapping, so the percentage stays on one line at the right of the header.
    auto *ratio =
        label(percentText(m_figures.paidRatio), 22, QFont::ExtraBold, theme::hex(theme::kAccent700), face, false);
    ratio->setObjectName(QStringLiteral("paidPercent"));
    header->addWidget(ratio, 0, Qt::AlignTop);
    column->addLayout(header);
    column->addWidget(new PaymentBarView(m_figures.paidRatio, m_model.shimmer(), face));
    auto *amounts = new QHBoxLayout;
    auto *paid = label(QStringLiteral("Payé : ") + money(m_figures.paid), 13, QFont::Medium,
                       theme::hex(theme::kSlate700), face, false);
    paid->setObjectName(QStringLiteral("paidText"));
    auto *remaining = label(QStringLiteral("Reste : ") + money(m_figures.remaining), 13, QFont::Bold,
                            theme::hex(theme::kText), face, false);
    remaining->setObjectName(QStringLiteral("remainingText"));
    amounts->addWidget(paid);
    amounts->addStretch();
    amounts->addWidget(remaining);
    column->addLayout(amounts);
    auto *tiles = new QHBoxLayout;
    tiles->setSpacing(12);
    tiles->addWidget(metricTile(QStringLiteral("amountTile"), QStringLiteral("payments"), amountLabel(m_figures),
                                money(m_figures.amount), face),
                     1);
    tiles->addWidget(metricTile(QStringLiteral("endTile"), QStringLiteral("event_available"), endLabel(m_figures),
                                endValue(m_figures), face),
                     1);
    column->addLayout(tiles);
    const Message message = contractMessage(m_figures);
    QFrame *box = messageBox(QStringLiteral("contractMessage"), message, face);
    // Only a red contract message gets the contact button. It is appended to the message box's
    // row, after the sentence.
    if (message.tone == Message::Tone::Red) {
        QPushButton *contact =
            section::actionButton(QStringLiteral("chat"), QStringLiteral("Contacter nous"), theme::kAccent, 18);
        contact->setParent(box);
        contact->setObjectName(QStringLiteral("contactUsButton"));
        PartnerHomeModel *model = &m_model;
        connect(contact, &QPushButton::clicked, this, [model] { model->openContractWhatsApp(); });
        // The cast is valid because messageBox always gives the box a QHBoxLayout.
        static_cast<QHBoxLayout *>(box->layout())->addWidget(contact, 0, Qt::AlignVCenter);
    }
    column->addWidget(box);
    return face;
}

QWidget *PartnerDashboard::buildDurationFace()
{
    auto *face = card(QStringLiteral("durationFace"), this);
    auto *column = new QVBoxLayout(face);
    column->setContentsMargins(24, 22, 24, 22);
    column->setSpacing(16);
    auto *header = new QHBoxLayout;
    header->setSpacing(12);
    header->addWidget(new theme::IconLabel(QStringLiteral("date_range"), 26, theme::kAccent, face), 0, Qt::AlignTop);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(4);
    titles->addWidget(label(QStringLiteral("SUIVI TEMPOREL"), 11, QFont::Bold, theme::hex(theme::kAccent), face));
    titles->addWidget(label(QStringLiteral("Progression du contrat"), 18, QFont::Bold, theme::hex(theme::kText), face));
    header->addLayout(titles, 1);
    const PaymentBadge payment = paymentBadge(m_figures);
    struct Look {
        const char *icon;
        QColor color, background;
    };
    // Complete shows a check in accent colours and Partial a timelapse in warning colours. Any
    // other payment state shows an empty hourglass in muted grey.
    const Look look = payment == PaymentBadge::Complete  ? Look{"check_circle", theme::kAccent700, theme::kAccent50}
                      : payment == PaymentBadge::Partial ? Look{"timelapse", theme::kWarning700, theme::kWarning50}
                                                         : Look{"hourglass_empty", theme::kMutedText, theme::kSlate100};
    header->addWidget(badge(QStringLiteral("paymentBadge"), QString::fromLatin1(look.icon), paymentBadgeText(payment),
                            theme::hex(look.color), theme::hex(look.background), face),
                      0, Qt::AlignTop);
    column->addLayout(header);
    column->addWidget(strip(4, theme::hex(theme::kAccent), face));
    auto *body = new QHBoxLayout;
    body->setSpacing(24);
    // Only the ring's slot is placed in the layout; the dashboard keeps no pointer to this ring.
    body->addWidget((new DurationRingView(m_figures.elapsedShare, m_model.shimmer(), face))->slot(), 0, Qt::AlignTop);
    auto *right = new QVBoxLayout;
    right->setSpacing(10);
    // The days box is shown only when daysToContractEnd holds a value. A value of 0 still shows "0
    // jours restants", because the test checks whether a value is present, not its size.
    if (m_figures.daysToContractEnd) {
        auto *days = new QFrame(face);
        days->setObjectName(QStringLiteral("contractDaysBox"));
        days->setStyleSheet(QStringLiteral("QFrame#contractDaysBox { background: %1; border: 1px solid %2; }")
                                .arg(theme::hex(theme::kAccent50), theme::hex(theme::kAccent200)));
        auto *daysRow = new QHBoxLayout(days);
        daysRow->setContentsMargins(12, 10, 12, 10);
        daysRow->addWidget(new theme::IconLabel(QStringLiteral("hourglass_bottom"), 18, theme::kAccent, days));
        auto *text = label(QString::number(*m_figures.daysToContractEnd) + QStringLiteral(" jours restants"), 13,
                           QFont::Bold, theme::hex(theme::kAccent700), days, false);
        text->setObjectName(QStringLiteral("contractDaysText"));
        daysRow->addWidget(text, 1);
        right->addWidget(days);
    }
    right->addWidget(metricTile(
        QStringLiteral("startDate"), QStringLiteral("play_circle"), QStringLiteral("Début du contrat"),
        m_figures.contractStart ? dateText(*m_figures.contractStart) : QStringLiteral("À déterminer"), face));
    right->addWidget(metricTile(QStringLiteral("endDate"), QStringLiteral("flag"), QStringLiteral("Fin du contrat"),
                                endValue(m_figures), face));
    right->addStretch();
    body->addLayout(right, 1);
    column->addLayout(body);
    return face;
}

// ================================================================ journey square

JourneySquare::JourneySquare(const QString &icon, StepState state, std::optional<StepState> before, QWidget *parent)
    : QWidget(parent), m_icon(icon), m_from(before.value_or(state)), m_to(state)
{
    // The size matches the 42×42 StepBorderView and the glyph box used in paintEvent.
    setFixedSize(42, 42);
    setProperty("state", int(state));
    m_change = new QVariantAnimation(this);
    m_change->setStartValue(0.0);
    m_change->setEndValue(1.0);
    m_change->setDuration(kChangeMs);
    // Each step of the fade repaints the square. The fade starts only when the earlier state
    // differs; otherwise the animation stays stopped and the square shows its new look at once.
    connect(m_change, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
    if (m_from != m_to)
        m_change->start();
}

// A Look holds the fill, frame, glyph colour and icon. Done is solid accent with a white check.
// Active is pale accent with the step's own icon in accent. Pending, and any other value, is white
// with a slate frame and a slate icon.
JourneySquare::Look JourneySquare::lookOf(StepState state) const
{
    switch (state) {
    case StepState::Done: return {theme::kAccent, theme::kAccent, theme::kWhite, QStringLiteral("check")};
    case StepState::Active: return {theme::kAccent50, theme::kAccent50, theme::kAccent, m_icon};
    case StepState::Pending: break;
    }
    return {theme::kWhite, theme::kSlate300, theme::kSlate300, m_icon};
}

namespace {
// Blends each channel in a straight line from a to b: t = 0 gives a, t = 1 gives b, and mixing
// white with black at 0.25 gives a grey of 0.75. The alpha of both inputs is dropped, so the
// result is opaque.
QColor mix(const QColor &a, const QColor &b, double t)
{
    return QColor::fromRgbF(float(a.redF() + (b.redF() - a.redF()) * t),
                            float(a.greenF() + (b.greenF() - a.greenF()) * t),
                            float(a.blueF() + (b.blueF() - a.blueF()) * t));
}
} // namespace

// A stopped animation counts as finished and reads 1.0. This covers both a square that never
// started a fade and one whose fade has ended.
double JourneySquare::progressOfChange() const
{
    return m_change->state() != QAbstractAnimation::Stopped ? m_change->currentValue().toDouble() : 1.0;
}

QColor JourneySquare::fill() const
{
    // When no fade is running, the fill is the new look's fill, with no blending.
    if (m_change->state() == QAbstractAnimation::Stopped)
        return lookOf(m_to).fill;
    return mix(lookOf(m_from).fill, lookOf(m_to).fill, progressOfChange());
}

double JourneySquare::glow() const
{
    // Only Done has any glow. Going from Active to Done gives 0.4 at t = 0.4, and going from Done
    // to another state fades the glow out along the same line.
    const auto strength = [](StepState s) { return s == StepState::Done ? 1.0 : 0.0; };
    const double t = progressOfChange();
    return strength(m_from) + (strength(m_to) - strength(m_from)) * t;
}

void JourneySquare::paintEvent(QPaintEvent *)
{
    const double t = progressOfChange();
    const Look from = lookOf(m_from);
    const Look to = lookOf(m_to);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), mix(from.fill, to.fill, t));
    p.setPen(QPen(mix(from.frame, to.frame, t), 1));
    p.setBrush(Qt::NoBrush);
    // The half-pixel inset puts the 1 px pen on the pixel grid inside the widget, so the outline
    // is sharp and not cut off at the edges.
    p.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
    p.setFont(theme::iconFont(22));
    // The 22 px glyph box is centred in the 42 px square: (42 − 22) / 2 = 10.
    const QRect glyphBox(10, 10, 22, 22);
    // When both looks share an icon, only its colour is blended. Changes to or from Done swap the
    // icon for a check, so they take the cross-fade below.
    if (from.icon == to.icon) {
        p.setPen(mix(from.glyph, to.glyph, t));
        p.drawText(glyphBox, Qt::AlignCenter, theme::iconText(to.icon));
        return;
    }
    // The old icon fades out as the new one fades in.
    p.setOpacity(1 - t);
    p.setPen(from.glyph);
    p.drawText(glyphBox, Qt::AlignCenter, theme::iconText(from.icon));
    p.setOpacity(t);
    p.setPen(to.glyph);
    p.drawText(glyphBox, Qt::AlignCenter, theme::iconText(to.icon));
}

// ================================================================ journey

JourneyView::JourneyView(QWidget *parent) : QWidget(parent) {}

// Repaints on every step of the square's fade and once more when it finishes, so the glow is also
// drawn at its final strength.
void JourneyView::follow(JourneySquare *square)
{
    connect(square->change(), &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
    connect(square->change(), &QAbstractAnimation::finished, this, qOverload<>(&QWidget::update));
}

void JourneyView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // findChildren searches all descendants, so it finds squares nested in their step cells. mapTo
    // turns each square's position into journey coordinates. The journey paints before its
    // children, so each glow lies behind its square, and hidden squares get no glow.
    for (JourneySquare *square : findChildren<JourneySquare *>()) {
        if (square->isVisible())
            progressdraw::StepGlow{square->glow()}.paint(p, QRectF(QRect(square->mapTo(this, QPoint(0, 0)),
                                                                         square->size())));
    }
}
