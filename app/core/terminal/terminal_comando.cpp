// The command runner of a terminal: one shell process per command on this computer, one
// command over the SSH connection of an SSH terminal, and answers typed into a command
// left waiting for input.

#include "core/terminal/terminal.h"

#include "core/base/erros.h"
#include "core/base/relogio.h"
#include "core/permissoes/permissoes.h"
#include "plataforma/pastas.h"

#include <QCoro/QCoroProcess>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QProcess>
#include <QRegularExpression>

#include <csignal>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

constexpr char16_t kSoPastasDaSinapse[] = u"A Zerudad só usa pastas locais liberadas.";
constexpr qsizetype kMaiorSaida = 8'000'000;
constexpr qsizetype kMaiorResposta = 40'000;

// The last line of a silent command looks like a question to someone at the keyboard.
bool parecePergunta(const QString& texto) {
    static const QRegularExpression pergunta(
        uR"((\?|:|>|\]|\)|\$|#)\s*$|\(y/n\)|\[y/n\]|password|senha|passphrase)"_s,
        QRegularExpression::CaseInsensitiveOption);
    const QString ultima = texto.trimmed().split(u'\n').last();
    return !ultima.isEmpty() && pergunta.match(ultima).hasMatch();
}

void anexar(QString& texto, const QByteArray& bytes) {
    texto += QString::fromUtf8(bytes);
    if (texto.size() > kMaiorSaida) texto = texto.right(kMaiorSaida);
}

} // namespace

// ---- SaidaDoComando

QString SaidaDoComando::textoLimpo() const {
    static const QRegularExpression marca(uR"(^.*\[lumora id=\S+ rc=-?\d+\].*$\n?)"_s,
                                          QRegularExpression::MultilineOption);
    QString t = texto;
    t.remove(marca);
    while (!t.isEmpty() && t.back().isSpace())
        t.chop(1);
    return t;
}

bool SaidaDoComando::deuCerto() const {
    if (codigo) return *codigo == 0;
    if (estourou || caiu) return false;
    const QString t = texto.toLower();
    static const QStringList faltas{u"command not found"_s, u"não é reconhecido como um comando"_s,
                                    u"nao e reconhecido como um comando"_s,
                                    u"is not recognized as an internal or external command"_s,
                                    u"não foi encontrado o termo"_s};
    for (const QString& f : faltas)
        if (t.contains(f)) return false;
    return !(t.contains(u"the term '"_s) && t.contains(u"is not recognized"_s));
}

namespace terminal {

QString aspasDeShell(const QString& texto) {
    QString t = texto;
    t.replace(u"'"_s, u"'\\''"_s);
    return u'\'' + t + u'\'';
}

bool ehInterpretador(const QString& programa) {
    static const QRegularExpression nome(
        uR"(^(?:sh|bash|dash|zsh|ksh|mksh|fish|ash|csh|tcsh|busybox|python[0-9.]*|pypy[0-9.]*|node|nodejs|)"
        uR"(deno|bun|perl[0-9.]*|ruby|irb|php[0-9.]*|lua(?:jit)?|R|julia|ghci|erl|iex|tclsh|wish|psql|mysql|)"
        uR"(mariadb|sqlite3|mongosh?|redis-cli|ssh|telnet|nc|ncat|socat)$)"_s);
    return nome.match(programa).hasMatch();
}

bool iniciaInterpretador(const QString& comando) {
    static const QRegularExpression separadores(uR"([;&|()`\n]+)"_s);
    for (const QString& parte : comando.split(separadores, Qt::SkipEmptyParts)) {
        for (const QString& palavra : parte.split(u' ', Qt::SkipEmptyParts)) {
            if (palavra.contains(u'=') && !palavra.startsWith(u'-')) continue; // an assignment
            QString p = QFileInfo(palavra).fileName();
            p.remove(u'\'').remove(u'"').remove(u'\\');
            if (ehInterpretador(p)) return true;
            if (p != u"sudo" && p != u"env" && p != u"exec" && p != u"nohup" && p != u"command") break;
        }
    }
    return false;
}

qint64 limiteDeSilencioMs(const QString& comando) {
    static const QRegularExpression sintaxe(
        uR"(\bnode\s+--check\b|\bphp\s+-l\b|\bpython3?\s+-m\s+py_compile\b|\bpython3?\s+-c\b.*(htmlparser|ast\.parse|compile\())"_s,
        QRegularExpression::CaseInsensitiveOption);
    return sintaxe.match(comando).hasMatch() ? 45'000 : 300'000;
}

} // namespace terminal

