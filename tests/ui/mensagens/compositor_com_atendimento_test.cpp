// The bottom of a business conversation with the AI's draft and the customer-service panel's
// quick replies, over the real local controller, store and the account server's stand-in:
// the draft only ever reaches the field (the person sends it), "/" in the field offers the
// canned replies whose shortcut starts with the typed text, a chosen one goes out only after
// its confirmation, and the quick-reply button shows only where the screen is wide enough.

#include "ui/mensagens/compositor_conversa_mensagens.h"

#include "core/app_state/servicos.h"
#include "mensagens/mensagens_apoio.h"

#include "data/store.h"
#include "ui/base/aviso_no_topo.h"
#include "ui/base/largura.h"
#include "ui/base/tema.h"
#include "ui/mensagens/atendimento_conversa.h"
#include "ui/mensagens/compositor_mensagens.h"
#include "ui/mensagens/conversa_mensagens_view.h"

#include <QDir>
#include <QFrame>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
using namespace mensagens_teste;

namespace {

const QString kConversa = u"/conta/whatsapp:1/conversa/5511"_s;
// Canned replies go out through this separate route, so a test can tell a quick reply from a plain
// text by the place where its POST arrives.
const QString kAtendimento = u"/atendimento/conta/whatsapp:1/conversa/5511"_s;

// Builds the account record handed to carregarCom. When the account is not shared the
// "compartilhada" key is left out instead of written as false, so those tests also cover the
// reading of an absent key.
Json contaWhatsapp(const QString& papel = u"dono"_s, bool compartilhada = false) {
    Json c{{"id", "whatsapp:1"}, {"canal", "whatsapp"}, {"apelido", "Loja"}, {"papel", json::js(papel)}};
    if (compartilhada) c["compartilhada"] = true;
    return c;
}

// The id serves as the reply's name too, and it comes back in the object name of the strip's row:
// "r2" here is found as "atalho-r2" on the screen.
Json resposta(const char* id, const char* atalho, const char* texto) {
    return Json{{"id", id}, {"atalho", atalho}, {"nome", id}, {"texto", texto}, {"anexos", Json::array()}};
}

// Eight canned replies, so that the strip's cap of six shows.
Json retratoComRespostas() {
    // Seven of the shortcuts start with "o" and only "preco" does not. Typing "/o" therefore
    // matches r1 to r7 and the cap drops r7, while "/oi" matches r1 and r3, which are not
    // neighbours and so also show that the order of this list is kept.
    Json respostas = Json::array(
        {resposta("r1", "oi", "Olá!"), resposta("r2", "obrigado", "Obrigado!"),
         resposta("r3", "oi2", "Oi de novo"), resposta("r4", "ola", "Olá, tudo bem?"),
         resposta("r5", "orcamento", "Segue o orçamento"), resposta("r6", "onde", "Estamos na rua A"),
         resposta("r7", "ok", "Ok!"), resposta("r8", "preco", "Tabela de preços")});
    return Json{{"config", {{"equipes", Json::array()}, {"csat_canais", Json::array()}}},
                {"respostas", respostas},
                {"macros", Json::array()},
                {"etiquetas", Json::array()},
                {"conversas", {{{"id", "5511"}, {"estado", "aberta"}}}}};
}

// Fixture that shows the real conversation view inside a plain window. A test stores its
// conversation first, then opens the view, since abrir() waits for what is already in the store.
// The view is a child of `tela` but is deleted by hand, so whoever deletes it in the middle of a
// test must also set `vista` to null.
class CompositorComAtendimento : public MensagensBase {
protected:
    void SetUp() override {
        MensagensBase::SetUp();
        AvisoNoTopo::esconderAvisos();
        // Built with a parent, the layout installs itself on `tela`. With its margins at zero the
        // view is exactly as wide as the window, which the width cases at 470 and 469 pixels
        // depend on.
        new QVBoxLayout(&tela);
        tela.layout()->setContentsMargins(0, 0, 0, 0);
        tela.resize(760, 820);
        tela.show();
    }
    void TearDown() override {
        // Panels can be stacked, so they are closed one by one until none is found. The events run
        // after each close give it time to take effect before the next search.
        while (largura::Painel* p = largura::painelAberto(&tela)) {
            p->fechar();
            girar(20);
        }
        if (largura::Dropdown* d = largura::dropdownAberto(&tela)) d->fechar();
        // The view goes before the base fixture is torn down, because it works with the state and
        // preferences set up there. Deleting is harmless when a test already deleted the view and
        // set the pointer to null.
        delete vista;
        girar(50);
        AvisoNoTopo::esconderAvisos();
        // The theme applies to the whole program. Without this line a test that stopped while dark
        // would hand the dark theme to the next one.
        tema::aplicar(tema::Modo::claro, 1.0);
        MensagensBase::TearDown();
    }
    // A conversation whose customer wrote a minute ago, with `mudar` applied to its record.
    void conversa(const std::function<void(ConversaMsg&)>& mudar = {}) {
        // Stores the incoming message first, then reads the conversation's record back, changes it
        // and writes it again. `mudar` runs last, so a test can override what is set here. Sixty
        // seconds keeps the customer's message well inside the reply window, without which the
        // field would not be offered.
        MensagemMsg m = MensagemMsg::deEvento(doCliente(u"5511"_s, u"wamid.c1"_s, agoraS() - 60, u"oi"_s));
        m.conta_id = u"whatsapp:1"_s;
        aguardar(banco()->gravarMensagem(m, u"ana"_s));
        std::optional<ConversaMsg> c = aguardar(banco()->conversa(u"whatsapp:1"_s, u"5511"_s));
        ConversaMsg r = c.value_or(ConversaMsg::nova(u"whatsapp:1"_s, u"5511"_s));
        r.ultima_entrada_em = agoraS() - 60;
        if (mudar) mudar(r);
        aguardar(banco()->gravarConversaParaTeste(r));
    }
    // Reads the store, not the screen, so it tells whether the draft is really gone. A missing
    // conversation and a conversation without a draft both give an empty result.
    std::optional<Json> sugestaoGuardada() {
        const std::optional<ConversaMsg> c = aguardar(banco()->conversa(u"whatsapp:1"_s, u"5511"_s));
        return c ? c->sugestao_ia : std::nullopt;
    }
    ConversaMensagensView& abrir() {
        ConversaMensagensView::Opcoes opcoes;
        opcoes.preferencias = &servicos::store().preferencias();
        opcoes.estado = &estado();
        vista = new ConversaMensagensView(u"whatsapp:1"_s, u"5511"_s, nullptr, std::move(opcoes), &tela);
        tela.layout()->addWidget(vista);
        // EXPECT is used because this method returns a reference, and the ASSERT macros of
        // GoogleTest compile only in functions that return void. After a timeout the test goes on
        // with a view that is not loaded.
        EXPECT_TRUE(apoio::girarAte([this] { return vista->carregou(); }, 20'000));
        girar(30);
        return *vista;
    }
    // The view with the panel's snapshot loaded.
    void abrirComPainel() {
        abrir();
        ASSERT_TRUE(apoio::girarAte(
            [this] { return vista->atendimento() && vista->atendimento()->temAtalhos(); }, 20'000));
        girar(50);
    }
    CompositorConversaMensagens& rodape() { return *vista->compositor(); }
    QPlainTextEdit* campo() { return rodape().campo(); }
    // Starts from an empty field each time, so the typed text is the whole content. Real key
    // events are sent so that the strip reacts as it does to a person, and the events run
    // afterwards let it be rebuilt before it is read.
    void escrever(const QString& texto) {
        campo()->setFocus();
        campo()->clear();
        QTest::keyClicks(campo(), texto);
        girar(30);
    }
    // Several widgets can carry the same name for a moment while a piece is being rebuilt, so the
    // first one visible within the window is taken and a hidden leftover is passed over.
    template <typename T> T* naTela(const QString& nome) {
        for (T* w : tela.findChildren<T*>(nome))
            if (w->isVisibleTo(&tela)) return w;
        return nullptr;
    }
    // Built and not taken off the screen (shown or about to be).
    template <typename T> bool existe(const QString& nome) { return !tela.findChildren<T*>(nome).isEmpty(); }
    // The one on screen, once shown: a piece rebuilt is shown after the event that built it.
    template <typename T> T* esperar(const QString& nome) {
        // Gives null when nothing showed up within five seconds. The wait's own result is dropped,
        // so the caller has to check the pointer before using it.
        T* achado = nullptr;
        apoio::girarAte([&] { return (achado = naTela<T>(nome)) != nullptr; }, 5'000);
        return achado;
    }
    // Turns the strip's rows into reply ids in the order the widgets are found: "atalho-r3" loses
    // its first seven characters and becomes "r3". A strip that is missing or hidden gives an
    // empty list, the same as a strip with no match.
    QStringList atalhosNaTela() {
        QStringList r;
        QWidget* faixa = rodape().faixaDeAtalhos();
        if (!faixa || !faixa->isVisibleTo(&tela)) return r;
        for (QWidget* w : faixa->findChildren<QWidget*>())
            if (w->objectName().startsWith(u"atalho-r")) r << w->objectName().mid(7);
        return r;
    }
    // Builds the attachment menu without opening it, since an open menu would wait for a click.
    // The menu has no parent, so the unique_ptr owns it. A separator is written as "|" and other
    // entries lose the first 16 characters of their object name. A missing button yields a marker
    // text that makes the comparison fail readably.
    QStringList entradasDoMenuDeAnexos() {
        auto* botao = esperar<MenuAnexosMensagens>(u"mensagens-anexar"_s);
        if (!botao) return {u"<sem menu>"_s};
        std::unique_ptr<QMenu> menu(botao->montarMenu(nullptr));
        QStringList r;
        for (QAction* a : menu->actions())
            r << (a->isSeparator() ? u"|"_s : a->objectName().mid(16));
        return r;
    }
    QList<Json> corpos(const QByteArray& metodo, const QString& caminho) {
        QList<Json> r;
        for (const auto& p : servidor.mensagens.pedidos(metodo, caminho))
            r << json::ler(p.corpo);
        return r;
    }
    // Pictures are taken only when LUMORA_CAPTURAS names a folder; otherwise this returns at once
    // and the run is not slowed down. The short wait lets the last changes be painted before the
    // window is grabbed.
    void capturar(const QString& nome) {
        const QString pasta = qEnvironmentVariable("LUMORA_CAPTURAS");
        if (pasta.isEmpty()) return;
        girar(150);
        QDir().mkpath(pasta);
        tela.grab().save(QDir(pasta).filePath(nome + u".png"_s));
    }

    QWidget tela;
    ConversaMensagensView* vista = nullptr;
};

} // namespace

TEST_F(CompositorComAtendimento, TheAiDraftIsOnlyTakenIntoTheFieldAndGoesWithItsAgentWhenThePersonSends) {
    struct Caso {
        const char* nome;
        Json sugestao;
        QString autor;
        QString texto;
    };
    // The three records go from complete to nearly empty. Without an agent name the card says
    // "Atendente IA", and without a text the draft is an empty string, so using it empties the
    // field instead of leaving the typed words there.
    const QList<Caso> casos{
        {"named agent", Json{{"texto", "Posso ajudar?"}, {"agente", "ag1"}, {"agente_nome", "Lia"}},
         u"Rascunho de Lia"_s, u"Posso ajudar?"_s},
        {"no agent name", Json{{"texto", "Oi!"}, {"agente", "ag2"}}, u"Rascunho de Atendente IA"_s, u"Oi!"_s},
        {"no text, no agent", Json{{"ts", 5}}, u"Rascunho de Atendente IA"_s, QString()},
    };
    carregarCom(Json::array({contaWhatsapp()}));
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        conversa([&](ConversaMsg& r) { r.sugestao_ia = c.sugestao; });
        ASSERT_TRUE(sugestaoGuardada());
        abrir();
        QFrame* cartao = esperar<QFrame>(u"mensagens-rascunho-ia"_s);
        ASSERT_TRUE(cartao);
        EXPECT_EQ(cartao->findChild<QLabel*>(u"mensagens-rascunho-autor"_s)->text(), c.autor);
        EXPECT_EQ(cartao->findChild<QLabel*>(u"mensagens-rascunho-texto"_s)->text(), c.texto);
        // Something is typed before the draft is used, because in an empty field replacing and
        // appending would look the same.
        escrever(u"algo que eu escrevi"_s);
        QTest::mouseClick(cartao->findChild<QPushButton*>(u"mensagens-rascunho-usar"_s), Qt::LeftButton);
        // The whole field is replaced and the card goes with the stored draft; nothing was sent.
        EXPECT_EQ(campo()->toPlainText(), c.texto);
        // The cursor must stand after the draft's last character so that the person can go on
        // typing, which the last part of this test does.
        EXPECT_EQ(campo()->textCursor().position(), c.texto.size());
        EXPECT_EQ(tela.focusWidget(), campo());
        // The stored draft is removed after the click, not during it, so both the store and the
        // card are waited for. If it stayed stored, the next opening would offer it again.
        ASSERT_TRUE(apoio::girarAte([&] { return !sugestaoGuardada(); }, 20'000));
        ASSERT_TRUE(apoio::girarAte([&] { return !existe<QFrame>(u"mensagens-rascunho-ia"_s); }, 20'000));
        EXPECT_TRUE(servidor.mensagens.pedidos("POST", kConversa + u"/texto"_s).isEmpty());
        delete vista;
        vista = nullptr;
        girar(30);
    }

    // The person reviews and sends: the text carries the agent once, the next one no more.
    conversa([](ConversaMsg& r) {
        r.sugestao_ia = Json{{"texto", "Seu pedido saiu hoje."}, {"agente", "ag9"}, {"agente_nome", "Lia"}};
    });
    abrir();
    capturar(u"compositor-rascunho-ia-claro"_s);
    tema::aplicar(tema::Modo::escuro, 1.0);
    rodape().redesenhar();
    capturar(u"compositor-rascunho-ia-escuro"_s);
    tema::aplicar(tema::Modo::claro, 1.0);
    rodape().redesenhar();
    // Looked up only after the last redraw, since a redraw may replace the card and leave an
    // earlier pointer dangling.
    QPushButton* usar = esperar<QPushButton>(u"mensagens-rascunho-usar"_s);
    ASSERT_TRUE(usar);
    QTest::mouseClick(usar, Qt::LeftButton);
    // From this click until the send the composer remembers which agent wrote the draft. Editing
    // the text does not clear it: " Obrigado!" is added below and the request still names "ag9".
    EXPECT_EQ(rodape().agenteDaSugestao(), u"ag9"_s);
    QTest::keyClicks(campo(), u" Obrigado!"_s);
    QTest::keyClick(campo(), Qt::Key_Return);
    const QString rota = kConversa + u"/texto"_s;
    ASSERT_TRUE(
        apoio::girarAte([&] { return corpos("POST", rota).size() == 1 && !rodape().enviando(); }, 20'000));
    EXPECT_EQ(corpos("POST", rota)[0].value("texto", ""), "Seu pedido saiu hoje. Obrigado!");
    EXPECT_EQ(corpos("POST", rota)[0].value("sugestao", ""), "ag9");
    EXPECT_TRUE(rodape().agenteDaSugestao().isEmpty());
    QTest::keyClicks(campo(), u"mais uma"_s);
    QTest::keyClick(campo(), Qt::Key_Return);
    ASSERT_TRUE(
        apoio::girarAte([&] { return corpos("POST", rota).size() == 2 && !rodape().enviando(); }, 20'000));
    // The key must be absent from the second request, not just empty: the agent belongs to one
    // send and was cleared after the first.
    EXPECT_FALSE(corpos("POST", rota)[1].contains("sugestao"));
}

TEST_F(CompositorComAtendimento, DiscardingTheDraftKeepsTheFieldAndNoteModeHidesTheCard) {
    carregarCom(Json::array({contaWhatsapp(u"dono"_s, true)}));
    // Eight lines against the card's limit of six: the first five are shown whole, the sixth ends
    // in the ellipsis and "oito" must not appear.
    const Json longo{{"texto", "um\ndois\ntres\nquatro\ncinco\nseis\nsete\noito"}, {"agente", "ag1"}};
    conversa([&](ConversaMsg& r) { r.sugestao_ia = longo; });
    abrir();
    QFrame* cartao = esperar<QFrame>(u"mensagens-rascunho-ia"_s);
    ASSERT_TRUE(cartao);
    // Six lines at most, the last cut with an ellipsis.
    const QString mostrado = cartao->findChild<QLabel*>(u"mensagens-rascunho-texto"_s)->text();
    EXPECT_TRUE(mostrado.startsWith(u"um\ndois\ntres\nquatro\ncinco\n"_s)) << mostrado.toStdString();
    EXPECT_TRUE(mostrado.endsWith(u"…"_s)) << mostrado.toStdString();
    EXPECT_FALSE(mostrado.contains(u"oito"_s));

    // Note mode takes the card off the screen but leaves the draft in the store, so leaving the
    // mode must bring the card back. It is searched for again because it may be a new widget.
    rodape().entrarEmNota();
    girar(20);
    EXPECT_FALSE(existe<QFrame>(u"mensagens-rascunho-ia"_s));
    QTest::mouseClick(esperar<QToolButton>(u"mensagens-cancelar-nota"_s), Qt::LeftButton);
    girar(20);
    cartao = esperar<QFrame>(u"mensagens-rascunho-ia"_s);
    ASSERT_TRUE(cartao);

    escrever(u"meu texto"_s);
    QTest::mouseClick(cartao->findChild<QPushButton*>(u"mensagens-rascunho-descartar"_s), Qt::LeftButton);
    ASSERT_TRUE(apoio::girarAte([&] { return !sugestaoGuardada(); }, 20'000));
    ASSERT_TRUE(apoio::girarAte([&] { return !existe<QFrame>(u"mensagens-rascunho-ia"_s); }, 20'000));
    // Discarding differs from using in two ways: the person's own text survives and no agent is
    // remembered for the next send.
    EXPECT_EQ(campo()->toPlainText(), u"meu texto"_s);
    EXPECT_TRUE(rodape().agenteDaSugestao().isEmpty());
    EXPECT_TRUE(servidor.mensagens.pedidos("POST", kConversa + u"/texto"_s).isEmpty());
}

TEST_F(CompositorComAtendimento, ASlashInTheFieldOffersTheCannedRepliesWhoseShortcutStartsWithIt) {
    servidor.mensagens.atendimento.insert(u"whatsapp:1"_s, retratoComRespostas());
    carregarCom(Json::array({contaWhatsapp(u"dono"_s, true)}));
    conversa();
    abrirComPainel();
    struct Caso {
        QString texto;
        QStringList esperados;
    };
    // The slash must be the very first character, so " /oi" offers nothing. What follows is
    // lower-cased and compared as a prefix: "/OI" becomes "oi" and finds "oi" and "oi2". A bare
    // "/" has an empty prefix, which matches all eight and is cut to six.
    const QList<Caso> casos{
        {u"/o"_s, {u"r1"_s, u"r2"_s, u"r3"_s, u"r4"_s, u"r5"_s, u"r6"_s}}, // six of seven
        {u"/OI"_s, {u"r1"_s, u"r3"_s}},                                    // lower-cased
        {u"/"_s, {u"r1"_s, u"r2"_s, u"r3"_s, u"r4"_s, u"r5"_s, u"r6"_s}},
        {u"/pre"_s, {u"r8"_s}},
        {u"/oi tudo"_s, {}}, // white space ends the shortcut
        {u"oi"_s, {}},       // no slash
        {u" /oi"_s, {}},
        {u"/xyz"_s, {}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.texto.toStdString());
        escrever(c.texto);
        EXPECT_EQ(atalhosNaTela(), c.esperados);
    }
    escrever(u"/o"_s);
    capturar(u"compositor-atalhos-claro"_s);
    tema::aplicar(tema::Modo::escuro, 1.0);
    vista->compositor()->redesenhar();
    escrever(u"/oi"_s);
    capturar(u"compositor-atalhos-escuro"_s);
    tema::aplicar(tema::Modo::claro, 1.0);

    // Nothing in note mode.
    escrever(u"/o"_s);
    // Checked first so that the empty strip afterwards can be put down to note mode and not to a
    // text without matches.
    ASSERT_FALSE(atalhosNaTela().isEmpty());
    rodape().entrarEmNota();
    girar(50);
    EXPECT_TRUE(atalhosNaTela().isEmpty());
    QTest::mouseClick(esperar<QToolButton>(u"mensagens-cancelar-nota"_s), Qt::LeftButton);
    girar(50);
    escrever(u"/oi"_s);
    EXPECT_EQ(atalhosNaTela(), (QStringList{u"r1"_s, u"r3"_s}));
}

TEST_F(CompositorComAtendimento, AChosenShortcutGoesOutOnlyAfterItsConfirmation) {
    servidor.mensagens.atendimento.insert(u"whatsapp:1"_s, retratoComRespostas());
    carregarCom(Json::array({contaWhatsapp()}));
    conversa();
    abrirComPainel();
    const QString rota = kAtendimento + u"/resposta"_s;
    // Types "/ob", which only "obrigado" matches, clicks its row and answers the confirmation with
    // the button named by the caller. It waits for the panel to hold that button before the click,
    // and for the panel to be gone before returning, so two calls in a row do not meet.
    const auto escolher = [&](const QString& botao) {
        escrever(u"/ob"_s);
        ASSERT_EQ(atalhosNaTela(), QStringList{u"r2"_s});
        QWidget* linha = rodape().faixaDeAtalhos()->findChild<QWidget*>(u"atalho-r2"_s);
        QTest::mouseClick(linha, Qt::LeftButton, {}, QPoint(10, 10));
        ASSERT_TRUE(apoio::girarAte(
            [&] {
                largura::Painel* p = largura::painelAberto(vista);
                return p && p->findChild<QPushButton*>(botao);
            },
            5'000));
        // Nothing left before the person answers.
        EXPECT_TRUE(servidor.mensagens.pedidos("POST", rota).isEmpty());
        QTest::mouseClick(largura::painelAberto(vista)->findChild<QPushButton*>(botao), Qt::LeftButton);
        ASSERT_TRUE(apoio::girarAte([&] { return !largura::painelAberto(vista); }, 5'000));
    };
    // Cancelling comes first, while the count of requests is still zero. The field must keep
    // "/ob", so that the person can choose again.
    escolher(u"atendimento-dialogo-cancelar"_s);
    girar(100);
    EXPECT_TRUE(servidor.mensagens.pedidos("POST", rota).isEmpty());
    EXPECT_EQ(campo()->toPlainText(), u"/ob"_s);

    escolher(u"atendimento-dialogo-executar"_s);
    ASSERT_TRUE(apoio::girarAte(
        [&] { return corpos("POST", rota).size() == 1 && !vista->atendimento()->ocupado(); }, 20'000));
    EXPECT_EQ(json::qs(corpos("POST", rota)[0]["id"]), "r2");
    // The shortcut text is gone with the reply it called.
    ASSERT_TRUE(apoio::girarAte([&] { return campo()->toPlainText().isEmpty(); }, 5'000));
    EXPECT_TRUE(atalhosNaTela().isEmpty());
    // The reply must not go out a second time as an ordinary text message.
    EXPECT_TRUE(servidor.mensagens.pedidos("POST", kConversa + u"/texto"_s).isEmpty());
}

TEST_F(CompositorComAtendimento, TheQuickReplyButtonNeedsAWideScreenAndCannedReplies) {
    struct Caso {
        const char* nome;
        bool comRespostas;
        int largura;
        bool botao;
        QStringList menu;
    };
    const QStringList anexos{u"documento"_s, u"fotos"_s, u"audio"_s};
    // The button needs 470 pixels: at 470 it is there, at 469 it is gone, while the menu still
    // offers "rapida" in both. With no canned replies the button, the separator and "rapida" all
    // go, and "sugerir" stays.
    const QList<Caso> casos{
        {"wide, with replies", true, 760, true, anexos + QStringList{u"|"_s, u"rapida"_s, u"sugerir"_s}},
        {"at the width", true, 470, true, anexos + QStringList{u"|"_s, u"rapida"_s, u"sugerir"_s}},
        {"narrow", true, 469, false, anexos + QStringList{u"|"_s, u"rapida"_s, u"sugerir"_s}},
        {"no replies", false, 760, false, anexos + QStringList{u"sugerir"_s}},
    };
    carregarCom(Json::array({contaWhatsapp()}));
    conversa();
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        Json retrato = retratoComRespostas();
        if (!c.comRespostas) retrato["respostas"] = Json::array();
        servidor.mensagens.atendimento.insert(u"whatsapp:1"_s, retrato);
        tela.resize(c.largura, 820);
        abrir();
        // Waits for the snapshot itself and not for temAtalhos(), which abrirComPainel() uses: the
        // case without replies has no shortcuts to wait for.
        ASSERT_TRUE(apoio::girarAte(
            [this] {
                return vista->atendimento() && vista->atendimento()->porta() &&
                       vista->atendimento()->porta()->retrato();
            },
            20'000));
        girar(50);
        EXPECT_EQ(existe<QToolButton>(u"mensagens-respostas-rapidas"_s), c.botao);
        EXPECT_EQ(entradasDoMenuDeAnexos(), c.menu);
        delete vista;
        vista = nullptr;
        girar(30);
    }

    // A screen made narrower drops the button, wider brings it back; it opens the replies.
    servidor.mensagens.atendimento.insert(u"whatsapp:1"_s, retratoComRespostas());
    tela.resize(760, 820);
    abrirComPainel();
    ASSERT_TRUE(esperar<QToolButton>(u"mensagens-respostas-rapidas"_s));
    tela.resize(460, 820);
    girar(50);
    EXPECT_FALSE(existe<QToolButton>(u"mensagens-respostas-rapidas"_s));
    tela.resize(760, 820);
    girar(50);
    // The earlier button went away when the window got narrow, so a new pointer is needed here,
    // and again after note mode below.
    QToolButton* rapida = esperar<QToolButton>(u"mensagens-respostas-rapidas"_s);
    ASSERT_TRUE(rapida);
    EXPECT_EQ(rapida->toolTip(), u"Resposta rápida"_s);
    // Off in note mode.
    rodape().entrarEmNota();
    girar(20);
    EXPECT_FALSE(existe<QToolButton>(u"mensagens-respostas-rapidas"_s));
    QTest::mouseClick(esperar<QToolButton>(u"mensagens-cancelar-nota"_s), Qt::LeftButton);
    girar(20);
    rapida = esperar<QToolButton>(u"mensagens-respostas-rapidas"_s);
    ASSERT_TRUE(rapida);
    QTest::mouseClick(rapida, Qt::LeftButton);
    ASSERT_TRUE(apoio::girarAte([&] { return largura::dropdownAberto(vista) != nullptr; }, 5'000));
    largura::Dropdown* d = largura::dropdownAberto(vista);
    EXPECT_TRUE(d->findChild<QWidget*>(u"atendimento-painel"_s));
    capturar(u"compositor-respostas-rapidas-claro"_s);
    d->fechar();
}
