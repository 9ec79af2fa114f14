/*
 * Turns website-chat operations into single requests of the inbox API and reads the stored chats
 * that come back. The client methods only build a path and a body and await MensagensApi::pedir.
 * The functions of the namespace take JSON or bytes and return fresh values, filling in defaults
 * where the stored chat is silent; they share no state, so the accessors can be called in any
 * order on a chat that chatsDe yields. trocarLogo sends the bytes exactly as given, so a caller
 * that wants the small logo awaits reduzirLogo first.
 */
#include "mensagens/site/chat_do_site.h"

#include <QBuffer>
#include <QCoro/QCoroFuture>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QtConcurrent/QtConcurrentRun>

using namespace Qt::StringLiterals;

QCoro::Task<Json> ChatsDoSite::listar(SessaoDeMensagens sessao) {
    co_return co_await MensagensApi::pedir(std::move(sessao), u"GET"_s, u"/site"_s);
}

QCoro::Task<Json> ChatsDoSite::salvar(SessaoDeMensagens sessao, std::optional<QString> id, Json corpo) {
    if (!id)
        co_return co_await MensagensApi::pedir(std::move(sessao), u"POST"_s, u"/site"_s, std::move(corpo));
    const QString caminho = u"/site/"_s + MensagensApi::segmento(*id);
    co_return co_await MensagensApi::pedir(std::move(sessao), u"PATCH"_s, caminho, std::move(corpo));
}

QCoro::Task<> ChatsDoSite::apagar(SessaoDeMensagens sessao, QString id) {
    const QString caminho = u"/site/"_s + MensagensApi::segmento(id);
    co_await MensagensApi::pedir(std::move(sessao), u"DELETE"_s, caminho);
}

QCoro::Task<> ChatsDoSite::trocarLogo(SessaoDeMensagens sessao, QString id, QByteArray bytes) {
    const QString caminho = u"/site/"_s + MensagensApi::segmento(id) + u"/logo"_s;
    Json corpo = {{"dados", bytes.toBase64().toStdString()}};
    co_await MensagensApi::pedir(std::move(sessao), u"POST"_s, caminho, std::move(corpo));
}

QCoro::Task<> ChatsDoSite::tirarLogo(SessaoDeMensagens sessao, QString id) {
    const QString caminho = u"/site/"_s + MensagensApi::segmento(id) + u"/logo"_s;
    co_await MensagensApi::pedir(std::move(sessao), u"DELETE"_s, caminho);
}

