/*
 * Builds the icon from an SVG in Qt's resource system.
 */
#include "StarterIcon.h"

QIcon StarterIcon() { return QIcon(QStringLiteral(":/launcher/Pixmill_Starter.svg")); }
