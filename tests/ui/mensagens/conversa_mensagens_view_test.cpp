// The conversation screen over the real local controller, store and account stand-in: the
// controller it accepts, the sizes it reads, the unread divider, what a lost session leaves,
// the banners and the menu, one action at a time, and how it looks.

#include "ui/mensagens/conversa_mensagens_view.h"

#include "mensagens/mensagens_apoio.h"

#include "apoio/vigia_da_interface.h"

#include "core/avisos/push.h"
#include "main/telas_por_link.h"
#include "mensagens/conversa/controle_conversa_local.h"
#include "plataforma/midia.h"
#include "ui/base/avatares.h"
#include "ui/base/aviso_no_topo.h"
#include "ui/base/destino_do_aviso.h"
#include "ui/base/largura.h"
#include "ui/base/navegador.h"
#include "ui/base/pontos_da_conversa.h"
#include "ui/base/servicos_da_interface.h"
#include "ui/base/tema.h"
#include "ui/conversa_entre_pessoas/conversa_entre_pessoas.h"
#include "ui/conversa_entre_pessoas/vistas_da_conversa.h"
#include "ui/mensagens/balao_de_mensagem.h"
#include "ui/mensagens/compositor_conversa_mensagens.h"

#include <QBuffer>
#include <QDir>
#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRandomGenerator>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QStackedLayout>
#include <QToolButton>
#include <QVBoxLayout>

#include <limits>

using namespace Qt::StringLiterals;
using namespace mensagens_teste;

