#include "kit/dialog_sheet.h"
#include "kit/elided_label.h"

#include "kit/choice_box.h"
#include "kit/keyboard_focus.h"
#include "kit/theme.h"

#include <QApplication>
#include <QComboBox>
#include <QCoroSignal>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

FieldBox::FieldBox(const QString &label, const QString &icon, QWidget *editor, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("fieldBox"));
    setAttribute(Qt::WA_StyledBackground);
    // The border is painted (paintEvent): grey, green and 2 px wide while
    // the focus is inside the field.
    setStyleSheet(QStringLiteral("FieldBox { background: white; border: none; }"
                                 "QLineEdit, QPlainTextEdit, QComboBox { border: none; background: transparent; "
                                 "color: %1; font-size: 14px; }")
                      .arg(theme::hex(theme::kText)));
    theme::markFocusWithin(this);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 6, 12, 6);
    row->setSpacing(10);
    auto *mark = new theme::IconLabel(icon, 20, theme::kAccent, this);
    row->addWidget(mark, 0, Qt::AlignTop | Qt::AlignLeft);
    auto *column = new QVBoxLayout;
    column->setSpacing(0);
    auto *caption = new QLabel(label, this);
    caption->setTextFormat(Qt::PlainText);
    caption->setFont(theme::font(11, QFont::Medium));
    caption->setStyleSheet(QStringLiteral("color: %1;").arg(theme::hex(theme::kMutedText)));
    column->addWidget(caption);
    editor->setParent(this);
    column->addWidget(editor);
    row->addLayout(column, 1);
    // A choice inside the field: the field draws the border.
    QList<QComboBox *> choices = editor->findChildren<QComboBox *>();
    if (auto *own = qobject_cast<QComboBox *>(editor))
        choices.prepend(own);
    // Tab leaves a text of several lines for the next field, as it leaves
    // a one-line field: a tab character is never what a form's text needs.
    QList<QPlainTextEdit *> texts = editor->findChildren<QPlainTextEdit *>();
    if (auto *own = qobject_cast<QPlainTextEdit *>(editor))
        texts.prepend(own);
    for (QPlainTextEdit *text : std::as_const(texts))
        text->setTabChangesFocus(true);
    QList<QTextEdit *> richTexts = editor->findChildren<QTextEdit *>();
    if (auto *own = qobject_cast<QTextEdit *>(editor))
        richTexts.prepend(own);
    for (QTextEdit *text : std::as_const(richTexts))
        text->setTabChangesFocus(true);
    for (QComboBox *choice : std::as_const(choices)) {
        ChoiceBoxLook look;
        look.background = Qt::transparent;
        look.border = Qt::transparent;
        look.padding = QMargins(0, 2, 0, 2);
        styleChoiceBox(choice, look);
    }
}

bool FieldBox::showsFocus() const { return theme::hasFocusWithin(this); }

void FieldBox::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const QRect r = rect();
    if (showsFocus()) {
        p.setPen(QPen(theme::kAccent, 2));
        p.drawRect(QRectF(r).adjusted(1, 1, -1, -1));
    } else {
        p.setPen(theme::kBorder);
        p.drawRect(r.adjusted(0, 0, -1, -1));
    }
}

namespace {

// The sheet's body: it scrolls when the sheet has less room than its
// content, and never asks for more than its content. A scroll area's own
// smallest height is that of its scroll bars (some 40 px), which a short
// body (one line, or nothing) would take from the buttons: the sheet tells
// it the least height it needs at the sheet's width.
// It takes no focus of its own (Tab would stop on it, where nothing shows
// and typing goes nowhere); it still brings the focused field into view.
class SheetBody final : public QScrollArea {
public:
    explicit SheetBody(QWidget *parent) : QScrollArea(parent) { setFocusPolicy(Qt::NoFocus); }
    // The least of the content's height and the scroll area's own least.
    int leastFor(int contentHeight) const
    {
        return qMin(QScrollArea::minimumSizeHint().height(), qMax(0, contentHeight));
    }
    void setLeastHeight(int least)
    {
        if (least == m_least)
            return;
        m_least = least;
        updateGeometry();
    }
    QSize minimumSizeHint() const override
    {
        const QSize own = QScrollArea::minimumSizeHint();
        return m_least < 0 ? own : QSize(own.width(), m_least);
    }

private:
    int m_least = -1;
};

// The grey of a secondary button, at rest and under the mouse.
const QColor kSecondaryFill(0xEE, 0xEE, 0xEE);
const QColor kSecondaryHover(0xE2, 0xE2, 0xE2);
// The veil over the window behind a sheet.
const QColor kBackdropVeil = theme::withAlpha(theme::kText, 120 / 255.0);
} // namespace