// ---- Terminal

QCoro::Task<std::optional<SaidaDoComando>> Terminal::rodar(Zona zona, QString comando,
                                                           std::optional<QString> pasta, QString escopo) {
    if (zona.cercaDaSinapse) {
        if (emSsh()) throw ErroDeEstado(QString::fromUtf16(kSoPastasDaSinapse));
        if (pasta && !Permissoes::instance().dentroDaCerca(zona, *pasta))
            throw ErroDeEstado(QString::fromUtf16(kSoPastasDaSinapse));
    }
    const Capacidade porta = emSsh() ? Capacidade::terminalSsh : Capacidade::terminalLocal;
    co_await Permissoes::instance().exigirComando(zona, porta, comando, escopo);

    if (emSsh()) {
        if (!conectado()) co_return std::nullopt;
        const QString linha =
            pasta ? u"cd "_s + terminal::aspasDeShell(*pasta) + u" && "_s + comando : comando;
        const auto cliente = clienteSsh();
        const terminal::SaidaRemota r =
            co_await terminal::executarNoServidor(cliente, linha, terminal::limiteTotalDoComandoMs);
        SaidaDoComando s;
        s.texto = QString::fromUtf8(r.saida);
        s.codigo = r.codigo;
        s.caiu = !r.erro.isEmpty();
        co_return s;
    }

    // A command still waiting for an answer is left behind: the new one gets its own shell.
    _esperando.reset();
    // Released from the event loop: the coroutine may end inside one of its signals.
    std::shared_ptr<QProcess> processo(new QProcess, [](QProcess* p) { p->deleteLater(); });
    processo->setProcessChannelMode(QProcess::MergedChannels);
    processo->setWorkingDirectory(pasta && QFileInfo(*pasta).isDir() ? *pasta : pastas::inicio());
    // Its own process group, so an interruption reaches every child it started.
    processo->setChildProcessModifier([] { ::setpgid(0, 0); });
    const QString shell = QFileInfo::exists(u"/bin/bash"_s) ? u"/bin/bash"_s : u"/bin/sh"_s;
    processo->start(shell, {u"-c"_s, comando});
    auto proc = qCoro(processo.get());
    if (!co_await proc.waitForStarted()) co_return std::nullopt;

    SaidaDoComando saida;
    qint64 ultimaSaida = relogio::agoraMs();
    const qint64 inicio = ultimaSaida;
    const qint64 silencio = terminal::limiteDeSilencioMs(comando);
    const std::chrono::milliseconds umSegundo(1'000);
    const std::chrono::milliseconds tresSegundos(3'000);
    while (processo->state() != QProcess::NotRunning) {
        co_await proc.waitForReadyRead(umSegundo);
        const QByteArray lido = processo->readAll();
        const qint64 agora = relogio::agoraMs();
        if (!lido.isEmpty()) {
            anexar(saida.texto, lido);
            ultimaSaida = agora;
            continue;
        }
        if (processo->state() == QProcess::NotRunning) break;
        const bool calado = agora - ultimaSaida >= silencio;
        if (!calado && agora - inicio < terminal::limiteTotalDoComandoMs) continue;
        if (calado && parecePergunta(saida.texto)) {
            saida.esperando = true;
            _esperando = processo;
            _comandoEsperando = comando;
            co_return saida;
        }
        // Stuck: interrupt the whole group, as Ctrl-C would.
        ::kill(-pid_t(processo->processId()), SIGINT);
        if (!co_await proc.waitForFinished(tresSegundos)) ::kill(-pid_t(processo->processId()), SIGKILL);
        saida.estourou = true;
        break;
    }
    anexar(saida.texto, processo->readAll());
    // A command killed by a signal ends with no code of its own: it did not succeed.
    if (!saida.estourou)
        saida.codigo = processo->exitStatus() == QProcess::NormalExit ? processo->exitCode() : -1;
    co_return saida;
}

bool Terminal::esperaInterpretador() const {
    const auto processo = _esperando;
    if (!processo || processo->state() != QProcess::Running) return false;
    const qint64 grupo = processo->processId();
    // The runner's own "bash -c <command>" is no interpreter the person types into; a
    // shell or interpreter it started (or turned into) is.
    const QString shell = QFileInfo::exists(u"/bin/bash"_s) ? u"/bin/bash"_s : u"/bin/sh"_s;
    const QByteArray proprio = shell.toUtf8() + '\0' + "-c" + '\0' + _comandoEsperando.toUtf8() + '\0';
    const QStringList processos = QDir(u"/proc"_s).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    bool algum = false;
    for (const QString& pid : processos) {
        bool numero = false;
        const qint64 id = pid.toLongLong(&numero);
        if (!numero) continue;
        QFile stat(u"/proc/"_s + pid + u"/stat"_s);
        if (!stat.open(QIODevice::ReadOnly)) continue;
        // "pid (name) state ppid pgrp …": the name may hold spaces and parentheses.
        const QByteArray linha = stat.readAll();
        const qsizetype fim = linha.lastIndexOf(')');
        const QList<QByteArray> campos = linha.mid(fim + 2).split(' ');
        if (campos.size() < 3 || campos[2].toLongLong() != grupo) continue;
        algum = true;
        QFile linhaDeComando(u"/proc/"_s + pid + u"/cmdline"_s);
        if (!linhaDeComando.open(QIODevice::ReadOnly)) continue;
        const QByteArray argumentos = linhaDeComando.readAll();
        if (id == grupo && argumentos == proprio) continue;
        const QString programa =
            QFileInfo(QString::fromUtf8(argumentos.left(argumentos.indexOf('\0')))).fileName();
        if (terminal::ehInterpretador(programa)) return true;
    }
    // Without the process table the command line tells.
    return !algum && terminal::iniciaInterpretador(_comandoEsperando);
}

QCoro::Task<QString> Terminal::responder(Zona zona, QString texto, bool enter, QString escopo) {
    if (!_esperando || _esperando->state() != QProcess::Running) {
        _esperando.reset();
        co_return u"O terminal não está aberto."_s;
    }
    if (esperaInterpretador()) {
        const Capacidade porta = emSsh() ? Capacidade::terminalSsh : Capacidade::terminalLocal;
        co_await Permissoes::instance().exigirComando(zona, porta, texto, escopo);
    }
    // The wait for the person may have outlived the command.
    const auto processo = _esperando;
    if (!processo || processo->state() != QProcess::Running) {
        _esperando.reset();
        co_return u"O terminal não está aberto."_s;
    }
    processo->write((enter ? texto + u'\n' : texto).toUtf8());
    auto proc = qCoro(processo.get());
    QString saida;
    const qint64 inicio = relogio::agoraMs();
    const std::chrono::milliseconds silencio(900);
    while (saida.size() < kMaiorResposta && relogio::agoraMs() - inicio < 20'000) {
        if (!co_await proc.waitForReadyRead(silencio)) break;
        saida += QString::fromUtf8(processo->readAll());
    }
    if (processo->state() != QProcess::Running && _esperando == processo) _esperando.reset();
    co_return saida.left(kMaiorResposta);
}
