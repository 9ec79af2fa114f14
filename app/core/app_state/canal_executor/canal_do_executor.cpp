// The executor channel: pairing, the poll, one task end to end, and the dispatcher of the
// requests that are not parallel ones (those are paralelas_no_app.cpp).

#include "core/app_state/canal_executor/canal_do_executor.h"

#include "core/app_state/canal_executor/selos_abertos.h"
#include "core/app_state/plano/plano_da_conversa.h"
#include "core/app_state/revisao/revisao_do_executor.h"
#include "core/app_state/servicos.h"
#include "core/base/assincrono.h"
#include "core/base/depuracao.h"
#include "core/base/espera_com_prazo.h"
#include "core/base/relogio.h"
#include "core/diagnostico/log_local.h"
#include "core/git/git_paralelo.h"
#include "core/nucleo/trabalho.h"
#include "core/permissoes/executor_channel.h"
#include "core/permissoes/pedido_paralelo.h"
#include "core/permissoes/permissoes.h"
#include "core/projetos/arquivos_do_executor.h"
#include "core/projetos/metricas_projeto.h"
#include "core/projetos/projeto.h"
#include "core/registros/models_lista.h"
#include "core/registros/plano_do_turno.h"
#include "core/ssh/canal_sftp.h"
#include "core/tarefas/missao_longa.h"
#include "core/tarefas/recursos_tarefa.h"
#include "core/tarefas/tarefas.h"
#include "core/terminal/terminal.h"
#include "core/texto/idioma.h"
#include "data/db.h"
#include "data/store.h"
#include "sync/zu_sync.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QRegularExpression>
#include <QSet>
#include <QSysInfo>

#include <algorithm>
#include <typeinfo>

using namespace Qt::StringLiterals;

namespace {

// The task ends without a reply (the account changed, or the request runs elsewhere).
struct SemResposta {};

// Ends a request with a short code instead of a sentence. The throw climbs to _responder, which
// puts the code in the "error" field of the sealed reply. Since it does not return, callers may
// dereference an optional right after the check that calls it.
[[noreturn]] void recusar(const char* codigo) {
    throw json::ErroDeFormato(codigo);
}

// A field that is missing or is not a string reads as empty, so callers test for empty alone. A
// number is not converted here; identifiers that may arrive as JSON numbers go through comoTexto
// instead.
QString textoDe(const Json& j, const char* chave) {
    const Json* v = json::campo(j, chave);
    return v && v->is_string() ? json::qs(*v) : QString();
}

// A value taken as text: a string as it is, a number in decimal, anything else empty.
QString comoTexto(const Json& j, const char* chave) {
    const Json* v = json::campo(j, chave);
    if (!v) return {};
    if (v->is_string()) return json::qs(*v);
    if (v->is_number_integer()) return QString::number(v->get<qint64>());
    // A fractional number is cut toward zero: 12.9 becomes "12".
    if (v->is_number()) return QString::number(qint64(v->get<double>()));
    return {};
}

// The key of the account that owns the work at this moment. A pass copies it before its first wait
// and compares again after the later ones; a different value means the account changed meanwhile
// and the work in hand must not go on.
QString donoAtual() {
    return servicos::store().chaveDoDonoDasTarefas();
}

} // namespace

namespace canal_executor {

// Integer division, so every instant of one minute gives the same number: 119'999 ms gives 1 and
// 120'000 ms gives 2.
qint64 baldeDoMinuto(qint64 ms) {
    return ms / 60'000;
}

// Pairing "p1", device "d1" and minute 2 give "poll|p1|d1|2". The leading word keeps the proof of
// a poll from matching the proof of a result made with the same secret.
QString textoDaProvaDaConsulta(const QString& pareamento, const QString& aparelho, qint64 balde) {
    return u"poll|"_s + pareamento + u'|' + aparelho + u'|' + QString::number(balde);
}

// Ties the reply to its task and its nonce, and to the ciphertext through its digest, so changing
// one of the three changes the text under proof. It can be computed once the reply is sealed and
// not before.
QString textoDaProvaDoResultado(const QString& tarefa, const QString& nonce, const QString& ciphertext) {
    return u"result|"_s + tarefa + u'|' + nonce + u'|' + CanalExecutorCrypto::digestCifrado(ciphertext);
}

// The parallel requests are offered for a project of this very computer and left out for the
// others. The list is what project.status announces to the panel; the dispatcher still makes its
// own checks when a request comes.
QStringList operacoesDoPainel(bool projetoDaquiMesmo) {
    QStringList ops{u"plan.execute"_s,  u"project.status"_s, u"project.list"_s,  u"project.read"_s,
                    u"task.pause"_s,    u"task.resume"_s,    u"task.cancel"_s,   u"mission.update"_s,
                    u"mission.pause"_s, u"mission.resume"_s, u"mission.cancel"_s};
    if (projetoDaquiMesmo) ops += PedidoParalelo::operacoes();
    return ops;
}

// Rethrows the stored exception to find its type. A format error gives its message, which for
// recusar is the refusal code; another exception gives an empty text, which _responder reads as
// "no code to show".
QString mensagemDoFormato(std::exception_ptr erro) {
    try {
        std::rethrow_exception(erro);
    } catch (const json::ErroDeFormato& e) {
        QString t = QString::fromUtf8(e.what());
        // The prefix has 17 characters, so "FormatException: project_mismatch" becomes
        // "project_mismatch".
        if (t.startsWith(u"FormatException: ")) t = t.mid(17);
        return t;
    } catch (...) {
        return {};
    }
}

// Builds the failure reply in two steps: the exception's type chooses the code, then the code
// chooses the sentence. A type without a branch of its own keeps "executor_failed" and gets the
// general sentence.
Json erroParaleloSeguro(std::exception_ptr erro, const QString& operacao) {
    QString codigo = u"executor_failed"_s;
    try {
        std::rethrow_exception(erro);
    } catch (const FalhaGitParalelo& f) {
        codigo = f.codigo;
    } catch (const SemPermissao&) {
        codigo = u"permission_denied"_s;
    } catch (const json::ErroDeFormato&) {
        codigo = mensagemDoFormato(std::current_exception());
    } catch (...) {
    }
    // The failures a person can act on from the panel keep the git runner's own sentence; any
    // other reads the general one, so nothing of the failure's detail leaves this computer.
    static const QSet<QString> explicadas{
        u"assinatura_git"_s,      u"permissoes_git"_s,         u"transporte_git"_s, u"cli_git_ausente"_s,
        u"filtro_git"_s,          u"saida_git_incompleta"_s,   u"tarefa_viva"_s,    u"conta"_s,
        u"programa_remoto_git"_s, u"transporte_git_recusado"_s};
    const QString texto =
        explicadas.contains(codigo)
            ? FalhaGitParalelo::fraseDe(codigo)
            : idioma::t(
                  u"Não foi possível concluir no computador. Atualize e confira o estado antes de tentar novamente."_s);
    Json mapa = Json::object();
    mapa["ok"] = false;
    mapa["operation"] = json::js(operacao);
    mapa["error"] = json::js(codigo);
    mapa["output"] = json::js(texto);
    return mapa;
}

} // namespace canal_executor

