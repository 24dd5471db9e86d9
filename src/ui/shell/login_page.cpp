#include "shell/login_page.h"

#include "kit/spinner.h"
#include "kit/startup_probe.h"

#include "base/failure.h"
#include "base/text.h"
#include "kit/theme.h"
#include "services/operator_setup.h"

#include <QBoxLayout>
#include <QDebug>
#include <QDir>
#include <QEasingCurve>
#include <QEvent>
#include <QFrame>
#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QHideEvent>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QStyle>
#include <QTimer>
#include <QVariantAnimation>

#include <cmath>
#include <functional>
#include <mutex>
#include <optional>
#include <utility>

// ---------------------------------------------------------------------------
// Typing cycle

TypingCycle::TypingCycle(QObject *parent) : QObject(parent), m_timer(new QTimer(this))
{
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, &TypingCycle::step);
}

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

void TypingCycle::start()
{
    m_started = true;
    m_textIndex = 0;
    m_charIndex = 0;
    m_shown.clear();
    Q_EMIT shownTextChanged(m_shown);
    typeNextCharacter();
}

void TypingCycle::pause() { m_timer->stop(); }

void TypingCycle::resume()
{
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

void TypingCycle::schedule(Next next, int delayMs)
{
    m_next = next;
    m_timer->start(delayMs);
}

// ---------------------------------------------------------------------------
// Page model

namespace {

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

LoginPageModel::LoginPageModel(UiContext &context, std::optional<QString> message, QObject *parent)
    : QObject(parent), m_context(context), m_message(std::move(message)), m_typing(new TypingCycle(this))
{
}

namespace {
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

FirestoreService *LoginPageModel::firestore() const
{
    if (m_context.firestore)
        return m_context.firestore;
    return m_context.auth ? &m_context.auth->firestore() : nullptr;
}

QCoro::Task<void> LoginPageModel::submit()
{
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

    setBusy(true);
    if (signUp)
        setSignUpInProgress(true);

    bool failed = false;
    QString failure;
    bool partner = signUp;
    Backends *backends = m_context.backends;
    if (signUp) {
        bool loginCreated = false;
        try {
            if (!auth || !store)
                throw Failure(kNoServices);
            // Decided before the login exists: the first sign-up of an
            // embedded installation makes the operator's enterprise.
            bool operatorFirst = false;
            if (backends) {
                OperatorSetup setup(*backends);
                operatorFirst = co_await setup.signUpCreatesOperator();
            }
            co_await auth->signUpWithEmailAndPassword(email, password);
            loginCreated = true;
            log(QStringLiteral("Account created successfully"));
            const std::optional<AuthUser> user = auth->currentUser();
            if (!user)
                throw Failure(kNoUserAfterSignUp);
            const QString userEmail = user->email.value_or(email);
            if (operatorFirst) {
                const QString id = co_await store->createOperatorEnterprise(user->uid, userEmail, enterpriseName);
                OperatorSetup(*backends).recordOperatorEnterprise(id);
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
            const bool configured = co_await auth->hasEnterpriseConfigured();
            if (!configured) {
                co_await auth->signOut();
                throw Failure(kNoEnterpriseMessage);
            }
            log(QStringLiteral("Signed in successfully"));
            if (self) {
                Q_EMIT self->successNotice(kSignInDone);
                partner = co_await auth->isPartnerAccount();
            }
        } catch (const std::exception &e) {
            failed = true;
            failure = errorText(e);
        }
    }

    if (failed) {
        log(QStringLiteral("Auth error: ") + failure);
        if (self)
            self->showError(failure);
    } else if (signUp && self) {
        Q_EMIT self->successNotice(kSignUpDone);
    }
    if (signUp && self)
        self->checkSignUpKind();
    if (self)
        self->setBusy(false);
    if (signUp && self)
        self->setSignUpInProgress(false);
    if (!failed && self)
        Q_EMIT self->signedIn(partner);
}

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
    if (m_context.backends && !m_context.backends->outboxDir.isEmpty())
        return QStringLiteral("Aucun courriel n'est envoyé par cette installation : le message de réinitialisation "
                              "est dans le dossier %1 et indique comment choisir un nouveau mot de passe.")
            .arg(QDir::toNativeSeparators(m_context.backends->outboxDir));
    return kResetSent;
}

QString LoginPageModel::signUpKindText() const
{
    switch (m_signUpKind) {
    case SignUpKind::Operator:
        return QStringLiteral("Premier compte de cette installation : il crée l\u2019entreprise qui gère Brivane "
                              "Vedureve et ouvre sa console d\u2019entreprise.");
    case SignUpKind::Partner:
        return QStringLiteral("Ce compte crée une entreprise partenaire et ouvre l\u2019espace partenaire.");
    case SignUpKind::Unknown: break;
    }
    return QString();
}

QCoro::Task<void> LoginPageModel::checkSignUpKind()
{
    QPointer<LoginPageModel> self(this);
    Backends *backends = m_context.backends;
    SignUpKind kind = SignUpKind::Unknown;
    if (backends) {
        try {
            OperatorSetup setup(*backends);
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

void LoginPageModel::firstFrameShown()
{
    if (!m_message || m_messageShown)
        return;
    m_messageShown = true;
    showRefusal(*m_message);
}

void LoginPageModel::showRefusal(const QString &message)
{
    if (m_context.auth)
        signOutQuietly(m_context.auth);
    showError(message);
}

void LoginPageModel::setBusy(bool busy)
{
    if (m_busy == busy)
        return;
    m_busy = busy;
    Q_EMIT changed();
}

void LoginPageModel::setSignUpInProgress(bool inProgress)
{
    if (m_signUpInProgress == inProgress)
        return;
    m_signUpInProgress = inProgress;
    Q_EMIT signUpInProgressChanged(inProgress);
}

void LoginPageModel::showError(const QString &text)
{
    m_lastError = text;
    Q_EMIT errorNotice(text);
}

// ---------------------------------------------------------------------------
// Widgets

namespace {

const QColor kDarkGreen(0x02, 0x2C, 0x22);
const QColor kLightGreen(0xA7, 0xF3, 0xD0);
const QColor kHoverGreen(0x05, 0x96, 0x69);
constexpr int kCardMaxWidth = 440;
constexpr int kNarrowBrandHeight = 310;
constexpr int kGradientBand = 64;

// The branded panel's diagonal gradient over area.
void paintBrandBackground(QPainter &p, const QRect &area)
{
    QLinearGradient gradient(area.topLeft(), area.bottomRight());
    gradient.setColorAt(0, kDarkGreen);
    gradient.setColorAt(0.55, QColor(0x06, 0x5F, 0x46));
    gradient.setColorAt(1, theme::kAccent);
    // In bands: a gradient fill taller than about a hundred rows is shared
    // out to the painter's helper threads, and the first such fill starts
    // them, one by one.
    for (int y = area.top(); y <= area.bottom(); y += kGradientBand)
        p.fillRect(QRect(area.left(), y, area.width(), qMin(kGradientBand, area.bottom() + 1 - y)), gradient);
}

// The packaged logo, decoded and in the pixmaps' format; read once, by
// LoginPage::prepare() when the start-up ran it, else by the first page.
QImage logoImage()
{
    static std::mutex guard;
    static std::optional<QImage> image;
    const std::lock_guard lock(guard);
    if (!image) {
        // Read by the built-in PNG reader at once: left to find the format
        // itself, the reader first loads every image plugin of the system to
        // ask it.
        QImageReader reader(QStringLiteral(":/images/logo.png"), "png");
        reader.setAutoDetectImageFormat(false);
        image = reader.read().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    }
    return *image;
}

// The logo in its white square: the packaged image when the build carries
// one, else the brand's initial.
QPixmap logoPixmap(int size)
{
    const qreal ratio = qApp ? qApp->devicePixelRatio() : 1.0;
    QPixmap pm(QSize(size, size) * ratio);
    pm.setDevicePixelRatio(ratio);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal border = size >= 80 ? 3 : 2;
    const QRectF outer(border / 2, border / 2, size - border, size - border);
    p.setPen(QPen(kLightGreen, border));
    p.setBrush(Qt::white);
    p.drawRoundedRect(outer, size * 0.22, size * 0.22);

    const QImage image = logoImage();
    const QRectF inner = outer.adjusted(size * 0.14, size * 0.14, -size * 0.14, -size * 0.14);
    if (!image.isNull()) {
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        const QPixmap scaled = QPixmap::fromImage(
            image.scaled(inner.size().toSize() * ratio, Qt::KeepAspectRatio, Qt::SmoothTransformation));
        const QSizeF shown = QSizeF(scaled.size()) / ratio;
        p.drawPixmap(QRectF(inner.center() - QPointF(shown.width() / 2, shown.height() / 2), shown), scaled,
                     QRectF(QPointF(0, 0), QSizeF(scaled.size())));
    } else {
        p.setPen(theme::kAccent);
        p.setFont(theme::font(qRound(size * 0.5), QFont::Bold));
        p.drawText(outer, Qt::AlignCenter, QStringLiteral("B"));
    }
    return pm;
}

} // namespace

void LoginPage::prepare()
{
    logoImage();
}

namespace {

// The page's background alone (see LoginPage::makeCover).
class LoginCover : public QWidget {
public:
    explicit LoginCover(QWidget *parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("loginCover"));
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        if (width() >= LoginPage::kWideLayoutMinWidth) {
            const QRect brand(0, 0, width() / 2, height());
            paintBrandBackground(p, brand);
            p.fillRect(QRect(brand.right() + 1, 0, width() - brand.width(), height()), theme::kBackground);
        } else {
            const QRect brand(0, 0, width(), qMin(height(), kNarrowBrandHeight));
            paintBrandBackground(p, brand);
            p.fillRect(QRect(0, brand.bottom() + 1, width(), height() - brand.height()), theme::kBackground);
        }
    }
};

} // namespace

QWidget *LoginPage::makeCover(QWidget *parent)
{
    return new LoginCover(parent);
}

// The branded panel: the gradient, two slowly moving outlines, the logo,
// the name and the typed sentence with its caret.
class LoginBrandPanel : public QWidget {
public:
    explicit LoginBrandPanel(QWidget *parent)
        : QWidget(parent), m_ambient(new QVariantAnimation(this)), m_caret(new QTimer(this))
    {
        setObjectName(QStringLiteral("brandPanel"));
        m_logo = new QLabel(this);
        m_logo->setTextFormat(Qt::PlainText);
        m_logo->setAlignment(Qt::AlignCenter);
        m_name = new QLabel(QStringLiteral("Brivane"), this);
        m_name->setTextFormat(Qt::PlainText);
        m_surname = new QLabel(QStringLiteral("Vedureve"), this);
        m_surname->setTextFormat(Qt::PlainText);
        m_text = new QLabel(this);
        m_text->setTextFormat(Qt::PlainText);
        m_text->setObjectName(QStringLiteral("typedText"));
        m_text->setWordWrap(true);
        m_text->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        for (QLabel *label : {m_name, m_surname})
            label->setAlignment(Qt::AlignCenter);
        m_name->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
        m_surname->setStyleSheet(QStringLiteral("color: rgba(255, 255, 255, 0.82); background: transparent;"));
        m_text->setStyleSheet(QStringLiteral("color: white; background: transparent;"));

        m_layout = new QVBoxLayout(this);
        m_layout->addStretch(1);
        m_layout->addWidget(m_logo, 0, Qt::AlignHCenter);
        m_layout->addSpacing(20);
        m_layout->addWidget(m_name);
        m_layout->addWidget(m_surname);
        m_layout->addSpacing(28);
        m_layout->addWidget(m_text);
        m_layout->addStretch(1);

        m_ambient->setStartValue(0.0);
        m_ambient->setEndValue(1.0);
        m_ambient->setDuration(5200);
        m_ambient->setLoopCount(-1);
        connect(m_ambient, &QVariantAnimation::valueChanged, this, [this] { update(); });
        m_caret->setInterval(530);
        connect(m_caret, &QTimer::timeout, this, [this] {
            m_caretOn = !m_caretOn;
            showText();
        });
        // Sized by the page (setCompact), once it knows its width.
    }

    void setCompact(bool compact)
    {
        m_compact = compact;
        const int logo = compact ? 60 : 104;
        m_logo->setPixmap(logoPixmap(logo));
        m_logo->setFixedSize(logo, logo);
        m_name->setFont(theme::font(compact ? 30 : 52, QFont::Bold));
        m_surname->setFont(theme::font(compact ? 17 : 26, QFont::Light));
        m_text->setFont(theme::font(compact ? 14 : 18, QFont::Medium));
        const int margin = compact ? 20 : 56;
        m_layout->setContentsMargins(margin, margin / 2, margin, margin / 2);
        m_layout->itemAt(2)->spacerItem()->changeSize(0, compact ? 10 : 24);
        m_layout->itemAt(5)->spacerItem()->changeSize(0, compact ? 14 : 36);
        const int lines = compact ? 4 : 5;
        m_text->setFixedHeight(QFontMetrics(m_text->font()).lineSpacing() * lines + 4);
        m_layout->invalidate();
        resizeText();
    }

    void setTypedText(const QString &text)
    {
        m_typed = text;
        m_caretOn = true;
        showText();
    }

protected:
    void showEvent(QShowEvent *) override
    {
        m_ambient->start();
        m_caret->start();
    }
    void hideEvent(QHideEvent *) override
    {
        m_ambient->stop();
        m_caret->stop();
    }
    void resizeEvent(QResizeEvent *) override { resizeText(); }

    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        paintBrandBackground(p, rect());

        // Two outlines drifting on a slow loop.
        const qreal phase = m_ambient->currentValue().toDouble() * 2 * M_PI;
        const qreal unit = qMin(width(), height());
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(QColor(255, 255, 255, 38), 1.5));
        const qreal r1 = unit * 0.42;
        p.drawEllipse(QPointF(width() - unit * 0.08 + std::sin(phase) * unit * 0.04,
                              unit * 0.06 + std::cos(phase) * unit * 0.03),
                      r1, r1);
        p.setPen(QPen(QColor(255, 255, 255, 30), 1.5));
        const qreal r2 = unit * 0.3;
        p.drawEllipse(QPointF(unit * 0.04 - std::cos(phase) * unit * 0.035,
                              height() - unit * 0.02 + std::sin(phase) * unit * 0.04),
                      r2, r2);
    }

private:
    // The sentence keeps a readable measure on a wide panel: the label spans
    // the panel and pads its sides.
    void resizeText()
    {
        const QMargins outer = m_layout->contentsMargins();
        const int available = width() - outer.left() - outer.right();
        const int pad = qMax(0, (available - (m_compact ? 560 : 500)) / 2);
        m_text->setContentsMargins(pad, 0, pad, 0);
    }

    void showText()
    {
        // The caret keeps its place while blinking, so lines never reflow.
        m_text->setText(m_typed + (m_caretOn ? QStringLiteral("|") : QStringLiteral("\u2009")));
    }

    QVBoxLayout *m_layout;
    QLabel *m_logo;
    QLabel *m_name;
    QLabel *m_surname;
    QLabel *m_text;
    QVariantAnimation *m_ambient;
    QTimer *m_caret;
    QString m_typed;
    bool m_caretOn = true;
    bool m_compact = false;
};

// The form area: centres the card (at most kCardMaxWidth wide) and shifts it
// sideways during the entrance.
class LoginCardHost : public QWidget {
public:
    explicit LoginCardHost(QWidget *parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("formArea"));
        setAttribute(Qt::WA_StyledBackground);
        setStyleSheet(QStringLiteral("#formArea { background: %1; }").arg(theme::kBackground.name()));
        QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }

    // The card is made inside the host once the host has been painted
    // (see LoginPage::buildForm).
    void setCard(QWidget *card)
    {
        m_card = card;
        updateGeometry();
        place();
    }
    // Runs whenPainted once, just after the host's first frame.
    void setFirstPaintAction(std::function<void()> whenPainted) { m_firstPaint = std::move(whenPainted); }

    void setMargin(int margin)
    {
        m_margin = margin;
        updateGeometry();
        place();
    }
    void setOffset(int dx)
    {
        m_dx = dx;
        place();
    }

    QSize sizeHint() const override
    {
        const int w = kCardMaxWidth;
        return {w + 2 * m_margin, cardHeight(w) + 2 * m_margin};
    }
    QSize minimumSizeHint() const override
    {
        const int w = 300;
        return {w + 2 * m_margin, cardHeight(kCardMaxWidth) + 2 * m_margin};
    }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return cardHeight(cardWidth(width)) + 2 * m_margin; }

protected:
    bool event(QEvent *e) override
    {
        if (e->type() == QEvent::LayoutRequest) {
            updateGeometry();
            place();
        }
        return QWidget::event(e);
    }
    void resizeEvent(QResizeEvent *) override { place(); }
    void paintEvent(QPaintEvent *event) override
    {
        QWidget::paintEvent(event);
        if (m_firstPaint)
            QTimer::singleShot(0, this, std::exchange(m_firstPaint, {}));
    }

private:
    int cardWidth(int width) const { return qMax(0, qMin(kCardMaxWidth, width - 2 * m_margin)); }
    int cardHeight(int width) const
    {
        if (!m_card)
            return 0;
        const int h = m_card->hasHeightForWidth() ? m_card->heightForWidth(width) : -1;
        return h > 0 ? h : m_card->sizeHint().height();
    }
    void place()
    {
        if (!m_card)
            return;
        const int w = cardWidth(width());
        const int h = cardHeight(w);
        const int y = qMax(m_margin, (height() - h) / 2);
        m_card->setGeometry((width() - w) / 2 + m_dx, y, w, h);
    }

    QWidget *m_card = nullptr;
    std::function<void()> m_firstPaint;
    int m_margin = 32;
    int m_dx = 0;
};

// The page's scroll areas. The stock size hint measures the area's own
// font, for the size of an empty area, even when it holds a widget: before
// the page's first frame that loaded a typeface size that nothing shows.
class LoginScrollArea : public QScrollArea {
public:
    using QScrollArea::QScrollArea;
    QSize sizeHint() const override
    {
        const int frame = 2 * frameWidth();
        return (widget() ? widget()->sizeHint() : QSize(0, 0)) + QSize(frame, frame);
    }
};

// ---------------------------------------------------------------------------
// Page

LoginPage::LoginPage(UiContext &context, std::optional<QString> message, QWidget *parent)
    : QWidget(parent), m_model(new LoginPageModel(context, std::move(message), this))
{
    setObjectName(QStringLiteral("loginPage"));
    // Laid out at once for the window it will fill (its own size is not
    // known yet), so that it is not first built narrow then rebuilt wide;
    // each resize lays it out again for its actual width.
    const bool wide = (parent ? window() : this)->width() >= kWideLayoutMinWidth;

    // Every widget is made under its final parent, the frame before what it
    // holds: a widget with a style sheet that changes parent is styled
    // again with all it holds, and a scroll area given a filled widget
    // measures all of it at once; built the other way round the page took
    // several times as long to appear.
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_scroll = new LoginScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    outer->addWidget(m_scroll);
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("loginContent"));
    m_scroll->setWidget(content);
    m_columns = new QBoxLayout(QBoxLayout::LeftToRight, content);
    m_columns->setContentsMargins(0, 0, 0, 0);
    m_columns->setSpacing(0);
    m_brand = new LoginBrandPanel(content);
    m_columns->addWidget(m_brand);
    // Side by side the form scrolls on its own beside the panel; in one
    // column the form area moves into the page's scrolling column.
    m_formScroll = new LoginScrollArea(content);
    m_formScroll->setFrameShape(QFrame::NoFrame);
    m_formScroll->setWidgetResizable(true);
    m_formScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_columns->addWidget(m_formScroll);
    m_formArea = new LoginCardHost(content);
    if (wide)
        m_formScroll->setWidget(m_formArea);
    else
        m_columns->addWidget(m_formArea, 1);
    // The form's card is made just after the page's first frame: that
    // frame would show it fully transparent (its entrance starts from
    // nothing), and measuring its texts in five weights and sizes of the
    // typeface was most of the work before the window could appear.
    m_formArea->setFirstPaintAction([this] { buildForm(); });

    connect(m_model, &LoginPageModel::changed, this, &LoginPage::refresh);
    connect(m_model, &LoginPageModel::errorNotice, this, [this](const QString &text) { showNotice(text, true); });
    connect(m_model, &LoginPageModel::successNotice, this, [this](const QString &text) { showNotice(text, false); });
    connect(&m_model->typing(), &TypingCycle::shownTextChanged, this,
            [this](const QString &text) { m_brand->setTypedText(text); });

    applyLayout(wide);
    m_model->typing().start();
}

