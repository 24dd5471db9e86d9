/*
 * Builds the message board's widgets from NotificationsModel and turns the user's actions into
 * model calls. The constructor wraps the scrolling content in section::States and rebuilds on each
 * changed signal. Loading and failure show the state view, while Ready rebuilds every card from
 * the model's messages. Cards get an edit and delete menu, and the page a "Nouveau message"
 * button, only when the model says the account writes. The message and delete dialogs are
 * coroutines that suspend on their sheet, so each keeps a QPointer to the page and checks it
 * before touching the page again.
 */
#include "messages/notifications_page.h"

#include "base/failure.h"
#include "kit/dialog_sheet.h"
#include "kit/elided_label.h"
#include "kit/flow_layout.h"
#include "kit/remote_picture.h"
#include "kit/section_chrome.h"
#include "kit/section_flows.h"
#include "kit/theme.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QStyleOptionMenuItem>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>

namespace {

// The board's snack bars, its failures included, show for 4 s.
constexpr int kNoticeMs = 4000;

// A card's menu: its deletion entry in red (Qt's style sheets cannot pick
// one item of a menu). The entry under the pointer lies on a pale grey and
// keeps the colour of its label.
class CardMenu : public QMenu {
public:
    using QMenu::QMenu;
    // The action drawn in red; every other entry keeps the style's colours, and null leaves the
    // whole menu plain.
    const QAction *red = nullptr;

protected:
    void initStyleOption(QStyleOptionMenuItem *option, const QAction *action) const override
    {
        QMenu::initStyleOption(option, action);
        // Applied to every entry, so the hover background is pale grey whether or not the entry is
        // the red one.
        option->palette.setColor(QPalette::Highlight, theme::kSlate100);
        if (action && action == red) {
            // HighlightedText is set as well, so the red label stays red while the pointer is over
            // it.
            for (const QPalette::ColorRole role :
                 {QPalette::Text, QPalette::WindowText, QPalette::ButtonText, QPalette::HighlightedText})
                option->palette.setColor(role, theme::kError);
        } else {
            // Without this the hovered label would take the style's highlighted-text colour;
            // copying Text keeps it unchanged on the pale grey.
            option->palette.setColor(QPalette::HighlightedText, option->palette.color(QPalette::Text));
        }
    }
};

// A boxed row with a leading check box.
QCheckBox *checkRow(QVBoxLayout *into, const QString &label, bool checked, const QString &name)
{
    // The panel is named after the check box plus "Box", e.g. "sendToOwner" gives
    // "sendToOwnerBox".
    auto *box = section::whitePanel(name + QStringLiteral("Box"));
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(12, 8, 12, 8);
    auto *check = new QCheckBox(label);
    check->setObjectName(name);
    check->setChecked(checked);
    row->addWidget(check);
    into->addWidget(box);
    return check;
}

} // namespace

NotificationsPage::NotificationsPage(UiContext &ctx, QWidget *parent) : QWidget(parent), m_ctx(ctx), m_model(ctx)
{
    setObjectName(QStringLiteral("section-notifications"));
    // A plain QWidget paints no style-sheet background without this attribute.
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(
        QStringLiteral("QWidget#section-notifications { background: %1; }").arg(theme::hex(theme::kBackground)));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The content is built once; States switches between it and the loading or failure view, and
    // rebuild replaces only the list inside it.
    m_states = new section::States(buildContent(), QStringLiteral("messagesLoading"));
    m_states->setFailedPanel();
    layout->addWidget(m_states);
    // Retry and the refresh button both start a fresh load without awaiting it; the result reaches
    // the page through changed.
    connect(m_states, &section::States::retryRequested, this, [this] { m_model.load(); });
    connect(&m_model, &NotificationsModel::changed, this, &NotificationsPage::rebuild);
    // Rebuilding before the first load shows whatever state the model starts in; every later
    // change arrives through the changed connection.
    rebuild();
    m_model.load();
}

