/*
 * Implements the top bar's feature search: a text field whose every text change rebuilds a
 * floating results panel. FeatureSearch::search matches the trimmed, lower-cased query against the
 * sidebar entries and, outside partner mode, against every section's features. The field opens a
 * SearchOverlay over its window holding a SearchResultsPanel of SearchResultItem rows; a click on
 * a row calls select, and any other click calls dismiss, both closing the overlay and clearing the
 * text. Callbacks reach the field through a QPointer, so one destroyed first is not called.
 */
#include "shell/feature_search.h"

#include "kit/keyboard_focus.h"
#include "kit/theme.h"
#include "shell/sections.h"

#include <QEasingCurve>
#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace {

const QColor &kRowHover = theme::kSlate100;
const QColor &kIconGrey = theme::kMutedText;

} // namespace

// Flattens all sections' features into one list, each feature carrying its section id as the route
// a result leads to.
QList<SearchableFeature> searchableFeatures()
{
    QList<SearchableFeature> features;
    for (const Section &section : sections::all())
        for (const SectionFeature &f : section.features)
            features.append(SearchableFeature{f.title, section.id, f.icon, f.keywords});
    return features;
}

namespace FeatureSearch {

// Used both by onSearchChanged's early return and by search, so whitespace-only text opens no
// panel.
QString normalizedQuery(const QString &text) { return text.trimmed().toLower(); }

QList<SearchResult> search(const QString &text, const QList<NavigationItem> &entries, bool partnerMode)
{
    QList<SearchResult> results;
    const QString query = normalizedQuery(text);
    if (query.isEmpty())
        return results;

    for (const NavigationItem &entry : entries) {
        // An entry matches when the query occurs in its label, id and keywords joined by spaces,
        // so a query across the join matches too: "a b" hits label "a" with id "b".
        QStringList parts{entry.label, entry.id};
        parts += entry.keywords;
        if (parts.join(QLatin1Char(' ')).toLower().contains(query))
            results.append(SearchResult{entry.label, entry.id, entry.icon, true});
    }
    // Partner mode searches the sidebar entries only; section features are searched just for the
    // enterprise frame.
    if (partnerMode)
        return results;
    for (const SearchableFeature &f : searchableFeatures()) {
        bool match = f.title.toLower().contains(query);
        // Title and keywords are tested one by one, unlike entries, and the loop stops at the
        // first hit, so a feature appears once however many keywords match.
        for (int i = 0; !match && i < f.keywords.size(); ++i)
            match = f.keywords.at(i).toLower().contains(query);
        if (match)
            results.append(SearchResult{f.title, f.route, f.icon, false});
    }
    return results;
}

QList<SearchResult> search(const QString &text, const DesktopLayoutModel &model)
{
    return search(text, model.navigationItems(), model.partnerMode());
}

} // namespace FeatureSearch

// ---------------------------------------------------------------- rows

SearchResultItem::SearchResultItem(SearchResult result, std::function<void(QString)> onTap, QWidget *parent)
    : QWidget(parent), m_result(std::move(result)), m_onTap(std::move(onTap)),
      m_hoverAnimation(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("searchResultItem"));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_Hover);
    // Fixes the height from sizeHint: 44 for a navigation row, 56 for a feature row with its
    // caption.
    setFixedHeight(sizeHint().height());
    m_hoverAnimation->setDuration(200);
    m_hoverAnimation->setEasingCurve(QEasingCurve::OutCubic);
    // m_hover runs from 0 to 1 and drives both the row's growth and its background in paintEvent.
    connect(m_hoverAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_hover = v.toReal();
        update();
    });
}

SearchResultItem::~SearchResultItem() { m_hoverAnimation->stop(); }

QSize SearchResultItem::sizeHint() const { return QSize(280, m_result.isNavigation ? 44 : 56); }

