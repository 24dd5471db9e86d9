// What the data sections share around their lists: the black top bar (a
// green stripe, a light caption, the title and filled buttons), the filled
// button of that bar, a plain text line, a row's initial and document icon, the states of a section
// that loads (a turning indicator, an error with "Réessayer", the content
// that fades in once), and the confirmation of a deletion.
#pragma once

#include "kit/dialog_sheet.h"
#include "kit/motion.h"
#include "kit/theme.h"

#include <QCoroTask>
#include <QColor>
#include <QFont>
#include <QList>
#include <QPointer>
#include <QUrl>
#include <QWidget>

#include <functional>

class R2Service;

class QLabel;
class QPushButton;
class QStackedLayout;

namespace section {

// A filled green button with a white icon.
QPushButton *primaryButton(const QString &icon, const QString &label);

// A flat square action button: filled with color, its icon and bold label
// white; outlined, white with a frame of color and the label in color (the
// dark green for the accent). iconPx 14 makes the small button of a list's
// row, 18 the button of a card.
QPushButton *actionButton(const QString &icon, const QString &label, const QColor &color = theme::kAccent,
                          int iconPx = 14, bool outlined = false);

// caption: "BRIVANE DULMORA  /  …" (grey unless told); the title is named
// "pageTitle"; the controls (buttons, a period box) stand at the right, or
// under the titles when the bar is too narrow for both on one line. A
// subtitle, when given, is a third line (a label named objectName +
// "Subtitle").
QWidget *topBar(const QString &objectName, const QString &caption, const QString &title,
                const QList<QWidget *> &controls, const QColor &captionColor = theme::kSlate400,
                const QString &subtitle = {});

// A line of plain text of the theme's font over no background and without
// the border a container's style sheet would give it.
QLabel *label(const QString &value, int px, QFont::Weight weight, const QColor &color, QWidget *parent = nullptr);

// A white box with the theme's light border, named name so that its style
// sheet reaches it alone (not its children).
QWidget *whitePanel(const QString &name);

// The initial of a name, "?" for an empty name.
QString initial(const QString &name);
// The icon of a document's extension: "picture_as_pdf", "image" or
// "insert_drive_file".
QString documentIcon(const QString &extension);

// The entrance of a section's rows the first time they show: row i fades
// in while it rises kRowRise pixels, over 400 + 100 × i ms.
inline constexpr motion::Stagger kRowEntrance{400, 100};
inline constexpr int kRowRise = 20;

class States : public QWidget {
    Q_OBJECT
public:
    // content: the section's view once loaded; loadingName names the
    // indicator (tests look for it).
    States(QWidget *content, const QString &loadingName, QWidget *parent = nullptr);

    // Puts view (a page's loading skeleton) in place of the turning
    // indicator.
    void setLoadingView(QWidget *view);

    static constexpr int kFadeMs = 600;
    static constexpr int kSlideMs = 800;
    static constexpr double kSlideFraction = 0.3;

    void showLoading();
    void showFailed(const QString &text);
    // The failure shown in a white framed panel under a large red error
    // icon, instead of the text alone.
    void setFailedPanel();
    // The first time, the content fades in over 600 ms while it rises into
    // place from 30 % of its height below over 800 ms; true then, when the
    // rows should play their entrance (kRowEntrance).
    bool showContent();
    // A page whose content plays its own entrance turns the one of
    // showContent off.
    void setContentEntrance(bool on) { m_entrance = on; }

Q_SIGNALS:
    void retryRequested();

private:
    QStackedLayout *m_stack;
    QWidget *m_loading;
    QWidget *m_failed;
    QWidget *m_failedBox;
    QWidget *m_failedIcon;
    QLabel *m_failedText;
    QWidget *m_content;
    bool m_entered = false;
    bool m_entrance = true;
};

// A confirmation with "Annuler" (a green text unless cancelStyle says
// otherwise) and "Supprimer" (red unless confirmStyle says otherwise); with
// warn, the red notice "Cette action est irréversible." under the text.
// True when confirmed.
QCoro::Task<bool> confirmDeletion(QWidget *parent, QString title, QString text, QString objectName, bool warn = false,
                                  DialogSheet::ButtonStyle confirmStyle = DialogSheet::ButtonStyle::Danger,
                                  DialogSheet::ButtonStyle cancelStyle = DialogSheet::ButtonStyle::Text);

// "Erreur: " and the text as a red notice; over an open dialog of the
// page's window (one that stays open after a failed write) the notice goes
// on the dialog, where it can be seen; it shows for ms.
void showError(QWidget *page, const QString &text, int ms = 5000);
// Waits for an action's work and shows its failure, if any, while page is
// still there.
QCoro::Task<void> attempt(QPointer<QWidget> page, QCoro::Task<void> work);

// A contact ("tel:") or a website pressed: a number opens in the
// telephone application when there is one; a website only as an http or
// https address, never a file or a program (a refusal is shown on page).
void openAddress(QWidget *page, const std::function<bool(const QUrl &)> &openExternal, const QString &address);

// Opens a stored document's address: a document of the object store (files)
// by a fresh address (the stored one expires), any other address only when
// it is a web address; a refusal is shown on page.
QCoro::Task<void> openDocument(QPointer<QWidget> page, R2Service &files, std::function<bool(const QUrl &)> openExternal,
                               QString url);

} // namespace section
