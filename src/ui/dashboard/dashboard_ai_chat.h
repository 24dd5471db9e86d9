// The dashboard's compact assistant: its heading, the conversation (the
// user's questions, the answers rendered as GitHub Markdown with copy and
// regenerate buttons), a thin progress bar while an answer is awaited and
// the question field. It is given the enterprise and the lists exactly as
// the main page loaded them; its logic is DashboardAiChatModel.
#pragma once

#include "dashboard/dashboard_ai_chat_model.h"
#include "records/enterprise_data.h"
#include "records/records.h"
#include "kit/ui_context.h"

#include <QList>
#include <QTextBrowser>
#include <QWidget>

#include <optional>

class QLabel;
class R2Service;
class QPlainTextEdit;
class QProgressBar;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

// One answer as compact Markdown: small body text and headings, tables in
// small type with equal columns, links underlined. It is as tall as its
// text (the conversation scrolls, not the answer), its text is not
// selectable, and it loads nothing an answer names (no image, no file).
class CompactAnswerView : public QTextBrowser {
    Q_OBJECT
public:
    explicit CompactAnswerView(QWidget *parent = nullptr);
    void setAnswer(const QString &markdown);
    QString answer() const { return m_answer; }

    QVariant loadResource(int type, const QUrl &name) override;
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void fitHeight();
    QString m_answer;
};

class DashboardAiChat : public QWidget {
    Q_OBJECT
public:
    DashboardAiChat(UiContext &ctx, std::optional<EnterpriseData> enterprise, QList<Employee> employees,
                    QList<Partner> partners, QList<Expense> expenses, QWidget *parent = nullptr);
    ~DashboardAiChat() override;

    DashboardAiChatModel &model() { return m_model; }

    static constexpr int kHeight = 448;
    static constexpr int kBubbleMaxWidth = 500;

private:
    struct Bubble {
        QWidget *row = nullptr;
        QLabel *question = nullptr;          // a user message
        CompactAnswerView *answer = nullptr; // an answer
        QToolButton *copy = nullptr;
        QToolButton *regenerate = nullptr;
    };
    QWidget *makeHeading();
    Bubble makeBubble(int index);
    void sync();
    void send();
    void scrollToBottom();
    void fitField();

    QString m_documentsDomain;
    R2Service &m_files;
    DashboardAiChatModel m_model;
    QList<Bubble> m_bubbles;
    QLabel *m_hint = nullptr;
    QScrollArea *m_scroll = nullptr;
    QWidget *m_list = nullptr;
    QVBoxLayout *m_listLayout = nullptr;
    QProgressBar *m_progress = nullptr;
    QPlainTextEdit *m_field = nullptr;
    QToolButton *m_sendButton = nullptr;
};
