#pragma once

// Interface texts are written in Portuguese where they are used, and the Portuguese
// sentence is itself the key: `Idioma::texto` (short form `idioma::t`) gives it back
// unchanged for Portuguese, else looks it up in two constant tables in order
// (general, learning guide) for English, Spanish or Japanese, and
// falls back to the Portuguese text. Placeholders in braces are substituted by the
// caller after translating. What is chosen is the root's (`EscolhaDoIdioma`, below), reached
// at each call through where the root installs it at start-up. Interface thread only.

#include <QCoro/QCoroTask>
#include <QList>
#include <QLocale>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

class Idioma {
public:
    Idioma() = delete;

    // No allocation: Portuguese returns the text itself, a translation points into
    // the constant tables.
    static QString texto(const QString& portugues);
    // "pt", "en", "es" or "ja".
    static const QString& codigo();
    // pt_BR for Portuguese, else the language alone.
    static QLocale locale();
    static QList<QLocale> locaisSuportados();
    // The language picker's choices in order: "" (the device's language), "pt", "en", "es", "ja".
    static const std::vector<std::pair<QString, QString>>& nomes();

    // Where the chosen language is kept: the settings store gives its preference
    // "idioma" at start, so this layer needs nothing above it.
    struct Preferencia {
        const void* dono = nullptr;
        std::function<QString()> ler;
        std::function<QCoro::Task<>(QString)> gravar;
    };
    // Keeps the preference and applies its saved choice.
    static void iniciar(Preferencia preferencia);
    // A code the general table has becomes current; any other non-empty choice gives
    // Portuguese; the empty choice follows the device's locales.
    static void aplicar(const QString& escolha);
    // With the device's language chosen, applies it again and tells whether the
    // current code changed; with an explicit choice, does nothing.
    static bool revisar();
    // Saves the choice (when there is a preference) and applies it.
    static QCoro::Task<> trocar(QString escolha);

    // Called by the owner of the preference when it goes away.
    static void esquecerPreferencia(const void* dono);
    // Test-only: the device's locales, preferred first and the current one last,
    // instead of the system's; none restores the system's.
    static void definirLocaisDoAparelhoParaTeste(std::optional<QStringList> locais);
};

// What one run chose: the current code and its tables, where the choice is kept and, in tests,
// the device's locales. A fresh one is Portuguese, with no preference and the system's locales.
class EscolhaDoIdioma {
public:
    QString codigo = QStringLiteral("pt");
    // Index into the translated languages; -1 for Portuguese.
    int lingua = -1;
    Idioma::Preferencia preferencia;
    std::optional<QStringList> locaisDeTeste;
};


namespace idioma {

// Where the process keeps its choice; the root installs it once, at start-up, before any text
// is translated. With none installed every text stays in Portuguese and no choice is kept.
using Fonte = EscolhaDoIdioma& (*)();
void instalar(Fonte fonte);

QString t(const QString& portugues);

// The Portuguese text and its English, Spanish and Japanese forms (those the tables have),
// whatever the current language: for recognising a system's own text written in any of
// them, such as a stored failure written before the language changed.
QStringList formas(const QString& portugues);

// A label the project memory writes into the project's files, in the language of `codigo`
// ("pt", "en", "es", "ja"; the interface's by default), from the memory's own fixed table;
// a language without a form of the label, or a text that is none, gives the Portuguese.
QString rotuloDaMemoria(const QString& portugues, const QString& codigo);
QString rotuloDaMemoria(const QString& portugues);

// The title to show for a conversation: trimmed; blank or exactly "Nova conversa"
// gives the translated "Nova conversa".
QString tituloDaConversa(const QString& titulo);

} // namespace idioma
