#include "mensagens/registros_mensagens.h"

#include "core/base/relogio.h"
#include "core/texto/idioma.h"
#include "mensagens/conta_mensageiro.h"
#include "mensagens/site/moderacao_previa.h"

#include <QRegularExpression>
#include <cmath>

using namespace Qt::StringLiterals;

namespace registros_mensagens {

QString canalDe(const QString& conta_id) {
    const qsizetype i = conta_id.indexOf(u':');
    return i < 0 ? conta_id : conta_id.left(i);
}

QString textoDe(const Json& objeto, const char* chave) {
    if (!objeto.is_object()) return {};
    const Json* v = json::campo(objeto, chave);
    return v ? json::formaDeTexto(*v) : QString();
}

bool verdade(const Json& objeto, const char* chave) {
    if (!objeto.is_object()) return false;
    const Json* v = json::campo(objeto, chave);
    return v && v->is_boolean() && v->get<bool>();
}

// A number truncated to an integer; 0 for anything else (also NaN and out-of-range values).
qint64 truncado(const Json& objeto, const char* chave) {
    if (!objeto.is_object()) return 0;
    const Json* v = json::campo(objeto, chave);
    if (!v || !v->is_number()) return 0;
    if (v->is_number_integer()) {
        if (v->is_number_unsigned()) {
            const auto u = v->get<std::uint64_t>();
            return u > std::uint64_t(std::numeric_limits<qint64>::max()) ? 0 : qint64(u);
        }
        return v->get<qint64>();
    }
    const double d = v->get<double>();
    if (!std::isfinite(d) || std::fabs(d) >= 9.2e18) return 0;
    return qint64(std::trunc(d));
}

} // namespace registros_mensagens

namespace {

using registros_mensagens::textoDe;
using registros_mensagens::truncado;
using registros_mensagens::verdade;

const Json& objetoOuVazio(const Json& objeto, const char* chave) {
    static const Json vazio = Json::object();
    if (!objeto.is_object()) return vazio;
    const Json* v = json::campo(objeto, chave);
    return v && v->is_object() ? *v : vazio;
}

qint64 agora() {
    return relogio::agoraMs() / 1000;
}

qint64 restante(qint64 inicio, qint64 janela, std::optional<qint64> agoraS) {
    if (inicio < 1) return 0;
    const qint64 r = inicio + janela - agoraS.value_or(agora());
    return r > 0 ? r : 0;
}

} // namespace

// ---- MensagemMsg

MensagemMsg MensagemMsg::deDados(const QString& conta_id, const QString& conversa_id, const Json& dados,
                                 const QString& id, bool interna, bool minha, const QString& status,
                                 qint64 ts) {
    MensagemMsg m;
    m.conta_id = conta_id;
    m.conversa_id = conversa_id;
    m.id = id;
    m.ts = ts;
    m.minha = minha;
    m.interna = interna;
    m.status = status;
    m.origem = textoDe(dados, "origem");
    const Json* tipo = dados.is_object() ? json::campo(dados, "tipo") : nullptr;
    m.tipo = tipo ? json::formaDeTexto(*tipo) : u"text"_s;
    m.texto = textoDe(dados, "texto");
    m.midia_id = textoDe(dados, "midia_id");
    m.midia_mime = textoDe(dados, "midia_mime");
    m.midia_nome = textoDe(dados, "midia_nome");
    m.midia_miniatura = textoDe(dados, "midia_miniatura");
    m.midia_tamanho = truncado(dados, "midia_tamanho");
    m.voz = verdade(dados, "voz");
    m.erro = textoDe(dados, "erro");
    m.responde_a = textoDe(dados, "responde_a");
    m.reacao = textoDe(dados, "reacao");
    m.minha_reacao = textoDe(dados, "minha_reacao");
    m.por_id = textoDe(dados, "por_id");
    m.por_nome = textoDe(dados, "por_nome");
    m.pela_ia = verdade(dados, "pela_ia");
    m.autor_tipo = textoDe(dados, "autor_tipo");
    m.ocultada = verdade(dados, "ocultada");
    return m;
}

