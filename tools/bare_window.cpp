// The yardstick of scripts/startup-time: a bare Qt Widgets window of the
// program's size and title, timed by the same probe as the program.
#include "kit/startup_probe.h"

#include <QApplication>
#include <QMainWindow>

int main(int argc, char *argv[])
{
    StartupProbe::mark("main");
    QApplication app(argc, argv);
    StartupProbe::mark("application");
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Brivane Vedureve"));
    window.resize(1280, 800);
    window.show();
    StartupProbe::install(&window);
    StartupProbe::mark("window");
    return app.exec();
}
