// Exact-bytes application on real files of a temporary project: each swap's content and
// permission bits, the refusals that come before any write, and the rollback of a batch
// whose write fails (also over a file someone else edited meanwhile).

#include "core/checkpoints/aplicacao_bytes_exatos.h"

#include "core/base/erros.h"
#include "core/base/json.h"

#include "apoio/acesso_do_processo.h"
#include "apoio/repositorio_git.h"
#include "apoio/tarefa.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace {

using apoio::aguardar;
using apoio::escreverArquivo;

QByteArray conteudo(const QString& caminho) {
    QFile f(caminho);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<ausente>");
}

int modo(const QString& caminho) {
    struct stat s {};
    return ::lstat(caminho.toUtf8().constData(), &s) == 0 ? int(s.st_mode & 0777) : -1;
}

ino_t inode(const QString& caminho) {
    struct stat s {};
    return ::lstat(caminho.toUtf8().constData(), &s) == 0 ? s.st_ino : 0;
}

void mudarModo(const QString& caminho, int m) {
    ASSERT_EQ(::chmod(caminho.toUtf8().constData(), mode_t(m)), 0);
}

class BytesExatos : public ::testing::Test {
protected:
    QTemporaryDir pasta;
    QString raiz;
    Projeto projeto;
    QString dono = u"dono-1"_s;
    int validacoes = 0;
    std::function<void()> validar = [this] { ++validacoes; };

    void SetUp() override {
        raiz = QFileInfo(pasta.path()).canonicalFilePath() + u"/projeto"_s;
        QDir().mkpath(raiz);
        projeto.nome = u"projeto"_s;
        projeto.caminho = raiz;
    }
    QString em(const QString& nome) const { return raiz + u'/' + nome; }
    AcessoAosArquivos acesso() const {
        AcessoAosArquivos a = AcessoAosArquivos::local(apoio::acessoDoProcesso());
        a.projeto = projeto;
        return a;
    }
    aplicacao_bytes_exatos::OpcoesDosBytesExatos opcoes(bool somenteConferir = false) {
        aplicacao_bytes_exatos::OpcoesDosBytesExatos o;
        o.somenteConferir = somenteConferir;
        o.donoAtual = [this] { return dono; };
        return o;
    }
    void aplicar(QList<TrocaDeBytesExatos> trocas, bool somenteConferir = false) {
        aguardar(aplicarBytesExatos(acesso(), std::move(trocas), validar, opcoes(somenteConferir)));
    }
    void aplicarCom(AcessoAosArquivos a, QList<TrocaDeBytesExatos> trocas) {
        aguardar(aplicarBytesExatos(std::move(a), std::move(trocas), validar, opcoes()));
    }
    template <typename F> static QString falhaDe(F passo) {
        try {
            passo();
        } catch (const ErroDeEstado& e) {
            return e.mensagem();
        } catch (const std::exception& e) {
            return QString::fromUtf8(e.what());
        }
        return u"<nenhuma>"_s;
    }
    static TrocaDeBytesExatos troca(QString caminho, std::optional<QByteArray> antes, std::optional<QByteArray> depois,
                                    std::optional<int> modoPosix = {}, std::optional<int> esperado = {}) {
        return TrocaDeBytesExatos{std::move(caminho), std::move(antes), std::move(depois), modoPosix, esperado};
    }
};

