/*
 * Shows a scrolling admin page over ApplicationConfigAdminModel: a top bar, four counters, an
 * error banner, an enterprise search and one card per shown enterprise, whose body lists its
 * applications. Each changed signal from the model runs rebuild, which refreshes counters and
 * banner and then replaces the whole list widget with newly built cards and rows. A header press
 * stores the enterprise id in m_toggled before the model toggles it, so the following rebuild
 * animates only that card. Row buttons start coroutines that open dialogs or call the model,
 * holding the page in a QPointer since it may be gone when they resume.
 */
#include "applications/application_config_admin_page.h"

#include "applications/application_dialogs.h"
#include "kit/keyboard_focus.h"
#include "kit/elided_label.h"
#include "kit/flow_layout.h"
#include "kit/section_chrome.h"
#include "kit/stat_cards.h"
#include "kit/theme.h"
#include "kit/plain_tip.h"

#include <QEasingCurve>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <cmath>

namespace {

// One red for everything that means blocked or deletion: the blocked counter, the border and dot
// of an enterprise without an active application, the Bloquée chip and the Supprimer button.
const QColor kBlockedRed = theme::kError;
// The dark orange of "Bloquer".
const QColor kOrange(0xEA, 0x58, 0x0C);

// The counters answer the pointer a little less than the other pages'.
constexpr StatHover kCounterHover{200, 1.02, 0.05, 0.08, 12, 12};

// A widget that runs an action when pressed.
class Pressable : public QWidget {
public:
    // Left empty, a release does nothing; the card header and the application's upper row each set
    // it.
    std::function<void()> onPress;
    Pressable()
    {
        setCursor(Qt::PointingHandCursor);
        // Needed for a style sheet background or border on a plain QWidget subclass to be painted
        // at all.
        setAttribute(Qt::WA_StyledBackground);
    }

protected:
    // Acts on release, not press, and only when the left button is let go inside the widget, so
    // pressing and dragging off cancels the action.
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onPress)
            onPress();
    }
};

// Gives the shared action button an object name, so style rules and findChild lookups can tell the
// row actions apart.
QPushButton *actionButton(const QString &icon, const QString &label, const QColor &color, const QString &name)
{
    QPushButton *b = section::actionButton(icon, label, color);
    b->setObjectName(name);
    return b;
}

// The card's arrow: down when closed, turned half a turn when open.
class CardArrow : public QWidget {
public:
    // The angle is in degrees and applied around the widget's centre; the fixed 24 by 24 size
    // matches the 24 px glyph drawn into it.
    explicit CardArrow(double angle) : m_angle(angle) { setFixedSize(24, 24); }
    void setAngle(double angle)
    {
        m_angle = angle;
        // Called on every frame of the arrow animation; update only schedules the repaint.
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Moving the origin to the centre before rotating makes the glyph turn in place; the
        // drawing rectangle is then centred on that origin.
        p.translate(width() / 2.0, height() / 2.0);
        p.rotate(m_angle);
        p.setFont(theme::iconFont(24));
        p.setPen(theme::kMutedText);
        p.drawText(QRectF(-12, -12, 24, 24), Qt::AlignCenter, theme::iconText(QStringLiteral("expand_more")));
    }

private:
    double m_angle;
};

// Every toggle animation runs its progress from 0 to 1 over ms with a cubic ease in and out;
// callers map that progress to an angle, an opacity or a height. The animation is a child of owner
// and is deleted with it.
QVariantAnimation *clock(QObject *owner, const QString &name, int ms)
{
    auto *a = new QVariantAnimation(owner);
    a->setObjectName(name);
    a->setStartValue(0.0);
    a->setEndValue(1.0);
    a->setDuration(ms);
    a->setEasingCurve(QEasingCurve::InOutCubic);
    return a;
}