CanalDoExecutor::CanalDoExecutor(AnfitriaoDoCanal& anfitriao, QObject* pai)
    : QObject(pai), _anfitriao(anfitriao) {}

CanalDoExecutor::~CanalDoExecutor() = default;

// Drops the timer and nothing else: a pass already under way goes on to its end. With the pointer
// empty, a later iniciarCanalExecutor builds a new timer and starts polling again.
void CanalDoExecutor::parar() {
    _pulso.reset();
}

// ---- Pairing

QCoro::Task<bool> CanalDoExecutor::aceitarPareamentoExecutor(QString conversaId, QString pareamentoId,
                                                             QString segredo) {
    // Without a sync provider or a signed-in account there is no server to answer, so the result
    // is false before anything is sent or logged.
    const auto perfil = _anfitriao.provedorDaSincronia();
    if (!perfil || !_anfitriao.conta()) co_return false;
    try {
        const QString aparelho = co_await _anfitriao.garantirIdAparelho();
        if (aparelho.isEmpty()) co_return false;
        const QString chave = co_await _anfitriao.chaveDoPerfil(perfil->id);
        const ZuSync cliente(perfil->baseUrl, chave, ZuSync::limitePadraoMs);
        const Json resposta = co_await cliente.aceitarPareamentoExecutor(aparelho, pareamentoId, segredo);
        if (comoTexto(resposta, "state") != u"accepted") co_return false;
        // The failure is stored because C++ does not allow co_await inside a catch block, and
        // undoing the pairing needs one.
        std::exception_ptr falhaAoGuardar;
        try {
            const Json* expira = json::campo(resposta, "expires_at");
            qint64 expiraEm = 0;
            // The validity is in seconds. A missing or null expires_at takes the default counted
            // from now, while one of another type throws and so takes the same way as a failed
            // save: the pairing is revoked.
            if (expira && !expira->is_null()) {
                if (!expira->is_number()) throw json::ErroDeFormato("expires_at inválido");
                expiraEm = json::inteiroTruncado(resposta, "expires_at").value_or(0);
            } else {
                expiraEm = relogio::agoraMs() / 1000 + canal_executor::kValidadePadraoSeg;
            }
            // Saved before the channel starts, since each pass takes its pairings from the store
            // and not from memory.
            co_await servicos::store().salvarCanalExecutor(pareamentoId, segredo, expiraEm);
        } catch (...) {
            falhaAoGuardar = std::current_exception();
        }
        if (falhaAoGuardar) {
            // Nothing kept here: the server forgets the pairing too.
            try {
                co_await cliente.revogarPareamentoExecutor(pareamentoId);
            } catch (...) {
            }
            // Whether the revocation worked or not, the failure that goes on to the log is the one
            // from saving, not the one from undoing.
            std::rethrow_exception(falhaAoGuardar);
        }
        // When the timer already exists this call does nothing, and the new pairing is found by
        // the next pass, which reads the stored list afresh.
        iniciarCanalExecutor();
        // The conversation named by the server wins over the one the caller gave. The caller's is
        // used when the field is absent; a field that is there but gives no text leaves the result
        // empty, and no conversation is opened.
        const QString abrir =
            (json::campo(resposta, "conversation_id") ? comoTexto(resposta, "conversation_id") : conversaId)
                .trimmed();
        if (!abrir.isEmpty()) co_await _anfitriao.abrirConversaPorLink(abrir);
        co_await _anfitriao.registrarAparelho();
        co_return true;
    } catch (...) {
        // The log takes the pairing's id and the type of the failure, not its message. The second
        // rethrow exists to reach the object: typeid on a reference to it gives the type really
        // thrown, and what is not a std::exception stays as "erro".
        const std::exception_ptr falha = std::current_exception();
        QString tipo = u"erro"_s;
        try {
            std::rethrow_exception(falha);
        } catch (const std::exception& e) {
            tipo = QString::fromLatin1(typeid(e).name());
        } catch (...) {
        }
        Json dados = Json::object();
        dados["pareamento"] = json::js(pareamentoId);
        dados["tipo"] = json::js(tipo);
        servicos::log().registrar(u"pareamento_executor_falhou"_s, u"aviso"_s, dados);
        co_return false;
    }
}

// ---- The poll

void CanalDoExecutor::iniciarCanalExecutor() {
    // A second call adds neither another timer nor another first pass.
    if (_pulso) return;
    _pulso = std::make_unique<relogio::Temporizador>();
    _pulso->setRepetir(true);
    connect(
        _pulso.get(), &relogio::Temporizador::disparou, this,
        [this] {
            // After failed passes the ticks wait longer (see _falhasSeguidas).
            if (relogio::agoraMs() < _proximaConsultaMs) return;
            // Started without waiting. A tick that falls while a pass is still running ends at
            // once on _consultando, so a slow server does not pile up passes.
            assincrono::soltar(consultarCanalExecutor(), u"[canal-executor] "_s);
        },
        Qt::QueuedConnection);
    _pulso->iniciar(canal_executor::kPulsoMs);
    // Seals whose pairing and validity both ended can no longer be opened: their notes go.
    const qint64 agora = relogio::agoraMs() / 1000;
    // The time is captured by value because the removal may still be running after this function
    // has returned.
    assincrono::soltar(
        nucleo::executar([agora](nucleo::Andamento&) { SelosAbertos().removerVencidos(agora); }),
        u"[canal-executor] "_s);
    // The first pass does not wait for the first tick. Called directly, it also skips the test of
    // _proximaConsultaMs that holds the ticks back.
    assincrono::soltar(consultarCanalExecutor(), u"[canal-executor] "_s);
}

