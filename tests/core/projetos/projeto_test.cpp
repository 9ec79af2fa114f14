/*
 * Exercises the project record and the registry that holds it: the form sent to the account, the
 * periodic folder check, the current project, the trash request made on opening, and relocation.
 * Folder tests use real temporary folders with a manual clock, so recorded times can be compared
 * exactly. Signals are the main evidence: mudou shows that the registry changed, and espelhoPedido
 * that it asked for the change to be mirrored. Several tests therefore also assert that a call
 * emitted nothing.
 */
#include "core/projetos/projeto.h"

#include "apoio/impressao.h"
#include "apoio/portas_do_processo.h"
#include "apoio/tarefa.h"
#include "core/base/relogio.h"
#include "core/projetos/git_do_projeto.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

TEST(ProjetoNaConta, TheAccountFormNeverCarriesSecrets) {
    Projeto p;
    p.nome = u"servidor"_qs;
    p.onde = u"ssh"_qs;
    p.host = u"h"_qs;
    p.usuario = u"u"_qs;
    p.porta = 2222;
    const Json j = p.toSyncJson();
    EXPECT_FALSE(j.contains("chave"));
    EXPECT_FALSE(j.contains("pasta_estado"));
    EXPECT_TRUE(json::qs(j["credencial_ref"]).startsWith(u"ssh-"));
    // The input has neither port nor owner: the port falls back to 22 and the folder check is
    // dropped.
    const Projeto volta = Projeto::fromSyncJson(
        Json{{"nome", "x"}, {"onde", "local"}, {"pasta_estado", {{"verificada_em", 5}}}});
    EXPECT_EQ(volta.porta, 22);
    EXPECT_FALSE(volta.pastaEstado); // no owner: no folder check
    EXPECT_TRUE(projeto::caminhoCompativelComPlataforma(u"/home/a"_qs));
    // Drive-letter and network-share paths are rejected, so these expectations hold on a Unix-like
    // platform.
    EXPECT_FALSE(projeto::caminhoCompativelComPlataforma(u"C:\\Users\\a"_qs));
    EXPECT_FALSE(projeto::caminhoCompativelComPlataforma(u"\\\\srv\\a"_qs));
    Projeto legado;
    legado.caminho = u"/srv/x"_qs;
    // The device name is trimmed before stamping, so " pc " becomes "pc". With the flag false the
    // same record keeps its empty owner.
    EXPECT_EQ(projeto::carimbarDonoDeProjetoLocalLegado(u" pc "_qs, true, legado).dono, u"pc");
    EXPECT_EQ(projeto::carimbarDonoDeProjetoLocalLegado(u"pc"_qs, false, legado).dono, u"");
}

namespace {

// Keeps a registry under a manual clock and counts its mirror requests in espelhos. Time moves
// only through avancar(), so a check and the expectation after it see the same instant.
class ConferenciaDePastas : public ::testing::Test {
protected:
    void SetUp() override {
        relogio::RelogioManual::instalar();
        QObject::connect(&registro, &Projetos::espelhoPedido, [this] { ++espelhos; });
    }
    void TearDown() override { relogio::RelogioManual::desinstalar(); }
    Projetos& p() { return registro; }
    static Projeto local(const QString& nome, const QString& caminho, const QString& dono = {}) {
        Projeto x;
        x.nome = nome;
        x.caminho = caminho;
        x.dono = dono;
        return x;
    }
    // Dereferences the lookup without a check, so the name must already be registered.
    std::optional<EstadoDaPasta> estadoDe(const QString& nome) { return p().porNome(nome)->pastaEstado; }
    void conferir() { apoio::aguardar(p().conferirPastas()); }
    static void avancar(qint64 ms) { relogio::RelogioManual::atual()->avancar(ms); }
    static qint64 agora() { return relogio::agoraMs(); }
    QTemporaryDir raiz;
    int espelhos = 0;
    // Must stay declared before registro, which is constructed from it and has to be destroyed
    // first.
    apoio::AnfitriaoDosProjetosDeTeste anfitriao;
    Projetos registro{anfitriao};
};

} // namespace

