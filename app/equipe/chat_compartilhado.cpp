#include "equipe/chat_compartilhado.h"

#include "core/base/assincrono.h"
#include "core/base/relogio.h"
#include "core/portas/conta_de_sync.h"
#include "core/portas/contexto_da_conta_api.h"
#include "core/rede/transport_erro.h"
#include "core/registros/ids.h"
#include "core/texto/idioma.h"
#include "data/db.h"
#include "data/store.h"
#include "equipe/equipe_estado.h"
#include "sync/zu_sync.h"

#include <QHash>

using namespace Qt::StringLiterals;

namespace {
constexpr QStringView kPrefixoDaSala = u"sala_";
constexpr QStringView kPrefixoDaCopia = u"eq_";

QCoro::Task<> avisarPresenca(QString sala) {
    Json corpo = Json::object();
    corpo["digitando"] = true;
    auto pedido = EquipeApi::pedir("POST", u"/sala/"_s + ZuSync::segmento(sala) + u"/presenca"_s, corpo);
    co_await std::move(pedido);
}

// The account a piece of room work started under: nothing is written once it changed.
class ContaDaSala {
public:
    ContaDaSala() : _captura(_contexto.capturar()), _geracao(Store::instance().geracaoContaLocal()) {}
    bool assinada() const { return !_captura.idDaConta.isEmpty(); }
    bool mesma() const { return _contexto.atual(_captura) && Store::instance().geracaoContaLocal() == _geracao; }
    const QString& conta() const { return _captura.idDaConta; }
    const QString& provedor() const { return _captura.idDoProvedor; }

private:
    ContextoDaContaApi _contexto;
    ContextoDaContaApi::Captura _captura;
    qint64 _geracao;
};

QString textoDe(const Json& mapa, const char* chave) {
    const Json* v = json::campo(mapa, chave);
    return v ? json::formaDeTexto(*v) : QString();
}

qint64 inteiroDe(const Json& mapa, const char* chave) {
    const Json* v = json::campo(mapa, chave);
    return v && v->is_number() ? v->get<qint64>() : 0;
}

bool verdadeiro(const Json& mapa, const char* chave) {
    const Json* v = json::campo(mapa, chave);
    return v && v->is_boolean() && v->get<bool>();
}

Json autorDe(const Message& m) {
    const std::optional<AutorDaMensagem> a = m.autor();
    return a && a->mapa().is_object() ? a->mapa() : Json::object();
}

// The text part of a copy: always for an answer or a notice, only when not empty otherwise.
QList<ContentPart> partesDaCopia(const QString& texto, bool comVazio) {
    QList<ContentPart> partes;
    if (comVazio || !texto.isEmpty()) partes << ContentPart::text(texto);
    return partes;
}
} // namespace

ChatCompartilhado& ChatCompartilhado::instance() {
    static ChatCompartilhado c;
    return c;
}

void ChatCompartilhado::reiniciarParaTeste() {
    _ultimoDigitandoMs = 0;
}

std::optional<QString> ChatCompartilhado::salaDe(const QString& conversaId) const {
    if (!conversaId.startsWith(kPrefixoDaSala)) return std::nullopt;
    const QString sala = conversaId.mid(kPrefixoDaSala.size());
    if (sala.isEmpty()) return std::nullopt;
    return sala;
}

QCoro::Task<std::optional<Conversation>> ChatCompartilhado::garantirConversa(QString sala, QString dono) {
    const ContaDaSala conta;
    if (!conta.assinada() || sala.isEmpty()) co_return std::nullopt;
    const QString id = kPrefixoDaSala.toString() + sala;
    std::optional<Conversation> espelho = co_await Db::instance().getConversation(id);
    if (!conta.mesma()) co_return std::nullopt;
    if (!espelho) {
        const qint64 agora = app_state::nowMs();
        Conversation c(id, u"Conversa compartilhada"_s, conta.provedor(), u"Lumora"_s, agora, agora, dono);
        c.tituladaPorIa = true;
        c.sincroniza = false;
        co_await Db::instance().upsertConversation(c);
        if (!conta.mesma()) co_return std::nullopt;
    }
    try {
        auto puxando = sincronizar(sala);
        co_await std::move(puxando);
    } catch (const std::exception& e) {
        qWarning().noquote() << u"[equipe] a sala não abriu: "_s + QString::fromUtf8(e.what());
        co_return std::nullopt;
    }
    if (!conta.mesma()) co_return std::nullopt;
    espelho = co_await Db::instance().getConversation(id);
    if (!conta.mesma()) co_return std::nullopt;
    co_return espelho;
}

