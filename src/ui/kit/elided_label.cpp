#include "kit/elided_label.h"

#include "kit/plain_tip.h"
#include "kit/menu_look.h"
#include "kit/theme.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDrag>
#include <QEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <functional>
#include <utility>

ElidedLabel::ElidedLabel(const QString &full, int px, QFont::Weight weight, const QColor &color, QWidget *parent)
    : QLabel(parent), m_full(full)
{
    setTextFormat(Qt::PlainText);
    setFont(theme::font(px, weight));
    setColor(color);
    setMinimumWidth(20);
    setToolTip(theme::plainTip(full));
    setText(full);
}

void ElidedLabel::setFullText(const QString &full)
{
    m_full = full;
    setToolTip(theme::plainTip(full));
    elide();
}

void ElidedLabel::setColor(const QColor &color)
{
    setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(color.name()));
}

void ElidedLabel::setElideMode(Qt::TextElideMode mode)
{
    m_mode = mode;
    elide();
}

void ElidedLabel::setSelectable(bool selectable)
{
    setTextInteractionFlags(selectable ? Qt::TextSelectableByMouse : Qt::NoTextInteraction);
}

void ElidedLabel::elide()
{
    // Within the label's padding (a badge's style sheet gives it some).
    const QString shown = fontMetrics().elidedText(m_full, m_mode, qMax(0, contentsRect().width()));
    if (shown != text())
        setText(shown);
}

int ElidedLabel::wholeWidth() const
{
    ensurePolished();
    // Rounded up, and a pixel more: the cut measures the text as drawn.
    return int(std::ceil(QFontMetricsF(font()).horizontalAdvance(m_full))) + 1 + width() - contentsRect().width();
}

void ElidedLabel::resizeEvent(QResizeEvent *e)
{
    QLabel::resizeEvent(e);
    elide();
}

QString ElidedLabel::copied() const
{
    if (isCut() || !hasSelectedText())
        return m_full;
    return selectedText();
}

void ElidedLabel::contextMenuEvent(QContextMenuEvent *e)
{
    if (!(textInteractionFlags() & Qt::TextSelectableByMouse)) {
        QLabel::contextMenuEvent(e);
        return;
    }
    // Parented for its place on the screen, with a look of its own: the
    // label's style sheet (a transparent background) would reach it.
    QMenu menu(this);
    menu.setStyleSheet(theme::menuStyleSheet());
    const QString text = copied();
    menu.addAction(QStringLiteral("Copier"), this, [text] { QGuiApplication::clipboard()->setText(text); });
    menu.exec(e->globalPos());
}

void ElidedLabel::keyPressEvent(QKeyEvent *e)
{
    if (e == QKeySequence::Copy && isCut() && hasSelectedText()) {
        QGuiApplication::clipboard()->setText(m_full);
        e->accept();
        return;
    }
    QLabel::keyPressEvent(e);
}

void ElidedLabel::mousePressEvent(QMouseEvent *e)
{
    // The label's own drag of a selection would carry the cut text.
    if (isCut() && hasSelectedText() && e->button() == Qt::LeftButton) {
        m_dragFrom = e->position().toPoint();
        e->accept();
        return;
    }
    QLabel::mousePressEvent(e);
}

void ElidedLabel::mouseMoveEvent(QMouseEvent *e)
{
    if (!m_dragFrom) {
        QLabel::mouseMoveEvent(e);
        return;
    }
    if ((e->position().toPoint() - *m_dragFrom).manhattanLength() < QApplication::startDragDistance())
        return;
    m_dragFrom.reset();
    auto *data = new QMimeData;
    data->setText(m_full);
    auto *drag = new QDrag(this);
    drag->setMimeData(data);
    drag->exec(Qt::CopyAction);
}

void ElidedLabel::mouseReleaseEvent(QMouseEvent *e)
{
    if (m_dragFrom) {
        // A click on the selection without a drag drops it.
        m_dragFrom.reset();
        setSelection(0, 0);
        return;
    }
    QLabel::mouseReleaseEvent(e);
    if (!hasSelectedText() || !isCut())
        return;
    // Part of the cut text selected: all of it is, as all of it is copied.
    if (selectedText() != text())
        setSelection(0, int(text().size()));
    QClipboard *clipboard = QGuiApplication::clipboard();
    if (clipboard->supportsSelection())
        clipboard->setText(m_full, QClipboard::Selection);
}

FittedLabel::FittedLabel(const QString &full, int px, int smallestPx, QFont::Weight weight, QWidget *parent)
    : QLabel(parent), m_full(full), m_px(px), m_smallestPx(smallestPx), m_weight(weight),
      m_shownFont(theme::font(px, weight)), m_shown(full)
{
    setTextFormat(Qt::PlainText);
    setFont(m_shownFont);
    setText(full);
}

void FittedLabel::setFullText(const QString &full)
{
    m_full = full;
    setText(full);
    updateGeometry();
    fit();
}

