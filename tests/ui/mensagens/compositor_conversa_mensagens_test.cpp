// The bottom of a business conversation over the real local controller, store and account
// stand-in: what may be written there, the sends and what a failure leaves, the note that
// never reaches the customer, the draft, the files, the emoji, the template sheet and the
// message actions.

#include "ui/mensagens/compositor_conversa_mensagens.h"

#include "core/app_state/servicos.h"
#include "mensagens/mensagens_apoio.h"

#include "data/store.h"
#include "data/store_preferencias.h"
#include "mensagens/conversa/controle_conversa_local.h"
#include "mensagens/conversa/emojis_mensagens.h"
#include "plataforma/gravador_de_audio.h"
#include "ui/base/aviso_no_topo.h"
#include "ui/base/entrada_desktop.h"
#include "ui/base/largura.h"
#include "ui/base/tema.h"
#include "ui/mensagens/balao_de_mensagem.h"
#include "ui/mensagens/compositor_mensagens.h"
#include "ui/mensagens/conversa_mensagens_view.h"
#include "ui/mensagens/folha_de_modelos.h"
#include "ui/mensagens/painel_emoji_mensagens.h"

#include <QBuffer>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
using namespace mensagens_teste;

namespace {

// Route of the conversation that nearly all the tests open. The kind of action follows it, such as
// "/texto", "/nota" or "/anexo", so counting requests per route shows what was sent and what was
// not.
const QString kConversa = u"/conta/whatsapp:1/conversa/5511"_s;

// The microphone stood in: writes `bytes` into the recording's file when stopped.
struct Microfone {
    // Shared by the test and the recorder through a shared_ptr. The test sets the bytes or the
    // refusal before recording and reads the paths and the count of stops later, even after the
    // view and its recorder are gone. The default of 4,000 bytes is above the 800 that count as
    // holding no voice.
    QByteArray bytes = QByteArray(4'000, 'a');
    std::optional<QString> recusa;
    QStringList comecados;
    int paradas = 0;
};

// Recorder that needs no hardware but keeps the file's life cycle: the file exists from the start
// of the recording and has its final content only after the stop.
class GravadorFalso : public GravadorDeAudio {
public:
    explicit GravadorFalso(std::shared_ptr<Microfone> m) : _m(std::move(m)) {}
    std::optional<QString> comecar(const QString& caminho) override {
        // A refusal is returned before a file is created or a path noted, so a refused recording
        // leaves nothing to delete. An empty result means that the recording started.
        if (_m->recusa) return _m->recusa;
        _m->comecados << caminho;
        _caminho = caminho;
        QFile f(caminho);
        if (f.open(QIODevice::WriteOnly)) f.write("ftyp");
        return std::nullopt;
    }
    // Counts the stop, then writes the file anew. Truncating drops the four bytes put there at the
    // start, so the size is exactly that of `bytes`, which the cases at 800 and 801 bytes rely on.
    QCoro::Task<QString> parar() override {
        ++_m->paradas;
        QFile f(_caminho);
        if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) f.write(_m->bytes);
        co_return _caminho;
    }

private:
    std::shared_ptr<Microfone> _m;
    QString _caminho;
};

// Fixture for the composer's own behaviour. The usual order is carregarCom for the accounts,
// conversaDe for the customer's message and abrir for the view. A test that opens more than one
// view deletes the former and sets `vista` to null, because the teardown deletes whatever the
// pointer still holds.
class CompositorDaTela : public MensagensBase {
protected:
    void SetUp() override {
        MensagensBase::SetUp();
        AvisoNoTopo::esconderAvisos();
        new QVBoxLayout(&tela);
        tela.layout()->setContentsMargins(0, 0, 0, 0);
        tela.resize(760, 820);
        tela.show();
    }
    void TearDown() override {
        // Open panels are closed before the view they belong to is deleted, one at a time, with
        // events run in between so that the next search does not start before the close was
        // handled.
        while (largura::Painel* p = largura::painelAberto(&tela)) {
            p->fechar();
            girar(20);
        }
        delete vista;
        girar(50);
        AvisoNoTopo::esconderAvisos();
        tema::aplicar(tema::Modo::claro, 1.0);
        MensagensBase::TearDown();
    }
    void guardar(const QString& conversa, const QString& id, qint64 ts,
                 const QString& conta_ = u"whatsapp:1"_s) {
        MensagemMsg m = MensagemMsg::deEvento(doCliente(conversa, id, ts, u"oi, tudo bem?"_s));
        m.conta_id = conta_;
        aguardar(banco()->gravarMensagem(m, u"ana"_s));
    }
    // Reads the record, lets `f` change it and writes it back, so fields that the test does not
    // touch keep what the stored message put there. With no record yet it starts from a new one.
    void mudarConversa(const QString& conta_, const QString& conversa,
                       const std::function<void(ConversaMsg&)>& f) {
        std::optional<ConversaMsg> c = aguardar(banco()->conversa(conta_, conversa));
        ConversaMsg r = c.value_or(ConversaMsg::nova(conta_, conversa));
        f(r);
        aguardar(banco()->gravarConversaParaTeste(r));
    }
    // A conversation whose customer wrote `haS` seconds ago.
    void conversaDe(const QString& conta_, qint64 haS) {
        guardar(u"5511"_s, u"wamid.c1"_s, agoraS() - haS, conta_);
        // The record's last-entry time gets the same age as the message, because it decides
        // whether the conversation may still be answered. With 25 * 3,600 = 90,000 seconds, for
        // example, a WhatsApp conversation is past its 86,400.
        mudarConversa(conta_, u"5511"_s, [&](ConversaMsg& c) { c.ultima_entrada_em = agoraS() - haS; });
    }
    ConversaMensagensView& abrir(const QString& conta_ = u"whatsapp:1"_s) {
        ConversaMensagensView::Opcoes opcoes;
        opcoes.preferencias = &servicos::store().preferencias();
        opcoes.fabricaDeGravador = [m = microfone] { return std::make_unique<GravadorFalso>(m); };
        opcoes.estado = &estado();
        vista = new ConversaMensagensView(conta_, u"5511"_s, nullptr, std::move(opcoes), &tela);
        tela.layout()->addWidget(vista);
        EXPECT_TRUE(apoio::girarAte([this] { return vista->carregou(); }, 20'000));
        girar(30);
        return *vista;
    }
    CompositorConversaMensagens& rodape() { return *vista->compositor(); }
    QPlainTextEdit* campo() { return rodape().campo(); }
    // Adds to what is in the field at the cursor and does not clear it first. Tests rely on this
    // to type in steps, such as "Bom" and then " dia".
    void escrever(const QString& texto) {
        campo()->setFocus();
        QTest::keyClicks(campo(), texto);
    }
    void enter() { QTest::keyClick(campo(), Qt::Key_Return); }
    QList<apoio::PedidoGravado> pedidos(const QByteArray& metodo, const QString& caminho) const {
        return servidor.mensagens.pedidos(metodo, caminho);
    }
    // The one on screen: a strip redrawn leaves its former self hidden for a moment.
    QFrame* faixaNaTela(const QString& nome) {
        // Looks again after each round of events until a visible strip of that name is found, and
        // gives null after five seconds. A former copy still waiting to be deleted is hidden and
        // therefore not taken.
        QFrame* achada = nullptr;
        apoio::girarAte(
            [&] {
                for (QFrame* f : tela.findChildren<QFrame*>(nome))
                    if (f->isVisibleTo(&tela)) achada = f;
                return achada != nullptr;
            },
            5'000);
        return achada;
    }
    bool avisou(const QString& texto) const { return AvisoNoTopo::avisosVisiveis().contains(texto); }
    // Searches inside the open panel only, and gives null when no panel is open, so it can be
    // polled while waiting. Left without a name it finds the first child of the type asked for.
    template <typename T> T* noPainel(const QString& nome = {}) {
        largura::Painel* p = largura::painelAberto(&tela);
        return p ? p->findChild<T*>(nome) : nullptr;
    }
    void capturar(const QString& nome) {
        QString pasta = qEnvironmentVariable("LUMORA_CAPTURAS");
        if (pasta.isEmpty()) return;
        girar(150);
        QDir().mkpath(pasta);
        tela.grab().save(QDir(pasta).filePath(nome + u".png"_s));
    }

    QWidget tela;
    ConversaMensagensView* vista = nullptr;
    std::shared_ptr<Microfone> microfone = std::make_shared<Microfone>();
};

// The channel and the role are parameters because together with the message's age they decide what
// the bottom offers. "compartilhada" is written only when true, as an absent key stands for an
// account that is not shared.
Json contaDe(const QString& id, const QString& canal, const QString& papel, bool compartilhada = false) {
    Json c{{"id", json::js(id)},
           {"canal", json::js(canal)},
           {"apelido", "Loja"},
           {"papel", json::js(papel)},
           {"recursos_mensagens", Json::array({"reagir"})}};
    if (compartilhada) c["compartilhada"] = true;
    return c;
}

} // namespace

TEST_F(CompositorDaTela, WhatTheBottomOffersFollowsTheRoleAndTheReplyWindow) {
    struct Caso {
        const char* nome;
        QString canal;
        QString papel;
        bool compartilhada;
        qint64 haS;
        QString faixa; // the strip's key; empty: the composer
        QString texto;
        bool modelo;
        bool nota;
    };
    const QString soVer = u"Você pode ver esta caixa, mas quem compartilhou não liberou responder."_s;
    const QString seteDias =
        u"A Meta só deixa responder quem escreveu nos últimos 7 dias. Espere a pessoa escrever de novo."_s;
    const QString vinteQuatro = u"Já passaram 24 horas desde a última mensagem deste contato. Pela regra da "
                                u"Meta, agora só dá para enviar um modelo aprovado."_s;
    // Each row stands clearly on one side of a limit. On WhatsApp 25 hours is past the 24, so a
    // template is offered. On Messenger 3 days is inside the 7 and leaves the field, while 8 days
    // closes it. The note button appears only in the shared rows, and the reader is stopped by the
    // role although the message is a minute old.
    const QList<Caso> casos{
        {"a reader, even in the window", u"whatsapp"_s, u"ver"_s, false, 60, u"mensagens-so-ver"_s, soVer,
         false, false},
        {"WhatsApp after 24 h", u"whatsapp"_s, u"dono"_s, false, 25 * 3'600, u"mensagens-fora-da-janela"_s,
         vinteQuatro, true, false},
        {"WhatsApp after 24 h, shared", u"whatsapp"_s, u"responder"_s, true, 25 * 3'600,
         u"mensagens-fora-da-janela"_s, vinteQuatro, true, true},
        {"Messenger after 7 days", u"messenger"_s, u"dono"_s, false, 8 * 86'400,
         u"mensagens-janela-fechada"_s, seteDias, false, false},
        {"Messenger after 7 days, shared", u"messenger"_s, u"dono"_s, true, 8 * 86'400,
         u"mensagens-janela-fechada"_s, seteDias, false, true},
        {"Messenger within 7 days answers as a person",
         u"messenger"_s,
         u"dono"_s,
         false,
         3 * 86'400,
         {},
         {},
         false,
         false},
        {"WhatsApp in the window", u"whatsapp"_s, u"administrar"_s, false, 60, {}, {}, false, false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // The account's id is made from the channel, such as "messenger:1", so the rows of one
        // channel reuse the same account and need the clean start made at the end of the loop.
        const QString id = c.canal + u":1"_s;
        carregarCom(Json::array({contaDe(id, c.canal, c.papel, c.compartilhada)}));
        conversaDe(id, c.haS);
        abrir(id);
        if (c.faixa.isEmpty()) {
            EXPECT_TRUE(campo()->isVisibleTo(&tela));
            EXPECT_FALSE(tela.findChild<QFrame*>(u"mensagens-fora-da-janela"_s));
        } else {
            QFrame* faixa = faixaNaTela(c.faixa);
            ASSERT_TRUE(faixa) << "no visible strip";
            auto* texto = faixa->findChild<QLabel*>(u"texto-da-faixa"_s);
            ASSERT_TRUE(texto);
            EXPECT_EQ(texto->text(), c.texto);
            // A strip takes the composer's place: the field still exists but must not be visible
            // beside it.
            EXPECT_FALSE(campo()->isVisibleTo(&tela));
            EXPECT_EQ(bool(faixa->findChild<QPushButton*>(u"mensagens-enviar-modelo"_s)), c.modelo);
            auto* nota = faixa->findChild<QPushButton*>(u"mensagens-nota-interna"_s);
            EXPECT_EQ(bool(nota), c.nota);
            if (nota) {
                // A note is for the team: the composer comes back in note mode.
                nota->click();
                girar(20);
                EXPECT_TRUE(rodape().modoNota());
                EXPECT_TRUE(campo()->isVisibleTo(&tela));
                auto* banner = tela.findChild<QFrame*>(u"mensagens-modo-nota"_s);
                ASSERT_TRUE(banner);
                EXPECT_EQ(banner->findChild<QLabel*>(u"texto-da-faixa"_s)->text(),
                          u"Nota interna: só a sua equipe vê. Não vai para o contato.");
            }
        }
        // The view is deleted before the states are reset because it holds a pointer to the state.
        // The reset then keeps the role and the window of this row from reaching the next.
        delete vista;
        vista = nullptr;
        girar(20);
        reiniciarEstados();
    }
}

TEST_F(CompositorDaTela, EnterSendsTheQuotedReplyAndShiftEnterBreaksTheLine) {
    carregarCom(Json::array({contaDe(u"whatsapp:1"_s, u"whatsapp"_s, u"dono"_s)}));
    conversaDe(u"whatsapp:1"_s, 60);
    ConversaMensagensView& v = abrir();
    // The bubble's reply action quotes the message and puts the focus in the field.
    BalaoDeMensagem* balao = v.balao(u"wamid.c1"_s);
    ASSERT_TRUE(balao);
    ASSERT_TRUE(balao->entradasDoMenu().contains(u"responder"_s));
    // Runs the menu entry directly, without opening a menu. The assertion before it matters, since
    // it shows that a person would be offered the same entry.
    balao->escolher(u"responder"_s);
    girar(20);
    ASSERT_TRUE(rodape().respondendo());
    EXPECT_EQ(tela.focusWidget(), campo());
    EXPECT_TRUE(tela.findChild<QFrame*>(u"mensagens-citando"_s));
    escrever(u"Ola"_s);
    // Shift+Enter must only add the line break. That no request exists yet is checked before the
    // plain Enter, otherwise an early send could pass for the right one.
    QTest::keyClick(campo(), Qt::Key_Return, Qt::ShiftModifier);
    escrever(u"tudo certo"_s);
    EXPECT_EQ(campo()->toPlainText(), u"Ola\ntudo certo");
    EXPECT_TRUE(pedidos("POST", kConversa + u"/texto"_s).isEmpty());
    enter();
    // Waits for both the request and the end of the send: the field and the quote are checked
    // below, and the request alone does not show that the composer has finished.
    ASSERT_TRUE(apoio::girarAte(
        [&] { return !rodape().enviando() && pedidos("POST", kConversa + u"/texto"_s).size() == 1; },
        20'000));
    const Json corpo = json::ler(pedidos("POST", kConversa + u"/texto"_s)[0].corpo);
    EXPECT_EQ(corpo.value("texto", ""), "Ola\ntudo certo");
    // The reply names the quoted message by its id, which is the one conversaDe stored. After the
    // send the quote is dropped, so the next message answers nothing.
    EXPECT_EQ(corpo.value("responde_a", ""), "wamid.c1");
    EXPECT_EQ(campo()->toPlainText(), QString());
    EXPECT_FALSE(rodape().respondendo());
}

TEST_F(CompositorDaTela, AFailedSendPutsTheTextBackAndTheSecondSendAnswersTheSameMessage) {
    carregarCom(Json::array({contaDe(u"whatsapp:1"_s, u"whatsapp"_s, u"dono"_s)}));
    conversaDe(u"whatsapp:1"_s, 60);
    ConversaMensagensView& v = abrir();
    v.balao(u"wamid.c1"_s)->escolher(u"responder"_s);
    // One status in the list makes one request fail. The second send therefore goes through
    // without further setup, and the message in the body is the text the notice must show.
    servidor.mensagens.falhar(
        "POST", kConversa + u"/texto"_s, {400},
        R"({"error":{"type":"mensagens_recusado","message":"Número bloqueado pela Meta."}})");
    // Typed with spaces at both ends to show that the trimmed text comes back: "  Segue o boleto
    // " returns to the field as "Segue o boleto".
    escrever(u"  Segue o boleto  "_s);
    enter();
    ASSERT_TRUE(apoio::girarAte([&] { return avisou(u"Número bloqueado pela Meta."_s); }, 20'000));
    girar(30);
    EXPECT_FALSE(rodape().enviando());
    EXPECT_EQ(campo()->toPlainText(), u"Segue o boleto");
    // The quote must return with the text. Otherwise the second Enter would send a plain message
    // and the customer would not see what it answers.
    ASSERT_TRUE(rodape().respondendo());
    EXPECT_EQ(rodape().respondendo()->id, u"wamid.c1");
    enter();
    ASSERT_TRUE(
        apoio::girarAte([&] { return pedidos("POST", kConversa + u"/texto"_s).size() == 2; }, 20'000));
    ASSERT_TRUE(apoio::girarAte([&] { return !rodape().enviando(); }, 20'000));
    EXPECT_EQ(json::ler(pedidos("POST", kConversa + u"/texto"_s)[1].corpo).value("responde_a", ""),
              "wamid.c1");
    // Two requests arrived but only one message counts as sent, so the failed attempt left no
    // duplicate.
    EXPECT_EQ(servidor.mensagens.envios.size(), 1);
}

TEST_F(CompositorDaTela, SomeoneElseAnsweringAsksFirstAndCancelSendsNothing) {
    carregarCom(Json::array({contaDe(u"whatsapp:1"_s, u"whatsapp"_s, u"dono"_s)}));
    conversaDe(u"whatsapp:1"_s, 60);
    abrir();
    // The colleague's presence arrives in a batch, filed by account and then by conversation. It
    // must be processed before Enter is pressed, because the send looks at who is answering at
    // that moment.
    Json l = lote(Json::array());
    l["presenca"] = Json{{"whatsapp:1", Json{{"5511", Json{{"nome", "Caio"}, {"estado", "digitando"}}}}}};
    aguardar(estado().processarLote(l));
    girar(30);
    escrever(u"Pode deixar"_s);
    enter();
    ASSERT_TRUE(
        apoio::girarAte([&] { return noPainel<QPushButton>(u"escolha-cancelar"_s) != nullptr; }, 5'000));
    auto* titulo = noPainel<QLabel>();
    ASSERT_TRUE(titulo);
    QStringList textos;
    // Collects the text of all the panel's labels, so the title and the question are checked
    // without depending on their object names or order.
    for (QLabel* l2 : largura::painelAberto(&tela)->findChildren<QLabel*>())
        textos << l2->text();
    EXPECT_TRUE(textos.contains(u"Alguém já está respondendo"_s)) << textos.join(u" | "_s).toStdString();
    EXPECT_TRUE(textos.contains(u"Caio está respondendo esta conversa agora. Enviar mesmo assim?"_s));
    noPainel<QPushButton>(u"escolha-cancelar"_s)->click();
    girar(100);
    EXPECT_TRUE(pedidos("POST", kConversa + u"/texto"_s).isEmpty());
    EXPECT_EQ(campo()->toPlainText(), u"Pode deixar");
    // "Enviar" in the same question sends.
    enter();
    ASSERT_TRUE(
        apoio::girarAte([&] { return noPainel<QPushButton>(u"escolha-enviar"_s) != nullptr; }, 5'000));
    // The cancelled attempt left the text in the field, so the same question comes up again and
    // this time the text goes without being typed once more.
    noPainel<QPushButton>(u"escolha-enviar"_s)->click();
    ASSERT_TRUE(
        apoio::girarAte([&] { return pedidos("POST", kConversa + u"/texto"_s).size() == 1; }, 20'000));
}

TEST_F(CompositorDaTela, ANoteGoesToTheTeamOnlyAndItsTextIsNeverKeptAsTheDraft) {
    carregarCom(Json::array({contaDe(u"whatsapp:1"_s, u"whatsapp"_s, u"dono"_s, true)}));
    conversaDe(u"whatsapp:1"_s, 60);
    ConversaMensagensView& v = abrir();
    v.escolherNoMenu(u"nota"_s);
    girar(20);
    ASSERT_TRUE(rodape().modoNota());
    EXPECT_EQ(campo()->placeholderText(), u"Nota para a equipe");
    escrever(u"Cliente pediu desconto"_s);
    // Two seconds is well beyond the pause after which a reply's draft is saved, so a save that
    // ignored note mode would have happened by now. Both the server's route and the local store
    // are checked.
    avancar(2'000);
    EXPECT_TRUE(pedidos("PUT", kConversa + u"/rascunho"_s).isEmpty());
    const std::optional<ConversaMsg> guardada = aguardar(banco()->conversa(u"whatsapp:1"_s, u"5511"_s));
    ASSERT_TRUE(guardada);
    EXPECT_EQ(guardada->rascunho, QString()) << "a note must not come back as a reply draft";
    enter();
    ASSERT_TRUE(apoio::girarAte([&] { return !pedidos("POST", kConversa + u"/nota"_s).isEmpty(); }, 20'000));
    ASSERT_TRUE(apoio::girarAte([&] { return !rodape().enviando(); }, 20'000));
    EXPECT_EQ(json::ler(pedidos("POST", kConversa + u"/nota"_s)[0].corpo).value("texto", ""),
              "Cliente pediu desconto");
    EXPECT_TRUE(pedidos("POST", kConversa + u"/texto"_s).isEmpty());
    // The note has its own route, and the list of messages sent to the customer must stay empty as
    // well.
    EXPECT_TRUE(servidor.mensagens.envios.isEmpty());
    // One note ends the mode. If it stayed on, the next text, meant for the customer, would go to
    // the team instead.
    EXPECT_FALSE(rodape().modoNota());
    EXPECT_EQ(campo()->toPlainText(), QString());
}

TEST_F(CompositorDaTela, TheDraftIsSavedOncePerPauseAndAConflictIsToldOnceWithoutLockingOut) {
    carregarCom(Json::array({contaDe(u"whatsapp:1"_s, u"whatsapp"_s, u"dono"_s)}));
    conversaDe(u"whatsapp:1"_s, 60);
    abrir();
    // Reads the draft from the store each time it is called, so it can be polled. A missing
    // conversation reads like an empty draft.
    const auto rascunho = [&] {
        const std::optional<ConversaMsg> c = aguardar(banco()->conversa(u"whatsapp:1"_s, u"5511"_s));
        return c ? c->rascunho : QString();
    };
    escrever(u"Bom"_s);
    // The pause counts from the last key. By the check there are 500 + 700 = 1,200 ms since "Bom"
    // but only 700 since " dia", and nothing is saved yet. Another 200 ms makes 900 since the last
    // key, and then the whole text is stored.
    avancar(500, 100);
    escrever(u" dia"_s);
    avancar(700, 100);
    EXPECT_EQ(rascunho(), QString()) << "saved before the pause ended";
    avancar(200, 100);
    ASSERT_TRUE(apoio::girarAte([&] { return rascunho() == u"Bom dia"; }, 5'000)) << rascunho().toStdString();
    // This is the text the editor believes to be stored. The next save is compared with it, and
    // that comparison is what reveals another window's change.
    EXPECT_EQ(rodape().rascunhoSalvo(), u"Bom dia");

    // Another window wrote its own draft while this one was typing.
    escrever(u"!"_s);
    // A second controller on the same conversation plays the other window. It names "Bom dia" as
    // the draft it replaces, which is what the store holds, so its save is accepted and this
    // editor's idea of the stored draft becomes outdated.
    ControleConversaLocal outraJanela(
        estado(), []() -> QCoro::Task<> { co_return; }, u"whatsapp:1"_s, u"5511"_s);
    EXPECT_TRUE(aguardar(outraJanela.guardarRascunho(u"de outra janela"_s, u"Bom dia"_s)));
    outraJanela.dispose();
    // The timed save now meets "de outra janela" where it expected "Bom dia". It must be refused,
    // with the typed text left in the field and the other window's draft left in the store.
    avancar(900, 100);
    const QString conflito = u"O rascunho mudou em outra janela. Seu texto continua neste editor."_s;
    ASSERT_TRUE(apoio::girarAte([&] { return avisou(conflito); }, 5'000))
        << AvisoNoTopo::avisosVisiveis().join(u" | "_s).toStdString() << " / " << rascunho().toStdString()
        << " / " << campo()->toPlainText().toStdString() << " / " << rodape().rascunhoSalvo().toStdString();
    EXPECT_EQ(campo()->toPlainText(), u"Bom dia!");
    // The first notice is removed so that a second one would be noticed. The next key starts
    // another save, which is refused too but must stay silent.
    AvisoNoTopo::esconderAvisos();
    escrever(u"!"_s);
    avancar(900, 100);
    girar(100);
    EXPECT_FALSE(avisou(conflito)) << "told twice";
    EXPECT_EQ(rascunho(), u"de outra janela");
    // The next reading brings the stored draft: this editor's text stays and is saved over it.
    estado().avisarMudanca();
    // Lets the view take in the new reading. From then on the editor knows what the store holds,
    // so the save after the next pause is no longer a conflict and the typed text wins.
    girar(100);
    avancar(900, 100);
    ASSERT_TRUE(apoio::girarAte([&] { return rascunho() == u"Bom dia!!"; }, 10'000))
        << rascunho().toStdString();
    EXPECT_EQ(campo()->toPlainText(), u"Bom dia!!");
}

TEST_F(CompositorDaTela, FilesAreCheckedNamedAndSentWithTheTextAsTheFirstCaptionOnly) {
    carregarCom(Json::array({contaDe(u"whatsapp:1"_s, u"whatsapp"_s, u"dono"_s)}));
    conversaDe(u"whatsapp:1"_s, 60);
    abrir();
    QTemporaryDir pastaDosArquivos;
    // Resizing gives the file its length without writing the content, which keeps the 16 MiB files
    // cheap. A file that could not be created is reported here and not later as a wrong count.
    const auto arquivo = [&](const QString& nome, qint64 tamanho) {
        const QString caminho = pastaDosArquivos.filePath(nome);
        QFile f(caminho);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.resize(tamanho);
        return ArquivoEscolhido::doCaminho(caminho);
    };
    struct Caso {
        const char* nome;
        ArquivoEscolhido arquivo;
        bool aceito;
        QString nomeFinal;
        QString mime;
    };
    QImage img(8, 8, QImage::Format_ARGB32);
    img.fill(Qt::red);
    QByteArray pngBytes;
    {
        // The buffer's block ends before the bytes are used, so the PNG is complete. Real image
        // bytes are needed because the case gives no name or type and expects both to be worked
        // out.
        QBuffer b(&pngBytes);
        b.open(QIODevice::WriteOnly);
        img.save(&b, "PNG");
    }
    // The limit is inclusive: 16 * 1,024 * 1,024 = 16,777,216 bytes pass and one more is refused.
    // An image without a name becomes "clipboard.png", and a wav keeps its name but travels as
    // plain bytes.
    const QList<Caso> casos{
        {"exactly 16 MiB", arquivo(u"limite.pdf"_s, 16'777'216), true, u"limite.pdf"_s, u"application/pdf"_s},
        {"one byte more", arquivo(u"grande.pdf"_s, 16'777'217), false, {}, {}},
        {"a pasted image", ArquivoEscolhido::daMemoria(pngBytes), true, u"clipboard.png"_s, u"image/png"_s},
        {"a wav picked as audio", arquivo(u"x.wav"_s, 1'000), true, u"x.wav"_s,
         u"application/octet-stream"_s},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        AvisoNoTopo::esconderAvisos();
        // The files accepted in earlier rows stay in the list, so each row compares with the count
        // just before it. A refused file must leave that count as it was, and the other three
        // remain for the send below.
        const qsizetype antes = rodape().pendentes().size();
        aguardar(rodape().prepararArquivos({c.arquivo}));
        if (!c.aceito) {
            EXPECT_EQ(rodape().pendentes().size(), antes);
            EXPECT_TRUE(avisou(u"O anexo passa de 16 MB, o limite da Meta."_s));
            continue;
        }
        ASSERT_EQ(rodape().pendentes().size(), antes + 1);
        EXPECT_EQ(rodape().pendentes().last().nome, c.nomeFinal);
        EXPECT_EQ(rodape().pendentes().last().mime, c.mime);
    }
    // The names are shown as written, never as markup.
    for (QLabel* nome : tela.findChildren<QLabel*>(u"mensagens-anexo-nome"_s))
        EXPECT_EQ(nome->textFormat(), Qt::PlainText);
    escrever(u"Segue"_s);
    // The caption became the draft after the pause; the send takes it out again.
    avancar(900, 100);
    const auto rascunho = [&] {
        const std::optional<ConversaMsg> c = aguardar(banco()->conversa(u"whatsapp:1"_s, u"5511"_s));
        return c ? c->rascunho : QString();
    };
    ASSERT_TRUE(apoio::girarAte([&] { return rascunho() == u"Segue"; }, 5'000));
    enter();
    // The wait is longer than elsewhere because one of the three files has 16 MiB to encode and
    // deliver.
    ASSERT_TRUE(
        apoio::girarAte([&] { return rodape().pendentes().isEmpty() && !rodape().enviando(); }, 60'000));
    const auto anexos = pedidos("POST", kConversa + u"/anexo"_s);
    ASSERT_EQ(anexos.size(), 3);
    const QStringList nomes{u"limite.pdf"_s, u"clipboard.png"_s, u"x.wav"_s};
    // The files go in the order in which they were added. Only the first carries "Segue" as its
    // caption, as otherwise the customer would read the same text three times.
    for (int i = 0; i < 3; ++i) {
        const Json corpo = json::ler(anexos[i].corpo);
        EXPECT_EQ(json::qs(corpo.value("nome", Json(""))), nomes[i]);
        EXPECT_EQ(corpo.value("legenda", ""), i == 0 ? "Segue" : "") << i;
    }
    EXPECT_EQ(servidor.mensagens.anexosRecebidos[0].size(), 16'777'216);
    // The text left as a caption, so it must not be sent again as a message of its own.
    EXPECT_TRUE(pedidos("POST", kConversa + u"/texto"_s).isEmpty());
    EXPECT_EQ(campo()->toPlainText(), QString());
    EXPECT_TRUE(apoio::girarAte([&] { return rascunho().isEmpty(); }, 5'000))
        << "the sent caption stays as the draft: " << rascunho().toStdString();
}

TEST_F(CompositorDaTela, ABridgedChatSendTheHelpdeskRefusedGivesTheTextBack) {
    const QString conta_ = u"site:cw.2.3"_s;
    carregarCom(Json::array(
        {Json{{"id", json::js(conta_)}, {"canal", "site"}, {"bridge_chatwoot", true}, {"papel", "dono"}}}));
    guardar(u"5511"_s, u"s1"_s, agoraS() - 60, conta_);
    servidor.mensagens.estadoDaOperacao = u"recusada"_s;
    abrir(conta_);
    escrever(u"Seu pedido saiu"_s);
    enter();
    ASSERT_TRUE(apoio::girarAte(
        [&] {
            return !pedidos("POST", u"/conta/site:cw.2.3/conversa/5511/texto"_s).isEmpty() &&
                   !rodape().enviando();
        },
        20'000));
    girar(50);
    EXPECT_EQ(campo()->toPlainText(), u"Seu pedido saiu") << "a refused send must not look sent";
    EXPECT_TRUE(avisou(u"A mensagem não foi enviada."_s))
        << AvisoNoTopo::avisosVisiveis().join(u" | "_s).toStdString();
}

TEST_F(CompositorDaTela, AnEmojiReplacesTheSelectionAndTheRecentsKeepTwentyFourNewestFirst) {
    carregarCom(Json::array({contaDe(u"whatsapp:1"_s, u"whatsapp"_s, u"dono"_s)}));
    conversaDe(u"whatsapp:1"_s, 60);
    ConversaMensagensView& v = abrir();
    escrever(u"ab"_s);
    // Selects the "b" of "ab", from position 1 to 2, so that the emoji has something to replace:
    // "a😀" is right, "ab😀" would mean it was inserted.
    QTextCursor cursor = campo()->textCursor();
    cursor.setPosition(1);
    cursor.setPosition(2, QTextCursor::KeepAnchor);
    campo()->setTextCursor(cursor);
    rodape().compacto()->botaoDeEmoji()->click();
    ASSERT_TRUE(apoio::girarAte([&] { return noPainel<PainelEmojiMensagens>() != nullptr; }, 5'000));
    PainelEmojiMensagens* painel = noPainel<PainelEmojiMensagens>();
    painel->busca()->setText(u"love"_s);
    EXPECT_EQ(painel->visiveis(), (QStringList{u"😍"_s, u"🥰"_s, u"❤️"_s}));
    painel->busca()->setText(QString());
    // With the search empty and the focus on the panel itself, Enter picks the first emoji of the
    // full list.
    painel->setFocus();
    QTest::keyClick(painel, Qt::Key_Return);
    ASSERT_TRUE(apoio::girarAte([&] { return campo()->toPlainText() != u"ab"; }, 5'000));
    EXPECT_EQ(campo()->toPlainText(), u"a😀");
    // The "a" takes one unit and the emoji two, a surrogate pair, so the cursor stands at 1 + 2 =
    // 3 although only two characters are seen.
    EXPECT_EQ(campo()->textCursor().position(), 3) << "after the emoji, in UTF-16 units";
    EXPECT_EQ(tela.focusWidget(), campo());
    // The key contains the signed-in account, so people who share a computer do not share their
    // recent emoji.
    const QString chave = u"mensagens.emoji."_s + v.controle()->alvo().contaLumora + u".recentes"_s;
    EXPECT_EQ(servicos::store().preferencias().lerLista(chave), std::optional<QStringList>({u"😀"_s}));
    ASSERT_TRUE(apoio::girarAte([&] { return !largura::painelAberto(&tela); }, 5'000));

    // Twenty-five distinct picks: the oldest falls off, the newest is first.
    QStringList todos;
    for (const auto& [secao, entradas] : emojis_mensagens::secoes())
        for (const auto& e : entradas)
            todos << e.emoji;
    for (int i = 1; i <= 25; ++i) {
        rodape().compacto()->botaoDeEmoji()->click();
        ASSERT_TRUE(apoio::girarAte([&] { return noPainel<PainelEmojiMensagens>() != nullptr; }, 5'000));
        noPainel<PainelEmojiMensagens>()->busca()->setText(todos[i]);
        QTest::keyClick(noPainel<PainelEmojiMensagens>()->busca(), Qt::Key_Return);
        // Each round waits until the pick is stored as the first recent and until the panel has
        // closed, because the next click would otherwise meet the old panel.
        ASSERT_TRUE(apoio::girarAte(
            [&] {
                return servicos::store().preferencias().lerLista(chave).value_or(QStringList()).value(0) ==
                       todos[i];
            },
            5'000));
        ASSERT_TRUE(apoio::girarAte([&] { return !largura::painelAberto(&tela); }, 5'000));
    }
    const QStringList recentes = servicos::store().preferencias().lerLista(chave).value_or(QStringList());
    ASSERT_EQ(recentes.size(), 24);
    EXPECT_EQ(recentes.first(), todos[25]);
    EXPECT_EQ(recentes.last(), todos[2]);
    EXPECT_FALSE(recentes.contains(u"😀"_s));
}

TEST_F(CompositorDaTela, TheTemplateSheetFillsSendsAndLoadsAFreshCatalogueAfterAFailure) {
    carregarCom(Json::array({contaDe(u"whatsapp:1"_s, u"whatsapp"_s, u"dono"_s)}));
    // Thirty hours is past WhatsApp's 24, which is what puts the strip with the template button on
    // the screen.
    conversaDe(u"whatsapp:1"_s, 30 * 3'600);
    // Three kinds of template: two variables, none, and "promo" without the "suportado" key. The
    // absent key must be read as not supported. The second placeholder is written "{{ 2 }}" to
    // show that spaces inside the braces are accepted.
    servidor.mensagens.modelos.insert(
        u"whatsapp:1"_s,
        Json{{"modelos",
              Json::array({Json{{"nome", "pedido"},
                                {"idioma", "pt_BR"},
                                {"texto", "Pedido {{1}} sai {{ 2 }}."},
                                {"variaveis", 2},
                                {"suportado", true}},
                           Json{{"nome", "oi"},
                                {"idioma", "pt_BR"},
                                {"texto", "Oi!"},
                                {"variaveis", 0},
                                {"suportado", true}},
                           Json{{"nome", "promo"}, {"idioma", "en"}, {"texto", "x"}, {"variaveis", 0}}})}});
    abrir();
    auto* botao = tela.findChild<QPushButton*>(u"mensagens-enviar-modelo"_s);
    ASSERT_TRUE(botao);
    botao->click();
    // The sheet opens before its catalogue has arrived, so both are waited for before a template
    // is looked up.
    ASSERT_TRUE(apoio::girarAte(
        [&] { return noPainel<FolhaDeModelos>() && noPainel<FolhaDeModelos>()->modelos(); }, 20'000));
    FolhaDeModelos* folha = noPainel<FolhaDeModelos>();
    auto* promo = folha->findChild<QPushButton*>(u"mensagens-modelo-promo"_s);
    ASSERT_TRUE(promo);
    EXPECT_FALSE(promo->isEnabled());
    EXPECT_EQ(promo->findChild<QLabel*>(u"mensagens-modelo-corpo"_s)->text(),
              u"Este modelo tem imagem ou link variável; envie pelo app do WhatsApp.");
    capturar(u"modelos-lista-claro"_s);
    // A value that holds a later placeholder stays as typed in the preview.
    folha->findChild<QPushButton*>(u"mensagens-modelo-pedido"_s)->click();
    girar(20);
    auto* var0 = folha->findChild<QLineEdit*>(u"mensagens-modelo-var-0"_s);
    ASSERT_TRUE(var0);
    QTest::keyClicks(var0, u"{{2}}"_s);
    // The first "{{2}}" is the typed value and the second the placeholder still unfilled. Filling
    // the variables one after the other over the result would take the typed one for a placeholder
    // too.
    EXPECT_EQ(folha->previa(), u"Pedido {{2}} sai {{2}}.");
    // The second variable is still empty, so the sheet must warn and stay open without sending a
    // request.
    folha->findChild<QPushButton*>(u"mensagens-modelo-enviar"_s)->click();
    girar(50);
    EXPECT_TRUE(avisou(u"Preencha todos os campos do modelo."_s));
    EXPECT_TRUE(pedidos("POST", kConversa + u"/modelo"_s).isEmpty());
    capturar(u"modelos-variaveis-claro"_s);

    // A failed send: the catalogue is read again and its new capabilities are used.
    const QString velha = folha->escolhido()->capacidade;
    // The capability noted above belongs to "pedido", the first template of the catalogue. That is
    // why it is compared further down with the first entry of the new reading, although the failed
    // send uses "oi".
    folha->voltar();
    folha->findChild<QPushButton*>(u"mensagens-modelo-oi"_s)->click();
    servidor.mensagens.falhar("POST", kConversa + u"/modelo"_s, {500});
    folha->findChild<QPushButton*>(u"mensagens-modelo-enviar"_s)->click();
    // The second GET shows that the catalogue was read again. The old choice must be gone with it,
    // since it carried a capability of the former catalogue.
    ASSERT_TRUE(apoio::girarAte(
        [&] { return pedidos("GET", u"/conta/whatsapp:1/modelos"_s).size() == 2 && folha->modelos(); },
        20'000));
    EXPECT_FALSE(folha->escolhido());
    ASSERT_EQ(folha->modelos()->size(), 3);
    EXPECT_NE(folha->modelos()->at(0).capacidade, velha);
    // A template without variables sends an empty list and closes the sheet.
    folha->findChild<QPushButton*>(u"mensagens-modelo-oi"_s)->click();
    girar(20);
    EXPECT_TRUE(folha->findChildren<QLineEdit*>().isEmpty());
    folha->findChild<QPushButton*>(u"mensagens-modelo-enviar"_s)->click();
    ASSERT_TRUE(apoio::girarAte([&] { return !largura::painelAberto(&tela); }, 20'000));
    const auto enviados = pedidos("POST", kConversa + u"/modelo"_s);
    ASSERT_EQ(enviados.size(), 2);
    // A template without variables sends the key with an empty list instead of leaving it out.
    // Index 1 is the second attempt, as the failed one was recorded too.
    EXPECT_EQ(json::ler(enviados[1].corpo)["variaveis"], Json::array());
    EXPECT_EQ(json::ler(enviados[1].corpo).value("nome", ""), "oi");
}

TEST_F(CompositorDaTela, ForwardReactAndLabelsSendWhatThePersonChose) {
    carregarCom(Json::array({contaDe(u"whatsapp:1"_s, u"whatsapp"_s, u"dono"_s)}));
    conversaDe(u"whatsapp:1"_s, 60);
    ConversaMensagensView& v = abrir();
    BalaoDeMensagem* balao = v.balao(u"wamid.c1"_s);
    ASSERT_TRUE(balao);
    // No other conversation to forward to.
    ASSERT_TRUE(balao->entradasDoMenu().contains(u"encaminhar"_s))
        << balao->entradasDoMenu().join(u","_s).toStdString();
    balao->escolher(u"encaminhar"_s);
    ASSERT_TRUE(
        apoio::girarAte([&] { return avisou(u"Nenhuma conversa disponível para este envio."_s); }, 20'000));
    EXPECT_FALSE(largura::painelAberto(&tela));
    // Finding nowhere to forward to must leave the view free, otherwise the reaction chosen next
    // could not start.
    EXPECT_FALSE(v.ocupado());

    // "Remover" in the reaction sheet sends the empty emoji; a quick reaction sends its own.
    ASSERT_TRUE(balao->entradasDoMenu().contains(u"reagir"_s));
    balao->escolher(u"reagir"_s);
    ASSERT_TRUE(apoio::girarAte(
        [&] { return noPainel<QPushButton>(u"mensagens-reacao-remover"_s) != nullptr; }, 5'000));
    capturar(u"reacao-claro"_s);
    noPainel<QPushButton>(u"mensagens-reacao-remover"_s)->click();
    ASSERT_TRUE(
        apoio::girarAte([&] { return pedidos("POST", kConversa + u"/reacao"_s).size() == 1; }, 20'000));
    ASSERT_TRUE(apoio::girarAte([&] { return !v.ocupado(); }, 20'000));
    // The bubble is asked for again because the first reaction may have caused it to be rebuilt,
    // and the earlier pointer would then be stale.
    v.balao(u"wamid.c1"_s)->escolher(u"emoji:👍"_s);
    ASSERT_TRUE(
        apoio::girarAte([&] { return pedidos("POST", kConversa + u"/reacao"_s).size() == 2; }, 20'000));
    const auto reacoes = pedidos("POST", kConversa + u"/reacao"_s);
    // The fallback "x" tells the two cases apart: an absent key would read as "x", while the
    // removal must really send an empty text.
    EXPECT_EQ(json::ler(reacoes[0].corpo).value("emoji", "x"), "");
    EXPECT_EQ(json::ler(reacoes[0].corpo).value("alvo", ""), "wamid.c1");
    EXPECT_EQ(json::ler(reacoes[1].corpo).value("emoji", ""), "👍");
    ASSERT_TRUE(apoio::girarAte([&] { return !v.ocupado(); }, 20'000));
}

TEST_F(CompositorDaTela, TheComposerLooksRightLightAndDark) {
    for (const tema::Modo modo : {tema::Modo::claro, tema::Modo::escuro}) {
        const QString sufixo = modo == tema::Modo::claro ? u"-claro"_s : u"-escuro"_s;
        SCOPED_TRACE(sufixo.toStdString());
        tema::aplicar(modo, 1.0);
        carregarCom(Json::array({contaDe(u"whatsapp:1"_s, u"whatsapp"_s, u"dono"_s, true)}));
        conversaDe(u"whatsapp:1"_s, 60);
        ConversaMensagensView& v = abrir();
        v.balao(u"wamid.c1"_s)->escolher(u"responder"_s);
        // The file's name contains markup on purpose. The labels must treat it as plain text, so
        // that the tags are shown and not applied.
        aguardar(rodape().prepararArquivos({ArquivoEscolhido::daMemoria(
            QByteArray(2'000, 'x'), u"<b>orçamento</b> final de 2027 revisado.pdf"_s)}));
        escrever(u"Segue o documento"_s);
        girar(30);
        ASSERT_TRUE(tela.findChild<QFrame*>(u"mensagens-citando"_s));
        for (QLabel* l : tela.findChildren<QLabel*>(u"mensagens-anexo-nome"_s))
            EXPECT_EQ(l->textFormat(), Qt::PlainText);
        capturar(u"compositor-resposta"_s + sufixo);
        v.escolherNoMenu(u"nota"_s);
        girar(30);
        ASSERT_TRUE(tela.findChild<QFrame*>(u"mensagens-modo-nota"_s));
        capturar(u"compositor-nota"_s + sufixo);
        rodape().compacto()->botaoDeEmoji()->click();
        ASSERT_TRUE(apoio::girarAte([&] { return noPainel<PainelEmojiMensagens>() != nullptr; }, 5'000));
        girar(100);
        capturar(u"compositor-emoji"_s + sufixo);
        // The emoji panel is closed, and its closing waited for, before the view is deleted, so
        // that the next half starts without a panel over the window.
        largura::painelAberto(&tela)->fechar();
        ASSERT_TRUE(apoio::girarAte([&] { return !largura::painelAberto(&tela); }, 5'000));
        delete vista;
        vista = nullptr;
        girar(20);
        reiniciarEstados();
        // The second half uses another account, loaded after a reset, with a message 30 hours old.
        // This shows the strip for a closed window without changing the conversation used above.
        carregarCom(Json::array({contaDe(u"whatsapp:2"_s, u"whatsapp"_s, u"dono"_s, true)}));
        conversaDe(u"whatsapp:2"_s, 30 * 3'600);
        abrir(u"whatsapp:2"_s);
        // A redrawn strip can leave a hidden copy behind for a moment, so it is enough that one of
        // those found is visible inside the view.
        EXPECT_TRUE(apoio::girarAte(
            [&] {
                const auto faixas = vista->findChildren<QFrame*>(u"mensagens-fora-da-janela"_s);
                return std::any_of(faixas.begin(), faixas.end(),
                                   [&](QFrame* f) { return f->isVisibleTo(vista); });
            },
            5'000));
        EXPECT_FALSE(campo()->isVisibleTo(vista));
        capturar(u"compositor-fora-da-janela"_s + sufixo);
        delete vista;
        vista = nullptr;
        girar(20);
        reiniciarEstados();
    }
}

TEST_F(CompositorDaTela, LabelsKeepTheOrderAndTheRepeatsTyped) {
    carregarCom(Json::array({contaDe(u"whatsapp:1"_s, u"whatsapp"_s, u"dono"_s)}));
    conversaDe(u"whatsapp:1"_s, 60);
    ConversaMensagensView& v = abrir();
    v.escolherNoMenu(u"acao:etiquetas"_s);
    ASSERT_TRUE(apoio::girarAte(
        [&] { return noPainel<QLineEdit>(u"mensagens-etiquetas-campo"_s) != nullptr; }, 5'000));
    QLineEdit* campoDasEtiquetas = noPainel<QLineEdit>(u"mensagens-etiquetas-campo"_s);
    EXPECT_EQ(campoDasEtiquetas->placeholderText(), u"vip, orçamento, pós-venda");
    // Split at the commas this gives " a", " ", "b" and " a ". Each part is trimmed, the blank one
    // is dropped and the repeated "a" stays, so the request carries a, b, a.
    campoDasEtiquetas->setText(u" a, ,b, a "_s);
    noPainel<QPushButton>(u"salvar-etiquetas"_s)->click();
    const QString rota = u"/atendente/conta/whatsapp:1/conversa/5511/etiquetas"_s;
    ASSERT_TRUE(apoio::girarAte([&] { return !pedidos("PUT", rota).isEmpty(); }, 20'000));
    EXPECT_EQ(json::ler(pedidos("PUT", rota)[0].corpo)["etiquetas"], Json::array({"a", "b", "a"}));
}

TEST_F(CompositorDaTela, EveryAssignmentChoiceIncludingNoOneSendsItsPerson) {
    carregarCom(Json::array({contaDe(u"whatsapp:1"_s, u"whatsapp"_s, u"dono"_s, true)}));
    servidor.mensagens.pessoas.insert(
        u"whatsapp:1"_s,
        Json{{"pessoas", Json::array({Json{{"user_id", "ana"}, {"nome", "Ana"}, {"papel", "dono"}},
                                      Json{{"user_id", "bruno"}, {"nome", "Bruno"}, {"papel", "responder"}},
                                      Json{{"user_id", "carla"}, {"nome", "Carla"}, {"papel", "ver"}}})}});
    conversaDe(u"whatsapp:1"_s, 60);
    ConversaMensagensView& v = abrir();
    const QString rota = kConversa + u"/atribuir"_s;
    // Each choice by the button's text; the empty id is the one that removes the assignment.
    const struct {
        // The current user's button has "(você)" after the name, and the choice of no one is a
        // button like the others. Its empty id is a real value to send and not a missing one.
        QString botao;
        std::string usuario;
    } casos[] = {{u"Bruno"_s, "bruno"}, {u"Ninguém (tirar atribuição)"_s, ""}, {u"Ana (você)"_s, "ana"}};
    int feitos = 0;
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.botao.toStdString());
        // The former choice may still be under way, and the menu's action is only tried again when
        // the view is free.
        ASSERT_TRUE(apoio::girarAte([&] { return !v.ocupado(); }, 20'000));
        v.escolherNoMenu(u"acao:transferir"_s);
        // Found by the visible text, since these are the words a person would choose by. The panel
        // is shown before its people have been loaded, so the search repeats until the button is
        // there.
        QPushButton* escolha = nullptr;
        ASSERT_TRUE(apoio::girarAte(
            [&] {
                largura::Painel* p = largura::painelAberto(&tela);
                if (!p) return false;
                for (QPushButton* b : p->findChildren<QPushButton*>())
                    if (b->text() == caso.botao && b->isVisibleTo(p)) escolha = b;
                return escolha != nullptr;
            },
            20'000));
        // A person who only reads the inbox is never offered.
        for (QPushButton* b : largura::painelAberto(&tela)->findChildren<QPushButton*>())
            EXPECT_NE(b->text(), u"Carla"_s);
        // The panel slides in from the right edge on the program's clock and answers once it
        // slid back out: the person's click reaches the button only where it stands.
        avancar(largura::kDeslizeLateralMs + 40, 20);
        // Makes sure that the button is the topmost widget at its own centre. While the panel is
        // still sliding, a click at that place could land on something else.
        EXPECT_EQ(tela.childAt(escolha->mapTo(&tela, escolha->rect().center())), escolha);
        QTest::mouseClick(escolha, Qt::LeftButton);
        avancar(largura::kDeslizeLateralMs + 40, 20);
        ++feitos;
        ASSERT_TRUE(apoio::girarAte([&] { return pedidos("POST", rota).size() == feitos; }, 20'000))
            << AvisoNoTopo::avisosVisiveis().join(u" | "_s).toStdString();
        // The fallback "x" differs from the empty id, so removing the assignment is accepted only
        // if the request really contains an empty "user_id".
        EXPECT_EQ(json::ler(pedidos("POST", rota).last().corpo).value("user_id", "x"), caso.usuario);
        ASSERT_TRUE(apoio::girarAte([&] { return !largura::painelAberto(&tela); }, 5'000));
    }
}

TEST_F(CompositorDaTela, AVoiceNoteGoesAsAudioAndASmallOrCancelledOneIsDroppedAndDeleted) {
    carregarCom(Json::array({contaDe(u"whatsapp:1"_s, u"whatsapp"_s, u"dono"_s)}));
    conversaDe(u"whatsapp:1"_s, 60);
    abrir();
    const QString rota = kConversa + u"/anexo"_s;
    const struct {
        const char* nome;
        qint64 tamanho;
        bool cancelar;
        // One byte decides between the first two rows: 801 goes, 800 is dropped. The cancelled row
        // has 4,000 bytes, far above that limit, so its size cannot be the reason why it is not
        // sent.
        bool vai;
    } casos[] = {{"a voice note", 801, false, true},
                 {"800 bytes hold no voice", 800, false, false},
                 {"cancelled", 4'000, true, false}};
    int enviados = 0;
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        AvisoNoTopo::esconderAvisos();
        microfone->bytes = QByteArray(c.tamanho, 'v');
        // The empty field offers the microphone; while recording the row stands in its place.
        QToolButton* acao = rodape().compacto()->botaoDeAcao();
        // One button has two jobs: with an empty field it starts the recording, and while
        // recording it ends and sends it. The name is checked so that the click below does not
        // mean the other thing.
        ASSERT_EQ(acao->objectName(), u"mensagens-microfone"_s);
        QTest::mouseClick(acao, Qt::LeftButton);
        ASSERT_TRUE(apoio::girarAte([&] { return rodape().gravando(); }, 5'000));
        const QString arquivo = microfone->comecados.last();
        EXPECT_TRUE(QFileInfo(arquivo).fileName().startsWith(u"mensagem-"_s));
        EXPECT_TRUE(arquivo.endsWith(u".m4a"_s));
        // The folder must give the group and other users no right to read or enter it, as it holds
        // a person's voice until the file is deleted.
        EXPECT_EQ(QFileInfo(QFileInfo(arquivo).path()).permissions() &
                      (QFile::ReadGroup | QFile::ReadOther | QFile::ExeGroup | QFile::ExeOther),
                  QFile::Permissions());
        EXPECT_FALSE(campo()->isVisibleTo(&tela));
        // The display counts whole seconds on the program's clock, so 2,100 ms shows 0:02 and
        // leaves a margin of 100 ms.
        avancar(2'100, 100);
        QLabel* tempo = tela.findChild<QLabel*>(u"mensagens-gravacao-tempo"_s);
        ASSERT_TRUE(tempo);
        EXPECT_EQ(tempo->text(), u"Gravando áudio 0:02"_s);
        // Redrawing in both themes while recording also shows that the row is rebuilt without
        // ending the recording, which is then stopped normally.
        if (c.vai) {
            for (const tema::Modo modo : {tema::Modo::claro, tema::Modo::escuro}) {
                tema::aplicar(modo, 1.0);
                rodape().redesenhar();
                capturar(modo == tema::Modo::claro ? u"compositor-gravando-claro"_s
                                                   : u"compositor-gravando-escuro"_s);
            }
            tema::aplicar(tema::Modo::claro, 1.0);
            rodape().redesenhar();
        }
        if (c.cancelar)
            QTest::mouseClick(tela.findChild<QToolButton*>(u"mensagens-gravacao-cancelar"_s), Qt::LeftButton);
        else
            QTest::mouseClick(rodape().compacto()->botaoDeAcao(), Qt::LeftButton);
        ASSERT_TRUE(apoio::girarAte([&] { return !rodape().gravando(); }, 20'000));
        // The stopped file is read on a worker, neither recording nor sending, and deleted
        // before the note goes: only then is it known whether it goes.
        ASSERT_TRUE(apoio::girarAte([&] { return !QFile::exists(arquivo); }, 20'000))
            << "the recording's file stays behind";
        if (c.vai) ++enviados;
        // The next recording starts only once the composer is free again.
        ASSERT_TRUE(apoio::girarAte(
            [&] { return pedidos("POST", rota).size() == enviados && !rodape().enviando(); }, 20'000));
        // A little more time for a request that should not exist: for the dropped rows the count
        // was already right before this wait.
        girar(50);
        EXPECT_EQ(pedidos("POST", rota).size(), enviados);
        EXPECT_FALSE(QFile::exists(arquivo)) << "the recording's file stays behind";
        EXPECT_TRUE(rodape().pendentes().isEmpty());
        // Dropping a short or cancelled recording is silent, so no notice may be left on the
        // screen, and nothing may remain among the waiting files.
        EXPECT_TRUE(AvisoNoTopo::avisosVisiveis().isEmpty())
            << AvisoNoTopo::avisosVisiveis().join(u" | "_s).toStdString();
        EXPECT_TRUE(campo()->isVisibleTo(&tela));
    }
    ASSERT_EQ(enviados, 1);
    const Json corpo = json::ler(pedidos("POST", rota)[0].corpo);
    EXPECT_EQ(corpo.value("nome", ""), "audio.m4a");
    EXPECT_EQ(corpo.value("tipo", ""), "audio/mp4");
    // The flag marks the file as a voice note. The name and type alone would not do, since a
    // picked file may also be called "audio.m4a".
    EXPECT_EQ(corpo.value("voz", false), true);
    EXPECT_EQ(servidor.mensagens.anexosRecebidos[0].size(), 801);
    // One recorder serves every recording of the screen.
    EXPECT_EQ(microfone->paradas, 3);
}

TEST_F(CompositorDaTela, AVoiceNoteThatCouldNotGoStaysWithTheFilesAndARefusedMicrophoneIsTold) {
    carregarCom(Json::array({contaDe(u"whatsapp:1"_s, u"whatsapp"_s, u"dono"_s)}));
    conversaDe(u"whatsapp:1"_s, 60);
    abrir();
    const QString rota = kConversa + u"/anexo"_s;
    // Fails one upload only, so the retry further down is accepted.
    servidor.mensagens.falhar(
        "POST", rota, {400},
        R"({"error":{"type":"mensagens_recusado","message":"Número bloqueado pela Meta."}})");
    rodape().compacto()->botaoDeAcao()->click();
    ASSERT_TRUE(apoio::girarAte([&] { return rodape().gravando(); }, 5'000));
    rodape().compacto()->botaoDeAcao()->click();
    ASSERT_TRUE(apoio::girarAte(
        [&] { return avisou(u"O áudio não foi enviado. Ele ficou nos anexos para você tentar de novo."_s); },
        20'000));
    // The recording's own file is deleted by now, so the bytes must have been kept in this list,
    // together with the mark that makes them a voice note.
    ASSERT_EQ(rodape().pendentes().size(), 1);
    EXPECT_EQ(rodape().pendentes()[0].nome, u"audio.m4a");
    EXPECT_TRUE(rodape().pendentes()[0].voz);
    // The next send takes it, still as a voice note.
    AvisoNoTopo::esconderAvisos();
    // The field is empty here: a waiting file is enough for Enter to send.
    enter();
    ASSERT_TRUE(apoio::girarAte([&] { return pedidos("POST", rota).size() == 2; }, 20'000));
    ASSERT_TRUE(
        apoio::girarAte([&] { return rodape().pendentes().isEmpty() && !rodape().enviando(); }, 20'000));
    EXPECT_EQ(json::ler(pedidos("POST", rota)[1].corpo).value("voz", false), true);

    // From now on the microphone refuses to start. The person must be told, and the field must
    // stay in place instead of giving way to the recording row.
    microfone->recusa = QString::fromUtf16(gravador_de_audio::kSemMicrofone);
    rodape().compacto()->botaoDeAcao()->click();
    ASSERT_TRUE(
        apoio::girarAte([&] { return avisou(u"Não consegui gravar o áudio neste aparelho."_s); }, 5'000));
    EXPECT_FALSE(rodape().gravando());
    EXPECT_TRUE(campo()->isVisibleTo(&tela));
}

TEST_F(CompositorDaTela, ARecordingUnderWayWhenTheScreenClosesIsStoppedAndDeleted) {
    carregarCom(Json::array({contaDe(u"whatsapp:1"_s, u"whatsapp"_s, u"dono"_s)}));
    conversaDe(u"whatsapp:1"_s, 60);
    abrir();
    rodape().compacto()->botaoDeAcao()->click();
    ASSERT_TRUE(apoio::girarAte([&] { return rodape().gravando(); }, 5'000));
    const QString arquivo = microfone->comecados.last();
    ASSERT_TRUE(QFile::exists(arquivo));
    // Deleted in the middle of a recording, with no click to stop it. The view itself has to end
    // the recording, or the microphone would stay on and the file behind.
    delete vista;
    vista = nullptr;
    ASSERT_TRUE(apoio::girarAte([&] { return microfone->paradas == 1; }, 5'000));
    EXPECT_TRUE(apoio::girarAte([&] { return !QFile::exists(arquivo); }, 5'000));
    EXPECT_TRUE(pedidos("POST", kConversa + u"/anexo"_s).isEmpty());
}

TEST_F(CompositorDaTela, PastedAndDroppedFilesJoinTheOnesWaitingAndPastedTextGoesInTheField) {
    carregarCom(Json::array({contaDe(u"whatsapp:1"_s, u"whatsapp"_s, u"dono"_s)}));
    conversaDe(u"whatsapp:1"_s, 60);
    abrir();
    QTemporaryDir pasta;
    // The name holds a tag and an ampersand, both of which must appear in the list as written.
    const QString pdf = pasta.filePath(u"<b>proposta & cia.pdf"_s);
    {
        QFile f(pdf);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(3'000, 'p'));
    }
    const QString grande = pasta.filePath(u"grande.pdf"_s);
    {
        QFile f(grande);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.resize(16'777'217);
    }
    QImage img(16, 16, QImage::Format_ARGB32);
    img.fill(Qt::blue);
    // Goes through the real clipboard and Ctrl+V, so the field's own paste handling is tested. The
    // clipboard takes ownership of the data, which is why the callers create it with new and do
    // not delete it.
    const auto colar = [&](QMimeData* dados) {
        QGuiApplication::clipboard()->setMimeData(dados);
        campo()->setFocus();
        QTest::keyClick(campo(), Qt::Key_V, Qt::ControlModifier);
    };
    // A screenshot on the clipboard.
    {
        auto* dados = new QMimeData;
        dados->setImageData(img);
        colar(dados);
    }
    ASSERT_TRUE(apoio::girarAte([&] { return rodape().pendentes().size() == 1; }, 10'000));
    EXPECT_EQ(rodape().pendentes()[0].nome, u"clipboard.png");
    EXPECT_EQ(rodape().pendentes()[0].mime, u"image/png");
    // Files copied in the file manager, one of them over the limit.
    {
        auto* dados = new QMimeData;
        // The file over the limit comes first, so the test also shows that refusing it does not
        // stop the one after it from joining.
        dados->setUrls({QUrl::fromLocalFile(grande), QUrl::fromLocalFile(pdf)});
        colar(dados);
    }
    ASSERT_TRUE(apoio::girarAte([&] { return rodape().pendentes().size() == 2; }, 10'000));
    EXPECT_TRUE(avisou(u"O anexo passa de 16 MB, o limite da Meta."_s));
    EXPECT_EQ(rodape().pendentes()[1].nome, u"<b>proposta & cia.pdf");
    EXPECT_EQ(rodape().pendentes()[1].bytes.size(), 3'000);
    // Dropped from the desktop onto the field.
    {
        // Drag events do not take ownership of their data, so here it can live on the stack until
        // both events have been handled.
        QMimeData dados;
        dados.setUrls({QUrl::fromLocalFile(pdf)});
        // Sent to the viewport because a scrolling text field receives drags there. The entering
        // event must be accepted first, since without that the system would not deliver the drop.
        QDragEnterEvent entra(QPoint(20, 10), Qt::CopyAction, &dados, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(campo()->viewport(), &entra);
        EXPECT_TRUE(entra.isAccepted());
        QDropEvent solta(QPointF(20, 10), Qt::CopyAction, &dados, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(campo()->viewport(), &solta);
    }
    ASSERT_TRUE(apoio::girarAte([&] { return rodape().pendentes().size() == 3; }, 10'000));
    for (QLabel* nome : tela.findChildren<QLabel*>(u"mensagens-anexo-nome"_s))
        EXPECT_EQ(nome->textFormat(), Qt::PlainText);
    // Plain text pastes over the selection, as typed.
    escrever(u"oi mundo"_s);
    QTextCursor cursor = campo()->textCursor();
    // Selects "mundo", characters 3 to 8 of "oi mundo", so the pasted text must replace it and
    // leave "oi " in front.
    cursor.setPosition(3);
    cursor.setPosition(8, QTextCursor::KeepAnchor);
    campo()->setTextCursor(cursor);
    {
        auto* dados = new QMimeData;
        dados->setText(u"<b>time</b>"_s);
        colar(dados);
    }
    ASSERT_TRUE(apoio::girarAte([&] { return campo()->toPlainText() == u"oi <b>time</b>"; }, 10'000))
        << campo()->toPlainText().toStdString();
    // Pasting text must not add a file: the three from before are still the only ones waiting.
    EXPECT_EQ(rodape().pendentes().size(), 3);
    // The clipboard is shared by the whole program, so it is emptied for the tests that follow.
    QGuiApplication::clipboard()->clear();
}

TEST_F(CompositorDaTela, TextTypedJustBeforeTheScreenClosesIsKeptAsTheDraft) {
    carregarCom(Json::array({contaDe(u"whatsapp:1"_s, u"whatsapp"_s, u"dono"_s, true)}));
    conversaDe(u"whatsapp:1"_s, 60);
    const auto rascunho = [&] {
        const std::optional<ConversaMsg> c = aguardar(banco()->conversa(u"whatsapp:1"_s, u"5511"_s));
        return c ? c->rascunho : QString();
    };
    // Closed within the pause: no timed save ran yet; a note's text is never a draft.
    const struct {
        const char* nome;
        bool nota;
        // Both rows expect the same text. The first saves it on closing, and the second, which
        // types a note, must leave that earlier reply in the store untouched.
        QString esperado;
    } casos[] = {{"a reply", false, u"Volto a falar amanha"_s}, {"a note", true, u"Volto a falar amanha"_s}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        ConversaMensagensView& v = abrir();
        if (c.nota) {
            v.escolherNoMenu(u"nota"_s);
            girar(30);
            ASSERT_TRUE(rodape().modoNota());
            escrever(u"so para a equipe"_s);
        } else {
            escrever(u"Volto a falar amanha"_s);
        }
        // Shorter than the pause that starts the timed save, so it is the closing of the view that
        // has to store the text.
        avancar(300, 100);
        delete vista;
        vista = nullptr;
        EXPECT_TRUE(apoio::girarAte([&] { return rascunho() == c.esperado; }, 5'000))
            << rascunho().toStdString();
        // In the note's row the expected draft is there from the start and the wait above ends at
        // once. The extra time and the second reading catch a late write of the note's text.
        girar(50);
        EXPECT_EQ(rascunho(), c.esperado);
    }
}

TEST_F(CompositorDaTela, APickedFileNamedLikeAVoiceNoteGoesAsAFile) {
    carregarCom(Json::array({contaDe(u"whatsapp:1"_s, u"whatsapp"_s, u"dono"_s)}));
    conversaDe(u"whatsapp:1"_s, 60);
    abrir();
    aguardar(
        rodape().prepararArquivos({ArquivoEscolhido::daMemoria(QByteArray(2'000, 'm'), u"audio.m4a"_s)}));
    ASSERT_EQ(rodape().pendentes().size(), 1);
    // The file has the same name that the recorder gives its notes. What makes a voice note is
    // that it was recorded here, so a picked file must go without the mark.
    EXPECT_FALSE(rodape().pendentes()[0].voz);
    enter();
    const QString rota = kConversa + u"/anexo"_s;
    ASSERT_TRUE(apoio::girarAte([&] { return pedidos("POST", rota).size() == 1; }, 20'000));
    ASSERT_TRUE(apoio::girarAte([&] { return !rodape().enviando(); }, 20'000));
    const Json corpo = json::ler(pedidos("POST", rota)[0].corpo);
    EXPECT_EQ(corpo.value("nome", ""), "audio.m4a");
    // The fallback is false, so the request may leave the key out or send it as false, and either
    // counts as an ordinary file.
    EXPECT_EQ(corpo.value("voz", false), false);
}
