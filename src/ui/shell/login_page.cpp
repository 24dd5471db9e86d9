/*
 * Builds the sign-in and sign-up page as a view of LoginPageModel. Field edits push their text
 * into the model, and every changed signal runs refresh, which writes titles, visibility, busy
 * state, eyes, texts and errors back. Wide windows put the brand panel beside the form; narrow
 * ones stack both in one scrolling column. Short windows get denser spacing, and resizeEvent
 * reapplies both choices. The card fades and slides in after the form area's first paint. The
 * model's typing cycle feeds the panel and pauses while the page cannot be seen. Notices float
 * over the window's bottom edge.
 */
#include "shell/login_page.h"

#include "kit/keyboard_focus.h"
#include "kit/motion.h"
#include "kit/spinner.h"
#include "kit/startup_probe.h"

#include "base/failure.h"
#include "base/text.h"
#include "kit/theme.h"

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
#include <QSpacerItem>
#include <QStyle>
#include <QTimer>
#include <QVariantAnimation>

#include <cmath>
#include <functional>
#include <mutex>
#include <optional>
#include <utility>
#include "shell/login_widgets.h"

using namespace login;

// Called only for its effect: the returned logo is not kept here.
void LoginPage::prepare()
{
    // The logo as the wide layout's panel shows it on a screen of ratio 1
    // (the window is never narrower than that layout's threshold).
    fittedLogo(kWideLogoSize, 1.0);
}

QWidget *LoginPage::makeCover(QWidget *parent) { return new LoginCover(parent); }

// The model is made as a child of the page.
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
    // The outer area scrolls vertically only, and widgetResizable makes its content follow the
    // viewport's width.
    m_scroll = new LoginScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    outer->addWidget(m_scroll);
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("loginContent"));
    m_scroll->setWidget(content);
    // Index 0 is always the brand panel and index 1 the form scroll area, which applyLayout's
    // setStretch calls rely on.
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
    // Made under content, then placed either in m_formScroll or directly in m_columns, depending
    // on the layout.
    m_formArea = new LoginCardHost(content);
    // Given its widget at the size of a widget never laid out, the scroll
    // area would find the form taller than itself and take a scroll bar
    // that it drops only after the first frame; the window's size is an
    // ample first guess.
    m_formScroll->resize((parent ? window() : this)->size());
    // Placed as applyLayout(wide) would place it. That call then finds it already there and does
    // not move it.
    if (wide)
        m_formScroll->setWidget(m_formArea);
    else
        m_columns->addWidget(m_formArea, 1);

    // Every model change is redrawn in full by refresh.
    connect(m_model, &LoginPageModel::changed, this, &LoginPage::refresh);
    connect(m_model, &LoginPageModel::errorNotice, this, [this](const QString &text) { showNotice(text, true); });
    connect(m_model, &LoginPageModel::successNotice, this, [this](const QString &text) { showNotice(text, false); });
    // The brand panel gets both the whole current sentence and the part of it typed so far.
    connect(&m_model->typing(), &TypingCycle::shownTextChanged, this, [this](const QString &text) {
        m_brand->setTypedText(TypingCycle::sentences().at(m_model->typing().textIndex()), text);
    });

    // applyDensity must come after buildForm. It returns early until buildCard has set
    // m_cardLayout, and it retunes the gaps that addGap recorded while the card was built.
    applyLayout(wide);
    buildForm();
    applyDensity((parent ? window() : this)->height() < kRoomyMinHeight);
    m_model->typing().start();
    // A minimised or unexposed window types nothing either; the sentence
    // goes on where it stood.
    m_seen = new motion::SeenWatch(this, [this](bool seen) {
        if (seen)
            m_model->typing().resume();
        else
            m_model->typing().pause();
    });
}

LoginPage::~LoginPage()
{
    // m_seen is deleted before the pause, so its callback can no longer resume the cycle while the
    // page is torn down.
    delete m_seen;
    // The typing cycle ends with the page, whatever holds the model.
    m_model->typing().pause();
}

