#include "CPixmill_FilterEditorDlg.h"

#include <QFile>
#include <algorithm>
#include <filesystem>
#include <new>
#include <optional>
#include <string>

#include "ApplyFilterChain.h"
#include "CDIBStatic.h"
#include "CommandTemplates.h"
#include "EditorControlIds.h"
#include "FileAttributes.h"
#include "FileDropRouter.h"
#include "FilterScriptParser.h"
#include "FolderTreeWidget.h"
#include "MappedFile.h"
#include "MessageReporter.h"
#include "PLAnyBmp.h"
#include "PLPicType.h"
#include "PLTextException.h"
#include "ProgramMemory.h"
#include "ScriptEdit.h"
#include "ScriptFile.h"
#include "ScriptText.h"
#include "ui_CPixmill_FilterEditorDlg.h"

namespace {

QString FromU16(std::u16string_view text) {
    return QString(reinterpret_cast<const QChar*>(text.data()),
                   static_cast<qsizetype>(text.size()));
}

std::u16string ToU16(const QString& text) {
    return text.toStdU16String();
}

std::filesystem::path NativePath(const QString& path) {
    return std::filesystem::path(QFile::encodeName(path).toStdString());
}

// The remembered choices.
const QString kPreviewedImageKey = QStringLiteral("previewedImage");
const QString kScriptFileKey = QStringLiteral("scriptFile");

bool IsScriptFile(const std::string& path) {
    const QString name = QFile::decodeName(QByteArray::fromStdString(path));
    const platform::FileAttributes attributes = platform::ReadFileAttributes(path);
    return name.endsWith(QStringLiteral(".fil"), Qt::CaseInsensitive) && attributes.readable &&
           !attributes.directory;
}

// Whether the file at path is of a type the readers know, by its name and first bytes, as the
// reader picks one; whether it decodes is seen only when it is loaded.
bool IsImageFile(const std::string& path) {
    MappedFile file;
    if (file.Open(path) != MappedFile::OpenError::None) return false;
    return DetectFileType(path, file.Data(), file.Size()) != PLPicType::Unknown;
}

}  // namespace

// Shows the parser's and the filters' messages in boxes owned by the dialog, captioned with the
// program's title and without an icon.
class CPixmill_FilterEditorDlg::Reporter final : public MessageReporter {
public:
    explicit Reporter(CPixmill_FilterEditorDlg& dialog) : m_Dialog(dialog) {}
    void Report(std::string_view message) override {
        m_Dialog.m_Prompts->ShowMessage(
            &m_Dialog, QString::fromLatin1(kApplicationTitle),
            QString::fromUtf8(message.data(), static_cast<qsizetype>(message.size())),
            QMessageBox::NoIcon);
    }

private:
    CPixmill_FilterEditorDlg& m_Dialog;
};

CPixmill_FilterEditorDlg::CPixmill_FilterEditorDlg(std::unique_ptr<EditorPrompts> prompts,
                                                   ProgramMemory* memory, QWidget* parent)
    : QDialog(parent),
      m_Ui(std::make_unique<Ui::CPixmill_FilterEditorDlg>()),
      m_Prompts(prompts ? std::move(prompts) : std::make_unique<EditorPrompts>()),
      m_Memory(memory) {
    m_Ui->setupUi(this);
    // A caption without a close button: "Quit" or Escape end the dialog. It can be minimised.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowMinimizeButtonHint);
    setWindowIcon(QIcon(QStringLiteral(":/Pixmill_FilterEditor.svg")));
    setSizeGripEnabled(false);

    connect(m_Ui->quitButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_Ui->previewButton, &QPushButton::clicked, this, &CPixmill_FilterEditorDlg::OnPreview);
    connect(m_Ui->openButton, &QPushButton::clicked, this, &CPixmill_FilterEditorDlg::OnOpen);
    connect(m_Ui->saveAsButton, &QPushButton::clicked, this, &CPixmill_FilterEditorDlg::OnSaveAs);
    connect(m_Ui->insertButton, &QPushButton::clicked, this, &CPixmill_FilterEditorDlg::OnInsert);
    connect(m_Ui->folderTree, &FolderTreeWidget::ItemPathSelected, this,
            &CPixmill_FilterEditorDlg::OnTreeSelChanged);
    new FileDropRouter(*this, [this](const std::string& path, QWidget* target, bool drop) {
        return OnFileDrop(path, target, drop);
    });

    OnInitDialog();
}

