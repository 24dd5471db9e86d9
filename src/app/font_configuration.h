// The font configuration the program reads at start: its own, small one,
// instead of the system's set of rule files (a few dozen of them, whose
// reading was the largest single step before the first screen). It still
// finds every installed font, so the file chooser, the web views and the
// printed documents find the same fonts as before.
#pragma once

namespace fonts {

// The configuration's text: the system's font folders and caches, the
// user's own configuration, the generic families, the common metric
// aliases and the rendering settings the program's texts are drawn with.
const char *ownConfiguration();

// Makes the program's own configuration the current one, before anything
// reads fonts. Leaves the system's in place when FONTCONFIG_FILE or
// FONTCONFIG_PATH is set (whoever set it wants that one) or when the own
// one cannot be read; false then.
bool useOwnConfiguration();

} // namespace fonts
