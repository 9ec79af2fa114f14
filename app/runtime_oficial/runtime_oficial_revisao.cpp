/*
 * Compares a project folder before and after a client's run and turns the difference into the
 * actions and warnings shown for it. A light snapshot walks the folder in a fixed order, keeping
 * hash, line count and mode per file and the target per link. A walk that cannot go on records
 * where it was cut, and file comparison stops at the earlier cut of the two snapshots. Changes
 * already captured with their contents become actions of the same form. The confirmation at the
 * end captures the changes and closes the checkpoint once, and each caller shares that outcome.
 */
#include "runtime_oficial/runtime_oficial.h"

#include "core/base/assincrono.h"
#include "core/base/cifra.h"
#include "core/base/sinal_de_fim.h"
#include "core/checkpoints/checkpoint.h"
#include "core/nucleo/cerca.h"
#include "core/nucleo/trabalho.h"
#include "core/texto/idioma.h"

#include <QDir>
#include <QFile>
#include <QSet>

#include <algorithm>
#include <cerrno>
#include <climits>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

constexpr char16_t kSaidaDaAcao[] = u"Alteração realizada pelo runtime oficial e conferida pelo Lumora.";

// The names in a folder opened through the fence (no link out of the project); none when
// it cannot be read.
std::optional<QList<QByteArray>> nomesDaPasta(const nucleo::Cerca& cerca, const QString& relativa) {
    nucleo::Descritor pasta;
    try {
        pasta = cerca.abrirPasta(relativa.isEmpty() ? u"."_s : relativa);
    } catch (const nucleo::ForaDaCerca&) {
        return std::nullopt;
    }
    DIR* d = ::fdopendir(pasta.fd());
    if (!d) return std::nullopt;
    // From here the DIR stream owns the descriptor and closedir closes it; keeping it in `pasta`
    // as well would risk closing it twice.
    pasta.liberar();
    QList<QByteArray> nomes;
    while (const dirent* e = ::readdir(d)) {
        const QByteArray nome(e->d_name);
        if (nome != "." && nome != "..") nomes << nome;
    }
    ::closedir(d);
    // readdir gives no fixed order. Sorting by bytes makes two walks visit names alike, which is
    // what gives a cut its meaning; depoisDoCorte must keep this same order.
    std::sort(nomes.begin(), nomes.end());
    return nomes;
}

