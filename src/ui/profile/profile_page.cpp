/*
 * Builds the enterprise profile page from a ProfilePageModel and rebuilds it whenever the model,
 * or the auth service when there is one, reports a change. A stacked layout holds three views: the
 * shimmering skeleton while loading, a failure view created the first time a load error shows, and
 * the scroll area with the top bar and the body. The top bar is built once; each rebuild replaces
 * only its edit button and the whole body below it, then restores the scroll position. Buttons
 * open the page's dialogs without blocking, and any that change the enterprise first check the
 * model's editing right. The model's notices are passed on to the ledger notice styles.
 */
#include "profile/profile_page.h"

#include "base/formatting.h"
#include "kit/elided_label.h"
#include "kit/busy_dialog.h"
#include "kit/refresh_button.h"
#include "kit/remote_picture.h"
#include "kit/plain_tip.h"
#include "kit/avatar.h"
#include "kit/section_chrome.h"
#include "kit/theme.h"
#include "profile/account_dialogs.h"
#include "profile/branding_dialog.h"
#include "profile/document_dialogs.h"
#include "profile/ledger_views.h"
#include "rules/enterprise_profile.h"

#include <QGraphicsOpacityEffect>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPropertyAnimation>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QStackedLayout>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

using ledger::ButtonVariant;
using ledger::LedgerButton;

namespace {

const QColor &kGrey = theme::kGray500;
// The loading placeholder's shine and its blocks' veil.
const QColor kShineEdge(0xE0, 0xE0, 0xE0);
// The shine runs from this light grey at its edges to a lighter middle. The veil is mostly opaque
// white laid over each block's inside, so the shine shows faintly through the blocks and at full
// strength only on their 1-point outline.
const QColor kShineMiddle(0xF5, 0xF5, 0xF5);
const QColor kBlockVeil(255, 255, 255, 200);
const QColor &kLockGrey = theme::kMutedText;
// The black of the page's top bar.
const QColor kTopBarBackground(0x0B, 0x0B, 0x0B);

// Gives the text stored under the key, or an empty QString when the key is missing or holds a
// value that is not text.
QString textAt(const ValueMap &record, const QString &key)
{
    const Value *v = record.find(key);
    return v && v->isText() ? v->toText() : QString();
}
// Tells a text value that is present, even an empty one, from a missing or non-text value. The
// document rows use it to choose between the record's own text and their fallback labels.
bool hasText(const ValueMap &record, const QString &key)
{
    const Value *v = record.find(key);
    return v && v->isText();
}

// The page's own skeleton: five white blocks under a moving highlight.
class ProfileSkeleton : public QWidget {
public:
    explicit ProfileSkeleton(QWidget *parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("profileSkeleton"));
        // The phase callback stores the value and repaints. With the phase at -0.5 the gradient
        // spans -0.8 to -0.2 widths, and at 1.5 it spans 1.2 to 1.8 widths, so the shine starts
        // and ends wholly off the widget.
        startLoop(this, -0.5, 1.5, 1400, [this](qreal phase) {
            m_phase = phase;
            update();
        });
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), theme::kBackground);
        // The horizontal gradient is 0.6 widths wide and centred on phase × width. Beyond its ends
        // the edge colour carries on, so the rest of each block stays the darker grey.
        QLinearGradient shine(width() * (m_phase - 0.3), 0, width() * (m_phase + 0.3), 0);
        shine.setColorAt(0, kShineEdge);
        shine.setColorAt(0.5, kShineMiddle);
        shine.setColorAt(1, kShineEdge);
        // The blocks start 24 points down with 22 points between them. The second starts at 24 +
        // 150 + 22 = 196, and the last ends at 682.
        int y = 24;
        for (int h : {150, 100, 120, 120, 80}) {
            const QRect block(24, y, width() - 48, h);
            p.fillRect(block, shine);
            // Shrinking the veil by one point on each side leaves the shine visible as a 1-point
            // outline around each block.
            p.fillRect(block.adjusted(1, 1, -1, -1), kBlockVeil);
            y += h + 22;
        }
    }

private:
    qreal m_phase = 0;
};

