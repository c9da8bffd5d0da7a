/*
 * Sets the application's identity, then opens the editor dialog with its store of remembered
 * choices and blocks until it closes.
 */
#include "CPixmill_FilterEditorApp.h"

#include <QApplication>
#include <QIcon>

#include "CPixmill_FilterEditorDlg.h"
#include "ProgramMemory.h"

int CPixmill_FilterEditorApp::Run(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(
        QString::fromLatin1(CPixmill_FilterEditorDlg::kApplicationTitle));
    QApplication::setApplicationDisplayName(QStringLiteral("Pixmill Filter File Editor"));
    QApplication::setApplicationVersion(QStringLiteral("2.0.0.1"));
    QApplication::setOrganizationName(QStringLiteral("Pixmill"));
    QApplication::setDesktopFileName(QStringLiteral("Pixmill_FilterEditor"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/Pixmill_FilterEditor.svg")));

    // Built after the name is set, because that name is passed in here.
    const std::unique_ptr<ProgramMemory> memory =
        ProgramMemory::ForProgram(QApplication::applicationName(), QApplication::arguments());
    // The dialog keeps a plain pointer to memory, so memory is declared first and destroyed last.
    // The null first argument selects the default prompts.
    CPixmill_FilterEditorDlg dialog(nullptr, memory.get());
    dialog.exec();  // the window's result does not matter: the program ends with it
    return 0;
}
