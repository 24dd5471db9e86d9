/*
 * The conversation's list of messages. ChatList is a scroll area that builds widgets only for the
 * items overlapping the viewport and places them by hand, using each item's measured height or,
 * before it is measured, an estimate from its text. Each message becomes a MessageBubble holding a
 * MarkdownView for its text, a thinking box and an edit field made on first need, and an action
 * row rebuilt only when its set of actions changes. ChatList derives each bubble's BubbleState
 * from the model and the selection; refresh must follow a model change so built bubbles get the
 * new state, and relayout then measures, places and drops items. While the model is typing, a
 * TypingIndicator stands as one extra item after the messages, and bubble signals reach the page
 * through ChatList with the message id or index.
 */
#include "assistant/message_list.h"

#include "assistant/markdown_view.h"
#include "kit/gradient_button.h"
#include "kit/spinner.h"
#include "kit/theme.h"

#include <QApplication>
#include <QFrame>
#include <QPainter>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>

namespace {

const QColor &kGreen = theme::kAccent;

// The row above each assistant bubble and above the typing indicator: the 28 px logo and the name,
// held left by the stretch; the 8 px bottom margin parts it from the box below.
QWidget *assistantHeader(QWidget *parent)
{
    auto *row = new QWidget(parent);
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 8);
    line->setSpacing(8);
    auto *logo = new QLabel(row);
    logo->setTextFormat(Qt::PlainText);
    logo->setPixmap(assistantLogo(28));
    logo->setFixedSize(28, 28);
    auto *name = new QLabel(QStringLiteral("Brivane AI"), row);
    name->setTextFormat(Qt::PlainText);
    name->setFont(theme::font(14, QFont::DemiBold));
    name->setStyleSheet(QStringLiteral("color:%1;").arg(theme::hex(theme::kInk)));
    line->addWidget(logo);
    line->addWidget(name);
    line->addStretch();
    return row;
}

// The colors of one action button: the icon's name, the fill, the text and icon color, and the
// fill under the mouse.
struct ActionLook {
    QString icon;
    QColor background;
    QColor text;
    QColor hover;
};

// Edit leaves the switch and takes the gray edit look at the end, as does any value not listed.
// inert only matters for Continue: gray fill with the same gray on hover, so the disabled button
// shows no hover change.
ActionLook actionLook(MessageAction action, bool inert)
{
    const QColor white = theme::kWhite;
    switch (action) {
    case MessageAction::Continue:
        return inert ? ActionLook{"play_arrow", theme::kGray300, white, theme::kGray300}
                     : ActionLook{"play_arrow", theme::kAccent, white, theme::kAccent600};
    case MessageAction::Save: return {"check", theme::kAccent, white, theme::kAccent600};
    case MessageAction::CancelEdit: return {"close", theme::kError, white, theme::kAccent600};
    case MessageAction::Regenerate: return {"refresh", theme::kGray100, theme::kGray500, theme::kGray200};
    case MessageAction::Copy: return {"content_copy", theme::kGray100, theme::kGray500, theme::kGray200};
    case MessageAction::Edit: break;
    }
    return {"edit", theme::kGray100, theme::kGray500, theme::kGray200};
}

} // namespace

// action(const QString &) finds buttons by these texts, so a label changed here changes which text
// finds a button; a value not listed gives an empty label.
QString messageActionLabel(MessageAction action)
{
    switch (action) {
    case MessageAction::Continue: return QStringLiteral("Continuer");
    case MessageAction::Regenerate: return QStringLiteral("Régénérer");
    case MessageAction::Copy: return QStringLiteral("Copier");
    case MessageAction::Edit: return QStringLiteral("Modifier");
    case MessageAction::Save: return QStringLiteral("Sauvegarder");
    case MessageAction::CancelEdit: return QStringLiteral("Annuler");
    }
    return {};
}