QWidget *NotificationsPage::buildContent()
{
    auto *scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("messagesScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *inner = new QWidget;
    inner->setObjectName(QStringLiteral("messagesContent"));
    inner->setStyleSheet(
        QStringLiteral("QWidget#messagesContent { background: %1; }").arg(theme::hex(theme::kBackground)));
    auto *col = new QVBoxLayout(inner);
    col->setContentsMargins(28, 24, 28, 28);
    col->setSpacing(32);

    // Its visibility is set by rebuild from writes(); it opens the dialog with no message, which
    // gives the create form.
    m_newMessage = section::primaryButton(QStringLiteral("add"), QStringLiteral("Nouveau message"));
    m_newMessage->setObjectName(QStringLiteral("newMessage"));
    connect(m_newMessage, &QPushButton::clicked, this, [this] { showMessageDialog(); });
    auto *refresh = new QPushButton(theme::icon(QStringLiteral("refresh"), 20, Qt::white), QString());
    refresh->setObjectName(QStringLiteral("refreshMessages"));
    refresh->setToolTip(QStringLiteral("Actualiser"));
    refresh->setCursor(Qt::PointingHandCursor);
    refresh->setFixedSize(40, 40);
    refresh->setStyleSheet(QStringLiteral("QPushButton { background: transparent; border: 1px solid %1; }"
                                          "QPushButton:hover { background: %2; }")
                               .arg(theme::hex(theme::kSlate700), theme::hex(theme::kSlate800)));
    connect(refresh, &QPushButton::clicked, this, [this] { m_model.load(); });
    col->addWidget(section::topBar(QStringLiteral("pageTitleBar"), QStringLiteral("BRIVANE DULMORA  /  NOTIFICATIONS"),
                                   QStringLiteral("Notifications"), {m_newMessage, refresh}));
    // Holds only the current list widget, which rebuild swaps; the stretch after it keeps the
    // cards at the top when they are few.
    m_listBox = new QVBoxLayout;
    m_listBox->setSpacing(16);
    col->addLayout(m_listBox);
    col->addStretch();
    scroll->setWidget(inner);
    return scroll;
}

void NotificationsPage::rebuild()
{
    // Loading and Failed return before the list is touched, so the previous list stays behind the
    // state view; only Ready replaces it.
    switch (m_model.state()) {
    case NotificationsModel::State::Loading: m_states->showLoading(); return;
    case NotificationsModel::State::Failed: m_states->showFailed(m_model.error()); return;
    case NotificationsModel::State::Ready: break;
    }
    // Only what can succeed is offered.
    m_newMessage->setVisible(m_model.writes());
    // The old list leaves the layout and is hidden at once, with its deletion deferred to the
    // event loop, so the new list takes the same place in m_listBox.
    if (m_list) {
        m_listBox->removeWidget(m_list);
        m_list->hide();
        m_list->deleteLater();
    }
    m_list = new QWidget;
    m_list->setObjectName(QStringLiteral("messageList"));
    auto *col = new QVBoxLayout(m_list);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(16);
    // An empty board gets one panel instead of cards; the loop below then adds nothing.
    if (m_model.messages().isEmpty()) {
        auto *empty = section::whitePanel(QStringLiteral("noMessage"));
        auto *e = new QVBoxLayout(empty);
        e->setContentsMargins(32, 32, 32, 32);
        e->addWidget(new theme::IconLabel(QStringLiteral("notifications_none"), 56, theme::kSlate400), 0,
                     Qt::AlignCenter);
        auto *text = section::label(QStringLiteral("Aucune notification"), 16, QFont::DemiBold, theme::kMutedText);
        text->setObjectName(QStringLiteral("noMessageText"));
        e->addWidget(text, 0, Qt::AlignCenter);
        col->addWidget(empty);
    }
    for (const NotificationMessage &m : m_model.messages())
        col->addWidget(buildCard(m));
    m_listBox->addWidget(m_list);
    m_states->showContent();
}

QWidget *NotificationsPage::buildCard(const NotificationMessage &message)
{
    auto *card = section::whitePanel(QStringLiteral("messageCard"));
    card->setProperty("messageId", message.id);
    auto *col = new QVBoxLayout(card);
    col->setContentsMargins(20, 18, 20, 18);
    col->setSpacing(10);

    auto *header = new QHBoxLayout;
    header->setSpacing(14);
    // The picture appears only when the message has an image address; an empty optional leaves the
    // texts alone in the header.
    if (message.imageUrl) {
        auto *picture = new RemotePicture(m_ctx.imagesFolder());
        picture->setObjectName(QStringLiteral("messageImage"));
        picture->setFixedSize(60, 60);
        picture->setCornerRadius(8);
        picture->setFit(RemotePicture::Fit::Cover);
        // Nothing is painted while the image loads; in any other state without a picture, a grey
        // rounded square with an image icon fills the 60×60 box, its 8 px corners matching
        // setCornerRadius.
        picture->setPlaceholder([](QPainter &p, const QRectF &r, RemotePicture::State state) {
            if (state == RemotePicture::State::Loading)
                return;
            p.setPen(Qt::NoPen);
            p.setBrush(theme::kBorder);
            p.drawRoundedRect(r, 8, 8);
            p.setFont(theme::iconFont(26));
            p.setPen(theme::kSlate400);
            p.drawText(r, Qt::AlignCenter, theme::iconText(QStringLiteral("image")));
        });
        picture->setAddress(*message.imageUrl);
        header->addWidget(picture, 0, Qt::AlignTop);
    }
    auto *texts = new QVBoxLayout;
    texts->setSpacing(4);
    auto *title = section::label(breakableText(message.title), 16, QFont::Bold, theme::kText);
    title->setObjectName(QStringLiteral("messageTitle"));
    title->setWordWrap(true);
    texts->addWidget(title);
    auto *date = section::label(NotificationsModel::dateText(message.createdAt), 12, QFont::Normal, theme::kMutedText);
    date->setObjectName(QStringLiteral("messageDate"));
    texts->addWidget(date);
    header->addLayout(texts, 1);
    // Only writers get the ⋮ menu, so cards on the partner side have no edit or delete entry.
    if (m_model.writes()) {
        auto *menuButton = new QToolButton;
        menuButton->setObjectName(QStringLiteral("messageMenu"));
        menuButton->setIcon(theme::icon(QStringLiteral("more_vert"), 20, theme::kMutedText));
        menuButton->setCursor(Qt::PointingHandCursor);
        menuButton->setAutoRaise(true);
        auto *menu = new CardMenu(menuButton);
        QAction *edit = menu->addAction(QStringLiteral("Modifier"));
        edit->setObjectName(QStringLiteral("edit"));
        QAction *remove = menu->addAction(QStringLiteral("Supprimer"));
        remove->setObjectName(QStringLiteral("delete"));
        menu->red = remove;
        // The message is captured by value, so each action hands the dialog a copy that does not
        // depend on the model's list, which a later load replaces.
        connect(edit, &QAction::triggered, this, [this, message] { showMessageDialog(message); });
        connect(remove, &QAction::triggered, this, [this, message] { showDeleteConfirmation(message); });
        menuButton->setMenu(menu);
        // InstantPopup opens the menu on any press of the button, with no separate default action.
        menuButton->setPopupMode(QToolButton::InstantPopup);
        // The ⋮ is the whole button: no drop-down arrow beside it.
        menuButton->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; width: 0px; }"));
        header->addWidget(menuButton, 0, Qt::AlignTop);
    }
    col->addLayout(header);

    auto *description = section::label(breakableText(message.description), 14, QFont::Normal, theme::kSlate700);
    description->setObjectName(QStringLiteral("messageDescription"));
    description->setWordWrap(true);
    col->addWidget(description);

    // Attachments are listed only when there is at least one; each becomes a paper-clip icon
    // beside a chip, and FlowLayout wraps them over as many rows as the width needs.
    if (!message.attachments.isEmpty()) {
        col->addWidget(section::label(QStringLiteral("Pièces jointes:"), 12, QFont::DemiBold, theme::kMutedText));
        auto *chips = new QWidget;
        auto *flow = new FlowLayout(8, chips);
        flow->setContentsMargins(0, 0, 0, 0);
        for (const QString &entry : message.attachments) {
            auto *chip = new QLabel;
            chip->setObjectName(QStringLiteral("attachmentChip"));
            // Plain text shows each label exactly as given, never read as rich text.
            chip->setTextFormat(Qt::PlainText);
            chip->setText(NotificationsModel::attachmentLabel(entry));
            chip->setStyleSheet(QStringLiteral("QLabel { background: %1; color: %2; padding: 4px 10px; }")
                                    .arg(theme::hex(theme::kSlate100), theme::hex(theme::kSlate700)));
            auto *box = new QWidget;
            auto *row = new QHBoxLayout(box);
            row->setContentsMargins(0, 0, 0, 0);
            row->setSpacing(4);
            row->addWidget(new theme::IconLabel(QStringLiteral("attach_file"), 16, theme::kMutedText));
            row->addWidget(chip);
            flow->addWidget(box);
        }
        col->addWidget(chips);
    }
    // One accent line per entry from recipientLines; a message that yields none adds nothing here.
    for (const QString &line : NotificationsModel::recipientLines(message)) {
        auto *l = section::label(line, 12, QFont::Medium, theme::kAccent);
        l->setObjectName(QStringLiteral("recipientLine"));
        col->addWidget(l);
    }
    return card;
}