QWidget *LoginPage::buildCard(QWidget *host)
{
    auto *card = new QFrame(host);
    card->setObjectName(QStringLiteral("loginCard"));
    // Some selectors depend on dynamic properties. focusWithin and keyFocus are set through the
    // theme's markers, and invalid through showFieldError, which repolishes the box after a
    // change.
    card->setStyleSheet(
        QStringLiteral(
            "#loginCard { background: white; border: 1px solid %1; border-radius: 24px; }"
            "#loginCard QLabel { background: transparent; }"
            "#fieldBox { background: white; border: 1px solid %1; border-radius: 12px; }"
            "#fieldBox[focusWithin=\"true\"] { border: 1px solid %2; }"
            "#fieldBox[invalid=\"true\"] { border: 1px solid %3; }"
            "#fieldBox QLineEdit { border: none; background: transparent; color: %4; padding: 0; }"
            "#fieldBox QPushButton { border: none; background: transparent; }"
            "QPushButton#link { border: none; background: transparent; color: %2; padding: 2px 0; outline: none; }"
            "QPushButton#link:hover { color: %5; text-decoration: underline; }"
            "QPushButton#link[keyFocus=\"true\"] { text-decoration: underline; }"
            "QPushButton#link:disabled { color: %6; }"
            "QPushButton#submitButton { background: %2; color: white; border: none; border-radius: 12px;"
            " outline: none; }"
            "QPushButton#submitButton[keyFocus=\"true\"] { border: 2px solid %4; }"
            "QPushButton#submitButton:hover { background: %5; }"
            "QPushButton#submitButton:pressed { background: %7; }"
            "QPushButton#submitButton:disabled { background: %2; }")
            .arg(theme::kBorder.name(), theme::kAccent.name(), theme::kError.name(), theme::kText.name(),
                 kHoverGreen.name(), theme::hex(theme::kSlate400), theme::hex(theme::kAccent700)));

    auto *layout = new QVBoxLayout(card);
    // Kept for applyDensity, which swaps its margins and invalidates it.
    m_cardLayout = layout;
    layout->setContentsMargins(36, 36, 36, 32);
    layout->setSpacing(0);
    layout->addWidget(buildHeader(card));
    // Each gap has a normal and a compact height, here 28 or 14.
    addGap(layout, 28, 14);

    m_enterpriseField = buildTextField(card, QStringLiteral("Nom de l’entreprise"), QStringLiteral("Ex. Taldrin LLC"),
                                       QStringLiteral("business"), false);
    m_emailField = buildTextField(card, QStringLiteral("Adresse Email"), QStringLiteral("Entrez votre email"),
                                  QStringLiteral("mail_outline"), false);
    m_emailField.edit->setInputMethodHints(Qt::ImhEmailCharactersOnly | Qt::ImhNoAutoUppercase);
    m_passwordField = buildTextField(card, QStringLiteral("Mot de passe"), QStringLiteral("Entrez votre mot de passe"),
                                     QStringLiteral("lock_outline"), true);
    m_confirmationField =
        buildTextField(card, QStringLiteral("Confirmer le mot de passe"), QStringLiteral("Répétez votre mot de passe"),
                       QStringLiteral("lock_reset"), true);
    // Shown once the account is told that a founder's place waits for the
    // code the owner hands over.
    m_founderCodeField = buildTextField(card, QStringLiteral("Code de fondateur"),
                                        QStringLiteral("Code remis par le gérant"), QStringLiteral("vpn_key"), false);
    m_founderCodeField.edit->setObjectName(QStringLiteral("founderCode"));
    m_founderCodeField.edit->setInputMethodHints(Qt::ImhPreferUppercase | Qt::ImhNoPredictiveText);
    // Fields are laid out in this order, and refresh hides the ones the current mode does not use.
    for (Field *f : {&m_enterpriseField, &m_emailField, &m_passwordField, &m_confirmationField, &m_founderCodeField})
        layout->addWidget(f->root);

    // Each keystroke writes into the model. Because refresh writes back only texts that differ,
    // the textChanged round trip stops after one pass.
    connect(m_enterpriseField.edit, &QLineEdit::textChanged, m_model, &LoginPageModel::setEnterpriseName);
    connect(m_emailField.edit, &QLineEdit::textChanged, m_model, &LoginPageModel::setEmail);
    connect(m_passwordField.edit, &QLineEdit::textChanged, m_model, &LoginPageModel::setPassword);
    connect(m_confirmationField.edit, &QLineEdit::textChanged, m_model, &LoginPageModel::setConfirmation);
    connect(m_founderCodeField.edit, &QLineEdit::textChanged, m_model, &LoginPageModel::setFounderCode);
    // The eye only flips a flag in the model; refresh then swaps the echo mode and the icon.
    connect(m_passwordField.eye, &QPushButton::clicked, m_model, &LoginPageModel::togglePasswordHidden);
    connect(m_confirmationField.eye, &QPushButton::clicked, m_model, &LoginPageModel::toggleConfirmationHidden);

    m_forgotLink = new QPushButton(QStringLiteral("Mot de passe oublié?"), card);
    m_forgotLink->setObjectName(QStringLiteral("link"));
    m_forgotLink->setFont(theme::font(13, QFont::DemiBold));
    m_forgotLink->setCursor(Qt::PointingHandCursor);
    theme::markKeyboardFocus(m_forgotLink);
    // Hidden in sign-up, and disabled by refresh while the model is busy.
    connect(m_forgotLink, &QPushButton::clicked, m_model, [this] { m_model->resetPassword(); });
    layout->addWidget(m_forgotLink, 0, Qt::AlignRight);
    addGap(layout, 20, 12);

    layout->addWidget(buildSubmitButton(card));
    addGap(layout, 20, 12);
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
    addGap(column, 18, 10);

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
    // Shown only in sign-up, and only while the model has a non-empty text for it.
    m_signUpKind = new QLabel(header);
    m_signUpKind->setTextFormat(Qt::PlainText);
    m_signUpKind->setObjectName(QStringLiteral("signUpKind"));
    m_signUpKind->setWordWrap(true);
    m_signUpKind->setFont(theme::font(13, QFont::Medium));
    m_signUpKind->setStyleSheet(QStringLiteral("color: %1; background: %2; border-left: 3px solid %3;"
                                               " padding: 8px 10px;")
                                    .arg(theme::hex(theme::kAccent700), theme::hex(theme::kAccent50),
                                         theme::hex(theme::kAccent)));
    addGap(column, 10, 8);
    column->addWidget(m_signUpKind);
    return header;
}

