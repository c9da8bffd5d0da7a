#pragma once

#include <QDialog>
#include <QTimer>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "ProcessStart.h"
#include "ProgressRecords.h"

class QLabel;
class QProgressBar;
class QPushButton;
class QSocketNotifier;
class ProcessWatcher;

// The modal window the launcher shows while the converter runs: images done out of the total,
// the file finished last, a progress bar and "Stop". It reads the converter's progress records
// from the pipe on its standard output, and keeps the last of its messages from the one on its
// standard error, without ever blocking the event loop, and closes itself
// once the converter has ended and been collected. "Stop" (and Escape or a close request) asks
// the converter to end with SIGTERM, on which it removes its temporary files and exits; one
// that is still there after the grace period is killed.
class ConversionProgressDlg : public QDialog {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds kDefaultStopGrace{10000};

    // The most of the converter's messages kept: the last ones, which tell why it ended.
    static constexpr size_t kMaxMessageBytes = 16 * 1024;

    // converter must have been started with its standard output and error piped.
    ConversionProgressDlg(platform::ChildProcess converter, QWidget* owner,
                          std::chrono::milliseconds stopGrace = kDefaultStopGrace);
    ~ConversionProgressDlg() override;

    // Shows the window modally until the converter has ended.
    void RunUntilEnded();

    const ConversionProgress& Progress() const { return m_Progress; }
    bool StopRequested() const { return m_Stopping; }
    // How the converter ended, as waitpid tells it; std::nullopt when that is not known.
    std::optional<int> EndStatus() const { return m_EndStatus; }
    // The end of what the converter wrote on its standard error.
    const std::string& Messages() const { return m_Messages; }

public slots:
    void Stop();

protected:
    void reject() override;
    void closeEvent(QCloseEvent* event) override;

private:
    enum class Stream { Output, Error };
    // Reads what the stream's pipe holds now, up to byteBudget bytes, closing it at its end.
    void Read(Stream stream, size_t byteBudget);
    void Take(Stream stream, std::string_view bytes);
    void OnConverterEnded();
    void ShowProgress();

    std::unique_ptr<ProcessWatcher> m_Watcher;
    std::unique_ptr<QSocketNotifier> m_Notifiers[2];  // by Stream
    ProgressLineReader m_Reader;
    ConversionProgress m_Progress;
    std::optional<int> m_EndStatus;
    std::string m_Messages;
    bool m_Stopping = false;
    QTimer m_KillTimer;

    QLabel* m_StatusLabel;
    QLabel* m_CountLabel;
    QProgressBar* m_Bar;
    QLabel* m_FileLabel;
    QPushButton* m_StopButton;
};
