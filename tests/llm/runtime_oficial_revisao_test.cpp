// The light snapshot of a real folder, the file actions made of two of them or of confirmed
// changes, and the once-only change confirmation of a protected run.

#include "runtime_oficial/runtime_oficial.h"

#include "apoio/repositorio_git.h"
#include "apoio/tarefa.h"
#include "core/base/erros.h"
#include "core/checkpoints/checkpoint.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

using apoio::escreverArquivo;

// Covers one entry of each kind: ordinary files, folders to skip, a symbolic link and a named
// pipe. The pipe must appear neither among the files nor among the links.
TEST(RuntimeFotoLeve, HashesAndLinesOfEligibleFilesOnly) {
    QTemporaryDir d;
    const QString r = d.path();
    escreverArquivo(r + u"/src/a.c"_s, "a\nb");
    escreverArquivo(r + u"/vazio"_s, "");
    escreverArquivo(r + u"/final"_s, "a\nb\n");
    escreverArquivo(r + u"/node_modules/b.js"_s, "x");
    // The attachments folder sits below x, so this also checks that skipped folders are recognised
    // beneath the root and not only directly in it.
    escreverArquivo(r + u"/x/.lumora-anexos-k3/img.png"_s, "p");
    escreverArquivo(r + u"/Build/saida.o"_s, "o");
    escreverArquivo(r + u"/.idea/w.xml"_s, "w");
    ASSERT_TRUE(QFile::link(r + u"/src/a.c"_s, r + u"/atalho"_s));
    // Opening a pipe for reading blocks until a writer appears, so a walk that tried to hash this
    // entry could hang instead of failing.
    ASSERT_EQ(::mkfifo(QFile::encodeName(r + u"/cano"_s).constData(), 0600), 0);

    // The mode is set explicitly so that the 0700 expected below does not depend on the umask of
    // the process.
    ASSERT_TRUE(
        QFile::setPermissions(r + u"/final"_s, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));

    const FotoLeveRuntime foto = apoio::aguardar(RuntimeOficialTransport::snapshotParaTeste(r));
    const auto& f = foto.arquivos;
    // The full capture's skipped folders, and no other list: ".idea" is reviewed.
    EXPECT_EQ(f.keys(),
              (QStringList{u".idea/w.xml"_s, u"Build/saida.o"_s, u"final"_s, u"src/a.c"_s, u"vazio"_s}));
    // Lines are newlines plus one, except that an empty file has 0. So "a\nb" counts 2 and
    // "a\nb\n" counts 3, the text after the last newline being a line of its own.
    EXPECT_EQ(f.value(u"src/a.c"_s).linhas, 2);
    EXPECT_EQ(f.value(u"final"_s).linhas, 3);
    EXPECT_EQ(f.value(u"final"_s).modo, 0700);
    EXPECT_EQ(f.value(u"vazio"_s).linhas, 0);
    EXPECT_EQ(f.value(u"vazio"_s).hash,
              u"e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"_s);
    // The link is recorded by its target, never followed; the walk was whole.
    EXPECT_EQ(foto.links, (QMap<QString, QString>{{u"atalho"_s, r + u"/src/a.c"_s}}));
    EXPECT_EQ(foto.corte, std::nullopt);
}