// The 92-point avatar: the logo, or the enterprise's first letter in green
// on black, with a badge in its lower right corner. A click calls onClick
// when one is set.
class Avatar : public QWidget {
public:
    Avatar(const QString &imagesFolder, const QString &logo, const QString &letter, bool editable,
           std::function<void()> onClick, QWidget *parent)
        : QWidget(parent), m_onClick(std::move(onClick))
    {
        setObjectName(QStringLiteral("enterpriseAvatar"));
        // The widget is 104 points square while the picture is 92. The 28-point badge at (72, 72)
        // reaches 100, so it overhangs the picture's corner by 8 points and still fits inside the
        // widget.
        setFixedSize(104, 104);
        AvatarLook look;
        look.size = 92;
        look.fit = RemotePicture::Fit::Contain;
        look.background = Qt::white;
        look.fillFrom = Qt::black;
        look.letterColor = theme::kAccent;
        look.letterSize = 40;
        look.letterWeight = QFont::Black;
        RemotePicture *picture = makeAvatar(imagesFolder, logo, letter, look, this);
        picture->setObjectName(QStringLiteral("enterpriseLogo"));
        picture->move(0, 0);
        auto *badge =
            new QLabel(theme::iconText(editable ? QStringLiteral("photo_camera") : QStringLiteral("lock")), this);
        badge->setTextFormat(Qt::PlainText);
        badge->setObjectName(QStringLiteral("avatarBadge"));
        badge->setFont(theme::iconFont(15));
        badge->setAlignment(Qt::AlignCenter);
        badge->setGeometry(72, 72, 28, 28);
        // The badge's fill follows the editing right: the accent green with a camera icon, or the
        // lock grey with a lock icon.
        badge->setStyleSheet(QStringLiteral("background: %1; color: white; border: 2px solid white;")
                                 .arg(editable ? theme::kAccent.name() : kLockGrey.name()));
        // The pointing cursor shows only when a click will do something; without onClick the
        // avatar stays inert.
        if (m_onClick)
            setCursor(Qt::PointingHandCursor);
    }

protected:
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // The action fires on release only when the pointer is still inside, so a press that is
        // dragged off the avatar does nothing.
        if (m_onClick && rect().contains(event->position().toPoint()))
            m_onClick();
    }

private:
    std::function<void()> m_onClick;
};

// A label cut to a number of lines at the width it has, ending with an
// ellipsis (the whole text in its tooltip).
QLabel *clampedLabel(const QString &text, int lines, QWidget *parent)
{
    auto *l = new LinesLabel(lines, parent);
    l->setFont(theme::font(14));
    l->setStyleSheet(QStringLiteral("color: %1; background: transparent; border: none;").arg(theme::kGray500.name()));
    // The label gets its font and colour before its text, so the lines are measured with the font
    // they are drawn in.
    l->setFullText(text);
    return l;
}

// A small square icon button of a document row: green on white, red on
// light red for a deletion, grey and inert without an action.
class RowActionButton : public QAbstractButton {
public:
    // The button counts as active only when it is given an action. Its colour, its cursor and its
    // hover shading all depend on that.
    RowActionButton(const QString &icon, const QString &tip, std::function<void()> action, bool danger, QWidget *parent)
        : QAbstractButton(parent), m_icon(icon), m_danger(danger), m_active(bool(action))
    {
        setObjectName(QStringLiteral("documentAction"));
        setToolTip(tip);
        setFixedSize(36, 36);
        setCursor(m_active ? Qt::PointingHandCursor : Qt::ArrowCursor);
        // Without an action nothing is connected, so a click on an inert button does nothing.
        if (action)
            connect(this, &QAbstractButton::clicked, this, std::move(action));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        const QColor fill = m_danger ? theme::kError50 : QColor(Qt::white);
        const QColor border = m_danger ? theme::kError200 : theme::kGray200;
        // Ink colour: grey whenever inactive, whether or not the button marks a deletion. When
        // active it is red for a deletion and the accent green otherwise.
        const QColor ink = !m_active ? theme::kGray400 : m_danger ? theme::kError : theme::kAccent;
        // The hover shade is 4 % darker and shows only on active buttons.
        p.fillRect(rect(), underMouse() && m_active ? fill.darker(104) : fill);
        p.setPen(border);
        // The rectangle is shrunk by one point on the right and bottom so the 1-point pen stays
        // inside the widget.
        p.drawRect(rect().adjusted(0, 0, -1, -1));
        p.setPen(ink);
        p.setFont(theme::iconFont(18));
        p.drawText(rect(), Qt::AlignCenter, theme::iconText(m_icon));
    }
    // Entering and leaving the button only trigger a repaint, so that underMouse() is read again
    // in paintEvent.
    void enterEvent(QEnterEvent *) override { update(); }
    void leaveEvent(QEvent *) override { update(); }

private:
    QString m_icon;
    bool m_danger;
    bool m_active;
};

