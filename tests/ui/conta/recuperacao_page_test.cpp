// The recovery address page against the loopback account server.

#include "ui/conta/recuperacao_page.h"

#include "apoio/traducao.h"
#include "ui/conta/apoio_da_conta.h"

#include <QPushButton>

using namespace conta_teste;
using namespace Qt::StringLiterals;

namespace {

// Each test starts with one provider, p1, pointed at the loopback server, and its key in the
// vault. abrir builds the page on that state; visivel and aviso read whichever page is current, so
// they need abrir to have run first.
class Recuperacao : public TelaDeConta {
protected:
    void SetUp() override {
        TelaDeConta::SetUp();
        estado().provedores().definirProvedores({comSincronia()});
        // The vault entry is named "apikey_" plus the profile id. This value is what the server
        // later sees as "Bearer chave-1", and the vault test blocks reads of exactly this name.
        cofre->itens.insert(u"apikey_p1"_s, u"chave-1"_s);
    }
    // Builds a fresh profile on each call, so a test that has redirected or removed the provider
    // can restore it by passing this again.
    ProviderProfile comSincronia() const {
        ProviderProfile p = perfil(u"p1"_s);
        p.baseUrl = servidor.url();
        p.zuSync = true;
        return p;
    }
    void TearDown() override {
        // The page has two owners, this pointer and its parent window. Deleting it first takes it
        // off the window's child list; a window destroyed first would delete the page and leave
        // this pointer to free it a second time.
        pagina.reset();
        TelaDeConta::TearDown();
    }
    // The page on the window, loaded from an answer to GET /zu/recuperacao.
    RecuperacaoPage* abrir(const Roteiro& resposta) {
        // The answer has to be scripted before the page exists, because the page starts loading on
        // its own; nothing below asks it to.
        servidor.roteirizar("GET", u"/zu/recuperacao"_s, resposta);
        // The new page is built before the assignment deletes the previous one, so a pointer
        // returned by an earlier abrir dangles from here on.
        pagina = std::make_unique<RecuperacaoPage>(estado().provedores(), janela.get());
        pagina->resize(janela->size());
        pagina->show();
        // Loading also ends when the server answers 500 or the vault withholds the key, so this
        // wait serves the failing cases too. Running out of time is recorded as a failure, yet the
        // page is still returned.
        EXPECT_TRUE(apoio::girarAte([&] { return !pagina->carregando; }));
        return pagina.get();
    }
    bool visivel(const char* nome) const {
        // A widget that does not exist counts as not visible, the same as a hidden one.
        auto* w = pagina->findChild<QWidget*>(QString::fromLatin1(nome));
        return w && w->isVisibleTo(pagina.get());
    }
    QString aviso() const {
        auto* l = pagina->findChild<QLabel*>(u"recuperacao-aviso"_s);
        // Text left in a hidden label reads as empty, so an expectation on aviso covers both the
        // wording and whether the line is shown.
        return l->isVisibleTo(pagina.get()) ? l->text() : QString();
    }
    QList<Json> posts() const {
        QList<Json> r;
        // Loading and removing use the same path with GET and DELETE, so the method filter leaves
        // just the requests for sending and confirming a code.
        for (const auto& p : servidor.pedidosEm(u"/zu/recuperacao"_s))
            if (p.metodo == "POST") r << json::ler(p.corpo);
        return r;
    }
    std::unique_ptr<RecuperacaoPage> pagina;
};

} // namespace

