// The widgets of the assistant's Markdown dialect: a message text parsed by
// rules/assistant_markdown becomes a column of blocks. While an answer is
// typed out the text grows a few characters at a time, so setText keeps the
// widgets of the blocks that did not change and rebuilds only the tail.
#pragma once

#include "kit/remote_picture.h"
#include "rules/assistant_markdown.h"

#include <QLabel>
#include <QImage>
#include <QList>
#include <QTimer>
#include <QWidget>

class QVBoxLayout;

// One line of spans: emphasis, code and icons in a rich text label, link
// buttons as anchors that open through LinkOpener, pictures below the text
// they follow.
struct InlineStyle {
    int size = 15;
    bool bold = false;
    qreal height = 1.6;
    bool light = false; // white marks (user message, table header)
    // Where the pictures may be read from besides the web (RemotePicture).
    QString imagesFolder;
};
QWidget *buildInlineMarkdown(const QString &text, const InlineStyle &style, QWidget *parent = nullptr);

// A picture of a line: its description and what has come of its loading.
struct PictureSlot {
    QString label;
    QImage image;
    RemotePicture::State state = RemotePicture::State::Loading;
};
// The rich text of a line. Link buttons and pictures are drawn pictures
// set into it; without slots a line's pictures take no room (measures).
// frame: the turn of the spinners of pictures still loading.
QString inlineHtml(const QList<chatmarkdown::Span> &spans, const InlineStyle &style,
                   const QList<PictureSlot> *pictures = nullptr, int frame = 0);
// A link button's label is cut beyond this width.
constexpr int kLinkLabelWidest = 320;

// A line holding pictures: each is loaded and drawn where it stands in the
// line; the line's text is set again when one loads or fails.
class PictureLine : public QWidget {
    Q_OBJECT
public:
    PictureLine(const QList<chatmarkdown::Span> &spans, const InlineStyle &style, QWidget *parent = nullptr);
    const QList<PictureSlot> &pictures() const { return m_slots; }
    QLabel *label() const { return m_label; }

private:
    void render();
    QList<chatmarkdown::Span> m_spans;
    InlineStyle m_style;
    QList<PictureSlot> m_slots;
    QLabel *m_label = nullptr;
    QTimer m_spin;
    int m_frame = 0;
};

// A table: equal columns between 150 and 280 px, scrolling sideways.
class MarkdownTable : public QWidget {
    Q_OBJECT
public:
    // imagesFolder as RemotePicture's, for the pictures in the cells.
    MarkdownTable(const QList<QStringList> &rows, bool isUser, const QString &imagesFolder = QString(),
                  QWidget *parent = nullptr);
    int cellWidth() const { return m_cellWidth; }
    class QScrollArea *scrollArea() const { return m_scroll; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void applyWidth(int width);
    QList<QStringList> m_rows;
    QList<QWidget *> m_cells;
    class QScrollArea *m_scroll = nullptr;
    int m_cellWidth = 0;
};

class MarkdownView : public QWidget {
    Q_OBJECT
public:
    // imagesFolder as RemotePicture's, for the pictures in the text.
    explicit MarkdownView(bool isUser, const QString &imagesFolder = QString(), QWidget *parent = nullptr);
    void setText(const QString &text);
    const QList<chatmarkdown::Block> &blocks() const { return m_blocks; }
    // None for a block not built yet (see setLazy).
    QWidget *blockWidget(int index) const { return m_widgets.value(index); }
    // How many block widgets the last setText built (the rest were kept).
    int lastBuilt() const { return m_lastBuilt; }

    // Lazy: in a long text (over kLazyBlocks blocks) only the blocks near
    // the part of the view on screen are built (an answer of 2,000 lines
    // holds thousands of widgets); the others keep a space of their
    // estimated height until they come near, and the view asks for the
    // whole width it is given (the widths of unbuilt blocks are unknown).
    // Off (the default), every block is built at once.
    void setLazy(bool lazy);
    static constexpr int kLazyBlocks = 80;
    static constexpr int kWidest = 1400; // a message box's widest
    QSize sizeHint() const override;

Q_SIGNALS:
    // A link of the text was tapped; the page that shows it opens it.
    void linkActivated(const QString &address);

public:
    // The part on screen may have moved (the conversation scrolled): the
    // blocks near it are built.
    void reveal();
    // The height a block is given before it is built, at a width.
    static int estimatedHeight(const chatmarkdown::Block &block, int width);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    QWidget *build(const chatmarkdown::Block &block);
    void place(int index, QWidget *widget);
    void showBuilt(int from);
    bool deferring() const { return m_lazy && m_blocks.size() > kLazyBlocks; }
    bool m_isUser;
    QString m_imagesFolder;
    bool m_lazy = false;
    bool m_hasText = false;
    bool m_revealing = false;
    QString m_text;
    QVBoxLayout *m_column;
    QList<chatmarkdown::Block> m_blocks;
    QList<QWidget *> m_widgets;
    int m_lastBuilt = 0;
};
