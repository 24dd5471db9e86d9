/*
 * Runs the sign-in page's logic: TypingCycle drives the branded panel's typing by letting one
 * single-shot timer alternate type and delete steps over a fixed list of sentences. LoginPageModel
 * holds the form's texts and errors, checks them, and runs sign-in, sign-up and password reset as
 * coroutines against AuthService, FirestoreService and OperatorSetup. It reports through the
 * changed, errorNotice, successNotice, signUpInProgressChanged and signedIn signals. Notices that
 * come before firstFrameShown are held and shown from there. After their first suspension the
 * coroutines work on copies and reach the model only through a QPointer, because the model can be
 * destroyed while they wait.
 */
#include "shell/login_page_model.h"

#include "base/failure.h"
#include "base/text.h"
#include "services/operator_setup.h"

#include <QDebug>
#include <QDir>
#include <QRegularExpression>
#include <QTimer>

#include <cmath>
#include <optional>
#include <utility>

// ---------------------------------------------------------------------------
// Typing cycle

TypingCycle::TypingCycle(QObject *parent) : QObject(parent), m_timer(new QTimer(this))
{
    // Single-shot, so every step picks the next delay itself through schedule; a repeating timer
    // would keep firing at the last delay whatever m_next says.
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, &TypingCycle::step);
}

// Built once on first use. deleteText wraps m_textIndex modulo this list's size, so after the
// tenth sentence the cycle starts again at the first.
const QStringList &TypingCycle::sentences()
{
    static const QStringList texts{
        QStringLiteral("Gérez vos ventes, vos stocks, vos finances et vos employés depuis une seule plateforme "
                       "intelligente, conçue pour simplifier le quotidien de votre entreprise."),
        QStringLiteral("Brivane Vedureve combine une gestion moderne et une intelligence artificielle capable de "
                       "vous accompagner dans vos décisions et vos tâches quotidiennes."),
        QStringLiteral("Suivez votre activité en temps réel, analysez vos performances et développez votre "
                       "entreprise grâce à des outils simples et puissants."),
        QStringLiteral("Centralisez toutes les informations de votre entreprise dans une plateforme sécurisée, "
                       "rapide et accessible depuis plusieurs appareils."),
        QStringLiteral("Discutez avec Brivane pour obtenir des analyses, comprendre vos données et automatiser de "
                       "nombreuses opérations de gestion."),
        QStringLiteral("Que vous dirigiez une boutique, un restaurant, une pharmacie ou une autre activité, "
                       "Brivane Vedureve s'adapte à votre façon de travailler."),
        QStringLiteral("Profitez d'une interface intuitive, de rapports détaillés et d'une intelligence "
                       "artificielle conçue pour vous faire gagner du temps chaque jour."),
        QStringLiteral("Prenez de meilleures décisions grâce à des analyses intelligentes, des tableaux de bord "
                       "clairs et une gestion centralisée de votre entreprise."),
        QStringLiteral("Travaillez localement ou synchronisez vos données dans le cloud pour accéder à votre "
                       "entreprise où que vous soyez, en toute sécurité."),
        QStringLiteral("Conçu pour les entreprises modernes, Brivane Vedureve réunit la gestion, "
                       "l'automatisation et l'intelligence artificielle dans une seule solution."),
    };
    return texts;
}

// Restarts from the first sentence with nothing shown, and emits the empty text so the view
// clears. It then types the first character at once instead of waiting a delay.
void TypingCycle::start()
{
    m_started = true;
    m_textIndex = 0;
    m_charIndex = 0;
    m_shown.clear();
    Q_EMIT shownTextChanged(m_shown);
    typeNextCharacter();
}

// Only stops the timer: m_next, m_textIndex, m_charIndex and m_shown stay as they were, so resume
// carries on mid-sentence.
void TypingCycle::pause() { m_timer->stop(); }

void TypingCycle::resume()
{
    // QTimer::start() with no argument reuses the interval of the last schedule call, so the
    // interrupted step waits its full delay again. Does nothing before start, and leaves a running
    // delay alone.
    if (m_started && !m_timer->isActive())
        m_timer->start();
}

void TypingCycle::step()
{
    if (m_next == Next::Type)
        typeNextCharacter();
    else
        deleteText();
}