TEST_F(BytesExatos, SwapsChangeCreateAndRemoveFilesWithTheirBits) {
    escreverArquivo(em(u"src/a.txt"_s), "antigo\r\n");
    mudarModo(em(u"src/a.txt"_s), 0600);
    escreverArquivo(em(u"velho.txt"_s), "sai");
    const QList<TrocaDeBytesExatos> trocas{
        troca(em(u"src/a.txt"_s), "antigo\r\n", "novo\n", {}, 0600),
        troca(em(u"bin/rodar.sh"_s), std::nullopt, "#!/bin/sh\n", 0755),
        troca(em(u"velho.txt"_s), "sai", std::nullopt),
    };
    aplicar(trocas);
    EXPECT_EQ(conteudo(em(u"src/a.txt"_s)), "novo\n");
    EXPECT_EQ(modo(em(u"src/a.txt"_s)), 0600) << "a file keeps the bits it had";
    EXPECT_EQ(conteudo(em(u"bin/rodar.sh"_s)), "#!/bin/sh\n");
    EXPECT_EQ(modo(em(u"bin/rodar.sh"_s)), 0755);
    EXPECT_FALSE(QFileInfo::exists(em(u"velho.txt"_s)));
    EXPECT_GT(validacoes, 3 * 4) << "the caller's check runs around every step";

    // The files now hold the new contents: the same list again is refused before any write.
    EXPECT_EQ(falhaDe([&] { aplicar(trocas); }), u"checkpoint_changed_since_task"_s);
    EXPECT_EQ(conteudo(em(u"src/a.txt"_s)), "novo\n");

    // An empty list completes, with or without writing.
    aplicar({});
    aplicar({}, true);
}

TEST_F(BytesExatos, EqualContentsAreNotWrittenUnlessTheModeChanges) {
    escreverArquivo(em(u"igual.txt"_s), "x");
    mudarModo(em(u"igual.txt"_s), 0644);
    const ino_t antes = inode(em(u"igual.txt"_s));
    aplicar({troca(em(u"igual.txt"_s), "x", "x")});
    EXPECT_EQ(inode(em(u"igual.txt"_s)), antes) << "a swap with nothing to change is not written";
    aplicar({troca(em(u"igual.txt"_s), "x", "x", 0755)});
    EXPECT_EQ(conteudo(em(u"igual.txt"_s)), "x");
    EXPECT_EQ(modo(em(u"igual.txt"_s)), 0755) << "a new mode rewrites the same bytes";
    EXPECT_NE(inode(em(u"igual.txt"_s)), antes);
}

TEST_F(BytesExatos, OnlyCheckingWritesNothing) {
    escreverArquivo(em(u"a.txt"_s), "a");
    aplicar({troca(em(u"a.txt"_s), "a", "b"), troca(em(u"novo.txt"_s), std::nullopt, "n"),
             troca(em(u"a2.txt"_s), std::nullopt, std::nullopt)},
            true);
    EXPECT_EQ(conteudo(em(u"a.txt"_s)), "a");
    EXPECT_FALSE(QFileInfo::exists(em(u"novo.txt"_s)));
    // And it refuses what the full call would refuse.
    EXPECT_EQ(falhaDe([&] { aplicar({troca(em(u"a.txt"_s), "outro", "b")}, true); }),
              u"checkpoint_changed_since_task"_s);
}

