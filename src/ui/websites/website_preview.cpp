/*
 * Shows the responsive preview panel: a header with the title, reload and close, then a body
 * holding either a placeholder before publication or a browser-like frame sized to the chosen
 * device. WebsitePreviewModel holds the state, and this widget gives it ports to create, load and
 * reload a web view. The widget redraws through refresh each time the model emits changed. Every
 * web view it creates carries a generation number, so load events from a replaced or destroyed
 * view are dropped. The viewport stacks a spinner, the web view, a loading layer and an error
 * layer in one grid cell and switches them by visibility. deviceControls builds device toggles
 * whose lit state animates.
 */
#include "websites/website_preview.h"

#include "base/failure.h"
#include "kit/elided_label.h"
#include "kit/motion.h"
#include "kit/section_chrome.h"
#include "kit/spinner.h"
#include "kit/theme.h"
#include "kit/web_view.h"
#include "websites/website_parts.h"
#include "kit/plain_tip.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace {

constexpr int kBarHeight = 38;

QWidget *whiteLayer(const QString &name)
{
    auto *layer = new QWidget;
    layer->setObjectName(name);
    layer->setAttribute(Qt::WA_StyledBackground);
    layer->setStyleSheet(QStringLiteral("QWidget#%1 { background: white; }").arg(name));
    return layer;
}

} // namespace