// The cache is keyed by the logical size only. The packaged image is scaled to fit size by size
// keeping its proportions; without one, the brand mark is painted on a transparent pixmap at the
// screen's pixel ratio, e.g. size 28 at ratio 2 gives 56 by 56 pixels shown as 28 by 28.
QPixmap assistantLogo(int size)
{
    // Every assistant bubble shows it: read and scaled once per size.
    static QHash<int, QPixmap> made;
    if (auto it = made.constFind(size); it != made.constEnd())
        return *it;
    const QPixmap packaged = QPixmap::fromImage(theme::logoImage());
    if (!packaged.isNull())
        return made[size] = packaged.scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    // Without an application object the ratio falls back to 1.
    const qreal ratio = qApp ? qApp->devicePixelRatio() : 1.0;
    QPixmap pm(QSize(size, size) * ratio);
    pm.setDevicePixelRatio(ratio);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    theme::drawBrandMark(p, QRectF(0, 0, size, size));
    p.end();
    return made[size] = pm;
}

// Top to bottom: the header (assistant only), the box, the action row; the 24 px bottom margin
// parts one bubble from the next.
MessageBubble::MessageBubble(bool isUser, const QString &imagesFolder, QWidget *parent)
    : QWidget(parent), m_isUser(isUser)
{
    setObjectName(QStringLiteral("messageBubble"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 24);
    column->setSpacing(0);
    if (!isUser)
        column->addWidget(assistantHeader(this));

    m_box = new QFrame(this);
    m_box->setObjectName(QStringLiteral("bubbleBox"));
    // The same widest width as MarkdownView::kWidest, which fitUserBox also caps at.
    m_box->setMaximumWidth(1400);
    m_boxColumn = new QVBoxLayout(m_box);
    m_boxColumn->setContentsMargins(isUser ? QMargins(20, 14, 20, 14) : QMargins(0, 0, 0, 0));
    m_boxColumn->setSpacing(0);

    // The selection mark stays hidden until setState sees selection mode.
    m_mark = new theme::IconLabel(QStringLiteral("radio_button_unchecked"), 20, theme::kGray400, m_box);
    m_mark->setObjectName(QStringLiteral("selectionMark"));
    m_mark->hide();
    m_boxColumn->addWidget(m_mark, 0, isUser ? Qt::AlignRight : Qt::AlignLeft);

    // Links tapped in the text leave the bubble as its own linkActivated, which ChatList passes
    // on.
    m_text = new MarkdownView(isUser, imagesFolder, m_box);
    connect(m_text, &MarkdownView::linkActivated, this, &MessageBubble::linkActivated);
    // A long answer builds only what is near the screen.
    m_text->setLazy(true);
    m_boxColumn->addWidget(m_text);

    // The block shown after the text while an answer is typed out; setState shows it only when the
    // message types and no longer thinks.
    m_cursor = new QWidget(m_box);
    m_cursor->setObjectName(QStringLiteral("typingCursor"));
    m_cursor->setFixedSize(8, 16);
    m_cursor->setStyleSheet(QStringLiteral("background:%1; border-radius:2px;").arg(theme::hex(theme::kAccent)));
    m_cursor->hide();
    m_boxColumn->addSpacing(0);
    m_boxColumn->addWidget(m_cursor);

    // The assistant's box takes the column's width, so that its text is
    // laid out at the width it is measured at; the user's green box is as
    // wide as its longest line, within the column (fitUserBox).
    column->addWidget(m_box, 0, isUser ? Qt::AlignRight : Qt::Alignment());

    m_actions = new QWidget(this);
    m_actionRow = new QHBoxLayout(m_actions);
    m_actionRow->setContentsMargins(0, 8, 0, 0);
    m_actionRow->setSpacing(8);
    column->addWidget(m_actions, 0, isUser ? Qt::AlignRight : Qt::AlignLeft);

    // A left press held 500 ms fires longPressed; released sooner, it gives tapped (see
    // mouseReleaseEvent).
    m_press.setSingleShot(true);
    m_press.setInterval(500);
    connect(&m_press, &QTimer::timeout, this, [this] {
        m_longPressFired = true;
        Q_EMIT longPressed();
    });
}

// The thinking box and the inline edit field are made the first time a
// message needs them: most bubbles never do, and the conversation builds
// bubbles as it scrolls.
void MessageBubble::makeThinking()
{
    m_thinking = new QFrame(m_box);
    m_thinking->setObjectName(QStringLiteral("thinking"));
    m_thinking->setStyleSheet(
        QStringLiteral("QFrame#thinking { background:%1; border:1px solid %2; border-radius:12px; }")
            .arg(theme::hex(theme::kGray50), theme::hex(theme::kGray200)));
    auto *thinkingRow = new QHBoxLayout(m_thinking);
    thinkingRow->setContentsMargins(14, 10, 14, 10);
    thinkingRow->setSpacing(10);
    // The spinner turns while the box is shown.
    thinkingRow->addWidget(new Spinner(m_thinking, 16, kGreen, 2));
    auto *thinkingTexts = new QVBoxLayout;
    auto *thinkingTitle = new QLabel(QStringLiteral("Réflexion en cours"), m_thinking);
    thinkingTitle->setTextFormat(Qt::PlainText);
    thinkingTitle->setFont(theme::font(13, QFont::DemiBold));
    thinkingTitle->setStyleSheet(QStringLiteral("color:%1; border:none;").arg(theme::hex(theme::kAccent)));
    m_thinkingStep = new QLabel(m_thinking);
    m_thinkingStep->setTextFormat(Qt::PlainText);
    m_thinkingStep->setFont(theme::font(12));
    m_thinkingStep->setStyleSheet(QStringLiteral("color:%1; border:none;").arg(theme::hex(theme::kGray500)));
    thinkingTexts->addWidget(thinkingTitle);
    thinkingTexts->addWidget(m_thinkingStep);
    thinkingRow->addLayout(thinkingTexts, 1);
    m_thinking->hide();
    // Placed just above the text, so it falls between the selection mark and the text.
    m_boxColumn->insertWidget(m_boxColumn->indexOf(m_text), m_thinking);
}

void MessageBubble::makeEditField()
{
    m_edit = new QLineEdit(m_box);
    m_edit->setObjectName(QStringLiteral("inlineEdit"));
    m_edit->setPlaceholderText(QStringLiteral("Modifier votre message..."));
    m_edit->setFrame(false);
    m_edit->setFont(theme::font(15));
    m_edit->setStyleSheet(QStringLiteral("QLineEdit { background:transparent; color:white; border:none; }"));
    m_edit->hide();
    // Placed just below the text, which setState hides while the field is shown.
    m_boxColumn->insertWidget(m_boxColumn->indexOf(m_text) + 1, m_edit);
    // textEdited fires only for the user's typing, not for setText, so setState filling the field
    // does not echo back into the model.
    connect(m_edit, &QLineEdit::textEdited, this, &MessageBubble::editChanged);
    // Return in the field acts as the Save button.
    connect(m_edit, &QLineEdit::returnPressed, this, [this] { Q_EMIT actionClicked(MessageAction::Save); });
}

void MessageBubble::setState(const BubbleState &state, const QString &input)
{
    const ChatMessage &m = state.message;
    // Style sheets and the mark are set only on the first call or when selection changes, since
    // the conversation sets every bubble's state at each change and a new style sheet polishes the
    // box again.
    const bool boxChanged =
        m_first || state.selected != m_state.selected || state.selectionMode != m_state.selectionMode;
    m_first = false;
    // Stored before rebuildActions, which reads it.
    m_state = state;
    if (boxChanged) {
        QString style;
        if (m_isUser)
            style = QStringLiteral("QFrame#bubbleBox { background:%1; border-radius:18px; %2 }")
                        .arg(state.selected ? theme::hex(theme::kAccent700) : theme::hex(theme::kAccent),
                             state.selected ? QStringLiteral("border:2px solid %1;").arg(theme::hex(theme::kAccent))
                                            : QString());
        else
            style = state.selected
                        ? QStringLiteral("QFrame#bubbleBox { background:%1; border:2px solid %2; border-radius:12px; }")
                              .arg(theme::hex(theme::kGray100), theme::hex(theme::kAccent))
                        : QStringLiteral("QFrame#bubbleBox { background:transparent; }");
        m_box->setStyleSheet(style);
        m_mark->setVisible(state.selectionMode);
        static_cast<theme::IconLabel *>(m_mark)->setIcon(state.selected ? QStringLiteral("check_circle")
                                                                        : QStringLiteral("radio_button_unchecked"));
        static_cast<theme::IconLabel *>(m_mark)->setColor(state.selected ? kGreen : theme::kGray400);
    }
    // The box is made when a message first thinks and is only shown or hidden afterwards; a user
    // bubble never shows it.
    if (m.isThinking && !m_thinking)
        makeThinking();
    if (m_thinking)
        m_thinking->setVisible(!m_isUser && m.isThinking);
    // When thinking, m_thinkingStep exists since makeThinking has run; the first step is shown, or
    // "Analyse..." when there is none.
    if (m.isThinking)
        m_thinkingStep->setText(m.thinkingSteps.isEmpty() ? QStringLiteral("Analyse...") : m.thinkingSteps.first());
    // 12 px between the thinking box and the text while thinking.
    m_boxColumn->setSpacing(m.isThinking ? 12 : 0);

    if (m.isEditing) {
        m_text->hide();
        if (!m_edit)
            makeEditField();
        // On first showing, the field takes the input with the cursor at its end and the focus;
        // later calls replace its text only when it differs, so a refresh while the user types
        // does not move their cursor.
        if (!m_edit->isVisible()) {
            m_edit->setText(input);
            m_edit->show();
            m_edit->setCursorPosition(int(input.size()));
            m_edit->setFocus();
        } else if (m_edit->text() != input) {
            m_edit->setText(input);
        }
    } else {
        if (m_edit)
            m_edit->hide();
        m_text->show();
        // During typing the growing displayedText is shown rather than the full text.
        const QString shown = m.isTyping ? m.displayedText : m.text;
        m_text->setText(shown);
        // The conversation sets every bubble's state at each change: the
        // box's width is measured again only when its text changed.
        if (m_isUser && (!m_widthMeasured || shown != m_measuredText)) {
            m_widthMeasured = true;
            m_measuredText = shown;
            // A word-wrapped text asks for no width of its own: the green box
            // takes its longest line and its margins.
            const QFontMetrics metrics(theme::font(15));
            int widest = 0;
            for (const QString &line : shown.split(QLatin1Char('\n')))
                widest = qMax(widest, metrics.horizontalAdvance(line));
            // The longest line plus 48 px, e.g. a longest line of 200 px gives 248.
            m_naturalWidth = widest + 48;
            fitUserBox();
        }
    }
    // The cursor shows only once thinking is over and the text is being typed.
    m_cursor->setVisible(m.isTyping && !m.isThinking);
    rebuildActions();
}

// relayout calls this for every item in view on each round; the box is refitted only when the
// width changed.
void MessageBubble::setColumnWidth(int width)
{
    if (width == m_columnWidth)
        return;
    m_columnWidth = width;
    fitUserBox();
}

void MessageBubble::fitUserBox()
{
    // Does nothing for assistant bubbles or before setState measured the text.
    if (!m_isUser || !m_widthMeasured)
        return;
    // Before the list gave a width, the list's full column width is the room.
    const int room = m_columnWidth > 0 ? m_columnWidth : ChatList::kColumnWidth;
    // The smallest of the text's width, the column and the widest box: a natural 248 in a 700
    // column gives 248, a natural 900 gives 700 and longer lines wrap.
    const int width = qMin(m_naturalWidth, qMin(room, int(MarkdownView::kWidest)));
    // setFixedWidth only when the width differs, so unchanged states cause no new layout request.
    if (m_box->minimumWidth() != width || m_box->maximumWidth() != width)
        m_box->setFixedWidth(width);
}

void MessageBubble::rebuildActions()
{
    const BubbleState &s = m_state;
    QList<MessageAction> actions;
    // No actions in selection mode, nor while the message is both typing and thinking.
    const bool shown = !s.selectionMode && !(s.message.isTyping && s.message.isThinking);
    // The last assistant message always offers Continue; Regenerate and Copy only while the chat
    // does not type.
    if (shown && s.lastAssistant) {
        actions << MessageAction::Continue;
        if (!s.chatTyping)
            actions << MessageAction::Regenerate << MessageAction::Copy;
    }
    // The last user message offers Edit, or Save and Cancel while being edited, and nothing while
    // the chat types.
    if (shown && s.lastUser && !s.chatTyping) {
        if (s.message.isEditing)
            actions << MessageAction::Save << MessageAction::CancelEdit;
        else
            actions << MessageAction::Edit;
    }
    // The key is a '#' when the chat types, then each action's number and a '|'; the '#' is there
    // because Continue's look and enabled state depend on chatTyping even when the list of actions
    // is the same. A same key keeps the existing buttons.
    QString key = s.chatTyping ? QStringLiteral("#") : QString();
    for (MessageAction action : actions)
        key += QString::number(int(action)) + u'|';
    if (key == m_actionsKey)
        return;
    m_actionsKey = key;
    qDeleteAll(m_buttons);
    m_buttons.clear();
    for (MessageAction action : actions) {
        const bool inert = action == MessageAction::Continue && s.chatTyping;
        const ActionLook look = actionLook(action, inert);
        auto *button = new QPushButton(messageActionLabel(action), m_actions);
        button->setObjectName(QStringLiteral("messageAction"));
        button->setIcon(theme::icon(look.icon, 16, look.text));
        button->setCursor(Qt::PointingHandCursor);
        button->setFont(theme::font(13, QFont::Medium));
        button->setStyleSheet(
            QStringLiteral("QPushButton { background:%1; color:%2; border:none; border-radius:8px; padding:6px 12px; } "
                           "QPushButton:hover { background:%3; }")
                .arg(theme::hex(look.background), theme::hex(look.text), theme::hex(look.hover)));
        // Continue stays visible but cannot be clicked while the chat types.
        button->setEnabled(!inert);
        connect(button, &QPushButton::clicked, this, [this, action] { Q_EMIT actionClicked(action); });
        m_actionRow->addWidget(button);
        m_buttons.insert(action, button);
    }
    // An empty row is hidden so it takes no height.
    m_actions->setVisible(!actions.isEmpty());
}

// Labels in the layout's order, which is the order the buttons were added.
QStringList MessageBubble::actionLabels() const
{
    QStringList labels;
    for (int i = 0; i < m_actionRow->count(); ++i)
        if (auto *b = qobject_cast<QPushButton *>(m_actionRow->itemAt(i)->widget()))
            labels << b->text();
    return labels;
}

QPushButton *MessageBubble::action(MessageAction action) const { return m_buttons.value(action); }

// The first button whose text matches, or null when none does.
QPushButton *MessageBubble::action(const QString &label) const
{
    for (QPushButton *button : m_buttons)
        if (button->text() == label)
            return button;
    return nullptr;
}

// relayout asks this with the column width to measure the bubble.
int MessageBubble::heightForWidth(int width) const
{
    // A bubble of fixed-height blocks only (a table) has no height for a
    // width: its size hint says it.
    return layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(width) : layout()->totalSizeHint().height();
}

void MessageBubble::moveEvent(QMoveEvent *event)
{
    QWidget::moveEvent(event);
    // The conversation scrolled: other blocks of the text may be in view.
    m_text->reveal();
}

// Each left press restarts the timer and clears the flag of a long press.
void MessageBubble::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        m_longPressFired = false;
        m_press.start();
    }
    QWidget::mousePressEvent(event);
}

