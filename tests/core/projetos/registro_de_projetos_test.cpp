#include "core/projetos/projeto.h"

#include "apoio/cofre_na_memoria.h"
#include "apoio/impressao.h"
#include "apoio/portas_do_processo.h"
#include "apoio/store_de_teste.h"
#include "apoio/tarefa.h"
#include "core/app_state/servicos.h"
#include "core/base/erros.h"
#include "core/base/relogio.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

constexpr qint64 kAgoraS = 1'700'000'000;

Projeto local(const QString& nome, const QString& caminho) {
    Projeto p;
    p.nome = nome;
    p.caminho = caminho;
    return p;
}

Projeto ssh(const QString& nome, const QString& usuario, const QString& host, int porta = 22) {
    Projeto p = local(nome, u"/srv/app"_s);
    p.onde = u"ssh"_s;
    p.usuario = usuario;
    p.host = host;
    p.porta = porta;
    return p;
}

QStringList nomes(const QList<Projeto>& lista) {
    QStringList r;
    for (const Projeto& p : lista)
        r << p.nome;
    return r;
}

QString falhaDe(const std::function<void()>& f) {
    try {
        f();
    } catch (const ErroDeEstado& e) {
        return e.mensagem();
    } catch (const ErroDeArgumento& e) {
        return e.mensagem();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    }
    return {};
}

// The registry on a real settings store (a preferences file) with an in-memory vault that
// survives reopening the store, as the keychain survives a restart.
class RegistroGravado : public ::testing::Test {
protected:
    void SetUp() override {
        relogio::RelogioManual::instalar(kAgoraS * 1000);
        apoio::abrirStoreDeTeste();
    }
    void TearDown() override {
        apoio::aguardar(r().gravacoesFeitas());
        relogio::RelogioManual::desinstalar();
    }
    Projetos& r() { return *registro; }
    // A new, empty registry on the same host.
    void refazer() { registro = std::make_unique<Projetos>(anfitriao); }
    Store& store() { return servicos::store(); }
    // Waits for the saves, reopens the store from its file (the vault's items kept) and
    // loads a fresh registry from it.
    void recarregar() {
        apoio::aguardar(r().gravacoesFeitas());
        auto& antigo = static_cast<apoio::CofreNaMemoria&>(servicos::store().cofre());
        auto cofre = std::make_unique<apoio::CofreNaMemoria>();
        cofre->itens = antigo.itens;
        apoio::reiniciarStore(std::move(cofre));
        apoio::aguardar(servicos::store().init());
        refazer();
        apoio::aguardar(r().carregar());
    }
    void guardarTexto(const QString& texto) {
        ASSERT_TRUE(apoio::aguardar(store().setProjetos(texto)));
        refazer();
        apoio::aguardar(r().carregar());
    }
    QTemporaryDir pasta;
    apoio::AnfitriaoDosProjetosDeTeste anfitriao;
    std::unique_ptr<Projetos> registro = std::make_unique<Projetos>(anfitriao);
};

} // namespace