TEST(RuntimeFotoLeve, StopsAtThirtyThousandEligibleFiles) {
    QTemporaryDir d;
    const QString r = d.path();
    QDir().mkpath(r + u"/p"_s);
    // The bound is inclusive on purpose: it makes one file more than the limit, the smallest
    // number that forces a cut.
    for (int i = 0; i <= RuntimeOficialTransport::kArquivosDaFotoLeve; ++i) {
        const int fd = ::open(QFile::encodeName(r + u"/p/f"_s + QString::number(i)).constData(),
                              O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        // Stops at the first file that cannot be created; going on with fewer files might never
        // reach the limit and would give a misleading result.
        ASSERT_GE(fd, 0);
        ::close(fd);
    }
    const FotoLeveRuntime f = apoio::aguardar(RuntimeOficialTransport::snapshotParaTeste(r));
    EXPECT_EQ(f.arquivos.size(), RuntimeOficialTransport::kArquivosDaFotoLeve);
    // The walk says where it stopped: the last file it took, in its own order.
    // (Names in byte order: "f9999" comes last, so it is the one left out.)
    EXPECT_EQ(f.corte, u"p/f9998"_s);
    EXPECT_TRUE(f.arquivos.contains(u"p/f9998"_s));
    EXPECT_FALSE(f.arquivos.contains(u"p/f9999"_s));
}

// A snapshot cut at its limit compares nothing after the cut: files it never reached are
// neither removed nor created, whichever side was cut.
TEST(RuntimeAcoesDeArquivo, NothingPastACutIsCompared) {
    // Line count and mode are the same for all entries, so only presence and hash can produce an
    // action here.
    const auto foto = [](const char* hash) { return FotoLeveDeArquivo{QString::fromLatin1(hash), 1, 0644}; };
    FotoLeveRuntime antes;
    antes.arquivos = {{u"a.txt"_s, foto("1")}, {u"src/b.c"_s, foto("2")}, {u"z.txt"_s, foto("3")}};
    FotoLeveRuntime depois;
    depois.arquivos = {{u"0gerados/f0"_s, foto("4")}, {u"0gerados/f1"_s, foto("5")}};
    // "0gerados/f1" sorts before "a.txt", so the three earlier files lie beyond the cut. Without
    // it they would be reported as removed, although the second walk simply never got to them.
    depois.corte = u"0gerados/f1"_s;
    const QList<RespostaFerramenta> acoes =
        RuntimeOficialTransport::acoesDeArquivoParaTeste(antes, depois, u"/p"_s);
    QStringList rotulos;
    for (const RespostaFerramenta& a : acoes)
        rotulos << a.rotulo;
    EXPECT_EQ(rotulos, (QStringList{u"Criou 0gerados/f0"_s, u"Criou 0gerados/f1"_s}));
    // With only one side cut, that side's cut is the common limit.
    EXPECT_EQ(RuntimeOficialTransport::corteDasFotosParaTeste(antes, depois), depois.corte);
    // Cut earlier on the other side: that cut holds. a.txt, seen on both sides, is really gone;
    // src/b.c lies past the earlier cut and is not compared.
    antes.arquivos.remove(u"z.txt"_s);
    // A walk that stopped at a.txt could not have listed later paths, so they are taken out to
    // keep the snapshot consistent with its cut.
    antes.arquivos.remove(u"src/b.c"_s);
    antes.corte = u"a.txt"_s;
    depois.arquivos.insert(u"src/b.c"_s, foto("9"));
    depois.corte = u"src/b.c"_s;
    rotulos.clear();
    for (const RespostaFerramenta& a :
         RuntimeOficialTransport::acoesDeArquivoParaTeste(antes, depois, u"/p"_s))
        rotulos << a.rotulo;
    // The limit is the smaller of the two cuts, and the file at the cut is itself compared, since
    // it was the last one taken. That is why a.txt is reported as removed while src/b.c, present
    // only in the second snapshot, is not reported as created.
    EXPECT_EQ(rotulos, (QStringList{u"Criou 0gerados/f0"_s, u"Criou 0gerados/f1"_s, u"Removeu a.txt"_s}));
    EXPECT_EQ(RuntimeOficialTransport::corteDasFotosParaTeste(antes, depois), u"a.txt"_s);
}

TEST(RuntimeAcoesDeArquivo, OneNumberedActionPerChangedFileInPathOrder) {
    const auto foto = [](const char* hash, qint64 linhas) {
        // The mode is left at its default on both sides, so these entries differ only by hash and
        // line count.
        return FotoLeveDeArquivo{QString::fromLatin1(hash), linhas};
    };
    FotoLeveRuntime antes;
    // The entries are listed out of order deliberately; the map sorts them by path, and the
    // numbering has to follow that order.
    antes.arquivos = {{u"b.txt"_s, foto("1", 10)},
                      {u"igual"_s, foto("2", 3)},
                      {u"c.txt"_s, foto("3", 5)},
                      {u"d.txt"_s, foto("4", 7)},
                      {u"modo.sh"_s, FotoLeveDeArquivo{u"6"_s, 1, 0644}}};
    FotoLeveRuntime depois;
    depois.arquivos = {{u"b.txt"_s, foto("9", 12)},
                       {u"igual"_s, foto("2", 3)},
                       {u"a.txt"_s, foto("5", 5)},
                       {u"d.txt"_s, foto("8", 7)},
                       {u"modo.sh"_s, FotoLeveDeArquivo{u"6"_s, 1, 0777}}};
    const QList<RespostaFerramenta> acoes =
        RuntimeOficialTransport::acoesDeArquivoParaTeste(antes, depois, u"/proj"_s);
    struct Esperado {
        QString id, nome, rotulo, detalhe, diferenca;
    };
    // The summary is the net change in line count, not a real diff: 10 to 12 lines gives "+2 -0",
    // and d.txt, rewritten with 7 lines before and after, gives "+0 -0". The unchanged "igual"
    // sorts between d.txt and modo.sh but uses up no number, so modo.sh gets 4.
    const QList<Esperado> esperados{
        {u"runtime-file-0"_s, u"escrever_arquivo"_s, u"Criou a.txt"_s, u"/proj/a.txt"_s, u"+5 -0"_s},
        {u"runtime-file-1"_s, u"editar_arquivo"_s, u"Editou b.txt"_s, u"/proj/b.txt"_s, u"+2 -0"_s},
        {u"runtime-file-2"_s, u"remover_arquivo"_s, u"Removeu c.txt"_s, u"/proj/c.txt"_s, u"+0 -5"_s},
        {u"runtime-file-3"_s, u"editar_arquivo"_s, u"Editou d.txt"_s, u"/proj/d.txt"_s, u"+0 -0"_s},
        // The same bytes with other mode bits is a change too.
        {u"runtime-file-4"_s, u"editar_arquivo"_s, u"Editou modo.sh"_s, u"/proj/modo.sh"_s,
         u"+0 -0 · modo 644 → 777"_s},
    };
    // The sizes must match before the loop indexes both lists; an expectation that let the test
    // continue could read past the end.
    ASSERT_EQ(acoes.size(), esperados.size());
    for (qsizetype i = 0; i < acoes.size(); ++i) {
        EXPECT_EQ(acoes[i].id, esperados[i].id);
        EXPECT_EQ(acoes[i].nome, esperados[i].nome);
        EXPECT_EQ(acoes[i].rotulo, esperados[i].rotulo);
        EXPECT_EQ(acoes[i].detalhe, esperados[i].detalhe);
        EXPECT_EQ(acoes[i].diferenca, esperados[i].diferenca);
        EXPECT_TRUE(acoes[i].ok);
        EXPECT_EQ(acoes[i].saida, u"Alteração realizada pelo runtime oficial e conferida pelo Lumora."_s);
    }

    // Confirmed changes: one action each, in list order, without a change summary.
    const QList<AlteracaoArquivoRuntime> confirmadas{{u"/proj/z/novo"_s, std::nullopt, QByteArray("n")},
                                                     {u"/proj/a"_s, QByteArray("a"), QByteArray("b")},
                                                     {u"/proj/b"_s, QByteArray("b"), std::nullopt}};
    const QList<RespostaFerramenta> capturadas =
        RuntimeOficialTransport::acoesCapturadasParaTeste(confirmadas, u"/proj"_s);
    ASSERT_EQ(capturadas.size(), 3);
    EXPECT_EQ(capturadas[0].nome, u"escrever_arquivo"_s);
    // The label uses the path relative to the project folder, while detalhe keeps the absolute
    // one.
    EXPECT_EQ(capturadas[0].rotulo, u"Criou z/novo"_s);
    EXPECT_EQ(capturadas[0].detalhe, u"/proj/z/novo"_s);
    EXPECT_EQ(capturadas[1].nome, u"editar_arquivo"_s);
    EXPECT_EQ(capturadas[2].nome, u"remover_arquivo"_s);
    EXPECT_EQ(capturadas[2].id, u"runtime-file-2"_s);
    for (const RespostaFerramenta& r : capturadas)
        EXPECT_TRUE(r.diferenca.isEmpty());
    // Equal bytes with different modes is the case where a confirmed change does carry a summary,
    // and it holds the modes alone, in octal without the leading zero. value(0) gives a default
    // action if the list is empty, so the comparison fails instead of the access.
    AlteracaoArquivoRuntime soModo{u"/proj/modo.sh"_s, QByteArray("x"), QByteArray("x"), 0644, 0755};
    EXPECT_EQ(RuntimeOficialTransport::acoesCapturadasParaTeste({soModo}, u"/proj"_s).value(0).diferenca,
              u"modo 644 → 755"_s);
}

// A recording checkpoint whose record fails as many times as it is told.
struct Registro {
    int capturas = 0;
    int registros = 0;
    int falhas = 0;
    // Both callbacks keep a pointer to this object, so a Registro must outlive the confirmations
    // made from it. The tests declare it first for that reason.
    std::shared_ptr<ConfirmacaoArquivosRuntime> confirmacao() {
        return std::make_shared<ConfirmacaoArquivosRuntime>(
            [this]() -> QCoro::Task<QList<AlteracaoArquivoRuntime>> {
                ++capturas;
                co_return QList<AlteracaoArquivoRuntime>{{u"/p/a"_s, std::nullopt, QByteArray("a")}};
            },
            [this](QList<AlteracaoArquivoRuntime>) -> QCoro::Task<> {
                // Counted before the possible throw, so failed attempts are included in registros.
                ++registros;
                // With falhas at 1 the first call throws and the second passes; with 2 both calls
                // throw, which uses up the single retry.
                if (falhas-- > 0) throw ErroDeEstado(u"disco"_s);
                co_return;
            });
    }
};

// Turns the outcome into text so it can be compared in one line: empty for success, the bare
// message for the expected type, and "outra: " before any other standard exception. Comparing the
// text therefore checks the exception type too.
QString falhaDe(const std::shared_ptr<ConfirmacaoArquivosRuntime>& c) {
    try {
        apoio::aguardar(c->concluir());
    } catch (const CheckpointRuntimeIncompleto& e) {
        return QString::fromUtf8(e.what());
    } catch (const std::exception& e) {
        return u"outra: "_s + QString::fromUtf8(e.what());
    }
    return {};
}

TEST(ConfirmacaoArquivosRuntime, CapturesAndRecordsOnceWithOneRetry) {
    {
        Registro r;
        const auto c = r.confirmacao();
        // Two callers at once share one capture and one record.
        auto dois = [](std::shared_ptr<ConfirmacaoArquivosRuntime> c) -> QCoro::Task<QPair<int, int>> {
            // Both calls are made before either is awaited, so the second must join the first
            // one's work or reuse its result. The pointer is a by-value parameter, which keeps the
            // confirmation alive in the coroutine's frame.
            auto a = c->concluir();
            auto b = c->concluir();
            const auto x = co_await std::move(a);
            const auto y = co_await std::move(b);
            co_return QPair<int, int>{int(x.size()), int(y.size())};
        };
        EXPECT_EQ(apoio::aguardar(dois(c)), (QPair<int, int>{1, 1}));
        // A call after completion returns the same list from what was kept, which the counts of 1
        // below confirm.
        EXPECT_EQ(apoio::aguardar(c->concluir()).value(0).caminho, u"/p/a"_s);
        EXPECT_EQ(r.capturas, 1);
        EXPECT_EQ(r.registros, 1);
        EXPECT_TRUE(c->concluida());
    }
    {
        Registro r;
        r.falhas = 1;
        const auto c = r.confirmacao();
        EXPECT_EQ(apoio::aguardar(c->concluir()).size(), 1);
        // One failure is absorbed: the record runs twice and the caller still receives the
        // captured change.
        EXPECT_EQ(r.registros, 2);
    }
    {
        Registro r;
        r.falhas = 2;
        const auto c = r.confirmacao();
        const QString texto =
            u"checkpoint_incompleto: A confirmação do checkpoint falhou. A execução não será repetida "
            u"automaticamente."_s;
        EXPECT_EQ(falhaDe(c), texto);
        // The failure is kept as well. Asking again gives the same text without a new capture or
        // record, so the counts stay at 1 and 2.
        EXPECT_EQ(falhaDe(c), texto);
        EXPECT_EQ(r.capturas, 1);
        EXPECT_EQ(r.registros, 2);
        // After a final failure the confirmation remains started but not concluded, which lets a
        // caller tell it apart from one that was never asked for.
        EXPECT_TRUE(c->iniciada());
        EXPECT_FALSE(c->concluida());
    }
}

} // namespace
