#pragma once

// Where this build put plemo-xlsread and where an install puts it (a small generated file,
// so that no other file's compile depends on the build folder).
extern const char* const XlsReaderBuildPath;
extern const char* const XlsReaderInstallPath;
