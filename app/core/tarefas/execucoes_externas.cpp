/*
 * Keeps the history of runs sent to external executors, in memory and in one JSON file, and
 * carries them from submission to a final state. A submission stores its record before contacting
 * the executor, so an interrupted one leaves something that reconciliar can send again under the
 * same id. Once the executor answers, the remote id in the record is what atualizar and cancelar
 * work with. Their changes go through _persistir and are then announced by mudou. The list can
 * change whenever a coroutine waits, so records are looked up again by id after a wait instead of
 * being held by pointer.
 */
#include "core/tarefas/execucoes_externas.h"

#include "core/base/arquivo_atomico.h"
#include "core/base/depuracao.h"
#include "core/base/erros.h"
#include "core/base/relogio.h"
#include "core/base/sinal_de_fim.h"
#include "core/nucleo/leitura_limitada.h"
#include "core/texto/redator.h"
#include "plataforma/pastas.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// This program's own JSON file: more than this is not one of ours.
constexpr qint64 kTetoDoArquivo = 16 << 20;

// Written by _persistir and compared by carregar. Changing it makes histories already on disk
// count as incompatible: they are set aside and the list starts empty.
constexpr char kEsquemaDoHistorico[] = "lumora.external-executions.v1";

// Throws the exception type that executor_externo::textoDaFalha unpacks, so `motivo` can reach a
// record's error text as written here.
[[noreturn]] void formatoDoRegistro(const QString& motivo) {
    throw json::ErroDeFormato(motivo.toStdString());
}

// Values that are not strings are taken in their text form, so a numeric id still loads; an absent
// key gives an empty string, which the callers treat as "not set".
QString textoDoRegistro(const Json& objeto, const char* chave) {
    const Json* v = json::campo(objeto, chave);
    return v ? json::formaDeTexto(*v) : QString();
}

// A text value trimmed and cut to `limite` characters (500 before any tighter cut).
QString textoDoArtefato(const Json& item, const char* chave, int limite) {
    const Json* v = json::campo(item, chave);
    if (!v) return {};
    return json::formaDeTexto(*v).trimmed().left(500).left(limite);
}

} // namespace

// ---- Records

Json RegistroExecucaoExterna::toJson() const {
    Json artefatos = Json::array();
    for (const Json& a : artifacts)
        artefatos.push_back(a);
    // queuePosition is not among these keys: after a restart it is 0 until the executor reports it
    // again.
    Json j{{"localId", json::js(localId)},
           {"executorId", json::js(executorId)},
           {"request", request.toJson()},
           {"remoteId", json::js(remoteId)},
           {"state", json::js(executor_externo::nomeDoEstado(state))},
           {"createdAt", createdAt},
           {"updatedAt", updatedAt},
           {"estimatedCostCents", estimatedCostCents},
           {"artifacts", std::move(artefatos)}};
    // A remote runner's error may quote its request's credentials.
    if (!error.isEmpty()) j["error"] = json::js(RedatorDeSegredos::redigir(error));
    return j;
}

// Strict about containers and numbers, lenient about absent keys: a missing date or cost becomes
// 0, while a request of the wrong type throws and makes carregar leave out this one record. The
// ids may come back empty here; carregar filters those.
RegistroExecucaoExterna RegistroExecucaoExterna::fromJson(const Json& objeto) {
    RegistroExecucaoExterna r;
    r.localId = textoDoRegistro(objeto, "localId");
    r.executorId = textoDoRegistro(objeto, "executorId");
    if (const Json* pedido = json::campo(objeto, "request")) {
        if (!pedido->is_object()) formatoDoRegistro(u"Pedido de execução externa ilegível."_s);
        r.request = PedidoExecucaoExterna::fromJson(*pedido);
    }
    r.remoteId = textoDoRegistro(objeto, "remoteId");
    // An absent or unknown state name becomes falhou, which is final, so such a record is kept in
    // the history but no longer followed by reconciliar.
    r.state = executor_externo::estadoPeloNome(textoDoRegistro(objeto, "state"));
    r.createdAt = json::inteiroTruncado(objeto, "createdAt").value_or(0);
    r.updatedAt = json::inteiroTruncado(objeto, "updatedAt").value_or(0);
    r.estimatedCostCents = json::inteiroTruncado(objeto, "estimatedCostCents").value_or(0);
    if (const Json* lista = json::campo(objeto, "artifacts")) {
        if (!lista->is_array()) formatoDoRegistro(u"Artefatos ilegíveis."_s);
        for (const Json& a : *lista)
            if (a.is_object()) r.artifacts.append(a);
    }
    r.error = textoDoRegistro(objeto, "error");
    return r;
}

