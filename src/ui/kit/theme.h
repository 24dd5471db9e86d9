// The look shared by every page: the Inter typeface, the colours
// (theme_colours.h), the Material icons drawn by name, and the floating
// notices ("snack bars").
#pragma once

#include "kit/theme_colours.h"

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QString>

#include <functional>

namespace theme {

// A colour as style sheets and rich text write it: "#10B981" (capitals;
// QColor::name() writes small letters).
QString hex(const QColor &color);
// The colour seen through: its opacity set to alpha, kept within 0 and 1.
QColor withAlpha(QColor color, qreal alpha);
// The colour seen through as style sheets write it: "#1C10B981" for alpha
// 28 (from 0, none, to 255, opaque). Style sheets read the last number of
// "rgba(16, 185, 129, 1)" as a fraction (opaque), this form never.
QString hexAlpha(const QColor &color, int alpha);

// Makes Inter (14 px) the font of the application: cheap, as no font is
// read yet. Call it before the first widget is made, so that every widget
// starts with it (install() calls it too).
void setApplicationFont();

// Reads the system's list of fonts (which the first text measured would
// otherwise read) and loads the Material icons font. Safe on any thread
// once the application object exists: start-up runs it on a thread of its
// own. Without it the icons font is loaded when the first icon is drawn.
void loadFonts();

// Makes Inter available (from its files when the system lacks it) and the
// font of the application, French the run's default locale and the language
// of Qt's own texts (file chooser, standard buttons), and sets the
// application's style sheet (applicationStyleSheet()), for the program and
// the tools and tests that show pages. Returns false when Inter is missing.
bool install();

// What every widget of the application draws the same way, set once for the
// application: the slim scroll bars without arrow buttons, the check boxes
// and the tooltips, dark text on a light box.
QString applicationStyleSheet();

// Loads Qt's own French catalogues (qtbase_fr, and the web engine's when
// installed) once for the run, so that Qt's dialogs and buttons read French
// whatever the system's language. False when qtbase_fr cannot be found.
bool loadQtFrench();

// Inter at a pixel size and weight.
QFont font(int pixelSize, QFont::Weight weight = QFont::Normal);

// The packaged logo (:/images/logo.png), decoded in the pixmaps' format;
// read once, from any thread, by the built-in PNG reader (left to find the
// format itself, a reader first loads every image plugin of the system to
// ask it). The start-up thread reads it for the sign-in page.
QImage logoImage();

// The font of the Material icons. An icon is drawn by writing its name in
// this font (the font turns names into glyphs). A rounded or outlined name
// ("home_rounded", "payments_outlined") is drawn with its own glyph when
// the installed font has it, else with the plain one ("home").
QFont iconFont(int pixelSize);
QString iconText(const QString &name);
// Whether the installed icons font draws that name as one glyph.
bool fontHasIcon(const QString &name);
QIcon icon(const QString &name, int pixelSize, const QColor &color = kAccent);

// A label that shows one icon.
class IconLabel : public QLabel {
    Q_OBJECT
public:
    IconLabel(const QString &name, int pixelSize, const QColor &color = kAccent, QWidget *parent = nullptr);
    void setIcon(const QString &name);
    void setColor(const QColor &color);

private:
    int m_size;
};

// Shows a notice at the bottom of the window that holds anchor, or of the
// dialog sheet open over that window (DialogSheet::noticeHost), where it
// can be seen; it goes away after durationMs, or with that sheet. Green
// for success, red for failure, dark for information. A window shows one
// notice at a time: a new one replaces the one shown.
//
// A notice with an action (a button such as "OUVRIR") stays until its
// button or its close mark is pressed, or a new notice replaces it. The bar is a QLabel
// named "snackBar"; its buttons are named "snackAction" and "snackDismiss".
// Check and Alert carry an icon at the left (a bar named "snackIcon"
// child): a green check on black, an error mark on red.
enum class Notice { Success, Error, Info, Check, Alert };
struct SnackAction {
    QString label;
    std::function<void()> onPressed;
};
//
// A notice never takes a click meant for what lies under it (only its
// buttons take theirs), and stays at least as long as its text takes to
// read: durationMs is the least it stays.
void showSnackBar(QWidget *anchor, const QString &text, Notice kind = Notice::Info, int durationMs = 3000,
                  SnackAction action = {});

// How long a notice of that text stays on screen: a second to find it, then
// the time to read it at 200 words a minute, and never less than atLeastMs
// nor more than a minute.
int noticeDurationMs(const QString &text, int atLeastMs);
// Makes a floating bar a notice of that text: clicks pass through it to
// what lies under it, and it is deleted after noticeDurationMs (by a
// single-shot child timer named "noticeTimer").
void holdNotice(QWidget *bar, const QString &text, int atLeastMs);

} // namespace theme