// One pass over the pairings of the current account: sign the poll of each, read its tasks and run
// them one after another. The account is compared again after each wait in here, because the
// pairings and the key loaded before belong to the account of that time.
QCoro::Task<> CanalDoExecutor::consultarCanalExecutor() {
    if (_consultando || !_anfitriao.conta()) co_return;
    const auto perfil = _anfitriao.provedorDaSincronia();
    if (!perfil) co_return;
    const QString guarda = donoAtual();
    // Raised after the early returns, which would otherwise leave it set and stop polling for
    // good. From here to the line that lowers it there is no return, and the catch below takes
    // every exception.
    _consultando = true;
    try {
        const std::vector<CanalPareado> canais = co_await servicos::store().canaisExecutor();
        // No pairings, or an account changed during the read, ends the pass without a request. It
        // still counts as a good pass and clears the waiting after failures.
        if (!canais.empty() && donoAtual() == guarda) {
            const QString chave = co_await _anfitriao.chaveDoPerfil(perfil->id);
            if (donoAtual() == guarda) {
                const ZuSync cliente(perfil->baseUrl, chave, ZuSync::limitePadraoMs);
                const QString aparelho = servicos::store().idAparelho();
                const qint64 balde = canal_executor::baldeDoMinuto(relogio::agoraMs());
                for (const CanalPareado& canal : canais) {
                    // The same pairing, device and minute go into the proof and into the request.
                    // Each pairing signs with its own secret, so the proof is made again for each
                    // one.
                    const QString prova = CanalExecutorCrypto::prova(
                        canal_executor::textoDaProvaDaConsulta(canal.id, aparelho, balde), canal.segredo);
                    const Json lista =
                        co_await cliente.tarefasDoCanalExecutor(canal.id, aparelho, balde, prova);
                    // The remaining pairings were read for the account that has just gone, so the
                    // loop stops instead of going on to the next.
                    if (donoAtual() != guarda) break;
                    const Json* dados = json::campo(lista, "data");
                    // A reply without a list of tasks skips this pairing alone; the others are
                    // still asked.
                    if (!dados || !dados->is_array()) continue;
                    const QList<Json> tarefas(dados->begin(), dados->end());
                    for (const Json& tarefa : tarefas) {
                        if (!tarefa.is_object()) continue;
                        // Tasks run in the order of the list, each to its end before the next.
                        // _responder turns the failures of a request into a reply, so an exception
                        // that gets here, such as one from delivering the result, ends the pass
                        // and leaves the remaining tasks to a later one.
                        co_await _executarTarefaDoCanal(cliente, canal, tarefa, guarda);
                    }
                }
            }
        }
        _falhasSeguidas = 0;
        _proximaConsultaMs = 0;
    } catch (...) {
        depuracao::escrever(u"[canal-executor] passagem interrompida: "_s +
                            depuracao::textoDoErro(std::current_exception()));
        // A server that fails is asked again after 4, 8, 16… seconds, at most every minute.
        _falhasSeguidas = std::min(_falhasSeguidas + 1, 5);
        // The first failure makes the count 1 and the wait twice kPulsoMs; the fifth makes it 32
        // times, unless the ceiling is lower. Holding the count at 5 keeps the shift from growing
        // with a server that stays down.
        _proximaConsultaMs = relogio::agoraMs() + std::min(canal_executor::kPulsoMs << _falhasSeguidas,
                                                           canal_executor::kEsperaMaximaMs);
    }
    // Lowered after both ends of the pass, the good one and the failed one, so the next tick can
    // enter.
    _consultando = false;
}

// ---- One task

QCoro::Task<> CanalDoExecutor::_executarTarefaDoCanal(ZuSync cliente, CanalPareado canal, Json tarefa,
                                                      QString guarda) {
    // From request to delivered result: open, run, seal, prove, send. The account is compared
    // before each of these stages, so that a result obtained under one account is not sent after a
    // change to another.
    if (donoAtual() != guarda) co_return;
    const QString tarefaId = comoTexto(tarefa, "id");
    const std::optional<Resposta> resposta = co_await _responder(cliente, canal, tarefa, guarda);
    // An empty reply means silence on purpose: nothing is sent to the server about this task, not
    // even a failure.
    if (!resposta || donoAtual() != guarda) co_return;
    // Sealed first and proved after, because the proof covers the nonce and the ciphertext made
    // here. Both use the secret of the pairing the task came through.
    const CaixaSelada selada = CanalExecutorCrypto::cifrar(resposta->mapa, canal.segredo);
    if (donoAtual() != guarda) co_return;
    const QString prova = CanalExecutorCrypto::prova(
        canal_executor::textoDaProvaDoResultado(tarefaId, selada.nonce, selada.ciphertext), canal.segredo);
    // The failure mark goes as its own argument beside the sealed body, while the reason for the
    // failure is inside the seal.
    co_await cliente.concluirTarefaExecutor(selada.ciphertext, resposta->falhou, selada.nonce, canal.id,
                                            prova, tarefaId);
}

