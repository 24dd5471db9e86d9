// The sign-in and sign-up page: one form to sign in, to create an account
// together with a new enterprise, or to ask for the password-reset e-mail,
// beside a branded panel that types out sentences about the product.
//
// Its logic is LoginPageModel (shell/login_page_model); its pieces are in
// shell/login_widgets; LoginPage only shows the model's state.
#pragma once

#include "shell/login_page_model.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <optional>

class LoginBrandPanel;
class LoginCardHost;
class QBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QSpacerItem;
class QTimer;
class QVariantAnimation;

class LoginPage : public QWidget {
    Q_OBJECT
public:
    // Below this width the branded panel stands above the form.
    static constexpr int kWideLayoutMinWidth = 900;
    // Below this height the form's gaps give way (the sign-up form then
    // stands whole in a window of 1280 x 720).
    static constexpr int kRoomyMinHeight = 860;

    explicit LoginPage(UiContext &context, std::optional<QString> message = std::nullopt, QWidget *parent = nullptr);
    ~LoginPage() override;

    // Work of the first sign-in page that may run on any thread, before the
    // page is made: reading the logo. The program runs it on its start-up
    // thread; without it the first page does it.
    static void prepare();
    // The page's background without its content (the branded panel's
    // gradient beside the form area's colour): what the program's window
    // shows in its first frame, before its data is open and the first page
    // is built. Needs no font and no service.
    static QWidget *makeCover(QWidget *parent);

    LoginPageModel *model() const { return m_model; }
    bool isWideLayout() const { return m_wide; }
    // Kept out of sight while the gate checks the account that signed in
    // from it: it shows no notice until it is brought back.
    void setParked(bool parked) { m_parked = parked; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Field {
        QWidget *root = nullptr;
        QWidget *box = nullptr;
        QLineEdit *edit = nullptr;
        QLabel *error = nullptr;
        QPushButton *eye = nullptr;
    };

    void buildForm();
    QWidget *buildCard(QWidget *host);
    QWidget *buildHeader(QWidget *card);
    Field buildTextField(QWidget *card, const QString &label, const QString &hint, const QString &icon, bool secret);
    QPushButton *buildSubmitButton(QWidget *card);
    QWidget *buildAuthToggle(QWidget *card);
    void applyLayout(bool wide);
    // A gap of the form, normal or compact (a short window).
    struct Gap {
        QSpacerItem *item;
        int normal;
        int compact;
    };
    void addGap(QBoxLayout *layout, int normal, int compact);
    void applyDensity(bool compact);
    void refresh();
    void showFieldError(Field &field, const QString &message);
    void startEntrance();
    void showNotice(const QString &text, bool error);

    LoginPageModel *m_model;
    bool m_wide = false;
    bool m_layoutApplied = false;
    bool m_compact = false;
    QList<Gap> m_gaps;
    QBoxLayout *m_cardLayout = nullptr;
    bool m_shownOnce = false;
    bool m_parked = false;

    QScrollArea *m_scroll = nullptr;
    QScrollArea *m_formScroll = nullptr;
    QBoxLayout *m_columns = nullptr;
    LoginBrandPanel *m_brand = nullptr;
    QObject *m_seen = nullptr; // pauses the typing while the page cannot be seen
    LoginCardHost *m_formArea = nullptr;
    QWidget *m_card = nullptr;
    QVariantAnimation *m_entrance = nullptr;

    QLabel *m_title = nullptr;
    QLabel *m_subtitle = nullptr;
    QLabel *m_signUpKind = nullptr;
    Field m_enterpriseField;
    Field m_emailField;
    Field m_passwordField;
    Field m_confirmationField;
    Field m_founderCodeField;
    QPushButton *m_forgotLink = nullptr;
    QPushButton *m_submit = nullptr;
    QWidget *m_spinner = nullptr;
    QLabel *m_togglePrompt = nullptr;
    QPushButton *m_toggleLink = nullptr;
};