void SearchResultItem::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    // Grows to 102 % under the pointer, about its centre.
    const qreal scale = 1.0 + 0.02 * m_hover;
    // At m_hover 0.5 the scale is 1.01, applied about the row's centre by translating there and
    // back.
    p.translate(width() / 2.0, height() / 2.0);
    p.scale(scale, scale);
    p.translate(-width() / 2.0, -height() / 2.0);
    // Insets 4 px left and right and 2 px top and bottom: a 280×44 row gives a 272×40 box.
    const QRectF box = QRectF(rect()).adjusted(4, 2, -4, -2);
    if (m_hover > 0) {
        QColor bg = kRowHover;
        // The hover background fades in with m_hover as its alpha.
        bg.setAlphaF(m_hover);
        p.setPen(Qt::NoPen);
        p.setBrush(bg);
        p.drawRoundedRect(box, 8, 8);
    }
    p.setFont(theme::iconFont(20));
    p.setPen(kIconGrey);
    p.drawText(QRectF(box.left() + 10, box.center().y() - 10, 20, 20), Qt::AlignCenter, theme::iconText(m_result.icon));

    const qreal textLeft = box.left() + 42;
    // For a 280-wide row: box from 4 to 276, text from 46, width 276 − 8 − 46 = 222, which bounds
    // the elided title.
    const qreal textWidth = box.right() - 8 - textLeft;
    const QFont titleFont = theme::font(14, QFont::Medium);
    const QString title = QFontMetrics(titleFont).elidedText(m_result.title, Qt::ElideRight, int(textWidth));
    p.setFont(titleFont);
    p.setPen(theme::kText);
    // A navigation row has the title alone, vertically centred; a feature row puts the title above
    // the "Fonctionnalité" caption.
    if (m_result.isNavigation) {
        p.drawText(QRectF(textLeft, box.top(), textWidth, box.height()), Qt::AlignVCenter | Qt::AlignLeft, title);
    } else {
        p.drawText(QRectF(textLeft, box.top() + 8, textWidth, 20), Qt::AlignVCenter | Qt::AlignLeft, title);
        p.setFont(theme::font(11));
        p.setPen(theme::kMutedText);
        p.drawText(QRectF(textLeft, box.top() + 28, textWidth, 16), Qt::AlignVCenter | Qt::AlignLeft,
                   QStringLiteral("Fonctionnalité"));
    }
}

void SearchResultItem::enterEvent(QEnterEvent *event)
{
    m_hovered = true;
    m_hoverAnimation->stop();
    // Starting from the current m_hover lets a leave in mid-animation turn back from where it is
    // instead of jumping.
    m_hoverAnimation->setStartValue(m_hover);
    m_hoverAnimation->setEndValue(1.0);
    m_hoverAnimation->start();
    QWidget::enterEvent(event);
}

void SearchResultItem::leaveEvent(QEvent *event)
{
    m_hovered = false;
    m_hoverAnimation->stop();
    m_hoverAnimation->setStartValue(m_hover);
    m_hoverAnimation->setEndValue(0.0);
    m_hoverAnimation->start();
    QWidget::leaveEvent(event);
}

void SearchResultItem::mousePressEvent(QMouseEvent *event)
{
    // A row takes the click: it is the one place that does not dismiss.
    event->accept();
}

void SearchResultItem::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
    // Only a left release inside the row counts, so pressing and dragging off the row cancels the
    // tap.
    if (event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint()))
        return;
    // Route and callback are copied first, so the call reads no member of a row whose panel the
    // callback closes.
    const QString route = m_result.route;
    const auto tap = m_onTap;
    if (tap)
        tap(route);
}

void SearchResultItem::hideEvent(QHideEvent *event)
{
    m_hoverAnimation->stop();
    QWidget::hideEvent(event);
}

// ---------------------------------------------------------------- panel

