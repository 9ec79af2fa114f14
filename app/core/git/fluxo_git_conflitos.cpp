// Conflicts of a merge or rebase: the conflicted paths, the three versions git keeps of
// one text file, and its resolution (saved with a backup and the file's mode, staged, and
// put back when staging fails).

#include "core/base/arquivo_atomico.h"
#include "core/base/relogio.h"
#include "core/nucleo/cerca.h"
#include "core/nucleo/leitura_limitada.h"
#include "core/projetos/arquivos_do_projeto.h"
#include "core/git/fluxo_git.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace {

ResultadoDoFluxoGit recusa(const QString& saida) {
    return ResultadoDoFluxoGit{.ok = false, .saida = saida};
}

// The file's permission bits, without following a link; none when it does not exist.
std::optional<int> modoDe(const QString& caminho) {
    struct stat st {};
    if (::lstat(QFile::encodeName(caminho).constData(), &st) != 0) return std::nullopt;
    return int(st.st_mode & 0777);
}

// Gives the file `modo` through /bin/chmod (the runner's one way to start a helper).
QCoro::Task<> aplicarModo(QString pasta, QString caminho, std::optional<int> modo) {
    if (!modo) co_return;
    const QStringList args{QString::number(*modo, 8), caminho};
    const QMap<QString, QString> nada;
    const ResultadoDeProcesso r =
        co_await git_paralelo::executarGitLocalCom(u"/bin/chmod"_s, args, pasta, nada, 10'000);
    if (r.codigo != 0) throw FalhaGitParalelo(u"permissoes_git"_s);
}

struct Anterior {
    std::optional<QByteArray> bytes;
    std::optional<int> modo;
};

// Puts back what the file held, unless someone changed it after `escritos` went in.
QCoro::Task<> restaurarOriginal(QString pasta, QString alvo, Anterior anterior, QByteArray escritos) {
    QFile atual(alvo);
    if (QFileInfo::exists(alvo)) {
        if (!atual.open(QIODevice::ReadOnly)) co_return;
        const QByteArray agora = atual.read(escritos.size() + 1);
        atual.close();
        if (agora != escritos) co_return;
    }
    if (!anterior.bytes) {
        if (QFileInfo::exists(alvo)) QFile::remove(alvo);
        co_return;
    }
    ArquivoAtomico::Opcoes opcoes;
    co_await ArquivoAtomico::gravarBytes(alvo, *anterior.bytes, opcoes);
    co_await aplicarModo(pasta, alvo, anterior.modo);
}

bool temMarcador(const QString& texto) {
    for (const QStringView linha : QStringView(texto).split(u'\n'))
        if (linha.startsWith(u"<<<<<<<") || linha.startsWith(u"=======") || linha.startsWith(u">>>>>>>"))
            return true;
    return false;
}

} // namespace

