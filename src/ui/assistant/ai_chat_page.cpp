/*
 * Builds the assistant chat page. It has a dark sidebar of data-access switches with the
 * enterprise's logo, name and sign-out button, and a top bar that gives way to a selection bar
 * while messages are selected. The main area shows either the welcome screen with suggestion cards
 * or the message list, above an input band with document chips, the message field and the send
 * button. AssistantChatModel holds the conversation: the page forwards clicks and edits to it and
 * redraws everything in refresh whenever it emits changed. DesktopPorts serves the model's waits,
 * file choosing, clipboard and logout confirmation unless the caller passes its own ports. The
 * message selection belongs to the page and is pruned at each refresh.
 */
#include "assistant/ai_chat_page.h"

#include "assistant/message_list.h"
#include "kit/dialog_sheet.h"
#include "kit/remote_picture.h"
#include "kit/spinner.h"
#include "kit/theme.h"
#include "services/assistant_access.h"
#include "kit/file_chooser.h"
#include "kit/link_opener.h"

#include <QApplication>
#include <QClipboard>
#include <QCoroTimer>
#include <QFileInfo>
#include <QFrame>
#include <QGraphicsDropShadowEffect>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVariantAnimation>
#include <QVBoxLayout>

namespace {

// A reference to theme::kAccent, so "green" in this file always follows the theme's accent.
const QColor &kGreen = theme::kAccent;
// The dark side bar's dividers, a hovered access row, and the frame of an
// unticked access box.
const QColor kBarDivider(0x26, 0x26, 0x26);
const QColor kRowHover(0x2A, 0x2A, 0x2A);
const QColor kBoxFrame(0x4B, 0x55, 0x63);
// The shadow of a hovered suggestion card.
const QColor kCardShadow(0, 0, 0, 25);
// Opacities out of 255: the red under the sign-out button (15 %), the white
// under the top bar's buttons (10 %), the green of a chosen access row (20 %,
// 30 % under the pointer) and of its description (80 %).
constexpr int kHoverTintAlpha = 38;
constexpr int kBarHoverAlpha = 25;
constexpr int kChosenRowAlpha = 51;
constexpr int kChosenRowHoverAlpha = 76;
constexpr int kChosenTextAlpha = 204;

// The desktop side of the conversation.
class DesktopPorts : public AssistantChatPorts {
public:
    // The page is held through a QPointer, so confirmLogout can tell that the page has been
    // destroyed.
    explicit DesktopPorts(QWidget *page) : m_page(page) {}
    QCoro::Task<void> wait(int milliseconds) override
    {
        // Suspends the coroutine on a timer, so the event loop keeps running during the wait.
        co_await QCoro::sleepFor(std::chrono::milliseconds(milliseconds));
    }
    QCoro::Task<std::optional<QList<ChosenFile>>> chooseFiles(QStringList extensions) override
    {
        // Each extension becomes a glob, so {"pdf", "docx"} gives the filter "Documents (*.pdf
        // *.docx)".
        QStringList patterns;
        for (const QString &e : extensions)
            patterns << QStringLiteral("*.") + e;
        const QStringList paths =
            chooser::openFiles(m_page, QStringLiteral("Ajouter un document"),
                               QStringLiteral("Documents (%1)").arg(patterns.join(QLatin1Char(' '))),
                               chooser::Kind::Documents);
        // A cancelled chooser gives no paths and is reported as nullopt, not as an empty list.
        if (paths.isEmpty())
            co_return std::nullopt;
        QList<ChosenFile> files;
        for (const QString &path : paths)
            files.append({QFileInfo(path).fileName(), path, std::nullopt});
        co_return files;
    }
    void copyToClipboard(const QString &text) override { QApplication::clipboard()->setText(text); }
    QCoro::Task<bool> confirmLogout() override
    {
        if (!m_page)
            co_return false;
        // The sheet is parented to the page, so it can be destroyed with the page while run is
        // still awaited; the guard checks it before deleteLater.
        auto *sheet = new DialogSheet(m_page, QStringLiteral("Confirmer la déconnexion"), 440);
        QPointer<DialogSheet> guard(sheet);
        sheet->setTitleIcon(QStringLiteral("logout"), false);
        sheet->addText(QStringLiteral("Êtes-vous sûr de vouloir vous déconnecter ? Vous devrez vous reconnecter pour "
                                      "accéder à votre compte."));
        sheet->addButton(QStringLiteral("Annuler"), DialogSheet::ButtonStyle::Text, DialogSheet::kDismissed);
        auto *confirm = sheet->addButton(QStringLiteral("Se déconnecter"), DialogSheet::ButtonStyle::Danger, 1,
                                         QStringLiteral("logout"));
        confirm->setObjectName(QStringLiteral("confirmLogout"));
        // Only the confirm button's code 1 means yes. "Annuler" returns kDismissed, and any other
        // result also gives false.
        const int result = co_await sheet->run();
        if (guard)
            guard->deleteLater();
        co_return result == 1;
    }

private:
    QPointer<QWidget> m_page;
};

// A widget that answers a click (the sidebar rows, the suggestion cards).
class Clickable : public QFrame {
public:
    std::function<void()> onClick;
    std::function<void(bool)> onHover;
    using QFrame::QFrame;

protected:
    // A click counts only when the left button is released inside the widget, so pressing and then
    // dragging off the widget cancels it.
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onClick)
            onClick();
    }
    // onHover is told true on enter and false on leave; the sidebar rows and the suggestion cards
    // restyle themselves from it.
    void enterEvent(QEnterEvent *) override
    {
        if (onHover)
            onHover(true);
    }
    void leaveEvent(QEvent *) override
    {
        if (onHover)
            onHover(false);
    }
};