TEST_F(RegistroGravado, ListsSurviveAReloadWithTwelveRecentsAndTheWholeCatalogue) {
    for (int i = 1; i <= 13; ++i)
        r().abrir(local(u"p%1"_s.arg(i), pasta.filePath(u"p%1"_s.arg(i))));
    // Re-opening a known project moves it to the front of the recents, not to the end of the
    // catalogue.
    r().abrir(local(u"p5"_s, pasta.filePath(u"p5"_s)));
    apoio::aguardar(r().gravacoesFeitas());

    const Json guardado = json::ler(*store().projetos());
    QStringList chaves;
    for (auto it = guardado.begin(); it != guardado.end(); ++it)
        chaves << QString::fromStdString(it.key());
    EXPECT_EQ(chaves, (QStringList{u"atual"_s, u"recentes"_s, u"conhecidos"_s}));
    EXPECT_EQ(guardado["recentes"].size(), 12u);
    EXPECT_EQ(guardado["conhecidos"].size(), 13u);
    EXPECT_EQ(json::qs(guardado["atual"]["nome"]), u"p5");
    // This computer owns the local folders it opens.
    EXPECT_EQ(json::qs(guardado["atual"]["dono"]), Projetos::esteAparelho());

    recarregar();
    QStringList recentes{u"p5"_s};
    for (int i = 13; recentes.size() < 12; --i)
        if (i != 5) recentes << u"p%1"_s.arg(i);
    EXPECT_EQ(nomes(r().recentes()), recentes);
    QStringList catalogo;
    for (int i = 1; i <= 13; ++i)
        catalogo << u"p%1"_s.arg(i);
    EXPECT_EQ(nomes(r().conhecidos()), catalogo);
    ASSERT_TRUE(r().atual());
    EXPECT_EQ(r().atual()->nome, u"p5");
    // p1 fell out of the recents but is still known by name.
    ASSERT_TRUE(r().porNome(u" p1 "_s));
    EXPECT_EQ(r().porNome(u"p1"_s)->caminho, pasta.filePath(u"p1"_s));
}

TEST_F(RegistroGravado, TheCatalogueDropsTheNameStoredLongestAgoBeyondTwoHundred) {
    for (int i = 0; i < 201; ++i)
        r().registrar(local(u"n%1"_s.arg(i), u"/x/%1"_s.arg(i)));
    ASSERT_EQ(r().conhecidos().size(), Projetos::maxConhecidos);
    EXPECT_EQ(r().conhecidos().first().nome, u"n1");
    EXPECT_FALSE(r().porNome(u"n0"_s));
}

TEST_F(RegistroGravado, ANetworkFolderKeyIsKeptInTheVaultAndComesBackOnLoad) {
    Projeto rede = local(u"casa"_s, u"/Users/ana/fotos"_s);
    rede.onde = u"rede"_s;
    rede.host = u"192.168.0.7"_s;
    rede.porta = 47655;
    rede.dono = u"mac-da-ana"_s;
    rede.ficha = u"ficha-secreta-123"_s;
    r().abrir(rede);
    apoio::aguardar(r().gravacoesFeitas());
    EXPECT_FALSE(store().projetos()->contains(u"ficha-secreta-123"_s)) << store().projetos()->toStdString();
    EXPECT_FALSE(store().projetos()->contains(u"\"ficha\""_s));

    recarregar();
    for (const std::optional<Projeto>& p : {r().atual(), r().porNome(u"casa"_s), std::optional(r().recentes()[0]),
                                            std::optional(r().conhecidos()[0])}) {
        ASSERT_TRUE(p);
        EXPECT_EQ(p->ficha, u"ficha-secreta-123");
    }
    // A record stored with its key inline (an older list) is read as it is.
    Json antigo = rede.toJson();
    antigo["ficha"] = "inline";
    guardarTexto(json::texto(Json{{"atual", nullptr}, {"recentes", Json::array({antigo})}, {"conhecidos", {}}}));
    EXPECT_EQ(r().porNome(u"casa"_s)->ficha, u"inline");
}

