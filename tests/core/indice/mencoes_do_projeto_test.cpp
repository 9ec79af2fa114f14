// The mention reader of places away from this disk: over a real sshd on loopback through the
// conversation's own terminal (real links, exact size limits, the 20-second map cache, the
// bounded breadth-first map), and over a folder this same process shares on loopback.

#include "core/indice/mencoes_do_projeto.h"

#include "apoio/repositorio_git.h"
#include "apoio/sshd_local.h"
#include "core/app_state/raiz/partes_refeitas.h"
#include "core/app_state/servicos.h"
#include "core/base/erros.h"
#include "core/ferramentas/leituras_plano.h"
#include "core/indice/inteligencia_projeto.h"
#include "core/pasta_rede/cliente_de_pasta.h"
#include "core/pasta_rede/servidor_de_pasta.h"
#include "core/permissoes/permissoes_apoio.h"
#include "core/ssh/chaves_conhecidas.h"
#include "core/terminal/terminal.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;
using namespace permissoes_teste;

namespace {

// The code a failed call carries; "(sem erro)" when it went through.
template <typename T> std::string codigoDe(QCoro::Task<T>&& tarefa) {
    // These two exception types become text to compare. Others, such as ErroDePasta, pass through,
    // which is why the shared-folder tests check for that one with EXPECT_THROW.
    try {
        aguardar(std::move(tarefa));
    } catch (const json::ErroDeFormato& e) {
        return e.what();
    } catch (const ErroDePrazo& e) {
        return e.what();
    }
    return "(sem erro)";
}

// Each test gets its own sshd, a temporary project folder and one terminal connected under
// kConversa. The reader borrows that terminal, so the project's host, user and port repeat the
// values the terminal connected with; a project that differs only in port counts as disconnected.
class MencoesPorSsh : public PermissoesTeste {
protected:
    void SetUp() override {
        PermissoesTeste::SetUp();
        // Known host keys and cached maps outlive a single test, so both are reset here and again
        // in TearDown.
        partes_da_raiz::refazerChavesConhecidas();
        MencoesDoProjeto::esquecerMapasParaTeste();
        // A skip here, or a failed ASSERT below, leaves SetUp with terminal still null, and
        // TearDown runs all the same.
        if (!QFileInfo(u"/usr/sbin/sshd"_s).isExecutable())
            GTEST_SKIP() << "/usr/sbin/sshd is not installed (Debian package openssh-server)";
        ASSERT_TRUE(sshd.iniciar()) << "sshd did not start; its log is " << sshd.registro().toStdString();
        // The canonical form is needed because links are judged by real paths and the map's raiz
        // is compared with this string; the temporary folder may itself be reached through a link.
        raiz = QFileInfo(pasta.path()).canonicalFilePath() + u"/proj"_s;
        QDir().mkpath(raiz);
        aguardar(p().definir(Zona{}, Capacidade::arquivos, Permissao::permitir));
        terminal = servicos::terminais().de(kConversa);
        aguardar(terminal->conectar(Servidor{u"127.0.0.1"_s, sshd.usuario(), sshd.porta(), sshd.chaveAutorizada()}));
        projeto.nome = u"remoto"_s;
        projeto.onde = u"ssh"_s;
        projeto.host = u"127.0.0.1"_s;
        projeto.usuario = sshd.usuario();
        projeto.porta = sshd.porta();
        projeto.caminho = raiz;
    }
    void TearDown() override {
        // The conversation is dropped before sshd stops, so its terminal closes against a live
        // server. The pointer is null when SetUp ended early.
        if (terminal) aguardar(servicos::terminais().descartar(kConversa));
        MencoesDoProjeto::esquecerMapasParaTeste();
        partes_da_raiz::refazerChavesConhecidas();
        sshd.parar();
        PermissoesTeste::TearDown();
    }
    // Writes straight to the disk, since the sshd serves this same machine. Tests pass nested
    // paths such as p00/a0.txt without making the folder first.
    void escrever(const QString& relativo, const QByteArray& bytes) { apoio::escreverArquivo(raiz + u'/' + relativo, bytes); }

    const QString kConversa = u"conversa-mencoes"_s;
    apoio::SshdLocal sshd;
    QTemporaryDir pasta;
    QString raiz;
    std::shared_ptr<Terminal> terminal;
    Projeto projeto;
};

} // namespace

