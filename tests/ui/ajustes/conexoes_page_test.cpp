// The connections page: linking a vault by its folder, testing it and disconnecting, and the
// browser bridge's pairing requests with their codes, the pairing code and paired browsers as
// the person sees them. Outside
// names (the vault folder, a browser's tab title) show as plain text.

#include "ui/ajustes/conexoes_page.h"

#include "apoio/store_de_teste.h"
#include "apoio/tarefa.h"
#include "core/app_state/raiz/partes_da_raiz.h"
#include "core/app_state/servicos.h"
#include "core/integracao_navegador/integracao_navegador.h"
#include "core/obsidian/cofre_obsidian.h"
#include "ui/base/tema.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QWebSocket>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using apoio::aguardar;
using apoio::girarAte;

namespace {

void capturar(QWidget& tela, const QString& nome) {
    const QString pasta = qEnvironmentVariable("LUMORA_CAPTURAS");
    if (pasta.isEmpty()) return;
    // Laid out and painted in the theme just applied.
    girarAte([] { return false; }, 200);
    QDir().mkpath(pasta);
    tela.grab().save(QDir(pasta).filePath(nome));
}

QString texto(QWidget& w, const char* nome) {
    auto* l = w.findChild<QLabel*>(QString::fromLatin1(nome));
    return l ? l->text() : u"(sem rótulo)"_s;
}

class ConexoesPageTeste : public ::testing::Test {
protected:
    QTemporaryDir dir;
    void SetUp() override {
        apoio::abrirStoreDeTeste();
        refazerParteDaRaiz<CofreObsidian>();
        refazerParteDaRaiz<IntegracaoNavegador>();
        servicos::integracaoNavegador().porta = 0;
    }
    void TearDown() override {
        aguardar(servicos::integracaoNavegador().parar());
        refazerParteDaRaiz<IntegracaoNavegador>();
        refazerParteDaRaiz<CofreObsidian>();
        tema::aplicar(tema::Modo::claro, 1.0);
    }
};

TEST_F(ConexoesPageTeste, LinksTestsAndDisconnectsTheVault) {
    const QString pasta = dir.path() + u"/<b>Notas"_s;
    QDir().mkpath(pasta + u"/.obsidian"_s);
    QFile(pasta + u"/a.md"_s).open(QIODevice::WriteOnly);
    QFile(pasta + u"/b.md"_s).open(QIODevice::WriteOnly);
    ConexoesPage pagina(servicos::cofreObsidian(), servicos::integracaoNavegador());
    pagina.resize(720, 760);
    pagina.show();
    EXPECT_EQ(texto(pagina, "conexoes-estado-cofre"), u"Nenhum cofre conectado."_s);
    EXPECT_FALSE(pagina.findChild<QPushButton*>(u"conexoes-testar-cofre"_s)->isEnabled());

    pagina.escolherPastaParaTeste(pasta);
    ASSERT_TRUE(girarAte([&] { return texto(pagina, "conexoes-estado-cofre").startsWith(u"Conectado"_s); }));
    EXPECT_EQ(texto(pagina, "conexoes-estado-cofre"), u"Conectado: <b>Notas ("_s + pasta + u")"_s);
    EXPECT_EQ(pagina.findChild<QLabel*>(u"conexoes-estado-cofre"_s)->textFormat(), Qt::PlainText);
    EXPECT_EQ(servicos::cofreObsidian().nome(), u"<b>Notas"_s);
    pagina.testarParaTeste();
    ASSERT_TRUE(girarAte([&] { return texto(pagina, "conexoes-teste-cofre") != u"Testando…"_s; }));
    EXPECT_EQ(texto(pagina, "conexoes-teste-cofre"), u"2 nota(s) encontradas."_s);
    for (const bool escuro : {false, true}) {
        tema::aplicar(escuro ? tema::Modo::escuro : tema::Modo::claro, 1.0);
        capturar(pagina, escuro ? u"conexoes_cofre_escuro.png"_s : u"conexoes_cofre_claro.png"_s);
        EXPECT_TRUE(texto(pagina, "conexoes-estado-cofre").startsWith(u"Conectado"_s));
        EXPECT_TRUE(pagina.findChild<QPushButton*>(u"conexoes-desconectar-cofre"_s)->isEnabled());
    }
    pagina.findChild<QPushButton*>(u"conexoes-desconectar-cofre"_s)->click();
    EXPECT_TRUE(girarAte([&] { return texto(pagina, "conexoes-estado-cofre") == u"Nenhum cofre conectado."_s; }));
    EXPECT_FALSE(servicos::cofreObsidian().configurado());
}

// Two extensions ask to pair, both named Chrome (one of them could be a local process that
// forged an extension's origin): each row shows the code its own extension was told, and the
// row the person confirms pairs that extension alone.
TEST_F(ConexoesPageTeste, ShowsEveryPairingRequestWithItsCodeAndPairsOnlyTheOneConfirmed) {
    aguardar(servicos::integracaoNavegador().iniciar());
    ConexoesPage pagina(servicos::cofreObsidian(), servicos::integracaoNavegador());
    pagina.resize(720, 760);
    pagina.show();
    EXPECT_EQ(texto(pagina, "conexoes-estado-ponte"), u"Ligada, esperando a extensão."_s);
    EXPECT_FALSE(pagina.findChild<QPushButton*>(u"conexoes-confirmar"_s));
    EXPECT_FALSE(pagina.findChild<QLabel*>(u"conexoes-aviso-pedidos"_s)->isVisible());

    struct Extensao {
        QWebSocket ws{u"chrome-extension://x"_s};
        QList<Json> recebidas;
    };
    Extensao primeira;
    Extensao segunda;
    QStringList codigos;
    for (Extensao* e : {&primeira, &segunda}) {
        QObject::connect(&e->ws, &QWebSocket::textMessageReceived, &e->ws,
                         [e](const QString& t) { e->recebidas << json::ler(t); });
        e->ws.open(QUrl(u"ws://127.0.0.1:"_s + QString::number(servicos::integracaoNavegador().portaAtual()) +
                        u"/ws"_s));
        ASSERT_TRUE(girarAte([&] { return e->ws.state() == QAbstractSocket::ConnectedState; }));
        e->ws.sendTextMessage(u"{\"type\":\"request_pair\",\"browser\":\"Chrome\"}"_s);
        ASSERT_TRUE(girarAte([&] { return !e->recebidas.isEmpty(); }));
        codigos << json::formaDeTexto(e->recebidas.first()["code"]);
    }
    // The rows as they stand once the page has redrawn them.
    auto linhas = [&] {
        QStringList r;
        for (QLabel* l : pagina.findChildren<QLabel*>(u"conexoes-pedido"_s))
            if (l->isVisible()) r << l->text();
        return r;
    };
    const QStringList esperadas{u"Google Chrome pede para parear com o código "_s + codigos[0] + u'.',
                                u"Google Chrome pede para parear com o código "_s + codigos[1] + u'.'};
    ASSERT_TRUE(girarAte([&] { return linhas() == esperadas; })) << linhas().join(u" | "_s).toStdString();
    EXPECT_TRUE(pagina.findChild<QLabel*>(u"conexoes-aviso-pedidos"_s)->isVisible());
    EXPECT_EQ(texto(pagina, "conexoes-aviso-pedidos"),
              u"Confirme somente o pedido cujo código aparece na extensão do seu navegador."_s);
    pagina.findChild<QPushButton*>(u"conexoes-gerar-codigo"_s)->click();
    EXPECT_TRUE(texto(pagina, "conexoes-codigo").startsWith(u"Código: "_s));
    // The picture shows the bridge's part of the page, the end of it, below the workspaces.
    QScrollArea* rolagem = nullptr;
    for (QWidget* w = pagina.findChild<QLabel*>(u"conexoes-aviso-pedidos"_s); w && !rolagem;
         w = w->parentWidget())
        rolagem = qobject_cast<QScrollArea*>(w);
    for (const bool escuro : {false, true}) {
        tema::aplicar(escuro ? tema::Modo::escuro : tema::Modo::claro, 1.0);
        girarAte([] { return false; }, 100);
        if (rolagem) rolagem->verticalScrollBar()->setValue(rolagem->verticalScrollBar()->maximum());
        capturar(pagina, escuro ? u"conexoes_pedido_escuro.png"_s : u"conexoes_pedido_claro.png"_s);
    }

    // The person confirms the second row, the code their browser shows.
    QPushButton* confirmar = nullptr;
    for (QLabel* l : pagina.findChildren<QLabel*>(u"conexoes-pedido"_s))
        if (l->isVisible() && l->text().contains(codigos[1]))
            confirmar = l->parentWidget()->findChild<QPushButton*>(u"conexoes-confirmar"_s);
    ASSERT_TRUE(confirmar);
    confirmar->click();
    ASSERT_TRUE(girarAte([&] { return segunda.recebidas.size() > 1; }));
    EXPECT_EQ(segunda.recebidas[1].value("ok", false), true);
    ASSERT_TRUE(girarAte([&] { return linhas() == QStringList{esperadas[0]}; }))
        << linhas().join(u" | "_s).toStdString();
    EXPECT_EQ(primeira.recebidas.size(), 1) << "the other extension is told nothing";

    const QString token = json::formaDeTexto(segunda.recebidas[1]["token"]);
    segunda.ws.sendTextMessage(u"{\"type\":\"hello\",\"token\":\""_s + token +
                               u"\",\"browser\":\"Chrome\"}"_s);
    ASSERT_TRUE(girarAte([] { return servicos::integracaoNavegador().conectado(); }));
    segunda.ws.sendTextMessage(u"{\"type\":\"tab\",\"title\":\"<i>Aba</i>\"}"_s);
    ASSERT_TRUE(girarAte([&] { return texto(pagina, "conexoes-cliente").contains(u"<i>Aba</i>"_s); }));
    EXPECT_EQ(texto(pagina, "conexoes-cliente"), u"Google Chrome · <i>Aba</i>"_s);
    EXPECT_EQ(texto(pagina, "conexoes-estado-ponte"), u"Ligada, com navegador conectado."_s);
    for (const bool escuro : {false, true}) {
        tema::aplicar(escuro ? tema::Modo::escuro : tema::Modo::claro, 1.0);
        capturar(pagina, escuro ? u"conexoes_pareado_escuro.png"_s : u"conexoes_pareado_claro.png"_s);
    }
    pagina.findChild<QPushButton*>(u"conexoes-revogar"_s)->click();
    ASSERT_TRUE(girarAte([] { return !servicos::integracaoNavegador().conectado(); }));
}

} // namespace
