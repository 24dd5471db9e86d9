// A modal progress dialog: a green turning indicator in the middle of a
// small white square. A click outside it and the Escape key do not close
// it; the operation that opened it closes it with finish().
#pragma once

#include <QCoroTask>
#include <QDialog>
#include <QPointer>

#include <functional>

class QVariantAnimation;

// A value that runs from `from` to `to` in ms milliseconds, over and over,
// handed to onValue; it stops with its owner. For turning indicators and
// moving highlights.
QVariantAnimation *startLoop(QObject *owner, qreal from, qreal to, int ms, std::function<void(qreal)> onValue);

class BusyDialog : public QDialog {
    Q_OBJECT
public:
    explicit BusyDialog(QWidget *parent = nullptr);
    // Shows the dialog without blocking the caller.
    void start();
    // Closes it for good.
    void finish();
    // A line under the indicator ("Sauvegarde en cours..."); the square
    // widens to hold it.
    void setMessage(const QString &message);
    QString message() const { return m_message; }

    // Shows a busy dialog over parent while work runs and closes it after,
    // whatever the outcome; gives work's result.
    template <typename T>
    static QCoro::Task<T> during(QWidget *parent, QCoro::Task<T> work, QString message = {})
    {
        QPointer<BusyDialog> busy = new BusyDialog(parent);
        busy->setAttribute(Qt::WA_DeleteOnClose);
        if (!message.isEmpty())
            busy->setMessage(message);
        busy->start();
        struct Closer {
            QPointer<BusyDialog> &dialog;
            ~Closer()
            {
                if (dialog)
                    dialog->finish();
            }
        } closer{busy};
        co_return co_await std::move(work);
    }

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void reject() override;

private:
    QVariantAnimation *m_spin;
    qreal m_angle = 0;
    bool m_finished = false;
    QString m_message;
};