// Adds one character per step at kTypeDelayMs. For a sentence of 120 characters that is 120 type
// steps, then one wait of kHoldDelayMs before deleting begins. m_charIndex and m_shown must stay
// in step, which start and deleteText keep by resetting both.
void TypingCycle::typeNextCharacter()
{
    const QString &sentence = sentences().at(m_textIndex);
    if (m_charIndex < sentence.size()) {
        m_shown.append(sentence.at(m_charIndex));
        ++m_charIndex;
        Q_EMIT shownTextChanged(m_shown);
        schedule(Next::Type, kTypeDelayMs);
    } else {
        schedule(Next::Delete, kHoldDelayMs);
    }
}

// Removes one character per step. Once the text is empty, it moves to the next sentence (index 9
// wraps to 0 with ten sentences), resets the character index, emits the empty text again and waits
// kNextSentenceDelayMs before typing.
void TypingCycle::deleteText()
{
    if (!m_shown.isEmpty()) {
        m_shown.chop(1);
        Q_EMIT shownTextChanged(m_shown);
        schedule(Next::Delete, kDeleteDelayMs);
    } else {
        m_textIndex = (m_textIndex + 1) % sentences().size();
        m_charIndex = 0;
        Q_EMIT shownTextChanged(m_shown);
        schedule(Next::Type, kNextSentenceDelayMs);
    }
}

// m_next is stored before the timer starts, so the next step picks the right action. Starting an
// active timer replaces its pending delay.
void TypingCycle::schedule(Next next, int delayMs)
{
    m_next = next;
    m_timer->start(delayMs);
}

// ---------------------------------------------------------------------------
// Page model

namespace {

// Thrown as a Failure when a needed service is null, so the usual catch reports it like any other
// error.
const QString kNoServices = QStringLiteral("The accounts service is not available in demo mode.");
const QString kNoUserAfterSignUp = QStringLiteral("Utilisateur introuvable après inscription.");
const QString kSignUpDone = QStringLiteral("Compte et entreprise créés avec succès.");
const QString kSignInDone = QStringLiteral("Signed in successfully!");
const QString kEmailFirst = QStringLiteral("Please enter your email first");
const QString kResetSent = QStringLiteral("Password reset email sent!");
const QString kResetFailed = QStringLiteral("Password reset failed. Please try again.");

void log(const QString &line) { qDebug().noquote() << line; }

// Letters, digits, underscores, hyphens and dots; the at sign; groups
// ending with a dot; then 2 to 4 letters, digits, underscores or hyphens.
// The whole text must match, blanks included.
bool isValidEmail(const QString &text)
{
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(
        QStringLiteral("[A-Za-z0-9_.\\-]+@([A-Za-z0-9_\\-]+\\.)+[A-Za-z0-9_\\-]{2,4}")));
    return pattern.match(text).hasMatch();
}

// Takes a new login out again when its enterprise could not be created.
// If the login cannot be deleted, it is at least signed out, so that it
// does not stay signed in without an enterprise.
QCoro::Task<void> removeNewLogin(AuthService *auth)
{
    // The flag carries the outcome out of the handler because co_await is not allowed inside a
    // catch block. Sign-out runs only when the deletion threw.
    bool removed = false;
    try {
        co_await auth->deleteAccount();
        removed = true;
    } catch (const std::exception &e) {
        log(QStringLiteral("Account removal error: ") + errorText(e));
    }
    if (removed)
        co_return;
    try {
        co_await auth->signOut();
    } catch (const std::exception &e) {
        log(QStringLiteral("Auth error: ") + errorText(e));
    }
}

// Logs a sign-out failure instead of passing it on. showRefusal starts it without awaiting it.
QCoro::Task<void> signOutQuietly(AuthService *auth)
{
    try {
        co_await auth->signOut();
    } catch (const std::exception &e) {
        log(QStringLiteral("Auth error: ") + errorText(e));
    }
}

} // namespace

const QString LoginPageModel::kNoEnterpriseMessage =
    QStringLiteral("Vous ne travaillez dans aucune entreprise utilisant Brivane Vedureve.");
const QString LoginPageModel::kCannotVerifyMessage =
    QStringLiteral("Impossible de vérifier votre entreprise. Connexion refusée.");
