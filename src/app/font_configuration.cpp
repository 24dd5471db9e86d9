#include "font_configuration.h"

#include <fontconfig/fontconfig.h>

namespace fonts {

namespace {

// A configuration that names no cache folder gets fontconfig's defaults
// and a warning from FcInit: it is left to FcInit.
bool namesACacheFolder(FcConfig *config)
{
    FcStrList *folders = FcConfigGetCacheDirs(config);
    if (!folders)
        return false;
    const bool named = FcStrListNext(folders) != nullptr;
    FcStrListDone(folders);
    return named;
}

} // namespace

bool useSystemConfiguration()
{
    FcConfig *config = FcConfigCreate();
    if (!config)
        return false;
    // A null name is the default file, found as FcInit finds it.
    if (!FcConfigParseAndLoad(config, nullptr, FcTrue) || !namesACacheFolder(config) || !FcConfigBuildFonts(config)
        || !FcConfigSetCurrent(config)) {
        FcConfigDestroy(config);
        return false;
    }
    // The current configuration holds its own reference.
    FcConfigDestroy(config);
    return true;
}

} // namespace fonts
