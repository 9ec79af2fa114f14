/*
 * Converts media records to their stored JSON form and back, filtering the addresses they carry.
 * Reading rejects the whole medium only when the value is not an object or its source is unusable;
 * a bad thumbnail or origin is merely blanked. Writing drops inline and ephemeral content.
 */
#include "core/registros/midias_ferramenta.h"

#include <QBuffer>
#include <QCoro/QCoroFuture>
#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QSaveFile>
#include <QSet>
#include <QUrl>
#include <QtConcurrent/QtConcurrentRun>

using namespace Qt::StringLiterals;

namespace {

// The longest source kept; longer ones are inline data that slipped past the scheme check.
constexpr qsizetype limiteDaFonte = 8'192;

bool caminhoDeDrive(const QString& s) {
    return s.size() >= 3 && s[0].isLetter() && s[0].unicode() < 128 && s[1] == u':' &&
           (s[2] == u'/' || s[2] == u'\\');
}

// A local path, a file or web address, or a drive path.
bool referenciaAceita(const QString& s) {
    // Tested before QUrl, which would take the "C" of "C:/fotos/a.png" for a scheme and have it
    // refused below.
    if (caminhoDeDrive(s)) return true;
    const QUrl url(s, QUrl::TolerantMode);
    if (!url.isValid()) return false;
    const QString esquema = url.scheme().toLower();
    // No scheme means a plain local path; others, "data" included, are refused.
    return esquema.isEmpty() || esquema == "file"_L1 || esquema == "http"_L1 || esquema == "https"_L1;
}

// A web address with a host and no user information, in its normalised form.
QString origemAceita(const QString& s) {
    if (s.isEmpty()) return {};
    const QUrl url(s, QUrl::TolerantMode);
    if (!url.isValid()) return {};
    const QString esquema = url.scheme().toLower();
    if (esquema != "http"_L1 && esquema != "https"_L1) return {};
    if (url.authority().isEmpty() || url.host().isEmpty() || !url.userInfo().isEmpty()) return {};
    return url.toString(QUrl::FullyEncoded);
}

bool verdadeiro(const Json& o, const char* chave) {
    auto it = o.find(chave);
    return it != o.end() && it->is_boolean() && it->get<bool>();
}

} // namespace

bool MidiaDaAcao::persistivel() const {
    return !efemera && !fonte.startsWith("data:"_L1);
}

// A medium that cannot be persisted is still written, with an empty fonte and no miniatura key;
// fromJson then refuses it because of the empty source. The efemera flag itself is not written.
Json MidiaDaAcao::toJson() const {
    const bool guarda = persistivel();
    Json o = Json::object();
    o["fonte"] = json::js(guarda ? fonte : QString());
    if (guarda && !miniatura.startsWith("data:"_L1)) o["miniatura"] = json::js(miniatura);
    o["mime"] = json::js(mime);
    o["nome"] = json::js(nome);
    o["origem"] = json::js(origem);
    o["sensivel"] = sensivel;
    return o;
}

std::optional<MidiaDaAcao> MidiaDaAcao::fromJson(const Json& valor) {
    if (!valor.is_object()) return std::nullopt;
    auto texto = [&](const char* chave) {
        const Json* v = json::campo(valor, chave);
        return v ? json::formaDeTexto(*v) : QString();
    };
    MidiaDaAcao m;
    m.fonte = texto("fonte");
    // Length is checked before the address is parsed; exactly 8192 characters still pass.
    if (m.fonte.isEmpty() || m.fonte.size() > limiteDaFonte || !referenciaAceita(m.fonte))
        return std::nullopt;
    const QString miniatura = texto("miniatura");
    m.miniatura = referenciaAceita(miniatura) ? miniatura : QString();
    // An absent or null mime leaves the struct's default in place.
    if (const Json* v = json::campo(valor, "mime"); v && !v->is_null()) m.mime = json::formaDeTexto(*v);
    m.nome = texto("nome");
    m.origem = origemAceita(texto("origem"));
    m.efemera = verdadeiro(valor, "efemera");
    // Ephemeral media always count as sensitive, so efemera has to be read first.
    m.sensivel = verdadeiro(valor, "sensivel") || m.efemera;
    return m;
}
