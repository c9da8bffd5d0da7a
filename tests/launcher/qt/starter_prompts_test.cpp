/*
 * Checks the real modal prompts: the warning box, the filter file dialog and the conversion
 * report. A prompt blocks its caller until it is closed, so each test first schedules a callback
 * and then calls the prompt, whose own event loop runs the callback. The callback inspects the
 * open window and closes it, after which the prompt returns and the test checks the result.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <functional>

#include "ScratchFolder.h"
#include "StarterPrompts.h"

namespace {

// Runs inspect on the modal window that the next prompt opens, then closes it, so that the
// prompt returns. A prompt that opened nothing fails the test instead of waiting.
void WhenModalOpens(std::function<void(QWidget&)> inspect) {
    // The callback is moved into the timer's lambda because this function returns before the timer
    // fires.
    QTimer::singleShot(0, [inspect = std::move(inspect)] {
        QWidget* modal = QApplication::activeModalWidget();
        ASSERT_NE(modal, nullptr) << "no modal window";
        inspect(*modal);
        // inspect may have closed the window already. If it did not, or one of its ASSERTs
        // returned early, rejecting the dialog here lets the prompt return.
        if (modal->isVisible()) {
            if (auto* dialog = qobject_cast<QDialog*>(modal)) dialog->reject();
        }
    });
}

}  // namespace

TEST(ModalStarterPrompts, WarningIsAModalBoxOwnedByTheDialogWithWarningIconAndOk) {
    QWidget owner;
    owner.show();
    // Set inside the callback and checked after the prompt returns, so the test cannot pass with
    // its inspection skipped.
    bool seen = false;
    WhenModalOpens([&](QWidget& modal) {
        seen = true;
        auto* box = qobject_cast<QMessageBox*>(&modal);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->parentWidget(), &owner);
        EXPECT_EQ(box->windowTitle(), "Process error");
        EXPECT_EQ(box->text(), "Unable to create process.");
        EXPECT_EQ(box->icon(), QMessageBox::Warning);
        EXPECT_EQ(box->standardButtons(), QMessageBox::Ok);
        box->button(QMessageBox::Ok)->click();
    });
    MakeModalStarterPrompts()->ShowWarning(owner, "Process error", "Unable to create process.");
    EXPECT_TRUE(seen);
}

TEST(ModalStarterPrompts, FilterFileDialogOffersFilterFilesThatExist) {
    ScratchFolder disk;
    disk.MakeFile("warm.fil");
    QWidget owner;
    owner.show();
    const std::unique_ptr<StarterPrompts> prompts = MakeModalStarterPrompts();

    WhenModalOpens([&](QWidget& modal) {
        auto* dialog = qobject_cast<QFileDialog*>(&modal);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->parentWidget(), &owner);
        EXPECT_EQ(dialog->nameFilters(), QStringList{"Filter files (*.fil)"});
        EXPECT_EQ(dialog->fileMode(), QFileDialog::ExistingFile);
        EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptOpen);
        EXPECT_EQ(dialog->defaultSuffix(), "fil");
        dialog->setDirectory(QString::fromStdString(disk.Path()));
        dialog->selectFile(QString::fromStdString(disk.Path("warm.fil")));
        // accept is protected in QFileDialog but public in QDialog, hence the cast. The call is
        // virtual and still runs the file dialog's own version.
        static_cast<QDialog*>(dialog)->accept();
    });
    EXPECT_EQ(prompts->ChooseFilterFile(owner), QString::fromStdString(disk.Path("warm.fil")));

    // The empty callback leaves the dialog visible, so WhenModalOpens rejects it, and the prompt
    // must report that as no value, not as an empty path.
    WhenModalOpens([](QWidget&) {});  // closed without a choice
    EXPECT_EQ(prompts->ChooseFilterFile(owner), std::nullopt);
}

TEST(ModalStarterPrompts, ConversionReportShowsItsDetailsOnRequestAndWarnsOfProblems) {
    QWidget owner;
    owner.show();
    const std::unique_ptr<StarterPrompts> prompts = MakeModalStarterPrompts();
    struct Case {
        ConversionReport report;
        QMessageBox::Icon icon;
    };
    // The first member of a report selects the icon: false gives Information and true gives
    // Warning. The second report has a path with HTML tags in its details, which must come back
    // unchanged.
    const Case cases[] = {
        {{false, "Conversion finished", "3 images converted, 0 skipped, 0 failed.", ""},
         QMessageBox::Information},
        {{true, "Conversion finished", "2 images converted, 0 skipped, 1 failed.",
          "Failed files:\n/in/<b>x</b>.png\n    truncated\n"},
         QMessageBox::Warning},
    };
    for (const Case& c : cases) {
        bool seen = false;
        WhenModalOpens([&](QWidget& modal) {
            seen = true;
            auto* box = qobject_cast<QMessageBox*>(&modal);
            ASSERT_NE(box, nullptr);
            EXPECT_EQ(box->parentWidget(), &owner);
            EXPECT_EQ(box->windowTitle(), c.report.caption);
            EXPECT_EQ(box->text(), c.report.text);
            // With Qt's default automatic format, text that looks like HTML would be rendered as
            // markup.
            EXPECT_EQ(box->textFormat(), Qt::PlainText);
            EXPECT_EQ(box->icon(), c.icon);
            EXPECT_EQ(box->detailedText(), c.report.details);
            // The button that Qt adds to show details is not a standard button, so the expected
            // value is Ok for both reports.
            EXPECT_EQ(box->standardButtons(), QMessageBox::Ok);
            box->button(QMessageBox::Ok)->click();
        });
        prompts->ShowConversionReport(owner, c.report);
        EXPECT_TRUE(seen) << c.report.text.toStdString();
    }
}