// A card just opened or closed: its arrow turns (180 ms) while its body
// cross-fades (200 ms) and the card resizes to it (220 ms). A closing body
// goes once the card has shrunk.
void animateToggle(CardArrow *arrow, QWidget *body, bool opening)
{
    // Owned by the arrow, so the animation goes away with the card when the list is rebuilt.
    QVariantAnimation *turn = clock(arrow, QStringLiteral("arrowTurn"), ApplicationConfigAdminPage::kArrowTurnMs);
    QObject::connect(turn, &QVariantAnimation::valueChanged, arrow, [arrow, opening](const QVariant &v) {
        // Opening turns from 0 to 180 degrees, closing from 180 back to 0; at progress 0.25 an
        // opening arrow stands at 45 degrees and a closing one at 135.
        arrow->setAngle(180 * (opening ? v.toDouble() : 1 - v.toDouble()));
    });
    // The arrow was constructed at its final angle; this puts it back to the old one so the first
    // frame does not jump.
    arrow->setAngle(opening ? 0 : 180);
    turn->start();

    // The opacity effect is a child of the body; for an opening card it is removed again once the
    // resize ends.
    auto *effect = new QGraphicsOpacityEffect(body);
    effect->setOpacity(opening ? 0 : 1);
    body->setGraphicsEffect(effect);
    QVariantAnimation *fade = clock(body, QStringLiteral("bodyFade"), ApplicationConfigAdminPage::kCrossFadeMs);
    QObject::connect(fade, &QVariantAnimation::valueChanged, effect, [effect, opening](const QVariant &v) {
        effect->setOpacity(opening ? v.toDouble() : 1 - v.toDouble());
    });
    fade->start();

    // The natural height is read before any cap is set, so it is the size the body grows to or
    // shrinks from.
    const int full = body->sizeHint().height();
    // Start from the old state, collapsed for an opening card and full height for a closing one,
    // so the card does not flash its final size.
    body->setMaximumHeight(opening ? 0 : full);
    QVariantAnimation *resize = clock(body, QStringLiteral("cardResize"), ApplicationConfigAdminPage::kResizeMs);
    QObject::connect(resize, &QVariantAnimation::valueChanged, body, [body, full, opening](const QVariant &v) {
        // With a full height of 200 and progress 0.3, an opening body may be 60 px tall and a
        // closing one 140 px.
        body->setMaximumHeight(int(std::lround(full * (opening ? v.toDouble() : 1 - v.toDouble()))));
    });
    // The resize is the longest of the three clocks, so its end marks the end of the toggle. A
    // closing body stays capped at 0 and is hidden; an opening one loses its cap, so later growth
    // is not clipped, and loses its opacity effect, which Qt deletes when it is replaced.
    QObject::connect(resize, &QAbstractAnimation::finished, body, [body, opening] {
        if (!opening) {
            body->hide();
            return;
        }
        body->setMaximumHeight(QWIDGETSIZE_MAX);
        body->setGraphicsEffect(nullptr);
    });
    resize->start();
}

// The Ignored horizontal policy keeps a long text from widening its row; the label is cut to the
// width it gets and its tooltip carries the whole text.
QLabel *elided(const QString &text, int px, QFont::Weight weight, const QColor &color)
{
    auto *l = new ElidedLabel(text, px, weight, color);
    l->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    l->setToolTip(theme::plainTip(text));
    return l;
}

// A bordered white box with centred muted text for the empty list states; the object name scopes
// the style rule to the box itself and names the label after it.
QWidget *surface(const QString &text, const QString &name)
{
    auto *w = new QWidget;
    w->setObjectName(name);
    w->setAttribute(Qt::WA_StyledBackground);
    w->setStyleSheet(QStringLiteral("QWidget#%1 { background: white; border: 1px solid %2; }")
                         .arg(name, theme::hex(theme::kBorder)));
    auto *col = new QVBoxLayout(w);
    col->setContentsMargins(24, 24, 24, 24);
    auto *l = section::label(text, 14, QFont::Normal, theme::kMutedText);
    l->setObjectName(name + QStringLiteral("Text"));
    col->addWidget(l, 0, Qt::AlignCenter);
    return w;
}

} // namespace