// Turns whatever happens to the request into one of two things: a reply to seal, or nothing.
// Nothing is for a changed account and for a request already being attended; every other exception
// becomes a reply marked as failed.
QCoro::Task<std::optional<CanalDoExecutor::Resposta>>
CanalDoExecutor::_responder(ZuSync cliente, CanalPareado canal, Json tarefa, QString guarda) {
    bool revisao = false;
    try {
        const Json pedido = CanalExecutorCrypto::decifrar(textoDe(tarefa, "nonce"),
                                                          textoDe(tarefa, "ciphertext"), canal.segredo);
        if (donoAtual() != guarda) co_return std::nullopt;
        // Noted before the dispatch because the catch below chooses the form of the error by it.
        // It stays false when the body cannot be opened, and the general form is then used.
        revisao = textoDe(pedido, "operation").startsWith(u"review."_s);
        Resposta r = co_await _despachar(pedido, tarefa, cliente, canal, guarda);
        co_return r;
    } catch (const SemResposta&) {
        co_return std::nullopt;
    } catch (...) {
        const std::exception_ptr falha = std::current_exception();
        const QString formato = canal_executor::mensagemDoFormato(falha);
        // The request is still running from another delivery. A failure sent now would end a task
        // whose real reply is yet to come.
        if (formato == u"executor_task_in_progress") co_return std::nullopt;
        Json mapa;
        bool seguro = false;
        bool permissao = false;
        try {
            std::rethrow_exception(falha);
        } catch (const SemPermissao&) {
            seguro = permissao = true;
        } catch (const FalhaGitParalelo&) {
            seguro = true;
        } catch (...) {
        }
        // Three forms of error. A permission refused in a review gives "files_permission_denied";
        // a permission or git failure elsewhere gets the code and sentence of erroParaleloSeguro;
        // the rest sends the bare code, so recusar("project_not_local") arrives as
        // "project_not_local" and an exception without a code as "executor_failed".
        if (revisao && permissao) {
            mapa = Json{{"ok", false}, {"error", "files_permission_denied"}};
        } else if (seguro && !revisao) {
            mapa = canal_executor::erroParaleloSeguro(falha, u"parallel.error"_s);
        } else {
            mapa =
                Json{{"ok", false}, {"error", json::js(formato.isEmpty() ? u"executor_failed"_s : formato)}};
        }
        co_return Resposta{mapa, true};
    }
}

// ---- The dispatcher

QCoro::Task<CanalDoExecutor::Resposta> CanalDoExecutor::_despachar(Json pedido, Json tarefa, ZuSync cliente,
                                                                   CanalPareado canal, QString guarda) {
    // The checks go from the outside in: conversation, account, project, computer, connection,
    // task. The seal is noted after them and the operation comes last, so a request refused by a
    // check changes nothing and leaves no note.
    Db& db = servicos::db();
    const QString conversaRef = comoTexto(tarefa, "conversation_id");
    std::optional<Conversation> conversa;
    if (!conversaRef.isEmpty()) {
        // The reference is tried as the account's identifier first and then as this device's own.
        conversa = co_await db.byRemoteId(conversaRef);
        if (!conversa) conversa = co_await db.getConversation(conversaRef);
    }
    if (donoAtual() != guarda) throw SemResposta{};
    const QString contaLocal = servicos::store().contaLocal().trimmed().toLower();
    // An unknown conversation, one without a project and one of another account give the same
    // code, so the panel cannot tell them apart. Accounts are compared without regard to case or
    // outer spaces.
    if (!conversa || conversa->projeto.trimmed().isEmpty() ||
        conversa->conta.trimmed().toLower() != contaLocal)
        recusar("conversation_without_project");

    Projetos& projetos = servicos::projetos();
    const std::optional<Projeto> projeto = projetos.porNome(conversa->projeto.trimmed());
    if (!projeto || projeto->naRede()) recusar("project_not_local");
    const QString projectId = textoDe(pedido, "projectId").trimmed();
    // The project to act on comes from the conversation. An identifier in the sealed body is
    // optional and can only confirm it: one that is unknown or names another project is refused,
    // and it does not redirect the request.
    if (!projectId.isEmpty()) {
        const std::optional<Projeto> pedidoProj = projetos.porIdentidade(projectId);
        if (!pedidoProj || pedidoProj->identidadeEstavel() != projeto->identidadeEstavel())
            recusar("project_mismatch");
    }
    // A local project must belong to this computer and its folder must exist now. A remote one
    // skips this test, since its path is on the other machine.
    if (!projeto->remoto() && (!projetos.daquiMesmo(*projeto) || !QDir(projeto->caminho).exists()))
        recusar("project_not_local");
    // An SSH project with an owner is attended by the computer of that name alone; without an
    // owner, the request goes on.
    if (projeto->remoto() && !projeto->dono.trimmed().isEmpty() &&
        projeto->dono.trimmed() != QSysInfo::machineHostName())
        recusar("remote_owned_by_another_device");
    const QString operacao = textoDe(pedido, "operation");
    std::shared_ptr<ClienteSsh> ssh;
    if (projeto->remoto()) {
        // Uses a terminal that is already connected to the same host, user and port. No connection
        // is opened from here, so without one the panel is told that the remote executor is
        // offline.
        const auto terminal =
            servicos::terminais().conectadoEm(projeto->host, projeto->usuario, projeto->porta);
        if (!terminal || !terminal->conectado() || !terminal->clienteSsh())
            recusar("remote_executor_offline");
        ssh = terminal->clienteSsh();
    }
    if (donoAtual() != guarda) throw SemResposta{};
    // A task the sealed body names is one of this conversation's: the unsealed record cannot
    // point it at another.
    const QString tarefaDoPedido = textoDe(pedido, "taskId").trimmed();
    if (!tarefaDoPedido.isEmpty()) {
        const std::optional<Tarefa> t = servicos::tarefas().porId(tarefaDoPedido);
        if (!t || t->conversaId != conversa->id)
            recusar(operacao.startsWith(u"parallel.") ? "parallel_task_not_found" : "task_not_found");
    }
    // Noted before the operation runs, so that a second delivery of the same sealed body is
    // recognised even if the first is still working or failed halfway.
    const qint64 validoAte = co_await _anotarSelo(canal, tarefa, conversa->id, operacao);
    if (donoAtual() != guarda) throw SemResposta{};

    // The files of an SSH project are read over a file channel of the connection, opened for
    // this request within its limit and closed when it ends, whatever the end.
    std::shared_ptr<canal_sftp::CanalAberto> arquivos;
    if (ssh && (operacao == u"project.list" || operacao == u"project.read")) {
        std::optional<std::shared_ptr<canal_sftp::CanalAberto>> aberto = co_await espera_com_prazo::comPrazo(
            canal_sftp::abrirCanal(ssh), canal_executor::kLimiteDoCanalDeArquivosMs);
        // An empty optional means that the limit passed; a failure to open comes as an exception
        // instead.
        if (!aberto) recusar("remote_executor_timeout");
        arquivos = std::move(*aberto);
        // The close at the end of the function is not reached by this throw, so the channel is
        // closed here first.
        if (donoAtual() != guarda) {
            co_await canal_sftp::fecharCanal(arquivos);
            throw SemResposta{};
        }
    }
    std::optional<Resposta> r;
    std::exception_ptr falha;
    try {
        // The operation takes its arguments by value, so work that outlives the wait does not
        // depend on the variables of this function.
        QCoro::Task<Resposta> trabalho = _operacaoDoProjeto(operacao, pedido, tarefa, validoAte, cliente,
                                                            canal, guarda, *conversa, *projeto, ssh);
        // Over SSH the panel waits at most 20 s (a review waits for its end: it changes files
        // and must not be reported as failed while it still completes).
        if (!projeto->remoto() || operacao.startsWith(u"review."))
            r = co_await std::move(trabalho);
        else
            r = co_await espera_com_prazo::comPrazo(std::move(trabalho), canal_executor::kLimiteRemotoMs);
    } catch (...) {
        // Held until the file channel is closed, because closing needs a co_await, which a catch
        // block does not allow. The order after it is close, then rethrow, then report the
        // timeout.
        falha = std::current_exception();
    }
    if (arquivos) co_await canal_sftp::fecharCanal(arquivos);
    if (falha) std::rethrow_exception(falha);
    // With no exception, the result is missing in one case: the limit for remote work passed.
    if (!r) recusar("remote_executor_timeout");
    co_return std::move(*r);
}

