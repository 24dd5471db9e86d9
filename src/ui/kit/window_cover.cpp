/*
 * Tracks whether followed X11 windows are fully obscured. follow() adds visibility changes to a
 * window's X event mask and records it in a table keyed by X window id. A native event filter,
 * installed once, reads each VisibilityNotify and stores the new state. Only when that state
 * changes does it send the window the registered changedEvent(). isCovered() reads the stored
 * state. Without an X connection or a native handle, every call does nothing and reports
 * uncovered.
 */
#include "kit/window_cover.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QHash>
#include <QPointer>
#include <QWindow>

#include <xcb/xcb.h>

namespace cover {
namespace {

class Filter final : public QAbstractNativeEventFilter {
public:
    bool nativeEventFilter(const QByteArray &type, void *message, qintptr *) override
    {
        if (type != "xcb_generic_event_t")
            return false;
        const auto *event = static_cast<const xcb_generic_event_t *>(message);
        // The top bit of response_type marks events sent by another client; masking it lets those
        // count too.
        if ((event->response_type & 0x7f) != XCB_VISIBILITY_NOTIFY)
            return false;
        const auto *visibility = reinterpret_cast<const xcb_visibility_notify_event_t *>(event);
        const auto it = windows.find(visibility->window);
        if (it == windows.end())
            return false;
        // Partly obscured counts as uncovered; only a full cover is reported.
        const bool covered = visibility->state == XCB_VISIBILITY_FULLY_OBSCURED;
        if (it->covered != covered) {
            it->covered = covered;
            if (QWindow *window = it->window) {
                QEvent changed(changedEvent());
                QCoreApplication::sendEvent(window, &changed);
            }
        }
        return false;
    }

    // The QPointer turns null when the window is deleted, so a late event for its id sends
    // nothing.
    struct Followed {
        QPointer<QWindow> window;
        bool covered = false;
    };
    QHash<xcb_window_t, Followed> windows;
};

Filter *filter()
{
    static Filter *made = [] {
        auto *f = new Filter;
        QCoreApplication::instance()->installNativeEventFilter(f);
        return f;
    }();
    return made;
}

xcb_connection_t *connection()
{
    auto *app = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return app ? app->connection() : nullptr;
}

} // namespace

QEvent::Type changedEvent()
{
    static const auto type = QEvent::Type(QEvent::registerEventType());
    return type;
}

void follow(QWindow *window)
{
    xcb_connection_t *c = connection();
    if (!window || !c || !window->handle())
        return;
    const auto id = xcb_window_t(window->winId());
    Filter *f = filter();
    auto it = f->windows.find(id);
    // An entry for this id that holds another or a deleted window is replaced.
    if (it != f->windows.end() && it->window == window)
        return;
    f->windows.insert(id, Filter::Followed{window, false});
    // The entry goes when the window is destroyed; the lambda's context is the application, so it
    // still runs then.
    QObject::connect(window, &QObject::destroyed, QCoreApplication::instance(), [id] { filter()->windows.remove(id); });
    // The window's own events stay as the toolkit chose them; visibility
    // changes are added to them.
    const xcb_get_window_attributes_cookie_t asked = xcb_get_window_attributes(c, id);
    xcb_get_window_attributes_reply_t *attributes = xcb_get_window_attributes_reply(c, asked, nullptr);
    if (!attributes)
        return;
    const uint32_t mask = attributes->your_event_mask | XCB_EVENT_MASK_VISIBILITY_CHANGE;
    free(attributes);
    xcb_change_window_attributes(c, id, XCB_CW_EVENT_MASK, &mask);
    // Flushing sends the mask change now rather than with Qt's next request.
    xcb_flush(c);
}

bool isCovered(const QWindow *window)
{
    if (!window || !connection() || !window->handle())
        return false;
    const auto it = filter()->windows.constFind(xcb_window_t(window->winId()));
    return it != filter()->windows.cend() && it->window == window && it->covered;
}

} // namespace cover