CPixmill_FilterEditorDlg::~CPixmill_FilterEditorDlg() = default;

CDIBStatic& CPixmill_FilterEditorDlg::SourceBox() const {
    return *m_Ui->sourceBox;
}
CDIBStatic& CPixmill_FilterEditorDlg::PreviewBox() const {
    return *m_Ui->previewBox;
}
FolderTreeWidget& CPixmill_FilterEditorDlg::FolderTree() const {
    return *m_Ui->folderTree;
}
ScriptEdit& CPixmill_FilterEditorDlg::ScriptBox() const {
    return *m_Ui->scriptEdit;
}
QComboBox& CPixmill_FilterEditorDlg::InsertList() const {
    return *m_Ui->insertList;
}

void CPixmill_FilterEditorDlg::OnInitDialog() {
    WriteScriptBox();
    FolderTreeWidget& tree = *m_Ui->folderTree;
    tree.SetListingMode(folder_tree::ListingMode::FoldersThenFiles);
    tree.SetExpandButtons(FolderTreeWidget::ExpandButtons::Shown);
    tree.InsertDriveItems();
    FillInsertList();
    m_Ui->scriptEdit->SetTypingLimit(editor_ids::kScriptTypingLimit);
    RestoreRemembered();
    m_Ui->quitButton->setFocus();
}

void CPixmill_FilterEditorDlg::FillInsertList() {
    // The language's first twelve commands keep the sorted order users know, whatever order they
    // are added in; the later commands follow them, so that order stays as it was.
    QStringList templates;
    for (const CommandTemplate& t : kCommandTemplates) templates << FromU16(t.listed);
    const auto later = templates.begin() + kFirstCommandCount;
    std::sort(templates.begin(), later, [](const QString& a, const QString& b) {
        const int folded = QString::compare(a, b, Qt::CaseInsensitive);
        return folded != 0 ? folded < 0 : a < b;
    });
    m_Ui->insertList->addItems(templates);
    m_Ui->insertList->setCurrentIndex(-1);
}

void CPixmill_FilterEditorDlg::ReadScriptBox() {
    m_ScriptText = m_Ui->scriptEdit->toPlainText();
}

void CPixmill_FilterEditorDlg::WriteScriptBox() {
    m_Ui->scriptEdit->setPlainText(m_ScriptText);
}

void CPixmill_FilterEditorDlg::OnTreeSelChanged(const QString&, const QByteArray& nativePath) {
    m_ShownImage = nativePath.toStdString();
    if (!m_Ui->sourceBox->LoadFile(m_ShownImage)) m_ShownImage.clear();
    m_Ui->previewBox->setHasImage(false);
    m_Ui->previewBox->Redraw(false);
}

void CPixmill_FilterEditorDlg::OnPreview() {
    ReadScriptBox();
    std::u16string script = ToU16(m_ScriptText);
    StripScriptText(script);

    CDIBStatic& preview = *m_Ui->previewBox;
    preview.setHasImage(false);
    preview.Redraw(false);
    if (!m_Ui->sourceBox->hasImage()) return;
    if (m_Memory != nullptr && !m_ShownImage.empty()) {
        m_Memory->SetPath(kPreviewedImageKey, m_ShownImage);
        m_Memory->Sync();
    }

    Reporter reporter(*this);
    try {
        ParseFilterScript(reporter, script, m_Chain);
        // The filters work on a plain bitmap: a filter that makes a new image (resize, crop,
        // quarter turns) hands it over without a copy back.
        PLAnyBmp working;
        m_Ui->sourceBox->CopyImage32Into(working);
        ApplyFilterChain(m_Chain, working, reporter);
        preview.ShowBitmap(working);
        preview.Redraw(true);
    } catch (const PLTextException& e) {
        // The 32-bit copies of an image near the size ceiling may not be possible.
        m_Chain.clear();
        reporter.Report(e.Text());
    } catch (const std::bad_alloc&) {
        m_Chain.clear();
        reporter.Report("Out of memory.");
    }
}

