// The pieces of the sign-in page: its first frame's background, the
// branded panel with the typed sentence, the host that centres the form's
// card, and the page's scroll areas.
#pragma once

#include "kit/theme.h"

#include <array>

#include <QColor>
#include <QElapsedTimer>
#include <QRegion>
#include <QImage>
#include <QScrollArea>
#include <QTextLayout>
#include <QWidget>

class FrameClock;
class QLabel;
class QPainter;
class QTimer;
class QVariantAnimation;
class QVBoxLayout;

namespace login {

inline const QColor &kHoverGreen = theme::kAccent600;
constexpr int kCardMaxWidth = 440;
// The branded panel's height above the form in the narrow layout.
constexpr int kNarrowBrandHeight = 310;
// The logo's square on the branded panel, wide and narrow.
constexpr int kWideLogoSize = 104;
constexpr int kNarrowLogoSize = 60;

// The logo reduced (smoothly) to fit the panel's square of size pixels at
// that pixel ratio; made once per size and ratio, on any thread (the
// start-up thread makes those of the first page).
QImage fittedLogo(int size, qreal ratio);

} // namespace login

// The page's background alone (see LoginPage::makeCover).
class LoginCover : public QWidget {
public:
    explicit LoginCover(QWidget *parent);

protected:
    void paintEvent(QPaintEvent *) override;
};

// The typed sentence with its caret. The whole sentence is laid out once,
// centred line by line, and its first characters are shown: a typed
// character, a deleted one or the caret's blink repaints only its own
// rectangle, and lines never reflow while a sentence is typed.
class LoginTypedText : public QWidget {
public:
    explicit LoginTypedText(QWidget *parent);

    // shown is the beginning of sentence (anything else is shown whole).
    // What changes is repainted at the next flush(): the panel draws it
    // in the frame of its outlines.
    void setText(const QString &sentence, const QString &shown);
    void setCaretVisible(bool on);
    // Asks for the repaint of what changed since the last flush; whether
    // there was any.
    bool flush();
    void setPadding(int pad);
    QString shownText() const { return m_sentence.left(m_count); }
    // Where the characters from..to and the caret after count are drawn.
    QRect charactersRect(int from, int to) const;
    QRect caretRect(int count) const;

protected:
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *) override { relayout(); }
    void paintEvent(QPaintEvent *event) override;

private:
    void relayout();

    QTextLayout m_layout;
    QString m_sentence;
    int m_count = 0;
    int m_pad = 0;
    bool m_caretOn = true;
    QRect m_pending;
};

// The branded panel: the gradient, two slowly moving outlines, the logo,
// the name and the typed sentence with its caret. The outlines and the
// caret move only while the panel can be seen; each frame repaints the
// strips the outlines cross, not the panel. One clock paces the panel: a
// typed character, the caret's blink and the outlines' step are drawn in
// one frame, at most one every kShortestFrameMs.
class LoginBrandPanel : public QWidget {
public:
    explicit LoginBrandPanel(QWidget *parent);
    // A window closing with the panel in it hides the panel after the
    // panel's own part is gone: the watch goes first.
    ~LoginBrandPanel() override;

    void setCompact(bool compact);

    void setTypedText(const QString &sentence, const QString &text);
    LoginTypedText *typedText() const { return m_text; }
    QVariantAnimation *ambient() const { return m_ambient; }
    FrameClock *clock() const { return m_clock; }
    // The outlines step every kAmbientFrameMs; a typed character is drawn
    // at once when the last frame is kShortestFrameMs old (each character
    // typed every 30 ms has a frame of its own, two deleted every 15 ms
    // share one), else with the next step.
    static constexpr int kAmbientFrameMs = 33;
    static constexpr int kShortestFrameMs = 28;
    // The caret blinks once typing stops, on and off for this long each.
    static constexpr int kCaretBlinkMs = 530;
    // The outlines' circles at ambient value t, positions kept to whole
    // pixels: a step that moves neither draws nothing.
    struct Outline {
        QPointF centre;
        qreal radius;
        bool operator==(const Outline &) const = default;
    };
    std::array<Outline, 2> outlinesAt(qreal t) const;
    // The strips of the panel that the outlines before and after cross.
    QRegion outlinesRegion(const std::array<Outline, 2> &before, const std::array<Outline, 2> &after) const;

protected:
    void resizeEvent(QResizeEvent *) override;
    void paintEvent(QPaintEvent *event) override;

private:
    // The sentence keeps a readable measure on a wide panel: the text spans
    // the panel and pads its sides.
    void resizeText();
    void frame();
    // Each outline's circle drawn once into a picture of its own, and the
    // gradient into another, then copied into each frame's strips (made
    // after the panel's first frame).
    void makeOutlinePictures();
    QRect outlinePictureRect(int c) const;
    void strokeOutlines(QPainter &p, const QRect &dirty) const;

    QVBoxLayout *m_layout;
    QLabel *m_logo;
    QLabel *m_name;
    QLabel *m_surname;
    LoginTypedText *m_text;
    QVariantAnimation *m_ambient;
    FrameClock *m_clock;
    QObject *m_seen;
    qint64 m_lastFrame = -1;
    qint64 m_typedAt = 0;
    std::array<Outline, 2> m_outlines{};
    std::array<QImage, 2> m_outlinePictures;
    QImage m_background;
    bool m_paintedOnce = false;
    bool m_compact = false;
};

// The form area: centres the card (at most login::kCardMaxWidth wide) and shifts it
// sideways during the entrance.
class LoginCardHost : public QWidget {
public:
    explicit LoginCardHost(QWidget *parent);

    // The card, made inside the host; placed once the host has its size.
    void setCard(QWidget *card);

    void setMargin(int margin);
    void setOffset(int dx);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return cardHeight(cardWidth(width)) + 2 * m_margin; }

protected:
    bool event(QEvent *e) override;
    void resizeEvent(QResizeEvent *) override { place(); }

private:
    int cardWidth(int width) const { return qMax(0, qMin(login::kCardMaxWidth, width - 2 * m_margin)); }
    int cardHeight(int width) const;
    void place();

    QWidget *m_card = nullptr;
    int m_margin = 32;
    int m_dx = 0;
};

// The page's scroll areas. The stock size hint measures the area's own
// font, for the size of an empty area, even when it holds a widget: before
// the page's first frame that loaded a typeface size that nothing shows.
// They take no focus of their own: Tab goes from field to button, never to
// the area around them (which shows nothing and takes no typing); the area
// still brings the focused field into view.
class LoginScrollArea : public QScrollArea {
public:
    explicit LoginScrollArea(QWidget *parent = nullptr) : QScrollArea(parent) { setFocusPolicy(Qt::NoFocus); }
    QSize sizeHint() const override;
};