TEST_F(MencoesPorSsh, PathsAreCheckedBeforeAnyConnectionAndRealPathsOnTheServer) {
    // No terminal at all: the path is refused first.
    Projeto semTerminal = projeto;
    // A parent step, an absolute path, an environment file and a drive letter. This conversation
    // has no terminal, so getting reference_blocked and not project_disconnected proves that the
    // path check comes first.
    for (const QString& c : {u"../secret.txt"_s, u"/etc/passwd"_s, u".env"_s, u"C:/x"_s})
        EXPECT_EQ(codigoDe(MencoesDoProjeto::ler(servicos::mencoes(), semTerminal, u"outra-conversa"_s, c)),
                  "FormatException: reference_blocked");
    EXPECT_EQ(
        codigoDe(MencoesDoProjeto::ler(servicos::mencoes(), semTerminal, u"outra-conversa"_s, u"a.txt"_s)),
        "FormatException: project_disconnected");
    // A terminal aimed at another port of the same host is not borrowed.
    Projeto outraPorta = projeto;
    outraPorta.porta = projeto.porta + 1;
    EXPECT_EQ(codigoDe(MencoesDoProjeto::ler(servicos::mencoes(), outraPorta, kConversa, u"a.txt"_s)),
              "FormatException: project_disconnected");
    // For the same mismatch, mapping answers with no value where reading throws, so callers have
    // to test the optional.
    EXPECT_EQ(aguardar(MencoesDoProjeto::mapear(servicos::mencoes(), outraPorta, kConversa)), std::nullopt);

    QTemporaryDir fora;
    apoio::escreverArquivo(fora.path() + u"/segredo.txt"_s, "s");
    ASSERT_TRUE(QFile::link(fora.path() + u"/segredo.txt"_s, raiz + u"/atalho.txt"_s));
    escrever(u"dentro.txt"_s, "dentro");
    ASSERT_TRUE(QFile::link(raiz + u"/dentro.txt"_s, raiz + u"/elo.txt"_s));
    // The limit is 400 × 1024 = 409,600 bytes and is inclusive: this file is read whole, and the
    // next one, a single byte longer, is refused.
    escrever(u"exato.bin"_s, QByteArray(409'600, 'a'));
    escrever(u"grande.bin"_s, QByteArray(409'601, 'a'));
    QDir().mkpath(raiz + u"/pasta"_s);

    EXPECT_EQ(codigoDe(MencoesDoProjeto::ler(servicos::mencoes(), projeto, kConversa, u"atalho.txt"_s)),
              "FormatException: reference_outside_project");
    EXPECT_EQ(aguardar(MencoesDoProjeto::ler(servicos::mencoes(), projeto, kConversa, u"elo.txt"_s)),
              u"dentro"_s);
    EXPECT_EQ(aguardar(MencoesDoProjeto::ler(servicos::mencoes(), projeto, kConversa, u"exato.bin"_s)).size(),
              409'600);
    EXPECT_EQ(codigoDe(MencoesDoProjeto::ler(servicos::mencoes(), projeto, kConversa, u"grande.bin"_s)),
              "FormatException: reference_too_large");
    // A folder gives the same code as an oversized file, so reference_too_large does not by itself
    // mean that a file was too big.
    EXPECT_EQ(codigoDe(MencoesDoProjeto::ler(servicos::mencoes(), projeto, kConversa, u"pasta"_s)),
              "FormatException: reference_too_large");
    // A plan-mode turn reads the same way: numbered lines, and folders from the map.
    const Zona zona = Zona{}.comConversa(kConversa);
    EXPECT_EQ(aguardar(LeiturasDoPlano::executar(servicos::mencoes(), zona, u"ler_arquivo"_s,
                                                 Json{{"caminho", "elo.txt"}}, kConversa, projeto)),
              u"1\tdentro"_s);
    const QString listagem = aguardar(LeiturasDoPlano::executar(servicos::mencoes(), zona, u"listar_pasta"_s,
                                                                Json{{"caminho", "."}}, kConversa, projeto));
    // The listing comes from the map, which leaves out the link that leads outside. Hiding it is
    // not the only barrier: reading atalho.txt by name is refused just below.
    EXPECT_TRUE(listagem.contains(u"dentro.txt"_s)) << listagem.toStdString();
    EXPECT_FALSE(listagem.contains(u"atalho.txt"_s)) << listagem.toStdString();
    EXPECT_THROW(aguardar(LeiturasDoPlano::executar(servicos::mencoes(), zona, u"ler_arquivo"_s,
                                                    Json{{"caminho", "atalho.txt"}}, kConversa, projeto)),
                 json::ErroDeFormato);
    // Nothing there: no real path inside the project, as the local reader answers too.
    EXPECT_EQ(codigoDe(MencoesDoProjeto::ler(servicos::mencoes(), projeto, kConversa, u"nada.txt"_s)),
              "FormatException: reference_outside_project");
}

TEST_F(MencoesPorSsh, TheMapIsBoundedBreadthFirstKeptTwentySecondsAndCarriesBareSymbolNames) {
    // 30 folders of 10 files make 300, well above the 200 a map may hold, so the walk has to stop
    // early and set truncado. The padding gives names p00 to p29.
    for (int p = 0; p < 30; ++p)
        for (int a = 0; a < 10; ++a)
            escrever(u"p%1/a%2.txt"_s.arg(p, 2, 10, QChar(u'0')).arg(a), "x");
    escrever(u"pedido.py"_s, "import os\n\nclass Pedido:\n    def total(self):\n        return 1\n");
    escrever(u".env"_s, "S=1");
    QTemporaryDir fora;
    apoio::escreverArquivo(fora.path() + u"/x.txt"_s, "x");
    // This link points to a whole folder outside the project. If the walk followed it, x.txt would
    // show up under "saida/".
    ASSERT_TRUE(QFile::link(fora.path(), raiz + u"/saida"_s));

    const std::optional<MapaDoProjeto> mapa =
        aguardar(MencoesDoProjeto::mapear(servicos::mencoes(), projeto, kConversa));
    ASSERT_TRUE(mapa);
    EXPECT_LE(mapa->arquivos.size(), 200);
    EXPECT_TRUE(mapa->truncado);
    EXPECT_EQ(mapa->raiz, raiz);
    QStringList caminhos;
    for (const ArquivoIndexado& a : mapa->arquivos) {
        caminhos << a.caminho;
        EXPECT_FALSE(a.caminho.startsWith(u"saida"_s)) << a.caminho.toStdString();
        EXPECT_NE(a.caminho, u".env"_s);
        // Remote maps carry bare names, where the local index writes entries such as "class Pedido
        // · linha 12". The method total is found although it is indented inside the class.
        if (a.caminho == u"pedido.py"_s) EXPECT_EQ(a.simbolos, (QStringList{u"Pedido"_s, u"total"_s}));
    }
    EXPECT_TRUE(caminhos.contains(u"pedido.py"_s));
    // Breadth first: every file of the top level comes before any file of a folder.
    EXPECT_EQ(caminhos.first(), u"pedido.py"_s);

    // The same conversation, place and flag within 20 seconds: the server is not asked
    // (the connection is gone and the map still comes back). Another flag builds anew.
    aguardar(terminal->desconectar());
    // With the terminal disconnected, a fresh walk could not succeed. An equal atualizadoEm shows
    // that this is the earlier map and not a new one with the same files.
    const std::optional<MapaDoProjeto> denovo =
        aguardar(MencoesDoProjeto::mapear(servicos::mencoes(), projeto, kConversa));
    ASSERT_TRUE(denovo);
    EXPECT_EQ(denovo->atualizadoEm, mapa->atualizadoEm);
    EXPECT_EQ(denovo->arquivos.size(), mapa->arquivos.size());
    // The changed flag misses the cache, so the call needs the lost connection and ends with no
    // value.
    EXPECT_EQ(aguardar(MencoesDoProjeto::mapear(servicos::mencoes(), projeto, kConversa, false, 6'000)),
              std::nullopt);
}

// A local project needs no terminal, so the conversation is left empty. A link leading outside
// gives the same code as over SSH, which lets callers handle both places alike.
TEST(MencoesLocais, AFileOfThisDiskGoesThroughTheLocalReader) {
    QTemporaryDir pasta;
    const QString raiz = QFileInfo(pasta.path()).canonicalFilePath();
    apoio::escreverArquivo(raiz + u"/a.txt"_s, "local");
    QTemporaryDir fora;
    apoio::escreverArquivo(fora.path() + u"/s.txt"_s, "s");
    ASSERT_TRUE(QFile::link(fora.path() + u"/s.txt"_s, raiz + u"/elo.txt"_s));
    Projeto p;
    p.nome = u"aqui"_s;
    p.onde = u"local"_s;
    p.caminho = raiz;
    EXPECT_EQ(aguardar(MencoesDoProjeto::ler(servicos::mencoes(), p, QString(), u"a.txt"_s)), u"local"_s);
    EXPECT_EQ(codigoDe(MencoesDoProjeto::ler(servicos::mencoes(), p, QString(), u"elo.txt"_s)),
              "FormatException: reference_outside_project");
}

// A remote map names symbols by the project index's rules, bare.
TEST(SimbolosDoMapaRemoto, BareNamesByTheIndexRules) {
    EXPECT_EQ(InteligenciaProjeto::nomesDeSimbolos(u"class Pedido:\n  def total(self):\n"_s, u"a.py"_s),
              (QStringList{u"Pedido"_s, u"total"_s}));
    EXPECT_EQ(InteligenciaProjeto::nomesDeSimbolos(u"class Caixa {}\nexport function abrir() {}\n"_s, u"a.ts"_s),
              (QStringList{u"Caixa"_s, u"abrir"_s}));
    EXPECT_EQ(InteligenciaProjeto::nomesDeSimbolos(u"fn main() {}\n"_s, u"src/a.rs"_s), QStringList{u"main"_s});
    // The text looks like a class, but the .txt extension belongs to no language with symbols, so
    // the extension decides and not the content.
    EXPECT_TRUE(InteligenciaProjeto::nomesDeSimbolos(u"class Nada"_s, u"notas.txt"_s).isEmpty());
    EXPECT_FALSE(inteligencia_projeto::daSimbolos(u"JSON"_s));
    EXPECT_TRUE(inteligencia_projeto::daSimbolos(u"Python"_s));
    // The kind in front and the line number behind are cut off. A name that is already bare comes
    // back unchanged, so entries from local and remote maps can both be passed in.
    EXPECT_EQ(inteligencia_projeto::nomeDoSimbolo(u"class Pedido · linha 12"_s), u"Pedido"_s);
    EXPECT_EQ(inteligencia_projeto::nomeDoSimbolo(u"Pedido"_s), u"Pedido"_s);
}

namespace {

// Server and reader live in this one process and talk over loopback. The server is a shared
// service and not a member of the fixture, so TearDown must switch it off and restore its default
// options, or the next test would inherit them.
class MencoesNaRede : public PermissoesTeste {
protected:
    void SetUp() override {
        PermissoesTeste::SetUp();
        MencoesDoProjeto::esquecerMapasParaTeste();
        raiz = QFileInfo(pasta.path()).canonicalFilePath() + u"/comp"_s;
        QDir().mkpath(raiz);
        aguardar(p().definir(Zona{}, Capacidade::arquivos, Permissao::permitir));
        ServidorDePasta::Opcoes o;
        o.enderecoHttp = QHostAddress::LocalHost;
        o.enderecoProcura = QHostAddress::LocalHost;
        o.portaDaProcura = 0;
        // Options are set before ligar, so the server starts on loopback with them. Port, key and
        // fingerprint are copied into the project only once it is running.
        servicos::servidorDePasta().definirOpcoes(o);
        aguardar(servicos::servidorDePasta().ligar(raiz));
        projeto.nome = u"comp"_s;
        projeto.onde = u"rede"_s;
        projeto.host = u"127.0.0.1"_s;
        projeto.porta = servicos::servidorDePasta().porta();
        projeto.caminho = raiz;
        projeto.ficha = servicos::servidorDePasta().chaveParaTeste();
        projeto.impressao = QString::fromLatin1(servicos::servidorDePasta().impressao());
    }
    void TearDown() override {
        // The client side is closed by project name while the server still runs; only then is the
        // server switched off.
        servicos::pastasEmRede().fechar(projeto.nome);
        aguardar(servicos::servidorDePasta().desligar());
        servicos::servidorDePasta().definirOpcoes({});
        MencoesDoProjeto::esquecerMapasParaTeste();
        PermissoesTeste::TearDown();
    }
    QTemporaryDir pasta;
    QString raiz;
    Projeto projeto;
};

} // namespace

TEST_F(MencoesNaRede, ReadsAndMapsGoThroughTheSharingDevicesReferenceChecks) {
    apoio::escreverArquivo(raiz + u"/src/caixa.ts"_s, "class Caixa {}\n");
    apoio::escreverArquivo(raiz + u"/src/.env.local"_s, "S=1");
    apoio::escreverArquivo(raiz + u"/grande.txt"_s, QByteArray(409'601, 'x'));
    QTemporaryDir fora;
    apoio::escreverArquivo(fora.path() + u"/segredo.txt"_s, "s");
    ASSERT_TRUE(QFile::link(fora.path() + u"/segredo.txt"_s, raiz + u"/atalho.txt"_s));

    EXPECT_EQ(aguardar(MencoesDoProjeto::ler(servicos::mencoes(), projeto, u"c1"_s, u"src/caixa.ts"_s)),
              u"class Caixa {}\n"_s);
    // The refusal covers names that merely begin with ".env", also below the top level. It arrives
    // as a format error with a code, unlike the link below, which fails as ErroDePasta.
    EXPECT_EQ(codigoDe(MencoesDoProjeto::ler(servicos::mencoes(), projeto, u"c1"_s, u"src/.env.local"_s)),
              "FormatException: reference_blocked");
    // The device refuses with 500; the link never leads out.
    EXPECT_THROW(aguardar(MencoesDoProjeto::ler(servicos::mencoes(), projeto, u"c1"_s, u"atalho.txt"_s)),
                 ErroDePasta);
    // Only the refusal is fixed here, one byte above the limit; the exception type is left open.
    EXPECT_THROW(aguardar(MencoesDoProjeto::ler(servicos::mencoes(), projeto, u"c1"_s, u"grande.txt"_s)),
                 std::exception);

    const std::optional<MapaDoProjeto> mapa =
        aguardar(MencoesDoProjeto::mapear(servicos::mencoes(), projeto, u"c1"_s));
    ASSERT_TRUE(mapa);
    QStringList caminhos;
    for (const ArquivoIndexado& a : mapa->arquivos) {
        caminhos << a.caminho;
        if (a.caminho == u"src/caixa.ts"_s) EXPECT_EQ(a.simbolos, QStringList{u"Caixa"_s});
    }
    caminhos.sort();
    // Sorting first keeps the check free of walk order. grande.txt is listed although it is too
    // large to read, while .env.local and the link leading outside are absent.
    EXPECT_EQ(caminhos, (QStringList{u"grande.txt"_s, u"src/caixa.ts"_s}));
    EXPECT_FALSE(mapa->truncado);
}

TEST_F(MencoesNaRede, TheMapOfASharedFolderGivesTheModelItsOverview) {
    apoio::escreverArquivo(raiz + u"/package.json"_s, "{}\n");
    apoio::escreverArquivo(raiz + u"/src/caixa.ts"_s, "class Caixa {}\n");
    apoio::escreverArquivo(raiz + u"/src/conta.ts"_s, "export function abrir() {}\n");
    const std::optional<MapaDoProjeto> mapa =
        aguardar(MencoesDoProjeto::mapear(servicos::mencoes(), projeto, u"c1"_s));
    ASSERT_TRUE(mapa);
    EXPECT_EQ(mapa->marcadores, QStringList{u"package.json"_s});
    EXPECT_EQ(mapa->contagemDaLinguagem(u"TypeScript"_s), 2);
    // "caixa" matches the path and the symbol of caixa.ts, so that file must head the relevant
    // list; conta.ts has the word in neither.
    const QString texto = mapa->contextoPara(u"ajuste a caixa"_s);
    EXPECT_TRUE(texto.contains(u"\nLinguagens: TypeScript 2"_s)) << texto.toStdString();
    EXPECT_TRUE(texto.contains(u"\nMarcadores: package.json.\n"_s)) << texto.toStdString();
    // The entry ends after the bare name "Caixa": remote symbols have no line number, and this
    // file imports nothing, so no "usa" part follows.
    EXPECT_TRUE(texto.contains(u"\nArquivos e símbolos relevantes para este pedido:\n- src/caixa.ts [TypeScript] — Caixa\n"_s))
        << texto.toStdString();
}
