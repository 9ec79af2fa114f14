/*
 * Fetches the text of one project file, or builds a bounded list of a project's files with symbol
 * names, choosing a route by where the project lives: local disk, SFTP or network folder. Local
 * work is handed to the project index and the local reader. On the remote routes a step passes the
 * permission check first, then runs against one shared time budget, and over SFTP the real paths
 * given by the server are checked too. The walk goes breadth first and stops at fixed limits.
 * Finished remote maps go into a process-wide list that later calls look in first.
 */
#include "core/indice/mencoes_do_projeto.h"

#include "core/base/erros.h"
#include "core/base/espera_com_prazo.h"
#include "core/base/json.h"
#include "core/base/relogio.h"
#include "core/indice/inteligencia_projeto.h"
#include "core/indice/leitor_referencias_local.h"
#include "core/nucleo/cerca.h"
#include "core/pasta_rede/cliente_de_pasta.h"
#include "core/permissoes/permissoes.h"
#include "core/ssh/canal_sftp.h"
#include "core/ssh/cliente_ssh.h"
#include "core/terminal/terminal.h"
#include "core/texto/caminhos_publicaveis.h"

#include <QCoro/QCoroFuture>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace MencoesDoProjeto {

namespace {

// Being [[noreturn]], it lets a caller refuse a null pointer and use that pointer on the next line
// without an else branch.
[[noreturn]] void recusar(const char* codigo) {
    throw json::ErroDeFormato(codigo);
}

// The budget of one read or map.
class Prazo {
public:
    // The clock starts with the object, so it is built just before the remote work it limits.
    // QElapsedTimer is used rather than the wall clock, which can be set back or forward in the
    // middle of a read.
    explicit Prazo(qint64 ms) : _ms(ms) { _relogio.start(); }
    // Fails with "reference_timeout" when nothing is left.
    qint64 restante() const {
        // A caller never receives zero or a negative number: with a budget of 5000 ms and 5000 ms
        // gone, r is 0 and this throws, so the result can go straight to a call that takes a time
        // limit.
        const qint64 r = _ms - _relogio.elapsed();
        if (r <= 0) throw ErroDePrazo(u"reference_timeout"_s);
        return r;
    }
    // Asks the same question as restante without throwing, for the walk, which ends early and
    // keeps what it has.
    bool esgotado() const { return _ms - _relogio.elapsed() <= 0; }
    // A step that takes longer than what was left when it began fails with the time-out.
    template <typename T> QCoro::Task<T> fazer(QCoro::Task<T> passo) const {
        // QCoro tasks start eagerly, so the step is already under way when it arrives here; what
        // is limited is the wait for it. An empty optional means that the wait ran out.
        std::optional<T> r = co_await espera_com_prazo::comPrazo(std::move(passo), restante());
        if (!r) throw ErroDePrazo(u"reference_timeout"_s);
        co_return std::move(*r);
    }
    QCoro::Task<> fazer(QCoro::Task<> passo) const {
        // There is no optional of void, so the step is wrapped in a task that yields true and goes
        // through the template above. The lambda captures nothing on purpose: it is destroyed at
        // the end of this statement, while a by-value parameter lives on in the coroutine's frame.
        auto comValor = [](QCoro::Task<> p) -> QCoro::Task<bool> {
            co_await std::move(p);
            co_return true;
        }(std::move(passo));
        co_await fazer<bool>(std::move(comValor));
    }

private:
    // The whole budget in milliseconds, not what is left of it.
    qint64 _ms;
    QElapsedTimer _relogio;
};

// True for a network folder whose path begins with a drive letter, as in C:\app. An SSH project
// never qualifies, so its paths keep forward slashes.
bool estilioWindows(const Projeto& p) {
    static const QRegularExpression unidade(u"^[A-Za-z]:"_s);
    return p.naRede() && unidade.match(p.caminho).hasMatch();
}

QString juntar(const Projeto& p, const QString& pasta, const QString& relativo) {
    if (relativo.isEmpty()) return pasta;
    if (estilioWindows(p)) {
        QString base = pasta;
        while (base.endsWith(u'\\') || base.endsWith(u'/')) base.chop(1);
        return base + u'\\' + QString(relativo).replace(u'/', u'\\');
    }
    QString base = pasta;
    while (base.size() > 1 && base.endsWith(u'/')) base.chop(1);
    // The root keeps its single slash in the trimming above, so another separator would give //etc
    // instead of /etc.
    if (base == u"/"_s) return base + relativo;
    return base + u'/' + relativo;
}

// An empty id yields the default zone, not a zone bound to a conversation with an empty name.
Zona zonaDa(const QString& conversaId) {
    return conversaId.isEmpty() ? Zona{} : Zona{}.comConversa(conversaId);
}

QCoro::Task<> exigirLeituraSftp(AnfitriaoDasMencoes& anfitriao, QString conversaId, QString caminho) {
    const Zona zona = zonaDa(conversaId);
    // The permission may take time to be granted, so the fence is asked after that wait and judges
    // by the state at that moment. Both have to pass; failing the fence is a refusal of its own.
    co_await anfitriao.permissoes().exigir(zona, Capacidade::arquivos, caminho);
    if (!anfitriao.permissoes().dentroDaCerca(zona, caminho)) recusar("reference_outside_project");
}

// The SSH connection of the conversation's terminal, when it reaches exactly the
// project's host, user and port.
std::shared_ptr<ClienteSsh> abrirSftp(AnfitriaoDasMencoes& anfitriao, const Projeto& projeto,
                                      const QString& conversaId) {
    // Gives null rather than throwing because its callers differ: ler turns null into
    // "project_disconnected", mapear into no map at all.
    if (Permissoes::naCercaDaSinapse(zonaDa(conversaId))) return nullptr;
    const std::shared_ptr<Terminal> t = anfitriao.terminais().porId(conversaId);
    if (!t) return nullptr;
    const std::shared_ptr<ClienteSsh> c = t->clienteSsh();
    if (!c || !c->aberto() || t->host != projeto.host || t->usuario != projeto.usuario || t->porta != projeto.porta)
        return nullptr;
    return c;
}

// The same terminal still holds that connection.
void conferirTerminal(AnfitriaoDasMencoes& anfitriao, const QString& conversaId,
                      const std::shared_ptr<ClienteSsh>& cliente) {
    // Compares the client object itself, not the address it reaches, so a terminal that now holds
    // another client is refused even for the same server. It runs after the reading, before the
    // result is handed out.
    const std::shared_ptr<Terminal> t = anfitriao.terminais().porId(conversaId);
    if (!t || t->clienteSsh() != cliente || !cliente->aberto()) recusar("project_disconnected");
}

QCoro::Task<QString> lerNaRede(AnfitriaoDasMencoes& anfitriao, Projeto projeto, QString conversaId,
                               QString caminho, const Prazo& prazo) {
    // The budget is held by reference, so the caller has to keep it alive until this task ends;
    // both callers await it directly.
    const std::shared_ptr<ClienteDePasta> cliente = anfitriao.pastasEmRede().de(projeto);
    if (!cliente) recusar("project_disconnected");
    const QString junto = juntar(projeto, projeto.caminho, caminho);
    const Zona zona = zonaDa(conversaId);
    QCoro::Task<> exigida = anfitriao.permissoes().exigir(zona, Capacidade::arquivos, junto);
    co_await prazo.fazer(std::move(exigida));
    // The device client takes the remaining time as an argument instead of being wrapped in fazer.
    // The project folder goes along as the boundary of the read.
    const QByteArray bytes = co_await cliente->lerBytes(junto, kMaiorArquivo, prazo.restante(), projeto.caminho);
    co_return QString::fromUtf8(bytes);
}

// A finished map with the moment it was stored, in milliseconds since the epoch.
struct Guardado {
    qint64 em = 0;
    MapaDoProjeto mapa;
};
// Insertion-ordered: the oldest stored goes first.
QList<std::pair<QString, Guardado>>& mapasGuardados() {
    // One list for the whole process, with no lock, so its users have to stay on one thread. It is
    // small enough (kMapasGuardados) for a linear search.
    static QList<std::pair<QString, Guardado>> m;
    return m;
}

// A file over SFTP: the joined path passed by the fence before the server is asked, the
// channel's one guarded reference read (real target strictly inside the real folder, a
// publishable path, at most `limite` bytes, unchanged through the read), then the real
// target passed by the fence too.
QCoro::Task<QString> lerSftp(AnfitriaoDasMencoes& anfitriao, std::shared_ptr<ClienteSsh> cliente,
                             QString pasta, QString relativo, qint64 limite, const Prazo& prazo,
                             QString conversaId) {
    while (pasta.size() > 1 && pasta.endsWith(u'/')) pasta.chop(1);
    const QString junto = pasta == u"/"_s ? QString(pasta + relativo) : QString(pasta + u'/' + relativo);
    co_await prazo.fazer(exigirLeituraSftp(anfitriao, conversaId, junto));
    std::function<bool(QString)> publicavel = [](QString r) { return caminhos_publicaveis::publicavel(r); };
    const canal_sftp::LeituraDeReferencia lida =
        co_await prazo.fazer(canal_sftp::lerReferencia(std::move(cliente), pasta, relativo, limite, publicavel));
    // The channel reports a refusal as a code in its result; it becomes the same exception type
    // that recusar throws, so callers handle one kind.
    if (!lida.codigo.isEmpty()) throw json::ErroDeFormato(json::utf8(lida.codigo));
    // A link inside the project can lead to another path than the one first asked about, so the
    // resolved one needs its own check before the text is returned.
    co_await prazo.fazer(exigirLeituraSftp(anfitriao, conversaId, lida.real));
    co_return QString::fromUtf8(lida.bytes);
}

} // namespace