const QString LoginPageModel::kSessionUnreachableMessage =
    QStringLiteral("Impossible de joindre le service de connexion pour reprendre votre session\u00A0: vérifiez votre "
                   "connexion Internet, puis connectez-vous.");

namespace {
// Every message that can lead to the founder code starts with this prefix; asksFounderCode relies
// on it.
const QString kPlaceWaits = QStringLiteral("Une place de fondateur vous attend");
} // namespace

// None and OwnCompany give fixed texts that lack the prefix. CodeWanted asks for the code. NotSent
// and Sent both start with the unverified text. Sent leaves the switch: with an outbox folder the
// text points to it (native separators), otherwise it says a message was sent. Both forms end with
// the request to sign in again.
QString LoginPageModel::founderVerificationMessage(AuthService::FounderVerification outcome, const QString &outboxDir)
{
    const QString unverified = kPlaceWaits + QStringLiteral(", mais votre adresse e-mail n’est pas encore vérifiée. ");
    const QString then = QStringLiteral("Connectez-vous ensuite de nouveau avec le code de fondateur que le gérant "
                                        "vous a remis.");
    switch (outcome) {
    case AuthService::FounderVerification::None: return kNoEnterpriseMessage;
    case AuthService::FounderVerification::CodeWanted:
        return kPlaceWaits
               + QStringLiteral("\u00A0: saisissez le code de fondateur que le gérant vous a remis, puis "
                                "connectez-vous.");
    case AuthService::FounderVerification::OwnCompany:
        return QStringLiteral("Votre compte gère sa propre entreprise\u00A0: la place de fondateur préparée pour cette "
                              "adresse e-mail ne peut pas lui être ouverte, même avec le bon code. Demandez au "
                              "gérant de vous nommer fondateur avec une autre adresse e-mail.");
    case AuthService::FounderVerification::NotSent:
        return unverified
               + QStringLiteral("Le message de vérification n’a pas pu être envoyé\u00A0: réessayez plus tard.");
    case AuthService::FounderVerification::Sent: break;
    }
    if (!outboxDir.isEmpty())
        return unverified
               + QStringLiteral("Cette installation n’envoie pas de courriels\u00A0: le message de vérification "
                                "est dans le dossier %1 et indique comment la confirmer. ")
                     .arg(QDir::toNativeSeparators(outboxDir))
               + then;
    return unverified + QStringLiteral("Un message de vérification vient de vous être envoyé\u00A0: suivez son lien. ")
           + then;
}

// True for the CodeWanted, NotSent and Sent messages, whose text starts with kPlaceWaits. submit
// and showRefusal use it to reveal the founder-code field.
bool LoginPageModel::asksFounderCode(const QString &message) { return message.startsWith(kPlaceWaits); }

// Emits changed only when the text really differs.
void LoginPageModel::setFounderCode(const QString &text)
{
    if (m_founderCode != text) {
        m_founderCode = text;
        Q_EMIT changed();
    }
}

// Keeps a reference to the context, which must outlive the model. The message waits for
// firstFrameShown, and the TypingCycle is owned by the model.
LoginPageModel::LoginPageModel(UiContext &context, std::optional<QString> message, QObject *parent)
    : QObject(parent), m_context(context), m_message(std::move(message)), m_typing(new TypingCycle(this))
{
}

namespace {
// Returns whether the field changed, so the setters below emit changed only on a real edit.
bool assign(QString &field, const QString &text)
{
    if (field == text)
        return false;
    field = text;
    return true;
}
} // namespace

void LoginPageModel::setEmail(const QString &text)
{
    if (assign(m_email, text))
        Q_EMIT changed();
}

void LoginPageModel::setPassword(const QString &text)
{
    if (assign(m_password, text))
        Q_EMIT changed();
}

void LoginPageModel::setConfirmation(const QString &text)
{
    if (assign(m_confirmation, text))
        Q_EMIT changed();
}

void LoginPageModel::setEnterpriseName(const QString &text)
{
    if (assign(m_enterpriseName, text))
        Q_EMIT changed();
}

// Unlike the text setters, the toggles emit on every call.
void LoginPageModel::togglePasswordHidden()
{
    m_passwordHidden = !m_passwordHidden;
    Q_EMIT changed();
}