// One bordered row of the documents list, painted whole (a list of many
// documents builds quickly): the file icon on a light green square, the
// name in bold above the description, each on one elided line, then the
// action buttons.
class DocumentRow : public QWidget {
public:
    DocumentRow(const QString &icon, const QString &name, const QString &description, QWidget *parent)
        : QWidget(parent), m_icon(icon), m_name(name), m_description(description)
    {
        setObjectName(QStringLiteral("documentRow"));
        // The icon name is also stored as a property, where it can be read without the row's own
        // accessors.
        setProperty("fileIcon", icon);
        setToolTip(theme::plainTip(name));
        setFixedHeight(62);
        m_actions = new QHBoxLayout(this);
        // With the 12-point top and bottom margins, the 62-point row leaves 38 points for the
        // 36-point buttons. The left margin is 0 because the stretch before the buttons pushes
        // them to the right.
        m_actions->setContentsMargins(0, 12, 12, 12);
        m_actions->setSpacing(8);
        // The stretch goes in first, so every button added later by addAction lines up at the
        // right edge.
        m_actions->addStretch();
    }
    QString iconName() const { return m_icon; }
    QString name() const { return m_name; }
    QString description() const { return m_description; }
    void addAction(const QString &icon, const QString &tip, std::function<void()> action, bool danger = false)
    {
        // Buttons can be added after construction, because paintEvent reads the layout's count
        // each time to size the text.
        m_actions->addWidget(new RowActionButton(icon, tip, std::move(action), danger, this));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), Qt::white);
        p.setPen(theme::kGray200);
        p.drawRect(rect().adjusted(0, 0, -1, -1));
        const QRect square(12, 10, 42, 42);
        p.fillRect(square, theme::kAccent50);
        p.setPen(theme::kAccent);
        p.setFont(theme::iconFont(22));
        p.drawText(square, Qt::AlignCenter, theme::iconText(m_icon));
        // The square ends at x = 53 (right() of a 42-wide rect at 12), so the text starts at 66.
        const int left = square.right() + 13;
        // Each layout item, the leading stretch included, reserves 44 points: a 36-point button
        // plus 8 points of spacing. With three buttons the count is 4, so a 600-wide row keeps
        // text between 66 and 600 − 12 − 176 = 412.
        const int right = width() - 12 - m_actions->count() * 44;
        // In a row too narrow for any text the width is clamped to 0, and both lines elide to
        // nothing.
        const int textWidth = qMax(0, right - left);
        const QFont nameFont = theme::font(15, QFont::Bold);
        const QFont descriptionFont = theme::font(13);
        p.setFont(nameFont);
        p.setPen(theme::kGray900);
        // The name takes y 11 to 31 and the description y 33 to 51, each elided to the same width.
        p.drawText(QRect(left, 11, textWidth, 20), Qt::AlignLeft | Qt::AlignVCenter,
                   QFontMetrics(nameFont).elidedText(m_name, Qt::ElideRight, textWidth));
        p.setFont(descriptionFont);
        p.setPen(theme::kGray500);
        p.drawText(QRect(left, 33, textWidth, 18), Qt::AlignLeft | Qt::AlignVCenter,
                   QFontMetrics(descriptionFont).elidedText(m_description, Qt::ElideRight, textWidth));
    }

private:
    QString m_icon;
    QString m_name;
    QString m_description;
    QHBoxLayout *m_actions;
};

} // namespace

ProfilePage::ProfilePage(UiContext &ctx, QWidget *parent) : QWidget(parent), m_ctx(ctx), m_model(ctx)
{
    setObjectName(QStringLiteral("profilePage"));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, theme::kBackground);
    setPalette(pal);

    // The skeleton comes first in the stack and the scroll area second. The failure view is added
    // only on the first load error.
    m_stack = new QStackedLayout(this);
    m_skeleton = new ProfileSkeleton(this);
    m_stack->addWidget(m_skeleton);

    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("profileScroll"));
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    auto *inner = new QWidget;
    inner->setObjectName(QStringLiteral("profileInner"));
    // The selector targets the object name only, so the background does not cascade to the child
    // widgets.
    inner->setStyleSheet(
        QStringLiteral("QWidget#profileInner { background: %1; }").arg(theme::hex(theme::kBackground)));
    auto *column = new QVBoxLayout(inner);
    column->setContentsMargins(28, 24, 28, 28);
    column->setSpacing(22);
    // The column holds the top bar at index 0 and a trailing stretch. rebuild() puts the body
    // between them, at index 1.
    column->addWidget(buildTopBar());
    column->addStretch();
    m_scroll->setWidget(inner);
    m_stack->addWidget(m_scroll);

    connect(&m_model, &ProfilePageModel::changed, this, &ProfilePage::rebuild);
    connect(&m_model, &ProfilePageModel::notice, this, &ProfilePage::showModelNotice);
    connect(&m_model, &ProfilePageModel::hideNotice, this, [this] { ledger::hideNotice(this); });
    // The auth service is optional. When it exists, its changes also trigger a rebuild, which
    // re-reads the current user shown in the personal section.
    if (m_ctx.auth)
        connect(m_ctx.auth, &AuthService::changed, this, &ProfilePage::rebuild);

    // The page fades in once.
    auto *fade = new QGraphicsOpacityEffect(this);
    fade->setOpacity(0);
    setGraphicsEffect(fade);
    auto *animation = new QPropertyAnimation(fade, "opacity", this);
    animation->setDuration(300);
    animation->setStartValue(0.0);
    animation->setEndValue(1.0);
    animation->setEasingCurve(QEasingCurve::InOutQuad);
    connect(animation, &QPropertyAnimation::finished, this, [this] { setGraphicsEffect(nullptr); });
    animation->start(QAbstractAnimation::DeleteWhenStopped);

    // The page is built once before the model starts, so the stack shows whatever state the model
    // already has. Each later change then comes through the changed signal.
    rebuild();
    m_model.start();
}