QSize FittedLabel::sizeHint() const
{
    // The whole text at its full size: the label asks for that much and
    // gives way down to its minimum.
    const QFontMetrics full(theme::font(m_px, m_weight));
    const QMargins m = contentsMargins();
    return QSize(full.horizontalAdvance(m_full) + m.left() + m.right() + 2, full.height() + m.top() + m.bottom());
}

QSize FittedLabel::minimumSizeHint() const
{
    // As high as the text at its full size, whatever the width.
    return QSize(20, QFontMetrics(theme::font(m_px, m_weight)).height());
}

void FittedLabel::resizeEvent(QResizeEvent *e)
{
    QLabel::resizeEvent(e);
    fit();
}

void FittedLabel::fit()
{
    const qreal room = contentsRect().width() - 1;
    int px = m_px;
    QFont f = theme::font(px, m_weight);
    while (px > m_smallestPx && QFontMetricsF(f).horizontalAdvance(m_full) > room)
        f = theme::font(--px, m_weight);
    m_shownFont = f;
    const QFontMetricsF metrics(f);
    m_shown = metrics.horizontalAdvance(m_full) <= room ? m_full : metrics.elidedText(m_full, Qt::ElideRight, room);
    setToolTip(m_shown != m_full ? theme::plainTip(m_full) : QString());
    update();
}

void FittedLabel::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setFont(m_shownFont);
    p.setPen(palette().color(QPalette::WindowText));
    p.drawText(contentsRect(), int(alignment()) | Qt::AlignVCenter | Qt::TextSingleLine, m_shown);
}

namespace {

// text with a zero-width space between the letters of every word for which
// tooLong says so.
QString withBreaks(const QString &text, const std::function<bool(QStringView)> &tooLong)
{
    constexpr QChar kBreak(0x200B);
    QString out;
    out.reserve(text.size());
    qsizetype wordStart = 0;
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i < text.size() && !text.at(i).isSpace())
            continue;
        const QStringView word = QStringView(text).mid(wordStart, i - wordStart);
        if (!word.isEmpty() && tooLong(word)) {
            for (qsizetype k = 0; k < word.size(); ++k) {
                // Never inside a surrogate pair or before a combining mark.
                const bool joined =
                    k + 1 < word.size()
                    && (word.at(k).isHighSurrogate() || word.at(k + 1).isMark() || word.at(k + 1).isLowSurrogate());
                out.append(word.at(k));
                if (k + 1 < word.size() && !joined)
                    out.append(kBreak);
            }
        } else {
            out.append(word);
        }
        if (i < text.size())
            out.append(text.at(i));
        wordStart = i + 1;
    }
    return out;
}

} // namespace

QString breakableText(const QString &text)
{
    constexpr int kLongWord = 24;
    return withBreaks(text, [](QStringView word) { return word.size() > kLongWord; });
}

QString breakableText(const QString &text, const QFontMetrics &metrics, int width)
{
    return withBreaks(text, [&metrics, width](QStringView word) {
        return metrics.horizontalAdvance(word.toString()) > width;
    });
}

QString unbreakableText(const QString &text)
{
    constexpr QChar kNoBreakSpace(0x00A0);
    constexpr QChar kWordJoiner(0x2060);
    QString out;
    out.reserve(text.size() * 2);
    for (const QChar c : text) {
        if (c == u' ') {
            out += kNoBreakSpace;
        } else {
            out += c;
            if (c == u'-' || c == u'/')
                out += kWordJoiner;
        }
    }
    return out;
}

QString writtenText(const QString &shown, qsizetype from, qsizetype length, const QStringList &commands)
{
    constexpr QChar kNoBreakSpace(0x00A0);
    constexpr QChar kWordJoiner(0x2060);
    QList<std::pair<qsizetype, qsizetype>> runs;
    for (const QString &command : commands) {
        const QString whole = unbreakableText(command);
        for (qsizetype at = shown.indexOf(whole); at >= 0 && !whole.isEmpty(); at = shown.indexOf(whole, at + 1))
            runs.append({at, at + whole.size()});
    }
    const auto inCommand = [&runs](qsizetype i) {
        return std::any_of(runs.begin(), runs.end(), [i](const auto &run) { return i >= run.first && i < run.second; });
    };
    QString out;
    const qsizetype end = qMin(shown.size(), from + length);
    for (qsizetype i = qMax<qsizetype>(0, from); i < end; ++i) {
        const QChar c = shown.at(i);
        if (!inCommand(i))
            out += c;
        else if (c == kNoBreakSpace)
            out += u' ';
        else if (c != kWordJoiner)
            out += c;
    }
    return out;
}

