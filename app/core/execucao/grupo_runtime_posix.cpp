#include "core/execucao/grupo_runtime_posix.h"

#include "core/base/erros.h"
#include "core/base/espera_com_prazo.h"
#include "core/base/relogio.h"
#include "core/base/sinal_de_fim.h"
#include "core/nucleo/espera_de_processo.h"
#include "core/nucleo/processo.h"
#include "core/ssh/cliente_ssh.h"
#include "core/texto/saida_de_comando.h"
#include "core/ssh/comando_no_servidor.h"
#include "core/texto/idioma.h"

#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QStringDecoder>

#include <csignal>
#include <unistd.h>

using namespace Qt::StringLiterals;
using espera_com_prazo::Gatilho;

namespace {

constexpr qint64 kPrazoDaAdmissaoMs = 5'000;
constexpr qint64 kPassoDaAdmissaoMs = 40;
constexpr qint64 kPrazoDoControleMs = 3'000;
constexpr qsizetype kSaidaDoControle = 8'192;
constexpr qint64 kPassoDoEncerramentoMs = 50;
constexpr qint64 kGracaAposTermMs = 600;
constexpr qint64 kPrazoAposKillMs = 3'000;
// What a program run by executarProcessoComPrazo may print (a process listing of a busy
// machine fits many times over).
constexpr qint64 kTetoDoProcessoComPrazo = 16 * 1024 * 1024;

const QString kPerl = QStringLiteral(
    "my $p = fork(); defined($p) or die \"fork\"; if($p) { waitpid($p, 0); exit(($? & 127) ? 128 + ($? & "
    "127) : ($? >> 8)); } POSIX::setsid() > 1 or die \"setsid\"; exec @ARGV or die \"exec\";");

// Resumes after `ms`, or earlier when the folder of `arquivo` changes (the pid file appears).
QCoro::Task<> esperarArquivoOuPrazo(const QString& arquivo, qint64 ms) {
    Gatilho gatilho;
    QFileSystemWatcher vigia;
    const QString pasta = QFileInfo(arquivo).absolutePath();
    if (QFileInfo(pasta).isDir()) vigia.addPath(pasta);
    QObject::connect(&vigia, &QFileSystemWatcher::directoryChanged, &gatilho, &Gatilho::disparou);
    relogio::Temporizador prazo;
    QObject::connect(&prazo, &relogio::Temporizador::disparou, &gatilho, &Gatilho::disparou);
    prazo.iniciar(ms);
    // Created between the last read and the watch: no change would come.
    if (QFileInfo::exists(arquivo)) co_return;
    co_await espera_com_prazo::proximo(gatilho);
}

std::optional<qint64> inteiro(const QString& texto) {
    bool ok = false;
    const qint64 v = texto.trimmed().toLongLong(&ok);
    return ok ? std::optional(v) : std::nullopt;
}

} // namespace

namespace tarefas {

QString textoGrupoNaoProtegido() {
    return idioma::t(u"O cliente não iniciou em um grupo de processos protegido."_s);
}
QString textoTerminoNaoComprovado() {
    return idioma::t(u"Não foi possível comprovar o término do cliente e de seus subprocessos. O checkpoint "
                     u"permanece incompleto."_s);
}

QString literalShell(const QString& texto) {
    QString s = texto;
    s.replace(u'\'', u"'\"'\"'"_s);
    return u'\'' + s + u'\'';
}

QList<qint64> pidsParaEncerrar(const QString& listagem, qint64 raiz) {
    static const QRegularExpression quebras(u"[\r\n]+"_s);
    static const QRegularExpression brancos(u"\\s+"_s);
    QHash<qint64, QList<qint64>> filhos;
    for (const QString& linha : listagem.split(quebras, Qt::SkipEmptyParts)) {
        const QStringList campos = linha.trimmed().split(brancos, Qt::SkipEmptyParts);
        if (campos.size() < 2) continue;
        const auto pid = inteiro(campos[0]);
        const auto pai = inteiro(campos[1]);
        if (!pid || !pai || *pid <= 0) continue;
        filhos[*pai].append(*pid);
    }
    QList<qint64> ordem;
    QSet<qint64> vistos;
    // Depth first without recursion: a deep tree never exhausts the stack.
    struct Quadro {
        qint64 pid;
        qsizetype proximo;
    };
    QList<Quadro> pilha{{raiz, 0}};
    vistos.insert(raiz);
    while (!pilha.isEmpty()) {
        Quadro& q = pilha.last();
        const QList<qint64>& deste = filhos.value(q.pid);
        if (q.proximo < deste.size()) {
            const qint64 filho = deste[q.proximo++];
            if (vistos.contains(filho)) continue;
            vistos.insert(filho);
            pilha.append({filho, 0});
            continue;
        }
        ordem.append(q.pid);
        pilha.removeLast();
    }
    return ordem;
}

QCoro::Task<std::optional<ResultadoDoGrupoDeProcessos>>
executarProcessoComPrazo(QString programa, QStringList argumentos, qint64 prazoMs) {
    nucleo::Pedido pedido;
    pedido.programa = programa;
    pedido.argumentos = std::move(argumentos);
    const nucleo::Resultado r =
        co_await nucleo::executar(std::move(pedido), {kTetoDoProcessoComPrazo, prazoMs});
    if (!r.iniciou) throw ErroDeEstado(u"Não consegui iniciar "_s + programa + u": "_s + r.erroDeInicio);
    // Out of time, or more output than any listing holds: the run was stopped, its tree with it.
    if (!r.completo()) co_return std::nullopt;
    ResultadoDoGrupoDeProcessos resultado;
    resultado.codigo = r.saiuNormalmente ? r.codigo : -1;
    resultado.saida = saida_de_comando::decodificarSaidaDeComando(r.saida);
    resultado.erro = saida_de_comando::decodificarSaidaDeComando(r.erro);
    co_return resultado;
}

} // namespace tarefas

