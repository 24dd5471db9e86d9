// The look shared by every page: the Inter typeface, the accent green, the
// Material icons drawn by name, and the floating notices ("snack bars").
#pragma once

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QString>

#include <functional>

namespace theme {

// The colours the pages share. A colour only one place uses is named where
// it is used; one that several places use is named here.
//
// The page's own colours: the slate greys (page background, borders, text,
// muted text), the accent green and the error red.
inline const QColor kAccent(0x10, 0xB9, 0x81);
inline const QColor kBackground(0xF8, 0xFA, 0xFC);
inline const QColor kText(0x0F, 0x17, 0x2A);
inline const QColor kMutedText(0x64, 0x74, 0x8B);
inline const QColor kBorder(0xE2, 0xE8, 0xF0);
inline const QColor kError(0xEF, 0x44, 0x44);

inline const QColor kWhite(0xFF, 0xFF, 0xFF);
inline const QColor kBlack(0x00, 0x00, 0x00);

// Lighter and darker steps of the accent green: 50 the faintest tint (a
// chosen row, a hovered light button), 600 a hovered green button, 700 the
// pressed one and green text on a light tint.
inline const QColor kAccent50(0xEC, 0xFD, 0xF5);
inline const QColor kAccent100(0xD1, 0xFA, 0xE5);
inline const QColor kAccent200(0xA7, 0xF3, 0xD0);
inline const QColor kAccent300(0x6E, 0xE7, 0xB7);
// The light green of a gradient's far end and of a chosen entry's frame.
inline const QColor kAccent400(0x34, 0xD3, 0x99);
inline const QColor kAccent600(0x05, 0x96, 0x69);
inline const QColor kAccent700(0x04, 0x78, 0x57);
inline const QColor kAccent800(0x06, 0x5F, 0x46);
// The faint yellower green behind good news: a destination's frame, the
// address a site will have.
inline const QColor kGreen50(0xF0, 0xFD, 0xF4);

// Steps of the error red: 50 the background of a warning, 200 and 300 its
// frame, 600 and 700 a hovered and pressed red button or red text.
inline const QColor kError50(0xFE, 0xF2, 0xF2);
inline const QColor kError200(0xFE, 0xCA, 0xCA);
inline const QColor kError300(0xFC, 0xA5, 0xA5);
inline const QColor kError600(0xDC, 0x26, 0x26);
inline const QColor kError700(0xB9, 0x1C, 0x1C);

// The amber of a notice that asks for attention (its background), of a
// state that waits (a badge, a partial payment) and of its text.
inline const QColor kWarning50(0xFF, 0xFB, 0xEB);
inline const QColor kWarning(0xF5, 0x9E, 0x0B);
inline const QColor kWarning700(0xB4, 0x53, 0x09);

// The other slate greys (kBackground is 50, kBorder 200, kMutedText 500,
// kText 900).
inline const QColor kSlate100(0xF1, 0xF5, 0xF9);
inline const QColor kSlate300(0xCB, 0xD5, 0xE1);
inline const QColor kSlate400(0x94, 0xA3, 0xB8);
// Secondary text on white: a dialog's sentences, a chart's legend.
inline const QColor kSlate600(0x47, 0x55, 0x69);
inline const QColor kSlate700(0x33, 0x41, 0x55);
inline const QColor kSlate800(0x1E, 0x29, 0x3B);

// The neutral greys of the assistant and the profile.
inline const QColor kGray50(0xF9, 0xFA, 0xFB);
inline const QColor kGray100(0xF3, 0xF4, 0xF6);
inline const QColor kGray200(0xE5, 0xE7, 0xEB);
inline const QColor kGray300(0xD1, 0xD5, 0xDB);
inline const QColor kGray400(0x9C, 0xA3, 0xAF);
inline const QColor kGray500(0x6B, 0x72, 0x80);
inline const QColor kGray700(0x37, 0x41, 0x51);
inline const QColor kGray800(0x1F, 0x29, 0x37);
inline const QColor kGray900(0x11, 0x18, 0x27);
// Near-white backgrounds, a light neutral grey (a pressed grey button, the
// text of a code block) and the near-black text of the assistant's answers.
inline const QColor kStone50(0xFA, 0xFA, 0xF9);
inline const QColor kNeutral50(0xFA, 0xFA, 0xFA);
inline const QColor kNeutral300(0xD4, 0xD4, 0xD4);
inline const QColor kInk(0x1A, 0x1A, 0x1A);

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

// Shows a notice at the bottom of the window that holds anchor; it goes
// away after durationMs. Green for success, red for failure, dark for
// information. A window shows one notice at a time: a new one replaces the
// one shown.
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
void showSnackBar(QWidget *anchor, const QString &text, Notice kind = Notice::Info, int durationMs = 3000,
                  SnackAction action = {});

} // namespace theme
