/*
 * Takes a set of project files from one exact content to another in three stages: verify all,
 * write and read back, and roll back on failure. The overload taking a Projeto builds the access
 * and hands over to the other, which keeps the call's state in one shared Chamada. Its ler and
 * escrever surround file work with conferir, because account, scope or caller state can change
 * while a coroutine is suspended. Verification must come first: it records the modes that later
 * writes and the rollback depend on.
 */
#include "core/checkpoints/aplicacao_bytes_exatos.h"

#include "core/base/arquivo_atomico.h"
#include "core/base/erros.h"
#include "core/base/json.h"
#include "core/checkpoints/acesso_do_projeto.h"
#include "core/nucleo/cerca.h"
#include "core/permissoes/contexto_de_edicao.h"
#include "core/permissoes/permissoes.h"
#include "core/projetos/arquivos_do_projeto.h"
#include "data/store.h"

#include <QDir>
#include <QFile>
#include <QSet>

#include <cerrno>
#include <exception>
#include <memory>
#include <sys/stat.h>

using namespace Qt::StringLiterals;
using namespace aplicacao_bytes_exatos;

namespace {

[[noreturn]] void falha(const char* codigo) {
    throw ErroDeEstado(QString::fromLatin1(codigo));
}

// Missing content gives "-", so one comparison covers existence as well as content.
QString _hash(const std::optional<QByteArray>& bytes) {
    return bytes ? Checkpoints::hash(*bytes) : u"-"_s;
}

// What a file holds now: a missing file is (none, none).
struct Leitura {
    std::optional<QByteArray> bytes;
    // Permission bits only; also none when the access cannot tell the mode of an existing file.
    std::optional<int> modo;
};

// The state of one call: nothing of it outlives the call.
struct Chamada {
    explicit Chamada(AcessoAosArquivos a) : acesso(std::move(a)) {}

    AcessoAosArquivos acesso;
    Projeto projeto;
    std::function<void()> validar;
    std::function<QString()> donoAtual;
    // The owner at the start of the call; conferir compares the current owner with it.
    QString dono;
    QString raiz;
    bool ssh = false;
    // The mode read for each swap's path during the verification.
    QHash<QString, std::optional<int>> observados;

    QString normalizado(const QString& caminho) const { return QDir::cleanPath(caminho); }

    // Throws at the first rule that no longer holds. It does not suspend, so what it proves still
    // stands when the next statement begins.
    void conferir(const QString& caminho) const {
        if (validar) validar();
        ContextoDeEdicao::conferir(acesso.zona);
        if (donoAtual() != dono) throw json::ErroDeFormato("account_changed");
        const QString c = normalizado(caminho);
        // Cleaning resolves ".." before the comparison: with root /p, the path /p/../x is judged
        // as /x.
        if (!nucleo::Cerca::sobEstrito(raiz, c)) falha("checkpoint_path_outside_project");
        Checkpoints::validarContexto(acesso);
        acesso.anfitriao->permissoes().validarAlvoNoEscopoDeEscrita(acesso.zona, caminho,
                                                                    projeto.identidadeNoCatalogo());
    }

    // Checks for links before reading, and repeats conferir after each wait or file operation so
    // that a result obtained under outdated conditions is not used.
    QCoro::Task<Leitura> ler(QString caminho) const {
        conferir(caminho);
        if (ssh) {
            // Without a link check the server's file is not read at all.
            if (!acesso.semLinks) throw ErroDeEstado(u"Sem conexão com o servidor."_s);
            co_await acesso.semLinks(caminho);
        } else {
            projeto::conferirCaminhoSemLinks(caminho, projeto);
        }
        conferir(caminho);
        if (ssh) co_return co_await lerNoServidor(caminho);
        const QByteArray nome = QFile::encodeName(caminho);
        struct stat s {};
        // lstat does not follow a link in the last component, so a link put there after the check
        // fails the regular-file test below.
        if (::lstat(nome.constData(), &s) != 0) {
            // Saved at once, because the calls inside conferir may overwrite errno.
            const int erro = errno;
            conferir(caminho);
            // ENOTDIR means a parent in the path is not a folder, so the file cannot exist and
            // counts as missing.
            if (erro == ENOENT || erro == ENOTDIR) co_return Leitura{};
            throw ErroDeArquivo(u"Não consegui ler o arquivo."_s, caminho, erro);
        }
        conferir(caminho);
        if (!S_ISREG(s.st_mode) || s.st_size > kLimiteDoArquivo) falha("checkpoint_file_limit");
        QFile f(caminho);
        if (!f.open(QIODevice::ReadOnly)) throw ErroDeArquivo(u"Não consegui ler o arquivo."_s, caminho);
        // Asking for 8,388,609 bytes reveals a file that grew past the limit after lstat measured
        // it.
        const QByteArray bytes = f.read(kLimiteDoArquivo + 1);
        // Taken before close(), which can reset the error state.
        const bool erro = f.error() != QFileDevice::NoError;
        f.close();
        conferir(caminho);
        if (erro) throw ErroDeArquivo(u"Não consegui ler o arquivo."_s, caminho);
        if (bytes.size() > kLimiteDoArquivo) falha("checkpoint_file_limit");
        // The mask drops the file type: 0100644 becomes 0644.
        co_return Leitura{bytes, int(s.st_mode & 0777)};
    }