// A square label showing the assistant's logo at the given size.
QLabel *logoLabel(int size, QWidget *parent)
{
    auto *logo = new QLabel(parent);
    logo->setTextFormat(Qt::PlainText);
    logo->setPixmap(assistantLogo(size));
    logo->setFixedSize(size, size);
    return logo;
}

// A 1 px horizontal rule whose colour is set through its style sheet.
QFrame *divider(QWidget *parent, const QColor &color)
{
    auto *line = new QFrame(parent);
    line->setFixedHeight(1);
    line->setStyleSheet(QStringLiteral("background:%1;").arg(theme::hex(color)));
    return line;
}

// The message field's frame: a green border and shadow grow while the
// pointer is over it.
class HoverFrame : public QFrame {
public:
    // The field sits inside with 12 px side margins under a drop shadow offset 8 px downwards. A
    // 250 ms animation drives apply from 0 (rest) to 1 (hovered), and apply(0) sets the rest look
    // at once.
    explicit HoverFrame(QWidget *child, QWidget *parent) : QFrame(parent)
    {
        setObjectName(QStringLiteral("hoverFrame"));
        setCursor(Qt::IBeamCursor);
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(12, 0, 12, 0);
        column->addWidget(child);
        m_shadow = new QGraphicsDropShadowEffect(this);
        m_shadow->setOffset(0, 8);
        setGraphicsEffect(m_shadow);
        m_animation = new QVariantAnimation(this);
        m_animation->setDuration(250);
        m_animation->setEasingCurve(QEasingCurve::OutCubic);
        m_animation->setStartValue(0.0);
        m_animation->setEndValue(1.0);
        connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) { apply(v.toReal()); });
        apply(0);
    }

protected:
    void enterEvent(QEnterEvent *) override { run(QAbstractAnimation::Forward); }
    void leaveEvent(QEvent *) override { run(QAbstractAnimation::Backward); }

private:
    // The animation is started only when it is idle. If the pointer leaves halfway through, only
    // the direction flips, and the animation runs back from its current value instead of jumping.
    void run(QAbstractAnimation::Direction direction)
    {
        m_animation->setDirection(direction);
        if (m_animation->state() != QAbstractAnimation::Running)
            m_animation->start();
    }
    // Blends each colour channel linearly from kGray200 to the accent by t. The shadow's alpha
    // goes from 0.04 to 0.12 and its blur from 20 to 30; at t = 0.5, for example, the alpha is
    // 0.08 and the blur 25.
    void apply(qreal t)
    {
        const QColor &from = theme::kGray200;
        const QColor border = QColor::fromRgbF(from.redF() + (kGreen.redF() - from.redF()) * t,
                                               from.greenF() + (kGreen.greenF() - from.greenF()) * t,
                                               from.blueF() + (kGreen.blueF() - from.blueF()) * t);
        setStyleSheet(QStringLiteral("QFrame#hoverFrame { background:white; border:2px solid %1; border-radius:16px; }")
                          .arg(border.name()));
        QColor shadow = kGreen;
        shadow.setAlphaF(0.04 + 0.08 * t);
        m_shadow->setColor(shadow);
        m_shadow->setBlurRadius(20 + 10 * t);
    }
    QGraphicsDropShadowEffect *m_shadow;
    QVariantAnimation *m_animation;
};

// The attached documents' chips, wrapped onto as many lines as they need.
class ChipFlow : public QWidget {
public:
    using QWidget::QWidget;
    // Reports a height that depends on width, so the enclosing layout gives the chips as many
    // lines as they need at the width it offers.
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return place(width, false); }
    // Before the first layout, the width is 0, so the hint is measured at 400 px.
    QSize sizeHint() const override { return {400, place(width() > 0 ? width() : 400, false)}; }

protected:
    // Chips are placed only on resize; heightForWidth and sizeHint run the same walk without
    // moving anything.
    void resizeEvent(QResizeEvent *) override { place(width(), true); }
    // Adding or removing a chip changes the needed height, so the layout is asked to measure
    // again.
    void childEvent(QChildEvent *event) override
    {
        QWidget::childEvent(event);
        updateGeometry();
    }

private:
    // Places the visible children left to right with 6 px gaps, wrapping when the next child would
    // pass the width, and returns the total height. For example, at width 300 with three chips 120
    // wide and 28 high, the third starts at x = 252, and 252 + 120 > 300, so it wraps to y = 28 +
    // 6 = 34, giving a height of 62. A chip at x = 0 never wraps, so a chip wider than the row
    // overflows on its own line.
    int place(int width, bool apply) const
    {
        int x = 0, y = 0, line = 0;
        for (QObject *o : children()) {
            auto *w = qobject_cast<QWidget *>(o);
            // Hidden children take no room.
            if (!w || w->isHidden())
                continue;
            const QSize s = w->sizeHint();
            if (x > 0 && x + s.width() > width) {
                x = 0;
                y += line + 6;
                line = 0;
            }
            if (apply)
                w->setGeometry(x, y, s.width(), s.height());
            x += s.width() + 6;
            line = qMax(line, s.height());
        }
        return y + line;
    }
};

// Enter in the message field inserts a line break; messages go with the
// send button.
class MessageField : public QPlainTextEdit {
public:
    using QPlainTextEdit::QPlainTextEdit;
};

} // namespace

