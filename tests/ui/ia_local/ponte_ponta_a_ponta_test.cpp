// The phone bridge from end to end, on loopback: the computer's card and pairing dialog on one
// side, the "IA do meu PC" page on the other, then a chat through the provider the pairing made.

#include "ui/ia_local/ponte/ia_do_meu_pc_page.h"
#include "apoio/idioma_de_teste.h"
#include "ui/ia_local/ponte_pc_cartao.h"

#include "apoio/cofre_na_memoria.h"
#include "apoio/motor_da_ponte_simulado.h"
#include "apoio/store_de_teste.h"
#include "apoio/tarefa.h"
#include "core/texto/idioma.h"
#include "ia_local/logos.h"
#include "ia_local/ponte/ponte_app.h"
#include "ia_local/ponte/ponte_pc.h"
#include "ui/base/aviso_no_topo.h"
#include "ui/base/controles.h"
#include "ui/base/navegador.h"
#include "ui/conexoes/conexoes_central.h"

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

// Both sides run in this one process and event loop, so each wait has to keep events turning. The
// pairing code crosses from one to the other through the clipboard, as it would for a user.
TEST(PontePontaAPonta, PareiaPeloCartaoEPelaPaginaEConversaPeloProvedor) {
    apoio::refazerIdioma();
    AvisoNoTopo::esconderAvisos();
    apoio::abrirStoreDeTeste();
    QTemporaryDir pasta;
    ASSERT_TRUE(pasta.isValid());

    // The computer: its bridge on loopback, the engine stand-in streaming a piece every 300 ms.
    apoio::MotorDaPonteSimulado motor;
    // The gap between pieces is what lets the test see the first one arrive while the reply is
    // still open; with no gap the whole answer could come in one read.
    motor.intervaloMs = 300;
    PonteDoPc pc([](bool) -> QCoro::Task<> { co_return; },
                 []() -> QCoro::Task<Json> { co_return Json::object(); }, [&] { return motor.visao(); });
    pc.definirEscutaParaTeste(QHostAddress::LocalHost, 0, 0);
    apoio::aguardar(pc.carregar(pasta.path()));
    QWidget janelaDoPc;
    janelaDoPc.resize(560, 800);
    // Local AI counts as on from the start, so a single click on the switch is enough to get a
    // port.
    auto* cartao = new CartaoUsarNoCelular(pc, [] { return true; });
    (new QVBoxLayout(&janelaDoPc))->addWidget(cartao);
    janelaDoPc.show();
    janelaDoPc.findChild<Interruptor*>(u"ponte-usar-no-celular"_s)->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return pc.portaEmUso().has_value() && !cartao->ocupado(); }, 10'000));
    janelaDoPc.findChild<QPushButton*>(u"ponte-parear"_s)->click();
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return cartao->dialogoDoQr() && cartao->dialogoDoQr()->isVisible(); }, 10'000));
    // Guarded, since the dialog deletes itself after the pairing and is checked again then.
    QPointer<QDialog> dialogo = cartao->dialogoDoQr();
    dialogo->findChild<QPushButton*>(u"ponte-copiar-codigo"_s)->click();
    // Used exactly as copied, with no endpoint rewritten, so the check below also covers what the
    // computer puts in its invitation.
    const QString codigo = QApplication::clipboard()->text();
    // Listening on loopback only, the computer names only that endpoint.
    EXPECT_EQ(ConviteDaPonte::ler(codigo, 0).e,
              QStringList{u"127.0.0.1:"_s + QString::number(*pc.portaEmUso())});

    // The other side: its bridge service with providers in memory, and its page.
    apoio::CofreNaMemoria cofre;
    // The callbacks capture these two by reference. They are declared before app, so they are
    // still alive when it is destroyed.
    QList<ProviderProfile> perfis;
    QMap<QString, QString> chaves;
    ProvedoresDoCelular provedores;
    provedores.perfis = [&] { return perfis; };
    // Replaces by id: the old entry is removed before the new one is added, so saving a profile
    // twice leaves one entry, now at the end of the list.
    provedores.salvar = [&](ProviderProfile p) -> QCoro::Task<> {
        perfis.removeIf([&](const ProviderProfile& q) { return q.id == p.id; });
        perfis.append(p);
        co_return;
    };
    provedores.remover = [&](QString id) -> QCoro::Task<> {
        perfis.removeIf([&](const ProviderProfile& q) { return q.id == id; });
        co_return;
    };
    // Keys live apart from the profiles, under the same id; the chat request below takes its key
    // from here.
    provedores.guardarChave = [&](const QString& id, const QString& k) { chaves[id] = k; };
    provedores.esquecerChave = [&](const QString& id) { chaves.remove(id); };
    PonteCelularApp app(std::make_unique<PonteDoCelular>(std::make_unique<CofreDoSistema>(
                            cofre, [] { return std::optional<QString>(u"conta-1"_s); })),
                        provedores);
    LogosDaIaLocal logos;
    auto pagina = std::make_unique<IaDoMeuPcPage>(app, logos);
    pagina->resize(720, 900);
    pagina->show();
    pagina->findChild<QPushButton*>(u"ponte-colar"_s)->click();
    QDialog* colar = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            // Looked up from the page's window, as the dialog need not be a child of the page.
            // Only a visible one counts.
            for (QDialog* d : pagina->window()->findChildren<QDialog*>(u"ponte-colar-dialogo"_s))
                if (d->isVisible()) colar = d;
            return colar != nullptr;
        },
        5'000));
    colar->findChild<QPlainTextEdit*>(u"ponte-colar-campo"_s)->setPlainText(codigo);
    colar->findChild<QPushButton*>(u"ponte-colar-ok"_s)->click();

    // Paired: the computer's dialog closes by itself and lists the device; the page lists the
    // computer; its provider points at the pocket server.
    ASSERT_TRUE(QTest::qWaitFor([&] { return app.ponte().pcs().size() == 1; }, 20'000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dialogo || !dialogo->isVisible(); }, 2'500));
    ASSERT_EQ(pc.aparelhos().size(), 1);
    const PcPareado pareado = app.ponte().pcs()[0];
    const QString id = pareado.idDoProvedor();
    // A paired computer is not enough: the profile must also have received its model, and the
    // synchronisation must be over. Otherwise the copy taken below could be of a profile that is
    // still changing.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            for (const ProviderProfile& p : perfis)
                if (p.id == id && p.model == u"modelo-local") return !app.sincronizando();
            return false;
        },
        20'000));
    ProviderProfile perfil;
    for (const ProviderProfile& p : perfis)
        if (p.id == id) perfil = p;
    EXPECT_EQ(perfil.baseUrl,
              u"http://127.0.0.1:"_s + QString::number(*app.bolso().porta()) + u'/' + pareado.pc + u"/v1"_s);
    EXPECT_NE(pagina->findChild<QWidget*>(u"ponte-pc-"_s + pareado.pc), nullptr);

    // A chat through the provider streams the computer's engine answer as it comes.
    QNetworkAccessManager rede;
    QNetworkRequest pedido(QUrl(perfil.baseUrl + u"/chat/completions"_s));
    // The key that pairing stored for this provider goes along as the bearer token, as in any
    // client of this chat API.
    pedido.setRawHeader("Authorization", "Bearer " + chaves.value(id).toUtf8());
    pedido.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
    QNetworkReply* resposta = rede.post(
        pedido, R"({"model":"modelo-local","messages":[{"role":"user","content":"oi"}],"stream":true})");
    QByteArray lido;
    bool chegouAntesDoFim = false;
    QObject::connect(resposta, &QNetworkReply::readyRead, [&] {
        lido += resposta->readAll();
        // Looks for Ol, not Olá, because á takes two bytes in UTF-8 and a read may end between
        // them. The flag is set only while the reply is unfinished, which proves streaming.
        if (lido.contains("Ol") && !resposta->isFinished()) chegouAntesDoFim = true;
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return resposta->isFinished(); }, 30'000));
    // Takes whatever arrived after the last readyRead, so the checks see the full body.
    lido += resposta->readAll();
    EXPECT_EQ(resposta->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
    EXPECT_TRUE(QString::fromUtf8(lido).contains(u"Olá"_s)) << lido.toStdString();
    EXPECT_TRUE(lido.contains("[DONE]"));
    EXPECT_TRUE(chegouAntesDoFim) << "o primeiro pedaço chegou antes do fim";
    resposta->deleteLater();

    // The page refers to app, so it goes first. Then the phone's bridge closes before the
    // computer's, and the last wait lets the sessions end before pc is destroyed.
    pagina.reset();
    apoio::aguardar(app.ponte().encerrar());
    apoio::aguardar(pc.encerrar());
    apoio::girarAte([&] { return pc.sessoesAtivas() == 0; }, 10'000);
    AvisoNoTopo::esconderAvisos();
}

TEST(PontePontaAPonta, ACentralDeConexoesAbreAPaginaIaDoMeuPc) {
    apoio::refazerIdioma();
    apoio::abrirStoreDeTeste();
    Navegador nav(nullptr, false);
    auto* central = new CentralDeLugares(EntradasDaCentral{});
    nav.definirInicio(central);
    nav.resize(900, 700);
    nav.show();
    auto* botao = central->findChild<QToolButton*>(u"central-ia-do-meu-pc"_s);
    ASSERT_TRUE(botao);
    EXPECT_EQ(botao->toolTip(), u"IA do meu PC"_s);
    botao->click();
    // The start page counts as one, so two means that the click pushed exactly one page on top.
    ASSERT_TRUE(QTest::qWaitFor([&] { return nav.count() == 2; }, 5'000));
    // Accepts the page either as the current one or inside a wrapper, so the test does not depend
    // on how the navigator frames it.
    EXPECT_TRUE(nav.paginaAtual()->findChild<IaDoMeuPcPage*>() ||
                qobject_cast<IaDoMeuPcPage*>(nav.paginaAtual()));
}