// The model is built from the context's firestore and applicationConfig objects, the operator
// enterprise id in its settings and its clock. The content is built before States takes it, and
// changed is connected before the first rebuild and the load, so no update is missed.
ApplicationConfigAdminPage::ApplicationConfigAdminPage(UiContext &ctx, OpenApplication onOpenApplication,
                                                       QWidget *parent)
    : QWidget(parent), m_ctx(ctx), m_onOpen(std::move(onOpenApplication)),
      m_model(*ctx.firestore, *ctx.applicationConfig, ctx.settings().operatorEnterpriseId, ctx.clock())
{
    setObjectName(QStringLiteral("section-configs"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("QWidget#section-configs { background: %1; }").arg(theme::hex(theme::kBackground)));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The content goes inside States, which switches between it and a loading view; rebuild
    // decides which one shows.
    m_states = new section::States(buildContent(), QStringLiteral("applicationsLoading"));
    layout->addWidget(m_states);
    connect(&m_model, &ApplicationConfigAdminModel::changed, this, &ApplicationConfigAdminPage::rebuild);
    // A first rebuild shows the model's state at once; load starts only after the connection, so
    // any changed it emits reaches rebuild.
    rebuild();
    m_model.load();
}

QWidget *ApplicationConfigAdminPage::buildContent()
{
    auto *scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("applicationsScroll"));
    // Resizable, the content takes the viewport's width, so the cards follow that width.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *inner = new QWidget;
    inner->setObjectName(QStringLiteral("applicationsContent"));
    inner->setStyleSheet(
        QStringLiteral("QWidget#applicationsContent { background: %1; }").arg(theme::hex(theme::kBackground)));
    auto *col = new QVBoxLayout(inner);
    col->setContentsMargins(28, 24, 28, 28);
    col->setSpacing(20);

    QPushButton *add = section::primaryButton(QStringLiteral("add"), QStringLiteral("Ajouter une application"));
    add->setObjectName(QStringLiteral("addApplication"));
    // No enterprise id is given, so the dialog offers the choice of enterprise; the returned task
    // is not kept.
    connect(add, &QPushButton::clicked, this, [this] { showCreateDialog(); });
    col->addWidget(section::topBar(QStringLiteral("pageTitleBar"), QStringLiteral("BRIVANE DULMORA  /  APPLICATIONS"),
                                   QStringLiteral("Applications"), {add}));

    auto *band = new StatBand(nullptr, kCounterHover);
    // The order of these four cards must match the values list in rebuild: enterprises,
    // applications, active, blocked. Only the last one uses red.
    m_stats = {band->addCard(QStringLiteral("business"), QStringLiteral("Entreprises"), QString(), theme::kAccent),
               band->addCard(QStringLiteral("apps"), QStringLiteral("Applications"), QString(), theme::kAccent),
               band->addCard(QStringLiteral("check_circle"), QStringLiteral("Actives"), QString(), theme::kAccent),
               band->addCard(QStringLiteral("block"), QStringLiteral("Bloquées"), QString(), kBlockedRed, {},
                             theme::kAccent)};
    col->addWidget(band);

    // Hidden until the model reports an error; rebuild sets its text and visibility.
    m_banner = section::label(QString(), 14, QFont::Bold, theme::kError700);
    m_banner->setObjectName(QStringLiteral("errorBanner"));
    m_banner->setWordWrap(true);
    m_banner->setStyleSheet(QStringLiteral("QLabel#errorBanner { color: %1; background: %2;"
                                           " border: 1px solid %3; padding: 14px; }")
                                .arg(theme::hex(theme::kError700), theme::hex(theme::kError50),
                                     theme::hex(theme::kError300)));
    m_banner->hide();
    col->addWidget(m_banner);

    m_search = new QLineEdit;
    m_search->setObjectName(QStringLiteral("enterpriseFilter"));
    // The second style rule keys on the focusWithin property to draw the accent border.
    theme::markFocusWithin(m_search);
    m_search->setPlaceholderText(QStringLiteral("Rechercher une entreprise..."));
    m_search->addAction(theme::icon(QStringLiteral("search"), 18, theme::kMutedText), QLineEdit::LeadingPosition);
    m_search->setStyleSheet(QStringLiteral("QLineEdit { background: white; border: 1px solid %1; padding: 10px; }"
                                           "QLineEdit[focusWithin=\"true\"] { border: 1px solid %2; }")
                                .arg(theme::hex(theme::kBorder), theme::hex(theme::kAccent)));
    // Each keystroke sets the model's query; the list follows through the model's changed signal,
    // not directly.
    connect(m_search, &QLineEdit::textChanged, this, [this](const QString &text) { m_model.setQuery(text); });
    col->addWidget(m_search);

    // Holds only the current list widget, which rebuildList replaces whole.
    m_listBox = new QVBoxLayout;
    m_listBox->setSpacing(14);
    col->addLayout(m_listBox);
    // The room left over goes below the list, never into the counters.
    col->addStretch(1);
    scroll->setWidget(inner);
    return scroll;
}