void CPixmill_FilterEditorDlg::OnOpen() {
    const QString path = m_Prompts->ChooseFileToOpen(this);
    if (!path.isEmpty()) OpenScriptFile(QFile::encodeName(path).toStdString(), true);
    ReadScriptBox();
}

bool CPixmill_FilterEditorDlg::OpenScriptFile(const std::string& path, bool reportFailure) {
    try {
        // The box separates lines with LF alone. A line stored with CR CR LF comes back with a
        // CR at its end, which the parser ignores but the box would show as a line break of
        // its own: it goes.
        m_ScriptText = FromU16(ReadScriptFile(std::filesystem::path(path)));
        m_ScriptText.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        m_ScriptText.replace(QChar(u'\r'), QChar(u'\n'));
        WriteScriptBox();
    } catch (const std::exception&) {
        if (reportFailure) {
            m_Prompts->ShowMessage(this, QStringLiteral("File open error"),
                                   QStringLiteral("Unable to open file!"), QMessageBox::Critical);
        }
        return false;
    }
    RememberScriptFile(path);
    return true;
}

void CPixmill_FilterEditorDlg::RememberScriptFile(const std::string& path) {
    if (m_Memory == nullptr) return;
    m_Memory->SetPath(kScriptFileKey, path);
    m_Memory->Sync();
}

void CPixmill_FilterEditorDlg::OnSaveAs() {
    const QString path = m_Prompts->ChooseFileToSave(this);
    if (path.isEmpty()) return;
    ReadScriptBox();
    try {
        WriteScriptFile(NativePath(path), ToU16(m_ScriptText));
        RememberScriptFile(QFile::encodeName(path).toStdString());
    } catch (const std::exception& e) {
        // The script stays in the box; the user learns that the file does not hold it.
        m_Prompts->ShowMessage(this, QStringLiteral("File save error"), QString::fromUtf8(e.what()),
                               QMessageBox::Critical);
    }
}

void CPixmill_FilterEditorDlg::OnInsert() {
    QComboBox& list = *m_Ui->insertList;
    if (list.currentIndex() < 0) return;
    const CommandTemplate* command = FindCommandByListedText(ToU16(list.currentText()));
    if (!command) return;
    ReadScriptBox();
    m_ScriptText += QChar(u'\n');
    m_ScriptText += FromU16(command->inserted);
    WriteScriptBox();
}

void CPixmill_FilterEditorDlg::RestoreRemembered() {
    if (m_Memory == nullptr) return;
    // Selecting the image shows it; when it is gone, its folder is left open and selected.
    if (const std::optional<std::string> image = m_Memory->Path(kPreviewedImageKey)) {
        m_Ui->folderTree->SelectPath(*image);
    }
    if (const std::optional<std::string> script = m_Memory->Path(kScriptFileKey)) {
        // Nobody asked for it: a script that cannot be read is passed over in silence.
        const platform::FileAttributes attributes = platform::ReadFileAttributes(*script);
        if (attributes.readable && !attributes.directory) OpenScriptFile(*script, false);
    }
}

bool CPixmill_FilterEditorDlg::OnFileDrop(const std::string& path, QWidget* target, bool drop) {
    if (IsScriptFile(path)) {
        if (drop) {
            OpenScriptFile(path, true);
            ReadScriptBox();
        }
        return true;
    }
    const bool overSourceBox =
        target == nullptr || target == m_Ui->sourceBox || m_Ui->sourceBox->isAncestorOf(target);
    if (!overSourceBox || !IsImageFile(path)) return false;
    if (drop) {
        FolderTreeWidget& tree = *m_Ui->folderTree;
        const QTreeWidgetItem* before = tree.currentItem();
        const QTreeWidgetItem* selected = tree.SelectPath(path);
        // Selecting the image has shown it, unless it was selected already or the tree cannot
        // reach it.
        if (selected == nullptr || selected == before || tree.ItemPath(selected) != path) {
            const QByteArray bytes = QByteArray::fromStdString(path);
            OnTreeSelChanged(QFile::decodeName(bytes), bytes);
        }
    }
    return true;
}
