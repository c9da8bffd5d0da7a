/*
 * Starts the filter editor and returns its result as exit code.
 */
#include "CPixmill_FilterEditorApp.h"

int main(int argc, char** argv) {
    return CPixmill_FilterEditorApp().Run(argc, argv);
}