void styleButton(QPushButton *button, DialogSheet::ButtonStyle style)
{
    button->setCursor(Qt::PointingHandCursor);
    button->setFont(theme::font(14, QFont::DemiBold));
    // Every style shows its hover, pressed and disabled states; a disabled
    // button is grey whatever its colour, so it never reads as clickable.
    // Its %2 is the disabled button's background.
    const QString disabled =
        QStringLiteral(" QPushButton:disabled { color: %1; background: %2; }").arg(theme::hex(theme::kSlate400));
    // The keyboard's focus shows as a 2 px ring inside the button's edge
    // (its padding 2 px less, so that nothing moves), in place of the
    // style's faint dotted frame: dark on the filled colours, green on the
    // light ones.
    theme::markKeyboardFocus(button);
    const auto focus = [](const QColor &ring, const char *padding) {
        return QStringLiteral(" QPushButton { outline: none; } QPushButton[keyFocus=\"true\"] { border: 2px solid %1;"
                              " padding: %2; }")
            .arg(theme::hex(ring), QLatin1String(padding));
    };
    switch (style) {
    case DialogSheet::ButtonStyle::Text:
        button->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: transparent; border: none; "
                                             "padding: 9px 16px; } QPushButton:hover { background: %2; }"
                                             " QPushButton:pressed { background: %3; }")
                                  .arg(theme::hex(theme::kAccent), theme::hex(theme::kAccent50),
                                       theme::hex(theme::kAccent100))
                              + disabled.arg(QStringLiteral("transparent")) + focus(theme::kAccent, "7px 14px"));
        break;
    case DialogSheet::ButtonStyle::Filled:
        button->setStyleSheet(QStringLiteral("QPushButton { color: white; background: %1; border: none; "
                                             "padding: 9px 18px; } QPushButton:hover { background: %2; }"
                                             " QPushButton:pressed { background: %3; }")
                                  .arg(theme::hex(theme::kAccent), theme::hex(theme::kAccent600),
                                       theme::hex(theme::kAccent700))
                              + disabled.arg(theme::hex(theme::kBorder)) + focus(theme::kText, "7px 16px"));
        break;
    case DialogSheet::ButtonStyle::Danger:
        button->setStyleSheet(QStringLiteral("QPushButton { color: white; background: %1; border: none; "
                                             "padding: 9px 18px; } QPushButton:hover { background: %2; }"
                                             " QPushButton:pressed { background: %3; }")
                                  .arg(theme::hex(theme::kError), theme::hex(theme::kError600),
                                       theme::hex(theme::kError700))
                              + disabled.arg(theme::hex(theme::kBorder)) + focus(theme::kText, "7px 16px"));
        break;
    case DialogSheet::ButtonStyle::Secondary:
        button->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: %2; border: none; "
                                             "padding: 9px 18px; } QPushButton:hover { background: %3; }"
                                             " QPushButton:pressed { background: %4; }")
                                  .arg(theme::hex(theme::kText), theme::hex(kSecondaryFill),
                                       theme::hex(kSecondaryHover), theme::hex(theme::kNeutral300))
                              + disabled.arg(theme::hex(theme::kSlate100)) + focus(theme::kAccent, "7px 16px"));
        break;
    case DialogSheet::ButtonStyle::Outlined:
        button->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: transparent; border: 1px solid %2; "
                                             "padding: 8px 17px; } QPushButton:hover { background: %3; }"
                                             " QPushButton:pressed { background: %4; }")
                                  .arg(theme::hex(theme::kText), theme::hex(theme::kBorder),
                                       theme::hex(theme::kSlate100), theme::hex(theme::kSlate300))
                              + disabled.arg(QStringLiteral("transparent")) + focus(theme::kAccent, "7px 16px"));
        break;
    }
}

