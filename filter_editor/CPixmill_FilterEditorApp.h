#pragma once

// The filter editor program: sets up the application and runs the editor window modally; the
// program ends when the window does. The window remembers its image folder and script file from
// one run to the next, unless the program is started with --no-remember.
class CPixmill_FilterEditorApp {
public:
    // Returns the process exit status.
    int Run(int argc, char** argv);
};
