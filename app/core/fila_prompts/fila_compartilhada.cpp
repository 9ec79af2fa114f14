// Setting up the shared queues: one client per synced conversation whose queue this device
// can take part in, the 3-second poll and its lease watcher, the discovery of the account's
// queues and the reaction to a queue-changed account event.

#include "core/fila_prompts/fila_compartilhada.h"

#include "core/base/assincrono.h"
#include "core/base/depuracao.h"
#include "core/fila_prompts/anfitriao_das_filas.h"
#include "core/fila_prompts/app_chaves.h"
#include "core/portas/chaves_da_fila.h"
#include "core/rede/transport_erro.h"
#include "core/registros/ids.h"
#include "data/db.h"
#include "data/store.h"
#include "sync/zu_sync.h"

#include <QRegularExpression>

using FilasDePrompts::anfitriao;
using FilasDePrompts::estadoDasFilas;
using FilasDePrompts::vizinhos;

namespace {

constexpr qint64 kTickDaConsultaMs = 3'000;
constexpr qint64 kIntervaloDaDescobertaMs = 15'000;
// Compared with a strict "greater than" in the lease watcher, which runs on each 3-second tick, so
// a silent lease is noticed a little after the minute and not exactly at it.
constexpr qint64 kLeaseSemPulsoMs = 60'000;

// A missing field, a null and a value of another type all read as an empty string, so callers can
// compare states and ids directly without checking the shape of the JSON first.
QString textoDe(const Json& objeto, const char* chave) {
    const Json* v = json::campo(objeto, chave);
    return v && v->is_string() ? json::qs(*v) : QString();
}

// Only a JSON true counts: the number 1 or the string "true" reads as false. A missing field also
// reads as false; where that difference matters, ehBooleano is asked as well.
bool verdadeiro(const Json& objeto, const char* chave) {
    const Json* v = json::campo(objeto, chave);
    return v && v->is_boolean() && v->get<bool>();
}

bool ehBooleano(const Json& objeto, const char* chave) {
    const Json* v = json::campo(objeto, chave);
    return v && v->is_boolean();
}

// The elements are copied, so changes made to the list do not reach the object. Code that must
// edit the entries walks the JSON array itself, as the return of the lease tokens in preparar
// does.
QList<Json> listaDe(const Json& objeto, const char* chave) {
    const Json* v = json::campo(objeto, chave);
    if (!v || !v->is_array()) return {};
    return QList<Json>(v->begin(), v->end());
}

// Sends one request of a queue's client, signed with its channel.
QCoro::Task<Json> pedirDaFila(ZuSync cliente, QString filaId, QString aparelhoId, CanalPareado canal,
                              FilasDePrompts::VidaDaFila vida, std::weak_ptr<FilaRemota> fraca,
                              std::optional<Json> operacao) {
    // Life is checked on both sides of the request. Throwing, rather than returning an empty
    // answer, keeps the client from taking a reply meant for an earlier account or generation as
    // the state of its queue.
    if (!vida.viva()) throw ConflitoNaFila(QStringLiteral("account_changed"));
    Json conhecidas = Json::object();
    // When the client is already gone, the request still goes out, with an empty object of known
    // versions.
    if (const auto fila = fraca.lock()) {
        const QHash<QString, qint64> versoes = fila->versoesConhecidas();
        for (auto it = versoes.cbegin(); it != versoes.cend(); ++it)
            conhecidas[json::utf8(it.key())] = it.value();
    }
    const std::optional<QString> rota;
    const Json resposta = co_await cliente._pedirFilaAssinada(filaId, aparelhoId, canal.id, canal.segredo,
                                                              operacao, rota, conhecidas);
    if (!vida.viva()) throw ConflitoNaFila(QStringLiteral("account_changed"));
    co_return resposta;
}

// The form arrives by value, so taking the tokens out below changes only the copy to be written;
// the client's own pending finishes keep their leases.
QCoro::Task<> persistirFila(QString conversaId, FilasDePrompts::VidaDaFila vida, Json forma) {
    if (!vida.viva()) throw ConflitoNaFila(QStringLiteral("account_changed"));
    // A lease token proves this device's claim on an item: it goes to the vault, never into
    // the preferences with the rest of the state.
    Json tokens = Json::object();
    if (auto finais = forma.find("finishes"); finais != forma.end() && finais->is_array())
        for (Json& op : *finais) {
            // Example: a finish {"item_id": "a1", "lease": "t"} leaves {"a1": "t"} among the
            // tokens and {"item_id": "a1"} in the state. With two finishes of one item, the later
            // token stands. preparar joins the two halves again by item id.
            if (!op.is_object() || !op.contains("lease")) continue;
            const QString item = textoDe(op, "item_id");
            if (!item.isEmpty()) tokens[json::utf8(item)] = op["lease"];
            op.erase("lease");
        }
    const QString guardados = tokens.empty() ? QString() : json::texto(tokens);
    // The tokens are written before the state that needs them. If the second write fails, the
    // vault may hold a token with no matching finish, which the restore simply does not look up.
    // The call is made with no tokens too, so that settled finishes do not leave theirs as the
    // last ones saved.
    co_await vizinhos().store().salvarLeasesDaFila(conversaId, guardados);
    if (!vida.viva()) throw ConflitoNaFila(QStringLiteral("account_changed"));
    const QString texto = json::texto(forma);
    // A state that did not reach the disk is not kept: the step that changed it is undone.
    if (!co_await vizinhos().store().salvarFilaPrompts(conversaId, texto))
        throw ConflitoNaFila(QStringLiteral("not_saved"));
}

// Can be called any number of times: an existing timer is left as it is. The timer is also the
// context object of its own connection, so destroying it drops the calls still queued.
void iniciarRelogio() {
    EstadoFilasPrompts& ec = estadoDasFilas();
    if (ec.relogioDeConsulta) return;
    ec.relogioDeConsulta = std::make_unique<relogio::Temporizador>();
    ec.relogioDeConsulta->setRepetir(true);
    QObject::connect(
        ec.relogioDeConsulta.get(), &relogio::Temporizador::disparou, ec.relogioDeConsulta.get(),
        [] {
            // The lease check runs at once and the poll is started without being waited for, so a
            // slow server does not hold back the next lease check.
            FilasDePrompts::vigiarLeasesDaFilaParaTeste();
            assincrono::soltar(FilasDePrompts::consultarFilasCompartilhadasParaTeste(),
                               QStringLiteral("[fila] a consulta falhou: "));
        },
        Qt::QueuedConnection);
    ec.relogioDeConsulta->iniciar(kTickDaConsultaMs);
}

QCoro::Task<> preparar(Conversation conversa, bool criarFila, bool atualizar);

// Steps that build the client of a conversation that has none (inside the set-up's guard).
QCoro::Task<> montar(Conversation conversa, bool criarFila, bool mover, std::optional<Json> salvo,
                     FilasDePrompts::VidaDaFila vida) {
    // A client is registered only once the channel, a matching snapshot and the content key are
    // all at hand; each early return leaves the conversation without one, and a later set-up
    // starts afresh. The life check after each wait must stay: the account or generation may have
    // changed meanwhile, and the shared maps would then belong to someone else.
    EstadoFilasPrompts& ec = estadoDasFilas();
    Store& s = vizinhos().store();
    const QString id = conversa.id;
    const auto perfil = vizinhos().provedorDaSincronia();
    if (!perfil) co_return;
    const QString chave = co_await vizinhos().chaveDoPerfil(perfil->id);
    if (!vida.viva()) co_return;
    const ZuSync cliente(perfil->baseUrl, chave, ZuSync::limitePadraoMs);
    const QString aparelhoId = co_await vizinhos().garantirIdAparelho();
    if (!vida.viva()) co_return;

    std::optional<Json> retratoSalvo;
    QList<Json> saidaSalva, finaisSalvos;
    if (salvo) {
        if (const Json* r = json::campo(*salvo, "snapshot"); r && r->is_object()) retratoSalvo = *r;
        saidaSalva = listaDe(*salvo, "outbox");
        finaisSalvos = listaDe(*salvo, "finishes");
    }
    if (retratoSalvo) {
        // A saved snapshot that is paused, or has a queued or running item, binds the conversation
        // before the queue is read from the server, so it already counts as shared while the
        // answer is awaited. A snapshot that is not paused and has items only in other states does
        // not bind it.
        bool ativo = verdadeiro(*retratoSalvo, "paused");
        for (const Json& item : listaDe(*retratoSalvo, "items")) {
            const QString estado = textoDe(item, "state");
            ativo = ativo || estado == u"queued" || estado == u"running";
        }
        if (ativo) estadoDasFilas().vinculadas.insert(id);
    }
    if (!saidaSalva.isEmpty()) estadoDasFilas().vinculadas.insert(id);

    std::function<bool()> testeDeVida = [vida] { return vida.viva(); };
    // Creating a queue is allowed when the caller asks for it, for a conversation with `codigo`
    // set, or when local prompts wait to be moved into it.
    const bool podeCriar = criarFila || conversa.codigo || mover;
    co_await ChavesCompartilhadasDaFila::prepararVinculoDaFila(conversa, cliente, aparelhoId, testeDeVida,
                                                               podeCriar);
    if (!vida.viva()) co_return;
    // Saved finishes count here as well as saved operations. If the step above throws, this line
    // is not reached, and preparar binds the conversation itself because a saved state existed.
    if (!saidaSalva.isEmpty() || !finaisSalvos.isEmpty()) estadoDasFilas().vinculadas.insert(id);

    const std::vector<CanalPareado> canais = co_await s.canaisFilaPrompts();
    if (!vida.viva()) co_return;
    // The saved snapshot names the channel first, and the last binding read is the fallback.
    // Without a pairing id no channel can be chosen, so the set-up ends here.
    QString pareamento = retratoSalvo ? textoDe(*retratoSalvo, "pairing_id") : QString();
    if (pareamento.isEmpty()) pareamento = textoDe(ec.vinculos.value(id, Json::object()), "pairing_id");
    if (pareamento.isEmpty()) co_return;

    std::optional<CanalPareado> canal;
    for (const CanalPareado& c : canais)
        if (c.id == pareamento) {
            canal = c;
            break;
        }
    std::optional<Json> retrato;
    if (canal) {
        bool semFila = false;
        bool extinta = false;
        bool falhou = false;
        Json lido;
        try {
            const std::optional<Json> leitura;
            const std::optional<QString> rota;
            const Json conhecidas = Json::object();
            lido = co_await cliente._pedirFilaAssinada(FilasDePrompts::idDaFila(conversa), aparelhoId,
                                                       canal->id, canal->segredo, leitura, rota, conhecidas);
        } catch (const LlmException& ex) {
            // A 404 means two things: without a saved state the queue was just never made, and the
            // set-up ends quietly; with one, the queue existed and is gone. A 410 means gone in
            // both cases. Any other failure, including one with no status, is taken as passing.
            // Exceptions of other types go on to preparar.
            if (ex.status && *ex.status == 404 && !salvo)
                semFila = true;
            else if (ex.status && (*ex.status == 404 || *ex.status == 410))
                extinta = true;
            else
                falhou = true;
        }
        if (!vida.viva()) co_return;
        if (extinta) {
            // The server no longer has this queue: its saved state can reach nothing any more.
            // Prompts it still held stay as queued messages of the conversation, run here
            // once the person resumes them.
            depuracao::escrever(u"[fila] a fila de "_qs + id + u" não existe mais no servidor"_qs);
            co_await s.salvarFilaPrompts(id, QString());
            if (!vida.viva()) co_return;
            // May undo the binding made earlier from the saved state. No client exists at this
            // point, so the result rests on the last binding read and on `codigo`.
            FilasDePrompts::atualizarObrigatoriedadeDaFila(conversa);
            co_return;
        }
        if (semFila) {
            canal.reset();
        } else if (falhou) {
            // An unreachable server does not release the conversation. With a saved snapshot the
            // client is still built from it and synced later; without one there is no client, yet
            // the conversation stays bound.
            estadoDasFilas().vinculadas.insert(id);
            if (retratoSalvo)
                retrato = retratoSalvo;
            else
                canal.reset();
        } else {
            // The snapshot may come wrapped in a "snapshot" member or be the whole answer.
            const Json* membro = json::campo(lido, "snapshot");
            retrato = membro && membro->is_object() ? *membro : lido;
        }
    }
    if (!retrato || !canal) co_return;
    // These checks cover a saved snapshot as well as one just read: only protocol 1 is understood,
    // and the conversation and channel must be the ones asked for. Otherwise another queue's items
    // would be applied to this conversation.
    const Json* protocolo = json::campo(*retrato, "protocol");
    if (!protocolo || !protocolo->is_number_integer() || protocolo->get<qint64>() != 1) co_return;
    const Json* conversaDoRetrato = json::campo(*retrato, "conversation_id");
    if (!conversaDoRetrato || !conversaDoRetrato->is_string() ||
        json::qs(*conversaDoRetrato) != FilasDePrompts::idDaFila(conversa)) {
        depuracao::escrever(u"[fila] a fila lida para "_qs + id + u" é de outra conversa"_qs);
        co_return;
    }
    if (textoDe(*retrato, "pairing_id") != canal->id) co_return;

    std::optional<QString> conteudo = co_await s.lerConteudoDaFila(canal->id);
    if (!vida.viva()) co_return;
    // Only the executor makes a content key, and only when the server states outright that the
    // queue has no items. A missing or non-boolean "has_items" is not enough: items sealed with an
    // earlier key could not be opened with a new one.
    if ((!conteudo || conteudo->isEmpty()) && textoDe(*retrato, "executor_id") == aparelhoId) {
        const Json vinculo = co_await cliente.vinculoDaFila(FilasDePrompts::idDaFila(conversa), aparelhoId);
        if (!vida.viva()) co_return;
        const Json* temItens = json::campo(vinculo, "has_items");
        if (temItens && temItens->is_boolean() && !temItens->get<bool>()) {
            const QString novo = ChavesDaFila::novoSegredo();
            co_await s.salvarConteudoDaFila(canal->id, novo);
            if (!vida.viva()) co_return;
            conteudo = novo;
            // Shown so that the person can compare it with what the other devices receive.
            estadoDasFilas().impressoesNovas.insert(id, ChavesDaFila::impressaoDoConteudo(novo));
        }
    }
    // A device that does not run the queue waits for its key from the executor.
    if (!conteudo || conteudo->isEmpty()) co_return;
    estadoDasFilas().chavesDeConteudo.insert(canal->id, *conteudo);

    // The request function needs the client, and the client is built from that function, so this
    // holder is created empty and filled right after construction. It is weak because a strong
    // pointer would make the client keep itself alive.
    auto fraca = std::make_shared<std::weak_ptr<FilaRemota>>();
    // Two ids are in use from here on: requests carry this one, which is the remote id when there
    // is one, while the saved state and the maps of the queue state are keyed by the local
    // conversation id.
    const QString filaId = FilasDePrompts::idDaFila(conversa);
    const CanalPareado canalDaFila = *canal;
    FilaRemota::Pedido pedir = [cliente, filaId, aparelhoId, canalDaFila, vida,
                                fraca](std::optional<Json> operacao) {
        return pedirDaFila(cliente, filaId, aparelhoId, canalDaFila, vida, *fraca, std::move(operacao));
    };
    FilaRemota::Persistencia persistir = [id, vida](Json forma) {
        return persistirFila(id, vida, std::move(forma));
    };
    auto fila = std::make_shared<FilaRemota>(aparelhoId, pedir, persistir);
    fila->conversaDaFila = filaId;
    *fraca = fila;
    if (salvo) fila->restaurar(*salvo);
    // Ids are collected before and after the snapshot is replaced. An item in the restored state
    // may be missing from the newer snapshot because it ended meanwhile; it must still count as
    // remote, or its local copy would be added to the queue a second time.
    FilasDePrompts::_lembrarItensRemotosDaFila(id, *fila);
    fila->retrato = *retrato;
    FilasDePrompts::_lembrarItensRemotosDaFila(id, *fila);
    // The client can outlive the owner it was made for; the check keeps its late changes from
    // reaching the interface of the next one.
    fila->aoMudar = [vida] {
        if (vida.viva()) anfitriao().filasMudaram();
    };

    // Registered before the migration below, which gives up at once when the client it receives is
    // not the registered one.
    estadoDasFilas().compartilhadas.insert(id, fila);
    ec.ultimaConsulta.insert(id, relogio::agoraMs());
    estadoDasFilas().canais.insert(id, canalDaFila);
    FilasDePrompts::carregarHistoricoDaFila();

    try {
        co_await fila->sincronizar();
    } catch (...) {
        // The client stays; the poll tries again.
    }
    if (!vida.viva()) co_return;
    // Local prompts are moved first, so that the application that follows works on a queue that
    // already has them.
    co_await FilasDePrompts::_migrarEsperaLocalDaFila(conversa, fila);
    if (!vida.viva()) co_return;
    co_await FilasDePrompts::aplicarFilaCompartilhada(id, fila);
    if (!vida.viva()) co_return;
    iniciarRelogio();
    anfitriao().agendarFila();
}

QCoro::Task<> preparar(Conversation conversa, bool criarFila, bool atualizar) {
    if (anfitriao().ehCompartilhada(conversa.id) || !conversa.sincroniza || !vizinhos().conta() ||
        !vizinhos().provedorDaSincronia())
        co_return;
    EstadoFilasPrompts& ec = estadoDasFilas();
    Store& s = vizinhos().store();
    const QString id = conversa.id;

    std::optional<Json> salvo;
    const QString texto = s.preferenciasCarregadas() ? s.filaPromptsSalva(id) : QString();
    std::optional<Json> lido = texto.isEmpty() ? std::nullopt : json::tentarLer(texto);
    if (!texto.isEmpty() && (!lido || !lido->is_object())) {
        // Nothing in an unreadable saved state could be sent again; kept, it would leave the
        // conversation refusing every prompt for good. The set-up goes on without it.
        depuracao::escrever(u"[fila] estado salvo ilegível da fila de "_qs + id + u"; descartado"_qs);
        const FilasDePrompts::VidaDaFila vida = FilasDePrompts::VidaDaFila::agora();
        co_await s.salvarFilaPrompts(id, QString());
        if (!vida.viva()) co_return;
        lido.reset();
    }
    if (lido) {
        // The lease tokens of pending finishes come back from the vault.
        if (!listaDe(*lido, "finishes").isEmpty()) {
            const FilasDePrompts::VidaDaFila vida = FilasDePrompts::VidaDaFila::agora();
            // The reverse of the split in persistirFila. A finish that already carries a lease
            // keeps it, and a vault that is empty or unreadable leaves the finishes without one
            // instead of stopping the set-up.
            const std::optional<QString> guardados = co_await s.lerLeasesDaFila(id);
            if (!vida.viva()) co_return;
            const std::optional<Json> tokens = guardados ? json::tentarLer(*guardados) : std::nullopt;
            if (tokens && tokens->is_object())
                for (Json& op : (*lido)["finishes"])
                    if (op.is_object() && !op.contains("lease"))
                        if (const Json* t = json::campo(*tokens, json::utf8(textoDe(op, "item_id")).c_str());
                            t && t->is_string())
                            op["lease"] = *t;
        }
        salvo = *lido;
        // Filled before the search for prompts to move further down. Saved "add" operations count
        // too: they may have reached the server without the answer coming back, and their prompts
        // must not be taken for new local ones.
        QSet<QString>& conhecidos = ec.itensRemotos[id];
        if (const Json* r = json::campo(*salvo, "snapshot"); r && r->is_object())
            for (const Json& item : listaDe(*r, "items"))
                if (const Json* i = json::campo(item, "id"); i && i->is_string())
                    conhecidos.insert(json::qs(*i));
        for (const Json& op : listaDe(*salvo, "outbox"))
            if (textoDe(op, "action") == u"add")
                if (const Json* i = json::campo(op, "item_id"); i && i->is_string())
                    conhecidos.insert(json::qs(*i));
    }

    // Only one set-up runs per conversation; later calls wait for its signal. A plain call is
    // content with whatever came of it. A refresh runs again afterwards, unless the generation
    // changed during the wait, since the work would then be for an earlier owner.
    if (const auto emCurso = ec.preparos.value(id)) {
        const qint64 geracao = estadoDasFilas().geracao;
        co_await emCurso->aguardar();
        if (geracao == estadoDasFilas().geracao && atualizar) co_await preparar(conversa, criarFila, true);
        co_return;
    }

    const auto existente = FilasDePrompts::filaCompartilhadaDe(id);
    bool mover = false;
    // Prompts are moved only where this device is the executor or no client exists yet, and only
    // those whose ids were never seen in the shared queue. One such prompt is enough.
    if (!existente || existente->executor())
        for (const Message& m : estadoDasFilas().filaDe(id))
            mover = mover || !FilasDePrompts::_itemFoiRemotoDaFila(id, m.id);

    if (existente) {
        if (atualizar) {
            bool falhou = false;
            try {
                co_await existente->sincronizar();
                // Thrown to share the handler below: a sync that returns without the queue being
                // ready counts as a failure.
                if (!existente->pronta) throw ConflitoNaFila(QStringLiteral("offline"));
                co_await FilasDePrompts::_migrarEsperaLocalDaFila(conversa, existente);
                co_await FilasDePrompts::aplicarFilaCompartilhada(id, existente);
            } catch (...) {
                falhou = true;
            }
            // The client may have been discarded or replaced during the waits; a failure of such a
            // client says nothing about the conversation's present queue.
            if (falhou && !existente->descartada && FilasDePrompts::filaCompartilhadaDe(id) == existente)
                estadoDasFilas().vinculadas.insert(id);
        } else if (mover) {
            // Without a refresh, an existing client is not synced here and only takes over local
            // prompts. Failures of this branch reach the caller, whereas those of a refresh end in
            // a binding.
            co_await FilasDePrompts::_migrarEsperaLocalDaFila(conversa, existente);
            co_await FilasDePrompts::aplicarFilaCompartilhada(id, existente);
            anfitriao().agendarFila();
        }
        co_return;
    }

    if (ec.emPreparo.contains(id)) co_return;
    // Nothing is awaited between the look at `preparos` and this mark, so two calls cannot both
    // start a set-up.
    ec.emPreparo.insert(id);
    auto sinal = std::make_shared<SinalDeFim>();
    ec.preparos.insert(id, sinal);
    const FilasDePrompts::VidaDaFila vida = FilasDePrompts::VidaDaFila::agora();
    const bool tinhaSalvo = salvo.has_value();
    bool falhou = false;
    try {
        co_await montar(conversa, criarFila, mover, salvo, vida);
    } catch (...) {
        falhou = true;
    }
    if (vida.viva()) {
        EstadoFilasPrompts& agora = estadoDasFilas();
        // The caller is not told of a failed set-up. If a saved state or a known binding shows
        // that a shared queue exists, the conversation is bound to it all the same.
        if (falhou && (tinhaSalvo || agora.vinculos.contains(id))) estadoDasFilas().vinculadas.insert(id);
        agora.emPreparo.remove(id);
        if (agora.preparos.value(id) == sinal) agora.preparos.remove(id);
    }
    // Completed outside the life check, so waiting calls wake even when the owner changed, and
    // after the records are cleared, so a waiting refresh does not find this same signal again.
    sinal->completar();
}

} // namespace