// Maps each model form one-to-one onto a notice style. A form outside the switch keeps the Plain
// style.
void ProfilePage::showModelNotice(const QString &text, ProfilePageModel::NoticeForm form, int durationMs)
{
    using Form = ProfilePageModel::NoticeForm;
    ledger::NoticeStyle style = ledger::NoticeStyle::Plain;
    switch (form) {
    case Form::LedgerSuccess: style = ledger::NoticeStyle::Success; break;
    case Form::LedgerFailure: style = ledger::NoticeStyle::Failure; break;
    case Form::PlainSuccess: style = ledger::NoticeStyle::PlainSuccess; break;
    case Form::PlainFailure: style = ledger::NoticeStyle::PlainFailure; break;
    case Form::Plain: style = ledger::NoticeStyle::Plain; break;
    case Form::Progress: style = ledger::NoticeStyle::Progress; break;
    }
    // A duration of zero or less falls back to the 4000 ms default.
    ledger::showNotice(this, text, style, durationMs > 0 ? durationMs : 4000);
}

void ProfilePage::rebuild()
{
    // While loading, a load error shows the failure view and no error shows the skeleton. Neither
    // touches the body, and the top bar is left as it was.
    if (m_model.loading()) {
        if (!m_model.loadError().isEmpty()) {
            if (!m_failure) {
                m_failure = buildLoadFailure();
                m_stack->addWidget(m_failure);
            }
            // The error text is found by the object name given in buildLoadFailure, and it is set
            // on every rebuild so a later error replaces the earlier one.
            m_failure->findChild<QLabel *>(QStringLiteral("loadError"))->setText(m_model.loadError());
            m_stack->setCurrentWidget(m_failure);
        } else {
            m_stack->setCurrentWidget(m_skeleton);
        }
        return;
    }
    m_stack->setCurrentWidget(m_scroll);

    // The top bar stays; its edit button follows the right to edit.
    m_refresh->setBusy(m_model.refreshing());
    if (m_editButton)
        m_editButton->deleteLater();
    const bool editable = m_model.canEditEnterprise();
    // The edit button always has an action, but showBrandingDialog opens nothing without the
    // editing right. Locked, it only shows a lock and "Bloqué".
    auto *edit = new ledger::HoverableActionButton([this] { showBrandingDialog(); },
                                                   editable ? QStringLiteral("edit") : QStringLiteral("lock"),
                                                   editable ? QStringLiteral("Modifier") : QStringLiteral("Bloqué"),
                                                   editable ? theme::kAccent : kLockGrey);
    // Inserting at index 0 puts the edit button before the refresh button.
    m_topActions->insertWidget(0, edit);
    m_editButton = edit;

    // A reload keeps the reader where they were.
    const int scrolled = m_scroll->verticalScrollBar()->value();
    // The cast relies on the inner widget's layout being the QVBoxLayout created in the
    // constructor.
    auto *column = static_cast<QVBoxLayout *>(m_scroll->widget()->layout());
    if (m_body) {
        // The old body is taken out of the column at once and deleted later, so the new body can
        // take index 1 in the same pass.
        column->removeWidget(m_body);
        m_body->deleteLater();
    }
    auto *body = new QWidget;
    body->setObjectName(QStringLiteral("profileBody"));
    auto *row = new QHBoxLayout(body);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(22);
    auto *left = new QVBoxLayout;
    left->setSpacing(22);
    left->addWidget(buildEnterpriseCard());
    left->addWidget(buildBrandingSection());
    left->addWidget(buildDocumentsSection());
    left->addStretch();
    auto *right = new QVBoxLayout;
    right->setSpacing(22);
    right->addWidget(buildPersonalInfoSection());
    right->addWidget(buildSecuritySection());
    right->addWidget(buildDangerZone());
    right->addStretch();
    // The stretch factors give the left column two thirds of the width and the right column one
    // third.
    row->addLayout(left, 2);
    row->addLayout(right, 1);
    column->insertWidget(1, body);
    m_body = body;
    // At the top there is nothing to restore. Otherwise the value is set on the next turn of the
    // event loop, once the new body has been laid out and the scroll range covers it. The QPointer
    // skips the step if the scroll area is gone by then.
    if (scrolled > 0) {
        QPointer<QScrollArea> scroll(m_scroll);
        QTimer::singleShot(0, this, [scroll, scrolled] {
            if (scroll)
                scroll->verticalScrollBar()->setValue(scrolled);
        });
    }
}