// Records that this sealed body was opened and gives the instant until which it holds. The key is
// the digest of the ciphertext, so the same body under another task number or conversation is
// still recognised as opened before.
QCoro::Task<qint64> CanalDoExecutor::_anotarSelo(CanalPareado canal, Json tarefa, QString conversaId,
                                                 QString operacao) {
    const QString tarefaId = comoTexto(tarefa, "id");
    const QString digest = CanalExecutorCrypto::digestCifrado(textoDe(tarefa, "ciphertext"));
    const qint64 agora = relogio::agoraMs() / 1000;
    // The record's expiry is the relay's word: this device's clock caps it.
    const qint64 expira = json::inteiroTruncado(tarefa, "expires_at").value_or(0);
    SeloAberto novo;
    novo.pareamento = canal.id;
    novo.tarefa = tarefaId;
    novo.conversa = conversaId;
    novo.abertoEm = agora;
    // An expires_at further away than kValidadeMaximaSeg from now is cut to that limit, and a
    // nearer one is kept. Without a positive expires_at the value is 0, and that 0 is what a
    // parallel request receives as its validity.
    novo.validoAte = expira > 0 ? std::min(expira, agora + canal_executor::kValidadeMaximaSeg) : 0;
    // Kept for as long as the pairing's secret still opens the seal, and at least its validity.
    novo.guardarAte = std::max({novo.validoAte, canal.expiraEm, agora + canal_executor::kValidadeMaximaSeg});
    const SelosAbertos::Anotacao nota = co_await nucleo::executar(
        [digest, novo](nucleo::Andamento&) { return SelosAbertos().anotar(digest, novo); });
    // For a digest seen for the first time the validity is the one just computed. Otherwise the
    // note that comes back is the earlier one, and the lines below compare it with this delivery.
    if (nota.primeira) co_return nota.selo.validoAte;
    // The same delivery again (the server offers a task whose reply it did not get): a
    // parallel request answers it from its receipt, within the validity first noted.
    const bool mesmaEntrega = nota.selo.pareamento == canal.id && nota.selo.tarefa == tarefaId &&
                              nota.selo.conversa == conversaId && !tarefaId.isEmpty();
    if (mesmaEntrega && operacao.startsWith(u"parallel.")) co_return nota.selo.validoAte;
    // Reached by a body seen under another pairing, task or conversation, and by any repeated
    // request that is not a parallel one: those have no receipt to answer from, and running them
    // again would repeat their effect.
    recusar("executor_request_replayed");
}

QCoro::Task<CanalDoExecutor::Resposta>
CanalDoExecutor::_operacaoDoProjeto(QString operacao, Json pedido, Json tarefa, qint64 validoAte,
                                    ZuSync cliente, CanalPareado canal, QString guarda, Conversation conversa,
                                    Projeto projeto, std::shared_ptr<ClienteSsh> ssh) {
    // Carries its own copy of the account key, so it can be handed to longer work and asked there
    // whether the account is still the same.
    const std::function<bool()> contaViva = [guarda] { return donoAtual() == guarda; };
    const QString conversaId = conversa.id;
    if (operacao == u"project.status") {
        Json r = co_await _estadoProjetoDoCanal(projeto, conversaId, ssh);
        co_return Resposta{r, false};
    }
    if (operacao == u"project.list" || operacao == u"project.read") {
        const Json* c = json::campo(pedido, "path");
        const QString caminho = c && c->is_string() ? json::qs(*c) : QString();
        Zona zona;
        zona.donoDasPermissoes = servicos::store().donoDasPermissoes();
        zona.projetoDasPermissoes = projeto.identidadeNoCatalogo();
        zona.conversa = conversaId;
        AnfitriaoDosProjetos& doRegistro = servicos::projetos().anfitriao();
        // Comes before both the listing and the reading, so a refusal thrown here ends the request
        // with no file touched.
        ArquivosDoExecutor::exigirConsentimentoDoPainel(doRegistro, zona, projeto, canal.id);
        // No co_await inside a conditional expression: compilers get its lifetimes wrong.
        Json r;
        if (operacao == u"project.list")
            r = co_await ArquivosDoExecutor::listar(doRegistro, zona, projeto, caminho, ssh);
        else
            r = co_await ArquivosDoExecutor::ler(doRegistro, zona, projeto, caminho, ssh);
        // What was read under the earlier account is dropped without a reply.
        if (!contaViva()) throw SemResposta{};
        co_return Resposta{r, false};
    }
    if (operacao == u"task.pause" || operacao == u"task.resume" || operacao == u"task.cancel") {
        const QString tarefaId = textoDe(pedido, "taskId").trimmed();
        Json r = co_await _controlarTarefaDoCanal(conversaId, tarefaId, operacao);
        co_return Resposta{r, false};
    }
    if (operacao.startsWith(u"mission.")) {
        // The names are checked here because _controlarMissaoDoCanal treats whatever is not
        // update, pause or resume as a cancel. Without this test an unknown "mission." name would
        // end the mission.
        if (operacao != u"mission.update" && operacao != u"mission.pause" && operacao != u"mission.resume" &&
            operacao != u"mission.cancel")
            recusar("operation_not_allowed");
        const QString objetivo = textoDe(pedido, "objective");
        Resposta r = co_await _controlarMissaoDoCanal(conversaId, operacao, objetivo);
        co_return r;
    }
    if (operacao == u"plan.execute") {
        Json r = co_await _executarPlanoDoCanal(conversa, pedido);
        co_return Resposta{r, false};
    }
    if (operacao.startsWith(u"review.")) {
        Json r = co_await _revisarPeloCanal(projeto, conversaId, pedido, contaViva);
        co_return Resposta{r, false};
    }
    if (operacao.startsWith(u"parallel.")) {
        const QString tarefaId = comoTexto(tarefa, "id");
        const QString cifrado = textoDe(tarefa, "ciphertext");
        Json r = co_await _atenderParalelaUmaVez(cliente, canal, validoAte, tarefaId, cifrado, projeto,
                                                 conversaId, pedido, guarda);
        co_return Resposta{r, false};
    }
    // Unknown names end here, after their seal was noted, so sending the same body again is
    // refused as a repeat.
    recusar("operation_not_allowed");
}

