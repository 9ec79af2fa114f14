#include "core/desktop/deep_links.h"

#include "apoio/tarefa.h"
#include "core/avisos/push.h"
#include "apoio/canais_de_teste.h"
#include "plataforma/canal_de_metodos.h"

#include <QCoro/QCoroFuture>
#include <QPromise>
#include <gtest/gtest.h>
#include <memory>

namespace {

const QString kUuid = QStringLiteral("3f2b8c1e-4d5a-4b6c-9e7f-0a1b2c3d4e5f");
const QString kCodigo = u"pair-" + QString(32, u'a');

QString linkDePareamento(const QString& codigo, qsizetype tamanhoDoSegredo, const QString& conversa = kUuid) {
    return u"lumora://executor/" + codigo + u"?secret=" + QString(tamanhoDoSegredo, u's') +
           u"&conversation=" + conversa;
}

class LinksIniciados : public ::testing::Test {
protected:
    void TearDown() override { apoio::refazerCanaisDeMetodos(); }

    // The case's own links.
    DeepLinks links;
};

} // namespace

TEST(LinkDeConversa, AceitaSoUmUuidNaFormaDoEsquemaOuDoAppWeb) {
    struct Caso {
        QString link;
        bool aceito;
    };
    const QString web = u"https://" + deep_links::hostDoAppWeb();
    const Caso casos[] = {
        {u"lumora://conversa/" + kUuid, true},
        {u"  LUMORA://Conversa/" + kUuid.toUpper() + u"/mensagens?x=1  ", true},
        {u"lumora://conversa/3f2b8c1e-4d5a-9b6c-9e7f-0a1b2c3d4e5f"_qs, false}, // third group begins with 9
        {u"lumora://conversa/3f2b8c1e-4d5a-4b6c-7e7f-0a1b2c3d4e5f"_qs, false}, // fourth group begins with 7
        {u"lumora://conversa"_qs, false},
        {web + u"/c/" + kUuid, true},
        {web + u"/c/" + kUuid + u"/extra", false},
        {web + u"/x/" + kUuid, false},
        {u"https://outro.host/c/" + kUuid, false},
        {u"http://" + deep_links::hostDoAppWeb() + u"/c/" + kUuid, false},
        {QStringLiteral("não é um link"), false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.link.toStdString());
        const auto id = deep_links::conversaIdDoLink(c.link);
        EXPECT_EQ(id.has_value(), c.aceito);
        if (id) EXPECT_EQ(id->toLower(), kUuid);
    }
}

TEST(LinkDePareamento, CodigoEmMinusculasESegredoDe32a193) {
    struct Caso {
        QString link;
        bool aceito;
    };
    const Caso casos[] = {
        {linkDePareamento(kCodigo, 31), false},
        {linkDePareamento(kCodigo, 32), true},
        {linkDePareamento(kCodigo, 63), true},
        {linkDePareamento(kCodigo, 64), true},
        {linkDePareamento(kCodigo, 96), true},
        {linkDePareamento(kCodigo, 97), true},
        {linkDePareamento(kCodigo, 193), true},
        {linkDePareamento(kCodigo, 194), false},
        {linkDePareamento(u"pair-" + QString(32, u'A'), 40), false},
        {linkDePareamento(u"pair-" + QString(31, u'a'), 40), false},
        {linkDePareamento(u"pair-" + QString(33, u'a'), 40), false},
        {linkDePareamento(kCodigo, 40, QStringLiteral("nao-uuid")), false},
        {u"lumora://executor/" + kCodigo + u"/mais?secret=" + QString(40, u's') + u"&conversation=" + kUuid,
         false},
        {u"LUMORA://EXECUTOR/" + kCodigo + u"?secret=" + QString(40, u's') + u"&conversation=" + kUuid, true},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.link.toStdString());
        EXPECT_EQ(deep_links::pareamentoExecutorDoLink(c.link).has_value(), c.aceito);
    }
    const auto p = deep_links::pareamentoExecutorDoLink(linkDePareamento(kCodigo, 32));
    ASSERT_TRUE(p);
    EXPECT_EQ(*p, (PareamentoExecutorDoLink{kCodigo, QString(32, u's'), kUuid}));
    const auto longo = deep_links::pareamentoExecutorDoLink(linkDePareamento(kCodigo, 193));
    ASSERT_TRUE(longo);
    EXPECT_EQ(longo->secret, QString(193, u's'));
}