LoginPage::~LoginPage()
{
    // The typing cycle ends with the page, whatever holds the model.
    m_model->typing().pause();
}

QWidget *LoginPage::buildCard(QWidget *host)
{
    auto *card = new QFrame(host);
    card->setObjectName(QStringLiteral("loginCard"));
    card->setStyleSheet(QStringLiteral(
        "#loginCard { background: white; border: 1px solid %1; border-radius: 24px; }"
        "#loginCard QLabel { background: transparent; }"
        "#fieldBox { background: white; border: 1px solid %1; border-radius: 12px; }"
        "#fieldBox[focused=\"true\"] { border: 1px solid %2; }"
        "#fieldBox[invalid=\"true\"] { border: 1px solid %3; }"
        "#fieldBox QLineEdit { border: none; background: transparent; color: %4; padding: 0; }"
        "#fieldBox QPushButton { border: none; background: transparent; }"
        "QPushButton#link { border: none; background: transparent; color: %2; padding: 2px 0; }"
        "QPushButton#link:hover { color: %5; text-decoration: underline; }"
        "QPushButton#link:disabled { color: #94A3B8; }"
        "QPushButton#submitButton { background: %2; color: white; border: none; border-radius: 12px; }"
        "QPushButton#submitButton:hover { background: %5; }"
        "QPushButton#submitButton:pressed { background: #047857; }"
        "QPushButton#submitButton:disabled { background: %2; }")
                            .arg(theme::kBorder.name(), theme::kAccent.name(), theme::kError.name(),
                                 theme::kText.name(), kHoverGreen.name()));

    auto *layout = new QVBoxLayout(card);
    layout->setContentsMargins(36, 36, 36, 32);
    layout->setSpacing(0);
    layout->addWidget(buildHeader(card));
    layout->addSpacing(28);

    m_enterpriseField = buildTextField(card, QStringLiteral("Nom de l’entreprise"), QStringLiteral("Ex. Taldrin LLC"),
                                       QStringLiteral("business"), false);
    m_emailField = buildTextField(card, QStringLiteral("Adresse Email"), QStringLiteral("Entrez votre email"),
                                  QStringLiteral("mail_outline"), false);
    m_emailField.edit->setInputMethodHints(Qt::ImhEmailCharactersOnly | Qt::ImhNoAutoUppercase);
    m_passwordField = buildTextField(card, QStringLiteral("Mot de passe"), QStringLiteral("Entrez votre mot de passe"),
                                     QStringLiteral("lock_outline"), true);
    m_confirmationField = buildTextField(card, QStringLiteral("Confirmer le mot de passe"),
                                         QStringLiteral("Répétez votre mot de passe"), QStringLiteral("lock_reset"),
                                         true);
    for (Field *f : {&m_enterpriseField, &m_emailField, &m_passwordField, &m_confirmationField})
        layout->addWidget(f->root);

    connect(m_enterpriseField.edit, &QLineEdit::textChanged, m_model, &LoginPageModel::setEnterpriseName);
    connect(m_emailField.edit, &QLineEdit::textChanged, m_model, &LoginPageModel::setEmail);
    connect(m_passwordField.edit, &QLineEdit::textChanged, m_model, &LoginPageModel::setPassword);
    connect(m_confirmationField.edit, &QLineEdit::textChanged, m_model, &LoginPageModel::setConfirmation);
    connect(m_passwordField.eye, &QPushButton::clicked, m_model, &LoginPageModel::togglePasswordHidden);
    connect(m_confirmationField.eye, &QPushButton::clicked, m_model, &LoginPageModel::toggleConfirmationHidden);

    m_forgotLink = new QPushButton(QStringLiteral("Mot de passe oublié?"), card);
    m_forgotLink->setObjectName(QStringLiteral("link"));
    m_forgotLink->setFont(theme::font(13, QFont::DemiBold));
    m_forgotLink->setCursor(Qt::PointingHandCursor);
    connect(m_forgotLink, &QPushButton::clicked, m_model, [this] { m_model->resetPassword(); });
    layout->addWidget(m_forgotLink, 0, Qt::AlignRight);
    layout->addSpacing(20);

    layout->addWidget(buildSubmitButton(card));
    layout->addSpacing(20);
    layout->addWidget(buildAuthToggle(card), 0, Qt::AlignHCenter);
    return card;
}

