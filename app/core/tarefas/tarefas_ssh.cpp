// Command tasks on an SSH host: the launch over the conversation's connection (a protected
// one inside its own process group, held at its barrier until admitted), the 3-second monitor
// with its resource samples and limits, and ending the task's tree there.

#include "core/tarefas/tarefas_ssh.h"

#include "core/base/assincrono.h"
#include "core/base/depuracao.h"
#include "core/base/erros.h"
#include "core/base/relogio.h"
#include "core/base/sinal_de_fim.h"
#include "core/checkpoints/checkpoint.h"
#include "core/checkpoints/checkpoints_comandos.h"
#include "core/checkpoints/snapshots_projeto.h"
#include "core/diagnostico/log_local.h"
#include "core/execucao/grupo_runtime_posix.h"
#include "core/permissoes/contexto_de_edicao.h"
#include "core/projetos/metricas_projeto.h"
#include "core/ssh/cliente_ssh.h"
#include "core/tarefas/recursos_da_arvore.h"
#include "core/tarefas/tarefas.h"
#include "core/terminal/terminal.h"
#include "core/texto/idioma.h"
#include "core/texto/redator.h"
#include "core/texto/texto_traduzivel.h"
#include "data/store.h"
#include "plataforma/sonda_de_hardware.h"

#include <QHash>
#include <QRegularExpression>
#include <QStringDecoder>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;
using models::EstadoTarefa;
using tarefas::literalShell;

namespace {

constexpr qint64 kPulsoRemotoMs = 3'000;
constexpr qint64 kPrazoDaVerificacaoMs = 20'000;
constexpr qint64 kIntervaloDaAmostraMs = 10'000;
constexpr qint64 kIntervaloDoDiscoMs = 30'000;
constexpr qint64 kTetoDaAmostra = 262'144;
constexpr qint64 kTetoDoLancamento = 65'536;
// The focus control and the unit's stop: what they print is short; more is a failure.
constexpr qint64 kPrazoDoControleMs = 13'000;
constexpr qint64 kTetoDoControle = 256;
// The task's last 60,000 bytes of output and its exit code.
constexpr qint64 kTetoDaVerificacao = 65'536;
// Ending a launch that went unanswered: TERM for two seconds, then KILL, then the proof.
constexpr qint64 kPrazoDaParadaDoLancamentoMs = 20'000;
// A protected task's exit code is written by its wrapper just before it ends.
constexpr qint64 kPrazoDoFimDoWrapperMs = 2'000;
constexpr qint64 kPassoDoFimDoWrapperMs = 40;
constexpr qint64 kFolgaDoFimNaoProvadoMs = 5'000;

const QString kSemConexao = TEXTO_TRADUZIVEL(u"Sem conexão com o servidor."_s);
const QString kRedeBloqueada =
    TEXTO_TRADUZIVEL(u"A missão exige rede bloqueada, mas este sistema não ofereceu uma cerca de rede "
                     u"verificável. A tarefa não foi iniciada."_s);
const QString kDiagnosticoForte =
    TEXTO_TRADUZIVEL(u"CPU, memória, processos filhos e encerramento são impostos pelo cgroup da tarefa."_s);
const QString kDiagnosticoMonitorado =
    TEXTO_TRADUZIVEL(u"A sessão systemd do usuário não está disponível; o Lumora acompanha a "
                     u"tarefa sem prometer uma cerca nativa."_s);
const QString kLancamentoSemResposta =
    TEXTO_TRADUZIVEL(u"O servidor SSH não respondeu ao iniciar a tarefa."_s);
const QString kTalvezNaUnidade =
    TEXTO_TRADUZIVEL(u"O servidor SSH não respondeu ao iniciar a tarefa e não confirmou que ela "
                     u"parou: ela pode ainda estar rodando no servidor, na unidade %1."_s);
const QString kTalvezNaPasta =
    TEXTO_TRADUZIVEL(u"O servidor SSH não respondeu ao iniciar a tarefa e não confirmou que ela "
                     u"parou: ela pode ainda estar rodando no servidor, a partir de %1."_s);
// A line that writes this shell's identity (its pid, then its start time as ps gives it) to
// `arquivo` in `pasta`, atomically.
QString identidadeGravada(const QString& pasta, const QString& arquivo) {
    const QString destino = pasta + u'/' + arquivo;
    return u"printf '%s\\n%s\\n' \"$$\" \"$(ps -o lstart= -p $$ 2>/dev/null)\" > \""_s + destino +
           u".tmp\" && mv -f \""_s + destino + u".tmp\" \""_s + destino + u"\"\n"_s;
}

QString identidadeDoWrapper(qint64 pid, const QString& id) {
    return u"args=$(ps -p "_s + QString::number(pid) + u" -o args=)\n"_s + u"case \"$args\" in *\"/"_s + id +
           u"/run.sh\"*) ;; *) exit 1;; esac\n"_s;
}

std::optional<double> decimal(const QString& texto) {
    bool ok = false;
    const double v = texto.toDouble(&ok);
    if (!ok) return std::nullopt;
    return v;
}

} // namespace

namespace isolamento_tarefa {

int limiteThreadsSystemd(int processosPorTarefa) {
    return std::clamp(std::clamp(processosPorTarefa, 1, 256) * 16, 64, 4096);
}

} // namespace isolamento_tarefa

