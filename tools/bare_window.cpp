// The yardstick of scripts/startup-time: a bare Qt Widgets window of the
// program's size and title, timed by the same probe as the program.
//
// With --texts the window also shows, as plain labels, the sign-in page's
// texts in its eleven fonts (the ten sizes and weights of Inter it shows and
// the icons font): what any window showing that page's text pays for its
// fonts, without the page's widgets, styles, images or data. With
// --program-fonts as well it reads the system's font configuration as the
// program does (src/app/font_configuration.h) instead of through FcInit.
#include "font_configuration.h"
#include "kit/startup_probe.h"

#include <QApplication>
#include <QLabel>
#include <QMainWindow>

#include <cstring>

namespace {

void addTexts(QWidget *area)
{
    struct Text {
        const char *family;
        int pixelSize;
        QFont::Weight weight;
        const char *text;
    };
    static const Text texts[] = {
        {"Inter", 52, QFont::Bold, "Brivane"},
        {"Inter", 26, QFont::Light, "Vedureve"},
        {"Inter", 18, QFont::Medium, "Gérez vos ventes, vos stocks"},
        {"Inter", 12, QFont::Bold, "ESPACE SÉCURISÉ"},
        {"Inter", 30, QFont::Bold, "Bon retour"},
        {"Inter", 14, QFont::Normal, "Entrez vos identifiants pour accéder à votre compte"},
        {"Inter", 13, QFont::DemiBold, "Adresse Email"},
        {"Inter", 15, QFont::Normal, "Entrez votre email"},
        {"Inter", 16, QFont::DemiBold, "Se connecter"},
        {"Inter", 14, QFont::Bold, "S'inscrire"},
        {"Material Icons", 20, QFont::Normal, "mail_outline"},
    };
    int y = 24;
    for (const Text &t : texts) {
        auto *label = new QLabel(QString::fromUtf8(t.text), area);
        QFont font(QString::fromLatin1(t.family));
        font.setPixelSize(t.pixelSize);
        font.setWeight(t.weight);
        label->setFont(font);
        label->move(24, y);
        label->adjustSize();
        y += label->height() + 8;
    }
}

} // namespace

int main(int argc, char *argv[])
{
    StartupProbe::mark("main");
    bool texts = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--texts") == 0)
            texts = true;
        else if (std::strcmp(argv[i], "--program-fonts") == 0)
            fonts::useSystemConfiguration();
    }
    QApplication app(argc, argv);
    StartupProbe::mark("application");
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Brivane Vedureve"));
    window.resize(1280, 800);
    if (texts) {
        QFont base(QStringLiteral("Inter"));
        base.setPixelSize(14);
        QApplication::setFont(base);
        auto *area = new QWidget;
        window.setCentralWidget(area);
        addTexts(area);
    }
    window.show();
    StartupProbe::install(&window);
    StartupProbe::mark("window");
    return app.exec();
}