TEST_F(RegistroGravado, AnUnreadableListLeavesNoRecentsNorCurrentButKeepsEveryReadableRecord) {
    const Json bom = local(u"bom"_s, u"/a"_s).toJson();
    const Json outro = local(u"outro"_s, u"/b"_s).toJson();
    Json portaTexto = local(u"porta-texto"_s, u"/c"_s).toJson();
    portaTexto["porta"] = "22";
    struct Caso {
        const char* nome;
        QString texto;
        QStringList conhecidos;
    };
    const QList<Caso> casos{
        {"a port written as text",
         json::texto(Json{{"atual", bom}, {"recentes", {bom, portaTexto}}, {"conhecidos", {outro}}}),
         {u"outro"_s, u"bom"_s}},
        {"recents that are a number", json::texto(Json{{"atual", bom}, {"recentes", 5}, {"conhecidos", {outro}}}),
         {u"outro"_s}},
        {"a recent that is not an object",
         json::texto(Json{{"atual", bom}, {"recentes", {bom, "x"}}, {"conhecidos", {outro}}}),
         {u"outro"_s, u"bom"_s}},
        {"text that is not JSON", u"{\"atual\":"_s, {}},
    };
    for (const Caso& c : casos) {
        guardarTexto(c.texto);
        EXPECT_TRUE(r().recentes().isEmpty()) << c.nome;
        EXPECT_FALSE(r().atual()) << c.nome;
        EXPECT_EQ(nomes(r().conhecidos()), c.conhecidos) << c.nome;
    }
    // A well-formed list with a non-object catalogue entry and a blank name: both skipped.
    guardarTexto(json::texto(
        Json{{"atual", bom}, {"recentes", {bom}}, {"conhecidos", {7, local(u"  "_s, u"/z"_s).toJson(), outro}}}));
    EXPECT_EQ(nomes(r().recentes()), QStringList{u"bom"_s});
    EXPECT_EQ(nomes(r().conhecidos()), (QStringList{u"outro"_s, u"bom"_s}));
    EXPECT_EQ(r().atual()->nome, u"bom");
}

TEST_F(RegistroGravado, AdditionStampsStayLaterThanTheDeletionOfTheSameName) {
    struct Caso {
        const char* nome;
        std::optional<qint64> apagado;
        qint64 esperado;
    };
    const QList<Caso> casos{
        {"never deleted", std::nullopt, kAgoraS},
        {"deleted a second ago", kAgoraS - 1, kAgoraS},
        {"deleted this very second", kAgoraS, kAgoraS + 1},
        {"deleted in the future", kAgoraS + 50, kAgoraS + 51},
    };
    int i = 0;
    for (const Caso& c : casos) {
        const QString nome = u"n%1"_s.arg(++i);
        MapaDeInteiros apagados = store().projetosApagados();
        if (c.apagado) apagados.insert(nome, *c.apagado);
        ASSERT_TRUE(apoio::aguardar(store().setProjetosApagados(apagados)));
        if (i % 2) r().abrir(local(nome, u"/w/"_s + nome));
        else apoio::aguardar(r().registrarSemAbrir(local(nome, u"/w/"_s + nome)));
        EXPECT_EQ(store().projetosEm().value(nome), c.esperado) << c.nome;
    }
    // registrarSemAbrir leaves the current project as it was.
    EXPECT_EQ(r().atual()->nome, u"n3");
    EXPECT_EQ(r().recentes().first().nome, u"n4");
}

TEST_F(RegistroGravado, ChangesOfTheListsAreSavedAndForgettingGoesByCatalogueIdentity) {
    int espelhos = 0;
    QObject::connect(&r(), &Projetos::espelhoPedido, [&] { ++espelhos; });
    // One folder under two names: one recent (the later), two catalogue entries.
    Projeto a = local(u"a"_s, u"/srv/mesmo"_s);
    a.dono = u"pc"_s;
    Projeto b = a;
    b.nome = u"b"_s;
    r().abrir(a);
    r().abrir(b);
    EXPECT_EQ(nomes(r().recentes()), QStringList{u"b"_s});
    EXPECT_EQ(nomes(r().conhecidos()), (QStringList{u"a"_s, u"b"_s}));
    EXPECT_EQ(espelhos, 2);

    // irPara with an unknown name leaves no current project (and saves); with the current
    // one's own name it saves nothing.
    r().irPara(u"b"_s);
    r().irPara(u"ninguem"_s);
    EXPECT_FALSE(r().atual());
    apoio::aguardar(r().gravacoesFeitas());
    EXPECT_TRUE(json::ler(*store().projetos())["atual"].is_null());
    r().irPara(u"a"_s);
    apoio::aguardar(r().gravacoesFeitas());
    ASSERT_TRUE(apoio::aguardar(store().setProjetos(u"marca"_s)));
    r().irPara(u" a "_s);
    apoio::aguardar(r().gravacoesFeitas());
    EXPECT_EQ(*store().projetos(), u"marca");

    r().esquecer(a);
    EXPECT_TRUE(r().recentes().isEmpty());
    EXPECT_TRUE(r().conhecidos().isEmpty());
    EXPECT_FALSE(r().atual());
    EXPECT_EQ(espelhos, 3);

    r().abrir(local(u"c"_s, u"/c"_s));
    r().esquecerTudo();
    apoio::aguardar(r().gravacoesFeitas());
    EXPECT_EQ(*store().projetos(), u"{\"atual\":null,\"recentes\":[],\"conhecidos\":[]}");
}