namespace {

// Covers the window while a panel is open: it keeps the panel in the top
// right corner, draws its shadow, and turns any click outside the rows
// into a dismissal that reaches nothing below.
class SearchOverlay : public QWidget {
public:
    SearchOverlay(QWidget *window, std::function<void()> onDismiss) : QWidget(window), m_onDismiss(std::move(onDismiss))
    {
        setObjectName(QStringLiteral("searchOverlay"));
        setFocusPolicy(Qt::NoFocus);
        setAttribute(Qt::WA_NoSystemBackground);
        // The overlay is a child of the window covering its whole rect; the filter on the window
        // keeps it covering after resizes.
        window->installEventFilter(this);
        setGeometry(window->rect());
    }

    void setPanel(SearchResultsPanel *panel)
    {
        m_panel = panel;
        place();
    }

    void place()
    {
        if (!m_panel)
            return;
        // The panel sits kRightMargin from the overlay's right edge; x is clamped at 0 so a window
        // narrower than the panel keeps its left edge in view.
        const int x = width() - SearchResultsPanel::kRightMargin - SearchResultsPanel::kWidth;
        m_panel->move(qMax(0, x), m_panel->y());
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == parent() && event->type() == QEvent::Resize) {
            setGeometry(parentWidget()->rect());
            place();
        }
        // Returning false lets the window handle its own resize as usual.
        return false;
    }

    void paintEvent(QPaintEvent *) override
    {
        if (!m_panel)
            return;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The shadow's strength follows the panel's entrance property, so it fades in with the
        // panel.
        const qreal strength = m_panel->property("entrance").toReal();
        const QRectF box = QRectF(m_panel->geometry());
        p.setPen(Qt::NoPen);
        // Eight rings, each 1 px wider and shifted 4 px down, with alpha 0.018 × strength; where
        // all eight overlap at full strength the shade reaches about 1 − 0.982⁸ ≈ 0.135.
        for (int i = 1; i <= 8; ++i) {
            QColor c = theme::kText;
            c.setAlphaF(0.018 * strength);
            p.setBrush(c);
            p.drawRoundedRect(box.adjusted(-i, -i + 4, i, i + 4), 12 + i, 12 + i);
        }
    }

    // Presses reach the overlay only outside the panel, which lies above it as its child; they
    // dismiss and are accepted so they go no further.
    void mousePressEvent(QMouseEvent *event) override
    {
        event->accept();
        const auto dismiss = m_onDismiss;
        if (dismiss)
            dismiss();
    }
    // Release, double-click and wheel are swallowed too, so nothing under the overlay reacts while
    // the panel is open.
    void mouseReleaseEvent(QMouseEvent *event) override { event->accept(); }
    void mouseDoubleClickEvent(QMouseEvent *event) override { event->accept(); }
    void wheelEvent(QWheelEvent *event) override { event->accept(); }

private:
    std::function<void()> m_onDismiss;
    QPointer<SearchResultsPanel> m_panel;
};

} // namespace