namespace tarefas_ssh {

qint64& prazoDoLancamentoMs() {
    // A launch script normally ends within a second or two (the unit's pid is polled for 2 s);
    // one that hangs is ended instead of holding the connection.
    static qint64 prazo = 60'000;
    return prazo;
}

bool idValido(const QString& id) {
    static const QRegularExpression valido(u"^[A-Za-z0-9_-]+$"_s);
    return valido.match(id).hasMatch();
}

QString pastaRemota(const QString& id) {
    return u"$HOME/.lumora/tasks/"_s + id;
}

QString unidade(const QString& id) {
    return u"lumora-task-"_s + id;
}

QString comandoSondaSystemd(const QString& nome, bool bloquearRede) {
    return u"systemd-run --user --quiet --wait --collect --unit="_s + literalShell(nome) +
           u" --property=MemoryMax=64M --property=TasksMax=4 "_s +
           (bloquearRede ? u"--property=IPAddressDeny=any "_s : QString()) + u"/bin/true"_s;
}

QString scriptIniciarSystemd(const QString& id, const LimitesTarefaLonga& l, bool bloquearRede) {
    const int cota = l.cpuPercentual < 100 ? std::clamp(l.cpuPercentual, 1, 100) : 0;
    const QString u = literalShell(unidade(id));
    QStringList linhas{
        u"cores=$(getconf _NPROCESSORS_ONLN 2>/dev/null || printf '1')"_s,
        u"case \"$cores\" in ''|*[!0-9]*) cores=1 ;; esac"_s,
        u"quota=''"_s,
        cota == 0 ? QString()
                  : u"quota=\" --property=CPUQuota=$((cores * "_s + QString::number(cota) + u"))%\""_s,
        u"systemd-run --user --quiet --collect \\"_s,
        u"  --unit="_s + u + u" \\"_s,
        u"  --property=MemoryMax="_s + QString::number(l.memoriaMb) + u"M \\"_s,
        u"  --property=TasksMax="_s +
            QString::number(isolamento_tarefa::limiteThreadsSystemd(l.processosPorTarefa)) +
            u" --property=Nice="_s + QString::number(l.nice) + u"$quota"_s +
            (bloquearRede ? u" --property=IPAddressDeny=any"_s : QString()) + u" \\"_s,
        u"  /bin/sh \"$dir/run.sh\""_s,
        u"i=0"_s,
        u"while [ \"$i\" -lt 20 ]; do"_s,
        u"  pid=$(systemctl --user show --property=MainPID --value "_s + u + u" 2>/dev/null || true)"_s,
        u"  case \"$pid\" in"_s,
        u"    ''|0) sleep 0.1 ;;"_s,
        u"    *) printf '%s\\n' \"$pid\"; break ;;"_s,
        u"  esac"_s,
        u"  i=$((i + 1))"_s,
        u"done"_s,
    };
    return linhas.join(u'\n') + u'\n';
}

QString scriptIniciarNohup() {
    return u"nohup \"$dir/run.sh\" >/dev/null 2>&1 </dev/null &\nprintf '%s\\n' \"$!\"\n"_s;
}

QString linhaDoComando(const QString& id, const QString& pasta, int nice) {
    QString c;
    if (!pasta.trimmed().isEmpty()) c = u"cd -- "_s + literalShell(pasta) + u" && "_s;
    const QString dir = pastaRemota(id);
    c += u" nice -n "_s + QString::number(nice) + u" /bin/sh \""_s + dir + u"/command.sh\" >> \""_s + dir +
         u"/output.log\" 2>&1"_s;
    return c;
}

QString scriptLancamento(const QString& id, const QString& comando, const QString& linha,
                         const QString& inicio) {
    const QString dir = pastaRemota(id);
    // The launcher travels as base64 too: a folder whose name holds a line of its own can
    // never end a here-document early.
    // The wrapper's identity first (its pid and start time): a stop ends this process, not
    // whatever another one's command line happens to name.
    const QString runSh = u"#!/bin/sh\n"_s + identidadeGravada(dir, u"wrapper.id"_s) + linha +
                          u"\nrc=$?\n"_s + u"printf '%s\n' \"$rc\" > \""_s + dir + u"/exit.code.tmp\"\n"_s +
                          u"mv -f \""_s + dir + u"/exit.code.tmp\" \""_s + dir + u"/exit.code\"\n"_s;
    const QString b64Comando = QString::fromLatin1(comando.toUtf8().toBase64());
    const QString b64Run = QString::fromLatin1(runSh.toUtf8().toBase64());
    QString s;
    s += u"set -eu\n"_s;
    // The task's files (its output above all) are the account's alone on the host.
    s += u"umask 077\n"_s;
    s += u"dir=\""_s + dir + u"\"\n"_s;
    s += u"mkdir -p \"$dir\"\n"_s;
    s += identidadeGravada(u"$dir"_s, u"launch.id"_s);
    s += u"printf '%s' '"_s + b64Comando + u"' | base64 -d > \"$dir/command.sh\"\n"_s;
    s += u"printf '%s' '"_s + b64Run + u"' | base64 -d > \"$dir/run.sh\"\n"_s;
    s += u": >> \"$dir/output.log\"\n"_s;
    s += u"chmod 700 \"$dir/run.sh\" \"$dir/command.sh\"\n"_s;
    s += inicio;
    if (!s.endsWith(u'\n')) s += u'\n';
    return s;
}

QString comandoVerificacao(const QString& id) {
    const QString dir = pastaRemota(id);
    return u"if [ -f \""_s + dir + u"/exit.code\" ]; then printf 'RC:'; cat \""_s + dir +
           u"/exit.code\"; fi; printf '\\nOUT:'; tail -c 60000 \""_s + dir +
           u"/output.log\" 2>/dev/null || true"_s;
}

Verificacao lerVerificacao(const QString& resposta) {
    Verificacao v;
    const qsizetype corte = resposta.indexOf(u"\nOUT:"_s);
    const QString antes = corte < 0 ? resposta : resposta.left(corte);
    if (corte >= 0) v.cauda = resposta.mid(corte + 5);
    if (antes.startsWith(u"RC:"_s)) {
        bool ok = false;
        const int codigo = antes.mid(3).trimmed().toInt(&ok);
        if (ok) v.codigo = codigo;
    }
    return v;
}

QString scriptPararArvore(qint64 pid, const QString& id, bool continuar) {
    // A frozen tree keeps a TERM pending until it runs again: the members, listed before any
    // of them ends (an ended parent leaves its children to another), are continued after it.
    const QString membros = continuar ? u"  membros=\"$membros $1\"\n"_s : QString();
    QString s = identidadeDoWrapper(pid, id) + u"kill_tree() {\n"_s +
                u"  for child in $(ps -eo pid=,ppid= | awk -v p=\"$1\" '$2 == p {print $1}'); do\n"_s +
                u"    kill_tree \"$child\"\n"_s + u"  done\n"_s + membros +
                u"  kill -TERM \"$1\" 2>/dev/null || true\n"_s + u"}\n"_s;
    if (continuar) s += u"membros=\n"_s;
    s += u"kill_tree "_s + QString::number(pid) + u"\n"_s;
    if (continuar) s += u"for p in $membros; do kill -CONT \"$p\" 2>/dev/null || true; done\n"_s;
    return s;
}

QString scriptPararLancamento(const QString& id, bool systemd) {
    if (!idValido(id)) return u"exit 1\n"_s;
    const QString u = literalShell(unidade(id));
    QStringList linhas{
        u"dir=\""_s + pastaRemota(id) + u"\""_s,
        // The processes the launch recorded (its own shell, the task's wrapper), each only while
        // the process under that number is still the one recorded (the same start time): another
        // program whose command line names the task's files is none of them. A table that cannot
        // be read proves nothing: the caller reports the task as possibly alive.
        u"membros() {"_s,
        u"  ps -o pid= -p $$ >/dev/null 2>&1 || return 1"_s,
        u"  for f in \"$dir/launch.id\" \"$dir/wrapper.id\"; do"_s,
        u"    [ -f \"$f\" ] || continue"_s,
        u"    { IFS= read -r p && IFS= read -r t; } < \"$f\" || continue"_s,
        u"    case \"$p\" in ''|*[!0-9]*) continue ;; esac"_s,
        u"    [ \"$p\" = \"$$\" ] && continue"_s,
        u"    [ -n \"$t\" ] || continue"_s,
        u"    e=$(ps -o stat= -p \"$p\" 2>/dev/null) || continue"_s,
        u"    case \"$e\" in *Z*) continue ;; esac"_s,
        u"    [ \"$(ps -o lstart= -p \"$p\" 2>/dev/null)\" = \"$t\" ] && printf '%s\\n' \"$p\""_s,
        u"  done"_s,
        u"  return 0"_s,
        u"}"_s,
        u"kill_tree() {"_s,
        u"  for child in $(ps -eo pid=,ppid= | awk -v p=\"$1\" '$2 == p {print $1}'); do"_s,
        u"    kill_tree \"$child\" \"$2\""_s,
        u"  done"_s,
        u"  kill -\"$2\" \"$1\" 2>/dev/null || true"_s,
        u"}"_s,
        systemd ? u"systemctl --user stop "_s + u + u" >/dev/null 2>&1 || true"_s : QString(),
        u"i=0"_s,
        u"while [ \"$i\" -lt 30 ]; do"_s,
        u"  vivos=$(membros) || break"_s,
        systemd ? u"  if [ -z \"$vivos\" ] && ! systemctl --user is-active --quiet "_s + u +
                      u" 2>/dev/null; then"_s
                : u"  if [ -z \"$vivos\" ]; then"_s,
        u"    printf 'FIM\\n'"_s,
        u"    exit 0"_s,
        u"  fi"_s,
        u"  sinal=TERM"_s,
        u"  [ \"$i\" -ge 20 ] && sinal=KILL"_s,
        u"  for p in $vivos; do kill_tree \"$p\" \"$sinal\"; done"_s,
        u"  sleep 0.1"_s,
        u"  i=$((i + 1))"_s,
        u"done"_s,
        u"printf 'VIVO\\n'"_s,
    };
    linhas.removeAll(QString());
    return linhas.join(u'\n') + u'\n';
}

QString scriptMemoriaAoRetomar(qint64 pid, const QString& id) {
    return identidadeDoWrapper(pid, id) + u"ps -axo pid=,ppid=,rss=\n"_s;
}

QString scriptLerGrupo(const QString& pasta, const QString& id, std::optional<qint64> wrapper) {
    const QString w = QString::number(wrapper.value_or(0));
    QStringList linhas{
        u"f="_s + literalShell(pasta + u"/checkpoint.pgid"_s),
        u"[ -f \"$f\" ] || exit 0"_s,
        u"p=$(cat -- \"$f\")"_s,
        // Being written: asked again.
        u"[ -n \"$p\" ] || exit 0"_s,
        u"recusa() { printf 'recusado\\n'; exit 0; }"_s,
        u"case \"$p\" in *[!0-9]*) recusa ;; esac"_s,
    };
    if (!wrapper || *wrapper <= 1 || !idValido(id)) {
        linhas << u"recusa"_s;
        return linhas.join(u'\n') + u'\n';
    }
    linhas << u"w="_s + w
           << u"case \"$(ps -o args= -p \"$w\" 2>/dev/null)\" in *\"/"_s + id +
                  u"/run.sh\"*) ;; *) recusa ;; esac"_s
           // Waiting at this task's barrier: its command line still names the release file.
           << u"case \"$(ps -o args= -p \"$p\" 2>/dev/null)\" in *\"/"_s + id +
                  u"/checkpoint.release\"*) ;; *) recusa ;; esac"_s
           << u"pai=$(ps -o ppid= -p \"$p\" 2>/dev/null | tr -d ' ')"_s
           << u"if [ \"$pai\" != \"$w\" ]; then"_s
           << u"  case \"$(ps -o args= -p \"$pai\" 2>/dev/null)\" in perl\\ *) ;; *) recusa ;; esac"_s
           << u"  [ \"$(ps -o ppid= -p \"$pai\" 2>/dev/null | tr -d ' ')\" = \"$w\" ] || recusa"_s << u"fi"_s
           << u"inicio=$(LC_ALL=C ps -o lstart= -p \"$p\" 2>/dev/null)"_s << u"[ -n \"$inicio\" ] || recusa"_s
           << u"printf '%s\\n%s\\n' \"$p\" \"$inicio\""_s;
    return linhas.join(u'\n') + u'\n';
}

QString comandoWrapperVivo(qint64 pid) {
    const QString p = QString::number(pid);
    return u"if kill -0 "_s + p + u" 2>/dev/null; then case \"$(ps -o stat= -p "_s + p +
           u" 2>/dev/null)\" in *Z*) printf stopped ;; *) printf live ;; esac; else printf stopped; fi"_s;
}

std::shared_ptr<GrupoRuntimePosix> grupoNoServidor(std::shared_ptr<ClienteSsh> cliente, QString pasta,
                                                   QString id, std::function<std::optional<qint64>()> wrapper,
                                                   std::function<void()> conferir) {
    // The leader as it was proven while it waited at the barrier.
    struct Lider {
        QString pid;
        QString inicio;
    };
    auto lider = std::make_shared<std::optional<Lider>>();
    const QString arquivoPid = pasta + u"/checkpoint.pgid"_s;
    const QString arquivoLiberacao = pasta + u"/checkpoint.release"_s;
    GrupoRuntimePosix::Leitor lerPid = [cliente, pasta, id, wrapper,
                                        lider]() -> QCoro::Task<std::optional<QString>> {
        const QString resposta =
            co_await GrupoRuntimePosix::controlarSsh(cliente, scriptLerGrupo(pasta, id, wrapper()));
        const QStringList linhas = resposta.trimmed().split(u'\n');
        if (linhas.first().trimmed().isEmpty()) co_return std::nullopt;
        if (linhas.size() != 2 || linhas[1].trimmed().isEmpty()) co_return u"recusado"_s;
        *lider = Lider{linhas[0].trimmed(), linhas[1].trimmed()};
        co_return linhas[0];
    };
    GrupoRuntimePosix::Liberador liberar = [cliente, arquivoLiberacao, conferir]() -> QCoro::Task<> {
        conferir();
        co_await GrupoRuntimePosix::controlarSsh(cliente,
                                                 u"umask 077; : > "_s + literalShell(arquivoLiberacao));
    };
    GrupoRuntimePosix::Controle controlar = [cliente, lider](QString texto) -> QCoro::Task<QString> {
        QString guardado = texto;
        if (*lider) {
            const Lider& l = **lider;
            // A leader with another start time is a later process that took the id: the group
            // that was admitted has ended, and nothing is sent to the one there now.
            guardado = u"l=$(LC_ALL=C ps -o lstart= -p "_s + l.pid + u" 2>/dev/null || :)\n"_s +
                       u"if [ -n \"$l\" ] && [ \"$l\" != "_s + literalShell(l.inicio) +
                       u" ]; then printf '__OK__\\n'; exit 0; fi\n"_s + texto;
        }
        co_return co_await GrupoRuntimePosix::controlarSsh(cliente, guardado);
    };
    return std::make_shared<GrupoRuntimePosix>(arquivoPid, arquivoLiberacao, std::move(lerPid),
                                               std::move(liberar), std::move(controlar));
}

QCoro::Task<> liberarAoFimDoWrapper(std::shared_ptr<ClienteSsh> cliente, qint64 pid,
                                    std::weak_ptr<SinalDeFim> fim) {
    const bool provado = cliente && co_await esperarFimDoWrapper(cliente, pid);
    // Unproven, it still completes once any wait that was on it has given up (the wait allows
    // it 2 s), so nothing stays suspended on it.
    if (!provado) co_await relogio::esperar(kFolgaDoFimNaoProvadoMs);
    if (const auto s = fim.lock()) s->completar();
}

QCoro::Task<bool> esperarFimDoWrapper(std::shared_ptr<ClienteSsh> cliente, qint64 pid) {
    const qint64 inicio = relogio::agoraMs();
    while (relogio::agoraMs() - inicio < kPrazoDoFimDoWrapperMs) {
        try {
            const QString resposta =
                co_await GrupoRuntimePosix::controlarSsh(cliente, comandoWrapperVivo(pid));
            if (resposta == u"stopped") co_return true;
            if (resposta != u"live") co_return false;
        } catch (...) {
            co_return false;
        }
        co_await relogio::esperar(kPassoDoFimDoWrapperMs);
    }
    co_return false;
}

std::optional<AmostraSsh> lerAmostraSsh(const QString& saida, std::optional<qint64> pidWrapper) {
    static const QRegularExpression brancos(u"\\s+"_s);
    const QStringList linhas = saida.trimmed().split(u'\n');
    if (linhas.size() < 2 || linhas.last().trimmed() != u"END") return std::nullopt;
    const QStringList host = linhas.first().trimmed().split(brancos, Qt::SkipEmptyParts);
    if (host.size() != 5 || host[0] != u"HOST") return std::nullopt;
    // "nan": a figure the host could not work out, carried as unknown.
    std::optional<double> valores[3];
    for (int i = 0; i < 3; ++i) {
        const QString campo = host[2 + i];
        if (campo.compare(u"nan"_s, Qt::CaseInsensitive) == 0 ||
            campo.compare(u"-nan"_s, Qt::CaseInsensitive) == 0)
            continue;
        valores[i] = decimal(campo);
        if (!valores[i] || !std::isfinite(*valores[i])) return std::nullopt;
    }
    AmostraSsh r;
    r.amostra.em = relogio::agoraMs();
    r.amostra.cpuPc = valores[0];
    r.amostra.memoriaPcMb = valores[1];
    r.amostra.discoLivreMb = valores[2];

    QHash<qint64, qint64> pais, um, cpuCentesimos, memoria;
    for (qsizetype i = 1; i + 1 < linhas.size(); ++i) {
        const QStringList c = linhas[i].trimmed().split(brancos, Qt::SkipEmptyParts);
        if (c.size() != 4) continue;
        bool ok1 = false, ok2 = false, ok4 = false;
        const qint64 pid = c[0].toLongLong(&ok1);
        const qint64 pai = c[1].toLongLong(&ok2);
        const std::optional<double> cpu = decimal(QString(c[2]).replace(u',', u'.'));
        const qint64 rss = c[3].toLongLong(&ok4);
        if (!ok1 || !ok2 || !ok4 || !cpu || pid <= 0) continue;
        pais.insert(pid, pai);
        um.insert(pid, 1);
        cpuCentesimos.insert(pid, qint64(std::llround(std::max(0.0, *cpu) * 100)));
        memoria.insert(pid, std::max<qint64>(rss, 0) * 1024);
    }
    if (!pidWrapper || !pais.contains(*pidWrapper)) return r;
    r.wrapperVivo = true;
    r.processos = tarefas::somarMemoriaArvore(um, pais, *pidWrapper);
    bool okNucleos = false;
    const int nucleos = host[1].toInt(&okNucleos);
    if (okNucleos) {
        const double soma = double(tarefas::somarMemoriaArvore(cpuCentesimos, pais, *pidWrapper)) / 100.0;
        r.amostra.cpuTarefa = std::clamp(soma / double(std::max(1, nucleos)), 0.0, 100.0);
    }
    r.amostra.memoriaTarefaMb = double(tarefas::somarMemoriaArvore(memoria, pais, *pidWrapper)) / 1'048'576.0;
    return r;
}

} // namespace tarefas_ssh

