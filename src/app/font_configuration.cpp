#include "font_configuration.h"

#include <fontconfig/fontconfig.h>

#include <cstdlib>

namespace fonts {

const char *ownConfiguration()
{
    return R"(<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">
<fontconfig>
  <dir>/usr/share/fonts</dir>
  <dir>/usr/local/share/fonts</dir>
  <dir prefix="xdg">fonts</dir>
  <dir>~/.fonts</dir>
  <cachedir>/var/cache/fontconfig</cachedir>
  <cachedir prefix="xdg">fontconfig</cachedir>
  <cachedir>~/.fontconfig</cachedir>

  <match target="pattern">
    <test qual="all" name="family" compare="not_eq"><string>sans-serif</string></test>
    <test qual="all" name="family" compare="not_eq"><string>serif</string></test>
    <test qual="all" name="family" compare="not_eq"><string>monospace</string></test>
    <edit name="family" mode="append_last"><string>sans-serif</string></edit>
  </match>
  <alias binding="same"><family>Arial</family><accept><family>Liberation Sans</family><family>Nimbus Sans</family></accept></alias>
  <alias binding="same"><family>Helvetica</family><accept><family>Liberation Sans</family><family>Nimbus Sans</family></accept></alias>
  <alias binding="same"><family>Times New Roman</family><accept><family>Liberation Serif</family><family>Nimbus Roman</family></accept></alias>
  <alias binding="same"><family>Times</family><accept><family>Liberation Serif</family><family>Nimbus Roman</family></accept></alias>
  <alias binding="same"><family>Courier New</family><accept><family>Liberation Mono</family><family>Nimbus Mono PS</family></accept></alias>
  <alias binding="same"><family>Courier</family><accept><family>Liberation Mono</family><family>Nimbus Mono PS</family></accept></alias>
  <alias><family>sans-serif</family><prefer><family>DejaVu Sans</family><family>Liberation Sans</family><family>Noto Sans</family></prefer></alias>
  <alias><family>serif</family><prefer><family>DejaVu Serif</family><family>Liberation Serif</family><family>Noto Serif</family></prefer></alias>
  <alias><family>monospace</family><prefer><family>DejaVu Sans Mono</family><family>Liberation Mono</family><family>Noto Sans Mono</family></prefer></alias>

  <match target="font">
    <edit name="antialias" mode="assign"><bool>true</bool></edit>
    <edit name="hinting" mode="assign"><bool>true</bool></edit>
    <edit name="hintstyle" mode="assign"><const>hintslight</const></edit>
    <edit name="lcdfilter" mode="assign"><const>lcddefault</const></edit>
  </match>

  <include ignore_missing="yes" prefix="xdg">fontconfig/fonts.conf</include>
</fontconfig>
)";
}

bool useOwnConfiguration()
{
    if (std::getenv("FONTCONFIG_FILE") || std::getenv("FONTCONFIG_PATH"))
        return false;
    FcConfig *config = FcConfigCreate();
    if (!config)
        return false;
    const auto *text = reinterpret_cast<const FcChar8 *>(ownConfiguration());
    if (!FcConfigParseAndLoadFromMemory(config, text, FcTrue) || !FcConfigBuildFonts(config)
        || !FcConfigSetCurrent(config)) {
        FcConfigDestroy(config);
        return false;
    }
    // The current configuration holds its own reference.
    FcConfigDestroy(config);
    return true;
}

} // namespace fonts