// ---- The registry

ExecucoesExternas::ExecucoesExternas(AnfitriaoDasExecucoesExternas& anfitriao) : _anfitriao(anfitriao) {}
ExecucoesExternas::~ExecucoesExternas() = default;

QString ExecucoesExternas::arquivoParaTeste() {
    return pastas::noSuporte(u"executores/execucoes.json"_s);
}

// Two levels of failure: the inner catch gives up one record, the outer one the whole history.
// Both only set `preservar`, because co_await is not allowed inside a catch handler; the copy is
// made after the try block.
QCoro::Task<> ExecucoesExternas::carregar() {
    _execucoes.clear();
    const QString arquivo = arquivoParaTeste();
    if (!QFileInfo::exists(arquivo)) co_return;
    bool preservar = false;
    try {
        QFile f(arquivo);
        if (!f.open(QIODevice::ReadOnly)) throw std::runtime_error("não abriu");
        const Json j = json::ler(nucleo::lerDispositivo(f, kTetoDoArquivo, arquivo));
        // With a Json default, a missing schema is null and one of another type simply compares
        // unequal, so both end in the same "incompatible" error instead of a type error.
        if (!j.is_object() || j.value("schema", Json()) != kEsquemaDoHistorico)
            formatoDoRegistro(u"Histórico de executor incompatível."_s);
        if (const Json* lista = json::campo(j, "executions"); lista && lista->is_array()) {
            for (const Json& e : *lista) {
                if (!e.is_object()) continue;
                // One record that cannot be read is left out instead of the whole history;
                // the file is copied aside first so nothing is lost.
                try {
                    RegistroExecucaoExterna r = RegistroExecucaoExterna::fromJson(e);
                    // A record lacking either id could be neither looked up nor matched to an
                    // executor in the catalogue.
                    if (r.localId.isEmpty() || r.executorId.isEmpty()) continue;
                    _execucoes.append(std::move(r));
                } catch (...) {
                    preservar = true;
                    depuracao::escrever(u"[executores] registro ignorado: "_s +
                                        depuracao::textoDoErro(std::current_exception()));
                }
            }
        }
        // The list is oldest first, so cutting at the front keeps the newest: with 205 records
        // read, the first 5 go.
        if (_execucoes.size() > kMaximoDeRegistros) _execucoes.remove(0, _execucoes.size() - kMaximoDeRegistros);
    } catch (...) {
        depuracao::escrever(u"[executores] histórico ignorado: "_s + depuracao::textoDoErro(std::current_exception()));
        _execucoes.clear();
        preservar = true;
    }
    if (preservar) co_await ArquivoAtomico::preservarInvalido(arquivo);
    Q_EMIT mudou();
}

QList<RegistroExecucaoExterna> ExecucoesExternas::registros() const {
    // Reverse iterators over the oldest-first list give the newest-first order callers expect, as
    // a copy that later changes to the registry do not touch.
    QList<RegistroExecucaoExterna> lista(_execucoes.crbegin(), _execucoes.crend());
    return lista;
}

std::optional<RegistroExecucaoExterna> ExecucoesExternas::porId(const QString& localId) const {
    for (const auto& r : _execucoes)
        if (r.localId == localId) return r;
    return std::nullopt;
}

// The pointer goes straight into _execucoes, so an append or removal can leave it dangling. Use it
// before the next co_await and call this again afterwards.
RegistroExecucaoExterna* ExecucoesExternas::_registro(const QString& localId) {
    for (auto& r : _execucoes)
        if (r.localId == localId) return &r;
    return nullptr;
}