QWidget *LoginPage::buildHeader(QWidget *card)
{
    auto *header = new QWidget(card);
    auto *column = new QVBoxLayout(header);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *badgeRow = new QHBoxLayout;
    badgeRow->setSpacing(8);
    auto *square = new QFrame(header);
    square->setFixedSize(10, 10);
    square->setStyleSheet(QStringLiteral("background: %1; border-radius: 3px;").arg(theme::kAccent.name()));
    auto *badge = new QLabel(QStringLiteral("ESPACE SÉCURISÉ"), header);
    badge->setTextFormat(Qt::PlainText);
    QFont badgeFont = theme::font(12, QFont::Bold);
    badgeFont.setLetterSpacing(QFont::AbsoluteSpacing, 1.2);
    badge->setFont(badgeFont);
    badge->setStyleSheet(QStringLiteral("color: %1;").arg(theme::kAccent.name()));
    badgeRow->addWidget(square);
    badgeRow->addWidget(badge);
    badgeRow->addStretch(1);
    column->addLayout(badgeRow);
    column->addSpacing(18);

    m_title = new QLabel(header);
    m_title->setTextFormat(Qt::PlainText);
    m_title->setObjectName(QStringLiteral("title"));
    m_title->setFont(theme::font(30, QFont::Bold));
    m_title->setStyleSheet(QStringLiteral("color: %1;").arg(theme::kText.name()));
    column->addWidget(m_title);
    column->addSpacing(8);

    m_subtitle = new QLabel(header);
    m_subtitle->setTextFormat(Qt::PlainText);
    m_subtitle->setObjectName(QStringLiteral("subtitle"));
    m_subtitle->setWordWrap(true);
    m_subtitle->setFont(theme::font(14));
    m_subtitle->setStyleSheet(QStringLiteral("color: %1;").arg(theme::kMutedText.name()));
    column->addWidget(m_subtitle);
    m_signUpKind = new QLabel(header);
    m_signUpKind->setTextFormat(Qt::PlainText);
    m_signUpKind->setObjectName(QStringLiteral("signUpKind"));
    m_signUpKind->setWordWrap(true);
    m_signUpKind->setFont(theme::font(13, QFont::Medium));
    m_signUpKind->setStyleSheet(QStringLiteral("color: #047857; background: #ECFDF5; border-left: 3px solid #10B981;"
                                               " padding: 8px 10px;"));
    column->addSpacing(10);
    column->addWidget(m_signUpKind);
    return header;
}

