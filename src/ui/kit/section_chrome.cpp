/*
 * Builds the shared pieces of the section pages: styled panels, labels and buttons, the black top
 * bar, a switcher between loading, failure and content, a deletion confirmation sheet, and helpers
 * that open addresses and documents or report errors in a snack bar. Most widgets are created
 * without a parent for the caller to place, and styles select by object name so they do not spread
 * to children. States keeps its three pages in one QStackedLayout; its retry button goes back to
 * loading and emits retryRequested, and showContent plays the entrance motion only the first time.
 * The coroutines hold the page through a QPointer, since it may go away while they wait.
 */
#include "kit/section_chrome.h"

#include "base/failure.h"
#include "base/file_address.h"
#include "kit/dialog_sheet.h"
#include "kit/keyboard_focus.h"
#include "kit/motion.h"
#include "kit/spinner.h"
#include "kit/theme.h"
#include "services/r2_service.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace section {

// The object-name selector keeps the fill and border on the panel, not its children; a plain
// QWidget paints a style-sheet background only with WA_StyledBackground.
QWidget *whitePanel(const QString &name)
{
    auto *w = new QWidget;
    w->setObjectName(name);
    w->setAttribute(Qt::WA_StyledBackground);
    w->setStyleSheet(QStringLiteral("QWidget#%1 { background: white; border: 1px solid %2; }")
                         .arg(name, theme::hex(theme::kBorder)));
    return w;
}

QLabel *label(const QString &value, int px, QFont::Weight weight, const QColor &color, QWidget *parent)
{
    auto *l = new QLabel(value, parent);
    // Plain text, so a stored value is never read as markup; the transparent, borderless style
    // keeps a panel's border off the label.
    l->setTextFormat(Qt::PlainText);
    l->setFont(theme::font(px, weight));
    l->setStyleSheet(QStringLiteral("color: %1; background: transparent; border: none;").arg(color.name()));
    return l;
}

// An empty name gives "?"; "émile" gives "É".
QString initial(const QString &name) { return name.isEmpty() ? QStringLiteral("?") : name.left(1).toUpper(); }

QString documentIcon(const QString &extension)
{
    // Matching is by substring, case-insensitive: "PDF" gives the PDF icon, while "jpeg" holds
    // neither "jpg" nor "png" and gets the generic file icon.
    const QString e = extension.toLower();
    if (e.contains(QLatin1String("pdf")))
        return QStringLiteral("picture_as_pdf");
    if (e.contains(QLatin1String("jpg")) || e.contains(QLatin1String("png")))
        return QStringLiteral("image");
    return QStringLiteral("insert_drive_file");
}

QPushButton *primaryButton(const QString &icon, const QString &label)
{
    auto *b = new QPushButton(theme::icon(icon, 18, Qt::white), label);
    styleButton(b, DialogSheet::ButtonStyle::Filled);
    return b;
}

QPushButton *actionButton(const QString &icon, const QString &label, const QColor &color, int iconPx, bool outlined)
{
    // Only the exact accent colour uses the theme's accent shades; any other colour gets lighter
    // or darker variants of itself.
    const bool accent = color == theme::kAccent;
    const QColor text = outlined ? (accent ? theme::kAccent700 : color) : theme::kWhite;
    auto *b = new QPushButton(theme::icon(icon, iconPx, text), label);
    b->setCursor(Qt::PointingHandCursor);
    // An icon of 14 pixels or less selects the smaller padding and 12-pixel text.
    const bool small = iconPx <= 14;
    const QString box = small ? QStringLiteral("padding: 7px 12px; font-size: 12px;")
                              : QStringLiteral("padding: 8px 16px; font-size: 13px;");
    // The keyboard's focus: the outline goes dark; a filled button takes a
    // dark ring 2 px wide inside its edge (its padding 2 px less).
    theme::markKeyboardFocus(b);
    // Outlined: white fill and a coloured border, with text in the colour or the darker accent
    // shade for the accent.
    if (outlined)
        b->setStyleSheet(QStringLiteral("QPushButton { background: white; color: %1; border: 1.5px solid %2; %3"
                                        " font-weight: 700; outline: none; }"
                                        "QPushButton:hover { background: %4; }"
                                        "QPushButton[keyFocus=\"true\"] { border-color: %5; }")
                             .arg(theme::hex(text), theme::hex(color), box,
                                  theme::hex(accent ? theme::kAccent50 : color.lighter(190)),
                                  theme::hex(theme::kText)));
    else
        b->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border: none; %2 font-weight: 700;"
                                        " outline: none; }"
                                        "QPushButton:hover { background: %3; }"
                                        "QPushButton[keyFocus=\"true\"] { border: 2px solid %4; padding: %5; }")
                             .arg(theme::hex(color), box, theme::hex(accent ? theme::kAccent600 : color.darker(110)),
                                  theme::hex(theme::kText),
                                  small ? QStringLiteral("5px 10px") : QStringLiteral("6px 14px")));
    return b;
}

