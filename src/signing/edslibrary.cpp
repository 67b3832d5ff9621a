/*
 * Drives a signing library that is loaded at run time and called through exports looked up by
 * name. makeReady() has to succeed before the signing, key and settings calls, since it sets the
 * file name, loads the file and runs the library's own start-up. unload() ends that state, and a
 * later makeReady() starts again. The bilingual texts hold Russian and Ukrainian parted by '|'.
 */
#include "edslibrary.h"

#include "librarylocation.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <array>

using namespace Qt::Literals::StringLiterals;

QString EdsMissingText()
{
    return u"Необходимо установить библиотеку цифровой электронной подписи|Потрібно встановити "
           u"бібліотеку цифрового електронного підпису"_s;
}

QString EdsLoadFailedText()
{
    return u"Не удалось загрузить библиотеку цифровой электронной подписи|Не вдалося завантажити "
           u"бібліотеку цифрового електронного підпису"_s;
}

QString EdsInitErrorText()
{
    return u"При инициализации библиотеки цифровой электронной подписи возникла ошибка|При "
           u"ініціалізації бібліотеки цифрового електронного підпису виникла помилка"_s;
}

QString EdsCaption()
{
    return u"Электронная цифровая подпись|Електронний цифровий підпис"_s;
}

QString TEdsLibrary::filePath() const
{
    QString folder = FFolder;
    if (folder.endsWith(u'/'))
        folder.chop(1);
    return folder.isEmpty() ? EdsLibraryFileName() : folder + u'/' + EdsLibraryFileName();
}

bool TEdsLibrary::isPresent()
{
    if (!FPresent) {
        QString folder = FFolder;
        if (folder.endsWith(u'/'))
            folder.chop(1);
        // An empty folder skips the folder test; the bare file name is then looked up in the
        // current folder.
        FPresent =
            (folder.isEmpty() || QFileInfo(folder).isDir()) && QFileInfo(filePath()).isFile();
    }
    return *FPresent;
}

template <typename F> F TEdsLibrary::entry(const char* name)
{
    // The cast checks nothing: F must match the export's real signature. An export that is not
    // found gives null, which callers test for.
    return reinterpret_cast<F>(FLibrary.resolve(name));
}

bool TEdsLibrary::makeReady()
{
    // Cleared first, so that a failed start-up does not show the reason of an earlier attempt.
    FLoadError.clear();
    if (!FLibrary.isLoaded()) {
        if (!isPresent()) {
            FLoadError = EdsMissingText();
            return false;
        }
        // The absolute path makes the loader open the very file isPresent() found; a bare name
        // would go through the system's search path.
        FLibrary.setFileName(QFileInfo(filePath()).absoluteFilePath());
        if (!FLibrary.load()) {
            FLoadError = EdsLoadFailedText();
            return false;
        }
    }
    // Tracked apart from loading: after a refused start the library stays loaded, and the next
    // call retries just this step.
    if (!FInitialized) {
        const auto init = entry<EUInitializeFn>("EUInitialize");
        if (!init || init() == 0)
            return false;
        FInitialized = true;
    }
    return true;
}

void TEdsLibrary::unload()
{
    if (!FLibrary.isLoaded())
        return;
    // Finalising has to come before unloading, while the library's code is still mapped, and is
    // skipped when start-up never succeeded.
    if (FInitialized)
        if (const auto finalize = entry<EUFinalizeFn>("EUFinalize"))
            finalize();
    FInitialized = false;
    FLibrary.unload();
}

int TEdsLibrary::initialize()
{
    return makeReady() ? 1 : 0;
}

int TEdsLibrary::guiAndSettings()
{
    const auto settings = entry<EUGUIAndSettingsFn>("EUGUIAndSettings");
    return settings ? settings() : 0;
}

int TEdsLibrary::readPrivateKey()
{
    const auto read = entry<EUReadPrivateKeyFn>("EUReadPrivateKey");
    if (!read)
        return 0;
    // The library writes into these buffers, so they must not be smaller than EdsBufferSizes says.
    // Their contents are dropped; just the result goes back.
    std::array<char, 1025> info{};
    std::array<char, 15> serial1{};
    std::array<char, 15> serial2{};
    std::array<char, 65> name{};
    std::array<char, 1025> issuer{};
    std::array<char, EdsRecordSize> record1{};
    std::array<char, EdsRecordSize> record2{};
    return read(info.data(), serial1.data(), serial2.data(), name.data(), issuer.data(),
                record1.data(), record2.data());
}

int TEdsLibrary::processFile(const QString& source, const QString& target, int mode, int dataInside,
                             QString* errorText)
{
    const auto process = entry<EUProcessFileFn>("EUProcessFile");
    if (!process)
        return 0;
    std::array<char, 1025> b1{};
    std::array<char, 15> b2{};
    std::array<char, 15> b3{};
    std::array<char, 65> b4{};
    std::array<char, 1025> b5{};
    std::array<char, 1025> error{};
    // The encoded names are temporaries that live until the end of this statement, which covers
    // the call.
    const int result = process(QFile::encodeName(source).constData(),
                               QFile::encodeName(target).constData(), mode, -1, dataInside, 0,
                               b1.data(), b2.data(), b3.data(), b4.data(), b5.data(), error.data());
    if (errorText) {
        // Ends the text inside the buffer even if the library filled it to the last byte.
        error.back() = 0;
        *errorText = QString::fromLocal8Bit(error.data());
    }
    return result;
}
