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
carimbo() {
  if [ "$sistema" = Linux ]; then
    st=$(cat "/proc/$1/stat" 2>/dev/null) || return 0
    resto=${st##*) }
    set -f
    set -- $resto
    set +f
    printf '%s' "${20}"
  else
    ps -p "$1" -o lstart= 2>/dev/null | tr -s ' ' '_' || :
  fi
}
estado() {
  if [ "$sistema" = Linux ]; then
    st=$(cat "/proc/$1/stat" 2>/dev/null) || return 0
    resto=${st##*) }
    set -f
    set -- $resto
    set +f
    printf '%s' "$1"
  else
    ps -p "$1" -o stat= 2>/dev/null || :
  fi
}
nice_de() {
  if [ "$sistema" = Linux ]; then
    st=$(cat "/proc/$1/stat" 2>/dev/null) || return 0
    resto=${st##*) }
    set -f
    set -- $resto
    set +f
    printf '%s' "${17}"
  else
    ps -p "$1" -o ni= 2>/dev/null | tr -d ' ' || :
  fi
}
dono() {
  if [ "$sistema" = Linux ]; then
    linha=$(grep '^Uid:' "/proc/$1/status" 2>/dev/null) || return 1
    set -f
    set -- $linha
    set +f
    [ "$2" = "$uid" ] && [ "$3" = "$uid" ]
  else
    [ "$(ps -p "$1" -o uid= 2>/dev/null | tr -d ' ')" = "$uid" ]
  fi
}
mesmo() {
  [ -n "$2" ] || return 1
  [ "$(carimbo "$1")" = "$2" ] || return 1
  dono "$1"
}
filhos() {
  if [ "$sistema" = Linux ] && [ -r "/proc/$1/task/$1/children" ]; then
    cat /proc/"$1"/task/*/children 2>/dev/null || :
  else
    ps -axo pid=,ppid= | awk -v p="$1" '$2 == p {print $1}'
  fi
}
sair() {
  rc=$?
  trap - EXIT HUP INT TERM
  if [ "$pausar" = 1 ] && [ "$rc" -ne 0 ]; then
    while read -r p s; do
      if [ "$(carimbo "$p")" = "$s" ]; then kill -CONT "$p" 2>/dev/null || :; fi
    done < "$congelados"
  fi
  rm -rf "$trabalho"
  exit "$rc"
}
trap sair EXIT
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM
carimbo_raiz=$(carimbo "$raiz")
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
congelar() {
  s=$(carimbo "$1")
  [ -n "$s" ] || return 0
  dono "$1" || { [ -z "$(carimbo "$1")" ] && return 0; exit 1; }
  n=$(wc -l < "$lista")
  [ "$n" -lt 4096 ] || exit 1
  printf '%s %s\n' "$1" "$s" >> "$lista"
  case "$(estado "$1")" in
    *T*|*t*) ;;
    *) printf '%s %s\n' "$1" "$s" >> "$congelados" ;;
  esac
  if ! kill -STOP "$1" 2>/dev/null; then
    [ -z "$(carimbo "$1")" ] && return 0
    exit 1
  fi
  agora=$(carimbo "$1")
  if [ "$agora" != "$s" ]; then
    [ -z "$agora" ] && return 0
    exit 1
  fi
  for f in $(filhos "$1"); do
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
while read -r p s; do
  [ "$(carimbo "$p")" = "$s" ] || continue
  if [ "$sistema" = Linux ]; then
    for t in /proc/"$p"/task/*; do
      t=${t##*/}
      case "$t" in *[!0-9]*|'') exit 1 ;; esac
      ts=$(carimbo "$t")
      [ -n "$ts" ] || continue
      printf '%s %s\n' "$t" "$ts" >> "$membros"
    done
  else
    printf '%s %s\n' "$p" "$s" >> "$membros"
  fi
done < "$lista"
n=$(wc -l < "$membros")
[ "$n" -le 4096 ] || exit 1
[ "$n" -gt 0 ] || exit 1
renicar() {
  while read -r t ts; do
    if ! renice "$1" -p "$t" >/dev/null 2>&1; then
      agora=$(carimbo "$t")
      [ -z "$agora" ] || [ "$agora" = "$ts" ] || exit 1
    fi
  done < "$membros"
}
medir() {
  maior=
  while read -r t ts; do
    agora=$(carimbo "$t")
    [ -n "$agora" ] || continue
    [ "$agora" = "$ts" ] || exit 1
    v=$(nice_de "$t")
    case "$v" in ''|*[!0-9-]*) exit 1 ;; esac
    [ "$v" -ge "$pedido" ] && [ "$v" -le "$maxnice" ] || exit 1
    if [ -z "$maior" ] || [ "$v" -gt "$maior" ]; then maior=$v; fi
    if [ -n "${1:-}" ] && [ "$v" -ne "$1" ]; then exit 1; fi
  done < "$membros"
  [ -n "$maior" ] || exit 1
  printf '%s' "$maior"
}
renicar "$pedido"
efetivo=$(medir)
if [ "$efetivo" -ne "$pedido" ]; then
  renicar "$efetivo"
  medir "$efetivo" > /dev/null
fi
mesmo "$raiz" "$carimbo_raiz" || exit 1
while read -r p s; do
  agora=$(carimbo "$p")
  [ -n "$agora" ] || continue
  [ "$agora" = "$s" ] || exit 1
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