// Runs a review request under the files permission of this conversation and project. The review
// gets functions for the account, the busy state and the permission instead of their values, so
// that each call reads the state of that moment and not the one at the start.
QCoro::Task<Json> CanalDoExecutor::_revisarPeloCanal(Projeto projeto, QString conversaId, Json pedido,
                                                     std::function<bool()> contaViva) {
    AnfitriaoDoCanal& anfitriao = _anfitriao;
    Zona zona;
    zona.donoDasPermissoes = servicos::store().donoDasPermissoes();
    zona.projetoDasPermissoes = projeto.identidadeNoCatalogo();
    zona.conversa = conversaId;
    RevisaoDoExecutor revisao = revisao_do_executor::sobreARevisao(
        _anfitriao.revisao(), projeto, conversaId, contaViva,
        [&anfitriao, conversaId] { return anfitriao.conversaOcupada(conversaId); },
        [zona] { return servicos::permissoes().de(zona, Capacidade::arquivos); });
    co_return co_await revisao.executar(std::move(pedido));
}

// Gathers what the panel shows of a project: metrics, allowed operations, mission and tasks. It
// changes nothing. A part that does not exist, such as a mission, is left out of the answer
// instead of being sent empty.
QCoro::Task<Json> CanalDoExecutor::_estadoProjetoDoCanal(Projeto projeto, QString conversaId,
                                                         std::shared_ptr<ClienteSsh> ssh) {
    Json r = Json::object();
    r["ok"] = true;
    r["operation"] = "project.status";
    r["project"] = json::js(projeto.nome);
    r["device"] = json::js(QSysInfo::machineHostName());
    // This desktop runs on Linux; the panel reads the platform it really is.
    r["platform"] = "linux";
    r["version"] = json::js(QCoreApplication::applicationVersion());
    r["seenAt"] = relogio::agoraMs();
    Json metricas = Json::object();
    if (!projeto.remoto()) {
        const std::optional<MetricasProjeto> m =
            co_await metricas_projeto::coletarMetricasProjetoLocal(projeto.caminho);
        // When the collection gives nothing, the metrics stay an empty object and the rest of the
        // status still goes.
        if (m) metricas = m->paraMapa();
    } else {
        // Gathered over the connection: a script that does not answer in time leaves its
        // values unknown and the metrics partial rather than holding the panel.
        try {
            metricas =
                (co_await metricas_projeto::coletarMetricasProjetoSsh(ssh, projeto.caminho)).paraMapa();
        } catch (const std::exception&) {
            metricas["parcial"] = true;
        }
    }
    r["metrics"] = metricas;
    const bool local = !projeto.remoto() && servicos::projetos().daquiMesmo(projeto);
    Json ops = Json::array();
    for (const QString& o : canal_executor::operacoesDoPainel(local))
        ops.push_back(json::js(o));
    // "execute" is false while "planExecution" is true: the panel can start a plan that is already
    // in the conversation, and _executarPlanoDoCanal refuses a request that brings a text or a
    // command of its own.
    r["capabilities"] = Json{{"follow", true},
                             {"control", true},
                             {"execute", false},
                             {"planExecution", true},
                             {"operations", ops}};
    if (const std::optional<MissaoLonga> missao = servicos::missoesLongas().daConversa(conversaId)) {
        Json m = Json::object();
        m["objective"] = json::js(missao->pedido);
        m["state"] = estadoMissaoNome(missao->estado);
        m["cycle"] = missao->ciclo;
        m["updatedAt"] = missao->atualizadaEm;
        m["nextStep"] = json::js(missao->proximoPasso);
        m["executor"] = json::js(missao->executorId);
        m["costCentavos"] = missao->custoCentavos;
        m["checkpoint"] = json::js(missao->ultimoCheckpoint);
        Json marcos = Json::array();
        // The last 30 milestones: with 45 the copy starts at 15, and with 12 the qMax turns -18
        // into 0 and all of them go.
        for (const MarcoDaMissaoLonga& marco :
             missao->marcos.mid(qMax<qsizetype>(0, missao->marcos.size() - 30)))
            marcos.push_back(
                Json{{"at", marco.quando}, {"cycle", marco.ciclo}, {"checkpoint", marco.checkpoint}});
        m["timeline"] = marcos;
        r["mission"] = m;
    }
    Tarefas& tarefas = servicos::tarefas();
    QList<Tarefa> daConversa;
    // Belonging to the conversation is not enough: tasks that are not of the current account are
    // left out before the list is made.
    for (const Tarefa& t : tarefas.daConversa(conversaId))
        if (tarefas.pertenceAContaAtual(t)) daConversa << t;
    const QList<Tarefa> acompanhadas = tarefas::tarefasParaAcompanhar(daConversa, true, 50);
    // The person shares command tasks' resource samples only when they said so: those of the
    // first four command tasks listed.
    QSet<QString> comRecursos;
    if (servicos::store().compartilharMetricasCodigo())
        for (const Tarefa& t : acompanhadas)
            if (t.tipo == models::TipoTarefa::comando && comRecursos.size() < 4) comRecursos.insert(t.id);
    Json lista = Json::array();
    for (const Tarefa& t : acompanhadas) {
        Json item = Json::object();
        item["id"] = json::js(t.id);
        item["title"] = json::js(t.titulo.trimmed().isEmpty() ? models::nomeDe(t.tipo) : t.titulo);
        item["state"] = json::js(models::nomeDe(t.estado));
        item["kind"] = json::js(models::nomeDe(t.tipo));
        if (t.areaParalela && t.areaGit)
            item["parallel"] = Json{{"branch", json::js(t.areaGit->branch)},
                                    {"baseBranch", json::js(t.areaGit->branchBase)},
                                    {"waitingSlot", t.aguardandoVaga}};
        if (!t.modelo.trimmed().isEmpty()) item["model"] = json::js(t.modelo.trimmed());
        if (!t.escopo.trimmed().isEmpty()) item["scope"] = json::js(t.escopo.trimmed());
        item["tokensUsed"] = t.tokensUsados;
        if (comRecursos.contains(t.id)) {
            Json amostras = Json::array();
            const QList<AmostraRecursosTarefa> todas = servicos::recursosDasTarefas().de(t.id);
            // One sample in three, beginning with the first: of 10 samples the ones at 0, 3, 6 and
            // 9 are sent.
            for (qsizetype i = 0; i < todas.size(); i += 3)
                amostras.push_back(todas[i].paraPainelPareado());
            item["resources"] = std::move(amostras);
        }
        // A task without a token budget has no such field, so the panel does not read 0 as a
        // limit.
        if (t.orcamentoTokens > 0) item["tokenBudget"] = t.orcamentoTokens;
        Json eventos = Json::array();
        // The last 30 events, cut in the same way as the mission's milestones.
        for (const EventoTarefa& e : t.eventos.mid(qMax<qsizetype>(0, t.eventos.size() - 30))) {
            Json ev = Json{{"tipo", json::js(e.tipo)}, {"rotulo", json::js(e.rotulo)}};
            if (!e.detalhe.isEmpty()) ev["detalhe"] = json::js(e.detalhe);
            ev["quando"] = e.quando;
            eventos.push_back(ev);
        }
        item["events"] = eventos;
        item["startedAt"] = t.inicio;
        if (t.fim) item["finishedAt"] = *t.fim;
        lista.push_back(item);
    }
    r["tasks"] = lista;
    co_return r;
}