// The order matters: buildWelcome pairs each suggestion with the icon at the same index in its
// seven-entry icon list, so the two lists must grow together.
const QStringList AIChatPage::kSuggestions = {
    QStringLiteral("Analyse financière"),      QStringLiteral("Résume mes rapports"),
    QStringLiteral("Analyse mes partenaires"), QStringLiteral("Analyse mes dépenses"),
    QStringLiteral("Analyse la rentabilité"),  QStringLiteral("Analyse mes employés"),
    QStringLiteral("Résume mes contrats"),
};

// Adds the plural "s" only above 1: 1 gives "1 message sélectionné", and 3 gives "3 messages
// sélectionnés".
QString AIChatPage::selectionText(int count)
{
    const QString s = count > 1 ? QStringLiteral("s") : QString();
    return QStringLiteral("%1 message%2 sélectionné%2").arg(count).arg(s);
}

AIChatPage::AIChatPage(UiContext &ctx, std::unique_ptr<AssistantChatPorts> ports, QWidget *parent)
    : QWidget(parent), m_ctx(ctx), m_ports(ports ? std::move(ports) : std::make_unique<DesktopPorts>(this))
{
    setObjectName(QStringLiteral("aiChatPage"));
    // The model is given the ports object the page owns and dereferences ctx.firestore and
    // ctx.auth, so the context must carry both.
    m_model =
        std::make_unique<AssistantChatModel>(*ctx.firestore, *ctx.auth, Clock::system(), ctx.settings(), *m_ports);
    setAutoFillBackground(true);
    setStyleSheet(QStringLiteral("QWidget#aiChatPage { background:%1; }").arg(theme::hex(theme::kStone50)));

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(buildSidebar());
    auto *right = new QVBoxLayout;
    right->setSpacing(0);
    // The top bar is index 0 and the selection bar index 1; refresh switches between them by these
    // indices.
    m_bars = new QStackedWidget(this);
    m_bars->addWidget(buildTopBar());
    m_bars->addWidget(buildSelectionBar());
    m_bars->setFixedHeight(64);
    right->addWidget(m_bars);
    // The welcome screen and the message list share the main area; refresh picks one from the
    // model's showWelcome.
    m_area = new QStackedWidget(this);
    m_welcome = buildWelcome();
    m_list = new ChatList(*m_model, m_ctx.imagesFolder(), m_area);
    m_area->addWidget(m_welcome);
    m_area->addWidget(m_list);
    right->addWidget(m_area, 1);
    right->addWidget(buildInputArea());
    row->addLayout(right, 1);

    // Links in messages are opened from the page's window through LinkOpener, with the R2 service
    // and the documents domain from the settings.
    connect(m_list, &ChatList::linkActivated, this, [this](const QString &address) {
        LinkOpener::openFrom(QPointer<QWidget>(window()), m_ctx.services->r2(), address,
                             m_ctx.settings().documentsDomain(), LinkOpener::kPageTexts);
    });
    connect(m_model.get(), &AssistantChatModel::changed, this, &AIChatPage::refresh);
    // The model asks for the list's end, for example after a new message, and the list scrolls to
    // it.
    connect(m_model.get(), &AssistantChatModel::scrollRequested, this, [this] { m_list->scrollToEnd(); });
    connect(m_model.get(), &AssistantChatModel::snackBar, this,
            [this](const QString &text) { theme::showSnackBar(this, text, theme::Notice::Error, 4000); });
    connect(m_model.get(), &AssistantChatModel::loggedOut, this, [this] {
        // The gate shows the sign-in page once every page above it is gone.
        if (m_ctx.returnToGate)
            m_ctx.returnToGate(false);
    });
    // A long press starts or changes a selection; a tap toggles a message only while the selection
    // is not empty, so taps outside selection mode do nothing here.
    connect(m_list, &ChatList::bubbleLongPressed, this, &AIChatPage::toggleMessageSelection);
    connect(m_list, &ChatList::bubbleTapped, this, [this](const QString &id) {
        if (!m_selection.isEmpty())
            toggleMessageSelection(id);
    });
    connect(m_list, &ChatList::actionClicked, this, &AIChatPage::onAction);
    // The list changed the model's input itself; the field takes the new text with its signals
    // blocked, so textChanged does not feed the text back to the model.
    connect(m_list, &ChatList::inputEdited, this, [this] {
        QSignalBlocker block(m_field);
        m_field->setPlainText(m_model->input());
        m_field->moveCursor(QTextCursor::End);
    });

    // The model starts before the first refresh, so that refresh shows its initial state.
    m_model->start();
    refresh();
}

// The model is closed before the page's members go.
AIChatPage::~AIChatPage() { m_model->close(); }