void MessageBubble::mouseReleaseEvent(QMouseEvent *event)
{
    // The timer is single-shot, so once the long press has fired it is no longer active and the
    // release gives no tap.
    if (event->button() == Qt::LeftButton && m_press.isActive()) {
        m_press.stop();
        if (!m_longPressFired)
            Q_EMIT tapped();
    }
    QWidget::mouseReleaseEvent(event);
}

// The item at the list's end while the model types: the header, a spinner and an italic waiting
// text.
TypingIndicator::TypingIndicator(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("typingIndicator"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 24);
    column->addWidget(assistantHeader(this));
    auto *row = new QHBoxLayout;
    row->setSpacing(10);
    row->addWidget(new Spinner(this, 16, kGreen, 2));
    auto *text = new QLabel(QStringLiteral("Brivane AI réfléchit..."), this);
    text->setTextFormat(Qt::PlainText);
    QFont f = theme::font(14);
    f.setItalic(true);
    text->setFont(f);
    text->setStyleSheet(QStringLiteral("color:%1;").arg(theme::hex(theme::kGray500)));
    row->addWidget(text);
    row->addStretch();
    column->addLayout(row);
}

// ---- list

ChatList::ChatList(AssistantChatModel &model, QString imagesFolder, QWidget *parent)
    : QAbstractScrollArea(parent), m_model(model), m_imagesFolder(std::move(imagesFolder))
{
    setObjectName(QStringLiteral("chatList"));
    setFrameShape(QFrame::NoFrame);
    // Items are always as wide as the column inside the viewport, so nothing scrolls sideways.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setObjectName(QStringLiteral("chatViewport"));
    viewport()->setStyleSheet(
        QStringLiteral("QWidget#chatViewport { background:%1; }").arg(theme::hex(theme::kStone50)));
    // One wheel or arrow step scrolls 40 px.
    verticalScrollBar()->setSingleStep(40);
}