// The file's hash and lines, read in pieces from a descriptor the fence opened (a regular
// file only: a FIFO swapped in is refused, never waited on); none when it cannot be read.
std::optional<FotoLeveDeArquivo> fotoDoArquivo(const nucleo::Cerca& cerca, const QString& relativo,
                                               QByteArray& pedaco) {
    nucleo::Descritor arquivo;
    try {
        arquivo = cerca.abrirParaLer(relativo);
    } catch (const nucleo::ForaDaCerca&) {
        return std::nullopt;
    }
    // The check is made on the open descriptor, not on the path, so it speaks of the very file
    // that is read below.
    struct stat st {};
    if (::fstat(arquivo.fd(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    cifra::Sha256 hash;
    qint64 bytes = 0;
    qint64 quebras = 0;
    while (true) {
        const ssize_t n = ::read(arquivo.fd(), pedaco.data(), size_t(pedaco.size()));
        // A read interrupted by a signal has failed at nothing: it is tried again instead of
        // cutting the snapshot.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return std::nullopt;
        if (n == 0) break;
        const QByteArrayView vista(pedaco.constData(), n);
        hash.adicionar(vista);
        quebras += vista.count('\n');
        bytes += n;
    }
    // Lines are the breaks plus one unless the file is empty: "a\nb" gives 2, "a\nb\n" gives 3 and
    // an empty file 0. Only the permission bits of the mode are kept.
    return FotoLeveDeArquivo{hash.hex(), quebras + (bytes > 0 ? 1 : 0), int(st.st_mode & 0777)};
}

// The state of one walk. `ultimo` and `arquivos` advance only when a file was read whole, and
// `pedaco` is a single 64 KiB buffer reused for each file.
struct FotoLeve {
    explicit FotoLeve(const QString& raiz) : cerca(raiz), raiz(raiz) {}
    nucleo::Cerca cerca;
    QString raiz;
    FotoLeveRuntime foto;
    QString ultimo;
    int arquivos = 0;
    QByteArray pedaco = QByteArray(1 << 16, Qt::Uninitialized);

    // Ends the walk where it stands: the last file taken marks the cut.
    bool cortar() {
        // When no file was taken yet the cut is set but empty, which differs from no cut at all:
        // every path then comes after it.
        foto.corte = ultimo;
        return false;
    }

    // False once the snapshot is over (the file cap, or a read that failed).
    bool pasta(const QString& relativa) {
        // An empty folder gives an empty list and the walk goes on; only a folder that cannot be
        // read cuts it.
        const auto nomes = nomesDaPasta(cerca, relativa);
        if (!nomes) return cortar();
        for (const QByteArray& bruto : *nomes) {
            const QString nome = QFile::decodeName(bruto);
            const QString rel = relativa.isEmpty() ? nome : relativa + u'/' + nome;
            // A skipped folder is not entered (its changes are looked at apart, by VistaDeFora).
            if (FotoArquivosRuntime::ignorar(rel)) continue;
            const QByteArray nativo = QFile::encodeName(raiz + u'/' + rel);
            struct stat st {};
            // lstat looks at the entry itself, so a link is recorded below as a link and never
            // followed, even when it points to a folder.
            if (::lstat(nativo.constData(), &st) != 0) return cortar();
            if (S_ISLNK(st.st_mode)) {
                QByteArray alvo(PATH_MAX, '\0');
                const ssize_t n = ::readlink(nativo.constData(), alvo.data(), size_t(alvo.size()));
                // readlink writes no terminating zero, so the target is exactly the first `n`
                // bytes.
                if (n >= 0) foto.links.insert(rel, QFile::decodeName(alvo.left(n)));
                continue;
            }
            if (S_ISDIR(st.st_mode)) {
                // A cut deep in the tree goes up through every level as false, and the cut it
                // recorded stays as it is.
                if (!pasta(rel)) return false;
                continue;
            }
            // FIFOs, sockets and devices are left out without ending the walk.
            if (!S_ISREG(st.st_mode)) continue;
            // Tested before the next file is read: a project with exactly the cap's number of
            // files is complete, and one more file causes the cut.
            if (arquivos >= RuntimeOficialTransport::kArquivosDaFotoLeve) return cortar();
            const auto f = fotoDoArquivo(cerca, rel, pedaco);
            if (!f) return cortar();
            ++arquivos;
            foto.arquivos.insert(rel, *f);
            ultimo = rel;
        }
        return true;
    }
};

// Whether `caminho` comes after `corte` in the walk's order (segment by segment, each by its
// bytes).
bool depoisDoCorte(const QString& caminho, const QString& corte) {
    // Comparing whole paths would give another order: '/' sorts after '.', so "a/b" would follow
    // "a.txt", while the walk enters the folder "a" first. By segments "a" comes before "a.txt",
    // as in the walk.
    const QStringList a = caminho.split(u'/');
    const QStringList b = corte.split(u'/');
    for (qsizetype i = 0; i < a.size() && i < b.size(); ++i) {
        const QByteArray x = QFile::encodeName(a[i]);
        const QByteArray y = QFile::encodeName(b[i]);
        if (x != y) return x > y;
    }
    // All shared segments are equal here. The cut path itself gives false, since it was the last
    // file seen; a path below it gives true.
    return a.size() > b.size();
}

// "modo 644 → 777".
QString textoDoModo(int antes, int depois) {
    // A negative mode stands for an unknown one and prints "?"; 420 prints "644".
    const auto octal = [](int m) { return m < 0 ? u"?"_s : QString::number(m, 8); };
    return idioma::t(u"modo {antes} → {depois}"_s)
        .replace(u"{antes}"_s, octal(antes))
        .replace(u"{depois}"_s, octal(depois));
}

QString rotuloDaAcao(const QString& ferramenta, const QString& relativo) {
    const QString verbo = ferramenta == u"remover_arquivo"    ? u"Removeu "_s
                          : ferramenta == u"escrever_arquivo" ? u"Criou "_s
                                                              : u"Editou "_s;
    return verbo + relativo;
}

// `ok` is true for each file action, which sets them apart from the warnings of
// avisosDaRevisaoParaTeste. The id is the action's position in its own list, starting at
// "runtime-file-0".
RespostaFerramenta acao(int indice, const QString& ferramenta, const QString& relativo,
                        const QString& detalhe) {
    RespostaFerramenta r;
    r.id = u"runtime-file-"_s + QString::number(indice);
    r.nome = ferramenta;
    r.ok = true;
    r.saida = QString::fromUtf16(kSaidaDaAcao);
    r.rotulo = rotuloDaAcao(ferramenta, relativo);
    r.detalhe = detalhe;
    return r;
}

} // namespace

QCoro::Task<FotoLeveRuntime> RuntimeOficialTransport::snapshotParaTeste(QString pasta) {
    const QString raiz = QDir::cleanPath(pasta);
    co_return co_await nucleo::executar([raiz](nucleo::Andamento&) {
        try {
            FotoLeve f(raiz);
            // The result can be ignored: a walk that ended early has already left its mark in
            // `foto.corte`.
            f.pasta(QString());
            return std::move(f.foto);
        } catch (const nucleo::ForaDaCerca&) {
            // The root itself cannot be opened: nothing was seen.
            FotoLeveRuntime vazia;
            // Set but empty, not absent. An absent cut would mean a complete walk, and each file
            // of the other snapshot would then look made or gone.
            vazia.corte = QString();
            return vazia;
        }
    });
}

// Takes the paths of both snapshots up to the cut and drops those with equal hash and mode. A path
// on one side only was removed or made; the rest were edited.
QList<RespostaFerramenta> RuntimeOficialTransport::acoesDeArquivoParaTeste(const FotoLeveRuntime& antes,
                                                                           const FotoLeveRuntime& depois,
                                                                           const QString& pasta) {
    // Past the earlier cut nothing was seen on one side: a file there is neither made nor gone.
    const std::optional<QString> corte = corteDasFotosParaTeste(antes, depois);
    const auto visto = [&corte](const QString& c) { return !corte || !depoisDoCorte(c, *corte); };
    QStringList caminhos;
    for (auto it = antes.arquivos.cbegin(); it != antes.arquivos.cend(); ++it)
        if (visto(it.key())) caminhos << it.key();
    // Paths already in `antes` were taken by the loop above; skipping them keeps each path in the
    // list once.
    for (auto it = depois.arquivos.cbegin(); it != depois.arquivos.cend(); ++it)
        if (!antes.arquivos.contains(it.key()) && visto(it.key())) caminhos << it.key();
    // The sorted order also fixes the ids, which come from each action's position in the result.
    std::sort(caminhos.begin(), caminhos.end(),
              [](const QString& a, const QString& b) { return QStringView(a).compare(QStringView(b)) < 0; });
    QList<RespostaFerramenta> r;
    for (const QString& c : std::as_const(caminhos)) {
        const auto a = antes.arquivos.constFind(c);
        const auto d = depois.arquivos.constFind(c);
        const bool temAntes = a != antes.arquivos.cend();
        const bool temDepois = d != depois.arquivos.cend();
        // The mode counts too: a chmod that leaves the content alone is still an edit.
        if (temAntes && temDepois && a->hash == d->hash && a->modo == d->modo) continue;
        const QString ferramenta = !temDepois  ? u"remover_arquivo"_s
                                   : !temAntes ? u"escrever_arquivo"_s
                                               : u"editar_arquivo"_s;
        const qint64 linhasAntes = temAntes ? a->linhas : 0;
        const qint64 linhasDepois = temDepois ? d->linhas : 0;
        RespostaFerramenta x = acao(int(r.size()), ferramenta, c, QDir(pasta).filePath(c));
        // This is the net change in line count, not a diff: 10 lines turned into 14 give "+4 -0",
        // and a line replaced by another gives "+0 -0".
        x.diferenca = u"+"_s + QString::number(std::max<qint64>(0, linhasDepois - linhasAntes)) + u" -"_s +
                      QString::number(std::max<qint64>(0, linhasAntes - linhasDepois));
        if (temAntes && temDepois && a->modo != d->modo)
            x.diferenca += u" · "_s + textoDoModo(a->modo, d->modo);
        r << x;
    }
    return r;
}

// The earlier of the two cuts in walk order: "lib/z.c" and "src/a.c" give "lib/z.c". With one cut
// only, that one counts; with none, everything was seen by both.
std::optional<QString> RuntimeOficialTransport::corteDasFotosParaTeste(const FotoLeveRuntime& antes,
                                                                       const FotoLeveRuntime& depois) {
    std::optional<QString> corte = antes.corte;
    if (depois.corte && (!corte || depoisDoCorte(*corte, *depois.corte))) corte = depois.corte;
    return corte;
}

// The first loop finds links that are gone or point elsewhere, the second those that are new, so
// no link is listed twice.
QStringList RuntimeOficialTransport::linksMudadosParaTeste(const FotoLeveRuntime& antes,
                                                           const FotoLeveRuntime& depois) {
    QStringList r;
    for (auto it = antes.links.cbegin(); it != antes.links.cend(); ++it)
        if (!depois.links.contains(it.key()) || depois.links.value(it.key()) != it.value()) r << it.key();
    for (auto it = depois.links.cbegin(); it != depois.links.cend(); ++it)
        if (!antes.links.contains(it.key())) r << it.key();
    std::sort(r.begin(), r.end());
    return r;
}

// One entry for each kind of warning that has something to say, in a fixed order; with nothing to
// report the list is empty. `ok` is false in all of them, and `saida` repeats label and detail in
// one text.
QList<RespostaFerramenta> RuntimeOficialTransport::avisosDaRevisaoParaTeste(const AvisosDaRevisao& avisos) {
    QList<RespostaFerramenta> r;
    const auto aviso = [&r](const QString& rotulo, const QString& detalhe) {
        RespostaFerramenta x;
        x.id = u"runtime-aviso-"_s + QString::number(r.size());
        x.nome = u"revisao_do_runtime"_s;
        x.ok = false;
        x.rotulo = rotulo;
        x.detalhe = detalhe;
        x.saida = rotulo + u": "_s + detalhe;
        r << x;
    };
    if (avisos.corte)
        aviso(idioma::t(u"A revisão parou no limite de arquivos"_s),
              avisos.corte->isEmpty()
                  ? idioma::t(u"Nenhum arquivo do projeto pôde ser lido; nada foi comparado."_s)
                  : idioma::t(u"Nada depois de {caminho} foi comparado."_s)
                        .replace(u"{caminho}"_s, *avisos.corte));
    if (!avisos.links.isEmpty())
        aviso(idioma::t(u"Links que mudaram e não podem ser desfeitos: {n}"_s)
                  .replace(u"{n}"_s, QString::number(avisos.links.size())),
              avisos.links.join(u'\n'));
    if (!avisos.naoRevisados.isEmpty())
        aviso(idioma::t(u"Mudanças não revisadas (pastas ignoradas ou fora do projeto): {n}"_s)
                  .replace(u"{n}"_s, QString::number(avisos.naoRevisados.size())),
              avisos.naoRevisados.join(u'\n'));
    if (!avisos.restantes.isEmpty())
        aviso(idioma::t(u"Processos do cliente que continuam rodando"_s), avisos.restantes);
    return r;
}

QCoro::Task<FotoArquivosRuntime> RuntimeOficialTransport::_capturarArquivos(QString pasta,
                                                                            ChatOptions opcoes) {
    if (opcoes.validarCofre) opcoes.validarCofre();
    FotoArquivosRuntime foto = co_await FotoArquivosRuntime::capturar(pasta);
    // Checked again because the capture suspends and things may have changed meanwhile; if this
    // call throws, the snapshot just taken is not returned.
    if (opcoes.validarCofre) opcoes.validarCofre();
    co_return foto;
}

// Which side has content decides the action: no `depois` is a removal, no `antes` a creation. The
// label shows the path relative to `pasta`, while the detail keeps the path as captured.
QList<RespostaFerramenta>
RuntimeOficialTransport::acoesCapturadasParaTeste(const QList<AlteracaoArquivoRuntime>& alteracoes,
                                                  const QString& pasta) {
    QList<RespostaFerramenta> r;
    const QDir raiz(pasta);
    for (qsizetype i = 0; i < alteracoes.size(); ++i) {
        const AlteracaoArquivoRuntime& a = alteracoes[i];
        const QString ferramenta = !a.depois  ? u"remover_arquivo"_s
                                   : !a.antes ? u"escrever_arquivo"_s
                                              : u"editar_arquivo"_s;
        RespostaFerramenta x = acao(int(i), ferramenta, raiz.relativeFilePath(a.caminho), a.caminho);
        // Only a mode change is described here; a mode that was not recorded becomes -1 and prints
        // "?".
        if (a.antes && a.depois && a.modoAntes != a.modoDepois)
            x.diferenca = textoDoModo(a.modoAntes.value_or(-1), a.modoDepois.value_or(-1));
        r << x;
    }
    return r;
}

// ---- The change confirmation

ConfirmacaoArquivosRuntime::ConfirmacaoArquivosRuntime(Captura capturarAlteracoes,
                                                       RegistroDePermissao concluirCheckpoint)
    : _capturarAlteracoes(std::move(capturarAlteracoes)), _concluirCheckpoint(std::move(concluirCheckpoint)) {
}

ConfirmacaoArquivosRuntime::~ConfirmacaoArquivosRuntime() = default;

// The first call starts the work and later ones wait for the same signal, so capture and
// checkpoint run once however many callers there are. The object must be held by a shared_ptr, or
// shared_from_this throws.
QCoro::Task<QList<AlteracaoArquivoRuntime>> ConfirmacaoArquivosRuntime::concluir() {
    const auto eu = shared_from_this();
    if (!_resultado) {
        // Set before the work starts: a call that arrives while it is suspended must find the
        // signal and wait, not start a second run.
        _resultado = std::make_shared<SinalDeFim>();
        // The work holds the object: a caller that goes away mid-way does not end it.
        auto corpo = [](std::shared_ptr<ConfirmacaoArquivosRuntime> c) -> QCoro::Task<> {
            // _concluir keeps its failures in `_falha` instead of throwing, so the signal below is
            // completed after a failure too and no caller is left waiting.
            co_await c->_concluir();
            c->_resultado->completar();
        };
        assincrono::soltar(corpo(eu), u"[runtime] "_s);
    }
    const auto fim = _resultado;
    // The work may have ended already, in an earlier call or without suspending; then there is
    // nothing to wait for.
    if (!fim->completado()) co_await fim->aguardar();
    // The stored failure is thrown to each caller, also to those that come after the end.
    if (_falha) std::rethrow_exception(_falha);
    // A copy: co_return may move from what it is given, and the list is every caller's.
    QList<AlteracaoArquivoRuntime> lista = _alteracoes;
    co_return lista;
}

// The capture runs once and is not tried again; closing the checkpoint gets two attempts with the
// same list. `_concluida` becomes true only when one of them succeeds.
QCoro::Task<> ConfirmacaoArquivosRuntime::_concluir() {
    _iniciada = true;
    try {
        _alteracoes = co_await _capturarAlteracoes();
        std::exception_ptr ultima;
        for (int tentativa = 0; tentativa < 2; ++tentativa) {
            try {
                co_await _concluirCheckpoint(_alteracoes);
                _concluida = true;
                co_return;
            } catch (...) {
                ultima = std::current_exception();
            }
        }
        // Thrown outside the inner try, so the handlers below sort it like a failed capture.
        std::rethrow_exception(ultima);
    } catch (const CheckpointRuntimeIncompleto&) {
        _falha = std::current_exception();
    } catch (...) {
        // Any other failure is wrapped, with the original inside, so callers of concluir meet a
        // single type; one that already has that type is kept as it is above, not wrapped twice.
        _falha = std::make_exception_ptr(CheckpointRuntimeIncompleto(std::current_exception()));
    }
}