namespace recursos_tarefa_longa {

QString scriptRecursosSsh(const QString& pasta, qint64 pidWrapper, const QString& tarefaId) {
    if (pidWrapper <= 0 || !tarefas_ssh::idValido(tarefaId)) return u"exit 1\n"_s;
    const QStringList linhas{
        u"set -eu"_s,
        u"# Valida o wrapper sem transmitir seu argv. PID reaproveitado não é tarefa."_s,
        u"args=$(ps -p "_s + QString::number(pidWrapper) + u" -o args=)"_s,
        u"case \"$args\" in *\"/"_s + tarefaId + u"/run.sh\"*) ;; *) exit 1;; esac"_s,
        u"cores=$(getconf _NPROCESSORS_ONLN 2>/dev/null || sysctl -n hw.ncpu)"_s,
        u"if [ -r /proc/stat ]; then"_s,
        u"  a=$(awk '/^cpu / {t=0;for(i=2;i<=9;i++)t+=$i;print t,$5+$6;exit}' /proc/stat)"_s,
        u"  sleep 0.2"_s,
        u"  b=$(awk '/^cpu / {t=0;for(i=2;i<=9;i++)t+=$i;print t,$5+$6;exit}' /proc/stat)"_s,
        u"  cpu=$(printf '%s %s\\n' \"$a\" \"$b\" | awk '{d=$3-$1;if(d>0)print 100*(1-($4-$2)/d);else print \"nan\"}')"_s,
        u"  mem=$(awk '/^MemTotal:/ {t=$2} /^MemAvailable:/ {a=$2} END{if(t>0 && a>0)print (t-a)/1024;else print \"nan\"}' /proc/meminfo)"_s,
        u"else"_s,
        u"  cpu=$(top -l 2 -s 1 -n 0 | awk '/CPU usage:/ {gsub(/%/,\"\",$7);v=100-$7} END {print v}')"_s,
        u"  mem=nan"_s,
        u"fi"_s,
        u"disco=$(df -Pk -- "_s + literalShell(pasta) + u" 2>/dev/null | awk 'END {print $4/1024}')"_s,
        u"printf 'HOST %s %s %s %s\\n' \"$cores\" \"$cpu\" \"$mem\" \"$disco\""_s,
        u"ps -axo pid=,ppid=,%cpu=,rss="_s,
        u"printf 'END\\n'"_s,
    };
    return linhas.join(u'\n') + u'\n';
}

} // namespace recursos_tarefa_longa

