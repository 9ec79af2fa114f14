// Command tasks on this computer: the admission of a start, the task folder and its
// launcher, the one-second monitor, the end, pausing, resuming and stopping whole process
// trees, and the protected wait that proves a command's end.

#include "core/tarefas/tarefas.h"

#include "core/base/arquivo_atomico.h"
#include "core/base/assincrono.h"
#include "core/base/depuracao.h"
#include "core/base/erros.h"
#include "core/base/espera_com_prazo.h"
#include "core/base/relogio.h"
#include "core/base/sinal_de_fim.h"
#include "core/checkpoints/checkpoint.h"
#include "core/checkpoints/checkpoints_comandos.h"
#include "core/checkpoints/snapshots_projeto.h"
#include "core/diagnostico/log_local.h"
#include "core/execucao/grupo_runtime_posix.h"
#include "core/nucleo/cerca.h"
#include "core/nucleo/espera_de_processo.h"
#include "core/nucleo/leitura_limitada.h"
#include "core/nucleo/processo.h"
#include "core/nucleo/trabalho.h"
#include "core/permissoes/contexto_de_edicao.h"
#include "core/permissoes/permissoes.h"
#include "core/projetos/metricas_projeto.h"
#include "core/tarefas/controle_foco_tarefa.h"
#include "core/tarefas/isolamento_tarefa.h"
#include "core/tarefas/tarefas_ssh.h"
#include "core/texto/idioma.h"
#include "core/texto/redator.h"
#include "core/texto/saida_de_comando.h"
#include "data/db.h"
#include "data/store.h"
#include "plataforma/pastas.h"

#include <QCoro/QCoroFuture>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>
#include <QUuid>
#include <QtConcurrent/QtConcurrentRun>

#include <csignal>
#include <unistd.h>

using namespace Qt::StringLiterals;
using models::EstadoTarefa;

namespace {

constexpr qint64 kPulsoMs = 1'000;
constexpr qsizetype kCapturaDoIniciador = 16'384;
// The tail of "output.log" the mirror reads: enough bytes for the last 60,000 characters
// in any UTF-8 text (at most four bytes each).
constexpr qint64 kCaudaDaSaida = tarefas::kSaidaGuardada * 4;
constexpr qint64 kDrenagemMs = 60'000;

QString textoContaMudou() {
    return idioma::t(u"A conta mudou antes de iniciar a tarefa. Tente novamente na conversa atual."_s);
}

const QString kDiagnosticoLocal = isolamento_tarefa::explicacaoDoMonitor();

bool ativa(EstadoTarefa e) {
    return e == EstadoTarefa::rodando || e == EstadoTarefa::pausada;
}

// The text of "run.sh" for a task folder.
QString roteiroDeExecucao(const QString& pasta) {
    const QString comando = pasta + u"/command.sh"_s;
    const QString saida = pasta + u"/output.log"_s;
    const QString codigo = pasta + u"/exit.code"_s;
    const QString temporario = codigo + u".tmp"_s;
    using tarefas::literalShell;
    return u"#!/bin/sh\n"_s + u"/bin/sh "_s + literalShell(comando) + u" >> "_s + literalShell(saida) +
           u" 2>&1\n"_s + u"lumora_rc=$?\n"_s + u"printf '%s\\n' \"$lumora_rc\" > "_s +
           literalShell(temporario) + u"\n"_s + u"mv -f "_s + literalShell(temporario) + u" "_s +
           literalShell(codigo) + u"\n"_s + u"exit \"$lumora_rc\"\n"_s;
}

// The launcher's own two streams (not the command's), kept to 16,384 bytes in arrival order.
struct SaidaDoIniciador {
    QByteArray bytes;
    void consumir(const QByteArray& pedaco) {
        const qsizetype cabe = kCapturaDoIniciador - bytes.size();
        if (cabe > 0) bytes += pedaco.left(cabe);
    }
    QString texto() const {
        return saida_de_comando::textoLegivelDoPowerShell(saida_de_comando::decodificarSaidaDeComando(bytes));
    }
};

// A small file the command's shell wrote in its task folder ("exit.code", the group's pid
// file), read through the fence: the command may have put a FIFO, a device or a link there,
// and a read must never hang or leave the folder. None when it cannot be read so.
std::optional<QByteArray> lerDaPastaDaTarefa(const QString& caminho, qint64 teto) {
    try {
        const QFileInfo info(caminho);
        return nucleo::Cerca(info.absolutePath()).ler(info.fileName(), teto);
    } catch (const nucleo::ForaDaCerca&) {
    } catch (const nucleo::LeituraExcedida&) {
    } catch (const nucleo::FalhaDeLeitura&) {
    }
    return std::nullopt;
}

// The last part of a file: the whole of it when small, else its last `bytes` with any
// broken character at the cut dropped. `cortado` tells whether bytes were left out.
QByteArray caudaDoArquivo(QFile& f, qint64 bytes, bool& cortado) {
    const qint64 tamanho = f.size();
    cortado = tamanho > bytes;
    if (cortado) f.seek(tamanho - bytes);
    QByteArray lido = f.read(std::min(tamanho, bytes));
    if (cortado) {
        qsizetype i = 0;
        while (i < lido.size() && i < 4 && (uchar(lido[i]) & 0xC0) == 0x80)
            ++i;
        lido.remove(0, i);
    }
    return lido;
}

// The members of a local task's tree alive now, found by its stored identity: the launcher
// while it is still the one, its group, the marked ones that left it.
QList<nucleo::Membro> membrosDaArvoreLocal(const Tarefa& t) {
    if ((!t.pid || *t.pid <= 0) && t.marcaDaArvore.isEmpty()) return {};
    return nucleo::membrosDe(t.pid.value_or(0), t.inicioDoPid.value_or(0), t.marcaDaArvore);
}

QString arquivoDeRedacaoDevida(const Tarefa& t) {
    return tarefas::arquivoDeRedacaoDevida(t.saidaArquivo);
}

} // namespace

// ---- Small helpers of the registry

const Tarefa* Tarefas::_registrada(const Tarefa& t) const {
    for (const Tarefa& r : _tarefas)
        if (r.id == t.id) return r.instancia == t.instancia ? &r : nullptr;
    return nullptr;
}

bool Tarefas::_monitorAtivo(const Tarefa& t) const {
    const Tarefa* r = _registrada(t);
    return r && ativa(r->estado);
}

void Tarefas::exigirDono(const Tarefa& tarefa) const {
    if (!pertenceAContaAtual(tarefa)) throw ErroDeEstado(textoContaMudou());
}

void Tarefas::_adicionarEvento(Tarefa& t, QString tipo, QString rotulo, QString detalhe) {
    t.eventos.append(
        EventoTarefa{std::move(tipo), std::move(rotulo), std::move(detalhe), relogio::agoraMs()});
    if (t.eventos.size() > 200) t.eventos.remove(0, t.eventos.size() - 200);
}

void Tarefas::_notificarConclusaoSeCanonica(const Tarefa& t) {
    const Tarefa* r = _registrada(t);
    if (!r || !pertenceAContaAtual(*r)) return;
    const Tarefa copia = *r;
    _anfitriao.tarefaTerminou(copia);
}

namespace {

// The tasks `cabe` keeps, in order. When it keeps every one (a panel of hundreds of tasks of
// one account asks at each redraw) the list itself is handed on, shared: copying hundreds of
// tasks, each with its output and events, held the interface thread for tens of milliseconds.
template <typename F> QList<Tarefa> filtradas(const QList<Tarefa>& tarefas, F&& cabe) {
    qsizetype n = 0;
    for (const Tarefa& t : tarefas)
        if (cabe(t)) ++n;
    if (n == tarefas.size()) return tarefas;
    QList<Tarefa> l;
    l.reserve(n);
    for (const Tarefa& t : tarefas)
        if (cabe(t)) l << t;
    return l;
}

} // namespace

QList<Tarefa> Tarefas::daConversa(const QString& conversaId) const {
    return filtradas(_tarefas, [&](const Tarefa& t) { return t.conversaId == conversaId; });
}

QList<Tarefa> Tarefas::daContaAtual() const {
    return filtradas(_tarefas, [this](const Tarefa& t) { return pertenceAContaAtual(t); });
}

void Tarefas::limparTerminadas(const std::optional<QString>& conversaId) {
    const qsizetype antes = _tarefas.size();
    _tarefas.removeIf([this, &conversaId](const Tarefa& t) {
        return t.tipo == models::TipoTarefa::comando && !ativa(t.estado) && pertenceAContaAtual(t) &&
               (!conversaId || t.conversaId == *conversaId);
    });
    if (_tarefas.size() == antes) return;
    assincrono::soltar(persistir(), u"[tarefas] falha ao persistir: "_s);
    Q_EMIT mudou();
}

// ---- Limits

LimitesTarefaLonga Tarefas::calcularLimitesAtuais(const Tarefa& tarefa) const {
    // An SSH task's limits come from its host's hardware under the chosen profile.
    return _limitesDaMaquina(tarefa);
}

