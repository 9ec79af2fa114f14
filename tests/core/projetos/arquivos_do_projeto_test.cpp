// The file facade's writes made for the program itself: outside an authorised write scope
// they need the files door open; inside one, only the paths the scope covers are written,
// and the scope is asked for once.

#include "core/app_state/servicos.h"
#include "core/base/erros.h"
#include "core/permissoes/permissoes_apoio.h"
#include "core/projetos/arquivos_do_projeto.h"

#include <QDir>
#include <QFile>

using namespace Qt::StringLiterals;
using namespace permissoes_teste;

namespace {

class EscritaDoPrograma : public PermissoesTeste {
protected:
    void SetUp() override {
        PermissoesTeste::SetUp();
        pessoa.instalar();
        raiz = QFileInfo(pasta.path()).canonicalFilePath();
        projeto.nome = u"p"_s;
        projeto.caminho = raiz;
    }
    // Writes "x" for the program itself; the refusal's text, empty when it went through.
    QCoro::Task<QString> gravar(Zona zona, QString caminho) {
        const QByteArray bytes = "x";
        QString falha;
        try {
            co_await arquivos_do_projeto::gravarBytes(std::move(zona), caminho, bytes, projeto, false);
        } catch (const ErroDeEstado& e) {
            falha = e.mensagem();
        }
        co_return falha;
    }
    QTemporaryDir pasta, fora;
    QString raiz;
    Projeto projeto;
    Pessoa pessoa;
};

} // namespace

TEST_F(EscritaDoPrograma, OutsideAWriteScopeTheDoorMustBeOpen) {
    aguardar(p().definir(Zona{}, Capacidade::arquivos, Permissao::perguntar));
    EXPECT_EQ(aguardar(gravar(Zona{}, u"a.txt"_s)), u"Escrever em arquivo precisa de permissão liberada."_s);
    EXPECT_FALSE(QFile::exists(raiz + u"/a.txt"_s));
    EXPECT_TRUE(pessoa.perguntas.isEmpty()) << "the program's own write asks nobody";

    aguardar(p().definir(Zona{}, Capacidade::arquivos, Permissao::permitir));
    EXPECT_EQ(aguardar(gravar(Zona{}, u"a.txt"_s)), QString());
    EXPECT_TRUE(QFile::exists(raiz + u"/a.txt"_s));
}

TEST_F(EscritaDoPrograma, InsideAWriteScopeOnlyItsFolderIsWritten) {
    aguardar(p().definir(Zona{}, Capacidade::arquivos, Permissao::perguntar));
    const QString foraDoEscopo = QFileInfo(fora.path()).canonicalFilePath() + u"/b.txt"_s;
    QStringList falhas;
    const QStringList caminhos{u"a.txt"_s, u"sub/c.txt"_s, foraDoEscopo};
    std::function<QCoro::Task<>(Zona)> corpo = [&](Zona z) -> QCoro::Task<> {
        for (const QString& c : caminhos) {
            const QString falha = co_await gravar(z, c);
            falhas << falha;
        }
    };
    pessoa.respostas = {true};
    const std::function<void()> nada;
    aguardar(servicos::permissoes().rodarComEscritaAutorizada<void>(Zona{}, raiz, corpo,
                                                                    projeto.identidadeNoCatalogo(), nada));
    EXPECT_EQ(falhas,
              (QStringList{QString(), QString(), u"Escrever em arquivo precisa de permissão liberada."_s}));
    EXPECT_TRUE(QFile::exists(raiz + u"/a.txt"_s));
    EXPECT_TRUE(QFile::exists(raiz + u"/sub/c.txt"_s));
    EXPECT_FALSE(QFile::exists(foraDoEscopo));
    // Asked once, for the folder.
    ASSERT_EQ(pessoa.perguntas.size(), 1);
    EXPECT_EQ(pessoa.perguntas.first().texto, raiz);

    // A scope granted to another project covers none of this one's files.
    falhas.clear();
    pessoa.respostas = {true};
    aguardar(
        servicos::permissoes().rodarComEscritaAutorizada<void>(Zona{}, raiz, corpo, u"proj-outro"_s, nada));
    EXPECT_EQ(falhas.value(0), u"Escrever em arquivo precisa de permissão liberada."_s);
}