void esquecerMapasParaTeste() {
    mapasGuardados().clear();
}

QCoro::Task<QString> ler(AnfitriaoDasMencoes& anfitriao, Projeto projeto, QString conversaId,
                         QString caminho) {
    // A path such as C:notes.txt is relative in form but names a drive. It is refused before the
    // route is chosen, so the rule holds for local, SSH and network projects alike.
    static const QRegularExpression unidade(u"^[A-Za-z]:"_s);
    if (!caminhos_publicaveis::publicavel(caminho) || unidade.match(caminho).hasMatch())
        recusar("reference_blocked");
    if (!projeto.remoto() && !projeto.naRede()) {
        // This disk: the local reference reader applies the same limits and codes.
        const LeitorLocalDeReferencias leitor = co_await LeitorLocalDeReferencias::abrir(projeto.caminho);
        co_return co_await leitor.ler(caminho);
    }
    const Prazo prazo(kPrazoDaLeituraMs);
    if (projeto.naRede()) co_return co_await lerNaRede(anfitriao, projeto, conversaId, caminho, prazo);
    const std::shared_ptr<ClienteSsh> cliente = abrirSftp(anfitriao, projeto, conversaId);
    if (!cliente) recusar("project_disconnected");
    const QString texto =
        co_await lerSftp(anfitriao, cliente, projeto.caminho, caminho, kMaiorArquivo, prazo, conversaId);
    // The terminal may have been closed or reconnected while the file was being read; in that case
    // the text is dropped.
    conferirTerminal(anfitriao, conversaId, cliente);
    co_return texto;
}

