// A list row that opens to show more: a header of a fixed height, a chevron,
// and a body built the first time the row opens. Pressing the header (not
// one of its buttons) opens or closes it; the body's height changes over
// 300 ms. Under the mouse the row's background turns lightly green.
#pragma once

#include <QWidget>

#include <functional>

class QVariantAnimation;

class ExpandableRow : public QWidget {
    Q_OBJECT
public:
    using BodyFactory = std::function<QWidget *()>;

    ExpandableRow(QWidget *header, int headerHeight, BodyFactory body, QWidget *parent = nullptr);

    bool isExpanded() const { return m_expanded; }
    void setExpanded(bool expanded, bool animated = true);
    void toggle() { setExpanded(!m_expanded); }
    // How long the body's height and the chevron's turn take (300 ms and
    // 250 ms unless set).
    void setDuration(int ms);
    // With a duration, the hover tint fades in and out over it rather than
    // showing at once.
    void setHoverDuration(int ms);
    // 0 at rest, 1 under the mouse.
    double hoverValue() const { return m_hoverValue; }
    // The body, or null while the row has never been opened.
    QWidget *body() const { return m_body; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

Q_SIGNALS:
    void expandedChanged(bool expanded);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    int bodyHeight() const;
    void fadeHover(double to);
    void place();

    QWidget *m_header;
    int m_headerHeight;
    BodyFactory m_factory;
    QWidget *m_body = nullptr;
    QVariantAnimation *m_animation = nullptr;
    QVariantAnimation *m_chevronTurn = nullptr; // 0 to 180 degrees, 250 ms
    bool m_expanded = false;
    bool m_hover = false;
    double m_hoverValue = 0;
    QVariantAnimation *m_hoverFade = nullptr;
    double m_openness = 0; // 0 closed, 1 open
};