TEST_F(RegistroGravado, RenamingAConnectionSetsTheNicknameEverywhereOrFailsBeforeAnyChange) {
    r().abrir(ssh(u"srv"_s, u"ana"_s, u"h.example"_s));
    r().registrar(local(u"outro"_s, u"/o"_s));
    apoio::aguardar(r().gravacoesFeitas());
    const QString antes = *store().projetos();
    EXPECT_EQ(falhaDe([&] { apoio::aguardar(r().renomearConexao(*r().porNome(u"srv"_s), QString(61, u'x'))); }),
              u"Apelido muito longo (máximo 60 caracteres).");
    EXPECT_EQ(falhaDe([&] { apoio::aguardar(r().renomearConexao(ssh(u"srv"_s, u"bia"_s, u"h.example"_s), u"x"_s)); }),
              u"Não achei essa conexão para renomear.");
    EXPECT_EQ(*store().projetos(), antes);

    // The same server written in other letter case is the same place.
    apoio::aguardar(r().renomearConexao(ssh(u"x"_s, u"ANA"_s, u" H.Example "_s), u"  Meu servidor  "_s));
    EXPECT_EQ(r().atual()->apelido, u"Meu servidor");
    EXPECT_EQ(r().porNome(u"srv"_s)->rotulo(), u"Meu servidor — ana@h.example");
    EXPECT_EQ(json::qs(json::ler(*store().projetos())["conhecidos"][0]["apelido"]), u"Meu servidor");
    apoio::aguardar(r().renomearConexao(*r().porNome(u"srv"_s), u"   "_s));
    EXPECT_EQ(r().atual()->apelido, QString());
    EXPECT_FALSE(json::ler(*store().projetos())["atual"].contains("apelido"));
}

// ---- The record

TEST(RegistroDoProjeto, LocalFormKeyOrderAndDefaults) {
    Projeto s = ssh(u"s"_s, u"u"_s, u"h"_s);
    s.apelido = u"   "_s;
    QStringList chaves;
    const Json j = s.toJson();
    for (auto it = j.begin(); it != j.end(); ++it)
        chaves << QString::fromStdString(it.key());
    EXPECT_EQ(chaves, (QStringList{u"nome"_s, u"caminho"_s, u"onde"_s, u"host"_s, u"usuario"_s, u"porta"_s}));

    Projeto cheio = ssh(u"s"_s, u"u"_s, u"h"_s);
    cheio.dono = u"pc"_s;
    cheio.chave = u"/k"_s;
    cheio.apelido = u" Apelido "_s;
    chaves.clear();
    const Json k = cheio.toJson();
    for (auto it = k.begin(); it != k.end(); ++it)
        chaves << QString::fromStdString(it.key());
    EXPECT_EQ(chaves, (QStringList{u"nome"_s, u"caminho"_s, u"onde"_s, u"host"_s, u"usuario"_s, u"porta"_s,
                                   u"dono"_s, u"chave"_s, u"apelido"_s}));
    EXPECT_EQ(json::qs(k["apelido"]), u"Apelido");
    EXPECT_FALSE(cheio.toSyncJson().contains("chave"));

    // A local record with a folder state but no owner keeps the state locally, not in the account.
    Projeto semDono = local(u"l"_s, u"/l"_s);
    semDono.pastaEstado = EstadoDaPasta{};
    semDono.pastaEstado->verificadaEm = 5;
    EXPECT_TRUE(semDono.toJson().contains("pasta_estado"));
    EXPECT_FALSE(semDono.toSyncJson().contains("pasta_estado"));

    const Projeto lido = Projeto::fromJson(Json{{"nome", "a"}, {"caminho", "/x"}, {"onde", "nuvem"}});
    EXPECT_EQ(lido.onde, u"local");
    EXPECT_EQ(lido.porta, 22);
    EXPECT_TRUE(lido.host.isEmpty() && lido.usuario.isEmpty() && lido.dono.isEmpty() && lido.ficha.isEmpty());
    EXPECT_EQ(Projeto::fromJson(Json{{"nome", 5}, {"porta", 2222.9}}).porta, 2222);
    EXPECT_EQ(Projeto::fromJson(Json{{"nome", 5}, {"porta", nullptr}}).nome, u"5");
    for (const Json& porta : {Json("22"), Json(true), Json::array()}) {
        EXPECT_THROW(Projeto::fromJson(Json{{"nome", "a"}, {"porta", porta}}), ErroDeArgumento) << porta.dump();
        EXPECT_THROW(Projeto::fromSyncJson(Json{{"nome", "a"}, {"porta", porta}}), ErroDeArgumento);
    }
}

