#pragma once

// The filter editor program: sets up the application and runs the editor window modally; the
// program ends when the window does. Neither reads nor writes any settings.
class CPixmill_FilterEditorApp {
public:
    // Returns the process exit status.
    int Run(int argc, char** argv);
};
