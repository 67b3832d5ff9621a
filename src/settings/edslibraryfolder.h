#pragma once

#include <QString>

// The folder "EDS" beside the program: where the signing library is looked for when neither
// the settings nor the system name a folder. The settings and the signing bridge both use it.
QString DefaultEdsLibraryFolder();