LoginPage::Field LoginPage::buildTextField(QWidget *card, const QString &label, const QString &hint,
                                           const QString &icon, bool secret)
{
    Field f;
    // Field holds only pointers into this widget tree; the page keeps the returned copy.
    f.root = new QWidget(card);
    auto *column = new QVBoxLayout(f.root);
    // A bottom margin of 16 spaces the fields; applyDensity makes it 10 when compact.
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
    // Lets the focusWithin selector outline the box while its edit has focus.
    theme::markFocusWithin(f.box);
    auto *row = new QHBoxLayout(f.box);
    row->setContentsMargins(14, 0, 8, 0);
    row->setSpacing(10);
    row->addWidget(new theme::IconLabel(icon, 20, theme::kMutedText, f.box));

    f.edit = new QLineEdit(f.box);
    f.edit->setPlaceholderText(hint);
    f.edit->setFont(theme::font(15));
    QPalette palette = f.edit->palette();
    palette.setColor(QPalette::PlaceholderText, theme::kSlate400);
    f.edit->setPalette(palette);
    f.edit->setAccessibleName(label);
    row->addWidget(f.edit, 1);
    // Return in any field submits, the same as the button.
    connect(f.edit, &QLineEdit::returnPressed, m_model, [this] { m_model->submit(); });

    // Only secret fields get an eye button here. refresh uses eye only on the password and
    // confirmation fields, which are built as secret.
    if (secret) {
        f.eye = new QPushButton(f.box);
        f.eye->setFixedSize(34, 34);
        f.eye->setIconSize(QSize(20, 20));
        f.eye->setCursor(Qt::PointingHandCursor);
        // Tab skips the eye and goes straight from edit to edit.
        f.eye->setFocusPolicy(Qt::NoFocus);
        row->addWidget(f.eye);
    }
    column->addWidget(f.box);

    f.error = new QLabel(f.root);
    f.error->setTextFormat(Qt::PlainText);
    f.error->setWordWrap(true);
    f.error->setFont(theme::font(12, QFont::Medium));
    f.error->setStyleSheet(QStringLiteral("color: %1;").arg(theme::kError.name()));
    // Hidden until showFieldError gives it a non-empty message.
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
    // The spinner sits centred in a layout inside the button. While busy, refresh empties the
    // button's text so that only the spinner shows.
    auto *row = new QHBoxLayout(m_submit);
    row->setContentsMargins(0, 0, 0, 0);
    m_spinner = new Spinner(m_submit);
    m_spinner->hide();
    row->addWidget(m_spinner, 0, Qt::AlignCenter);
    theme::markKeyboardFocus(m_submit);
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
    theme::markKeyboardFocus(m_toggleLink);
    connect(m_toggleLink, &QPushButton::clicked, m_model, &LoginPageModel::toggleMode);
    row->addWidget(m_togglePrompt);
    row->addWidget(m_toggleLink);
    return toggle;
}

