// The dialogs of the pages: a white sheet with square corners, centred over
// the window, which is shown dimmed behind it. The sheet holds a title, a
// body of fields, choices and texts, and a row of buttons. A press outside
// the sheet or Escape dismisses it (result kDismissed); a button closes it
// with its own result unless it is told not to (a button whose action
// validates first).
#pragma once

#include "kit/theme.h"

#include <QCoroTask>
#include <QDialog>
#include <QPixmap>

class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QVBoxLayout;
class QHBoxLayout;

class DialogSheet : public QDialog {
    Q_OBJECT
public:
    static constexpr int kDismissed = 0;
    // Secondary: light grey with dark text, the quiet "Annuler" of forms.
    // Outlined: no fill, a dark label and a thin grey border.
    enum class ButtonStyle { Text, Filled, Danger, Secondary, Outlined };

    // parent: a widget of the window to dim; width: the sheet's width.
    DialogSheet(QWidget *parent, const QString &title, int width = 480);

    // An icon beside the title: in a small accent-tinted square when
    // tinted, else drawn alone in the accent colour.
    void setTitleIcon(const QString &icon, bool tinted = true);
    // A close icon at the right of the title, which dismisses the sheet as
    // a press outside would.
    QWidget *addCloseIcon();

    // The body column, for content of a page's own.
    QVBoxLayout *body() const { return m_body; }
    // A one-line field with a floating label and a green leading icon.
    QLineEdit *addField(const QString &label, const QString &icon, const QString &text = {});
    // A field of several lines (line breaks accepted).
    QPlainTextEdit *addTextArea(const QString &label, const QString &icon, int lines, const QString &text = {});
    // A drop-down list with its label; items are shown texts, with the
    // matching data in values when given.
    QComboBox *addChoice(const QString &label, const QStringList &items, const QStringList &values = {});
    QLabel *addText(const QString &text, const QColor &color = theme::kSlate600);
    // A button of the action row, left to right. result >= 0 closes the
    // sheet with that result when pressed (kDismissed: as a press outside
    // would); result < 0 leaves the closing to the caller (connect to
    // clicked).
    QPushButton *addButton(const QString &text, ButtonStyle style, int result, const QString &icon = {});
    // Return in field presses submit (when it is enabled), as the last field
    // of a form does: a one-line field only, a text of several lines keeps
    // Return for its line breaks. Return on a button of the sheet presses
    // that button, whatever the fields.
    static void submitOnReturn(QLineEdit *field, QPushButton *submit);

    // A sheet of a fixed height (its body scrolls); by default the sheet
    // takes the height its content asks for at the sheet's width, and its
    // body scrolls only beyond the room the window has.
    void setSheetHeight(int height) { m_fixedHeight = height; }
    // Another width than the one it was made with, for a sheet whose
    // content needs more room on a line (within the window).
    void setSheetWidth(int width);
    int sheetWidth() const;
    // A sheet as tall as its content, the body at most maxBody high (it
    // scrolls beyond), within the window. While open it follows its
    // content (a list that a search narrows), its top edge kept: no field
    // is ever stretched to fill room the content does not need.
    void setBodyMaximumHeight(int maxBody) { m_maxBody = maxBody; }
    // While false, a press outside and Escape leave the sheet open (a
    // write in progress).
    void setDismissible(bool dismissible) { m_dismissible = dismissible; }
    // A press outside the sheet dismisses it only while both this and
    // setDismissible allow it; Escape follows setDismissible alone.
    void setOutsidePressDismisses(bool dismisses) { m_outsidePressDismisses = dismisses; }
    void reject() override;
    // The row of buttons, for a caller that arranges its own.
    QHBoxLayout *buttonRow() const { return m_buttons; }
    // The title's row (the icon, the title, the close icon), for a caller
    // that adds its own pieces to it.
    QHBoxLayout *titleRow() const { return m_titleRow; }

    // Shows the sheet over its window and ends with its result.
    QCoro::Task<int> run();

    // Where a notice about anchor shows: the sheet open over anchor's
    // window (the one shown last, and then the one open over it, and so
    // on), which would hide a notice drawn in that window, else anchor's
    // window itself.
    static QWidget *noticeHost(QWidget *anchor);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool focusNextPrevChild(bool next) override;

private:
    void placeOverWindow();
    // The height of a sheet that fits its content, its body at most
    // maxBody high.
    int fittedHeight(int maxBody) const;
    // The body's width, and its content's height at that width.
    int innerWidth() const;
    int contentHeight() const;
    // The sheet's largest height in the window.
    int maximumSheetHeight() const;
    // The least height that shows the title and the buttons whole (and
    // tells the body its own least height).
    int smallestHeight() const;
    void followContent();
    void focusFirstField();

    QWidget *m_window = nullptr;
    QPixmap m_backdrop;
    QFrame *m_sheet = nullptr;
    QScrollArea *m_scroll = nullptr;
    QWidget *m_content = nullptr;
    QHBoxLayout *m_titleRow = nullptr;
    QVBoxLayout *m_body = nullptr;
    QHBoxLayout *m_buttons = nullptr;
    QWidget *m_closeIcon = nullptr;
    int m_fixedHeight = 0;
    int m_maxBody = 0;
    bool m_dismissible = true;
    bool m_outsidePressDismisses = true;
    // When it was last shown, in the order of the sheets shown.
    quint64 m_shownOrder = 0;
};

// A labelled field of the dialogs and forms: a white box with a thin grey
// border (green and 2 px wide while the focus is inside it), a green icon
// at the left, a small grey label above the editor. Tab moves on from an
// editor of several lines.
class FieldBox : public QWidget {
    Q_OBJECT
public:
    FieldBox(const QString &label, const QString &icon, QWidget *editor, QWidget *parent = nullptr);
    bool showsFocus() const;

protected:
    void paintEvent(QPaintEvent *event) override;
};

// The shared look of the pages' buttons: a green or red filled button, or a
// flat green text button.
void styleButton(QPushButton *button, DialogSheet::ButtonStyle style);