// Trims, then saves. The index moves on only past records that stay, since removing one shifts the
// next into its place. With 201 records, the first unfinished and the second finished, the first
// is kept, the second removed, and the loop stops at 200. If none are finished the list stays
// above the limit.
QCoro::Task<> ExecucoesExternas::_persistir() {
    // Within a session the registry is held to the same 200 records as at loading, the
    // oldest finished runs going first: an unfinished run is never dropped.
    for (qsizetype i = 0; i < _execucoes.size() && _execucoes.size() > kMaximoDeRegistros;) {
        if (executor_externo::estadoFinal(_execucoes[i].state))
            _execucoes.removeAt(i);
        else
            ++i;
    }
    // Writes one at a time, each with the list as it is when its turn comes, so an older
    // list never lands after a newer one.
    co_await _gravacoes.executar<void>([this]() -> QCoro::Task<> {
        Json lista = Json::array();
        for (const auto& r : _execucoes)
            lista.push_back(r.toJson());
        // The list is serialised inside the queued task and with no wait in between, so the text
        // written is one consistent picture of the registry.
        const Json conteudo{{"schema", kEsquemaDoHistorico}, {"executions", std::move(lista)}};
        QDir().mkpath(QFileInfo(arquivoParaTeste()).absolutePath());
        co_await ArquivoAtomico::gravarTexto(arquivoParaTeste(), json::texto(conteudo));
    });
}

// The host may have no transport in place yet; that becomes an ErroDeEstado here, so the callers
// can treat the client as present.
ClienteExecutorExterno ExecucoesExternas::_cliente(const ConfiguracaoExecutorExterno& configuracao) const {
    std::optional<ClienteExecutorExterno> cliente = _anfitriao.clienteDe(configuracao);
    if (!cliente) throw ErroDeEstado(u"Transporte de executor externo indisponível."_s);
    return std::move(*cliente);
}

// A check before submission that leaves no record behind. The executor's capabilities are asked
// for first, because they decide both whether the platform is accepted and whether an estimate can
// be requested at all.
QCoro::Task<PreparacaoExecucaoExterna> ExecucoesExternas::preparar(ConfiguracaoExecutorExterno configuracao,
                                                                   PedidoExecucaoExterna pedido) {
    pedido.validar();
    const ClienteExecutorExterno cliente = _cliente(configuracao);
    const CapacidadesExecutorExterno capacidades = co_await cliente.capacidades();
    if (!capacidades.platforms.contains(pedido.platform))
        throw ErroDeEstado(u"O executor não oferece a plataforma solicitada."_s);
    PreparacaoExecucaoExterna p;
    if (capacidades.costEstimate) {
        std::optional<qint64> estimativa = co_await cliente.estimar(pedido);
        p.estimatedCostCents = estimativa;
    }
    // A budget of 0 means no limit, and a missing estimate passes too. An estimate of 620 cents is
    // refused for a budget of 500 and accepted for 620 or for 0.
    if (p.estimatedCostCents && pedido.budgetCents > 0 && pedido.budgetCents < *p.estimatedCostCents)
        throw ErroDeEstado(u"A estimativa excede o orçamento informado."_s);
    co_return p;
}

// Lets one submission per request id through at a time; the work itself is in _submeter. Later
// callers do not share the first one's result: they run _submeter after it, which returns the
// stored record if the executor confirmed it and sends again if not.
QCoro::Task<RegistroExecucaoExterna> ExecucoesExternas::submeter(ConfiguracaoExecutorExterno configuracao,
                                                                 PedidoExecucaoExterna pedido) {
    pedido.validar();
    // A submission of this run already in flight (the page's and the periodic pass's):
    // wait for it, then answer from the record it left.
    while (const auto emCurso = _enviando.value(pedido.id)) {
        // The loop checks again after waking, because another waiter may have resumed first and
        // registered its own submission. The local shared_ptr keeps the signal alive after the map
        // entry is erased.
        co_await emCurso->aguardar();
    }
    auto fim = std::make_shared<SinalDeFim>();
    // Nothing suspends between the end of the loop and this insert, so two callers cannot both
    // find the id free.
    _enviando.insert(pedido.id, fim);
    std::exception_ptr falha;
    RegistroExecucaoExterna resultado;
    try {
        // From here `pedido` is moved from and its id can no longer be used, which is why the
        // entry is later found by its signal and not by its key.
        resultado = co_await _submeter(std::move(configuracao), std::move(pedido));
    } catch (...) {
        falha = std::current_exception();
    }
    for (auto it = _enviando.begin(); it != _enviando.end();)
        it = it.value() == fim ? _enviando.erase(it) : std::next(it);
    // Completed only after the entry is gone, so a resumed waiter does not find the same signal
    // again. It also runs when the submission failed; otherwise waiters would hang.
    fim->completar();
    if (falha) std::rethrow_exception(falha);
    co_return resultado;
}

