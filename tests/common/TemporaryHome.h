#pragma once

#include <string>

// Points HOME and XDG_CONFIG_HOME at a new folder under /tmp, with the folders a desktop account has, so that
// processors scanning the user preset folder and file choosers keep off the real one. Returns the folder, or
// an empty string when it cannot be made.
std::string useTemporaryHome();