LoginPage::Field LoginPage::buildTextField(QWidget *card, const QString &label, const QString &hint, const QString &icon,
                                           bool secret)
{
    Field f;
    f.root = new QWidget(card);
    auto *column = new QVBoxLayout(f.root);
    column->setContentsMargins(0, 0, 0, 16);
    column->setSpacing(8);

    auto *caption = new QLabel(label, f.root);
    caption->setTextFormat(Qt::PlainText);
    caption->setFont(theme::font(13, QFont::DemiBold));
    caption->setStyleSheet(QStringLiteral("color: %1;").arg(theme::kText.name()));
    column->addWidget(caption);

    f.box = new QFrame(f.root);
    f.box->setObjectName(QStringLiteral("fieldBox"));
    f.box->setFixedHeight(50);
    auto *row = new QHBoxLayout(f.box);
    row->setContentsMargins(14, 0, 8, 0);
    row->setSpacing(10);
    row->addWidget(new theme::IconLabel(icon, 20, theme::kMutedText, f.box));

    f.edit = new QLineEdit(f.box);
    f.edit->setPlaceholderText(hint);
    f.edit->setFont(theme::font(15));
    QPalette palette = f.edit->palette();
    palette.setColor(QPalette::PlaceholderText, QColor(0x94, 0xA3, 0xB8));
    f.edit->setPalette(palette);
    f.edit->setAccessibleName(label);
    f.edit->installEventFilter(this);
    row->addWidget(f.edit, 1);
    connect(f.edit, &QLineEdit::returnPressed, m_model, [this] { m_model->submit(); });

    if (secret) {
        f.eye = new QPushButton(f.box);
        f.eye->setFixedSize(34, 34);
        f.eye->setIconSize(QSize(20, 20));
        f.eye->setCursor(Qt::PointingHandCursor);
        f.eye->setFocusPolicy(Qt::NoFocus);
        row->addWidget(f.eye);
    }
    column->addWidget(f.box);

    f.error = new QLabel(f.root);
    f.error->setTextFormat(Qt::PlainText);
    f.error->setWordWrap(true);
    f.error->setFont(theme::font(12, QFont::Medium));
    f.error->setStyleSheet(QStringLiteral("color: %1;").arg(theme::kError.name()));
    f.error->hide();
    column->addWidget(f.error);
    return f;
}

