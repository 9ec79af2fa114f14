/*
 * Answers two search tools: one finds lines by text or regular expression, the other finds files
 * by glob. A content search is read from the call's JSON into one Busca, validated in procurar and
 * handed to an engine: grep over the SSH terminal, ripgrep as a child process, or a folder walker.
 * The first two return nullopt when they could not answer, and the walker then runs, while a list,
 * even an empty one, is final. The glob search works the same way, with find on the server and the
 * project's file search as its fallback.
 */
#include "core/ferramentas/corpos_busca.h"

#include "core/base/erros.h"
#include "core/base/relogio.h"
#include "core/ferramentas/corpos_arquivos.h"
#include "core/ferramentas/ferramentas.h"
#include "core/nucleo/cerca.h"
#include "core/nucleo/leitura_limitada.h"
#include "core/nucleo/processo.h"
#include "core/permissoes/permissoes.h"
#include "core/projetos/arquivos_do_projeto.h"
#include "core/terminal/terminal.h"
#include "core/texto/idioma.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>

using namespace Qt::StringLiterals;
namespace arquivos = arquivos_do_projeto;

namespace {

// Depth counts from the search root, which is 0; the walker drops a folder at depth 41 without
// listing it.
constexpr int kProfundidadeMaxima = 40;
constexpr int kArquivosExaminados = 20'000;
// Exactly 2 MiB (2 * 1024 * 1024); only the walker applies it, and a file of exactly this size is
// still read.
constexpr qint64 kMaiorArquivo = 2'097'152;
constexpr qsizetype kMaiorLinha = 600;
constexpr qint64 kPrazoDoRgMs = 30'000;
// Bytes of one line of ripgrep's output kept before it is cut.
constexpr qint64 kLinhaMaximaDoRg = 1 << 20;
// Tied to the "head -n 200" in comandoDeEncontrarNoServidor and to the number in the notice text:
// the three have to change together.
constexpr int kMaximoDoFind = 200;

// One content search as asked for. The defaults mean a case-sensitive, literal search over files
// of any name; an empty padraoArquivo means no file filter.
struct Busca {
    QString texto;
    QString pasta;
    bool diferenciar = true;
    bool regex = false;
    qint64 limite = 100;
    QString padraoArquivo;
};

// Trailing white space goes first, which also removes the carriage return of a CRLF line. A line
// of 650 characters comes back as its first 600 plus the ellipsis, so the result can reach 601.
QString cortarLinha(QString linha) {
    while (!linha.isEmpty() && linha.back().isSpace())
        linha.chop(1);
    return linha.size() > kMaiorLinha ? linha.left(kMaiorLinha) + u"…"_s : linha;
}

// Only a JSON true counts: a missing field, null, 1 or the string "true" all give false.
bool verdadeiroJson(const Json* v) {
    return v && v->is_boolean() && v->get<bool>();
}

// The live SSH terminal of the conversation that runs the commands, or none.
std::shared_ptr<Terminal> terminalSshDe(const ChamadaDeFerramenta& c) {
    const auto terminal = c.servicos->terminais().de(c.executor->conversaDeExecucao(c.conversaId));
    if (!terminal || !terminal->emSsh() || !terminal->conectado()) return nullptr;
    return terminal;
}

// The output lines of one command on the SSH terminal; none when it gave no answer.
QCoro::Task<std::optional<QStringList>> rodarNoServidor(const ChamadaDeFerramenta& c, QString pasta,
                                                        QString comando) {
    // The path is confined first so that the permission is asked for the resolved folder, the same
    // one the command later runs in.
    const QString resolvido = arquivos::confinar(c.zona, pasta, c.projeto);
    co_await c.servicos->permissoes().exigir(c.zona, Capacidade::arquivos, resolvido);
    // Looked up after the permission wait, so the connection state tested is the current one and
    // not the one from before the wait.
    const auto terminal = terminalSshDe(c);
    if (!terminal) co_return std::nullopt;
    const std::optional<QString> naPasta = resolvido;
    const auto saida = co_await terminal->rodar(c.zona, comando, naPasta, c.turnoId);
    // Codes 0 and 1, or a missing code, go on to the text check. From 2 upwards the command counts
    // as unanswered.
    if (!saida || (saida->codigo && *saida->codigo > 1)) co_return std::nullopt;
    const QString texto = saida->textoDoComando();
    // Blank output is also "no answer", so a server search without hits sends the caller on to its
    // fallback instead of ending with an empty list.
    if (texto.trimmed().isEmpty()) co_return std::nullopt;
    co_return texto.split(u'\n');
}

QCoro::Task<std::optional<QStringList>> procurarNoServidor(const ChamadaDeFerramenta& c, Busca b) {
    const QString comando =
        ferramentas::comandoDeBuscaNoServidor(b.diferenciar, b.limite, b.padraoArquivo, b.regex, b.texto);
    const auto linhas = co_await rodarNoServidor(c, b.pasta, comando);
    if (!linhas) co_return std::nullopt;
    QStringList achados;
    for (const QString& l : *linhas) {
        const QString t = l.trimmed();
        // A grep hit looks like "./src/a.cpp:12:text"; a line without a colon cannot be one and is
        // dropped.
        if (t.isEmpty() || !t.contains(u':')) continue;
        achados << t;
        if (achados.size() >= b.limite) break;
    }
    co_return achados;
}

// Gives nullopt when ripgrep is absent, the start is not a folder or the process does not start,
// and procurar then uses the walker. A ripgrep run that ends with an error throws instead, so no
// second engine hides the message.
QCoro::Task<std::optional<QStringList>> procurarComRg(const ChamadaDeFerramenta& c,
                                                      std::optional<Projeto> projeto, Busca b) {
    // Not installed: the walker answers instead, and asks the door itself.
    const QString programa = c.executor->comandoRg;
    // A bare name is looked up in the PATH; the second test accepts a path that points straight at
    // an executable file.
    if (QStandardPaths::findExecutable(programa).isEmpty() && !QFileInfo(programa).isExecutable())
        co_return std::nullopt;
    const QString raiz = c.servicos->projetos().resolver(c.zona, b.pasta, projeto, true);
    // The listing applies the file door and the fence, and fails for a missing folder.
    const QList<arquivos::ItemArquivo> conferida = co_await arquivos::listar(c.zona, b.pasta, projeto, true);
    Q_UNUSED(conferida)
    if (!QFileInfo(raiz).isDir()) co_return std::nullopt;

    // Every hit becomes one line of path, line, column and text, with no heading and no color
    // codes to strip. "--hidden" adds the dot files that ripgrep skips by default.
    QStringList argumentos{u"--line-number"_s, u"--column"_s, u"--no-heading"_s,
                           u"--color"_s,       u"never"_s,    u"--hidden"_s};
    // Without this flag ripgrep reads the text as an expression, and "a.b" would also find "axb".
    if (!b.regex) argumentos << u"--fixed-strings"_s;
    if (!b.diferenciar) argumentos << u"--ignore-case"_s;
    // "**/" keeps ripgrep out of these folders at any depth, not only under the start.
    for (const QString& nome : arquivos::pastasIgnoradas())
        argumentos << u"--glob"_s << u"!**/"_s + nome + u"/**"_s;
    if (!b.padraoArquivo.isEmpty()) argumentos << u"--glob"_s << b.padraoArquivo;
    // "--" ends the options, so a text such as "-v" is searched for and not obeyed. The explicit
    // "." makes ripgrep search the working folder, set to raiz below, rather than its standard
    // input.
    argumentos << u"--"_s << b.texto << u"."_s;

    // Released from the event loop: the coroutine may end inside one of its signals.
    nucleo::Pedido pedido;
    pedido.programa = programa;
    pedido.argumentos = argumentos;
    pedido.pasta = raiz;
    std::shared_ptr<nucleo::Processo> processo(new nucleo::Processo(std::move(pedido)),
                                               [](nucleo::Processo* p) { p->deleteLater(); });
    QStringList achados;
    // Shared by the signal handler, consumir and the code after the wait: once true, no further
    // line is taken.
    bool noLimite = false;
    // Bytes of a line whose end has not arrived yet, carried from one block to the next.
    QByteArray resto;
    // Splits the stream into lines across block borders: "a.c:1:1:fo" followed by "o\nb.c" yields
    // "a.c:1:1:foo" and keeps "b.c" for later. Joining happens on bytes, before decoding, so a
    // UTF-8 character cut between two blocks stays whole.
    auto consumir = [&](const QByteArray& bloco, bool fim) {
        resto += bloco;
        qsizetype inicio = 0;
        for (qsizetype i = resto.indexOf('\n'); i >= 0 && !noLimite; i = resto.indexOf('\n', inicio)) {
            const QString linha = QString::fromUtf8(resto.mid(inicio, i - inicio));
            inicio = i + 1;
            if (linha.trimmed().isEmpty()) continue;
            achados << cortarLinha(linha);
            noLimite = achados.size() >= b.limite;
        }
        // Drops all the consumed lines in one go; inicio is the first byte after the last line
        // taken.
        resto.remove(0, inicio);
        // A line without end (a minified file) is cut where it stands, not kept growing.
        if (!noLimite && resto.size() > kLinhaMaximaDoRg) {
            achados << cortarLinha(QString::fromUtf8(resto.left(kLinhaMaximaDoRg)));
            resto.clear();
            noLimite = achados.size() >= b.limite;
        }
        // The last line may lack its newline, and only the closing call with fim set can know that
        // nothing more will follow.
        if (fim && !noLimite && !resto.trimmed().isEmpty()) {
            achados << cortarLinha(QString::fromUtf8(resto));
            noLimite = achados.size() >= b.limite;
        }
    };
    // Lines are taken as they arrive and the wait is for the end of the process: a wait for
    // more output would sit out its whole timeout after ripgrep's last line.
    QObject::connect(processo.get(), &nucleo::Processo::saidaPronta, processo.get(), [&] {
        if (noLimite) return;
        consumir(processo->ler(nucleo::CanalDoFilho::Saida, kLinhaMaximaDoRg), false);
        // Enough hits: killing ripgrep here ends the wait below early instead of letting it read
        // the rest of the tree.
        if (noLimite) processo->matar();
    });
    if (!co_await processo->iniciar()) co_return std::nullopt;
    const bool noPrazo = co_await processo->esperarFim(kPrazoDoRgMs);
    // The handler refers to locals of this coroutine and would also compete with the reads below,
    // so it is cut off before the next wait lets the event loop run.
    QObject::disconnect(processo.get(), &nucleo::Processo::saidaPronta, processo.get(), nullptr);
    // Past the deadline, or stopped at the limit: the whole tree goes.
    co_await processo->parar(200, 3000);
    // A search that ran out of time is not an error: the hits gathered so far are returned.
    if (noLimite || !noPrazo) co_return achados;
    // Output that arrived with no signal handled for it is still in the process's buffer and is
    // drained here, block by block.
    while (!noLimite && processo->disponivel(nucleo::CanalDoFilho::Saida) > 0)
        consumir(processo->ler(nucleo::CanalDoFilho::Saida, kLinhaMaximaDoRg), false);
    consumir({}, true);
    if (noLimite) co_return achados;
    // ripgrep exits with 0 for hits, 1 for none and 2 for an error. Only the last one throws, with
    // its own message when it wrote one, and the hits already gathered are then dropped.
    if (processo->saiuNormalmente() && processo->codigoDeSaida() > 1) {
        const QString erro = QString::fromUtf8(processo->ler(nucleo::CanalDoFilho::Erro, 4096)).trimmed();
        throw ErroDeEstado(erro.isEmpty() ? u"O ripgrep recusou a busca."_s : erro);
    }
    co_return achados;
}

// The door is asked once, for the search's root; every folder and file under it is then
// only checked to stay inside the project (a link leading out is skipped).
QCoro::Task<QStringList> procurarComAndarilho(const ChamadaDeFerramenta& c, std::optional<Projeto> projeto,
                                              Busca b) {
    const QString raiz = arquivos::confinar(c.zona, b.pasta, projeto);
    co_await c.servicos->permissoes().exigir(c.zona, Capacidade::arquivos, raiz);
    const auto opcoes =
        b.diferenciar ? QRegularExpression::NoPatternOption : QRegularExpression::CaseInsensitiveOption;
    // Left empty in a literal search, where the text may not be a valid expression and the object
    // is not used.
    const QRegularExpression expressao(b.regex ? b.texto : QString(), opcoes);
    // The glob is matched against the path relative to the root and ignores case, whatever the
    // search itself does about case.
    const std::optional<QRegularExpression> filtro =
        b.padraoArquivo.isEmpty()
            ? std::nullopt
            : std::optional(QRegularExpression(arquivos::regexDeGlob(b.padraoArquivo),
                                               QRegularExpression::CaseInsensitiveOption));
    const QString agulha = b.diferenciar ? b.texto : b.texto.toLower();
    // "\r\n" has to come first: otherwise a CRLF would count as two breaks and the line numbers
    // would run ahead.
    static const QRegularExpression quebra(u"\r\n|\r|\n"_s);
    const QStringList& ignoradas = arquivos::pastasIgnoradas();

    QStringList achados;
    // Folders still to visit with their depth. Taking from the end makes the walk depth-first
    // without recursion, so a deep tree costs list entries and not nested coroutines.
    QList<std::pair<QString, int>> pilha{{raiz, 0}};
    int examinados = 0;
    while (!pilha.isEmpty() && achados.size() < b.limite) {
        const auto [pasta, profundidade] = pilha.takeLast();
        if (profundidade > kProfundidadeMaxima) continue;
        const QList<arquivos::ItemArquivo> itens = co_await arquivos::listar(c.zona, pasta, projeto, false);
        for (const arquivos::ItemArquivo& item : itens) {
            if (achados.size() >= b.limite || examinados >= kArquivosExaminados) break;
            if (item.pasta) {
                // Only subfolders are tested, so a search that starts inside an ignored folder
                // still looks through it.
                if (!ignoradas.contains(item.nome, Qt::CaseInsensitive))
                    pilha.append({item.caminho, profundidade + 1});
                continue;
            }
            // Counted before the size and glob tests, so files that are passed over use up the
            // budget too.
            ++examinados;
            if (item.tamanho > kMaiorArquivo) continue;
            const QString relativo = ferramentas::relativoNaBuscaParaTeste(item.caminho, raiz);
            if (filtro && !filtro->match(relativo).hasMatch()) continue;
            QString conteudo;
            try {
                const QString dentro = arquivos::confinar(c.zona, item.caminho, projeto);
                conteudo = co_await arquivos::ler(c.zona, dentro, projeto, false);
            } catch (...) {
                // A file that is outside the project or cannot be read is passed over, and the
                // walk goes on with the next one.
                continue;
            }
            const QStringList linhas = conteudo.split(quebra);
            for (qsizetype n = 0; n < linhas.size() && achados.size() < b.limite; ++n) {
                const QString& linha = linhas[n];
                qsizetype coluna = -1;
                if (b.regex) {
                    const auto m = expressao.match(linha);
                    if (m.hasMatch()) coluna = m.capturedStart();
                }
                // Also reached in regex mode when the expression misses the line, which is then
                // tried as plain text: for "a+b" the line "x = a+b" has no regex match but is
                // found at index 4, reported as column 5.
                if (coluna < 0) coluna = (b.diferenciar ? linha : linha.toLower()).indexOf(agulha);
                if (coluna < 0) continue;
                // Indexes start at 0 and the report at 1: n = 11 and coluna = 4 give
                // "src/a.cpp:12:5: " and the line.
                achados << relativo + u':' + QString::number(n + 1) + u':' + QString::number(coluna + 1) +
                               u": "_s + cortarLinha(linha);
            }
        }
    }
    co_return achados;
}

// Rejects an empty text or a broken expression before any engine starts, then picks the engine by
// where the project lives. A project for which naRede() is true skips ripgrep and goes straight to
// the walker.
QCoro::Task<QStringList> procurar(const ChamadaDeFerramenta& c, Busca b) {
    if (b.texto.isEmpty()) throw ErroDeEstado(u"Informe o texto da busca."_s);
    if (b.regex) {
        // This checks Qt's syntax only. ripgrep has its own, so it may still refuse an expression
        // that passes here, and procurarComRg then throws.
        const QRegularExpression teste(b.texto, b.diferenciar ? QRegularExpression::NoPatternOption
                                                              : QRegularExpression::CaseInsensitiveOption);
        if (!teste.isValid()) throw ErroDeEstado(teste.errorString());
    }
    std::optional<Projeto> projeto = c.projeto;
    if (!projeto && !c.zona.cercaDaSinapse) projeto = c.servicos->projetos().atual(c.zona);
    if (projeto && projeto->remoto()) {
        if (auto achados = co_await procurarNoServidor(c, b)) co_return *achados;
    } else if (!projeto || !projeto->naRede()) {
        if (auto achados = co_await procurarComRg(c, projeto, b)) co_return *achados;
    }
    co_return co_await procurarComAndarilho(c, projeto, b);
}

// The call is taken by value so that it lives in this coroutine's frame; the engines hold only a
// reference to it while they are awaited.
QCoro::Task<Acao> buscarArquivos(ChamadaDeFerramenta c) {
    Busca b;
    b.texto = ferramentas::argumentoObrigatorio(c.argumentos, "texto");
    // The folder comes from the argument, else from the call's project, else from the working
    // folder. A JSON null counts as absent.
    if (const Json* caminho = json::campo(c.argumentos, "caminho"); caminho && !caminho->is_null())
        b.pasta = json::formaDeTexto(*caminho);
    else if (c.projeto)
        b.pasta = c.projeto->caminho;
    else
        b.pasta = c.servicos->projetos().pastaDeTrabalhoDe(c.zona, c.projeto);
    b.regex = verdadeiroJson(json::campo(c.argumentos, "regex"));
    const Json* diferenciar = json::campo(c.argumentos, "diferenciar_maiusculas");
    // The opposite default of "regex": only a JSON false turns case sensitivity off.
    b.diferenciar = !(diferenciar && diferenciar->is_boolean() && !diferenciar->get<bool>());
    if (const Json* p = json::campo(c.argumentos, "padrao_arquivo"); p && !p->is_null())
        b.padraoArquivo = json::formaDeTexto(*p).trimmed();
    b.limite = ferramentas::limitado(json::campo(c.argumentos, "limite"), 1, 500, 100);
    const QStringList achados = co_await procurar(c, b);
    // Finding nothing is still ok = true; failures leave this function as exceptions.
    co_return Acao{.nome = c.ferramenta->nome,
                   .ok = true,
                   .rotulo = idioma::t(u"Buscou por "_s) + b.texto,
                   .saida = achados.isEmpty() ? u"Nada encontrado."_s : achados.join(u'\n'),
                   .detalhe = b.pasta};
}

QCoro::Task<Acao> encontrarArquivos(ChamadaDeFerramenta c) {
    const QString padrao = ferramentas::argumentoObrigatorio(c.argumentos, "padrao");
    std::optional<QString> pasta;
    if (const Json* v = json::campo(c.argumentos, "caminho"); v && !v->is_null())
        pasta = json::formaDeTexto(*v);
    std::optional<Projeto> projeto = c.projeto ? c.projeto : c.servicos->projetos().atual(c.zona);
    std::optional<QStringList> caminhos;
    QString aviso;
    if (projeto && projeto->remoto()) {
        const QString inicio = pasta.value_or(projeto->caminho);
        // rodarNoServidor confines the path with the call's own project, so the copy carries the
        // one chosen above, which may be the current project.
        ChamadaDeFerramenta noProjeto = c;
        noProjeto.projeto = projeto;
        const QString comando = ferramentas::comandoDeEncontrarNoServidor(padrao);
        if (auto linhas = co_await rodarNoServidor(noProjeto, inicio, comando)) {
            QStringList lista;
            for (const QString& l : *linhas)
                if (!l.trimmed().isEmpty() && lista.size() < kMaximoDoFind) lista << l.trimmed();
            caminhos = lista;
            if (lista.size() >= kMaximoDoFind)
                aviso = u"Parei nos primeiros 200 arquivos; há mais. Aponte um caminho mais fundo ou um "
                        u"padrão mais "
                        u"estreito."_s;
        }
    }
    // Runs for a project that is not remote, and for a remote one whose server gave no answer; the
    // search's own notice then replaces aviso.
    if (!caminhos) {
        const arquivos::ArquivosEncontrados r = co_await arquivos::encontrar(c.zona, padrao, pasta, projeto);
        caminhos = r.caminhos;
        aviso = r.aviso;
    }
    QString saida =
        caminhos->isEmpty() ? u"Nenhum arquivo casa com \""_s + padrao + u'"' : caminhos->join(u'\n');
    if (!aviso.isEmpty()) saida += u"\n[BUSCA INCOMPLETA] "_s + aviso;
    QString rotulo =
        idioma::t(u"Encontrou "_s) + QString::number(caminhos->size()) + idioma::t(u" para "_s) + padrao;
    if (!aviso.isEmpty()) rotulo += idioma::t(u" (busca cortada)"_s);
    co_return Acao{
        .nome = c.ferramenta->nome, .ok = true, .rotulo = rotulo, .saida = saida, .detalhe = padrao};
}

} // namespace

