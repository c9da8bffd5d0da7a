#pragma once

#include <QApplication>

// The launcher program: sets up the application and runs the launcher window modally, with the
// choices of the last run unless started with --no-remember. The program ends when the window
// does; its result is not looked at.
class CPixmill_StarterApp {
public:
    CPixmill_StarterApp(int& argc, char** argv);

    // Runs the window; returns the program's exit status.
    int InitInstance();

private:
    QApplication m_Application;
};