// While the model loads, only the loading view shows, and counters, banner and list keep their
// last content.
void ApplicationConfigAdminPage::rebuild()
{
    if (m_model.loading()) {
        m_states->showLoading();
        return;
    }
    m_states->showContent();
    const auto c = m_model.counts();
    const QList<qsizetype> values{c.enterprises, c.applications, c.active, c.blocked};
    // m_stats and values both hold four entries, in the same order.
    for (int i = 0; i < m_stats.size(); ++i)
        m_stats[i]->setValue(QString::number(values[i]), theme::kText);
    const std::optional<QString> error = m_model.error();
    // No error gives empty text and hides the banner; any error shows it.
    m_banner->setText(error.value_or(QString()));
    m_banner->setVisible(error.has_value());
    rebuildList();
}

void ApplicationConfigAdminPage::rebuildList()
{
    // The old list is taken out and hidden at once but deleted later, because this can run inside
    // a press handled by one of its own widgets: a header press toggles the model, whose changed
    // signal leads here.
    if (m_list) {
        m_listBox->removeWidget(m_list);
        m_list->hide();
        m_list->deleteLater();
    }
    m_list = new QWidget;
    m_list->setObjectName(QStringLiteral("enterpriseList"));
    auto *col = new QVBoxLayout(m_list);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(14);
    const QList<EnterpriseData> shown = m_model.shownEnterprises();
    // Two empty states: no enterprise at all, or enterprises that the search filters out entirely;
    // with any shown enterprise neither box appears.
    if (m_model.enterprises().isEmpty())
        col->addWidget(surface(QStringLiteral("Aucune entreprise disponible."), QStringLiteral("noEnterprise")));
    else if (shown.isEmpty())
        col->addWidget(surface(QStringLiteral("Aucune entreprise ne correspond à cette recherche."),
                               QStringLiteral("noEnterpriseMatch")));
    for (const EnterpriseData &e : shown)
        col->addWidget(buildCard(e));
    // Cleared after the cards are built, so a toggled enterprise that the search hides cannot
    // animate in a later rebuild.
    m_toggled.clear();
    m_listBox->addWidget(m_list);
    // Shown at once, not when the layout gets to it: laid out without it,
    // the content would shrink for a moment and the scroll position go back
    // to the top.
    m_list->show();
}