QCoro::Task<bool> ChatCompartilhado::sincronizar(QString sala) {
    const ContaDaSala conta;
    auto pedido =
        EquipeApi::pedir("GET", u"/sala/"_s + ZuSync::segmento(sala) + u"?desde=0&espera=0&limite=2000"_s);
    Json resposta = co_await std::move(pedido);
    if (!conta.mesma()) co_return false;
    auto aplicando = aplicar(sala, std::move(resposta));
    co_return co_await std::move(aplicando);
}

QCoro::Task<bool> ChatCompartilhado::aplicar(QString sala, Json resposta) {
    const ContaDaSala conta;
    const QString conversaId = kPrefixoDaSala.toString() + sala;
    std::optional<Conversation> conversa = co_await Db::instance().getConversation(conversaId);
    if (!conta.mesma() || !conversa) co_return false;
    QList<Message> locais = co_await Db::instance().listMessages(conversaId);
    if (!conta.mesma()) co_return false;

    QHash<QString, qsizetype> porSid;
    QHash<QString, qsizetype> porId;
    qint64 maisNova = 0;
    for (qsizetype i = 0; i < locais.size(); ++i) {
        const Message& m = locais[i];
        porId.insert(m.id, i);
        const QString sid = textoDe(autorDe(m), "sid");
        if (!sid.isEmpty()) porSid.insert(sid, i);
        if (m.status != QLatin1String(models::statusNaFila)) maisNova = std::max(maisNova, m.createdAt);
    }
    const auto localDe = [&](const QString& sid, const QString& cid) -> Message* {
        qsizetype i = porSid.value(sid, -1);
        if (i < 0 && !cid.isEmpty()) i = porId.value(cid, -1);
        if (i < 0) i = porId.value(kPrefixoDaCopia.toString() + sid, -1);
        return i < 0 ? nullptr : &locais[i];
    };

    bool alterou = false;
    const Json vazio = Json::array();
    const Json* mensagens = json::campo(resposta, "mensagens");
    for (const Json& rm : (mensagens && mensagens->is_array()) ? *mensagens : vazio) {
        if (!rm.is_object()) continue;
        const QString sid = textoDe(rm, "id");
        if (sid.isEmpty()) continue;
        const QString tipo = textoDe(rm, "tipo");
        const QString estado = json::campo(rm, "estado") ? textoDe(rm, "estado") : u"ok"_s;
        const qint64 ordem = inteiroDe(rm, "ordem");
        Message* local = localDe(sid, textoDe(rm, "cid"));
        if (estado == u"na_fila") continue;
        if (verdadeiro(rm, "apagada") || (estado == u"cancelado" && local && local->naFila())) {
            if (local) {
                const QString apagar = local->id;
                porSid.remove(sid);
                co_await Db::instance().excluirMensagem(apagar);
                if (!conta.mesma()) co_return false;
                alterou = true;
            }
            continue;
        }
        if (estado == u"cancelado") continue;
        const QString texto = textoDe(rm, "texto");
        const bool ia = tipo == u"ia";
        const bool aviso = tipo == u"sistema";

        if (!local) {
            qint64 quando = inteiroDe(rm, "criada_em") * 1000;
            if (maisNova >= quando) quando = maisNova + 1;
            Message m(kPrefixoDaCopia.toString() + sid, conversaId, ia ? u"assistant"_s : aviso ? u"system"_s : u"user"_s,
                      partesDaCopia(texto, ia || aviso), quando, quando);
            Json autor = Json::object();
            if (!ia && !aviso) {
                autor["id"] = json::utf8(textoDe(rm, "autor_id"));
                autor["nome"] = json::utf8(textoDe(rm, "autor_nome"));
                autor["foto"] = json::utf8(textoDe(rm, "autor_foto"));
            }
            autor["sid"] = json::utf8(sid);
            if (ia) autor["ia"] = true;
            if (aviso) autor["aviso"] = true;
            autor["ordem"] = ordem;
            m.definirAutor(autor);
            if (ia) {
                const Json* extra = json::campo(rm, "extra");
                if (extra && extra->is_object()) m.model = textoDe(*extra, "modelo");
            }
            if (estado == u"recusado") {
                m.status = QString::fromLatin1(models::statusFalhou);
                m.error = u"sem_cota"_s;
            }
            co_await Db::instance().upsertMessage(m);
            if (!conta.mesma()) co_return false;
            locais << m;
            porSid.insert(sid, locais.size() - 1);
            porId.insert(m.id, locais.size() - 1);
            maisNova = quando;
            alterou = true;
            continue;
        }

        // A copy already here: the room's text, ids and outcome win.
        bool alterada = false;
        Json autor = autorDe(*local);
        if (textoDe(autor, "sid") != sid || (ordem > 0 && inteiroDe(autor, "ordem") != ordem)) {
            autor["sid"] = json::utf8(sid);
            if (ordem > 0) autor["ordem"] = ordem;
            local->definirAutor(autor);
            alterada = true;
        }
        if ((!ia || !texto.isEmpty()) && texto != local->text()) {
            QList<ContentPart> partes = partesDaCopia(texto, false);
            for (const ContentPart& p : std::as_const(local->parts))
                if (p.type() != u"text") partes << p;
            local->parts = partes;
            alterada = true;
        }
        if (!ia && !aviso && local->naFila() && estado == u"ok") {
            local->status = QString::fromLatin1(models::statusConcluida);
            local->createdAt = maisNova + 1;
            alterada = true;
        } else if (estado == u"recusado" && local->status != QLatin1String(models::statusFalhou)) {
            local->status = QString::fromLatin1(models::statusFalhou);
            local->error = u"sem_cota"_s;
            alterada = true;
        }
        if (alterada) {
            local->updatedAt = app_state::nowMs();
            const Message guardar = *local;
            co_await Db::instance().upsertMessage(guardar);
            if (!conta.mesma()) co_return false;
            alterou = true;
        }
        maisNova = std::max(maisNova, local->createdAt);
    }

    const Json* mapa = json::campo(resposta, "sala");
    const QString nome = mapa && mapa->is_object() ? textoDe(*mapa, "nome").trimmed() : QString();
    if (alterou || (!nome.isEmpty() && nome != conversa->title)) {
        if (!nome.isEmpty()) conversa->title = nome;
        conversa->updatedAt = app_state::nowMs();
        const Conversation guardar = *conversa;
        co_await Db::instance().upsertConversation(guardar);
        if (!conta.mesma()) co_return false;
    }
    Q_EMIT mudou();
    co_return alterou;
}