MensagemMsg MensagemMsg::deEvento(const Json& e) {
    MensagemMsg m;
    m.conta_id = textoDe(e, "conta");
    m.conversa_id = textoDe(e, "conversa");
    m.id = textoDe(e, "id");
    m.ts = truncado(e, "ts");
    m.minha = verdade(e, "minha");
    if (textoDe(e, "t") == u"nota") {
        m.interna = true;
        m.origem = u"nota"_s;
        m.tipo = u"nota"_s;
    } else {
        m.origem = textoDe(e, "origem");
        const Json* tipo = e.is_object() ? json::campo(e, "tipo") : nullptr;
        m.tipo = tipo ? json::formaDeTexto(*tipo) : u"text"_s;
    }
    m.texto = textoDe(e, "texto");
    m.status = textoDe(e, "status");
    m.responde_a = textoDe(e, "responde_a");
    const Json& midia = objetoOuVazio(e, "midia");
    m.midia_id = textoDe(midia, "id");
    m.midia_mime = textoDe(midia, "mime");
    m.midia_nome = textoDe(midia, "nome");
    m.midia_miniatura = textoDe(midia, "miniatura");
    m.midia_tamanho = truncado(midia, "tamanho");
    m.voz = verdade(midia, "voz");
    const Json& por = objetoOuVazio(e, "por");
    m.por_id = textoDe(por, "id");
    m.por_nome = textoDe(por, "nome");
    m.pela_ia = verdade(e, "pela_ia");
    m.autor_tipo = textoDe(e, "autor_tipo");
    m.ocultada = verdade(e, "ocultada");
    return m;
}

Json MensagemMsg::dadosJson() const {
    return Json{{"origem", json::js(origem)},
                {"tipo", json::js(tipo)},
                {"texto", json::js(texto)},
                {"midia_id", json::js(midia_id)},
                {"midia_mime", json::js(midia_mime)},
                {"midia_nome", json::js(midia_nome)},
                {"midia_miniatura", json::js(midia_miniatura)},
                {"midia_tamanho", midia_tamanho},
                {"voz", voz},
                {"erro", json::js(erro)},
                {"responde_a", json::js(responde_a)},
                {"reacao", json::js(reacao)},
                {"minha_reacao", json::js(minha_reacao)},
                {"por_id", json::js(por_id)},
                {"por_nome", json::js(por_nome)},
                {"pela_ia", pela_ia},
                {"autor_tipo", json::js(autor_tipo)},
                {"ocultada", ocultada}};
}

QString MensagemMsg::autorEfetivo() const {
    if (autor_tipo == u"visitante" || autor_tipo == u"ia" || autor_tipo == u"humano") return autor_tipo;
    if (pela_ia || origem == u"ia") return u"ia"_s;
    if (origem == u"webhook") return u"visitante"_s;
    if (conta_id.startsWith(u"site:") && origem == u"site") return u"visitante"_s;
    return minha ? u"humano"_s : u"visitante"_s;
}

bool MensagemMsg::conteudoOcultado() const {
    if (ocultada) return true;
    if (conta_id.startsWith(u"site:") && autorEfetivo() == u"visitante")
        return moderacao_previa::previaImpropriaDoVisitante(texto);
    return false;
}

QString MensagemMsg::previa() const {
    if (conteudoOcultado()) return idioma::t(u"Mensagem ocultada (conteúdo impróprio)"_s);
    static const QMap<QString, QString> emojis{
        {u"image"_s, u"📷"_s},   {u"video"_s, u"🎬"_s},    {u"audio"_s, u"🎤"_s},   {u"document"_s, u"📄"_s},
        {u"sticker"_s, u"🙂"_s}, {u"location"_s, u"📍"_s}, {u"contacts"_s, u"👤"_s}};
    if (!texto.isEmpty()) {
        const QString emoji = emojis.value(tipo);
        return emoji.isEmpty() ? texto : emoji + u' ' + texto;
    }
    if (tipo == u"image") return u"📷 Foto"_s;
    if (tipo == u"video") return u"🎬 Vídeo"_s;
    if (tipo == u"audio") return u"🎤 Áudio"_s;
    if (tipo == u"document") return u"📄 "_s + (midia_nome.isEmpty() ? u"Documento"_s : midia_nome);
    if (tipo == u"sticker") return u"Figurinha"_s;
    return u"Mensagem"_s;
}

// ---- ConversaMsg

ConversaMsg ConversaMsg::nova(const QString& conta_id, const QString& conversa_id) {
    ConversaMsg c;
    c.conta_id = conta_id;
    c.conversa_id = conversa_id;
    return c;
}

