/*
 * Gives the model its command tools: run a command, run it in the background, list or stop tasks,
 * and type into the terminal. A command goes either through the conversation's terminal, which
 * returns its output directly, or through the Tarefas registry, which returns a Tarefa that can be
 * waited for, linked to a mission and stopped by id. The waiting path runs a timer beside the wait
 * to enforce silence and duration limits. Registry tasks are snapshots, so the code reads them
 * again by id after a wait.
 */
#include "core/ferramentas/corpos_comandos.h"

#include "core/base/assincrono.h"
#include "core/base/depuracao.h"
#include "core/base/erros.h"
#include "core/base/relogio.h"
#include "core/base/sinal_de_fim.h"
#include "core/ferramentas/corpos_arquivos.h"
#include "core/ferramentas/ferramentas.h"
#include "core/permissoes/classificador_de_comando.h"
#include "core/permissoes/contexto_de_edicao.h"
#include "core/permissoes/permissoes.h"
#include "core/checkpoints/checkpoint.h"
#include "core/checkpoints/snapshots_projeto.h"
#include "core/tarefas/missao_longa.h"
#include "core/terminal/ambiente.h"
#include "core/terminal/seguranca_coding.h"
#include "core/terminal/terminal.h"
#include "core/terminal/terminal_entrega.h"
#include "core/texto/idioma.h"

#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace {

// Characters from the end of a task's output that verTarefas shows: of 5'000, the last 4'000.
constexpr qsizetype kSaidaDaConsulta = 4'000;
// How long the proof of a protected command's end may take once it stopped running.
constexpr qint64 kPrazoDaProvaMs = 30'000;

// "duracao_estimada_segundos": a number (a fraction truncated); anything else present
// ends the call before a command starts.
std::optional<qint64> estimativaDe(const Json& argumentos) {
    const Json* v = json::campo(argumentos, "duracao_estimada_segundos");
    if (!v || v->is_null()) return std::nullopt;
    if (!v->is_number()) throw ErroDeArgumento(u"duracao_estimada_segundos precisa ser um número."_s);
    // 12.9 becomes 12. Zero and negative numbers pass through here; tetoDoComandoParaTeste treats
    // them as no estimate.
    return v->is_number_integer() ? v->get<qint64>() : qint64(v->get<double>());
}

