// The sign-in page's logic: the form's state and requests, without any
// widget, so that tests and the start-up gate drive it directly; and the
// cycle of sentences that the branded panel types out.
#pragma once

#include "kit/ui_context.h"

#include <QCoroTask>
#include <QObject>
#include <QStringList>

#include <optional>

class QTimer;

// The branded panel's cycle: types a sentence one character at a time,
// holds it, deletes it, and goes on with the next one, back to the first
// after the last. Each step schedules the next on a single-shot timer owned
// by the cycle, so the cycle ends with its owner.
class TypingCycle : public QObject {
    Q_OBJECT
public:
    static constexpr int kTypeDelayMs = 30;
    static constexpr int kHoldDelayMs = 3000;
    static constexpr int kDeleteDelayMs = 15;
    static constexpr int kNextSentenceDelayMs = 500;

    explicit TypingCycle(QObject *parent = nullptr);

    static const QStringList &sentences();

    // From the first sentence, with nothing shown; types its first
    // character at once.
    void start();
    // Stops and goes on from where it was (the page hidden, shown again).
    void pause();
    void resume();
    // Runs the step that the timer would run next.
    void step();

    int textIndex() const { return m_textIndex; }
    QString shownText() const { return m_shown; }
    QTimer *timer() const { return m_timer; }

Q_SIGNALS:
    void shownTextChanged(const QString &text);

private:
    enum class Next { Type, Delete };
    void typeNextCharacter();
    void deleteText();
    void schedule(Next next, int delayMs);

    QTimer *m_timer;
    Next m_next = Next::Type;
    int m_textIndex = 0;
    int m_charIndex = 0;
    QString m_shown;
    bool m_started = false;
};

class LoginPageModel : public QObject {
    Q_OBJECT
    // True from the start of a sign-up until its enterprise creation has
    // ended (and, when that failed, the new login has been removed again),
    // and from the start of a sign-in with a founder's code until the place
    // is taken or refused. The start-up gate holds its decision while it is
    // set: the account's own authentication event comes before its
    // enterprise can be found.
    Q_PROPERTY(bool signUpInProgress READ signUpInProgress NOTIFY signUpInProgressChanged)
    Q_PROPERTY(bool busy READ isBusy NOTIFY changed)
public:
    enum class Mode { SignIn, SignUp };
    Q_ENUM(Mode)

    // The gate's two refusals, and the texts of the page's own notices.
    static const QString kNoEnterpriseMessage;
    static const QString kCannotVerifyMessage;
    // A founder's place waits for the account's verified e-mail and the
    // owner's code: what the person is told (outboxDir: where the message
    // went on the embedded default, empty on the cloud).
    static QString founderVerificationMessage(AuthService::FounderVerification outcome, const QString &outboxDir);
    // The message is one of those: the form then offers the code's field.
    static bool asksFounderCode(const QString &message);
    // The remembered session could not be checked: no answer from the
    // accounts service.
    static const QString kSessionUnreachableMessage;

    // What a sign-up would create now: the operator's own enterprise (the
    // first sign-up of an embedded installation) or a partner enterprise;
    // Unknown until the check has answered.
    enum class SignUpKind { Unknown, Operator, Partner };
    SignUpKind signUpKind() const { return m_signUpKind; }
    // The line the sign-up form shows about it (empty while Unknown).
    QString signUpKindText() const;
    // Asks again (on entering the sign-up form and after each sign-up).
    QCoro::Task<void> checkSignUpKind();
    // The reset notice: where the message went on the embedded default.
    QString resetSentText() const;

    // A model given a message signs the account out and shows the message
    // once the page has shown its first frame (firstFrameShown).
    explicit LoginPageModel(UiContext &context, std::optional<QString> message = std::nullopt,
                            QObject *parent = nullptr);

    Mode mode() const { return m_mode; }
    bool isSignUp() const { return m_mode == Mode::SignUp; }
    bool isBusy() const { return m_busy; }
    bool signUpInProgress() const { return m_signUpInProgress; }
    std::optional<QString> message() const { return m_message; }

    // The typed texts; kept when the mode changes.
    QString email() const { return m_email; }
    QString password() const { return m_password; }
    QString confirmation() const { return m_confirmation; }
    QString enterpriseName() const { return m_enterpriseName; }
    // The founder's one-time code, typed once the form offers its field;
    // a sign-in with a code takes the founder's place waiting for the
    // account before the enterprise is looked for.
    QString founderCode() const { return m_founderCode; }
    bool founderCodeShown() const { return m_founderCodeShown; }
    void setFounderCode(const QString &text);
    void setEmail(const QString &text);
    void setPassword(const QString &text);
    void setConfirmation(const QString &text);
    void setEnterpriseName(const QString &text);

    bool passwordHidden() const { return m_passwordHidden; }
    bool confirmationHidden() const { return m_confirmationHidden; }
    void togglePasswordHidden();
    void toggleConfirmationHidden();

    // The message under each field after the last submit; empty when the
    // field passed or is not shown in the current mode.
    QString enterpriseNameError() const { return m_enterpriseNameError; }
    QString emailError() const { return m_emailError; }
    QString passwordError() const { return m_passwordError; }
    QString confirmationError() const { return m_confirmationError; }
    // The text of the last error notice.
    QString lastError() const { return m_lastError; }

    TypingCycle &typing() { return *m_typing; }

    // Checks the fields of the current mode and sets their messages.
    bool validate();
    // The submit button: validates, then signs in, or signs up and creates
    // the enterprise. Does nothing while busy. Errors end as an error notice.
    QCoro::Task<void> submit();
    // The forgotten-password link. Does nothing while busy.
    QCoro::Task<void> resetPassword();
    // The mode switch; allowed while busy. Clears the field messages, as
    // the set of fields changes.
    void toggleMode();

    // Called by the page once its first frame is shown: a model built with
    // a message then runs showRefusal, once.
    void firstFrameShown();
    // Signs the account out without waiting and shows message as an error
    // notice: the gate's refusal of a signed-in account.
    void showRefusal(const QString &message);
    // Shows text as an error notice without signing anybody out, once the
    // page has shown its first frame.
    void showNotice(const QString &text);

Q_SIGNALS:
    // Any change of what the page shows: mode, busy, typed texts, field
    // messages, eyes.
    void changed();
    void signUpInProgressChanged(bool inProgress);
    void errorNotice(const QString &text);
    void successNotice(const QString &text);
    // A sign-in or sign-up has ended with an account that may go to its home
    // screen: the partner home when partnerAccount is true. The gate decides
    // on its own checks; this tells the page's host which one the page saw.
    void signedIn(bool partnerAccount);

private:
    void setBusy(bool busy);
    void setSignUpInProgress(bool inProgress);
    void showError(const QString &text);
    FirestoreService *firestore() const;

    UiContext &m_context;
    std::optional<QString> m_message;
    bool m_messageShown = false;
    bool m_frameShown = false;
    std::optional<QString> m_notice;
    Mode m_mode = Mode::SignIn;
    bool m_busy = false;
    bool m_signUpInProgress = false;
    bool m_passwordHidden = true;
    bool m_confirmationHidden = true;
    QString m_email;
    QString m_password;
    QString m_confirmation;
    QString m_enterpriseName;
    QString m_founderCode;
    bool m_founderCodeShown = false;
    QString m_enterpriseNameError;
    QString m_emailError;
    QString m_passwordError;
    QString m_confirmationError;
    QString m_lastError;
    SignUpKind m_signUpKind = SignUpKind::Unknown;
    TypingCycle *m_typing;
};