Json ConversaMsg::metaJson() const {
    Json rotulos = Json::array();
    for (const QString& e : etiquetas)
        rotulos.push_back(json::js(e));
    Json j{{"nome_perfil", json::js(nome_perfil)},
           {"nome_agenda", json::js(nome_agenda)},
           {"origem_site", json::js(origem_site)},
           {"previa", json::js(previa)},
           {"previa_minha", previa_minha},
           {"previa_autor", json::js(previa_autor)},
           {"previa_por_id", json::js(previa_por_id)},
           {"previa_por_nome", json::js(previa_por_nome)},
           {"estado", json::js(estado)},
           {"acompanhada", acompanhada},
           {"arquivada_site", arquivada_site},
           {"revisao_site", revisao_site},
           {"exclusao_site_ate", exclusao_site_ate},
           {"departamento", json::js(departamento)},
           {"foto", json::js(foto)},
           {"etiquetas", rotulos},
           {"spam", spam},
           {"rascunho", json::js(rascunho)},
           {"fixada_local", json::js(fixada_local)}};
    if (perfil_visitante) j["perfil_visitante"] = perfil_visitante->toJson();
    if (sugestao_ia) j["sugestao_ia"] = *sugestao_ia;
    return j;
}

QString ConversaMsg::canal() const {
    return registros_mensagens::canalDe(conta_id);
}

QString ConversaMsg::nome() const {
    static const QRegularExpression visitante(QStringLiteral("^Visitante ([0-9A-Fa-f]{4})$"));
    static const QRegularExpression gerado(QStringLiteral("^v[0-9a-f]{8,}$"));
    static const QRegularExpression digitos(QStringLiteral("^[0-9]+$"));
    const QString agenda = nome_agenda.trimmed();
    if (!agenda.isEmpty()) return agenda;
    const QString c = canal();
    const QString perfil = nome_perfil.trimmed();
    if (c == u"site") {
        if (const auto m = visitante.match(perfil); m.hasMatch())
            return idioma::t(u"Visitante"_s) + u' ' + m.captured(1).toUpper();
    }
    if (!perfil.isEmpty() && !(c == u"site" && gerado.match(perfil).hasMatch())) return perfil;
    if (c == u"site") return idioma::t(u"Visitante"_s) + u' ' + conversa_id.right(4).toUpper();
    if (c == u"instagram") return u"Instagram"_s;
    if (c == u"messenger") return u"Messenger"_s;
    if (c == u"line") return u"LINE"_s;
    if (c == u"telegram") return u"Telegram"_s;
    return digitos.match(conversa_id).hasMatch() ? u'+' + conversa_id : conversa_id;
}

QString ConversaMsg::iniciais() const {
    QString limpo;
    for (const QChar c : nome())
        if (c.isLetterOrNumber() || c == u' ') limpo += c;
    static const QRegularExpression digitos(QStringLiteral("^[0-9]+$"));
    QStringList palavras;
    for (const QString& p : limpo.split(u' ', Qt::SkipEmptyParts))
        if (!digitos.match(p).hasMatch()) palavras << p;
    if (palavras.isEmpty()) return u"#"_s;
    QString r = palavras.first().left(1);
    if (palavras.size() >= 2) r += palavras.last().left(1);
    return r.toUpper();
}

QString ConversaMsg::nomeComOrigem(const ContaMensageiro* conta) const {
    static const QRegularExpression visitante(QStringLiteral("^Visitante [0-9A-Fa-f]{4}$"));
    static const QRegularExpression gerado(QStringLiteral("^v[0-9a-f]{8,}$"));
    const QString origem = conta ? conta->origem(origem_site) : origem_site;
    const QString perfil = nome_perfil.trimmed();
    const bool generico =
        nome_agenda.trimmed().isEmpty() &&
        (perfil.isEmpty() || visitante.match(perfil).hasMatch() || gerado.match(perfil).hasMatch());
    if (canal() == u"site" && generico && !origem.isEmpty()) return nome() + u" · " + origem;
    return nome();
}

QString ConversaMsg::previaComAutor(const QString& eu) const {
    if (previa.isEmpty()) return {};
    const bool site = canal() == u"site";
    if (site && moderacao_previa::previaImpropriaDoVisitante(previa))
        return idioma::t(u"Mensagem ocultada (conteúdo impróprio)"_s);
    if (previa_autor == u"ia") return u"🤖 "_s + idioma::t(u"IA"_s) + u": " + previa;
    if (previa_autor != u"humano") {
        if (!previa_autor.isEmpty() || !previa_minha || site) return previa;
    }
    QString autor;
    if (previa_por_id.isEmpty() || previa_por_id == eu)
        autor = idioma::t(u"Você"_s);
    else
        autor = previa_por_nome.isEmpty() ? idioma::t(u"Equipe"_s) : previa_por_nome;
    return autor + u": " + previa;
}

qint64 ConversaMsg::janelaS(std::optional<qint64> agoraS) const {
    return restante(ultima_entrada_em, 86'400, agoraS);
}

qint64 ConversaMsg::humanoS(std::optional<qint64> agoraS) const {
    return restante(ultima_entrada_em, 604'800, agoraS);
}