GrupoRuntimePosix::GrupoRuntimePosix(QString arquivoPid, QString arquivoLiberacao, Leitor lerPid,
                                     Liberador liberar, Controle controlar)
    : _arquivoPid(std::move(arquivoPid)), _arquivoLiberacao(std::move(arquivoLiberacao)),
      _lerPid(std::move(lerPid)), _liberar(std::move(liberar)), _controlar(std::move(controlar)) {}

QString GrupoRuntimePosix::envolver(const QString& comando, bool jaLider) const {
    const QString interno =
        u"umask 077; printf \"%s\\n\" \"$$\" > "_s + terminal::aspasDeShell(_arquivoPid) +
        u"; i=0; while [ ! -f "_s + terminal::aspasDeShell(_arquivoLiberacao) +
        u" ]; do i=$((i+1)); [ \"$i\" -lt 200 ] || exit 125; sleep 0.05; done; exec sh -c "_s +
        terminal::aspasDeShell(comando);
    // setsid(1) forks when its caller leads a group already: the leader would not be the
    // process that was started.
    if (jaLider) return u"exec sh -c "_s + terminal::aspasDeShell(interno);
    return u"if command -v setsid >/dev/null 2>&1; then exec setsid -w sh -c "_s +
           terminal::aspasDeShell(interno) +
           u"; elif command -v perl >/dev/null 2>&1; then exec perl -MPOSIX -e "_s +
           terminal::aspasDeShell(kPerl) + u" sh -c "_s + terminal::aspasDeShell(interno) +
           u"; else exit 125; fi"_s;
}

QCoro::Task<> GrupoRuntimePosix::admitir() {
    const qint64 inicio = relogio::agoraMs();
    std::optional<QString> lido;
    while (true) {
        if (relogio::agoraMs() - inicio >= kPrazoDaAdmissaoMs)
            throw ErroDeEstado(tarefas::textoGrupoNaoProtegido());
        const auto leitura = co_await espera_com_prazo::comPrazo(_lerPid(), kPrazoDoControleMs);
        if (!leitura) throw ErroDePrazo(u"leitura do pid do grupo"_s);
        if (*leitura && !(*leitura)->trimmed().isEmpty()) {
            lido = **leitura;
            break;
        }
        co_await esperarArquivoOuPrazo(_arquivoPid, kPassoDaAdmissaoMs);
    }
    const auto pid = inteiro(*lido);
    if (!pid || *pid <= 1) throw ErroDeEstado(tarefas::textoGrupoNaoProtegido());
    QString resposta;
    try {
        const QString pergunta = u"ps -o pgid= -p "_s + QString::number(*pid);
        resposta = co_await _controlar(pergunta);
    } catch (...) {
        throw ErroDeEstado(tarefas::textoGrupoNaoProtegido());
    }
    const auto grupo = inteiro(resposta);
    if (!grupo || *grupo != *pid) throw ErroDeEstado(tarefas::textoGrupoNaoProtegido());
    _pgid = *pid;
    auto liberacao = [](Liberador liberar) -> QCoro::Task<bool> {
        co_await liberar();
        co_return true;
    };
    auto espera5 = espera_com_prazo::comPrazo(liberacao(_liberar), kPrazoDoControleMs);
    const auto pronto5 = co_await std::move(espera5);
    if (!pronto5) throw ErroDePrazo(u"liberação do grupo"_s);
}