namespace FilasDePrompts {

// Example: work captured at generation 4 is dead once limpar has raised it to 5, even if the same
// owner is back. The discovery and the account event use this looser test, which ignores the
// account id.
bool VidaDaFila::vivaSemConta() const {
    return estadoDasFilas().geracao == geracao && vizinhos().store().chaveDoDonoDasTarefas() == dono;
}

// Having no account is compared as an empty id, so work begun signed out dies when someone signs
// in.
bool VidaDaFila::viva() const {
    const auto agora = vizinhos().conta();
    return vivaSemConta() && (agora ? agora->id : QString()) == conta;
}

// Must be taken before the first wait of the work it guards; taken later, it would capture the new
// owner and the checks would pass.
VidaDaFila VidaDaFila::agora() {
    const auto conta = vizinhos().conta();
    return VidaDaFila{estadoDasFilas().geracao, vizinhos().store().chaveDoDonoDasTarefas(),
                      conta ? conta->id : QString()};
}

// Example: id "a" with remote id "r9" gives "r9"; with an absent or empty remote id it gives "a".
QString idDaFila(const Conversation& conversa) {
    return conversa.remoteId && !conversa.remoteId->isEmpty() ? *conversa.remoteId : conversa.id;
}

// The order decides: a conversation that is in code mode and also has `zu` set reports "code".
QString modoDaConversa(const Conversation& conversa) {
    if (vizinhos().modoCodigoDe(conversa)) return QStringLiteral("code");
    if (conversa.zu) return QStringLiteral("zu");
    return QStringLiteral("chat");
}

bool idDeItemSeguro(const QString& id) {
    static const QRegularExpression padrao(QStringLiteral("^[A-Za-z0-9._:-]{1,180}$"));
    // "." and ".." fit the pattern, so they are refused by name: in a path they would mean a
    // directory and not an item.
    return id != u"." && id != u".." && padrao.match(id).hasMatch();
}

QCoro::Task<> prepararFilaCompartilhada(Conversation conversa, bool criarFila, bool atualizar) {
    return preparar(std::move(conversa), criarFila, atualizar);
}

// Keeps the conversation bound until its queue is known to be idle. A client is the better witness
// and is asked first; the given or last read binding is used only when there is none.
bool atualizarObrigatoriedadeDaFila(const Conversation& conversa, std::shared_ptr<FilaRemota> remota,
                                    std::optional<Json> vinculo) {
    const QString id = conversa.id;
    const auto fila = remota ? remota : filaCompartilhadaDe(id);
    const Json v = vinculo ? *vinculo : estadoDasFilas().vinculos.value(id, Json::object());
    bool ocupada = false;
    if (fila) {
        ocupada = fila->pausada() || !fila->caixaDeSaida.isEmpty() || fila->temFinalizacoesPendentes() ||
                  !fila->leases.isEmpty();
        for (const Json& item : fila->itens()) {
            const QString estado = textoDe(item, "state");
            ocupada = ocupada || estado == u"queued" || estado == u"running" || estado == u"pending_sync";
        }
    } else {
        ocupada = verdadeiro(v, "has_work") || verdadeiro(v, "paused");
    }
    // Without a client, silence is not idleness. Example: a binding with "has_work" false and no
    // "paused" is unsettled, so the conversation stays bound; with both present and false it is
    // released, unless `codigo` is set.
    const bool assentada = fila || (ehBooleano(v, "has_work") && ehBooleano(v, "paused"));
    const bool obrigatoria = ocupada || (fila && !fila->pronta) || !assentada || conversa.codigo;
    if (obrigatoria)
        estadoDasFilas().vinculadas.insert(id);
    else
        estadoDasFilas().vinculadas.remove(id);
    return obrigatoria;
}

QCoro::Task<> _migrarEsperaLocalDaFila(Conversation conversa, std::shared_ptr<FilaRemota> fila) {
    if (!fila || !fila->executor() || fila->descartada) co_return;
    const QString id = conversa.id;
    _lembrarItensRemotosDaFila(id, *fila);
    // A copy, because the local queue can change during the waits inside the loop. This method
    // does not take anything out of the local queue itself.
    const QList<Message> copia = estadoDasFilas().filaDe(id);
    for (const Message& m : copia) {
        // Checked again on each round: the previous round waited, and the client may have been
        // discarded or replaced since.
        if (fila->descartada || filaCompartilhadaDe(id) != fila) co_return;
        if (_itemFoiRemotoDaFila(id, m.id)) continue;
        const Json selado = co_await selarItemDaFilaParaTeste(conversa, m);
        const QStringList requisitos = _requisitosDaMensagemNaFila(m);
        co_await fila->adicionar(m.id, selado, requisitos);
    }
}

// Ids are only ever added here. An item that has left the queue can then still be told from a
// prompt that was never shared.
void _lembrarItensRemotosDaFila(const QString& conversaId, const FilaRemota& fila) {
    QSet<QString>& conjunto = estadoDasFilas().itensRemotos[conversaId];
    for (const Json& item : fila.itens())
        if (const Json* i = json::campo(item, "id"); i && i->is_string()) conjunto.insert(json::qs(*i));
}

bool _itemFoiRemotoDaFila(const QString& conversaId, const QString& itemId) {
    if (estadoDasFilas().itensRemotos.value(conversaId).contains(itemId)) return true;
    // Covers items the client gained after its ids were last collected.
    if (const auto fila = filaCompartilhadaDe(conversaId))
        for (const Json& item : fila->itens())
            if (textoDe(item, "id") == itemId) return true;
    return false;
}

// The first poll starts at once instead of waiting for the first tick.
void iniciarFilasCompartilhadas() {
    iniciarRelogio();
    assincrono::soltar(consultarFilasCompartilhadasParaTeste(), QStringLiteral("[fila] a consulta falhou: "));
}

void vigiarLeasesDaFilaParaTeste() {
    const EstadoFilasPrompts& ec = estadoDasFilas();
    const qint64 agora = relogio::agoraMs();
    // Works on a copy of the map, so stopping a conversation may change the registered queues
    // without upsetting the loop.
    const auto filas = estadoDasFilas().compartilhadas;
    for (auto it = filas.cbegin(); it != filas.cend(); ++it) {
        if (!it.value() || it.value()->descartada) continue;
        for (const QString& itemId : it.value()->leases.keys()) {
            const auto pulso = ec.ultimoPulso.constFind(itemId);
            // A lease with no recorded pulse is not judged. Example: with a pulse at 100,000 ms, a
            // tick at 160,000 finds exactly 60,000 and lets the turn go on; the tick at 163,000
            // stops it.
            if (pulso != ec.ultimoPulso.cend() && agora - *pulso > kLeaseSemPulsoMs)
                vizinhos().pararConversa(it.key());
        }
    }
}

QCoro::Task<> descobrirFilasCompartilhadasParaTeste() {
    EstadoFilasPrompts& ec = estadoDasFilas();
    const auto perfil = vizinhos().provedorDaSincronia();
    if (!vizinhos().conta() || !perfil) co_return;
    // Zero lifts the limit. Example: after a discovery that ended at 100,000 ms, a call at 110,000
    // returns here and one at 115,000 goes on. The time is set only at the very end, so a
    // discovery that failed or was abandoned does not delay the next.
    if (ec.ultimaDescoberta != 0 && relogio::agoraMs() - ec.ultimaDescoberta < kIntervaloDaDescobertaMs)
        co_return;
    const VidaDaFila vida = VidaDaFila::agora();
    const QString chave = co_await vizinhos().chaveDoPerfil(perfil->id);
    if (!vida.vivaSemConta()) co_return;
    const QString aparelhoId = co_await vizinhos().garantirIdAparelho();
    if (!vida.vivaSemConta()) co_return;
    const std::vector<CanalPareado> canais = co_await vizinhos().store().canaisFilaPrompts();
    if (!vida.vivaSemConta()) co_return;
    const ZuSync cliente(perfil->baseUrl, chave, ZuSync::limitePadraoMs);

    QSet<QString> achadas;
    // Channels are asked in turn until one answers, and that answer's list is used alone. A
    // channel answering 404 or 410 is passed over; any other failure leaves the discovery through
    // the exception.
    for (const CanalPareado& canal : canais) {
        bool proximo = false;
        Json resposta;
        try {
            const std::optional<Json> leitura;
            const std::optional<QString> rota;
            const Json conhecidas = Json::object();
            resposta = co_await cliente._pedirFilaAssinada(QString(), aparelhoId, canal.id, canal.segredo,
                                                           leitura, rota, conhecidas);
        } catch (const LlmException& ex) {
            if (!ex.status || (*ex.status != 404 && *ex.status != 410)) throw;
            proximo = true;
        }
        if (!vida.vivaSemConta()) co_return;
        if (proximo) continue;
        for (const Json& c : listaDe(resposta, "conversations"))
            if (c.is_string()) achadas.insert(json::qs(c));
        break;
    }

    const QList<Conversation> conversas =
        co_await vizinhos().db().listConversationsDaConta(vizinhos().contaDasConversas());
    if (!vida.vivaSemConta()) co_return;
    for (const Conversation& c : conversas) {
        if (!vida.vivaSemConta()) co_return;
        // The server may list a conversation under either id, so both are looked up.
        const bool temFila = achadas.contains(c.id) || (c.remoteId && achadas.contains(*c.remoteId));
        if (!temFila) continue;
        estadoDasFilas().consultarLogo.insert(c.id);
        co_await prepararFilaCompartilhada(c, false, false);
    }
    if (vida.vivaSemConta()) estadoDasFilas().ultimaDescoberta = relogio::agoraMs();
}

QCoro::Task<> filaMudouPeloEvento(QString conversaId) {
    const VidaDaFila vida = VidaDaFila::agora();
    // The event's id is tried as a remote id first and then as a local one, which finds
    // conversations that have no remote id.
    std::optional<Conversation> conversa = co_await vizinhos().db().byRemoteId(conversaId);
    if (!conversa) conversa = co_await vizinhos().db().getConversation(conversaId);
    if (!vida.vivaSemConta()) co_return;
    // A conversation of another account is not set up, but the poll below still runs.
    if (conversa && conversa->conta.trimmed().toLower() == vizinhos().contaDasConversas()) {
        estadoDasFilas().consultarLogo.insert(conversa->id);
        co_await prepararFilaCompartilhada(*conversa, false, false);
        if (!vida.vivaSemConta()) co_return;
    }
    // Clears the 15-second limit, so the next discovery can find at once a queue this device does
    // not know yet.
    estadoDasFilas().ultimaDescoberta = 0;
    co_await consultarFilasCompartilhadasParaTeste();
}

} // namespace FilasDePrompts
