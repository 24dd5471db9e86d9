// A long scrolling list that builds only the rows in view. Rows have one
// known height while closed; a row that grows (an expandable row opened)
// reports its new height itself, so no row is measured to lay the list out.
// A header widget (a page's top bar, figures and column titles) scrolls
// above the rows. The rows may sit on a bordered white panel (a section's
// surface) that begins in the header.
#pragma once

#include "kit/motion.h"

#include <QAbstractScrollArea>
#include <QElapsedTimer>
#include <QHash>
#include <QMap>
#include <QPointer>
#include <QStringList>

#include <functional>

class QTimer;

class LazyRowList : public QAbstractScrollArea {
    Q_OBJECT
public:
    using RowFactory = std::function<QWidget *(int index)>;

    explicit LazyRowList(QWidget *parent = nullptr);

    void setHeader(QWidget *header);
    // Sets the rows on a bordered white panel with a soft shadow that
    // begins with top, a widget of the header (the column titles, or the
    // empty state in their place): the panel spans top's width, from its
    // upper edge down to the last row and as far again below it as top's
    // layout's left margin (to top's lower edge when there is no row); the
    // rows take the width inside that layout's margins. below: the room
    // left under the panel. Called again after each setHeader.
    void setSurface(QWidget *top, int below);
    // The panel in the viewport's coordinates; empty without one.
    QRect surfaceRect() const;
    // Replaces every row: count rows of rowHeight pixels while closed.
    void setRows(int count, int rowHeight, RowFactory factory);
    // Replaces the rows, keeping a built row (moved to its new place, open
    // or closed as it was) when keptAt, given its index among the rows
    // replaced, gives its index among the new ones (-1: built again when
    // in view). Only the built rows are asked, so nothing is worked out
    // for the rows never shown.
    using KeptAt = std::function<int(int oldIndex)>;
    void setRows(int count, int rowHeight, RowFactory factory, const KeptAt &keptAt);
    // Replaces the rows, one per key, keeping every built row whose key is
    // still there (moved to its new place, open or closed as it was); only
    // rows of new keys are built, when they come into view.
    void setKeyedRows(const QStringList &keys, int rowHeight, RowFactory factory);
    // How many rows the factory has built since the list was made.
    int rowsMade() const { return m_made; }
    int count() const { return m_count; }
    // The built row at index, or null when it is out of view.
    QWidget *rowWidget(int index) const { return m_built.value(index); }
    int builtRowCount() const { return int(m_built.size()); }
    // Scrolls so that the row at index is in view and builds it.
    QWidget *showRow(int index);

    // The rows in view when the call is made (or built by the next layout)
    // enter one after another: each fades in from transparent while it
    // rises from rise pixels below its place, row i over stagger's
    // base + step × i ms. Rows built later by scrolling appear at once.
    void playEntrance(motion::Stagger stagger, int rise);
    bool entering() const { return m_entering; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    bool viewportEvent(QEvent *event) override;

private:
    int headerHeight() const;
    int rowTop(int index) const;
    int rowHeight(int index) const;
    int rowAt(int y) const;
    int contentHeight() const;
    // The rows' left edge and width in the viewport.
    QPair<int, int> rowSpan() const;
    QMargins surfaceMargins() const;
    void relayout();
    void stepEntrance();
    void showEntering(int index, QWidget *row);

    QWidget *m_header = nullptr;
    QPointer<QWidget> m_surfaceTop;
    int m_surfaceBelow = 0;
    int m_count = 0;
    int m_rowHeight = 1;
    RowFactory m_factory;
    QHash<int, QWidget *> m_built;
    QMap<int, int> m_tall; // rows whose height differs from m_rowHeight
    QStringList m_keys;    // the rows' keys, when they have some
    int m_made = 0;
    bool m_laying = false;
    // The entrance: the rows up to m_entranceLast (-1 until the first
    // layout after it began) follow m_stagger from m_entranceClock.
    bool m_entering = false;
    motion::Stagger m_stagger{0, 0};
    int m_rise = 0;
    int m_entranceLast = -1;
    QElapsedTimer m_entranceClock;
    QTimer *m_entranceTimer = nullptr;
};