QCoro::Task<std::optional<MapaDoProjeto>> mapear(AnfitriaoDasMencoes& anfitriao,
                                                 std::optional<Projeto> projeto, QString conversaId,
                                                 bool lerSimbolos, qint64 prazoMs) {
    if (!projeto) co_return std::nullopt;
    if (!projeto->remoto() && !projeto->naRede()) {
        // This disk: the project index, its files with their symbol lines.
        co_return co_await anfitriao.inteligenciaProjeto().mapear(std::move(*projeto));
    }
    // The symbol flag is part of the key so that a map made without symbols is not served to a
    // caller who asked for them.
    const QString chave = conversaId + u':' + projeto->identidadeNoCatalogo() + u':' +
                          (lerSimbolos ? u"true"_s : u"false"_s);
    const qint64 agora = QDateTime::currentMSecsSinceEpoch();
    // A map stored at 1000000 is served until 1019999 and rebuilt from 1020000 on. An expired one
    // stays in the list until its key is stored again or newer maps push it out.
    for (const auto& [k, g] : std::as_const(mapasGuardados()))
        if (k == chave && agora - g.em < kValidadeDoMapaMs) co_return g.mapa;

    const Prazo prazo(prazoMs);
    const bool ssh = projeto->remoto();
    std::shared_ptr<ClienteSsh> sftp;
    std::shared_ptr<ClienteDePasta> pasta;
    if (ssh) {
        sftp = abrirSftp(anfitriao, *projeto, conversaId);
        if (!sftp) co_return std::nullopt;
    } else {
        pasta = anfitriao.pastasEmRede().de(*projeto);
        if (!pasta) co_return std::nullopt;
    }
    // For SSH this becomes the server's real path of the folder, since the entries' real paths are
    // measured against it further down. The map itself still reports the configured path.
    QString raiz = projeto->caminho;
    if (ssh) {
        while (raiz.size() > 1 && raiz.endsWith(u'/')) raiz.chop(1);
        // value(0) gives an empty string if nothing was resolved. A time-out here leaves mapear as
        // an exception, unlike one inside the walk, because there is nothing to keep yet.
        raiz = (co_await prazo.fazer(canal_sftp::caminhosReais(sftp, QStringList(raiz)))).value(0);
        if (raiz.isEmpty()) recusar("reference_outside_project");
    }

    // The empty string stands for the project folder. Folders are taken from the front and added
    // at the back, so when a limit cuts the walk, the levels nearest the root are already in.
    QStringList fila{QString()};
    int listadas = 0;
    int leiturasDeSimbolos = 0;
    bool marcado = false;
    QList<ArquivoIndexado> arquivos;
    struct Entrada {
        QString nome;
        bool pasta = false;
        qint64 tamanho = 0;
    };
    // Needed besides the queue test at the end: the folder being listed has already left the
    // queue, so a time-out on the last one would otherwise look like a complete map.
    bool esgotou = false;
    while (!fila.isEmpty() && listadas < kPastasPorMapa && arquivos.size() < kArquivosPorMapa) {
        if (prazo.esgotado()) break;
        const QString relPasta = fila.takeFirst();
        const QString cheia = juntar(*projeto, raiz, relPasta);
        QList<Entrada> entradas;
        // Parallel to entradas by index and filled for SSH alone; the network route leaves it
        // empty.
        QStringList reais;
        // Time-outs alone are caught here. A refused permission or another failure ends the whole
        // map.
        try {
            if (ssh) {
                // The folder's own real path was checked as an entry of its parent (the top one
                // is the root itself).
                co_await prazo.fazer(exigirLeituraSftp(anfitriao, conversaId, cheia));
                const QList<canal_sftp::ItemRemoto> itens = co_await prazo.fazer(canal_sftp::listar(sftp, cheia));
                QStringList caminhos;
                for (const canal_sftp::ItemRemoto& i : itens) {
                    if (entradas.size() >= kEntradasPorPasta) break;
                    // Both lists grow together, so the real path at position i belongs to the
                    // entry at position i. The whole folder is then resolved in one call.
                    entradas << Entrada{i.nome, i.pasta, i.tamanho};
                    caminhos << juntar(*projeto, cheia, i.nome);
                }
                reais = co_await prazo.fazer(canal_sftp::caminhosReais(sftp, caminhos));
            } else {
                const Zona zona = zonaDa(conversaId);
                QCoro::Task<> exigida = anfitriao.permissoes().exigir(zona, Capacidade::arquivos, cheia);
                co_await prazo.fazer(std::move(exigida));
                const QList<arquivos_do_projeto::ItemArquivo> itens =
                    co_await pasta->listarParaReferencia(cheia, projeto->caminho, prazo.restante());
                for (const auto& i : itens)
                    entradas << Entrada{i.nome, i.pasta, i.tamanho};
            }
        } catch (const ErroDePrazo&) {
            // The budget ran out during the walk: the map is made from what was found.
            esgotou = true;
            break;
        }
        // A folder with exactly 400 entries is marked as cut too, since the count cannot tell
        // whether more followed.
        if (entradas.size() >= kEntradasPorPasta) marcado = true;
        for (qsizetype i = 0; i < entradas.size(); ++i) {
            const Entrada& e = entradas[i];
            // Keeps forward slashes even for a Windows-style folder; juntar converts them when the
            // path is used.
            const QString rel = relPasta.isEmpty() ? e.nome : relPasta + u'/' + e.nome;
            if (!caminhos_publicaveis::publicavel(rel)) continue;
            if (ssh) {
                // The server's real path of the entry, strictly inside the project and publishable.
                const std::optional<QString> real = nucleo::Cerca::abaixo(raiz, reais.value(i));
                // A "." is the project folder itself, as with a link back to it; following it
                // would walk the project again. A missing real path arrives as an empty string.
                if (!real || *real == u"." || !caminhos_publicaveis::publicavel(*real)) continue;
            }
            if (e.pasta) {
                // A folder dropped here still leaves the map marked as cut: with 100 waiting and
                // at most 24 listed, the queue cannot run empty.
                if (fila.size() < kPastasNaFila) fila << rel;
                continue;
            }
            if (arquivos.size() >= kArquivosPorMapa) break;
            QStringList simbolos;
            if (lerSimbolos && e.tamanho <= kMaiorArquivoDeSimbolos &&
                leiturasDeSimbolos < kLeiturasDeSimbolos && !prazo.esgotado() &&
                inteligencia_projeto::daSimbolos(inteligencia_projeto::_linguagem(rel))) {
                // Counted before the read, so failed reads use up the allowance as well and a slow
                // server is not asked without end.
                ++leiturasDeSimbolos;
                try {
                    // The entry's real path was checked; the guarded read checks it again.
                    QString texto;
                    if (ssh)
                        texto = co_await lerSftp(anfitriao, sftp, raiz, rel, kMaiorArquivoDeSimbolos, prazo,
                                                 conversaId);
                    else
                        texto = co_await lerNaRede(anfitriao, *projeto, conversaId, rel, prazo);
                    simbolos = InteligenciaProjeto::nomesDeSimbolos(texto, rel);
                } catch (const std::exception&) {
                    // A file that cannot be read loses its symbols but keeps its place in the map.
                    simbolos.clear();
                }
            }
            ArquivoIndexado a;
            a.caminho = rel;
            a.tamanho = e.tamanho;
            a.linguagem = inteligencia_projeto::_linguagem(rel);
            a.simbolos = std::move(simbolos);
            arquivos << std::move(a);
        }
        ++listadas;
    }
    // If the connection changed during the walk this throws, and nothing is stored.
    if (ssh) conferirTerminal(anfitriao, conversaId, sftp);
    MapaDoProjeto mapa;
    mapa.raiz = projeto->caminho;
    mapa.atualizadoEm = QDateTime::currentMSecsSinceEpoch();
    mapa.arquivos = std::move(arquivos);
    // Reaching the file limit exactly also counts as cut.
    mapa.truncado = marcado || esgotou || !fila.isEmpty() || mapa.arquivos.size() >= kArquivosPorMapa;
    // What the names alone tell, as the index counts it: marker files and languages (their
    // commands and dependencies would need the marker files read).
    for (const ArquivoIndexado& a : std::as_const(mapa.arquivos)) {
        if (inteligencia_projeto::ehMarcador(a.caminho)) mapa.marcadores << a.caminho;
        if (a.linguagem.isEmpty()) continue;
        // Languages stay in the order they are first met, each with its count: files in A, B, A
        // give A 2 and B 1.
        auto it = std::find_if(mapa.linguagens.begin(), mapa.linguagens.end(),
                               [&a](const auto& par) { return par.first == a.linguagem; });
        if (it == mapa.linguagens.end())
            mapa.linguagens.emplace_back(a.linguagem, 1);
        else
            ++it->second;
    }
    // Runs once the file list is final and before the copy below, so the kept map carries the
    // prepared search data too.
    mapa.prepararBusca();
    auto& guardados = mapasGuardados();
    // Another call may have stored this key during the waits above. Removing it first keeps one
    // entry per key and moves the renewed map to the young end.
    for (qsizetype i = 0; i < guardados.size(); ++i)
        if (guardados[i].first == chave) {
            guardados.removeAt(i);
            break;
        }
    if (guardados.size() >= kMapasGuardados) guardados.removeFirst();
    // The age counts from here, not from the start, so a walk of several seconds does not shorten
    // the map's validity.
    guardados.append({chave, Guardado{QDateTime::currentMSecsSinceEpoch(), mapa}});
    co_return mapa;
}

} // namespace MencoesDoProjeto
