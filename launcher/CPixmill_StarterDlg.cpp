/*
 * Lets the user choose folders, formats and a filter script and starts the converter with them.
 * The constructor builds the window, connects the signals and restores the remembered choices.
 * OnStart gathers the controls into a ConverterRequest, starts the converter, shows a progress
 * window until it ends and then a report. A chosen folder is held twice, as text in a field and as
 * native bytes in m_Source or m_Destination, and PathOf decides which of the two is used. Choices
 * are saved when a start passes its checks and again when the window closes.
 */
#include "CPixmill_StarterDlg.h"

#include <QFile>
#include <QIcon>
#include <QLineEdit>
#include <QPalette>
#include <QVariant>
#include <tuple>
#include <utility>

#include "ConversionProgressDlg.h"
#include "ConversionReport.h"
#include "FileAttributes.h"
#include "FileDropRouter.h"
#include "InputBlocker.h"
#include "OutputFormats.h"
#include "ProcessWatcher.h"
#include "ProgramMemory.h"
#include "StarterControlIds.h"
#include "StarterIcon.h"
#include "TemplateFont.h"
#include "ui_CPixmill_StarterDlg.h"

using folder_tree::ListingMode;

namespace {

constexpr const char* kFilterEditorProgram = "Pixmill_FilterEditor";

// The remembered choices.
const QString kSourceKey = QStringLiteral("source");
// Renaming a key leaves unread what earlier runs stored under the old name.
const QString kDestinationKey = QStringLiteral("destination");
const QString kOutputFormatKey = QStringLiteral("outputFormat");
const QString kSpecifyInputFormatKey = QStringLiteral("specifyInputFormat");
const QString kInputFormatKey = QStringLiteral("inputFormat");
const QString kUseFiltersKey = QStringLiteral("useFilters");
const QString kFilterScriptKey = QStringLiteral("filterScript");
const QString kDontPreserveKey = QStringLiteral("dontPreserveStructure");

// A read-only field shown as text on the dialog's background rather than as an input field.
void ShowAsText(QLineEdit& field) {
    // Works on a copy of the palette, so other widgets keep their colours.
    QPalette palette = field.palette();
    palette.setColor(QPalette::Base, palette.color(QPalette::Window));
    field.setPalette(palette);
}

// A two-state box counts as set when it shows a tick; a tri-state one in its third state too.
bool IsSet(const QCheckBox& box) {
    return box.checkState() != Qt::Unchecked;
}

std::string ToBytes(const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    // The length is passed along, so the text is not cut at an embedded zero byte.
    return std::string(utf8.constData(), static_cast<size_t>(utf8.size()));
}

// A path whose attributes cannot be read counts as neither folder nor file.
bool IsFolder(const std::string& path) {
    const platform::FileAttributes attributes = platform::ReadFileAttributes(path);
    return attributes.readable && attributes.directory;
}

bool IsFile(const std::string& path) {
    const platform::FileAttributes attributes = platform::ReadFileAttributes(path);
    return attributes.readable && !attributes.directory;
}

bool IsScriptFile(const std::string& path) {
    // Decoded only to test the ending, so "A.FIL" matches too; the look at the disk uses the
    // original bytes.
    const QString name = QFile::decodeName(QByteArray::fromStdString(path));
    return name.endsWith(QStringLiteral(".fil"), Qt::CaseInsensitive) && IsFile(path);
}

}  // namespace

// Without a memory nothing is restored or remembered; the prompts and program search are the same
// as in InitInstance.
CPixmill_StarterDlg::CPixmill_StarterDlg(QWidget* parent)
    : CPixmill_StarterDlg(MakeModalStarterPrompts(), platform::ProgramSearch::ForThisProcess(),
                          nullptr, parent) {}

