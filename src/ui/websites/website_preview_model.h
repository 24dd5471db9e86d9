// The responsive preview of the partner's published site: the three
// devices, which one is chosen, whether the section shows, the web view's
// loading and failure, and the frame's measures and texts. The website page
// gives it the site's live address (none before publication); the preview's
// widget creates and reloads the web view when told.
#pragma once

#include <QCoroTask>
#include <QObject>
#include <QUrl>

#include <array>
#include <functional>
#include <optional>

#include "kit/load_state.h"
#include "webview/web_view_controller.h"

enum class WebsitePreviewDevice { Desktop, Tablet, Mobile };

struct WebsitePreviewDeviceInfo {
    WebsitePreviewDevice device;
    QString label; // "Ordinateur", "Tablette", "Mobile"
    int width;
    int height;
    QString icon;
};

class WebsitePreviewModel : public QObject {
    Q_OBJECT
public:
    struct Ports {
        // Drops the current web view, makes a new one and loads address in
        // it; returns the failure's text, empty when the load was handed over.
        std::function<QString(const QUrl &address)> createAndLoad;
        // Reloads the web view; false when the request cannot be handed over.
        std::function<bool()> reload;
    };

    explicit WebsitePreviewModel(Ports ports, QObject *parent = nullptr);

    static const std::array<WebsitePreviewDeviceInfo, 3> &devices();
    static const WebsitePreviewDeviceInfo &info(WebsitePreviewDevice device);
    // "Aperçu " and the device's label in lower case.
    static QString toggleText(WebsitePreviewDevice device);
    // The frame's width in a body of the given width, and the bar's text.
    static int frameWidth(int available, WebsitePreviewDevice device);
    static QString widthText(int frameWidth);

    // The site's address once it is published; none before.
    void setLiveAddress(const std::optional<QString> &address);
    bool isLive() const { return m_liveAddress.has_value(); }

    // Chooses a device and opens the section; the first choice once the
    // site is live creates the web view and loads the site.
    void selectDevice(WebsitePreviewDevice device);
    // Hides the section; the web view, its page and the device stay.
    void close();
    // Reloads the web view (nothing without one); ends once the request is
    // handed over and raises a Failure when it cannot be.
    QCoro::Task<void> reload();

    // The web view's page events.
    void onLoadStarted();
    void onLoadFinished(const webview::LoadResult &result);

    bool isVisible() const { return m_visible; }
    std::optional<WebsitePreviewDevice> device() const { return m_device; }
    // The device the section shows: desktop until one is chosen.
    WebsitePreviewDevice shownDevice() const { return m_device.value_or(WebsitePreviewDevice::Desktop); }
    bool hasWebView() const { return m_hasWebView; }
    const std::optional<QString> &url() const { return m_url; }
    bool isLoading() const { return m_hasWebView && m_load.loading(); }
    // The web view's failure; it stays until a device is chosen or the
    // page reloaded, a page loaded since included.
    std::optional<QString> error() const { return m_load.keptError(); }

    QString title() const;
    QString barText() const;

Q_SIGNALS:
    void changed();

private:
    Ports m_ports;
    std::optional<QString> m_liveAddress;
    bool m_visible = false;
    std::optional<WebsitePreviewDevice> m_device;
    bool m_hasWebView = false;
    std::optional<QString> m_url;
    // The web view's page (nothing loads before there is one).
    section::LoadState m_load{section::LoadState::LaterFailure::ShowFailure};
};