void LoginPage::applyLayout(bool wide)
{
    // Runs fully on its first call, through m_layoutApplied. After that it runs only when the
    // width crosses kWideLayoutMinWidth.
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
        // Ignored horizontal policies let the 1:1 stretch split the width evenly, whatever each
        // side's size hint.
        m_brand->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Expanding);
        m_formScroll->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Expanding);
        // The form area moves back into the scroll area only if it is elsewhere. removeWidget
        // takes it out of the column layout first.
        if (m_formScroll->widget() != m_formArea) {
            m_columns->removeWidget(m_formArea);
            m_formScroll->setWidget(m_formArea);
        }
        m_formScroll->show();
        m_columns->setStretch(0, 1);
        m_columns->setStretch(1, 1);
        m_formArea->setMargin(m_compact ? 16 : 32);
    } else {
        // One scrolling column, the panel on top.
        m_columns->setDirection(QBoxLayout::TopToBottom);
        // In one column the panel has a fixed height, and the form area below takes the rest.
        m_brand->setFixedHeight(kNarrowBrandHeight);
        m_brand->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        if (m_formScroll->widget() == m_formArea) {
            // takeWidget hands the form area back without deleting it, so it can join the column
            // with stretch 1.
            m_formScroll->takeWidget();
            m_columns->addWidget(m_formArea, 1);
        }
        m_formScroll->hide();
        m_columns->setStretch(0, 0);
        // The narrow margin stays 24 at either density. The wide margin follows m_compact, both
        // here and in applyDensity.
        m_formArea->setMargin(24);
    }
    // Shown again after a move, since a widget given a new parent stays hidden until it is shown.
    m_formArea->show();
}

void LoginPage::addGap(QBoxLayout *layout, int normal, int compact)
{
    // The gap starts at the height for the current density and is recorded so applyDensity can
    // resize it later.
    auto *item = new QSpacerItem(0, m_compact ? compact : normal, QSizePolicy::Minimum, QSizePolicy::Fixed);
    layout->addSpacerItem(item);
    m_gaps.append({item, normal, compact});
}

