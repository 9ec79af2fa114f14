// The command runner of a terminal: the exit marker and its reading, the bounded capture
// of a run, what the model reads of it (the echo and the prompt dropped), the silence
// rule, and the runs themselves: typed into the local shell (terminal_shell.cpp), or one
// command over the SSH connection of an SSH terminal.

#include "core/terminal/terminal.h"

#include "core/base/depuracao.h"
#include "core/base/erros.h"
#include "core/base/relogio.h"
#include "core/checkpoints/checkpoints_comandos.h"
#include "core/checkpoints/snapshots_projeto.h"
#include "core/git/git_paralelo.h"
#include "core/permissoes/permissoes.h"
#include "core/terminal/terminal_entrega.h"
#include "core/terminal/terminal_estado.h"
#include "core/texto/contexto_interno.h"
#include "core/texto/idioma.h"
#include "core/texto/redator.h"

#include <QFileInfo>
#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace {

constexpr char16_t kSoPastasDaSinapse[] = u"A Zerudad só usa pastas locais liberadas.";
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

QString SaidaDoComando::textoDoComando() const {
    // Nothing was typed (a command over the SSH connection): no echo, no prompt, no screen.
    if (digitado.isEmpty()) return textoLimpo();
    return terminal::saidaSemEco(texto, digitado, marca);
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
    // A command of several lines gets its marker on a line of its own: a here-document's
    // closing word must stand alone on its line, and "$?" is the last line's status all the same.
    const QString separador = c.contains(u'\n') ? u"\n"_s : c.endsWith(u'&') ? u" "_s : u"; "_s;
    return c + separador + u"printf '\\n[lumora"_s + parteDoId +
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

bool pareceEsperandoResposta(const QString& bruto) {
    // The sequences a program draws its prompt with (a pager's erase to the line's end after
    // its ":") are no part of it.
    const QString texto = contexto_interno::limparControlesDeTerminal(bruto);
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

namespace {

// The length of the escape sequence starting at `i` (texto[i] is ESC), or 0 when none
// starts there: CSI (ESC [ … final byte), OSC (ESC ] … BEL or ESC \\), a charset selection
// (ESC ( B and the like) or a two-character sequence.
qsizetype sequenciaEm(QStringView t, qsizetype i) {
    if (i + 1 >= t.size()) return 0;
    const char16_t c = t[i + 1].unicode();
    if (c == u'[') {
        qsizetype j = i + 2;
        while (j < t.size() && t[j].unicode() >= 0x20 && t[j].unicode() <= 0x3f)
            ++j;
        while (j < t.size() && t[j].unicode() >= 0x20 && t[j].unicode() <= 0x2f)
            ++j;
        if (j < t.size() && t[j].unicode() >= 0x40 && t[j].unicode() <= 0x7e) return j + 1 - i;
        return 0;
    }
    if (c == u']') {
        for (qsizetype j = i + 2; j < t.size() && j < i + 4'096; ++j) {
            if (t[j] == u'\a') return j + 1 - i;
            if (t[j] == u'\x1b' && j + 1 < t.size() && t[j + 1] == u'\\') return j + 2 - i;
        }
        return 0;
    }
    if ((c == u'(' || c == u')' || c == u'#' || c == u'%') && i + 2 < t.size()) return 3;
    if (c >= 0x40 && c <= 0x7e) return 2;
    if (c == u'=' || c == u'>' || c == u'7' || c == u'8') return 2;
    return 0;
}

} // namespace

namespace {

// The echo of `alvo` starting at `inicio`: where it ends (after its line break), 0 when the
// text there is no such echo.
qsizetype ecoEm(QStringView t, QStringView alvo, qsizetype inicio) {
    qsizetype i = inicio, j = 0;
    // After a typed line break the shell may print a continuation prompt ("> ").
    qsizetype folgaDoPrompt = 0;
    while (j < alvo.size()) {
        if (i >= t.size()) return 0;
        const QChar esperado = alvo[j];
        if (esperado == u'\n') {
            // A typed line break is echoed as CR LF, or CR, or LF, maybe after the blank and
            // the sequences an editor writes at the end of a line.
            while (i < t.size() && t[i] != u'\n') {
                if (t[i] == u'\x1b') {
                    const qsizetype n = sequenciaEm(t, i);
                    if (n == 0) return 0;
                    i += n;
                } else if (t[i] == u'\r' || t[i] == u' ') {
                    ++i;
                } else {
                    break;
                }
            }
            if (i < t.size() && t[i] == u'\n') ++i;
            else if (i == 0 || t[i - 1] != u'\r') return 0;
            ++j;
            folgaDoPrompt = 64;
            continue;
        }
        const QChar c = t[i];
        if (c == esperado) {
            ++i;
            ++j;
            folgaDoPrompt = 0;
            continue;
        }
        // A tab is shown as the blanks up to the next tab stop.
        if (esperado == u'\t' && c == u' ') {
            while (i < t.size() && t[i] == u' ')
                ++i;
            ++j;
            continue;
        }
        if (c == u'\x1b') {
            const qsizetype n = sequenciaEm(t, i);
            if (n == 0) return 0;
            i += n;
            continue;
        }
        // A line editor that wraps a line at the screen's edge may go back to the line's
        // start and write its last character again.
        if (c == u'\r' && j > 0 && i + 1 < t.size() && t[i + 1] == alvo[j - 1] &&
            (alvo[j] != alvo[j - 1] || (i + 2 < t.size() && t[i + 2] == alvo[j]))) {
            i += 2;
            continue;
        }
        // What a line editor adds when it redraws or wraps a line.
        if (c == u'\r' || c == u'\n' || c == u'\b' || c == u'\a' || c == u' ') {
            ++i;
            continue;
        }
        if (folgaDoPrompt > 0) {
            --folgaDoPrompt;
            ++i;
            continue;
        }
        return 0;
    }
    // The rest of the echoed line: up to its line break, and the editor's sequences after it.
    while (i < t.size() && t[i] != u'\n') {
        if (t[i] == u'\x1b') {
            const qsizetype n = sequenciaEm(t, i);
            if (n == 0) return 0;
            i += n;
        } else if (t[i] == u'\r' || t[i] == u' ' || t[i] == u'\b') {
            ++i;
        } else {
            return 0;
        }
    }
    if (i >= t.size()) return i;
    ++i;
    while (i < t.size()) {
        if (t[i] == u'\r') {
            ++i;
        } else if (t[i] == u'\x1b') {
            const qsizetype n = sequenciaEm(t, i);
            if (n == 0) break;
            i += n;
        } else {
            break;
        }
    }
    return i;
}

} // namespace

qsizetype fimDoEco(const QString& texto, const QString& digitado) {
    QStringView alvo(digitado);
    while (!alvo.isEmpty() && (alvo.back() == u'\r' || alvo.back() == u'\n'))
        alvo.chop(1);
    if (alvo.isEmpty()) return 0;
    const QStringView t(texto);
    // A fresh shell's prompt (or what its start-up files print) may come first.
    const qsizetype ate = std::min<qsizetype>(t.size(), 8'192);
    for (qsizetype inicio = 0; inicio < ate; ++inicio) {
        if (t[inicio] != alvo[0]) continue;
        if (const qsizetype fim = ecoEm(t, alvo, inicio)) return fim;
    }
    return 0;
}

QString saidaSemEco(const QString& texto, const QString& digitado, const std::optional<QString>& marca) {
    qsizetype fim = fimDoEco(texto, digitado);
    // An echo the line editor redrew in a way not foreseen (none found, or one found to end
    // within a line: a wrap drawn in a way the reader did not follow) still ends with the
    // marker's status argument; the command's output starts on the next line.
    const bool noMeioDaLinha = fim > 0 && texto.at(fim - 1) != u'\n';
    if ((fim == 0 || noMeioDaLinha) && marca) {
        const QRegularExpression real(u"(?:^|\\r|\\n)\\[lumora id="_s + QRegularExpression::escape(*marca) +
                                          u" rc=-?\\d+\\]"_s,
                                      QRegularExpression::MultilineOption);
        const QRegularExpressionMatch m = real.match(texto);
        const QStringView antes = QStringView(texto).left(m.hasMatch() ? m.capturedStart() : texto.size());
        const qsizetype k = antes.lastIndexOf(u"\"$?\""_s);
        if (k >= fim) {
            const qsizetype quebra = antes.indexOf(u'\n', k);
            if (quebra >= 0) fim = quebra + 1;
        }
    }
    QString t = texto.mid(fim);
    if (marca) {
        const QRegularExpression linha(u"(?:^|\\r|\\n)\\[lumora id="_s + QRegularExpression::escape(*marca) +
                                           u" rc=-?\\d+\\]"_s,
                                       QRegularExpression::MultilineOption);
        const QRegularExpressionMatch m = linha.match(t);
        if (m.hasMatch()) t.truncate(m.capturedStart());
    }
    // Carriage returns as the screen shows them first: a progress line keeps its last state.
    QString limpo = contexto_interno::limparControlesDeTerminal(terminal_entrega::comoNaTela(t));
    while (!limpo.isEmpty() && limpo.back().isSpace())
        limpo.chop(1);
    return limpo;
}

} // namespace terminal

// ---- CapturaDeComando

void CapturaDeComando::write(const QString& pedaco) {
    if (pedaco.isEmpty()) return;
    _total += pedaco.size();
    // "rc=" may also straddle two chunks.
    const bool marca = pedaco.contains(u"rc="_s) || QString(_finalAnterior + pedaco.left(2)).contains(u"rc="_s);
    _finalAnterior = pedaco.right(2);
    if (aoVerMarca && marca) {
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

bool ehConfirmacaoSimples(const QString& texto) {
    static const QRegularExpression simples(u"^(?:|y|n|yes|no|s|sim|não|q|[0-9]+)$"_s,
                                            QRegularExpression::CaseInsensitiveOption);
    return simples.match(texto.trimmed()).hasMatch();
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
    AnfitriaoDosTerminais& anfitriao = _anfitriao();
    const QString semCerca = idioma::t(QString::fromUtf16(kSoPastasDaSinapse));
    if (zona.cercaDaSinapse) {
        if (emSsh()) throw ErroDeEstado(semCerca);
        if (!pasta || pasta->trimmed().isEmpty()) pasta = zona.primeiraPastaDaCerca();
        if (!anfitriao.permissoes().dentroDaCerca(zona, *pasta)) throw ErroDeEstado(semCerca);
    }
    const QString limpo = comando.trimmed();
    const QString onde = pasta.value_or(QString()).trimmed();
    if (limpo.isEmpty()) co_return std::nullopt;
    QString linha = limpo;
    if (!onde.isEmpty()) {
        QString aspas = onde;
        aspas.replace(u"'"_s, u"'\"'\"'"_s);
        linha = u"cd -- '"_s + aspas + u"' && "_s + limpo;
    }
    const Capacidade porta = capacidade();
    co_await anfitriao.permissoes().exigirComando(zona, porta, linha, escopo);
    anfitriao.checkpoints().validarEscopo(escopo);
    const std::optional<QString> pastaDoShell = onde.isEmpty() ? std::nullopt : std::optional<QString>(onde);
    co_return co_await _rodarNoShell(std::move(zona), linha, limpo, pastaDoShell, escopo);
}

namespace {

constexpr char16_t kSemCheckpoint[] =
    u"Não consegui guardar o estado do projeto antes deste comando: o que ele mudar não poderá ser desfeito.";
// The most of a failure's text a question or an error shows.
constexpr qsizetype kMotivoMaximo = 2'000;

// What a failed snapshot says, for a person: git's own message as it came (secrets
// redacted, bounded), a code of the git runner as its sentence.
QString motivoDoSnapshot(std::exception_ptr erro) {
    QString texto;
    try {
        std::rethrow_exception(erro);
    } catch (const FalhaGitParalelo& e) {
        texto = e.frase();
        if (!e.detalhe.trimmed().isEmpty()) texto += u' ' + e.detalhe.trimmed();
    } catch (const ErroDeEstado& e) {
        texto = e.mensagem();
    } catch (const PrazoDoGitEsgotado&) {
        texto = idioma::t(u"O Git não respondeu a tempo."_s);
    } catch (const std::exception& e) {
        texto = QString::fromUtf8(e.what());
    }
    texto = RedatorDeSegredos::redigir(texto.trimmed());
    if (texto.size() > kMotivoMaximo) texto = texto.left(kMotivoMaximo) + u'…';
    return texto.isEmpty() ? idioma::t(u"O Git não disse por quê."_s) : texto;
}

} // namespace

QCoro::Task<Terminal::AntesDoComando> Terminal::_checkpointAntes(Zona zona, QString pasta, QString escopo,
                                                                 QString linha) {
    AnfitriaoDosTerminais& anfitriao = _anfitriao();
    std::optional<SnapshotDoProjeto> snapshot;
    std::exception_ptr falhou;
    const bool remoto = emSsh();
    try {
        if (remoto) {
            const std::shared_ptr<ClienteSsh> cliente = clienteSsh();
            snapshot = co_await SnapshotsProjeto::antesDeComandoRemoto(anfitriao, cliente, pasta);
        } else {
            snapshot = co_await SnapshotsProjeto::antesDeComandoLocal(anfitriao, pasta);
        }
    } catch (const EdicaoEncerrada&) {
        throw;
    } catch (const std::exception&) {
        falhou = std::current_exception();
    }
    if (falhou) {
        // A folder that is not there has nothing a command could run in.
        if (!remoto && !QFileInfo(pasta.trimmed()).isDir()) std::rethrow_exception(falhou);
        const QString motivo = motivoDoSnapshot(falhou);
        // A command of a turn that keeps no command checkpoint loses nothing without it.
        if (!anfitriao.checkpoints().guardaComandosDe(escopo)) {
            depuracao::escrever(u"[terminal] snapshot falhou fora de um escopo de checkpoint: "_s + motivo);
            co_return AntesDoComando{std::nullopt, motivo};
        }
        // Running without the snapshot is the person's call, asked every time whatever the
        // terminal's door allows: what the command changes then has no undo.
        const QString pedido = linha + u"\n\n"_s + idioma::t(u"O que falhou: "_s) + motivo;
        bool aceito = true;
        try {
            co_await anfitriao.permissoes().exigirConfirmacao(zona, capacidade(), pedido,
                                                              QString::fromUtf16(kSemCheckpoint), true);
        } catch (const SemPermissao&) {
            aceito = false;
        }
        if (!aceito)
            throw ErroDeEstado(
                idioma::t(u"O comando não rodou: não consegui guardar o estado do projeto antes "
                          u"dele e rodar sem desfazer não foi aceito. O que falhou: "_s) +
                motivo);
        co_return AntesDoComando{std::nullopt, motivo};
    }
    const QString id = snapshot ? snapshot->id : QString();
    std::optional<TicketDeComando> ticket =
        co_await anfitriao.checkpoints().antes(id, escopo, pasta, snapshot);
    co_return AntesDoComando{std::move(ticket), QString()};
}

QCoro::Task<QString> Terminal::responder(Zona zona, QString texto, bool enter, QString escopo) {
    co_return co_await _responderNoShell(std::move(zona), std::move(texto), enter, std::move(escopo));
}