void LoginPageModel::toggleConfirmationHidden()
{
    m_confirmationHidden = !m_confirmationHidden;
    Q_EMIT changed();
}

bool LoginPageModel::validate()
{
    const bool signUp = isSignUp();
    m_enterpriseNameError.clear();
    m_emailError.clear();
    m_passwordError.clear();
    m_confirmationError.clear();

    if (signUp && trimText(m_enterpriseName).isEmpty())
        m_enterpriseNameError = QStringLiteral("Veuillez entrer le nom de votre entreprise");

    if (m_email.isEmpty())
        m_emailError = QStringLiteral("Veuillez entrer votre email");
    else if (!isValidEmail(m_email))
        m_emailError = QStringLiteral("Veuillez entrer un email valide");

    if (m_password.isEmpty())
        m_passwordError = QStringLiteral("Veuillez entrer votre mot de passe");
    else if (m_password.size() < 6)
        m_passwordError = QStringLiteral("Le mot de passe doit contenir au moins 6 caractères");

    if (signUp) {
        if (m_confirmation.isEmpty())
            m_confirmationError = QStringLiteral("Veuillez confirmer votre mot de passe");
        else if (m_confirmation != m_password)
            m_confirmationError = QStringLiteral("Les mots de passe ne correspondent pas");
    }

    Q_EMIT changed();
    return m_enterpriseNameError.isEmpty() && m_emailError.isEmpty() && m_passwordError.isEmpty()
           && m_confirmationError.isEmpty();
}

// Prefers the context's own store, falls back to the auth service's, and is null when neither
// exists.
FirestoreService *LoginPageModel::firestore() const
{
    if (m_context.firestore)
        return m_context.firestore;
    return m_context.auth ? &m_context.auth->firestore() : nullptr;
}