TEST(RegistroDoProjeto, IdentitiesIgnoreNamesAndLetterCaseOfServerButNotOfTheCatalogueUser) {
    const Projeto ana = ssh(u"a"_s, u"Ana"_s, u"Srv.Example"_s);
    const Projeto anaMin = ssh(u"b"_s, u" ana "_s, u"srv.example "_s);
    EXPECT_EQ(ana.identidadeEstavel(), anaMin.identidadeEstavel());
    EXPECT_EQ(ana.referenciaCofreSsh(), u"ssh-"_s + ana.identidadeEstavel());
    EXPECT_NE(ana.identidadeNoCatalogo(), anaMin.identidadeNoCatalogo());
    EXPECT_EQ(anaMin.identidadeNoCatalogo(), anaMin.identidadeEstavel());
    EXPECT_EQ(ana.identidadeEstavel().size(), 64);
    // The account form names the vault entry by the stable identity.
    EXPECT_EQ(json::qs(ana.toSyncJson()["credencial_ref"]), ana.referenciaCofreSsh());

    struct Caso {
        const char* nome;
        std::function<void(Projeto&)> mudar;
        bool mesma;
    };
    const QList<Caso> casos{
        {"name", [](Projeto& p) { p.nome = u"outro"_s; }, true},
        {"nickname", [](Projeto& p) { p.apelido = u"x"_s; }, true},
        {"port", [](Projeto& p) { p.porta = 2222; }, false},
        {"path letter case", [](Projeto& p) { p.caminho = u"/SRV/app"_s; }, false},
        {"path spaces", [](Projeto& p) { p.caminho = u" /srv/app "_s; }, true},
        {"kind", [](Projeto& p) { p.onde = u"rede"_s; }, false},
    };
    for (const Caso& c : casos) {
        Projeto p = anaMin;
        c.mudar(p);
        EXPECT_EQ(p.identidadeEstavel() == anaMin.identidadeEstavel(), c.mesma) << c.nome;
    }
    // Local places: the owner counts, the host and user do not.
    Projeto l = local(u"l"_s, u"/p"_s);
    Projeto l2 = l;
    l2.host = u"ignorado"_s;
    EXPECT_EQ(l.identidadeEstavel(), l2.identidadeEstavel());
    l2.dono = u"outro-pc"_s;
    EXPECT_NE(l.identidadeEstavel(), l2.identidadeEstavel());
}

TEST(RegistroDoProjeto, WindowsLookingPaths) {
    for (const QString& c : {u"C:/x"_s, u"c:\\x"_s, u"\\\\srv\\share"_s, u"  D:\\"_s})
        EXPECT_TRUE(projeto::caminhoPareceWindows(c)) << c.toStdString();
    for (const QString& c : {u"C:x"_s, u"/c/x"_s, u"//srv/share"_s, u"relativo\\a"_s})
        EXPECT_FALSE(projeto::caminhoPareceWindows(c)) << c.toStdString();
    EXPECT_TRUE(projeto::caminhoCompativelComPlataforma(u"   "_s));
}

