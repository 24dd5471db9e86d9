// The small pieces the website page and its profile dialog share: the
// status chip, the launch card's ring, a bar that fills to a value, the
// compact progress card, the hover lift of the page's sections and a box
// that arranges its content anew when its width crosses a threshold.
#pragma once

#include "websites/website_views.h"

#include <QLabel>
#include <QWidget>

#include <functional>

class QVariantAnimation;
class QGraphicsDropShadowEffect;
class Spinner;
namespace motion {
class SeenWatch;
}

namespace websiteparts {

// A bar (or a ring) that moves from where it stands to its target over its
// own duration, eased out; it starts from 0 when first shown.
class ProgressShape : public QWidget {
    Q_OBJECT
public:
    enum class Kind { Bar, Ring };
    ProgressShape(Kind kind, int ms, QWidget *parent = nullptr);
    void setTarget(double target);
    void setColors(const QColor &fill, const QColor &track);
    double target() const { return m_target; }
    double shown() const { return m_value; }
    // The ring's centre text under the percentage.
    void setCaption(const QString &caption) { m_caption = caption; }
    // No value: a segment that moves without end, while it can be seen.
    void setIndeterminate(bool indeterminate);
    QVariantAnimation *animation() const { return m_anim; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void runLoop();

    Kind m_kind;
    double m_target = 0;
    double m_value = 0;
    double m_from = 0;
    bool m_indeterminate = false;
    double m_phase = 0;
    QColor m_fill;
    QColor m_track;
    QString m_caption;
    QVariantAnimation *m_anim;
    QVariantAnimation *m_loop = nullptr;
    motion::SeenWatch *m_loopSeen = nullptr;
};

// The status chip: a verified mark or a bolt, and the text.
class StatusChip : public QWidget {
    Q_OBJECT
public:
    explicit StatusChip(bool onLight, QWidget *parent = nullptr);
    void set(const QString &text, bool active);
    QString text() const;

private:
    bool m_onLight;
    QLabel *m_icon;
    QLabel *m_text;
};

// A plain-text label that cross-fades to a new text.
class FadingLabel : public QLabel {
    Q_OBJECT
public:
    FadingLabel(int ms, QWidget *parent = nullptr);
    void setTextFaded(const QString &text);

private:
    int m_ms;
};

// The compact progress card: a spinner, the title above the detail, the
// step label at the right, a thin bar (moving without end without a value).
class CompactProgressCard : public QWidget {
    Q_OBJECT
public:
    explicit CompactProgressCard(QWidget *parent = nullptr);
    void set(const QString &detail, const QString &title, const QString &stepLabel = {},
             std::optional<double> value = std::nullopt);
    QString title() const { return m_title->text(); }
    QString detail() const { return m_detail->text(); }
    QString stepLabel() const { return m_step->text(); }
    ProgressShape *bar() const { return m_bar; }

private:
    QLabel *m_title;
    FadingLabel *m_detail;
    QLabel *m_step;
    ProgressShape *m_bar;
};

// Wraps a section: 2 px up and a soft shadow while the pointer is over it.
class HoverLift : public QWidget {
    Q_OBJECT
public:
    HoverLift(QWidget *child, bool shadow = true, QWidget *parent = nullptr);
    bool hovered() const { return m_value > 0.5; }
    double value() const { return m_value; }

private:
    void apply(double v);
    QWidget *m_child;
    QGraphicsDropShadowEffect *m_shadow = nullptr;
    double m_value = 0;
};

// Calls arrange(wide) whenever its width crosses from (or back under) the
// threshold; arrange sets the box's layout anew.
class WidthSwitch : public QWidget {
    Q_OBJECT
public:
    WidthSwitch(int threshold, std::function<void(QWidget *box, bool wide)> arrange, QWidget *parent = nullptr);
    bool isWide() const { return m_wide; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void rearrange(bool wide);
    int m_threshold;
    std::function<void(QWidget *, bool)> m_arrange;
    bool m_wide = false;
    bool m_arranged = false;
};

// A plain-text label of the page's look.
QLabel *text(const QString &value, int px, QFont::Weight weight, const QColor &color, bool wrap = false);

// A colour seen through: alpha from 0 (none) to 255 (opaque).
QColor translucent(QColor color, int alpha);

} // namespace websiteparts