QWidget *AIChatPage::buildSidebar()
{
    auto *bar = new QFrame(this);
    bar->setObjectName(QStringLiteral("sidebar"));
    bar->setFixedWidth(280);
    bar->setStyleSheet(QStringLiteral("QFrame#sidebar { background:black; }"));
    auto *column = new QVBoxLayout(bar);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *header = new QHBoxLayout;
    header->setContentsMargins(20, 20, 20, 20);
    header->setSpacing(12);
    header->addWidget(logoLabel(32, bar));
    auto *name = new QLabel(QStringLiteral("Brivane AI"), bar);
    name->setTextFormat(Qt::PlainText);
    name->setFont(theme::font(18, QFont::Bold));
    name->setStyleSheet(QStringLiteral("color:white;"));
    header->addWidget(name, 1);
    column->addLayout(header);
    column->addWidget(divider(bar, kBarDivider));
    auto *label = new QLabel(QStringLiteral("Accès aux données"), bar);
    label->setTextFormat(Qt::PlainText);
    QFont small = theme::font(12, QFont::DemiBold);
    small.setLetterSpacing(QFont::AbsoluteSpacing, 0.5);
    label->setFont(small);
    label->setStyleSheet(QStringLiteral("color:%1; padding:16px 20px 8px 20px;").arg(theme::hex(theme::kGray400)));
    column->addWidget(label);

    auto *scroll = new QScrollArea(bar);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setStyleSheet(
        QStringLiteral("QScrollArea { background:black; } QScrollArea > QWidget > QWidget { background:black; }"));
    auto *rows = new QWidget;
    auto *rowColumn = new QVBoxLayout(rows);
    rowColumn->setContentsMargins(12, 4, 12, 12);
    rowColumn->setSpacing(8);
    // One row per data-access option, appended to m_rows in the options' order; refreshSidebar
    // pairs rows with options by index.
    for (const DataAccessOption &option : dataAccessOptions()) {
        auto *row = new Clickable(rows);
        row->setObjectName(QStringLiteral("accessRow"));
        row->setProperty("optionId", option.id);
        row->setCursor(Qt::PointingHandCursor);
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(12, 12, 12, 12);
        line->setSpacing(12);
        auto *box = new theme::IconLabel(QStringLiteral("check"), 16, Qt::white, row);
        box->setObjectName(QStringLiteral("accessBox"));
        box->setFixedSize(20, 20);
        line->addWidget(box, 0, Qt::AlignTop);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        auto *title = new QLabel(option.title, row);
        title->setTextFormat(Qt::PlainText);
        title->setObjectName(QStringLiteral("accessTitle"));
        title->setFont(theme::font(14, QFont::DemiBold));
        auto *description = new QLabel(option.description, row);
        description->setTextFormat(Qt::PlainText);
        description->setObjectName(QStringLiteral("accessDescription"));
        description->setFont(theme::font(12));
        description->setWordWrap(true);
        texts->addWidget(title);
        texts->addWidget(description);
        line->addLayout(texts, 1);
        const QString id = option.id;
        // Until the stored switches have loaded, clicks on a row are ignored.
        row->onClick = [this, id] {
            // The stored switches answer clicks once they have loaded.
            if (m_model->preferencesLoaded())
                m_model->toggleDataAccess(id);
        };
        // The hover flag is stored on the row and read back by refreshSidebar to pick the hover
        // shade; the whole sidebar is restyled.
        row->onHover = [this, row](bool over) {
            row->setProperty("hovered", over);
            refreshSidebar();
        };
        rowColumn->addWidget(row);
        m_rows.append(row);
    }
    rowColumn->addStretch();
    scroll->setWidget(rows);
    column->addWidget(scroll, 1);
    column->addWidget(divider(bar, kBarDivider));

    auto *foot = new QHBoxLayout;
    foot->setContentsMargins(20, 16, 16, 16);
    foot->setSpacing(12);
    m_logo = new RemotePicture(m_ctx.imagesFolder(), bar);
    m_logo->setObjectName(QStringLiteral("enterpriseLogo"));
    m_logo->setFixedSize(40, 40);
    m_logo->setFit(RemotePicture::Fit::Contain);
    m_logo->setCornerRadius(8);
    // The placeholder is drawn for every state of the picture: a green rounded square with the
    // "business" icon.
    m_logo->setPlaceholder([](QPainter &p, const QRectF &r, RemotePicture::State) {
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(r, 8, 8);
        p.fillPath(path, kGreen);
        p.setPen(Qt::white);
        p.setFont(theme::iconFont(22));
        p.drawText(r, Qt::AlignCenter, theme::iconText(QStringLiteral("business")));
    });
    foot->addWidget(m_logo);
    m_enterpriseName = new QLabel(QStringLiteral("Entreprise"), bar);
    m_enterpriseName->setTextFormat(Qt::PlainText);
    m_enterpriseName->setObjectName(QStringLiteral("enterpriseName"));
    m_enterpriseName->setFont(theme::font(14, QFont::DemiBold));
    m_enterpriseName->setStyleSheet(QStringLiteral("color:white;"));
    foot->addWidget(m_enterpriseName, 1);
    auto *logout = new QToolButton(bar);
    logout->setObjectName(QStringLiteral("logoutButton"));
    logout->setCursor(Qt::PointingHandCursor);
    logout->setIcon(theme::icon(QStringLiteral("logout"), 20, theme::kGray400));
    logout->setIconSize(QSize(20, 20));
    logout->setStyleSheet(
        QStringLiteral("QToolButton { border:none; border-radius:8px; padding:6px; background:transparent; } "
                       "QToolButton:hover { background:%1; }")
            .arg(theme::hexAlpha(theme::kError, kHoverTintAlpha)));
    // Sign-out is left to the model; its loggedOut signal then sends the user back through the
    // gate.
    connect(logout, &QToolButton::clicked, this, [this] { m_model->handleLogout(); });
    foot->addWidget(logout);
    column->addLayout(foot);
    return bar;
}

