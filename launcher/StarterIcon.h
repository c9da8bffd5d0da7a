#pragma once

#include <QIcon>

// The launcher's application icon (resource IDR_MAINFRAME), drawn from its SVG at any size.
QIcon StarterIcon();