// Works in three steps: find or create the record, send the request, write the outcome into the
// record. An existing record without a remote id and not yet final falls through to sending, with
// the same id as before.
QCoro::Task<RegistroExecucaoExterna> ExecucoesExternas::_submeter(ConfiguracaoExecutorExterno configuracao,
                                                                  PedidoExecucaoExterna pedido) {
    const QString localId = pedido.id;
    if (RegistroExecucaoExterna* r = _registro(localId)) {
        // Requests are compared through their compact JSON, so every field that is sent counts.
        // Reusing an id with, say, another command is an error rather than a silent answer about
        // the old run.
        if (r->executorId != configuracao.id || json::compacto(r->request.toJson()) != json::compacto(pedido.toJson()))
            throw ErroDeEstado(u"O identificador pertence a outra execução externa."_s);
        // Already confirmed, or finished without confirmation, for example cancelled while
        // waiting: there is nothing to send, and the stored record is the answer.
        if (!r->remoteId.trimmed().isEmpty() || executor_externo::estadoFinal(r->state)) {
            // A copy: returning the element itself would move it out of the list.
            RegistroExecucaoExterna copia = *r;
            co_return copia;
        }
    } else {
        RegistroExecucaoExterna novo;
        novo.localId = localId;
        novo.executorId = configuracao.id;
        novo.request = pedido;
        novo.state = EstadoExecucaoExterna::aguardando;
        novo.createdAt = novo.updatedAt = relogio::agoraMs();
        _execucoes.append(std::move(novo));
        // Saved before the executor is contacted: if the process ends during the call, the run is
        // still in the file and the next pass can send it.
        co_await _persistir();
        Q_EMIT mudou();
    }
    std::exception_ptr falha;
    try {
        const ClienteExecutorExterno cliente = _cliente(configuracao);
        const ExecucaoExterna execucao = co_await cliente.submeter(pedido);
        // Without an id the run could not be followed or cancelled, so such a reply counts as a
        // failure and the record stays unconfirmed.
        if (execucao.id.trimmed().isEmpty()) formatoDoRegistro(u"Executor não devolveu o id da execução."_s);
        RegistroExecucaoExterna* r = _registro(localId);
        if (!r) throw ErroDeEstado(u"A execução externa saiu do histórico."_s);
        r->remoteId = execucao.id.trimmed();
        r->state = execucao.state;
        r->queuePosition = execucao.queuePosition;
        r->estimatedCostCents = execucao.estimatedCostCents;
        r->updatedAt = relogio::agoraMs();
        r->error.clear();
        // Copied before the wait below, as `r` may no longer be valid once _persistir suspends.
        const RegistroExecucaoExterna copia = *r;
        co_await _persistir();
        Q_EMIT mudou();
        co_return copia;
    } catch (...) {
        falha = std::current_exception();
    }
    // The record stays without a remote id, so a later pass sends the same request again.
    if (RegistroExecucaoExterna* r = _registro(localId)) {
        r->error = executor_externo::textoDaFalha(falha);
        r->updatedAt = relogio::agoraMs();
    }
    // The failure is saved and announced before it is rethrown, so screens that listen to mudou
    // show it even if the caller drops the exception.
    co_await _persistir();
    Q_EMIT mudou();
    std::rethrow_exception(falha);
}