void LoginPage::applyDensity(bool compact)
{
    // Does nothing when the density is unchanged, or before buildCard has made the card.
    if (compact == m_compact || !m_cardLayout)
        return;
    m_compact = compact;
    for (const Gap &gap : std::as_const(m_gaps))
        gap.item->changeSize(0, compact ? gap.compact : gap.normal, QSizePolicy::Minimum, QSizePolicy::Fixed);
    // Compact margins are 32, 24, 32 and 20; the normal ones are 36, 36, 36 and 32.
    m_cardLayout->setContentsMargins(compact ? 32 : 36, compact ? 24 : 36, compact ? 32 : 36, compact ? 20 : 32);
    for (Field *f : {&m_enterpriseField, &m_emailField, &m_passwordField, &m_confirmationField}) {
        if (auto *column = qobject_cast<QVBoxLayout *>(f->root->layout())) {
            column->setContentsMargins(0, 0, 0, compact ? 10 : 16);
            column->setSpacing(compact ? 5 : 8);
        }
        f->box->setFixedHeight(compact ? 44 : 50);
    }
    if (m_wide)
        m_formArea->setMargin(compact ? 16 : 32);
    // changeSize on a spacer does not invalidate its layout, so that is done here. updateGeometry
    // tells the card's parents that its hint changed.
    m_cardLayout->invalidate();
    m_card->updateGeometry();
}

void LoginPage::resizeEvent(QResizeEvent *event)
{
    // Width picks the layout and height picks the density. Both calls return early when nothing
    // changes, so most resizes cost little.
    applyLayout(width() >= kWideLayoutMinWidth);
    applyDensity(height() < kRoomyMinHeight);
    QWidget::resizeEvent(event);
}

void LoginPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Resumed on every show, since a hide or the seen watch may have paused it.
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
    // Spontaneous hides come from the window system, as when minimising. Only a hide done by the
    // application pauses here; the seen watch covers the rest.
    if (!event->spontaneous())
        m_model->typing().pause();
}

bool LoginPage::eventFilter(QObject *watched, QEvent *event)
{
    // The form's entrance starts once the page's first frame has shown it
    // fully transparent.
    if (watched == m_formArea && event->type() == QEvent::Paint) {
        // Removing the filter makes the entrance start once. The zero-delay timer starts it after
        // the current paint has finished.
        m_formArea->removeEventFilter(this);
        QTimer::singleShot(0, this, &LoginPage::startEntrance);
    }
    return QWidget::eventFilter(watched, event);
}

void LoginPage::buildForm()
{
    // m_card is set before refresh runs, because refresh returns early without it.
    m_card = buildCard(m_formArea);
    // Its texts and its style before its first measure: a label measured
    // before either is measured again once they come.
    refresh();
    // Polished now, so the style sheet's fonts and margins are known before the scroll area
    // measures the form.
    m_card->ensurePolished();
    // Fully transparent until the page is first shown, where its entrance
    // starts: the page's first frame does not draw it.
    auto *fade = new QGraphicsOpacityEffect(m_card);
    fade->setOpacity(0);
    m_card->setGraphicsEffect(fade);
    m_formArea->setCard(m_card);
    // The filter waits for the form area's first paint to start the entrance.
    m_formArea->installEventFilter(this);
    StartupProbe::mark("sign-in form");
}

void LoginPage::startEntrance()
{
    auto *fade = qobject_cast<QGraphicsOpacityEffect *>(m_card->graphicsEffect());
    // With no effect installed there is nothing to animate; finishing an entrance removes the
    // effect.
    if (!fade)
        return;
    m_entrance = new QVariantAnimation(this);
    m_entrance->setStartValue(0.0);
    m_entrance->setEndValue(1.0);
    // Over 1000 ms the opacity follows OutQuad and the offset follows OutCubic. A 400 px card
    // starts 120 px aside (0.3 × 400 × 1). At t = 0.5 the slide is 0.875, so the offset is 0.3 ×
    // 400 × 0.125 = 15 px.
    m_entrance->setDuration(1000);
    connect(m_entrance, &QVariantAnimation::valueChanged, this, [this, fade](const QVariant &value) {
        const qreal t = value.toDouble();
        fade->setOpacity(QEasingCurve(QEasingCurve::OutQuad).valueForProgress(t));
        const qreal slide = QEasingCurve(QEasingCurve::OutCubic).valueForProgress(t);
        m_formArea->setOffset(qRound(0.3 * m_card->width() * (1 - slide)));
    });
    connect(m_entrance, &QVariantAnimation::finished, this, [this] {
        m_formArea->setOffset(0);
        // Setting no effect deletes the opacity effect, so any later startEntrance call returns
        // early.
        m_card->setGraphicsEffect(nullptr); // sharper and cheaper without it
    });
    // The animation deletes itself once it stops.
    m_entrance->start(QAbstractAnimation::DeleteWhenStopped);
}