// Tries its cases in a fixed order: confirm a whole-disk scan, refuse a graphical preview, leave a
// local server running, use the terminal, and otherwise start a durable task. The first two come
// before anything is started, so a refusal leaves nothing to undo.
QCoro::Task<Acao> rodarComando(ChamadaDeFerramenta c) {
    const QString comando = ferramentas::argumentoObrigatorio(c.argumentos, "comando");
    const QString resumo = ferramentas::resumirComando(comando);
    const std::optional<Projeto> projeto = c.projeto;
    const bool emSsh = projeto && projeto->remoto();
    const Capacidade porta = emSsh ? Capacidade::terminalSsh : Capacidade::terminalLocal;

    bool varredura = false;
    if (const auto aviso = seguranca_coding::varreduraDoDiscoInteiro(comando)) {
        const QString pedido = u"varrer o disco inteiro: "_s + comando;
        const QString motivo = *aviso;
        co_await c.servicos->permissoes().exigirConfirmacao(c.zona, porta, pedido, motivo);
        // Remembered because a confirmed scan on this computer goes to a task even when nothing
        // else marks it as long.
        varredura = true;
    }
    if (ClassificadorDeComando::tentaAbrirPreviaGrafica(comando))
        co_return ferramentas::acaoDe(
            c, false, idioma::t(u"Prévia não aberta automaticamente"_s),
            u"Não abra HTML/SVG pela associação do sistema. Verifique o arquivo sem interface; a pessoa "
            u"escolhe depois Testar no Lumora ou Testar no navegador."_s,
            comando);
    // Read before the first start, so a malformed estimate throws while no command is running.
    const std::optional<qint64> estimativa = estimativaDe(c.argumentos);
    // A project for which naRede() is true passes no folder, and neither does a call without a
    // project.
    const std::optional<QString> pasta =
        projeto && !projeto->naRede() ? std::optional(projeto->caminho) : std::nullopt;
    const QString escopo = c.turnoId;
    const QString execucao = c.executor->conversaDeExecucao(c.conversaId);
    // Empty when the caller offers no way to wait for a durable command; much of the routing below
    // depends on it.
    const auto aguardar = c.aguardarComandoDuravel;
    const std::optional<double> segundos =
        estimativa ? std::optional<double>(double(*estimativa)) : std::optional<double>();
    const bool longo = ClassificadorDeComando::deveIrParaSegundoPlano(comando, segundos);

    Tarefas& tarefas = c.servicos->tarefas();
    // A server does not end by itself, so waiting for it would only run into the time limit. It is
    // started and reported at once; ok = true here means started, not finished.
    if (aguardar && ClassificadorDeComando::ehServidorLocal(comando) && !emSsh) {
        OpcoesDoComando opcoes;
        opcoes.pasta = pasta;
        opcoes.escopo = escopo;
        const Tarefa t = co_await tarefas.iniciar(c.zona, comando, execucao, resumo, opcoes);
        Acao a = ferramentas::acaoDe(
            c, true, idioma::t(u"Servidor local atrás: "_s) + t.titulo,
            u"Servidor iniciado em segundo plano (id="_s + t.id +
                u"); ele é encerrado sozinho quando esta resposta terminar. Não espere por ele nem rode "
                u"de novo. Para só ver um HTML do projeto, prefira capturar_pagina_local com file:// "
                u"(sem servidor)."_s,
            comando);
        // The action is reported under the background tool's name, because that is how the command
        // ended up running.
        a.nome = u"rodar_em_segundo_plano"_s;
        co_return a;
    }

    // Durable tasks run on this computer only so far: an SSH project's command stays in
    // its terminal, where it belongs.
    if (emSsh || (!aguardar && !varredura && !longo)) {
        // Every SSH command comes here, and a local one only when there is no aguardar and it is
        // neither a scan nor long. With aguardar set, even a short local command becomes a task.
        const auto terminal = c.servicos->terminais().de(execucao);
        const std::optional<SaidaDoComando> saida = co_await terminal->rodar(c.zona, comando, pasta, escopo);
        // Called before the result is looked at, so it also receives an empty one, and an
        // exception from it ends the call.
        if (c.validarFimDoComando) co_await c.validarFimDoComando(saida);
        if (!saida)
            co_return ferramentas::acaoDe(c, false, idioma::t(u"Não rodou "_s) + resumo,
                                          u"O comando não rodou: o terminal não abriu."_s, comando);
        // Notices collected here go ahead of the output, so the model reads how the command ended
        // before what it printed.
        QString avisos;
        if (SnapshotsProjeto::semDesfazerDeComando(pasta))
            avisos +=
                u"[este projeto não está sob Git: o que ESTE comando mudar por fora das ferramentas não terá "
                u"desfazer]\n"_s;
        if (!saida->semCheckpoint.isEmpty())
            avisos += u"[o estado do projeto não foi guardado antes deste comando ("_s +
                      saida->semCheckpoint +
                      u"): o que ELE mudar por fora das ferramentas não terá desfazer]\n"_s;
        // Only the first state that applies is told: a command still waiting for input has no exit
        // code worth reporting, and a fallen terminal explains more than a timeout.
        if (saida->esperandoResposta)
            avisos +=
                u"[o comando está esperando uma resposta e continua rodando. Use responder_no_terminal para "
                u"digitar o que ele pediu]\n"_s;
        else if (saida->terminalCaiu)
            avisos += u"[o terminal caiu no meio deste comando]\n"_s;
        else if (saida->estourouOTempo)
            avisos +=
                u"[passou do tempo sem terminar; se ele espera alguém digitar, rode de outro jeito — para "
                u"trabalho longo use rodar_em_segundo_plano]\n"_s;
        else if (saida->codigo && *saida->codigo != 0)
            avisos += u"[saiu com código "_s + QString::number(*saida->codigo) + u"]\n"_s;
        const QString limpo = saida->textoDoComando();
        // A command still waiting for input has not succeeded yet.
        const bool ok = saida->deuCerto() && !saida->esperandoResposta;
        // Looked for only after a failure, when a missing program can be the explanation.
        if (!ok)
            if (const auto falta = ambiente::ferramentaAusenteEm(comando, limpo))
                avisos +=
                    u"["_s + *falta +
                    u" não está instalado nesta máquina. Não adianta repetir o comando: avise a pessoa e "
                    u"ofereça o link de instalação.]\n"_s;
        // Only the command's output is shortened; the notices are added outside the cut and stay
        // whole.
        co_return ferramentas::acaoDe(c, ok, idioma::t(ok ? u"Executou "_s : u"Falhou "_s) + resumo,
                                      QString(avisos + terminal_entrega::recorteParaOModelo(limpo)).trimmed(),
                                      comando);
    }

    OpcoesDoComando opcoes;
    opcoes.pasta = pasta;
    opcoes.escopo = escopo;
    opcoes.duracaoEstimadaSegundos = estimativa;
    // The protected ending is asked for only when this call will wait; the proof further down
    // depends on it.
    opcoes.protegerConclusao = bool(aguardar);
    // Set only for a waited command that is neither a scan nor long.
    opcoes.execucaoBasicaDeRevisao = bool(aguardar) && !varredura && !longo;
    const Tarefa t = co_await tarefas.iniciar(c.zona, comando, execucao, resumo, opcoes);
    // Without aguardar only a scan or a long command gets this far, since the terminal branch took
    // the others. Hence the two texts below.
    if (!aguardar) {
        co_await ferramentas::vincularTarefaDaMissaoParaTeste(*c.servicos, execucao, t);
        Acao a = ferramentas::acaoDe(
            c, true, idioma::t(u"Rodando atrás: "_s) + t.titulo,
            varredura ? u"Varredura do disco inteiro autorizada e posta para rodar ATRÁS, para não prender a "
                        u"conversa. id="_s +
                            t.id +
                            u". Ela lê muito arquivo e pode levar minutos; o Lumora confere o código de "
                            u"saída e traz "
                            u"o resultado. NÃO diga um número antes de a tarefa terminar."_s
                      : u"Comando longo promovido automaticamente para uma tarefa durável. id="_s + t.id +
                            u". O Lumora vai conferir o código de saída antes de continuar a missão."_s,
            comando);
        a.nome = u"rodar_em_segundo_plano"_s;
        co_return a;
    }
    // The command is already running when the link fails. The error is kept, the command is still
    // waited for, and only then is the error thrown, so the call does not leave it running
    // unattended.
    std::exception_ptr falhaDoVinculo;
    try {
        co_await ferramentas::vincularTarefaDaMissaoParaTeste(*c.servicos, execucao, t);
    } catch (...) {
        falhaDoVinculo = std::current_exception();
    }
    // Empty when the command ended by itself; otherwise the reason for which it was stopped, ready
    // to be put into the message.
    const std::optional<QString> limite =
        co_await ferramentas::_aguardarComandoComLimites(tarefas, t, aguardar, estimativa);
    if (falhaDoVinculo) throw CheckpointRuntimeIncompleto(falhaDoVinculo);
    if (!limite && t.protegerConclusao) {
        // The turn goes on only once the command's whole process group is proven gone and
        // its end is written; otherwise the call fails with the unconfirmed checkpoint.
        std::shared_ptr<SinalDeFim> cancelamento = ContextoDeEdicao::cancelamento(c.zona);
        // The wait below is always given a signal object; without one in the zone, a fresh one
        // that nobody else holds takes its place.
        if (!cancelamento) cancelamento = std::make_shared<SinalDeFim>();
        // The zone is copied into the function, which therefore does not depend on c.
        std::function<void(const Tarefa&)> conferir = [zona = c.zona](const Tarefa&) {
            ContextoDeEdicao::conferir(zona);
        };
        // An absolute moment, not a duration: 30 seconds from now.
        const qint64 prazo = relogio::agoraMs() + kPrazoDaProvaMs;
        co_await tarefas.aguardarEncerramentoProtegido(t.id, cancelamento, prazo, conferir);
    }
    // t still holds the state from the start. The registry has the final state and output; t
    // serves only if the task is no longer there.
    const Tarefa fim = tarefas.porId(t.id).value_or(t);
    const QString recorte = terminal_entrega::recorteParaOModelo(fim.saida);
    // Success needs both the finished state and exit code 0; a missing code is read as -1 and so
    // counts as failure.
    if (!limite)
        co_return ferramentas::acaoDe(
            c, fim.estado == models::EstadoTarefa::terminou && fim.codigoDeSaida.value_or(-1) == 0,
            tarefas::rotuloDaConsultaDeTarefa(fim), recorte, comando);
    // The stop at the limit is told as it ended: "every process ended" only once the whole
    // tree was seen gone (this check stops whatever is still left of it), else what still runs.
    const Tarefas::ParadaDaArvore parada = co_await Tarefas::pararArvoreLocal(fim);
    QString comoParou = parada.frase.trimmed();
    // More text follows the phrase, so it gets a full stop when it has none.
    if (!comoParou.endsWith(u'.')) comoParou += u'.';
    co_return ferramentas::acaoDe(
        c, false, idioma::t(u"Tempo esgotado: "_s) + resumo,
        QString(u"[tempo esgotado: "_s + *limite + u". "_s + comoParou +
                u" Se ele esperava entrada, um "
                u"servidor ou uma tecla, rode de outro jeito: comando que termina sozinho e não fica "
                u"escutando]\n"_s +
                recorte)
            .trimmed(),
        comando);
}