// The task is looked for among those of the conversation, so an identifier from another one is not
// found. Whatever is not pause or resume stops the task; the caller lets through just the three
// names.
QCoro::Task<Json> CanalDoExecutor::_controlarTarefaDoCanal(QString conversaId, QString tarefaId,
                                                           QString operacao) {
    Tarefas& tarefas = servicos::tarefas();
    std::optional<Tarefa> alvo;
    for (const Tarefa& t : tarefas.daConversa(conversaId))
        if (t.id == tarefaId) alvo = t;
    if (!alvo) recusar("task_not_found");
    bool agiu = false;
    if (operacao == u"task.pause")
        agiu = co_await tarefas.pausar(alvo->id);
    else if (operacao == u"task.resume")
        agiu = co_await tarefas.retomar(alvo->id);
    else
        agiu = co_await tarefas.parar(alvo->id);
    // A false result means the task did not take the action, for instance because its state does
    // not admit it, and the panel gets a code instead of a success.
    if (!agiu) recusar("task_state_not_controllable");
    // Read again because the copy in alvo still has the state from before the action. If the task
    // is no longer in the register, that older state is what can be told.
    const std::optional<Tarefa> depois = tarefas.porId(alvo->id);
    Json r = Json::object();
    r["ok"] = true;
    r["operation"] = json::js(operacao);
    r["taskId"] = json::js(alvo->id);
    r["state"] = json::js(models::nomeDe((depois ? *depois : *alvo).estado));
    co_return r;
}

QCoro::Task<CanalDoExecutor::Resposta>
CanalDoExecutor::_controlarMissaoDoCanal(QString conversaId, QString operacao, QString objetivo) {
    MissoesLongas& missoes = servicos::missoesLongas();
    const std::optional<MissaoLonga> missao = missoes.daConversa(conversaId);
    if (!missao) recusar("mission_not_found");
    Tarefas& tarefas = servicos::tarefas();
    if (operacao == u"mission.update") {
        if (objetivo.trimmed().isEmpty()) recusar("mission_objective_required");
        co_await missoes.atualizarObjetivo(conversaId, objetivo);
    } else if (operacao == u"mission.pause") {
        // The running answer is stopped first, then the agent tasks, and the mission is marked
        // last. Command tasks are left running by a pause, unlike in a cancel.
        _anfitriao.pararRespostaSemMissao(conversaId);
        for (const Tarefa& t : tarefas.daConversa(conversaId))
            if (t.tipo == models::TipoTarefa::agente && t.estado == models::EstadoTarefa::rodando)
                co_await tarefas.pausar(t.id);
        const QString motivo = u"A missão foi pausada pelo painel Web pareado."_s;
        co_await missoes.pausar(conversaId, motivo);
    } else if (operacao == u"mission.resume") {
        // A mission resumes from its last message; without one there is no turn to take up.
        const QString ultima = missao->ultimaMensagemId.trimmed();
        if (ultima.isEmpty()) recusar("mission_not_resumable");
        // The turn is taken up before the tasks. If it is refused, the function returns below and
        // the paused agents stay paused, instead of running without the turn they belong to.
        const bool retomou = co_await _anfitriao.retomarTurno(conversaId, ultima);
        if (!retomou) {
            // The panel is told why, and whether asking again may work (a busy conversation).
            Json r =
                Json{{"ok", false}, {"operation", json::js(operacao)}, {"error", "mission_not_resumable"}};
            if (const auto recusa = _anfitriao.recusaDaRetomada(conversaId)) {
                r["reason"] = json::js(recusa->motivo);
                r["retryable"] = recusa->transitoria;
            }
            // Returned as a failed reply and not thrown through recusar, because an exception
            // carries a single code and would lose the reason and the retry mark.
            co_return Resposta{r, true};
        }
        for (const Tarefa& t : tarefas.daConversa(conversaId))
            if (t.tipo == models::TipoTarefa::agente && t.estado == models::EstadoTarefa::pausada)
                co_await tarefas.retomar(t.id);
    } else {
        // A cancel stops every task of the conversation that is running or paused, commands
        // included, before the mission itself ends.
        _anfitriao.pararRespostaSemMissao(conversaId);
        for (const Tarefa& t : tarefas.daConversa(conversaId))
            if (t.estado == models::EstadoTarefa::rodando || t.estado == models::EstadoTarefa::pausada)
                co_await tarefas.parar(t.id);
        const QString motivo = u"A missão foi encerrada pelo painel Web pareado."_s;
        co_await missoes.parar(conversaId, motivo);
    }
    // The reply shows the mission as it is after the action. When it can no longer be found, the
    // state is given as "parada" and the objective as the one in the request.
    const std::optional<MissaoLonga> depois = missoes.daConversa(conversaId);
    Json r = Json::object();
    r["ok"] = true;
    r["operation"] = json::js(operacao);
    r["state"] = depois ? Json(estadoMissaoNome(depois->estado)) : Json("parada");
    r["objective"] = json::js(depois ? depois->pedido : objetivo.trimmed());
    co_return Resposta{r, false};
}

