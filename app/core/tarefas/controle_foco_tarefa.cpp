#include "core/tarefas/controle_foco_tarefa.h"

#include "core/nucleo/processo.h"

#include <QRegularExpression>
#include <QStringDecoder>

#include <algorithm>
#include <csignal>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

constexpr qint64 kPrazoLocalMs = 4'000;
constexpr qint64 kGracaDoRollbackMs = 2'000;
// What the control script may print: a few status lines.
constexpr qint64 kTetoDaSaidaDoControle = 65'536;

// Placeholders: @PID@ @ID@ @NICE@ @UNIT@ @PAUSE@ @MEMBYTES@ @MEMMB@ @QUOTA@ @THREADS@.
// With a unit (an SSH task started as a transient systemd unit) the unit's freezer does the
// pausing and the new limits are set on the unit; without one every process gets SIGSTOP.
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
trabalho=$(mktemp -d)
lista="$trabalho/lista"
congelados="$trabalho/congelados"
: > "$lista"
: > "$congelados"
sc_filho=
sc_carimbo=
em_rollback=0
congelei=0
grupo=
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
# Every systemctl call: in the background with its output in a file and waited with the
# shell's own wait, so TERM still reaches the exit handler while systemctl blocks; bounded to
# one second during a rollback. Its output is left in SCTL.
sctl() {
  SCTL=
  if [ "$em_rollback" = 1 ]; then
    timeout --kill-after=0.2s 1s systemctl --user "$@" > "$trabalho/sctl" 2>/dev/null &
  else
    systemctl --user "$@" > "$trabalho/sctl" 2>/dev/null &
  fi
  sc_filho=$!
  carimbo "$sc_filho"
  sc_carimbo=$CARIMBO
  rc_sc=0
  wait "$sc_filho" || rc_sc=$?
  sc_filho=
  SCTL=$(cat "$trabalho/sctl")
  return "$rc_sc"
}
linha_de_comando() {
  if [ "$sistema" = Linux ]; then
    LINHA=$(tr '\000' ' ' < "/proc/$1/cmdline" 2>/dev/null || :)
  else
    LINHA=$(ps -ww -p "$1" -o args= 2>/dev/null || :)
  fi
}
# The unit still has the same main process, in the same control group, and the root is the
# same process.
unidade_intacta() {
  mesmo "$raiz" "$carimbo_raiz" || return 1
  mesmo "$principal" "$carimbo_principal" || return 1
  sctl --property=MainPID --value show "$unidade" || return 1
  [ "$SCTL" = "$principal" ] || return 1
  sctl --property=ControlGroup --value show "$unidade" || return 1
  [ "$SCTL" = "$grupo" ] || return 1
  grep -qxF "0::$grupo" "/proc/$principal/cgroup" 2>/dev/null
}
sair() {
  rc=$?
  trap - EXIT HUP INT TERM
  if [ -n "$sc_filho" ]; then
    carimbo "$sc_filho"
    if [ "$CARIMBO" = "$sc_carimbo" ]; then kill -TERM "$sc_filho" 2>/dev/null || :; fi
    wait "$sc_filho" 2>/dev/null || :
    sc_filho=
  fi
  if [ "$pausar" = 1 ] && [ "$rc" -ne 0 ]; then
    if [ -n "$unidade" ]; then
      em_rollback=1
      if [ "$congelei" = 1 ] && unidade_intacta &&
         [ "$(stat -Lc '%d:%i' "/sys/fs/cgroup$grupo" 2>/dev/null || :)" = "$inode_grupo" ]; then
        sctl thaw "$unidade" || :
      fi
    fi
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
linha_de_comando "$raiz"
case "$LINHA" in
  *"/$id_tarefa/run.sh"*) ;;
  *) exit 1 ;;