QWidget *AIChatPage::buildTopBar()
{
    auto *bar = new QFrame(this);
    bar->setObjectName(QStringLiteral("topBar"));
    bar->setStyleSheet(QStringLiteral("QFrame#topBar { background:white; border-bottom:1px solid %1; }")
                           .arg(theme::hex(theme::kGray200)));
    auto *line = new QHBoxLayout(bar);
    line->setContentsMargins(24, 12, 24, 12);
    line->setSpacing(12);
    line->addWidget(logoLabel(32, bar));
    auto *mode = new QLabel(QStringLiteral("Mode IA"), bar);
    mode->setTextFormat(Qt::PlainText);
    mode->setFont(theme::font(16, QFont::DemiBold));
    mode->setStyleSheet(QStringLiteral("color:%1;").arg(theme::hex(theme::kInk)));
    line->addWidget(mode);
    line->addStretch();
    auto *toggle = new QPushButton(bar);
    toggle->setObjectName(QStringLiteral("modeSwitch"));
    toggle->setCheckable(true);
    toggle->setChecked(true);
    toggle->setCursor(Qt::PointingHandCursor);
    toggle->setFixedSize(46, 26);
    toggle->setStyleSheet(QStringLiteral("QPushButton { background:%1; border:none; border-radius:13px; }")
                              .arg(theme::hex(theme::kAccent)));
    // A white knob on the right: the switch always shows as on.
    auto *knob = new QWidget(toggle);
    knob->setAttribute(Qt::WA_TransparentForMouseEvents);
    knob->setGeometry(23, 3, 20, 20);
    knob->setStyleSheet(QStringLiteral("background:white; border-radius:10px;"));
    // A click unchecks the switch, and the handler checks it again at once. That re-check emits
    // toggled with on = true, which returns early, and then the page leaves assistant mode, so the
    // switch never shows as off.
    connect(toggle, &QPushButton::toggled, this, [this, toggle](bool on) {
        if (on)
            return;
        toggle->setChecked(true);
        leaveAssistantMode();
    });
    line->addWidget(toggle);
    return bar;
}

QWidget *AIChatPage::buildSelectionBar()
{
    auto *bar = new QFrame(this);
    bar->setObjectName(QStringLiteral("selectionBar"));
    bar->setStyleSheet(QStringLiteral("QFrame#selectionBar { background:%1; }").arg(theme::hex(theme::kAccent)));
    auto *line = new QHBoxLayout(bar);
    line->setContentsMargins(24, 12, 24, 12);
    m_selectionCount = new QLabel(bar);
    m_selectionCount->setTextFormat(Qt::PlainText);
    m_selectionCount->setObjectName(QStringLiteral("selectionCount"));
    m_selectionCount->setFont(theme::font(16, QFont::DemiBold));
    m_selectionCount->setStyleSheet(QStringLiteral("color:white;"));
    line->addWidget(m_selectionCount);
    line->addStretch();
    // The buttons are copy, delete and close, named selectionButton0 to selectionButton2 in that
    // order.
    const QList<std::pair<QString, std::function<void()>>> buttons = {
        {QStringLiteral("content_copy"), [this] { copySelection(); }},
        {QStringLiteral("delete"), [this] { deleteSelection(); }},
        {QStringLiteral("close"), [this] { clearSelection(); }},
    };
    int index = 0;
    for (const auto &[icon, action] : buttons) {
        auto *button = new QToolButton(bar);
        button->setObjectName(QStringLiteral("selectionButton%1").arg(index++));
        button->setCursor(Qt::PointingHandCursor);
        button->setIcon(theme::icon(icon, 22, Qt::white));
        button->setIconSize(QSize(22, 22));
        button->setStyleSheet(
            QStringLiteral("QToolButton { border:none; border-radius:8px; padding:8px; background:transparent; } "
                           "QToolButton:hover { background:%1; }")
                .arg(theme::hexAlpha(theme::kWhite, kBarHoverAlpha)));
        connect(button, &QToolButton::clicked, this, action);
        line->addWidget(button);
    }
    return bar;
}

