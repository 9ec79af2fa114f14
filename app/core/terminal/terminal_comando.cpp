// The command runner of a terminal: one shell process per command on this computer, one
// command over the SSH connection of an SSH terminal, and answers typed into a command
// left waiting for input.

#include "core/terminal/terminal.h"

#include "core/base/erros.h"
#include "core/base/relogio.h"
#include "core/permissoes/permissoes.h"
#include "core/texto/idioma.h"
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
    static const QRegularExpression marca(uR"(\r?\n?\[lumora(?: id=[A-Za-z0-9_-]+)? rc=-?\d+\]\r?\n?)"_s,
                                          QRegularExpression::MultilineOption);
    QString t = texto;
    t.replace(marca, u"\n"_s);
    while (!t.isEmpty() && t.back().isSpace())
        t.chop(1);
    return t;
}

bool SaidaDoComando::deuCerto() const {
    if (codigo) return *codigo == 0;
    if (estourouOTempo || terminalCaiu) return false;
    return !terminal::pareceComandoInexistente(texto);
}

namespace terminal {

bool pareceComandoInexistente(const QString& texto) {
    const QString t = texto.toLower();
    static const QStringList faltas{u"command not found"_s, u"não é reconhecido como um comando"_s,
                                    u"nao e reconhecido como um comando"_s,
                                    u"is not recognized as an internal or external command"_s,
                                    u"não foi encontrado o termo"_s};
    for (const QString& f : faltas)
        if (t.contains(f)) return true;
    return t.contains(u"the term '"_s) && t.contains(u"is not recognized"_s);
}

QString comandoComMarca(const QString& comando, const std::optional<QString>& id, bool powershell) {
    static const QRegularExpression valido(u"^[A-Za-z0-9_-]{1,80}$"_s);
    if (id && !valido.match(*id).hasMatch())
        throw ErroDeArgumento(idioma::t(u"Identificador de comando inválido."_s));
    const QString parteDoId = id ? u" id="_s + *id : QString();
    auto semFimEmBranco = [](QString t) {
        while (!t.isEmpty() && t.back().isSpace())
            t.chop(1);
        return t;
    };
    QString c = semFimEmBranco(comando);
    while (c.endsWith(u';'))
        c = semFimEmBranco(c.chopped(1));
    // The shell would read the marker as the rest of an unfinished command.
    if (c.isEmpty() || c.endsWith(u'\\') || c.endsWith(u'|') || c.endsWith(u"&&"_s)) return comando;
    if (powershell)
        return u"$__lumora=[Text.Encoding]::UTF8.GetString([Convert]::FromBase64String('"_s +
               QString::fromLatin1(c.toUtf8().toBase64()) +
               u"')); $__lumora_ok=$true; try { Invoke-Expression $__lumora; $__lumora_ok=$? } catch { "
               u"Write-Error $_; $__lumora_ok=$false }; if($__lumora_ok){$c=0}else{$c=1}; \"[lumora"_s +
               parteDoId + u" rc=$c]\""_s;
    return c + (c.endsWith(u'&') ? u" "_s : u"; "_s) + u"printf '\\n[lumora"_s + parteDoId +
           u" rc=%s]\\n' \"$?\""_s;
}

std::optional<int> codigoDaExecucao(const QString& texto, const std::optional<QString>& id) {
    const QRegularExpression marca(u"(?:^|\\r|\\n)\\[lumora"_s +
                                       (id ? u" id="_s + QRegularExpression::escape(*id) : QString()) +
                                       u" rc=(-?\\d+)\\]"_s,
                                   QRegularExpression::MultilineOption);
    const QRegularExpressionMatch m = marca.match(texto);
    if (!m.hasMatch()) return std::nullopt;
    bool ok = false;
    const int codigo = m.captured(1).toInt(&ok);
    return ok ? std::optional<int>(codigo) : std::nullopt;
}

bool pareceEsperandoResposta(const QString& texto) {
    if (texto.isEmpty() || texto.endsWith(u'\n') || texto.endsWith(u'\r')) return false;
    static const QRegularExpression quebras(u"[\r\n]+"_s);
    const QStringList pedacos = texto.split(quebras);
    QString ultima;
    for (qsizetype i = pedacos.size() - 1; i >= 0; --i)
        if (!pedacos[i].trimmed().isEmpty()) {
            ultima = pedacos[i].trimmed();
            break;
        }
    if (ultima.isEmpty() || ultima.size() > 300) return false;
    static const QRegularExpression pergunta(
        uR"((\?[^\n]{0,24}$)|(:\s*$)|(\[[^\]]{1,12}\]\s*$)|(\([^)]{1,16}\)\s*$)|(›\s*$)|(❯\s*$)|(>\s*$))"_s,
        QRegularExpression::CaseInsensitiveOption);
    return pergunta.match(ultima).hasMatch();
}

} // namespace terminal

// ---- CapturaDeComando