// Starts the task and returns at once with its id; ok = true says that it started. Unlike
// rodarComando it does not classify the command or wait for it.
QCoro::Task<Acao> rodarEmSegundoPlano(ChamadaDeFerramenta c) {
    const QString comando = ferramentas::argumentoObrigatorio(c.argumentos, "comando");
    const QString titulo = ferramentas::textoOpcional(c.argumentos, "titulo");
    OpcoesDoComando opcoes;
    opcoes.pasta = c.projeto && !c.projeto->naRede() ? std::optional(c.projeto->caminho) : std::nullopt;
    // An SSH project's task runs on its server, in the project's folder there.
    if (c.projeto && c.projeto->remoto())
        opcoes.ssh = DestinoSsh{c.projeto->host, c.projeto->usuario, c.projeto->porta};
    opcoes.escopo = c.turnoId;
    const QString execucao = c.executor->conversaDeExecucao(c.conversaId);
    const Tarefa t = co_await c.servicos->tarefas().iniciar(c.zona, comando, execucao, titulo, opcoes);
    // Linked after the start because the link needs the task's id; a task that ended in between is
    // handled inside the call.
    co_await ferramentas::vincularTarefaDaMissaoParaTeste(*c.servicos, execucao, t);
    co_return ferramentas::acaoDe(
        c, true, idioma::t(u"Rodando atrás: "_s) + t.titulo,
        u"Comecei em segundo plano. id="_s + t.id +
            u". Use ver_tarefas para acompanhar; a pessoa também vê e pode parar."_s,
        comando);
}