TEST(LinkDeAtualizacao, EsquemaEHostEmQualquerCaixa) {
    EXPECT_TRUE(deep_links::ehLinkDeAtualizacao(QStringLiteral("lumora://atualizar")));
    EXPECT_TRUE(deep_links::ehLinkDeAtualizacao(QStringLiteral(" Lumora://ATUALIZAR/notas ")));
    EXPECT_FALSE(deep_links::ehLinkDeAtualizacao(QStringLiteral("lumora://atualizacao")));
    EXPECT_FALSE(deep_links::ehLinkDeAtualizacao(QStringLiteral("https://atualizar")));
}

TEST_F(LinksIniciados, SoOPrimeiroLinkDosArgumentosAbre) {
    QStringList abertas;
    QList<bool> desfechos;
    apoio::aguardar(links.iniciar(
        [&](QString id) -> QCoro::Task<bool> {
            abertas.append(id);
            co_return true;
        },
        [](PareamentoExecutorDoLink) -> QCoro::Task<bool> { co_return true; },
        {QStringLiteral("--segundo-plano"), QStringLiteral("lumora://atualizar"),
         u"lumora://conversa/" + kUuid,
         QStringLiteral("lumora://conversa/2f2b8c1e-4d5a-4b6c-9e7f-0a1b2c3d4e5f")},
        [&](bool ok) { desfechos.append(ok); }, [](bool) {}));
    EXPECT_EQ(abertas, QStringList{kUuid});
    EXPECT_EQ(desfechos, QList<bool>{true});

    // A second start does nothing.
    apoio::aguardar(links.iniciar({}, {}, {u"lumora://conversa/" + kUuid}, {}, {}));
    EXPECT_EQ(abertas.size(), 1);
}

TEST_F(LinksIniciados, UmSegundoLinkEsperaODesfechoDoPrimeiro) {
    QPromise<bool> primeiro;
    primeiro.start();
    QStringList ordem;
    apoio::aguardar(links.iniciar(
        [&](QString id) -> QCoro::Task<bool> {
            ordem.append(u"abre " + id.left(1));
            if (id.startsWith(u'3')) co_return co_await primeiro.future();
            co_return false;
        },
        {}, {}, [&](bool ok) { ordem.append(ok ? QStringLiteral("abriu") : QStringLiteral("falhou")); }, {}));

    auto a = links.receber(u"lumora://conversa/" + kUuid);
    auto b = links.receber(QStringLiteral("lumora://conversa/2f2b8c1e-4d5a-4b6c-9e7f-0a1b2c3d4e5f"));
    apoio::girarAte([&] { return !ordem.isEmpty(); });
    QCoreApplication::processEvents();
    EXPECT_EQ(ordem, QStringList{QStringLiteral("abre 3")}) << "the second waits";
    primeiro.addResult(true);
    primeiro.finish();
    apoio::aguardar(std::move(a));
    apoio::aguardar(std::move(b));
    EXPECT_EQ(ordem, (QStringList{QStringLiteral("abre 3"), QStringLiteral("abriu"), QStringLiteral("abre 2"),
                                  QStringLiteral("falhou")}));
}

TEST_F(LinksIniciados, UmaFalhaNaoPrejudicaOsLinksSeguintes) {
    int chamadas = 0;
    apoio::aguardar(links.iniciar(
        [&](QString) -> QCoro::Task<bool> {
            if (++chamadas == 1) throw std::runtime_error("banco indisponível");
            co_return true;
        },
        {}, {}, [](bool) {}, {}));
    EXPECT_THROW(apoio::aguardar(links.receber(u"lumora://conversa/" + kUuid)), std::runtime_error);
    EXPECT_NO_THROW(apoio::aguardar(links.receber(u"lumora://conversa/" + kUuid)));
    EXPECT_EQ(chamadas, 2);
}

