// Exact-bytes application on a project of a real sshd on loopback, through the project's
// file sessions: the swaps land on the server with their bits, a file the server's side
// changed since the snapshot is refused before anything is written, and a batch whose write
// fails is put back on the server.

#include "core/checkpoints/acesso_do_projeto.h"

#include "apoio/acesso_do_processo.h"
#include "core/checkpoints/aplicacao_bytes_exatos.h"

#include "core/base/erros.h"
#include "core/ferramentas/projeto_ssh_apoio.h"
#include "core/projetos/arquivos_do_projeto.h"

#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace {

using apoio::aguardar;

class BytesExatosNoServidor : public projeto_ssh_teste::ProjetoEmSsh {
protected:
    QString em(const QString& nome) const { return raiz + u'/' + nome; }
    static int modo(const QString& caminho) {
        struct stat s {};
        return ::lstat(caminho.toUtf8().constData(), &s) == 0 ? int(s.st_mode & 0777) : -1;
    }
    static aplicacao_bytes_exatos::OpcoesDosBytesExatos opcoes() {
        aplicacao_bytes_exatos::OpcoesDosBytesExatos o;
        o.donoAtual = [] { return u"dono-1"_s; };
        return o;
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
                                    std::optional<int> modoPosix = {}) {
        return TrocaDeBytesExatos{std::move(caminho), std::move(antes), std::move(depois), modoPosix, std::nullopt};
    }
};

} // namespace

TEST_F(BytesExatosNoServidor, SwapsChangeCreateAndRemoveFilesOnTheServer) {
    escrever(u"a.txt"_s, "a0");
    ASSERT_EQ(::chmod(em(u"a.txt"_s).toUtf8().constData(), 0600), 0);
    escrever(u"b.txt"_s, "b0");
    escrever(u"sub/c.txt"_s, "c0");
    aguardar(aplicarBytesExatos(
        apoio::acessoDoProcesso(), Zona{}, projeto,
        {troca(em(u"a.txt"_s), "a0", "a1", 0755), troca(em(u"novo.txt"_s), std::nullopt, "n1"),
         troca(em(u"b.txt"_s), "b0", std::nullopt), troca(em(u"sub/c.txt"_s), "c0", "c1")},
        {}, opcoes()));
    EXPECT_EQ(ler(u"a.txt"_s), "a1");
    EXPECT_EQ(modo(em(u"a.txt"_s)), 0755);
    EXPECT_EQ(ler(u"novo.txt"_s), "n1");
    EXPECT_EQ(modo(em(u"novo.txt"_s)), 0644) << "a new file gets the default bits";
    EXPECT_EQ(ler(u"b.txt"_s), "<ausente>");
    EXPECT_EQ(ler(u"sub/c.txt"_s), "c1");
    EXPECT_EQ(modo(em(u"sub/c.txt"_s)), 0644) << "the bits it had";
    EXPECT_TRUE(QDir(raiz).entryList({u"*lumora-restore*"_s}, QDir::Files | QDir::Hidden).isEmpty())
        << "no temporary file is left beside the files";
}

TEST_F(BytesExatosNoServidor, AFileChangedOnTheServerSinceTheSnapshotIsRefusedBeforeAnyWrite) {
    escrever(u"a.txt"_s, "a0");
    escrever(u"b.txt"_s, "editado no servidor");
    const QString erro = falhaDe([&] {
        aguardar(aplicarBytesExatos(apoio::acessoDoProcesso(), Zona{}, projeto,
                                    {troca(em(u"a.txt"_s), "a0", "a1"), troca(em(u"b.txt"_s), "b0", "b1")},
                                    {}, opcoes()));
    });
    EXPECT_EQ(erro, u"checkpoint_changed_since_task");
    EXPECT_EQ(ler(u"a.txt"_s), "a0") << "nothing is written when one file does not match";
    EXPECT_EQ(ler(u"b.txt"_s), "editado no servidor");
}

TEST_F(BytesExatosNoServidor, AFailedWriteOnTheServerPutsBackEveryFileBegun) {
    escrever(u"a.txt"_s, "a0");
    ASSERT_EQ(::chmod(em(u"a.txt"_s).toUtf8().constData(), 0600), 0);
    escrever(u"b.txt"_s, "b0");
    escrever(u"c.txt"_s, "c0");
    AcessoAosArquivos a =
        acesso_do_projeto::porSftp(apoio::acessoDoProcesso(), Zona{}, projeto, terminal->clienteSsh());
    const auto gravar = a.gravar;
    // b.txt's write lands on the server and then fails: it goes back too.
    a.gravar = [gravar](QString caminho, QByteArray bytes, std::optional<int> m,
                        std::function<QCoro::Task<>()> antes) -> QCoro::Task<> {
        co_await gravar(caminho, bytes, m, antes);
        if (caminho.endsWith(u"/b.txt"_s) && bytes == "b1") throw ErroDeEstado(u"disco cheio"_s);
    };
    const QString erro = falhaDe([&] {
        aguardar(aplicarBytesExatos(a,
                                    {troca(em(u"a.txt"_s), "a0", "a1", 0755), troca(em(u"novo.txt"_s), std::nullopt, "n1"),
                                     troca(em(u"b.txt"_s), "b0", "b1"), troca(em(u"c.txt"_s), "c0", "c1")},
                                    {}, opcoes()));
    });
    EXPECT_EQ(erro, u"disco cheio");
    EXPECT_EQ(ler(u"a.txt"_s), "a0");
    EXPECT_EQ(modo(em(u"a.txt"_s)), 0600) << "the bits it had are put back";
    EXPECT_EQ(ler(u"novo.txt"_s), "<ausente>");
    EXPECT_EQ(ler(u"b.txt"_s), "b0");
    EXPECT_EQ(ler(u"c.txt"_s), "c0");
}
