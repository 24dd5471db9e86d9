/*
 * Builds the partner's pending screen and the loading skeleton. The pending view stacks a dark
 * band, a confirmation frame and a form (enterprise name, e-mail, a contact card with a call
 * button, the request field and a WhatsApp send button). Its widgets read the model when built and
 * write typed text back on every edit, while applyFlags(), called at construction and by the page
 * on each change of the model, chooses between form and confirmation and gives the send button its
 * busy look. The buttons call the model's actions directly, which report back only through the
 * model's flags and notices. The skeleton paints placeholder blocks in the dashboard's sections,
 * with a looping animation sweeping a highlight across all of them.
 */
#include "partner_home/partner_pending_view.h"

#include "kit/keyboard_focus.h"
#include "kit/spinner.h"
#include "kit/section_chrome.h"
#include "kit/theme.h"
#include "partner_home/home_pieces.h"
#include "partner_home/partner_home_model.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace {

using homepieces::label;

// WhatsApp's own green for the request button, hovered and disabled.
const QColor kWhatsApp(0x12, 0x8C, 0x7E);
const QColor kWhatsAppHover(0x0F, 0x7A, 0x6E);
const QColor kWhatsAppDisabled(0x5F, 0xAF, 0xA5);

// A field that capitalises the first letter of each sentence as it is typed.
class RequestField : public QPlainTextEdit {
public:
    using QPlainTextEdit::QPlainTextEdit;

protected:
    // The replacement event keeps the key code and modifiers and changes only the text, so typing
    // "ok. merci" gives "Ok. Merci"; events carrying more than one character, and text arriving
    // some other way such as a paste, pass unchanged.
    void keyPressEvent(QKeyEvent *event) override
    {
        const QString typed = event->text();
        if (typed.size() == 1 && typed.at(0).isLower() && startsSentence()) {
            QKeyEvent upper(event->type(), event->key(), event->modifiers(), typed.toUpper());
            QPlainTextEdit::keyPressEvent(&upper);
            return;
        }
        QPlainTextEdit::keyPressEvent(event);
    }

private:
    bool startsSentence() const
    {
        // Only the text before the caret counts, trimmed, so spaces after a full stop still start
        // a sentence: after "Bonjour.  " the next lowercase letter is raised, and so is the first
        // letter in an empty field.
        const QString before = toPlainText().left(textCursor().position()).trimmed();
        return before.isEmpty() || before.endsWith(u'.') || before.endsWith(u'!') || before.endsWith(u'?');
    }
};

} // namespace

QString PartnerPendingView::confirmationText()
{
    return QStringLiteral("Demande transmise. WhatsApp est ouvert avec votre message prérempli : envoyez-le pour "
                          "démarrer la discussion. Notre équipe vous répondra humainement dans cette conversation et "
                          "vous pourrez poursuivre les échanges là-bas.");
}