QCoro::Task<void> NotificationsPage::showMessageDialog(std::optional<NotificationMessage> message)
{
    // The coroutine suspends on the dialog, so the page may be gone when it resumes; self is then
    // null and the success notice is skipped.
    QPointer<NotificationsPage> self(this);
    const bool editing = message.has_value();
    // Every handler and callback copies the shared pointer, so the draft lives as long as the last
    // connection or callback holding it.
    auto draft = std::make_shared<NotificationsModel::Draft>(editing ? NotificationsModel::Draft::of(*message)
                                                                     : NotificationsModel::Draft());
    QPointer<DialogSheet> sheet =
        new DialogSheet(this, editing ? QStringLiteral("Modifier le message") : QStringLiteral("Nouveau message"), 520);
    sheet->setObjectName(QStringLiteral("messageDialog"));
    // The sheet is at most 680 px high and leaves 40 px of the window free, e.g. a 600 px window
    // gives 560.
    sheet->setSheetHeight(qMin(680, window()->height() - 40));
    QLineEdit *title = sheet->addField(QStringLiteral("Titre"), QStringLiteral("title"), draft->title);
    title->setObjectName(QStringLiteral("messageTitleField"));
    QPlainTextEdit *description =
        sheet->addTextArea(QStringLiteral("Description"), QStringLiteral("description"), 4, draft->description);
    description->setObjectName(QStringLiteral("messageDescriptionField"));
    QLineEdit *image =
        sheet->addField(QStringLiteral("URL de l'image (optionnel)"), QStringLiteral("image"), draft->imageUrl);
    image->setObjectName(QStringLiteral("messageImageField"));
    image->setPlaceholderText(QStringLiteral("https://exemple.com/image.jpg"));
    sheet->body()->addWidget(section::label(QStringLiteral("Destinataires"), 14, QFont::Bold, theme::kText));
    QCheckBox *owner = checkRow(sheet->body(), QStringLiteral("Envoyer au propriétaire de l'entreprise"), draft->owner,
                                QStringLiteral("sendToOwner"));
    QCheckBox *all = checkRow(sheet->body(), QStringLiteral("Envoyer à tous les membres"), draft->allMembers,
                              QStringLiteral("sendToAll"));
    // Connections use the sheet as context, so they end with it; the draft mirrors every edit, and
    // the save and the check read only the draft.
    connect(owner, &QCheckBox::toggled, sheet, [draft](bool on) { draft->owner = on; });
    connect(all, &QCheckBox::toggled, sheet, [draft](bool on) { draft->allMembers = on; });
    // With no partners the partner section is left out, and the draft's ticked list keeps whatever
    // Draft::of gave it.
    if (!m_model.partners().isEmpty()) {
        sheet->body()->addWidget(section::label(QStringLiteral("Partenaires:"), 13, QFont::DemiBold, theme::kText));
        auto *list = section::whitePanel(QStringLiteral("partnerChoices"));
        auto *rows = new QVBoxLayout(list);
        rows->setContentsMargins(0, 0, 0, 0);
        rows->setSpacing(0);
        bool first = true;
        for (const Partner &p : m_model.partners()) {
            // A 1 px divider goes between rows, never before the first.
            if (!first) {
                auto *divider = new QWidget;
                divider->setFixedHeight(1);
                divider->setStyleSheet(QStringLiteral("background: %1;").arg(theme::hex(theme::kBorder)));
                rows->addWidget(divider);
            }
            first = false;
            auto *row = new QWidget;
            auto *r = new QHBoxLayout(row);
            r->setContentsMargins(12, 8, 12, 8);
            auto *check = new QCheckBox;
            check->setObjectName(QStringLiteral("partnerChoice"));
            check->setProperty("partnerId", p.id);
            // An edited message starts with its ticked partners checked; a new draft has none.
            check->setChecked(draft->ticked.contains(p.id));
            r->addWidget(check, 0, Qt::AlignTop);
            auto *texts = new QVBoxLayout;
            texts->setSpacing(2);
            texts->addWidget(section::label(p.name, 14, QFont::DemiBold, theme::kText));
            texts->addWidget(section::label(p.company, 12, QFont::Normal, theme::kMutedText));
            r->addLayout(texts, 1);
            // Copied so the lambda holds its own string rather than a reference into the loop.
            const QString id = p.id;
            connect(check, &QCheckBox::toggled, sheet, [draft, id](bool on) { draft->tick(id, on); });
            rows->addWidget(row);
        }
        sheet->body()->addWidget(list);
    }
    connect(title, &QLineEdit::textChanged, sheet, [draft](const QString &t) { draft->title = t; });
    // QPlainTextEdit's textChanged carries no text, so the handler reads it back from the widget.
    connect(description, &QPlainTextEdit::textChanged, sheet,
            [draft, description] { draft->description = description->toPlainText(); });
    connect(image, &QLineEdit::textChanged, sheet, [draft](const QString &t) { draft->imageUrl = t; });
    sheet->addButton(QStringLiteral("Annuler"), DialogSheet::ButtonStyle::Outlined, DialogSheet::kDismissed)
        ->setObjectName(QStringLiteral("cancelMessage"));
    QPushButton *send = sheet->addButton(editing ? QStringLiteral("Mettre à jour") : QStringLiteral("Envoyer"),
                                         DialogSheet::ButtonStyle::Filled, -1);
    send->setObjectName(QStringLiteral("sendMessage"));
    NotificationsModel *model = &m_model;
    // A QPointer copy lets the check callback test that the sheet still exists before showing a
    // snack bar on it.
    QPointer<DialogSheet> guard = sheet;
    section::saveOnPress(
        sheet, send,
        [model, draft]() -> QCoro::Task<void> {
            // A lambda coroutine's captures live in the lambda object, not in the coroutine frame;
            // copying the model and draft into locals before the first suspension keeps them valid
            // while submit runs.
            NotificationsModel *const target = model;
            // Submitting a copy also means edits made while the write is pending do not change
            // what is written.
            const NotificationsModel::Draft written = *draft;
            co_await target->submit(written);
        },
        [guard, draft] {
            // A fault is shown on the sheet for 4 s and false is returned; input that passes check
            // returns true.
            const std::optional<QString> fault = NotificationsModel::check(*draft);
            if (fault && guard)
                theme::showSnackBar(guard, *fault, theme::Notice::Error, kNoticeMs);
            return !fault;
        },
        kNoticeMs);
    // Only an answer of 1 leads to the success notice below; Annuler answers kDismissed.
    const int answer = co_await sheet->run();
    // The sheet may already be gone when the await returns, hence the guarded deletion.
    if (sheet)
        sheet->deleteLater();
    if (answer == 1 && self)
        theme::showSnackBar(this, editing ? QStringLiteral("Message mis à jour") : QStringLiteral("Message envoyé"),
                            theme::Notice::Success, 4000);
}