QWidget *AIChatPage::buildWelcome()
{
    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("welcome"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setStyleSheet(
        QStringLiteral("QScrollArea#welcome, QScrollArea#welcome > QWidget > QWidget#welcomeContent { background:%1; }")
            .arg(theme::hex(theme::kStone50)));
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("welcomeContent"));
    auto *outer = new QHBoxLayout(content);
    auto *column = new QVBoxLayout;
    column->setSpacing(12);
    column->addStretch();
    column->addWidget(logoLabel(80, content), 0, Qt::AlignHCenter);
    auto *title = new QLabel(QStringLiteral("Brivane AI"), content);
    title->setTextFormat(Qt::PlainText);
    title->setFont(theme::font(32, QFont::Bold));
    title->setStyleSheet(QStringLiteral("color:%1;").arg(theme::hex(theme::kInk)));
    column->addWidget(title, 0, Qt::AlignHCenter);
    auto *subtitle = new QLabel(QStringLiteral("Votre assistant IA pour votre entreprise"), content);
    subtitle->setTextFormat(Qt::PlainText);
    subtitle->setFont(theme::font(16));
    subtitle->setStyleSheet(QStringLiteral("color:%1;").arg(theme::hex(theme::kGray500)));
    subtitle->setAlignment(Qt::AlignCenter);
    column->addWidget(subtitle, 0, Qt::AlignHCenter);
    column->addSpacing(16);

    auto *cards = new QScrollArea(content);
    cards->setFrameShape(QFrame::NoFrame);
    cards->setWidgetResizable(true);
    cards->setFixedHeight(300);
    cards->setStyleSheet(QStringLiteral(
        "QScrollArea { background:transparent; } QScrollArea > QWidget > QWidget { background:transparent; }"));
    auto *cardList = new QWidget;
    auto *cardColumn = new QVBoxLayout(cardList);
    cardColumn->setContentsMargins(4, 4, 4, 4);
    cardColumn->setSpacing(10);
    // Each icon goes with the suggestion at the same index in kSuggestions.
    static const QStringList icons = {"analytics",   "assessment", "handshake",  "account_balance_wallet",
                                      "trending_up", "people",     "description"};
    for (int i = 0; i < kSuggestions.size(); ++i) {
        auto *card = new Clickable(cardList);
        card->setObjectName(QStringLiteral("suggestionCard"));
        card->setCursor(Qt::PointingHandCursor);
        card->setStyleSheet(
            QStringLiteral("QFrame#suggestionCard { background:white; border:1px solid %1; border-radius:12px; }")
                .arg(theme::hex(theme::kGray200)));
        auto *line = new QHBoxLayout(card);
        line->setContentsMargins(16, 14, 16, 14);
        line->setSpacing(12);
        line->addWidget(new theme::IconLabel(icons[i], 22, kGreen, card));
        auto *label = new QLabel(kSuggestions[i], card);
        label->setTextFormat(Qt::PlainText);
        label->setFont(theme::font(15));
        label->setStyleSheet(QStringLiteral("color:%1; border:none;").arg(theme::hex(theme::kInk)));
        line->addWidget(label, 1);
        auto *arrow = new theme::IconLabel(QStringLiteral("arrow_forward"), 18, theme::kGray400, card);
        line->addWidget(arrow);
        auto *shadow = new QGraphicsDropShadowEffect(card);
        shadow->setOffset(0, 4);
        shadow->setBlurRadius(16);
        shadow->setColor(Qt::transparent);
        card->setGraphicsEffect(shadow);
        card->onHover = [label, arrow, shadow](bool over) {
            label->setFont(theme::font(15, over ? QFont::DemiBold : QFont::Normal));
            label->setStyleSheet(
                QStringLiteral("color:%1; border:none;").arg(theme::hex(over ? theme::kAccent : theme::kInk)));
            arrow->setColor(over ? kGreen : theme::kGray400);
            shadow->setColor(over ? kCardShadow : Qt::transparent);
        };
        const QString text = kSuggestions[i];
        // Setting the field's text fires textChanged, which already stores the suggestion as the
        // model's input before handleSuggestion runs.
        card->onClick = [this, text] {
            m_field->setPlainText(text);
            m_model->handleSuggestion(text);
        };
        cardColumn->addWidget(card);
    }
    cards->setWidget(cardList);
    column->addWidget(cards);
    column->addStretch();
    auto *holder = new QWidget(content);
    // The welcome column is capped at the message list's column width, so both line up.
    holder->setMaximumWidth(ChatList::kColumnWidth);
    holder->setLayout(column);
    outer->addStretch();
    outer->addWidget(holder, 1);
    outer->addStretch();
    scroll->setWidget(content);

    // The welcome content fades in from opacity 0 to 1 over 800 ms. When the animation finishes,
    // the effect is removed, which deletes it, and the animation deletes itself when stopped.
    auto *fade = new QGraphicsOpacityEffect(content);
    fade->setOpacity(0);
    content->setGraphicsEffect(fade);
    auto *animation = new QPropertyAnimation(fade, "opacity", content);
    animation->setDuration(800);
    animation->setEasingCurve(QEasingCurve::OutCubic);
    animation->setStartValue(0.0);
    animation->setEndValue(1.0);
    connect(animation, &QPropertyAnimation::finished, content, [content] { content->setGraphicsEffect(nullptr); });
    animation->start(QAbstractAnimation::DeleteWhenStopped);
    return scroll;
}

QWidget *AIChatPage::buildInputArea()
{
    auto *band = new QFrame(this);
    band->setObjectName(QStringLiteral("inputArea"));
    band->setStyleSheet(QStringLiteral("QFrame#inputArea { background:white; border-top:1px solid %1; }")
                            .arg(theme::hex(theme::kGray200)));
    auto *outer = new QHBoxLayout(band);
    outer->setContentsMargins(20, 20, 20, 20);
    auto *content = new QWidget(band);
    content->setMaximumWidth(900);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    m_documents = new QWidget(content);
    m_documents->setObjectName(QStringLiteral("documents"));
    column->addWidget(m_documents);

    auto *row = new QHBoxLayout;
    row->setSpacing(12);
    auto *attach = new QToolButton(content);
    attach->setObjectName(QStringLiteral("attachButton"));
    attach->setToolTip(QStringLiteral("Ajouter un document"));
    attach->setCursor(Qt::PointingHandCursor);
    attach->setIcon(theme::icon(QStringLiteral("attach_file"), 24, theme::kGray500));
    attach->setIconSize(QSize(24, 24));
    attach->setStyleSheet(QStringLiteral("QToolButton { border:none; background:transparent; padding:6px; }"));
    // While documents are being read, the attach button does nothing.
    connect(attach, &QToolButton::clicked, this, [this] {
        if (!m_model->isReadingDocuments())
            m_model->pickDocuments();
    });
    m_attach = attach;
    row->addWidget(attach);

    m_field = new MessageField(content);
    m_field->setObjectName(QStringLiteral("messageField"));
    m_field->setPlaceholderText(QStringLiteral("Message Brivane AI..."));
    m_field->setFrameShape(QFrame::NoFrame);
    m_field->setFont(theme::font(15));
    m_field->setFixedHeight(44);
    m_field->setStyleSheet(
        QStringLiteral("QPlainTextEdit { background:transparent; border:none; color:%1; padding-top:8px; }")
            .arg(theme::hex(theme::kInk)));
    // The field's text goes to the model only when it differs from the model's input, so text the
    // page sets from the model is not sent back; the list is then refreshed.
    connect(m_field, &QPlainTextEdit::textChanged, this, [this] {
        if (m_model->input() != m_field->toPlainText()) {
            m_model->setInput(m_field->toPlainText());
            m_list->refresh();
        }
    });
    auto *frame = new HoverFrame(m_field, content);
    frame->setFixedHeight(48);
    row->addWidget(frame, 1);

    auto *send = new QPushButton(content);
    send->setObjectName(QStringLiteral("sendButton"));
    send->setCursor(Qt::PointingHandCursor);
    send->setFixedSize(48, 48);
    send->setIcon(theme::icon(QStringLiteral("send"), 22, Qt::white));
    send->setIconSize(QSize(22, 22));
    send->setStyleSheet(
        QStringLiteral("QPushButton { border:none; border-radius:14px; background:qlineargradient(x1:0,y1:0,x2:1,y2:1, "
                       "stop:0 %1, stop:1 %2); } "
                       "QPushButton:hover { background:qlineargradient(x1:0,y1:0,x2:1,y2:1, stop:0 %2, stop:1 %3); }")
            .arg(theme::hex(theme::kAccent), theme::hex(theme::kAccent600), theme::hex(theme::kAccent700)));
    // The field's current text is stored as the input first, so the send uses exactly what the
    // field shows.
    connect(send, &QPushButton::clicked, this, [this] {
        m_model->setInput(m_field->toPlainText());
        m_model->sendMessage();
    });
    row->addWidget(send);
    column->addLayout(row);
    outer->addStretch();
    outer->addWidget(content, 1);
    outer->addStretch();
    return band;
}

