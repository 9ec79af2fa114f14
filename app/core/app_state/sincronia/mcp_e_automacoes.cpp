// The account mirrors of the MCP servers and of the automations: pending MCP changes go up
// one by one against the account list's revision, then the account's list replaces the
// account servers here; the automation list goes up whole and the account's answer is
// adopted for this device.

#include "core/app_state/sincronia/sincronia_da_conta.h"

#include "core/app_state/servicos.h"
#include "core/automacoes/automacoes.h"
#include "core/base/assincrono.h"
#include "core/base/depuracao.h"
#include "core/mcp/mcp.h"
#include "core/rede/transport_erro.h"
#include "data/store.h"
#include "sync/zu_sync.h"

#include <QPointer>

namespace {

// Runs two independent rounds, one for MCP servers and one for automations, each behind its own
// busy flag. The MCP round works from a queue kept in Store; an operation leaves it once the
// server has accepted it, so a round that breaks off can resume from what remains. The automation
// round has no queue here and exchanges the full list each time. Each round catches what its work
// throws, so callers learn of a failure from the stored error or the log and not from an
// exception.
constexpr qint64 kLimiteMs = 20'000;
// Caps the steps of one round, skipped entries included. A queue of 250 operations takes three
// rounds of 100, 100 and 50, because leftovers schedule another round.
constexpr int kPassosPorRodada = 100;

// A missing or non-numeric revision becomes the text "0", so a request still carries a revision
// value.
QString revisaoDe(const Json& resposta) {
    const Json* r = json::campo(resposta, "revision");
    return QString::number(r && r->is_number() ? json::inteiroTruncado(resposta, "revision").value_or(0) : 0);
}

QString textoDe(const Json& o, const char* chave) {
    const Json* v = json::campo(o, chave);
    return v && v->is_string() ? json::qs(*v) : QString();
}

qint64 idDaOperacao(const Json& op) {
    const Json* v = json::campo(op, "id");
    return v && v->is_number() ? json::inteiroTruncado(op, "id").value_or(-1) : -1;
}

// The operation "apagar" becomes a DELETE and any other value a PUT. The revision travels as
// ifMatch, and the caller treats status 409 as a sign that it was stale.
QCoro::Task<Json> enviarOperacao(const ZuSync& cliente, const Json& op, QString revisao) {
    const QString caminho = u"/mcps/" + ZuSync::segmento(textoDe(op, "slug"));
    EnvioZu envio;
    envio.ifMatch = std::move(revisao);
    if (textoDe(op, "operacao") == u"apagar")
        co_return co_await cliente.send("DELETE", cliente._url(caminho), envio);
    const Json* servidor = json::campo(op, "servidor");
    // Without a server object in the operation, the PUT carries an empty object instead of no
    // body.
    envio.body = servidor && servidor->is_object() ? *servidor : Json::object();
    co_return co_await cliente.send("PUT", cliente._url(caminho), envio);
}

} // namespace

void SincroniaDaConta::ligarEspelhosDeMcpEAutomacoes() {
    // The registries outlive this service: their hooks do nothing once it is gone.
    const QPointer<SincroniaDaConta> eu(this);
    // Until this flag is set, mcpsEnfileirados starts nothing; changes queued earlier wait in the
    // store for a later round.
    _espelhoDosMcpsLigado = true;
    _anfitriao.ligarSincroniaDasAutomacoes([eu] {
        if (eu) assincrono::soltar(eu->sincronizarAutomacoesConta(), QStringLiteral("[automacoes] "));
    });
}

void SincroniaDaConta::mcpsEnfileirados() {
    if (_espelhoDosMcpsLigado) assincrono::soltar(sincronizarMcps(), QStringLiteral("[mcp] sincronia: "));
}

