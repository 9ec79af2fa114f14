#include "core/tarefas/controle_foco_tarefa.h"

#include "core/base/espera_com_prazo.h"

#include <QProcess>
#include <QRegularExpression>
#include <QStringDecoder>

#include <algorithm>
#include <csignal>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

constexpr qint64 kPrazoLocalMs = 4'000;
constexpr qint64 kGracaDoRollbackMs = 2'000;

// Placeholders: @PID@ @ID@ @NICE@ @UNIT@ @PAUSE@ @MEMBYTES@ @MEMMB@ @QUOTA@ @THREADS@.
// Units (transient systemd units of SSH launches) are refused: this computer's tasks run
// without one, and the unit path belongs with the remote launch.
const QString kModelo = QStringLiteral(R"SH(set -eu
umask 077
uid=$(id -u)
sistema=$(uname -s)
maxnice=19
[ "$sistema" = Darwin ] && maxnice=20
raiz=@PID@
id_tarefa='@ID@'
pedido=@NICE@
unidade='@UNIT@'
pausar=@PAUSE@
limite_mem=@MEMBYTES@
limite_mem_mb=@MEMMB@
cota=@QUOTA@
threads=@THREADS@
[ -z "$unidade" ] || exit 1
trabalho=$(mktemp -d)
lista="$trabalho/lista"
congelados="$trabalho/congelados"
: > "$lista"
: > "$congelados"
# Readers of /proc keep to shell builtins (no process per read): a tree of hundreds of
# processes is walked within the time limit. Each sets its answer in a variable.
ler_stat() {
  STAT=
  if read -r st 2>/dev/null < "/proc/$1/stat"; then STAT=${st##*) }; fi
  [ -n "$STAT" ]
}
carimbo() {
  CARIMBO=
  if [ "$sistema" = Linux ]; then
    ler_stat "$1" || return 0
    set -f
    set -- $STAT
    set +f
    CARIMBO=${20}
  else
    CARIMBO=$(ps -p "$1" -o lstart= 2>/dev/null | tr -s ' ' '_' || :)
  fi
}
estado() {
  ESTADO=
  if [ "$sistema" = Linux ]; then
    ler_stat "$1" || return 0
    set -f
    set -- $STAT
    set +f
    ESTADO=$1
  else
    ESTADO=$(ps -p "$1" -o stat= 2>/dev/null || :)
  fi
}
nice_de() {
  NICE=
  if [ "$sistema" = Linux ]; then
    ler_stat "$1" || return 0
    set -f
    set -- $STAT
    set +f
    NICE=${17}
  else
    NICE=$(ps -p "$1" -o ni= 2>/dev/null | tr -d ' ' || :)
  fi
}
dono() {
  if [ "$sistema" = Linux ]; then
    [ -r "/proc/$1/status" ] || return 1
    while read -r chave uid_real uid_efetivo resto; do
      if [ "$chave" = "Uid:" ]; then
        [ "$uid_real" = "$uid" ] && [ "$uid_efetivo" = "$uid" ]
        return
      fi
    done 2>/dev/null < "/proc/$1/status"
    return 1
  else
    [ "$(ps -p "$1" -o uid= 2>/dev/null | tr -d ' ')" = "$uid" ]
  fi
}
mesmo() {
  [ -n "$2" ] || return 1
  carimbo "$1"
  [ "$CARIMBO" = "$2" ] || return 1
  dono "$1"
}
filhos() {
  FILHOS=
  if [ "$sistema" = Linux ] && [ -r "/proc/$1/task/$1/children" ]; then
    for arquivo in /proc/"$1"/task/*/children; do
      # The list has no line end: read answers false but keeps what it read.
      linha=
      read -r linha 2>/dev/null < "$arquivo" || :
      FILHOS="$FILHOS $linha"
    done
  else
    FILHOS=$(ps -axo pid=,ppid= | awk -v p="$1" '$2 == p {print $1}')
  fi
}
sair() {
  rc=$?
  trap - EXIT HUP INT TERM
  if [ "$pausar" = 1 ] && [ "$rc" -ne 0 ]; then
    while read -r p s; do
      carimbo "$p"
      if [ "$CARIMBO" = "$s" ]; then kill -CONT "$p" 2>/dev/null || :; fi
    done < "$congelados"
  fi
  rm -rf "$trabalho"
  exit "$rc"
}
trap sair EXIT
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM
carimbo "$raiz"
carimbo_raiz=$CARIMBO
[ -n "$carimbo_raiz" ] || exit 1
mesmo "$raiz" "$carimbo_raiz" || exit 1
if [ "$sistema" = Linux ]; then
  linha_raiz=$(tr '\000' ' ' < "/proc/$raiz/cmdline" 2>/dev/null || :)
else
  linha_raiz=$(ps -ww -p "$raiz" -o args= 2>/dev/null || :)
fi
case "$linha_raiz" in
  *"/$id_tarefa/run.sh"*) ;;
  *) exit 1 ;;
esac
n_lista=0
congelar() {
  carimbo "$1"
  s=$CARIMBO
  [ -n "$s" ] || return 0
  if ! dono "$1"; then
    carimbo "$1"
    [ -z "$CARIMBO" ] && return 0
    exit 1
  fi
  [ "$n_lista" -lt 4096 ] || exit 1
  n_lista=$((n_lista + 1))
  printf '%s %s\n' "$1" "$s" >> "$lista"
  estado "$1"
  case "$ESTADO" in
    *T*|*t*) ;;
    *) printf '%s %s\n' "$1" "$s" >> "$congelados" ;;
  esac
  if ! kill -STOP "$1" 2>/dev/null; then
    carimbo "$1"
    [ -z "$CARIMBO" ] && return 0
    exit 1
  fi
  carimbo "$1"
  if [ "$CARIMBO" != "$s" ]; then
    [ -z "$CARIMBO" ] && return 0
    exit 1
  fi
  filhos "$1"
  for f in $FILHOS; do
    congelar "$f"
  done
}
congelar "$raiz"
if [ "$pausar" = 1 ]; then
  printf 'OK\n'
  exit 0
fi
membros="$trabalho/membros"
: > "$membros"
n=0
while read -r p s; do
  carimbo "$p"
  [ "$CARIMBO" = "$s" ] || continue
  if [ "$sistema" = Linux ]; then
    for t in /proc/"$p"/task/*; do
      t=${t##*/}
      case "$t" in *[!0-9]*|'') exit 1 ;; esac
      carimbo "$t"
      [ -n "$CARIMBO" ] || continue
      n=$((n + 1))
      [ "$n" -le 4096 ] || exit 1
      printf '%s %s\n' "$t" "$CARIMBO" >> "$membros"
    done
  else
    n=$((n + 1))
    [ "$n" -le 4096 ] || exit 1
    printf '%s %s\n' "$p" "$s" >> "$membros"
  fi
done < "$lista"
[ "$n" -gt 0 ] || exit 1
# All members in one renice; when it refuses some, each is tried alone: a refusal is
# tolerated while the thread is still the same one or has ended.
renicar() {
  todos=
  while read -r t ts; do todos="$todos $t"; done < "$membros"
  if renice "$1" -p $todos >/dev/null 2>&1; then return 0; fi
  while read -r t ts; do
    if ! renice "$1" -p "$t" >/dev/null 2>&1; then
      carimbo "$t"
      [ -z "$CARIMBO" ] || [ "$CARIMBO" = "$ts" ] || exit 1
    fi
  done < "$membros"
}
# Sets EFETIVO to the largest nice among the members; with an argument, every member must have it.
medir() {
  EFETIVO=
  while read -r t ts; do
    carimbo "$t"
    [ -n "$CARIMBO" ] || continue
    [ "$CARIMBO" = "$ts" ] || exit 1
    nice_de "$t"
    v=$NICE
    case "$v" in ''|*[!0-9-]*) exit 1 ;; esac
    [ "$v" -ge "$pedido" ] && [ "$v" -le "$maxnice" ] || exit 1
    if [ -z "$EFETIVO" ] || [ "$v" -gt "$EFETIVO" ]; then EFETIVO=$v; fi
    if [ -n "${1:-}" ] && [ "$v" -ne "$1" ]; then exit 1; fi
  done < "$membros"
  [ -n "$EFETIVO" ] || exit 1
}
renicar "$pedido"
medir
efetivo=$EFETIVO
if [ "$efetivo" -ne "$pedido" ]; then
  renicar "$efetivo"
  medir "$efetivo"
