/*
 * Turns a server job record into what the screens show, and names the local files. The record is
 * read through `textoDoMembro` and `numeroDoMembro`, which treat a missing or wrongly typed member
 * as absent, so each reader falls back to a default instead of throwing. Nothing is kept between
 * calls apart from the compiled id pattern, and only the folder function touches the disk.
 */
#include "core/video/video_gerado.h"

#include "core/projetos/casa_lumora.h"
#include "core/texto/idioma.h"

#include <QDir>
#include <QRegularExpression>
#include <cmath>

using namespace Qt::StringLiterals;

namespace video_gerado {

QString pastaDosVideosGerados() {
    // The folder is created again on each call, so one deleted while the program runs comes back
    // with the next path asked for.
    const QString pasta = casa_lumora::pastaLocalDaBiblioteca(u"videos/gerados"_s);
    QDir().mkpath(pasta);
    return pasta;
}

QString nomeDoVideoGerado(const QString& idDoTrabalho) {
    return u"video-gerado-"_s + idDoTrabalho.left(8) + u".mp4"_s;
}

QString nomeParaSalvar(const QString& idDoTrabalho) {
    return u"video-lumora-"_s + idDoTrabalho.left(8) + u".mp4"_s;
}

// A number is accepted as well, so "estado": 3 reads as "3"; null, booleans, arrays and objects
// read as empty, just like a missing member.
QString textoDoMembro(const Json& registro, const char* chave) {
    if (!registro.is_object()) return {};
    const Json* v = json::campo(registro, chave);
    if (!v) return {};
    if (v->is_string()) return json::qs(*v);
    if (v->is_number()) return json::formaDeTexto(*v);
    return {};
}

std::optional<double> numeroDoMembro(const Json& registro, const char* chave) {
    if (!registro.is_object()) return std::nullopt;
    const Json* v = json::campo(registro, chave);
    if (!v || !v->is_number()) return std::nullopt;
    return v->get<double>();
}

// An "estado" that is present but empty counts as "fila" too.
QString estadoDoVideo(const Json& registro) {
    const QString estado = textoDoMembro(registro, "estado");
    return estado.isEmpty() ? u"fila"_s : estado;
}

bool videoTerminou(const Json& registro) {
    const QString e = textoDoMembro(registro, "estado");
    return e == u"pronto" || e == u"erro" || e == u"cancelado" || e == u"expirado";
}

double proporcaoDoVideo(const Json& registro) {
    const QString formato = textoDoMembro(registro, "formato");
    if (formato == u"9:16") return 9.0 / 16.0;
    if (formato == u"1:1") return 1.0;
    return 16.0 / 9.0;
}

int larguraMaximaDoVideo(const Json& registro) {
    const QString formato = textoDoMembro(registro, "formato");
    if (formato == u"9:16") return 230;
    if (formato == u"1:1") return 300;
    return 380;
}

QString tituloDaFaseDoVideo(const Json& registro) {
    QString fase = textoDoMembro(registro, "fase");
    if (fase.isEmpty()) fase = textoDoMembro(registro, "estado");
    if (fase.isEmpty()) fase = u"fila"_s;
    const auto posicao = numeroDoMembro(registro, "posicao");
    // Converting NaN or infinity to an integer is undefined, hence the check. Fractions are cut:
    // 2.7 gives 2, while 0.5 gives 0 and reads as an unknown position.
    const qint64 n = posicao && std::isfinite(*posicao) ? static_cast<qint64>(*posicao) : 0;
    if (fase == u"fila") {
        // The number goes in after translation, so the catalogue needs a single text for all
        // positions; position 3 gives "3º na fila" in the source language.
        if (n > 1) return idioma::t(u"{n}º na fila"_s).replace(u"{n}"_s, QString::number(n));
        if (n == 1) return idioma::t(u"Próximo da fila"_s);
        return idioma::t(u"Aguardando informação da fila"_s);
    }
    if (fase == u"esperando_placa") return idioma::t(u"Esperando a placa"_s);
    if (fase == u"finalizando") return idioma::t(u"Finalizando o vídeo"_s);
    if (fase == u"pronto") return idioma::t(u"Vídeo pronto"_s);
    if (fase == u"cancelado") return idioma::t(u"Vídeo cancelado"_s);
    if (fase == u"expirado") return idioma::t(u"Vídeo expirado"_s);
    if (fase == u"erro") return idioma::t(u"O vídeo não saiu"_s);
    // A phase not listed above, including one the server adds later, still gets a title.
    return idioma::t(u"Gerando o vídeo"_s);
}

bool idSeguro(const QString& id) {
    static const QRegularExpression padrao(u"^[A-Za-z0-9_-]{1,128}$"_s);
    return padrao.match(id).hasMatch();
}

} // namespace video_gerado