// The messages, plus one waiting item while the model types.
int ChatList::itemCount() const { return int(m_model.messages().size()) + (m_model.isTyping() ? 1 : 0); }

QString ChatList::keyAt(int index) const
{
    // Built widgets and measured heights are keyed by message id, and the waiting item by
    // kTypingKey, so ids must differ for items to keep their own widgets.
    return index < m_model.messages().size() ? m_model.messages().at(index).id : kTypingKey;
}

// Only for message indices: messages.at is read even for the waiting item's index.
BubbleState ChatList::stateAt(int index) const
{
    const auto &messages = m_model.messages();
    BubbleState s;
    s.message = messages.at(index);
    s.index = index;
    // An assistant message is the last assistant one only when it ends the list.
    s.lastAssistant = !s.message.isUser && index == messages.size() - 1;
    if (s.message.isUser) {
        // Scans back to the last user message, e.g. user, assistant, user, assistant: index 2 is
        // lastUser, index 0 is not.
        int lastUser = -1;
        for (int i = int(messages.size()) - 1; i >= 0; --i)
            if (messages.at(i).isUser) {
                lastUser = i;
                break;
            }
        s.lastUser = lastUser == index;
    }
    s.chatTyping = m_model.isTyping();
    // Any selected id turns every bubble into selection mode.
    s.selectionMode = !m_selection.isEmpty();
    s.selected = m_selection.contains(s.message.id);
    return s;
}