namespace {

// The copies of a label that names commands.
class CommandCopies final : public QObject {
public:
    CommandCopies(QLabel *label, QStringList commands) : QObject(label), m_label(label), m_commands(std::move(commands))
    {
        // Selected with the mouse, then all of it with Ctrl+A; never a stop
        // of Tab's between the fields and buttons.
        label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        label->setFocusPolicy(Qt::ClickFocus);
        label->installEventFilter(this);
        // The selection the desktop keeps, which the label sets itself
        // as it is selected, and any copy this filter does not see: put
        // back as written.
        QClipboard *clipboard = QGuiApplication::clipboard();
        // The label puts its selection there as plain text, its no-break
        // spaces made blanks: it is matched in that form.
        connect(clipboard, &QClipboard::changed, this, [this, clipboard](QClipboard::Mode mode) {
            if (!m_label->hasSelectedText())
                return;
            const QString copied = clipboard->text(mode);
            const QString written = selection();
            if (copied != written && plain(copied) == plain(m_label->selectedText()))
                clipboard->setText(written, mode);
        });
    }

    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event) == QKeySequence::Copy) {
            QGuiApplication::clipboard()->setText(selection());
            return true;
        }
        if (event->type() == QEvent::ContextMenu) {
            // Parented for its place on the screen, with a look of its own:
            // the label's style sheet would reach it.
            QMenu menu(m_label);
            menu.setStyleSheet(theme::menuStyleSheet());
            const QString text = selection();
            menu.addAction(QStringLiteral("Copier"), m_label, [text] { QGuiApplication::clipboard()->setText(text); });
            menu.exec(static_cast<QContextMenuEvent *>(event)->globalPos());
            return true;
        }
        return false;
    }

private:
    // A text as a copy of it reads, whatever its spaces and line ends.
    static QString plain(QString text)
    {
        text.replace(QChar(0x00A0), u' ');
        text.replace(QChar::ParagraphSeparator, u'\n');
        text.replace(QChar::LineSeparator, u'\n');
        return text;
    }

    // The selection as written, or the whole text when nothing is selected.
    QString selection() const
    {
        const QString shown = m_label->text();
        if (!m_label->hasSelectedText())
            return writtenText(shown, 0, shown.size(), m_commands);
        return writtenText(shown, m_label->selectionStart(), m_label->selectedText().size(), m_commands);
    }

    QLabel *m_label;
    QStringList m_commands;
};

} // namespace

void copyCommandsAsWritten(QLabel *label, const QStringList &commands) { new CommandCopies(label, commands); }

QString frenchSpacing(const QString &text)
{
    constexpr QChar kNoBreakSpace(0x00A0);
    QString out = text;
    for (qsizetype i = 0; i < out.size(); ++i) {
        if (out.at(i) != u' ')
            continue;
        const QChar next = i + 1 < out.size() ? out.at(i + 1) : QChar();
        if (next == u'?' || next == u'!')
            out[i] = kNoBreakSpace;
    }
    return out;
}

QString elidedLines(const QString &text, const QFontMetrics &metrics, int width, int lines)
{
    width = std::max(1, width);
    QStringList out;
    const QStringList paragraphs = text.split(u'\n');
    for (qsizetype p = 0; p < paragraphs.size() && out.size() < lines; ++p) {
        const QString &paragraph = paragraphs.at(p);
        // Word by word with the given metrics.
        int start = 0;
        while (start < paragraph.size() || (start == 0 && paragraph.isEmpty())) {
            if (out.size() == lines - 1) {
                QString rest = paragraph.mid(start);
                for (qsizetype q = p + 1; q < paragraphs.size(); ++q)
                    rest += u' ' + paragraphs.at(q);
                out << metrics.elidedText(rest, Qt::ElideRight, width);
                return out.join(u'\n');
            }
            int end = start;
            int lastBreak = -1;
            while (end < paragraph.size()
                   && metrics.horizontalAdvance(paragraph.mid(start, end - start + 1)) <= width) {
                if (paragraph.at(end).isSpace())
                    lastBreak = end;
                ++end;
            }
            if (end < paragraph.size() && lastBreak > start)
                end = lastBreak + 1;
            if (end == start)
                end = start + 1;
            out << paragraph.mid(start, end - start).trimmed();
            start = end;
            if (paragraph.isEmpty())
                break;
        }
    }
    return out.join(u'\n');
}

LinesLabel::LinesLabel(int lines, QWidget *parent) : QLabel(parent), m_lines(std::max(1, lines))
{
    setTextFormat(Qt::PlainText);
    setWordWrap(false);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

void LinesLabel::setFullText(const QString &text)
{
    if (text == m_full && !this->text().isEmpty())
        return;
    m_full = text;
    elide();
}

QSize LinesLabel::minimumSizeHint() const { return QSize(20, QLabel::minimumSizeHint().height()); }

void LinesLabel::resizeEvent(QResizeEvent *e)
{
    QLabel::resizeEvent(e);
    elide();
}

void LinesLabel::changeEvent(QEvent *e)
{
    QLabel::changeEvent(e);
    if (e->type() == QEvent::FontChange || e->type() == QEvent::StyleChange)
        elide();
}

void LinesLabel::elide()
{
    const QString shown =
        elidedLines(m_full, fontMetrics(), contentsRect().width() > 1 ? contentsRect().width() : 400, m_lines);
    if (shown != text())
        setText(shown);
    const QString tip = shown != m_full ? theme::plainTip(m_full) : QString();
    if (tip != toolTip())
        setToolTip(tip);
}
