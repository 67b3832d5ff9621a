#pragma once

#include <QString>

// Where the signature library is looked for when the settings name no existing folder.
QString DefaultEdsLibraryFolder();