namespace ferramentas {

QString comandoDeBuscaNoServidor(bool diferenciarMaiusculas, qint64 limite, const QString& padraoArquivo,
                                 bool regex, const QString& texto) {
    QStringList exclusoes;
    for (const QString& nome : arquivos::pastasIgnoradas())
        exclusoes << u"--exclude-dir="_s + terminal::aspasDeShell(nome);
    QString r = u"timeout 60 grep -rnI"_s + (regex ? u"E"_s : u"F"_s) +
                (diferenciarMaiusculas ? QString() : u"i"_s) + u' ' + exclusoes.join(u' ');
    if (!padraoArquivo.isEmpty()) r += u" --include="_s + terminal::aspasDeShell(padraoArquivo);
    // Keeps the count usable for other callers as well: 0 becomes 1 and 900 becomes 500.
    return r + u" -- "_s + terminal::aspasDeShell(texto) + u" . 2>/dev/null | head -n "_s +
           QString::number(std::clamp<qint64>(limite, 1, 500));
}

GlobParaFind traduzirGlobParaFind(const QString& padrao) {
    QString p = padrao.trimmed();
    p.replace(u'\\', u'/');
    while (p.startsWith(u"./"_s))
        p.remove(0, 2);
    QStringList partes = p.split(u'/');
    QStringList pasta;
    // The last part always stays behind as the pattern, so "src/main.cpp" looks for main.cpp in
    // ./src. Only * and ? stop the loop; a part with brackets is taken as a plain folder name.
    while (partes.size() >= 2 && !partes.first().contains(u'*') && !partes.first().contains(u'?'))
        pasta << partes.takeFirst();
    GlobParaFind r;
    r.pasta = pasta.isEmpty() ? u"."_s : u"./"_s + pasta.join(u'/');
    QString resto = partes.join(u'/');
    while (resto.startsWith(u"**/"_s))
        resto.remove(0, 3);
    // find's -name sees only the last component of a path; a pattern with a slash needs -path.
    r.caminhoInteiro = resto.contains(u'/');
    r.padrao = r.caminhoInteiro ? u"*/"_s + resto.replace(u"**/"_s, u"*/"_s) : resto;
    return r;
}

QString comandoDeEncontrarNoServidor(const QString& padrao) {
    const GlobParaFind g = traduzirGlobParaFind(padrao);
    QStringList nomes;
    for (const QString& nome : arquivos::pastasIgnoradas())
        nomes << u"-name "_s + terminal::aspasDeShell(nome);
    // Ignored folders are pruned, so find does not enter them. The explicit -print belongs to the
    // right side of -o only; without it find would print the pruned folders as well.
    return u"timeout 60 find "_s + terminal::aspasDeShell(g.pasta) + u" \\( "_s + nomes.join(u" -o "_s) +
           u" \\) -prune -o -type f "_s + (g.caminhoInteiro ? u"-path"_s : u"-name"_s) + u' ' +
           terminal::aspasDeShell(g.padrao) + u" -print 2>/dev/null | head -n 200"_s;
}

QString relativoNaBuscaParaTeste(const QString& caminho, const QString& pasta) {
    const std::optional<QString> relativo = nucleo::Cerca::abaixo(pasta, caminho, nucleo::grafiaDe(pasta));
    // "." means that caminho is the folder itself, and the full path says more than a dot.
    return relativo && *relativo != u"." ? *relativo : caminho;
}

} // namespace ferramentas

namespace corpos_busca {

void registrar(Ferramentas& executor) {
    executor.registrar(u"buscar_arquivos"_s, &buscarArquivos);
    executor.registrar(u"encontrar_arquivos"_s, &encontrarArquivos);
}

} // namespace corpos_busca
