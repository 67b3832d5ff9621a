#pragma once

// The five exports of a signing library, as the program calls them, and three that our own
// library adds, used when a library has them. Strings are 8-bit and zero-terminated; results
// are non-zero on success.

// Output buffer sizes of EUReadPrivateKey and EUProcessFile, in their order.
inline constexpr int EdsBufferSizes[6] = {1025, 15, 15, 65, 1025, 1025};
inline constexpr int EdsRecordSize = 16;

extern "C" {
using EUInitializeFn = int (*)();
using EUFinalizeFn = void (*)();
using EUGUIAndSettingsFn = int (*)();
using EUReadPrivateKeyFn = int (*)(char* info, char* serial1, char* serial2, char* name,
                                   char* issuer, void* record1, void* record2);
// mode -1 signs, 0 checks; dataInside -1 keeps the data inside the signature, 0 detached.
// After a failed check the last buffer holds the error text.
using EUProcessFileFn = int (*)(const char* source, const char* target, int mode, int reserved1,
                                int dataInside, int reserved2, char* b1, char* b2, char* b3,
                                char* b4, char* b5, char* errorText);
// The interface language, 1049 or 1058, for the library's texts and windows.
using EUSetLanguageFn = void (*)(int language);
// Checks and keeps the key file, its password and the CA files (one per line).
using EUStoreSettingsFn = int (*)(const char* keyFile, const char* password, const char* caFiles,
                                  char* errorText);
// The settings as "Name<TAB>value" lines; returns the size needed.
using EUSettingsTextFn = int (*)(char* text, int size);
}
