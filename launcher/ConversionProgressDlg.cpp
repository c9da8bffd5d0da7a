#include "ConversionProgressDlg.h"

#include <unistd.h>

#include <QCloseEvent>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSocketNotifier>
#include <QVBoxLayout>
#include <algorithm>
#include <cerrno>
#include <csignal>

#include "ProcessWatcher.h"

namespace {

// Enough to take in hundreds of records at once, small enough to come back to painting soon
// when a converter writes faster than the window can show.
constexpr size_t kReadBudgetBytes = 64 * 1024;
// What is taken from the pipe once the converter has ended: all it can have written, but not
// without end from a process it left behind that keeps writing.
constexpr size_t kFinalReadBudgetBytes = 16 * 1024 * 1024;
constexpr int kFileLabelWidth = 420;

}  // namespace

ConversionProgressDlg::ConversionProgressDlg(platform::ChildProcess converter, QWidget* owner,
                                             std::chrono::milliseconds stopGrace)
    : QDialog(owner),
      m_StatusLabel(new QLabel(tr("Converting images..."), this)),
      m_CountLabel(new QLabel(this)),
      m_Bar(new QProgressBar(this)),
      m_FileLabel(new QLabel(this)),
      m_StopButton(new QPushButton(tr("Stop"), this)) {
    setObjectName(QStringLiteral("conversionProgress"));
    setWindowTitle(tr("Converting"));
    // No close box: the window goes when the converter does; Escape and a close request stop
    // the converter like the button.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);

    m_CountLabel->setObjectName(QStringLiteral("countLabel"));
    m_Bar->setObjectName(QStringLiteral("progressBar"));
    m_FileLabel->setObjectName(QStringLiteral("fileLabel"));
    m_StatusLabel->setObjectName(QStringLiteral("statusLabel"));
    m_StopButton->setObjectName(QStringLiteral("stopButton"));
    m_FileLabel->setFixedWidth(kFileLabelWidth);
    m_FileLabel->setMinimumHeight(m_FileLabel->fontMetrics().height());
    m_FileLabel->setTextFormat(Qt::PlainText);
    m_StopButton->setAutoDefault(false);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_StopButton);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_StatusLabel);
    layout->addWidget(m_CountLabel);
    layout->addWidget(m_Bar);
    layout->addWidget(m_FileLabel);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    connect(m_StopButton, &QPushButton::clicked, this, &ConversionProgressDlg::Stop);

    m_Watcher = std::make_unique<ProcessWatcher>(std::move(converter));
    connect(m_Watcher.get(), &ProcessWatcher::Ended, this,
            &ConversionProgressDlg::OnConverterEnded);
    platform::ChildProcess& child = m_Watcher->Child();
    for (const Stream stream : {Stream::Output, Stream::Error}) {
        const int fd = stream == Stream::Output ? child.StandardOutput() : child.StandardError();
        if (fd < 0) continue;
        auto& notifier = m_Notifiers[static_cast<int>(stream)];
        notifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
        connect(notifier.get(), &QSocketNotifier::activated, this,
                [this, stream] { Read(stream, kReadBudgetBytes); });
    }

    m_KillTimer.setSingleShot(true);
    m_KillTimer.setInterval(stopGrace);
    connect(&m_KillTimer, &QTimer::timeout, this,
            [this] { m_Watcher->Child().SendSignal(SIGKILL); });

    ShowProgress();
}

ConversionProgressDlg::~ConversionProgressDlg() = default;

void ConversionProgressDlg::RunUntilEnded() {
    if (m_Watcher->HasEnded()) return;
    exec();
}

void ConversionProgressDlg::Read(Stream stream, size_t byteBudget) {
    platform::ChildProcess& child = m_Watcher->Child();
    const int fd = stream == Stream::Output ? child.StandardOutput() : child.StandardError();
    if (fd < 0) return;
    char buffer[8192];
    while (byteBudget > 0) {
        const ssize_t n = ::read(fd, buffer, std::min(sizeof buffer, byteBudget));
        if (n > 0) {
            Take(stream, {buffer, static_cast<size_t>(n)});
            byteBudget -= static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        // EAGAIN: nothing more for now. The end of the stream or an error: nothing ever again.
        if (n == 0 || errno != EAGAIN) {
            m_Notifiers[static_cast<int>(stream)].reset();
            if (stream == Stream::Output) {
                child.CloseStandardOutput();
            } else {
                child.CloseStandardError();
            }
        }
        break;
    }
    if (stream == Stream::Output) ShowProgress();
}

void ConversionProgressDlg::Take(Stream stream, std::string_view bytes) {
    if (stream == Stream::Output) {
        for (const ProgressRecord& record : m_Reader.Feed(bytes)) m_Progress.Apply(record);
        return;
    }
    m_Messages.append(bytes);
    if (m_Messages.size() > kMaxMessageBytes) {
        // Keep whole lines where one ends within the part kept.
        size_t cut = m_Messages.size() - kMaxMessageBytes;
        if (const size_t lineEnd = m_Messages.find('\n', cut);
            lineEnd != std::string::npos && lineEnd + 1 < m_Messages.size()) {
            cut = lineEnd + 1;
        }
        m_Messages.erase(0, cut);
    }
}

void ConversionProgressDlg::OnConverterEnded() {
    // What the converter wrote before it ended is still in the pipes. Something it started may
    // hold them open beyond its end, so this takes what is there and does not wait for more.
    for (auto& notifier : m_Notifiers) notifier.reset();
    Read(Stream::Output, kFinalReadBudgetBytes);
    Read(Stream::Error, kFinalReadBudgetBytes);
    m_Watcher->Child().CloseStandardOutput();
    m_Watcher->Child().CloseStandardError();
    m_EndStatus = m_Watcher->Child().EndStatus();
    m_KillTimer.stop();
    QDialog::done(QDialog::Accepted);
}

void ConversionProgressDlg::Stop() {
    if (m_Stopping || m_Watcher->HasEnded()) return;
    m_Stopping = true;
    m_Watcher->Child().SendSignal(SIGTERM);
    m_KillTimer.start();
    m_StopButton->setEnabled(false);
    m_StatusLabel->setText(tr("Stopping..."));
}

void ConversionProgressDlg::reject() {
    Stop();
}

void ConversionProgressDlg::closeEvent(QCloseEvent* event) {
    if (m_Watcher->HasEnded()) {
        QDialog::closeEvent(event);
        return;
    }
    event->ignore();
    Stop();
}

void ConversionProgressDlg::ShowProgress() {
    const std::optional<size_t> total = m_Progress.Total();
    const size_t done = m_Progress.Done();
    if (!total) {
        m_CountLabel->setText(done == 0 ? tr("Looking for images...")
                                        : tr("%1 images done").arg(done));
        m_Bar->setRange(0, 0);  // busy, until the total is known
    } else {
        m_CountLabel->setText(tr("%1 of %2 images done").arg(done).arg(*total));
        // A bar counts in int; a huge total is scaled to thousandths.
        if (*total <= 1000000) {
            m_Bar->setRange(0, std::max<int>(1, static_cast<int>(*total)));
            m_Bar->setValue(static_cast<int>(std::min(done, *total)));
        } else {
            m_Bar->setRange(0, 1000);
            m_Bar->setValue(static_cast<int>(std::min(done, *total) * 1000 / *total));
        }
    }
    const QString file = QFile::decodeName(QByteArray::fromStdString(m_Progress.LastFile()));
    m_FileLabel->setToolTip(file);
    m_FileLabel->setText(
        m_FileLabel->fontMetrics().elidedText(file, Qt::ElideMiddle, kFileLabelWidth));
}