TEST_F(BytesExatos, RefusalsComeBeforeAnyWrite) {
    escreverArquivo(em(u"a.txt"_s), "a");
    mudarModo(em(u"a.txt"_s), 0644);
    escreverArquivo(em(u"b"_s), "b");
    escreverArquivo(em(u"existe.txt"_s), "e");
    QDir().mkpath(em(u"pasta"_s));
    QDir().mkpath(pasta.path() + u"/fora"_s);
    escreverArquivo(pasta.path() + u"/fora/x.txt"_s, "x");
    ASSERT_TRUE(QFile::link(pasta.path() + u"/fora"_s, em(u"link"_s)));
    const QByteArray grande(aplicacao_bytes_exatos::kLimiteDoArquivo + 1, 'g');
    const QByteArray seteMiB(7 * 1024 * 1024, 's');
    // The first swap of every list would change a.txt if anything were written.
    const TrocaDeBytesExatos primeira = troca(em(u"a.txt"_s), "a", "mudou");
    const std::vector<std::pair<QString, QList<TrocaDeBytesExatos>>> casos{
        {u"checkpoint_changed_since_task"_s, {primeira, troca(em(u"existe.txt"_s), std::nullopt, "n")}},
        {u"checkpoint_changed_since_task"_s, {primeira, troca(em(u"ausente.txt"_s), "algo", "n")}},
        {u"checkpoint_mode_changed"_s, {primeira, troca(em(u"b"_s), "b", "c", {}, 0600)}},
        {u"checkpoint_mode_changed"_s, {primeira, troca(em(u"ausente.txt"_s), std::nullopt, "n", {}, 0644)}},
        {u"checkpoint_duplicate_path"_s, {primeira, troca(em(u"b"_s), "b", "c"), troca(em(u"a/../b"_s), "b", "d")}},
        {u"checkpoint_duplicate_path"_s, {primeira, troca(raiz + u"//a.txt"_s, "a", "d")}},
        {u"checkpoint_path_outside_project"_s, {primeira, troca(em(u"../fora/x.txt"_s), "x", "y")}},
        {u"checkpoint_path_outside_project"_s, {primeira, troca(raiz, std::nullopt, "y")}},
        {u"checkpoint_path_outside_project"_s, {primeira, troca(raiz + u"-vizinho/x"_s, std::nullopt, "y")}},
        {u"checkpoint_file_limit"_s, {primeira, troca(em(u"g.bin"_s), std::nullopt, grande)}},
        {u"checkpoint_file_limit"_s, {primeira, troca(em(u"pasta"_s), std::nullopt, "p")}},
        {u"checkpoint_total_limit"_s,
         {primeira, troca(em(u"t1"_s), std::nullopt, seteMiB), troca(em(u"t2"_s), std::nullopt, seteMiB),
          troca(em(u"t3"_s), std::nullopt, seteMiB), troca(em(u"t4"_s), std::nullopt, seteMiB),
          troca(em(u"t5"_s), std::nullopt, seteMiB)}},
        {u"Checkpoint bloqueado: caminho com link simbólico."_s, {primeira, troca(em(u"link/x.txt"_s), "x", "y")}},
    };
    for (const auto& [esperado, trocas] : casos) {
        EXPECT_EQ(falhaDe([&] { aplicar(trocas); }), esperado) << trocas.last().caminho.toStdString();
        EXPECT_EQ(conteudo(em(u"a.txt"_s)), "a") << esperado.toStdString();
    }
    EXPECT_EQ(conteudo(pasta.path() + u"/fora/x.txt"_s), "x");
    EXPECT_EQ(conteudo(em(u"existe.txt"_s)), "e");
    for (const QString& t : {u"t1"_s, u"t5"_s, u"g.bin"_s})
        EXPECT_FALSE(QFileInfo::exists(em(t)));

    // 101 swaps, or a paired device's folder: refused before anything is read.
    QList<TrocaDeBytesExatos> muitas;
    for (int i = 0; i < 101; ++i)
        muitas << troca(em(u"n%1.txt"_s.arg(i)), std::nullopt, "n");
    EXPECT_EQ(falhaDe([&] { aplicar(muitas); }), u"checkpoint_file_count_limit"_s);
    muitas.removeLast();
    aplicar(muitas, true);
    Projeto naRede = projeto;
    naRede.onde = u"rede"_s;
    EXPECT_EQ(falhaDe([&] {
                  aguardar(aplicarBytesExatos(apoio::acessoDoProcesso(), Zona{}, naRede, {primeira}, validar,
                                              opcoes()));
              }),
              u"checkpoint_file_count_limit"_s);
}

