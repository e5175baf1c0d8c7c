// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "upload/transferstatus.h"
#include "upload/uploadview.h"

#include <QPointer>
#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <vector>

class QAction;
class QLabel;
class QProgressBar;
class QTimer;
class QWidget;
class DesktopIntegration;
class HistoryModel;
class QueueEditor;
class QueueModel;
class RepaintHold;
class TransferProgress;

// The main window as the upload worker sees it: the queue and history
// views, the status panels, the progress bar and the boxes. Shared by the
// window and the worker, so the worker can still report into it after the
// window has gone; detach then cuts every tie to the window.
class MainFormUploadView final : public IUploadView, public std::enable_shared_from_this<MainFormUploadView>
{
public:
    // The parts of the window this view works on.
    struct Parts
    {
        QWidget *Window = nullptr;
        QueueModel *Queue = nullptr;
        HistoryModel *History = nullptr;
        QueueEditor *Editor = nullptr;
        std::array<QLabel *, 4> StatusPanels{};
        // Beside the panels: what the worker waits for.
        QLabel *WaitPanel = nullptr;
        QProgressBar *ProgressBarOneFile = nullptr;
        QAction *ActionShutdownAfter = nullptr;
        std::function<bool()> EditSettings;
        // Each drawing of the transfer: the bytes of the file in transfer
        // that are out (0 between files) and the speed, once measured.
        std::function<void(uint64_t sentOfFirst, std::optional<double> bytesPerSecond)> TransferShown;
        // Told of the sending for the desktop's sake; may be null.
        DesktopIntegration *Desktop = nullptr;
        // What a file that leaves the queue changes (its grid and totals),
        // and what its history row changes (its grid and counts). These, the
        // status panels and the progress bar are drawn together at most once
        // per redraw interval, however many files end meanwhile.
        std::vector<QWidget *> QueueViews;
        std::vector<QWidget *> HistoryViews;
        QWidget *QueueTotals = nullptr;
    };

    // How often, at most, the progress and the views are drawn while they
    // move; less often under a speed cap, where they move slowly anyway,
    // and still less under a low one (up to SlowCapBaud), where each
    // drawing would cost more than the sending.
    static constexpr int RedrawIntervalMs = 50;
    static constexpr int CappedRedrawIntervalMs = 250;
    static constexpr int SlowCappedRedrawIntervalMs = 500;
    static constexpr int32_t SlowCapBaud = 2048; // 256 KiB/s
    static int redrawInterval();

    MainFormUploadView(Parts parts, std::shared_ptr<TransferProgress> progress);
    ~MainFormUploadView() override;
    MainFormUploadView(const MainFormUploadView &) = delete;
    MainFormUploadView &operator=(const MainFormUploadView &) = delete;

    // User-interface thread, with QueueLock held: the window is going away.
    void detach();

    // Writes the four panels again, in the language now in force.
    void showPanels();

    void ShowWarning(const QString &text) override;
    bool AskForSettings() override;
    void AppendHistoryRow(const QString &path, const QString &url, const QString &outcome,
                          const QString &reason) override;
    void RemoveHeadRow(const QString &path) override;
    void OfferShutdown() override;
    void ShowConnected(bool connected) override;
    void ResetStatusTexts() override;
    void SendingSwitchedOff() override;
    QString HeadRowPath() const override;
    void ProgressChanged(bool phaseEnded) override;
    void ShutdownRequestCleared() override;
    void RetryWaitShown(int secondsLeft, int retry, int retries) override;
    void NetworkWaitShown() override;
    void AnswerWaitShown() override;
    void ResultPageWaitShown(int secondsLeft) override;
    void WaitEnded() override;
    void FileStarting(const QString &path, int64_t size) override;
    void FileEnded(const QString &path, const QString &url, FileEnd end, int64_t size) override;
    void LoginRefused() override;
    void QueueSent() override;

private:
    // User-interface thread: a notice from the worker.
    void notice(bool phaseEnded);
    // Draws the latest counts.
    void redraw();
    void redrawTimeout();
    // Posts the function to the user-interface thread unless the window has
    // begun to close; it runs only while this view still exists.
    void post(std::function<void(MainFormUploadView &)> work);

    Parts parts;
    bool attached = true;
    QPointer<QWidget> window;
    QPointer<QProgressBar> progressBar;
    QPointer<QAction> shutdownAction;
    QPointer<DesktopIntegration> desktop;
    std::array<QPointer<QLabel>, 4> statusPanels;
    QPointer<QLabel> waitPanel;
    // Owned by the window, so they are destroyed on its thread.
    QPointer<QTimer> redrawTimer;
    QPointer<RepaintHold> sendingViews;
    // Before the sending changes the widgets.
    void viewsChanging(std::initializer_list<QWidget *> widgets);
    void viewsChanging(const std::vector<QWidget *> &widgets);

    const std::shared_ptr<TransferProgress> progress;
    StatusPanelState panels;
    uint64_t phaseEndsShown = 0;
};