QPushButton *LoginPage::buildSubmitButton(QWidget *card)
{
    m_submit = new QPushButton(card);
    m_submit->setObjectName(QStringLiteral("submitButton"));
    m_submit->setFixedHeight(52);
    m_submit->setFont(theme::font(16, QFont::DemiBold));
    m_submit->setCursor(Qt::PointingHandCursor);
    auto *row = new QHBoxLayout(m_submit);
    row->setContentsMargins(0, 0, 0, 0);
    m_spinner = new Spinner(m_submit);
    m_spinner->hide();
    row->addWidget(m_spinner, 0, Qt::AlignCenter);
    connect(m_submit, &QPushButton::clicked, m_model, [this] { m_model->submit(); });
    return m_submit;
}

QWidget *LoginPage::buildAuthToggle(QWidget *card)
{
    auto *toggle = new QWidget(card);
    auto *row = new QHBoxLayout(toggle);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    m_togglePrompt = new QLabel(toggle);
    m_togglePrompt->setTextFormat(Qt::PlainText);
    m_togglePrompt->setFont(theme::font(14));
    m_togglePrompt->setStyleSheet(QStringLiteral("color: %1;").arg(theme::kMutedText.name()));
    m_toggleLink = new QPushButton(toggle);
    m_toggleLink->setObjectName(QStringLiteral("link"));
    m_toggleLink->setFont(theme::font(14, QFont::Bold));
    m_toggleLink->setCursor(Qt::PointingHandCursor);
    connect(m_toggleLink, &QPushButton::clicked, m_model, &LoginPageModel::toggleMode);
    row->addWidget(m_togglePrompt);
    row->addWidget(m_toggleLink);
    return toggle;
}

