#pragma once
// The window's title, which is also the caption of each of its message boxes.

namespace zentrove {

constexpr const char* kTitle = "Zentrove - September 25, 2019 (version 2.15)";

}  // namespace zentrove
