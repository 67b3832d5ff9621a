#pragma once

// The shared data module: created before the main window and destroyed after it. It reads
// the section "common" (interface language, IMFX folder, documents zoom) when created,
// writes it back when destroyed, and switches Qt's own texts to the interface language.
class TDirCommon
{
public:
    TDirCommon();  // DataModuleCreate
    ~TDirCommon(); // DataModuleDestroy

    TDirCommon(const TDirCommon&) = delete;
    TDirCommon& operator=(const TDirCommon&) = delete;

    // Switches the translations of Qt's own texts (the localizer) to a language.
    static void SetLocalizerLocale(unsigned short language);
};

// The one shared data module while it exists, none otherwise.
TDirCommon* DirCommon();