namespace chat_do_site {

namespace {

// A group of the stored chat over its defaults; a group that is not an object reads as absent.
Json grupo(const Json& chat, const char* chave, Json padrao) {
    // The merge is one level deep: a stored key replaces the default's whole value. A stored
    // "rotulos" holding only "nome" therefore loses the default "email" and "telefone", and a
    // stored null replaces its default too. Keys the defaults do not know are kept.
    const Json* g = json::campo(chat, chave);
    if (g && g->is_object())
        for (auto it = g->begin(); it != g->end(); ++it)
            padrao[it.key()] = it.value();
    return padrao;
}

// A stored list of objects; anything else in it (or a value that is not a list) is left out.
Json listaDeObjetos(const Json& chat, const char* chave) {
    Json r = Json::array();
    const Json* l = json::campo(chat, chave);
    if (l && l->is_array())
        for (const Json& item : *l)
            if (item.is_object()) r.push_back(item);
    return r;
}

} // namespace

QList<Json> chatsDe(const Json& resposta) {
    QList<Json> r;
    const Json* l = json::campo(resposta, "chats");
    if (l && l->is_array())
        for (const Json& c : *l)
            if (c.is_object()) r << c;
    return r;
}

// "#FF8800" becomes 0xFF8800 and gives 255, 136, 0. With eight digits, as in "80FF8800", the top
// byte is ignored, and the short form "F80" is read as 0x000F80 rather than widened to six digits.
QColor _corDe(const QString& texto) {
    QString resto = texto;
    if (const qsizetype i = resto.indexOf(u'#'); i >= 0) resto.remove(i, 1);
    bool ok = false;
    // Read as a 64-bit number: more digits than that do not read, as any other failure.
    const quint64 valor = resto.toULongLong(&ok, 16);
    // A leading sign is refused by hand, so "+FF8800" gives the default colour instead of being
    // read as a number.
    if (!ok || resto.isEmpty() || resto.startsWith(u'+') || resto.startsWith(u'-'))
        return QColor(0x4F, 0x46, 0xE5);
    return QColor(int((valor >> 16) & 0xFF), int((valor >> 8) & 0xFF), int(valor & 0xFF));
}

// Each step that fails hands back the input, so the result alone does not tell a caller whether
// the logo was reduced. Empty input comes back empty.
QByteArray reduzirLogoAgora(const QByteArray& bytes) {
    QBuffer entrada;
    entrada.setData(bytes);
    if (!entrada.open(QIODevice::ReadOnly)) return bytes;
    QImageReader leitor(&entrada);
    // Must be set before read(), which is the call that applies it.
    leitor.setScaledSize(QSize(kLadoDaLogo, kLadoDaLogo));
    QImage quadro = leitor.read();
    if (quadro.isNull()) return bytes;
    // The size was already asked of the reader; this pass is for a frame that still arrives at
    // another size, so that the 256 x 256 result holds.
    if (quadro.size() != QSize(kLadoDaLogo, kLadoDaLogo))
        quadro = quadro.scaled(kLadoDaLogo, kLadoDaLogo, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    QByteArray png;
    QBuffer saida(&png);
    if (!saida.open(QIODevice::WriteOnly)) return bytes;
    QImageWriter escritor(&saida, "png");
    if (!escritor.write(quadro) || png.isEmpty()) return bytes;
    return png;
}

QCoro::Task<QByteArray> reduzirLogo(QByteArray bytes) {
    // The closure owns the bytes, so the pool thread does not depend on the caller's buffer.
    co_return co_await QtConcurrent::run([bytes = std::move(bytes)] { return reduzirLogoAgora(bytes); });
}

bool ativo(const Json& chat) {
    const Json* v = json::campo(chat, "ativo");
    // A missing key, a null, a 0 or the text "false" all leave the chat active, because only a
    // JSON boolean is looked at.
    return !(v && v->is_boolean() && !v->get<bool>());
}

QString modoDe(const Json& chat) {
    const Json* v = json::campo(chat, "modo");
    const QString m = v ? json::formaDeTexto(*v) : QString();
    return m.isEmpty() ? u"desligado"_s : m;
}

// The stored group is laid over the defaults first, so the day filter below sees either the stored
// "dias" or the default 0 to 4. A stored "dias" that is not a list ends as an empty list, not as
// the default days.
Json horarioDe(const Json& chat) {
    Json h = grupo(chat, "horario",
                   Json{{"ligado", false},
                        {"dias", Json::array({0, 1, 2, 3, 4})},
                        {"inicio", "09:00"},
                        {"fim", "18:00"},
                        {"fuso", "America/Sao_Paulo"}});
    // Days stored in another numeric form are truncated; anything else is dropped.
    Json dias = Json::array();
    if (h["dias"].is_array())
        for (const Json& d : h["dias"]) {
            if (!d.is_number()) continue;
            const double v = d.get<double>();
            // The range is tested before truncation: 4.0 gives 4 and 6.9 gives 6, while -0.5 and 7
            // are dropped. Order and duplicates stay as stored.
            if (v >= 0 && v < 7) dias.push_back(qint64(v));
        }
    h["dias"] = std::move(dias);
    return h;
}

Json configuracaoAvancadaDoSite(const std::optional<Json>& chat) {
    // A copy: nothing edited in the record reaches the caller's chat.
    const Json c = chat && chat->is_object() ? *chat : Json::object();
    Json notificacoes = grupo(c, "notificacoes", Json{{"modo", "humano"}});
    // Merged by hand because grupo would take a stored "silencio" whole: with only "inicio"
    // stored, the other four keys still get their defaults here. Unlike in horarioDe, the days are
    // not filtered.
    Json silencio = Json{{"ligado", false},
                         {"dias", Json::array({0, 1, 2, 3, 4, 5, 6})},
                         {"inicio", "22:00"},
                         {"fim", "08:00"},
                         {"fuso", "America/Sao_Paulo"}};
    if (const Json* s = json::campo(notificacoes, "silencio"); s && s->is_object())
        for (auto it = s->begin(); it != s->end(); ++it)
            silencio[it.key()] = it.value();
    // Comes after the loop because `s` points into `notificacoes`, and this assignment replaces
    // what it points to.
    notificacoes["silencio"] = std::move(silencio);
    Json prechat = grupo(c, "prechat",
                         Json{{"ligado", false},
                              {"nome_obrigatorio", false},
                              {"email", false},
                              {"email_obrigatorio", false},
                              {"telefone", false},
                              {"telefone_obrigatorio", false},
                              {"rotulos", {{"nome", ""}, {"email", ""}, {"telefone", ""}}},
                              {"consentimento_obrigatorio", false},
                              {"consentimento_texto", ""},
                              {"campos", Json::array()}});
    // Read back out of the merged group, so that "campos" is a list of objects whatever was stored
    // there.
    prechat["campos"] = listaDeObjetos(prechat, "campos");
    // The record has exactly these seven keys; anything else in the chat is left out of it.
    return Json{
        {"prechat", std::move(prechat)},
        {"notificacoes", std::move(notificacoes)},
        {"identidade",
         grupo(c, "identidade", Json{{"ligado", false}, {"obrigatoria", false}, {"tipo", "jwt"}})},
        {"departamentos", listaDeObjetos(c, "departamentos")},
        {"roteamento",
         grupo(c, "roteamento", Json{{"departamento_padrao", ""}, {"sem_equipe", "fila"}, {"email", ""}})},
        {"paginas", grupo(c, "paginas",
                          Json{{"permitidas", Json::array()},
                               {"bloqueadas", Json::array()},
                               {"ocultar_fora_horario", false}})},
        {"webhooks", listaDeObjetos(c, "webhooks")}};
}

} // namespace chat_do_site