esac
principal=
carimbo_principal=
inode_grupo=
if [ -n "$unidade" ]; then
  [ "$sistema" = Linux ] || exit 1
  [ "$unidade" = "lumora-task-$id_tarefa" ] || exit 1
  case "$(timeout --version 2>/dev/null || :)" in *"GNU coreutils"*) ;; *) exit 1 ;; esac
  sctl --property=MainPID --value show "$unidade"
  principal=$SCTL
  case "$principal" in ''|*[!0-9]*) exit 1 ;; esac
  [ "$principal" -gt 0 ] || exit 1
  carimbo "$principal"
  carimbo_principal=$CARIMBO
  mesmo "$principal" "$carimbo_principal" || exit 1
  linha_de_comando "$principal"
  case "$LINHA" in
    *"/$id_tarefa/run.sh"*) ;;
    *) exit 1 ;;
  esac
  sctl --property=ControlGroup --value show "$unidade"
  grupo=$SCTL
  case "$grupo" in
    /*"/$unidade.service") ;;
    *) exit 1 ;;
  esac
  grep -qxF "0::$grupo" "/proc/$principal/cgroup" || exit 1
  inode_grupo=$(stat -Lc '%d:%i' "/sys/fs/cgroup$grupo")
  [ -n "$inode_grupo" ] || exit 1
  sctl --property=FreezerState --value show "$unidade"
  [ "$SCTL" = frozen ] || congelei=1
  sctl freeze "$unidade"
  unidade_intacta || exit 1
fi
n_lista=0
# On Linux the identities are read in batches, each by one awk run over the stat (and status)
# files under /proc, and the shell loops go over word lists, never reading files a byte at a
# time: a tree of thousands of processes is walked within the time limit.
# For each pid of the file (lines "pid [expected stamp]") still there: "pid stamp state nice
# owner expected", owner 1 when its real and effective uid are ours ("-" with a second
# argument "sem-dono", which skips the status file).
fotografar() {
  awk -v uid="$uid" -v comdono="${2:-com-dono}" '
    $1 ~ /^[0-9]+$/ {
      p = $1
      f = "/proc/" p "/stat"
      linha = ""
      r = (getline linha < f)
      close(f)
      if (r <= 0) next
      sub(/^.*\) /, "", linha)
      if (split(linha, c, " ") < 20) next
      if (comdono == "sem-dono") {
        print p, c[20], c[1], c[17], "-", $2
        next
      }
      g = "/proc/" p "/status"
      dono = -1
      while ((getline l < g) > 0) {
        if (l ~ /^Uid:/) {
          split(l, u, /[ \t]+/)
          dono = (u[2] == uid && u[3] == uid) ? 1 : 0
          break
        }
      }
      close(g)
      if (dono < 0) next
      print p, c[20], c[1], c[17], dono, $2
    }' "$1"
}
# The pids of the file (lines "pid stamp") that are still the same processes; a process that
# changed identity fails the run with "falha", is left out with "pula"; a gone one is left out.
conferir() {
  fotografar "$1" sem-dono > "$trabalho/conferidos"
  awk -v modo="$2" '
    $2 != $6 { if (modo == "falha") { ruim = 1; exit 1 } next }
    { print $1 }
    END { if (ruim) exit 1 }' "$trabalho/conferidos"
}
# The children of the given pids (every thread's children file), each once.
filhos_de() {
  for p in "$@"; do
    for arquivo in /proc/"$p"/task/*/children; do
      printf '%s\n' "$arquivo"
    done
  done > "$trabalho/arquivos"
  awk '{
      f = $0
      while ((getline l < f) > 0) {
        n = split(l, c, " ")
        for (i = 1; i <= n; i++) if (!(c[i] in visto)) { visto[c[i]] = 1; print c[i] }
      }
      close(f)
    }' "$trabalho/arquivos"
}
# Linux: the tree is frozen a generation at a time; each process is recorded, stopped and
# proven the same one before its children are listed, so a stopped process cannot start new
# children while its tree is walked.
congelar_linux() {
  geracao="$trabalho/geracao"
  parados="$trabalho/parados"
  printf '%s\n' "$raiz" > "$geracao"
  while [ -s "$geracao" ]; do
    fotografar "$geracao" > "$trabalho/fotos"
    # Each one is ours and recorded (and noted as frozen by this run when it was not
    # stopped already) before its signal; more than 4,096 fails.
    admitidos=$(awk -v n="$n_lista" -v lista="$lista" -v congelados="$congelados" '
      $5 != 1 { ruim = 1; exit 1 }
      {
        if (n >= 4096) { ruim = 1; exit 1 }
        n++
        print $1, $2 >> lista
        if ($3 !~ /[Tt]/) print $1, $2 >> congelados
        pares = pares " " $1 ":" $2
      }
      END { if (ruim) exit 1; print n pares }' "$trabalho/fotos")
    set -- $admitidos
    n_lista=$1
    shift
    for par in "$@"; do
      p=${par%%:*}
      if kill -STOP "$p" 2>/dev/null; then
        printf '%s %s\n' "$p" "${par#*:}"
      else
        carimbo "$p"
        [ -z "$CARIMBO" ] || exit 1
      fi
    done > "$parados"
    pais=$(conferir "$parados" falha)
    filhos_de $pais > "$geracao"
  done
}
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
if [ -n "$unidade" ]; then
  :
elif [ "$sistema" = Linux ]; then
  congelar_linux
else
  congelar "$raiz"
fi
if [ "$pausar" = 1 ]; then
  printf 'OK\n'
  exit 0
fi
membros="$trabalho/membros"
if [ -n "$unidade" ]; then
  # A resume never squeezes a tree above its new memory limit.
  sctl --property=MemoryCurrent --value show "$unidade"
  case "$SCTL" in ''|*[!0-9]*) exit 1 ;; esac
  [ "$SCTL" -le "$limite_mem" ] || exit 1
  sctl --runtime set-property "$unidade" "CPUQuota=$cota%" "MemoryMax=${limite_mem_mb}M" "TasksMax=$threads"
  find "/sys/fs/cgroup$grupo" -name cgroup.threads -exec cat {} + > "$trabalho/threads"
  awk '$0 !~ /^[0-9]+$/ { exit 1 }' "$trabalho/threads"
  fotografar "$trabalho/threads" sem-dono > "$trabalho/fotos"
  # Each thread must still lie in the unit's group (or below it).
  awk -v grupo="$grupo" 'NR > 4096 { exit 1 }
    {
      f = "/proc/" $1 "/cgroup"
      dentro = 0
      while ((getline l < f) > 0) {
        i = index(l, ":")
        if (substr(l, 1, i - 1) != "0") continue
        resto = substr(l, i + 1)
        caminho = substr(resto, index(resto, ":") + 1)
        if (caminho == grupo || index(caminho, grupo "/") == 1) dentro = 1
      }
      close(f)
      if (!dentro) exit 1
      print $1, $2
    }' "$trabalho/fotos" > "$membros"
