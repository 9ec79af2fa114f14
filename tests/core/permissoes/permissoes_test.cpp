// The permission model and its storage over a real settings store on a temporary file:
// levels, presets, the stored form of a scope, the scope rule, the history and the
// remembered approvals.

#include "core/app_state/servicos.h"
#include "core/permissoes/permissoes_apoio.h"

#include "apoio/formas_de_segredo.h"
#include "apoio/permissoes_de_teste.h"
#include "core/texto/redator.h"

#include <QCryptographicHash>
#include <QFile>

using namespace Qt::StringLiterals;
using namespace permissoes_teste;

namespace {

class PermissoesModelo : public PermissoesTeste {};

QString sha256(const QString& texto) {
    return QString::fromLatin1(QCryptographicHash::hash(texto.toUtf8(), QCryptographicHash::Sha256).toHex());
}

TEST_F(PermissoesModelo, AFreshScopeReadsTheBuiltInLevelsAndMatchesNoPreset) {
    const struct {
        Capacidade capacidade;
        const char* chave;
        Permissao nivel;
    } casos[] = {
        {Capacidade::terminalLocal, "terminal_local", Permissao::negar},
        {Capacidade::terminalSsh, "terminal_ssh", Permissao::negar},
        {Capacidade::redeExterna, "rede_externa", Permissao::perguntar},
        {Capacidade::navegador, "navegador", Permissao::perguntar},
        {Capacidade::aplicativos, "aplicativos", Permissao::perguntar},
        {Capacidade::controleAparelho, "controle_aparelho", Permissao::negar},
        {Capacidade::arquivos, "arquivos", Permissao::perguntar},
        {Capacidade::controleRemoto, "controle_remoto", Permissao::negar},
        {Capacidade::mcp, "mcp", Permissao::perguntar},
        {Capacidade::agentes, "agentes", Permissao::permitir},
        {Capacidade::obsidian, "obsidian", Permissao::perguntar},
        {Capacidade::mensagens, "mensagens", Permissao::perguntar},
    };
    const QMap<QString, QString> fotografia = p().fotografia(Zona{});
    EXPECT_EQ(fotografia.size(), 12);
    for (const auto& c : casos) {
        SCOPED_TRACE(c.chave);
        EXPECT_EQ(CapacidadeInfo::id(c.capacidade), QString::fromLatin1(c.chave));
        EXPECT_EQ(p().de(Zona{}, c.capacidade), c.nivel);
        EXPECT_EQ(fotografia.value(QString::fromLatin1(c.chave)), nomeDaPermissao(c.nivel));
    }
    EXPECT_FALSE(p().politica(Zona{}));
    EXPECT_FALSE(p().cercaLigada(Zona{}));
    EXPECT_TRUE(p().historico(Zona{}).isEmpty());
}

TEST_F(PermissoesModelo, PresetsAndASingleChangeMoveThePolicyAndTheWriteVersion) {
    aguardar(p().aplicar(Zona{}, Politica::acessoCompleto));
    for (Capacidade c : CapacidadeInfo::todas())
        EXPECT_EQ(p().de(Zona{}, c), Permissao::permitir);
    EXPECT_EQ(p().politica(Zona{}), Politica::acessoCompleto);

    const int versao = p()._estado(Zona{}).versaoDaEscrita;
    aguardar(p().definir(Zona{}, Capacidade::arquivos, Permissao::negar));
    EXPECT_FALSE(p().politica(Zona{}));
    EXPECT_EQ(p()._estado(Zona{}).versaoDaEscrita, versao + 1);

    aguardar(p().aplicar(Zona{}, Politica::aprovarPorMim));
    EXPECT_EQ(p().politica(Zona{}), Politica::aprovarPorMim);
    EXPECT_EQ(p().de(Zona{}, Capacidade::navegador), Permissao::permitir);
    EXPECT_EQ(p().de(Zona{}, Capacidade::terminalLocal), Permissao::perguntar);
    // Setting one door back to the preset's own level finds the preset again.
    aguardar(p().definir(Zona{}, Capacidade::mcp, Permissao::permitir));
    EXPECT_FALSE(p().politica(Zona{}));
    aguardar(p().definir(Zona{}, Capacidade::mcp, Permissao::perguntar));
    EXPECT_EQ(p().politica(Zona{}), Politica::aprovarPorMim);

    aguardar(p().bloquearTudo(Zona{}));
    for (Capacidade c : CapacidadeInfo::todas())
        EXPECT_EQ(p().de(Zona{}, c), Permissao::negar);
    EXPECT_EQ(p()._estado(Zona{}).versaoDaEscrita, versao + 2);
}

TEST_F(PermissoesModelo, EachScopeIsStoredUnderTheDigestOfOwnerAndProject) {
    const QString dono = u"ana@exemplo.com"_s;
    EXPECT_EQ(servicos::store().donoDasPermissoes(), dono);
    const QString global = u"permissoes_v2_"_s + sha256(dono + QChar(0));
    const QString doProjeto = u"permissoes_v2_"_s + sha256(dono + QChar(0) + u"proj-1"_s);
    EXPECT_EQ(servicos::store().chaveDasPermissoes(QString()), global);
    EXPECT_EQ(servicos::store().chaveDasPermissoes(u"proj-1"_s), doProjeto);

    aguardar(p().definir(Zona{}, Capacidade::arquivos, Permissao::permitir));
    ASSERT_TRUE(preferencia(global));
    EXPECT_FALSE(preferencia(doProjeto));

    // A project that never changed its permissions starts from the owner's global ones...
    const Zona projeto = noProjeto(u"proj-1"_s);
    EXPECT_EQ(p().de(projeto, Capacidade::arquivos), Permissao::permitir);
    // ...and its first change is its own.
    aguardar(p().definir(projeto, Capacidade::arquivos, Permissao::negar));
    ASSERT_TRUE(preferencia(doProjeto));
    EXPECT_EQ(json::ler(*preferencia(global))["portas"]["arquivos"], "permitir");
    EXPECT_EQ(json::ler(*preferencia(doProjeto))["portas"]["arquivos"], "negar");
    EXPECT_EQ(p().de(Zona{}, Capacidade::arquivos), Permissao::permitir);
    EXPECT_EQ(p().de(projeto, Capacidade::arquivos), Permissao::negar);

    // The stored object keeps its keys in the written order.
    const Json guardado = json::ler(*preferencia(doProjeto));
    QStringList chaves;
    for (auto it = guardado.begin(); it != guardado.end(); ++it)
        chaves << QString::fromStdString(it.key());
    EXPECT_EQ(chaves, (QStringList{u"portas"_s, u"atalho"_s, u"novas_fechadas"_s, u"sempre"_s, u"cerca"_s,
                                   u"pastas"_s, u"historico"_s}));
}

TEST_F(PermissoesModelo, StoredStatesAreReadWithTheirPresetsAndRulesOrFallBackToDefaults) {
    const QString onzePermitidas =
        uR"("terminal_local":"permitir","terminal_ssh":"permitir","rede_externa":"permitir",)"
        uR"("navegador":"permitir","aplicativos":"permitir","arquivos":"permitir","controle_remoto":"permitir",)"
        uR"("mcp":"permitir","agentes":"permitir","obsidian":"permitir","mensagens":"permitir")"_s;
    struct Caso {
        const char* nome;
        QString texto;
        QMap<Capacidade, Permissao> niveis;
        std::optional<Politica> politica;
        QSet<QString> novasFechadas;
    };
    const QList<Caso> casos = {
        {"full access stored before the device door existed keeps that door closed",
         uR"({"atalho":"acessoCompleto","portas":{)"_s + onzePermitidas + u"}}"_s,
         {{Capacidade::controleAparelho, Permissao::negar}, {Capacidade::terminalLocal, Permissao::permitir}},
         Politica::acessoCompleto,
         {u"controle_aparelho"_s}},
        {"the preset is deduced from the stored levels when it is not named",
         uR"({"portas":{"terminal_local":"perguntar","arquivos":"perguntar"}})"_s,
         {{Capacidade::agentes, Permissao::perguntar}, {Capacidade::controleAparelho, Permissao::negar}},
         Politica::solicitar,
         {u"controle_aparelho"_s}},
        {"without the local terminal no preset is deduced",
         uR"({"portas":{"arquivos":"permitir"}})"_s,
         {{Capacidade::arquivos, Permissao::permitir}, {Capacidade::agentes, Permissao::permitir}},
         std::nullopt,
         {}},
        {"a level that is not one of the three is ignored",
         uR"({"portas":{"arquivos":"sim","mcp":"negar"}})"_s,
         {{Capacidade::arquivos, Permissao::perguntar}, {Capacidade::mcp, Permissao::negar}},
         std::nullopt,
         {}},
        {"malformed JSON gives the defaults",
         u"{\"portas\": "_s,
         {{Capacidade::terminalLocal, Permissao::negar}, {Capacidade::agentes, Permissao::permitir}},
         std::nullopt,
         {}},
        {"a wrong type anywhere discards everything read",
         uR"({"portas":{"arquivos":"permitir"},"sempre":"tudo","cerca":true})"_s,
         {{Capacidade::arquivos, Permissao::perguntar}},
         std::nullopt,
         {}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        preferir(servicos::store().chaveDasPermissoes(QString()), c.texto);
        p().carregar();
        for (auto it = c.niveis.cbegin(); it != c.niveis.cend(); ++it)
            EXPECT_EQ(p().de(Zona{}, it.key()), it.value()) << CapacidadeInfo::id(it.key()).toStdString();
        EXPECT_EQ(p().politica(Zona{}), c.politica);
        EXPECT_EQ(p()._estado(Zona{}).novasFechadas, c.novasFechadas);
    }
    // What an unreadable state leaves: no fence, no history, nothing remembered.
    EXPECT_FALSE(p().cercaLigada(Zona{}));
    EXPECT_TRUE(p().historico(Zona{}).isEmpty());
    EXPECT_TRUE(p()._estado(Zona{}).sempre.isEmpty());
}

TEST_F(PermissoesModelo, TheHistoryKeepsTheNewest200Decisions) {
    for (int i = 1; i <= 201; ++i)
        aguardar(p().anotar(Zona{}, Capacidade::terminalLocal, u"comando "_s + QString::number(i),
                            u"bloqueado"_s));
    const QList<RegistroDePermissao> historico = p().historico(Zona{});
    ASSERT_EQ(historico.size(), 200);
    EXPECT_EQ(historico.first().pedido, u"comando 201"_s);
    EXPECT_EQ(historico.last().pedido, u"comando 2"_s);
    EXPECT_EQ(historico.first().quando, relogio::agoraMs());

    const Json guardado = json::ler(*preferencia(servicos::store().chaveDasPermissoes(QString())));
    ASSERT_EQ(guardado["historico"].size(), 200u);
    EXPECT_EQ(guardado["historico"][0],
              json::ler(u"{\"c\":\"terminal_local\",\"p\":\"comando 201\",\"d\":\"bloqueado\",\"q\":"_s +
                        QString::number(relogio::agoraMs()) + u"}"_s));
    // It reads back the same after a reload.
    p().carregar();
    EXPECT_EQ(p().historico(Zona{}), historico);
}

// The history is kept in the preferences: every request in it, from any door, holds the one
// redactor's mark in place of a secret, in memory, in the stored row and in the file; a row
// stored in clear before is redacted when it is read.
TEST_F(PermissoesModelo, TheHistoryHoldsTheRedactorsMarkInPlaceOfEverySecret) {
    const QString marca = QString::fromUtf16(RedatorDeSegredos::kMarca);
    aguardar(p().definir(Zona{}, Capacidade::terminalLocal, Permissao::negar));
    const QList<apoio::FormaDeSegredo> formas = apoio::formasDeSegredo();
    for (const apoio::FormaDeSegredo& f : formas)
        EXPECT_FALSE(aguardar(p().autorizar(Zona{}, Capacidade::terminalLocal, f.texto))) << f.nome;
    const QList<RegistroDePermissao> historico = p().historico(Zona{});
    ASSERT_EQ(historico.size(), formas.size());
    const QString guardado = *preferencia(servicos::store().chaveDasPermissoes(QString()));
    ASSERT_TRUE(apoio::girarAte([] { return Preferencias::gravacoesEmCurso() == 0; }, 5'000));
    QFile arquivo(servicos::store().preferencias().caminho());
    ASSERT_TRUE(arquivo.open(QIODevice::ReadOnly));
    const QString noArquivo = QString::fromUtf8(arquivo.readAll());
    for (qsizetype i = 0; i < formas.size(); ++i) {
        SCOPED_TRACE(formas[i].nome);
        const RegistroDePermissao& r = historico[formas.size() - 1 - i];
        EXPECT_TRUE(r.pedido.contains(marca)) << r.pedido.toStdString();
        EXPECT_FALSE(r.pedido.contains(formas[i].segredo)) << r.pedido.toStdString();
        EXPECT_FALSE(guardado.contains(formas[i].segredo));
        EXPECT_FALSE(noArquivo.contains(formas[i].segredo));
    }

    // Written in clear by an older version: redacted on the way in, and gone from the preference
    // with the next change; a remembered approval that quoted one keeps no secret either.
    preferir(servicos::store().chaveDasPermissoes(QString()),
             uR"({"historico":[{"c":"mcp","p":"srv: eco {\"q\":\"token=abc123secret\"}","d":"negado","q":1}],)"
             uR"("sempre":["terminal_local|export token=abc123secret"]})"_s);
    p().carregar();
    ASSERT_EQ(p().historico(Zona{}).size(), 1);
    EXPECT_FALSE(p().historico(Zona{}).first().pedido.contains(u"abc123secret"_s));
    aguardar(p().ligarCerca(Zona{}, false));
    EXPECT_FALSE(preferencia(servicos::store().chaveDasPermissoes(QString()))->contains(u"abc123secret"_s));
}

TEST_F(PermissoesModelo, RememberedApprovalsSignTheFirstTwoWordsAndGoWhenTheDoorCloses) {
    aguardar(p().lembrarSempre(Zona{}, Capacidade::terminalLocal, u"git push origin main"_s));
    EXPECT_TRUE(p()._estado(Zona{}).sempre.contains(u"terminal_local|git push"_s));
    EXPECT_TRUE(p().jaLiberado(Zona{}, Capacidade::terminalLocal, u"GIT   Push origin outra"_s));
    EXPECT_FALSE(p().jaLiberado(Zona{}, Capacidade::terminalSsh, u"git push origin main"_s));
    const Json guardado = json::ler(*preferencia(servicos::store().chaveDasPermissoes(QString())));
    EXPECT_EQ(guardado["sempre"], Json::array({"terminal_local|git push"}));

    aguardar(p().definir(Zona{}, Capacidade::terminalLocal, Permissao::perguntar));
    EXPECT_TRUE(p()._estado(Zona{}).sempre.isEmpty());
    EXPECT_FALSE(p().jaLiberado(Zona{}, Capacidade::terminalLocal, u"git push origin main"_s));
}

TEST_F(PermissoesModelo, SignaturesOfComplexOrOpenEndedRequestsCoverOnlyThemselves) {
    const struct {
        QString pedido;
        QString assinatura; // empty: "complex:" + a hash
    } casos[] = {
        {u"npm install lodash"_s, u"npm install"_s},
        {u"  NPM   Install   react "_s, u"npm install"_s},
        {u"ls"_s, u"ls"_s},
        {u"/home/ana/projeto/src"_s, u"/home/ana/projeto/src"_s},
        {u"cat a | grep b"_s, {}},
        {u"make && make install"_s, {}},
        {u"echo x > arquivo"_s, {}},
        {u"echo $(whoami)"_s, {}},
        {u"echo `id`"_s, {}},
        {u"ls; rm x"_s, {}},
        {u"linha um\nlinha dois"_s, {}},
        // Removals and inline scripts say nothing of their target in two words.
        {u"rm -f notas.txt"_s, {}},
        {u"/bin/rm -f notas.txt"_s, {}},
        {u"python3 -c 'print(1)'"_s, {}},
        {u"node -e 'fetch(1)'"_s, {}},
        {u"bash -c 'ls'"_s, {}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.pedido.toStdString());
        const QString a = Permissoes::assinatura(c.pedido);
        if (!c.assinatura.isEmpty()) {
            EXPECT_EQ(a, c.assinatura);
            continue;
        }
        EXPECT_TRUE(a.startsWith(u"complex:"_s)) << a.toStdString();
        // Stable, and the text around is trimmed first.
        EXPECT_EQ(Permissoes::assinatura(u"  "_s + c.pedido + u"  "_s), a);
    }
    EXPECT_NE(Permissoes::assinatura(u"rm -f a"_s), Permissoes::assinatura(u"rm -f b"_s));
    // Two words that hold a secret are stored redacted; a longer command that the redaction
    // would shorten keeps its own hash, so it never signs like another.
    const QString comSegredo = Permissoes::assinatura(u"export TOKEN=abc123secret && ./deploy"_s);
    EXPECT_TRUE(comSegredo.startsWith(u"complex:"_s));
    EXPECT_NE(comSegredo, Permissoes::assinatura(u"export TOKEN=abc123secret && rm -rf ~"_s));
    const QString simples = Permissoes::assinatura(u"curl https://ana:s3cr3tpw@api.test/x"_s);
    EXPECT_FALSE(simples.contains(u"s3cr3tpw"_s)) << simples.toStdString();
    EXPECT_EQ(simples, Permissoes::assinatura(u"curl https://ana:outra123@api.test/x"_s));
}

TEST_F(PermissoesModelo, FoldersOfTheFenceAreKeptCanonicalAndOnce) {
    QTemporaryDir pasta;
    const QString real = QFileInfo(pasta.path()).canonicalFilePath();
    aguardar(p().adicionarPasta(Zona{}, pasta.path() + u"/sub/.."_s));
    aguardar(p().adicionarPasta(Zona{}, real));
    aguardar(p().adicionarPasta(Zona{}, u"  "_s));
    EXPECT_EQ(p().pastas(Zona{}), QStringList{real});
    aguardar(p().ligarCerca(Zona{}, true));
    p().carregar();
    EXPECT_TRUE(p().cercaLigada(Zona{}));
    EXPECT_EQ(p().pastas(Zona{}), QStringList{real});
    aguardar(p().removerPasta(Zona{}, pasta.path() + u"/"_s));
    EXPECT_TRUE(p().pastas(Zona{}).isEmpty());
}

TEST_F(PermissoesModelo, AProjectBindingOfAnotherAccountEndsTheEdit) {
    Zona alheia;
    alheia.donoDasPermissoes = u"outra@conta"_s;
    alheia.projetoDasPermissoes = u"proj-1"_s;
    EXPECT_THROW(p().de(alheia, Capacidade::arquivos), EdicaoEncerrada);
    EXPECT_THROW(aguardar(p().definir(alheia, Capacidade::arquivos, Permissao::permitir)), EdicaoEncerrada);
    try {
        p().de(alheia, Capacidade::arquivos);
    } catch (const EdicaoEncerrada& e) {
        EXPECT_STREQ(e.what(), "edicao_encerrada");
    }
}

TEST_F(PermissoesModelo, TheCurrentProjectIsTheScopeWithoutABindingButNeverInsideAFence) {
    Projeto atual;
    atual.nome = u"site"_s;
    atual.caminho = u"/srv/site"_s;
    const QString id = atual.identidadeNoCatalogo();
    servicos::projetos().definirAtual(atual);
    aguardar(p().definir(Zona{}, Capacidade::arquivos, Permissao::negar));
    EXPECT_TRUE(preferencia(servicos::store().chaveDasPermissoes(id)));
    EXPECT_EQ(p().de(noProjeto(id), Capacidade::arquivos), Permissao::negar);
    EXPECT_EQ(p().de(noProjeto(QString()), Capacidade::arquivos), Permissao::perguntar);
    Zona cerca;
    cerca.cercaDaSinapse = QStringList{};
    EXPECT_EQ(p().de(cerca, Capacidade::arquivos), Permissao::perguntar);
}

// The scope is asked of the registry at every check: switching projects or closing one moves
// it, with no reload, and each project's levels stay its own.
TEST_F(PermissoesModelo, TheScopeFollowsTheRegistryAsItSwitchesAndClosesProjects) {
    Projeto site;
    site.nome = u"site"_s;
    site.caminho = u"/srv/site"_s;
    Projeto loja;
    loja.nome = u"loja"_s;
    loja.caminho = u"/srv/loja"_s;
    Projetos& registro = servicos::projetos();

    registro.definirAtual(site);
    aguardar(p().definir(Zona{}, Capacidade::arquivos, Permissao::negar));
    registro.definirAtual(loja);
    EXPECT_EQ(p().de(Zona{}, Capacidade::arquivos), Permissao::perguntar);
    aguardar(p().definir(Zona{}, Capacidade::arquivos, Permissao::permitir));

    registro.fechar();
    EXPECT_EQ(p().de(Zona{}, Capacidade::arquivos), Permissao::perguntar);
    EXPECT_TRUE(p().escopoAtual(Zona{}).projeto.isEmpty());
    registro.definirAtual(site);
    EXPECT_EQ(p().de(Zona{}, Capacidade::arquivos), Permissao::negar);
    // The scope a screen names: the registry's project and the name a person reads for it.
    const Permissoes::EscopoDaZona escopo = p().escopoAtual(Zona{});
    EXPECT_EQ(escopo.projeto, site.identidadeNoCatalogo());
    EXPECT_EQ(escopo.nome, site.rotulo());
    EXPECT_FALSE(escopo.nome.isEmpty());
    EXPECT_EQ(p().de(noProjeto(loja.identidadeNoCatalogo()), Capacidade::arquivos), Permissao::permitir);
    EXPECT_TRUE(preferencia(servicos::store().chaveDasPermissoes(site.identidadeNoCatalogo())));
    EXPECT_TRUE(preferencia(servicos::store().chaveDasPermissoes(loja.identidadeNoCatalogo())));
    EXPECT_FALSE(preferencia(servicos::store().chaveDasPermissoes(QString())));
}

TEST_F(PermissoesModelo, AReloadOrAReopenedStoreEmptiesTheCacheAndTheWriteGenerationMoves) {
    const GeracaoDaEscrita antes = p().geracaoDaEscritaParaTeste(Zona{});
    p()._estado(Zona{}).redeLiberadaPorTarefa.insert(u"t1|exemplo.com"_s);
    p().carregar();
    EXPECT_TRUE(p()._estado(Zona{}).redeLiberadaPorTarefa.isEmpty());
    EXPECT_NE(p().geracaoDaEscritaParaTeste(Zona{}), antes);

    // A change written by someone else is seen once the store is opened again.
    const GeracaoDaEscrita depois = p().geracaoDaEscritaParaTeste(Zona{});
    preferir(servicos::store().chaveDasPermissoes(QString()), uR"({"portas":{"mcp":"negar"}})"_s);
    EXPECT_EQ(p().de(Zona{}, Capacidade::mcp), Permissao::perguntar);
    aguardar(servicos::store().init());
    EXPECT_EQ(p().de(Zona{}, Capacidade::mcp), Permissao::negar);
    EXPECT_NE(p().geracaoDaEscritaParaTeste(Zona{}), depois);
}

TEST_F(PermissoesModelo, PermissionsOnTheirOwnHostUseTheStoreItAnswersAtEachCall) {
    // The host answers the store of the moment: one reopened after the permissions were made
    // (the old one is gone) is the one they read and write.
    apoio::AnfitriaoDasPermissoesDeTeste anfitriao;
    Permissoes proprias(anfitriao);
    aguardar(proprias.definir(Zona{}, Capacidade::mcp, Permissao::negar));
    ASSERT_EQ(proprias.de(Zona{}, Capacidade::mcp), Permissao::negar);

    apoio::abrirStoreDeTeste();
    aguardar(servicos::store().setContaLocal(u"bia@exemplo.com"_s));
    EXPECT_EQ(proprias.de(Zona{}, Capacidade::mcp), Permissao::perguntar);
    aguardar(proprias.definir(Zona{}, Capacidade::mcp, Permissao::permitir));
    EXPECT_EQ(Permissoes(anfitriao).de(Zona{}, Capacidade::mcp), Permissao::permitir);
    EXPECT_EQ(p().de(Zona{}, Capacidade::mcp), Permissao::permitir);
}

TEST_F(PermissoesModelo, ARefusalNamesTheRequestAndTheDoor) {
    const SemPermissao recusa(Capacidade::arquivos, u"/tmp/a.txt"_s);
    EXPECT_STREQ(recusa.what(), "Sem permissão para \"/tmp/a.txt\": a porta \"Arquivos\" recusou.");
    EXPECT_EQ(recusa.capacidade, Capacidade::arquivos);
    EXPECT_EQ(recusa.detalhe, u"/tmp/a.txt"_s);
}

} // namespace
