// The white top bar of the desktop frame and of the full-screen
// application page, and the soft shadow under it.
#pragma once

#include <QWidget>

namespace theme {

class TopBar : public QWidget {
public:
    static constexpr int kHeight = 80;
    explicit TopBar(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

// A strip that stands under a top bar and draws its shadow: a light grey
// that fades out downwards.
class TopBarShadow : public QWidget {
public:
    static constexpr int kHeight = 8;
    explicit TopBarShadow(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace theme