TEST_F(ConferenciaDePastas, RecordsFoundAndMissingFoldersOfThisDeviceOnly) {
    const QString existe = raiz.filePath(u"existe"_qs);
    QDir().mkpath(existe);
    const QString falta = raiz.filePath(u"falta"_qs);
    p().registrar(local(u"aqui"_qs, existe));
    p().registrar(local(u"sumiu"_qs, falta, Projetos::esteAparelho()));
    p().registrar(local(u"de-outro"_qs, falta, u"outro-pc"_qs));
    Projeto ssh = local(u"ssh"_qs, u"/srv"_qs);
    ssh.onde = u"ssh"_qs;
    p().registrar(ssh);
    QSignalSpy mudou(&p(), &Projetos::mudou);

    const qint64 inicio = agora();
    conferir();
    // The first value is when the folder was checked, the second when it went missing, empty while
    // the folder is there.
    EXPECT_EQ(estadoDe(u"aqui"_qs), (EstadoDaPasta{inicio, std::nullopt}));
    // A found folder without owner now belongs to this device.
    EXPECT_EQ(p().porNome(u"aqui"_qs)->dono, Projetos::esteAparelho());
    EXPECT_EQ(estadoDe(u"sumiu"_qs), (EstadoDaPasta{inicio, inicio}));
    EXPECT_FALSE(estadoDe(u"de-outro"_qs));
    EXPECT_FALSE(estadoDe(u"ssh"_qs));
    // Two folders got a new state, but the whole check announces itself once.
    EXPECT_EQ(mudou.count(), 1);
    EXPECT_EQ(espelhos, 1) << "new states are mirrored";

    // Within 60 s nothing is checked again.
    avancar(59'999);
    conferir();
    // At 59,999 ms the interval is one millisecond short, so the old check time stays.
    EXPECT_EQ(estadoDe(u"sumiu"_qs)->verificadaEm, inicio);

    // A folder still missing keeps the time it went missing and asks for no mirror.
    avancar(1);
    conferir();
    // The extra millisecond completes the 60 s. The check time moves on while the missing time
    // stays at the first discovery.
    EXPECT_EQ(estadoDe(u"sumiu"_qs), (EstadoDaPasta{inicio + 60'000, inicio}));
    EXPECT_EQ(espelhos, 1);

    // It came back.
    QDir().mkpath(falta);
    avancar(60'000);
    conferir();
    // Finding the folder again clears the missing time, and that change is mirrored, unlike the
    // repeated miss before it.
    EXPECT_EQ(estadoDe(u"sumiu"_qs), (EstadoDaPasta{inicio + 120'000, std::nullopt}));
    EXPECT_EQ(espelhos, 2);
}

// Stamping the owner changes a local folder's identity; the folder still counts as checked.
TEST_F(ConferenciaDePastas, AFolderWhoseOwnerTheCheckStampedIsNotCheckedAgainAtOnce) {
    p().registrar(local(u"a"_qs, raiz.path()));
    conferir();
    ASSERT_EQ(p().porNome(u"a"_qs)->dono, Projetos::esteAparelho());
    QSignalSpy mudou(&p(), &Projetos::mudou);
    // The clock has not moved, so this call must recognise the earlier check although the owner
    // was empty when it began. The single mirror request counted below belongs to the first call.
    conferir();
    EXPECT_EQ(mudou.count(), 0);
    EXPECT_EQ(espelhos, 1);
}

TEST_F(ConferenciaDePastas, ACheckInProgressIsShared) {
    p().registrar(local(u"a"_qs, raiz.path()));
    QSignalSpy mudou(&p(), &Projetos::mudou);
    // Neither task is awaited before both have been requested, so the second call arrives while
    // the first is in progress. Two separate checks would show up as a second mudou.
    auto primeira = p().conferirPastas();
    auto segunda = p().conferirPastas();
    apoio::aguardar(std::move(primeira));
    apoio::aguardar(std::move(segunda));
    EXPECT_EQ(mudou.count(), 1);
    EXPECT_EQ(espelhos, 1);
}

TEST(RegistroDeProjetos, TheCurrentProjectIsARegisteredOne) {
    apoio::AnfitriaoDosProjetosDeTeste anfitriao;
    Projetos p(anfitriao);
    Projeto a;
    a.nome = u"a"_qs;
    p.registrar(a);
    QStringList abertos;
    // Only abrir() is expected to emit this: the list ends up holding just "b", although irPara()
    // made "a" current earlier.
    QObject::connect(&p, &Projetos::aberto, [&](QString nome) { abertos << nome; });
    p.irPara(u"a"_qs);
    EXPECT_EQ(p.atual()->nome, u"a");
    // A chat folder is no project: nothing stays current.
    p.irPara(u"pasta-de-chat"_qs);
    EXPECT_FALSE(p.atual());
    Projeto b;
    b.nome = u"b"_qs;
    // Opening also registers: "b" was not listed before and is found as current right after.
    p.abrir(b);
    EXPECT_EQ(p.atual()->nome, u"b");
    EXPECT_EQ(abertos, QStringList{u"b"_qs});
    int espelhos = 0;
    QObject::connect(&p, &Projetos::espelhoPedido, [&] { ++espelhos; });
    // Forgetting the current project removes it from the list, leaves no current project and asks
    // for one mirror.
    p.esquecer(b);
    EXPECT_FALSE(p.atual());
    EXPECT_FALSE(p.porNome(u"b"_qs));
    EXPECT_EQ(espelhos, 1);
    p.esquecer(b); // already gone: nothing to mirror
    EXPECT_EQ(espelhos, 1);
}

namespace {
// Kept apart from the lambda that uses it, so the lambda stays an ordinary function and records
// the path at the moment of the call, not inside a coroutine.
QCoro::Task<bool> respostaPronta() {
    co_return true;
}
} // namespace

// A trash made before its repository learned to leave it out of commits: opening the project
// asks git (through the answers the git wing installs) for that folder only when it is a local
// project's real trash folder.
TEST(RegistroDeProjetos, OpeningAProjectWithAnOldTrashAsksGitToLeaveItOut) {
    QTemporaryDir pasta;
    const QString comLixeira = pasta.filePath(u"com"_qs);
    const QString comArquivo = pasta.filePath(u"arquivo"_qs);
    const QString semLixeira = pasta.filePath(u"sem"_qs);
    ASSERT_TRUE(QDir().mkpath(comLixeira + u"/.lumora-trash"_qs));
    ASSERT_TRUE(QDir().mkpath(comArquivo));
    QFile arquivo(comArquivo + u"/.lumora-trash"_qs);
    ASSERT_TRUE(arquivo.open(QIODevice::WriteOnly));
    arquivo.close();
    ASSERT_TRUE(QDir().mkpath(semLixeira));

    QStringList pedidos;
    git_do_projeto::Respostas falsas;
    falsas.deixarLixeiraForaDoGit = [&pedidos](QString pasta) {
        pedidos << pasta;
        return respostaPronta();
    };
    // Puts the previous answers back when the test ends. It is declared after pedidos and so is
    // destroyed first, which means the installed lambda never outlives the list it refers to.
    struct Devolver {
        git_do_projeto::Respostas antigas;
        ~Devolver() { git_do_projeto::instalar(std::move(antigas)); }
    } devolver{git_do_projeto::instalar(std::move(falsas))};

    struct Caso {
        const char* nome;
        QString onde;
        QString caminho;
        bool pedido;
    };
    // Only the first case meets every condition; each of the others breaks one, either the kind of
    // project or the presence of a real folder.
    const QList<Caso> casos{
        {"a local project with a trash folder", u"local"_qs, comLixeira, true},
        {"a local project without one", u"local"_qs, semLixeira, false},
        {"a file named like the trash", u"local"_qs, comArquivo, false},
        {"an SSH project (the path is the server's)", u"ssh"_qs, comLixeira, false},
        {"another device's folder", u"rede"_qs, comLixeira, false},
    };
    apoio::AnfitriaoDosProjetosDeTeste anfitriao;
    for (const Caso& c : casos) {
        // A new registry per case keeps the project opened by one case from influencing the next.
        Projetos p(anfitriao);
        pedidos.clear();
        Projeto projeto;
        projeto.nome = u"lixeira"_qs;
        projeto.onde = c.onde;
        projeto.caminho = c.caminho;
        p.abrir(projeto);
        // The list is compared without waiting, so the request must be made during abrir() itself,
        // once and with the project folder's path rather than the trash's.
        EXPECT_EQ(pedidos, c.pedido ? QStringList{c.caminho} : QStringList{}) << c.nome;
    }
}

// Relocation: a file, a refusal or a project no longer listed change nothing; a real folder
// moves every record of the place, owned by this device and found now.
TEST_F(ConferenciaDePastas, RelocatingAFolderMovesOnlyToAnExistingFolderWhenAllowed) {
    const QString velho = raiz.filePath(u"velho"_qs);
    const QString novo = raiz.filePath(u"novo"_qs);
    QDir().mkpath(novo);
    QFile arquivo(raiz.filePath(u"arquivo"_qs));
    ASSERT_TRUE(arquivo.open(QIODevice::WriteOnly));
    arquivo.close();
    p().registrar(local(u"app"_qs, velho, Projetos::esteAparelho()));
    p().irPara(u"app"_qs);
    // A copy taken before any move: it identifies the record to relocate and keeps the old path
    // for the later calls.
    const Projeto antes = *p().porNome(u"app"_qs);
    QSignalSpy mudou(&p(), &Projetos::mudou);
    int perguntas = 0;
    // Agrees to the move and counts how often it was asked, which shows whether a call got as far
    // as the question.
    const auto sim = [&perguntas] { ++perguntas; return true; };

    apoio::aguardar(p().localizarPasta(antes, arquivo.fileName(), sim));
    apoio::aguardar(p().localizarPasta(antes, raiz.filePath(u"nao-existe"_qs), sim));
    EXPECT_EQ(perguntas, 0) << "a path that is no folder never reaches the question";
    apoio::aguardar(p().localizarPasta(antes, novo, [] { return false; }));
    Projeto outro = antes;
    outro.caminho = raiz.filePath(u"outro"_qs); // another identity, not listed
    apoio::aguardar(p().localizarPasta(outro, novo, sim));
    // Covers all four attempts above: a file, a path that does not exist, a refused question and
    // an unlisted identity.
    EXPECT_EQ(mudou.count(), 0);
    EXPECT_EQ(p().porNome(u"app"_qs)->caminho, velho);
    EXPECT_EQ(espelhos, 0);

    // Moves the clock so that the found time asserted below can only come from the relocation.
    avancar(5'000);
    apoio::aguardar(p().localizarPasta(antes, novo, sim));
    const Projeto depois = *p().porNome(u"app"_qs);
    EXPECT_EQ(depois.caminho, novo);
    EXPECT_EQ(depois.dono, Projetos::esteAparelho());
    EXPECT_EQ(depois.pastaEstado, (EstadoDaPasta{agora(), std::nullopt}));
    EXPECT_EQ(p().atual()->caminho, novo) << "the current project follows";
    EXPECT_EQ(p().comNome(u"app"_qs).size(), 1) << "no record of the old place stays";
    EXPECT_EQ(espelhos, 1);
    // A lower bound, because the attempt with the unlisted project shares this counter and may
    // have asked as well.
    EXPECT_GE(perguntas, 1);
}
