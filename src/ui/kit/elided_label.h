// A one-line text cut with an ellipsis to the width it is given; the whole
// text stays in its tooltip.
#pragma once

#include <QFont>
#include <QLabel>

#include <optional>

class ElidedLabel : public QLabel {
    Q_OBJECT
public:
    ElidedLabel(const QString &full, int px, QFont::Weight weight, const QColor &color, QWidget *parent = nullptr);
    QString full() const { return m_full; }
    // Another whole text, cut again to the current width.
    void setFullText(const QString &full);
    void setColor(const QColor &color);
    // Where the text is cut: at its end (the default), or in its middle,
    // which keeps both ends of an address (its scheme and its port).
    void setElideMode(Qt::TextElideMode mode);
    // Selectable with the mouse, with a menu that holds "Copier", cut or
    // whole. While the text shows cut, every copy (the menu, Ctrl+C, a drag,
    // the selection the desktop keeps) is the whole text, and a selection
    // takes all of it: the cut text is not the address.
    void setSelectable(bool selectable);
    bool isCut() const { return text() != m_full; }
    // The width at which the whole text shows, its padding included.
    int wholeWidth() const;

protected:
    void resizeEvent(QResizeEvent *e) override;
    void contextMenuEvent(QContextMenuEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseMoveEvent(QMouseEvent *e) override;
    void mouseReleaseEvent(QMouseEvent *e) override;

private:
    void elide();
    // What a copy takes: the whole text while it shows cut, else the
    // selection, or all when nothing is selected.
    QString copied() const;
    QString m_full;
    Qt::TextElideMode m_mode = Qt::ElideRight;
    // Where a press on the cut text's selection was, until it drags or
    // ends.
    std::optional<QPoint> m_dragFrom;
};

// A one-line figure that keeps whole as long as it can: in less room than
// it needs its font shrinks, down to a smallest size, and only then is it
// cut with an ellipsis (the whole figure in its tooltip). Layouts may give
// it less than its natural width. It paints itself: text() stays the whole
// figure.
class FittedLabel : public QLabel {
    Q_OBJECT
public:
    FittedLabel(const QString &full, int px, int smallestPx, QFont::Weight weight, QWidget *parent = nullptr);
    QString full() const { return m_full; }
    // Another whole figure, fitted again to the current width.
    void setFullText(const QString &full);
    // What shows in the current width, and at which pixel size.
    QString shownText() const { return m_shown; }
    int shownPixelSize() const { return m_shownFont.pixelSize(); }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *e) override;
    void paintEvent(QPaintEvent *e) override;

private:
    void fit();

    QString m_full;
    int m_px;
    int m_smallestPx;
    QFont::Weight m_weight;
    QFont m_shownFont;
    QString m_shown;
};

// text wrapped at width into at most lines lines, the last one cut with an
// ellipsis when the text goes on (line breaks inside the text kept).
QString elidedLines(const QString &text, const QFontMetrics &metrics, int width, int lines);

// text with a break opportunity (a zero-width space) between the letters of
// every word too long to sit on a narrow line, so that a wrapped label
// breaks such a word where it must instead of widening its page.
QString breakableText(const QString &text);
// The same for a label of a known width: only the words wider than width
// (in metrics) get break opportunities, so a word that fits a line of its
// own moves there whole.
QString breakableText(const QString &text, const QFontMetrics &metrics, int width);
// text that a wrapped label never breaks (a command, an address with its
// options): its blanks become no-break spaces and a word joiner follows
// each hyphen and slash, which draw as the text does. For plain texts shown, not
// for texts to copy.
QString unbreakableText(const QString &text);
// The part of shown from position from, length characters long, as
// written: inside each of the commands that shown holds as unbreakableText
// gives them, the no-break spaces are plain spaces again and the word
// joiners are gone, so that the copy runs as the command does.
QString writtenText(const QString &shown, qsizetype from, qsizetype length, const QStringList &commands);
// A label whose text names commands (kept whole with unbreakableText)
// becomes selectable, with the mouse and then the keyboard; every copy of
// it (Ctrl+C, its menu's "Copier", the selection the desktop keeps) gives
// the commands as written.
void copyCommandsAsWritten(QLabel *label, const QStringList &commands);

// text whose question and exclamation marks, which French sets off with a
// blank, never begin a wrapped line on their own: that blank becomes a
// no-break space.
QString frenchSpacing(const QString &text);

// A plain text on at most a number of lines, the last one cut with an
// ellipsis when the text goes on; the whole text stays in its tooltip.
class LinesLabel : public QLabel {
    Q_OBJECT
public:
    explicit LinesLabel(int lines, QWidget *parent = nullptr);
    void setFullText(const QString &text);
    QString full() const { return m_full; }
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *e) override;
    void changeEvent(QEvent *e) override;

private:
    void elide();
    int m_lines;
    QString m_full;
};
