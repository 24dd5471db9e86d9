/*
 * Builds a 1280 by 800 window, titled with the program's name, that shows only that name centred.
 */
#include "main_window.h"

#include <QLabel>

MainWindow::MainWindow(QWidget *parent) : QMainWindow(parent)
{
    setWindowTitle(QStringLiteral("Brivane Vedureve"));
    resize(1280, 800);
    auto *label = new QLabel(QStringLiteral("Brivane Vedureve"), this);
    label->setAlignment(Qt::AlignCenter);
    setCentralWidget(label);
}
