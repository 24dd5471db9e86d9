// The dashboard's recent activity: every expense, salary payment and
// partner payment, newest first, in a scrolling list without a limit on
// its length. Rows are painted on demand, so thousands of payments cost
// only the rows in view.
#pragma once

#include "rules/dashboard_figures.h"

#include <QElapsedTimer>
#include <QListView>
#include <QStyledItemDelegate>

class QAbstractListModel;
class QVariantAnimation;

class RecentActivity : public QListView {
    Q_OBJECT
public:
    explicit RecentActivity(dashboard::ActivityFeed feed, QWidget *parent = nullptr);
    ~RecentActivity() override;

    const dashboard::ActivityFeed &feed() const { return m_feed; }
    // The row's tooltip: title, " · ", subtitle.
    static QString tooltipOf(const dashboard::ActivityEvent &event);
    // How far row i has entered, from 0 to 1 (fade and slide from the
    // right over 260 + 70 × i ms).
    qreal entranceOf(int row) const;
    int hoveredRow() const { return m_hovered; }
    // How far the hovered row's highlight has come in, from 0 to 1 (180 ms).
    qreal hoverLevel() const { return m_hoverLevel; }

    static constexpr int kRowHeight = 60;

protected:
    void mouseMoveEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    bool viewportEvent(QEvent *event) override;

private:
    dashboard::ActivityFeed m_feed;
    QAbstractListModel *m_model;
    QElapsedTimer m_shownFor;
    QVariantAnimation *m_entrance;
    QVariantAnimation *m_hoverIn;
    int m_hovered = -1;
    qreal m_hoverLevel = 0;
};
