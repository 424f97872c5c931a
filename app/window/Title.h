#pragma once
// The window's title, which is also the caption of each of its message boxes.

#include "platform/Messages.h"

namespace zentrove {

// TRANSLATORS: the window's title; translate the date, keep the rest.
constexpr const char* kTitle = trNoop("Zentrove - September 25, 2019 (version 2.15)");

}  // namespace zentrove