SearchResultsPanel::SearchResultsPanel(const QList<SearchResult> &results, std::function<void(QString)> onSelect,
                                       std::function<void()> onDismiss, QWidget *parent)
    : QWidget(parent), m_results(results), m_onDismiss(std::move(onDismiss)), m_entrance(new QVariantAnimation(this)),
      m_fade(new QGraphicsOpacityEffect(this))
{
    setObjectName(QStringLiteral("searchResultsPanel"));
    setFocusPolicy(Qt::NoFocus);
    setFixedWidth(kWidth);
    // The entrance property starts at 0 so the overlay draws no shadow before the entrance runs.
    setProperty("entrance", 0.0);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 16, 8, 10);
    layout->setSpacing(8);
    auto *heading = new QLabel(QStringLiteral("Résultats de recherche"));
    heading->setTextFormat(Qt::PlainText);
    heading->setObjectName(QStringLiteral("searchResultsHeading"));
    heading->setFont(theme::font(13, QFont::DemiBold));
    heading->setStyleSheet(QStringLiteral("color: %1; padding-left: 8px;").arg(theme::kMutedText.name()));
    // The heading lets presses through to the panel, which dismisses on them.
    heading->setAttribute(Qt::WA_TransparentForMouseEvents);
    layout->addWidget(heading);

    auto *scroll = new QScrollArea;
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The list has a fixed height; further results scroll inside it.
    scroll->setFixedHeight(kListHeight);
    scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: white; }"));
    auto *list = new QWidget;
    auto *listLayout = new QVBoxLayout(list);
    listLayout->setContentsMargins(0, 0, 0, 0);
    listLayout->setSpacing(2);
    for (const SearchResult &result : results) {
        auto *item = new SearchResultItem(result, onSelect);
        m_items.append(item);
        listLayout->addWidget(item);
    }
    // The stretch keeps a few rows at the top of the fixed-height list.
    listLayout->addStretch(1);
    scroll->setWidget(list);
    layout->addWidget(scroll);
    adjustSize();

    // Fades in while sliding down into place.
    setGraphicsEffect(m_fade);
    // The panel stays invisible until showEvent starts the entrance.
    m_fade->setOpacity(0);
    m_entrance->setStartValue(0.0);
    m_entrance->setEndValue(1.0);
    m_entrance->setDuration(300);
    m_entrance->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_entrance, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        const qreal t = v.toReal();
        setProperty("entrance", t);
        m_fade->setOpacity(t);
        // Slides from 16 px above kTop into place: at t = 0.5 it is 8 px above.
        move(x(), kTop - qRound(16 * (1 - t)));
        if (parentWidget())
            parentWidget()->update();
    });
    connect(m_entrance, &QVariantAnimation::finished, this, [this] {
        setProperty("entrance", 1.0);
        move(x(), kTop);
        // Fully shown: drop the effect so the rows paint directly.
        setGraphicsEffect(nullptr);
        m_fade = nullptr;
    });
    // Only the vertical start matters here; SearchOverlay::place sets x.
    move(0, kTop - 16);
}

SearchResultsPanel::~SearchResultsPanel() { m_entrance->stop(); }

bool SearchResultsPanel::isAnimating() const { return m_entrance->state() == QAbstractAnimation::Running; }

void SearchResultsPanel::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(theme::kBorder, 1));
    p.setBrush(Qt::white);
    // The half-pixel inset puts the 1 px border on pixel centres so it draws sharp.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
}

void SearchResultsPanel::mousePressEvent(QMouseEvent *event)
{
    // The heading and the margins dismiss like the rest of the window.
    event->accept();
    const auto dismiss = m_onDismiss;
    if (dismiss)
        dismiss();
}

void SearchResultsPanel::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // With m_fade gone the entrance has played, so showing the panel again does not replay it.
    if (m_fade && m_entrance->state() != QAbstractAnimation::Running)
        m_entrance->start();
}

void SearchResultsPanel::hideEvent(QHideEvent *event)
{
    m_entrance->stop();
    QWidget::hideEvent(event);
}

// ---------------------------------------------------------------- field