LimitesTarefaLonga Tarefas::limites(const QString& id) {
    Tarefa* t = _porIdEditavel(id);
    if (!t)
        return LimitesTarefaLonga::calcular(_anfitriao.store().hardwareTarefaLonga(),
                                            PerfilTarefaLonga::recomendado);
    if (t->limitesAdmitidos) return *t->limitesAdmitidos;
    t->limitesAdmitidos = pertenceAContaAtual(*t)
                              ? calcularLimitesAtuais(*t)
                              : LimitesTarefaLonga::calcular(_anfitriao.store().hardwareTarefaLonga(),
                                                             PerfilTarefaLonga::recomendado);
    return *t->limitesAdmitidos;
}

// ---- Starting

QCoro::Task<Tarefa> Tarefas::iniciar(Zona zona, QString comando, QString conversaId, QString titulo,
                                     OpcoesDoComando opcoes) {
    if (opcoes.execucaoBasicaDeRevisao && !opcoes.protegerConclusao)
        throw ErroDeArgumento(u"A execução básica de revisão exige conclusão protegida."_s);
    Store& s = _anfitriao.store();
    const QString dono = s.preferenciasCarregadas() ? s.chaveDoDonoDasTarefas() : QString();
    const Zona zonaDoLancamento = zona;
    // One admission at a time, in call order; a failed one lets the next through.
    std::function<QCoro::Task<Tarefa>()> passo =
        [this, zona = std::move(zona), comando = std::move(comando), conversaId = std::move(conversaId),
         titulo = std::move(titulo), opcoes = std::move(opcoes),
         dono]() { return _iniciarAdmitido(zona, comando, conversaId, titulo, opcoes, dono); };
    const Tarefa admitida = co_await _admissao.executar<Tarefa>(std::move(passo));
    if (!admitida.remota) co_return admitida;
    // An SSH launch runs after the admission is let go: a host that hangs holds only its own
    // task (the launch has a time limit), never the starts and resumes behind it.
    co_await _iniciarRemota(admitida, zonaDoLancamento);
    co_return porId(admitida.id).value_or(admitida);
}

QCoro::Task<Tarefa> Tarefas::_iniciarAdmitido(Zona zona, QString comando, QString conversaId, QString titulo,
                                              OpcoesDoComando opcoes, QString dono) {
    Store& s = _anfitriao.store();
    auto donoAtual = [&s] { return s.preferenciasCarregadas() ? s.chaveDoDonoDasTarefas() : QString(); };
    if (donoAtual() != dono) throw ErroDeEstado(textoContaMudou());
    if (!conversaId.isEmpty()) {
        std::optional<Conversation> conversa;
        try {
            conversa = co_await _anfitriao.db().getConversation(conversaId);
        } catch (...) {
            // Without a database there is no conversation to belong to another account.
        }
        if (conversa) {
            const QString daConversa = conversa->conta.trimmed().toLower();
            const QString local = s.contaLocal().trimmed().toLower();
            const bool convidado = local.isEmpty() || local.endsWith(u"@aparelho.local"_s);
            if (daConversa != local && !(daConversa.isEmpty() && convidado))
                throw ErroDeEstado(textoContaMudou());
        }
    }

    QString pasta = opcoes.pasta.value_or(QString()).trimmed();
    const bool remota = opcoes.ssh.has_value();
    // A companion's fence holds folders of this computer only.
    if (remota && zona.cercaDaSinapse)
        throw ErroDeEstado(idioma::t(u"A Zerudad só usa pastas locais liberadas."_s));
    // A companion with its own fence works in its first folder, and nowhere outside it.
    if (zona.cercaDaSinapse) {
        if (pasta.isEmpty()) pasta = zona.cercaDaSinapse->value(0);
        if (!_anfitriao.permissoes().dentroDaCerca(zona, pasta))
            throw ErroDeEstado(idioma::t(u"A Zerudad só usa pastas locais liberadas."_s));
    }
    // A folder that is gone is no reason to run the command somewhere else.
    if (!remota && !pasta.isEmpty() && !QFileInfo(pasta).isDir())
        throw ErroDeEstado(idioma::t(u"A pasta de trabalho não existe mais: "_s) + pasta);

    const Capacidade capacidade = remota ? Capacidade::terminalSsh : Capacidade::terminalLocal;
    if (opcoes.porIA) {
        co_await _anfitriao.permissoes().exigirComando(zona, capacidade, comando, opcoes.escopo);
    } else if (_anfitriao.permissoes().de(zona, capacidade) == Permissao::negar) {
        throw ErroDeEstado(idioma::t(CapacidadeInfo::nome(capacidade)) +
                           idioma::t(u" está desligado nos Ajustes."_s));
    }
    if (donoAtual() != dono) throw ErroDeEstado(textoContaMudou());
    HostDaTarefa host;
    if (remota) {
        // The host is measured through the conversation's connection to it, when there is one.
        Tarefa alvo;
        alvo.conversaId = conversaId;
        alvo.remota = true;
        alvo.destinoSsh = opcoes.ssh;
        host.servidor = tarefas_ssh::servidor(opcoes.ssh->host, opcoes.ssh->porta);
        if (const std::shared_ptr<ClienteSsh> cliente = _clienteDaTarefa(alvo)) {
            host.hardware = [cliente] {
                return hardware_tarefa_longa::detectarHardwareSshTarefaLonga(cliente);
            };
            host.espacoLivre = [cliente](QString lugar) {
                return metricas_projeto::espacoLivreProjetoSsh(cliente, std::move(lugar));
            };
        }
    }
    co_await validarRecursosAntesDeIniciarParaTeste(pasta, remota, std::move(host));
    if (donoAtual() != dono) throw ErroDeEstado(textoContaMudou());
    ContextoDeEdicao::conferir(zona);

    Tarefa t;
    t.id = u"t"_s + QUuid::createUuid().toString(QUuid::WithoutBraces);
    t.conversaId = conversaId;
    t.donoLocal = dono;
    t.tipo = models::TipoTarefa::comando;
    t.estado = EstadoTarefa::rodando;
    t.titulo = titulo.trimmed().isEmpty() ? comando : titulo.trimmed();
    t.comando = comando;
    t.escopo = opcoes.escopo;
    t.comEscopo = !opcoes.escopo.isEmpty();
    t.inicio = relogio::agoraMs();
    t.instancia = ++_proximaInstancia;
    t.duracaoEstimadaSegundos = opcoes.duracaoEstimadaSegundos;
    t.protegerConclusao = opcoes.protegerConclusao;
    t.execucaoBasicaDeRevisao = opcoes.execucaoBasicaDeRevisao;
    t.pastaDeTrabalho = pasta;
    t.politicaRede = s.politicaRedeTarefaLonga();
    t.limitesAdmitidos = s.limitesParaHardware(s.hardwareTarefaLonga());
    t.remota = remota;
    t.destinoSsh = opcoes.ssh;
    _adicionarEvento(t, u"inicio"_s, u"Comando iniciado"_s, comando);
    _tarefas.prepend(t);
    if (opcoes.protegerConclusao) _conclusaoProtegida.insert(t.id);
    Q_EMIT mudou();

    if (remota) {
        // Launched by the caller once this admission is over.
        co_await _anfitriao.permissoes().anotar(zona, capacidade, comando, u"em segundo plano"_s);
        co_return t;
    }
    co_await _iniciarLocal(t, zona);

    std::exception_ptr falha;
    try {
        co_await _anfitriao.permissoes().anotar(zona, capacidade, comando, u"em segundo plano"_s);
    } catch (...) {
        falha = std::current_exception();
    }
    if (falha) {
        if (!opcoes.protegerConclusao) std::rethrow_exception(falha);
        auto cancelado = std::make_shared<SinalDeFim>();
        cancelado->completar();
        std::function<void(const Tarefa&)> conferir = [this](const Tarefa& x) { exigirDono(x); };
        const qint64 prazo = relogio::agoraMs() + 5'000;
        try {
            co_await aguardarEncerramentoProtegido(t.id, cancelado, prazo, conferir);
        } catch (...) {
        }
        throw CheckpointRuntimeIncompleto(falha);
    }
    co_return porId(t.id).value_or(t);
}

QCoro::Task<> Tarefas::_falhouAoIniciar(QString id, QString erro) {
    if (const QString chave = _ticketsDeCheckpoint.take(id); !chave.isEmpty())
        _anfitriao.checkpoints().abandonar(chave);
    Tarefa* t = _porIdEditavel(id);
    if (!t) co_return;
    t->estado = EstadoTarefa::falhou;
    t->fim = relogio::agoraMs();
    t->escrever(RedatorDeSegredos::redigir(erro));
    _limparMonitor(id);
    const Tarefa copia = *t;
    try {
        co_await persistir();
    } catch (...) {
    }
    Q_EMIT mudou();
    _notificarConclusaoSeCanonica(copia);
}