PartnerPendingView::PartnerPendingView(PartnerHomeModel &model, QWidget *parent) : QWidget(parent), m_model(model)
{
    setObjectName(QStringLiteral("partnerPending"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(18);

    QHBoxLayout *bandRow = nullptr;
    // darkBand hands back its row layout through bandRow; the texts take it with stretch 1,
    // pushing the icon to the right edge.
    QFrame *band = homepieces::darkBand(QStringLiteral("pendingBand"), this, &bandRow);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(6);
    texts->addWidget(label(QStringLiteral("CONFIGURATION DE VOTRE ESPACE"), 11, QFont::Bold,
                           theme::hex(theme::kAccent300), band));
    texts->addWidget(label(QStringLiteral("Préparons votre espace de gestion"), 24, QFont::ExtraBold,
                           theme::hex(theme::kWhite), band));
    texts->addWidget(label(QStringLiteral("Décrivez votre activité et vos besoins. Notre équipe vous répondra "
                                          "directement sur WhatsApp."),
                           14, QFont::Normal, theme::hex(theme::kAccent100), band));
    bandRow->addLayout(texts, 1);
    bandRow->addWidget(new theme::IconLabel(QStringLiteral("support_agent"), 48, theme::kAccent300, band), 0,
                       Qt::AlignVCenter);
    column->addWidget(band);

    // The confirmation is always built but shown only once the request has been sent, as decided
    // in applyFlags().
    auto *confirmation = new QFrame(this);
    confirmation->setObjectName(QStringLiteral("requestConfirmation"));
    confirmation->setStyleSheet(QStringLiteral("QFrame#requestConfirmation { background: %1; border: 1px solid %2; }")
                                    .arg(theme::hex(theme::kAccent50), theme::hex(theme::kAccent200)));
    auto *confirmRow = new QHBoxLayout(confirmation);
    confirmRow->setContentsMargins(18, 16, 18, 16);
    confirmRow->setSpacing(12);
    confirmRow->addWidget(new theme::IconLabel(QStringLiteral("check_circle"), 26, theme::kAccent, confirmation), 0,
                          Qt::AlignTop);
    confirmRow->addWidget(label(confirmationText(), 14, QFont::Medium, theme::hex(theme::kAccent700), confirmation), 1);
    m_confirmation = confirmation;
    column->addWidget(confirmation);

    // The form and the confirmation sit in the same column; applyFlags() keeps exactly one of them
    // visible.
    buildForm();
    column->addWidget(m_form);
    column->addStretch();
    // The flags live in the model, so a view rebuilt after sending opens straight on the
    // confirmation.
    applyFlags();
}

void PartnerPendingView::buildForm()
{
    m_form = new QWidget(this);
    auto *column = new QVBoxLayout(m_form);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);
    // The name and e-mail are read once; a later change in the model shows only when the page
    // builds a new view.
    auto *name = label(m_model.enterpriseNameText(), 18, QFont::Bold, theme::hex(theme::kText), m_form);
    name->setObjectName(QStringLiteral("pendingEnterprise"));
    column->addWidget(name);
    auto *email = label(m_model.userEmailText(), 13, QFont::Normal, theme::hex(theme::kMutedText), m_form);
    email->setObjectName(QStringLiteral("pendingEmail"));
    column->addWidget(email);

    auto *contact = new QFrame(m_form);
    contact->setObjectName(QStringLiteral("contactCard"));
    contact->setStyleSheet(QStringLiteral("QFrame#contactCard { background: white; border: 1px solid %1; }")
                               .arg(theme::hex(theme::kBorder)));
    auto *contactColumn = new QVBoxLayout(contact);
    contactColumn->setContentsMargins(20, 18, 20, 18);
    contactColumn->setSpacing(8);
    contactColumn->addWidget(label(QStringLiteral("ÉCHANGE DIRECT AVEC NOTRE ÉQUIPE"), 11, QFont::Bold,
                                   theme::hex(theme::kAccent), contact));
    contactColumn->addWidget(label(QStringLiteral("Un besoin urgent ou un rendez-vous à organiser ?"), 16, QFont::Bold,
                                   theme::hex(theme::kText), contact));
    contactColumn->addWidget(label(QStringLiteral("Appelez-nous directement ou écrivez-nous sur WhatsApp. Nous "
                                                  "pouvons échanger par appel, en face à face ou convenir d’un "
                                                  "rendez-vous."),
                                   13, QFont::Normal, theme::hex(theme::kSlate600), contact));
    auto *phoneRow = new QHBoxLayout;
    phoneRow->setSpacing(10);
    // The number with its icon, when the installation names one.
    const QString number = m_model.supportPhoneText();
    // A blank or whitespace-only number shows neither icon nor label; the stretch keeps the call
    // button pushed to the right, and the button stays.
    if (!number.trimmed().isEmpty()) {
        phoneRow->addWidget(new theme::IconLabel(QStringLiteral("phone"), 20, theme::kAccent, contact));
        auto *phone = label(number, 15, QFont::Bold, theme::hex(theme::kText), contact);
        phone->setObjectName(QStringLiteral("supportPhone"));
        phoneRow->addWidget(phone, 1);
    } else {
        phoneRow->addStretch(1);
    }
    m_call = section::actionButton(QStringLiteral("call"), QStringLiteral("Appeler"), theme::kAccent, 18, true);
    m_call->setParent(contact);
    m_call->setObjectName(QStringLiteral("callButton"));
    // The handlers capture the model, not the view, and use this as their context, so the
    // connections end with the view.
    PartnerHomeModel *model = &m_model;
    connect(m_call, &QPushButton::clicked, this, [model] { model->callConfigurationTeam(); });
    phoneRow->addWidget(m_call);
    contactColumn->addLayout(phoneRow);
    column->addWidget(contact);

    column->addWidget(label(QStringLiteral("DÉCRIVEZ VOTRE DEMANDE"), 11, QFont::Bold, theme::hex(theme::kMutedText),
                            m_form));
    m_field = new RequestField(m_form);
    m_field->setObjectName(QStringLiteral("requestField"));
    theme::markFocusWithin(m_field);
    m_field->setPlaceholderText(
        QStringLiteral("Présentez votre activité, ce que vous souhaitez gérer, vos difficultés et vos priorités..."));
    // Restores text typed in an earlier view over the same model; this runs before the textChanged
    // connection, so restoring does not write the text back.
    m_field->setPlainText(m_model.requestText());
    m_field->setFont(theme::font(14));
    const int line = m_field->fontMetrics().lineSpacing();
    // The field is held between 7 and 12 lines plus 20 px for padding and border: with a line
    // spacing of 20 px, between 160 and 260 px.
    m_field->setMinimumHeight(line * 7 + 20);
    m_field->setMaximumHeight(line * 12 + 20);
    m_field->setStyleSheet(QStringLiteral("QPlainTextEdit#requestField { background: white; border: 1px solid "
                                          "%1; padding: 8px; color: %2; }"
                                          "QPlainTextEdit#requestField[focusWithin=\"true\"] { border: 2px solid %3; }")
                               .arg(theme::hex(theme::kSlate300), theme::hex(theme::kText),
                                    theme::hex(theme::kAccent)));
    QPointer<PartnerHomeModel> holder(&m_model);
    QPlainTextEdit *field = m_field;
    // Each edit copies the whole plain text into the model, so the model always holds what the
    // field shows; the context is the field and the QPointer skips a model already gone.
    connect(m_field, &QPlainTextEdit::textChanged, m_field, [holder, field] {
        if (holder)
            holder->setRequestText(field->toPlainText());
    });
    column->addWidget(m_field);

    m_send = new QPushButton(m_form);
    m_send->setObjectName(QStringLiteral("requestButton"));
    m_send->setFixedHeight(52);
    m_send->setCursor(Qt::PointingHandCursor);
    m_send->setStyleSheet(QStringLiteral("QPushButton#requestButton { background: %1; border: none; }"
                                         "QPushButton#requestButton:hover { background: %2; }"
                                         "QPushButton#requestButton:disabled { background: %3; }")
                              .arg(theme::hex(kWhatsApp), theme::hex(kWhatsAppHover), theme::hex(kWhatsAppDisabled)));
    // The button's face is a layout of spinner, icon and label; each is made transparent to the
    // mouse below, so a click anywhere lands on the button.
    auto *inner = new QHBoxLayout(m_send);
    inner->setContentsMargins(16, 0, 16, 0);
    inner->setSpacing(10);
    inner->addStretch();
    m_sendSpinner = new Spinner(m_send, 18, Qt::white, 2);
    m_sendIcon = new theme::IconLabel(QStringLiteral("chat"), 20, Qt::white, m_send);
    m_sendLabel = new QLabel(m_send);
    m_sendLabel->setTextFormat(Qt::PlainText);
    m_sendLabel->setFont(theme::font(14, QFont::Bold));
    m_sendLabel->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
    for (QWidget *w : {m_sendSpinner, static_cast<QWidget *>(m_sendIcon), static_cast<QWidget *>(m_sendLabel)}) {
        w->setAttribute(Qt::WA_TransparentForMouseEvents);
        inner->addWidget(w);
    }
    inner->addStretch();
    m_send->setMinimumWidth(inner->sizeHint().width());
    // The returned task is not kept here; progress and outcome come back through requestSending(),
    // requestSent() and the model's notices.
    connect(m_send, &QPushButton::clicked, this, [model] { model->sendConfigurationRequest(); });
    column->addWidget(m_send);
    column->addWidget(label(QStringLiteral("Vos informations de compte et d’entreprise seront incluses. Un membre de "
                                           "notre équipe vous répondra humainement dans la conversation WhatsApp."),
                            12, QFont::Normal, theme::hex(theme::kMutedText), m_form));
}

// isHidden() rather than isVisible(), so the answer reflects the flag even while the view itself
// is not on screen.
bool PartnerPendingView::showsConfirmation() const { return !m_confirmation->isHidden(); }

void PartnerPendingView::applyFlags()
{
    const bool sent = m_model.requestSent();
    // A sent request hides the whole form, field and buttons included.
    m_confirmation->setVisible(sent);
    m_form->setVisible(!sent);
    const bool sending = m_model.requestSending();
    // While sending, the button is disabled against repeated requests, and the spinner takes the
    // icon's place.
    m_send->setEnabled(!sending);
    m_sendSpinner->setVisible(sending);
    m_sendIcon->setVisible(!sending);
    m_sendLabel->setText(sending ? QStringLiteral("OUVERTURE DE WHATSAPP...")
                                 : QStringLiteral("CONTACTER L’ÉQUIPE SUR WHATSAPP"));
}

// ================================================================ skeleton

PartnerSkeleton::PartnerSkeleton(QWidget *parent) : QWidget(parent), m_animation(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("partnerSkeleton"));
    m_animation->setStartValue(0.0);
    m_animation->setEndValue(1.0);
    m_animation->setDuration(kSweepMs);
    // A loop count of -1 repeats the sweep from 0 to 1 for as long as the skeleton exists; the
    // animation is its child and stops with it.
    m_animation->setLoopCount(-1);
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_sweep = v.toDouble();
        update();
    });
    m_animation->start();
    // Reserves the full height of the dashboard-shaped outline, so the scroll area has the page's
    // length while loading.
    setMinimumHeight(sizeHint().height());
}

