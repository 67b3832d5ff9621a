/*
 * Loads a signing library at run time, resolves its C exports by name and turns their fixed char
 * buffers into QStrings. makeReady() is the gate: it finds the file, loads it and runs
 * EUInitialize, and the calls that read a key, process a file or handle settings expect it to have
 * succeeded. Those calls look up their export anew and give a failed or empty result when it is
 * absent. unload() undoes makeReady(), which can then be called again.
 */
#include "edslibrary.h"

#include "base/langtext.h"
#include "librarylocation.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <array>
#include <cstring>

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

// One trailing slash is dropped so that the join adds exactly one: "/opt/eds" and "/opt/eds/" give
// the same path. An empty folder gives the bare file name, which makeReady() then takes relative
// to the current folder.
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
        FPresent =
            (folder.isEmpty() || QFileInfo(folder).isDir()) && QFileInfo(filePath()).isFile();
    }
    return *FPresent;
}

// QLibrary::resolve() gives null for an unknown name, so callers test the pointer. It also loads
// the library by itself once a file name is set, without EUInitialize, which is why makeReady()
// has to come first. F must match the export's real signature, since the cast checks nothing.
template <typename F> F TEdsLibrary::entry(const char* name)
{
    return reinterpret_cast<F>(FLibrary.resolve(name));
}

namespace {

// Both halves of a bilingual text followed by the same detail in each language.
QString withDetail(const QString& text, const QString& ruLabel, const QString& ukLabel,
                   const QString& detail)
{
    // With text "A|B", labels "x:" and "y:" and detail "f", the halves become A, a line break, "x:
    // f" and B, a line break, "y: f". An empty label leaves the detail alone on its line.
    const auto half = [&](quint16 language, const QString& label) {
        return PickLangText(text, language) + u'\n' +
               (label.isEmpty() ? detail : label + u' ' + detail);
    };
    return half(LangRussian, ruLabel) + u'|' + half(LangUkrainian, ukLabel);
}

// strnlen stops at the buffer's size, so a buffer filled to its last byte without a zero is still
// read within bounds.
QString bufferText(const char* buffer, size_t size)
{
    return QString::fromUtf8(buffer, qsizetype(strnlen(buffer, size)));
}

} // namespace

void TEdsLibrary::tellLanguage()
{
    if (const auto setLanguage = entry<EUSetLanguageFn>("EUSetLanguage"))
        setLanguage(CurrentLanguage());
}

bool TEdsLibrary::makeReady()
{
    // Cleared first, so that a reason from an earlier try is not shown for a failure in
    // EUInitialize, which sets none.
    FLoadError.clear();
    if (!FLibrary.isLoaded()) {
        const QString file = QFileInfo(filePath()).absoluteFilePath();
        if (!isPresent()) {
            FLoadError = withDetail(EdsMissingText(), u"Искали:"_s, u"Шукали:"_s, file);
            return false;
        }
        // The absolute name keeps QLibrary from searching the system's library folders for a bare
        // one.
        FLibrary.setFileName(file);
        if (!FLibrary.load()) {
            FLoadError = withDetail(EdsLoadFailedText(), {}, {}, FLibrary.errorString());
            return false;
        }
    }
    // Loading and initialising are tracked apart: when EUInitialize fails, the library stays
    // loaded and the next call retries only this step.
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
    // EUFinalize is called only after a successful EUInitialize, and before the unloading, since
    // its address is not valid afterwards.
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
    tellLanguage();
    return settings ? settings() : 0;
}

TEdsLibrary::KeyReading TEdsLibrary::readPrivateKey()
{
    KeyReading reading;
    const auto read = entry<EUReadPrivateKeyFn>("EUReadPrivateKey");
    if (!read)
        return reading;
    tellLanguage();
    // 15 bytes hold the 14 characters of a "yyyymmddhhmmss" stamp and the closing zero. The zero
    // fill makes a buffer that the library leaves untouched read as empty text.
    std::array<char, 1025> info{};
    std::array<char, 15> serial1{};
    std::array<char, 15> serial2{};
    std::array<char, 65> name{};
    std::array<char, 1025> issuer{};
    std::array<char, EdsRecordSize> record1{};
    std::array<char, EdsRecordSize> record2{};
    reading.ok = read(info.data(), serial1.data(), serial2.data(), name.data(), issuer.data(),
                      record1.data(), record2.data()) != 0;
    reading.text = bufferText(info.data(), info.size());
    if (reading.ok) {
        reading.commonName = bufferText(name.data(), name.size());
        reading.issuer = bufferText(issuer.data(), issuer.size());
        reading.validFrom = bufferText(serial1.data(), serial1.size());
        reading.validTo = bufferText(serial2.data(), serial2.size());
    }
    return reading;
}

bool TEdsLibrary::canStoreSettings()
{
    return entry<EUStoreSettingsFn>("EUStoreSettings") != nullptr;
}

bool TEdsLibrary::storeSettings(const QString& keyFile, const QString& password,
                                const QStringList& caFiles, QString* error)
{
    const auto store = entry<EUStoreSettingsFn>("EUStoreSettings");
    if (!store)
        return false;
    tellLanguage();
    std::array<char, 1025> text{};
    QByteArray secret = password.toUtf8();
    // The encoded temporaries live only until the call returns, so the pointers are good for the
    // call itself and no longer.
    const int stored = store(QFile::encodeName(keyFile).constData(), secret.constData(),
                             caFiles.join(u'\n').toUtf8().constData(), text.data());
    // The UTF-8 copy of the password is overwritten as soon as the call ends, ahead of both
    // outcomes.
    secret.fill('\0');
    if (!stored && error)
        *error = bufferText(text.data(), text.size());
    return stored != 0;
}

QString TEdsLibrary::settingsText()
{
    const auto describe = entry<EUSettingsTextFn>("EUSettingsText");
    if (!describe)
        return {};
    // The first call passes no buffer and only asks for the size; the second fills a zeroed buffer
    // of that many bytes.
    QByteArray text(describe(nullptr, 0), '\0');
    describe(text.data(), int(text.size()));
    return bufferText(text.constData(), size_t(text.size()));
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
    tellLanguage();
    const int result = process(QFile::encodeName(source).constData(),
                               QFile::encodeName(target).constData(), mode, -1, dataInside, 0,
                               b1.data(), b2.data(), b3.data(), b4.data(), b5.data(), error.data());
    if (errorText) {
        error.back() = 0;
        *errorText = bufferText(error.data(), error.size());
    }
    return result;
}
