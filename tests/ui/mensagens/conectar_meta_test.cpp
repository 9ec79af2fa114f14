// Connecting Meta pages: the flow against the account server's stand-in (every request
// checked), the browser opening caught by a URL handler (nothing real is opened), the wait's
// polls on the manual clock, the page choice and the notices.

#include "ui/mensagens/conectar_meta.h"

#include "mensagens/mensagens_apoio.h"

#include "apoio/abridor_de_teste.h"
#include "ui/base/aviso_no_topo.h"
#include "ui/base/largura.h"
#include "ui/base/tema.h"
#include "ui/mensagens/servicos_dos_canais.h"

#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QUrl>
#include <QWidget>

using namespace Qt::StringLiterals;
using namespace mensagens_teste;

namespace {

// The desktop's opener stood in: what would have been opened, and whether it starts.
struct Navegador {
    // In the order asked for. A refused address is recorded too, since the handler appends before
    // it answers.
    QList<QUrl> abertos;
    // What the opener reports back; false plays a desktop that cannot start a browser.
    bool abre = true;
};

// The full path, as falharAssim is given it. The shorter "/meta/estado" passed to pedidos and
// falhar is the same endpoint without its prefix.
const QString kEstado = u"/v1/zu/mensagens/meta/estado"_s;

// Runs the connection flow against the scripted server, with the browser opener and the account
// reload replaced. A test starts the flow with comecar(), moves the manual clock with avancar() to
// make polls happen, looks into the open panel with parte(), and collects the result with
// aguardar().
class ConexaoMeta : public MensagensBase {
protected:
    void SetUp() override {
        MensagensBase::SetUp();
        AvisoNoTopo::esconderAvisos();
        // The handler reads navegador.abre at the time of each call, so a test can change the
        // answer between attempts.
        apoio::abrirCom([this](const QUrl& url) {
            navegador.abertos << url;
            return navegador.abre;
        });
        // Only recarregarContas is filled in. It counts and finishes at once, so a test can tell
        // that a change of accounts asked for a reload.
        canais_mensagens::ServicosDosCanais s;
        s.recarregarContas = [this]() -> QCoro::Task<> {
            ++recargas;
            co_return;
        };
        canais_mensagens::instalar(s);
        // One page per situation: p1 has Messenger connected and Instagram free, p2 has only
        // Messenger, p3 is marked casa, and p4 lacks the right to answer. That leaves p1's
        // Instagram and p2's Messenger as the only possible choices.
        servidor.mensagens.paginasDaMeta = Json::array(
            {Json{{"page_id", "p1"},
                  {"nome", "Loja"},
                  {"ig_id", "ig9"},
                  {"ig_usuario", "loja"},
                  {"ja", {"messenger"}}},
             Json{{"page_id", "p2"}, {"nome", "Outra"}},
             Json{{"page_id", "p3"}, {"nome", "Oficial"}, {"casa", true}},
             Json{{"page_id", "p4"}, {"nome", "Sem direito"}, {"pode_responder", false}, {"ig_id", "ig4"}}});
        tela.resize(760, 700);
        tela.show();
    }
    // Closes panels until none is left, turning the loop between closes, then puts back each
    // global the tests touch. The opener and the services hold this in their lambdas, so they must
    // not outlive the fixture.
    void TearDown() override {
        while (largura::Painel* p = largura::painelAberto(&tela)) {
            p->fechar();
            girar(20);
        }
        AvisoNoTopo::esconderAvisos();
        apoio::abrirPeloDesktop();
        canais_mensagens::instalar({});
        tema::aplicar(tema::Modo::claro, 1.0);
        MensagensBase::TearDown();
    }
    largura::Painel* aberto() { return largura::painelAberto(&tela); }
    // Gives null when no panel is open, when it has no content, or when the name belongs to
    // another type. The content widget is tried by itself first because findChild looks only at
    // descendants.
    template <class T> T* parte(const QString& nome) {
        largura::Painel* p = aberto();
        if (!p || !p->conteudo()) return nullptr;
        if (p->conteudo()->objectName() == nome) return qobject_cast<T*>(p->conteudo());
        return p->conteudo()->findChild<T*>(nome);
    }
    QStringList avisos() const { return AvisoNoTopo::avisosVisiveis(); }
    // Counts from the start of the test and not per attempt, so a check on a second attempt
    // compares with a saved value.
    int polls() const { return servidor.mensagens.pedidos("GET", u"/meta/estado"_s).size(); }
    QString estadoDoPedido() const {
        const auto l = servidor.mensagens.pedidos("POST", u"/meta/iniciar"_s);
        return l.isEmpty() ? QString() : json::qs(json::ler(l.last().corpo).value("state", Json("")));
    }
    // The attempt's token, as the server made it.
    QString tokenDaTentativa() const {
        // Takes the first key of the map, so it names the attempt only while a single one has been
        // started.
        return servidor.mensagens.conexoesMeta.isEmpty() ? QString()
                                                         : servidor.mensagens.conexoesMeta.keys().first();
    }
    // Does nothing unless LUMORA_CAPTURAS names a folder, so an ordinary run leaves no pictures
    // behind.
    void capturar(const QString& nome) {
        const QString pasta = qEnvironmentVariable("LUMORA_CAPTURAS");
        if (pasta.isEmpty()) return;
        QDir().mkpath(pasta);
        tela.grab().save(QDir(pasta).filePath(nome + u".png"_s));
    }
    // Opens the flow and waits for the wait dialog.
    QCoro::Task<bool> comecar() {
        // A QCoro task starts running when it is called, so the flow is already under way here. It
        // is handed back unfinished, for the test to steer the dialog before waiting on the
        // result.
        auto t = ConectarMeta::conectar(&tela);
        EXPECT_TRUE(apoio::girarAte([&] { return parte<QWidget>(u"meta-esperando"_s) != nullptr; }, 20'000));
        return t;
    }

    Navegador navegador;
    int recargas = 0;
    QWidget tela;
};

} // namespace

// Follows one attempt from the start request to the reload. The server's record of the attempt is
// changed by hand between polls, from confirmar to escolher, and each stage is checked both by
// what is shown and by what was sent.
TEST_F(ConexaoMeta, TheWholeRoadFromConsentToTheChosenChannels) {
    tema::aplicar(tema::Modo::claro, 1.0);
    servidor.mensagens.estadoDaMeta = u"confirmar"_s;
    auto t = comecar();
    ASSERT_EQ(navegador.abertos.size(), 1);
    const QString token = tokenDaTentativa();
    EXPECT_EQ(navegador.abertos[0], QUrl(u"https://lumora.example/meta/"_s + token));
    // The start request has an empty body; the attempt's token comes from the server's side.
    EXPECT_EQ(servidor.mensagens.pedidos("POST", u"/meta/iniciar"_s)[0].corpo, QByteArray());
    ASSERT_TRUE(parte<QLabel>(u"meta-codigo"_s));
    EXPECT_EQ(parte<QLabel>(u"meta-codigo"_s)->text(),
              json::qs(servidor.mensagens.conexoesMeta[token]["codigo"]));
    capturar(u"meta_esperando_claro"_s);
    // The first poll one interval after opening, with the token in the query.
    avancar(1'900);
    EXPECT_EQ(polls(), 0);
    // 1,900 + 200 = 2,100 ms, just past one interval of 2,000, so exactly one poll has gone out.
    avancar(200);
    ASSERT_EQ(polls(), 1);
    EXPECT_EQ(servidor.mensagens.pedidos("GET", u"/meta/estado"_s)[0].consulta, u"state="_s + token);
    EXPECT_EQ(parte<QLabel>(u"meta-instrucao"_s)->text(),
              u"Falta um passo: digite este código na página que abriu no navegador.");
    // Consent given: the pages to choose.
    servidor.mensagens.conexoesMeta[token]["status"] = "escolher";
    servidor.mensagens.conexoesMeta[token]["paginas"] = servidor.mensagens.paginasDaMeta;
    avancar(2'000);
    ASSERT_TRUE(
        apoio::girarAte([&] { return parte<QWidget>(u"meta-escolher-paginas"_s) != nullptr; }, 5'000));
    auto* conectar = parte<QPushButton>(u"meta-conectar-escolhidas"_s);
    ASSERT_TRUE(conectar);
    // p1's Messenger is ticked but already connected, so it does not count as a choice and the
    // button stays off.
    EXPECT_FALSE(conectar->isEnabled());
    // The connected Messenger of p1: ticked, fixed, marked; the blocked pages cannot be chosen.
    auto* messengerP1 = parte<QCheckBox>(u"meta-escolha-messenger-p1"_s);
    EXPECT_TRUE(messengerP1->isChecked());
    EXPECT_FALSE(messengerP1->isEnabled());
    EXPECT_FALSE(parte<QCheckBox>(u"meta-escolha-messenger-p3"_s)->isEnabled());
    EXPECT_FALSE(parte<QCheckBox>(u"meta-escolha-instagram-p4"_s)->isEnabled());
    EXPECT_FALSE(parte<QCheckBox>(u"meta-escolha-instagram-p2"_s)) << "no Instagram linked";
    EXPECT_EQ(parte<QLabel>(u"meta-alerta-p3"_s)->text(),
              u"Página oficial da Talvex: não entra na caixa do Lumora.");
    EXPECT_EQ(parte<QLabel>(u"meta-alerta-p4"_s)->text(),
              u"Você não tem permissão para responder mensagens desta Página.");
    // Page 2's Messenger, then page 1's Instagram, then page 2's Messenger off: one choice.
    parte<QCheckBox>(u"meta-escolha-messenger-p2"_s)->click();
    EXPECT_TRUE(conectar->isEnabled());
    parte<QCheckBox>(u"meta-escolha-instagram-p1"_s)->click();
    // The second click withdraws p2's Messenger, so p2 must drop out of the request altogether and
    // not go along with both channels false.
    parte<QCheckBox>(u"meta-escolha-messenger-p2"_s)->click();
    capturar(u"meta_paginas_claro"_s);
    conectar->click();
    EXPECT_TRUE(aguardar(std::move(t)));
    const auto enviados = servidor.mensagens.pedidos("POST", u"/meta/conectar"_s);
    ASSERT_EQ(enviados.size(), 1);
    // p1 goes with messenger false although its box is ticked: the request names newly chosen
    // channels only.
    EXPECT_EQ(json::ler(enviados[0].corpo),
              (Json{{"state", json::js(token)},
                    {"escolhas",
                     Json::array({Json{{"page_id", "p1"}, {"messenger", false}, {"instagram", true}}})}}));
    EXPECT_EQ(avisos(), QStringList{u"Conectada. As mensagens novas chegam em Mensagens."_s});
    EXPECT_EQ(recargas, 1);
    // ig9 is p1's ig_id, so the account that was added is the Instagram one.
    EXPECT_TRUE(std::any_of(servidor.mensagens.contas.begin(), servidor.mensagens.contas.end(),
                            [](const Json& c) { return c.value("id", Json("")) == "instagram:ig9"; }));
    // No poll after the dialog closed.
    const int feitos = polls();
    avancar(6'000);
    EXPECT_EQ(polls(), feitos);
}

// A single page with both channels ticked gives the plural text, so the notice counts channels and
// not pages.
TEST_F(ConexaoMeta, TwoAccountsGiveThePluralNotice) {
    tema::aplicar(tema::Modo::escuro, 1.0);
    servidor.mensagens.paginasDaMeta =
        Json::array({Json{{"page_id", "p2"}, {"nome", "Outra"}, {"ig_id", "ig2"}}});
    auto t = comecar();
    capturar(u"meta_esperando_escuro"_s);
    avancar(2'100);
    ASSERT_TRUE(
        apoio::girarAte([&] { return parte<QWidget>(u"meta-escolher-paginas"_s) != nullptr; }, 5'000));
    parte<QCheckBox>(u"meta-escolha-messenger-p2"_s)->click();
    parte<QCheckBox>(u"meta-escolha-instagram-p2"_s)->click();
    capturar(u"meta_paginas_escuro"_s);
    parte<QPushButton>(u"meta-conectar-escolhidas"_s)->click();
    EXPECT_TRUE(aguardar(std::move(t)));
    EXPECT_EQ(avisos(), QStringList{u"Conectadas. As mensagens novas chegam em Mensagens."_s});
}

// An answer with no url or no state ends the attempt quietly, while an address that cannot be used
// gives a notice. In each case neither the browser nor the wait dialog may open.
TEST_F(ConexaoMeta, AStartWithoutAnAddressOrWithOneThatIsNotHttpsOpensNothing) {
    // The four refused addresses each break a different rule: a local file, a scheme that is not a
    // web one, https without a host, and plain http.
    const struct {
        QByteArray corpo;
        QStringList avisos;
    } casos[] = {
        {R"({"state":"s1","codigo":"12"})", {}},
        {R"({"url":"https://lumora.example/x"})", {}},
        {R"({"state":"s1","url":"file:///etc/passwd"})", {u"Não consegui abrir o navegador."_s}},
        {R"({"state":"s1","url":"lumora-app://x"})", {u"Não consegui abrir o navegador."_s}},
        {R"({"state":"s1","url":"https:///sem-host"})", {u"Não consegui abrir o navegador."_s}},
        {R"({"state":"s1","url":"http://lumora.example/x"})", {u"Não consegui abrir o navegador."_s}},
    };
    for (const auto& c : casos) {
        // Notices of the case before would otherwise still be in the list compared below.
        AvisoNoTopo::esconderAvisos();
        apoio::Falha f;
        // Status 200 makes this an ordinary answer with a body of the test's choosing, so it is
        // the content that is judged.
        f.status = 200;
        f.corpo = c.corpo;
        servidor.falharAssim("POST", u"/v1/zu/mensagens/meta/iniciar"_s, f);
        EXPECT_FALSE(aguardar(ConectarMeta::conectar(&tela))) << c.corpo.toStdString();
        EXPECT_EQ(avisos(), c.avisos) << c.corpo.toStdString();
        EXPECT_FALSE(aberto());
    }
    EXPECT_TRUE(navegador.abertos.isEmpty());
    EXPECT_EQ(polls(), 0);
    // The desktop refuses a good address.
    navegador.abre = false;
    EXPECT_FALSE(aguardar(ConectarMeta::conectar(&tela)));
    // The address passed the checks and the refusal came from the desktop, hence one recorded URL
    // even though the attempt failed.
    EXPECT_EQ(navegador.abertos.size(), 1);
    EXPECT_EQ(avisos(), QStringList{u"Não consegui abrir o navegador."_s});
    EXPECT_FALSE(aberto());
    EXPECT_EQ(polls(), 0);
    AvisoNoTopo::esconderAvisos();
    // A failed start: its error as the notice.
    servidor.mensagens.falhar("POST", u"/meta/iniciar"_s, {503});
    EXPECT_FALSE(aguardar(ConectarMeta::conectar(&tela)));
    ASSERT_EQ(avisos().size(), 1);
    EXPECT_EQ(avisos()[0], u"falha simulada");
}

// Counts requests to watch the wait from outside: a tick is skipped while an answer is
// outstanding, failures are put up with, and a message saying the attempt expired ends it early.
TEST_F(ConexaoMeta, PollsNeverOverlapAndFailuresWaitUntilTheyExpire) {
    servidor.mensagens.estadoDaMeta = u"pending"_s;
    auto t = comecar();
    // A server that stalls 7 s: the ticks meanwhile send nothing.
    apoio::Falha lenta;
    lenta.status = 0;
    lenta.atrasoMs = 7'000;
    servidor.falharAssim("GET", kEstado, lenta);
    // Reaches the first tick. Its answer is held for 7 s, until about 9,000 ms on this clock.
    avancar(2'000);
    EXPECT_EQ(polls(), 1);
    avancar(6'000);
    EXPECT_EQ(polls(), 1) << "no second poll while the first is under way";
    // The clock comes to 10,500 ms. The slow answer arrived at about 9,000, so the tick at 10,000
    // is free to send the second poll.
    avancar(2'500);
    EXPECT_EQ(polls(), 2);
    // "pending" for a long time keeps waiting; so do failures before 15 minutes.
    servidor.mensagens.falhar("GET", u"/meta/estado"_s, {500, 500, 500});
    // Three failures use up only a few of the ticks in 20 s; pending answers follow them, and the
    // dialog must still be open.
    avancar(20'000, 500);
    EXPECT_TRUE(parte<QWidget>(u"meta-esperando"_s));
    // A failure that says "expirou" ends it with its text.
    servidor.falharAssim(
        "GET", kEstado,
        apoio::Falha{404, R"({"error":{"message":"Essa conexão expirou. Comece de novo."}})"});
    avancar(2'500);
    EXPECT_FALSE(aguardar(std::move(t)));
    EXPECT_EQ(avisos(), QStringList{u"Essa conexão expirou. Comece de novo."_s});
    EXPECT_TRUE(servidor.mensagens.pedidos("POST", u"/meta/conectar"_s).isEmpty());
}

// The limit runs from the opening but matters only when a poll fails: pending answers close to it
// leave the dialog alone, and failures past it end the wait. A second attempt then shows what
// cancelling does.
TEST_F(ConexaoMeta, FailuresPastFifteenMinutesEndTheWaitAndCancelSendsNothing) {
    servidor.mensagens.estadoDaMeta = u"pending"_s;
    auto t = comecar();
    // Stops 4 s short of the limit, so the 8 s further down carry the failures from before it to 4
    // s beyond it.
    avancar(ConectarMeta::kLimiteDasFalhasMs - 4'000, 5'000);
    EXPECT_TRUE(parte<QWidget>(u"meta-esperando"_s)) << "pending answers never count";
    // Six failures more than cover the four polls due in 8 s, so no pending answer comes in
    // between.
    servidor.mensagens.falhar("GET", u"/meta/estado"_s, {500, 500, 500, 500, 500, 500});
    avancar(8'000);
    EXPECT_FALSE(aguardar(std::move(t)));
    ASSERT_EQ(avisos().size(), 1);
    EXPECT_EQ(avisos()[0], u"falha simulada");

    // Cancel: nothing after it, no notice.
    AvisoNoTopo::esconderAvisos();
    auto outra = comecar();
    parte<QPushButton>(u"meta-cancelar"_s)->click();
    EXPECT_FALSE(aguardar(std::move(outra)));
    // This count includes the first attempt's polls, which is why the check is for no change and
    // not for 0.
    const int feitos = polls();
    avancar(6'000);
    EXPECT_EQ(polls(), feitos);
    EXPECT_TRUE(avisos().isEmpty());
}

// Two ends without a connection: a status that is neither a waiting one nor escolher, which closes
// the dialog with a notice, and a choice with no page in it, which stays open until the person
// cancels.
TEST_F(ConexaoMeta, AFinalStatusOtherThanChoosingAndAnEmptyPageList) {
    servidor.mensagens.estadoDaMeta = u"negado"_s;
    auto t = comecar();
    avancar(2'100);
    EXPECT_FALSE(aguardar(std::move(t)));
    EXPECT_EQ(avisos(), QStringList{u"Não conectou; tente novamente"_s});

    servidor.mensagens.estadoDaMeta = u"escolher"_s;
    // The list as sent has two entries, but neither is an object, so the flow has to drop both and
    // treat it as empty.
    servidor.mensagens.paginasDaMeta = Json::array({"não é uma página", 7});
    auto vazia = comecar();
    avancar(2'100);
    ASSERT_TRUE(
        apoio::girarAte([&] { return parte<QWidget>(u"meta-escolher-paginas"_s) != nullptr; }, 5'000));
    EXPECT_EQ(
        parte<QLabel>(u"meta-sem-paginas"_s)->text(),
        u"A Meta não mostrou nenhuma Página. Confira se você administra uma Página do Facebook e se marcou "
        u"ela na autorização.");
    EXPECT_FALSE(parte<QPushButton>(u"meta-conectar-escolhidas"_s)->isEnabled());
    parte<QPushButton>(u"meta-cancelar"_s)->click();
    EXPECT_FALSE(aguardar(std::move(vazia)));
    EXPECT_TRUE(servidor.mensagens.pedidos("POST", u"/meta/conectar"_s).isEmpty());
}

// Works on the choice state directly, with no dialog, so marks can be tried that disabled boxes
// would not let through. The second half checks which picture addresses fotoDaPagina gives back.
TEST_F(ConexaoMeta, AChoiceAndTheRulesOfAPicture) {
    conectar_meta::EstadoDaEscolhaMeta e(Json{{"paginas", servidor.mensagens.paginasDaMeta}});
    const QList<Json>& p = e.paginas();
    ASSERT_EQ(p.size(), 4);
    e.marcar(p[0], u"messenger"_s, false);
    EXPECT_TRUE(e.opcao(p[0], u"messenger"_s)) << "an already connected channel stays ticked";
    e.marcar(p[2], u"messenger"_s, true);
    e.marcar(p[3], u"instagram"_s, true);
    EXPECT_EQ(e.escolhas(), Json::array()) << "blocked pages give nothing";
    e.marcar(p[1], u"messenger"_s, true);
    e.marcar(p[0], u"instagram"_s, true);
    // p2 was marked before p1 and comes first, so the result follows the order of marking and not
    // that of the page list.
    EXPECT_EQ(e.escolhas(),
              (Json::array({Json{{"page_id", "p2"}, {"messenger", true}, {"instagram", false}},
                            Json{{"page_id", "p1"}, {"messenger", false}, {"instagram", true}}})));
    const struct {
        QString foto;
        bool usada;
    } fotos[] = {{u"https://cdn.example/p.png"_s, true},
                 {u"httpsx://cdn.example/p.png"_s, false},
                 {u"https.evil:x"_s, false},
                 {u"http://cdn.example/p.png"_s, false},
                 {u"https://"_s, false},
                 {u""_s, false},
                 {u"file:///etc/passwd"_s, false}};
    for (const auto& f : fotos)
        EXPECT_EQ(!conectar_meta::fotoDaPagina(Json{{"foto", json::js(f.foto)}}).isEmpty(), f.usada)
            << f.foto.toStdString();
}

// The first id removes its account and asks for a reload. The second fails, gives one notice, and
// leaves the reload count at 1.
TEST_F(ConexaoMeta, DisconnectingEncodesTheIdAndReloads) {
    servidor.mensagens.contas = Json::array({Json{{"id", "messenger:p1"}, {"canal", "messenger"}}});
    EXPECT_TRUE(aguardar(ConectarMeta::desconectar(&tela, u"messenger:p1"_s)));
    EXPECT_EQ(recargas, 1);
    EXPECT_TRUE(servidor.mensagens.contas.empty());
    EXPECT_FALSE(aguardar(ConectarMeta::desconectar(&tela, u"../site"_s)));
    EXPECT_EQ(avisos().size(), 1);
    EXPECT_EQ(recargas, 1);
    // Left as it is, "../site" would climb out of the account path. The check looks at the target
    // the server received, and holds whether or not the second id led to a request.
    for (const apoio::PedidoGravado& r : servidor.servidor.pedidos())
        if (r.metodo == "DELETE")
            EXPECT_TRUE(r.alvo.startsWith("/v1/zu/mensagens/meta/conta/")) << r.alvo.toStdString();
}