DialogSheet::DialogSheet(QWidget *parent, const QString &title, int width)
    : QDialog(parent ? parent->window() : nullptr, Qt::FramelessWindowHint | Qt::Dialog),
      m_window(parent ? parent->window() : nullptr)
{
    setObjectName(QStringLiteral("dialogSheet"));
    setWindowTitle(title);
    setModal(true);
    m_sheet = new QFrame(this);
    m_sheet->setObjectName(QStringLiteral("sheet"));
    m_sheet->setStyleSheet(QStringLiteral("QFrame#sheet { background: white; border: none; }"));
    m_sheet->setFixedWidth(width);
    auto *column = new QVBoxLayout(m_sheet);
    column->setContentsMargins(24, 22, 24, 18);
    column->setSpacing(16);
    auto *heading = new QLabel(frenchSpacing(title), m_sheet);
    heading->setTextFormat(Qt::PlainText);
    heading->setObjectName(QStringLiteral("dialogTitle"));
    heading->setWordWrap(true);
    heading->setFont(theme::font(19, QFont::Bold));
    heading->setStyleSheet(QStringLiteral("color: %1;").arg(theme::hex(theme::kText)));
    m_titleRow = new QHBoxLayout;
    m_titleRow->setSpacing(12);
    m_titleRow->addWidget(heading, 1);
    column->addLayout(m_titleRow);

    auto *scroll = new SheetBody(m_sheet);
    m_scroll = scroll;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setSizeAdjustPolicy(QAbstractScrollArea::AdjustToContents);
    auto *content = new QWidget(scroll);
    content->setStyleSheet(QStringLiteral("background: white;"));
    m_content = content;
    content->installEventFilter(this);
    m_body = new QVBoxLayout(content);
    m_body->setContentsMargins(0, 0, 0, 0);
    m_body->setSpacing(12);
    scroll->setWidget(content);
    column->addWidget(scroll, 1);

    m_buttons = new QHBoxLayout;
    m_buttons->setSpacing(8);
    m_buttons->addStretch();
    column->addLayout(m_buttons);
}

void DialogSheet::setTitleIcon(const QString &icon, bool tinted)
{
    auto *mark = new theme::IconLabel(icon, tinted ? 20 : 24, theme::kAccent, m_sheet);
    mark->setObjectName(QStringLiteral("dialogTitleIcon"));
    if (tinted) {
        mark->setFixedSize(36, 36);
        mark->setAlignment(Qt::AlignCenter);
        mark->setStyleSheet(
            QStringLiteral("color: %1; background: %2;").arg(theme::kAccent.name(), theme::hex(theme::kAccent50)));
    }
    m_titleRow->insertWidget(0, mark, 0, Qt::AlignVCenter);
}

QWidget *DialogSheet::addCloseIcon()
{
    auto *close = new QPushButton(theme::icon(QStringLiteral("close"), 20, theme::kMutedText), QString(), m_sheet);
    close->setObjectName(QStringLiteral("dialogClose"));
    m_closeIcon = close;
    close->setToolTip(QStringLiteral("Fermer"));
    close->setCursor(Qt::PointingHandCursor);
    close->setFixedSize(32, 32);
    close->setAutoDefault(false);
    close->setStyleSheet(QStringLiteral("QPushButton { background: transparent; border: none; }"
                                        " QPushButton:hover { background: %1; }")
                             .arg(theme::hex(theme::kSlate100)));
    m_titleRow->addWidget(close, 0, Qt::AlignTop);
    connect(close, &QPushButton::clicked, this, [this] { reject(); });
    return close;
}

QLineEdit *DialogSheet::addField(const QString &label, const QString &icon, const QString &text)
{
    auto *edit = new QLineEdit(text);
    edit->setAccessibleName(label);
    m_body->addWidget(new FieldBox(label, icon, edit));
    return edit;
}

QPlainTextEdit *DialogSheet::addTextArea(const QString &label, const QString &icon, int lines, const QString &text)
{
    auto *edit = new QPlainTextEdit(text);
    edit->setAccessibleName(label);
    edit->setFixedHeight(qMax(1, lines) * 20 + 12);
    m_body->addWidget(new FieldBox(label, icon, edit));
    return edit;
}

QComboBox *DialogSheet::addChoice(const QString &label, const QStringList &items, const QStringList &values)
{
    auto *combo = new QComboBox;
    combo->setAccessibleName(label);
    for (int i = 0; i < items.size(); ++i)
        combo->addItem(items[i], i < values.size() ? QVariant(values[i]) : QVariant());
    m_body->addWidget(new FieldBox(label, QStringLiteral("arrow_drop_down_circle"), combo));
    return combo;
}

QLabel *DialogSheet::addText(const QString &text, const QColor &color)
{
    auto *label = new QLabel(frenchSpacing(text));
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFont(theme::font(14));
    label->setStyleSheet(QStringLiteral("color: %1;").arg(color.name()));
    m_body->addWidget(label);
    return label;
}