    QCoro::Task<Leitura> lerNoServidor(QString caminho) const {
        Leitura r;
        try {
            if (acesso.modo) r.modo = co_await acesso.modo(caminho);
            conferir(caminho);
            r.bytes = co_await acesso.ler(caminho);
        } catch (const LeituraDoCheckpointExcedida&) {
            // Gives an oversized server file the same code as a local one.
            falha("checkpoint_file_limit");
        }
        conferir(caminho);
        if (r.bytes && r.bytes->size() > kLimiteDoArquivo) falha("checkpoint_file_limit");
        // A mode without content would describe a file that is gone, so a missing file reads as
        // (none, none) here too.
        if (!r.bytes) r.modo.reset();
        if (r.modo) r.modo = *r.modo & 0777;
        co_return r;
    }

    std::optional<int> observado(const TrocaDeBytesExatos& t) const { return observados.value(t.caminho); }
    // With no mode asked for, a file seen as 0755 keeps 0755 and a new file gets 0644.
    int modoDaTroca(const TrocaDeBytesExatos& t) const {
        if (t.modoPosix) return *t.modoPosix;
        return observado(t).value_or(kModoPadrao);
    }

    // Writes one swap forwards or, with `reverter`, backwards, and reads it back.
    QCoro::Task<> escrever(TrocaDeBytesExatos t, bool reverter) const {
        const std::optional<QByteArray> origem = reverter ? t.depois : t.antes;
        const std::optional<QByteArray> alvo = reverter ? t.antes : t.depois;
        const int m = modoDaTroca(t);
        const std::optional<int> modoADar = reverter ? observado(t) : std::optional<int>(m);
        std::optional<int> modoAntes;
        // The bits the file should have before this write. For a swap from 0644 to 0755, going
        // forwards expects 0644 and gives 0755; going backwards expects 0755 and gives 0644.
        if (origem) modoAntes = reverter ? std::optional<int>(m) : observado(t);
        const QString caminho = t.caminho;
        const QString hashOrigem = _hash(origem);
        conferir(caminho);
        if (!alvo) {
            if (origem) {
                // Removed only while it still holds the source content and bits.
                const Leitura agora = co_await ler(caminho);
                if (_hash(agora.bytes) != hashOrigem) falha("checkpoint_changed_since_task");
                if (modoAntes && agora.modo != modoAntes) falha("checkpoint_mode_changed");
                conferir(caminho);
                co_await acesso.remover(caminho);
                conferir(caminho);
            }
        } else {
            // The plain pointer stays valid because aplicarBytesExatos holds the shared Chamada
            // while it awaits this write.
            const Chamada* eu = this;
            std::function<QCoro::Task<>()> antesDeTrocar = [eu, caminho, hashOrigem,
                                                            modoAntes]() -> QCoro::Task<> {
                eu->conferir(caminho);
                const Leitura agora = co_await eu->ler(caminho);
                // A file that vanished skips the mode test and fails on the hash below, so it is
                // reported as changed content.
                if (modoAntes && agora.bytes && agora.modo != modoAntes) falha("checkpoint_mode_changed");
                if (_hash(agora.bytes) != hashOrigem) falha("checkpoint_changed_since_task");
            };
            co_await acesso.gravar(caminho, *alvo, modoADar, antesDeTrocar);
            conferir(caminho);
        }
        // Success is judged by what the file now holds, not by the write returning; this also
        // covers a removal, which must read back as missing.
        const Leitura depois = co_await ler(caminho);
        if (_hash(depois.bytes) != _hash(alvo)) falha("checkpoint_changed_after_restore");
        if (alvo && modoADar && depois.modo && *depois.modo != *modoADar) falha("checkpoint_changed_after_restore");
    }
};

QString dono(const OpcoesDosBytesExatos& opcoes, AnfitriaoDoAcessoAosArquivos& anfitriao) {
    if (opcoes.donoAtual) return opcoes.donoAtual();
    Store& s = anfitriao.store();
    // Until the preferences are loaded the owner reads as an empty string.
    return s.preferenciasCarregadas() ? s.chaveDoDonoDasTarefas() : QString();
}

} // namespace

