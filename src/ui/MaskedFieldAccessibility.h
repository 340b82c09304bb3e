#pragma once

// What assistive technology is told of a masked text field (a TextInput or TextField whose echo mode is
// not Normal). Qt Quick on its own hands out the field's real text, so any client of the accessibility
// bus could read a stored API key from the settings screens, and it drops the field's name, so a screen
// reader hears only the placeholder. Once installed, every text input's accessible interface is
// wrapped: while masked it says the field's `spokenName` (see MaskedField.qml) and gives out one mask
// character per character typed, never the text itself; otherwise it passes everything through.
namespace MaskedFieldAccessibility {

// Installs the interface factory. Call it once before the first window is shown; calling it again
// does nothing.
void install();

} // namespace MaskedFieldAccessibility
