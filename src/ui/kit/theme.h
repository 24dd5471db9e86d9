// The look shared by every page: the Inter typeface, the accent green, the
// Material icons drawn by name, and the floating notices ("snack bars").
#pragma once

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QLabel>
#include <QString>

#include <functional>

namespace theme {

inline const QColor kAccent(0x10, 0xB9, 0x81);
inline const QColor kBackground(0xF8, 0xFA, 0xFC);
inline const QColor kText(0x0F, 0x17, 0x2A);
inline const QColor kMutedText(0x64, 0x74, 0x8B);
inline const QColor kBorder(0xE2, 0xE8, 0xF0);
inline const QColor kError(0xEF, 0x44, 0x44);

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
// font of the application, and French the run's default locale (for the
// tools and tests that show pages). Returns false when Inter is missing.
bool install();

// Inter at a pixel size and weight.
QFont font(int pixelSize, QFont::Weight weight = QFont::Normal);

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
// information.
//
// A notice with an action (a button such as "OUVRIR") stays until its
// button or its close mark is pressed; the notices shown meanwhile wait
// behind it and come up, in order, once it has gone. The bar is a QLabel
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