QCoro::Task<QStringList> FluxoGit::conflitos() const {
    const QStringList args{u"diff"_s, u"--name-only"_s, u"--diff-filter=U"_s, u"-z"_s};
    const ResultadoDoFluxoGit r = co_await rodar(u"git"_s, args, 20'000, true);
    if (!r.ok || r.truncada || r.utf8Invalido) co_return QStringList();
    co_return r.saida.split(QChar(0), Qt::SkipEmptyParts);
}

QCoro::Task<std::optional<ConteudoConflitoGit>> FluxoGit::carregarConflito(QString caminho) const {
    const std::optional<QString> relativo = caminhoRelativoSeguroParaTeste(caminho);
    if (!relativo) co_return std::nullopt;
    const QStringList marcados = co_await conflitos();
    if (!marcados.contains(*relativo)) co_return std::nullopt;
    std::vector<QCoro::Task<ResultadoDoFluxoGit>> emCurso;
    for (const char16_t* estagio : {u":1:", u":2:", u":3:"}) {
        const QStringList args{u"show"_s, QString::fromUtf16(estagio) + *relativo};
        emCurso.push_back(rodar(u"git"_s, args, 240'000, true));
    }
    const std::vector<ResultadoDoFluxoGit> r = co_await git_paralelo::esperarTodos(std::move(emCurso));
    for (const ResultadoDoFluxoGit& v : r)
        if (v.truncada || v.utf8Invalido || v.saida.contains(QChar(0))) co_return std::nullopt;
    if (!r[1].ok || !r[2].ok) co_return std::nullopt;
    co_return ConteudoConflitoGit{*relativo, r[0].ok ? r[0].saida : QString(), r[1].saida, r[2].saida};
}

QCoro::Task<ResultadoDoFluxoGit> FluxoGit::resolverConflito(QString caminho, QString conteudo) const {
    const std::optional<QString> relativo = caminhoRelativoSeguroParaTeste(caminho);
    if (!relativo || conteudo.size() > kLimiteDaResolucao || temMarcador(conteudo))
        co_return recusa(u"Arquivo ou resultado de conflito inválido."_s);
    const QStringList marcados = co_await conflitos();
    if (!marcados.contains(*relativo))
        co_return recusa(u"O arquivo não está marcado como conflito pelo Git."_s);
    const std::optional<ConteudoConflitoGit> versoes = co_await carregarConflito(*relativo);
    if (!versoes)
        co_return recusa(u"Conflito binário ou incompleto. Resolva com uma ferramenta apropriada."_s);
    co_return co_await _resolver(*relativo, conteudo);
}

// The most of a conflicted file's old bytes kept for its backup and for putting it back.
constexpr qint64 kMaiorAnterior = 64LL * 1024 * 1024;

QCoro::Task<ResultadoDoFluxoGit> FluxoGit::_resolver(QString relativo, QString conteudo) const {
    // Containment: the target stays beneath the project once links are followed (through its
    // nearest existing folder when it is gone), and the target itself is no link.
    const QString alvo = QDir(_pasta).filePath(relativo);
    bool dentro = false;
    try {
        dentro = nucleo::Cerca(_pasta).contem(relativo);
    } catch (const nucleo::ForaDaCerca&) {
    }
    if (!dentro || QFileInfo(alvo).isSymLink()) co_return recusa(u"Caminho de conflito fora do projeto."_s);

    Anterior anterior;
    if (QFileInfo::exists(alvo)) {
        // Read beneath the project, under a ceiling: a FIFO or a link swapped in is refused.
        try {
            anterior.bytes = nucleo::Cerca(_pasta).ler(relativo, kMaiorAnterior);
        } catch (const nucleo::ForaDaCerca& e) {
            co_return recusa(e.frase());
        } catch (const nucleo::LeituraExcedida& e) {
            co_return recusa(e.frase());
        } catch (const nucleo::FalhaDeLeitura& e) {
            co_return recusa(e.frase());
        }
        anterior.modo = modoDe(alvo);
    }
    const QByteArray novos = conteudo.toUtf8();

    const QStringList perguntaPasta{u"rev-parse"_s, u"--path-format=absolute"_s, u"--git-path"_s,
                                    u"lumora-conflicts"_s};
    const ResultadoDoFluxoGit pastaDosBackups = co_await rodar(u"git"_s, perguntaPasta, 20'000);
    if (!pastaDosBackups.ok || pastaDosBackups.saida.trimmed().isEmpty()) co_return pastaDosBackups;
    const QString backup =
        pastaDosBackups.saida.trimmed() + u'/' + QString::number(relogio::agoraUs()) + u'/' + relativo;

    std::exception_ptr falha;
    try {
        if (anterior.bytes) {
            QDir().mkpath(QFileInfo(backup).path());
            ArquivoAtomico::Opcoes opcoes;
            co_await ArquivoAtomico::gravarBytes(backup, *anterior.bytes, opcoes);
            co_await aplicarModo(_pasta, backup, anterior.modo);
        }
        QDir().mkpath(QFileInfo(alvo).path());
        co_await ArquivoAtomico::gravarTexto(alvo, conteudo);
        co_await aplicarModo(_pasta, alvo, anterior.modo);
        // That one path: a '*' or a leading ':' of its name is no pattern nor magic.
        const QStringList marcar{u"add"_s, u"--"_s, u":(literal)"_s + relativo};
        const ResultadoDoFluxoGit adicionado = co_await rodar(u"git"_s, marcar);
        if (adicionado.ok) {
            ResultadoDoFluxoGit ok;
            ok.ok = true;
            ok.saida = u"Conflito resolvido e marcado no Git. Backup: "_s + backup;
            // The backups of earlier resolutions go once they are as old as the project's
            // trash keeps its items; this one and every recent one stay.
            arquivos_do_projeto::limparBackupsDeConflito(pastaDosBackups.saida.trimmed(), relogio::agoraUs());
            co_return ok;
        }
        co_await restaurarOriginal(_pasta, alvo, anterior, novos);
        co_return adicionado;
    } catch (...) {
        falha = std::current_exception();
    }
    try {
        co_await restaurarOriginal(_pasta, alvo, anterior, novos);
    } catch (...) {
    }
    try {
        std::rethrow_exception(falha);
    } catch (const FalhaGitParalelo&) {
        throw;
    } catch (const std::exception& e) {
        co_return recusa(QString::fromUtf8(e.what()));
    }
    co_return recusa(QString());
}
