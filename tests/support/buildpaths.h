#pragma once

// Where this build put the programs and files the tests run. The paths are compiled into one
// small generated file (buildpaths.cpp in the build folder), so that no test file changes with
// the folder of the build and the compiler cache serves them to a clone in another folder.
namespace BuildPaths {
extern const char* const plemo;
extern const char* const plemoctl;
extern const char* const plemoServer;
extern const char* const eucustom;
extern const char* const lockholder;
extern const char* const officepeer;
// The system's python3 and the script that writes the test workbooks with it.
extern const char* const python;
extern const char* const makeWorkbooks;
} // namespace BuildPaths