// Four sections of 150, 390, 72 and 250 px with three gaps of 18 px give 916 px; the 920 px width
// matches the page's widest column.
QSize PartnerSkeleton::sizeHint() const { return QSize(920, 150 + 18 + 390 + 18 + 72 + 18 + 250); }

void PartnerSkeleton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const double w = width();
    // The highlight: a band of white sweeping over the grey.
    QLinearGradient shine(-w + m_sweep * 2 * w, 0, m_sweep * 2 * w, 0);
    shine.setColorAt(0, theme::kBorder);
    shine.setColorAt(0.5, Qt::white);
    shine.setColorAt(1, theme::kBorder);
    // One brush for every block, in widget coordinates, so the shine crosses all blocks as a
    // single band rather than restarting in each.
    const QBrush block(shine);
    const auto blockAt = [&](double x, double y, double bw, double bh) { p.fillRect(QRectF(x, y, bw, bh), block); };

    double y = 0;
    // The hero, dark, with its texts and buttons.
    p.fillRect(QRectF(0, y, w, 150), homepieces::kBandEnd);
    blockAt(24, y + 28, 140, 12);
    // The title block is capped: at w = 600 it is 270 px wide, at 920 it stops at 360.
    blockAt(24, y + 52, std::min(360.0, w * 0.45), 26);
    blockAt(24, y + 92, 200, 14);
    // Offsets from w keep these blocks against the right edge at any width.
    blockAt(w - 140, y + 28, 48, 48);
    blockAt(w - 80, y + 28, 48, 48);
    blockAt(w - 200, y + 92, 168, 40);
    y += 150 + 18;
    // The configuration card, the ring's square and the journey.
    p.fillRect(QRectF(0, y, w, 390), theme::kSlate100);
    blockAt(24, y + 28, 32, 32);
    blockAt(70, y + 28, std::min(320.0, w * 0.4), 18);
    blockAt(70, y + 54, std::min(480.0, w * 0.6), 12);
    blockAt(24, y + 100, 142, 142);
    blockAt(190, y + 110, w - 214, 14);
    blockAt(190, y + 134, (w - 214) * 0.7, 14);
    blockAt(190, y + 170, w - 214, 54);
    for (int i = 0; i < 3; ++i)
        blockAt(24 + i * (w - 90) / 2, y + 290, 42, 42);
    y += 390 + 18;
    // The message strip.
    p.fillRect(QRectF(0, y, w, 72), theme::kSlate100);
    blockAt(18, y + 24, 24, 24);
    blockAt(56, y + 22, w - 80, 12);
    blockAt(56, y + 42, (w - 80) * 0.6, 12);
    y += 72 + 18;
    // The contract card.
    p.fillRect(QRectF(0, y, w, 250), theme::kSlate100);
    blockAt(24, y + 24, 32, 32);
    blockAt(70, y + 26, 220, 18);
    blockAt(24, y + 76, w - 48, 12);
    blockAt(24, y + 104, 160, 14);
    blockAt(w - 184, y + 104, 160, 14);
    // Two halves of (w - 60) / 2 with a 12 px gap between them; at w = 920 each is 430 px, the
    // second ending at w - 24.
    blockAt(24, y + 140, (w - 60) / 2, 78);
    blockAt(36 + (w - 60) / 2, y + 140, (w - 60) / 2, 78);
}
