#pragma once
// Fonts from the system: fontconfig resolves a face name to a file, FreeType renders it.
#include <memory>

#include "platform/Font.h"

namespace zentrove {

std::unique_ptr<FontSource> makeSystemFontSource();

}  // namespace zentrove