// Another account's tasks never reach the model (tasks without an owner are this computer's).
bool visivelAoModelo(const Tarefas& tarefas, const Tarefa& t) {
    return t.donoLocal.isEmpty() || tarefas.pertenceAContaAtual(t);
}

// With an id it shows one task with the end of its output; without one it lists the summaries of
// all visible tasks, with no output.
QCoro::Task<Acao> verTarefas(ChamadaDeFerramenta c) {
    Tarefas& tarefas = c.servicos->tarefas();
    const QString id = ferramentas::textoOpcional(c.argumentos, "id").trimmed();
    if (!id.isEmpty()) {
        const auto t = tarefas.porId(id);
        // A hidden task gets the same answer as one that does not exist, so the reply does not
        // reveal another account's id.
        if (!t || !visivelAoModelo(tarefas, *t))
            co_return ferramentas::acaoDe(c, false,
                                          idioma::t(u"Tarefa "_s) + id + idioma::t(u" não existe"_s),
                                          u"Não há tarefa com id "_s + id + u'.', QString());
        co_return ferramentas::acaoDe(
            c, true, tarefas::rotuloDaConsultaDeTarefa(*t),
            json::texto(t->resumo()) + u"\n--- saída ---\n"_s + t->saida.right(kSaidaDaConsulta), t->comando);
    }
    QStringList linhas;
    for (const Tarefa& t : tarefas.tudo())
        if (visivelAoModelo(tarefas, t)) linhas << json::texto(t.resumo());
    // Counts only the tasks listed, so hidden ones do not show up in the number either.
    co_return ferramentas::acaoDe(
        c, true, QString::number(linhas.size()) + idioma::t(u" tarefa(s)"_s),
        linhas.isEmpty() ? u"Nenhuma tarefa em segundo plano."_s : linhas.join(u'\n'), QString());
}