MessageBubble *ChatList::bubble(const QString &id) const { return qobject_cast<MessageBubble *>(m_built.value(id)); }

// Used until an item is measured: the waiting item counts 90 px; a message counts one line per
// newline, one per 80 characters, plus one, each 24 px. An assistant text of 200 characters with 2
// newlines gives 5 lines, 84 + 120 = 204.
int ChatList::estimate(int index) const
{
    if (index >= m_model.messages().size())
        return 90;
    const ChatMessage &m = m_model.messages().at(index);
    const QString &text = m.isTyping ? m.displayedText : m.text;
    const int lines = int(text.count(QLatin1Char('\n'))) + int(text.size()) / 80 + 1;
    return (m.isUser ? 52 : 84) + lines * 24;
}

QWidget *ChatList::buildItem(int index)
{
    // Items are children of the viewport and are placed by relayout, not by a layout.
    if (index >= m_model.messages().size())
        return new TypingIndicator(viewport());
    const ChatMessage &m = m_model.messages().at(index);
    auto *bubble = new MessageBubble(m.isUser, m_imagesFolder, viewport());
    const QString id = m.id;
    connect(bubble, &MessageBubble::longPressed, this, [this, id] { Q_EMIT bubbleLongPressed(id); });
    connect(bubble, &MessageBubble::tapped, this, [this, id] { Q_EMIT bubbleTapped(id); });
    connect(bubble, &MessageBubble::actionClicked, this,
            [this, bubble](MessageAction action) { Q_EMIT actionClicked(bubble->state().index, action); });
    connect(bubble, &MessageBubble::linkActivated, this, &ChatList::linkActivated);
    // The user's edits go into the model's input, which setState puts back into the field.
    connect(bubble, &MessageBubble::editChanged, this, [this](const QString &text) {
        m_model.setInput(text);
        Q_EMIT inputEdited();
    });
    return bubble;
}

