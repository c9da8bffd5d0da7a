/*
 * Sets the application's name, version and icon and then runs the launcher dialog. The name has to
 * be set before InitInstance, which passes it on to find the remembered choices.
 */
#include "CPixmill_StarterApp.h"

#include "CPixmill_StarterDlg.h"
#include "ProgramMemory.h"
#include "StarterIcon.h"

CPixmill_StarterApp::CPixmill_StarterApp(int& argc, char** argv) : m_Application(argc, argv) {
    QApplication::setApplicationName(QStringLiteral("Pixmill_Starter"));
    QApplication::setApplicationVersion(QStringLiteral("2.0.0.1"));
    QApplication::setDesktopFileName(QStringLiteral("Pixmill_Starter"));
    QApplication::setWindowIcon(StarterIcon());
}

int CPixmill_StarterApp::InitInstance() {
    // Declared before the dialog and so destroyed after it, because the dialog holds only a raw
    // pointer.
    const std::unique_ptr<ProgramMemory> memory =
        ProgramMemory::ForProgram(QApplication::applicationName(), QApplication::arguments());
    CPixmill_StarterDlg dialog(MakeModalStarterPrompts(), platform::ProgramSearch::ForThisProcess(),
                               memory.get());
    dialog.exec();
    return 0;
}
