// Plan mode of a conversation and the life of a written plan, bound to the account a plan
// request was built for.

#include "core/app_state/plano/plano_da_conversa.h"

#include "core/app_state/conta/dono_local.h"
#include "core/app_state/envio/fila_de_envio.h"
#include "core/app_state/servicos.h"
#include "core/base/assincrono.h"
#include "core/base/erros.h"
#include "core/espelho/espelho.h"
#include "core/fila_prompts/app_fila.h"
#include "core/fila_prompts/fila_compartilhada.h"
#include "core/permissoes/modo_plano.h"
#include "core/permissoes/permissoes.h"
#include "core/registros/ids.h"
#include "core/texto/idioma.h"
#include "core/texto/texto_traduzivel.h"
#include "data/db.h"
#include "runtime_oficial/runtime_oficial.h"

#include <QCryptographicHash>
#include <QRegularExpression>

PlanoDaConversa::PlanoDaConversa(AnfitriaoDoPlano& anfitriao, QObject* pai)
    : QObject(pai), _anfitriao(anfitriao) {}

// Sets the mode directly, with none of definirModoPlano's checks and without emitting `mudou`.
void PlanoDaConversa::definirModoPlanoParaTeste(const QString& conversaId, bool ligado) {
    if (ligado)
        _conversasEmModoPlano.insert(conversaId);
    else
        _conversasEmModoPlano.remove(conversaId);
}

// Compares the current account with the conversation's normalised owner and, when `esperada` is
// given, with the account the caller saw earlier. Returns the current account so that a caller can
// keep it for a later comparison.
QString PlanoDaConversa::conferirContaDoPlano(const Conversation& conversa,
                                        const std::optional<QString>& esperada) const {
    const QString atual = _anfitriao.contaDasConversas();
    if (atual != app_state::normalizarDono(conversa.conta) || (esperada && *esperada != atual))
        throw ErroDeEstado(idioma::t(QStringLiteral("A conta mudou durante o envio.")));
    return atual;
}

QCoro::Task<> PlanoDaConversa::definirModoPlano(QString conversaId, bool ligado) {
    // Turning the mode off needs no checks, so it works even for a conversation that could no
    // longer turn it on. The signal goes out only when the mode was really on.
    if (!ligado) {
        if (_conversasEmModoPlano.remove(conversaId)) Q_EMIT mudou();
        co_return;
    }
    const std::optional<Conversation> conversa = _anfitriao.conversaNaTela(conversaId);
    if (!conversa || conversa->zu || _anfitriao.ehCompartilhada(conversa->id) ||
        conversa->origem == u"Agentes encontrados")
        throw ErroDeEstado(idioma::t(
            QStringLiteral("Modo Plano está disponível em conversas individuais com ferramentas locais.")));
    conferirContaDoPlano(*conversa);
    // Only a provider that uses an official account is asked about plan support, and the answer
    // also depends on whether the conversation works in a remote project. A conversation without a
    // provider passes.
    if (const auto perfil = _anfitriao.provedorDaConversa(*conversa); perfil && perfil->usaContaOficial()) {
        const bool remoto = _anfitriao.mcpEmProjetoRemoto(*conversa);
        if (!runtime_oficial::runtimeOficialSuportaPlano(perfil->runtimeId, remoto))
            throw ErroDeEstado(runtime_oficial::mensagemRuntimePlanoIndisponivel(perfil->runtimeId));
    }
    // Tested after the refusals, so a repeated request still throws when the conversation has
    // become unsuitable; otherwise it ends without a second signal.
    if (_conversasEmModoPlano.contains(conversaId)) co_return;
    _conversasEmModoPlano.insert(conversaId);
    Q_EMIT mudou();
}

// ---- The life of a written plan