void ChatList::refresh()
{
    // Items gone from the model (deleted messages, the waiting item) go.
    QSet<QString> keys;
    for (int i = 0; i < itemCount(); ++i)
        keys.insert(keyAt(i));
    for (auto it = m_built.begin(); it != m_built.end();) {
        if (!keys.contains(it.key())) {
            // Hidden at once, since deleteLater removes it only when the event loop runs.
            it.value()->hide();
            it.value()->deleteLater();
            // Heights are dropped only for items gone from the model; items just scrolled away
            // keep theirs.
            m_heights.remove(it.key());
            it = m_built.erase(it);
        } else {
            ++it;
        }
    }
    // Only built bubbles get the new state; the others get it when relayout builds them.
    for (int i = 0; i < m_model.messages().size(); ++i)
        if (auto *b = qobject_cast<MessageBubble *>(m_built.value(keyAt(i))))
            b->setState(stateAt(i), m_model.input());
    relayout();
}

void ChatList::setSelection(const QSet<QString> &ids)
{
    m_selection = ids;
    refresh();
}

void ChatList::scrollToEnd()
{
    // While set, every round of relayout pins the scroll to the bottom as newly measured heights
    // change the range.
    m_stickToEnd = true;
    relayout();
    // The second relayout places items again against the bottom reached after the first measured
    // the last items.
    verticalScrollBar()->setValue(verticalScrollBar()->maximum());
    relayout();
    m_stickToEnd = false;
}

