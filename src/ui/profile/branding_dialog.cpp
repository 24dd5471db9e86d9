/*
 * Edits a copy of the enterprise's branding, m_draft, taken from the model when the dialog opens.
 * The colour chips, the creation date and the logo change the draft at once, while the three text
 * fields are copied into it only at save, which sends the whole draft to the model. A separate
 * colour picker returns a normalised hex code through its colorChosen signal, and the chip grid is
 * rebuilt after each addition or removal. The file and date choosers are assignable static
 * function objects on ProfileChoosers, and the dialog calls them through those objects.
 */
#include "profile/branding_dialog.h"

#include "base/formatting.h"
#include "kit/keyboard_focus.h"
#include "kit/date_picker.h"
#include "kit/remote_picture.h"
#include "kit/tab_order.h"
#include "kit/plain_tip.h"
#include "kit/theme.h"
#include "rules/enterprise_profile.h"
#include "kit/file_chooser.h"

#include <QCalendarWidget>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

namespace {

QColor colorOf(const QString &text)
{
    // Text that storedColor cannot read paints as light grey instead of failing.
    const auto argb = profile_rules::storedColor(text);
    return argb ? QColor::fromRgba(*argb) : theme::kGray200;
}

// Relative luminance of an sRGB colour, 0 (black) to 1 (white).
qreal luminance(const QColor &c)
{
    // Linearises one sRGB channel below or above the 0.03928 threshold. Example: a channel of 0.5
    // gives ((0.5 + 0.055) / 1.055)^2.4 ≈ 0.214, and 1 stays 1, so white gives luminance 1.
    auto channel = [](qreal v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

// A square of a colour: a chip of the working list (with a white cross), a
// proposed swatch (with a check mark when chosen) or the add square.
class ColorSquare : public QAbstractButton {
public:
    enum class Kind { Chip, Swatch, Add };
    // The hex code is kept as the button text, which is what checkedSwatch and refreshSwatches
    // compare.
    ColorSquare(Kind kind, const QString &hex, int side, QWidget *parent)
        : QAbstractButton(parent), m_kind(kind), m_hex(hex)
    {
        setFixedSize(side, side);
        setCursor(Qt::PointingHandCursor);
        setText(hex);
        setObjectName(kind == Kind::Add    ? QStringLiteral("addColor")
                      : kind == Kind::Chip ? QStringLiteral("colorChip")
                                           : QStringLiteral("swatch"));
        setToolTip(theme::plainTip(hex));
    }
    // This hides QAbstractButton's non-virtual setChecked and only moves the drawn mark. That is
    // why callers cast to ColorSquare before calling it.
    void setChecked(bool checked)
    {
        m_checked = checked;
        update();
    }
    bool checkedMark() const { return m_checked; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The half-pixel inset puts the 1-pixel border on pixel centres, so it draws crisp.
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        if (m_kind == Kind::Add) {
            p.fillRect(box, Qt::white);
            p.setPen(QPen(theme::kGray300, 1));
            p.drawRect(box);
            p.setPen(Qt::black);
            p.setFont(theme::iconFont(20));
            p.drawText(rect(), Qt::AlignCenter, theme::iconText(QStringLiteral("add")));
            return;
        }
        const QColor color = colorOf(m_hex);
        p.fillRect(box, color);
        p.setPen(QPen(theme::kGray300, 1));
        p.drawRect(box);
        if (m_kind == Kind::Chip) {
            p.setPen(Qt::white);
            p.setFont(theme::iconFont(14));
            p.drawText(rect(), Qt::AlignCenter, theme::iconText(QStringLiteral("close")));
        } else if (m_checked) {
            // The check mark is black on light colours and white on dark ones. Mid grey, at about
            // 0.214, gets a white mark.
            p.setPen(luminance(color) > 0.45 ? Qt::black : Qt::white);
            p.setFont(theme::iconFont(16));
            p.drawText(rect(), Qt::AlignCenter, theme::iconText(QStringLiteral("check")));
        }
    }

private:
    Kind m_kind;
    QString m_hex;
    bool m_checked = false;
};

// A day that has no valid local time falls back to the epoch.
DateTime fromDate(const QDate &d) { return DateTime::local(d.year(), d.month(), d.day()).value_or(DateTime::epoch()); }

QDate toDate(const DateTime &t) { return QDate(t.year(), t.month(), t.day()); }

} // namespace

// ------------------------------------------------------------- choosers

std::function<QString(QWidget *)> ProfileChoosers::image = [](QWidget *parent) {
    return chooser::openFile(parent, QStringLiteral("Choisir une image"),
                             QStringLiteral("Images (*.png *.jpg *.jpeg *.gif *.webp)"), chooser::Kind::Pictures);
};

std::function<QString(QWidget *)> ProfileChoosers::document = [](QWidget *parent) {
    return chooser::openFile(parent, QStringLiteral("Choisir un fichier"),
                             QStringLiteral("Documents (*.pdf *.doc *.docx *.xls *.xlsx *.jpg *.jpeg *.png)"),
                             chooser::Kind::Documents);
};

// Awaits the shared date picker limited to first..last, and yields nothing when it is cancelled.
std::function<QCoro::Task<std::optional<QDate>>(QWidget *, QDate, QDate, QDate)> ProfileChoosers::date =
    [](QWidget *parent, QDate initial, QDate first, QDate last) -> QCoro::Task<std::optional<QDate>> {
    DatePickerOptions options;
    options.first = first;
    options.last = last;
    options.initial = initial;
    options.help = QStringLiteral("Date de création");
    const auto chosen = co_await pickDate(parent, options);
    co_return chosen;
};

// --------------------------------------------------------- colour picker

ColorPickerDialog::ColorPickerDialog(QWidget *parent)
    : ledger::LedgerDialog(QStringLiteral("Ajouter une couleur"), parent)
{
    setObjectName(QStringLiteral("colorPicker"));
    content()->addWidget(ledger::smallCaps(QStringLiteral("CODE HEXADÉCIMAL"), theme::kGray500, this));
    m_code = new QLineEdit(this);
    m_code->setObjectName(QStringLiteral("hexCode"));
    theme::markFocusWithin(m_code);
    m_code->setPlaceholderText(QStringLiteral("%1 ou 10B981").arg(theme::hex(theme::kAccent)));
    m_code->addAction(theme::icon(QStringLiteral("tag"), 18, theme::kGray500), QLineEdit::LeadingPosition);
    m_code->setFont(theme::font(15));
    m_code->setStyleSheet(QStringLiteral("QLineEdit { border: 1px solid %1; padding: 8px; }"
                                         "QLineEdit[focusWithin=\"true\"] { border: 1px solid black; }")
                              .arg(theme::hex(theme::kGray300)));
    content()->addWidget(m_code);
    content()->addWidget(ledger::smallCaps(QStringLiteral("COULEURS PROPOSÉES"), theme::kGray500, this));
    auto *box = new QWidget(this);
    auto *grid = new QGridLayout(box);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(8);
    const QStringList &proposed = profile_rules::proposedColors();
    // Swatches fill a ten-column grid. Example: swatch 13 goes to row 1, column 3.
    for (int i = 0; i < proposed.size(); ++i) {
        auto *swatch = new ColorSquare(ColorSquare::Kind::Swatch, proposed[i], 30, box);
        const QString hex = proposed[i];
        // Clicking a swatch only fills the code field; textChanged then moves the check mark.
        connect(swatch, &QAbstractButton::clicked, this, [this, hex] { m_code->setText(hex); });
        grid->addWidget(swatch, i / 10, i % 10);
        m_swatches.append(swatch);
    }
    // Stretch past the tenth column keeps the swatches packed to the left.
    grid->setColumnStretch(10, 1);
    content()->addWidget(box);
    connect(m_code, &QLineEdit::textChanged, this, &ColorPickerDialog::refreshSwatches);

    auto *cancel = ledger::dialogTextButton(QStringLiteral("ANNULER"));
    auto *addButton = ledger::dialogFilledButton(QStringLiteral("AJOUTER"), theme::kAccent);
    addButton->setObjectName(QStringLiteral("addColorConfirm"));
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(addButton, &QPushButton::clicked, this, &ColorPickerDialog::add);
    addAction(cancel);
    addAction(addButton);
}

// Returns the hex of the first marked swatch, or an empty string when none is marked.
QString ColorPickerDialog::checkedSwatch() const
{
    for (QAbstractButton *b : m_swatches) {
        if (static_cast<ColorSquare *>(b)->checkedMark())
            return b->text();
    }
    return {};
}

void ColorPickerDialog::refreshSwatches()
{
    // The typed code is uppercased and must then match a swatch's text exactly for that swatch to
    // be marked.
    const QString typed = m_code->text().toUpper();
    for (QAbstractButton *b : m_swatches)
        static_cast<ColorSquare *>(b)->setChecked(b->text() == typed);
}

void ColorPickerDialog::add()
{
    // Any code that parseHexColor rejects leaves the picker open without a message.
    const auto color = profile_rules::parseHexColor(m_code->text());
    if (!color)
        return; // refused silently: the picker stays open
    // The code emitted is re-formatted by colorToHex, not the raw typed text.
    Q_EMIT colorChosen(profile_rules::colorToHex(*color));
    accept();
}

// -------------------------------------------------------- branding dialog

BrandingDialog::BrandingDialog(ProfilePageModel &model, QWidget *parent)
    : ledger::LedgerDialog(QStringLiteral("Modifier l'entreprise"), parent, 520), m_model(model),
      m_draft(model.brandingDraft())
{
    setObjectName(QStringLiteral("brandingDialog"));
    m_name = new QLineEdit(m_draft.name);
    m_name->setObjectName(QStringLiteral("enterpriseName"));
    m_slogan = new QLineEdit(m_draft.slogan);
    m_slogan->setObjectName(QStringLiteral("enterpriseSlogan"));
    m_description = new QLineEdit(m_draft.description);
    m_description->setObjectName(QStringLiteral("enterpriseDescription"));
    content()->addWidget(ledger::dialogField(m_name, QStringLiteral("Nom de l'entreprise"), this));
    content()->addWidget(ledger::dialogField(m_slogan, QStringLiteral("Slogan"), this));
    content()->addWidget(ledger::dialogField(m_description, QStringLiteral("Description"), this));

    auto *columns = new QHBoxLayout;
    columns->setSpacing(18);
    auto *left = new QVBoxLayout;
    left->setSpacing(8);
    left->addWidget(ledger::smallCaps(QStringLiteral("LOGO"), theme::kGray500, this));
    m_logo = new RemotePicture(model.imagesFolder(), this);
    m_logo->setObjectName(QStringLiteral("logoPreview"));
    m_logo->setFixedSize(100, 100);
    m_logo->setFit(RemotePicture::Fit::Contain);
    // Stands in for the picture: a broken-image icon after a failed load, and an add-photo icon
    // otherwise.
    m_logo->setPlaceholder([](QPainter &p, const QRectF &box, RemotePicture::State state) {
        p.fillRect(box, theme::kGray100);
        p.setPen(QPen(theme::kGray300, 1));
        p.drawRect(box.adjusted(0.5, 0.5, -0.5, -0.5));
        p.setPen(theme::kGray400);
        p.setFont(theme::iconFont(32));
        p.drawText(box, Qt::AlignCenter,
                   theme::iconText(state == RemotePicture::State::Failed ? QStringLiteral("broken_image")
                                                                         : QStringLiteral("add_photo_alternate")));
    });
    // A draft without a logo gets an empty address, which shows the placeholder.
    m_logo->setAddress(m_draft.logoUrl.value_or(QString()));
    left->addWidget(m_logo);
    left->addStretch();
    auto *right = new QVBoxLayout;
    right->setSpacing(8);
    right->addWidget(ledger::smallCaps(QStringLiteral("COULEURS DE BRANDING"), theme::kGray500, this));
    m_colorsBox = new QWidget(this);
    m_colorsBox->setObjectName(QStringLiteral("brandingColors"));
    m_colorsGrid = new QGridLayout(m_colorsBox);
    m_colorsGrid->setContentsMargins(0, 0, 0, 0);
    m_colorsGrid->setSpacing(8);
    right->addWidget(m_colorsBox);
    right->addStretch();
    columns->addLayout(left);
    columns->addLayout(right, 1);
    content()->addLayout(columns);

    m_dateTile = new QPushButton(this);
    m_dateTile->setObjectName(QStringLiteral("creationDate"));
    m_dateTile->setCursor(Qt::PointingHandCursor);
    m_dateTile->setIcon(theme::icon(QStringLiteral("calendar_today"), 18, theme::kGray700));
    m_dateTile->setFont(theme::font(14));
    connect(m_dateTile, &QPushButton::clicked, this, [this] { chooseDate(); });
    content()->addWidget(m_dateTile);
    refreshDate();

    // One row of actions: the logo's at the left, then the closing ones.
    auto *logoButton = ledger::dialogTextButton(QStringLiteral("CHANGER LE LOGO"), this);
    logoButton->setObjectName(QStringLiteral("changeLogo"));
    // Made in the row's order, which is Tab's.
    auto *cancel = ledger::dialogTextButton(QStringLiteral("ANNULER"), this);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto *saveButton = ledger::dialogFilledButton(QStringLiteral("ENREGISTRER"), theme::kAccent, this);
    saveButton->setObjectName(QStringLiteral("saveBranding"));
    connect(logoButton, &QPushButton::clicked, this, [this] { changeLogo(); });
    connect(saveButton, &QPushButton::clicked, this, [this] { save(); });
    // Inserted at index 0 of the button row, so the logo action sits left of Annuler and
    // Enregistrer.
    buttonRow()->insertWidget(0, logoButton);
    addAction(cancel);
    addAction(saveButton);
    // Runs after m_description exists, because rebuildColors places the colours in the tab order
    // right after it.
    rebuildColors();
}

QCoro::Task<void> BrandingDialog::chooseDate()
{
    // The date can range from 1900-01-01 to today. It starts on the stored date, or on today when
    // none is stored.
    const QDate today = QDate::currentDate();
    const QDate initial = m_draft.createdAt ? toDate(*m_draft.createdAt) : today;
    const QDate first(1900, 1, 1);
    QPointer<BrandingDialog> self(this);
    const auto chosen = co_await ProfileChoosers::date(this, initial, first, today);
    // The dialog may have closed during the await, and a cancelled choice keeps the old date.
    if (!self || !chosen)
        co_return;
    m_draft.createdAt = fromDate(*chosen);
    refreshDate();
}

void BrandingDialog::refreshDate()
{
    // A set date shows in black; the unset prompt shows in lighter grey.
    if (m_draft.createdAt) {
        m_dateTile->setText(QStringLiteral("Date de création: ") + formatDateUnpadded(*m_draft.createdAt));
        m_dateTile->setStyleSheet(QStringLiteral("QPushButton { text-align: left; padding: 10px; border: 1px solid %1; "
                                                 "color: black; background: white; }")
                                      .arg(theme::hex(theme::kGray200)));
    } else {
        m_dateTile->setText(QStringLiteral("Date de création de l'entreprise"));
        m_dateTile->setStyleSheet(
            QStringLiteral(
                "QPushButton { text-align: left; padding: 10px; border: 1px solid %1; color: %2; background: white; }")
                .arg(theme::hex(theme::kGray200), theme::hex(theme::kGray400)));
    }
}

void BrandingDialog::rebuildColors()
{
    // Empties the grid, both its widgets and its layout items, before rebuilding it from the
    // draft.
    while (QLayoutItem *item = m_colorsGrid->takeAt(0)) {
        if (QWidget *w = item->widget()) {
            // A chip may be the sender of the click being handled: it goes
            // later, but leaves the dialog now.
            w->hide();
            w->setParent(nullptr);
            w->deleteLater();
        }
        delete item;
    }
    // Four chips per row, with the add square after the last chip. Example: five colours fill
    // (0,0)–(0,3) and (1,0), and the add square goes to (1,1).
    const int perRow = 4;
    int i = 0;
    for (const QString &hex : std::as_const(m_draft.colors)) {
        auto *chip = new ColorSquare(ColorSquare::Kind::Chip, hex, 40, m_colorsBox);
        // Each chip captures its own hex code, so removal targets that colour no matter where it
        // now sits in the grid.
        connect(chip, &QAbstractButton::clicked, this, [this, hex] { removeColor(hex); });
        m_colorsGrid->addWidget(chip, i / perRow, i % perRow);
        ++i;
    }
    auto *add = new ColorSquare(ColorSquare::Kind::Add, QString(), 40, m_colorsBox);
    connect(add, &QAbstractButton::clicked, this, [this] { openColorPicker(); });
    m_colorsGrid->addWidget(add, i / perRow, i % perRow);
    m_colorsGrid->setColumnStretch(perRow, 1);
    // Tab reaches the colours where they show: after the fields, before
    // the date and the buttons.
    tabAfter(m_description, tabStopsIn(m_colorsBox));
}

void BrandingDialog::removeColor(const QString &hex)
{
    // withoutColor returns the new list; the grid is then redrawn from it.
    m_draft.colors = profile_rules::withoutColor(m_draft.colors, hex);
    rebuildColors();
}

ColorPickerDialog *BrandingDialog::openColorPicker()
{
    auto *picker = new ColorPickerDialog(this);
    // The picker deletes itself when it closes. open() shows it window-modal and returns at once,
    // so the result arrives through colorChosen.
    picker->setAttribute(Qt::WA_DeleteOnClose);
    connect(picker, &ColorPickerDialog::colorChosen, this, [this](const QString &hex) {
        // withColor builds the new list, which decides how an added colour, repeated or not,
        // enters the draft.
        m_draft.colors = profile_rules::withColor(m_draft.colors, hex);
        rebuildColors();
    });
    picker->open();
    return picker;
}

QCoro::Task<void> BrandingDialog::changeLogo()
{
    QPointer<BrandingDialog> self(this);
    // Without the right to edit the enterprise, no file chooser opens.
    if (!m_model.canEditEnterprise())
        co_return;
    // The chooser can spin an event loop, so the dialog's survival is checked after it returns.
    const QString path = ProfileChoosers::image(this);
    if (!self)
        co_return;
    // Once this dialog is gone the upload is of no use, and says nothing:
    // its notices showed over the dialog and went with it.
    const std::function<bool()> stillOpen = [self] { return self && self->isVisible(); };
    const std::optional<QString> address = co_await m_model.uploadLogo(path, stillOpen);
    if (!self || !address)
        co_return;
    // Both the draft and the preview take the uploaded address; nothing is saved until Enregistrer
    // is pressed.
    m_draft.logoUrl = *address;
    m_logo->setAddress(*address);
}

QCoro::Task<void> BrandingDialog::save()
{
    // m_saving is never cleared, so later clicks are ignored and each dialog saves at most once.
    if (m_saving)
        co_return;
    m_saving = true;
    QPointer<BrandingDialog> self(this);
    // The text fields reach the draft only here, so their edits are lost on cancel.
    m_draft.name = m_name->text();
    m_draft.slogan = m_slogan->text();
    m_draft.description = m_description->text();
    // The model receives the whole draft; the dialog closes after the call returns, if it still
    // exists.
    co_await m_model.saveEnterpriseInfo(m_draft);
    if (self)
        accept();
}