FeatureSearchField::FeatureSearchField(QWidget *parent)
    : QWidget(parent), m_edit(new QLineEdit(this)), m_clear(new QToolButton(this))
{
    setObjectName(QStringLiteral("featureSearchField"));
    // 380 wide when the top bar has room; on a narrow window the field
    // gives up width first, down to kMinimumWidth.
    setFixedHeight(48);
    setMinimumWidth(kMinimumWidth);
    setMaximumWidth(380);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setAttribute(Qt::WA_StyledBackground);
    // Its border turns green while the focus is in its text.
    theme::markFocusWithin(this);
    // The second rule keys on the focusWithin property that markFocusWithin maintains.
    setStyleSheet(QStringLiteral("#featureSearchField { background: %1; border: 1px solid %2; border-radius: 0px; }"
                                 "#featureSearchField[focusWithin=\"true\"] { border-color: %3; }")
                      .arg(theme::kBackground.name(), theme::kBorder.name(), theme::kAccent.name()));

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(14, 0, 8, 0);
    layout->setSpacing(10);
    layout->addWidget(new theme::IconLabel(QStringLiteral("search"), 20, theme::kMutedText));

    m_edit->setObjectName(QStringLiteral("searchEdit"));
    m_edit->setPlaceholderText(QStringLiteral("Rechercher..."));
    m_edit->setFrame(false);
    m_edit->setFont(theme::font(14));
    m_edit->setStyleSheet(
        QStringLiteral("QLineEdit { background: transparent; color: %1; border: none; }").arg(theme::kText.name()));
    QPalette pal = m_edit->palette();
    pal.setColor(QPalette::PlaceholderText, theme::kSlate400);
    m_edit->setPalette(pal);
    layout->addWidget(m_edit, 1);

    m_clear->setObjectName(QStringLiteral("searchClearButton"));
    m_clear->setIcon(theme::icon(QStringLiteral("close"), 18, theme::kMutedText));
    m_clear->setIconSize(QSize(18, 18));
    m_clear->setAutoRaise(true);
    m_clear->setCursor(Qt::PointingHandCursor);
    // Without focus the clear button leaves the text focus, and the green border, where it is.
    m_clear->setFocusPolicy(Qt::NoFocus);
    m_clear->setToolTip(QStringLiteral("Effacer"));
    m_clear->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; padding: 4px; }"));
    m_clear->hide();
    layout->addWidget(m_clear);

    // Every text change updates the clear button and rebuilds the panel from scratch.
    connect(m_edit, &QLineEdit::textChanged, this, [this](const QString &text) {
        m_clear->setVisible(!text.isEmpty());
        onSearchChanged(text);
    });
    connect(m_clear, &QToolButton::clicked, this, [this] {
        // clear() already emits textChanged with empty text; both that and the call below close
        // the panel and return on the empty query.
        m_edit->clear();
        onSearchChanged(QString());
    });
}

// Closing here keeps the overlay, which belongs to the window, from outliving the field.
FeatureSearchField::~FeatureSearchField() { closePanel(); }

// The panel counts only while its overlay exists.
SearchResultsPanel *FeatureSearchField::panel() const { return m_overlay ? m_panel.data() : nullptr; }

void FeatureSearchField::closePanel()
{
    if (m_overlay) {
        m_overlay->hide();
        // Hidden at once but deleted later, since closing can start inside the overlay's or a
        // row's own event handler.
        m_overlay->deleteLater();
    }
    m_overlay = nullptr;
    m_panel = nullptr;
}

void FeatureSearchField::onSearchChanged(const QString &text)
{
    // Any change first closes the previous panel; an empty query or no results then leave none
    // open.
    closePanel();
    if (FeatureSearch::normalizedQuery(text).isEmpty())
        return;
    // Without an entries callback no sidebar entries are searched, only the section features
    // outside partner mode.
    const QList<NavigationItem> items = entries ? entries() : QList<NavigationItem>();
    const QList<SearchResult> results = FeatureSearch::search(text, items, partnerMode);
    if (results.isEmpty())
        return;

    // The overlay sits on the top-level window so the panel can reach beyond the top bar.
    QWidget *win = window();
    QPointer<FeatureSearchField> self(this);
    auto *overlay = new SearchOverlay(win, [self] {
        if (self)
            self->dismiss();
    });
    auto *panel = new SearchResultsPanel(
        results,
        [self](QString route) {
            if (self)
                self->select(route);
        },
        [self] {
            if (self)
                self->dismiss();
        },
        overlay);
    overlay->setPanel(panel);
    m_overlay = overlay;
    m_panel = panel;
    overlay->show();
    // Raised above the window's other children so it takes every click while open.
    overlay->raise();
}

void FeatureSearchField::select(const QString &route)
{
    // The route is copied before closePanel releases the panel the call came from.
    const QString chosen = route;
    closePanel();
    // Clearing the text emits textChanged, which finds an empty query and opens nothing.
    m_edit->clear();
    const auto callback = onSelect;
    if (callback)
        callback(chosen);
}

void FeatureSearchField::dismiss()
{
    // Unlike select, dismissing calls no callback.
    closePanel();
    m_edit->clear();
}