// ---- Look-ups and resolution

namespace {

class BuscasDoRegistro : public ::testing::Test {
protected:
    Projetos& r() { return registro; }
    apoio::AnfitriaoDosProjetosDeTeste anfitriao;
    Projetos registro{anfitriao};
};

} // namespace

TEST_F(BuscasDoRegistro, NamesIdentitiesAndSshConnections) {
    r().registrar(local(u"api"_s, u"/w/api"_s));
    r().registrar(local(u"api (2)"_s, u"/w/api2"_s));
    EXPECT_EQ(r().nomeDisponivel(u"api"_s), u"api (3)");
    EXPECT_EQ(r().nomeDisponivel(u"web"_s), u"web");

    // Same name, two places (the current one and the catalogue's): comNome keeps both,
    // porNomeUnico none.
    r().irPara(u"api"_s);
    Projeto outraApi = local(u"api"_s, u"/w/outra"_s);
    r().substituirRecentes({outraApi, local(u"api (2)"_s, u"/w/api2"_s)});
    EXPECT_EQ(r().comNome(u" api "_s).size(), 2);
    EXPECT_FALSE(r().porNomeUnico(u"api"_s));
    ASSERT_TRUE(r().porNomeUnico(u"api (2)"_s));

    const Projeto dois = *r().porNome(u"api (2)"_s);
    EXPECT_EQ(r().porIdentidade(u"project:"_s + dois.identidadeEstavel())->nome, u"api (2)");
    EXPECT_EQ(r().porIdentidade(u" api (2) "_s)->caminho, u"/w/api2");
    EXPECT_FALSE(r().porIdentidade(u"project:"_s));
    // A text that is one project's name and another's identity names nobody.
    r().registrar(local(dois.identidadeEstavel(), u"/w/enganoso"_s));
    EXPECT_FALSE(r().porIdentidade(dois.identidadeEstavel()));

    r().registrar(ssh(u"s1"_s, u"eu"_s, u"Host.A"_s, 2222));
    r().registrar(ssh(u"s2"_s, u"eu"_s, u"host.a"_s, 2222));
    EXPECT_EQ(r().porConexaoSsh(u" HOST.A"_s, u"s2"_s, 2222, u"eu"_s)->nome, u"s2");
    EXPECT_EQ(r().porConexaoSsh(u"host.a"_s, u"nenhum"_s, 2222, u"eu"_s)->nome, u"s2"); // first candidate
    EXPECT_FALSE(r().porConexaoSsh(u"host.a"_s, u"s1"_s, 22, u"eu"_s));
    EXPECT_FALSE(r().porConexaoSsh(u"host.a"_s, u"s1"_s, 2222, u"EU"_s));

    // Users differing only in letter case share a vault reference: ambiguous.
    const Projeto maiusculo = ssh(u"s3"_s, u"EU"_s, u"host.a"_s, 2222);
    r().registrar(maiusculo);
    EXPECT_TRUE(r().referenciaSshAmbigua(maiusculo));
    EXPECT_FALSE(r().referenciaSshAmbigua(ssh(u"s9"_s, u"eu"_s, u"host.b"_s)));
}

