/*
 * Loads Qt's translation from the resources and swaps it for the one installed before; any
 * language but Ukrainian gets the Russian file. Loading comes first, so a failure leaves the
 * earlier translator in place.
 */
#include "guitranslations.h"

#include "langtext.h"

#include <QCoreApplication>
#include <QTranslator>

#include <memory>

using namespace Qt::Literals::StringLiterals;

namespace {
std::unique_ptr<QTranslator> installed;
}

bool ApplyGuiTranslations(quint16 language)
{
    auto translator = std::make_unique<QTranslator>();
    const QString file = language == LangUkrainian ? u"qtbase_uk"_s : u"qtbase_ru"_s;
    if (!translator->load(file, u":/translations"_s))
        return false;
    if (installed)
        QCoreApplication::removeTranslator(installed.get());
    QCoreApplication::installTranslator(translator.get());
    // The application does not own an installed translator, so it has to be kept alive here.
    installed = std::move(translator);
    return true;
}