elif [ "$sistema" = Linux ]; then
  vivos=$(conferir "$lista" pula)
  for p in $vivos; do
    for t in /proc/"$p"/task/*; do
      t=${t##*/}
      [ "$t" = '*' ] && continue
      case "$t" in *[!0-9]*|'') exit 1 ;; esac
      printf '%s\n' "$t"
    done
  done > "$trabalho/threads"
  fotografar "$trabalho/threads" sem-dono > "$trabalho/fotos"
  awk 'NR > 4096 { exit 1 } { print $1, $2 }' "$trabalho/fotos" > "$membros"
else
  : > "$membros"
  n=0
  while read -r p s; do
    carimbo "$p"
    [ "$CARIMBO" = "$s" ] || continue
    n=$((n + 1))
    [ "$n" -le 4096 ] || exit 1
    printf '%s %s\n' "$p" "$s" >> "$membros"
  done < "$lista"
fi
[ -s "$membros" ] || exit 1
# All members in one renice; when it refuses some, each is tried alone: a refusal is
# tolerated while the thread is still the same one or has ended.
renicar() {
  todos=$(awk '{ printf " %s", $1 }' "$membros")
  if renice "$1" -p $todos >/dev/null 2>&1; then return 0; fi
  while read -r t ts; do
    if ! renice "$1" -p "$t" >/dev/null 2>&1; then
      carimbo "$t"
      [ -z "$CARIMBO" ] || [ "$CARIMBO" = "$ts" ] || exit 1
    fi
  done < "$membros"
}
# Sets EFETIVO to the largest nice among the members still there; with an argument, every
# member must have it. A member that changed identity or a nice outside the range fails.
medir() {
  if [ "$sistema" = Linux ]; then
    fotografar "$membros" sem-dono > "$trabalho/fotos"
  else
    while read -r t ts; do
      carimbo "$t"
      [ -n "$CARIMBO" ] || continue
      nice_de "$t"
      printf '%s %s - %s - %s\n' "$t" "$CARIMBO" "$NICE" "$ts"
    done < "$membros" > "$trabalho/fotos"
  fi
  EFETIVO=$(awk -v pedido="$pedido" -v maxnice="$maxnice" -v exato="${1:-}" '
    {
      if ($2 != $6 || $4 !~ /^-?[0-9]+$/) { ruim = 1; exit 1 }
      v = $4 + 0
      if (v < pedido + 0 || v > maxnice + 0) { ruim = 1; exit 1 }
      if (exato != "" && v != exato + 0) { ruim = 1; exit 1 }
      if (!tem || v > efetivo) { efetivo = v; tem = 1 }
    }
    END { if (ruim || !tem) exit 1; print efetivo }' "$trabalho/fotos")
}
renicar "$pedido"
medir
efetivo=$EFETIVO
if [ "$efetivo" -ne "$pedido" ]; then
  renicar "$efetivo"
  medir "$efetivo"
fi
mesmo "$raiz" "$carimbo_raiz" || exit 1
if [ -n "$unidade" ]; then
  unidade_intacta || exit 1
  sctl thaw "$unidade"
elif [ "$sistema" = Linux ]; then
  vivos=$(conferir "$lista" falha)
  for p in $vivos; do
    kill -CONT "$p" 2>/dev/null || :
  done
else
  while read -r p s; do
    carimbo "$p"
    [ -n "$CARIMBO" ] || continue
    [ "$CARIMBO" = "$s" ] || exit 1
    kill -CONT "$p" 2>/dev/null || :
  done < "$lista"
fi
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
                                qint64 pid, int processosPorTarefa, const QString& id,
                                const QString& unidade) {
    const bool valido = pid > 0 && idValido(id) && (unidade.isEmpty() || unidade == u"lumora-task-"_s + id) &&
                        nice >= 10 && nice <= (pausando ? 20 : 19) && cpuPercentual >= 1 &&
                        cpuPercentual <= 100 && memoriaMb >= 1 && processosPorTarefa >= 1 && nucleos >= 1;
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
    nucleo::Pedido pedido;
    pedido.programa = u"/bin/sh"_s;
    pedido.argumentos = std::move(argumentos);
    // Released from the event loop: the wait may end inside one of its signals.
    std::shared_ptr<nucleo::Processo> processo(new nucleo::Processo(std::move(pedido)),
                                               [](nucleo::Processo* p) { p->deleteLater(); });
    if (!co_await processo->iniciar()) co_return std::nullopt;
    const bool noPrazo = co_await processo->esperarFim(kPrazoLocalMs);
    if (!noPrazo) {
        // The script's exit handler rolls back a failed pause: TERM first, and time for it.
        co_await processo->parar(kGracaDoRollbackMs, 1'000);
        co_return std::nullopt;
    }
    // Nothing the script left behind outlives it.
    co_await processo->parar(0, 1'000);
    if (!processo->saiuNormalmente() || processo->codigoDeSaida() != 0) co_return std::nullopt;
    const QByteArray saida = processo->ler(nucleo::CanalDoFilho::Saida, kTetoDaSaidaDoControle + 1);
    if (saida.size() > kTetoDaSaidaDoControle) co_return std::nullopt;
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString texto = utf8(saida);
    if (utf8.hasError()) co_return std::nullopt;
    co_return texto;
}

QCoro::Task<ResultadoControleFoco> executarControleFocoPosix(QString script) {
    QStringList argumentos{u"-c"_s, script};
    const std::optional<QString> saida = co_await _executarControlePosix(std::move(argumentos));
    co_return ResultadoControleFoco::ler(saida);
}

QCoro::Task<ResultadoControleFoco> controlarFocoLocalComResultado(int cpuPercentual, qint64 memoriaMb,
                                                                  int nice, int nucleos, bool pausando,
                                                                  qint64 pid, int processosPorTarefa,
                                                                  QString id, QString unidade) {
    if (pid <= 0 || !idValido(id)) co_return ResultadoControleFoco{};
    QString script = scriptControleFocoPosix(cpuPercentual, memoriaMb, nice, nucleos, pausando, pid,
                                             processosPorTarefa, id, unidade);
    co_return co_await executarControleFocoPosix(std::move(script));
}

} // namespace controle_foco_tarefa