// Asks for confirmation, then withdraws through the model; the message is taken by value, so it
// stays valid across both suspensions.
QCoro::Task<void> NotificationsPage::showDeleteConfirmation(NotificationMessage message)
{
    QPointer<NotificationsPage> self(this);
    QPointer<DialogSheet> sheet = new DialogSheet(this, QStringLiteral("Supprimer le message"), 440);
    sheet->setObjectName(QStringLiteral("deleteMessageDialog"));
    sheet->addText(QStringLiteral("Êtes-vous sûr de vouloir supprimer ce message ?"));
    sheet->addButton(QStringLiteral("Annuler"), DialogSheet::ButtonStyle::Outlined, DialogSheet::kDismissed)
        ->setObjectName(QStringLiteral("cancelDelete"));
    sheet->addButton(QStringLiteral("Supprimer"), DialogSheet::ButtonStyle::Filled, 1)
        ->setObjectName(QStringLiteral("confirmDelete"));
    const int answer = co_await sheet->run();
    if (sheet)
        sheet->deleteLater();
    // Cancelled, or the page destroyed while the dialog was open: nothing is withdrawn.
    if (answer != 1 || !self)
        co_return;
    try {
        const QString id = message.id;
        co_await m_model.withdraw(id);
    } catch (const std::exception &e) {
        if (self)
            section::showError(this, errorText(e), kNoticeMs);
        co_return;
    }
    if (self)
        theme::showSnackBar(this, QStringLiteral("Message supprimé"), theme::Notice::Success, 4000);
}