QWidget *ProfilePage::buildLoadFailure()
{
    // The box is parented to the page and then added to the stack by rebuild().
    auto *box = new QWidget(this);
    box->setObjectName(QStringLiteral("profileLoadFailure"));
    auto *column = new QVBoxLayout(box);
    column->addStretch();
    auto *icon = new theme::IconLabel(QStringLiteral("cloud_off"), 48, theme::kError, box);
    column->addWidget(icon, 0, Qt::AlignHCenter);
    auto *title =
        section::label(QStringLiteral("Impossible de charger le profil"), 20, QFont::Bold, theme::kGray900, box);
    title->setAlignment(Qt::AlignCenter);
    column->addWidget(title);
    auto *error = section::label(QString(), 14, QFont::Normal, theme::kGray500, box);
    error->setObjectName(QStringLiteral("loadError"));
    error->setAlignment(Qt::AlignCenter);
    error->setWordWrap(true);
    column->addWidget(error);
    // Retry starts the model's load again; the resulting changes come back through rebuild().
    auto *retry = new LedgerButton([this] { m_model.start(); }, QStringLiteral("refresh"), QStringLiteral("RÉESSAYER"),
                                   ButtonVariant::Ink, false, false, box);
    retry->setObjectName(QStringLiteral("retryLoad"));
    column->addWidget(retry, 0, Qt::AlignCenter);
    column->addStretch();
    return box;
}

QWidget *ProfilePage::buildTopBar()
{
    // The bar has no parent here; adding it to the page's column in the constructor parents it.
    auto *bar = new QFrame;
    bar->setObjectName(QStringLiteral("profileTopBar"));
    bar->setStyleSheet(QStringLiteral("QFrame#profileTopBar { background: %1; }").arg(theme::hex(kTopBarBackground)));
    auto *row = new QHBoxLayout(bar);
    // With a left margin of 0, the 6-point accent strip sits flush against the bar's edge.
    row->setContentsMargins(0, 0, 24, 0);
    row->setSpacing(18);
    auto *accent = new QWidget(bar);
    accent->setFixedWidth(6);
    accent->setStyleSheet(QStringLiteral("background: %1;").arg(theme::hex(theme::kAccent)));
    row->addWidget(accent);
    auto *texts = new QVBoxLayout;
    texts->setContentsMargins(0, 22, 0, 22);
    texts->setSpacing(6);
    texts->addWidget(ledger::smallCaps(QStringLiteral("BRIVANE VODARADO  /  PROFIL D'ENTREPRISE"), theme::kAccent,
                                       bar));
    // In a narrow window the texts wrap beside the buttons.
    QLabel *title = section::label(QStringLiteral("Profil d'entreprise"), 30, QFont::Bold, Qt::white, bar);
    title->setWordWrap(true);
    texts->addWidget(title);
    QLabel *subtitle =
        section::label(QStringLiteral("Gérez l'identité, les documents et la sécurité de votre entreprise."), 14,
                       QFont::Normal, theme::kGray400, bar);
    subtitle->setWordWrap(true);
    texts->addWidget(subtitle);
    row->addLayout(texts, 1);
    // The actions row is kept so that rebuild() can put a new edit button in front of the refresh
    // button.
    m_topActions = new QHBoxLayout;
    m_topActions->setSpacing(10);
    m_refresh =
        new RefreshButton([this] { m_model.refresh(); }, false, QStringLiteral("Actualiser les données"), 44, bar);
    m_refresh->setObjectName(QStringLiteral("profileRefresh"));
    m_topActions->addWidget(m_refresh);
    row->addLayout(m_topActions);
    return bar;
}