// Needs a confirmed run: an empty remote id is refused before any call. A failure of the call
// leaves the last known state in place and changes only the error text and the date, then reaches
// the caller after the save.
QCoro::Task<> ExecucoesExternas::atualizar(QString localId, ConfiguracaoExecutorExterno configuracao) {
    RegistroExecucaoExterna* inicial = _registro(localId);
    if (!inicial) throw ErroDeEstado(u"Execução externa desconhecida."_s);
    const QString remoto = inicial->remoteId.trimmed();
    if (remoto.isEmpty()) throw ErroDeEstado(u"A execução ainda aguarda confirmação do executor."_s);
    std::exception_ptr falha;
    try {
        const ClienteExecutorExterno cliente = _cliente(configuracao);
        const ExecucaoExterna execucao = co_await cliente.estado(remoto);
        // The record is looked up again after every wait: the list may have changed.
        if (RegistroExecucaoExterna* r = _registro(localId)) {
            r->state = execucao.state;
            r->queuePosition = execucao.queuePosition;
            // A reply without a cost reads as 0, so only values from 1 up replace the stored one:
            // 620 stays 620 when the status does not mention cost.
            if (execucao.estimatedCostCents >= 1) r->estimatedCostCents = execucao.estimatedCostCents;
            r->updatedAt = relogio::agoraMs();
            r->error.clear();
        }
        // Artifacts are asked for only once the run has completed; this is a second call, so the
        // record is looked up anew.
        if (execucao.state == EstadoExecucaoExterna::concluida) {
            const QList<Json> itens = co_await cliente.artefatos(remoto);
            if (RegistroExecucaoExterna* r = _registro(localId)) r->artifacts = _sanitizarArtefatos(itens);
        }
    } catch (...) {
        falha = std::current_exception();
    }
    if (falha) {
        if (RegistroExecucaoExterna* r = _registro(localId)) {
            r->error = executor_externo::textoDaFalha(falha);
            r->updatedAt = relogio::agoraMs();
        }
    }
    co_await _persistir();
    Q_EMIT mudou();
    if (falha) std::rethrow_exception(falha);
}

// The executor is told first. If that call throws, the record keeps its state, so the run is not
// shown as cancelled while it may still be going. A run with no remote id is only marked here.
QCoro::Task<> ExecucoesExternas::cancelar(QString localId, ConfiguracaoExecutorExterno configuracao) {
    RegistroExecucaoExterna* inicial = _registro(localId);
    if (!inicial) throw ErroDeEstado(u"Execução externa desconhecida."_s);
    const QString remoto = inicial->remoteId.trimmed();
    if (!remoto.isEmpty()) {
        const ClienteExecutorExterno cliente = _cliente(configuracao);
        co_await cliente.cancelar(remoto);
    }
    if (RegistroExecucaoExterna* r = _registro(localId)) {
        r->state = EstadoExecucaoExterna::cancelada;
        r->updatedAt = relogio::agoraMs();
    }
    co_await _persistir();
    Q_EMIT mudou();
}

QCoro::Task<> ExecucoesExternas::reconciliar(const CatalogoExecutoresExternos& catalogo) {
    if (_reconciliando) co_return;
    _reconciliando = true;
    // The destructor clears the flag on every way out of the coroutine; a flag left set would turn
    // all later passes into no-ops.
    struct Fim {
        bool& marca;
        ~Fim() { marca = false; }
    } fim{_reconciliando};
    // The ids first: the list changes while the pass waits on executors.
    QStringList pendentes;
    for (const auto& r : _execucoes)
        if (!executor_externo::estadoFinal(r.state)) pendentes.append(r.localId);
    for (const QString& id : pendentes) {
        // While earlier ids were being handled this run may have finished or left the list, so it
        // is checked again before any call.
        const RegistroExecucaoExterna* r = _registro(id);
        if (!r || executor_externo::estadoFinal(r->state)) continue;
        const std::optional<ConfiguracaoExecutorExterno> configuracao = catalogo.porId(r->executorId);
        // The executor is not in the catalogue now: the run stays unfinished and is tried again in
        // later passes, in case the entry returns.
        if (!configuracao) continue;
        try {
            if (r->remoteId.trimmed().isEmpty()) {
                // A copy, because `r` points into the list and submeter suspends.
                const PedidoExecucaoExterna pedido = r->request;
                const RegistroExecucaoExterna enviado = co_await submeter(*configuracao, pedido);
                Q_UNUSED(enviado);
            }
            // Looks at the record again after a possible submission: a run confirmed just now is
            // refreshed in the same pass, one already final is not.
            const RegistroExecucaoExterna* agora = _registro(id);
            if (agora && !agora->remoteId.trimmed().isEmpty() && !executor_externo::estadoFinal(agora->state))
                co_await atualizar(id, *configuracao);
        } catch (...) {
            // Already written into the record; the pass goes on.
        }
    }
}

