// The look of the program's own pop-up menus (a label's "Copier", the web
// views' menu): white, dark text, the entry under the pointer on a pale
// grey. Set on the menu itself, it holds whatever its parents' style sheets
// say (a label's transparent background would otherwise reach its menu).
#pragma once

#include <QString>

namespace theme {
QString menuStyleSheet();
} // namespace theme
