// The customer-service side of an open conversation over a real conversation port and the
// account server's stand-in: which header buttons and panel controls show for the role and
// the record, what each choice sends (checked at the server), the confirmation before a
// canned reply or macro reaches the customer, the attempt key kept across a retry, snoozes,
// note-mode mentions, the re-binding rules and the periodic reload, which only reads.

#include "ui/mensagens/atendimento_conversa.h"
#include "ui/mensagens/compositor_conversa_mensagens.h"

#include "mensagens/atendente/atendimento_conversa_local.h"
#include "mensagens/conversa/controle_conversa_local.h"
#include "mensagens/mensagens_apoio.h"

#include "core/base/erros.h"
#include "ui/base/aviso_no_topo.h"
#include "ui/base/largura.h"
#include "ui/base/tema.h"
#include "ui/mensagens/conversa_mensagens_view.h"

#include <QCalendarWidget>
#include <QDateTime>
#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimeEdit>
#include <QToolButton>

using namespace Qt::StringLiterals;
using namespace mensagens_teste;

namespace {

// Exercises the customer-service panel of a conversation through a real port, comparing its menus
// and dialogs with the server's snapshot and its choices with the recorded requests. A test gives
// preparar a record and abrirPainel shows the panel and waits for its first load; escolher and
// clicar then act on freshly built content, and responderDialogo answers the confirmation. The
// panel works on one request at a time as seen through ocupado(), so the helpers wait for it to be
// idle before the next step. The clock is a manual one, which lets the tests compare exact
// instants and move the periodic reload forward.
const QString kBase = u"/atendimento/conta/whatsapp:1"_s;
// Built from kBase, which must stay above it: within one file such constants are initialised in
// the order of their definitions.
const QString kConversa = kBase + u"/conversa/5511"_s;

// Gives the snapshot its awkward entries on purpose: a reply with an attachment beside one
// without, a macro that names a reply that does not exist and an action of an unknown type, and a
// label with a five-digit colour. A null registro leaves the list of conversations empty.
Json retratoDeTeste(Json registro) {
    Json r{{"config",
            {{"equipes", {{{"id", "t1"}, {"nome", "Vendas"}}, {{"id", "t2"}, {"nome", "Suporte"}}}},
             {"csat_canais", {"whatsapp"}}}},
           {"respostas",
            {{{"id", "r1"},
              {"atalho", "oi"},
              {"nome", "Saudação"},
              {"texto", "Olá!"},
              {"anexos", Json::array()}},
             {{"id", "r2"},
              {"atalho", "preco"},
              {"nome", "Preços"},
              {"texto", "Tabela"},
              {"anexos", {{{"id", "a"}}}}}}},
           {"macros",
            {{{"id", "m1"},
              {"nome", "Fechar"},
              {"acoes",
               {{{"tipo", "etiquetar"}, {"etiqueta", "e1"}},
                {{"tipo", "atribuir"}, {"agente", "p1"}},
                {{"tipo", "responder"}, {"resposta", "sumiu"}},
                {{"tipo", "qualquer"}}}}}}},
           {"etiquetas",
            {{{"id", "e1"}, {"nome", "VIP"}, {"cor", "#FF0000"}},
             {{"id", "e2"}, {"nome", "Atraso"}, {"cor", "#12345"}}}},
           {"conversas", Json::array()}};
    if (!registro.is_null()) r["conversas"].push_back(std::move(registro));
    return r;
}

class PainelDeAtendimento : public MensagensBase {
protected:
    void SetUp() override {
        MensagensBase::SetUp();
        AvisoNoTopo::esconderAvisos();
        // The second person has no name, which tests the fallback to the id.
        servidor.mensagens.pessoas.insert(
            u"whatsapp:1"_s, Json{{"pessoas", {{{"id", "p1"}, {"nome", "Bia"}}, {{"id", "p2"}}}}});
    }
    // The panel must go first: it points to the port inside the controller, to the window and to
    // campo. Left to the members' own order, campo would be destroyed before the panel, since it
    // is declared after it.
    void TearDown() override {
        painel.reset();
        janela.reset();
        controle.reset();
        AvisoNoTopo::esconderAvisos();
        tema::aplicar(tema::Modo::claro, 1.0);
        MensagensBase::TearDown();
    }
    // Loads the inbox with the role given and builds the conversation's port.
    void preparar(Json registro, const QString& papel = u"dono"_s, bool comRetrato = true) {
        // With comRetrato false the snapshot that the test has already put on the server stays,
        // and registro is ignored.
        if (comRetrato)
            servidor.mensagens.atendimento.insert(u"whatsapp:1"_s, retratoDeTeste(std::move(registro)));
        carregarCom(Json::array({contaWhats(u"whatsapp:1"_s, papel)}));
        controle = std::make_unique<ControleConversaLocal>(
            estado(), ControleConversaLocal::AbrirNotificacoes{}, u"whatsapp:1"_s, u"5511"_s);
        // Borrowed from the controller, so it is valid only as long as controle is.
        porta = qobject_cast<AtendimentoConversaLocal*>(controle->atendimento());
        ASSERT_TRUE(porta);
        janela = std::make_unique<QWidget>();
        janela->resize(760, 620);
        janela->show();
    }
    // The values for the fixture's conversation; a test changes single fields of the copy. The
    // port and the field are borrowed pointers, and the two callbacks just record what the panel
    // reports: "id|text" for a mention, a count for a clearing.
    AtendimentoDaConversa::Parametros parametros(bool podeResponder = true) {
        return AtendimentoDaConversa::Parametros{
            .conta = u"whatsapp:1"_s,
            .contato = u"5511"_s,
            .porta = porta,
            .campo = &campo,
            .nota = false,
            .podeResponder = podeResponder,
            .aoMencionar = [this](QString id, QString m) { mencoes << id + u'|' + m; },
            .aoLimparMencoes = [this] { ++limpezas; }};
    }
    // The panel inside the window, once its first load (open, snapshot, people) is over.
    void abrirPainel(bool podeResponder = true) {
        painel = std::make_unique<AtendimentoDaConversa>(parametros(podeResponder), janela.get());
        painel->show();
        // Both are needed: the menus come from the snapshot, the names from the separate list of
        // people.
        ASSERT_TRUE(apoio::girarAte([&] { return porta->retrato() && !porta->pessoas().isEmpty(); }, 20'000));
        girar(30);
    }
    // Builds the panel's content anew and deletes the previous one, so a widget taken from an
    // earlier call is dangling after the next. entradas, escolher and clicar all call it, which is
    // why they look their button up themselves and see the current record.
    QWidget* conteudo() {
        delete _conteudo;
        _conteudo = painel->construirPainel(janela.get());
        _conteudo->show();
        return _conteudo;
    }
    // Lists a menu as "value=text", for example "t1=Vendas": the value is what is sent, the text
    // what the person reads. A missing button or menu gives a marker instead of a crash.
    QStringList entradas(const QString& menu) {
        auto* b = conteudo()->findChild<QToolButton*>(u"atendimento-menu-"_s + menu);
        QStringList r;
        if (!b || !b->menu()) return {u"<sem menu>"_s};
        for (QAction* a : b->menu()->actions())
            r << a->data().toString() + u'=' + a->text();
        return r;
    }
    // Picks by the entry's value, not by its text, so a tick or a translation does not matter. It
    // returns right after the trigger; an unknown value fails the test.
    void escolher(const QString& menu, const QString& valor) {
        auto* b = conteudo()->findChild<QToolButton*>(u"atendimento-menu-"_s + menu);
        ASSERT_TRUE(b) << menu.toStdString();
        for (QAction* a : b->menu()->actions())
            if (a->data().toString() == valor) {
                a->trigger();
                return;
            }
        FAIL() << "sem a entrada " << valor.toStdString();
    }
    void clicar(const QString& nome) {
        auto* b = conteudo()->findChild<QPushButton*>(nome);
        ASSERT_TRUE(b) << nome.toStdString();
        QTest::mouseClick(b, Qt::LeftButton);
    }
    largura::Painel* dialogo() { return largura::painelAberto(janela.get()); }
    // Null both when no dialog is open and when the widget is not in it, so it can be polled while
    // a dialog is still on its way.
    template <class T> T* noDialogo(const QString& nome) {
        largura::Painel* d = dialogo();
        return d ? d->findChild<T*>(nome) : nullptr;
    }
    // Answers the open dialog; an answer that sends waits for the request `caminho` to arrive
    // and for the panel to finish with it.
    void responderDialogo(const QString& botao, const QString& caminho = {}) {
        ASSERT_TRUE(apoio::girarAte([&] { return noDialogo<QPushButton>(botao) != nullptr; }, 5'000));
        // Counted before the click, so that earlier requests to the same path do not end the wait
        // too soon.
        const auto antes = caminho.isEmpty() ? 0 : servidor.mensagens.pedidos("POST", caminho).size();
        QTest::mouseClick(noDialogo<QPushButton>(botao), Qt::LeftButton);
        ASSERT_TRUE(apoio::girarAte([&] { return !dialogo(); }, 5'000));
        if (!caminho.isEmpty())
            ASSERT_TRUE(apoio::girarAte(
                [&] {
                    // The arrival of the request is not enough: the panel still handles the
                    // answer, and until then its key, its notices and the composer are not final.
                    return servidor.mensagens.pedidos("POST", caminho).size() > antes && !painel->ocupado();
                },
                20'000));
        girar(30);
    }
    // Bodies of the matching requests in the order recorded, so last() is the newest.
    QList<Json> corpos(const QByteArray& metodo, const QString& caminho) {
        QList<Json> r;
        for (const auto& p : servidor.mensagens.pedidos(metodo, caminho))
            r << json::ler(p.corpo);
        return r;
    }
    void capturar(QWidget* w, const QString& nome) {
        const QString pasta = qEnvironmentVariable("LUMORA_CAPTURAS");
        if (pasta.isEmpty()) return;
        QDir().mkpath(pasta);
        w->grab().save(QDir(pasta).filePath(nome + u".png"_s));
    }

    std::unique_ptr<ControleConversaLocal> controle;
    AtendimentoConversaLocal* porta = nullptr;
    std::unique_ptr<QWidget> janela;
    std::unique_ptr<AtendimentoDaConversa> painel;
    TextoDoCompositor campo;
    QStringList mencoes;
    int limpezas = 0;
    // The content is a child of janela; a QPointer turns null when the window takes it along, so
    // the delete in conteudo() cannot hit it twice.
    QPointer<QWidget> _conteudo;
};

Json registroAberto() {
    return Json{{"id", "5511"}, {"estado", "aberta"}, {"prioridade", "normal"}, {"etiquetas", {"e1"}}};
}

TEST_F(PainelDeAtendimento, HeaderButtonsFollowTheRoleAndTheRecord) {
    // Three conversations of one inbox: an open record, a resolved one, and one whose opening
    // fails at the server, so it has no record.
    Json retrato = retratoDeTeste(registroAberto());
    retrato["conversas"].push_back(Json{{"id", "5512"}, {"estado", "resolvida"}});
    servidor.mensagens.atendimento.insert(u"whatsapp:1"_s, retrato);
    // The opening of 5513 fails and the snapshot has no entry for it, so the panel is left without
    // a record.
    servidor.mensagens.falhar("POST", kBase + u"/conversa/5513/abrir"_s, {500});
    // The snapshot was put in place above, so preparar is told not to write its own over it.
    preparar(Json(), u"dono"_s, false);
    struct Caso {
        QString contato;
        bool podeResponder;
        QStringList botoes;
        QString dicaDoResolver;
        QStringList menus; // of the panel's content
    };
    // In the order in which the content creates them; the comparison below is of ordered lists.
    const QStringList todos{u"atendimento-menu-respostas"_s,  u"atendimento-menu-macros"_s,
                            u"atendimento-menu-prioridade"_s, u"atendimento-menu-equipe"_s,
                            u"atendimento-menu-etiquetas"_s,  u"atendimento-menu-adiar"_s};
    // A resolved record loses the snooze menu, the sixth, and its button reads "Reabrir". Without
    // a record only replies and macros remain, as these need none. Someone who may only read gets
    // no buttons at all.
    const QList<Caso> casos{
        {u"5511"_s, true, {u"mensagens-resolver"_s, u"mensagens-atendimento-mais"_s}, u"Resolver"_s, todos},
        {u"5512"_s,
         true,
         {u"mensagens-resolver"_s, u"mensagens-atendimento-mais"_s},
         u"Reabrir"_s,
         QStringList(todos.mid(0, 5))},
        {u"5513"_s,
         true,
         {u"mensagens-atendimento-mais"_s},
         {},
         {u"atendimento-menu-respostas"_s, u"atendimento-menu-macros"_s}},
        {u"5511"_s, false, {}, {}, {}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.contato.toStdString() + (c.podeResponder ? " responde" : " só lê"));
        painel.reset();
        // Each case has its own controller, as a port serves a single conversation. It shares the
        // loaded state with the others.
        auto controleDoCaso = std::make_unique<ControleConversaLocal>(
            estado(), ControleConversaLocal::AbrirNotificacoes{}, u"whatsapp:1"_s, c.contato);
        auto p = parametros(c.podeResponder);
        p.contato = c.contato;
        p.porta = controleDoCaso->atendimento();
        // The snapshot is loaded before the panel exists, so that the panel starts with it.
        aguardar(p.porta->carregar());
        painel = std::make_unique<AtendimentoDaConversa>(p, janela.get());
        painel->show();
        // The result is deliberately not checked: a reader's panel need not open the conversation.
        // In the last case the wait ends at once anyway, because the first case already opened
        // 5511; the pause below is what lets the panel settle.
        apoio::girarAte(
            [&] {
                return servidor.mensagens.pedidos("POST", kBase + u"/conversa/"_s + c.contato + u"/abrir"_s)
                           .size() > 0;
            },
            5'000);
        girar(80);
        QStringList vistos;
        // isVisibleTo ignores whether the panel itself is hidden, so the panel's own visibility is
        // asked as well; otherwise a hidden panel would seem to show its buttons.
        for (auto* b : painel->findChildren<QToolButton*>())
            if (b->isVisibleTo(painel.get()) && painel->isVisible()) vistos << b->objectName();
        EXPECT_EQ(vistos, c.botoes);
        if (!c.dicaDoResolver.isEmpty())
            EXPECT_EQ(painel->findChild<QToolButton*>(u"mensagens-resolver"_s)->toolTip(), c.dicaDoResolver);
        QStringList menus;
        for (auto* b : conteudo()->findChildren<QToolButton*>())
            menus << b->objectName();
        EXPECT_EQ(menus, c.menus);
        // Destroys the panel before the case's controller, whose port it uses, goes out of scope.
        painel.reset();
    }
}

TEST_F(PainelDeAtendimento, APortOfAnotherConversationIsRefusedAtTheStart) {
    preparar(registroAberto());
    // Each pair differs from the port's own conversation in one part, first the inbox and then the
    // contact, so both are seen to be compared.
    for (const auto& [conta, contato] :
         {std::pair{u"whatsapp:2"_s, u"5511"_s}, std::pair{u"whatsapp:1"_s, u"5599"_s}}) {
        SCOPED_TRACE(contato.toStdString() + conta.toStdString());
        auto p = parametros();
        p.conta = conta;
        p.contato = contato;
        try {
            // The refusal comes from the constructor, so no half-bound panel is left behind.
            AtendimentoDaConversa outro(p, janela.get());
            ADD_FAILURE() << "aceitou a porta de outra conversa";
        } catch (const ErroDeArgumento& e) {
            EXPECT_EQ(e.mensagem(), u"porta_de_outra_conversa"_s);
        }
    }
}

TEST_F(PainelDeAtendimento, TheConversationIsOpenedOnceAndThePeriodicReloadOnlyReads) {
    preparar(registroAberto());
    abrirPainel();
    EXPECT_EQ(servidor.mensagens.pedidos("POST", kConversa + u"/abrir"_s).size(), 1);
    // The first load has already read the snapshot; the ticks are counted from here.
    const auto leituras = servidor.mensagens.pedidos("GET", kBase).size();
    EXPECT_TRUE(painel->recarga().ativo());
    EXPECT_EQ(painel->recarga().intervaloMs(), AtendimentoDaConversa::kRecargaMs);
    // Keeping the conversation on screen two more minutes reads it twice and changes nothing
    // (each reading waited for: one still on its way when the next tick comes is not doubled).
    for (qsizetype i = 1; i <= 2; ++i) {
        // Half a second more than the interval, so that the tick surely falls inside the step.
        avancar(AtendimentoDaConversa::kRecargaMs + 500, 5'000);
        EXPECT_TRUE(apoio::girarAte([&] {
            return servidor.mensagens.pedidos("GET", kBase).size() >= leituras + i;
        })) << i;
    }
    // Lets a surplus request arrive before the exact counts below.
    girar(50);
    EXPECT_EQ(servidor.mensagens.pedidos("POST", kConversa + u"/abrir"_s).size(), 1);
    EXPECT_EQ(servidor.mensagens.pedidos("GET", kBase).size(), leituras + 2);
    // The people came from the inbox's list, the nameless one by its id.
    QStringList pessoas;
    for (const auto& p : painel->pessoas())
        pessoas << p.id + u'=' + p.nome;
    EXPECT_EQ(pessoas, (QStringList{u"p1=Bia"_s, u"p2=p2"_s}));
}

TEST_F(PainelDeAtendimento, MenusOfferTheSnapshotAndEachChoiceSendsItsChange) {
    preparar(registroAberto());
    abrirPainel();
    // Replies are labelled with a slash, the shortcut and the name, in the snapshot's order.
    EXPECT_EQ(entradas(u"respostas"_s), (QStringList{u"r1=/oi · Saudação"_s, u"r2=/preco · Preços"_s}));
    EXPECT_EQ(entradas(u"prioridade"_s),
              (QStringList{u"baixa=baixa"_s, u"normal=normal"_s, u"alta=alta"_s, u"urgente=urgente"_s}));
    EXPECT_EQ(entradas(u"equipe"_s), (QStringList{u"t1=Vendas"_s, u"t2=Suporte"_s}));
    // The tick marks a label the record already has; choosing it again takes it off.
    EXPECT_EQ(entradas(u"etiquetas"_s), (QStringList{u"e1=✓ VIP"_s, u"e2=Atraso"_s}));
    // The four are "mensagem", "hora", "amanha" and "data", which the snooze tests choose one by
    // one.
    EXPECT_EQ(entradas(u"adiar"_s).size(), 4);

    struct Caso {
        QString menu, valor;
        QByteArray metodo;
        QString caminho;
        Json corpo;
    };
    // Each choice runs after the previous one reloaded the record: the label e1 removed,
    // then e2 appended to what is left, then e1 appended after it.
    const QList<Caso> casos{
        {u"prioridade"_s, u"urgente"_s, "PATCH", kConversa, Json{{"prioridade", "urgente"}}},
        {u"equipe"_s, u"t2"_s, "POST", kConversa + u"/distribuir"_s, Json{{"equipe", "t2"}}},
        {u"etiquetas"_s, u"e1"_s, "PATCH", kConversa, Json{{"etiquetas", Json::array()}}},
        {u"etiquetas"_s, u"e2"_s, "PATCH", kConversa, Json{{"etiquetas", {"e2"}}}},
        {u"etiquetas"_s, u"e1"_s, "PATCH", kConversa, Json{{"etiquetas", {"e2", "e1"}}}},
    };
    // A label change sends the complete list and not the difference. Starting from [e1], the three
    // choices send [], [e2] and [e2, e1], so each depends on the record as the previous one left
    // it.
    for (const Caso& c : casos) {
        SCOPED_TRACE(QString(c.menu + u" "_s + c.valor).toStdString());
        const auto antes = corpos(c.metodo, c.caminho).size();
        escolher(c.menu, c.valor);
        // Idle again means that the change has been handled and the next choice starts from the
        // new record.
        ASSERT_TRUE(apoio::girarAte([&] { return !painel->ocupado(); }, 20'000));
        girar(30);
        const QList<Json> depois = corpos(c.metodo, c.caminho);
        ASSERT_EQ(depois.size(), antes + 1);
        EXPECT_EQ(depois.last(), c.corpo);
    }
    capturar(conteudo(), u"atendimento_painel_claro"_s);
    tema::aplicar(tema::Modo::escuro, 1.0);
    painel->atualizar(parametros());
    girar(30);
    capturar(conteudo(), u"atendimento_painel_escuro"_s);
}

TEST_F(PainelDeAtendimento, AResolvedRecordOffersReopenAndTheSurveyInsteadOfSnoozeAndResolve) {
    preparar(Json{{"id", "5511"}, {"estado", "resolvida"}});
    abrirPainel();
    // Good for the four checks below only: the first clicar builds new content and deletes this
    // one.
    QWidget* c = conteudo();
    EXPECT_TRUE(c->findChild<QPushButton*>(u"atendimento-reabrir"_s));
    EXPECT_TRUE(c->findChild<QPushButton*>(u"atendimento-pedir-avaliacao"_s));
    EXPECT_FALSE(c->findChild<QToolButton*>(u"atendimento-menu-adiar"_s));
    EXPECT_FALSE(c->findChild<QPushButton*>(u"atendimento-resolver"_s));
    clicar(u"atendimento-pedir-avaliacao"_s);
    ASSERT_TRUE(apoio::girarAte(
        [&] { return servidor.mensagens.pedidos("POST", kConversa + u"/csat"_s).size() == 1; }, 20'000));
    // The survey has to be over before the next click, since the panel handles one action at a
    // time.
    apoio::girarAte([&] { return !painel->ocupado(); }, 20'000);
    clicar(u"atendimento-reabrir"_s);
    ASSERT_TRUE(apoio::girarAte([&] { return !corpos("PATCH", kConversa).isEmpty(); }, 20'000));
    // Only the state is sent; the server keeps the rest of the record.
    EXPECT_EQ(corpos("PATCH", kConversa).last(), (Json{{"estado", "aberta"}}));
}

TEST_F(PainelDeAtendimento, SnoozesSendTheInstantFromNow) {
    preparar(Json{{"id", "5511"}, {"estado", "aberta"}, {"adiada", true}});
    abrirPainel();
    // The record carries adiada although its state is "aberta", and that flag alone brings the
    // button that ends the snooze.
    EXPECT_TRUE(conteudo()->findChild<QPushButton*>(u"atendimento-reativar"_s));
    struct Caso {
        QString valor;
        qint64 mais;
    };
    // A negative mais stands for the choice without an instant, which is sent as 0. "amanha" is
    // 86400 seconds ahead, the same time a day later and not the start of the next day.
    for (const Caso& c : {Caso{u"mensagem"_s, -1}, Caso{u"hora"_s, 3600}, Caso{u"amanha"_s, 86400}}) {
        SCOPED_TRACE(c.valor.toStdString());
        // Read before the choice. The manual clock does not run on by itself, so the instant sent
        // can be compared exactly.
        const qint64 agora = agoraS();
        const auto antes = corpos("PATCH", kConversa).size();
        escolher(u"adiar"_s, c.valor);
        ASSERT_TRUE(apoio::girarAte([&] { return corpos("PATCH", kConversa).size() == antes + 1; }, 20'000));
        apoio::girarAte([&] { return !painel->ocupado(); }, 20'000);
        EXPECT_EQ(corpos("PATCH", kConversa).last(),
                  (Json{{"estado", "adiada"}, {"adiar_ate", c.mais < 0 ? 0 : agora + c.mais}}));
    }
}

TEST_F(PainelDeAtendimento, AChosenDateAndTimeInThePastIsRefusedAndOneAheadIsSent) {
    preparar(registroAberto());
    abrirPainel();
    const QDateTime agora = QDateTime::fromSecsSinceEpoch(agoraS()).toLocalTime();
    struct Caso {
        const char* nome;
        QDate dia;
        QTime hora;
        bool enviado;
    };
    const QDate amanha = agora.date().addDays(1);
    const QList<Caso> casos{
        {"hoje, um minuto atrás", agora.date(), agora.time().addSecs(-60), false},
        {"amanhã 10:30", amanha, QTime(10, 30), true},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // A notice left from the previous case would end the wait below at once.
        AvisoNoTopo::esconderAvisos();
        const auto antes = corpos("PATCH", kConversa).size();
        escolher(u"adiar"_s, u"data"_s);
        ASSERT_TRUE(apoio::girarAte(
            [&] { return noDialogo<QCalendarWidget>(u"atendimento-data"_s) != nullptr; }, 5'000));
        auto* calendario = noDialogo<QCalendarWidget>(u"atendimento-data"_s);
        EXPECT_EQ(calendario->minimumDate(), agora.date());
        // 2'592'000 seconds are 30 days, counted from now and then turned into a local date.
        EXPECT_EQ(calendario->maximumDate(),
                  QDateTime::fromSecsSinceEpoch(agoraS() + 2'592'000).toLocalTime().date());
        // The date and the time are asked in two dialogs, one after the other; the second appears
        // once the first is confirmed.
        calendario->setSelectedDate(c.dia);
        QTest::mouseClick(noDialogo<QPushButton>(u"atendimento-data-ok"_s), Qt::LeftButton);
        ASSERT_TRUE(
            apoio::girarAte([&] { return noDialogo<QTimeEdit>(u"atendimento-hora"_s) != nullptr; }, 5'000));
        noDialogo<QTimeEdit>(u"atendimento-hora"_s)->setTime(c.hora);
        QTest::mouseClick(noDialogo<QPushButton>(u"atendimento-hora-ok"_s), Qt::LeftButton);
        // Ends on either outcome, a request or a notice, because the case may go both ways. What
        // really happened is checked in the branches below.
        apoio::girarAte(
            [&] {
                return !dialogo() && !painel->ocupado() &&
                       (corpos("PATCH", kConversa).size() > antes ||
                        !AvisoNoTopo::avisosVisiveis().isEmpty());
            },
            20'000);
        girar(30);
        if (c.enviado) {
            ASSERT_EQ(corpos("PATCH", kConversa).size(), antes + 1);
            // The person chooses in local time and the server gets seconds since the epoch, so the
            // expected value goes through the same conversion.
            const qint64 esperado = QDateTime(c.dia, c.hora, Qt::LocalTime).toSecsSinceEpoch();
            EXPECT_EQ(corpos("PATCH", kConversa).last(),
                      (Json{{"estado", "adiada"}, {"adiar_ate", esperado}}));
        } else {
            EXPECT_EQ(corpos("PATCH", kConversa).size(), antes);
            EXPECT_EQ(AvisoNoTopo::avisosVisiveis(), QStringList{u"Agendamento inválido."_s});
        }
    }
}

TEST_F(PainelDeAtendimento, ARetriedCannedReplyKeepsItsKeyAndClearsOnlyAnUneditedComposer) {
    preparar(registroAberto());
    abrirPainel();
    const QString caminho = kConversa + u"/resposta"_s;
    // One status arms one failure: the first send is refused and the retry goes through.
    servidor.mensagens.falhar("POST", caminho, {403});
    campo.definirDoEditor(u"rascunho"_s);

    escolher(u"respostas"_s, u"r2"_s);
    ASSERT_TRUE(apoio::girarAte(
        [&] { return noDialogo<QPlainTextEdit>(u"atendimento-dialogo-texto"_s) != nullptr; }, 5'000));
    EXPECT_EQ(noDialogo<QLabel>(u"atendimento-dialogo-titulo"_s)->text(), u"Enviar resposta pronta?"_s);
    // The text of r2, the number of its attachments and the warning that both go to the customer.
    EXPECT_EQ(noDialogo<QPlainTextEdit>(u"atendimento-dialogo-texto"_s)->toPlainText(),
              u"Tabela\nAnexos cadastrados: 1\nA resposta e os anexos serão enviados ao contato."_s);
    if (dialogo()) capturar(dialogo(), u"atendimento_dialogo_claro"_s);
    responderDialogo(u"atendimento-dialogo-executar"_s, caminho);
    ASSERT_EQ(corpos("POST", caminho).size(), 1);
    EXPECT_EQ(AvisoNoTopo::avisosVisiveis(), QStringList{u"Você não tem permissão para esta ação."_s});
    // A refused send keeps its key under the kind and the id of what was sent, so that a retry can
    // be recognised as the same attempt.
    const std::optional<QString> primeira = painel->chavePendente(u"resposta:r2"_s);
    ASSERT_TRUE(primeira);
    EXPECT_EQ(campo.texto(), u"rascunho"_s);

    // Cancelled: nothing goes out.
    escolher(u"respostas"_s, u"r2"_s);
    // Without a path the helper waits only for the dialog to close, not for a request.
    responderDialogo(u"atendimento-dialogo-cancelar"_s);
    EXPECT_EQ(corpos("POST", caminho).size(), 1);

    // The retry succeeds with the same key; the composer was edited meanwhile, so it stays.
    campo.definirDoEditor(u"rascunho editado"_s);
    escolher(u"respostas"_s, u"r2"_s);
    responderDialogo(u"atendimento-dialogo-executar"_s, caminho);
    ASSERT_EQ(corpos("POST", caminho).size(), 2);
    EXPECT_EQ(corpos("POST", caminho)[1], (Json{{"id", "r2"}, {"chave", json::js(*primeira)}}));
    // Success ends the attempt and drops the key; otherwise the next r2 would pass for a
    // repetition.
    EXPECT_FALSE(painel->chavePendente(u"resposta:r2"_s));
    EXPECT_EQ(campo.texto(), u"rascunho editado"_s);
    // The refused attempt was not applied, so two requests count as one.
    EXPECT_EQ(servidor.mensagens.recursosAplicados, 1);

    // A new send gets a new key, and an unedited composer is cleared after it.
    escolher(u"respostas"_s, u"r1"_s);
    responderDialogo(u"atendimento-dialogo-executar"_s, caminho);
    ASSERT_EQ(corpos("POST", caminho).size(), 3);
    EXPECT_NE(json::qs(corpos("POST", caminho)[2]["chave"]), *primeira);
    EXPECT_EQ(campo.texto(), QString());
    EXPECT_EQ(servidor.mensagens.recursosAplicados, 2);
}

TEST_F(PainelDeAtendimento, AMacroIsDescribedByItsActionsAndNeverClearsTheComposer) {
    preparar(registroAberto());
    abrirPainel();
    campo.definirDoEditor(u"texto"_s);
    escolher(u"macros"_s, u"m1"_s);
    ASSERT_TRUE(apoio::girarAte(
        [&] { return noDialogo<QPlainTextEdit>(u"atendimento-dialogo-texto"_s) != nullptr; }, 5'000));
    EXPECT_EQ(noDialogo<QLabel>(u"atendimento-dialogo-titulo"_s)->text(), u"Aplicar esta sequência?"_s);
    // Known ids are shown by name: e1 as VIP, p1 as Bia. The reply "sumiu" is not in the snapshot,
    // so the line stays at the bare verb, and the action of unknown type is shown as "Resolver".
    EXPECT_EQ(noDialogo<QPlainTextEdit>(u"atendimento-dialogo-texto"_s)->toPlainText(),
              u"Etiquetar · VIP\nAtribuir · Bia\nResponder\nResolver"_s);
    responderDialogo(u"atendimento-dialogo-executar"_s, kConversa + u"/macro"_s);
    ASSERT_EQ(corpos("POST", kConversa + u"/macro"_s).size(), 1);
    EXPECT_EQ(json::qs(corpos("POST", kConversa + u"/macro"_s)[0]["id"]), u"m1"_s);
    // The macro succeeded, and the draft stays all the same, unlike after a canned reply.
    EXPECT_EQ(campo.texto(), u"texto"_s);
}

TEST_F(PainelDeAtendimento, AnAccountChangeWhileTheDialogIsOpenSendsNothing) {
    preparar(registroAberto());
    abrirPainel();
    escolher(u"respostas"_s, u"r1"_s);
    ASSERT_TRUE(apoio::girarAte(
        [&] { return noDialogo<QPushButton>(u"atendimento-dialogo-executar"_s) != nullptr; }, 5'000));
    // The dialog belongs to the first account; its content is replaced, so there is no button left
    // that could send in the new one's name.
    conta.trocar(u"bia"_s);
    girar(50);
    ASSERT_TRUE(apoio::girarAte(
        [&] { return noDialogo<QLabel>(u"atendimento-dialogo-conta-mudou"_s) != nullptr; }, 5'000));
    EXPECT_EQ(noDialogo<QLabel>(u"atendimento-dialogo-conta-mudou"_s)->text(),
              u"A conta mudou. Abra novamente."_s);
    EXPECT_FALSE(noDialogo<QPushButton>(u"atendimento-dialogo-executar"_s));
    dialogo()->fechar();
    girar(50);
    EXPECT_TRUE(corpos("POST", kConversa + u"/resposta"_s).isEmpty());
    // The panel behind the dialog gives up as well: it hides and offers no shortcuts.
    EXPECT_FALSE(painel->temAtalhos());
    EXPECT_FALSE(painel->isVisible());
}

TEST_F(PainelDeAtendimento, NoteModeOffersOnlyMentionsAndLeavingItForgetsThem) {
    preparar(registroAberto());
    abrirPainel();
    // The part after the slash is matched against the shortcuts: "o" fits "oi" but not "preco", so
    // r1 is offered and r2 is not.
    campo.definirDoEditor(u"/o"_s);
    QWidget* atalhos = painel->atalhosDoCampo(janela.get());
    ASSERT_TRUE(atalhos);
    EXPECT_TRUE(atalhos->findChild<QWidget*>(u"atalho-r1"_s));
    EXPECT_FALSE(atalhos->findChild<QWidget*>(u"atalho-r2"_s));
    // The caller owns the list of shortcuts that the panel returned.
    delete atalhos;

    auto p = parametros();
    p.nota = true;
    painel->atualizar(p);
    girar(20);
    // The field still holds "/o", so it is note mode and not the text that suppresses the list: a
    // canned reply has no place in an internal note.
    EXPECT_EQ(painel->atalhosDoCampo(janela.get()), nullptr);
    QStringList menus;
    for (auto* b : conteudo()->findChildren<QToolButton*>())
        menus << b->objectName();
    EXPECT_EQ(menus, QStringList{u"atendimento-menu-mencionar"_s});
    EXPECT_EQ(entradas(u"mencionar"_s), (QStringList{u"p1=Bia"_s, u"p2=p2"_s}));
    campo.definirDoEditor(u"Veja"_s);
    escolher(u"mencionar"_s, u"p1"_s);
    // A space is put before the mention and one after it, so that typing can go on.
    EXPECT_EQ(campo.texto(), u"Veja @Bia "_s);
    // The callback gets the person's id with the exact text inserted, which ties the two together.
    EXPECT_EQ(mencoes, QStringList{u"p1|@Bia"_s});

    // Leaving note mode clears the recorded mentions, once; staying out does not again.
    painel->atualizar(parametros());
    painel->atualizar(parametros());
    EXPECT_EQ(limpezas, 1);
}

TEST_F(PainelDeAtendimento, NewValuesWithTheSamePortKeepTheTimerAndAnotherPortStartsOver) {
    preparar(registroAberto());
    abrirPainel();
    // The refusal leaves a pending key behind, used below as a sign of whether the panel kept its
    // state.
    servidor.mensagens.falhar("POST", kConversa + u"/resposta"_s, {403});
    escolher(u"respostas"_s, u"r1"_s);
    responderDialogo(u"atendimento-dialogo-executar"_s, kConversa + u"/resposta"_s);
    ASSERT_TRUE(painel->chavePendente(u"resposta:r1"_s));

    // Half of the reload interval, so that a kept timer and a restarted one can be told apart.
    avancar(30'000, 5'000);
    const qint64 revisao = painel->revisao();
    painel->atualizar(parametros());
    girar(20);
    // New values raise the revision, though the port and the pending key stay and the conversation
    // is not opened again.
    EXPECT_GT(painel->revisao(), revisao);
    EXPECT_TRUE(painel->chavePendente(u"resposta:r1"_s));
    EXPECT_EQ(servidor.mensagens.pedidos("POST", kConversa + u"/abrir"_s).size(), 1);
    // The same timer: its minute still ends 30 s after the first half.
    EXPECT_TRUE(relogio::RelogioManual::atual()->venceEm(30'000));

    // A new controller for the same conversation gives a new port: the panel starts over.
    auto outro = std::make_unique<ControleConversaLocal>(estado(), ControleConversaLocal::AbrirNotificacoes{},
                                                         u"whatsapp:1"_s, u"5511"_s);
    auto p = parametros();
    p.porta = outro->atendimento();
    painel->atualizar(p);
    ASSERT_TRUE(apoio::girarAte(
        [&] { return servidor.mensagens.pedidos("POST", kConversa + u"/abrir"_s).size() == 2; }, 20'000));
    // Keys belong to the port's attempts and go with it; the second opening shows that the first
    // load ran again.
    EXPECT_FALSE(painel->chavePendente(u"resposta:r1"_s));
    EXPECT_EQ(painel->porta(), outro->atendimento());
    // A port of another conversation is refused when given as new values too.
    auto alheio = std::make_unique<ControleConversaLocal>(
        estado(), ControleConversaLocal::AbrirNotificacoes{}, u"whatsapp:1"_s, u"5599"_s);
    p.porta = alheio->atendimento();
    EXPECT_THROW(painel->atualizar(p), ErroDeArgumento);
    // The panel now uses the port of outro, a local that dies at the end of this test and before
    // TearDown, so the panel must go first.
    painel.reset();
}

TEST_F(PainelDeAtendimento, TheConversationViewHostsThePanelInItsHeader) {
    preparar(registroAberto());
    ConversaMensagensView::Opcoes opcoes;
    opcoes.estado = &estado();
    auto vista = std::make_unique<ConversaMensagensView>(u"whatsapp:1"_s, u"5511"_s, nullptr,
                                                         std::move(opcoes), janela.get());
    vista->resize(760, 600);
    vista->show();
    // The button shows up only once the view has loaded the conversation, so its mere existence is
    // not enough.
    ASSERT_TRUE(apoio::girarAte(
        [&] {
            auto* b = vista->findChild<QToolButton*>(u"mensagens-atendimento-mais"_s);
            return b && b->isVisible();
        },
        20'000));
    auto* mais = vista->findChild<QToolButton*>(u"mensagens-atendimento-mais"_s);
    QTest::mouseClick(mais, Qt::LeftButton);
    ASSERT_TRUE(apoio::girarAte([&] { return largura::dropdownAberto(vista.get()) != nullptr; }, 5'000));
    girar(200);
    largura::Dropdown* d = largura::dropdownAberto(vista.get());
    EXPECT_TRUE(d->findChild<QToolButton*>(u"atendimento-menu-respostas"_s));
    EXPECT_TRUE(d->findChild<QPushButton*>(u"atendimento-consentimento-abrir"_s));
    capturar(vista.get(), u"atendimento_cabecalho_claro"_s);
    capturar(d->conteudo(), u"atendimento_dropdown_claro"_s);
    d->fechar();
    girar(50);
    // The panel's text is the composer's field, both ways: what the person types the panel
    // reads, what the panel writes (a canned reply) shows in the field.
    QPlainTextEdit* campo = vista->compositor() ? vista->compositor()->campo() : nullptr;
    ASSERT_NE(campo, nullptr);
    ASSERT_NE(vista->textoDoCompositor(), nullptr);
    // Typed text arrives in the shared object without a further call, and definir goes the other
    // way. Two separate copies would let the panel clear or compare an outdated draft.
    campo->setPlainText(u"Olá, tudo bem?"_s);
    EXPECT_EQ(vista->textoDoCompositor()->texto(), u"Olá, tudo bem?"_s);
    vista->textoDoCompositor()->definir(u"Resposta pronta"_s);
    EXPECT_EQ(campo->toPlainText(), u"Resposta pronta"_s);
    // Destroyed while janela, its parent, and the state it was given still exist.
    vista.reset();
}

} // namespace