namespace {

// The black bar: the stripe and the titles at the left, the controls at
// the right, or under the titles in a narrow bar.
class SectionTopBar : public QWidget {
public:
    // The grid puts the 4-pixel mark in column 0 and the stretching titles in column 1; place puts
    // the controls in column 2 of the same row, or in row 1 under the titles.
    SectionTopBar(QWidget *mark, QWidget *titles, QWidget *controls)
        : m_mark(mark), m_titles(titles), m_controls(controls), m_grid(new QGridLayout(this))
    {
        m_grid->setContentsMargins(24, 20, 24, 20);
        m_grid->setHorizontalSpacing(12);
        m_grid->setVerticalSpacing(16);
        m_grid->addWidget(mark, 0, 0, Qt::AlignVCenter);
        m_grid->addWidget(titles, 0, 1);
        m_grid->setColumnStretch(1, 1);
        place(true);
    }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QWidget::resizeEvent(event);
        const QMargins m = m_grid->contentsMargins();
        // With 24-pixel margins, the 4-pixel mark, titles wanting 300, controls 200 and two
        // 12-pixel gaps, one line needs 576 pixels; a narrower bar moves the controls under the
        // titles.
        const int needed = m.left() + m.right() + m_mark->width() + m_titles->sizeHint().width()
                           + m_controls->sizeHint().width() + 2 * m_grid->horizontalSpacing();
        place(width() >= needed);
    }

private:
    void place(bool oneLine)
    {
        // The first call always places; later calls move the controls only when the arrangement
        // changes, not on every resize.
        if (m_placed && oneLine == m_oneLine)
            return;
        m_placed = true;
        m_oneLine = oneLine;
        // Taken out of the grid before being added again, so the controls are never in two cells.
        m_grid->removeWidget(m_controls);
        if (oneLine)
            m_grid->addWidget(m_controls, 0, 2, Qt::AlignVCenter);
        else
            m_grid->addWidget(m_controls, 1, 1, Qt::AlignLeft);
    }

    QWidget *m_mark;
    QWidget *m_titles;
    QWidget *m_controls;
    QGridLayout *m_grid;
    bool m_placed = false;
    bool m_oneLine = true;
};

} // namespace

QWidget *topBar(const QString &objectName, const QString &caption, const QString &title,
                const QList<QWidget *> &controls, const QColor &captionColor, const QString &subtitle)
{
    auto *mark = new QWidget;
    // The mark is 44 pixels high, or 58 with a subtitle so that it spans the extra line.
    mark->setFixedSize(4, 44);
    mark->setStyleSheet(QStringLiteral("background: %1;").arg(theme::hex(theme::kAccent)));
    auto *titleBox = new QWidget;
    auto *titles = new QVBoxLayout(titleBox);
    titles->setContentsMargins(0, 0, 0, 0);
    titles->setSpacing(4);
    titles->addWidget(label(caption, 11, QFont::DemiBold, captionColor));
    QLabel *big = label(title, 26, QFont::Bold, Qt::white);
    big->setObjectName(QStringLiteral("pageTitle"));
    titles->addWidget(big);
    if (!subtitle.isEmpty()) {
        QLabel *sub = label(subtitle, 13, QFont::Normal, theme::kSlate300);
        sub->setObjectName(objectName + QStringLiteral("Subtitle"));
        titles->addWidget(sub);
        mark->setFixedHeight(58);
    }
    auto *controlBox = new QWidget;
    controlBox->setObjectName(QStringLiteral("topBarControls"));
    auto *row = new QHBoxLayout(controlBox);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    for (QWidget *c : controls)
        row->addWidget(c);
    auto *bar = new SectionTopBar(mark, titleBox, controlBox);
    bar->setObjectName(objectName);
    bar->setAttribute(Qt::WA_StyledBackground);
    // The selector keeps the dark background on the bar itself.
    bar->setStyleSheet(QStringLiteral("QWidget#%1 { background: %2; }").arg(objectName, theme::hex(theme::kText)));
    theme::markDarkGround(bar);
    return bar;
}