QCoro::Task<> SincroniaDaConta::sincronizarMcps() {
    // A call made during a round is dropped. Its change is not lost, since the round looks at the
    // stored queue again before it ends.
    if (_sincronizandoMcps) co_return;
    const auto perfil = _anfitriao.provedorDaSincronia();
    const auto conta = _anfitriao.conta();
    if (!perfil || !conta || conta->id.isEmpty()) co_return;
    const QString idDaConta = conta->id;
    // Set before the first co_await, so no second call can slip in between the test above and this
    // line.
    _sincronizandoMcps = true;
    _erroDosMcps.clear();
    Q_EMIT mudou();
    bool outraRodada = false;
    try {
        Store& store = servicos::store();
        Mcp& mcp = servicos::mcp();
        const QString dona = store.mcpContaDona();
        const bool trocouDeDona = !dona.isEmpty() && dona != idDaConta;
        // The queue belongs to the previous account, so it is emptied before anything is sent;
        // otherwise its changes would go up to the new one.
        if (trocouDeDona) {
            co_await mcp.substituirRemotosDaConta({}, false);
            co_await store.setFilaSyncMcp({});
        }
        const ZuSync cliente(perfil->baseUrl, co_await _anfitriao.chaveDoPerfil(perfil->id), kLimiteMs);
        Json ultima = co_await cliente.mcps();

        if (dona.isEmpty()) {
            // First sync here: the device's URL servers go up unless the account has them.
            QSet<QString> naConta;
            if (const Json* d = json::campo(ultima, "data"); d && d->is_array())
                for (const Json& e : *d)
                    naConta.insert(ServidorMcp::fromJson(e).slug());
            std::vector<Json> fila = store.filaSyncMcp();
            QSet<QString> naFila;
            for (const Json& op : fila)
                naFila.insert(textoDe(op, "slug"));
            for (const ServidorMcp& s : mcp.externos()) {
                const QString slug = s.slug();
                // Skips servers started by a command, and slugs the account or the queue already
                // has.
                if (!s.comando.isEmpty() || naConta.contains(slug) || naFila.contains(slug)) continue;
                Json op = Json::object();
                // novoId is given the queue, so each operation is appended before the next id is
                // requested.
                op["id"] = mcp_fila::novoId(fila);
                op["operacao"] = "salvar";
                op["slug"] = json::js(slug);
                op["servidor"] = s.toJson();
                fila.push_back(std::move(op));
                naFila.insert(slug);
            }
            // Saved before sending, so a failure keeps these operations. The owner is still empty
            // then, and the next round passes here again without queuing the same slugs twice.
            co_await store.setFilaSyncMcp(fila);
        }

        std::vector<Json> fila = store.filaSyncMcp();
        for (int passo = 0; passo < kPassosPorRodada && !fila.empty(); ++passo) {
            const Json op = fila.front();
            // Without a slug there is no path to send to; the entry is discarded so it does not
            // block those behind it.
            if (textoDe(op, "slug").isEmpty()) {
                fila.erase(fila.begin());
                co_await store.setFilaSyncMcp(fila);
                continue;
            }
            bool conflito = false;
            try {
                // Each reply replaces ultima, so the next operation is sent with the revision this
                // one produced.
                ultima = co_await enviarOperacao(cliente, op, revisaoDe(ultima));
            } catch (const LlmException& e) {
                if (e.status != 409) throw;
                // Only noted here, because C++ does not allow co_await inside a catch handler; the
                // retry happens after it.
                conflito = true;
            }
            if (conflito) {
                // A stale revision: read the list again and try once more.
                ultima = co_await cliente.mcps();
                // A second failure, another 409 included, goes to the outer catch and leaves the
                // operation in the queue.
                ultima = co_await enviarOperacao(cliente, op, revisaoDe(ultima));
            }
            const qint64 id = idDaOperacao(op);
            // Read again because changes may have been queued while the request was out. Removing
            // by id keeps those, where writing back the old copy would erase them.
            fila = store.filaSyncMcp();
            std::erase_if(fila, [&](const Json& o) { return idDaOperacao(o) == id; });
            co_await store.setFilaSyncMcp(fila);
        }

        // With operations still pending, the account's list is not adopted yet, as it would lack
        // those local changes.
        if (!fila.empty()) {
            outraRodada = true;
        } else {
            QList<ServidorMcp> daConta;
            if (const Json* d = json::campo(ultima, "data"); d && d->is_array())
                for (const Json& e : *d)
                    if (e.is_object()) daConta.append(ServidorMcp::fromJson(e));
            co_await mcp.substituirRemotosDaConta(daConta, !trocouDeDona);
            assincrono::soltar(_anfitriao.ligarServidorDaCasa(), QStringLiteral("[mcp] casa: "));
            // Recorded only after the account's servers are in place, so a failure before this
            // point leaves the earlier owner on record.
            co_await store.setMcpContaDona(idDaConta);
            outraRodada = !store.filaSyncMcp().empty();
        }
    } catch (...) {
        _erroDosMcps = _anfitriao.erroParaTela(depuracao::textoDoErro(std::current_exception()));
        // No new round follows a failure, which would otherwise repeat without pause while the
        // server is unreachable; the next call tries again.
        outraRodada = false;
    }
    // Cleared before the follow-up round starts, or that round would return at its first test.
    _sincronizandoMcps = false;
    Q_EMIT mudou();
    if (outraRodada) assincrono::soltar(sincronizarMcps(), QStringLiteral("[mcp] sincronia: "));
}

QCoro::Task<> SincroniaDaConta::sincronizarAutomacoesConta() {
    if (_sincronizandoAutomacoes) co_return;
    const auto perfil = _anfitriao.provedorDaSincronia();
    const QString idAparelho = servicos::store().idAparelho();
    if (!perfil || !_anfitriao.conta() || idAparelho.isEmpty()) co_return;
    _sincronizandoAutomacoes = true;
    try {
        Automacoes& automacoes = servicos::automacoes();
        const ZuSync cliente(perfil->baseUrl, co_await _anfitriao.chaveDoPerfil(perfil->id), kLimiteMs);
        // The device id is set before paraSincronia builds the list that goes out.
        automacoes.definirIdAparelho(idAparelho);
        const Json resposta = co_await cliente.sincronizarAutomacoes(idAparelho, automacoes.paraSincronia());
        const Json* dados = json::campo(resposta, "data");
        // Named first (see core/base/gcc12.h).
        Json recebidas = dados ? *dados : Json::array();
        const QStringList agora = co_await automacoes.aplicarSincronia(std::move(recebidas), idAparelho);
        // A run asked for from another device: never a second one while one runs, and each
        // only once the person confirmed it here.
        for (const QString& id : agora)
            co_await automacoes.executarPedidoRemoto(id);
        // The confirmations of the requests go back at once.
        if (!agora.isEmpty()) co_await cliente.sincronizarAutomacoes(idAparelho, automacoes.paraSincronia());
    } catch (...) {
        // The failure goes only to the log; no error field is set for the screens, unlike in the
        // MCP round.
        depuracao::escrever(QStringLiteral("[automacoes] sincronia adiada: ") +
                            depuracao::textoDoErro(std::current_exception()));
    }
    // Reached after success and failure alike, since the catch above lets nothing through; a flag
    // left set would block later rounds.
    _sincronizandoAutomacoes = false;
}