QCoro::Task<> Tarefas::_iniciarLocal(Tarefa tarefa, Zona zona) {
    const QString id = tarefa.id;
    QString erro;
    try {
        exigirDono(tarefa);
        _anfitriao.checkpoints().validarEscopo(tarefa.escopo);
        // What the command changes in its project is kept as a command checkpoint of the
        // turn (a protected command is the turn's own wait, checked by it).
        if (!tarefa.protegerConclusao && !tarefa.pastaDeTrabalho.trimmed().isEmpty()) {
            const QString projeto = tarefa.pastaDeTrabalho.trimmed();
            const std::optional<SnapshotDoProjeto> snapshot =
                co_await SnapshotsProjeto::antesDeComandoLocal(_anfitriao, projeto);
            const std::optional<TicketDeComando> ticket =
                co_await _anfitriao.checkpoints().antes(id, tarefa.escopo, projeto, snapshot);
            // The task may end after its turn: the ticket outlives the turn's closing.
            if (ticket) {
                _ticketsDeCheckpoint.insert(id, ticket->chave);
                _anfitriao.checkpoints().manterAposOTurno(ticket->chave);
            }
        }
        const QString pasta = pastaDasTarefas() + u'/' + id;
        // The task's files are made on a worker: each is flushed to disk, and a flush on a
        // busy disk takes long enough to hold the interface.
        co_await nucleo::executar([pasta](nucleo::Andamento&) {
            if (!QDir().mkpath(pasta)) throw ErroDeArquivo(u"Não consegui criar a pasta da tarefa."_s, pasta);
            pastas::tornarPrivada(pasta);
        });
        if (tarefa.politicaRede == u"bloqueada")
            throw ErroDeEstado(
                idioma::t(u"A missão exige rede bloqueada, mas este sistema não ofereceu uma cerca de "
                          u"rede verificável. A tarefa não foi iniciada."_s));
        if (Tarefa* t = _porIdEditavel(id)) {
            t->saidaArquivo = pasta + u"/output.log"_s;
            t->estadoArquivo = pasta + u"/exit.code"_s;
            t->nivelIsolamento = u"monitorado"_s;
            t->mecanismoIsolamento = isolamento_tarefa::mecanismoDoMonitor();
            t->diagnosticoIsolamento = idioma::t(kDiagnosticoLocal);
        }
        // The command's own files are this user's alone; the log exists before the shell
        // appends to it, so it never takes the launcher's wider default mode.
        co_await nucleo::executar([pasta, comando = tarefa.comando.toUtf8(),
                                   roteiro = roteiroDeExecucao(pasta).toUtf8()](nucleo::Andamento&) {
            ArquivoAtomico::gravarBytesAgora(pasta + u"/command.sh"_s, comando, 0600);
            ArquivoAtomico::gravarBytesAgora(pasta + u"/run.sh"_s, roteiro, 0600);
            QFile log(pasta + u"/output.log"_s);
            if (!log.open(QIODevice::Append))
                throw ErroDeArquivo(u"Não consegui criar a pasta da tarefa."_s, log.fileName());
            log.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        });
        const QString cwd =
            tarefa.pastaDeTrabalho.trimmed().isEmpty() ? QDir::currentPath() : tarefa.pastaDeTrabalho;
        const QString nice = QString::number(limites(id).nice);

        QString programa = u"/usr/bin/nice"_s;
        QStringList argumentos{u"-n"_s, nice, u"/bin/sh"_s, pasta + u"/run.sh"_s};
        std::shared_ptr<GrupoRuntimePosix> grupo;
        if (tarefa.protegerConclusao) {
            const QString arquivoPid = pasta + u"/checkpoint.pgid"_s;
            const QString arquivoLiberacao = pasta + u"/checkpoint.release"_s;
            grupo = std::make_shared<GrupoRuntimePosix>(
                arquivoPid, arquivoLiberacao,
                [arquivoPid]() -> QCoro::Task<std::optional<QString>> {
                    if (!QFileInfo::exists(arquivoPid)) co_return std::nullopt;
                    const std::optional<QByteArray> lido = lerDaPastaDaTarefa(arquivoPid, 64);
                    if (!lido) co_return std::nullopt;
                    co_return QString::fromUtf8(*lido);
                },
                [zona, arquivoLiberacao]() -> QCoro::Task<> {
                    ContextoDeEdicao::conferir(zona);
                    QFile f(arquivoLiberacao);
                    if (!f.open(QIODevice::WriteOnly))
                        throw ErroDeArquivo(u"Não consegui liberar o grupo."_s, arquivoLiberacao);
                    co_return;
                },
                &GrupoRuntimePosix::controlarLocal);
            QStringList palavras;
            for (const QString& p : std::as_const(argumentos))
                palavras << tarefas::literalShell(p);
            // The runner starts it in a session of its own (below): the launcher is the group.
            const QString envolto =
                grupo->envolver(tarefas::literalShell(programa) + u' ' + palavras.join(u' '), true);
            programa = u"sh"_s;
            argumentos = {u"-c"_s, envolto};
            _grupos.insert(id, grupo);
        }

        co_await persistir();
        if (const Tarefa* t = _porIdEditavel(id)) exigirDono(*t);
        ContextoDeEdicao::conferir(zona);
        Tarefa* registrada = _porIdEditavel(id);
        if (!registrada || registrada->instancia != tarefa.instancia || !ativa(registrada->estado))
            throw ErroDeEstado(u"task_replaced"_s);

        // The launcher runs on the process runner: its own group, the base environment, a
        // mark its whole tree carries. A durable task outlives the program (the next start
        // recovers it). Released from the event loop: the last holder may be one of its own
        // signal handlers.
        nucleo::Pedido pedido;
        pedido.programa = programa;
        pedido.argumentos = argumentos;
        pedido.pasta = cwd;
        pedido.sobreviveASaida = true;
        pedido.novaSessao = static_cast<bool>(grupo);
        std::shared_ptr<nucleo::Processo> processo(new nucleo::Processo(std::move(pedido)),
                                                   [](nucleo::Processo* p) { p->deleteLater(); });
        nucleo::Processo* bruto = processo.get();
        auto captura = std::make_shared<SaidaDoIniciador>();
        // The launcher's own streams are bounded: only their first bytes are kept.
        auto lerCanal = [captura, bruto](nucleo::CanalDoFilho canal) {
            while (true) {
                const QByteArray pedaco = bruto->ler(canal, kCapturaDoIniciador);
                if (pedaco.isEmpty()) break;
                captura->consumir(pedaco);
            }
        };
        QObject::connect(bruto, &nucleo::Processo::saidaPronta, this,
                         [lerCanal] { lerCanal(nucleo::CanalDoFilho::Saida); });
        QObject::connect(bruto, &nucleo::Processo::erroPronto, this,
                         [lerCanal] { lerCanal(nucleo::CanalDoFilho::Erro); });
        auto fimDoIniciador = std::make_shared<SinalDeFim>();
        auto codigoDoIniciador = std::make_shared<int>(-1);
        // A launcher the service let go of (its process object gone without a finish, as when
        // the service forgets its processes) ends its tracking too.
        QObject::connect(processo.get(), &QObject::destroyed, fimDoIniciador.get(),
                         [fim = fimDoIniciador.get()] { fim->completar(); });
        const quint64 instancia = tarefa.instancia;
        QObject::connect(
            processo.get(), &nucleo::Processo::terminou, this,
            [this, id, instancia, captura, fimDoIniciador, codigoDoIniciador, lerCanal,
             p = std::weak_ptr<nucleo::Processo>(processo)](int codigo, QProcess::ExitStatus status) {
                if (p.lock()) {
                    lerCanal(nucleo::CanalDoFilho::Saida);
                    lerCanal(nucleo::CanalDoFilho::Erro);
                }
                *codigoDoIniciador = status == QProcess::NormalExit ? codigo : 128 + SIGKILL;
                fimDoIniciador->completar();
                auto aoFim = [](Tarefas* eu, QString id, quint64 instancia, int codigo,
                                std::weak_ptr<nucleo::Processo> p,
                                std::shared_ptr<SaidaDoIniciador> captura) -> QCoro::Task<> {
                    Tarefa referencia;
                    referencia.id = id;
                    referencia.instancia = instancia;
                    if (!eu->_monitorAtivo(referencia)) co_return;
                    // A stop took the launcher out first: its end is the stop's, not the command's.
                    const auto registrado = eu->_processos.value(id);
                    if (!registrado || registrado != p.lock()) co_return;
                    co_await eu->_anotarFalhaDoIniciador(id, codigo, captura->texto());
                    if (!eu->_monitorAtivo(referencia)) co_return;
                    eu->_codigosRecebidos.insert(id, codigo);
                    co_await eu->_verificarTarefaLocal(id);
                };
                _acompanhar(id, aoFim(this, id, instancia, *codigoDoIniciador, p, captura), true);
            });
        // Registered before it can end, so its end is never taken for a stop's.
        _processos.insert(id, processo);
        const bool iniciou = co_await processo->iniciar();
        if (!iniciou) throw ErroDeEstado(idioma::t(u"A tarefa não começou: "_s) + processo->erroDeInicio());
        if (Tarefa* t = _porIdEditavel(id)) {
            t->pid = processo->pid();
            t->inicioDoPid = processo->inicio();
            t->marcaDaArvore = processo->marca();
        }
        // The launcher's life is tracked until it ends (its streams are read until then).
        _acompanhar(
            id,
            [](std::shared_ptr<SinalDeFim> fim) -> QCoro::Task<> {
                co_await fim->aguardar();
            }(fimDoIniciador),
            true);
        if (grupo) {
            _codigosProtegidos.insert(id, fimDoIniciador);
            co_await grupo->admitir();
        }
        co_await persistir();
        _monitorarLocal(id);
        co_return;
    } catch (...) {
        erro = depuracao::textoDoErro(std::current_exception());
    }
    // A launcher already running ends with its task, its whole tree with it (a protected
    // group carries the mark too).
    if (const auto processo = _processos.take(id)) co_await processo->parar(0, 3'000);
    co_await _falhouAoIniciar(id, erro);
}

QCoro::Task<> Tarefas::_anotarFalhaDoIniciador(QString id, int codigo, QString capturado) {
    const Tarefa* t = _porIdEditavel(id);
    if (!t || t->estadoArquivo.isEmpty() || t->saidaArquivo.isEmpty()) co_return;
    if (QFileInfo::exists(t->estadoArquivo)) co_return;
    const QString aparado = capturado.trimmed();
    if (codigo == 0 && aparado.isEmpty()) co_return;
    const QString mecanismo = t->mecanismoIsolamento.isEmpty() ? u"cmd"_s : t->mecanismoIsolamento;
    const QString nota =
        u"\n[Lumora] "_s +
        idioma::t(
            u"O comando não registrou o próprio código de saída: o processo que o inicia terminou antes."_s) +
        u" ("_s + mecanismo + u", rc="_s + QString::number(codigo) + u")\n"_s +
        (aparado.isEmpty() ? u"[Lumora] "_s + idioma::t(u"O iniciador não deixou mensagem de erro."_s)
                           : aparado) +
        u"\n"_s;
    QFile f(t->saidaArquivo);
    if (f.open(QIODevice::Append) && f.write(nota.toUtf8()) >= 0 && f.flush()) {
        f.close();
    } else if (Tarefa* e = _porIdEditavel(id)) {
        e->escrever(nota);
    }
    _anfitriao.log().registrar(
        u"tarefa_iniciador_falhou"_s, u"aviso"_s,
        Json{{"codigo", codigo}, {"mecanismo", json::utf8(mecanismo)}, {"com_mensagem", !aparado.isEmpty()}});
}

// ---- The monitor

void Tarefas::_monitorarLocal(const QString& id) {
    if (const auto velho = _monitores.take(id)) velho->parar();
    auto timer = std::make_shared<relogio::Temporizador>();
    timer->setRepetir(true);
    QObject::connect(timer.get(), &relogio::Temporizador::disparou, this, [this, id] { _pulsarLocal(id); });
    _monitores.insert(id, timer);
    _pulsarLocal(id);
    // The first pulse may have recorded the end already.
    if (_monitores.value(id) == timer) timer->iniciar(kPulsoMs);
}

void Tarefas::_pulsarLocal(const QString& id) {
    const Tarefa* t = _porIdEditavel(id);
    if (!t || !_monitorAtivo(*t)) return;
    _acompanhar(id, _verificarTarefaLocal(id));
}

bool Tarefas::monitorando(const QString& id) const {
    return _monitores.contains(id);
}

int Tarefas::acompanhamentos(const QString& id) const {
    return _acompanhamentosDaTarefa.value(id) + _acompanhamentosDoProcesso.value(id);
}

void Tarefas::_acompanhar(const QString& id, QCoro::Task<> operacao, bool vidaDoProcesso) {
    QHash<QString, int>& mapa = vidaDoProcesso ? _acompanhamentosDoProcesso : _acompanhamentosDaTarefa;
    ++mapa[id];
    auto envolta = [](Tarefas* eu, QString id, QCoro::Task<> op, bool vida) -> QCoro::Task<> {
        QString falha;
        try {
            co_await std::move(op);
        } catch (...) {
            falha = depuracao::textoDoErro(std::current_exception());
        }
        QHash<QString, int>& m = vida ? eu->_acompanhamentosDoProcesso : eu->_acompanhamentosDaTarefa;
        if (--m[id] <= 0) m.remove(id);
        if (!falha.isEmpty()) eu->_registrarFalhaMonitor(id, falha);
        Q_EMIT eu->acompanhamentoTerminou();
    };
    [[maybe_unused]] auto emCurso = envolta(this, id, std::move(operacao), vidaDoProcesso);
}

void Tarefas::_registrarFalhaMonitor(const QString& id, const QString& erro) {
    const qint64 agora = relogio::agoraMs();
    const auto ultima = _ultimaFalhaMonitor.constFind(id);
    if (ultima != _ultimaFalhaMonitor.cend() && agora - *ultima < 60'000) return;
    _ultimaFalhaMonitor.insert(id, agora);
    const Tarefa* t = _porIdEditavel(id);
    _anfitriao.log().registrar(
        u"tarefa_monitor_falhou"_s, u"aviso"_s,
        Json{{"tarefa_id", json::utf8(id)}, {"remota", t && t->remota}, {"erro", json::utf8(erro)}});
}

void Tarefas::_limparMonitor(const QString& id) {
    if (const auto timer = _monitores.take(id)) timer->parar();
    _codigosRecebidos.remove(id);
    _ultimaFalhaMonitor.remove(id);
    _saidaLida.remove(id);
    // The last measured CPU and memory stay: the end's panels still read them.
    _ultimaMedicaoDisco.remove(id);
    _ultimaMedicaoMemoria.remove(id);
    _ultimaMedicaoCpu.remove(id);
    _ultimaContagemProcessos.remove(id);
    _excessosDeCpu.remove(id);
    _leiturasDeCpu.remove(id);
    _ultimoDiscoRemoto.remove(id);
    _ultimaAmostraRemota.remove(id);
    _excessosDeCpuRemotos.remove(id);
}

namespace tarefas {

namespace {

// A position of `bytes` at a UTF-8 character's start, at `posicao` or before it.
qsizetype inicioDeCaractere(const QByteArray& bytes, qsizetype posicao) {
    while (posicao > 0 && (uchar(bytes[posicao]) & 0xC0) == 0x80)
        --posicao;
    return posicao;
}

// Where a run of bytes with no line end can be cut, `sobreposicao` bytes or more before its
// end, so that no secret crosses the cut: around it (a secret is shorter than `sobreposicao`),
// redacting both sides apart gives what redacting them together gives. Tries a few places
// further back; without a safe one, the first.
qsizetype corteSemSegredo(const QByteArray& bytes, qsizetype sobreposicao) {
    constexpr int kTentativas = 32;
    constexpr qsizetype kPasso = 4'096;
    const qsizetype primeiro = inicioDeCaractere(bytes, bytes.size() - sobreposicao);
    for (int i = 0; i < kTentativas; ++i) {
        const qsizetype corte = inicioDeCaractere(bytes, primeiro - i * kPasso);
        if (corte <= 0) break;
        const qsizetype desde = inicioDeCaractere(bytes, std::max<qsizetype>(corte - sobreposicao, 0));
        const QByteArray antes = bytes.mid(desde, corte - desde);
        const QByteArray depois = bytes.mid(corte, sobreposicao);
        const QString juntos = RedatorDeSegredos::redigir(QString::fromUtf8(antes + depois));
        const QString separados = RedatorDeSegredos::redigir(QString::fromUtf8(antes)) +
                                  RedatorDeSegredos::redigir(QString::fromUtf8(depois));
        if (juntos == separados) return corte;
    }
    return primeiro;
}

} // namespace

bool redigirArquivoDeSaidaAgora(const QString& caminho) {
    // Through the fence, as every read of the task folder: a FIFO in place of the log would
    // hold this worker forever.
    nucleo::Descritor fd;
    try {
        const QFileInfo info(caminho);
        fd = nucleo::Cerca(info.absolutePath()).abrirParaLer(info.fileName());
    } catch (const nucleo::ForaDaCerca&) {
        return false;
    }
    QFile entrada;
    const int bruto = fd.liberar();
    if (!entrada.open(bruto, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(bruto);
        return false;
    }
    // A block ends at a line end, so a secret on one line is never split between two. Output
    // without line ends (progress drawn with "\r", one endless line) is cut every few blocks
    // where no secret crosses the cut: memory stays a few blocks whatever the file holds.
    constexpr qint64 kBloco = 1 << 20;
    constexpr qsizetype kMaiorLinha = 2 * kBloco;
    // Longer than any secret the redactor knows (a key block is a few KiB).
    constexpr qsizetype kSobreposicao = 64 << 10;
    QSaveFile saida(caminho);
    bool mudou = false;
    QByteArray resto;
    auto passar = [&](const QByteArray& bytes) -> bool {
        const QString texto = QString::fromUtf8(bytes);
        const QString redigido = RedatorDeSegredos::redigir(texto);
        if (redigido != texto) mudou = true;
        // Untouched blocks keep their bytes exactly (invalid UTF-8 included).
        const QByteArray escrito = redigido == texto ? bytes : redigido.toUtf8();
        return saida.write(escrito) == escrito.size();
    };
    if (!saida.open(QIODevice::WriteOnly)) return false;
    saida.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    while (!entrada.atEnd()) {
        resto += entrada.read(kBloco);
        qsizetype fimDeLinha = entrada.atEnd() ? resto.size() - 1 : resto.lastIndexOf('\n');
        if (fimDeLinha < 0) {
            // One long line: read on up to the bound, then cut it where no secret crosses.
            if (resto.size() < kMaiorLinha) continue;
            fimDeLinha = corteSemSegredo(resto, kSobreposicao) - 1;
        }
        if (!passar(resto.left(fimDeLinha + 1))) {
            saida.cancelWriting();
            return false;
        }
        resto.remove(0, fimDeLinha + 1);
    }
    if (!resto.isEmpty() && !passar(resto)) {
        saida.cancelWriting();
        return false;
    }
    if (!mudou) {
        saida.cancelWriting();
        return true;
    }
    return saida.commit();
}

QString arquivoDeRedacaoDevida(const QString& saidaArquivo) {
    return QFileInfo(saidaArquivo).absolutePath() + u"/redaction.pending"_s;
}

QCoro::Task<bool> redigirArquivoDeSaida(QString caminho) {
    // Named before the wait (core/base/gcc12.h).
    auto trabalho = [caminho] { return redigirArquivoDeSaidaAgora(caminho); };
    QFuture<bool> feito = QtConcurrent::run(std::move(trabalho));
    co_return co_await feito;
}

std::optional<QString> lerSaidaDoArquivo(const QString& caminho) {
    // Opened through the fence: a FIFO or a link the command put in place of its log is
    // refused instead of hanging the read or leading out of the task folder.
    nucleo::Descritor fd;
    try {
        const QFileInfo info(caminho);
        fd = nucleo::Cerca(info.absolutePath()).abrirParaLer(info.fileName());
    } catch (const nucleo::ForaDaCerca&) {
        return std::nullopt;
    }
    QFile f;
    const int bruto = fd.liberar();
    if (!f.open(bruto, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(bruto);
        return std::nullopt;
    }
    bool cortado = false;
    const QByteArray bytes = caudaDoArquivo(f, kCaudaDaSaida, cortado);
    QString texto = saida_de_comando::decodificarSaidaDeComando(bytes);
    if (cortado || texto.size() > kSaidaGuardada)
        texto = u"[... início cortado ...]\n"_s + texto.right(kSaidaGuardada);
    return texto;
}

} // namespace tarefas

void Tarefas::_lerSaida(Tarefa& t) {
    if (t.saidaArquivo.isEmpty()) return;
    const QFileInfo info(t.saidaArquivo);
    if (!info.exists()) return;
    // Unchanged since the last read: nothing to do (most pulses).
    const QPair<qint64, qint64> marca{info.size(), info.lastModified().toMSecsSinceEpoch()};
    if (_saidaLida.value(t.id) == marca && !t.saida.isEmpty()) return;
    std::optional<QString> texto = tarefas::lerSaidaDoArquivo(t.saidaArquivo);
    if (!texto) return;
    // What panels, models and notices read of the output never holds a printed secret.
    texto = RedatorDeSegredos::redigir(*texto);
    _saidaLida.insert(t.id, marca);
    if (!_monitorAtivo(t) || *texto == t.saida) return;
    if (texto->size() > t.saida.size() || !texto->startsWith(t.saida)) t.ultimaSaida = relogio::agoraMs();
    t.saida = *texto;
}

std::optional<int> Tarefas::_codigoPersistido(const Tarefa& t) const {
    if (t.estadoArquivo.isEmpty() || !QFileInfo::exists(t.estadoArquivo)) return std::nullopt;
    const std::optional<QByteArray> lido = lerDaPastaDaTarefa(t.estadoArquivo, 64);
    if (!lido) return std::nullopt;
    bool ok = false;
    const int codigo = QString::fromUtf8(*lido).trimmed().toInt(&ok);
    return ok ? std::optional(codigo) : std::nullopt;
}

QCoro::Task<bool> Tarefas::_concluirLocalSeDisponivel(QString id) {
    Tarefa* t = _porIdEditavel(id);
    if (!t || !_monitorAtivo(*t)) co_return true;
    const std::optional<int> recebido =
        _codigosRecebidos.contains(id) ? std::optional(_codigosRecebidos.take(id)) : std::nullopt;
    std::optional<int> codigo = _codigoPersistido(*t);
    if (!codigo) codigo = recebido;
    if (!_monitorAtivo(*t)) co_return true;
    if (!codigo) co_return false;
    if (const auto timer = _monitores.take(id)) timer->parar();
    co_await _encerrou(id, *codigo);
    co_return true;
}

QCoro::Task<> Tarefas::_redigirSaidaDoFim(QString id, bool releitura) {
    const Tarefa* t = _porIdEditavel(id);
    if (!t || t->remota || t->saidaArquivo.isEmpty() || !QFileInfo::exists(t->saidaArquivo)) co_return;
    const Tarefa referencia = *t;
    // The redacted copy replaces the log, unlinking the file a writer still holds open: a
    // member of the tree left running (a "cmd &" child) would go on writing where nobody
    // reads. The redaction waits until the whole tree is gone, owed meanwhile.
    if (!membrosDaArvoreLocal(referencia).isEmpty()) {
        try {
            // On a worker: the mark is flushed to disk, which a busy disk makes slow.
            co_await nucleo::executar([marca = arquivoDeRedacaoDevida(referencia)](nucleo::Andamento&) {
                ArquivoAtomico::gravarBytesAgora(marca, QByteArray(), 0600);
            });
        } catch (...) {
            // Followed from here all the same; only a restart before the tree ends misses it.
        }
        const Tarefa* agora = _registrada(referencia);
        if (!agora || _redacoesAdiadas.value(id) == referencia.instancia) co_return;
        _redacoesAdiadas.insert(id, referencia.instancia);
        assincrono::soltar(_redigirQuandoAArvoreAcabar(referencia, releitura),
                           u"[tarefas] redação adiada: "_s);
        co_return;
    }
    co_await _redigirSaidaAgora(id, false);
}

QCoro::Task<> Tarefas::_redigirQuandoAArvoreAcabar(Tarefa referencia, bool releitura) {
    const QString id = referencia.id;
    while (true) {
        // A task replaced or forgotten (another account, a new catalogue) is left to the
        // start that reads it again.
        const Tarefa* t = _registrada(referencia);
        if (!t) break;
        const QList<nucleo::Membro> vivos = membrosDaArvoreLocal(*t);
        if (vivos.isEmpty()) {
            co_await _redigirSaidaAgora(id, releitura);
            break;
        }
        // Each end is seen as it happens; the table is read again at least every second for
        // members born since.
        QList<qint64> pids;
        for (const nucleo::Membro& m : vivos)
            pids << m.pid;
        co_await nucleo::esperarFimDosPids(std::move(pids), 1'000);
    }
    if (_redacoesAdiadas.value(id) == referencia.instancia) _redacoesAdiadas.remove(id);
}

QCoro::Task<> Tarefas::_redigirSaidaAgora(QString id, bool releitura) {
    const Tarefa* t = _porIdEditavel(id);
    if (!t || t->saidaArquivo.isEmpty()) co_return;
    const Tarefa referencia = *t;
    const QString caminho = t->saidaArquivo;
    bool redigiu = false;
    if (QFileInfo::exists(caminho)) redigiu = co_await tarefas::redigirArquivoDeSaida(caminho);
    if (!redigiu) depuracao::escrever(u"[tarefas] não redigi a saída de "_s + id);
    // Owed no more once done; a log that could not be redacted is not tried at every start.
    QFile::remove(arquivoDeRedacaoDevida(referencia));
    Tarefa* e = _porIdEditavel(id);
    if (!e || e->instancia != referencia.instancia) co_return;
    // What the tree wrote after the task's end shows with the rest.
    if (releitura)
        if (const std::optional<QString> texto = tarefas::lerSaidaDoArquivo(caminho)) {
            e->saida = *texto;
            _saidaLida.remove(id);
        }
    e->saida = RedatorDeSegredos::redigir(e->saida);
    if (releitura) Q_EMIT mudou();
}

QCoro::Task<> Tarefas::_encerrou(QString id, int codigo) {
    Tarefa* t = _porIdEditavel(id);
    if (!t || !ativa(t->estado) || _sendoParadas.contains(id)) co_return;
    if (!t->remota) _lerSaida(*t);
    t = _porIdEditavel(id);
    if (!t || !ativa(t->estado)) co_return;
    t->codigoDeSaida = codigo;
    t->estado = codigo == 0 ? EstadoTarefa::terminou : EstadoTarefa::falhou;
    t->fim = relogio::agoraMs();
    const Tarefa copia = *t;
    co_await _gravarFimAgora();
    // A launcher not reaped yet lives until it has ended (its exit is then the stop's no more).
    const auto iniciador = _processos.take(id);
    nucleo::Processo::guardarAteOFim(iniciador);
    _limparMonitor(id);
    // The launcher has written the code and is leaving: its end is awaited a moment, so a
    // tree with nothing else left has its log redacted now rather than later.
    if (iniciador && iniciador->rodando()) co_await iniciador->esperarFim(2'000);
    co_await _redigirSaidaDoFim(id, true);
    assincrono::soltar(persistir(), u"[tarefas] falha ao persistir: "_s);
    // Its changes are captured once the command has its exit code.
    if (const QString chave = _ticketsDeCheckpoint.take(id); !chave.isEmpty()) {
        if (pertenceAContaAtual(copia))
            assincrono::soltar(_anfitriao.checkpoints().finalizarComando(chave),
                               u"[tarefas] checkpoint do comando: "_s);
        else
            _anfitriao.checkpoints().abandonar(chave);
    }
    Q_EMIT mudou();
    _notificarConclusaoSeCanonica(copia);
}

QCoro::Task<> Tarefas::_verificarTarefaLocal(QString id) {
    {
        const Tarefa* t = _porIdEditavel(id);
        if (!t || !ativa(t->estado) || _verificando.contains(id)) co_return;
    }
    _verificando.insert(id);
    try {
        Tarefa* t = _porIdEditavel(id);
        const Tarefa referencia = *t;
        _lerSaida(*t);
        co_await _verificarRecursosLocal(referencia);
    } catch (...) {
        _registrarFalhaMonitor(id, depuracao::textoDoErro(std::current_exception()));
    }
    _verificando.remove(id);
    const Tarefa* t = _porIdEditavel(id);
    if (t && t->estado == EstadoTarefa::rodando && _codigosRecebidos.contains(id))
        QMetaObject::invokeMethod(
            this, [this, id] { _pulsarLocal(id); }, Qt::QueuedConnection);
}

QCoro::Task<> Tarefas::_verificarRecursosLocal(Tarefa referencia) {
    const QString id = referencia.id;
    if (!_monitorAtivo(referencia)) co_return;
    const bool encerrou = co_await _concluirLocalSeDisponivel(id);
    if (encerrou) co_return;
    // A paused task only has its output mirrored and its end noticed.
    const Tarefa* t = _registrada(referencia);
    if (!t || t->estado != EstadoTarefa::rodando) {
        Q_EMIT mudou();
        co_return;
    }
    _acompanhar(id, _medirRecursos(*t));
    // The limits in a fixed order: disk, memory, CPU, processes; each one's answer counts only
    // while the task is still followed, and an end that arrived meanwhile wins.
    using Verificacao = QCoro::Task<bool> (Tarefas::*)(Tarefa);
    using Interrupcao = QCoro::Task<> (Tarefas::*)(Tarefa);
    const std::pair<Verificacao, Interrupcao> passos[] = {
        {&Tarefas::_discoAbaixoDaReservaLocal, &Tarefas::_interromperPorFaltaDeDisco},
        {&Tarefas::_memoriaAcimaDoTeto, &Tarefas::_interromperPorExcessoDeMemoria},
        {&Tarefas::_cpuAcimaDoTeto, &Tarefas::_interromperPorExcessoDeCpu},
        {&Tarefas::_processosAcimaDoTeto, &Tarefas::_interromperPorExcessoDeProcessos},
    };
    for (const auto& [verificar, interromper] : passos) {
        const Tarefa* agora = _registrada(referencia);
        if (!agora) co_return;
        const Tarefa copia = *agora;
        const bool acima = co_await (this->*verificar)(copia);
        if (!_monitorAtivo(referencia)) co_return;
        if (acima) {
            co_await (this->*interromper)(copia);
            co_return;
        }
        const bool terminou = co_await _concluirLocalSeDisponivel(id);
        if (terminou) co_return;
    }
    Q_EMIT mudou();
}

QCoro::Task<bool> Tarefas::_discoAbaixoDaReservaLocal(Tarefa tarefa) {
    std::function<QCoro::Task<std::optional<qint64>>(QString)> semRemoto;
    co_return co_await _discoAbaixoDaReserva(std::move(tarefa), std::move(semRemoto));
}

QCoro::Task<> Tarefas::drenarMonitores(QStringList ids) {
    const qint64 prazo = relogio::agoraMs() + kDrenagemMs;
    while (true) {
        bool algum = false;
        for (const QString& id : std::as_const(ids))
            if (acompanhamentos(id) > 0) algum = true;
        if (!algum) co_return;
        const qint64 resta = prazo - relogio::agoraMs();
        if (resta <= 0) throw ErroDePrazo(idioma::t(u"Monitores não encerraram no prazo de 60 segundos."_s));
        co_await espera_com_prazo::sinalOuPrazo(this, &Tarefas::acompanhamentoTerminou, resta);
    }
}

// ---- Recovery at start

QCoro::Task<> Tarefas::_recuperar(QString id) {
    Tarefa* t = _porIdEditavel(id);
    if (!t || t->estado != EstadoTarefa::rodando) co_return;
    // An SSH task is followed again on its host (each check waits for a live connection).
    if (t->remota) {
        _monitorarRemota(id);
        co_return;
    }
    _lerSaida(*t);
    if (const auto codigo = _codigoPersistido(*t)) {
        co_await _encerrou(id, *codigo);
        co_return;
    }
    if (processoDaTarefaVivo(*t)) {
        _monitorarLocal(id);
        co_return;
    }
    t->estado = EstadoTarefa::falhou;
    t->fim = relogio::agoraMs();
    t->escrever(u"\n[processo interrompido antes de gravar a saída final]\n"_s);
    co_await _redigirSaidaDoFim(id, false);
    co_await persistir();
}

// ---- Stopping, pausing, resuming

bool Tarefas::pidVivo(std::optional<qint64> pid) {
    return pid && *pid >= 1 && QFileInfo::exists(u"/proc/"_s + QString::number(*pid));
}

bool Tarefas::processoDaTarefaVivo(const Tarefa& tarefa) {
    if (!tarefa.pid || *tarefa.pid < 1) return false;
    // A task written before its start time was kept is only known by its pid.
    if (!tarefa.inicioDoPid) return pidVivo(tarefa.pid);
    return nucleo::inicioDoProcesso(*tarefa.pid) == tarefa.inicioDoPid;
}

QCoro::Task<Tarefas::ParadaDaArvore> Tarefas::pararArvoreLocal(Tarefa tarefa) {
    nucleo::ResultadoDaParada r;
    r.todosEncerrados = true;
    if (tarefa.pid && *tarefa.pid > 0)
        r = co_await nucleo::pararArvore(*tarefa.pid, tarefa.inicioDoPid.value_or(0), tarefa.marcaDaArvore,
                                         600, 3'000);
    co_return ParadaDaArvore{r.todosEncerrados, r.frase()};
}

std::optional<Tarefas::ParadaDaArvore> Tarefas::ultimaParada(const QString& id) const {
    const auto it = _paradas.constFind(id);
    if (it == _paradas.cend()) return std::nullopt;
    return *it;
}

QCoro::Task<> Tarefas::_aguardarFimProcesso(std::shared_ptr<nucleo::Processo> processo) {
    if (!processo) co_return;
    const bool terminou = co_await processo->esperarFim(2'000);
    if (terminou) co_return;
    co_await processo->parar(0, 2'000);
}

QCoro::Task<bool> Tarefas::parar(QString id) {
    Tarefa* t = _porIdEditavel(id);
    if (!t) co_return false;
    if (!ativa(t->estado)) co_return false;
    if (t->tipo == models::TipoTarefa::comando) {
        // The person may also stop a command an older version left without an owner.
        if (!pertenceAContaAtual(*t) && !t->donoLocal.isEmpty()) co_return false;
        const Tarefa referencia = *t;
        // An SSH task's tree is ended on its host first; without a connection there (or when
        // the host refused), it still runs, and the task is not called stopped.
        if (referencia.remota && referencia.pid) {
            const std::shared_ptr<ClienteSsh> cliente = _clienteDaTarefa(referencia);
            if (!cliente) co_return false;
            try {
                co_await tarefas::pararProcessosDaTarefa(referencia, cliente);
            } catch (...) {
                _registrarFalhaMonitor(id, depuracao::textoDoErro(std::current_exception()));
                co_return false;
            }
        }
        const auto processo = _processos.take(id);
        // A launcher killed here may still leave its code for the monitor to read while the
        // tree ends: that end is this stop.
        _sendoParadas.insert(id);
        std::optional<ParadaDaArvore> parada;
        if (!referencia.remota) {
            try {
                parada = co_await pararArvoreLocal(referencia);
            } catch (...) {
                parada = ParadaDaArvore{false, depuracao::textoDoErro(std::current_exception())};
            }
        }
        co_await _aguardarFimProcesso(processo);
        _sendoParadas.remove(id);
        if (parada) _paradas.insert(id, *parada);
        t = _porIdEditavel(id);
        if (!t || !ativa(t->estado)) co_return false;
        _lerSaida(*t);
        t->estado = EstadoTarefa::parada;
        t->fim = relogio::agoraMs();
        t->escrever(u"\n[parada por você]\n"_s);
        // What the stop could not end is named, never called gone.
        if (parada && !parada->todosEncerrados) t->escrever(u"["_s + parada->frase + u"]\n"_s);
        co_await _gravarFimAgora();
        // A stopped command has no exit code to capture against.
        if (const QString chave = _ticketsDeCheckpoint.take(id); !chave.isEmpty())
            _anfitriao.checkpoints().abandonar(chave);
        _limparMonitor(id);
        // The log is replaced by its redacted copy only once nothing of the tree can still
        // write to it: what the stop could not end is waited for first.
        co_await _redigirSaidaDoFim(id, false);
        assincrono::soltar(persistir(), u"[tarefas] falha ao persistir: "_s);
        Q_EMIT mudou();
        co_return true;
    }
    AgentesDasTarefas* agentes = _agentes(AgentesDasTarefas::Controle::cancelar);
    if (!pertenceAContaAtual(*t) || !agentes) co_return false;
    const bool cancelou = co_await agentes->cancelar(*t);
    // The list may have changed while the worker stopped.
    t = _porIdEditavel(id);
    if (!cancelou || !t) co_return false;
    t->estado = EstadoTarefa::parada;
    t->fim = relogio::agoraMs();
    t->escrever(u"\n[agente cancelado por você]\n"_s);
    _adicionarEvento(*t, u"cancelamento"_s, u"Trabalho cancelado pela pessoa"_s);
    co_await _gravarFimAgora();
    assincrono::soltar(persistir(), u"[tarefas] falha ao persistir: "_s);
    Q_EMIT mudou();
    co_return true;
}

QCoro::Task<bool> Tarefas::pausar(QString id) {
    Tarefa* t = _porIdEditavel(id);
    if (!t || !pertenceAContaAtual(*t) || t->estado != EstadoTarefa::rodando) co_return false;
    if (t->tipo == models::TipoTarefa::comando) {
        const bool ok = co_await _controlarFocoComando(id, true);
        t = _porIdEditavel(id);
        if (!ok || !t || t->estado != EstadoTarefa::rodando) co_return false;
        t->estado = EstadoTarefa::pausada;
        _adicionarEvento(*t, u"pausa"_s, u"Trabalho pausado"_s);
        assincrono::soltar(persistir(), u"[tarefas] falha ao persistir: "_s);
        Q_EMIT mudou();
        co_return true;
    }
    AgentesDasTarefas* agentes = _agentes(AgentesDasTarefas::Controle::pausar);
    if (!agentes) co_return false;
    // Paused before the hook runs, so the worker's follower sees it and does not conclude.
    t->estado = EstadoTarefa::pausada;
    t->fim.reset();
    const bool pausou = co_await agentes->pausar(*t);
    if ((t = _porIdEditavel(id))) {
        if (pausou)
            _adicionarEvento(*t, u"pausa"_s, u"Trabalho pausado"_s);
        else
            t->estado = EstadoTarefa::rodando;
    }
    if (pausou) assincrono::soltar(persistir(), u"[tarefas] falha ao persistir: "_s);
    Q_EMIT mudou();
    co_return pausou;
}

QCoro::Task<bool> Tarefas::retomar(QString id) {
    Tarefa* t = _porIdEditavel(id);
    if (!t || !pertenceAContaAtual(*t) || t->estado != EstadoTarefa::pausada) co_return false;
    if (t->tipo == models::TipoTarefa::comando) {
        // Serialised with starts: two resumes never both see the same free slot.
        std::function<QCoro::Task<bool>()> passo = [this, id]() -> QCoro::Task<bool> {
            const Tarefa* t = _porIdEditavel(id);
            if (!t || !pertenceAContaAtual(*t) || t->estado != EstadoTarefa::pausada) co_return false;
            const Tarefa referencia = *t;
            // The tasks already running on the same machine: this computer, or the same host
            // and port.
            const QString maquina = _maquinaDe(referencia);
            int rodando = 0;
            for (const Tarefa& o : std::as_const(_tarefas))
                if (o.id != id && o.tipo == models::TipoTarefa::comando &&
                    o.estado == EstadoTarefa::rodando && o.remota == referencia.remota &&
                    !maquina.isEmpty() && _maquinaDe(o) == maquina)
                    ++rodando;
            if (rodando >= calcularLimitesAtuais(referencia).processosLocais) co_return false;
            const bool ok = co_await _controlarFocoComando(id, false);
            Tarefa* e = _porIdEditavel(id);
            if (!ok || !e || e->estado != EstadoTarefa::pausada) co_return false;
            e->estado = EstadoTarefa::rodando;
            _adicionarEvento(*e, u"retomada"_s, u"Trabalho retomado"_s);
            assincrono::soltar(persistir(), u"[tarefas] falha ao persistir: "_s);
            if (e->remota)
                _monitorarRemota(id);
            else
                _monitorarLocal(id);
            Q_EMIT mudou();
            co_return true;
        };
        co_return co_await _admissao.executar<bool>(std::move(passo));
    }
    AgentesDasTarefas* agentes = _agentes(AgentesDasTarefas::Controle::retomar);
    if (!agentes || t->areaParalela) co_return false;
    const bool retomou = co_await agentes->retomar(*t);
    if (!retomou || !(t = _porIdEditavel(id))) co_return false;
    t->estado = EstadoTarefa::rodando;
    t->fim.reset();
    _adicionarEvento(*t, u"retomada"_s, u"Trabalho retomado"_s);
    assincrono::soltar(persistir(), u"[tarefas] falha ao persistir: "_s);
    Q_EMIT mudou();
    co_return true;
}

QCoro::Task<bool> Tarefas::_controlarFocoComando(QString id, bool pausando) {
    Tarefa* t = _porIdEditavel(id);
    if (!t || !t->pid) co_return false;
    const Tarefa referencia = *t;
    std::shared_ptr<ClienteSsh> cliente;
    if (referencia.remota) {
        cliente = _clienteDaTarefa(referencia);
        if (!cliente || !tarefas_ssh::idValido(id)) co_return false;
        // The host's limits need its hardware, probed once per task.
        if (!pausando && !_hardwarePorTarefa.contains(id)) {
            const HardwareTarefaLonga hardware =
                co_await hardware_tarefa_longa::detectarHardwareSshTarefaLonga(cliente);
            const Tarefa* depois = _registrada(referencia);
            if (!depois || !pertenceAContaAtual(*depois)) co_return false;
            _hardwarePorTarefa.insert(id, hardware);
        }
    }
    const LimitesTarefaLonga l = pausando ? limites(id) : calcularLimitesAtuais(referencia);
    // A tree above the new memory limit is never squeezed into it: a resume under less memory
    // than was admitted measures the tree first (a unit checks its own memory in the script).
    const bool comUnidade = referencia.remota && referencia.mecanismoIsolamento == u"systemd/cgroup";
    if (!pausando && !comUnidade && referencia.limitesAdmitidos &&
        l.memoriaMb < referencia.limitesAdmitidos->memoriaMb) {
        std::optional<qint64> usada;
        if (referencia.remota)
            usada = co_await memoriaRemotaAoRetomar(referencia, cliente);
        else
            usada = co_await _medirMemoriaArvoreLocal(referencia);
        const Tarefa* depois = _registrada(referencia);
        if (!depois || !pertenceAContaAtual(*depois) || !usada || *usada > l.memoriaMb * 1'048'576)
            co_return false;
    }
    ResultadoControleFoco r;
    if (referencia.remota) {
        const int nucleos = _hardwarePorTarefa.contains(id) ? _hardwarePorTarefa.value(id).nucleos : 1;
        QString script = controle_foco_tarefa::scriptControleFocoPosix(
            l.cpuPercentual, l.memoriaMb, l.nice, nucleos, pausando, *referencia.pid, l.processosPorTarefa,
            id, comUnidade ? referencia.alvoIsolamento : QString());
        r = co_await tarefas_ssh::executarControleFoco(cliente, std::move(script));
    } else {
        // The script acts on the stored pid: only while it still names the task's process.
        if (!processoDaTarefaVivo(referencia)) co_return false;
        r = co_await controle_foco_tarefa::controlarFocoLocalComResultado(
            l.cpuPercentual, l.memoriaMb, l.nice, _anfitriao.store().hardwareTarefaLonga().nucleos, pausando,
            *referencia.pid, l.processosPorTarefa, id, referencia.alvoIsolamento);
    }
    const Tarefa* agora = _registrada(referencia);
    if (!agora || !pertenceAContaAtual(*agora)) co_return false;
    if (r.ok && !pausando) _guardarPrioridadeEfetiva(*_porIdEditavel(id), l, r.nice);
    co_return r.ok;
}

void Tarefas::_guardarPrioridadeEfetiva(Tarefa& t, const LimitesTarefaLonga& aplicados,
                                        std::optional<int> nice) {
    if (!nice) throw ErroDeEstado(u"Prioridade efetiva ausente na retomada."_s);
    Json j = aplicados.toJson();
    j["nice"] = *nice;
    t.limitesAdmitidos = LimitesTarefaLonga::deJson(j);
    t.niceSolicitado = aplicados.nice;
    if (t.limitesAdmitidos && *nice != aplicados.nice)
        _adicionarEvento(t, u"prioridade_parcial"_s, u"Prioridade reduzida preservada"_s,
                         QString::number(*nice));
}

QCoro::Task<> Tarefas::pararTudo() {
    ++_pararTudoEmCurso;
    std::exception_ptr falha;
    try {
        QStringList ids;
        QHash<QString, quint64> instancias;
        for (const Tarefa& t : std::as_const(_tarefas))
            if (pertenceAContaAtual(t) && (acompanhamentos(t.id) > 0 || ativa(t.estado)) &&
                !instancias.contains(t.id)) {
                ids << t.id;
                instancias.insert(t.id, t.instancia);
            }
        for (const QString& id : std::as_const(ids)) {
            const Tarefa* t = _porIdEditavel(id);
            if (t && t->instancia == instancias.value(id) && ativa(t->estado)) co_await parar(id);
        }
        QStringList semMonitor;
        for (const QString& id : std::as_const(ids)) {
            const Tarefa* t = _porIdEditavel(id);
            if (!t || !_monitorAtivo(*t)) semMonitor << id;
        }
        co_await drenarMonitores(semMonitor);
        co_await persistir();
    } catch (...) {
        falha = std::current_exception();
    }
    --_pararTudoEmCurso;
    if (falha) std::rethrow_exception(falha);
}

// ---- The protected wait

QCoro::Task<Tarefa> Tarefas::aguardarEncerramentoProtegido(QString id,
                                                           std::shared_ptr<SinalDeFim> cancelamento,
                                                           qint64 prazoMs,
                                                           std::function<void(const Tarefa&)> conferir) {
    const Tarefa* registrada = _porIdEditavel(id);
    if (!registrada || !_conclusaoProtegida.contains(id))
        throw CheckpointRuntimeIncompleto(u"task_missing_protected_admission"_s);
    const Tarefa referencia = *registrada;
    const auto processo = _processos.value(id);
    const auto codigoPendente = _codigosProtegidos.value(id);
    const auto grupo = _grupos.value(id);
    auto limpar = [this, id] {
        _codigosProtegidos.remove(id);
        _grupos.remove(id);
        _conclusaoProtegida.remove(id);
    };
    auto cancelado = [cancelamento] { return cancelamento && cancelamento->completado(); };
    auto atual = [this, &referencia]() -> Tarefa {
        const Tarefa* t = _registrada(referencia);
        if (!t) throw CheckpointRuntimeIncompleto(u"task_replaced"_s);
        return *t;
    };
    std::exception_ptr falha;
    try {
        while (true) {
            conferir(atual());
            const Tarefa t = atual();
            if (cancelado()) throw CheckpointRuntimeIncompleto(u"task_turn_cancelled"_s);
            if (relogio::agoraMs() > prazoMs) throw CheckpointRuntimeIncompleto(u"task_deadline_exceeded"_s);
            if (t.estado == EstadoTarefa::pausada)
                throw CheckpointRuntimeIncompleto(u"task_paused_during_wait"_s);
            if (t.estado != EstadoTarefa::rodando) break;
            // Every 100 ms, or as soon as the task changes or the turn is cancelled.
            espera_com_prazo::Gatilho gatilho;
            QObject::connect(this, &Tarefas::mudou, &gatilho, &espera_com_prazo::Gatilho::disparou);
            if (cancelamento)
                QObject::connect(cancelamento.get(), &SinalDeFim::completou, &gatilho,
                                 &espera_com_prazo::Gatilho::disparou);
            relogio::Temporizador passo;
            QObject::connect(&passo, &relogio::Temporizador::disparou, &gatilho,
                             &espera_com_prazo::Gatilho::disparou);
            passo.iniciar(100);
            co_await espera_com_prazo::proximo(gatilho);
        }
        const Tarefa fim = atual();
        if (!grupo && fim.nivelIsolamento != u"forte")
            throw CheckpointRuntimeIncompleto(u"task_tree_unverified"_s);
        const qint64 resta = prazoMs - relogio::agoraMs();
        if (resta <= 0) throw ErroDePrazo(u"task_deadline"_s);
        if (!codigoPendente) throw CheckpointRuntimeIncompleto(u"task_process_unverified"_s);
        auto esperaDoCodigo = [](std::shared_ptr<SinalDeFim> s) -> QCoro::Task<bool> {
            co_await s->aguardar();
            co_return true;
        };
        auto espera1 =
            espera_com_prazo::comPrazo(esperaDoCodigo(codigoPendente), std::min<qint64>(resta, 2'000));
        const auto pronto1 = co_await std::move(espera1);
        if (!pronto1) throw ErroDePrazo(u"task_deadline"_s);
        conferir(atual());
        if (grupo) {
            auto encerrar = [](std::shared_ptr<GrupoRuntimePosix> g) -> QCoro::Task<bool> {
                co_await g->encerrarEConferir();
                co_return true;
            };
            auto espera2 = espera_com_prazo::comPrazo(encerrar(grupo), std::max<qint64>(1, resta));
            const auto pronto2 = co_await std::move(espera2);
            if (!pronto2) throw ErroDePrazo(u"task_deadline"_s);
        }
        // The group's end is not the tree's: descendants that left it (a new session)
        // still carry the mark, and the wait goes on only once none is left.
        if (!fim.remota) {
            const ParadaDaArvore arvore = co_await pararArvoreLocal(fim);
            _paradas.insert(id, arvore);
            if (!arvore.todosEncerrados) throw CheckpointRuntimeIncompleto(u"task_tree_still_running"_s);
        }
        conferir(atual());
        auto drenar = [](Tarefas* eu, QString id) -> QCoro::Task<bool> {
            QStringList ids{id};
            co_await eu->drenarMonitores(std::move(ids));
            co_return true;
        };
        auto espera3 =
            espera_com_prazo::comPrazo(drenar(this, id), std::max<qint64>(1, prazoMs - relogio::agoraMs()));
        const auto pronto3 = co_await std::move(espera3);
        if (!pronto3) throw ErroDePrazo(u"task_deadline"_s);
        const Tarefa final_ = atual();
        conferir(final_);
        if (cancelado()) throw CheckpointRuntimeIncompleto(u"task_turn_cancelled_final"_s);
        if (!final_.codigoDeSaida) throw CheckpointRuntimeIncompleto(u"task_exit_code_missing"_s);
        if (!final_.fim) throw CheckpointRuntimeIncompleto(u"task_end_time_missing"_s);
        if (final_.estado == EstadoTarefa::parada)
            throw CheckpointRuntimeIncompleto(u"task_stopped_during_final"_s);
        auto gravar = [](Tarefas* eu) -> QCoro::Task<bool> {
            co_await eu->persistir();
            co_return true;
        };
        auto espera4 =
            espera_com_prazo::comPrazo(gravar(this), std::max<qint64>(1, prazoMs - relogio::agoraMs()));
        const auto pronto4 = co_await std::move(espera4);
        if (!pronto4) throw ErroDePrazo(u"task_deadline"_s);
        conferir(atual());
        limpar();
        co_return atual();
    } catch (...) {
        falha = std::current_exception();
    }
    co_await _falharEsperaProtegida(id, referencia.instancia, processo, grupo);
    limpar();
    try {
        std::rethrow_exception(falha);
    } catch (const CheckpointRuntimeIncompleto&) {
        throw;
    } catch (...) {
        throw CheckpointRuntimeIncompleto(falha);
    }
}

QCoro::Task<> Tarefas::_falharEsperaProtegida(QString id, quint64 instancia,
                                              std::shared_ptr<nucleo::Processo> processo,
                                              std::shared_ptr<GrupoRuntimePosix> grupo) {
    const Tarefa* t = _porIdEditavel(id);
    if (t && t->instancia == instancia && pertenceAContaAtual(*t) && ativa(t->estado)) {
        try {
            co_await espera_com_prazo::comPrazo(parar(id), 5'000);
        } catch (...) {
        }
    }
    if (grupo && grupo->pgid()) {
        auto encerrar = [](std::shared_ptr<GrupoRuntimePosix> g) -> QCoro::Task<bool> {
            co_await g->encerrarEConferir();
            co_return true;
        };
        try {
            co_await espera_com_prazo::comPrazo(encerrar(grupo), 5'000);
        } catch (...) {
        }
    }
    if (processo) {
        co_await processo->parar(0, 2'000);
        if (_processos.value(id) == processo) _processos.remove(id);
    }
}