WebsitePreview::WebsitePreview(QWidget *parent) : QWidget(parent)
{
    // The panel and its faint shadow are painted (paintEvent), never a
    // graphics effect: drawn through an effect, a web view the engine
    // composes with the graphics card shows stale frames (a page not yet
    // drawn, the previous device's layout) and takes no wheel turns until
    // the pointer leaves the window and comes back.
    setObjectName(QStringLiteral("websitePreview"));

    // The ports hold a QPointer, so a port called after this widget is gone returns the
    // missing-view text or false instead of touching freed memory.
    QPointer<WebsitePreview> self(this);
    WebsitePreviewModel::Ports ports;
    ports.createAndLoad = [self](const QUrl &address) {
        // An empty string means the load started. Otherwise the returned text describes why it
        // could not.
        return self ? self->createAndLoad(address) : theme::webViewMissingText();
    };
    ports.reload = [self] { return self && self->m_webView && self->m_webView->reload(); };
    m_model = new WebsitePreviewModel(ports, this);

    auto *column = new QVBoxLayout(this);
    // The bottom margin includes kShadowDepth because paintEvent draws the shadow in that strip
    // under the panel.
    column->setContentsMargins(kBodyMargin, 18, kBodyMargin, kBodyMargin + kShadowDepth);
    column->setSpacing(16);

    // Header: icon, caption and title; "Recharger" when live; close.
    auto *header = new QHBoxLayout;
    header->setSpacing(12);
    header->addWidget(new theme::IconLabel(QStringLiteral("devices"), 22, theme::kAccent));
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    auto *caption = section::label(QStringLiteral("APERÇU RESPONSIVE"), 11, QFont::Bold, theme::kAccent);
    titles->addWidget(caption);
    m_title = section::label(QString(), 18, QFont::Bold, theme::kText);
    m_title->setObjectName(QStringLiteral("previewTitle"));
    titles->addWidget(m_title);
    header->addLayout(titles);
    header->addStretch(1);
    m_reload = new QPushButton(theme::icon(QStringLiteral("refresh"), 18, theme::kAccent), QStringLiteral("Recharger"));
    m_reload->setObjectName(QStringLiteral("previewReload"));
    m_reload->setFlat(true);
    m_reload->setCursor(Qt::PointingHandCursor);
    m_reload->setStyleSheet(
        QStringLiteral("QPushButton { color: %1; border: none; padding: 6px 10px; font-weight: 600; }")
            .arg(theme::kAccent.name()));
    connect(m_reload, &QPushButton::clicked, this, [this] { reloadWebsitePreview(); });
    header->addWidget(m_reload);
    auto *close = new QToolButton;
    close->setObjectName(QStringLiteral("previewClose"));
    close->setIcon(theme::icon(QStringLiteral("close"), 20, theme::kMutedText));
    close->setIconSize(QSize(20, 20));
    close->setAutoRaise(true);
    close->setToolTip(QStringLiteral("Fermer l’aperçu"));
    close->setAccessibleName(QStringLiteral("Fermer l’aperçu"));
    connect(close, &QToolButton::clicked, this, [this] { m_model->close(); });
    m_close = close;
    header->addWidget(close);
    column->addLayout(header);

    // Body: the frame, centred, placed by layoutFrame.
    m_body = new QWidget(this);
    m_body->setObjectName(QStringLiteral("previewBody"));
    // m_live and m_placeholder are placed by hand in m_body with no layout, so each resize of the
    // body must re-run layoutFrame.
    m_body->installEventFilter(this);
    column->addWidget(m_body);

    m_live = new QWidget(m_body);
    auto *frameColumn = new QVBoxLayout(m_live);
    frameColumn->setContentsMargins(0, 0, 0, 0);
    frameColumn->setSpacing(0);
    m_bar = new QWidget;
    m_bar->setObjectName(QStringLiteral("previewBar"));
    m_bar->setAttribute(Qt::WA_StyledBackground);
    m_bar->setFixedHeight(kBarHeight);
    m_bar->setStyleSheet(QStringLiteral("QWidget#previewBar { background: %1; border: 1px solid %2; }")
                             .arg(theme::hex(theme::kSlate100), theme::kBorder.name()));
    auto *barRow = new QHBoxLayout(m_bar);
    barRow->setContentsMargins(12, 0, 12, 0);
    barRow->setSpacing(8);
    m_lock = new theme::IconLabel(QStringLiteral("lock"), 14, theme::kMutedText);
    m_lock->setObjectName(QStringLiteral("previewLock"));
    barRow->addWidget(m_lock);
    m_address = new ElidedLabel(QString(), 12, QFont::Normal, theme::kText);
    m_address->setObjectName(QStringLiteral("previewAddress"));
    m_address->setMinimumWidth(10);
    m_address->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    barRow->addWidget(m_address, 1);
    m_width = section::label(QString(), 12, QFont::DemiBold, theme::kMutedText);
    m_width->setObjectName(QStringLiteral("previewWidth"));
    barRow->addWidget(m_width);
    frameColumn->addWidget(m_bar);

    m_viewport = new QWidget;
    m_viewport->setObjectName(QStringLiteral("previewViewport"));
    m_viewport->setAttribute(Qt::WA_StyledBackground);
    m_viewport->setStyleSheet(QStringLiteral("QWidget#previewViewport { background: white; border: 1px solid %1; }")
                                  .arg(theme::kBorder.name()));
    auto *layers = new QGridLayout(m_viewport);
    layers->setContentsMargins(1, 0, 1, 1);
    auto *spinnerBox = new QWidget;
    auto *spinnerColumn = new QVBoxLayout(spinnerBox);
    spinnerColumn->setAlignment(Qt::AlignCenter);
    spinnerColumn->addWidget(new Spinner(nullptr, 32, theme::kAccent, 2));
    // This spinner stands in until a web view exists, and refresh hides it afterwards.
    m_viewportSpinner = spinnerBox;
    // The spinner, the web view, the loading layer and the error layer all share cell (0,0) and
    // overlap. Visibility and raise order decide which one shows.
    layers->addWidget(m_viewportSpinner, 0, 0);

    m_loadingLayer = whiteLayer(QStringLiteral("previewLoading"));
    auto *loadingColumn = new QVBoxLayout(m_loadingLayer);
    loadingColumn->setAlignment(Qt::AlignCenter);
    loadingColumn->addWidget(new Spinner(nullptr, 32, theme::kAccent, 2));
    layers->addWidget(m_loadingLayer, 0, 0);

    m_errorLayer = whiteLayer(QStringLiteral("previewError"));
    auto *errorColumn = new QVBoxLayout(m_errorLayer);
    errorColumn->setContentsMargins(24, 24, 24, 24);
    errorColumn->setSpacing(10);
    errorColumn->addStretch(1);
    errorColumn->addWidget(new theme::IconLabel(QStringLiteral("error_outline"), 36, theme::kError), 0,
                           Qt::AlignHCenter);
    auto *errorTitle =
        section::label(QStringLiteral("Aperçu momentanément indisponible."), 15, QFont::Bold, theme::kText);
    errorTitle->setAlignment(Qt::AlignCenter);
    errorColumn->addWidget(errorTitle);
    // At most two lines of the failure's text, ended with "…" when it goes on.
    m_errorText = new LinesLabel(2);
    m_errorText->setFont(theme::font(13));
    m_errorText->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(theme::kMutedText.name()));
    m_errorText->setObjectName(QStringLiteral("previewErrorText"));
    m_errorText->setAlignment(Qt::AlignCenter);
    errorColumn->addWidget(m_errorText);
    m_retry = new QPushButton(theme::icon(QStringLiteral("refresh"), 18, theme::kAccent), QStringLiteral("Réessayer"));
    m_retry->setObjectName(QStringLiteral("previewRetry"));
    m_retry->setCursor(Qt::PointingHandCursor);
    m_retry->setStyleSheet(
        QStringLiteral("QPushButton { color: %1; background: white; border: 1px solid %1; padding: 8px 16px; }")
            .arg(theme::kAccent.name()));
    connect(m_retry, &QPushButton::clicked, this, [this] { reloadWebsitePreview(); });
    errorColumn->addWidget(m_retry, 0, Qt::AlignHCenter);
    errorColumn->addStretch(1);
    layers->addWidget(m_errorLayer, 0, 0);
    frameColumn->addWidget(m_viewport);

    // Before publication: the rocket and the promise.
    m_placeholder = new QWidget(m_body);
    m_placeholder->setObjectName(QStringLiteral("previewPlaceholder"));
    m_placeholder->setAttribute(Qt::WA_StyledBackground);
    m_placeholder->setStyleSheet(QStringLiteral("QWidget#previewPlaceholder { background: %1; border: 1px dashed %2; }")
                                     .arg(theme::kBackground.name(), theme::kBorder.name()));
    auto *placeholderColumn = new QVBoxLayout(m_placeholder);
    placeholderColumn->setContentsMargins(24, 24, 24, 24);
    placeholderColumn->setSpacing(10);
    placeholderColumn->addStretch(1);
    placeholderColumn->addWidget(new theme::IconLabel(QStringLiteral("rocket_launch"), 36, theme::kAccent), 0,
                                 Qt::AlignHCenter);
    auto *promise = section::label(QStringLiteral("Votre aperçu apparaîtra après la publication du site vitrine."), 14,
                                   QFont::Normal, theme::kMutedText);
    promise->setObjectName(QStringLiteral("previewPlaceholderText"));
    promise->setAlignment(Qt::AlignCenter);
    promise->setWordWrap(true);
    placeholderColumn->addWidget(promise);
    placeholderColumn->addStretch(1);

    connect(m_model, &WebsitePreviewModel::changed, this, &WebsitePreview::refresh);
    refresh();
}