void AIChatPage::refresh()
{
    // The message list replaces the welcome screen as soon as the model stops asking for the
    // welcome.
    m_area->setCurrentWidget(m_model->showWelcome() ? m_welcome : static_cast<QWidget *>(m_list));
    // The model may have cleared or filled the field (a send, "Modifier").
    if (m_field->toPlainText() != m_model->input()) {
        QSignalBlocker block(m_field);
        m_field->setPlainText(m_model->input());
        m_field->moveCursor(QTextCursor::End);
    }
    // Deleted messages leave the selection.
    QSet<QString> ids;
    for (const ChatMessage &m : m_model->messages())
        ids.insert(m.id);
    if (!(m_selection - ids).isEmpty())
        m_selection &= ids;
    // The selection bar replaces the top bar while at least one message is selected.
    m_bars->setCurrentIndex(m_selection.isEmpty() ? 0 : 1);
    m_selectionCount->setText(selectionText(int(m_selection.size())));
    m_list->setSelection(m_selection);
    refreshSidebar();
    refreshInput();
}

void AIChatPage::refreshSidebar()
{
    // Called at every change of the conversation (each typing step): a style
    // sheet set again, even the same, polishes its widget again.
    const auto restyle = [](QWidget *widget, const QString &style) {
        if (widget->styleSheet() != style)
            widget->setStyleSheet(style);
    };
    const auto &options = dataAccessOptions();
    for (int i = 0; i < m_rows.size() && i < options.size(); ++i) {
        QWidget *row = m_rows[i];
        // A category the stored switches do not name shows its default.
        bool on = options[i].enabledByDefault;
        for (const auto &entry : m_model->aiAccessPreferences())
            if (entry.first == options[i].id)
                on = entry.second;
        const bool over = row->property("hovered").toBool();
        row->setProperty("enabledState", on);
        // A chosen row is the accent at alpha 51 (76 under the pointer); an unchosen row is kInk
        // (kRowHover under the pointer).
        restyle(row, QStringLiteral("QFrame#accessRow { background:%1; border-radius:12px; }")
                         .arg(on ? theme::hexAlpha(theme::kAccent, over ? kChosenRowHoverAlpha : kChosenRowAlpha)
                                 : theme::hex(over ? kRowHover : theme::kInk)));
        // The row's parts are found by the object names buildSidebar gave them and are
        // dereferenced without a check, so the names must stay in step.
        auto *box = row->findChild<QLabel *>(QStringLiteral("accessBox"));
        box->setText(on ? theme::iconText(QStringLiteral("check")) : QString());
        restyle(box,
                on ? QStringLiteral("background:%1; border-radius:4px; color:white;").arg(theme::hex(theme::kAccent))
                   : QStringLiteral("background:transparent; border:2px solid %1; border-radius:4px;")
                         .arg(theme::hex(kBoxFrame)));
        restyle(row->findChild<QLabel *>(QStringLiteral("accessTitle")),
                QStringLiteral("color:%1;").arg(on ? theme::hex(theme::kAccent) : QStringLiteral("white")));
        restyle(row->findChild<QLabel *>(QStringLiteral("accessDescription")),
                QStringLiteral("color:%1;")
                    .arg(on ? theme::hexAlpha(theme::kAccent, kChosenTextAlpha) : theme::hex(theme::kGray400)));
    }
    const auto &enterprise = m_model->enterprise();
    m_enterpriseName->setText(enterprise ? enterprise->name : QStringLiteral("Entreprise"));
    // The logo address is empty when there is no enterprise or it has no logo URL.
    const QString logo = enterprise && enterprise->logoUrl ? *enterprise->logoUrl : QString();
    // The address is set again when it changed, or when the picture is in its Empty state.
    if (m_logo->address() != logo || m_logo->state() == RemotePicture::State::Empty)
        m_logo->setAddress(logo);
}

