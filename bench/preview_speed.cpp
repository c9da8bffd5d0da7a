// How long the filter editor takes from a click on "P&review" to the painted result, for a
// 24-megapixel JPEG and the script
//   FILTER_RESIZE(3000, 2000); FILTER_CONTRAST(1.2, 128); FILTER_ROTATE(1);
// Runs the real editor window under whatever Qt platform is set (offscreen by default).
// Build with the release preset; run build/release/bin/pixmill_preview_speed.

#include <cstdio>
#include <cstdlib>

#include <QApplication>
#include <QPushButton>
#include <QTreeWidget>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <vector>

#include "ApplyFilterChain.h"
#include "CDIBStatic.h"
#include "CPixmill_FilterEditorDlg.h"
#include "FilterScriptParser.h"
#include "FolderTreeWidget.h"
#include "PLAnyBmp.h"
#include "PLWinBmp.h"
#include "ScriptEdit.h"
#include "ScriptText.h"
#include "bench_images.h"
#include "bench_photo.h"

namespace {

using Clock = std::chrono::steady_clock;

double MillisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Smooth gradients with noise in 16 steps.
void WritePhotoJpeg(const std::filesystem::path& path) {
    const std::vector<uint8_t> jpeg = EncodeBenchJpeg(PhotoLikeBgr(1, 28));
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file || std::fwrite(jpeg.data(), 1, jpeg.size(), file) != jpeg.size()) std::exit(1);
    std::fclose(file);
}

// Answers nothing and counts the messages: the script is valid, so there should be none.
class CountingPrompts : public EditorPrompts {
public:
    int messages = 0;
    void ShowMessage(QWidget*, const QString&, const QString&, QMessageBox::Icon) override {
        ++messages;
    }
};

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    std::string folder =
        (std::filesystem::temp_directory_path() / "pixmill-preview-XXXXXX").string();
    if (!mkdtemp(folder.data())) return 1;
    const std::filesystem::path jpeg = std::filesystem::path(folder) / "photo.jpg";
    WritePhotoJpeg(jpeg);

    auto owned = std::make_unique<CountingPrompts>();
    CountingPrompts* prompts = owned.get();
    CPixmill_FilterEditorDlg dialog(std::move(owned));
    dialog.show();
    QApplication::processEvents();

    FolderTreeWidget& tree = dialog.FolderTree();
    tree.clear();
    tree.InsertRootItems({folder});
    tree.topLevelItem(0)->setExpanded(true);
    const Clock::time_point loadStart = Clock::now();
    tree.setCurrentItem(tree.topLevelItem(0)->child(0));
    dialog.SourceBox().repaint();
    const double loadMs = MillisecondsSince(loadStart);
    if (!dialog.SourceBox().hasImage()) {
        std::fprintf(stderr, "the JPEG did not load\n");
        return 1;
    }

    dialog.ScriptBox().setPlainText(
        "FILTER_RESIZE(3000, 2000);\nFILTER_CONTRAST(1.2, 128);\nFILTER_ROTATE(1);");
    auto* previewButton = dialog.findChild<QPushButton*>("previewButton");

    std::vector<double> total, paint;
    for (int run = 0; run < 7; ++run) {
        const Clock::time_point start = Clock::now();
        previewButton->click();  // runs the whole preview, up to the box's update request
        const Clock::time_point painted = Clock::now();
        dialog.PreviewBox().repaint();
        paint.push_back(MillisecondsSince(painted));
        total.push_back(MillisecondsSince(start));
    }

    // The one full-size copy: the source at 32 bits.
    std::vector<double> copy;
    for (int run = 0; run < 7; ++run) {
        PLAnyBmp working;
        const Clock::time_point start = Clock::now();
        dialog.SourceBox().CopyImage32Into(working);
        copy.push_back(MillisecondsSince(start));
    }

    // For comparison, the textbook sequence: a 32-bit copy, a working DIB section copied from
    // it, filters that copy each new image back into that section, the box's copy.
    std::vector<double> literal;
    for (int run = 0; run < 7; ++run) {
        std::u16string script =
            u"FILTER_RESIZE(3000, 2000);FILTER_CONTRAST(1.2, 128);FILTER_ROTATE(1);";
        StripScriptText(script);
        CallbackReporter reporter(nullptr);
        FilterChain chain;
        const Clock::time_point start = Clock::now();
        ParseFilterScript(reporter, script, chain);
        const std::unique_ptr<PLWinBmp> copy32 = dialog.SourceBox().CopyImage32();
        PLWinBmpEx working;
        working.CopyFrom(*copy32);
        ApplyFilterChain(chain, working, reporter);
        dialog.PreviewBox().ShowBitmap(working);
        dialog.PreviewBox().repaint();
        literal.push_back(MillisecondsSince(start));
    }

    const PLWinBmpEx& shown = dialog.PreviewBox().Image();
    std::printf("source %d x %d %s, loaded and painted in %.1f ms\n", kBenchWidth, kBenchHeight,
                dialog.SourceBox().Image().Format().GetName().c_str(), loadMs);
    std::printf("preview result %d x %d %s, %d message(s)\n", shown.Width(), shown.Height(),
                shown.Format().GetName().c_str(), prompts->messages);
    std::printf("click to painted result: median %.1f ms, best %.1f ms (7 runs)\n", Median(total),
                *std::min_element(total.begin(), total.end()));
    std::printf("  of which painting the preview box: median %.2f ms\n", Median(paint));
    std::printf("  the 32-bit copy of the source alone: median %.1f ms\n", Median(copy));
    std::printf(
        "the same with a working copy and copies back after each new image: median %.1f ms\n",
        Median(literal));

    std::filesystem::remove_all(folder);
    return 0;
}