QCoro::Task<> ChatCompartilhado::levarAFila(QString conversaId, Message mensagem, Json eu) {
    const std::optional<QString> sala = salaDe(conversaId);
    if (!sala) co_return;
    const ContaDaSala conta;
    Json corpo = Json::object();
    corpo["texto"] = json::utf8(mensagem.text());
    corpo["cid"] = json::utf8(mensagem.id);
    corpo["executor"] = "cliente";
    corpo["anexos"] = Json::array();
    Json resposta;
    try {
        auto pedido =
            EquipeApi::pedir("POST", u"/sala/"_s + ZuSync::segmento(*sala) + u"/mensagens"_s, corpo, 45'000);
        resposta = co_await std::move(pedido);
    } catch (const std::exception& e) {
        if (!conta.mesma()) co_return;
        const auto* llm = dynamic_cast<const LlmException*>(&e);
        mensagem.status = QString::fromLatin1(models::statusFalhou);
        mensagem.error = llm ? llm->mensagem : idioma::t(u"Sem conexão com a conversa compartilhada. Tente de novo."_s);
        mensagem.updatedAt = app_state::nowMs();
    }
    if (!conta.mesma()) co_return;
    if (mensagem.status == QLatin1String(models::statusFalhou)) {
        co_await Db::instance().upsertMessage(mensagem);
        Q_EMIT mudou();
        co_return;
    }
    Json autor = autorDe(mensagem);
    for (auto it = eu.begin(); it != eu.end(); ++it)
        autor[it.key()] = it.value();
    autor["sid"] = json::utf8(textoDe(resposta, "id"));
    autor["fid"] = json::utf8(textoDe(resposta, "fila_id"));
    mensagem.definirAutor(autor);
    mensagem.updatedAt = app_state::nowMs();
    co_await Db::instance().upsertMessage(mensagem);
    if (!conta.mesma()) co_return;
    try {
        auto puxando = sincronizar(*sala);
        co_await std::move(puxando);
    } catch (const std::exception& e) {
        // The prompt is in the room; the next pull shows where it stands.
        qWarning().noquote() << u"[equipe] a sala não respondeu depois do envio: "_s + QString::fromUtf8(e.what());
    }
    Q_EMIT mudou();
}

void ChatCompartilhado::digitando(const std::optional<QString>& conversaId) {
    if (!conversaId) return;
    const std::optional<QString> sala = salaDe(*conversaId);
    if (!sala) return;
    const qint64 agora = relogio::agoraMs();
    // Whole seconds since the last report must be above 2.
    if ((agora - _ultimoDigitandoMs) / 1000 <= 2) return;
    _ultimoDigitandoMs = agora;
    assincrono::soltar(avisarPresenca(*sala), u"[equipe] presenca: "_s);
}