QWidget *ProfilePage::buildEnterpriseCard()
{
    const auto &enterprise = m_model.enterprise();
    const bool editable = m_model.canEditEnterprise();
    auto *card = new ledger::HoverableCard;
    card->setObjectName(QStringLiteral("enterpriseCard"));
    auto *row = new QHBoxLayout;
    row->setSpacing(22);
    const QString name = enterprise ? enterprise->name : QString();
    // The letter is the first character of the name, upper-cased, or "E" without a name: "acme"
    // gives "A".
    const QString letter = name.isEmpty() ? QStringLiteral("E") : name.left(1).toUpper();
    auto *avatar =
        new Avatar(m_model.imagesFolder(), enterprise ? enterprise->logoUrl.value_or(QString()) : QString(), letter,
                   editable, editable ? std::function<void()>([this] { showBrandingDialog(); }) : nullptr, card);
    row->addWidget(avatar, 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(6);
    auto *title =
        section::label(enterprise ? enterprise->name : QStringLiteral("Entreprise"), 26, QFont::Bold, Qt::black, card);
    title->setObjectName(QStringLiteral("enterpriseTitle"));
    title->setWordWrap(true);
    texts->addWidget(title);
    // A slogan that is present is shown even when empty, holding at least one line's height, while
    // the description needs text to appear.
    if (enterprise && enterprise->slogan) {
        QLabel *slogan = clampedLabel(*enterprise->slogan, 2, card);
        slogan->setObjectName(QStringLiteral("enterpriseSlogan"));
        slogan->setMinimumHeight(QFontMetrics(slogan->font()).height());
        texts->addWidget(slogan);
    }
    if (enterprise && enterprise->description && !enterprise->description->isEmpty()) {
        QLabel *description = clampedLabel(*enterprise->description, 3, card);
        description->setObjectName(QStringLiteral("enterpriseDescription"));
        texts->addWidget(description);
    }
    // The creation date row appears only when there is an enterprise record to take the date from.
    if (enterprise) {
        auto *dateRow = new QHBoxLayout;
        dateRow->setSpacing(6);
        dateRow->addWidget(new theme::IconLabel(QStringLiteral("calendar_today"), 16, kGrey, card));
        auto *created = section::label(QStringLiteral("Créée le ") + formatDateUnpadded(enterprise->createdAt), 13,
                                       QFont::Medium, theme::kGray500, card);
        created->setObjectName(QStringLiteral("enterpriseCreated"));
        dateRow->addWidget(created);
        dateRow->addStretch();
        texts->addLayout(dateRow);
    }
    texts->addStretch();
    row->addLayout(texts, 1);
    card->column()->addLayout(row);
    return card;
}

QWidget *ProfilePage::buildBrandingSection()
{
    const auto &enterprise = m_model.enterprise();
    const bool editable = m_model.canEditEnterprise();
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    const QString dash = QStringLiteral("—");
    // A missing enterprise or description shows a dash in place of the value.
    column->addWidget(ledger::infoRow(QStringLiteral("Nom"), enterprise ? enterprise->name : dash, content));
    column->addWidget(ledger::infoRow(QStringLiteral("Description"),
                                      enterprise && enterprise->description ? *enterprise->description : dash,
                                      content));
    const QStringList colors = m_model.brandingColors();
    if (!colors.isEmpty()) {
        column->addSpacing(6);
        column->addWidget(ledger::smallCaps(QStringLiteral("COULEURS"), kGrey, content));
        auto *row = new QHBoxLayout;
        row->setSpacing(8);
        // At most the first six colours are shown.
        for (const QString &hex : colors.mid(0, 6)) {
            auto *square = new QFrame(content);
            square->setObjectName(QStringLiteral("brandingColor"));
            square->setToolTip(theme::plainTip(hex));
            square->setFixedSize(28, 28);
            // A colour that storedColor cannot read gives a transparent square. name() writes
            // #RRGGBB, so any alpha in the stored value is not shown.
            const auto argb = profile_rules::storedColor(hex);
            square->setStyleSheet(QStringLiteral("QFrame { background: %1; border: 1px solid %2; }")
                                      .arg(argb ? QColor::fromRgba(*argb).name() : QStringLiteral("transparent"),
                                           theme::hex(theme::kGray300)));
            row->addWidget(square);
        }
        row->addStretch();
        column->addLayout(row);
    }
    // Without the right the action is null, which draws the button disabled. The button is compact
    // and not full-width.
    auto *button = new LedgerButton(editable ? std::function<void()>([this] { showBrandingDialog(); }) : nullptr,
                                    editable ? QStringLiteral("edit") : QStringLiteral("lock"),
                                    editable ? QStringLiteral("MODIFIER") : QStringLiteral("BLOQUÉ"),
                                    ButtonVariant::Outline, false, true);
    button->setObjectName(QStringLiteral("brandingButton"));
    auto *section = new ledger::LedgerSection(QStringLiteral("IDENTITÉ"), QStringLiteral("Branding"), content, button);
    section->setObjectName(QStringLiteral("brandingSection"));
    return section;
}

QWidget *ProfilePage::buildDocumentsSection()
{
    const auto &enterprise = m_model.enterprise();
    const bool editable = m_model.canEditEnterprise();
    // The document list is copied, so the rows and their handlers do not depend on the model's
    // record staying in place.
    const RecordList documents = enterprise ? enterprise->documents : RecordList();
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    if (documents.isEmpty()) {
        auto *empty = new QFrame(content);
        empty->setObjectName(QStringLiteral("documentsEmpty"));
        empty->setStyleSheet(QStringLiteral("QFrame#documentsEmpty { border: 1px dashed %1; background: %2; }")
                                 .arg(theme::hex(theme::kGray300), theme::hex(theme::kNeutral50)));
        auto *box = new QVBoxLayout(empty);
        box->setContentsMargins(20, 26, 20, 26);
        auto *icon = new theme::IconLabel(QStringLiteral("folder_open"), 40, theme::kGray400, empty);
        box->addWidget(icon, 0, Qt::AlignHCenter);
        auto *title = section::label(QStringLiteral("Aucun document"), 15, QFont::DemiBold, theme::kGray700, empty);
        title->setAlignment(Qt::AlignCenter);
        box->addWidget(title);
        auto *hint = section::label(QStringLiteral("Ajoutez vos documents officiels ici"), 13, QFont::Normal,
                                    theme::kGray400, empty);
        hint->setAlignment(Qt::AlignCenter);
        box->addWidget(hint);
        column->addWidget(empty);
    }
    for (const ValueMap &record : documents) {
        // A name or description that is missing or not text gets a French fallback, while an empty
        // text is kept as it is.
        const QString name = hasText(record, QStringLiteral("name")) ? textAt(record, QStringLiteral("name"))
                                                                     : QStringLiteral("Sans nom");
        const QString description = hasText(record, QStringLiteral("description"))
                                        ? textAt(record, QStringLiteral("description"))
                                        : QStringLiteral("Pas de description");
        auto *row = new DocumentRow(profile_rules::fileIconName(textAt(record, QStringLiteral("extension"))), name,
                                    description, content);
        const QString url = textAt(record, QStringLiteral("url"));
        // Viewing is offered whether or not the page is editable.
        row->addAction(QStringLiteral("visibility"), QStringLiteral("Voir"), [this, url] { viewDocument(url); });
        if (editable) {
            row->addAction(QStringLiteral("refresh"), QStringLiteral("Mettre à jour"),
                           [this, record] { updateDocument(record); });
            row->addAction(
                QStringLiteral("delete"), QStringLiteral("Supprimer"), [this, record] { deleteDocument(record); },
                true);
        } else {
            // Two locked placeholders keep three buttons on every row, so the text width is the
            // same with and without the right.
            row->addAction(QStringLiteral("lock"), QStringLiteral("Bloqué"), nullptr);
            row->addAction(QStringLiteral("lock"), QStringLiteral("Bloqué"), nullptr);
        }
        column->addWidget(row);
    }
    auto *button =
        new LedgerButton(editable ? std::function<void()>([this] { showDocumentsDialog(); }) : nullptr,
                         editable ? QStringLiteral("add") : QStringLiteral("lock"),
                         editable ? QStringLiteral("AJOUTER") : QStringLiteral("BLOQUÉ"), ButtonVariant::Outline);
    button->setObjectName(QStringLiteral("documentsButton"));
    auto *section =
        new ledger::LedgerSection(QStringLiteral("DOCUMENTS"), QStringLiteral("Documents officiels"), content, button);
    section->setObjectName(QStringLiteral("documentsSection"));
    return section;
}

QWidget *ProfilePage::buildPersonalInfoSection()
{
    const auto user = m_model.currentUser();
    const QString dash = QStringLiteral("—");
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    column->addWidget(ledger::infoRow(QStringLiteral("Nom"), user && user->displayName ? *user->displayName : dash,
                                      content));
    column->addWidget(ledger::infoRow(QStringLiteral("Email"), user && user->email ? *user->email : dash, content));
    column->addSpacing(8);
    // The personal section needs no editing right. Its full-width button sits inside the content,
    // and the section header gets no button.
    auto *button = new LedgerButton([this] { showPersonalInfoDialog(); }, QStringLiteral("edit"),
                                    QStringLiteral("MODIFIER"), ButtonVariant::Outline, true, false, content);
    button->setObjectName(QStringLiteral("personalInfoButton"));
    column->addWidget(button);
    auto *section = new ledger::LedgerSection(QStringLiteral("COMPTE"), QStringLiteral("Informations personnelles"),
                                              content, nullptr);
    section->setObjectName(QStringLiteral("personalInfoSection"));
    return section;
}

QWidget *ProfilePage::buildSecuritySection()
{
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    // Both values are fixed texts and are not read from the model.
    column->addWidget(ledger::infoRow(QStringLiteral("Statut"), QStringLiteral("Compte actif"), content));
    column->addWidget(ledger::infoRow(QStringLiteral("Dernière connexion"), QStringLiteral("Aujourd'hui"), content));
    column->addSpacing(8);
    auto *button =
        new LedgerButton([this] { showChangePasswordDialog(); }, QStringLiteral("lock"),
                         QStringLiteral("CHANGER LE MOT DE PASSE"), ButtonVariant::Outline, true, false, content);
    button->setObjectName(QStringLiteral("passwordButton"));
    column->addWidget(button);
    auto *section =
        new ledger::LedgerSection(QStringLiteral("SÉCURITÉ"), QStringLiteral("Accès au compte"), content, nullptr);
    section->setObjectName(QStringLiteral("securitySection"));
    return section;
}

QWidget *ProfilePage::buildDangerZone()
{
    const bool editable = m_model.canEditEnterprise();
    auto *card = new ledger::HoverableCard;
    card->setObjectName(QStringLiteral("dangerZone"));
    // The thick red rule runs the card's whole width, above the content.
    card->setPadding(QMargins());
    card->column()->setSpacing(0);
    card->column()->addWidget(ledger::rule(card, theme::kError, 4));
    auto *inner = new QVBoxLayout;
    inner->setContentsMargins(24, 18, 24, 22);
    inner->setSpacing(14);
    card->column()->addLayout(inner);
    inner->addWidget(ledger::smallCaps(QStringLiteral("IRRÉVERSIBLE"), theme::kError, card));
    inner->addWidget(section::label(QStringLiteral("Zone de danger"), 20, QFont::Bold, Qt::black, card));
    auto *text = section::label(
        QStringLiteral("Une fois que vous supprimez votre compte, il n'y a pas de retour en arrière. Soyez certain."),
        14, QFont::Normal, theme::kGray500, card);
    text->setWordWrap(true);
    inner->addWidget(text);
    auto *button =
        new LedgerButton(editable ? std::function<void()>([this] { showDeleteAccountDialog(); }) : nullptr,
                         editable ? QStringLiteral("delete_forever") : QStringLiteral("lock"),
                         editable ? QStringLiteral("SUPPRIMER MON COMPTE") : QStringLiteral("SUPPRESSION BLOQUÉE"),
                         ButtonVariant::Rust, true, false, card);
    button->setObjectName(QStringLiteral("deleteAccountButton"));
    inner->addWidget(button);
    return card;
}

// ------------------------------------------------------------------ dialogs

namespace {

// Opens a dialog of the page without blocking; it goes when closed.
QDialog *openOwn(QDialog *dialog)
{
    // The dialog deletes itself on close. open() shows it window-modal and returns at once instead
    // of running its own event loop.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
    return dialog;
}

} // namespace

QDialog *ProfilePage::showBrandingDialog()
{
    // Without the editing right nothing opens and the caller gets nullptr.
    return m_model.canEditEnterprise() ? openOwn(new BrandingDialog(m_model, this)) : nullptr;
}

// The personal info and password dialogs open for every user, without the editing check.
QDialog *ProfilePage::showPersonalInfoDialog() { return openOwn(profile::personalInfoDialog(m_model, this)); }

QDialog *ProfilePage::showChangePasswordDialog() { return openOwn(profile::changePasswordDialog(m_model, this)); }

QDialog *ProfilePage::showDeleteAccountDialog()
{
    return m_model.canEditEnterprise() ? openOwn(profile::deleteAccountDialog(m_model, this)) : nullptr;
}

QDialog *ProfilePage::showDocumentsDialog()
{
    // No record means a new document; updateDocument passes the row's record to edit an existing
    // one.
    return m_model.canEditEnterprise() ? openOwn(new DocumentDialog(m_model, std::nullopt, this)) : nullptr;
}

QDialog *ProfilePage::updateDocument(const ValueMap &record)
{
    return m_model.canEditEnterprise() ? openOwn(new DocumentDialog(m_model, record, this)) : nullptr;
}

QDialog *ProfilePage::deleteDocument(const ValueMap &record)
{
    return m_model.canEditEnterprise() ? openOwn(new DeleteDocumentDialog(m_model, record, this)) : nullptr;
}

// Viewing is handed to the model with the document's URL; the page itself opens nothing.
void ProfilePage::viewDocument(const QString &url) { m_model.viewDocument(url); }