void CapturaDeComando::write(const QString& pedaco) {
    if (pedaco.isEmpty()) return;
    _total += pedaco.size();
    if (aoVerMarca && pedaco.contains(u"rc="_s)) {
        auto f = std::move(aoVerMarca);
        aoVerMarca = nullptr;
        f();
    }
    // The recent window.
    _janela.push_back(pedaco.size() > 8'000 ? pedaco.right(8'000) : pedaco);
    _tamanhoDaJanela += _janela.back().size();
    while (_janela.size() >= 2 && _tamanhoDaJanela - qint64(_janela.front().size()) >= 8'000) {
        _tamanhoDaJanela -= _janela.front().size();
        _janela.pop_front();
    }
    // The head, while the tail is empty.
    const qint64 metade = teto / 2;
    QStringView resto(pedaco);
    if (_cauda.empty() && _cabeca.size() < metade) {
        const qint64 cabe = metade - _cabeca.size();
        if (resto.size() <= cabe) {
            _cabeca += resto;
            return;
        }
        qsizetype corte = cabe;
        if (corte > 0 && resto[corte - 1].isHighSurrogate()) --corte;
        _cabeca += resto.left(corte);
        resto = resto.mid(corte);
    }
    // The tail.
    if (resto.size() > metade) {
        qsizetype de = resto.size() - metade;
        if (resto[de].isLowSurrogate()) ++de;
        resto = resto.mid(de);
        _cauda.clear();
        _tamanhoDaCauda = 0;
        _deslocamento = 0;
        _cortado = true;
    }
    if (resto.isEmpty()) return;
    _cauda.push_back(resto.toString());
    _tamanhoDaCauda += resto.size();
    while (_tamanhoDaCauda > metade) {
        const qint64 excesso = _tamanhoDaCauda - metade;
        const QString& primeiro = _cauda.front();
        const qint64 vivo = primeiro.size() - _deslocamento;
        if (excesso >= vivo) {
            _tamanhoDaCauda -= vivo;
            _cauda.pop_front();
            _deslocamento = 0;
        } else {
            _deslocamento += excesso;
            _tamanhoDaCauda -= excesso;
            // Never a second half at the start.
            if (_deslocamento < primeiro.size() && primeiro[_deslocamento].isLowSurrogate()) {
                ++_deslocamento;
                --_tamanhoDaCauda;
            }
        }
        _cortado = true;
    }
}

QString CapturaDeComando::cauda() const {
    QString t;
    t.reserve(_tamanhoDaJanela);
    for (const QString& p : _janela)
        t += p;
    return t.size() > 4'000 ? t.right(4'000) : t;
}

QString CapturaDeComando::toString() const {
    QString cauda;
    cauda.reserve(_tamanhoDaCauda);
    bool primeiro = true;
    for (const QString& p : _cauda) {
        cauda += primeiro ? QStringView(p).mid(_deslocamento) : QStringView(p);
        primeiro = false;
    }
    if (_cortado)
        return _cabeca + u"\n[... "_s + QString::number(_total) + u" caracteres no total; miolo cortado ...]\n"_s +
               cauda;
    return _cabeca + cauda;
}

namespace terminal {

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

qint64 silencioMaximoParaComandoMs(const QString& comando) {
    const QString c = comando.trimmed().toLower();
    static const QRegularExpression node(uR"(\bnode(?:\.exe)?\s+--check\b)"_s);
    static const QRegularExpression php(uR"(\bphp(?:\.exe)?\s+-l\b)"_s);
    static const QRegularExpression pyCompile(uR"(\bpython(?:3|\.exe)?\s+-m\s+py_compile\b)"_s);
    static const QRegularExpression pyC(uR"(\bpython(?:3|\.exe)?\s+-c\b)"_s);
    const bool checagem =
        node.match(c).hasMatch() || php.match(c).hasMatch() || pyCompile.match(c).hasMatch() ||
        (pyC.match(c).hasMatch() &&
         (c.contains(u"htmlparser"_s) || c.contains(u"ast.parse"_s) || c.contains(u"compile("_s)));
    return checagem ? 45'000 : 300'000;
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
        s.terminalCaiu = !r.erro.isEmpty();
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
    const qint64 silencio = terminal::silencioMaximoParaComandoMs(comando);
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
            saida.esperandoResposta = true;
            _esperando = processo;
            _comandoEsperando = comando;
            co_return saida;
        }
        // Stuck: interrupt the whole group, as Ctrl-C would.
        ::kill(-pid_t(processo->processId()), SIGINT);
        if (!co_await proc.waitForFinished(tresSegundos)) ::kill(-pid_t(processo->processId()), SIGKILL);
        saida.estourouOTempo = true;
        break;
    }
    anexar(saida.texto, processo->readAll());
    // A command killed by a signal ends with no code of its own: it did not succeed.
    if (!saida.estourouOTempo)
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

QCoro::Task<std::optional<SaidaDoComando>> Terminal::rodarNoShell(Zona zona, QString comando,
                                                                 std::optional<QString> pasta, QString escopo) {
    if (zona.cercaDaSinapse) {
        if (emSsh()) throw ErroDeEstado(idioma::t(QString::fromUtf16(kSoPastasDaSinapse)));
        if (pasta && !Permissoes::instance().dentroDaCerca(zona, *pasta))
            throw ErroDeEstado(idioma::t(QString::fromUtf16(kSoPastasDaSinapse)));
    }
    const QString limpo = comando.trimmed();
    const QString onde = pasta.value_or(QString()).trimmed();
    if (limpo.isEmpty()) co_return std::nullopt;
    QString aspas = onde;
    aspas.replace(u"'"_s, u"'\"'\"'"_s);
    const QString linha = onde.isEmpty() ? limpo : u"cd -- '"_s + aspas + u"' && "_s + limpo;
    const Capacidade porta = capacidade();
    co_await Permissoes::instance().exigirComando(zona, porta, linha, escopo);
    const std::optional<QString> pastaDoShell = onde.isEmpty() ? std::nullopt : std::optional<QString>(onde);
    co_return co_await _rodarLocal(zona, linha, limpo, pastaDoShell);
}

QCoro::Task<QString> Terminal::responderNoShell(Zona zona, QString texto, bool enter, QString escopo) {
    co_return co_await _responderLocal(std::move(zona), std::move(texto), enter, std::move(escopo));
}