void ChatList::relayout()
{
    // Guard against re-entry: setting the scroll range, value or geometries can call
    // scrollContentsBy or send a layout request, which would call relayout again.
    if (m_inLayout)
        return;
    m_inLayout = true;
    const int viewWidth = viewport()->width();
    // The column is the view's width less 48 px, between 100 and kColumnWidth, and centered: a
    // view 500 px wide gives 452 and left 24 when kColumnWidth is at least 452.
    const int width = qMax(100, qMin(kColumnWidth, viewWidth - 48));
    const int left = (viewWidth - width) / 2;
    // Measured heights hold only at the width they were measured at, so all are dropped when it
    // changes.
    if (width != m_measuredWidth) {
        m_heights.clear();
        m_measuredWidth = width;
    }
    const int count = itemCount();
    const int viewHeight = viewport()->height();
    // Two rounds: bubbles measured in the first may move the range.
    for (int round = 0; round < 3; ++round) {
        // tops[i] is item i's top in the content and tops[count] the bottom of the last, from
        // measured heights or estimates.
        QList<int> tops(count + 1);
        int y = kPadding;
        for (int i = 0; i < count; ++i) {
            tops[i] = y;
            y += m_heights.value(keyAt(i), estimate(i));
        }
        tops[count] = y;
        const int total = y + kPadding;
        verticalScrollBar()->setPageStep(viewHeight);
        // The range is the content height less the view's, never below zero.
        verticalScrollBar()->setRange(0, qMax(0, total - viewHeight));
        if (m_stickToEnd)
            verticalScrollBar()->setValue(verticalScrollBar()->maximum());
        const int scroll = verticalScrollBar()->value();

        QSet<QString> wanted;
        bool changed = false;
        for (int i = 0; i < count; ++i) {
            // An item is kept when it overlaps the visible span; one that just touches an edge
            // counts as in view.
            if (tops[i + 1] < scroll || tops[i] > scroll + viewHeight)
                continue;
            const QString key = keyAt(i);
            wanted.insert(key);
            QWidget *item = m_built.value(key);
            if (!item) {
                // A new bubble gets its state before it is measured, so its height is that of its
                // text.
                item = buildItem(i);
                if (auto *b = qobject_cast<MessageBubble *>(item))
                    b->setState(stateAt(i), m_model.input());
                m_built.insert(key, item);
                item->show();
            }
            if (auto *b = qobject_cast<MessageBubble *>(item))
                b->setColumnWidth(width);
            // Items without a height for a width, such as the typing indicator, are measured by
            // their size hint.
            const int h = item->hasHeightForWidth() ? item->heightForWidth(width) : item->sizeHint().height();
            if (m_heights.value(key, -1) != h) {
                m_heights.insert(key, h);
                changed = true;
            }
            // Placed in viewport coordinates: its top in the content less the scroll.
            item->setGeometry(left, tops[i] - scroll, width, h);
        }
        // Items out of view are deleted, but their measured heights stay, so the items above the
        // view keep their places.
        for (auto it = m_built.begin(); it != m_built.end();) {
            if (!wanted.contains(it.key())) {
                it.value()->hide();
                it.value()->deleteLater();
                it = m_built.erase(it);
            } else {
                ++it;
            }
        }
        if (!changed)
            break;
    }
    m_inLayout = false;
}

void ChatList::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    relayout();
}

// Nothing is scrolled as pixels: every item in view is placed again from the new scroll value.
void ChatList::scrollContentsBy(int, int) { relayout(); }

bool ChatList::viewportEvent(QEvent *event)
{
    // A built bubble changed size (labels polished, a dropdown opened, a
    // picture loaded): the bubbles are placed again.
    if (event->type() == QEvent::LayoutRequest)
        relayout();
    return QAbstractScrollArea::viewportEvent(event);
}