TEST_F(BuscasDoRegistro, ThisDevicesPlaces) {
    Projeto meu = local(u"m"_s, u"/m"_s);
    meu.dono = Projetos::esteAparelho();
    Projeto alheio = meu;
    alheio.dono = u"outro-computador-que-nao-este"_s;
    EXPECT_TRUE(r().daquiMesmo(meu));
    EXPECT_FALSE(r().daquiMesmo(alheio));
    EXPECT_TRUE(r().daquiMesmo(local(u"legado"_s, u"/sem/dono"_s)));
    EXPECT_FALSE(r().daquiMesmo(local(u"legado"_s, u"C:\\sem\\dono"_s)));
    EXPECT_TRUE(r().daquiMesmo(ssh(u"s"_s, u"u"_s, u"h"_s)));

    Projeto presente = local(u"l"_s, u"/l"_s);
    presente.pastaEstado = EstadoDaPasta{};
    EXPECT_EQ(r().normalizarDonoLocalLegado(presente).dono, Projetos::esteAparelho());
    presente.pastaEstado->ausenteDesde = 1;
    EXPECT_EQ(r().normalizarDonoLocalLegado(presente).dono, QString());
    EXPECT_EQ(r().normalizarDonoLocalLegado(local(u"l"_s, u"/l"_s)).dono, QString());
}

