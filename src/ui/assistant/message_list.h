// The assistant page's conversation: one bubble per message (the text drawn
// in the assistant's Markdown dialect, the thinking box, the typing cursor,
// the buttons under the last messages, the selection mark) and the list
// that holds them. The list builds only the bubbles in view and keeps the
// height of those it has measured, so a long conversation scrolls without
// laying every message out.
#pragma once

#include "assistant/assistant_chat_model.h"

#include <QAbstractScrollArea>
#include <QHash>
#include <QPixmap>
#include <QPointer>
#include <QSet>
#include <QTimer>
#include <QWidget>

class MarkdownView;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;
class QHBoxLayout;
class QFrame;

// The assistant's logo at a size: the packaged picture, else the brand mark.
QPixmap assistantLogo(int size);

// The buttons under a message. They are told apart by this, never by
// their French labels.
enum class MessageAction { Continue, Regenerate, Copy, Edit, Save, CancelEdit };
QString messageActionLabel(MessageAction action);

struct BubbleState {
    ChatMessage message;
    int index = 0;
    bool lastAssistant = false;
    bool lastUser = false;
    bool chatTyping = false; // the page waits for an answer to start
    bool selectionMode = false;
    bool selected = false;
};

class MessageBubble : public QWidget {
    Q_OBJECT
public:
    // imagesFolder as RemotePicture's, for the pictures in the text.
    MessageBubble(bool isUser, const QString &imagesFolder, QWidget *parent = nullptr);
    void setState(const BubbleState &state, const QString &input);
    const BubbleState &state() const { return m_state; }
    MarkdownView *text() const { return m_text; }
    // None until the message is first edited.
    QLineEdit *editField() const { return m_edit; }
    // The buttons shown under the message, by their labels.
    QStringList actionLabels() const;
    QPushButton *action(MessageAction action) const;
    QPushButton *action(const QString &label) const;

    // The conversation column's width: a user's box is at most as wide.
    void setColumnWidth(int width);
    QFrame *box() const { return m_box; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

Q_SIGNALS:
    void longPressed();
    void tapped();
    void actionClicked(MessageAction action);
    void editChanged(const QString &text);
    void linkActivated(const QString &address);

protected:
    void moveEvent(QMoveEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void rebuildActions();
    void makeThinking();
    void makeEditField();
    void fitUserBox();
    bool m_isUser;
    BubbleState m_state;
    bool m_first = true;
    QFrame *m_box;
    QVBoxLayout *m_boxColumn;
    QLabel *m_mark;
    QWidget *m_thinking = nullptr;
    QLabel *m_thinkingStep = nullptr;
    MarkdownView *m_text;
    QLineEdit *m_edit = nullptr;
    QWidget *m_cursor;
    QWidget *m_actions;
    QHBoxLayout *m_actionRow;
    QHash<MessageAction, QPushButton *> m_buttons;
    QString m_actionsKey;
    bool m_widthMeasured = false;
    int m_naturalWidth = 0;
    int m_columnWidth = 0;
    QString m_measuredText;
    QTimer m_press;
    bool m_longPressFired = false;
};

// The waiting item: the assistant thinks before its answer starts.
class TypingIndicator : public QWidget {
    Q_OBJECT
public:
    explicit TypingIndicator(QWidget *parent = nullptr);
};

class ChatList : public QAbstractScrollArea {
    Q_OBJECT
public:
    // imagesFolder as RemotePicture's, for the pictures in the messages.
    ChatList(AssistantChatModel &model, QString imagesFolder, QWidget *parent = nullptr);
    // The model changed: the built bubbles take their new state and the
    // list lays out again.
    void refresh();
    void scrollToEnd();
    void setSelection(const QSet<QString> &ids);
    int itemCount() const;
    MessageBubble *bubble(const QString &id) const;
    int builtCount() const { return int(m_built.size()); }
    QWidget *typingItem() const { return m_built.value(kTypingKey); }

    static constexpr int kColumnWidth = 720;
    static constexpr int kPadding = 24;
    static inline const QString kTypingKey = QStringLiteral("#typing");

Q_SIGNALS:
    void bubbleLongPressed(const QString &id);
    void bubbleTapped(const QString &id);
    void actionClicked(int index, MessageAction action);
    // The inline edit field changed the text it shares with the input area.
    void inputEdited();
    // A link of a message was tapped.
    void linkActivated(const QString &address);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    bool viewportEvent(QEvent *event) override;

private:
    QString keyAt(int index) const;
    BubbleState stateAt(int index) const;
    QWidget *buildItem(int index);
    void relayout();
    int estimate(int index) const;

    AssistantChatModel &m_model;
    QString m_imagesFolder;
    QSet<QString> m_selection;
    QHash<QString, QWidget *> m_built;
    QHash<QString, int> m_heights; // measured heights, at m_measuredWidth
    int m_measuredWidth = -1;
    bool m_inLayout = false;
    bool m_stickToEnd = false;
};