TEST_F(LinksIniciados, PareamentoSoComConfirmacaoDaPessoa) {
    QList<bool> desfechos;
    int aceitos = 0;
    apoio::aguardar(links.iniciar(
        {},
        [&](PareamentoExecutorDoLink) -> QCoro::Task<bool> {
            ++aceitos;
            co_return true;
        },
        {}, {}, [&](bool ok) { desfechos.append(ok); }));
    const QString link = linkDePareamento(kCodigo, 40);
    apoio::aguardar(links.receber(link));
    EXPECT_EQ(aceitos, 0) << "no confirmation prompt: refused";

    bool resposta = false;
    links.confirmarPareamento = [&](PareamentoExecutorDoLink p) -> QCoro::Task<bool> {
        EXPECT_EQ(p.conversation, kUuid);
        co_return resposta;
    };
    apoio::aguardar(links.receber(link));
    resposta = true;
    apoio::aguardar(links.receber(link));
    EXPECT_EQ(aceitos, 1);
    EXPECT_EQ(desfechos, (QList<bool>{false, false, true}));
}

TEST_F(LinksIniciados, AtualizacaoEAvisosVaoAosSeusDestinos) {
    int versaoNova = 0;
    QStringList avisos;
    QStringList abertas;
    links.abrirVersaoNova = [&] { ++versaoNova; };
    links.abrirLinkDoAviso = [&](QString l) { avisos.append(l); };
    apoio::aguardar(links.iniciar(
        [&](QString id) -> QCoro::Task<bool> {
            abertas.append(id);
            co_return true;
        },
        {}, {}, [](bool) {}, {}));
    auto& canal = CanalDeMetodos::de(QString::fromUtf16(deep_links::kCanal));
    apoio::aguardar(canal.invocarNoApp(QStringLiteral("onDeepLink"), Json("LUMORA://Atualizar")));
    apoio::aguardar(canal.invocarNoApp(QStringLiteral("onDeepLink"), Json("lumora://avisos")));
    apoio::aguardar(canal.invocarNoApp(QStringLiteral("onDeepLink"),
                                       json::js(u"lumora://conversa/" + kUuid + u"?aba=longa")));
    apoio::aguardar(
        canal.invocarNoApp(QStringLiteral("onDeepLink"), json::js(u"lumora://conversa/" + kUuid)));
    apoio::aguardar(canal.invocarNoApp(QStringLiteral("onDeepLink")));
    apoio::aguardar(canal.invocarNoApp(QStringLiteral("outro"), Json("lumora://avisos")));
    EXPECT_EQ(versaoNova, 1);
    EXPECT_EQ(avisos, (QStringList{QStringLiteral("lumora://avisos"),
                                   u"lumora://conversa/" + kUuid + u"?aba=longa"}));
    EXPECT_EQ(abertas, QStringList{kUuid});
}

// The channel's handler stays installed after the links it was installed by are gone (a fresh
// root): a link handed over then reaches nothing, and the next links started take the channel.
TEST_F(LinksIniciados, AHandlerLeftByLinksThatWentHandsNothingOn) {
    QStringList abertas;
    const auto abrir = [&abertas](QString id) -> QCoro::Task<bool> {
        abertas.append(id);
        co_return true;
    };
    auto idas = std::make_unique<DeepLinks>();
    apoio::aguardar(idas->iniciar(abrir, {}, {}, [](bool) {}, {}));
    idas.reset();
    auto& canal = CanalDeMetodos::de(QString::fromUtf16(deep_links::kCanal));
    apoio::aguardar(
        canal.invocarNoApp(QStringLiteral("onDeepLink"), json::js(u"lumora://conversa/" + kUuid)));
    EXPECT_TRUE(abertas.isEmpty());

    apoio::aguardar(links.iniciar(abrir, {}, {}, [](bool) {}, {}));
    apoio::aguardar(
        canal.invocarNoApp(QStringLiteral("onDeepLink"), json::js(u"lumora://conversa/" + kUuid)));
    EXPECT_EQ(abertas, QStringList{kUuid});
}