QCoro::Task<Acao> pararTarefa(ChamadaDeFerramenta c) {
    const QString id = ferramentas::argumentoObrigatorio(c.argumentos, "id").trimmed();
    Tarefas& tarefas = c.servicos->tarefas();
    const auto t = tarefas.porId(id);
    bool parou = false;
    // Stopping is stricter than viewing: it asks pertenceAContaAtual alone, without the exception
    // visivelAoModelo makes for tasks without an owner.
    if (t && tarefas.pertenceAContaAtual(*t)) parou = co_await tarefas.parar(id);
    if (parou)
        co_return ferramentas::acaoDe(c, true, idioma::t(u"Parou "_s) + id, u"Tarefa "_s + id + u" parada."_s,
                                      QString());
    // One answer covers an unknown id, a task of another account and a stop that returned false.
    co_return ferramentas::acaoDe(c, false, idioma::t(u"Nada a parar em "_s) + id,
                                  u"A tarefa "_s + id + u" não existe ou já tinha terminado."_s, QString());
}

// Types a reply into the conversation's terminal and returns the screen that follows. The text may
// be empty, which with Enter just confirms a prompt.
QCoro::Task<Acao> responderNoTerminal(ChamadaDeFerramenta c) {
    const QString texto = ferramentas::textoOpcional(c.argumentos, "texto");
    const Json* enter = json::campo(c.argumentos, "enter");
    // Enter is pressed unless the field is a JSON false; a missing or differently typed value
    // keeps it on.
    const bool comEnter = !(enter && enter->is_boolean() && !enter->get<bool>());
    static const QRegularExpression segredo(u"^\\S{6,}$"_s);
    static const QRegularExpression maiuscula(u"[A-Z]"_s);
    static const QRegularExpression digito(u"[0-9]"_s);
    // A guess by shape: at least six characters without white space, with a capital letter and a
    // digit. "Abc123" qualifies, "abc123" and "Abc 123" do not. It affects only the log line and
    // the detail shown; the text is sent either way.
    const bool pareceSegredo = segredo.match(texto).hasMatch() && maiuscula.match(texto).hasMatch() &&
                               digito.match(texto).hasMatch();
    if (pareceSegredo) depuracao::escrever(u"[terminal] resposta com cara de segredo — não registrada"_s);
    const auto terminal = c.servicos->terminais().de(c.executor->conversaDeExecucao(c.conversaId));
    const QString tela = co_await terminal->responder(c.zona, texto, comEnter, c.turnoId);
    // The detail is kept with the action, so a likely secret leaves it empty; other text is cut
    // after 60 characters.
    const QString detalhe = pareceSegredo ? QString() : (texto.size() > 60 ? texto.left(60) + u"…"_s : texto);
    co_return ferramentas::acaoDe(c, true, idioma::t(u"Respondeu no terminal"_s),
                                  tela.trimmed().isEmpty()
                                      ? u"Respondi e a tela não mudou. Talvez o comando já tenha terminado."_s
                                      : terminal_entrega::recorteParaOModelo(tela),
                                  detalhe);
}

} // namespace