TEST_F(BytesExatos, AFailedWritePutsBackEveryFileBegunAndThrowsItsError) {
    escreverArquivo(em(u"a.txt"_s), "a0");
    mudarModo(em(u"a.txt"_s), 0600);
    escreverArquivo(em(u"b.txt"_s), "b0");
    escreverArquivo(em(u"c.txt"_s), "c0");
    const QList<TrocaDeBytesExatos> trocas{troca(em(u"a.txt"_s), "a0", "a1", 0755),
                                           troca(em(u"novo.txt"_s), std::nullopt, "n1"),
                                           troca(em(u"b.txt"_s), "b0", "b1"), troca(em(u"c.txt"_s), "c0", "c1")};
    // b.txt's write lands and then fails (a half-done write): it is rolled back too.
    std::function<void()> aoFalhar = [] {};
    AcessoAosArquivos a = acesso();
    const auto gravar = a.gravar;
    a.gravar = [&, gravar](QString caminho, QByteArray bytes, std::optional<int> m,
                           std::function<QCoro::Task<>()> antes) -> QCoro::Task<> {
        co_await gravar(caminho, bytes, m, antes);
        if (caminho.endsWith(u"/b.txt"_s) && bytes == "b1") {
            aoFalhar();
            throw ErroDeEstado(u"disco cheio"_s);
        }
    };
    EXPECT_EQ(falhaDe([&] { aplicarCom(a, trocas); }), u"disco cheio"_s);
    EXPECT_EQ(conteudo(em(u"a.txt"_s)), "a0");
    EXPECT_EQ(modo(em(u"a.txt"_s)), 0600) << "the bits it had are put back";
    EXPECT_FALSE(QFileInfo::exists(em(u"novo.txt"_s)));
    EXPECT_EQ(conteudo(em(u"b.txt"_s)), "b0");
    EXPECT_EQ(conteudo(em(u"c.txt"_s)), "c0");

    // Someone edits a.txt while the batch runs: it is left as found, the rest goes back,
    // and the call says the rollback is incomplete.
    aoFalhar = [&] { escreverArquivo(em(u"a.txt"_s), "da pessoa"); };
    EXPECT_EQ(falhaDe([&] { aplicarCom(a, trocas); }), u"checkpoint_rollback_incomplete"_s);
    EXPECT_EQ(conteudo(em(u"a.txt"_s)), "da pessoa");
    EXPECT_FALSE(QFileInfo::exists(em(u"novo.txt"_s)));
    EXPECT_EQ(conteudo(em(u"b.txt"_s)), "b0");
}

TEST_F(BytesExatos, AnAccountChangeOrAFailedCheckStopsTheCall) {
    escreverArquivo(em(u"a.txt"_s), "a0");
    escreverArquivo(em(u"b.txt"_s), "b0");
    const QList<TrocaDeBytesExatos> trocas{troca(em(u"a.txt"_s), "a0", "a1"), troca(em(u"b.txt"_s), "b0", "b1")};
    // The local account changes while the files are being checked: nothing is written.
    int vezes = 0;
    validar = [&] {
        if (++vezes == 3) dono = u"dono-2"_s;
    };
    const QString e = falhaDe([&] { aplicar(trocas); });
    EXPECT_EQ(e, u"FormatException: account_changed"_s);
    EXPECT_EQ(conteudo(em(u"a.txt"_s)), "a0");
    dono = u"dono-1"_s;

    AcessoAosArquivos a = acesso();
    const auto gravar = a.gravar;
    std::function<void()> depoisDeGravar = [] {};
    a.gravar = [&, gravar](QString caminho, QByteArray bytes, std::optional<int> m,
                           std::function<QCoro::Task<>()> antes) -> QCoro::Task<> {
        co_await gravar(caminho, bytes, m, antes);
        if (bytes == "a1") depoisDeGravar();
    };
    // The caller's check fails once, right after the first write: that file goes back and
    // the check's own error is what the call throws.
    int falhas = 0;
    depoisDeGravar = [&] { falhas = 1; };
    validar = [&] {
        if (falhas == 1) {
            falhas = 2;
            throw ErroDeEstado(u"sessao_encerrada"_s);
        }
    };
    EXPECT_EQ(falhaDe([&] { aplicarCom(a, trocas); }), u"sessao_encerrada"_s);
    EXPECT_EQ(conteudo(em(u"a.txt"_s)), "a0");
    EXPECT_EQ(conteudo(em(u"b.txt"_s)), "b0");

    // A check that keeps failing stops the rollback too: the call says so, and the file
    // written stays as this call left it.
    bool parar = false;
    depoisDeGravar = [&] { parar = true; };
    validar = [&] {
        if (parar) throw ErroDeEstado(u"sessao_encerrada"_s);
    };
    EXPECT_EQ(falhaDe([&] { aplicarCom(a, trocas); }), u"checkpoint_rollback_incomplete"_s);
    EXPECT_EQ(conteudo(em(u"a.txt"_s)), "a1");
    EXPECT_EQ(conteudo(em(u"b.txt"_s)), "b0");
}

} // namespace