QPushButton *DialogSheet::addButton(const QString &text, ButtonStyle style, int result, const QString &icon)
{
    auto *button = new QPushButton(text, m_sheet);
    if (!icon.isEmpty())
        button->setIcon(theme::icon(icon, 18,
                                    style == ButtonStyle::Text ? theme::kAccent
                                    : style == ButtonStyle::Secondary || style == ButtonStyle::Outlined
                                        ? theme::kText
                                        : QColor(Qt::white)));
    styleButton(button, style);
    button->setAutoDefault(false);
    m_buttons->addWidget(button);
    if (result >= kDismissed)
        connect(button, &QPushButton::clicked, this, [this, result] { done(result); });
    return button;
}

void DialogSheet::submitOnReturn(QLineEdit *field, QPushButton *submit)
{
    QPointer<QPushButton> button(submit);
    connect(field, &QLineEdit::returnPressed, submit, [button] {
        if (button && button->isEnabled() && button->isVisible())
            button->click();
    });
}

QCoro::Task<int> DialogSheet::run()
{
    open();
    const auto result = co_await qCoro(this, &QDialog::finished);
    co_return result;
}

int DialogSheet::maximumSheetHeight() const { return qMax(200, height() - 64); }

void DialogSheet::setSheetWidth(int width)
{
    m_sheet->setFixedWidth(m_window ? qMin(width, m_window->width() - 48) : width);
    if (isVisible())
        placeOverWindow();
}

int DialogSheet::sheetWidth() const { return m_sheet->width(); }

int DialogSheet::innerWidth() const
{
    const QMargins margins = m_sheet->layout()->contentsMargins();
    return m_sheet->width() - margins.left() - margins.right();
}

int DialogSheet::contentHeight() const
{
    const int width = innerWidth();
    return m_content->hasHeightForWidth() ? m_content->heightForWidth(width) : m_content->sizeHint().height();
}

int DialogSheet::fittedHeight(int maxBody) const
{
    auto *column = static_cast<QVBoxLayout *>(m_sheet->layout());
    const QMargins margins = column->contentsMargins();
    const int width = innerWidth();
    const auto heightOf = [width](QLayout *layout) {
        return layout->hasHeightForWidth() ? layout->heightForWidth(width) : layout->sizeHint().height();
    };
    return margins.top() + heightOf(m_titleRow) + column->spacing() + qMin(maxBody, contentHeight()) + column->spacing()
           + heightOf(m_buttons) + margins.bottom();
}

void DialogSheet::placeOverWindow()
{
    if (!m_window) {
        resize(m_sheet->sizeHint().width() + 80, m_sheet->sizeHint().height() + 80);
    } else {
        // The window's picture, painted dimmed behind the sheet, is taken
        // when the sheet is first drawn: by then the window is blocked and
        // has had the pointer's leave, so nothing in it is lit under the
        // pointer (taken now, a lit entry or button would stay lit behind
        // the sheet).
        m_backdrop = QPixmap();
        // A sheet opened from another sheet (a picker from a form) covers
        // the program's window, not the sheet under it: a frameless sheet's
        // position is the one the window manager reports, which under a
        // panel may differ from the window it was placed over.
        QWidget *root = m_window;
        for (auto *outer = qobject_cast<DialogSheet *>(root); outer && outer->m_window;
             outer = qobject_cast<DialogSheet *>(root))
            root = outer->m_window;
        setGeometry(QRect(root->mapToGlobal(QPoint(0, 0)), root->size()));
    }
    // By default the content's own height at the sheet's width: a scroll
    // area's size hint stops at 24 lines of text and takes wrapped labels
    // at a width of their own, so a long text would scroll in a sheet that
    // the window has room for.
    const int wanted = m_maxBody > 0       ? fittedHeight(m_maxBody)
                       : m_fixedHeight > 0 ? m_fixedHeight
                                           : fittedHeight(QWIDGETSIZE_MAX);
    // Never less than the title, the buttons and the body's smallest
    // height, whatever the window or the caller's height.
    const int least = smallestHeight();
    const int maxHeight = qMax(maximumSheetHeight(), least);
    m_sheet->setMaximumHeight(maxHeight);
    const int h = qBound(least, wanted, maxHeight);
    m_sheet->setGeometry((width() - m_sheet->width()) / 2, (height() - h) / 2, m_sheet->width(), h);
}

