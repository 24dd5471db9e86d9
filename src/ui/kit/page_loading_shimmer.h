// The page-sized skeleton shown while a page loads its data: a header
// block, a row of card placeholders and a block of list rows, all under a
// highlight that sweeps across them.
#pragma once

#include <QWidget>

class QVariantAnimation;

class PageLoadingShimmer : public QWidget {
    Q_OBJECT
public:
    // Every page passes 4 cards and 5 rows.
    explicit PageLoadingShimmer(int cards = 4, int rows = 5, QWidget *parent = nullptr);
    ~PageLoadingShimmer() override;

    int cardCount() const { return m_cards; }
    int rowCount() const { return m_rows; }

    // Where the highlight stands in its sweep, from 0 to 1.
    qreal highlightPhase() const { return m_phase; }
    bool isAnimating() const;

    // The gradient that paints the placeholder shapes, for a sweep position,
    // in the coordinates of this widget.
    QBrush highlightBrush() const;
    // Whether the highlight's band at a sweep position reaches into area (in
    // this widget's coordinates); elsewhere the gradient has its plain colour.
    bool highlightReaches(const QRectF &area, qreal phase) const;

    static constexpr int kSweepMs = 1350;

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    int m_cards;
    int m_rows;
    qreal m_phase = 0;
    QVariantAnimation *m_sweep;
};