WebsitePreview::~WebsitePreview()
{
    // The web view's events stop here, before the model goes.
    ++m_generation;
    // Deleting through data() on an empty QPointer deletes nothing, so this is harmless when no
    // view was created.
    delete m_webView.data();
}

QString WebsitePreview::createAndLoad(const QUrl &address)
{
    // The previous web view and its page are dropped; its late events are
    // told apart by the generation they carry.
    delete m_webView.data();
    // Each new view takes a fresh generation. Handlers from older views compare unequal and are
    // ignored.
    const int generation = ++m_generation;
    QPointer<WebsitePreview> self(this);
    // current requires both that the widget still exists and that this view is the latest one.
    const auto current = [self, generation] { return self && self->m_generation == generation; };
    webview::Handlers handlers;
    handlers.loadStarted = [self, current] {
        if (current())
            self->m_model->onLoadStarted();
    };
    handlers.loadFinished = [self, current](const webview::LoadResult &result) {
        if (current())
            self->m_model->onLoadFinished(result);
    };
    m_webView = theme::makeWebView(webview::Options{}, handlers);
    auto *layers = static_cast<QGridLayout *>(m_viewport->layout());
    // The new view is added last to the shared cell, so the loading and error layers are raised
    // again to stay above it.
    layers->addWidget(m_webView, 0, 0);
    m_loadingLayer->raise();
    m_errorLayer->raise();
    refresh();
    // When load reports failure, the missing-view text is returned to the model.
    return m_webView->load(address) ? QString() : theme::webViewMissingText();
}

QCoro::Task<void> WebsitePreview::reloadWebsitePreview()
{
    // Nothing of this object is used once the request is handed over.
    co_await m_model->reload();
}