// The prompts and the search are taken over, while memory stays the caller's: it may be null, and
// otherwise must stay alive until the window has closed, because done() still writes to it.
CPixmill_StarterDlg::CPixmill_StarterDlg(std::unique_ptr<StarterPrompts> prompts,
                                         platform::ProgramSearch search, ProgramMemory* memory,
                                         QWidget* parent)
    : QDialog(parent),
      m_Ui(std::make_unique<Ui::CPixmill_StarterDlg>()),
      m_Prompts(std::move(prompts)),
      m_ProgramSearch(std::move(search)),
      m_Memory(memory) {
    // Creates the child widgets, so it has to come before the lines that use m_Ui.
    m_Ui->setupUi(this);
    // A caption without system menu, close box or resize frame: the window closes only by
    // "Cancel" or Escape.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setFixedSize(size());
    setWindowIcon(StarterIcon());
    ApplyTemplateFont(*this);
    ShowAsText(*m_Ui->selectedSourceEdit);
    ShowAsText(*m_Ui->selectedDestinationEdit);

    // The connections are made before OnInitDialog, so that restored choices reach the same slots
    // as the user's clicks.
    connect(m_Ui->specifyInputFormatCheck, &QCheckBox::toggled, this,
            &CPixmill_StarterDlg::OnSpecifyInputFormat);
    connect(m_Ui->useFiltersCheck, &QCheckBox::toggled, this, &CPixmill_StarterDlg::OnUseFilters);
    connect(m_Ui->browseFilterButton, &QPushButton::clicked, this,
            &CPixmill_StarterDlg::OnBrowseFilterFile);
    connect(m_Ui->sourceTree, &FolderTreeWidget::ItemPathSelected, this,
            [this](const QString& path, const QByteArray& nativePath) {
                OnSelChanging(*m_Ui->selectedSourceEdit, m_Source, path, nativePath);
            });
    connect(m_Ui->destinationTree, &FolderTreeWidget::ItemPathSelected, this,
            [this](const QString& path, const QByteArray& nativePath) {
                OnSelChanging(*m_Ui->selectedDestinationEdit, m_Destination, path, nativePath);
            });
    connect(m_Ui->startButton, &QPushButton::clicked, this, &CPixmill_StarterDlg::OnStart);
    connect(m_Ui->cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_Ui->runFilterEditorButton, &QPushButton::clicked, this,
            &CPixmill_StarterDlg::OnRunFilterEditor);
    new FileDropRouter(*this, [this](const std::string& path, QWidget* target, bool drop) {
        return OnFileDrop(path, target, drop);
    });

    OnInitDialog();
}

CPixmill_StarterDlg::~CPixmill_StarterDlg() = default;

// Searches all descendants for the one whose id property matches, and gives null for IDC_STATIC or
// an unknown id.
QWidget* CPixmill_StarterDlg::Control(int id) const {
    if (id == starter_ids::IDC_STATIC) return nullptr;
    for (QWidget* child : findChildren<QWidget*>()) {
        const QVariant childId = child->property(starter_ids::kControlIdProperty);
        // A widget without the property yields an invalid value that converts to 0, so without the
        // validity check it would match id 0.
        if (childId.isValid() && childId.toInt() == id) return child;
    }
    return nullptr;
}

void CPixmill_StarterDlg::OnInitDialog() {
    // The trees get their drives before RestoreChoices selects paths in them.
    for (FolderTreeWidget* tree : {m_Ui->sourceTree, m_Ui->destinationTree}) {
        tree->SetListingMode(ListingMode::FoldersOnly);
        tree->SetExpandButtons(FolderTreeWidget::ExpandButtons::Hidden);
        tree->InsertDriveItems();
    }

    // The converter's formats in their table's order: the original four sorted, the newer ones
    // after them. Nothing is chosen until the user does.
    QComboBox& formats = *m_Ui->outputFormatCombo;
    for (const OutputFormatRow& row : kOutputFormats) {
        // The length is given explicitly, so the label need not end in a zero byte.
        formats.addItem(QString::fromUtf8(row.label.data(), static_cast<qsizetype>(row.label.size())));
    }
    // A combo box selects its first item by itself when filled; index -1 undoes that and is what
    // ReadConverterRequest tests for.
    formats.setCurrentIndex(-1);

    RestoreChoices();
    m_Ui->startButton->setFocus();
}

// Only enables or disables. The text stays in the field and is still remembered, but goes into the
// request only while the box is set.
void CPixmill_StarterDlg::OnSpecifyInputFormat() {
    const bool set = IsSet(*m_Ui->specifyInputFormatCheck);
    m_Ui->inputFormatEdit->setEnabled(set);
    m_Ui->inputFormatGroup->setEnabled(set);
}

// Same scheme as OnSpecifyInputFormat, with the browse button following the box as well.
void CPixmill_StarterDlg::OnUseFilters() {
    const bool set = IsSet(*m_Ui->useFiltersCheck);
    m_Ui->filterScriptEdit->setEnabled(set);
    m_Ui->filterScriptGroup->setEnabled(set);
    m_Ui->browseFilterButton->setEnabled(set);
}

void CPixmill_StarterDlg::OnBrowseFilterFile() {
    // An empty result leaves the earlier script in place.
    if (const std::optional<QString> file = m_Prompts->ChooseFilterFile(*this)) {
        m_Ui->filterScriptEdit->setText(*file);
    }
}

void CPixmill_StarterDlg::OnSelChanging(QLineEdit& field, SelectedPath& selected,
                                        const QString& path, const QByteArray& nativePath) {
    // Text and bytes are stored as a pair, and PathOf uses the bytes only as long as the field
    // still shows this text.
    selected = {path, nativePath};
    field.setText(path);
    // Show the start of a long path, as a field that has just been given its text does.
    field.home(false);
}

