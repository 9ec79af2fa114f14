#include "core/avisos/notificacoes.h"

#include "apoio/avisos_com_foto_de_teste.h"
#include "apoio/avisos_do_processo.h"
#include "apoio/barramento_privado.h"
#include "apoio/formas_de_segredo.h"
#include "apoio/servico_de_avisos_falso.h"
#include "apoio/store_de_teste.h"
#include "apoio/tarefa.h"
#include "core/app_state/servicos.h"
#include "core/avisos/avisos_desktop.h"
#include "core/avisos/bandeja.h"
#include "core/texto/redator.h"
#include "apoio/canais_de_teste.h"
#include "plataforma/canal_de_metodos.h"

#include <QFileInfo>
#include <QImage>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

namespace {

class NotificacoesTest : public apoio::ComAvisosNoBarramento {
protected:
    void SetUp() override {
        ComAvisosNoBarramento::SetUp();
        apoio::refazerNotificacoes();
        apoio::abrirStoreDeTeste();
    }
    void TearDown() override {
        apoio::aguardar(n().limparDaConta());
        ComAvisosNoBarramento::TearDown();
    }
    void avisar(const QString& texto, const QString& titulo, int id,
                std::optional<RemetenteDoAviso> r = std::nullopt, std::function<void()> tocar = {}) {
        apoio::aguardar(n().avisar(texto, titulo, id, std::move(r), std::move(tocar)));
    }

    // Looked up at each use: each case has notices of its own.
    static Notificacoes& n() { return servicos::notificacoes(); }
};

RemetenteDoAviso ana() {
    RemetenteDoAviso r;
    r.nome = u"Ana Souza"_qs;
    r.chave = u"canal:wa/123"_qs;
    r.letraDoSelo = u"W"_qs;
    return r;
}

} // namespace

TEST_F(NotificacoesTest, ShowsAPhotoNoticeWithTheSendersPictureAndACutBody) {
    avisar(QString(241, u'x'), u"Ana"_qs, 5123, ana());
    ASSERT_TRUE(apoio::girarAte([&] { return servico.avisos.size() == 1; }));
    const auto& a = servico.avisos[0];
    EXPECT_EQ(a.app, u"Chat Lumora IA");
    EXPECT_EQ(a.titulo, u"Ana");
    EXPECT_EQ(a.corpo, QString(240, u'x') + u"...");
    const QString imagem = a.dicas.value(u"image-path"_qs).toString();
    ASSERT_TRUE(QFileInfo(imagem).isAbsolute());
    EXPECT_EQ(QImage(imagem).size(), QSize(128, 128));

    avisar(QString(240, u'y'), u"Ana"_qs, 5124, ana());
    EXPECT_EQ(servico.avisos.last().corpo, QString(240, u'y'));
    // Blank text shows nothing.
    avisar(u"   "_qs, u"Ana"_qs, 5125, ana());
    EXPECT_EQ(servico.avisos.size(), 2);
}

// What reaches the desktop's notification service (a process of another program, which keeps
// its notices) holds no shape of secret, in the title or the body; a body past the cut keeps
// none either, not even the part of one the cut would have kept.
TEST_F(NotificacoesTest, NoShapeOfSecretReachesTheDesktop) {
    const auto formas = apoio::formasDeSegredo();
    int id = 5300;
    for (const apoio::FormaDeSegredo& f : formas) {
        SCOPED_TRACE(f.nome);
        avisar(f.texto, f.texto, ++id);
        // Cut 240 characters in, six characters into the secret as it was written. The tail
        // keeps the body past the cut after the redaction too, which may shorten it (a whole
        // web token is one mark, longer than its signature alone).
        const qsizetype antes = 240 - 6 - f.texto.indexOf(f.segredo);
        avisar(QString(antes, u'z') + f.texto + QString(240, u'z'), u"Ana"_qs, ++id);
    }
    ASSERT_TRUE(apoio::girarAte([&] { return servico.avisos.size() == 2 * formas.size(); }));
    const QString marca = QString::fromUtf16(RedatorDeSegredos::kMarca);
    for (qsizetype i = 0; i < formas.size(); ++i) {
        SCOPED_TRACE(formas[i].nome);
        const auto& inteiro = servico.avisos[2 * i];
        EXPECT_TRUE(inteiro.corpo.contains(marca)) << inteiro.corpo;
        EXPECT_FALSE(inteiro.titulo.contains(formas[i].segredo)) << inteiro.titulo;
        EXPECT_FALSE(inteiro.corpo.contains(formas[i].segredo)) << inteiro.corpo;
        const auto& cortado = servico.avisos[2 * i + 1];
        EXPECT_TRUE(cortado.corpo.endsWith(u"..."_qs)) << cortado.corpo;
        EXPECT_FALSE(cortado.corpo.contains(formas[i].segredo.left(6))) << cortado.corpo;
    }
}