QWidget *WebsitePreview::deviceControls(bool compact, QWidget *parent)
{
    auto *box = new QWidget(parent);
    box->setObjectName(QStringLiteral("previewDevices"));
    box->setAttribute(Qt::WA_StyledBackground);
    box->setStyleSheet(QStringLiteral("QWidget#previewDevices { background: %1; border: 1px solid %2; }")
                           .arg(theme::hexAlpha(theme::kWhite, 20), theme::hexAlpha(theme::kWhite, 46)));
    auto *row = new QHBoxLayout(box);
    const int margin = compact ? 2 : 3;
    row->setContentsMargins(margin, margin, margin, margin);
    row->setSpacing(0);
    QList<std::tuple<WebsitePreviewDevice, QPushButton *, QVariantAnimation *>> toggles;
    for (const WebsitePreviewDeviceInfo &d : WebsitePreviewModel::devices()) {
        auto *toggle = new QPushButton(box);
        toggle->setObjectName(QStringLiteral("previewToggle_") + d.label);
        toggle->setCheckable(true);
        // Compact toggles are smaller, and their side spacing drops from 2 to 1 px.
        toggle->setFixedSize(compact ? QSize(32, 30) : QSize(36, 34));
        toggle->setIconSize(QSize(17, 17));
        toggle->setCursor(Qt::PointingHandCursor);
        toggle->setToolTip(WebsitePreviewModel::toggleText(d.device));
        toggle->setAccessibleName(WebsitePreviewModel::toggleText(d.device));
        const int side = compact ? 1 : 2;
        row->addSpacing(side);
        row->addWidget(toggle);
        row->addSpacing(side);
        const WebsitePreviewDevice device = d.device;
        connect(toggle, &QPushButton::clicked, this, [this, device] { m_model->selectDevice(device); });
        // The chosen toggle lights up (and the others go out) over 180 ms.
        const QColor idle = theme::kSlate300;
        // v blends from idle to lit. The fill's alpha goes from 0 to the accent's full alpha, and
        // each ink channel moves toward white. For example, an idle channel of 0.5 at v = 0.5
        // gives 0.75.
        auto apply = [toggle, idle](double v) {
            QColor fill = theme::kAccent;
            fill.setAlphaF(v);
            const QColor ink =
                QColor::fromRgbF(idle.redF() + (1 - idle.redF()) * v, idle.greenF() + (1 - idle.greenF()) * v,
                                 idle.blueF() + (1 - idle.blueF()) * v);
            toggle->setIcon(theme::icon(
                WebsitePreviewModel::info(WebsitePreviewDevice(toggle->property("device").toInt())).icon, 17, ink));
            toggle->setStyleSheet(
                QStringLiteral("QPushButton { background: %1; border: none; }").arg(fill.name(QColor::HexArgb)));
            toggle->setProperty("lit", v);
        };
        toggle->setProperty("device", int(device));
        apply(0);
        toggles.append({device, toggle, motion::animation(toggle, kToggleMs, apply)});
    }
    const auto paint = [this, toggles] {
        for (const auto &[device, toggle, light] : toggles) {
            const bool chosen = m_model->device() == device;
            // Toggles already showing the right checked state, not animating and fully lit or
            // unlit are skipped, so an unrelated model change never restarts their animation.
            if (toggle->isChecked() == chosen && light->state() == QAbstractAnimation::Stopped
                && toggle->property("lit").toDouble() == (chosen ? 1.0 : 0.0))
                continue;
            toggle->setChecked(chosen);
            motion::run(light, chosen);
        }
    };
    // The connection is tied to box, so it ends when the box is destroyed.
    connect(m_model, &WebsitePreviewModel::changed, box, paint);
    paint();
    return box;
}

void WebsitePreview::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // The panel leaves a kShadowDepth strip at the bottom for the shadow bands.
    const QRect panel = rect().adjusted(0, 0, 0, -kShadowDepth);
    // The shadow: bands under the panel, fading as they go down.
    for (int i = 1; i <= kShadowDepth; ++i)
        p.fillRect(QRect(panel.left() + i, panel.bottom() + i, panel.width() - 2 * i, 1),
                   websiteparts::translucent(theme::kText, 14 * (kShadowDepth + 1 - i) / (kShadowDepth + 1)));
    p.fillRect(panel, theme::kWhite);
    p.setPen(theme::kBorder);
    p.drawRect(panel.adjusted(0, 0, -1, -1));
}

bool WebsitePreview::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_body && event->type() == QEvent::Resize)
        layoutFrame();
    // The base implementation's result is returned, so the resize still reaches m_body.
    return QWidget::eventFilter(watched, event);
}

void WebsitePreview::layoutFrame()
{
    const WebsitePreviewDeviceInfo &d = WebsitePreviewModel::info(m_model->shownDevice());
    const int available = m_body->width();
    if (!m_model->isLive()) {
        // Before publication the body takes a fixed 180 px height and the placeholder fills it.
        m_body->setFixedHeight(180);
        m_placeholder->setGeometry(0, 0, available, 180);
        return;
    }
    const int f = WebsitePreviewModel::frameWidth(available, m_model->shownDevice());
    m_body->setFixedHeight(kBarHeight + d.height);
    // The frame is centred horizontally. Its height is the address bar plus the device's height.
    m_live->setGeometry((available - f) / 2, 0, f, kBarHeight + d.height);
    m_width->setText(WebsitePreviewModel::widthText(f));
    const QString address = m_model->barText();
    // A lock only for a secure address.
    m_lock->setVisible(address.startsWith(QLatin1String("https://"), Qt::CaseInsensitive));
    m_address->setFullText(address);
}

void WebsitePreview::refresh()
{
    setVisible(m_model->isVisible());
    m_title->setText(m_model->title());
    const bool live = m_model->isLive();
    m_reload->setVisible(live);
    m_live->setVisible(live);
    m_placeholder->setVisible(!live);
    const bool withView = m_webView != nullptr;
    m_viewportSpinner->setVisible(!withView);
    m_loadingLayer->setVisible(withView && m_model->isLoading());
    m_errorLayer->setVisible(withView && m_model->error().has_value());
    m_errorText->setFullText(m_model->error().value_or(QString()));
    // Called last, because the live state or the shown device may have changed the frame's size
    // and address.
    layoutFrame();
}
