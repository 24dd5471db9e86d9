#include "kit/keyboard_focus.h"

#include "kit/theme_colours.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollBar>
#include <QStyle>
#include <QTextEdit>
#include <QTimer>
#include <QWidget>

#include <utility>

namespace theme {

namespace {

// Set on a widget whose style sheet draws its keyboard mark.
constexpr char kOwnMark[] = "ownFocusMark";
// Set while the keyboard's focus is on a widget.
constexpr char kKeyFocus[] = "keyFocus";
// Set on a field's frame, which shows the focus inside it.
constexpr char kFrame[] = "focusFrame";
// Set while the focus is on a frame or inside it.
constexpr char kWithin[] = "focusWithin";
// Set on a band of the darkest colour.
constexpr char kDarkGround[] = "darkGround";

// The keys that move the focus themselves: Tab, Shift+Tab and the arrows
// between the buttons of a row.
bool movesFocus(int key)
{
    switch (key) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down: return true;
    default: return false;
    }
}

// The focus that leaves for another window or a pop-up and comes back to
// the same widget: its mark stays.
bool returns(Qt::FocusReason reason) { return reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason; }

// A style sheet reads a property when its widget is polished.
void restyle(QWidget *widget)
{
    widget->style()->unpolish(widget);
    widget->style()->polish(widget);
    widget->update();
}

// What shows the keyboard's focus by the ring: a button, and an area the
// arrow keys scroll, which draws no focus of its own (an editor shows its
// caret, a list or a calendar its current item).
bool takesRing(const QWidget *widget)
{
    if (qobject_cast<const QAbstractButton *>(widget))
        return true;
    return qobject_cast<const QAbstractScrollArea *>(widget) && !qobject_cast<const QPlainTextEdit *>(widget)
           && !qobject_cast<const QTextEdit *>(widget) && !qobject_cast<const QAbstractItemView *>(widget);
}

// Whether widget lies on a band of the darkest colour.
bool onDarkGround(const QWidget *widget)
{
    for (const QWidget *w = widget; w; w = w->isWindow() ? nullptr : w->parentWidget())
        if (w->property(kDarkGround).toBool())
            return true;
    return false;
}

// Drawn over its button, letting the pointer through: dark with a white
// line inside, or on a dark band white with a dark line inside.
class FocusRing final : public QWidget {
public:
    explicit FocusRing(QWidget *button) : QWidget(button)
    {
        setObjectName(QStringLiteral("keyboardFocusRing"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
    }

    void setOnDark(bool onDark)
    {
        if (onDark != m_onDark) {
            m_onDark = onDark;
            update();
        }
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        const QRectF r(rect());
        p.setPen(QPen(m_onDark ? QColor(Qt::white) : kText, 2));
        p.drawRect(r.adjusted(1, 1, -1, -1));
        p.setPen(QPen(m_onDark ? kText : QColor(Qt::white), 1));
        p.drawRect(r.adjusted(2.5, 2.5, -2.5, -2.5));
    }

private:
    bool m_onDark = false;
};

// The ring a button already has: FocusRing has no meta-object of its own,
// so it is told from the button's other children by its dynamic type.
FocusRing *ringOf(const QWidget *button)
{
    for (QObject *child : button->children())
        if (auto *ring = dynamic_cast<FocusRing *>(child))
            return ring;
    return nullptr;
}

// The watch: it sees every key and mouse press and every focus change of
// the application. The focus a key press moves (while that press is being
// handled) is the keyboard's; any other focus is not, except the one that
// comes back to the widget that had it when its window is active again.
class FocusWatch final : public QObject {
public:
    explicit FocusWatch(QApplication *app) : QObject(app)
    {
        app->installEventFilter(this);
        connect(app, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) { focusMoved(now); });
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::KeyPress:
            m_lastByKey = true;
            if (movesFocus(static_cast<QKeyEvent *>(event)->key()))
                keyboardActs();
            else
                m_keyboardAct = false;
            break;
        case QEvent::KeyRelease: m_keyboardAct = false; break;
        case QEvent::Shortcut: keyboardActs(); break;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            m_keyboardAct = false;
            m_lastByKey = false;
            setKeyed(nullptr);
            break;
        case QEvent::FocusIn: {
            // The focus widget is set before its FocusIn is sent. Items of
            // other kinds (a web view's Quick items, some still being built)
            // get FocusIn too: nothing is asked of them, only compared.
            QWidget *focused = QApplication::focusWidget();
            if (focused && static_cast<QObject *>(focused) == watched) {
                m_focused = focused;
                focusIn(focused, static_cast<QFocusEvent *>(event)->reason());
            }
            break;
        }
        case QEvent::FocusOut: {
            // Qt moves the focus off a widget being disabled (a button
            // busy with what it started) to the next one in Tab's order.
            // The widget is the one that had the focus, found by address:
            // nothing is asked of the watched object, which may be an item
            // of another kind, being built or destroyed.
            QWidget *leaving = m_focused;
            if (leaving && static_cast<QObject *>(leaving) == watched && !leaving->isEnabled())
                m_benched = {leaving, leaving == m_keyed, scrolledAround(leaving)};
            if (watched == m_keyed && !returns(static_cast<QFocusEvent *>(event)->reason()))
                setKeyed(nullptr);
            break;
        }
        case QEvent::EnabledChange:
            if (watched == m_benched.widget)
                benchChanged();
            break;
        case QEvent::Resize:
            if (watched == m_keyed && m_ring)
                m_ring->setGeometry(m_keyed->rect());
            break;
        default: break;
        }
        return false;
    }

