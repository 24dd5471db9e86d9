// The statistics band of the data pages: one white bordered box holding
// figures of equal width separated by thin vertical lines. Each figure is a
// StatCard (a short coloured bar, its icon, its label in capitals, its value
// large and heavy, an optional grey subtitle) inside an AnimatedStatCard,
// which under the mouse grows to 103 % and casts a deeper coloured shadow.
#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

class QGraphicsDropShadowEffect;
class QHBoxLayout;
class QLabel;
namespace motion {
class Hover;
}

class StatCard : public QWidget {
    Q_OBJECT
public:
    StatCard(const QString &icon, const QString &label, const QString &value, const QColor &color,
             const QString &subtitle = {}, QWidget *parent = nullptr);

    // Later loads change the texts in place.
    void setValue(const QString &value, const QColor &valueColor);
    void setSubtitle(const QString &subtitle);
    QString value() const;
    // What the card shows of its value in its width: the whole value, or,
    // in a card too narrow even for its smallest size, the value cut.
    QString shownValue() const;

private:
    QLabel *m_value;
    QLabel *m_subtitle;
};

// How a figure answers the pointer: at hover value t it grows to
// 1 + (scale - 1)·t and its shadow takes opacity shadowBase + shadowGain·t
// and blur blurBase + blurGain·t, t running over ms.
struct StatHover {
    int ms = 220;
    double scale = 1.03;
    double shadowBase = 0.04;
    double shadowGain = 0.1;
    double blurBase = 12;
    double blurGain = 14;
};

class AnimatedStatCard : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHoverMs = 220;
    static constexpr double kHoverScale = 1.03;
    AnimatedStatCard(StatCard *card, const QColor &glow, QWidget *parent = nullptr, const StatHover &hover = {});
    const StatHover &hoverStyle() const { return m_style; }
    StatCard *card() const { return m_card; }
    // 0 at rest, 1 under the mouse.
    double hoverValue() const;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void apply(double v);

    StatCard *m_card;
    QColor m_glow;
    StatHover m_style;
    motion::Hover *m_hover;
};

class StatBand : public QWidget {
    Q_OBJECT
public:
    explicit StatBand(QWidget *parent = nullptr, const StatHover &hover = {});
    // Appends a figure; the glow is its colour unless one is given.
    StatCard *addCard(const QString &icon, const QString &label, const QString &value, const QColor &color,
                      const QString &subtitle = {}, const QColor &glow = {});

private:
    QHBoxLayout *m_row;
    StatHover m_hover;
    int m_count = 0;
};
