/*
 * Drives the launcher dialog as a user would, with simulated clicks and keys, and checks its
 * fields, the programs it starts and what it tells the user. Open builds a dialog that searches
 * for programs only in a scratch folder and reports to a RecordingPrompts, so no box blocks a
 * test. Shell scripts installed there play the converter and the filter editor and record their
 * arguments. A click on Start returns only when the converter has ended, so whatever must happen
 * during a run is done by a probe timer started before the click.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <QLabel>
#include <QProgressBar>
#include <cerrno>
#include <csignal>
#include <sys/wait.h>

#include "ConversionProgressDlg.h"
#include "FolderTreeWidget.h"
#include "ProcessWatcher.h"
#include "Roots.h"
#include "StarterTestHelpers.h"

using Warning = RecordingPrompts::Warning;
using Arguments = std::vector<std::string>;

namespace {

// The exact captions and texts are part of what is tested. Each test compares the whole list of
// warnings, so an extra box fails it just like a wrong one.
const Warning kMissingSource{"Missing source directory", "Please specify a source directory."};
const Warning kMissingDestination{"Missing destination directory",
                                  "Please specify a destination directory."};
const Warning kMissingFormat{"Missing output format", "Please select an output format."};
const Warning kProcessError{"Process error", "Unable to create process."};

// The converter's arguments: the launcher's options, "--", then the pieces.
Arguments Launched(Arguments pieces) {
    // Launched({"/", "/", "-png"}) gives --progress=lines, --, /, /, -png. The format stands
    // behind the "--" too and so counts as a piece, not as an option.
    pieces.insert(pieces.begin(), {"--progress=lines", "--"});
    return pieces;
}

// Holds one dialog at a time together with its scratch folder. Open may be called again within a
// test, which replaces the dialog and its recorded prompts but keeps the folder with the installed
// programs and recorded runs.
class StarterDialogTest : public ::testing::Test {
protected:
    void Open() { Open(standIns.Search()); }
    void Open(platform::ProgramSearch search) {
        auto recording = std::make_unique<RecordingPrompts>();
        // The pointer must be taken before the move below, which leaves recording empty. From then
        // on the dialog owns the prompts, and the pointer is good only as long as that dialog
        // lives.
        prompts = recording.get();
        dialog = std::make_unique<CPixmill_StarterDlg>(std::move(recording), std::move(search));
        dialog->show();
        // A failed ASSERT leaves only this function, which is why the tests wrap Open in
        // ASSERT_NO_FATAL_FAILURE.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
    }

    template <typename T>
    T& Get(const char* name) {
        // Looks the control up by its object name. A missing one throws, because a function that
        // returns a reference can't use ASSERT, and the test then fails with the name in the
        // message.
        T* widget = dialog->findChild<T*>(name);
        if (widget == nullptr) throw std::runtime_error(std::string("no control ") + name);
        return *widget;
    }
    QPushButton& Button(const char* name) { return Get<QPushButton>(name); }
    QCheckBox& Check(const char* name) { return Get<QCheckBox>(name); }
    QLineEdit& Edit(const char* name) { return Get<QLineEdit>(name); }
    FolderTreeWidget& Tree(const char* name) { return Get<FolderTreeWidget>(name); }
    QComboBox& Formats() { return Get<QComboBox>("outputFormatCombo"); }
    // The progress window while it is up.
    ConversionProgressDlg* ProgressWindow() const {
        // A window that still exists but is hidden counts as none, so the result tells whether a
        // run is being shown at the moment.
        auto* window = dialog->findChild<ConversionProgressDlg*>();
        return window != nullptr && window->isVisible() ? window : nullptr;
    }

    static void Click(QAbstractButton& button) {
        QTest::mouseClick(&button, Qt::LeftButton, {}, button.rect().center());
    }
    static void ClickItem(QTreeWidget& tree, QTreeWidgetItem* item) {
        // The item's rectangle is given in coordinates of the viewport, so the click has to go
        // there and not to the tree itself.
        QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, tree.visualItemRect(item).center());
    }
    // An entry that is not in the list gives index -1, which clears the choice. A misspelt format
    // would thus show up as a warning about the missing format.
    void ChooseFormat(const QString& entry) { Formats().setCurrentIndex(Formats().findText(entry)); }

    // Source and destination selected in their trees (the first root in each), and a format.
    void FillRequiredValues(const QString& format = "JPEG") {
        ClickItem(Tree("sourceTree"), Tree("sourceTree").topLevelItem(0));
        ClickItem(Tree("destinationTree"), Tree("destinationTree").topLevelItem(0));
        ChooseFormat(format);
    }

    // Everything the user can change, to see that a run leaves it as it was.
    struct Values {
        // The format is kept as text and as index, so a change in either one is noticed.
        QString source, destination, format, inputFormat, script;
        int formatIndex;
        bool specify, dontPreserve, useFilters;
        bool operator==(const Values&) const = default;
    };
    Values Snapshot() {
        return {Edit("selectedSourceEdit").text(),  Edit("selectedDestinationEdit").text(),
                Formats().currentText(),            Edit("inputFormatEdit").text(),
                Edit("filterScriptEdit").text(),    Formats().currentIndex(),
                Check("specifyInputFormatCheck").isChecked(),
                Check("dontPreserveCheck").isChecked(), Check("useFiltersCheck").isChecked()};
    }

    // Declared first and so destroyed last: the dialog is gone before the folder with its programs
    // is removed.
    StandIns standIns;
    RecordingPrompts* prompts = nullptr;
    std::unique_ptr<CPixmill_StarterDlg> dialog;
};

}  // namespace

TEST_F(StarterDialogTest, StartsWithRootsSortedFormatsNoSelectionAndGreyedOptions) {
    ASSERT_NO_FATAL_FAILURE(Open());

    QComboBox& formats = Formats();
    // The original four sorted, the newer formats after them.
    const QStringList labels{"BMP", "JPEG", "PNG", "TIFF", "WebP", "AVIF", "HEIC", "JPEG XL"};
    // Checked before the loop, so that a shorter list stops the test here. The order matters as
    // well as the content.
    ASSERT_EQ(formats.count(), labels.size());
    for (int i = 0; i < labels.size(); ++i) EXPECT_EQ(formats.itemText(i), labels[i]);
    // No format is chosen in advance, so the user has to pick one before Start can work.
    EXPECT_EQ(formats.currentIndex(), -1);
    EXPECT_EQ(formats.currentText(), "");

    // The two groups of fields that belong to a check box start out disabled, as their boxes start
    // unchecked.
    for (const char* name : {"inputFormatEdit", "inputFormatGroup", "filterScriptGroup",
                             "filterScriptEdit", "browseFilterButton"}) {
        EXPECT_FALSE(Get<QWidget>(name).isEnabled()) << name;
    }
    for (const char* name : {"startButton", "cancelButton", "sourceTree", "destinationTree",
                             "outputFormatCombo", "specifyInputFormatCheck", "dontPreserveCheck",
                             "useFiltersCheck", "runFilterEditorButton"}) {
        EXPECT_TRUE(Get<QWidget>(name).isEnabled()) << name;
    }
    for (const char* name : {"specifyInputFormatCheck", "dontPreserveCheck", "useFiltersCheck"}) {
        EXPECT_EQ(Check(name).checkState(), Qt::Unchecked) << name;
    }
    for (const char* name :
         {"selectedSourceEdit", "selectedDestinationEdit", "inputFormatEdit", "filterScriptEdit"}) {
        EXPECT_EQ(Edit(name).text(), "") << name;
    }

    // The expected roots come from the running system, so the test holds on machines with
    // different mounts. The trees must show them in the same order.
    const std::vector<std::string> roots = platform::ListRoots();
    for (const char* name : {"sourceTree", "destinationTree"}) {
        FolderTreeWidget& tree = Tree(name);
        EXPECT_EQ(tree.GetListingMode(), folder_tree::ListingMode::FoldersOnly);
        EXPECT_EQ(tree.GetExpandButtons(), FolderTreeWidget::ExpandButtons::Hidden);
        ASSERT_EQ(tree.topLevelItemCount(), static_cast<int>(roots.size())) << name;
        for (size_t i = 0; i < roots.size(); ++i) {
            EXPECT_EQ(tree.topLevelItem(static_cast<int>(i))->text(0).toStdString(), roots[i]);
        }
        EXPECT_EQ(tree.currentItem(), nullptr) << name;
    }

    // Asks the dialog for its focus widget instead of the application, so the answer does not
    // depend on whether the window is the active one.
    EXPECT_EQ(dialog->focusWidget(), &Button("startButton"));
    EXPECT_TRUE(Button("startButton").isDefault());
    EXPECT_EQ(prompts->warnings.size(), 0u);
}

TEST_F(StarterDialogTest, CheckBoxesEnableAndGreyTheirControlsKeepingTheTexts) {
    ASSERT_NO_FATAL_FAILURE(Open());
    struct Option {
        const char* box;
        std::vector<const char*> controls;
        // The text field among the controls, used to see that typed text outlives disabling.
        const char* field;
    };
    const Option options[] = {
        {"specifyInputFormatCheck", {"inputFormatEdit", "inputFormatGroup"}, "inputFormatEdit"},
        {"useFiltersCheck", {"filterScriptEdit", "filterScriptGroup", "browseFilterButton"},
         "filterScriptEdit"},
    };
    for (const Option& option : options) {
        SCOPED_TRACE(option.box);
        Click(Check(option.box));
        for (const char* control : option.controls) EXPECT_TRUE(Get<QWidget>(control).isEnabled());
        // The typed text reaches the field only because the click before has enabled it.
        QTest::keyClicks(&Edit(option.field), "JPG x");

        Click(Check(option.box));
        for (const char* control : option.controls) EXPECT_FALSE(Get<QWidget>(control).isEnabled());
        EXPECT_EQ(Edit(option.field).text(), "JPG x");
        // The editor can be started whether or not filters are used, so its button must not follow
        // the check box.
        EXPECT_TRUE(Button("runFilterEditorButton").isEnabled());

        Click(Check(option.box));
        EXPECT_TRUE(Edit(option.field).isEnabled());
        EXPECT_EQ(Edit(option.field).text(), "JPG x");
    }
}

TEST_F(StarterDialogTest, MissingValuesAreReportedFirstOneOnlyInOrder) {
    struct Case {
        bool source, destination, format;
        Warning expected;
    };
    // Where several values are missing, only the first in the order source, destination, format is
    // reported: the row true, false, false lacks two and yields just the destination warning.
    const Case cases[] = {
        {false, false, false, kMissingSource},  {false, true, true, kMissingSource},
        {true, false, true, kMissingDestination}, {true, false, false, kMissingDestination},
        {true, true, false, kMissingFormat},
    };
    // A working converter is there on purpose. Without it the empty list of runs at the end would
    // prove nothing, since no program could have started anyway.
    standIns.Install("pixmill");
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.source << c.destination << c.format);
        // A fresh dialog for each row, so that neither values nor warnings carry over from the row
        // before.
        ASSERT_NO_FATAL_FAILURE(Open());
        if (c.source) ClickItem(Tree("sourceTree"), Tree("sourceTree").topLevelItem(0));
        if (c.destination) {
            ClickItem(Tree("destinationTree"), Tree("destinationTree").topLevelItem(0));
        }
        if (c.format) ChooseFormat("PNG");
        const Values before = Snapshot();

        Click(Button("startButton"));
        // Comparing with a list of one checks at once that the right warning came and that no
        // second one followed it.
        EXPECT_EQ(prompts->warnings, std::vector<Warning>{c.expected});
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_EQ(Snapshot(), before);
    }
    EXPECT_TRUE(standIns.Runs().empty());
}

TEST_F(StarterDialogTest, SelectingInATreeFillsOnlyItsOwnField) {
    ASSERT_NO_FATAL_FAILURE(Open());
    FolderTreeWidget& source = Tree("sourceTree");
    FolderTreeWidget& destination = Tree("destinationTree");
    // On a system with a single root this is the same folder as the first one. The checks below
    // hold in that case too, since each tree is compared with its own field.
    QTreeWidgetItem* lastDestinationRoot =
        destination.topLevelItem(destination.topLevelItemCount() - 1);

    ClickItem(source, source.topLevelItem(0));
    EXPECT_EQ(Edit("selectedSourceEdit").text(), "/");
    EXPECT_EQ(Edit("selectedDestinationEdit").text(), "");

    ClickItem(destination, lastDestinationRoot);
    EXPECT_EQ(Edit("selectedDestinationEdit").text(), lastDestinationRoot->text(0));
    EXPECT_EQ(Edit("selectedSourceEdit").text(), "/");

    // The keyboard moves the selection just as well.
    source.setFocus();
    // End jumps to the last item. The field has to follow the tree's selection and not the mouse
    // click.
    QTest::keyClick(&source, Qt::Key_End);
    EXPECT_EQ(Edit("selectedSourceEdit").text(),
              source.topLevelItem(source.topLevelItemCount() - 1)->text(0));
    EXPECT_EQ(Edit("selectedDestinationEdit").text(), lastDestinationRoot->text(0));
    EXPECT_TRUE(prompts->warnings.empty());
}

TEST_F(StarterDialogTest, StartRunsTheConverterWithTheDialogsValuesAndKeepsThem) {
    standIns.Install("pixmill");
    ASSERT_NO_FATAL_FAILURE(Open());
    FillRequiredValues("JPEG");
    // Replaces the root taken from the tree. The space must survive: the path has to reach the
    // converter as one argument, as must the script path typed below.
    Edit("selectedDestinationEdit").setText("/srv/My Photos/out");
    Click(Check("specifyInputFormatCheck"));
    QTest::keyClicks(&Edit("inputFormatEdit"), "JPG");
    Click(Check("useFiltersCheck"));
    QTest::keyClicks(&Edit("filterScriptEdit"), "/home/ann/warm and soft.fil");
    Click(Check("dontPreserveCheck"));
    const Values before = Snapshot();

    Click(Button("startButton"));
    EXPECT_TRUE(prompts->warnings.empty());
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(Snapshot(), before);
    // The run is complete by now, so its record can be read at once. The order is fixed: source,
    // destination, format, then the optional input format and filter script, and last the flag for
    // not preserving.
    EXPECT_EQ(standIns.Runs(),
              (std::vector<Arguments>{Launched({"/", "/srv/My Photos/out", "-jpeg", "JPG",
                                                "/home/ann/warm and soft.fil", "-nopres"})}));

    // Unchecked boxes leave their fields out, whatever the fields hold; Enter runs "Start".
    Click(Check("specifyInputFormatCheck"));
    // Only the boxes change here. The fields still hold "JPG" and the script path, and neither may
    // turn up in the second run.
    Click(Check("useFiltersCheck"));
    Click(Check("dontPreserveCheck"));
    ChooseFormat("TIFF");
    Edit("selectedSourceEdit").setFocus();
    // Return in a text field presses the dialog's default button.
    QTest::keyClick(&Edit("selectedSourceEdit"), Qt::Key_Return);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_TRUE(prompts->warnings.empty());
    const std::vector<Arguments> runs = standIns.Runs();
    ASSERT_EQ(runs.size(), 2u);
    // Runs() promises no order, so the second run is searched for instead of being taken by its
    // place.
    EXPECT_NE(std::find(runs.begin(), runs.end(), Launched({"/", "/srv/My Photos/out", "-tiff"})),
              runs.end());
}

TEST_F(StarterDialogTest, WhileTheConverterRunsTheDialogTakesNoInputButRepaints) {
    // The script stays alive until Release(), or for 400 x 0.05 s = 20 s if a failure keeps that
    // from happening.
    standIns.Install("pixmill", standIns.WaitForRelease());
    ASSERT_NO_FATAL_FAILURE(Open());
    FillRequiredValues("BMP");

    // A filter that counts paint events the dialog gets while it waits.
    struct PaintCounter : QObject {
        int paints = 0;
        bool eventFilter(QObject*, QEvent* event) override {
            if (event->type() == QEvent::Paint) ++paints;
            // Returning false lets the event go on to the dialog, so it is counted but still
            // handled.
            return false;
        }
    } counter;

    // Acts once the progress window is up.
    bool checkedWhileWaiting = false;
    QTimer probe;
    probe.setInterval(20);
    // The click on Start does not return while the converter runs, so these checks can only run
    // from a timer inside the window's event loop.
    QObject::connect(&probe, &QTimer::timeout, [&] {
        ConversionProgressDlg* progress = ProgressWindow();
        if (progress == nullptr || checkedWhileWaiting) return;
        // Set first and the timer stopped, so the checks run once although the clicks below may
        // handle further events.
        checkedWhileWaiting = true;
        probe.stop();
        EXPECT_TRUE(progress->isModal());
        EXPECT_EQ(progress->parentWidget(), dialog.get());
        // None of these attempts may get through. A second Start would show up later as a second
        // recorded run, and the last one calls close() directly instead of sending a key or a
        // click, yet must be turned down as well.
        Click(Button("startButton"));
        Click(Button("cancelButton"));
        Click(Check("useFiltersCheck"));
        QTest::keyClick(dialog.get(), Qt::Key_Escape);
        dialog->close();
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_FALSE(Check("useFiltersCheck").isChecked());
        EXPECT_TRUE(progress->isVisible());

        dialog->installEventFilter(&counter);
        // Only asks for a repaint. The paint event itself is delivered by the running event loop,
        // which is what the count is meant to show.
        dialog->update();
        // The 200 ms leave the paint event time to arrive before the converter may end.
        QTimer::singleShot(200, dialog.get(), [&] { standIns.Release(); });
    });
    probe.start();
    Click(Button("startButton"));

    EXPECT_TRUE(checkedWhileWaiting);
    dialog->removeEventFilter(&counter);
    EXPECT_GT(counter.paints, 0);
    // No waiting cursor may be left behind once the run is over.
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(ProgressWindow(), nullptr);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_TRUE(prompts->warnings.empty());
    EXPECT_EQ(prompts->reports.size(), 1u);
    // The click on Start during the run did not start a second converter.
    EXPECT_EQ(standIns.Runs().size(), 1u);

    // Input reaches the dialog again afterwards.
    Click(Check("useFiltersCheck"));
    EXPECT_TRUE(Check("useFiltersCheck").isChecked());
}

TEST_F(StarterDialogTest, ProgressWindowFollowsTheRecordsAndTheReportNamesTheFailedFile) {
    // The records come in two parts with a line cut in the middle, as a pipe may deliver them.
    standIns.Write("part1",
                           "count\t3\n"
                           "file\t1\tconverted\t/in/a.png\t/out/a.bmp\n"
                           "noise that is no record\n"
                           "file\t2\tfai");
    // Completes the cut line: "fai" and "led" join to "failed", and the path holds a tab written
    // as a backslash pair.
    standIns.Write("part2",
                           "led\t/in/b\\tad.png\tnot a PNG file\n"
                           "file\t3\tskipped\t/in/c.txt\tnot an image\n"
                           "summary\t1\t1\t1\t0\t0.10\n");
    // Prints the first part, waits for the release and only then prints the rest. In between, the
    // window stays long enough on the first file to be seen.
    standIns.Install("pixmill", "cat '" + standIns.disk.Path("part1") + "'\n" +
                                    standIns.WaitForRelease() + "cat '" +
                                    standIns.disk.Path("part2") + "'\nexit 1\n");
    ASSERT_NO_FATAL_FAILURE(Open());
    FillRequiredValues("BMP");

    struct Seen {
        QString count, file;
        int value, maximum;
    };
    std::vector<Seen> seen;
    QTimer probe;
    probe.setInterval(20);
    // Samples what the window shows every 20 ms, and releases the second part only once the first
    // file has appeared on screen. The order is thus certain and does not hang on lucky timing.
    QObject::connect(&probe, &QTimer::timeout, [&] {
        ConversionProgressDlg* progress = ProgressWindow();
        if (progress == nullptr) return;
        const auto& bar = *progress->findChild<QProgressBar*>("progressBar");
        seen.push_back({progress->findChild<QLabel*>("countLabel")->text(),
                        progress->findChild<QLabel*>("fileLabel")->text(), bar.value(),
                        bar.maximum()});
        if (seen.back().count == "1 of 3 images done") standIns.Release();
    });
    probe.start();
    Click(Button("startButton"));
    probe.stop();

    // Earlier samples may show the window before the first record was read, so the first one with
    // the expected count is picked out.
    const auto firstFile = std::find_if(seen.begin(), seen.end(), [](const Seen& s) {
        return s.count == "1 of 3 images done";
    });
    ASSERT_NE(firstFile, seen.end()) << "the window never showed the first file";
    EXPECT_EQ(firstFile->file, "/in/a.png");
    EXPECT_EQ(firstFile->value, 1);
    EXPECT_EQ(firstFile->maximum, 3);

    ASSERT_EQ(prompts->reports.size(), 1u);
    const ConversionReport& report = prompts->reports[0];
    EXPECT_TRUE(report.problems);
    EXPECT_EQ(report.caption, "Conversion finished");
    EXPECT_EQ(report.text, "1 image converted, 1 skipped, 1 failed.");
    // The report shows the real tab of the path, not its escaped form, and the noise line leaves
    // no trace.
    EXPECT_EQ(report.details, "Failed files:\n/in/b\tad.png\n    not a PNG file\n");
    EXPECT_TRUE(prompts->warnings.empty());
}

TEST_F(StarterDialogTest, StopEndsASlowConverterAndLeavesNoProcessBehind) {
    standIns.Write("records", "count\t5\nfile\t1\tconverted\t/in/a.png\t/out/a.bmp\n");
    // Nothing releases this script before the checks are over, so within the first 20 s only a
    // stop can end it.
    standIns.Install("pixmill", "cat '" + standIns.disk.Path("records") + "'\n" +
                                    standIns.WaitForRelease());
    ASSERT_NO_FATAL_FAILURE(Open());
    FillRequiredValues("PNG");

    bool stopped = false;
    QString statusAfterStop;
    QTimer probe;
    probe.setInterval(20);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        ConversionProgressDlg* progress = ProgressWindow();
        if (progress == nullptr || stopped) return;
        // Stopping before the first record was shown would lead to a different report text, so the
        // click waits for it.
        if (progress->findChild<QLabel*>("countLabel")->text() != "1 of 5 images done") return;
        stopped = true;
        auto& stop = *progress->findChild<QPushButton*>("stopButton");
        Click(stop);
        EXPECT_FALSE(stop.isEnabled());
        // Read here because the window is taken down before the click on Start returns.
        statusAfterStop = progress->findChild<QLabel*>("statusLabel")->text();
    });
    probe.start();
    const auto started = std::chrono::steady_clock::now();
    Click(Button("startButton"));
    probe.stop();

    ASSERT_TRUE(stopped);
    EXPECT_EQ(statusAfterStop, "Stopping...");
    // Half of the script's own limit of 20 s, so a converter that simply ran out would fail here.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
    ASSERT_EQ(prompts->reports.size(), 1u);
    EXPECT_EQ(prompts->reports[0].caption, "Conversion stopped");
    EXPECT_EQ(prompts->reports[0].text,
              "Stopped after 1 of 5 images: 1 image converted, 0 skipped, 0 failed.");
    EXPECT_EQ(prompts->reports[0].details, "");

    // The converter is gone and was collected: no zombie is left for anyone to reap.
    const std::vector<pid_t> pids = standIns.RunPids();
    ASSERT_EQ(pids.size(), 1u);
    errno = 0;
    // waitpid would return 0 for a child still running and its id for a zombie. ECHILD means that
    // its end was already collected. errno is cleared before each call so that an old value can't
    // pass for the answer.
    EXPECT_EQ(waitpid(pids[0], nullptr, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);
    errno = 0;
    // Signal 0 sends nothing and only asks whether the process exists. ESRCH says that it does
    // not.
    EXPECT_EQ(kill(pids[0], 0), -1);
    EXPECT_EQ(errno, ESRCH);
    standIns.Release();
}

// The script writes about 119000 bytes of noise before its real message and exits without a single
// record. The report must therefore say that the conversion never began, and must keep the end of
// the output, where the reason stands.
TEST_F(StarterDialogTest, AConverterThatRefusesToRunIsReportedWithItsLastMessages) {
    // Far more on standard error than a pipe holds: the window must keep reading it.
    standIns.Install("pixmill",
                     "i=0; while [ $i -lt 5000 ]; do echo \"noise line $i of many\" >&2; "
                     "i=$((i+1)); done\n"
                     "echo \"pixmill: unknown input format 'xyz'\" >&2\nexit 2\n");
    ASSERT_NO_FATAL_FAILURE(Open());
    FillRequiredValues("PNG");
    Click(Check("specifyInputFormatCheck"));
    QTest::keyClicks(&Edit("inputFormatEdit"), "xyz");

    Click(Button("startButton"));
    ASSERT_EQ(prompts->reports.size(), 1u);
    const ConversionReport& report = prompts->reports[0];
    EXPECT_TRUE(report.problems);
    EXPECT_EQ(report.text, "The converter ended before it began to convert (exit status 2).");
    // Although the older noise was cut away, the kept part starts at the beginning of a line and
    // not in the middle of one.
    EXPECT_TRUE(report.details.startsWith("Messages from the converter:\nnoise line "))
        << report.details.left(100).toStdString();
    EXPECT_TRUE(report.details.endsWith(
        "noise line 4999 of many\npixmill: unknown input format 'xyz'\n"))
        << report.details.right(100).toStdString();
    // Only the last messages are kept.
    EXPECT_LE(report.details.size(),
              static_cast<qsizetype>(ConversionProgressDlg::kMaxMessageBytes + 100));
    EXPECT_TRUE(prompts->warnings.empty());
}

TEST_F(StarterDialogTest, NoConverterToBeFoundIsAProcessErrorAndTheDialogStaysUsable) {
    ASSERT_NO_FATAL_FAILURE(Open());
    FillRequiredValues("PNG");
    const Values before = Snapshot();

    // The folder holds no converter yet and is the only place searched, so an installed one
    // elsewhere can't be found by mistake.
    Click(Button("startButton"));
    EXPECT_EQ(prompts->warnings, std::vector<Warning>{kProcessError});
    EXPECT_EQ(Snapshot(), before);

    // Once the converter is there, the same press runs it.
    standIns.Install("pixmill");
    // The program is looked up at each press and not once when the dialog opens, so the same
    // dialog now succeeds. The list of warnings still holds only the first one.
    Click(Button("startButton"));
    EXPECT_EQ(prompts->warnings.size(), 1u);
    EXPECT_EQ(standIns.Runs(), (std::vector<Arguments>{Launched({"/", "/", "-png"})}));
}

TEST_F(StarterDialogTest, FilterEditorStartsWithoutArgumentsAndIsNotWaitedFor) {
    standIns.Install("Pixmill_FilterEditor", standIns.WaitForRelease());
    ASSERT_NO_FATAL_FAILURE(Open());
    Click(Check("useFiltersCheck"));
    // A script is filled in and its box is checked to show that the editor is still started
    // without it.
    QTest::keyClicks(&Edit("filterScriptEdit"), "/tmp/a.fil");

    // Both clicks return while the editors still run.
    Click(Button("runFilterEditorButton"));
    // A second press while the first editor runs starts another one, with neither a wait nor a
    // warning.
    Click(Button("runFilterEditorButton"));
    EXPECT_TRUE(prompts->warnings.empty());
    // One watcher under the dialog for each running editor. It goes away when its editor ends,
    // which the wait further down relies on.
    EXPECT_EQ(dialog->findChildren<ProcessWatcher*>().size(), 2);

    standIns.Release();
    // Each editor's end is noticed and collected, so none is left behind as a zombie.
    EXPECT_TRUE(QTest::qWaitFor([&] { return dialog->findChildren<ProcessWatcher*>().empty(); },
                                20000));
    // Read only after both editors have ended, so both records exist. A run without arguments
    // leaves an empty file, hence two empty lists.
    EXPECT_EQ(standIns.Runs(), (std::vector<Arguments>{{}, {}}));
}

TEST_F(StarterDialogTest, FilterEditorMissingIsAProcessError) {
    // An empty search leaves no folder to look in, so the start fails before any process exists.
    ASSERT_NO_FATAL_FAILURE(Open(platform::ProgramSearch{}));
    Click(Button("runFilterEditorButton"));
    EXPECT_EQ(prompts->warnings, std::vector<Warning>{kProcessError});
    EXPECT_TRUE(dialog->isVisible());
}

TEST_F(StarterDialogTest, BrowseWritesTheChosenFileAndCancelChangesNothing) {
    ASSERT_NO_FATAL_FAILURE(Open());
    Click(Check("useFiltersCheck"));
    QTest::keyClicks(&Edit("filterScriptEdit"), "typed.fil");

    // An empty answer stands for a cancelled file dialog. The counter shows that the dialog was
    // really asked for, so the unchanged text is not just a click without effect.
    prompts->nextFile = std::nullopt;
    Click(Button("browseFilterButton"));
    EXPECT_EQ(prompts->fileDialogs, 1);
    EXPECT_EQ(Edit("filterScriptEdit").text(), "typed.fil");

    // The chosen path replaces the typed text completely and is not added to it.
    prompts->nextFile = QString("/home/ann/filters/warm.fil");
    Click(Button("browseFilterButton"));
    EXPECT_EQ(prompts->fileDialogs, 2);
    EXPECT_EQ(Edit("filterScriptEdit").text(), "/home/ann/filters/warm.fil");
}

TEST_F(StarterDialogTest, EscapeAndCancelCloseEnterDoesNot) {
    ASSERT_NO_FATAL_FAILURE(Open());
    // Enter presses Start, which here only leads to the warning about the source. The dialog must
    // stay open, as an Enter that accepted the dialog would close it.
    QTest::keyClick(dialog.get(), Qt::Key_Return);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(prompts->warnings, std::vector<Warning>{kMissingSource});

    // Escape closes the dialog with the same result as the Cancel button below.
    QTest::keyClick(dialog.get(), Qt::Key_Escape);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(dialog->result(), QDialog::Rejected);

    // A new dialog with new prompts, so the warning from the first half does not count against the
    // empty list at the end.
    ASSERT_NO_FATAL_FAILURE(Open());
    Click(Button("cancelButton"));
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(dialog->result(), QDialog::Rejected);
    EXPECT_TRUE(prompts->warnings.empty());
}
