/*
 * Builds the application object and exits with what InitInstance returns.
 */
#include "CPixmill_StarterApp.h"

int main(int argc, char** argv) {
    CPixmill_StarterApp app(argc, argv);
    return app.InitInstance();
}