void CPixmill_StarterDlg::OnRunFilterEditor() {
    std::optional<platform::ChildProcess> editor =
        platform::StartProgram(m_ProgramSearch, {kFilterEditorProgram});
    if (!editor) {
        ShowProcessError();
        return;
    }
    // The editor runs on its own and is not waited for; the watcher only collects its exit
    // status when it ends.
    auto* watcher = new ProcessWatcher(std::move(*editor), this);
    // Each start creates a new watcher. deleteLater frees it from the event loop, after the Ended
    // signal has returned, rather than in the middle of it.
    connect(watcher, &ProcessWatcher::Ended, watcher, &QObject::deleteLater);
}

void CPixmill_StarterDlg::OnStart() {
    const std::optional<ConverterRequest> request = ReadConverterRequest();
    // ReadConverterRequest has already told the user what is missing.
    if (!request) return;
    platform::StartOptions options;
    // Both output streams come back to this program through pipes, unlike those of the filter
    // editor, which is started with default options.
    options.pipeStandardOutput = true;
    options.pipeStandardError = true;
    std::optional<platform::ChildProcess> converter =
        platform::StartProgram(m_ProgramSearch, BuildConverterCommandLine(*request), options);
    if (!converter) {
        ShowProcessError();
        return;
    }
    // The child process moves into the progress window, so converter must not be used from here
    // on. The window is declared outside the inner block because the report below still reads its
    // results.
    ConversionProgressDlg progress(std::move(*converter), this);
    {
        // Modality alone lets events that are sent rather than posted through; the block
        // keeps this window out of reach of all input while the progress window is up.
        const InputBlocker blocker(*this, &progress);
        // The block on input ends with this scope, so this window is reachable again before the
        // report is shown over it.
        progress.RunUntilEnded();
    }
    m_Prompts->ShowConversionReport(
        *this, MakeConversionReport(progress.Progress(), progress.StopRequested(),
                                    progress.EndStatus(), progress.Messages()));
}

// Checks source, destination and output format in that order and warns only about the first one
// missing. Once all three are there, it saves the choices and copies the controls into a request.
std::optional<ConverterRequest> CPixmill_StarterDlg::ReadConverterRequest() {
    if (m_Ui->selectedSourceEdit->text().isEmpty()) {
        m_Prompts->ShowWarning(*this, tr("Missing source directory"),
                               tr("Please specify a source directory."));
        return std::nullopt;
    }
    if (m_Ui->selectedDestinationEdit->text().isEmpty()) {
        m_Prompts->ShowWarning(*this, tr("Missing destination directory"),
                               tr("Please specify a destination directory."));
        return std::nullopt;
    }
    // Also the state after restoring a format that the list does not contain.
    if (m_Ui->outputFormatCombo->currentIndex() < 0) {
        m_Prompts->ShowWarning(*this, tr("Missing output format"),
                               tr("Please select an output format."));
        return std::nullopt;
    }

    // Kept before anything runs, so that a run that never comes back does not lose them.
    RememberChoices();

    ConverterRequest request;
    request.source = PathOf(*m_Ui->selectedSourceEdit, m_Source);
    request.destination = PathOf(*m_Ui->selectedDestinationEdit, m_Destination);
    request.outputFormat = ToBytes(m_Ui->outputFormatCombo->currentText());
    request.inputFormatGiven = IsSet(*m_Ui->specifyInputFormatCheck);
    // Stays empty while the box is off, even if the field still holds text.
    if (request.inputFormatGiven) request.inputFormat = ToBytes(m_Ui->inputFormatEdit->text());
    request.filtersUsed = IsSet(*m_Ui->useFiltersCheck);
    if (request.filtersUsed) request.filterScriptPath = ToBytes(m_Ui->filterScriptEdit->text());
    request.structureNotPreserved = IsSet(*m_Ui->dontPreserveCheck);
    return request;
}

// Decoding a file name to text can lose bytes, for example in a name that is not valid UTF-8, and
// encoding that text again would then name a different folder. Hence the stored bytes win while
// the text is unchanged.
std::string CPixmill_StarterDlg::PathOf(const QLineEdit& field, const SelectedPath& selected) {
    // The field shows the path as text; the converter gets the bytes the tree read from disk.
    if (field.text() == selected.shown) {
        return std::string(selected.native.constData(),
                           static_cast<size_t>(selected.native.size()));
    }
    // Reached when the field shows something other than the last selection in the tree; the text
    // is then all there is to go by.
    return ToBytes(field.text());
}

void CPixmill_StarterDlg::ShowProcessError() {
    m_Prompts->ShowWarning(*this, tr("Process error"), tr("Unable to create process."));
}

// Cancel and Escape both arrive here, since QDialog::reject calls done. The choices are saved
// first, while the window is still open.
void CPixmill_StarterDlg::done(int result) {
    RememberChoices();
    QDialog::done(result);
}