QCoro::Task<> aplicarBytesExatos(AcessoAosArquivos acesso, QList<TrocaDeBytesExatos> trocas,
                                 std::function<void()> validar, OpcoesDosBytesExatos opcoes) {
    if (!acesso.projeto) throw ErroDeArgumento(u"projeto"_s);
    const Projeto projeto = *acesso.projeto;
    if (projeto.naRede() || trocas.size() > kLimiteDeTrocas) falha("checkpoint_file_count_limit");
    auto c = std::make_shared<Chamada>(std::move(acesso));
    c->projeto = projeto;
    c->validar = std::move(validar);
    // Asks again at each call, so a change of account during the work is noticed.
    c->donoAtual = [opcoes, anfitriao = c->acesso.anfitriao] { return dono(opcoes, *anfitriao); };
    c->dono = c->donoAtual();
    c->ssh = projeto.remoto();
    c->raiz = QDir::cleanPath(projeto.caminho);

    // Verification: nothing is written yet, so an error simply passes on.
    QSet<QString> vistos;
    qint64 totalAntes = 0, totalDepois = 0;
    for (const TrocaDeBytesExatos& t : std::as_const(trocas)) {
        c->conferir(t.caminho);
        const QString n = c->normalizado(t.caminho);
        // Compared in cleaned form, so /p/a and /p/./a count as the same file. Two swaps of one
        // file would contradict each other's expected content.
        if (vistos.contains(n)) falha("checkpoint_duplicate_path");
        vistos.insert(n);
        if ((t.antes && t.antes->size() > kLimiteDoArquivo) || (t.depois && t.depois->size() > kLimiteDoArquivo))
            falha("checkpoint_file_limit");
        totalAntes += t.antes ? t.antes->size() : 0;
        totalDepois += t.depois ? t.depois->size() : 0;
        // Old and new contents are summed apart. Four files of 8,388,608 bytes reach 33,554,432
        // exactly and pass; one more byte fails.
        if (totalAntes > kLimiteDoTotal || totalDepois > kLimiteDoTotal) falha("checkpoint_total_limit");
        const Leitura agora = co_await c->ler(t.caminho);
        // An unknown mode also fails here when the caller expects a particular one.
        if (t.modoPosixEsperado && agora.modo != t.modoPosixEsperado) falha("checkpoint_mode_changed");
        if (_hash(agora.bytes) != _hash(t.antes)) falha("checkpoint_changed_since_task");
        // Keyed by the path as given, not the cleaned one; observado looks it up the same way.
        c->observados.insert(t.caminho, agora.modo);
    }
    if (opcoes.somenteConferir) co_return;

    QList<qsizetype> comecadas;
    std::exception_ptr erro;
    try {
        for (qsizetype i = 0; i < trocas.size(); ++i) {
            const TrocaDeBytesExatos& t = trocas[i];
            // Equal content is still written when the requested mode differs from the observed
            // one.
            if (_hash(t.antes) == _hash(t.depois) && (!t.modoPosix || t.modoPosix == c->observado(t))) continue;
            // Recorded before the write begins: a write that fails half-way is rolled back too.
            comecadas << i;
            co_await c->escrever(t, false);
        }
        // Rereads every file, skipped ones included, since an early one may have changed while
        // later ones were written.
        for (const TrocaDeBytesExatos& t : std::as_const(trocas)) {
            const Leitura agora = co_await c->ler(t.caminho);
            if (_hash(agora.bytes) != _hash(t.depois)) falha("checkpoint_changed_after_restore");
            if (!t.depois) continue;
            if (agora.modo && *agora.modo != c->modoDaTroca(t)) falha("checkpoint_changed_after_restore");
        }
    } catch (...) {
        // A catch handler cannot contain co_await, so the error is kept and the rollback runs
        // after the block.
        erro = std::current_exception();
    }
    if (!erro) co_return;

    bool incompleto = false;
    for (qsizetype k = comecadas.size() - 1; k >= 0; --k) {
        const TrocaDeBytesExatos& t = trocas[comecadas[k]];
        try {
            const Leitura agora = co_await c->ler(t.caminho);
            // The write never took effect on this file, so there is nothing to undo.
            if (_hash(agora.bytes) == _hash(t.antes) && agora.modo == c->observado(t)) continue;
            // Put back only what this call left: a file changed by someone else stays as found.
            if (_hash(agora.bytes) != _hash(t.depois) || (agora.modo && *agora.modo != c->modoDaTroca(t)))
                falha("checkpoint_rollback_conflict");
            co_await c->escrever(t, true);
        } catch (...) {
            // One file that cannot be put back does not stop the others from being tried.
            incompleto = true;
        }
    }
    // This code replaces the first error; that one is rethrown only when every file begun was
    // restored.
    if (incompleto) falha("checkpoint_rollback_incomplete");
    std::rethrow_exception(erro);
}

QCoro::Task<> aplicarBytesExatos(AnfitriaoDoAcessoAosArquivos& anfitriao, Zona zona, Projeto projeto,
                                 QList<TrocaDeBytesExatos> trocas, std::function<void()> validar,
                                 OpcoesDosBytesExatos opcoes) {
    // A paired device's folder is refused before any access to it is looked for.
    if (projeto.naRede() || trocas.size() > kLimiteDeTrocas) falha("checkpoint_file_count_limit");
    AcessoAosArquivos acesso = acesso_do_projeto::paraDesfazer(anfitriao, zona, projeto);
    acesso.projeto = projeto;
    co_await aplicarBytesExatos(std::move(acesso), std::move(trocas), std::move(validar), std::move(opcoes));
}