namespace hardware_tarefa_longa {

QCoro::Task<HardwareTarefaLonga> detectarHardwareSshTarefaLonga(std::shared_ptr<ClienteSsh> cliente) {
    if (!cliente) co_return HardwareTarefaLonga{};
    const terminal::SaidaRemota r = co_await terminal::executarNoServidor(
        cliente, u"sh -c "_s + literalShell(scriptHardware), 6'000, 64 * 1024);
    if (!r.erro.isEmpty() || r.codigo.value_or(1) != 0) co_return HardwareTarefaLonga{};
    co_return lerHardwareTarefaLonga(QString::fromUtf8(r.saida));
}

} // namespace hardware_tarefa_longa

// ---- The task service's SSH side

std::shared_ptr<ClienteSsh> Tarefas::_clienteDaTarefa(const Tarefa& t) const {
    if (!t.destinoSsh) return nullptr;
    const DestinoSsh& d = *t.destinoSsh;
    const auto noDestino = [&d](const std::shared_ptr<Terminal>& terminal) {
        return terminal && terminal->emSsh() && terminal->host == d.host && terminal->usuario == d.usuario &&
               terminal->porta == d.porta && terminal->conectado() && terminal->clienteSsh() &&
               terminal->clienteSsh()->aberto();
    };
    // The conversation's own terminal while it still points at the task's host; else any live
    // connection to that host. A terminal that moved to another server is never asked about
    // this task (its pid means nothing there).
    if (const auto proprio = _anfitriao.terminais().porId(t.conversaId); noDestino(proprio))
        return proprio->clienteSsh();
    if (const auto outro = _anfitriao.terminais().conectadoEm(d.host, d.usuario, d.porta); noDestino(outro))
        return outro->clienteSsh();
    return nullptr;
}

QCoro::Task<bool> Tarefas::_suportaSystemdRemoto(std::shared_ptr<ClienteSsh> cliente, bool bloquearRede) {
    const QString nome = u"lumora-probe-"_s + QString::number(relogio::agoraMs() * 1000);
    const terminal::SaidaRemota r = co_await terminal::executarNoServidorLimitado(
        cliente, tarefas_ssh::comandoSondaSystemd(nome, bloquearRede), 8'000, 16'384);
    co_return r.erro.isEmpty() && !r.excedeu && r.codigo.value_or(1) == 0;
}

QCoro::Task<> Tarefas::_iniciarRemota(Tarefa tarefa, Zona zona) {
    const QString id = tarefa.id;
    exigirDono(tarefa);
    const std::shared_ptr<ClienteSsh> cliente = _clienteDaTarefa(tarefa);
    if (!cliente) {
        co_await _falhouAoIniciar(id, idioma::t(kSemConexao));
        co_return;
    }
    QString erro;
    // A protected task's wrapper, once the host gave its pid: it waits at the start barrier and
    // is ended when the launch fails after it.
    auto wrapper = std::make_shared<std::optional<qint64>>();
    try {
        if (!tarefas_ssh::idValido(id)) throw ErroDeArgumento(u"invalid_task_id"_s);
        const HardwareTarefaLonga hardware =
            co_await hardware_tarefa_longa::detectarHardwareSshTarefaLonga(cliente);
        exigirDono(tarefa);
        _hardwarePorTarefa.insert(id, hardware);
        const LimitesTarefaLonga limitesDoHost = _anfitriao.store().limitesParaHardware(hardware);
        if (Tarefa* t = _porIdEditavel(id)) t->limitesAdmitidos = limitesDoHost;
        const bool bloquear = tarefa.politicaRede == u"bloqueada";
        const bool systemd = co_await _suportaSystemdRemoto(cliente, bloquear);
        if (bloquear && !systemd) throw ErroDeEstado(idioma::t(kRedeBloqueada));
        _anfitriao.checkpoints().validarEscopo(tarefa.escopo);
        const QString projeto = tarefa.pastaDeTrabalho.trimmed();
        // A protected command is the turn's own wait, checked by it.
        if (!tarefa.protegerConclusao && !projeto.isEmpty()) {
            const std::optional<SnapshotDoProjeto> snapshot =
                co_await SnapshotsProjeto::antesDeComandoRemoto(_anfitriao, cliente, projeto);
            const std::optional<TicketDeComando> ticket =
                co_await _anfitriao.checkpoints().antes(id, tarefa.escopo, projeto, snapshot);
            if (ticket) _ticketsDeCheckpoint.insert(id, ticket->chave);
        }
        Tarefa* t = _porIdEditavel(id);
        if (!t || t->instancia != tarefa.instancia || t->estado != EstadoTarefa::rodando)
            throw ErroDeEstado(u"task_replaced"_s);
        const QString dir = tarefas_ssh::pastaRemota(id);
        t->saidaArquivo = dir + u"/output.log"_s;
        t->estadoArquivo = dir + u"/exit.code"_s;
        t->nivelIsolamento = systemd ? u"forte"_s : u"monitorado"_s;
        t->mecanismoIsolamento = systemd ? u"systemd/cgroup"_s : u"monitor Lumora"_s;
        t->diagnosticoIsolamento = idioma::t(systemd ? kDiagnosticoForte : kDiagnosticoMonitorado);
        t->alvoIsolamento = systemd ? tarefas_ssh::unidade(id) : QString();
        co_await persistir();

        std::shared_ptr<GrupoRuntimePosix> grupo;
        if (tarefa.protegerConclusao) {
            // The group's files are named by absolute paths: the home the host reports.
            QString casa;
            try {
                casa = (co_await GrupoRuntimePosix::controlarSsh(cliente, u"printf \"%s\" \"$HOME\""_s))
                           .trimmed();
            } catch (...) {
                casa.clear();
            }
            if (!casa.startsWith(u'/')) throw CheckpointRuntimeIncompleto(u"task_home_unverified"_s);
            grupo = tarefas_ssh::grupoNoServidor(
                cliente, casa + u"/.lumora/tasks/"_s + id, id, [wrapper] { return *wrapper; },
                [zona] { ContextoDeEdicao::conferir(zona); });
            _grupos.insert(id, grupo);
        }

        const LimitesTarefaLonga l = limites(id);
        QString linha = tarefas_ssh::linhaDoComando(id, tarefa.pastaDeTrabalho, l.nice);
        // Its own session and group, held at the barrier until the group is admitted.
        if (grupo) linha = u"( "_s + grupo->envolver(linha) + u" )"_s;
        const QString inicio =
            systemd ? tarefas_ssh::scriptIniciarSystemd(id, l, bloquear) : tarefas_ssh::scriptIniciarNohup();
        const QString script = tarefas_ssh::scriptLancamento(id, tarefa.comando, linha, inicio);
        if (const Tarefa* atual = _porIdEditavel(id)) exigirDono(*atual);
        const terminal::SaidaRemota r = co_await terminal::executarNoServidorLimitado(
            cliente, script, tarefas_ssh::prazoDoLancamentoMs(), kTetoDoLancamento);
        if (r.erro == u"tempo esgotado") {
            // The command may have started before the host went quiet: it is ended over a new
            // channel, and the task fails only once nothing of it is left there. Otherwise it is
            // followed through its exit code, saying where it may still run. A protected one
            // never ran: its wrapper waits for a release that never comes, and then gives up.
            if (co_await tarefas_ssh::pararLancamento(cliente, id, systemd) || grupo)
                throw ErroDeEstado(idioma::t(kLancamentoSemResposta));
            t = _porIdEditavel(id);
            if (!t || t->instancia != tarefa.instancia) co_return;
            t->diagnosticoIsolamento = systemd ? idioma::t(kTalvezNaUnidade).arg(tarefas_ssh::unidade(id))
                                               : idioma::t(kTalvezNaPasta).arg(dir);
            t->escrever(t->diagnosticoIsolamento + u'\n');
            co_await persistir();
            _monitorarRemota(id);
            co_return;
        }
        if (!r.erro.isEmpty()) throw ErroDeEstado(r.erro);
        if (r.codigo.value_or(-1) != 0) {
            const QString texto = QString::fromUtf8(r.saidaDeErro).trimmed();
            throw ErroDeEstado(texto.isEmpty() ? idioma::t(u"A tarefa não começou: "_s) + u"rc="_s +
                                                     QString::number(r.codigo.value_or(-1))
                                               : texto);
        }
        bool ok = false;
        const qint64 pid = QString::fromUtf8(r.saida).trimmed().toLongLong(&ok);
        t = _porIdEditavel(id);
        if (!t || t->instancia != tarefa.instancia) co_return;
        t->pid = ok && pid > 0 ? std::optional<qint64>(pid) : std::nullopt;
        if (grupo) {
            *wrapper = t->pid;
            // Without the wrapper's pid nothing proves whose the group file is.
            if (!t->pid) throw ErroDeEstado(tarefas::textoGrupoNaoProtegido());
            co_await grupo->admitir();
            // What the protected wait waits for before it ends the group: the wrapper gone. The
            // monitor proves it as it reads the exit code; a task that ends otherwise (stopped,
            // interrupted) has it proven here once it is no longer active.
            auto fimDoWrapper = std::make_shared<SinalDeFim>();
            _codigosProtegidos.insert(id, fimDoWrapper);
            QObject::connect(
                this, &Tarefas::mudou, fimDoWrapper.get(),
                [this, id, instancia = tarefa.instancia, w = *t->pid,
                 fraco = std::weak_ptr<SinalDeFim>(fimDoWrapper), visto = std::make_shared<bool>(false)] {
                    Tarefa referencia;
                    referencia.id = id;
                    referencia.instancia = instancia;
                    if (*visto || _monitorAtivo(referencia)) return;
                    *visto = true;
                    const auto sinal = fraco.lock();
                    if (!sinal || sinal->completado()) return;
                    const Tarefa* registrada = _registrada(referencia);
                    assincrono::soltar(tarefas_ssh::liberarAoFimDoWrapper(
                                           registrada ? _clienteDaTarefa(*registrada) : nullptr, w, fraco),
                                       u"[tarefas] fim do wrapper remoto: "_s);
                });
        }
        co_await persistir();
        _monitorarRemota(id);
        co_return;
    } catch (...) {
        erro = depuracao::textoDoErro(std::current_exception());
    }
    // A wrapper left at the barrier is ended now rather than when it gives up by itself.
    if (*wrapper) {
        if (const Tarefa* t = _porIdEditavel(id); t && t->instancia == tarefa.instancia) {
            const Tarefa lancada = *t;
            try {
                co_await tarefas::pararProcessosDaTarefa(lancada, cliente);
            } catch (...) {
                // The wrapper still ends by itself without its release.
            }
        }
    }
    co_await _falhouAoIniciar(id, erro);
}

void Tarefas::_monitorarRemota(const QString& id) {
    if (const auto velho = _monitores.take(id)) velho->parar();
    auto timer = std::make_shared<relogio::Temporizador>();
    timer->setRepetir(true);
    QObject::connect(timer.get(), &relogio::Temporizador::disparou, this, [this, id] { _pulsarRemota(id); });
    _monitores.insert(id, timer);
    timer->iniciar(kPulsoRemotoMs);
    // The first check at once: a short command is seen ending without waiting a whole tick.
    _pulsarRemota(id);
}

void Tarefas::_pulsarRemota(const QString& id) {
    const Tarefa* t = _porIdEditavel(id);
    if (!t || !_monitorAtivo(*t)) return;
    _acompanhar(id, _verificarTarefaRemota(id));
}

QCoro::Task<> Tarefas::_verificarTarefaRemota(QString id) {
    {
        const Tarefa* t = _porIdEditavel(id);
        if (!t || !_monitorAtivo(*t) || _verificando.contains(id)) co_return;
    }
    _verificando.insert(id);
    try {
        const Tarefa referencia = *_porIdEditavel(id);
        const std::shared_ptr<ClienteSsh> cliente = _clienteDaTarefa(referencia);
        // The paths are rebuilt from the id, never read back from the catalogue.
        if (cliente && tarefas_ssh::idValido(id)) {
            const terminal::SaidaRemota r = co_await terminal::executarNoServidor(
                cliente, tarefas_ssh::comandoVerificacao(id), kPrazoDaVerificacaoMs, kTetoDaVerificacao);
            if (!r.erro.isEmpty()) throw ErroDeEstado(r.erro);
            if (_monitorAtivo(referencia)) {
                const tarefas_ssh::Verificacao v = tarefas_ssh::lerVerificacao(QString::fromUtf8(r.saida));
                Tarefa* e = _porIdEditavel(id);
                if (!v.cauda.isEmpty()) {
                    // What panels, models and notices read never holds a printed secret.
                    const QString texto = RedatorDeSegredos::redigir(tarefas::cortarSaida(v.cauda));
                    if (texto != e->saida) {
                        e->saida = texto;
                        e->ultimaSaida = relogio::agoraMs();
                    }
                }
                if (v.codigo) {
                    if (const auto timer = _monitores.take(id)) timer->parar();
                    // A protected task's wrapper wrote the code as its last act: its end is
                    // what the protected wait waits for before it ends the group.
                    const auto fimDoWrapper = _codigosProtegidos.value(id);
                    if (fimDoWrapper && !fimDoWrapper->completado() && referencia.pid &&
                        co_await tarefas_ssh::esperarFimDoWrapper(cliente, *referencia.pid))
                        fimDoWrapper->completar();
                    co_await _encerrou(id, *v.codigo);
                } else {
                    if (e->estado == EstadoTarefa::rodando) co_await _limitesRemotos(id, cliente);
                    Q_EMIT mudou();
                }
            }
        }
    } catch (...) {
        _registrarFalhaMonitor(id, depuracao::textoDoErro(std::current_exception()));
    }
    _verificando.remove(id);
}

QCoro::Task<> Tarefas::_limitesRemotos(QString id, std::shared_ptr<ClienteSsh> cliente) {
    const Tarefa* t = _porIdEditavel(id);
    if (!t) co_return;
    const Tarefa referencia = *t;
    const LimitesTarefaLonga l = limites(id);
    const qint64 agora = relogio::agoraMs();

    // Disk, at most every 30 s: the login folder and the working folder.
    if (agora - _ultimoDiscoRemoto.value(id, 0) >= kIntervaloDoDiscoMs) {
        _ultimoDiscoRemoto.insert(id, agora);
        QStringList lugares{u"."_s};
        if (const QString p = referencia.pastaDeTrabalho.trimmed(); !p.isEmpty() && p != u".") lugares << p;
        for (const QString& lugar : std::as_const(lugares)) {
            const std::optional<qint64> livre =
                co_await metricas_projeto::espacoLivreProjetoSsh(cliente, lugar);
            if (!_monitorAtivo(referencia)) co_return;
            if (livre && *livre < l.reservaDiscoMb * 1'048'576) {
                co_await _interromperPorFaltaDeDisco(referencia);
                co_return;
            }
        }
    }

    // A sample, at most every 10 s.
    if (agora - _ultimaAmostraRemota.value(id, 0) < kIntervaloDaAmostraMs) co_return;
    _ultimaAmostraRemota.insert(id, agora);
    const QString pasta =
        referencia.pastaDeTrabalho.trimmed().isEmpty() ? u"."_s : referencia.pastaDeTrabalho;
    const QString script = recursos_tarefa_longa::scriptRecursosSsh(pasta, referencia.pid.value_or(0), id);
    const terminal::SaidaRemota r =
        co_await terminal::executarNoServidorLimitado(cliente, script, kIntervaloDaAmostraMs, kTetoDaAmostra);
    std::optional<tarefas_ssh::AmostraSsh> medida;
    if (r.erro.isEmpty() && !r.excedeu && r.codigo.value_or(1) == 0)
        medida = tarefas_ssh::lerAmostraSsh(QString::fromUtf8(r.saida), referencia.pid);
    const Tarefa* depois = _registrada(referencia);
    if (!depois || depois->estado != EstadoTarefa::rodando) co_return;
    if (!medida) {
        // No sample (a reused pid, a host that did not answer): the CPU count starts again.
        _excessosDeCpuRemotos.remove(id);
        co_return;
    }
    _anfitriao.recursosDasTarefas().registrar(id, medida->amostra);
    const int excessos = medida->amostra.cpuTarefa && *medida->amostra.cpuTarefa > l.cpuPercentual
                             ? _excessosDeCpuRemotos.value(id) + 1
                             : 0;
    _excessosDeCpuRemotos.insert(id, excessos);
    if (medida->amostra.memoriaTarefaMb && *medida->amostra.memoriaTarefaMb > double(l.memoriaMb))
        co_await _interromperPorExcessoDeMemoria(referencia);
    else if (medida->processos && *medida->processos > l.processosPorTarefa)
        co_await _interromperPorExcessoDeProcessos(referencia);
    else if (excessos >= 3)
        co_await _interromperPorExcessoDeCpu(referencia);
    // A busy host is that host's concern: this computer's profile and its own tasks are never
    // changed for it.
}

QCoro::Task<> Tarefas::pararArvoreRemota(std::shared_ptr<ClienteSsh> cliente, qint64 pid, QString id) {
    co_await tarefas_ssh::pararArvore(std::move(cliente), pid, std::move(id), false);
}

QCoro::Task<std::optional<qint64>> Tarefas::memoriaRemotaAoRetomar(Tarefa tarefa,
                                                                   std::shared_ptr<ClienteSsh> cliente) {
    if (!cliente || !tarefa.pid || *tarefa.pid <= 0 || !tarefas_ssh::idValido(tarefa.id))
        co_return std::nullopt;
    const terminal::SaidaRemota r = co_await terminal::executarNoServidorLimitado(
        cliente, tarefas_ssh::scriptMemoriaAoRetomar(*tarefa.pid, tarefa.id), 5'000, kTetoDaAmostra);
    if (!r.erro.isEmpty() || r.excedeu || r.codigo.value_or(1) != 0) co_return std::nullopt;
    QStringDecoder estrito(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString texto = estrito.decode(r.saida);
    if (estrito.hasError()) co_return std::nullopt;
    co_return tarefas::memoriaArvoreUnixBytes(texto, *tarefa.pid);
}

namespace tarefas_ssh {

QString servidor(const QString& host, int porta) {
    return host + u':' + QString::number(porta);
}

QCoro::Task<> pararArvore(std::shared_ptr<ClienteSsh> cliente, qint64 pid, QString id, bool continuar) {
    if (!cliente || pid <= 0 || !idValido(id)) co_return;
    const terminal::SaidaRemota r = co_await terminal::executarNoServidor(
        cliente, scriptPararArvore(pid, id, continuar), 10'000, 64 * 1024);
    // A time-out ends quietly (the channel was already signalled); other failures reach the caller.
    if (!r.erro.isEmpty() && r.erro != u"tempo esgotado") throw ErroDeEstado(r.erro);
}

QCoro::Task<bool> pararLancamento(std::shared_ptr<ClienteSsh> cliente, QString id, bool systemd) {
    if (!cliente || !idValido(id)) co_return false;
    const terminal::SaidaRemota r = co_await terminal::executarNoServidorLimitado(
        cliente, scriptPararLancamento(id, systemd), kPrazoDaParadaDoLancamentoMs, kTetoDoControle);
    co_return r.erro.isEmpty() && !r.excedeu && r.codigo == 0 && r.saida.trimmed() == "FIM";
}

QCoro::Task<> pararUnidade(std::shared_ptr<ClienteSsh> cliente, QString unidade) {
    const QString nome = unidade.trimmed();
    if (!cliente || nome.isEmpty()) co_return;
    co_await terminal::executarNoServidorLimitado(cliente, u"systemctl --user stop "_s + literalShell(nome),
                                                  kPrazoDoControleMs, kTetoDoControle);
}

QCoro::Task<ResultadoControleFoco> executarControleFoco(std::shared_ptr<ClienteSsh> cliente, QString script) {
    // The same script as on this computer, run by the host's /bin/sh whatever the login shell.
    const terminal::SaidaRemota r = co_await terminal::executarNoServidorLimitado(
        cliente, u"/bin/sh -c "_s + literalShell(script), kPrazoDoControleMs, kTetoDoControle);
    if (!r.erro.isEmpty() || r.excedeu || r.codigo.value_or(1) != 0) co_return ResultadoControleFoco{};
    co_return ResultadoControleFoco::ler(QString::fromUtf8(r.saida));
}

} // namespace tarefas_ssh

namespace tarefas {

QCoro::Task<> pararProcessosDaTarefa(Tarefa tarefa, std::shared_ptr<ClienteSsh> cliente) {
    if (!tarefa.remota) {
        co_await Tarefas::pararArvoreLocal(tarefa);
        co_return;
    }
    if (!cliente) co_return;
    // A launch that went unanswered left no pid: its tree is found by the task's id.
    if (!tarefa.pid || *tarefa.pid <= 0) {
        co_await tarefas_ssh::pararLancamento(cliente, tarefa.id,
                                              tarefa.mecanismoIsolamento == u"systemd/cgroup");
        co_return;
    }
    if (tarefa.mecanismoIsolamento == u"systemd/cgroup") {
        try {
            co_await tarefas_ssh::pararUnidade(cliente, tarefa.alvoIsolamento);
        } catch (...) {
            // The tree itself is ended next.
        }
    }
    if (tarefa.pid && *tarefa.pid > 0)
        co_await tarefas_ssh::pararArvore(cliente, *tarefa.pid, tarefa.id,
                                          tarefa.estado == EstadoTarefa::pausada);
}

} // namespace tarefas
