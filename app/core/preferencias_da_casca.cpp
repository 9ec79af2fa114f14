/*
 * Keeps the desktop shell's preferences in one INI file, with every getter and setter going
 * through the single QSettings object of prefs, so a value just set is what the next read returns.
 * Getters replace a missing or unusable value with a fixed default.
 */
#include "core/preferencias_da_casca.h"

#include "core/json.h"
#include "plataforma/pastas.h"

#include <QSettings>

namespace preferencias_da_casca {

namespace {
QSettings& prefs() {
    // A new object per call would re-read the file; one per process keeps reads cheap.
    static QSettings s(pastas::noSuporte(QStringLiteral("preferencias.ini")), QSettings::IniFormat);
    return s;
}
// An absent key gives an invalid QVariant and so the default; a stored false still wins over a
// default of true.
bool lerBool(const char* chave, bool padrao) {
    const QVariant v = prefs().value(QLatin1String(chave));
    return v.isValid() ? v.toBool() : padrao;
}
} // namespace

bool fecharNaBandeja() {
    return lerBool("fechar_na_bandeja", true);
}
void setFecharNaBandeja(bool valor) {
    prefs().setValue(QStringLiteral("fechar_na_bandeja"), valor);
}
bool avisosDesktop() {
    return lerBool("avisos_desktop", true);
}
bool ocultarConteudoDosAvisos() {
    return lerBool("avisos_ocultar_conteudo", false);
}
bool pulaBoasVindas() {
    return lerBool("pula_boasvindas", false);
}

// "1.25" gives 1.25, while "0", "-2" and "abc" all give 1.0.
double fontScale() {
    bool ok = false;
    const double v = prefs().value(QStringLiteral("font_scale")).toDouble(&ok);
    return ok && v > 0 ? v : 1.0;
}

// The match is exact, so "Dark" gives "system".
QString theme() {
    const QString t = prefs().value(QStringLiteral("theme")).toString();
    return t == u"light" || t == u"dark" ? t : QStringLiteral("system");
}

// Text that does not parse, or parses to something other than an array, counts as 0.
int quantidadeDeProvedores() {
    const auto lista = json::tentarLer(prefs().value(QStringLiteral("providers")).toString());
    return lista && lista->is_array() ? int(lista->size()) : 0;
}

bool iniciarComSistema() {
    return lerBool("sinapse-iniciar-sistema", false);
}
void setIniciarComSistema(bool valor) {
    prefs().setValue(QStringLiteral("sinapse-iniciar-sistema"), valor);
}

void _gravarParaTeste(const QString& chave, const QVariant& valor) {
    if (valor.isValid())
        prefs().setValue(chave, valor);
    else
        prefs().remove(chave);
}

} // namespace preferencias_da_casca