TEST_F(NotificacoesTest, HiddenContentShowsOnlyANewMessageFromLumora) {
    apoio::preferir(u"avisos_ocultar_conteudo"_qs, true);
    avisar(u"o segredo da Ana"_qs, u"Ana Souza"_qs, 5200, ana());
    ASSERT_EQ(servico.avisos.size(), 1);
    EXPECT_EQ(servico.avisos[0].titulo, u"Lumora");
    EXPECT_EQ(servico.avisos[0].corpo, u"Mensagem nova");
    // The anonymous picture: the product's initials, not Ana's badge.
    RemetenteDoAviso anonimo = Notificacoes::remetenteAnonimo();
    const QString esperado = apoio::aguardar(servicos::notificacoes().avatares().preparar(anonimo));
    EXPECT_EQ(servico.avisos[0].dicas.value(u"image-path"_qs).toString(), esperado);
}

TEST_F(NotificacoesTest, TheSameIdShowsOnlyTheNewestAndAClickRunsItsAction) {
    int toques = 0;
    avisar(u"primeira"_qs, u"Ana"_qs, 6000, ana(), [&] { toques += 1; });
    avisar(u"segunda"_qs, u"Ana"_qs, 6000, ana(), [&] { toques += 10; });
    ASSERT_TRUE(apoio::girarAte([&] { return servico.abertos().size() == 1; }));
    EXPECT_EQ(servico.abertos()[0].corpo, u"segunda");
    servico.acionar(servico.avisos[0].id);
    servico.acionar(servico.avisos[1].id);
    ASSERT_TRUE(apoio::girarAte([&] { return toques == 10; }));
    apoio::girarAte([] { return false; }, 100);
    EXPECT_EQ(toques, 10);
}

// A notice without a click action of its own brings the main window (the tray's) forward; one
// with its own runs that instead, and the window stays where it was.
TEST_F(NotificacoesTest, AClickWithoutAnActionOfItsOwnBringsTheMainWindowForward) {
    QWidget janela;
    janela.resize(200, 100);
    janela.winId();
    apoio::refazerBandeja();
    Bandeja& bandeja = servicos::bandeja();
    bandeja.definirJanela(janela.windowHandle());
    int toques = 0;
    avisar(u"com ação"_qs, u"Ana"_qs, 6100, ana(), [&] { ++toques; });
    avisar(u"sem ação"_qs, u"Ana"_qs, 6101, ana());
    ASSERT_TRUE(apoio::girarAte([&] { return servico.abertos().size() == 2; }));

    servico.acionar(servico.avisos[0].id);
    ASSERT_TRUE(apoio::girarAte([&] { return toques == 1; }));
    apoio::girarAte([] { return false; }, 100);
    EXPECT_FALSE(janela.isVisible());
    servico.acionar(servico.avisos[1].id);
    EXPECT_TRUE(apoio::girarAte([&] { return janela.isVisible(); }));
    EXPECT_EQ(toques, 1);
    apoio::refazerBandeja();
}

TEST_F(NotificacoesTest, FallsBackToAPlainNotificationWhenTheHostRefuses) {
    apoio::refazerAvisosComFoto();
    apoio::refazerCanaisDeMetodos(); // a host without photo notices
    int toques = 0;
    avisar(u"sem foto"_qs, u"Título"_qs, 4300, std::nullopt, [&] { ++toques; });
    ASSERT_EQ(servico.avisos.size(), 1);
    EXPECT_EQ(servico.avisos[0].corpo, u"sem foto");
    EXPECT_FALSE(servico.avisos[0].dicas.contains(u"image-path"_qs));
    servico.acionar(servico.avisos[0].id);
    ASSERT_TRUE(apoio::girarAte([&] { return toques == 1; }));

    // A newer one of the same id closes it; clearing the id closes that one too.
    avisar(u"de novo"_qs, u"Título"_qs, 4300);
    EXPECT_TRUE(servico.fechados.contains(servico.avisos[0].id));
    apoio::aguardar(n().limpar(4300));
    EXPECT_TRUE(servico.fechados.contains(servico.avisos[1].id));
}

TEST_F(NotificacoesTest, TurnedOffShowsNothingAndAfterTheAccountChangesOldClicksDoNothing) {
    apoio::preferir(u"avisos_desktop"_qs, false);
    avisar(u"nada"_qs, u"t"_qs, 7001);
    EXPECT_TRUE(servico.avisos.isEmpty());
    apoio::preferir(u"avisos_desktop"_qs, std::nullopt);

    apoio::refazerAvisosComFoto();
    apoio::refazerCanaisDeMetodos();
    int toques = 0;
    avisar(u"da conta antiga"_qs, u"t"_qs, 7002, std::nullopt, [&] { ++toques; });
    ASSERT_EQ(servico.avisos.size(), 1);
    const uint antigo = servico.avisos[0].id;
    apoio::aguardar(n().limparDaConta());
    EXPECT_TRUE(servico.fechados.contains(antigo));
    servico.acionar(antigo);
    apoio::girarAte([] { return false; }, 100);
    EXPECT_EQ(toques, 0);
}