fi
mesmo "$raiz" "$carimbo_raiz" || exit 1
while read -r p s; do
  carimbo "$p"
  [ -n "$CARIMBO" ] || continue
  [ "$CARIMBO" = "$s" ] || exit 1
  kill -CONT "$p" 2>/dev/null || :
done < "$lista"
if [ "$sistema" = Darwin ]; then
  printf 'OK NICE:%s DARWIN\n' "$efetivo"
else
  printf 'OK NICE:%s\n' "$efetivo"
fi
)SH");

bool idValido(const QString& id) {
    static const QRegularExpression re(u"^[a-zA-Z0-9_-]+$"_s);
    return re.match(id).hasMatch();
}

} // namespace

ResultadoControleFoco ResultadoControleFoco::ler(const std::optional<QString>& saida) {
    if (!saida) return {};
    const QString t = saida->trimmed();
    if (t == u"OK") return {true, std::nullopt};
    static const QRegularExpression re(u"^OK NICE:(1[0-9]|20)( DARWIN)?$"_s);
    const auto m = re.match(t);
    if (!m.hasMatch()) return {};
    const int nice = m.captured(1).toInt();
    if (nice == 20 && m.captured(2).isEmpty()) return {};
    return {true, nice};
}

namespace controle_foco_tarefa {

int limiteThreads(int processosPorTarefa) {
    return std::clamp(std::clamp(processosPorTarefa, 1, 256) * 16, 64, 4096);
}

QString scriptControleFocoPosix(int cpuPercentual, qint64 memoriaMb, int nice, int nucleos, bool pausando,
                                qint64 pid, int processosPorTarefa, const QString& id, const QString& unidade) {
    const bool valido = pid > 0 && idValido(id) && (unidade.isEmpty() || unidade == u"lumora-task-"_s + id) &&
                        nice >= 10 && nice <= (pausando ? 20 : 19) && cpuPercentual >= 1 && cpuPercentual <= 100 &&
                        memoriaMb >= 1 && processosPorTarefa >= 1 && nucleos >= 1;
    if (!valido) return u"exit 1"_s;
    QString s = kModelo;
    s.replace(u"@PID@"_s, QString::number(pid));
    s.replace(u"@ID@"_s, id);
    s.replace(u"@NICE@"_s, QString::number(nice));
    s.replace(u"@UNIT@"_s, unidade);
    s.replace(u"@PAUSE@"_s, pausando ? u"1"_s : u"0"_s);
    s.replace(u"@MEMBYTES@"_s, QString::number(memoriaMb * 1'048'576));
    s.replace(u"@MEMMB@"_s, QString::number(memoriaMb));
    s.replace(u"@QUOTA@"_s, QString::number(qint64(cpuPercentual) * nucleos));
    s.replace(u"@THREADS@"_s, QString::number(limiteThreads(processosPorTarefa)));
    return s;
}

QCoro::Task<std::optional<QString>> _executarControlePosix(QStringList argumentos) {
    auto processo = std::make_unique<QProcess>();
    processo->setProgram(u"/bin/sh"_s);
    processo->setArguments(argumentos);
    processo->setStandardInputFile(QProcess::nullDevice());
    processo->start();
    const bool noPrazo = co_await espera_com_prazo::fimDoProcessoOuPrazo(processo.get(), kPrazoLocalMs);
    if (processo->error() == QProcess::FailedToStart) co_return std::nullopt;
    if (!noPrazo) {
        // The script's exit handler rolls back a failed pause.
        processo->terminate();
        auto espera6 = espera_com_prazo::fimDoProcessoOuPrazo(processo.get(), kGracaDoRollbackMs);
        const auto pronto6 = co_await std::move(espera6);
        if (!pronto6) {
            processo->kill();
            processo->waitForFinished(1'000);
        }
        co_return std::nullopt;
    }
    processo->readAllStandardError();
    if (processo->exitStatus() != QProcess::NormalExit || processo->exitCode() != 0) co_return std::nullopt;
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString texto = utf8(processo->readAllStandardOutput());
    if (utf8.hasError()) co_return std::nullopt;
    co_return texto;
}

QCoro::Task<ResultadoControleFoco> executarControleFocoPosix(QString script) {
    QStringList argumentos{u"-c"_s, script};
    const std::optional<QString> saida = co_await _executarControlePosix(std::move(argumentos));
    co_return ResultadoControleFoco::ler(saida);
}

QCoro::Task<ResultadoControleFoco> controlarFocoLocalComResultado(int cpuPercentual, qint64 memoriaMb, int nice,
                                                                  int nucleos, bool pausando, qint64 pid,
                                                                  int processosPorTarefa, QString id,
                                                                  QString unidade) {
    if (pid <= 0 || !idValido(id)) co_return ResultadoControleFoco{};
    QString script =
        scriptControleFocoPosix(cpuPercentual, memoriaMb, nice, nucleos, pausando, pid, processosPorTarefa, id, unidade);
    co_return co_await executarControleFocoPosix(std::move(script));
}

} // namespace controle_foco_tarefa
