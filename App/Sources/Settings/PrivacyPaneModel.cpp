/*
 * Measures and deletes the history through the services of the shared SettingsWindow. Both jobs
 * run in the background and post their result to the main thread, where the model's fields and
 * signals are touched.
 */
#include "Settings/PrivacyPaneModel.hpp"

#include "QtText.hpp"
#include "Settings/HistorySize.hpp"
#include "Settings/SettingsWindow.hpp"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>

namespace tavrix::app {

void PrivacyPaneModel::setSize(QString size) {
    if (size == historySize_) return;
    historySize_ = std::move(size);
    emit historySizeChanged();
}

void PrivacyPaneModel::measure() {
    SettingsWindow* window = SettingsWindow::shared();
    if (!window || !window->services().background) return;
    // The pane may close before the job ends. The result is therefore queued on the application
    // object, and the pointer is tested only once back on the main thread.
    QPointer<PrivacyPaneModel> self(this);
    // The path is copied so the job never reads the window's services from another thread.
    const auto file = window->services().historyFile;
    window->services().background([self, file] {
        const QString text = qt(HistorySize::format(HistorySize::measure(file)));
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, text] {
                if (self) self->setSize(text);
            },
            Qt::QueuedConnection);
    });
}

void PrivacyPaneModel::deleteHistory() {
    SettingsWindow* window = SettingsWindow::shared();
    if (!window || !window->services().background || deleting_) return;
    // Set before the job starts, so a second call returns early until the queued result clears it.
    deleting_ = true;
    emit deletingChanged();
    QPointer<PrivacyPaneModel> self(this);
    const auto file = window->services().historyFile;
    auto remove = window->services().deleteHistory;
    // The store's own worker deletes, in turn with its recordings; this waits for it off the main thread.
    window->services().background([self, file, remove] {
        // Without a delete function the job goes straight to measuring.
        if (remove) remove().wait();
        const QString text = qt(HistorySize::format(HistorySize::measure(file)));
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, text] {
                if (!self) return;
                // The new size and the cleared flag come first, so handlers of `deleted` already
                // read both.
                self->setSize(text);
                self->deleting_ = false;
                emit self->deletingChanged();
                emit self->deleted();
            },
            Qt::QueuedConnection);
    });
}

} // namespace tavrix::app