// A value that was never stored leaves its control as OnInitDialog set it up.
void CPixmill_StarterDlg::RestoreChoices() {
    if (m_Memory == nullptr) return;
    for (const auto& [key, tree] : {std::pair{kSourceKey, m_Ui->sourceTree},
                                    std::pair{kDestinationKey, m_Ui->destinationTree}}) {
        // The folder fields get their text only from OnSelChanging, so a remembered folder is
        // selected in the tree and not written into the field, which would leave the native bytes
        // unset.
        if (const std::optional<std::string> path = m_Memory->Path(key)) tree->SelectPath(*path);
    }
    if (const std::optional<QString> format = m_Memory->Text(kOutputFormatKey)) {
        // findText gives -1 for a label that is not in the list, which leaves no format chosen
        // instead of a wrong one.
        m_Ui->outputFormatCombo->setCurrentIndex(m_Ui->outputFormatCombo->findText(*format));
    }
    if (const std::optional<QString> format = m_Memory->Text(kInputFormatKey)) {
        m_Ui->inputFormatEdit->setText(*format);
    }
    if (const std::optional<QString> script = m_Memory->Text(kFilterScriptKey)) {
        // A remembered script that has since gone is not shown again.
        if (IsFile(QFile::encodeName(*script).toStdString())) {
            m_Ui->filterScriptEdit->setText(*script);
        }
    }
    for (const auto& [key, box] : {std::pair{kSpecifyInputFormatKey, m_Ui->specifyInputFormatCheck},
                                   std::pair{kUseFiltersKey, m_Ui->useFiltersCheck},
                                   std::pair{kDontPreserveKey, m_Ui->dontPreserveCheck}}) {
        // A changed box emits toggled, and the connected slots then enable the fields that belong
        // to it.
        if (const std::optional<bool> set = m_Memory->Flag(key)) box->setChecked(*set);
    }
}

// Runs from ReadConverterRequest and from done, and does nothing without a memory.
void CPixmill_StarterDlg::RememberChoices() {
    if (m_Memory == nullptr) return;
    for (const auto& [key, field, selected] :
         {std::tuple{kSourceKey, m_Ui->selectedSourceEdit, &m_Source},
          std::tuple{kDestinationKey, m_Ui->selectedDestinationEdit, &m_Destination}}) {
        if (field->text().isEmpty()) {
            // Removing the key keeps a folder from an earlier run from coming back.
            m_Memory->Remove(key);
        } else {
            // Stores the same bytes the converter would get, so names that do not survive decoding
            // can still be found next time.
            m_Memory->SetPath(key, PathOf(*field, *selected));
        }
    }
    m_Memory->SetText(kOutputFormatKey, m_Ui->outputFormatCombo->currentText());
    m_Memory->SetFlag(kSpecifyInputFormatKey, IsSet(*m_Ui->specifyInputFormatCheck));
    // Kept even when its box is off, so ticking the box in a later run brings the text back.
    m_Memory->SetText(kInputFormatKey, m_Ui->inputFormatEdit->text());
    m_Memory->SetFlag(kUseFiltersKey, IsSet(*m_Ui->useFiltersCheck));
    m_Memory->SetText(kFilterScriptKey, m_Ui->filterScriptEdit->text());
    m_Memory->SetFlag(kDontPreserveKey, IsSet(*m_Ui->dontPreserveCheck));
    m_Memory->Sync();
}

// Walks up through the parents, because the widget under the pointer may be a child inside a tree.
// A null target, or one outside both trees, gives null.
FolderTreeWidget* CPixmill_StarterDlg::TreeHolding(QWidget* target) const {
    for (QWidget* w = target; w != nullptr; w = w->parentWidget()) {
        if (w == m_Ui->sourceTree) return m_Ui->sourceTree;
        if (w == m_Ui->destinationTree) return m_Ui->destinationTree;
    }
    return nullptr;
}

// Answers whether the path would be taken, and changes the window only when drop is true, so the
// same rules can serve a file that is merely being dragged over it. A script is accepted wherever
// it is held, since it has only one place to go.
bool CPixmill_StarterDlg::OnFileDrop(const std::string& path, QWidget* target, bool drop) {
    if (IsScriptFile(path)) {
        if (drop) {
            m_Ui->filterScriptEdit->setText(QFile::decodeName(QByteArray::fromStdString(path)));
            // Ticking the box enables the script field through OnUseFilters and makes the request
            // include the script.
            m_Ui->useFiltersCheck->setChecked(true);
        }
        return true;
    }
    // A folder has two places to go; it is taken only over one of them.
    FolderTreeWidget* tree = TreeHolding(target);
    // Over a widget outside both trees the answer is no without a look at the disk.
    if ((target != nullptr && tree == nullptr) || !IsFolder(path)) return false;
    if (drop) tree->SelectPath(path);
    return true;
}