    // The keyboard's mark on widget, which has the focus.
    void mark(QWidget *widget)
    {
        if (widget->hasFocus())
            setKeyed(widget);
    }

private:
    // A key that moves the focus is being handled: the focus it gives is
    // the keyboard's, until the key is released, another key or the mouse
    // is pressed, or the events queued behind it run.
    void keyboardActs()
    {
        if (std::exchange(m_keyboardAct, true))
            return;
        QTimer::singleShot(0, this, [this] { m_keyboardAct = false; });
    }

    void focusIn(QWidget *widget, Qt::FocusReason reason)
    {
        const bool back = comesBack(widget->window());
        if (m_keyboardAct || (back && m_lastByKey))
            setKeyed(widget);
        else if (widget != m_keyed || !returns(reason))
            setKeyed(nullptr);
    }

    // Whether the focus comes back to a window that had it before from one
    // of the program's own that has closed since (a sheet, a picker): the
    // focus that window gives back after a key closed it
    // is the keyboard's, as the key that closed it. A window shown for the
    // first time, or a switch between windows still open, is not.
    bool comesBack(QWidget *window)
    {
        bool back = false;
        if (!m_windows.isEmpty() && m_windows.constLast() != window) {
            const QPointer<QWidget> left = m_windows.constLast();
            back = (!left || left->isHidden() || !left->isVisible()) && m_windows.contains(window);
        }
        m_windows.removeAll(QPointer<QWidget>());
        m_windows.removeAll(window);
        m_windows.append(window);
        return back;
    }

    // A widget that had the focus when it was disabled: the focus waits
    // on its nearest enabled parent, where Space and Return do nothing
    // (not on the next button, which a second key would press), and comes
    // back to it, with its mark if it had one, once it is enabled again
    // unless the focus was moved meanwhile.
    void benchChanged()
    {
        QWidget *widget = m_benched.widget;
        if (!widget->isEnabled()) {
            QWidget *holder = widget->parentWidget();
            while (holder && !holder->isEnabled())
                holder = holder->parentWidget();
            m_bench = holder;
            if (holder)
                holder->setFocus(Qt::OtherFocusReason);
            // The areas around it scrolled to the widget Qt gave the focus
            // to: they go back.
            for (const auto &[bar, value] : std::as_const(m_benched.scrolled))
                if (bar)
                    bar->setValue(value);
            return;
        }
        const Benched benched = std::exchange(m_benched, {});
        const QPointer<QWidget> bench = std::exchange(m_bench, nullptr);
        if (!bench || widget->window()->focusWidget() != bench || !widget->isVisible())
            return;
        widget->setFocus(Qt::OtherFocusReason);
        if (benched.keyed)
            setKeyed(widget);
    }

    void setKeyed(QWidget *widget)
    {
        if (widget == m_keyed)
            return;
        if (QWidget *old = std::exchange(m_keyed, widget)) {
            old->setProperty(kKeyFocus, false);
            if (old->property(kOwnMark).toBool())
                restyleLater(old);
        }
        if (m_ring)
            m_ring->hide();
        m_ring = nullptr;
        if (!widget)
            return;
        widget->setProperty(kKeyFocus, true);
        const bool ownMark = widget->property(kOwnMark).toBool();
        if (ownMark)
            restyle(widget);
        // On a dark band the ring goes over a button's own mark, which is
        // dark there.
        const bool dark = (ownMark || takesRing(widget)) && onDarkGround(widget);
        if (dark || (!ownMark && takesRing(widget))) {
            FocusRing *ring = ringOf(widget);
            if (!ring)
                ring = new FocusRing(widget);
            ring->setOnDark(dark);
            ring->setGeometry(widget->rect());
            ring->raise();
            ring->show();
            m_ring = ring;
        }
    }

    // The positions of the scroll bars of the areas around widget.
    static QList<std::pair<QPointer<QScrollBar>, int>> scrolledAround(QWidget *widget)
    {
        QList<std::pair<QPointer<QScrollBar>, int>> bars;
        for (QWidget *w = widget->parentWidget(); w; w = w->isWindow() ? nullptr : w->parentWidget())
            if (auto *area = qobject_cast<QAbstractScrollArea *>(w))
                for (QScrollBar *bar : {area->verticalScrollBar(), area->horizontalScrollBar()})
                    bars.append({bar, bar->value()});
        return bars;
    }