// Approves a plan for execution on this device. The panel sends a message and the revision it saw;
// the text comes from the local message, and both the account's record and that message must match
// the revision before the approval is given.
QCoro::Task<Json> CanalDoExecutor::_executarPlanoDoCanal(Conversation conversa, Json pedido) {
    // Exactly 64 lowercase hexadecimal digits; the same digits in capitals are refused.
    static const QRegularExpression revisao(u"^[a-f0-9]{64}$"_s);
    const Json* m = json::campo(pedido, "messageId");
    const Json* e = json::campo(pedido, "expectedRevision");
    // The mere presence of "texto" or "command" refuses the request, so the panel cannot slip in
    // words of its own. The conversation must also be synced and have a remote identifier, because
    // the plan's record is looked up by the message's remote identifier.
    if (!m || !m->is_string() || json::qs(*m).isEmpty() || !e || !e->is_string() ||
        !revisao.match(json::qs(*e)).hasMatch() || json::campo(pedido, "texto") ||
        json::campo(pedido, "command") || conversa.syncState != u"synced" || !conversa.remoteId ||
        conversa.remoteId->isEmpty())
        recusar("plan_request_invalid");
    const QString mensagemRemota = json::qs(*m);
    const QString esperada = json::qs(*e);
    const QString aparelho = servicos::store().idAparelho();
    PlanoDaConversa& plano = _anfitriao.plano();
    // Kept to compare after the waits below; a change of account along the way refuses the request
    // before the approval, or refuses to confirm it afterwards.
    const QString conta = _anfitriao.contaDasConversas();
    const Json registro = co_await plano.lerPlanoDoTurno(conversa.id, mensagemRemota);
    if (_anfitriao.contaDasConversas() != conta || textoDe(registro, "revision") != esperada ||
        !(json::campo(registro, "texto") && json::campo(registro, "texto")->is_string()))
        recusar("plan_revision_conflict");
    // A plan approved by another device belongs to that device. One already approved by this same
    // device goes on, so asking again is not a conflict.
    if (textoDe(registro, "estado") == u"aprovado" && textoDe(registro, "executor") != aparelho)
        recusar("plan_revision_conflict");
    std::optional<Message> local;
    const QList<Message> mensagens = co_await servicos::db().listMessages(conversa.id);
    for (const Message& msg : mensagens)
        if (msg.role == u"assistant" && _anfitriao.idRemotoDaMensagem(conversa, msg) == mensagemRemota)
            local = msg;
    if (!local) {
        // The answer may not have reached this device yet: the conversation comes from the
        // account, under the plan's checks, and is looked at again.
        const std::optional<ProviderProfile> perfil = _anfitriao.provedorDaSincronia();
        if (!perfil) recusar("plan_account_changed");
        const ClienteDoPlano doPlano = co_await plano.clienteDoPlano(conversa.id);
        // Checked before the conversation is fetched, so that nothing from the account is applied
        // locally on stale terms.
        co_await plano.revalidarSincroniaDoPlano(doPlano);
        const ZuConversation remota =
            co_await doPlano.cliente.get(doPlano.conversa.remoteId.value_or(QString()));
        if (_anfitriao.contaDasConversas() != conta) recusar("plan_account_changed");
        co_await _anfitriao.aplicarConversaDaConta(*perfil, remota);
        // Read again because applying the account's version may have changed the conversation, and
        // the remote identifiers of its messages are worked out from it.
        const std::optional<Conversation> atual = co_await servicos::db().getConversation(conversa.id);
        const QList<Message> trazidas = co_await servicos::db().listMessages(conversa.id);
        for (const Message& msg : trazidas)
            if (atual && msg.role == u"assistant" &&
                _anfitriao.idRemotoDaMensagem(*atual, msg) == mensagemRemota)
                local = msg;
    }
    if (!local || _anfitriao.contaDasConversas() != conta) recusar("plan_message_missing");
    const std::optional<PlanoDoTurno> doTurno = PlanoDoTurno::daMensagem(*local);
    // A matching record is not enough: the plan is taken out of the local message and its hash
    // computed here. A local copy with different text would otherwise be run under the approval of
    // another.
    if (!doTurno || app_state::hashDoPlano(doTurno->texto) != esperada) recusar("plan_revision_conflict");
    co_await plano.aprovarPlano(conversa.id, local->id, true);
    // The record is read back instead of trusting that the approval went through. It must say
    // "aprovado" and name this device; if another device got there first, the request fails with
    // no approval identifier given out.
    const Json depois = co_await plano.lerPlanoDoTurno(conversa.id, mensagemRemota);
    if (_anfitriao.contaDasConversas() != conta || textoDe(depois, "executor") != aparelho ||
        textoDe(depois, "estado") != u"aprovado")
        recusar("plan_approval_missing");
    co_return Json{{"ok", true},
                   {"operation", "plan.execute"},
                   {"state", "accepted"},
                   {"approvalId", json::js(textoDe(depois, "aprovacao_id"))}};
}