void LoginPage::applyLayout(bool wide)
{
    if (m_layoutApplied && wide == m_wide)
        return;
    m_layoutApplied = true;
    m_wide = wide;
    m_brand->setCompact(!wide);
    QSizePolicy area(QSizePolicy::Expanding, QSizePolicy::Expanding);
    area.setHeightForWidth(true);
    m_formArea->setSizePolicy(area);
    if (wide) {
        // Side by side, half each, the panel as tall as the page.
        m_columns->setDirection(QBoxLayout::LeftToRight);
        m_brand->setMinimumHeight(0);
        m_brand->setMaximumHeight(QWIDGETSIZE_MAX);
        m_brand->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Expanding);
        m_formScroll->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Expanding);
        if (m_formScroll->widget() != m_formArea) {
            m_columns->removeWidget(m_formArea);
            m_formScroll->setWidget(m_formArea);
        }
        m_formScroll->show();
        m_columns->setStretch(0, 1);
        m_columns->setStretch(1, 1);
        m_formArea->setMargin(32);
    } else {
        // One scrolling column, the panel on top.
        m_columns->setDirection(QBoxLayout::TopToBottom);
        m_brand->setFixedHeight(kNarrowBrandHeight);
        m_brand->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        if (m_formScroll->widget() == m_formArea) {
            m_formScroll->takeWidget();
            m_columns->addWidget(m_formArea, 1);
        }
        m_formScroll->hide();
        m_columns->setStretch(0, 0);
        m_formArea->setMargin(24);
    }
    m_formArea->show();
}