// A second call while the timer exists does nothing, so the catalogue of the first call stays in
// use. It is kept by pointer and must outlive the timer and any pass under way.
void ExecucoesExternas::iniciarReconciliacaoPeriodica(const CatalogoExecutoresExternos& catalogo) {
    if (_pulso) return;
    _pulso = std::make_unique<relogio::Temporizador>();
    _pulso->setRepetir(true);
    const CatalogoExecutoresExternos* c = &catalogo;
    connect(_pulso.get(), &relogio::Temporizador::disparou, this, [this, c] { [[maybe_unused]] auto t = reconciliar(*c); });
    _pulso->iniciar(kIntervaloDaReconciliacaoMs);
    [[maybe_unused]] auto primeira = reconciliar(catalogo);
}

// Stops future pulses only; a pass already waiting on an executor runs to its end.
void ExecucoesExternas::pararReconciliacaoPeriodica() {
    _pulso.reset();
}

// Builds new objects instead of deleting unwanted keys, so whatever an executor adds beyond id,
// name, url, size and sha256 does not reach the stored history. An item with none of these still
// counts, as an empty object.
QList<Json> ExecucoesExternas::_sanitizarArtefatos(const QList<Json>& itens) {
    QList<Json> limpos;
    for (const Json& item : itens) {
        if (limpos.size() >= 100) break;
        if (!item.is_object()) continue;
        Json a = Json::object();
        if (const QString id = textoDoArtefato(item, "id", 160); !id.isEmpty()) a["id"] = json::js(id);
        if (const QString nome = textoDoArtefato(item, "name", 240); !nome.isEmpty()) a["name"] = json::js(nome);
        if (const QString bruto = textoDoArtefato(item, "url", 500); !bruto.isEmpty()) {
            const QUrl url(bruto, QUrl::StrictMode);
            // Only absolute addresses with a host are kept, and only scheme, host, port and path
            // are copied. User name, password, query and fragment are left behind, since they can
            // carry access tokens.
            if (url.isValid() && !url.isRelative() && !url.host().isEmpty()) {
                QUrl limpo;
                limpo.setScheme(url.scheme());
                limpo.setHost(url.host());
                // QUrl gives -1 when the address names no port.
                if (url.port() >= 0) limpo.setPort(url.port());
                limpo.setPath(url.path(QUrl::FullyEncoded), QUrl::StrictMode);
                a["url"] = json::js(limpo.toString(QUrl::FullyEncoded));
            }
        }
        // Checked for a number first because inteiroTruncado throws on other types, and one odd
        // size would then lose the whole list.
        if (const Json* tamanho = json::campo(item, "size"); tamanho && tamanho->is_number())
            a["size"] = json::inteiroTruncado(item, "size").value_or(0);
        if (const QString sha = textoDoArtefato(item, "sha256", 128); !sha.isEmpty()) a["sha256"] = json::js(sha);
        limpos.append(std::move(a));
    }
    return limpos;
}

// ---- Remote actions

namespace capacidades_remotas {

// Every action needs a code conversation with a project. Beyond that, a local project is enough to
// run, following needs something remote, and controlling needs the paired device. With only SSH
// connected, acompanhar and executar are true and controlar is false; with only a local project,
// just executar is true.
CapacidadesRemotas capacidadesRemotasPara(bool conversaDeCodigo, bool missaoEmExecutorOnline, bool projetoLocal,
                                          bool aparelhoPareadoOnline, bool temProjeto, bool sshConectado) {
    const bool a = conversaDeCodigo && temProjeto;
    CapacidadesRemotas c;
    c.acompanhar = a && (aparelhoPareadoOnline || sshConectado || missaoEmExecutorOnline);
    c.controlar = a && aparelhoPareadoOnline;
    c.executar = a && (projetoLocal || aparelhoPareadoOnline || sshConectado || missaoEmExecutorOnline);
    if (!c.executar) c.motivo = u"Nenhum executor compatível está online para esta conversa."_s;
    return c;
}

} // namespace capacidades_remotas