QCoro::Task<QList<qint64>> GrupoRuntimePosix::_membrosVivos() {
    if (!_pgid) throw ErroDeEstado(tarefas::textoGrupoNaoProtegido());
    const QString pergunta =
        u"foto=\"$(LC_ALL=C ps -eo pid=,pgid=,stat=)\" || exit 126; printf \"%s\\n\" \"$foto\" | awk '$2 == "_s +
        QString::number(*_pgid) + u" && $3 !~ /^Z/ {print $1}'; printf '__OK__\\n'"_s;
    const QString resposta = co_await _controlar(pergunta);
    static const QRegularExpression quebras(u"[\r\n]+"_s);
    QStringList linhas = resposta.trimmed().split(quebras, Qt::SkipEmptyParts);
    if (linhas.isEmpty() || linhas.last().trimmed() != u"__OK__")
        throw ErroDeEstado(tarefas::textoTerminoNaoComprovado());
    linhas.removeLast();
    QList<qint64> vivos;
    for (const QString& l : std::as_const(linhas)) {
        const auto pid = inteiro(l);
        if (!pid) throw ErroDeEstado(tarefas::textoTerminoNaoComprovado());
        vivos.append(*pid);
    }
    co_return vivos;
}

QCoro::Task<> GrupoRuntimePosix::encerrarEConferir() {
    if (!_encerramento) {
        _encerramento = std::make_shared<SinalDeFim>();
        const auto fim = _encerramento;
        try {
            co_await _encerrar();
        } catch (...) {
            _falhaDoEncerramento = std::current_exception();
        }
        fim->completar();
    } else if (!_encerramento->completado()) {
        const auto fim = _encerramento;
        co_await fim->aguardar();
    }
    if (_falhaDoEncerramento) std::rethrow_exception(_falhaDoEncerramento);
}

QCoro::Task<> GrupoRuntimePosix::_encerrar() {
    QList<qint64> vivos = co_await _membrosVivos();
    if (vivos.isEmpty()) co_return;
    const QString grupo = QString::number(*_pgid);
    const QString sinais[] = {u"TERM"_s, u"KILL"_s};
    const qint64 prazos[] = {kGracaAposTermMs, kPrazoAposKillMs};
    for (int i = 0; i < 2; ++i) {
        const qint64 prazo = prazos[i];
        const QString comando = u"kill -"_s + sinais[i] + u" -"_s + grupo + u" 2>/dev/null || :"_s;
        co_await _controlar(comando);
        const qint64 desde = relogio::agoraMs();
        while (relogio::agoraMs() - desde < prazo) {
            const qint64 resta = prazo - (relogio::agoraMs() - desde);
            // Every 50 ms, or as soon as the members seen last have all ended.
            co_await nucleo::esperarFimDosPids(vivos, std::min(kPassoDoEncerramentoMs, resta));
            vivos = co_await _membrosVivos();
            if (vivos.isEmpty()) co_return;
        }
    }
    throw ErroDeEstado(tarefas::textoTerminoNaoComprovado());
}

QCoro::Task<QString> GrupoRuntimePosix::controlarLocal(QString texto) {
    nucleo::Pedido pedido;
    pedido.programa = u"sh"_s;
    pedido.argumentos = QStringList{u"-c"_s, texto};
    const nucleo::Resultado r =
        co_await nucleo::executar(std::move(pedido), {kSaidaDoControle, kPrazoDoControleMs});
    if (r.prazoEsgotado) throw ErroDePrazo(u"controle"_s);
    if (!r.completo() || !r.saiuNormalmente || r.codigo != 0) throw ErroDeEstado(u"controle"_s);
    co_return QString::fromLatin1(r.saida);
}

QCoro::Task<QString> GrupoRuntimePosix::controlarSsh(std::shared_ptr<ClienteSsh> cliente, QString texto) {
    if (!cliente) throw ErroDeEstado(u"controle"_s);
    // The host's /bin/sh whatever the account's login shell, as on this computer.
    const terminal::SaidaRemota r = co_await terminal::executarNoServidorLimitado(
        std::move(cliente), u"/bin/sh -c "_s + terminal::aspasDeShell(texto), kPrazoDoControleMs,
        kSaidaDoControle);
    if (r.erro == u"tempo esgotado") throw ErroDePrazo(u"controle"_s);
    if (!r.erro.isEmpty() || r.excedeu || r.codigo.value_or(-1) != 0) throw ErroDeEstado(u"controle"_s);
    co_return QString::fromLatin1(r.saida);
}