States::States(QWidget *content, const QString &loadingName, QWidget *parent) : QWidget(parent), m_content(content)
{
    // The loading page is added first, so the stack shows it from the start; failure and content
    // follow.
    m_stack = new QStackedLayout(this);
    m_loading = new QWidget;
    auto *loadingCol = new QVBoxLayout(m_loading);
    auto *spinner = new Spinner(nullptr, 36, theme::kAccent, 2);
    spinner->setObjectName(loadingName);
    loadingCol->addStretch();
    loadingCol->addWidget(spinner, 0, Qt::AlignCenter);
    loadingCol->addStretch();
    m_stack->addWidget(m_loading);

    m_failed = new QWidget;
    auto *failedOuter = new QVBoxLayout(m_failed);
    failedOuter->addStretch();
    m_failedBox = new QWidget;
    m_failedBox->setObjectName(QStringLiteral("loadErrorPanel"));
    m_failedBox->setAttribute(Qt::WA_StyledBackground);
    auto *failedCol = new QVBoxLayout(m_failedBox);
    failedCol->setSpacing(14);
    m_failedIcon = new theme::IconLabel(QStringLiteral("error_outline"), 64, theme::kError);
    m_failedIcon->setObjectName(QStringLiteral("loadErrorIcon"));
    // Shown only once setFailedPanel has been called.
    m_failedIcon->hide();
    failedCol->addWidget(m_failedIcon, 0, Qt::AlignCenter);
    m_failedText = label(QString(), 14, QFont::Medium, theme::kError);
    m_failedText->setObjectName(QStringLiteral("loadError"));
    m_failedText->setWordWrap(true);
    m_failedText->setAlignment(Qt::AlignCenter);
    failedCol->addWidget(m_failedText);
    auto *retry = primaryButton(QStringLiteral("refresh"), QStringLiteral("Réessayer"));
    retry->setObjectName(QStringLiteral("retryLoad"));
    failedCol->addWidget(retry, 0, Qt::AlignCenter);
    failedOuter->addWidget(m_failedBox);
    failedOuter->addStretch();
    m_stack->addWidget(m_failed);
    // Loading shows before the signal, so whoever handles retryRequested ends with showContent or
    // showFailed.
    connect(retry, &QPushButton::clicked, this, [this] {
        showLoading();
        Q_EMIT retryRequested();
    });
    m_stack->addWidget(content);
}

void States::setLoadingView(QWidget *view)
{
    const bool shown = m_stack->currentWidget() == m_loading;
    // The replacement goes in before the old page leaves, and is shown again if loading was on
    // screen, since removing the current page makes the stack show another.
    m_stack->insertWidget(0, view);
    m_stack->removeWidget(m_loading);
    // removeWidget does not delete; deleteLater deletes the old page once control returns to the
    // event loop.
    m_loading->deleteLater();
    m_loading = view;
    if (shown)
        m_stack->setCurrentWidget(m_loading);
}

void States::setFailedPanel()
{
    // Turns the bare failure text into a bordered white card with 32-pixel margins and the icon.
    m_failedBox->setStyleSheet(QStringLiteral("QWidget#loadErrorPanel { background: white; border: 1px solid %1; }")
                                   .arg(theme::hex(theme::kBorder)));
    m_failedBox->layout()->setContentsMargins(32, 32, 32, 32);
    m_failedIcon->show();
}

void States::showLoading() { m_stack->setCurrentWidget(m_loading); }

void States::showFailed(const QString &text)
{
    m_failedText->setText(text);
    m_stack->setCurrentWidget(m_failed);
}