void LoginPage::resizeEvent(QResizeEvent *event)
{
    applyLayout(width() >= kWideLayoutMinWidth);
    QWidget::resizeEvent(event);
}

void LoginPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_model->typing().resume();
    if (m_shownOnce)
        return;
    m_shownOnce = true;
    // After the first frame: a page given a message signs the account out
    // and shows the message.
    QTimer::singleShot(0, this, [this] { m_model->firstFrameShown(); });
}

void LoginPage::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    if (!event->spontaneous())
        m_model->typing().pause();
}

bool LoginPage::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) {
        for (Field *f : {&m_enterpriseField, &m_emailField, &m_passwordField, &m_confirmationField}) {
            if (f->edit == watched) {
                f->box->setProperty("focused", event->type() == QEvent::FocusIn);
                f->box->style()->unpolish(f->box);
                f->box->style()->polish(f->box);
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

void LoginPage::buildForm()
{
    if (m_card)
        return;
    m_card = buildCard(m_formArea);
    m_formArea->setCard(m_card);
    refresh();
    m_card->show();
    startEntrance();
    StartupProbe::mark("sign-in form");
    Q_EMIT formBuilt();
}

void LoginPage::startEntrance()
{
    auto *fade = new QGraphicsOpacityEffect(m_card);
    fade->setOpacity(0);
    m_card->setGraphicsEffect(fade);
    m_entrance = new QVariantAnimation(this);
    m_entrance->setStartValue(0.0);
    m_entrance->setEndValue(1.0);
    m_entrance->setDuration(1000);
    connect(m_entrance, &QVariantAnimation::valueChanged, this, [this, fade](const QVariant &value) {
        const qreal t = value.toDouble();
        fade->setOpacity(QEasingCurve(QEasingCurve::OutQuad).valueForProgress(t));
        const qreal slide = QEasingCurve(QEasingCurve::OutCubic).valueForProgress(t);
        m_formArea->setOffset(qRound(0.3 * m_card->width() * (1 - slide)));
    });
    connect(m_entrance, &QVariantAnimation::finished, this, [this] {
        m_formArea->setOffset(0);
        m_card->setGraphicsEffect(nullptr); // sharper and cheaper without it
    });
    m_entrance->start(QAbstractAnimation::DeleteWhenStopped);
}

void LoginPage::showFieldError(Field &field, const QString &message)
{
    field.error->setText(message);
    field.error->setVisible(!message.isEmpty());
    const bool invalid = !message.isEmpty();
    if (field.box->property("invalid").toBool() != invalid) {
        field.box->setProperty("invalid", invalid);
        field.box->style()->unpolish(field.box);
        field.box->style()->polish(field.box);
    }
}

void LoginPage::refresh()
{
    if (!m_card)
        return;
    const bool signUp = m_model->isSignUp();
    const bool busy = m_model->isBusy();

    m_title->setText(signUp ? QStringLiteral("Créer un compte") : QStringLiteral("Bon retour"));
    m_subtitle->setText(signUp ? QStringLiteral("Entrez vos détails pour commencer avec Brivane Vedureve")
                               : QStringLiteral("Entrez vos identifiants pour accéder à votre compte"));
    m_signUpKind->setText(m_model->signUpKindText());
    m_signUpKind->setVisible(signUp && !m_model->signUpKindText().isEmpty());
    m_enterpriseField.root->setVisible(signUp);
    m_confirmationField.root->setVisible(signUp);
    m_forgotLink->setVisible(!signUp);
    m_forgotLink->setEnabled(!busy);

    m_submit->setText(busy ? QString() : signUp ? QStringLiteral("Créer un compte") : QStringLiteral("Se connecter"));
    m_submit->setEnabled(!busy);
    m_spinner->setVisible(busy);
    m_togglePrompt->setText(signUp ? QStringLiteral("Vous avez déjà un compte? ")
                                   : QStringLiteral("Vous n'avez pas de compte? "));
    m_toggleLink->setText(signUp ? QStringLiteral("Se connecter") : QStringLiteral("S'inscrire"));

    const std::pair<Field *, bool> secrets[] = {{&m_passwordField, m_model->passwordHidden()},
                                                {&m_confirmationField, m_model->confirmationHidden()}};
    for (const auto &[field, hidden] : secrets) {
        field->edit->setEchoMode(hidden ? QLineEdit::Password : QLineEdit::Normal);
        // An open eye while the text is hidden, a crossed one while shown.
        field->eye->setIcon(theme::icon(hidden ? QStringLiteral("visibility") : QStringLiteral("visibility_off"), 20,
                                        theme::kMutedText));
        field->eye->setToolTip(hidden ? QStringLiteral("Afficher") : QStringLiteral("Masquer"));
    }

    // The model holds the typed texts; an edit follows it when they differ
    // (the texts were set through the model).
    const std::pair<QLineEdit *, QString> texts[] = {{m_enterpriseField.edit, m_model->enterpriseName()},
                                                     {m_emailField.edit, m_model->email()},
                                                     {m_passwordField.edit, m_model->password()},
                                                     {m_confirmationField.edit, m_model->confirmation()}};
    for (const auto &[edit, text] : texts)
        if (edit->text() != text)
            edit->setText(text);

    showFieldError(m_enterpriseField, m_model->enterpriseNameError());
    showFieldError(m_emailField, m_model->emailError());
    showFieldError(m_passwordField, m_model->passwordError());
    showFieldError(m_confirmationField, m_model->confirmationError());
}

void LoginPage::showNotice(const QString &text, bool error)
{
    // A floating notice at the bottom of the window, above whatever page
    // comes next; a new one takes the place of the last.
    QWidget *window = this->window();
    const auto previous = window->findChildren<QFrame *>(QStringLiteral("loginNotice"), Qt::FindDirectChildrenOnly);
    for (QFrame *old : previous)
        old->deleteLater();

    auto *bar = new QFrame(window);
    bar->setObjectName(QStringLiteral("loginNotice"));
    bar->setAttribute(Qt::WA_StyledBackground);
    bar->setStyleSheet(QStringLiteral("#loginNotice { background: %1; border: none; border-radius: 0; }"
                                      "#loginNotice QLabel { color: white; background: transparent; }")
                           .arg(error ? theme::kError.name() : theme::kAccent.name()));
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(16, 14, 16, 14);
    row->setSpacing(12);
    row->addWidget(new theme::IconLabel(error ? QStringLiteral("error_outline") : QStringLiteral("check_circle"), 22,
                                        Qt::white),
                   0, Qt::AlignTop);
    auto *label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFont(theme::font(14, QFont::Medium));
    row->addWidget(label, 1);

    const int width = qMax(200, qMin(600, window->width() - 48));
    bar->setFixedWidth(width);
    bar->adjustSize();
    bar->move((window->width() - width) / 2, window->height() - bar->height() - 24);
    bar->show();
    bar->raise();
    QTimer::singleShot(4000, bar, &QObject::deleteLater);
}