// Rebuilds the chips only when the key changes. The key is a reading marker followed by every
// attached document's name, one per line, so reading "a.pdf" and "b.pdf" gives
// "#readinga.pdf\nb.pdf\n".
void AIChatPage::refreshInput()
{
    // The chips are built again only when the documents change.
    QString key = m_model->isReadingDocuments() ? QStringLiteral("#reading") : QString();
    for (const ExtractedDocument &d : m_model->attachedDocuments())
        key += d.name + QLatin1Char('\n');
    if (key == m_documentsKey)
        return;
    m_documentsKey = key;
    // The replacement is built in the same parent and swapped in at the old widget's place in the
    // column layout.
    auto *column = static_cast<QVBoxLayout *>(m_documents->parentWidget()->layout());
    auto *replacement = new QWidget(m_documents->parentWidget());
    replacement->setObjectName(QStringLiteral("documents"));
    if (m_model->isReadingDocuments()) {
        auto *line = new QHBoxLayout(replacement);
        line->setContentsMargins(0, 0, 0, 0);
        line->addWidget(new Spinner(replacement, 16, kGreen, 2));
        auto *text = new QLabel(QStringLiteral("Lecture locale des documents..."), replacement);
        text->setTextFormat(Qt::PlainText);
        text->setStyleSheet(QStringLiteral("color:%1;").arg(theme::hex(theme::kGray500)));
        line->addWidget(text);
        line->addStretch();
    } else if (!m_model->attachedDocuments().isEmpty()) {
        auto *line = new QVBoxLayout(replacement);
        line->setContentsMargins(0, 0, 0, 0);
        auto *flow = new ChipFlow(replacement);
        const auto &documents = m_model->attachedDocuments();
        for (int i = 0; i < documents.size(); ++i) {
            auto *chip = new QFrame(flow);
            chip->setObjectName(QStringLiteral("documentChip"));
            chip->setStyleSheet(
                QStringLiteral("QFrame#documentChip { background:%1; border:1px solid %2; border-radius:14px; }")
                    .arg(theme::hex(theme::kAccent50), theme::hex(theme::kAccent200)));
            auto *chipRow = new QHBoxLayout(chip);
            chipRow->setContentsMargins(10, 4, 6, 4);
            chipRow->setSpacing(6);
            chipRow->addWidget(new theme::IconLabel(QStringLiteral("description"), 16, kGreen, chip));
            auto *name = new QLabel(documents[i].name, chip);
            name->setTextFormat(Qt::PlainText);
            name->setStyleSheet(QStringLiteral("color:%1; border:none;").arg(theme::hex(theme::kAccent800)));
            chipRow->addWidget(name);
            auto *remove = new QToolButton(chip);
            remove->setObjectName(QStringLiteral("removeDocument"));
            remove->setIcon(theme::icon(QStringLiteral("close"), 14, theme::kAccent800));
            remove->setStyleSheet(QStringLiteral("QToolButton { border:none; background:transparent; }"));
            // Each chip removes the document at its own index. Every change of the names rebuilds
            // all the chips, so the index matches the current list.
            connect(remove, &QToolButton::clicked, this, [this, i] { m_model->removeAttachedDocument(i); });
            chipRow->addWidget(remove);
        }
        line->addWidget(flow);
    } else {
        // With nothing to show, the widget is hidden and takes no room in the column.
        replacement->hide();
    }
    column->replaceWidget(m_documents, replacement);
    // deleteLater, not delete, because this can run from a handler of a remove button inside the
    // old widget.
    m_documents->deleteLater();
    m_documents = replacement;
}

// Adds the id if absent and removes it if present, then redraws the bars and the list.
void AIChatPage::toggleMessageSelection(const QString &id)
{
    if (m_selection.contains(id))
        m_selection.remove(id);
    else
        m_selection.insert(id);
    refresh();
}

void AIChatPage::clearSelection()
{
    m_selection.clear();
    refresh();
}

void AIChatPage::copySelection()
{
    // The texts are taken in message order, not in the order they were selected, and joined with a
    // blank line.
    QStringList texts;
    for (const ChatMessage &m : m_model->messages())
        if (m_selection.contains(m.id))
            texts << m.text;
    copy(texts.join(QStringLiteral("\n\n")));
    clearSelection();
}

// Copies through the model's port and confirms with a one-second "Copié" notice.
void AIChatPage::copy(const QString &text)
{
    m_model->copyText(text);
    theme::showSnackBar(this, QStringLiteral("Copié"), theme::Notice::Success, 1000);
}

void AIChatPage::deleteSelection()
{
    // The selection is taken and cleared before the deletion, so any refresh the deletion causes
    // already sees an empty selection.
    const QSet<QString> ids = m_selection;
    m_selection.clear();
    m_model->deleteMessages(ids);
    refresh();
}

void AIChatPage::onAction(int index, MessageAction action)
{
    switch (action) {
    case MessageAction::Continue: m_model->sendContinueMessage(); break;
    case MessageAction::Regenerate: m_model->regenerateAIResponse(); break;
    case MessageAction::Copy:
        // Only Copy checks the index against the messages; the other actions pass the index to the
        // model as they received it.
        if (index < m_model->messages().size())
            copy(m_model->messages().at(index).text);
        break;
    case MessageAction::Edit: m_model->editUserMessage(index); break;
    case MessageAction::Save: m_model->saveEditedMessage(index); break;
    case MessageAction::CancelEdit: m_model->cancelEdit(index); break;
    }
}

// Passes true to returnToGate, where the sign-out path passes false; with no returnToGate in the
// context, nothing happens.
void AIChatPage::leaveAssistantMode()
{
    // The main page is built again by the start-up gate, after its checks:
    // a page built here would outlive a sign-out, or leave no gate behind.
    if (m_ctx.returnToGate)
        m_ctx.returnToGate(true);
}
