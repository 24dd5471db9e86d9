// The dialog that edits the enterprise's identity (name, slogan,
// description, logo, branding colours, creation date) and the colour
// picker that adds a colour to it.
#pragma once

#include "profile/ledger_views.h"
#include "profile/profile_page_model.h"

#include <QDate>
#include <QPointer>

#include <optional>

class QGridLayout;
class QLabel;
class RemotePicture;

// The desktop choosers the profile's dialogs use; tests put their own in.
struct ProfileChoosers {
    // One image file; empty when none was chosen.
    static std::function<QString(QWidget *parent)> image;
    // One document of the accepted kinds; empty when none was chosen.
    static std::function<QString(QWidget *parent)> document;
    // A date between first and last; none when dismissed.
    static std::function<QCoro::Task<std::optional<QDate>>(QWidget *parent, QDate initial, QDate first, QDate last)>
        date;
};

// "Ajouter une couleur": a hexadecimal code or a proposed colour; announces
// the chosen colour's text ("#" and six upper-case digits) and closes.
class ColorPickerDialog : public ledger::LedgerDialog {
    Q_OBJECT
public:
    explicit ColorPickerDialog(QWidget *parent = nullptr);
    QLineEdit *codeEditor() const { return m_code; }
    // The swatch that carries the check mark, or empty.
    QString checkedSwatch() const;
    // "AJOUTER": closes with the colour when the code reads as one.
    void add();

Q_SIGNALS:
    void colorChosen(const QString &hex);

private:
    void refreshSwatches();
    QLineEdit *m_code;
    QList<QAbstractButton *> m_swatches;
};

class BrandingDialog : public ledger::LedgerDialog {
    Q_OBJECT
public:
    BrandingDialog(ProfilePageModel &model, QWidget *parent = nullptr);

    const ProfilePageModel::BrandingDraft &draft() const { return m_draft; }
    QLineEdit *nameEditor() const { return m_name; }
    QLineEdit *sloganEditor() const { return m_slogan; }
    QLineEdit *descriptionEditor() const { return m_description; }
    // Opens the colour picker (non-blocking) and gives it.
    ColorPickerDialog *openColorPicker();
    void removeColor(const QString &hex);
    QCoro::Task<void> changeLogo();
    QCoro::Task<void> save();

private:
    void rebuildColors();
    QCoro::Task<void> chooseDate();
    void refreshDate();

    ProfilePageModel &m_model;
    ProfilePageModel::BrandingDraft m_draft;
    QLineEdit *m_name;
    QLineEdit *m_slogan;
    QLineEdit *m_description;
    RemotePicture *m_logo;
    QWidget *m_colorsBox;
    QGridLayout *m_colorsGrid;
    QPushButton *m_dateTile;
    bool m_saving = false;
};