int DialogSheet::smallestHeight() const
{
    auto *body = static_cast<SheetBody *>(m_scroll);
    const int least = body->leastFor(contentHeight());
    body->setLeastHeight(least);
    return fittedHeight(least);
}

void DialogSheet::followContent()
{
    const int h = qMax(smallestHeight(), qMin(maximumSheetHeight(), fittedHeight(m_maxBody)));
    if (h == m_sheet->height())
        return;
    // The top stays where the eye is (the field being typed in), unless
    // the sheet would then leave the window.
    const int top = qMax(0, qMin(m_sheet->y(), height() - 32 - h));
    m_sheet->setGeometry(m_sheet->x(), top, m_sheet->width(), h);
}

bool DialogSheet::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_content && event->type() == QEvent::LayoutRequest && m_maxBody > 0 && isVisible())
        followContent();
    return QDialog::eventFilter(watched, event);
}

QWidget *DialogSheet::noticeHost(QWidget *anchor)
{
    if (!anchor)
        return nullptr;
    QWidget *host = anchor->window();
    for (;;) {
        DialogSheet *over = nullptr;
        const QList<DialogSheet *> sheets = host->findChildren<DialogSheet *>(Qt::FindDirectChildrenOnly);
        for (DialogSheet *sheet : sheets) {
            if (sheet->isVisible() && sheet->m_window == host && (!over || sheet->m_shownOrder > over->m_shownOrder))
                over = sheet;
        }
        if (!over)
            return host;
        host = over;
    }
}

void DialogSheet::showEvent(QShowEvent *event)
{
    static quint64 shown = 0;
    m_shownOrder = ++shown;
    placeOverWindow();
    QDialog::showEvent(event);
    focusFirstField();
}

// The sheet opens on its first field (or its first button when it has no
// field), never on the close icon at the top, where typing would go
// nowhere and Return would close it. A focus the caller gave stays.
void DialogSheet::focusFirstField()
{
    QWidget *current = focusWidget();
    if (current && current != m_closeIcon)
        return;
    QWidget *other = nullptr;
    for (QWidget *w = nextInFocusChain(); w != this; w = w->nextInFocusChain()) {
        if (w == m_closeIcon || !(w->focusPolicy() & Qt::TabFocus) || !w->isEnabled() || !w->isVisibleTo(this))
            continue;
        if (m_content->isAncestorOf(w)) {
            w->setFocus(Qt::OtherFocusReason);
            return;
        }
        if (!other)
            other = w;
    }
    if (other)
        other->setFocus(Qt::OtherFocusReason);
}

// Tab from the buttons into the body, or round from the last button to
// the first field, brings the field into view, as a Tab inside the body
// does: the body sees no Tab pressed outside it.
bool DialogSheet::focusNextPrevChild(bool next)
{
    if (!QDialog::focusNextPrevChild(next))
        return false;
    QWidget *now = focusWidget();
    if (now && m_scroll->widget() && m_scroll->widget()->isAncestorOf(now))
        m_scroll->ensureWidgetVisible(now);
    return true;
}

void DialogSheet::paintEvent(QPaintEvent *)
{
    if (m_backdrop.isNull() && m_window)
        m_backdrop = m_window->grab();
    QPainter p(this);
    if (!m_backdrop.isNull())
        p.drawPixmap(rect(), m_backdrop);
    p.fillRect(rect(), kBackdropVeil);
}

void DialogSheet::mousePressEvent(QMouseEvent *event)
{
    if (!m_sheet->geometry().contains(event->position().toPoint())) {
        if (m_outsidePressDismisses)
            reject();
    } else
        QDialog::mousePressEvent(event);
}

// Return presses the button the focus is on, as Space does, and nothing
// else: no button is the sheet's default, so Return in a field, on a list
// or on a choice presses nothing unless that field says so
// (submitOnReturn). QDialog's own Return would press the button Qt makes
// the dialog's default, the first push button of the sheet that it finds
// (a day of a picker's grid), whatever the focus.
void DialogSheet::keyPressEvent(QKeyEvent *event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    if (enter && modifiers == Qt::NoModifier) {
        QWidget *focused = focusWidget();
        if (focused && (qobject_cast<QPushButton *>(focused) || qobject_cast<QToolButton *>(focused))) {
            auto *button = static_cast<QAbstractButton *>(focused);
            if (button->isEnabled())
                button->click();
        }
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void DialogSheet::reject()
{
    if (m_dismissible)
        QDialog::reject();
}
