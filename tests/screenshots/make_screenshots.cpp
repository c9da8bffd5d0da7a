// Draws the launcher, its progress window and the filter editor as a user would see them, with the sample images of
// examples/, and saves each window as a PNG:
//
//   make_screenshots OUTPUT_FOLDER
//
// Run it from the repository root under the offscreen platform. The folder trees show relative
// paths only, so no path of the machine that made the pictures shows in them.
#include <QApplication>
#include <QComboBox>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidgetItem>
#include <cstdio>
#include <memory>
#include <string>

#include "CDIBStatic.h"
#include "ConversionProgressDlg.h"
#include "CPixmill_FilterEditorDlg.h"
#include "CPixmill_StarterDlg.h"
#include "FolderTreeWidget.h"
#include "ProcessStart.h"
#include "ScriptEdit.h"
#include "ScriptFile.h"

namespace {

const char* const kExamples = "examples";

[[noreturn]] void Fail(const std::string& message) {
    std::fprintf(stderr, "make_screenshots: %s\n", message.c_str());
    std::exit(1);
}

template <typename T>
T& Child(QWidget& window, const char* name) {
    T* widget = window.findChild<T*>(name);
    if (widget == nullptr) Fail(std::string("no control ") + name);
    return *widget;
}

// The child of item whose text is text, or nullptr; opens item first.
QTreeWidgetItem* OpenAndFind(QTreeWidgetItem* item, const QString& text) {
    item->setExpanded(true);
    for (int i = 0; i < item->childCount(); ++i) {
        if (item->child(i)->text(0) == text) return item->child(i);
    }
    Fail("no item " + text.toStdString() + " under " + item->text(0).toStdString());
}

// Shows only the examples folder in the tree.
QTreeWidgetItem* ShowExamples(FolderTreeWidget& tree) {
    tree.clear();
    if (tree.InsertRootItems({kExamples}) != 1) Fail("the tree does not take the examples folder");
    return tree.topLevelItem(0);
}

void Save(QWidget& window, const QString& path) {
    window.activateWindow();
    QTest::qWait(50);
    // Opaque and compressed hard: the pictures live in the repository.
    const QImage picture = window.grab().toImage().convertToFormat(QImage::Format_RGB888);
    if (!picture.save(path, "PNG", 0)) Fail("cannot write " + path.toStdString());
    std::printf("%s\n", path.toUtf8().constData());
}

void Click(QAbstractButton& button) {
    QTest::mouseClick(&button, Qt::LeftButton, {}, button.rect().center());
}

// The launcher set up to convert a folder of photos with a filter script. Its trees show a
// scratch "Pictures" folder, reached by a relative path, with copies of the samples and scripts.
void ShootLauncher(const QString& folder) {
    QTemporaryDir scratch;
    const QString samples = QDir(kExamples).absolutePath();
    const QDir pictures(scratch.path() + "/Pictures");
    if (!scratch.isValid() || !pictures.mkpath("Holiday") || !pictures.mkpath("Converted") ||
        !pictures.mkpath("Scripts")) {
        Fail("cannot make the scratch folders");
    }
    for (const QString& name : QDir(samples + "/images").entryList(QDir::Files)) {
        QFile::copy(samples + "/images/" + name, pictures.filePath("Holiday/" + name));
    }
    QFile::copy(samples + "/scripts/warm_tint.fil", pictures.filePath("Scripts/warm_tint.fil"));
    const QString repository = QDir::currentPath();
    QDir::setCurrent(scratch.path());

    {
        CPixmill_StarterDlg dialog;
        dialog.show();
        if (!QTest::qWaitForWindowExposed(&dialog)) Fail("the launcher does not show");

        for (const auto& [name, pick] : {std::pair{"sourceTree", "Holiday"},
                                         std::pair{"destinationTree", "Converted"}}) {
            auto& tree = Child<FolderTreeWidget>(dialog, name);
            tree.clear();
            if (tree.InsertRootItems({"Pictures"}) != 1) Fail("the tree does not take Pictures");
            tree.setCurrentItem(OpenAndFind(tree.topLevelItem(0), pick));
        }
        auto& formats = Child<QComboBox>(dialog, "outputFormatCombo");
        formats.setCurrentIndex(formats.findText("JPEG"));
        Click(Child<QCheckBox>(dialog, "useFiltersCheck"));
        Child<QLineEdit>(dialog, "filterScriptEdit").setText("Pictures/Scripts/warm_tint.fil");
        Save(dialog, folder + "/launcher.png");
    }
    QDir::setCurrent(repository);
}

// The progress window half way through a run, fed by a stand-in converter that writes the
// records a real run of 40 photos would and then waits to be stopped.
void ShootProgress(const QString& folder) {
    const std::string records =
        "printf 'count\\t40\\n'; i=1; while [ $i -le 17 ]; do "
        "printf 'file\\t%d\\tconverted\\tPictures/Holiday/IMG_%04d.jpg\\tPictures/Converted/IMG_%04d.jpg\\n' "
        "$i $((4710 + i)) $((4710 + i)); i=$((i + 1)); done; exec sleep 30";
    platform::StartOptions options;
    options.pipeStandardOutput = true;
    std::optional<platform::ChildProcess> converter =
        platform::StartProcess("/bin/sh", {"sh", "-c", records}, options);
    if (!converter) Fail("cannot start the stand-in converter");

    QWidget owner;
    ConversionProgressDlg progress(std::move(*converter), &owner);
    QTimer poll;
    poll.setInterval(20);
    bool shot = false;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (shot || progress.Progress().Done() < 17 || !progress.isVisible()) return;
        shot = true;
        Save(progress, folder + "/progress.png");
        progress.Stop();
    });
    poll.start();
    progress.RunUntilEnded();
    if (!shot) Fail("the progress window never showed the run");
}

void ShootEditor(const QString& folder) {
    CPixmill_FilterEditorDlg dialog;
    dialog.show();
    if (!QTest::qWaitForWindowExposed(&dialog)) Fail("the editor does not show");

    FolderTreeWidget& tree = dialog.FolderTree();
    QTreeWidgetItem* images = OpenAndFind(ShowExamples(tree), "images");
    tree.setCurrentItem(OpenAndFind(images, "lake.jpg"));
    if (!dialog.SourceBox().hasImage()) Fail("the editor shows no sample image");

    const std::u16string script = ReadScriptFile(std::string(kExamples) + "/scripts/warm_tint.fil");
    dialog.ScriptBox().setPlainText(QString::fromUtf16(script.data(), script.size()));
    Click(Child<QPushButton>(dialog, "previewButton"));
    if (!dialog.PreviewBox().hasImage()) Fail("the editor shows no preview");
    Save(dialog, folder + "/filter_editor.png");
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc != 2) Fail("usage: make_screenshots OUTPUT_FOLDER (run from the repository root)");
    if (!QDir(kExamples).exists()) Fail("no examples folder here: run from the repository root");
    // Absolute: the launcher's picture is taken from another current folder.
    const QString folder = QDir(QString::fromLocal8Bit(argv[1])).absolutePath();
    if (!QDir().mkpath(folder)) Fail("cannot create " + folder.toStdString());
    ShootLauncher(folder);
    ShootProgress(folder);
    ShootEditor(folder);
    return 0;
}