namespace ferramentas {

// Whole minutes, rounded down: 59 gives "59 s", while 60 and 119 both give "1 min".
QString duracaoLegivelParaTeste(qint64 segundos) {
    if (segundos < 60) return QString::number(segundos) + u" s"_s;
    return QString::number(segundos / 60) + u" min"_s;
}

// Allows twice the estimate, but never less than the default ceiling nor more than the maximum
// one. A low estimate therefore cannot shorten the time a command gets.
qint64 tetoDoComandoParaTeste(std::optional<qint64> estimativa) {
    if (!estimativa || *estimativa < 1) return Ferramentas::tetoPadraoDoComando;
    return std::clamp<qint64>(*estimativa * 2, Ferramentas::tetoPadraoDoComando,
                              Ferramentas::tetoMaximoDoComando);
}

// Waits for the task while a timer watches it. Returns the limit's text if a limit stopped the
// task, nothing if it ended by itself, and throws if the wait failed for another reason. Task and
// function are taken by value to outlive the suspension; the registry is a reference and has to
// outlive the call.
QCoro::Task<std::optional<QString>> _aguardarComandoComLimites(Tarefas& tarefas, Tarefa tarefa,
                                                               std::function<QCoro::Task<>(Tarefa)> aguardar,
                                                               std::optional<qint64> estimativa) {
    struct Estado {
        std::optional<QString> limite;
    };
    // Shared between this coroutine and the timer's handler: the handler writes the reason, and
    // the code after the wait reads it.
    auto estado = std::make_shared<Estado>();
    const qint64 tetoMs = tetoDoComandoParaTeste(estimativa) * 1000;
    const qint64 silencioMs = Ferramentas::limiteSemSaidaDoComando * 1000;
    const QString id = tarefa.id;
    relogio::Temporizador conferencia;
    conferencia.setRepetir(true);
    QObject::connect(
        &conferencia, &relogio::Temporizador::disparou, [&tarefas, estado, id, tetoMs, silencioMs] {
            // A limit already found means the stop is on its way, so later ticks do not ask for it
            // again.
            if (estado->limite) return;
            const auto t = tarefas.porId(id);
            // A task that is paused, ended or gone is not measured on this tick.
            if (!t || t->estado != models::EstadoTarefa::rodando) return;
            const qint64 agora = relogio::agoraMs();
            // Silence counts from the last output, or from the start when nothing was printed yet.
            // It is tested before the total time, so it is the reason given when both are
            // exceeded.
            if (agora - t->ultimaSaida.value_or(t->inicio) >= silencioMs)
                estado->limite = u"sem nenhuma saída por "_s + duracaoLegivelParaTeste(silencioMs / 1000);
            else if (agora - t->inicio >= tetoMs)
                estado->limite = u"passou do limite de "_s + duracaoLegivelParaTeste(tetoMs / 1000);
            // Stopping ends the process and its children, which lets the wait complete. It
            // starts from the event loop: the stop wakes the wait, which ends this timer.
            if (estado->limite)
                QMetaObject::invokeMethod(
                    &tarefas,
                    [&tarefas, id] {
                        // The registry travels as an argument: a coroutine lambda's captures end with it.
                        auto parar = [](Tarefas* dono, QString tarefa) -> QCoro::Task<> {
                            co_await dono->parar(tarefa);
                        };
                        // This handler is a plain function and cannot await, so the stop runs
                        // detached, with a label for it.
                        assincrono::soltar(parar(&tarefas, id), u"[ferramentas] parar tarefa no limite"_s);
                    },
                    Qt::QueuedConnection);
        });
    // One check per second, so a limit is noticed up to about a second late.
    conferencia.iniciar(1'000);
    std::exception_ptr erro;
    try {
        co_await aguardar(tarefa);
    } catch (...) {
        // Kept instead of handled here, because C++ does not allow co_await inside a catch block
        // and the cleanup below has to await.
        erro = std::current_exception();
    }
    conferencia.parar();
    // Once a limit was reached, an error from the wait may just be the effect of the stop; the
    // limit is then returned and the error dropped.
    if (erro && !estado->limite) {
        const auto t = tarefas.porId(id);
        // A failed wait leaves nobody following the command, so one that is still running or
        // paused is stopped before the error goes on.
        if (t && (t->estado == models::EstadoTarefa::rodando || t->estado == models::EstadoTarefa::pausada)) {
            try {
                // A failure of the stop is swallowed, so the caller gets the error that began it.
                co_await tarefas.parar(id);
            } catch (...) {
            }
        }
        std::rethrow_exception(erro);
    }
    co_return estado->limite;
}

// Ties a started task to the conversation's mission and closes the gap between start and link,
// during which a quick command may already have ended.
QCoro::Task<> vincularTarefaDaMissaoParaTeste(AnfitriaoDasFerramentas& servicos, QString conversaId,
                                              Tarefa tarefa) {
    MissoesLongas& missoes = servicos.missoesLongas();
    Tarefas& tarefas = servicos.tarefas();
    // The link comes first and the state is read afterwards: an end after the link reaches the
    // mission through the registry, and an earlier one is seen just below.
    co_await missoes.registrarTarefa(relogio::agoraMs(), conversaId, tarefa.id);
    // The registry reported an end that came before the link to no mission: report it again.
    const Tarefa atual = tarefas.porId(tarefa.id).value_or(tarefa);
    if (atual.estado == models::EstadoTarefa::rodando) co_return;
    // The same test as in rodarComando: finished with code 0, where a missing code counts as
    // failure.
    const bool ok = atual.estado == models::EstadoTarefa::terminou && atual.codigoDeSaida.value_or(-1) == 0;
    co_await missoes.concluirTarefa(relogio::agoraMs(), conversaId, atual.saida, ok, atual.id);
    // The registry already told the hook of this end; it hears it again only for the mission
    // that missed it (a second desktop notice for every quick task would be noise).
    const auto missao = missoes.daConversa(conversaId);
    // False both when the conversation has no mission and when its mission does not list this
    // task.
    const bool vinculada = missao && std::any_of(missao->tarefas.cbegin(), missao->tarefas.cend(),
                                                 [&](const TarefaDaMissao& t) { return t.id == atual.id; });
    if (!vinculada) co_return;
    tarefas.anunciarFim(atual);
}

} // namespace ferramentas

namespace corpos_comandos {

// Binds each tool name to its body. "rodar_em_segundo_plano" is also written by hand into the
// actions of rodarComando, so renaming it means changing both places.
void registrar(Ferramentas& executor) {
    executor.registrar(u"rodar_comando"_s, &rodarComando);
    executor.registrar(u"rodar_em_segundo_plano"_s, &rodarEmSegundoPlano);
    executor.registrar(u"ver_tarefas"_s, &verTarefas);
    executor.registrar(u"parar_tarefa"_s, &pararTarefa);
    executor.registrar(u"responder_no_terminal"_s, &responderNoTerminal);
}

} // namespace corpos_comandos
