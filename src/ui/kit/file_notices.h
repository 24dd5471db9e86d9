// The texts of the notices about a saved file, for the models that tell
// them as well as the kit's flows that show them (section_flows).
#pragma once

#include <QString>

namespace section {

// The file is saved at path but no application could open it.
QString notOpenedText(const QString &path);

} // namespace section
