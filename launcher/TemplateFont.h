#pragma once

class QWidget;

// Gives a dialog built from a template the template's 8-point font in the desktop's own
// family. The template's controls were measured for a narrow font; where a text of the dialog
// would not fit its control in this family, the font is condensed just enough that every text
// fits (to 75 % of its width at most), so that no position or size has to change.
void ApplyTemplateFont(QWidget& dialog);
