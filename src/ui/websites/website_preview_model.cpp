/*
 * Keeps the preview's state and turns the widget's calls and the web view's page events into
 * changes, each followed by changed(). selectDevice is the only path that creates a web view,
 * through the createAndLoad port, and only once a live address is known and differs from the page
 * already loaded. reload goes through the reload port and does nothing until a web view exists.
 * The load state tracks loading and the kept failure that error() reports.
 */
#include "websites/website_preview_model.h"

#include "base/failure.h"

WebsitePreviewModel::WebsitePreviewModel(Ports ports, QObject *parent) : QObject(parent), m_ports(std::move(ports)) {}

const std::array<WebsitePreviewDeviceInfo, 3> &WebsitePreviewModel::devices()
{
    static const std::array<WebsitePreviewDeviceInfo, 3> all{{
        {WebsitePreviewDevice::Desktop, QStringLiteral("Ordinateur"), 1024, 580, QStringLiteral("desktop_windows")},
        {WebsitePreviewDevice::Tablet, QStringLiteral("Tablette"), 768, 620, QStringLiteral("tablet_mac")},
        {WebsitePreviewDevice::Mobile, QStringLiteral("Mobile"), 390, 700, QStringLiteral("smartphone")},
    }};
    return all;
}

const WebsitePreviewDeviceInfo &WebsitePreviewModel::info(WebsitePreviewDevice device)
{
    // Indexes by the enum's value, so devices() must list Desktop, Tablet and Mobile in the enum's
    // order.
    return devices()[static_cast<size_t>(device)];
}

QString WebsitePreviewModel::toggleText(WebsitePreviewDevice device)
{
    return QStringLiteral("Aperçu ") + info(device).label.toLower();
}

int WebsitePreviewModel::frameWidth(int available, WebsitePreviewDevice device)
{
    // Clamps to the room available and never goes below zero: 800 available gives 800 on Desktop
    // (1024) and 390 on Mobile, and a negative width gives 0.
    return qMax(0, qMin(available, info(device).width));
}

QString WebsitePreviewModel::widthText(int frameWidth) { return QString::number(frameWidth) + QStringLiteral(" px"); }

void WebsitePreviewModel::setLiveAddress(const std::optional<QString> &address)
{
    // Setting the same address again emits nothing, so no refresh follows.
    if (address == m_liveAddress)
        return;
    m_liveAddress = address;
    Q_EMIT changed();
}

void WebsitePreviewModel::selectDevice(WebsitePreviewDevice device)
{
    m_device = device;
    m_visible = true;
    // Choosing a device clears the kept failure, even when no load follows.
    m_load.forget();
    Q_EMIT changed();
    if (!m_liveAddress)
        return;
    // The page already shown stays, in the new frame, without reloading.
    if (m_hasWebView && m_url == m_liveAddress)
        return;
    const QString address = *m_liveAddress;
    m_hasWebView = true;
    m_url = address;
    m_load.restart();
    Q_EMIT changed();
    // Without a createAndLoad port the load counts as handed over, and no failure is recorded.
    const QString failure = m_ports.createAndLoad ? m_ports.createAndLoad(QUrl(address)) : QString();
    if (!failure.isEmpty()) {
        m_load.fail(failure);
        Q_EMIT changed();
    }
}

void WebsitePreviewModel::close()
{
    m_visible = false;
    Q_EMIT changed();
}

QCoro::Task<void> WebsitePreviewModel::reload()
{
    if (!m_hasWebView)
        co_return;
    m_load.restart();
    m_load.forget();
    Q_EMIT changed();
    if (!m_ports.reload || !m_ports.reload())
        throw Failure(QStringLiteral("L'aperçu du site ne peut pas être rechargé."));
}

void WebsitePreviewModel::onLoadStarted()
{
    m_load.restart();
    Q_EMIT changed();
}

void WebsitePreviewModel::onLoadFinished(const webview::LoadResult &result)
{
    if (result.status == webview::LoadResult::Status::ResourceError)
        m_load.fail(result.errorString);
    else
        m_load.endKeepingFailure();
    Q_EMIT changed();
}

QString WebsitePreviewModel::title() const
{
    if (!isLive())
        return QStringLiteral("Prévisualisation du site");
    return QStringLiteral("Affichage ") + info(shownDevice()).label.toLower();
}

QString WebsitePreviewModel::barText() const { return m_url.value_or(m_liveAddress.value_or(QString())); }