TEST_F(Recuperacao, TheServersAnswerPicksOneOfThreeStates) {
    // An address with confirmado false gives the code field and "Mandar outro código"; without the
    // address the code field goes and the label is "Mandar código". A failed load falls into that
    // same empty form with no notice. A null botao skips the label check, for the row where the
    // card replaces the address field.
    const struct {
        const char* caso;
        Roteiro resposta;
        bool cartao, codigo;
        const char* botao;
    } casos[] = {
        {"esperando o código", Roteiro::json(200, R"({"email":"r@x","confirmado":false})"), false, true,
         "Mandar outro código"},
        {"sem endereço", Roteiro::json(200, R"({"confirmado":false})"), false, false, "Mandar código"},
        {"confirmado", Roteiro::json(200, R"({"email":"r@x","confirmado":true})"), true, false, nullptr},
        {"falha ao carregar", Roteiro::json(500, "{}"), false, false, "Mandar código"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        RecuperacaoPage* p = abrir(c.resposta);
        EXPECT_EQ(visivel("recuperacao-cartao"), c.cartao);
        // The card and the address field exclude each other, so one flag settles both
        // expectations.
        EXPECT_EQ(visivel("recuperacao-campo-email"), !c.cartao);
        EXPECT_EQ(visivel("recuperacao-campo-codigo"), c.codigo);
        EXPECT_EQ(visivel("recuperacao-confirmar"), c.codigo);
        if (c.botao) EXPECT_EQ(p->botao(u"recuperacao-mandar"_s)->text(), QString::fromUtf8(c.botao));
        // The address field starts empty, even while a code is awaited.
        EXPECT_TRUE(p->campoEndereco()->text().isEmpty());
        EXPECT_TRUE(aviso().isEmpty());
        // last() picks the request of the page just opened, whatever the earlier rows sent.
        EXPECT_EQ(servidor.pedidosEm(u"/zu/recuperacao"_s).last().cabecalho("Authorization"),
                  "Bearer chave-1");
    }
}

TEST_F(Recuperacao, SendingAndConfirmingLeadToTheCard) {
    RecuperacaoPage* p = abrir(Roteiro::json(200, "{}"));
    servidor.roteirizar("POST", u"/zu/recuperacao"_s, Roteiro::json(200, "{}"));
    clicar(p->botao(u"recuperacao-mandar"_s));
    // One turn of the event loop gives a request started by the click the chance to go out before
    // the list is checked.
    girar();
    EXPECT_TRUE(posts().isEmpty()); // an empty field sends nothing
    digitar(p->campoEndereco(), u"  segundo@exemplo.com "_s);
    clicar(p->botao(u"recuperacao-mandar"_s));
    // Both conditions matter: the state has changed and the request is over, so the next click
    // does not meet a busy page.
    ASSERT_TRUE(apoio::girarAte([&] { return p->aguardandoCodigo && !p->ocupado; }));
    // The spaces typed around the address are trimmed before sending, as they are for the code
    // further down.
    EXPECT_EQ(posts().last(), estado_teste::lj(R"({"email":"segundo@exemplo.com"})"));
    EXPECT_EQ(aviso(), u"Mandamos um código de 6 dígitos para esse endereço."_s);
    EXPECT_EQ(p->botao(u"recuperacao-mandar"_s)->text(), u"Mandar outro código"_s);

    digitar(p->campoCodigo(), u" 123456 "_s);
    clicar(p->botao(u"recuperacao-confirmar"_s));
    ASSERT_TRUE(apoio::girarAte([&] { return p->confirmado; }));
    // Sending and confirming post to the same path; the body tells them apart, "email" asking for
    // a code and "codigo" handing one in.
    EXPECT_EQ(posts().last(), estado_teste::lj(R"({"codigo":"123456"})"));
    EXPECT_TRUE(visivel("recuperacao-cartao"));
    // No scripted answer carries an address, so the card shows the one the page kept from the
    // send.
    EXPECT_EQ(p->findChild<QLabel*>(u"recuperacao-endereco"_s)->text(), u"segundo@exemplo.com"_s);
    EXPECT_TRUE(p->campoCodigo()->text().isEmpty());
    EXPECT_TRUE(aviso().isEmpty());

    // "Trocar" puts the address back into the form.
    clicar(p->botao(u"recuperacao-trocar"_s));
    EXPECT_FALSE(visivel("recuperacao-cartao"));
    EXPECT_EQ(p->campoEndereco()->text(), u"segundo@exemplo.com"_s);
    // Going back to the form also leaves the waiting state, so the next send is labelled as a
    // first one.
    EXPECT_EQ(p->botao(u"recuperacao-mandar"_s)->text(), u"Mandar código"_s);
}

TEST_F(Recuperacao, FailuresShowAShortLineAndChangeNoState) {
    // preparar runs after the page has loaded, so the load succeeds and just the confirmation
    // fails.
    const struct {
        const char* caso;
        std::function<void()> preparar;
        QString esperado;
    } casos[] = {
        {"a razão depois de message:",
         [&] {
             // The reason is the text between "message:" and the comma, trimmed: "message: Código
             // vencido , peça outro" becomes "Código vencido", with no HTTP prefix.
             servidor.roteirizar("POST", u"/zu/recuperacao"_s,
                                 Roteiro::json(400, R"({"error":"message: Código vencido , peça outro"})"));
         },
         u"Código vencido"_s},
        {"a recusa do servidor",
         [&] {
             // With error as an object, its message is shown whole behind the status, here "Falha
             // HTTP 400: ".
             servidor.roteirizar("POST", u"/zu/recuperacao"_s,
                                 Roteiro::json(400, R"({"error":{"message":"Esse código não confere"}})"));
         },
         u"Falha HTTP 400: Esse código não confere"_s},
        {"o servidor fora",
         [&] {
             // The page has already loaded from the live server, so this failure shows that the
             // base URL is read again when the button is clicked.
             estado_teste::mudarPerfil(0, [&](ProviderProfile& alvo) {
                 alvo.baseUrl = u"http://127.0.0.1:"_s + QString::number(portaFechada());
             });
         },
         u"Não consegui agora. Tente de novo."_s},
        {"sem provedor de sincronia", [&] { estado().provedores().definirProvedores({}); },
         u"Não consegui agora. Tente de novo."_s},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        // The third row redirects the provider and the fourth removes it, so each round puts it
        // back before the page loads.
        estado().provedores().definirProvedores({comSincronia()});
        RecuperacaoPage* p = abrir(Roteiro::json(200, R"({"email":"r@x","confirmado":false})"));
        c.preparar();
        digitar(p->campoCodigo(), u"000000"_s);
        clicar(p->botao(u"recuperacao-confirmar"_s));
        ASSERT_TRUE(apoio::girarAte([&] { return !aviso().isEmpty() && !p->ocupado; }));
        EXPECT_EQ(aviso(), c.esperado);
        // The page still awaits a code for r@x after each failure, so another code can be typed
        // without asking for a new one.
        EXPECT_TRUE(p->aguardandoCodigo);
        EXPECT_FALSE(p->confirmado);
        EXPECT_EQ(p->endereco, u"r@x"_s);
    }
}

// A vault that does not give the account key is no empty key: nothing reaches the server,
// the page says why, and once the vault answers the request goes with the key.
TEST_F(Recuperacao, AVaultThatDoesNotAnswerSendsNothingAndSaysSo) {
    const QString frase = u"O cofre de senhas do sistema não respondeu — nada foi enviado sem a chave. "
                          u"Desbloqueie o cofre e tente de novo."_s;
    // The hook captures this flag by reference; clearing it later makes the vault answer without
    // installing another hook.
    bool falhar = true;
    cofre->falharSe = [&](const QString& operacao, const QString& nome) {
        return falhar && operacao == u"ler" && nome == u"apikey_p1";
    };
    RecuperacaoPage* p = abrir(Roteiro::json(200, "{}"));
    EXPECT_EQ(aviso(), frase);
    // pedidos() covers every path, so the scripted GET was not fetched either: the key is needed
    // before the first request.
    EXPECT_TRUE(servidor.pedidos().isEmpty());
    emTodosOsTemas([&](const QString& sufixo) {
        p->resize(900, 640);
        girar();
        apoio::salvarCaptura(p, u"recuperacao_sem_cofre_"_s + sufixo);
    });

    servidor.roteirizar("POST", u"/zu/recuperacao"_s, Roteiro::json(200, "{}"));
    digitar(p->campoEndereco(), u"segundo@exemplo.com"_s);
    clicar(p->botao(u"recuperacao-mandar"_s));
    ASSERT_TRUE(apoio::girarAte([&] { return !p->ocupado; }));
    EXPECT_EQ(aviso(), frase);
    EXPECT_TRUE(servidor.pedidos().isEmpty());
    EXPECT_FALSE(p->aguardandoCodigo);

    falhar = false;
    // The failed attempt left the address in the field, so this click sends it without typing it
    // again.
    clicar(p->botao(u"recuperacao-mandar"_s));
    ASSERT_TRUE(apoio::girarAte([&] { return p->aguardandoCodigo && !p->ocupado; }));
    // Exactly one POST shows that the blocked click was not queued and sent once the vault
    // answered.
    ASSERT_EQ(posts().size(), 1);
    EXPECT_EQ(servidor.pedidosEm(u"/zu/recuperacao"_s).last().cabecalho("Authorization"), "Bearer chave-1");
}

TEST_F(Recuperacao, RemovingAsksFirstAndAFailedRemovalKeepsTheAddress) {
    RecuperacaoPage* p = abrir(Roteiro::json(200, R"({"email":"r@x","confirmado":true})"));
    // "Cancelar" changes nothing.
    clicar(p->botao(u"recuperacao-tirar"_s));
    ASSERT_NE(noPainel(u"recuperacao-tirar-confirmacao"_s), nullptr);
    clicar(painel()->findChild<QPushButton*>(u"nao"_s));
    ASSERT_TRUE(apoio::girarAte([&] { return painel() == nullptr; }));
    girar();
    EXPECT_TRUE(p->confirmado);
    // The one request is the GET made by abrir, so cancelling sent no DELETE.
    EXPECT_TRUE(servidor.pedidosEm(u"/zu/recuperacao"_s).size() == 1);

    // The server refuses: the address stays, with the reason.
    servidor.roteirizar("DELETE", u"/zu/recuperacao"_s,
                        Roteiro::json(500, R"({"error":{"message":"indisponível"}})"));
    clicar(p->botao(u"recuperacao-tirar"_s));
    ASSERT_NE(noPainel(u"recuperacao-tirar-confirmacao"_s), nullptr);
    clicar(painel()->findChild<QPushButton*>(u"sim"_s));
    // A refused removal leaves confirmado as it was, so the notice is the sign that the answer has
    // arrived.
    ASSERT_TRUE(apoio::girarAte([&] { return !aviso().isEmpty(); }));
    EXPECT_TRUE(p->confirmado);
    EXPECT_EQ(p->endereco, u"r@x"_s);
    EXPECT_TRUE(visivel("recuperacao-cartao"));
    EXPECT_EQ(aviso(), u"Provedor com erro (HTTP 500): indisponível"_s);

    // Accepted: the empty form.
    servidor.roteirizar("DELETE", u"/zu/recuperacao"_s, Roteiro::json(200, "{}"));
    clicar(p->botao(u"recuperacao-tirar"_s));
    ASSERT_NE(noPainel(u"recuperacao-tirar-confirmacao"_s), nullptr);
    clicar(painel()->findChild<QPushButton*>(u"sim"_s));
    ASSERT_TRUE(apoio::girarAte([&] { return !p->confirmado; }));
    EXPECT_TRUE(p->endereco.isEmpty());
    EXPECT_FALSE(p->aguardandoCodigo);
    EXPECT_TRUE(p->campoEndereco()->text().isEmpty());
    // The notice of the refused attempt must be gone as well.
    EXPECT_TRUE(aviso().isEmpty());
}

TEST_F(Recuperacao, ThePageIsTranslatedAndLooksRight) {
    servidor.roteirizar("GET", u"/zu/recuperacao"_s,
                        Roteiro::json(200, R"({"email":"r@x","confirmado":false})"));
    for (const char* lingua : {"en", "es", "ja"}) {
        const QStringList sobra = apoio::naoTraduzidos(
            [] {
                auto p = std::make_unique<RecuperacaoPage>();
                // The texts are gathered after loading ends, so they belong to the form awaiting a
                // code.
                apoio::girarAte([&] { return !p->carregando; });
                return std::unique_ptr<QWidget>(std::move(p));
            },
            QString::fromLatin1(lingua),
            // Spanish writes these two as Portuguese does.
            {u"voce@exemplo.com"_s, u"000000"_s, u"confirmado"_s, u"Confirmar"_s});
        EXPECT_TRUE(sobra.isEmpty()) << lingua << ": " << sobra.join(u" | "_s).toStdString();
    }
    emTodosOsTemas([&](const QString& sufixo) {
        for (const auto& [nome, resposta] :
             {std::pair{"esperando", R"({"email":"r@x.com","confirmado":false})"},
              std::pair{"confirmado", R"({"email":"recuperacao@exemplo.com","confirmado":true})"}}) {
            RecuperacaoPage* p = abrir(Roteiro::json(200, resposta));
            p->resize(900, 640);
            girar();
            apoio::salvarCaptura(p, u"recuperacao_"_s + QString::fromLatin1(nome) + u'_' + sufixo);
        }
    });
}