QCoro::Task<void> LoginPageModel::submit()
{
    // The busy flag stops a second request while one runs; validate also refreshes the shown
    // errors.
    if (m_busy || !validate())
        co_return;

    // The gate may replace the page while a request runs: from the first
    // suspension on, the steps use copies and touch the model only while it
    // is still there.
    QPointer<LoginPageModel> self(this);
    AuthService *auth = m_context.auth;
    FirestoreService *store = firestore();
    const bool signUp = isSignUp();
    const QString email = trimText(m_email);
    const QString password = m_password;
    const QString enterpriseName = trimText(m_enterpriseName);
    // The code counts only while its field is shown, so text typed there earlier is ignored once
    // the field is hidden.
    const QString founderCode = m_founderCodeShown ? trimText(m_founderCode) : QString();

    setBusy(true);
    // A sign-in with a founder code is flagged like a sign-up: the account is signed in before its
    // claim gives it an enterprise.
    if (signUp || !founderCode.isEmpty())
        setSignUpInProgress(true);

    bool failed = false;
    QString failure;
    // A sign-up makes a partner unless it creates the operator's enterprise. A sign-in replaces
    // the value with isPartnerAccount.
    bool partner = signUp;
    PageServices *services = m_context.services;
    if (signUp) {
        // Set only once the login exists, so a failure before that point deletes nothing.
        bool loginCreated = false;
        try {
            if (!auth || !store)
                throw Failure(kNoServices);
            // Decided before the login exists: the first sign-up of an
            // embedded installation makes the operator's enterprise.
            bool operatorFirst = false;
            // Without services operatorFirst stays false and a regular enterprise is made.
            if (services) {
                OperatorSetup &setup = services->operatorSetup();
                operatorFirst = co_await setup.signUpCreatesOperator();
            }
            co_await auth->signUpWithEmailAndPassword(email, password);
            loginCreated = true;
            log(QStringLiteral("Account created successfully"));
            const std::optional<AuthUser> user = auth->currentUser();
            if (!user)
                throw Failure(kNoUserAfterSignUp);
            // Falls back to the typed, trimmed email when the user record has none.
            const QString userEmail = user->email.value_or(email);
            if (operatorFirst) {
                const QString id = co_await store->createOperatorEnterprise(user->uid, userEmail, enterpriseName);
                services->operatorSetup().recordOperatorEnterprise(id);
                partner = false;
            } else {
                co_await store->createEnterpriseForUser(user->uid, userEmail, enterpriseName);
            }
        } catch (const std::exception &e) {
            failed = true;
            failure = errorText(e);
        }
        // Still flagged as signing up, so that the gate does not refuse the
        // login meanwhile.
        if (failed && loginCreated)
            co_await removeNewLogin(auth);
    } else {
        try {
            if (!auth)
                throw Failure(kNoServices);
            co_await auth->signInWithEmailAndPassword(email, password);
            // A configured account goes straight on. Otherwise the founder path decides between
            // claiming a place and refusing.
            bool configured = co_await auth->hasEnterpriseConfigured();
            if (!configured) {
                AuthService::FounderVerification verification = co_await auth->founderVerification();
                // The place waiting for this account is taken with the
                // owner's code; a refused code signs the account out.
                if (verification == AuthService::FounderVerification::CodeWanted && !founderCode.isEmpty()) {
                    // Kept outside the handler because co_await cannot run in a catch block. Only
                    // a Failure is caught here; it is rethrown after sign-out so the outer catch
                    // reports its text.
                    std::optional<Failure> refused;
                    try {
                        co_await auth->claimFounderPlace(founderCode);
                        configured = co_await auth->hasEnterpriseConfigured();
                    } catch (const Failure &f) {
                        refused = f;
                    }
                    if (refused) {
                        co_await auth->signOut();
                        throw *refused;
                    }
                    // After a claim that left the account without an enterprise, the outcome is
                    // read again so the message matches the new state.
                    if (!configured)
                        verification = co_await auth->founderVerification();
                }
                // Any remaining outcome signs the account out and fails with the mapped message.
                // Its prefix can then reveal the founder-code field below.
                if (!configured) {
                    co_await auth->signOut();
                    const QString outboxDir = services ? services->outboxDir() : QString();
                    throw Failure(founderVerificationMessage(verification, outboxDir));
                }
            }
            log(QStringLiteral("Signed in successfully"));
            // Checked because the model may be gone after the awaits. If it is, isPartnerAccount
            // is not asked and partner stays false.
            if (self) {
                Q_EMIT self->successNotice(kSignInDone);
                partner = co_await auth->isPartnerAccount();
            }
        } catch (const std::exception &e) {
            failed = true;
            failure = errorText(e);
        }
    }

    // Example: a first sign-in gets the CodeWanted text. It starts with kPlaceWaits, so the field
    // appears, and the next submit sends the typed code.
    if (!signUp && self && !self->m_founderCodeShown && asksFounderCode(failure)) {
        self->m_founderCodeShown = true;
        Q_EMIT self->changed();
    }
    // The outcome is reported first; the kind check, busy, the sign-up flag and finally signedIn
    // follow in that order, so signedIn comes only after both flags are cleared.
    if (failed) {
        log(QStringLiteral("Auth error: ") + failure);
        if (self)
            self->showError(failure);
    } else if (signUp && self) {
        Q_EMIT self->successNotice(kSignUpDone);
    }
    // A finished or failed sign-up may change what the next sign-up creates, so the kind is read
    // again. The task is started and not awaited.
    if (signUp && self)
        self->checkSignUpKind();
    if (self)
        self->setBusy(false);
    if (self)
        self->setSignUpInProgress(false);
    if (!failed && self)
        Q_EMIT self->signedIn(partner);
}

// Needs only a non-empty trimmed email, with no format check. A failure shows the fixed
// kResetFailed text, while the real cause goes only to the log.
QCoro::Task<void> LoginPageModel::resetPassword()
{
    if (m_busy)
        co_return;
    const QString email = trimText(m_email);
    if (email.isEmpty()) {
        showError(kEmailFirst);
        co_return;
    }

    QPointer<LoginPageModel> self(this);
    AuthService *auth = m_context.auth;
    setBusy(true);
    bool sent = false;
    QString failure;
    try {
        if (!auth)
            throw Failure(kNoServices);
        co_await auth->resetPassword(email);
        sent = true;
    } catch (const std::exception &e) {
        failure = errorText(e);
    }
    if (sent) {
        log(QStringLiteral("Password reset email sent to: ") + email);
        if (self)
            Q_EMIT self->successNotice(self->resetSentText());
    } else {
        log(QStringLiteral("Password reset error: ") + failure);
        if (self)
            self->showError(kResetFailed);
    }
    if (self)
        self->setBusy(false);
}