bool States::showContent()
{
    // Returns true only on the first switch to content; an already shown content, or any later
    // switch, returns false.
    if (m_stack->currentWidget() == m_content)
        return false;
    m_stack->setCurrentWidget(m_content);
    if (m_entered)
        return false;
    m_entered = true;
    // Without the entrance motion, the first switch still returns true.
    if (!m_entrance)
        return true;
    // The first time, the content fades in (600 ms) while it rises from 30 %
    // of its height below its place (800 ms).
    motion::enter(m_content, kFadeMs, kSlideMs, QPoint(0, int(m_content->height() * kSlideFraction)));
    return true;
}

QCoro::Task<bool> confirmDeletion(QWidget *parent, QString title, QString text, QString objectName, bool warn,
                                  DialogSheet::ButtonStyle confirmStyle, DialogSheet::ButtonStyle cancelStyle)
{
    // The sheet may be deleted while run waits, so it is held by QPointer and deleted only if
    // still there.
    QPointer<DialogSheet> sheet = new DialogSheet(parent, title, 440);
    sheet->setObjectName(objectName);
    sheet->addText(text, theme::kMutedText);
    if (warn) {
        QLabel *warning = sheet->addText(QStringLiteral("Cette action est irréversible."), theme::kError);
        warning->setStyleSheet(QStringLiteral("color: %1; background: %2; padding: 10px;")
                                   .arg(theme::hex(theme::kError), theme::hex(theme::kError50)));
    }
    sheet->addButton(QStringLiteral("Annuler"), cancelStyle, 2)->setObjectName(QStringLiteral("cancelDelete"));
    sheet->addButton(QStringLiteral("Supprimer"), confirmStyle, 1)->setObjectName(QStringLiteral("confirmDelete"));
    const int result = co_await sheet->run();
    if (sheet)
        sheet->deleteLater();
    // Only the "Supprimer" button's result, 1, confirms; any other result counts as a refusal.
    co_return result == 1;
}

void showError(QWidget *page, const QString &text, int ms)
{
    theme::showSnackBar(page, QStringLiteral("Erreur: ") + text, theme::Notice::Error, ms);
}

void openAddress(QWidget *page, const std::function<bool(const QUrl &)> &openExternal, const QString &address)
{
    const QUrl url(address.trimmed());
    const QString scheme = url.scheme().toLower();
    // A telephone address goes straight to openExternal, with no message if it fails.
    if (scheme == QLatin1String("tel")) {
        if (openExternal)
            openExternal(url);
        return;
    }
    // Anything else must be http or https with a host: an ftp address or a bare name without a
    // scheme is refused with an error.
    if ((scheme != QLatin1String("http") && scheme != QLatin1String("https")) || url.host().isEmpty()) {
        showError(page, QStringLiteral("seules les adresses http ou https peuvent être ouvertes."));
        return;
    }
    // A missing opener, or one that returns false, shows an error.
    if (!openExternal || !openExternal(url))
        showError(page, QStringLiteral("impossible d’ouvrir ce site."));
}

QCoro::Task<void> attempt(QPointer<QWidget> page, QCoro::Task<void> work)
{
    try {
        co_await std::move(work);
    } catch (const std::exception &e) {
        // Any std::exception becomes a snack bar, worded by errorText, if the page still exists.
        if (page)
            showError(page, errorText(e));
    }
}

QCoro::Task<void> openDocument(QPointer<QWidget> page, R2Service &files, std::function<bool(const QUrl &)> openExternal,
                               QString url)
{
    if (url.isEmpty())
        co_return;
    // The store's openable address is tried first; if it has none, an http or https address is
    // used as it is, and anything else shows an error.
    std::optional<QString> address = co_await files.openableAddress(url);
    // The page may have closed during the wait; nothing is shown then.
    if (!page)
        co_return;
    if (!address) {
        const QUrl web(url);
        if (web.scheme() == QLatin1String("http") || web.scheme() == QLatin1String("https"))
            address = url;
    }
    if (!address) {
        showError(page, QStringLiteral("ce document ne peut pas être ouvert."));
        co_return;
    }
    // The embedded store opens its files by their path, which may hold
    // blanks, accents, "#" or "%".
    const std::optional<QString> file = fileaddress::localPath(*address);
    // A local path becomes a file URL, so its characters are not read as the parts of an address;
    // any other address is parsed as typed.
    const QUrl target = file ? QUrl::fromLocalFile(*file) : QUrl::fromUserInput(*address);
    if (!openExternal || !openExternal(target))
        showError(page, QStringLiteral("impossible d’ouvrir le document."));
}

} // namespace section