void LoginPage::showFieldError(Field &field, const QString &message)
{
    field.error->setText(message);
    field.error->setVisible(!message.isEmpty());
    const bool invalid = !message.isEmpty();
    // Repolished only when the flag actually flips, because the style sheet does not re-evaluate
    // the invalid selector on its own.
    if (field.box->property("invalid").toBool() != invalid) {
        field.box->setProperty("invalid", invalid);
        field.box->style()->unpolish(field.box);
        field.box->style()->polish(field.box);
    }
}

void LoginPage::refresh()
{
    // Model signals that arrive before buildForm has made the card do nothing.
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
    m_founderCodeField.root->setVisible(!signUp && m_model->founderCodeShown());
    m_forgotLink->setVisible(!signUp);
    m_forgotLink->setEnabled(!busy);

    // Empty while busy, leaving room for the spinner.
    m_submit->setText(busy ? QString() : signUp ? QStringLiteral("Créer un compte") : QStringLiteral("Se connecter"));
    m_submit->setEnabled(!busy);
    m_spinner->setVisible(busy);
    m_togglePrompt->setText(signUp ? QStringLiteral("Vous avez déjà un compte? ")
                                   : QStringLiteral("Vous n'avez pas de compte? "));
    m_toggleLink->setText(signUp ? QStringLiteral("Se connecter") : QStringLiteral("S'inscrire"));

    const std::pair<Field *, bool> secrets[] = {{&m_passwordField, m_model->passwordHidden()},
                                                {&m_confirmationField, m_model->confirmationHidden()}};
    // The open eye is shown while the text is hidden, and the Afficher or Masquer tooltip names
    // what a click does.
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
                                                     {m_confirmationField.edit, m_model->confirmation()},
                                                     {m_founderCodeField.edit, m_model->founderCode()}};
    // Only differing texts are set, which keeps the cursor of an edit being typed in and avoids
    // sending textChanged back into the model.
    for (const auto &[edit, text] : texts)
        if (edit->text() != text)
            edit->setText(text);

    // An empty error hides the label and clears the box's invalid border.
    showFieldError(m_enterpriseField, m_model->enterpriseNameError());
    showFieldError(m_emailField, m_model->emailError());
    showFieldError(m_passwordField, m_model->passwordError());
    showFieldError(m_confirmationField, m_model->confirmationError());
}

void LoginPage::showNotice(const QString &text, bool error)
{
    // A parked page shows no notice.
    if (m_parked)
        return;
    // A floating notice at the bottom of the window, above whatever page
    // comes next; a new one takes the place of the last.
    QWidget *window = this->window();
    // Only direct children of the window with this object name are removed, later, through
    // deleteLater.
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
    // Made without a parent; adding it to the bar's layout makes it the bar's child.
    auto *label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFont(theme::font(14, QFont::Medium));
    row->addWidget(label, 1);

    // For example, a 1000 px window gives 600, a 400 px one gives 352, and any window under 248 px
    // gives 200.
    const int width = qMax(200, qMin(600, window->width() - 48));
    bar->setFixedWidth(width);
    // As tall as its text at that width, every line whole: its size hint
    // would take the wrapped text at a width of the label's own choosing,
    // wider than the bar, and so fewer lines than it shows.
    bar->setFixedHeight(bar->layout()->totalHeightForWidth(width));
    // Centred horizontally, with its bottom 24 px above the window's bottom.
    bar->move((window->width() - width) / 2, window->height() - bar->height() - 24);
    bar->show();
    // Raised above the window's other children, so that the page's content does not cover it.
    bar->raise();
    theme::holdNotice(bar, text, 4000);
}