QString LoginPageModel::resetSentText() const
{
    // No mail service on the embedded default: the message waits in the
    // outbox folder and says how to choose a new password.
    const QString outboxDir = m_context.services ? m_context.services->outboxDir() : QString();
    if (!outboxDir.isEmpty())
        return QStringLiteral(
                   "Aucun courriel n’est envoyé par cette installation\u00A0: le message de réinitialisation "
                   "est dans le dossier %1 et indique comment choisir un nouveau mot de passe.")
            .arg(QDir::toNativeSeparators(outboxDir));
    return kResetSent;
}

// Unknown gives an empty text, which the view can take as "show nothing".
QString LoginPageModel::signUpKindText() const
{
    switch (m_signUpKind) {
    case SignUpKind::Operator:
        return QStringLiteral("Premier compte de cette installation\u00A0: il crée l\u2019entreprise qui gère Brivane "
                              "Vedureve et ouvre sa console d\u2019entreprise.");
    case SignUpKind::Partner:
        return QStringLiteral("Ce compte crée une entreprise partenaire et ouvre l\u2019espace partenaire.");
    case SignUpKind::Unknown: break;
    }
    return QString();
}

// No services, or a failed check, leaves Unknown. The result is applied only if the model still
// exists and the kind changed.
QCoro::Task<void> LoginPageModel::checkSignUpKind()
{
    QPointer<LoginPageModel> self(this);
    PageServices *services = m_context.services;
    SignUpKind kind = SignUpKind::Unknown;
    if (services) {
        try {
            OperatorSetup &setup = services->operatorSetup();
            kind = co_await setup.signUpCreatesOperator() ? SignUpKind::Operator : SignUpKind::Partner;
        } catch (const std::exception &e) {
            log(QStringLiteral("Sign-up kind check failed: ") + errorText(e));
        }
    }
    if (!self || self->m_signUpKind == kind)
        co_return;
    self->m_signUpKind = kind;
    Q_EMIT self->changed();
}

// Flips the mode and clears the errors but keeps the typed texts. Entering sign-up starts a kind
// check without awaiting it.
void LoginPageModel::toggleMode()
{
    m_mode = isSignUp() ? Mode::SignIn : Mode::SignUp;
    if (isSignUp())
        checkSignUpKind();
    m_enterpriseNameError.clear();
    m_emailError.clear();
    m_passwordError.clear();
    m_confirmationError.clear();
    Q_EMIT changed();
}

// Before the first frame only the latest notice is kept; an earlier pending one is overwritten.
void LoginPageModel::showNotice(const QString &text)
{
    if (!m_frameShown) {
        m_notice = text;
        return;
    }
    showError(text);
}

// The held notice comes first. The constructor's message is then shown once; m_messageShown stops
// later calls from showing it again.
void LoginPageModel::firstFrameShown()
{
    m_frameShown = true;
    if (m_notice)
        showError(*std::exchange(m_notice, std::nullopt));
    if (!m_message || m_messageShown)
        return;
    m_messageShown = true;
    showRefusal(*m_message);
}

// The sign-out runs in the background and is not awaited. The error is shown at once, and the
// founder-code field appears if the message asks for it.
void LoginPageModel::showRefusal(const QString &message)
{
    if (m_context.auth)
        signOutQuietly(m_context.auth);
    if (asksFounderCode(message) && !m_founderCodeShown) {
        m_founderCodeShown = true;
        Q_EMIT changed();
    }
    showError(message);
}

// Emits changed only on a real change.
void LoginPageModel::setBusy(bool busy)
{
    if (m_busy == busy)
        return;
    m_busy = busy;
    Q_EMIT changed();
}

// Reported on its own signal rather than through changed.
void LoginPageModel::setSignUpInProgress(bool inProgress)
{
    if (m_signUpInProgress == inProgress)
        return;
    m_signUpInProgress = inProgress;
    Q_EMIT signUpInProgressChanged(inProgress);
}

// Stores the text as the last error before telling listeners.
void LoginPageModel::showError(const QString &text)
{
    m_lastError = text;
    Q_EMIT errorNotice(text);
}
