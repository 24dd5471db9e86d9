// A list row that opens to show more: a header of a fixed height, a chevron,
// and a body built the first time the row opens. Pressing the header (not
// one of its buttons) opens or closes it; the body's height changes over
// 300 ms. Under the mouse the row's background turns lightly green and the
// row grows to 102 % (both over 300 ms, fading back when the pointer
// leaves).
#pragma once

#include <QWidget>

#include <functional>

class QVariantAnimation;
namespace motion {
class Hover;
}

class ExpandableRow : public QWidget {
    Q_OBJECT
public:
    using BodyFactory = std::function<QWidget *()>;
    static constexpr int kHoverMs = 300;
    static constexpr double kHoverScale = 1.02;

    ExpandableRow(QWidget *header, int headerHeight, BodyFactory body, QWidget *parent = nullptr);

    bool isExpanded() const { return m_expanded; }
    // 0 at rest, 1 under the pointer.
    double hoverValue() const;
    void setExpanded(bool expanded, bool animated = true);
    void toggle() { setExpanded(!m_expanded); }
    // How long the body's height and the chevron's turn take (300 ms and
    // 250 ms unless set).
    void setDuration(int ms);
    // How long the hover growth and tint take to come and go.
    void setHoverDuration(int ms);
    // The body, or null while the row has never been opened.
    QWidget *body() const { return m_body; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    // Where the header line lies at rest inside a row of that width: its
    // margins in the row (the chevron's room at the right).
    static QMargins restHeaderMargins(int rowWidth, int headerHeight);

Q_SIGNALS:
    void expandedChanged(bool expanded);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    int bodyHeight() const;
    void place();

    QWidget *m_header;
    int m_headerHeight;
    BodyFactory m_factory;
    QWidget *m_body = nullptr;
    QVariantAnimation *m_animation = nullptr;
    QVariantAnimation *m_chevronTurn = nullptr; // 0 to 180 degrees, 250 ms
    bool m_expanded = false;
    motion::Hover *m_hover = nullptr;
    double m_openness = 0; // 0 closed, 1 open
};