// A card shows the enterprise's status by colour, accent with an active application and red
// otherwise, and gets a body only when open or just toggled.
QWidget *ApplicationConfigAdminPage::buildCard(const EnterpriseData &enterprise)
{
    const QList<ApplicationConfig> apps = m_model.applicationsOf(enterprise.id);
    const bool active = m_model.hasActive(enterprise.id);
    const QColor status = active ? theme::kAccent : kBlockedRed;
    // isExpanded already reflects the latest toggle, so open is the state the card moves to.
    const bool open = m_model.isExpanded(enterprise.id);

    auto *card = new QWidget;
    card->setObjectName(QStringLiteral("enterpriseCard"));
    card->setProperty("enterpriseId", enterprise.id);
    card->setProperty("statusActive", active);
    card->setAttribute(Qt::WA_StyledBackground);
    card->setStyleSheet(QStringLiteral("QWidget#enterpriseCard { background: white; border: 1px solid %1;"
                                       " border-left: 4px solid %2; }")
                            .arg(theme::hex(theme::kBorder), theme::hex(status)));
    auto *col = new QVBoxLayout(card);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);

    auto *header = new Pressable;
    header->setObjectName(QStringLiteral("enterpriseHeader"));
    // Copied by value so the press handler keeps the id after the enterprise list it came from is
    // gone.
    const QString id = enterprise.id;
    header->onPress = [this, id] {
        // Recorded before the toggle, so the rebuild that the toggle leads to knows which card to
        // animate.
        m_toggled = id;
        m_model.toggle(id);
    };
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(20, 16, 20, 16);
    row->setSpacing(14);
    auto *dot = new QWidget;
    dot->setFixedSize(10, 10);
    // A radius of half the 10 px size makes the dot a circle.
    dot->setStyleSheet(QStringLiteral("background: %1; border-radius: 5px;").arg(status.name()));
    row->addWidget(dot);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(3);
    auto *name = elided(enterprise.name, 16, QFont::Bold, theme::kText);
    name->setObjectName(QStringLiteral("enterpriseName"));
    texts->addWidget(name);
    auto *sector =
        elided(ApplicationConfigAdminModel::sectorText(enterprise.sector), 13, QFont::Normal, theme::kMutedText);
    sector->setObjectName(QStringLiteral("enterpriseSector"));
    texts->addWidget(sector);
    // The count line is drawn in the status colour.
    auto *count = elided(ApplicationConfigAdminModel::countLine(apps.size()), 12, QFont::DemiBold, status);
    count->setObjectName(QStringLiteral("enterpriseCount"));
    texts->addWidget(count);
    row->addLayout(texts, 1);
    // Built at the angle of the new state; animateToggle turns it from the old one when this card
    // was just toggled.
    auto *arrow = new CardArrow(open ? 180 : 0);
    arrow->setObjectName(QStringLiteral("enterpriseArrow"));
    row->addWidget(arrow);
    col->addWidget(header);

    // The card just toggled is built with its body either way and moves to
    // its new state; any other shows its body only while open.
    const bool toggled = !m_toggled.isEmpty() && m_toggled == enterprise.id;
    // Cleared on the match, so only one card animates per toggle.
    if (toggled)
        m_toggled.clear();
    // Closed and not just toggled: the header alone is the card.
    if (!open && !toggled)
        return card;
    auto *body = new QWidget;
    body->setObjectName(QStringLiteral("enterpriseBody"));
    body->setStyleSheet(
        QStringLiteral("QWidget#enterpriseBody { border-top: 1px solid %1; }").arg(theme::hex(theme::kBorder)));
    auto *b = new QVBoxLayout(body);
    b->setContentsMargins(20, 14, 20, 18);
    b->setSpacing(10);
    auto *bar = new QHBoxLayout;
    bar->addWidget(section::label(QStringLiteral("APPLICATIONS CONFIGURÉES"), 11, QFont::Bold, theme::kMutedText), 1);
    QPushButton *add = actionButton(QStringLiteral("add"), QStringLiteral("Ajouter une application"), theme::kAccent,
                                    QStringLiteral("addToEnterprise"));
    // Opens the create dialog with this enterprise fixed.
    connect(add, &QPushButton::clicked, this, [this, id] { showCreateDialog(id); });
    bar->addWidget(add);
    b->addLayout(bar);
    if (apps.isEmpty()) {
        auto *none = section::label(QStringLiteral("Aucune application configurée pour cette entreprise."), 13,
                                    QFont::Normal, theme::kMutedText);
        none->setObjectName(QStringLiteral("noApplication"));
        none->setStyleSheet(QStringLiteral("QLabel { background: %1; color: %2; padding: 14px; }")
                                .arg(theme::hex(theme::kBackground), theme::hex(theme::kMutedText)));
        b->addWidget(none);
    }
    for (const ApplicationConfig &a : apps)
        b->addWidget(buildRow(a));
    col->addWidget(body);
    // open is the new state: true runs the opening animation, while false runs the closing one on
    // a body built only to fade and shrink, then hidden.
    if (toggled)
        animateToggle(arrow, body, open);
    return card;
}

