// The font configuration the program reads at start: the system's, the very
// files fontconfig reads for every other program of the desktop (its
// `fonts.conf`, the rule files it includes, the user's own; FONTCONFIG_FILE
// and FONTCONFIG_PATH as fontconfig takes them), so that every text, the
// file chooser, the web views and the printed documents get the fonts the
// system chooses, whatever fonts the machine has.
//
// Reading it is the largest single step before the first screen. fontconfig's
// own first reading (FcInit) also reads every template of `conf.avail`, used
// or not, for the descriptions that `fc-conflist` lists; about a third of the
// reading on Debian, and nothing that chooses a font. The program reads the
// configuration without them.
#pragma once

namespace fonts {

// Makes the system's configuration, read as above with its fonts listed
// from the caches, the current one, before anything reads fonts. False when
// it cannot be read that way; whoever asks fontconfig first then reads it
// the usual way (FcInit).
bool useSystemConfiguration();

} // namespace fonts