TEST(ResolucaoDeCaminhos, PathsUnderARoot) {
    struct Caso {
        QString caminho;
        QString raiz;
        QString esperado;
    };
    const QList<Caso> casos{
        {u"./src/a.txt"_s, u"/p"_s, u"/p/src/a.txt"_s},
        {u".//./src/a.txt"_s, u"/p"_s, u"/p/src/a.txt"_s},
        {u"../b"_s, u"/p"_s, u"/b"_s},
        {u"a/../../../etc/passwd"_s, u"/p/q"_s, u"/etc/passwd"_s},
        {u""_s, u"/p"_s, u"/p"_s},
        {u"  "_s, u""_s, u""_s},
        {u"/abs/x"_s, u"/p"_s, u"/abs/x"_s},
        {u"src\\win\\a"_s, u"/p"_s, u"/p/src/win/a"_s},
        {u"C:/w/a.txt"_s, u"/p"_s, u"C:\\w\\a.txt"_s},
        {u"src/a"_s, u"C:\\proj"_s, u"C:\\proj\\src\\a"_s},
        {u"..\\..\\x"_s, u"C:\\proj"_s, u"C:\\x"_s},
        {u"//srv/share/a"_s, u"C:\\proj"_s, u"\\\\srv\\share\\a"_s},
        {u"rel/a"_s, u""_s, u"rel/a"_s},
        {u"/../x"_s, u"/p"_s, u"/x"_s},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(projeto::resolverCaminhoDoProjeto(c.caminho, c.raiz), c.esperado)
            << c.caminho.toStdString() << " @ " << c.raiz.toStdString();
    // The root's own folder name at the start of a model's path, compared without case for
    // a Windows root.
    const auto nada = [](const QString&) { return false; };
    EXPECT_EQ(projeto::resolverCaminhoDoProjeto(u"PROJ/src/a"_s, u"C:\\proj"_s, nada, true),
              u"C:\\proj\\src\\a");
    EXPECT_EQ(projeto::resolverCaminhoDoProjeto(u"app"_s, u"/home/u/app"_s, nada, true), u"/home/u/app/app");
    EXPECT_EQ(projeto::resolverCaminhoDoProjeto(u"app//x"_s, u"/home/u/app"_s, nada, true), u"/home/u/app/x");
}

TEST_F(BuscasDoRegistro, AModelsPathStartingWithTheProjectsOwnNameAndTheCompanionsFence) {
    QTemporaryDir pasta;
    const QString raiz = QFileInfo(pasta.path()).canonicalFilePath() + u"/app"_s;
    ASSERT_TRUE(QDir().mkpath(raiz));
    const Projeto app = local(u"app"_s, raiz);
    r().definirAtual(app);
    const Zona fora;
    EXPECT_EQ(r().resolver(fora, u"app/src/x"_s, std::nullopt, true), raiz + u"/src/x");
    EXPECT_EQ(r().resolver(fora, u"app/src/x"_s, std::nullopt, false), raiz + u"/app/src/x");
    ASSERT_TRUE(QDir().mkpath(raiz + u"/app"_s));
    EXPECT_EQ(r().resolver(fora, u"app/src/x"_s, std::nullopt, true), raiz + u"/app/src/x");

    // Inside a fence: no current project; local folders inside it only, links resolved.
    const QString liberada = raiz + u"/liberada"_s;
    ASSERT_TRUE(QDir().mkpath(liberada + u"/y"_s));
    ASSERT_TRUE(QDir().mkpath(raiz + u"/z"_s));
    ASSERT_TRUE(QFile::link(raiz + u"/z"_s, liberada + u"/atalho"_s));
    Zona cerca;
    cerca.cercaDaSinapse = QStringList{liberada};
    const QString recusa = u"A Zerudad só usa pastas locais liberadas."_s;
    EXPECT_FALSE(r().atual(cerca));
    EXPECT_TRUE(r().porNome(u"app"_s));
    EXPECT_FALSE(r().resolverProjeto(cerca, std::nullopt));
    EXPECT_EQ(r().resolverProjeto(fora, std::nullopt)->nome, u"app");
    EXPECT_EQ(r().resolverProjeto(cerca, local(u"y"_s, liberada + u"/y"_s))->nome, u"y");
    for (const Projeto& p : {local(u"z"_s, raiz + u"/z"_s), local(u"atalho"_s, liberada + u"/atalho"_s),
                             ssh(u"s"_s, u"u"_s, u"h"_s)})
        EXPECT_EQ(falhaDe([&] { r().resolverProjeto(cerca, p); }), recusa) << p.nome.toStdString();
    EXPECT_EQ(falhaDe([&] { r().resolver(cerca, u"a"_s, ssh(u"s"_s, u"u"_s, u"h"_s), false); }), recusa);
    // No project: paths are under the first released folder and may not climb out of it.
    EXPECT_EQ(r().resolver(cerca, u"y/b.txt"_s, std::nullopt, true), liberada + u"/y/b.txt");
    EXPECT_EQ(falhaDe([&] { r().resolver(cerca, u"../segredo"_s, std::nullopt, false); }), recusa);
    EXPECT_EQ(falhaDe([&] { r().resolver(cerca, u"atalho/a"_s, std::nullopt, false); }), recusa);
    Zona vazia;
    vazia.cercaDaSinapse = QStringList{};
    EXPECT_EQ(falhaDe([&] { r().resolver(vazia, u"a"_s, std::nullopt, false); }), recusa);
    EXPECT_EQ(r().pastaDeTrabalhoDe(vazia, std::nullopt), QString());
    EXPECT_EQ(r().pastaDeTrabalhoDe(cerca, std::nullopt), liberada);

    // Outside a fence: no project and SSH places start in the home folder, a local project in
    // its own; a vanished local folder is refused, never swapped for the home folder.
    EXPECT_EQ(r().pastaDeTrabalhoDe(fora, app), raiz);
    EXPECT_EQ(r().pastaDeTrabalhoDe(fora, std::nullopt), QDir::homePath());
    EXPECT_EQ(r().pastaDeTrabalhoDe(fora, ssh(u"s"_s, u"u"_s, u"h"_s)), QDir::homePath());
    const Projeto sumiu = local(u"sumiu"_s, raiz + u"/nao-existe"_s);
    EXPECT_TRUE(r().pastaSumiu(sumiu));
    EXPECT_FALSE(r().pastaSumiu(app));
    EXPECT_FALSE(r().pastaSumiu(ssh(u"s"_s, u"u"_s, u"h"_s)));
    EXPECT_EQ(falhaDe([&] { r().pastaDeTrabalhoDe(fora, sumiu); }),
              u"A pasta do projeto não existe mais: "_s + raiz + u"/nao-existe"_s);
    // A folder removed after it was registered is refused as well.
    const QString depois = raiz + u"/depois"_s;
    ASSERT_TRUE(QDir().mkpath(depois));
    const Projeto removido = local(u"depois"_s, depois);
    EXPECT_EQ(r().pastaDeTrabalhoDe(fora, removido), depois);
    ASSERT_TRUE(QDir(depois).removeRecursively());
    EXPECT_EQ(falhaDe([&] { r().pastaDeTrabalhoDe(fora, removido); }),
              u"A pasta do projeto não existe mais: "_s + depois);
}