// The root makes new notices for the next case; the old ones live on, as a notice of theirs may
// still be on its way. A click on what they showed reaches nobody (the desktop numbers the next
// case's notices from the same ids), and the one on its way is not left open.
TEST_F(NotificacoesTest, NoticesMadeAgainLetGoOfWhatTheOldOnesShowedAndWereShowing) {
    apoio::refazerAvisosComFoto();
    apoio::refazerCanaisDeMetodos();
    int toques = 0;
    avisar(u"antes"_qs, u"t"_qs, 4300, std::nullopt, [&] { ++toques; });
    ASSERT_TRUE(apoio::aguardar(n().avisarAtualizacao([&] { ++toques; }, u"Baixar"_qs, u"Versão 2.0"_qs)));
    ASSERT_EQ(servico.abertos().size(), 2);
    auto aCaminho = n().avisar(u"a caminho"_qs, u"t"_qs, 4301, ana(), [&] { ++toques; });
    apoio::refazerNotificacoes();
    apoio::aguardar(std::move(aCaminho));
    servico.acionar(servico.avisos[0].id);
    servico.acionar(servico.avisos[1].id);
    servico.acionar(servico.avisos[1].id, u"botao-0"_qs);
    apoio::girarAte([] { return false; }, 100);
    EXPECT_EQ(toques, 0);
    QStringList abertos;
    for (const auto& a : servico.abertos())
        abertos << a.corpo;
    EXPECT_EQ(abertos, (QStringList{u"antes"_qs, u"Clique para baixar a versão nova."_qs}));

    // The new ones show and act as ever.
    avisar(u"depois"_qs, u"t"_qs, 4300, std::nullopt, [&] { toques += 10; });
    ASSERT_EQ(servico.abertos().size(), 3);
    servico.acionar(servico.abertos().last().id);
    ASSERT_TRUE(apoio::girarAte([&] { return toques == 10; }));
}

TEST_F(NotificacoesTest, UpdateNoticeCarriesItsButtonAndRunsTheActionFromEither) {
    int cliques = 0;
    EXPECT_TRUE(
        apoio::aguardar(n().avisarAtualizacao([&] { ++cliques; }, u"Baixar"_qs, u"Versão 2.0 disponível"_qs)));
    ASSERT_EQ(servico.avisos.size(), 1);
    const auto& a = servico.avisos[0];
    EXPECT_EQ(a.corpo, u"Clique para baixar a versão nova.");
    EXPECT_EQ(a.acoes, (QStringList{u"default"_qs, QString(), u"botao-0"_qs, u"Baixar"_qs}));
    servico.acionar(a.id, u"botao-0"_qs);
    servico.acionar(a.id);
    ASSERT_TRUE(apoio::girarAte([&] { return cliques == 2; }));
}

TEST_F(NotificacoesTest, NativeServiceMarkFallsBackWhenNobodyServesIt) {
    apoio::aguardar(n().iniciarServico(u"Modelo — \"Conversa\""_qs));
    EXPECT_FALSE(n().servicoIniciadoParaTeste());
    QList<Json> recebidos;
    CanalDeMetodos::de(u"parlatro.zu/notificacoes"_qs)
        .definirManipuladorDoHost([&](QString metodo, Json a) -> QCoro::Task<Json> {
            recebidos << Json{{"m", json::utf8(metodo)}, {"a", a}};
            co_return Json();
        });
    apoio::aguardar(n().iniciarServico(u"Modelo"_qs));
    apoio::aguardar(n().iniciarServico(u"Modelo"_qs));
    EXPECT_TRUE(n().servicoIniciadoParaTeste());
    apoio::aguardar(n().pararServico());
    apoio::aguardar(n().tocarSom());
    ASSERT_EQ(recebidos.size(), 3);
    EXPECT_EQ(json::compacto(recebidos[0]), R"({"m":"iniciarServico","a":{"titulo":"Modelo"}})");
    EXPECT_EQ(recebidos[1]["m"], "pararServico");
    EXPECT_EQ(recebidos[2]["m"], "tocarSom");
}

TEST(NotificacoesIds, ConversationIdsAreStableAndInRange) {
    // FNV-1a 32 of the UTF-8 bytes: the same value in every run.
    EXPECT_EQ(Notificacoes::hashEstavel(QString()), 2166136261u);
    EXPECT_EQ(Notificacoes::hashEstavel(u"a"_qs), 0xe40c292cu);
    EXPECT_EQ(Notificacoes::idDaConversa(u"a"_qs), 5000 + int(0xe40c292cu % 4000));
    for (const QString& t : {u""_qs, u"conversa-1"_qs, u"canal:wa-123/conv-9"_qs, u"ção"_qs}) {
        const int id = Notificacoes::idDaConversa(t);
        EXPECT_GE(id, 5000);
        EXPECT_LE(id, 8999);
        EXPECT_EQ(id, Notificacoes::idDaConversa(QString(t)));
        EXPECT_GE(Notificacoes::idDaSala(t), 7000);
        EXPECT_LE(Notificacoes::idDaSala(t), 8023);
        EXPECT_GE(Notificacoes::idDoEventoDeTarefa(t), 4400);
        EXPECT_LE(Notificacoes::idDoEventoDeTarefa(t), 4899);
    }
}