// A row is an upper part that opens the application through the page's callback and, below it, a
// wrapping line of edit, block or unblock, and delete buttons.
QWidget *ApplicationConfigAdminPage::buildRow(const ApplicationConfig &application)
{
    auto *box = new QWidget;
    box->setObjectName(QStringLiteral("applicationRow"));
    box->setProperty("applicationId", application.id);
    box->setAttribute(Qt::WA_StyledBackground);
    box->setStyleSheet(QStringLiteral("QWidget#applicationRow { background: white; border: 1px solid %1; }")
                           .arg(theme::hex(theme::kBorder)));
    auto *col = new QVBoxLayout(box);
    col->setContentsMargins(14, 12, 14, 12);
    col->setSpacing(8);

    auto *upper = new Pressable;
    upper->setObjectName(QStringLiteral("openApplication"));
    // The application is captured by value, so the callback gets the data as it was when the row
    // was built.
    upper->onPress = [this, application] {
        // With no callback given, a press does nothing.
        if (m_onOpen)
            m_onOpen(application);
    };
    auto *row = new QHBoxLayout(upper);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    auto *square = new QWidget;
    square->setFixedSize(40, 40);
    square->setStyleSheet(QStringLiteral("background: %1;").arg(theme::hex(theme::kAccent50)));
    auto *sq = new QHBoxLayout(square);
    sq->setContentsMargins(0, 0, 0, 0);
    auto *glyph = new theme::IconLabel(application.glyph(), 22, theme::kAccent);
    glyph->setObjectName(QStringLiteral("applicationGlyph"));
    glyph->setProperty("glyph", application.glyph());
    sq->addWidget(glyph, 0, Qt::AlignCenter);
    row->addWidget(square, 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(3);
    auto *titleRow = new QHBoxLayout;
    titleRow->setSpacing(10);
    auto *name = elided(application.name, 14, QFont::Bold, theme::kText);
    name->setObjectName(QStringLiteral("applicationName"));
    titleRow->addWidget(name, 1);
    // Chip text and colour both follow isBlocked: Bloquée in red, Active in the accent colour.
    auto *chip = section::label(application.isBlocked ? QStringLiteral("Bloquée") : QStringLiteral("Active"), 11,
                                QFont::Bold, application.isBlocked ? kBlockedRed : theme::kAccent);
    chip->setObjectName(QStringLiteral("applicationStatus"));
    // One rule: bare declarations followed by a selector's block make a
    // style sheet Qt drops whole.
    chip->setStyleSheet(QStringLiteral("QLabel { color: %1; background: transparent; padding: 3px 8px;"
                                       " border: 1px solid %1; }")
                            .arg((application.isBlocked ? kBlockedRed : theme::kAccent).name()));
    titleRow->addWidget(chip, 0, Qt::AlignVCenter);
    texts->addLayout(titleRow);
    // At most two whole lines, the second ending with "…"; a word longer
    // than the row is broken where it must, never widening the page.
    auto *description = new LinesLabel(2);
    description->setObjectName(QStringLiteral("applicationDescription"));
    description->setFont(theme::font(13, QFont::Normal));
    description->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(theme::kMutedText.name()));
    // An empty description shows a placeholder instead of an empty line.
    description->setFullText(application.description.isEmpty() ? QStringLiteral("Aucune description")
                                                               : application.description);
    texts->addWidget(description);
    auto *url = elided(application.url, 12, QFont::Medium, theme::kAccent);
    url->setObjectName(QStringLiteral("applicationUrl"));
    texts->addWidget(url);
    row->addLayout(texts, 1);
    col->addWidget(upper);

    // The actions wrap onto further lines when the row is narrow.
    auto *actions = new QWidget;
    actions->setObjectName(QStringLiteral("applicationActions"));
    auto *flow = new FlowLayout(8, actions);
    flow->setContentsMargins(0, 0, 0, 0);
    flow->setAlignment(Qt::AlignRight);
    QPushButton *edit = actionButton(QStringLiteral("edit"), QStringLiteral("Modifier"), theme::kAccent,
                                     QStringLiteral("editApplication"));
    connect(edit, &QPushButton::clicked, this, [this, application] { editApplication(application); });
    flow->addWidget(edit);
    // Both forms share the object name toggleBlocked; only icon, label and colour change with the
    // state.
    QPushButton *toggle = application.isBlocked ? actionButton(QStringLiteral("lock_open"), QStringLiteral("Débloquer"),
                                                               theme::kAccent, QStringLiteral("toggleBlocked"))
                                                : actionButton(QStringLiteral("block"), QStringLiteral("Bloquer"),
                                                               kOrange, QStringLiteral("toggleBlocked"));
    connect(toggle, &QPushButton::clicked, this, [this, application] { toggleBlocked(application); });
    flow->addWidget(toggle);
    QPushButton *remove = actionButton(QStringLiteral("delete"), QStringLiteral("Supprimer"), kBlockedRed,
                                       QStringLiteral("deleteApplication"));
    const QString id = application.id;
    // Deletion needs only the id; the other row actions take the whole application.
    connect(remove, &QPushButton::clicked, this, [this, id] { deleteApplication(id); });
    flow->addWidget(remove);
    col->addWidget(actions);
    return box;
}

