// The pieces of the main page's frame: the sidebar's entries and its host,
// the set-up placeholders of a partner's applications, the top bar's icon
// buttons and the cover of the frame's entrance.
#pragma once

#include "shell/desktop_layout_model.h"
#include "kit/theme.h"
#include "kit/window_size.h"

#include <QAbstractButton>
#include <QColor>
#include <QMouseEvent>
#include <QVariantAnimation>
#include <QWidget>

#include <functional>

namespace frame {

inline const QColor kSidebarBlack(0x0A, 0x0A, 0x0A);
inline const QColor &kEntryGrey = theme::kGray400;
constexpr int kSidebarWidth = window_size::kSidebarWidth;
constexpr int kEntryHeight = 48;
constexpr int kEntrySpacing = 4;

// Plays a 0-to-1 progress once, then holds it at 1.
QVariantAnimation *progressAnimation(QObject *owner, int durationMs, const std::function<void(qreal)> &apply);
// Plays from one value to another, from where it stands.
void animateTo(QVariantAnimation *a, qreal from, qreal to);

// ---------------------------------------------------------------- sidebar entry

class NavEntry : public QWidget {
public:
    NavEntry(const NavigationItem &item, bool selected, int position, bool entrance, std::function<void(QString)> onTap,
             QWidget *parent = nullptr);

    ~NavEntry() override;

    bool entranceRunning() const { return m_entrance->state() == QAbstractAnimation::Running; }
    // 0 at rest, 1 under the pointer.
    qreal hover() const { return m_hover; }

    void setSelected(bool selected);

protected:
    void paintEvent(QPaintEvent *) override;

    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    // A dialog opened over the window takes the pointer: the entry under
    // it is at rest at once, as no leave comes while the window is blocked
    // and the dialog pictures the window as it is when it opens.
    bool event(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override { event->accept(); }
    void mouseReleaseEvent(QMouseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    NavigationItem m_item;
    bool m_selected;
    std::function<void(QString)> m_onTap;
    QVariantAnimation *m_hoverAnimation;
    QVariantAnimation *m_entrance;
    qreal m_hover = 0;
    qreal m_shown = 1;
    bool m_entrancePlayed;
};

// ---------------------------------------------------------------- set-up placeholders

class SetupPlaceholders : public QWidget {
public:
    SetupPlaceholders(const qreal *phase, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *) override;

private:
    const qreal *m_phase;
};

// ---------------------------------------------------------------- top bar buttons

// A square icon button of the top bar, with an optional red dot.
class ActionButton : public QAbstractButton {
public:
    ActionButton(const QString &icon, bool badge, QWidget *parent = nullptr);
    ~ActionButton() override { m_hoverAnimation->stop(); }

protected:
    void paintEvent(QPaintEvent *) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    // At rest at once under a dialog, as the sidebar's entries.
    bool event(QEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QString m_icon;
    bool m_badge;
    qreal m_hover = 0;
    QVariantAnimation *m_hoverAnimation;
};

// ---------------------------------------------------------------- sidebar host

// Holds the sidebar: it lets the sidebar slide in during the entrance. Its
// width never changes, so the page beside it never moves.
class SidebarHost : public QWidget {
public:
    explicit SidebarHost(QWidget *parent = nullptr) : QWidget(parent) { setFixedWidth(kSidebarWidth); }

    void setSidebar(QWidget *sidebar);
    void setOffset(qreal offset);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void place();

    QWidget *m_sidebar = nullptr;
    qreal m_offset = 0;
};

} // namespace frame