namespace {

// Kept untranslated; `recusar` translates it at the moment of throwing.
const QString& naoSincroniza() {
    static const QString t = TEXTO_TRADUZIVEL(QStringLiteral("Não foi possível sincronizar o plano."));
    return t;
}

// Being noreturn, it lets callers dereference an optional right after the test that refuses an
// empty one.
[[noreturn]] void recusar(const QString& texto) {
    throw ErroDeEstado(idioma::t(texto));
}

QString sha256(const QByteArray& bytes) {
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

// An empty owner matches nothing, not even a conversation that has no account, so the plan
// operations that check through here need a local owner.
bool doDono(const Conversation& c, const QString& dono) {
    return !dono.isEmpty() && app_state::normalizarDono(c.conta) == dono;
}

// Each of the two caches is emptied whole when it grew past this before an insertion.
constexpr qsizetype kLimiteDosCaches = 4'000;

} // namespace

// The text is hashed exactly as it stands: a single added space or line break gives another
// revision.
QString app_state::hashDoPlano(const QString& texto) {
    return sha256(texto.toUtf8());
}

bool app_state::ehIdDeAprovacao(const QString& texto) {
    static const QRegularExpression forma(QStringLiteral("^[A-Za-z0-9._:-]{20,180}$"));
    return forma.match(texto).hasMatch();
}

bool app_state::planoJaTemResposta(const QList<Message>& mensagens, const Message& execucao) {
    QHash<QString, const Message*> porId;
    for (const Message& m : mensagens)
        porId.insert(m.id, &m);
    for (const Message& m : mensagens) {
        if (m.role != u"assistant") continue;
        // The ids already visited end the walk when parent links form a loop.
        QSet<QString> vistos{m.id};
        std::optional<QString> pai = m.parentId;
        while (pai && !vistos.contains(*pai)) {
            // The id is compared before the parent is looked up, so `execucao` need not be in the
            // list. With request E, tool message T under E and answer A under T, the walk from A
            // goes to T and then E, and answers true.
            if (*pai == execucao.id) return true;
            vistos.insert(*pai);
            const Message* p = porId.value(*pai);
            // A parent that is not in the list ends this chain only; the next assistant message is
            // still tried.
            if (!p) break;
            pai = p->parentId;
        }
    }
    return false;
}

QCoro::Task<> PlanoDaConversa::conferirDonoDoPlano(QString conversaId) {
    // The owner is taken before the database wait and compared again after it, so a change of
    // account during the read is refused even when the row belongs to the earlier owner.
    const QString dono = _anfitriao.contaDasConversas();
    const std::optional<Conversation> c = co_await servicos::db().getConversation(conversaId);
    if (!c || !doDono(*c, dono) || _anfitriao.contaDasConversas() != dono)
        recusar(TEXTO_TRADUZIVEL(QStringLiteral("Referência bloqueada.")));
}

// Takes a snapshot of owner, provider and account id, then calls `conferir` around its waits, so
// that whatever it sends or stores belongs to that snapshot. The remote id comes from the row,
// from a lookup on the account or from mirroring the conversation, and is stored before the record
// is returned.
QCoro::Task<ClienteDoPlano> PlanoDaConversa::clienteDoPlano(QString conversaId) {
    const QString dono = _anfitriao.contaDasConversas();
    const std::optional<ProviderProfile> perfil = _anfitriao.provedorDaSincronia();
    std::optional<Conversation> conversa = co_await servicos::db().getConversation(conversaId);
    if (!perfil || !conversa || !conversa->sincroniza || !doDono(*conversa, dono) ||
        !_anfitriao.contaConectada())
        recusar(naoSincroniza());
    const QString contaId = _anfitriao.idDaConta();
    const QString chave = co_await _anfitriao.chaveDoPerfil(perfil->id);

    PlanoDaConversa* estado = this;
    // Reads the row again and returns it, so `conversa` is replaced with fresh data at each check.
    // The lambda is itself a coroutine that uses its captures after a wait; it has to stay a named
    // local of this function, which keeps those captures alive.
    const auto conferir = [estado, conversaId, dono, perfil, contaId]() -> QCoro::Task<Conversation> {
        const std::optional<Conversation> c = co_await servicos::db().getConversation(conversaId);
        const std::optional<ProviderProfile> agora = estado->_anfitriao.provedorDaSincronia();
        if (estado->_anfitriao.contaDasConversas() != dono || !agora || agora->id != perfil->id ||
            agora->baseUrl != perfil->baseUrl || !estado->_anfitriao.contaConectada() ||
            estado->_anfitriao.idDaConta() != contaId || !c || !c->sincroniza || !doDono(*c, dono))
            recusar(TEXTO_TRADUZIVEL(QStringLiteral("A conta mudou durante o envio.")));
        co_return *c;
    };
    // The key was fetched across a wait; this check comes before the client is built with it.
    conversa = co_await conferir();
    const ZuSync cliente(perfil->baseUrl, chave, ZuSync::limitePadraoMs);

    QString remoto;
    const QString guardado = conversa->remoteId.value_or(QString()).trimmed();
    const std::optional<ProviderProfile> daConversa = _anfitriao.provedorDaConversa(*conversa);
    // On a sync provider the conversation may already exist on the account. A stored id is taken
    // as it is; otherwise the account is asked for a confirmed link, and no link leaves `remoto`
    // empty, which is refused further down.
    if (daConversa && daConversa->zuSync) {
        if (!guardado.isEmpty()) {
            remoto = guardado;
        } else {
            conversa = co_await conferir();
            const QString identidade = app_state::identidadeDoEspelho(*conversa);
            remoto = (co_await cliente.vinculoConfirmado(identidade)).value_or(QString());
        }
    } else {
        // A conversation of another provider is mirrored on the account first.
        const QList<Message> todas = co_await servicos::db().listMessages(conversaId);
        QList<Message> mensagens;
        qsizetype caracteres = 0;
        // Other roles are not mirrored and do not count towards the limits.
        for (const Message& m : todas)
            if (m.role == u"user" || m.role == u"assistant") {
                mensagens << m;
                caracteres += m.text().size();
            }
        // Exactly 400 messages and 1,000,000 characters still pass; the 401st message refuses. The
        // test stands before this branch's first request, so a conversation that is too large is
        // never partly sent.
        if (mensagens.size() > 400 || caracteres > 1'000'000) recusar(naoSincroniza());
        // The client id is the local id only for a first mirror. A conversation that already has a
        // remote copy must use the client id of that copy, which may differ, and a copy without
        // one is refused.
        QString clientId = conversa->id;
        if (!guardado.isEmpty()) {
            conversa = co_await conferir();
            const ZuConversation copia = co_await cliente.get(guardado);
            conversa = co_await conferir();
            clientId = copia.clientId.trimmed();
            if (clientId.isEmpty()) recusar(naoSincroniza());
        }
        conversa = co_await conferir();
        // Only the text of each message travels, under its remote id. Times go from milliseconds
        // to whole seconds: 1999 becomes 1.
        Json lista = Json::array();
        for (const Message& m : mensagens)
            lista.push_back({{"id", json::js(_anfitriao.idRemotoDaMensagem(*conversa, m))},
                             {"role", json::js(m.role)},
                             {"content", json::js(m.text())},
                             {"created_at", m.createdAt / 1000}});
        Json corpo = {{"client_id", json::js(clientId)}};
        if (!guardado.isEmpty()) corpo["remote_id"] = json::js(guardado);
        corpo["title"] = json::js(conversa->title);
        corpo["model"] = json::js(conversa->model);
        corpo["messages"] = std::move(lista);
        const Json resposta = co_await cliente.garantirConversaDoPlano(corpo);
        // An answer without a textual `conversation_id` leaves `remoto` empty and ends in the
        // refusal below.
        if (const Json* id = json::campo(resposta, "conversation_id"); id && id->is_string())
            remoto = json::qs(*id);
    }
    conversa = co_await conferir();
    remoto = remoto.trimmed();
    if (remoto.isEmpty()) recusar(naoSincroniza());
    // A remote conversation may be linked to one local conversation only; if another row already
    // holds this id, linking it here would mix the two.
    if (const std::optional<Conversation> outra = co_await servicos::db().byRemoteId(remoto);
        outra && outra->id != conversaId)
        recusar(naoSincroniza());
    if (remoto != guardado) {
        // The upsert writes the whole row, so it starts from a row read just now; using the older
        // copy would undo changes made during the requests.
        conversa = co_await conferir();
        conversa->remoteId = remoto;
        const Conversation ligada = *conversa;
        co_await servicos::db().upsertConversation(ligada);
        // The open copy gets the id too, or a later save of that copy could write the row back
        // without it.
        _anfitriao.editarConversaAberta(conversaId, [&](Conversation& c) { c.remoteId = remoto; });
    }
    conversa = co_await conferir();
    conversa->remoteId = remoto;
    ClienteDoPlano feito{cliente, dono, contaId, *conversa, perfil->id};
    co_return feito;
}

// The database is read first and the live values are compared after that wait, so the result holds
// at the moment of return. A conversation meanwhile linked to another remote id, or with sync
// turned off, counts as a mismatch too.
QCoro::Task<> PlanoDaConversa::revalidarSincroniaDoPlano(ClienteDoPlano r) {
    const std::optional<Conversation> c = co_await servicos::db().getConversation(r.conversa.id);
    const std::optional<ProviderProfile> perfil = _anfitriao.provedorDaSincronia();
    if (_anfitriao.contaDasConversas() != r.conta || !_anfitriao.contaConectada() ||
        _anfitriao.idDaConta() != r.contaId || !perfil || perfil->id != r.provedorId ||
        perfil->baseUrl != r.cliente.baseUrl() || !c || !c->sincroniza || !doDono(*c, r.conta) ||
        c->remoteId.value_or(QString()) != r.conversa.remoteId.value_or(QString()))
        recusar(naoSincroniza());
}

// The record is checked on both sides of the request: the first check avoids asking for the wrong
// account, the second discards an answer that arrived after a change.
QCoro::Task<Json> PlanoDaConversa::lerPlanoDoTurno(QString conversaId, QString mensagemRemota) {
    const ClienteDoPlano cliente = co_await clienteDoPlano(conversaId);
    co_await revalidarSincroniaDoPlano(cliente);
    const QString remoto = cliente.conversa.remoteId.value_or(QString());
    const Json lido = co_await cliente.cliente.lerPlanoDoTurno(remoto, mensagemRemota);
    co_await revalidarSincroniaDoPlano(cliente);
    co_return lido;
}

// Walks all messages in order and sends one request for each that has plan metadata not yet pushed
// in its present form. The digest is remembered only when the whole step succeeded, so a throw
// midway leaves the remaining messages to the next call, while those already sent are skipped.
QCoro::Task<> PlanoDaConversa::sincronizarMetadadosDePlano(QString conversaId) {
    const ClienteDoPlano r = co_await clienteDoPlano(conversaId);
    const QString remoto = r.conversa.remoteId.value_or(QString());
    const QList<Message> todas = co_await servicos::db().listMessages(conversaId);
    int ordinal = -1;
    for (const Message& m : todas) {
        if (m.role != u"user" && m.role != u"assistant") continue;
        // Counted before messages without metadata are skipped, because the ordinal is the place
        // among all user and assistant messages, from 0. For user, system, assistant the ordinals
        // are 0, none and 1.
        ++ordinal;
        Json partes = Json::array();
        for (const ContentPart& p : m.parts)
            if (p.type() == u"plano" || p.type() == u"mencao" || p.type() == u"plano_aprovado")
                partes.push_back(
                    {{"type", json::js(p.type())}, {"text", json::js(p.text().value_or(QString()))}});
        if (partes.empty()) continue;
        co_await revalidarSincroniaDoPlano(r);
        if (_anfitriao.contaDasConversas() != r.conta)
            recusar(TEXTO_TRADUZIVEL(QStringLiteral("A conta mudou durante o envio.")));
        // The key names account, provider, address, remote conversation and message, so a push to
        // one account never counts as done for another. Writing it as a JSON array keeps the
        // values apart whatever characters they contain.
        const QString chave = QString::fromStdString(
            Json::array({json::js(r.contaId), json::js(r.provedorId), json::js(r.cliente.baseUrl()),
                         json::js(remoto), json::js(m.id)})
                .dump());
        // The digest covers role, text and parts. The text matters although only its hash is sent:
        // an edited message must be pushed again or the account would keep a reference to the old
        // text.
        Json resumo = Json::array({json::js(m.role), json::js(m.text())});
        for (const Json& p : partes)
            resumo.push_back(p);
        const QString digest = sha256(QByteArray::fromStdString(resumo.dump()));
        if (_metadadosDePlanoEnviados.value(chave) == digest) continue;

        const QString idRemoto = _anfitriao.idRemotoDaMensagem(r.conversa, m);
        EnvioZu envio;
        // Besides the parts, `ref` describes the message by local id, position, role and text
        // hash.
        envio.body = Json{{"parts", partes},
                          {"ref",
                           {{"id_local", json::js(m.id)},
                            {"ordinal", ordinal},
                            {"papel", json::js(m.role)},
                            {"sha256", json::js(sha256(m.text().toUtf8()))}}}};
        const QUrl url = r.cliente._url(u"/conversations/"_qs + ZuSync::segmento(remoto) + u"/metadata/"_qs +
                                        ZuSync::segmento(idRemoto));
        const Json resposta = co_await r.cliente.send("PUT", url, envio);
        // The account must answer with its id for the message. Without one nothing is remembered,
        // so the next call sends this message again.
        const Json* id = json::campo(resposta, "message_id");
        if (_anfitriao.contaDasConversas() != r.conta || !id || !id->is_string())
            recusar(naoSincroniza());
        // Both caches go together here. If the digests stayed, the pushed messages would be
        // skipped, and the requests whose answers bring back the forgotten remote ids would not be
        // made.
        if (_anfitriao.idsRemotosLembrados() > kLimiteDosCaches) {
            _anfitriao.esquecerIdsRemotos();
            _metadadosDePlanoEnviados.clear();
        }
        _anfitriao.lembrarIdRemoto(r.conversa.conta + u'|' + conversaId + u'|' + m.id,
                                                json::qs(*id));
        co_await revalidarSincroniaDoPlano(r);
        // Emptying only the digests costs repeated pushes and loses no remote id.
        if (_metadadosDePlanoEnviados.size() > kLimiteDosCaches) _metadadosDePlanoEnviados.clear();
        _metadadosDePlanoEnviados.insert(chave, digest);
    }
}

// `emPartes` builds the new parts from the existing ones. The message is marked "local" and stored
// before the open screen shows it; the local archive is updated only if the conversation still
// exists, and the signal comes last.
QCoro::Task<> PlanoDaConversa::gravarPlano(Message m, PlanoDoTurno plano) {
    m.parts = plano.emPartes(m.parts);
    m.updatedAt = app_state::nowMs();
    m.syncState = QStringLiteral("local");
    const Message gravada = m;
    co_await servicos::db().upsertMessage(gravada);
    _anfitriao.substituirMensagemAberta(m);
    if (const std::optional<Conversation> c = co_await servicos::db().getConversation(m.conversationId))
        co_await _anfitriao.arquivarLocalmente(*c);
    Q_EMIT mudou();
}

namespace {

// The answer `mensagemId` of the conversation's messages when it is a completed answer.
std::optional<Message> respostaConcluida(const QList<Message>& mensagens, const QString& mensagemId) {
    // The first message with this id decides: a user message or an answer that is not complete
    // gives none, without looking further.
    for (const Message& m : mensagens)
        if (m.id == mensagemId)
            return m.role == u"assistant" && m.status == QLatin1String(models::statusConcluida)
                       ? std::optional(m)
                       : std::nullopt;
    return std::nullopt;
}

} // namespace

QCoro::Task<> PlanoDaConversa::editarPlano(QString conversaId, QString mensagemId, QString texto) {
    // The limit itself is allowed, and blank is judged on a trimmed copy: the text is sent and
    // stored with its outer spaces as typed.
    if (texto.trimmed().isEmpty() || texto.size() > PlanoDoTurno::kMaximoDoTexto) co_return;
    // aprovarPlano uses the same key, so an edit and an approval of one conversation exclude each
    // other.
    const QString chave = u"chat:"_qs + conversaId;
    if (_planosEmAprovacao.contains(chave)) co_return;
    // Taken before the first wait; later, a second call could pass the test above while this one
    // is suspended.
    _planosEmAprovacao.insert(chave);
    const ChaveOcupada ocupada{this, chave};
    if (_anfitriao.conversaOcupada(conversaId))
        recusar(TEXTO_TRADUZIVEL(QStringLiteral("Espere a conversa terminar antes de aprovar.")));
    const QString dono = _anfitriao.contaDasConversas();
    co_await conferirDonoDoPlano(conversaId);
    const QList<Message> mensagens = co_await servicos::db().listMessages(conversaId);
    if (_anfitriao.contaDasConversas() != dono)
        recusar(TEXTO_TRADUZIVEL(QStringLiteral("Referência bloqueada.")));
    const std::optional<Message> resposta = respostaConcluida(mensagens, mensagemId);
    const std::optional<PlanoDoTurno> plano = resposta ? PlanoDoTurno::daMensagem(*resposta) : std::nullopt;
    if (!plano || !plano->podeEditar())
        recusar(TEXTO_TRADUZIVEL(QStringLiteral("Este plano não está disponível para aprovação.")));
    // The metadata is pushed first so that the account has the plan being edited; the remote id of
    // the message is asked for only after that.
    co_await sincronizarMetadadosDePlano(conversaId);
    const ClienteDoPlano r = co_await clienteDoPlano(conversaId);
    co_await revalidarSincroniaDoPlano(r);
    const QString idRemoto = _anfitriao.idRemotoDaMensagem(r.conversa, *resposta);
    // The revision is that of the text being replaced, not of the new one. Changing draft "A" to
    // "B" sends "B" with the hash of "A", which tells the account which version the edit started
    // from.
    const QString revisao = app_state::hashDoPlano(plano->texto);
    co_await r.cliente.salvarPlanoDoTurno(r.conversa.remoteId.value_or(QString()), idRemoto, texto, revisao);
    if (_anfitriao.contaDasConversas() != dono)
        recusar(TEXTO_TRADUZIVEL(QStringLiteral("A conta mudou durante o envio.")));
    // The new draft carries no executor and no approval id. It is stored here only after the
    // account took it; a failed request throws earlier and leaves the local plan as it was.
    const PlanoDoTurno novo(texto, QStringLiteral("rascunho"));
    co_await gravarPlano(*resposta, novo);
}

// Runs in four stages: checks and executor, approval on the account (skipped in recovery), search
// for an existing execution request, then either the shared queue or a turn on this computer.
// Owner, account and queue are compared again between the waits, because each wait lets the person
// change account or the queue change executor.
QCoro::Task<> PlanoDaConversa::aprovarPlano(QString conversaId, QString mensagemId, bool recuperar) {
    const QString chave = u"chat:"_qs + conversaId;
    if (_planosEmAprovacao.contains(chave)) co_return;
    _planosEmAprovacao.insert(chave);
    const ChaveOcupada ocupada{this, chave};
    const QString dono = _anfitriao.contaDasConversas();
    co_await conferirDonoDoPlano(conversaId);

    // A conversation whose prompts go through a shared queue has its plan run by the queue's
    // executor: the plan travels as a sealed item instead of starting a turn here.
    std::optional<Conversation> daFila = co_await servicos::db().getConversation(conversaId);
    if (!daFila) recusar(TEXTO_TRADUZIVEL(QStringLiteral("Referência bloqueada.")));
    std::shared_ptr<FilaRemota> fila;
    co_await FilasDePrompts::prepararFilaCompartilhada(*daFila, false, false);
    // Either sign of a shared queue is enough. From here on, `fila` being set selects the queue
    // path, and without it the plan runs on this computer.
    if (FilasDePrompts::filaCompartilhadaDe(conversaId) || _anfitriao.filaVinculada(conversaId))
        fila = co_await FilasDePrompts::prepararFilaDoPlano(*daFila);
    // Does nothing without a queue, so the common path can call it after its waits whichever case
    // applies.
    const auto conferirFila = [&] {
        if (fila) FilasDePrompts::conferirFilaDoPlano(*daFila, fila);
    };

    ClienteDoPlano r = co_await clienteDoPlano(conversaId);
    conferirFila();
    co_await revalidarSincroniaDoPlano(r);
    conferirFila();
    // A queue without an `executor_id` gives an empty text, which is refused below just like a
    // device without an id.
    const QString executor = fila ? json::formaDeTexto(fila->retrato.value("executor_id", Json("")))
                                  : servicos::store().idAparelho();
    // Here the turn runs on this computer, so the conversation must be free; a queue orders the
    // plan after what already waits in it.
    const auto ocupadaAgora = [this, &conversaId, &fila] {
        // Evaluated anew at each call: it is asked here and again after the account's approval,
        // since a turn may start in between.
        return !fila && (_anfitriao.conversaOcupada(conversaId) || !_anfitriao.filaLocalVazia(conversaId));
    };
    if (executor.isEmpty() || ocupadaAgora())
        recusar(TEXTO_TRADUZIVEL(QStringLiteral("Espere a conversa terminar antes de aprovar.")));
    QList<Message> mensagens = co_await servicos::db().listMessages(conversaId);
    if (_anfitriao.contaDasConversas() != dono)
        recusar(TEXTO_TRADUZIVEL(QStringLiteral("Referência bloqueada.")));
    conferirFila();
    const std::optional<Message> resposta = respostaConcluida(mensagens, mensagemId);
    if (!resposta)
        recusar(TEXTO_TRADUZIVEL(QStringLiteral("Este plano não está disponível para aprovação.")));
    const std::optional<PlanoDoTurno> plano = PlanoDoTurno::daMensagem(*resposta);
    const bool aprovavel = plano && plano->podeAprovar();
    // Recovery accepts only a plan approved for this same executor and with an approval id. A plan
    // approved for device X is refused when device Y tries to recover it, and without `recuperar`
    // an approved plan is refused everywhere.
    const bool jaAprovado =
        plano && plano->estado == u"aprovado" && plano->executor == executor && !plano->aprovacaoId.isEmpty();
    if (!(aprovavel || (recuperar && jaAprovado)))
        recusar(TEXTO_TRADUZIVEL(QStringLiteral("Este plano não está disponível para aprovação.")));

    // Recovery keeps this copy, approval id included; a fresh approval replaces it with what the
    // account confirmed.
    PlanoDoTurno aprovado = *plano;
    const QString revisao = app_state::hashDoPlano(plano->texto);
    // The plan's message as the account knows it, once its metadata was pushed.
    QString idRemoto;
    if (aprovavel) {
        // The push goes first so that the account has this plan before it is asked to approve it
        // by message id and revision.
        co_await sincronizarMetadadosDePlano(conversaId);
        conferirFila();
        co_await revalidarSincroniaDoPlano(r);
        conferirFila();
        idRemoto = _anfitriao.idRemotoDaMensagem(r.conversa, *resposta);
        const Json dado = co_await r.cliente.aprovarPlanoDoTurno(r.conversa.remoteId.value_or(QString()),
                                                                 idRemoto, revisao, executor);
        conferirFila();
        // A missing or non-text field gives none, and none differs from every expected value, so
        // an incomplete answer fails the comparison below instead of passing as empty.
        const auto texto = [&dado](const char* k) {
            const Json* v = json::campo(dado, k);
            return v && v->is_string() ? std::optional(json::qs(*v)) : std::nullopt;
        };
        // Only an answer that says exactly what was asked counts as the approval.
        if (_anfitriao.contaDasConversas() != dono || texto("executor") != executor ||
            texto("estado") != u"aprovado"_qs || texto("texto") != plano->texto ||
            !app_state::ehIdDeAprovacao(texto("aprovacao_id").value_or(QString())))
            recusar(TEXTO_TRADUZIVEL(QStringLiteral("Referência bloqueada.")));
        aprovado = PlanoDoTurno(plano->texto, QStringLiteral("aprovado"), executor, *texto("aprovacao_id"));
    } else {
        // The account already approved this plan, so recovery asks only for the remote message id,
        // which the queue path needs.
        idRemoto = _anfitriao.idRemotoDaMensagem(r.conversa, *resposta);
    }
    co_await revalidarSincroniaDoPlano(r);
    conferirFila();
    // The earlier list predates several requests. The search below needs the present messages, or
    // it could miss an execution request that was stored meanwhile.
    mensagens = co_await servicos::db().listMessages(conversaId);
    conferirFila();
    const std::optional<ProviderProfile> perfil = _anfitriao.provedorDaSincronia();
    if (_anfitriao.contaDasConversas() != dono || dono != r.conta || !_anfitriao.contaConectada() ||
        !perfil || perfil->baseUrl != r.cliente.baseUrl())
        recusar(TEXTO_TRADUZIVEL(QStringLiteral("A conta mudou durante o envio.")));

    // The execution request is found again by the approval id, never added twice.
    std::optional<Message> execucao;
    // A request matches by its own id, which is the approval id when it was created below, or by a
    // `plano_aprovado` part when it is stored under another id. The first match in the list wins.
    for (const Message& m : mensagens) {
        if (execucao) break;
        if (m.id == aprovado.aprovacaoId) execucao = m;
        for (const ContentPart& p : m.parts)
            if (!execucao && p.type() == u"plano_aprovado" && p.text() == aprovado.aprovacaoId) execucao = m;
    }
    // Remembered before a request may be created below, because only one that was already there
    // has to pass the position test near the end.
    const bool existia = execucao.has_value();
    if (ocupadaAgora())
        recusar(TEXTO_TRADUZIVEL(QStringLiteral("Espere a conversa terminar antes de aprovar.")));
    if (fila) {
        // The approved plan is stored before it enters the queue. If queueing then fails, the plan
        // stays approved here with its approval id, which is the state that `recuperar` accepts.
        co_await gravarPlano(*resposta, aprovado);
        co_await revalidarSincroniaDoPlano(r);
        conferirFila();
        if (_anfitriao.contaDasConversas() != dono)
            recusar(TEXTO_TRADUZIVEL(QStringLiteral("A conta mudou durante o envio.")));
        _conversasEmModoPlano.remove(conversaId);
        Q_EMIT mudou();
        // A request already answered, or one the queue already took, is not queued again.
        if (execucao && (app_state::planoJaTemResposta(mensagens, *execucao) ||
                         execucao->status != QLatin1String(models::statusNaFila)))
            co_return;
        const std::optional<Conversation> conversa = co_await servicos::db().getConversation(conversaId);
        if (!conversa) co_return;
        co_await FilasDePrompts::enfileirarPlanoCompartilhado(*conversa, aprovado, execucao, idRemoto,
                                                              revisao);
        co_return;
    }
    // The approval id serves as message id and as the mark, so a repeated call finds this request
    // in the search above. On this path the request is stored before the plan is marked approved.
    if (!execucao) {
        const qint64 agora = app_state::nowMs();
        const QList<ContentPart> partes{
            ContentPart::text(idioma::t(QStringLiteral("Execute o plano aprovado abaixo:")) + u"\n\n"_qs +
                              aprovado.texto),
            ContentPart::metadado(aprovado.aprovacaoId, QStringLiteral("plano_aprovado"))};
        Message nova(aprovado.aprovacaoId, conversaId, QStringLiteral("user"), partes,
                     FilaDeEnvio::instanteDepoisDe(mensagens), agora);
        nova.status = QString::fromLatin1(models::statusConcluida);
        const Message guardar = nova;
        co_await servicos::db().upsertMessage(guardar);
        execucao = nova;
    }
    if (_anfitriao.contaDasConversas() != dono)
        recusar(TEXTO_TRADUZIVEL(QStringLiteral("A conta mudou durante o envio.")));
    co_await gravarPlano(*resposta, aprovado);
    co_await revalidarSincroniaDoPlano(r);
    if (_anfitriao.contaDasConversas() != dono)
        recusar(TEXTO_TRADUZIVEL(QStringLiteral("A conta mudou durante o envio.")));
    // Plan mode ends with the approval.
    _conversasEmModoPlano.remove(conversaId);
    _anfitriao.mostrarMensagemAberta(*execucao);
    Q_EMIT mudou();

    // Read once more after the last waits: if an answer to the request has appeared by now, the
    // turn must not be started a second time.
    mensagens = co_await servicos::db().listMessages(conversaId);
    if (app_state::planoJaTemResposta(mensagens, *execucao)) co_return;
    // A request that already existed is started only while it is the last message. With plan and
    // request the turn starts; with plan, request and a later user message it is refused, since
    // the conversation has moved on.
    if (existia && (mensagens.isEmpty() || mensagens.last().id != execucao->id))
        recusar(TEXTO_TRADUZIVEL(QStringLiteral("Este plano não está disponível para aprovação.")));
    const std::optional<Conversation> conversa = co_await servicos::db().getConversation(conversaId);
    if (!conversa) co_return;
    // The execution turn runs with plan mode off and every tool; it is not awaited.
    const Zona semPlano = Zona{}.comModoPlano(false);
    // The approval is complete at this point, so a failure of the turn does not reach the caller
    // of aprovarPlano.
    assincrono::soltar(_anfitriao.gerar(*conversa, *execucao, semPlano),
                       QStringLiteral("[plano] a execução falhou: "));
}

QCoro::Task<> PlanoDaConversa::recuperarPlanosAprovados(QString conversaId) {
    try {
        // A busy conversation is left alone without an error; its plans are looked at again on a
        // later call.
        if (_anfitriao.conversaOcupada(conversaId)) co_return;
        const QString dono = _anfitriao.contaDasConversas();
        const QList<Message> mensagens = co_await servicos::db().listMessages(conversaId);
        if (_anfitriao.contaDasConversas() != dono) co_return;
        const QString aparelho = servicos::store().idAparelho();
        for (const Message& m : mensagens) {
            if (m.role != u"assistant") continue;
            const std::optional<PlanoDoTurno> plano = PlanoDoTurno::daMensagem(m);
            // A device without an id recovers nothing; otherwise two empty ids would compare as
            // equal.
            if (!plano || plano->estado != u"aprovado" || aparelho.isEmpty() || plano->executor != aparelho ||
                plano->aprovacaoId.isEmpty())
                continue;
            // The request is searched by its mark in every message, and it counts as answered only
            // when an assistant message descends from it. A request that was stored but never
            // answered therefore leaves the plan open to recovery.
            bool respondido = false;
            for (const Message& x : mensagens)
                for (const ContentPart& p : x.parts)
                    if (p.type() == u"plano_aprovado" && p.text() == plano->aprovacaoId &&
                        app_state::planoJaTemResposta(mensagens, x))
                        respondido = true;
            if (respondido) continue;
            try {
                // The approval id and the text must be confirmed before anything starts; without
                // that confirmation this plan is passed over and the next one is tried.
                if (!co_await ModoPlano::confirmarPlanoDeOutroAparelho(servicos::permissoes(), conversaId,
                                                                       plano->aprovacaoId, plano->texto))
                    continue;
                // Goes through the whole of aprovarPlano, which reads owner, messages and request
                // again, so this older message list decides only which plans to try. The inner
                // catch lets the remaining plans be tried after one fails.
                co_await aprovarPlano(conversaId, m.id, true);
            } catch (...) {
                // A plan that cannot start now waits for the next sync.
            }
        }
    } catch (...) {
    }
}