    // The frames around the focus show it; the others no longer do. The
    // focus gone to another window or to a pop-up leaves them as they are.
    void focusMoved(QWidget *now)
    {
        if (!now && !QApplication::activeWindow())
            return;
        if (now && now->window()->windowType() == Qt::Popup)
            return;
        QList<QPointer<QWidget>> around;
        for (QWidget *w = now; w; w = w->isWindow() ? nullptr : w->parentWidget())
            if (w->property(kFrame).toBool())
                around.append(w);
        for (const QPointer<QWidget> &frame : std::as_const(m_within)) {
            if (frame && !around.contains(frame)) {
                frame->setProperty(kWithin, false);
                restyleLater(frame);
            }
        }
        for (const QPointer<QWidget> &frame : std::as_const(around)) {
            if (!m_within.contains(frame)) {
                frame->setProperty(kWithin, true);
                restyle(frame);
            }
        }
        m_within = around;
    }

    // A widget that loses its mark may be going: the focus leaves a widget
    // while QWidget's destructor deletes it, its own class's part already
    // gone. Its look is redrawn once the events queued run, if it is still
    // there.
    void restyleLater(QWidget *widget)
    {
        m_stale.append(widget);
        if (m_stale.size() > 1)
            return;
        QTimer::singleShot(0, this, [this] {
            const QList<QPointer<QWidget>> stale = std::exchange(m_stale, {});
            for (const QPointer<QWidget> &w : stale)
                if (w)
                    restyle(w);
        });
    }

    struct Benched {
        QPointer<QWidget> widget;
        bool keyed = false;
        QList<std::pair<QPointer<QScrollBar>, int>> scrolled;
    };

    QPointer<QWidget> m_keyed;
    // The widget that last took the focus.
    QPointer<QWidget> m_focused;
    QPointer<FocusRing> m_ring;
    // The windows that had the focus, the last one last.
    QList<QPointer<QWidget>> m_windows;
    Benched m_benched;
    QPointer<QWidget> m_bench;
    // Whether a key, not the mouse, was the last pressed.
    bool m_lastByKey = false;
    QList<QPointer<QWidget>> m_within;
    QList<QPointer<QWidget>> m_stale;
    bool m_keyboardAct = false;
};

QPointer<FocusWatch> &theWatch()
{
    static QPointer<FocusWatch> watch;
    return watch;
}

} // namespace

void watchFocus()
{
    QPointer<FocusWatch> &watch = theWatch();
    if (watch)
        return;
    if (auto *app = qobject_cast<QApplication *>(QCoreApplication::instance()))
        watch = new FocusWatch(app);
}

void markKeyboardFocus(QWidget *widget)
{
    watchFocus();
    widget->setProperty(kOwnMark, true);
}

bool hasKeyboardFocus(const QWidget *widget) { return widget->property(kKeyFocus).toBool(); }

void markFocusWithin(QWidget *frame)
{
    watchFocus();
    frame->setProperty(kFrame, true);
}

bool hasFocusWithin(const QWidget *frame) { return frame->property(kWithin).toBool(); }

void markDarkGround(QWidget *band)
{
    watchFocus();
    band->setProperty(kDarkGround, true);
}

namespace {
// Set on a holder while the focus waits on it: the name of the widget it
// waits for, and whether that one showed the mark.
constexpr char kAwaited[] = "awaitedFocus";
constexpr char kAwaitedMarked[] = "awaitedFocusMarked";
} // namespace

void RebuiltFocus::park(QWidget *part, QWidget *holder)
{
    QWidget *focused = QApplication::focusWidget();
    if (!part || !holder || !focused || (focused != part && !part->isAncestorOf(focused)))
        return;
    // A holder that waits itself (a page whose view a load replaced, in a
    // frame that is built anew) hands on what it waits for.
    const QString awaited = focused->property(kAwaited).toString();
    m_name = awaited.isEmpty() ? focused->objectName() : awaited;
    m_marked = awaited.isEmpty() ? hasKeyboardFocus(focused) : focused->property(kAwaitedMarked).toBool();
    if (m_name.isEmpty())
        return;
    if (m_holder && m_holder != holder)
        m_holder->setProperty(kAwaited, QVariant());
    m_holder = holder;
    holder->setProperty(kAwaited, m_name);
    holder->setProperty(kAwaitedMarked, m_marked);
    holder->setFocus(Qt::OtherFocusReason);
}

void RebuiltFocus::handBack(QWidget *part)
{
    if (m_name.isEmpty())
        return;
    if (!m_holder || m_holder->window()->focusWidget() != m_holder) {
        if (m_holder)
            m_holder->setProperty(kAwaited, QVariant());
        m_name.clear();
        return;
    }
    QWidget *target = part ? part->findChild<QWidget *>(m_name) : nullptr;
    if (!target || !target->isVisibleTo(part) || !target->isEnabled())
        return;
    m_holder->setProperty(kAwaited, QVariant());
    m_name.clear();
    target->setFocus(Qt::OtherFocusReason);
    if (m_marked && theWatch())
        theWatch()->mark(target);
}

} // namespace theme