namespace {

// Identifier of the website account in the tests about a concluded chat. The part after "site:"
// returns in the server path that those tests script, so the two must stay in step.
const QString kSite = u"site:w0123456789abcdef"_s;

// The local controller, keeping the size of every reading of the newest messages it is asked
// for, in the order the screen asks.
class ControleQueAnotaLeituras : public ControleConversaLocal {
public:
    using ControleConversaLocal::ControleConversaLocal;
    // The first reading and each re-read come with antes 0 and are noted; older pages come with a
    // time and are passed on unrecorded. The size is noted before the wait, so the list keeps the
    // order of asking even when answers overlap.
    QCoro::Task<std::optional<LeituraConversaMensagens>> ler(int tamanho, qint64 antes,
                                                             QString antesId) override {
        if (antes == 0) recentes.append(tamanho);
        co_return co_await ControleConversaLocal::ler(tamanho, antes, std::move(antesId));
    }
    QList<int> recentes;
};

// Puts a ConversaMensagensView in a shown window over the local store and the scripted server. A
// test loads the accounts, writes messages straight into the store with guardar() and adjusts the
// conversation with mudarConversa(), then calls abrir(), which waits for the first reading. From
// there it acts on the view and turns the event loop with girarAte() until the effect shows.
class TelaDaConversa : public MensagensBase {
protected:
    void SetUp() override {
        MensagensBase::SetUp();
        AvisoNoTopo::esconderAvisos();
        new QVBoxLayout(&tela);
        // Without margins the view gets the window's full 760 by 820, the room that the scrolling
        // and banner tests work in.
        tela.layout()->setContentsMargins(0, 0, 0, 0);
        tela.resize(760, 820);
        tela.show();
    }
    // The order counts: the view goes before the controller it may be using, and both go before
    // the base is torn down. Deleting a null vista does nothing, which covers the tests that never
    // open one.
    void TearDown() override {
        if (largura::Painel* p = largura::painelAberto(&tela)) p->fechar();
        delete vista;
        girar(50);
        anotador.reset();
        AvisoNoTopo::esconderAvisos();
        tema::aplicar(tema::Modo::claro, 1.0);
        MensagensBase::TearDown();
    }
    // Writes one message straight into the store, past the server. It is built as a customer's
    // event in either case; with doCliente_ false the same record is then turned into one of ours,
    // sent from the app and already read.
    void guardar(const QString& conversa, const QString& id, qint64 ts, bool doCliente_ = true,
                 const QString& texto = u"oi"_s, const QString& conta_ = u"whatsapp:1"_s) {
        MensagemMsg m = MensagemMsg::deEvento(doCliente(conversa, id, ts, texto));
        m.conta_id = conta_;
        if (!doCliente_) {
            m.origem = u"app"_s;
            m.minha = true;
            m.status = u"read"_s;
        }
        aguardar(banco()->gravarMensagem(m, u"ana"_s));
    }
    // Reads the stored conversation before writing it back, so f changes only the fields it names.
    // One that is not stored yet starts from nova.
    void mudarConversa(const QString& conta_, const QString& conversa,
                       const std::function<void(ConversaMsg&)>& f) {
        std::optional<ConversaMsg> c = aguardar(banco()->conversa(conta_, conversa));
        ConversaMsg r = c.value_or(ConversaMsg::nova(conta_, conversa));
        f(r);
        aguardar(banco()->gravarConversaParaTeste(r));
    }
    // Makes vista point to a new view without deleting the former one, so a test that opens twice
    // deletes the old view first. Whatever opcoes holds, its estado is replaced by the fixture's.
    // The view has finished its first reading on return, but readings set off by the opening may
    // still be running.
    ConversaMensagensView& abrir(const QString& conta_, const QString& conversa = u"5511"_s,
                                 ConversaMensagensView::Opcoes opcoes = {},
                                 ControleConversaMensagens* controle = nullptr) {
        opcoes.estado = &estado();
        vista = new ConversaMensagensView(conta_, conversa, controle, std::move(opcoes), &tela);
        tela.layout()->addWidget(vista);
        EXPECT_TRUE(apoio::girarAte([this] { return vista->carregou(); }, 20'000));
        girar(30);
        return *vista;
    }
    // An empty string stands for a banner that is absent, hidden or without its text label, so a
    // test can ask for "no banner" by comparing with it.
    QString textoDaFaixa(const QString& nome) const {
        auto* f = tela.findChild<QFrame*>(nome);
        if (!f || !f->isVisibleTo(&tela)) return {};
        auto* l = f->findChild<QLabel*>(u"texto-da-faixa"_s);
        return l ? l->text() : QString();
    }
    QStringList rotulosDoMenu() const {
        QStringList r;
        for (const auto& e : vista->entradasDoMenu())
            r << e.rotulo;
        return r;
    }
    void capturar(const QString& nome) {
        QString pasta = qEnvironmentVariable("LUMORA_CAPTURAS");
        if (pasta.isEmpty()) return;
        QDir().mkpath(pasta);
        tela.grab().save(QDir(pasta).filePath(nome + u".png"_s));
    }

    // The customer's voice note "a1" on the shop's account, its sound held by the server.
    void gravarNotaDeVoz() {
        carregarCom(Json::array({contaWhats()}));
        // Plain filler and no real sound. The tests put a fake in place of the player, so only the
        // fetch and the size matter.
        const QByteArray som(5'000, 'o');
        servidor.mensagens.midias.insert(u"voz1"_s, som);
        MensagemMsg m = MensagemMsg::deEvento(doCliente(u"5511"_s, u"a1"_s, agoraS() - 60, QString()));
        m.tipo = u"audio"_s;
        m.midia_id = u"voz1"_s;
        // The codec parameter must not disturb the choice of file extension, which the playing
        // test expects to be ".ogg".
        m.midia_mime = u"audio/ogg; codecs=opus"_s;
        m.midia_tamanho = som.size();
        aguardar(banco()->gravarMensagem(m, u"ana"_s));
    }

    QWidget tela;
    // A raw pointer that TearDown deletes, so a test that deletes the view early has to null or
    // replace it.
    ConversaMensagensView* vista = nullptr;
    // Empty except in the test that counts readings. It is a member, and not a local of that test,
    // so that it outlives the view that reads through it.
    std::unique_ptr<ControleQueAnotaLeituras> anotador;
};

// Encodes a one-colour picture in memory. The tests care about its dimensions and its exact bytes,
// not about what it shows.
QByteArray png(int largura, int altura) {
    QImage img(largura, altura, QImage::Format_ARGB32);
    img.fill(QColor(0xFF3A86FF));
    QByteArray bytes;
    QBuffer b(&bytes);
    b.open(QIODevice::WriteOnly);
    img.save(&b, "PNG");
    return bytes;
}

} // namespace

// A controller made for "outra" is handed to a view of "5511". The constructor has to throw and
// must leave the controller undisposed, because it still belongs to the caller.
TEST_F(TelaDaConversa, AControllerOfAnotherConversationIsRefusedAndLeftAlone) {
    carregarCom(Json::array({contaWhats()}));
    ControleConversaLocal outra(
        estado(), []() -> QCoro::Task<> { co_return; }, u"whatsapp:1"_s, u"outra"_s);
    try {
        ConversaMensagensView v(u"whatsapp:1"_s, u"5511"_s, &outra);
        // Reached only when the constructor did not throw.
        ADD_FAILURE() << "accepted";
    } catch (const ErroDeArgumento& e) {
        EXPECT_EQ(e.mensagem(), u"controle_de_outra_conversa");
    }
    EXPECT_FALSE(outra.descartado());
    EXPECT_TRUE(outra.atual());
    // Ending it is still the test's job, and comes after the checks that the refusal left it
    // running.
    outra.dispose();
}

// Follows 200 messages through the opening, an older page, a new arrival and the last page. A
// re-read asks for what is held plus 5, so it can bring a newcomer without dropping what was
// loaded; older pages come in eighties.
TEST_F(TelaDaConversa, ReadingsAskForEightyThenTheLoadedCountAndFiveMore) {
    carregarCom(Json::array({contaWhats()}));
    const qint64 base = agoraS() - 10'000;
    for (int i = 0; i < 200; ++i)
        guardar(u"5511"_s, u"m"_s + QString::number(i), base + i);
    anotador = std::make_unique<ControleQueAnotaLeituras>(estado(), ControleConversaLocal::AbrirNotificacoes{},
                                                          u"whatsapp:1"_s, u"5511"_s);
    ConversaMensagensView& v = abrir(u"whatsapp:1"_s, u"5511"_s, {}, anotador.get());
    EXPECT_TRUE(v.temAntigas());
    // Opening reads 80, then marks the conversation read, which moves the inbox: the screen
    // reads again, the 80 it holds and 5 more.
    ASSERT_TRUE(apoio::girarAte([&] { return v.mensagens().size() == 85; }, 20'000)) << v.mensagens().size();
    // Gives a third reading the time to show itself, had the second one set off another; the list
    // compared next must end at 85.
    girar(200);
    EXPECT_EQ(anotador->recentes, (QList<int>{80, 85}));
    EXPECT_EQ(v.mensagens().size(), 85);
    aguardar(v.carregarAntigas());
    // 85 + 80 = 165. That leaves m0 to m34 still in the store, so the oldest one held is m35.
    EXPECT_EQ(v.mensagens().size(), 165);
    EXPECT_EQ(v.mensagens().first().id, u"m35");
    EXPECT_TRUE(v.temAntigas());
    // A new message: the 165 held and 5 more.
    // A new message comes through the inbox's delivery.
    servidor.mensagens.enfileirar(1, doCliente(u"5511"_s, u"nova"_s, base + 500));
    ASSERT_TRUE(apoio::girarAte(
        [&] { return !v.mensagens().isEmpty() && v.mensagens().last().id == u"nova"; }, 20'000));
    // The 170 newest are the new message, the 165 already held, and four older ones, m34 to m31,
    // that the larger reading reached.
    EXPECT_EQ(v.mensagens().size(), 170);
    EXPECT_EQ(anotador->recentes.last(), 170);
    // An older page that falls short ends the button.
    aguardar(v.carregarAntigas());
    // 200 stored messages and the new one. Only 31 were left, fewer than a page of 80, and that
    // shortfall is how the view knows nothing older remains.
    EXPECT_EQ(v.mensagens().size(), 201);
    EXPECT_FALSE(v.temAntigas());
}

// Does not wait for the re-read that opening sets off, so that it and the older page overlap.
TEST_F(TelaDaConversa, AnOlderPageLoadedWhileAReReadRunsIsKept) {
    carregarCom(Json::array({contaWhats()}));
    const qint64 base = agoraS() - 10'000;
    for (int i = 0; i < 200; ++i)
        guardar(u"5511"_s, u"m"_s + QString::number(i), base + i);
    ConversaMensagensView& v = abrir(u"whatsapp:1"_s);
    // Opening moved the inbox and started a re-read of 85; the older page asked for now must
    // not be dropped when that re-read comes back after it.
    aguardar(v.carregarAntigas());
    girar(300);
    // Which of the two lands first is not fixed, so the test sets a lower bound on the count and
    // then looks at both ends of the thread.
    ASSERT_TRUE(apoio::girarAte([&] { return v.mensagens().size() >= 160; }, 5'000)) << v.mensagens().size();
    // The newest 160 of 200 begin at m40, whose time is base + 40; an earlier first message is
    // fine too.
    EXPECT_LE(v.mensagens().first().ts, base + 40);
    EXPECT_EQ(v.mensagens().last().id, u"m199");
}

// Customer messages and replies alternate, so counting back three unread ones must pass over the
// replies: c10, c9, c8. Counted over all messages, the third from the end would be e9.
TEST_F(TelaDaConversa, TheUnreadDividerGoesOnTheEighthOfTenCustomerMessages) {
    carregarCom(Json::array({contaWhats()}));
    const qint64 base = agoraS() - 1'000;
    for (int i = 1; i <= 10; ++i) {
        guardar(u"5511"_s, u"c"_s + QString::number(i), base + 2 * i);
        guardar(u"5511"_s, u"e"_s + QString::number(i), base + 2 * i + 1, false);
    }
    // Set before the opening, because opening marks the conversation read and the divider has to
    // keep the count from before that.
    mudarConversa(u"whatsapp:1"_s, u"5511"_s, [](ConversaMsg& c) { c.nao_lidas = 3; });
    ConversaMensagensView& v = abrir(u"whatsapp:1"_s);
    EXPECT_EQ(v.primeiraNaoLida(), std::optional<QString>(u"c8"_s));
    // The divider heads the row of that message, with the count the conversation had.
    QWidget* linha = tela.findChild<QWidget*>(u"linha-c8"_s);
    ASSERT_TRUE(linha);
    auto* divisor = linha->findChild<SeparadorDaConversa*>(u"conversa-nao-lidas"_s);
    ASSERT_TRUE(divisor);
    EXPECT_EQ(divisor->rotulo(), u"3 mensagens não lidas");
    EXPECT_EQ(tela.findChildren<SeparadorDaConversa*>(u"conversa-nao-lidas"_s).size(), 1);
    // Ten customer messages and ten replies: one first reading of 80 asks no older page.
    EXPECT_FALSE(v.temAntigas());
}

// The view outlives the session it was opened for. Once another account signs in it has to drop
// its messages and show the plain empty page, without being closed or opened again.
TEST_F(TelaDaConversa, AnotherAccountLeavesOnlyTheEmptyText) {
    carregarCom(Json::array({contaWhats()}));
    guardar(u"5511"_s, u"c1"_s, agoraS() - 60);
    ConversaMensagensView& v = abrir(u"whatsapp:1"_s);
    ASSERT_EQ(v.mensagens().size(), 1);
    EXPECT_TRUE(v.sessaoAtual());
    conta.trocar(u"bruno"_s);
    ASSERT_TRUE(apoio::girarAte([&] { return !v.sessaoAtual(); }, 20'000));
    girar(30);
    EXPECT_TRUE(v.mensagens().isEmpty());
    // The view's own layout is the stack that switches between its pages, and the page on top is
    // told by its object name.
    auto* pilha = qobject_cast<QStackedLayout*>(v.layout());
    ASSERT_TRUE(pilha);
    ASSERT_TRUE(pilha->currentWidget());
    EXPECT_EQ(pilha->currentWidget()->objectName(), u"mensagens-sem-sessao");
    EXPECT_EQ(qobject_cast<QLabel*>(pilha->currentWidget())->text(),
              u"Nenhuma mensagem neste aparelho ainda.");
    // Nothing of the lost session is offered any more.
    const auto enviados =
        servidor.mensagens.pedidos("POST", u"/conta/whatsapp:1/conversa/5511/lida"_s).size();
    v.escolherNoMenu(u"acao:assumir"_s);
    girar(50);
    EXPECT_EQ(servidor.mensagens.pedidos("POST", u"/conta/whatsapp:1/conversa/5511/lida"_s).size(), enviados);
}

// 2 h 10 min left has to read as "3h", so the hours are rounded up.
TEST_F(TelaDaConversa, TheWindowBannerCountsTheHoursLeft) {
    carregarCom(Json::array({contaWhats()}));
    // 7,800 s left, so the last customer message is 86,400 - 7,800 = 78,600 s old.
    const qint64 restante = 2 * 3'600 + 10 * 60;
    // The customer's last message opened the window 21 h 50 min ago.
    guardar(u"5511"_s, u"c1"_s, agoraS() - (86'400 - restante));
    // The conversation record keeps its own time of the last incoming message, set here to agree
    // with the message just stored.
    mudarConversa(u"whatsapp:1"_s, u"5511"_s,
                  [&](ConversaMsg& c) { c.ultima_entrada_em = agoraS() - (86'400 - restante); });
    abrir(u"whatsapp:1"_s);
    const QString esperado = u"A janela de 24 horas fecha em 3h. Depois disso, só modelos aprovados."_s;
    EXPECT_TRUE(
        apoio::girarAte([&] { return textoDaFaixa(u"mensagens-faixa-janela"_s) == esperado; }, 20'000))
        << textoDaFaixa(u"mensagens-faixa-janela"_s).toStdString();
    // The LINE banner has no place on a WhatsApp account; textoDaFaixa gives an empty string for a
    // banner that does not show.
    EXPECT_EQ(textoDaFaixa(u"mensagens-faixa-line-push"_s), QString());
}

// Opens a concluded chat and chooses reabrir twice in a row. The first choice makes the view busy
// at once, before the server has answered, and that is what turns the second into nothing.
TEST_F(TelaDaConversa, AConcludedLegacyChatOffersFourEntriesAndReopenPressedTwiceSendsOne) {
    carregarCom(Json::array({Json{{"id", json::js(kSite)}, {"canal", "site"}, {"papel", "dono"}}}));
    guardar(u"v1"_s, u"s1"_s, agoraS() - 60, true, u"olá"_s, kSite);
    mudarConversa(kSite, u"v1"_s, [](ConversaMsg& c) { c.estado = u"concluida"_s; });
    servidor.servidor.roteirizar(
        "POST", apoio::MensagensDaConta::prefixo() + u"/site/w0123456789abcdef/conversa/v1"_s,
        apoio::Roteiro::json(200, json::bytes(Json{{"ok", true}, {"conversa", Json{{"estado", "aberta"}}}})));
    ConversaMensagensView& v = abrir(kSite, u"v1"_s);
    EXPECT_EQ(rotulosDoMenu(),
              (QStringList{u"Reabrir"_s, u"Etiquetas"_s, u"Spam / Bloquear"_s, u"Resumir conversa"_s}));
    v.escolherNoMenu(u"acao:reabrir"_s);
    EXPECT_TRUE(v.ocupado());
    // While an action runs, the entries whose value starts with "acao:" are off and the others
    // stay usable.
    for (const auto& e : v.entradasDoMenu())
        EXPECT_EQ(e.ativa, !e.valor.startsWith(u"acao:")) << e.valor.toStdString();
    // The loop has not turned since the first choice, so its request is still open.
    v.escolherNoMenu(u"acao:reabrir"_s);
    ASSERT_TRUE(apoio::girarAte([&] { return !v.ocupado(); }, 20'000));
    // A second request, had one been sent, gets the time to arrive before the count.
    girar(50);
    const auto pedidos = servidor.mensagens.pedidos("POST", u"/site/w0123456789abcdef/conversa/v1"_s);
    int reaberturas = 0;
    // Counted by body, since the same path could carry other actions on this chat.
    for (const auto& p : pedidos)
        if (json::ler(p.corpo) == Json{{"acao", "reabrir"}}) ++reaberturas;
    EXPECT_EQ(reaberturas, 1);
}

// The order is the point: the request reaches the server, then the account changes, and only then
// does the answer come. The busy mark has to be cleared even though the view no longer has a
// session to apply that answer to.
TEST_F(TelaDaConversa, AnActionThatEndsAfterTheSessionWasLostLeavesNoActionLockedOff) {
    carregarCom(Json::array({Json{{"id", json::js(kSite)}, {"canal", "site"}, {"papel", "dono"}}}));
    guardar(u"v1"_s, u"s1"_s, agoraS() - 60, true, u"olá"_s, kSite);
    mudarConversa(kSite, u"v1"_s, [](ConversaMsg& c) { c.estado = u"concluida"_s; });
    apoio::Roteiro lento =
        apoio::Roteiro::json(200, json::bytes(Json{{"ok", true}, {"conversa", Json{{"estado", "aberta"}}}}));
    // Holds the head of the response for 400 ms, which leaves room to change the account while the
    // request is under way.
    lento.segurarCabecaMs = 400;
    servidor.servidor.roteirizar(
        "POST", apoio::MensagensDaConta::prefixo() + u"/site/w0123456789abcdef/conversa/v1"_s, lento);
    ConversaMensagensView& v = abrir(kSite, u"v1"_s);
    v.escolherNoMenu(u"acao:reabrir"_s);
    ASSERT_TRUE(v.ocupado());
    // Waits for the request to arrive, since changing the account any earlier could try an action
    // that was never sent.
    ASSERT_TRUE(apoio::girarAte(
        [&] {
            return !servidor.mensagens.pedidos("POST", u"/site/w0123456789abcdef/conversa/v1"_s).isEmpty();
        },
        20'000));
    // Another account signs in while the reopening is on its way.
    conta.trocar(u"bruno"_s);
    ASSERT_TRUE(apoio::girarAte([&] { return !v.sessaoAtual(); }, 20'000));
    // Goes well past the 400 ms hold, and the turn of the loop after it lets the action finish in
    // the view.
    avancar(1'000);
    girar(300);
    // The action is over: nothing stays locked for when the session comes back.
    EXPECT_FALSE(v.ocupado());
}

// The role is dono, as on the site account that offers four entries, so the role is not what
// empties this menu. The session is checked first because losing it could empty the menu as well.
TEST_F(TelaDaConversa, AHelpdeskBridgeChatHasNoActionsNorSummary) {
    carregarCom(Json::array(
        {Json{{"id", "site:cw.2.3"}, {"canal", "site"}, {"bridge_chatwoot", true}, {"papel", "dono"}}}));
    guardar(u"v1"_s, u"s1"_s, agoraS() - 60, true, u"olá"_s, u"site:cw.2.3"_s);
    ConversaMensagensView& v = abrir(u"site:cw.2.3"_s, u"v1"_s);
    EXPECT_TRUE(v.sessaoAtual());
    EXPECT_TRUE(rotulosDoMenu().isEmpty()) << rotulosDoMenu().join(u", "_s).toStdString();
    EXPECT_FALSE(tela.findChild<QWidget*>(u"mensagens-notificacoes-site"_s));
}

// Fills one conversation with a message of each look, then builds the view twice over the same
// store, light and dark, and checks the bubbles by id. c1 and e1 are plain texts, c2 to c4 carry
// media, c5 is hidden, e2 is a failed reply to c1, and c6 is empty.
TEST_F(TelaDaConversa, BubblesTicksMediaAndCoversLookRightLightAndDark) {
    carregarCom(Json::array({contaWhats()}));
    // Wider than it is drawn, as is the photo, so the widths of 120 and 260 checked below come
    // from scaling: 512 goes to 120 and 800 to 260.
    servidor.mensagens.midias.insert(u"fig1"_s, png(512, 512));
    servidor.mensagens.midias.insert(u"foto1"_s, png(800, 600));
    // Held by the server so that fetching it would succeed; the checks below show that nobody asks
    // for it.
    servidor.mensagens.midias.insert(u"impropria1"_s, png(300, 300));
    const qint64 t = agoraS() - 3'000;
    guardar(u"5511"_s, u"c1"_s, t, true, u"Oi! Vocês têm a camiseta azul no tamanho M?"_s);
    guardar(u"5511"_s, u"e1"_s, t + 60, false, u"Temos sim! Quer que eu separe uma para você?"_s);
    // A sticker, a photo, a document, a hidden message, a failed reply, an empty one.
    const auto comMidia = [&](const QString& id, const QString& tipo, const QString& midia,
                              const QString& mime, const QString& nome, qint64 tamanho, qint64 ts) {
        MensagemMsg m = MensagemMsg::deEvento(doCliente(u"5511"_s, id, ts, QString()));
        m.tipo = tipo;
        m.midia_id = midia;
        m.midia_mime = mime;
        m.midia_nome = nome;
        m.midia_tamanho = tamanho;
        aguardar(banco()->gravarMensagem(m, u"ana"_s));
    };
    comMidia(u"c2"_s, u"sticker"_s, u"fig1"_s, u"image/webp"_s, {}, 0, t + 120);
    comMidia(u"c3"_s, u"image"_s, u"foto1"_s, u"image/png"_s, {}, 0, t + 130);
    comMidia(u"c4"_s, u"document"_s, u"doc1"_s, u"application/zip"_s, u"<b>notas</b>.zip"_s, 1'025, t + 140);
    MensagemMsg oculta = MensagemMsg::deEvento(doCliente(u"5511"_s, u"c5"_s, t + 150, u"texto impróprio"_s));
    // It has a text and a picture of its own, so the cover has both to keep back.
    oculta.ocultada = true;
    oculta.tipo = u"image"_s;
    oculta.midia_id = u"impropria1"_s;
    oculta.midia_mime = u"image/png"_s;
    aguardar(banco()->gravarMensagem(oculta, u"ana"_s));
    MensagemMsg falhou = MensagemMsg::deEvento(doCliente(u"5511"_s, u"e2"_s, t + 200, u"Separado!"_s));
    falhou.origem = u"app"_s;
    falhou.minha = true;
    falhou.status = u"failed"_s;
    falhou.erro = u"O número não está no WhatsApp."_s;
    falhou.responde_a = u"c1"_s;
    aguardar(banco()->gravarMensagem(falhou, u"ana"_s));
    MensagemMsg vazia = MensagemMsg::deEvento(doCliente(u"5511"_s, u"c6"_s, t + 260, QString()));
    aguardar(banco()->gravarMensagem(vazia, u"ana"_s));

    for (const tema::Modo modo : {tema::Modo::claro, tema::Modo::escuro}) {
        SCOPED_TRACE(modo == tema::Modo::claro ? "light" : "dark");
        tema::aplicar(modo, 1.0);
        // abrir does not delete the former view, so it goes here; in the first pass vista is null
        // and nothing happens.
        delete vista;
        ConversaMensagensView& v = abrir(u"whatsapp:1"_s);
        BalaoDeMensagem* sticker = v.balao(u"c2"_s);
        ASSERT_TRUE(sticker && sticker->midia());
        // The drawn size is read only after the bytes have come in through the event loop.
        ASSERT_TRUE(apoio::girarAte([&] { return sticker->midia()->temBytes(); }, 20'000));
        EXPECT_EQ(sticker->midia()->tamanhoDaImagem().width(), 120);
        ASSERT_TRUE(apoio::girarAte([&] { return v.balao(u"c3"_s)->midia()->temBytes(); }, 20'000));
        EXPECT_EQ(v.balao(u"c3"_s)->midia()->tamanhoDaImagem().width(), 260);
        // The customer's file name is shown as it was written, never as markup.
        auto* titulo = v.balao(u"c4"_s)->findChild<QLabel*>(u"titulo-da-midia"_s);
        ASSERT_TRUE(titulo);
        // A QLabel left to choose its format may take such a name for rich text and drop the tags
        // from view.
        EXPECT_EQ(titulo->textFormat(), Qt::PlainText);
        EXPECT_EQ(titulo->text(), u"<b>notas</b>.zip");
        // 1,025 bytes is one more than 1 KB and shows as 2 KB, so sizes are rounded up.
        EXPECT_EQ(v.balao(u"c4"_s)->findChild<QLabel*>(u"tamanho-da-midia"_s)->text(), u"2 KB");
        // Ticks: ours only.
        EXPECT_EQ(v.balao(u"e1"_s)->tique(), std::optional(conversa_mensagens::Tique::lido));
        // The blue of a read message is a fixed colour, while the failed one below follows the
        // error colour of the theme in force.
        EXPECT_EQ(BalaoDeMensagem::corDoTique(conversa_mensagens::Tique::lido), QColor::fromRgba(0xFF34B7F1));
        EXPECT_EQ(v.balao(u"e2"_s)->tique(), std::optional(conversa_mensagens::Tique::falhou));
        EXPECT_EQ(BalaoDeMensagem::corDoTique(conversa_mensagens::Tique::falhou), tema::atual().cores().erro);
        EXPECT_FALSE(v.balao(u"c1"_s)->tique());
        EXPECT_TRUE(v.balao(u"e2"_s)->findChild<QLabel*>(u"erro-da-mensagem"_s));
        EXPECT_TRUE(v.balao(u"e2"_s)->findChild<QFrame*>(u"citada-e2"_s));
        // A hidden message's picture is neither fetched nor drawn.
        const auto pediuAImpropria = [&] {
            // Looks through each request recorded so far, those of the first pass included, and
            // matches the name anywhere in the target.
            for (const apoio::PedidoGravado& p : servidor.servidor.pedidos())
                if (p.alvo.contains("impropria1")) return true;
            return false;
        };
        EXPECT_FALSE(v.balao(u"c5"_s)->midia());
        // Asked again after the cover is lifted, because revealing must not start the fetch
        // either.
        EXPECT_FALSE(pediuAImpropria());
        // The hidden message offers no copy; the empty one says Lumora can't show it.
        EXPECT_FALSE(v.balao(u"c5"_s)->entradasDoMenu().contains(u"copiar"_s));
        EXPECT_TRUE(v.balao(u"c1"_s)->entradasDoMenu().contains(u"copiar"_s));
        auto* semConteudo = v.balao(u"c6"_s)->findChild<QLabel*>(u"mensagem-sem-conteudo"_s);
        ASSERT_TRUE(semConteudo);
        EXPECT_EQ(semConteudo->text(), u"Mensagem que o Lumora ainda não mostra");
        girar(50);
        capturar(modo == tema::Modo::claro ? u"conversa-clara"_s : u"conversa-escura"_s);
        // Revealed, the cover shows the text and still no picture.
        auto* capa = v.balao(u"c5"_s)->findChild<ConteudoOcultado*>();
        ASSERT_TRUE(capa);
        capa->alternar();
        EXPECT_TRUE(capa->revelado());
        girar(50);
        EXPECT_FALSE(v.balao(u"c5"_s)->midia());
        EXPECT_FALSE(pediuAImpropria());
    }
}

// A medium fetched once is handed out whole every time it is asked for again (to open or save
// it), not emptied by the first hand-out.
TEST_F(TelaDaConversa, AFetchedMediumIsHandedOutWholeEveryTime) {
    carregarCom(Json::array({contaWhats()}));
    const QByteArray foto = png(800, 600);
    servidor.mensagens.midias.insert(u"foto1"_s, foto);
    MensagemMsg m = MensagemMsg::deEvento(doCliente(u"5511"_s, u"c1"_s, agoraS() - 60, QString()));
    m.tipo = u"image"_s;
    m.midia_id = u"foto1"_s;
    m.midia_mime = u"image/png"_s;
    aguardar(banco()->gravarMensagem(m, u"ana"_s));
    ConversaMensagensView& v = abrir(u"whatsapp:1"_s);
    BalaoDeMensagem* balao = v.balao(u"c1"_s);
    ASSERT_TRUE(balao && balao->midia());
    ASSERT_TRUE(apoio::girarAte([&] { return balao->midia()->temBytes(); }, 20'000));
    // The first hand-out would look right even if it emptied what is held, so the whole content is
    // compared on each of three.
    for (int vez = 1; vez <= 3; ++vez) {
        SCOPED_TRACE(vez);
        const std::optional<QByteArray> bytes = aguardar(balao->midia()->baixar());
        ASSERT_TRUE(bytes);
        EXPECT_EQ(*bytes, foto);
    }
}

// Goes the whole way from a notice's link to a page: the link is parsed into a destination, the
// registered services open it, and the conversation appears inside nav. Those services are global,
// so they are emptied before registering and again at the end.
TEST_F(TelaDaConversa, AMessagingNoticeOpensItsConversationAsAPage) {
    // The notice's page is the root's: it reads the program's inbox.
    usarOsDoPrograma();
    carregarCom(Json::array({contaWhats()}));
    guardar(u"5511"_s, u"c1"_s, agoraS() - 60, true, u"Chegou meu pedido?"_s);
    servicos_ui::destinoDosAvisos() = ServicosDoDestino();
    telas_por_link::ligarDestinos();
    Navegador nav;
    nav.resize(760, 820);
    // A blank first page gives the back button somewhere to return to.
    nav.definirInicio(new QWidget);
    nav.show();
    const std::optional<DestinoDoAviso> destino =
        push::destinoDoLink(MensagensEstado::linkDaConversaParaTeste(u"whatsapp:1"_s, u"5511"_s));
    ASSERT_TRUE(destino);
    // The view may still be loading when this returns, which is why the wait below asks for
    // carregou() as well as for the view.
    aguardar(destino_do_aviso::abrirDestinoDoAviso(&nav, *destino));
    ConversaMensagensView* aberta = nullptr;
    ASSERT_TRUE(apoio::girarAte(
        [&] {
            // Looked up anew at each turn, since it is null until the page exists.
            aberta = nav.findChild<ConversaMensagensView*>();
            return aberta && aberta->carregou();
        },
        20'000));
    ASSERT_EQ(aberta->mensagens().size(), 1);
    EXPECT_EQ(aberta->mensagens().first().texto, u"Chegou meu pedido?");
    // Its back button returns to where the person was.
    auto* voltar = aberta->findChild<QToolButton*>();
    ASSERT_TRUE(voltar);
    EXPECT_TRUE(nav.podeVoltar());
    voltar->click();
    girar(50);
    EXPECT_FALSE(nav.podeVoltar());
    servicos_ui::destinoDosAvisos() = ServicosDoDestino();
}

// Measures the longest time the interface is held while a large picture arrives and is decoded.
// The answer is delayed until the view is open and the watch is on, so the cost of building the
// screen stays out and the decoding falls inside.
TEST_F(TelaDaConversa, ALargePhotoIsDecodedWithoutHoldingTheInterface) {
    carregarCom(Json::array({contaWhats()}));
    // A photo-like picture: PNG cannot shrink while it decodes, every pixel of it is read.
    QImage grande(3'200, 2'400, QImage::Format_RGB32);
    // A fixed seed gives the same picture on each run. It must not be 0, because the shifts below
    // would then give 0 for ever.
    quint32 ruido = 2'463'534'242u;
    for (int y = 0; y < grande.height(); ++y) {
        auto* linha = reinterpret_cast<QRgb*>(grande.scanLine(y));
        for (int x = 0; x < grande.width(); ++x) {
            // These three lines are one xorshift step. Its low byte becomes the blue of the pixel
            // over gradients in red and green, so neighbouring pixels differ and the file stays
            // large.
            ruido ^= ruido << 13;
            ruido ^= ruido >> 17;
            ruido ^= ruido << 5;
            linha[x] = qRgb(x * 255 / grande.width(), y * 255 / grande.height(), int(ruido & 0xFF));
        }
    }
    QByteArray bytes;
    {
        // The braces end the buffer before its bytes are handed to the server.
        QBuffer b(&bytes);
        b.open(QIODevice::WriteOnly);
        grande.save(&b, "PNG");
    }
    servidor.mensagens.midias.insert(u"foto-grande"_s, bytes);
    // The photo arrives once the watch below is on (the delay runs on the test's clock).
    apoio::Falha lenta;
    // Status 0 leaves the ordinary answer as it is and only the delay applies, so the picture
    // still comes.
    lenta.status = 0;
    lenta.atrasoMs = 500;
    // The star at the end covers whatever follows "midia" in the request.
    servidor.falharAssim("GET", apoio::MensagensDaConta::prefixo() + u"/conta/whatsapp:1/midia*"_s, lenta);
    MensagemMsg m = MensagemMsg::deEvento(doCliente(u"5511"_s, u"c1"_s, agoraS() - 60, QString()));
    m.tipo = u"image"_s;
    m.midia_id = u"foto-grande"_s;
    m.midia_mime = u"image/png"_s;
    aguardar(banco()->gravarMensagem(m, u"ana"_s));
    ConversaMensagensView& v = abrir(u"whatsapp:1"_s);
    BalaoDeMensagem* balao = v.balao(u"c1"_s);
    ASSERT_TRUE(balao && balao->midia());
    // An empty size shows that nothing has been decoded yet; otherwise the watch below would have
    // nothing to time.
    ASSERT_TRUE(balao->midia()->tamanhoDaImagem().isEmpty());
    apoio::VigiaDaInterface vigia;
    // 600 ms passes the delay of 500, so the answer is let go while the watch is on.
    avancar(600, 100);
    ASSERT_TRUE(apoio::girarAte([&] { return !balao->midia()->tamanhoDaImagem().isEmpty(); }, 60'000));
    EXPECT_LT(vigia.maiorRetencaoMs(), apoio::VigiaDaInterface::kRetencaoAceitaMs)
        << vigia.resumo().toStdString();
    // Drawn at its bubble's width, its height in proportion.
    EXPECT_EQ(balao->midia()->tamanhoDaImagem().width(), 260);
    // 2,400 x 260 / 3,200 = 195.
    EXPECT_EQ(balao->midia()->tamanhoDaImagem().height(), 195);
}

// Leaves the menu open while the account changes, so that its entries belong to a session that is
// gone. The view has to close it without a click.
TEST_F(TelaDaConversa, TheMoreMenuOfASessionThatEndedClosesWithIt) {
    carregarCom(Json::array({contaWhats()}));
    guardar(u"5511"_s, u"c1"_s, agoraS() - 60);
    ConversaMensagensView& v = abrir(u"whatsapp:1"_s);
    auto* mais = tela.findChild<QToolButton*>(u"mensagens-conversa-menu"_s);
    ASSERT_TRUE(mais);
    mais->click();
    // Becomes null if the menu is deleted as it closes; the last check accepts that as well as a
    // menu that is merely hidden.
    QPointer<QMenu> menu;
    ASSERT_TRUE(apoio::girarAte(
        [&] {
            // Picked by being visible, since the view may have other menus among its children.
            for (QMenu* m : v.findChildren<QMenu*>())
                if (m->isVisible()) menu = m;
            return !menu.isNull();
        },
        5'000));
    EXPECT_FALSE(menu->actions().isEmpty());
    conta.trocar(u"bruno"_s);
    ASSERT_TRUE(apoio::girarAte([&] { return !v.sessaoAtual(); }, 20'000));
    EXPECT_TRUE(apoio::girarAte([&] { return menu.isNull() || !menu->isVisible(); }, 5'000));
}

namespace {

// Counts the paints of the screen's widgets, the text field's blinking caret aside.
class PinturasDaTela : public QObject {
public:
    // Listens on the whole application, so it sees paint events without changing the widgets it
    // watches. It keeps plain pointers, so raiz and campo must outlive it.
    PinturasDaTela(QWidget* raiz, QWidget* campo) : _raiz(raiz), _campo(campo) {
        qApp->installEventFilter(this);
    }
    // Taken off on the way out, which limits the count to the object's own scope.
    ~PinturasDaTela() override { qApp->removeEventFilter(this); }
    // Class and object name of each widget painted, so that a failure says which ones they were.
    QStringList pintados;

protected:
    // Notes a paint and returns false, which lets the event go on to its widget as usual.
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::Paint && o->isWidgetType()) {
            auto* w = static_cast<QWidget*>(o);
            // isAncestorOf is false for a widget and itself, so the root and the field are each
            // compared separately.
            if ((w == _raiz || _raiz->isAncestorOf(w)) && w != _campo && !_campo->isAncestorOf(w))
                pintados << QString::fromLatin1(w->metaObject()->className()) + u'#' + w->objectName();
        }
        return false;
    }

private:
    QWidget* _raiz;
    QWidget* _campo;
};

} // namespace

// Puts a mark on each widget there is, sends three notifications that bring nothing, then looks
// for widgets without the mark and for paints. A widget built again would lack the mark even if it
// looked the same. A real message follows, to show that the view still reacts and keeps the old
// bubbles.
TEST_F(TelaDaConversa, ANotificationThatBringsNothingNewRebuildsAndRepaintsNothing) {
    carregarCom(Json::array({contaWhats()}));
    const qint64 base = agoraS() - 600;
    // Each third message, from m0 on, is one of ours.
    for (int i = 0; i < 12; ++i)
        guardar(u"5511"_s, u"m"_s + QString::number(i), base + i * 30, i % 3 != 0);
    // 330 is 11 x 30, the time of m11, which is the newest message and a customer's.
    mudarConversa(u"whatsapp:1"_s, u"5511"_s, [&](ConversaMsg& c) { c.ultima_entrada_em = base + 330; });
    ConversaMensagensView& v = abrir(u"whatsapp:1"_s);
    // The view has caught up once the revision it last read is not behind the store's count of
    // changes. The messages could not tell, since they stay the same.
    const auto assentou = [&] { return v.revisaoLida() >= estado().mudancas(); };
    ASSERT_TRUE(apoio::girarAte(assentou, 20'000));
    girar(300);
    // Draws the whole window once before the counting starts, so that a first drawing does not
    // fall into the counted span.
    tela.grab();
    for (QWidget* w : v.findChildren<QWidget*>())
        w->setProperty("visto", true);
    {
        // Lives only inside these braces, so the drawing of the new message further down is not
        // counted.
        PinturasDaTela pinturas(&v, v.compositor()->campo());
        for (int i = 0; i < 3; ++i) {
            estado().avisarMudanca();
            // Each notification is read before the next one is sent, so the three cannot fold into
            // a single reading.
            ASSERT_TRUE(apoio::girarAte(assentou, 20'000));
            girar(60);
        }
        QStringList novos;
        for (QWidget* w : v.findChildren<QWidget*>())
            if (!w->property("visto").toBool())
                novos << QString::fromLatin1(w->metaObject()->className()) + u'#' + w->objectName();
        EXPECT_TRUE(novos.isEmpty()) << novos.join(u", "_s).toStdString();
        EXPECT_TRUE(pinturas.pintados.isEmpty()) << pinturas.pintados.join(u", "_s).toStdString();
    }
    // Something new is still drawn.
    servidor.mensagens.enfileirar(1, doCliente(u"5511"_s, u"nova"_s, base + 500));
    ASSERT_TRUE(apoio::girarAte([&] { return v.balao(u"nova"_s) != nullptr; }, 20'000));
    girar(100);
    // The mark is still there, so the bubble next to the newcomer is the same widget as before and
    // not a copy.
    EXPECT_TRUE(v.balao(u"m11"_s)->property("visto").toBool());
    // The new bubble went under the others, which kept their order, with the space below.
    QStringList ordem, esperada;
    for (const MensagemMsg& m : v.mensagens())
        esperada << m.id;
    QList<BalaoDeMensagem*> baloes = v.findChildren<BalaoDeMensagem*>();
    const auto topo = [&v](QWidget* w) { return w->mapTo(&v, QPoint(0, 0)).y(); };
    // findChildren promises no order on screen, so the bubbles are sorted by their top edge in the
    // view's coordinates before they are compared with the thread.
    std::sort(baloes.begin(), baloes.end(), [&](QWidget* a, QWidget* b) { return topo(a) < topo(b); });
    for (BalaoDeMensagem* b : baloes)
        ordem << b->mensagem().id;
    EXPECT_EQ(ordem, esperada);
    EXPECT_EQ(ordem.last(), u"nova"_s);
    // And the list followed it: it is the lowest, whole in view.
    auto* lista = v.findChild<ConversaEntrePessoas*>();
    ASSERT_TRUE(lista);
    // The offset is counted from the newest end, so 0 means the list is at the bottom.
    EXPECT_EQ(lista->deslocamento(), 0);
    QWidget* nova = v.balao(u"nova"_s);
    // Placed in the coordinates of the viewport, because the bubble's own position is relative to
    // its parent.
    const QRect naVista(nova->mapTo(lista->area()->viewport(), QPoint(0, 0)), nova->size());
    EXPECT_TRUE(lista->area()->viewport()->rect().contains(naVista))
        << naVista.y() << '+' << naVista.height();
}

namespace {

// The sound output stood in: it records what it was asked and answers as a player would.
class TocadorFalso : public ControleDeMidia {
public:
    using ControleDeMidia::ControleDeMidia;
    // What it had been asked when it went, into `aoSair` when set.
    ~TocadorFalso() override {
        if (aoSair) *aoSair = pedidos;
    }
    // For a test that has to read the requests after the player is gone. The list it points to
    // must outlive the player.
    QStringList* aoSair = nullptr;
    // Setting a file is kept apart from the requests, and leaves position and length as they were.
    void definirArquivo(const QString& caminho) override {
        _arquivo = caminho;
        arquivos << caminho;
    }
    QString arquivo() const override { return _arquivo; }
    // Notes "retomar" from a position above 0 and "tocar" from 0, which is how the tests tell
    // going on from starting over. The first time, the length of 8,000 ms is announced after
    // playing has begun, so the listener has to manage for a moment without a length.
    void tocar() override {
        pedidos << (_posicao > 0 ? u"retomar"_s : u"tocar"_s);
        _tocando = true;
        Q_EMIT tocandoMudou(true);
        if (_duracao == 0) {
            _duracao = 8'000;
            Q_EMIT duracaoMudou(_duracao);
        }
    }
    // Keeps the position, so the next tocar is noted as going on.
    void pausar() override {
        pedidos << u"pausar"_s;
        _tocando = false;
        Q_EMIT tocandoMudou(false);
    }
    // Goes back to 0 and sends no signal, unlike terminar.
    void parar() override {
        pedidos << u"parar"_s;
        _tocando = false;
        _posicao = 0;
    }
    // Notes the request and then reports the new place at once through andar.
    void irPara(qint64 ms) override {
        pedidos << u"ir:"_s + QString::number(ms);
        andar(ms);
    }
    qint64 posicao() const override { return _posicao; }
    qint64 duracao() const override { return _duracao; }
    bool tocando() const override { return _tocando; }
    // Moves the position as passing time would: it signals but adds nothing to the requests, since
    // nobody asked for it.
    void andar(qint64 ms) {
        _posicao = ms;
        Q_EMIT posicaoMudou(ms);
    }
    // Plays the natural end. The state is reset before either signal goes out, so a listener to
    // the first one already finds position 0 and nothing playing.
    void terminar() {
        _tocando = false;
        _posicao = 0;
        Q_EMIT tocandoMudou(false);
        Q_EMIT situacaoMudou(Situacao::fim);
    }
    QStringList pedidos;
    QStringList arquivos;

private:
    QString _arquivo;
    qint64 _posicao = 0;
    qint64 _duracao = 0;
    bool _tocando = false;
};

} // namespace

// A voice note whose conversation closes while it plays asks its player nothing more: the player
// goes with it, and a stop on the way out would seek it back to the start as it goes.
TEST_F(TelaDaConversa, AVoiceNoteClosedWhileItPlaysAsksItsPlayerNothingMore) {
    gravarNotaDeVoz();
    // Turns null when the player is deleted, which is how the test sees that it went along with
    // the view.
    QPointer<TocadorFalso> tocador;
    ConversaMensagensView::Opcoes opcoes;
    // The view calls this when it needs a player and passes the parent that is to own it, so the
    // test keeps only a way to look at it.
    opcoes.fabricaDeTocador = [&](QObject* pai) -> ControleDeMidia* {
        return tocador = new TocadorFalso(pai);
    };
    ConversaMensagensView& v = abrir(u"whatsapp:1"_s, u"5511"_s, std::move(opcoes));
    MidiaDoBalao* midia = v.balao(u"a1"_s) ? v.balao(u"a1"_s)->midia() : nullptr;
    ASSERT_TRUE(midia);
    QTest::mouseClick(midia, Qt::LeftButton, {}, QPoint(20, 20));
    ASSERT_TRUE(apoio::girarAte([&] { return tocador && midia->tocando(); }, 20'000));
    // The slider runs to 1,000, so 500 is half of the 8,000 ms, which gives the "ir:4000" checked
    // next.
    midia->findChild<QSlider*>(u"posicao-do-audio"_s)->setValue(500);
    ASSERT_EQ(tocador->pedidos.last(), u"ir:4000"_s);
    QStringList aoSair;
    tocador->aoSair = &aoSair;
    // What was asked up to now; the list the player leaves behind must be equal to it.
    const QStringList antes = tocador->pedidos;
    delete vista;
    // Keeps TearDown from deleting the view a second time.
    vista = nullptr;
    EXPECT_FALSE(tocador) << "the player goes with its block";
    EXPECT_EQ(aoSair, antes) << "the player was asked something on its way out";
}

// Takes one voice note through tap, progress, pause, resume, seek, end, replay and a change of
// account, with the fake player's notes as the witness. A single fetch and a single player have to
// serve for all of it.
TEST_F(TelaDaConversa, AVoiceNotePlaysPausesResumesSeeksAndStartsOverFromTheBytesHeld) {
    gravarNotaDeVoz();
    QPointer<TocadorFalso> tocador;
    int criados = 0;
    ConversaMensagensView::Opcoes opcoes;
    opcoes.fabricaDeTocador = [&](QObject* pai) -> ControleDeMidia* {
        ++criados;
        tocador = new TocadorFalso(pai);
        return tocador;
    };
    ConversaMensagensView& v = abrir(u"whatsapp:1"_s, u"5511"_s, std::move(opcoes));
    BalaoDeMensagem* balao = v.balao(u"a1"_s);
    ASSERT_TRUE(balao && balao->midia());
    MidiaDoBalao* midia = balao->midia();
    // Nothing is fetched or played before the person taps.
    EXPECT_FALSE(midia->temBytes());
    EXPECT_EQ(criados, 0);
    auto* onda = midia->findChild<OndaDeAudio*>(u"onda-do-audio"_s);
    ASSERT_TRUE(onda);
    EXPECT_EQ(onda->fracao(), 0);
    // The wave is there from the start, while the slider is expected only once the note plays.
    EXPECT_FALSE(midia->findChild<QSlider*>(u"posicao-do-audio"_s));

    QTest::mouseClick(midia, Qt::LeftButton, {}, QPoint(20, 20));
    ASSERT_TRUE(apoio::girarAte([&] { return tocador && midia->tocando(); }, 20'000));
    EXPECT_TRUE(midia->temBytes());
    ASSERT_EQ(tocador->arquivos.size(), 1);
    // The controller's own copy of the medium, with the extension of its type.
    EXPECT_TRUE(tocador->arquivos[0].endsWith(u".ogg"_s)) << tocador->arquivos[0].toStdString();
    EXPECT_TRUE(QFileInfo(tocador->arquivos[0]).isAbsolute());
    // 2,000 of 8,000 ms is a quarter: 0.25 on the wave, and 250 on a slider that runs to 1,000.
    tocador->andar(2'000);
    // Looked up again and not reused, since the block may have put in another wave when it began
    // to play.
    onda = midia->findChild<OndaDeAudio*>(u"onda-do-audio"_s);
    ASSERT_TRUE(onda);
    EXPECT_DOUBLE_EQ(onda->fracao(), 0.25);
    QSlider* barra = midia->findChild<QSlider*>(u"posicao-do-audio"_s);
    ASSERT_TRUE(barra);
    EXPECT_EQ(barra->value(), 250);
    girar(50);
    capturar(u"balao-audio-tocando-claro"_s);

    struct Passo {
        const char* nome;
        std::function<void()> fazer;
        QString pedido;
        bool tocando;
    };
    // The steps share one player and build on one another: resuming needs the pause before it,
    // with the position still at 2,000. Each row gives the last request expected and whether the
    // note plays afterwards.
    const QList<Passo> passos{
        {"a tap while it plays pauses", [&] { QTest::mouseClick(midia, Qt::LeftButton, {}, QPoint(20, 20)); },
         u"pausar"_s, false},
        {"the next tap resumes where it paused",
         [&] { QTest::mouseClick(midia, Qt::LeftButton, {}, QPoint(20, 20)); }, u"retomar"_s, true},
        {"the slider seeks to its share of the length",
         [&] { midia->findChild<QSlider*>(u"posicao-do-audio"_s)->setValue(500); }, u"ir:4000"_s, true},
    };
    for (const Passo& p : passos) {
        SCOPED_TRACE(p.nome);
        p.fazer();
        girar(20);
        ASSERT_FALSE(tocador->pedidos.isEmpty());
        EXPECT_EQ(tocador->pedidos.last(), p.pedido);
        EXPECT_EQ(midia->tocando(), p.tocando);
    }
    // After the end a tap starts over, from the bytes held: no second fetch, no second player.
    const auto buscas = servidor.mensagens.pedidos("GET", u"/conta/whatsapp:1/midia"_s).size();
    tocador->terminar();
    girar(20);
    EXPECT_EQ(midia->findChild<OndaDeAudio*>(u"onda-do-audio"_s)->fracao(), 0);
    QTest::mouseClick(midia, Qt::LeftButton, {}, QPoint(20, 20));
    ASSERT_TRUE(apoio::girarAte([&] { return midia->tocando(); }, 20'000));
    // terminar put the position back to 0, so this is a start and not a resume.
    EXPECT_EQ(tocador->pedidos.last(), u"tocar"_s);
    // The file is given to the player again for the replay, which makes 2, though the player and
    // the bytes are those of the first time.
    EXPECT_EQ(tocador->arquivos.size(), 2);
    EXPECT_EQ(criados, 1);
    EXPECT_EQ(servidor.mensagens.pedidos("GET", u"/conta/whatsapp:1/midia"_s).size(), buscas);

    // Another account: the block forgets the sound and stops the player.
    conta.trocar(u"bia"_s);
    // Either end will do: the player has been deleted, or the last thing asked of it was to stop.
    ASSERT_TRUE(apoio::girarAte([&] { return !tocador || tocador->pedidos.last() == u"parar"; }, 20'000));
}

namespace {

// The bubbles a person sees in the thread's view, top to bottom.
QStringList baloesNaTela(ConversaMensagensView& v) {
    auto* lista = v.findChild<ConversaEntrePessoas*>();
    if (!lista) return {};
    QWidget* vp = lista->area()->viewport();
    QList<QPair<int, QString>> vistos;
    for (BalaoDeMensagem* b : v.findChildren<BalaoDeMensagem*>()) {
        // Leaves out bubbles hidden along with a parent; the intersection below then leaves out
        // those scrolled away. One that is only partly in view still counts.
        if (!b->isVisibleTo(vp)) continue;
        const QRect g(b->mapTo(vp, QPoint(0, 0)), b->size());
        if (g.intersects(vp->rect())) vistos << qMakePair(g.y(), b->mensagem().id);
    }
    // Pairs are sorted by their first part, the top edge, which turns the list into screen order.
    std::sort(vistos.begin(), vistos.end());
    QStringList r;
    for (const auto& p : vistos)
        r << p.second;
    return r;
}

// Walks the loaded messages and gives -1 for an id that is not among them, so a caller must rule
// that out before using it as an index.
int indiceDe(const ConversaMensagensView& v, const QString& id) {
    for (int i = 0; i < v.mensagens().size(); ++i)
        if (v.mensagens()[i].id == id) return i;
    return -1;
}

} // namespace

// Loads all 200 messages and scrolls from the newest to the oldest. At each stop the visible
// bubbles must form an unbroken run of the thread with the right texts, and the number of bubbles
// that exist must stay small.
TEST_F(TelaDaConversa, OfTwoHundredLoadedOnlyTheBubblesNearTheViewExistAndEveryScrollShowsItsOwn) {
    carregarCom(Json::array({contaWhats()}));
    const qint64 base = agoraS() - 10'000;
    for (int i = 0; i < 200; ++i)
        guardar(u"5511"_s, u"m"_s + QString::number(i), base + i, i % 3 != 0,
                u"mensagem número "_s + QString::number(i));
    ConversaMensagensView& v = abrir(u"whatsapp:1"_s);
    // Lets the re-read set off by the opening finish first, so the pages asked for next start from
    // a known 85.
    ASSERT_TRUE(apoio::girarAte([&] { return v.mensagens().size() == 85; }, 20'000));
    // The two pages take the count from 85 to 165 and then to 200, the second one bringing only
    // the 35 that are left.
    aguardar(v.carregarAntigas());
    aguardar(v.carregarAntigas());
    ASSERT_EQ(v.mensagens().size(), 200);
    girar(60);
    auto* lista = v.findChild<ConversaEntrePessoas*>();
    ASSERT_TRUE(lista);
    QScrollBar* barra = lista->area()->verticalScrollBar();
    // From the newest up to the oldest, a view and a half at a time.
    int passos = 0;
    // px counts from the newest end, so it grows as the bar's value falls. The loop ends when the
    // bar reaches 0, the oldest end; the limit on passos stops it if the list never gets there.
    // Moving by a view and a half means each full stop lands on messages that the last one did not
    // show.
    for (int px = 0;; px += lista->area()->viewport()->height() * 3 / 2) {
        SCOPED_TRACE(px);
        lista->rolarPara(px);
        girar(30);
        const QStringList ids = baloesNaTela(v);
        ASSERT_FALSE(ids.isEmpty());
        // What is on screen is a run of the thread, in order, each bubble with its own text.
        const int primeira = indiceDe(v, ids.first());
        // Rules out the -1 of indiceDe before the index is used.
        ASSERT_GE(primeira, 0);
        for (int k = 0; k < ids.size(); ++k) {
            ASSERT_LT(primeira + k, v.mensagens().size());
            EXPECT_EQ(ids[k], v.mensagens()[primeira + k].id);
            auto* texto = v.balao(ids[k])->findChild<QLabel*>(u"texto-da-mensagem"_s);
            ASSERT_TRUE(texto);
            EXPECT_EQ(texto->text(), v.mensagens()[primeira + k].texto);
        }
        // Only the bubbles in and near the view exist (those the list let go are deleted
        // once the loop turns).
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_LT(v.findChildren<BalaoDeMensagem*>().size(), 60);
        ++passos;
        if (barra->value() == 0 || passos > 200) break;
    }
    // Shows that the walk really went through the thread and did not end at the first stop.
    EXPECT_GT(passos, 3);
    EXPECT_EQ(baloesNaTela(v).first(), u"m0");
    // At the oldest end the newest bubble has been let go, although its message is still loaded.
    EXPECT_FALSE(v.balao(u"m199"_s));
}

// Scrolls to the top, notes where the oldest loaded row lies, then brings two pages in above it,
// the first with the button and the second by a direct call. After each, that row must be within a
// pixel of its former place.
TEST_F(TelaDaConversa, AnOlderPageComesAboveWithoutMovingTheMessageBeingRead) {
    carregarCom(Json::array({contaWhats()}));
    const qint64 base = agoraS() - 10'000;
    for (int i = 0; i < 200; ++i)
        guardar(u"5511"_s, u"m"_s + QString::number(i), base + i, i % 3 != 0);
    ConversaMensagensView& v = abrir(u"whatsapp:1"_s);
    ASSERT_TRUE(apoio::girarAte([&] { return v.mensagens().size() == 85; }, 20'000));
    girar(60);
    auto* lista = v.findChild<ConversaEntrePessoas*>();
    ASSERT_TRUE(lista);
    QWidget* vp = lista->area()->viewport();
    // rolarPara counts from the newest end, so the bar's maximum takes the list to its oldest end.
    lista->rolarPara(lista->area()->verticalScrollBar()->maximum());
    girar(60);
    // At the top: the button, above the oldest loaded message.
    auto* botao = v.findChild<QPushButton*>(u"mensagens-anteriores"_s);
    ASSERT_TRUE(botao);
    ASSERT_TRUE(botao->isVisibleTo(vp));
    // Kept by id, because the message stops being the first one as soon as older ones arrive.
    const QString lida = v.mensagens().first().id;
    ASSERT_TRUE(v.balao(lida));
    // Compares the button's lower edge with the bubble's upper edge, both in the viewport's
    // coordinates.
    EXPECT_LT(botao->mapTo(vp, QPoint(0, botao->height())).y(), v.balao(lida)->mapTo(vp, QPoint(0, 0)).y());
    EXPECT_GE(botao->mapTo(vp, QPoint(0, 0)).y(), 0);
    // Its row (the message with the day that heads it) is what keeps its place: the day goes up
    // to the first message of that day once older ones come.
    const auto linhaDe = [&](const QString& id) { return lista->findChild<QWidget*>(u"linha-"_s + id); };
    ASSERT_TRUE(linhaDe(lida));
    const int ondeEstava = linhaDe(lida)->mapTo(vp, QPoint(0, 0)).y();
    struct Pagina {
        int carregadas;
        bool botao;
    };
    // 85 + 80 = 165 leaves older messages in the store, so the button stays. The next page reaches
    // all 200 and the button goes.
    for (const Pagina& p : {Pagina{165, true}, Pagina{200, false}}) {
        SCOPED_TRACE(p.carregadas);
        if (p.carregadas == 165)
            botao->click();
        else
            aguardar(v.carregarAntigas());
        ASSERT_TRUE(apoio::girarAte([&] { return v.mensagens().size() == p.carregadas; }, 20'000));
        girar(60);
        EXPECT_EQ(v.temAntigas(), p.botao);
        EXPECT_EQ(botao->isVisibleTo(lista), p.botao);
        // The message the person was reading stays where it was on screen.
        ASSERT_TRUE(v.balao(lida));
        EXPECT_NEAR(linhaDe(lida)->mapTo(vp, QPoint(0, 0)).y(), ondeEstava, 1);
        EXPECT_TRUE(baloesNaTela(v).contains(lida));
    }
}

// Sends presence through an ordinary delivery of the inbox and reads the activity row after each
// one. The cases share one view, so each also shows that the row of the case before was replaced
// or taken away.
TEST_F(TelaDaConversa, SomeoneAnsweringShowsWhatTheyDoUnderTheNewestMessage) {
    carregarCom(Json::array({contaWhats()}));
    guardar(u"5511"_s, u"c1"_s, agoraS() - 120, true, u"Vocês entregam hoje?"_s);
    guardar(u"5511"_s, u"e1"_s, agoraS() - 60, false, u"Vou confirmar."_s);
    ConversaMensagensView& v = abrir(u"whatsapp:1"_s);
    // Files the entry under its account and then its conversation; a null entry sends an empty
    // object, which means nobody is active. The delivery carries no messages, so the row is all
    // that may change.
    const auto presenca = [&](Json entrada) {
        Json l = lote(Json::array());
        l["presenca"] = entrada.is_null() ? Json::object() : Json{{"whatsapp:1", Json{{"5511", entrada}}}};
        aguardar(estado().processarLote(l));
        girar(60);
    };
    struct Caso {
        const char* nome;
        Json entrada;
        QString texto; // empty: no activity row
        bool ia;
    };
    // Without an estado the text is that of digitando. Entries with no nome are the AI's and bring
    // its avatar. An ate five seconds in the past removes the row straight away, right after a
    // case that had one showing.
    const QList<Caso> casos{
        {"typing", Json{{"nome", "Caio"}, {"estado", "digitando"}}, u"Caio digitando…"_s, false},
        {"no state is typing", Json{{"nome", "Caio"}}, u"Caio digitando…"_s, false},
        {"recording", Json{{"nome", "Caio"}, {"estado", "gravando"}}, u"Caio gravando áudio…"_s, false},
        {"the AI thinking", Json{{"estado", "pensando"}}, u"IA pensando…"_s, true},
        {"the AI writing", Json{{"estado", "escrevendo"}}, u"IA escrevendo…"_s, true},
        {"the AI checking", Json{{"estado", "conferindo"}}, u"Conferindo informações…"_s, true},
        {"an activity whose time ran out",
         Json{{"nome", "Caio"}, {"estado", "digitando"}, {"ate", agoraS() - 5}}, QString(), false},
        {"nobody any more", Json(), QString(), false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        presenca(c.entrada);
        auto* linha = v.findChild<QWidget*>(u"conversa-atividade"_s);
        if (c.texto.isEmpty()) {
            EXPECT_FALSE(linha);
            continue;
        }
        ASSERT_TRUE(linha);
        auto* texto = linha->findChild<QLabel*>(u"conversa-atividade-texto"_s);
        ASSERT_TRUE(texto);
        EXPECT_EQ(texto->text(), c.texto);
        // The name in the text comes with the delivery, so it must not be read as markup.
        EXPECT_EQ(texto->textFormat(), Qt::PlainText);
        EXPECT_TRUE(linha->findChild<PontosDaConversa*>());
        // Asks for the AI's avatar when ia is true and for its absence when it is false.
        EXPECT_EQ(linha->findChild<AvatarDaIa*>() != nullptr, c.ia);
        // Under the newest message, in view.
        auto* lista = v.findChild<ConversaEntrePessoas*>();
        ASSERT_TRUE(lista);
        QWidget* vp = lista->area()->viewport();
        BalaoDeMensagem* ultima = v.balao(u"e1"_s);
        ASSERT_TRUE(ultima);
        // The row starts at or below the lower edge of e1, the newest message.
        EXPECT_GE(linha->mapTo(vp, QPoint(0, 0)).y(), ultima->mapTo(vp, QPoint(0, ultima->height())).y());
        EXPECT_TRUE(linha->isVisibleTo(vp));
        // The row's lower edge has to be inside the viewport, so the list must have made room for
        // it at the bottom.
        EXPECT_LE(linha->mapTo(vp, QPoint(0, linha->height())).y(), vp->height());
    }
    // The bubbles were not built again for the activity's sake.
    EXPECT_TRUE(v.balao(u"c1"_s));
}

// Puts texts, two pictures, a voice note and an activity row in one thread and checks in both
// themes that each starts at or below the end of the one before. The pictures are waited for
// first, because a bubble that grows as its picture arrives is what could run into the next.
TEST_F(TelaDaConversa, AVoiceNotePicturesAndSomeoneTypingSitInOrderWithoutOverlapLightAndDark) {
    carregarCom(Json::array({contaWhats()}));
    servidor.mensagens.midias.insert(u"foto1"_s, png(800, 600));
    // Taller than it is wide, unlike foto1, so the rows are tried with both shapes.
    servidor.mensagens.midias.insert(u"foto2"_s, png(600, 900));
    servidor.mensagens.midias.insert(u"voz1"_s, QByteArray(4'000, 'o'));
    const qint64 t = agoraS() - 3'000;
    const auto comMidia = [&](const QString& id, const QString& tipo, const QString& midia,
                              const QString& mime, qint64 ts, bool nosso) {
        MensagemMsg m = MensagemMsg::deEvento(doCliente(u"5511"_s, id, ts, QString()));
        m.tipo = tipo;
        m.midia_id = midia;
        m.midia_mime = mime;
        // Turns the customer's event into a read message of ours, the same change guardar makes.
        if (nosso) {
            m.origem = u"app"_s;
            m.minha = true;
            m.status = u"read"_s;
        }
        aguardar(banco()->gravarMensagem(m, u"ana"_s));
    };
    guardar(u"5511"_s, u"c1"_s, t, true, u"Olha a foto do defeito que chegou."_s);
    comMidia(u"c2"_s, u"image"_s, u"foto1"_s, u"image/png"_s, t + 20, false);
    comMidia(u"c3"_s, u"audio"_s, u"voz1"_s, u"audio/ogg; codecs=opus"_s, t + 40, false);
    guardar(u"5511"_s, u"e1"_s, t + 120, false, u"Sinto muito! Vamos trocar. Veja o modelo novo:"_s);
    comMidia(u"e2"_s, u"image"_s, u"foto2"_s, u"image/png"_s, t + 130, true);
    const QStringList ordem{u"c1"_s, u"c2"_s, u"c3"_s, u"e1"_s, u"e2"_s};
    for (const tema::Modo modo : {tema::Modo::claro, tema::Modo::escuro}) {
        SCOPED_TRACE(modo == tema::Modo::claro ? "light" : "dark");
        tema::aplicar(modo, 1.0);
        delete vista;
        ConversaMensagensView& v = abrir(u"whatsapp:1"_s);
        // Delivered after each opening, so the second view gets the activity as freshly as the
        // first.
        Json l = lote(Json::array());
        l["presenca"] = Json{{"whatsapp:1", Json{{"5511", Json{{"nome", "Caio"}, {"estado", "digitando"}}}}}};
        aguardar(estado().processarLote(l));
        for (const QString& id : {u"c2"_s, u"e2"_s}) {
            ASSERT_TRUE(v.balao(id) && v.balao(id)->midia()) << id.toStdString();
            ASSERT_TRUE(
                apoio::girarAte([&] { return !v.balao(id)->midia()->tamanhoDaImagem().isEmpty(); }, 20'000));
        }
        girar(100);
        ASSERT_TRUE(v.balao(u"c3"_s)->findChild<OndaDeAudio*>(u"onda-do-audio"_s));
        // Every row, the pictures grown to their size included, lies under the one before.
        auto* lista = v.findChild<ConversaEntrePessoas*>();
        ASSERT_TRUE(lista);
        // The lowest int lets the first bubble pass wherever it lies, even at a negative y when it
        // is scrolled above the list's edge.
        int fimDaAnterior = std::numeric_limits<int>::min();
        for (const QString& id : ordem) {
            SCOPED_TRACE(id.toStdString());
            BalaoDeMensagem* b = v.balao(id);
            ASSERT_TRUE(b);
            const int y = b->mapTo(lista, QPoint(0, 0)).y();
            EXPECT_GE(y, fimDaAnterior);
            EXPECT_GT(b->height(), 0);
            fimDaAnterior = y + b->height();
        }
        auto* atividade = v.findChild<QWidget*>(u"conversa-atividade"_s);
        ASSERT_TRUE(atividade);
        // After the loop fimDaAnterior holds the lower edge of e2, the last message.
        EXPECT_GE(atividade->mapTo(lista, QPoint(0, 0)).y(), fimDaAnterior);
        capturar(modo == tema::Modo::claro ? u"fio-clara"_s : u"fio-escura"_s);
    }
}
