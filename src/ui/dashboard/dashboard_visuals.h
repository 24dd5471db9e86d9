// The dashboard's general views: the frame of the screen (DashboardShell),
// one figure tile (DashboardMetric), a titled card (DashboardPanel) and a
// legend entry.
#pragma once

#include <QColor>
#include <QPointer>
#include <QWidget>

#include <functional>

class QComboBox;
class QLabel;
class QScrollArea;
class QVariantAnimation;
class QVBoxLayout;
class QGridLayout;

// One key figure: a coloured bar, the icon, the label in capitals, the
// value and the comparison chip. The caption is its tooltip. It enters
// once (fade and slide up over entranceMs) and grows a little on hover.
class DashboardMetric : public QWidget {
    Q_OBJECT
public:
    DashboardMetric(const QString &label, const QString &valueText, const QString &icon, const QColor &colour,
                    const QString &caption, const QString &comparison, int entranceMs, QWidget *parent = nullptr);
    ~DashboardMetric() override;

    QString label() const { return m_label; }
    QString valueText() const { return m_value; }
    QString comparison() const { return m_comparison; }
    QString caption() const { return m_caption; }
    // The chip's text colour: red for a fall, green otherwise.
    QColor chipColour() const;
    qreal hover() const { return m_hover; }
    // Whether the value text shows whole at the tile's current width.
    bool valueFits() const;
    // Whether the label shows whole at the tile's current width.
    bool labelFits() const;

    static constexpr int kHeight = 142;
    static constexpr int kValuePixelSize = 17;
    static constexpr int kLabelPixelSize = 11;
    static constexpr int kSmallestLabelPixelSize = 9;

Q_SIGNALS:
    // The tile has painted its texts at this opacity of its entrance.
    void painted(qreal opacity);

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    bool event(QEvent *event) override;

private:
    // The label's size in room pixels: 11 px, smaller down to 9 px when
    // that does not hold it.
    int labelPixelSize(int room) const;
    // Where the value goes in a card of that width: its size, its room and
    // whether the comparison chip stays at its right.
    struct ValueLayout {
        int valuePixelSize = kValuePixelSize;
        int valueWidth = 0;
        int chipWidth = 0;
        bool chipBesideValue = true;
    };
    ValueLayout valueLayout(int cardWidth) const;
    // The last width's layout: the tile paints on every animation frame.
    mutable int m_fitWidth = -1;
    mutable ValueLayout m_fit;

    QString m_label;
    QString m_value;
    QString m_icon;
    QColor m_colour;
    QString m_caption;
    QString m_comparison;
    qreal m_entrance = 0;
    qreal m_hover = 0;
    QVariantAnimation *m_entranceAnimation;
    QVariantAnimation *m_hoverAnimation;
};

// A white card with a light border; with a header, the title in capitals
// and the subtitle above the content.
class DashboardPanel : public QWidget {
    Q_OBJECT
public:
    DashboardPanel(const QString &title, const QString &subtitle, QWidget *content, bool header = true,
                   QWidget *parent = nullptr);
    QWidget *content() const { return m_content; }
    QString title() const { return m_title; }
    // Puts another content in place of the current one (deleted).
    void setContent(QWidget *content);

    static constexpr int kShadow = 4;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_title;
    QVBoxLayout *m_column;
    QWidget *m_content;
};

// A small filled circle in its colour and the text in grey.
QWidget *makeLegend(const QList<std::pair<QColor, QString>> &entries, QWidget *parent = nullptr);

// The screen's frame: a white page that scrolls and fades in when first
// shown; a black header with the title, the greeting and today's date,
// the period selector and the refresh button; then the figures, the
// chart and pie row, and the assistant and activity row.
class DashboardShell : public QWidget {
    Q_OBJECT
public:
    // dateText is today's date as the header shows it.
    DashboardShell(const QString &title, const QString &greeting, const QString &dateText, const QString &periodLabel,
                   std::function<void(const QString &)> onPeriod, std::function<void()> onRefresh, QWidget *figures,
                   DashboardPanel *flow, DashboardPanel *outflow, DashboardPanel *assistant, DashboardPanel *activity,
                   QWidget *parent = nullptr);
    ~DashboardShell() override;

    QString title() const;
    QString subtitle() const;
    QComboBox *periodSelector() const { return m_period; }
    QWidget *refreshButton() const { return m_refresh; }
    // Puts a notice (a load error with its retry) above the figures; null
    // removes it.
    void setNotice(QWidget *notice);
    // Replaces the figure grid, cross-fading from the old one.
    void replaceFigures(QWidget *figures);
    QWidget *figures() const { return m_figures; }

    static constexpr int kFadeInMs = 700;
    static constexpr int kCrossFadeMs = 420;

protected:
    void showEvent(QShowEvent *event) override;

private:
    QLabel *m_title;
    QLabel *m_subtitle;
    QComboBox *m_period;
    QWidget *m_refresh;
    QVBoxLayout *m_column;
    QPointer<QWidget> m_notice;
    QWidget *m_figures;
    QWidget *m_body;
    bool m_shown = false;
};