// Success notices show as a four-second snack bar on the page.
void ApplicationConfigAdminPage::notify(const QString &text)
{
    theme::showSnackBar(this, text, theme::Notice::Success, 4000);
}

// The notify callback may run after the page is destroyed, so it goes through a QPointer and does
// nothing then. Parameters are taken by value because a coroutine keeps its own copies across
// suspension.
QCoro::Task<void> ApplicationConfigAdminPage::showCreateDialog(QString enterpriseId)
{
    QPointer<ApplicationConfigAdminPage> self(this);
    const appdialogs::Notify tell = [self](const QString &text) {
        if (self)
            self->notify(text);
    };
    // The dialog code gets the page as a QPointer and checks it itself before building or
    // notifying.
    const QPointer<QWidget> page(this);
    co_await appdialogs::create(page, &m_model, enterpriseId, tell);
}

QCoro::Task<void> ApplicationConfigAdminPage::editApplication(ApplicationConfig application)
{
    QPointer<ApplicationConfigAdminPage> self(this);
    const appdialogs::Notify tell = [self](const QString &text) {
        if (self)
            self->notify(text);
    };
    const QPointer<QWidget> page(this);
    co_await appdialogs::edit(page, &m_model, application, tell);
}

QCoro::Task<void> ApplicationConfigAdminPage::toggleBlocked(ApplicationConfig application)
{
    QPointer<ApplicationConfigAdminPage> self(this);
    // The page may be destroyed while the model works; self is checked before notify, and no
    // notice means nothing is shown.
    const std::optional<QString> notice = co_await m_model.toggleBlocked(application);
    if (self && notice)
        notify(*notice);
}

// Asks for confirmation, then removes; the id is taken by value so it stays valid across both
// suspensions.
QCoro::Task<void> ApplicationConfigAdminPage::deleteApplication(QString applicationId)
{
    QPointer<ApplicationConfigAdminPage> self(this);
    const QPointer<QWidget> page(this);
    const QString title = QStringLiteral("Supprimer l'application ?");
    const QString text = QStringLiteral("Cette action est irréversible. L'application sera bien retirée.");
    const QString name = QStringLiteral("deleteApplicationDialog");
    QWidget *parent = page.data();
    const bool confirmed =
        co_await section::confirmDeletion(parent, title, text, name, false, DialogSheet::ButtonStyle::Filled,
                                          DialogSheet::ButtonStyle::Outlined);
    // Nothing is removed if the user declines or if the page, which owns the model, went away
    // during the dialog.
    if (!confirmed || !self)
        co_return;
    co_await m_model.remove(applicationId);
}
